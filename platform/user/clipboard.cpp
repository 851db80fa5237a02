// The clipboard is the desktop's (through the host), so other programs see
// what we put and we see what they put. The program opens it around each use
// and trades CF_TEXT as global blocks of zero-terminated ANSI text; a block
// given to SetClipboardData, or handed out by GetClipboardData, belongs to the
// clipboard, which frees it once the contents it holds are replaced.
#include <platform/kernel.h>
#include <platform/user.h>

#include <cstring>
#include <string>

#include "host/host.h"
#include "user/wm.h"

namespace {

constexpr DWORD kErrorClipboardNotOpen = 1418;

struct Block {
    HGLOBAL handle = nullptr;
    std::string text;
};

struct Clipboard {
    bool open = false;
    HWND opener = nullptr;
    bool ownerless = false;  // emptied while opened without a window: nothing may be put
    Block given;             // what SetClipboardData took
    Block made;              // what GetClipboardData last made from the desktop's text
};

Clipboard& B() {
    static auto* clipboard = new Clipboard;
    return *clipboard;
}

void Release(Block& block) {
    if (block.handle) GlobalFree(block.handle);
    block = Block{};
}

bool CheckOpen() {
    if (B().open) return true;
    SetLastError(kErrorClipboardNotOpen);
    return false;
}

HGLOBAL MakeBlock(const std::string& text) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!handle) return nullptr;
    char* bytes = static_cast<char*>(GlobalLock(handle));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(handle);
    return handle;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
    if (owner && !wm::Find(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Clipboard& b = B();
    if (b.open && b.opener != owner) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    b.open = true;
    b.opener = owner;
    b.ownerless = false;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!CheckOpen()) return FALSE;
    B().open = false;
    B().opener = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!CheckOpen()) return FALSE;
    Clipboard& b = B();
    Release(b.given);
    Release(b.made);
    host::ClearClipboard();
    b.ownerless = b.opener == nullptr;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!CheckOpen()) return nullptr;
    Clipboard& b = B();
    // Only text, and only rendered at once.
    if (format != CF_TEXT || !data || b.ownerless) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    if (!bytes) return nullptr;  // not a block
    const void* end = std::memchr(bytes, 0, GlobalSize(data));
    std::string text(bytes, end ? static_cast<const char*>(end) : bytes + GlobalSize(data));
    GlobalUnlock(data);
    host::SetClipboardText(text);
    if (b.given.handle != data) Release(b.given);
    Release(b.made);
    b.given = Block{data, std::move(text)};
    return data;
}

HANDLE GetClipboardData(UINT format) {
    if (!CheckOpen()) return nullptr;
    if (format != CF_TEXT || !host::ClipboardHasText()) return nullptr;
    Clipboard& b = B();
    std::string text = host::ClipboardText();
    // What we put is still there: the very block we were given.
    if (b.given.handle && text == b.given.text) return b.given.handle;
    if (b.made.handle && text == b.made.text) return b.made.handle;
    Release(b.made);
    HGLOBAL handle = MakeBlock(text);
    if (handle) b.made = Block{handle, std::move(text)};
    return handle;
}

BOOL IsClipboardFormatAvailable(UINT format) { return format == CF_TEXT && host::ClipboardHasText(); }
