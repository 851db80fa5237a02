// The classic menu bar in a top-level window's non-client area: the menu's
// popup titles on the menu colour, mnemonics underlined, in as many rows as
// the window's width needs (the client area below shrinks to fit). In menu mode
// the title whose popup is open is drawn sunken, one marked by the keyboard
// raised (menuloop.cpp says which). A title's shortcut, if it has one, is not
// shown: the bar has no column for it.
#include <platform/gdi.h>
#include <platform/user.h>

#include <algorithm>
#include <string>

#include "user/menu.h"
#include "user/wm.h"

namespace wm {
namespace {

constexpr int kItemPadding = 7;  // each side of an item's text

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace

int MenuBarRowHeight() {
    static int height = 0;  // the interface font is matched once
    if (height) return height;
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (tm.tmHeight <= 0) return 20;  // no fonts before the host starts
    height = std::max<int>(20, tm.tmHeight + 6);
    return height;
}

std::vector<RECT> MenuBarItemRects(Window* w) {
    std::vector<RECT> rects;
    Menu* menu = FindMenu(w->menu);
    if (!menu) return rects;
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    int left = w->margins.left, right = (w->rect.right - w->rect.left) - w->margins.right;
    int x = left, top = w->margins.top, height = MenuBarRowHeight();
    for (const MenuItem& item : menu->items) {
        std::string label = SplitItemText(item.text).label;
        RECT text{0, 0, 0, 0};
        DrawTextA(dc, label.c_str(), -1, &text, DT_SINGLELINE | DT_CALCRECT);
        int width = text.right - text.left + 2 * kItemPadding;
        // A title that does not fit starts the next row; one alone on its row stays.
        if (x > left && x + width > right) {
            x = left;
            top += height;
        }
        rects.push_back(RECT{x, top, x + width, top + height});
        x += width;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return rects;
}

void PaintMenuBar(Window* w) {
    Menu* menu = FindMenu(w->menu);
    if (!menu) return;
    HDC dc = GetWindowDC(w->handle);
    int width = w->rect.right - w->rect.left;
    RECT bar{w->margins.left, w->margins.top, width - w->margins.right, w->margins.top + MenuBarHeight(w)};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    int oldMode = SetBkMode(dc, TRANSPARENT);
    std::vector<RECT> rects = MenuBarItemRects(w);
    bool open = false;
    int marked = MarkedMenuTitle(w, &open);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const MenuItem& item = menu->items[i];
        RECT r = rects[i];
        if (static_cast<int>(i) == marked) {
            RECT edge{r.left, r.top + 1, r.right, r.bottom - 1};
            DrawEdge(dc, &edge, open ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            if (open) OffsetRect(&r, 1, 1);  // pressed in
        }
        SetTextColor(dc, GetSysColor(item.flags & MF_GRAYED ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        std::string label = SplitItemText(item.text).label;
        DrawTextA(dc, label.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    ReleaseDC(w->handle, dc);
}

}  // namespace wm

BOOL DrawMenuBar(HWND hwnd) {
    wm::Window* w = wm::Find(hwnd);
    if (!w || !w->menu) return FALSE;
    wm::InvalidateNonClient(w);
    return TRUE;
}
