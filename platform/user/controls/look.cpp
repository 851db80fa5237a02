// Colours from the parent and labels: see look.h.
#include "user/controls/look.h"

#include <platform/gdi.h>

namespace controls {

HBRUSH AskColours(HWND control, HDC hdc, UINT message) {
    HWND parent = GetParent(control);
    WPARAM dc = reinterpret_cast<WPARAM>(hdc);
    LPARAM self = reinterpret_cast<LPARAM>(control);
    // A control without a parent takes the defaults.
    LRESULT brush = parent ? SendMessageA(parent, message, dc, self) : DefWindowProcA(control, message, dc, self);
    return reinterpret_cast<HBRUSH>(brush);
}

Ink InkOf(HWND control) { return IsWindowEnabled(control) ? Ink::Normal : Ink::Disabled; }

void DrawLabel(HDC hdc, const std::string& text, RECT rect, UINT format, Ink ink) {
    if (text.empty()) return;
    int length = static_cast<int>(text.size());
    if (ink == Ink::Normal) {
        DrawTextA(hdc, text.c_str(), length, &rect, format);
        return;
    }
    // The classic disabled look: a highlight copy one pixel down and right
    // under a shadow-coloured one.
    COLORREF oldInk = GetTextColor(hdc);
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    RECT below = rect;
    OffsetRect(&below, 1, 1);
    SetTextColor(hdc, GetSysColor(COLOR_3DHILIGHT));
    DrawTextA(hdc, text.c_str(), length, &below, format);
    SetTextColor(hdc, GetSysColor(COLOR_3DSHADOW));
    DrawTextA(hdc, text.c_str(), length, &rect, format);
    SetTextColor(hdc, oldInk);
    SetBkMode(hdc, oldMode);
}

std::string TextOf(HWND hwnd) {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace controls
