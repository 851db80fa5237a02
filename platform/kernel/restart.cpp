// Wide strings from bytes, and the command line a restored session brings the
// program back with.
#include <platform/kernel.h>

#include <string>

#include "host/host.h"
#include "kernel/codepage.h"
#include "startup/cmdline.h"

namespace {

std::u16string Utf8ToUtf16(std::string_view bytes, bool* invalid) {
    std::u16string out;
    for (std::size_t at = 0; at < bytes.size();) {
        kernel::DecodedChar d = kernel::DecodeChar(bytes, at);
        char32_t ch = d.ch;
        // A byte of no sequence decodes as its Windows-1252 character here;
        // as UTF-8 it is no character at all.
        if (d.length == 1 && static_cast<unsigned char>(bytes[at]) >= 0x80) {
            ch = 0xFFFD;
            *invalid = true;
        }
        if (ch >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(ch);
        }
        at += d.length;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (ch >= 0xD800 && ch < 0xE000) {
            ch = 0xFFFD;
        }
        AppendUtf8(out, ch);
    }
    return out;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteCount, LPWSTR wide, int wideCount) {
    if (!bytes || byteCount == 0 || byteCount < -1 || wideCount < 0 || (wideCount > 0 && !wide) ||
        (codePage != CP_ACP && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string_view in(bytes, byteCount == -1 ? std::char_traits<char>::length(bytes) + 1
                                               : static_cast<std::size_t>(byteCount));
    bool invalid = false;
    std::u16string out = codePage == CP_UTF8 ? Utf8ToUtf16(in, &invalid) : kernel::AnsiToUtf16(in);
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (wideCount == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(wideCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    out.copy(reinterpret_cast<char16_t*>(wide), out.size());
    return static_cast<int>(out.size());
}

HRESULT RegisterApplicationRestart(PCWSTR commandLine, DWORD flags) {
    if (flags & ~static_cast<DWORD>(RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_PATCH | RESTART_NO_REBOOT))
        return E_INVALIDARG;
    std::u16string_view tail = commandLine ? std::u16string_view(commandLine) : std::u16string_view();
    if (tail.size() > RESTART_MAX_CMD_LINE) return E_INVALIDARG;
    host::SetRestartArguments(startup::SplitTail(Utf16ToUtf8(tail)));
    return S_OK;
}

HRESULT UnregisterApplicationRestart() {
    host::SetRestartArguments({});
    return S_OK;
}
