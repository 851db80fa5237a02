// The view flags are copied byte for byte between the store and the members,
// over their defaults: fewer stored bytes replace only the low ones, more than
// four replace nothing. The placement is the window's own record, applied
// only when it is whole and would show the window.
#include "settings/settings.h"

#include <platform/windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "editor/mainwnd.h"

namespace {

static_assert(std::endian::native == std::endian::little, "the flags are stored little-endian, as in memory");
static_assert(sizeof(int) == 4, "each flag is stored in four bytes");

// The least a restored window is given: room for the menu, the toolbar, a
// few lines of text and the status bar. The platform fits it to the screen.
constexpr int kMinWidth = 240, kMinHeight = 180;

const char kKey[] = "Software\\Halvornik Software\\Scrivlet\\1.0";

// No key when it can be neither opened nor made: then nothing is read or written.
HKEY OpenKey() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

void ReadFlag(HKEY key, const char* name, int& flag) {
    DWORD size = sizeof flag;
    RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&flag), &size);
}

void WriteFlag(HKEY key, const char* name, const int& flag) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), sizeof flag);
}

// A record another version, a damaged file or a hand edit left is not applied
// unless it is whole and has a window to show. A state that would keep the
// window hidden shows it normally instead: nothing else could bring it back.
bool Usable(WINDOWPLACEMENT& wp) {
    if (wp.length != sizeof wp) return false;
    RECT& r = wp.rcNormalPosition;
    if (r.right <= r.left || r.bottom <= r.top) return false;
    // In 64 bits: the corners may be anything.
    auto grow = [](LONG& from, LONG& to, int least) {
        if (std::int64_t{to} - from >= least) return;
        from = static_cast<LONG>(std::min<std::int64_t>(from, std::numeric_limits<LONG>::max() - least));
        to = from + least;
    };
    grow(r.left, r.right, kMinWidth);
    grow(r.top, r.bottom, kMinHeight);
    if (wp.showCmd != SW_SHOWMINIMIZED && wp.showCmd != SW_SHOWMAXIMIZED) wp.showCmd = SW_SHOWNORMAL;
    return true;
}

}  // namespace

void ReadSettings(cMainWnd& wnd) {
    wnd.bToolbarVisible = 1;
    wnd.bStatusVisible = 1;
    wnd.bWrapText = 0;
    HKEY key = OpenKey();
    if (!key) return;
    ReadFlag(key, "bToolbarVisible", wnd.bToolbarVisible);
    ReadFlag(key, "bStatusVisible", wnd.bStatusVisible);
    ReadFlag(key, "bWrapText", wnd.bWrapText);
    RegCloseKey(key);
}

void WriteSettings(cMainWnd& wnd) {
    HKEY key = OpenKey();
    if (!key) return;
    WriteFlag(key, "bToolbarVisible", wnd.bToolbarVisible);
    WriteFlag(key, "bStatusVisible", wnd.bStatusVisible);
    WriteFlag(key, "bWrapText", wnd.bWrapText);
    RegCloseKey(key);
}

void RestorePlacement(cMainWnd& wnd) {
    WINDOWPLACEMENT wp{};
    bool stored = false;
    if (HKEY key = OpenKey()) {
        DWORD size = sizeof wp;
        stored = RegQueryValueExA(key, "WindowPlacement", nullptr, nullptr, reinterpret_cast<BYTE*>(&wp), &size) ==
                     ERROR_SUCCESS &&
                 size == sizeof wp;
        RegCloseKey(key);
    }
    if (stored && Usable(wp) && SetWindowPlacement(wnd.hwnd, &wp)) return;
    ShowWindow(wnd.hwnd, SW_SHOWNORMAL);
}

void SavePlacement(cMainWnd& wnd) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (!GetWindowPlacement(wnd.hwnd, &wp)) return;  // no window: nothing true to store
    HKEY key = OpenKey();
    if (!key) return;
    RegSetValueExA(key, "WindowPlacement", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&wp), sizeof wp);
    RegCloseKey(key);
}
