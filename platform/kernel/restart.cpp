// What starts the program again: the arguments the program last registered,
// kept for the desktop session's restart command.
#include <platform/kernel.h>

#include <string>

#include "kernel/restart.h"

namespace {

// Holds the last accepted restart arguments in one string for the whole program.
// RegisterApplicationRestart converts its text with ToUtf8, checks the length and then stores it;
// RestartArguments hands out a reference to that same string, so a later registration shows
// through it.
std::string& Arguments() {
    static std::string arguments;
    return arguments;
}

// UTF-16 to UTF-8; false for a lone surrogate.
bool ToUtf8(LPCWSTR text, std::string* out) {
    out->clear();
    for (const WCHAR* p = text; *p; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00) {
            // At the end of the text p[1] is the terminating 0, which fails this test, so the loop
            // cannot step past it.
            if (p[1] < 0xDC00 || p[1] >= 0xE000) return false;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
        if (c < 0x80) {
            *out += static_cast<char>(c);
        } else if (c < 0x800) {
            *out += static_cast<char>(0xC0 | (c >> 6));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out += static_cast<char>(0xE0 | (c >> 12));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (c >> 18));
            *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

}  // namespace

namespace kernel {
const std::string& RestartArguments() { return Arguments(); }
}  // namespace kernel

HRESULT RegisterApplicationRestart(LPCWSTR commandLine, DWORD) {
    std::string arguments;
    if (commandLine && !ToUtf8(commandLine, &arguments)) return E_INVALIDARG;
    // Counts UTF-8 bytes: 400 characters of three bytes each are refused.
    if (arguments.size() > 1024) return E_INVALIDARG;
    // Comes after both checks, so a refused call keeps the earlier arguments. A null command line
    // stores an empty string.
    Arguments() = arguments;
    return S_OK;
}
