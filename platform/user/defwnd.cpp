// The default window procedure: what every window gets for the messages its own
// procedure leaves alone. One case, one handler.
#include <platform/gdi.h>
#include <platform/kernel.h>
#include <platform/user.h>

#include <algorithm>
#include <cstring>

#include "host/host.h"
#include "user/menu.h"
#include "user/wm.h"

namespace wm {
namespace {

// The window's name is stored here, so a procedure that handles WM_NCCREATE itself has to forward
// it, as STATIC does. A null structure or name leaves the text as it was.
LRESULT OnNcCreate(Window* w, LPARAM lParam) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    if (cs && cs->lpszName) w->text = cs->lpszName;
    if (w->IsTopLevel()) host::SetTitle(w->screen, w->text);
    return TRUE;
}

// The client rectangle within the given window rectangle (same coordinates).
LRESULT OnNcCalcSize(Window* w, LPARAM lParam) {
    RECT* r = reinterpret_cast<RECT*>(lParam);
    if (!r) return 0;
    if (w->IsTopLevel()) {
        r->left += w->margins.left;
        // The menu bar belongs to the non-client area: with a top margin of 30 and a bar of 20,
        // the client area starts 50 below the window's top.
        r->top += w->margins.top + MenuBarHeight(w);
        r->right -= w->margins.right;
        r->bottom -= w->margins.bottom;
    } else {
        // The two frames add up: a client edge of 2 plus a border of 1 insets all four sides by 3.
        // Scroll bars then come off inside that frame, and OnNcPaint draws in the same order.
        int edge = (w->exStyle & WS_EX_CLIENTEDGE ? GetSystemMetrics(SM_CXEDGE) : 0) + (w->style & WS_BORDER ? 1 : 0);
        InflateRect(r, -edge, -edge);
        if (w->style & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
        if (w->style & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
    }
    // A window smaller than its frame gets an empty client area, not an inverted one: 10 wide with
    // an inset of 3 and a bar of 17 gives left 3 and right -10, so right becomes 3.
    if (r->right < r->left) r->right = r->left;
    if (r->bottom < r->top) r->bottom = r->top;
    return 0;
}

LRESULT OnNcHitTest(Window* w, LPARAM lParam) {
    // The coordinates are signed, as a screen left of or above the primary one has negative
    // positions; LOWORD would read -5 as 65531.
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client = ClientOnScreen(w);
    if (PtInRect(&client, p)) return HTCLIENT;
    RECT window;
    GetWindowRect(w->handle, &window);
    if (!PtInRect(&window, p)) return HTNOWHERE;
    // The menu bar is the strip directly above the client area: with client.top at 50 and a height
    // of 20, rows 30 to 49 answer HTMENU and the rest of the frame HTCAPTION.
    if (w->IsTopLevel()) return p.y < client.top && p.y >= client.top - MenuBarHeight(w) ? HTMENU : HTCAPTION;
    // The scroll bar rectangles are relative to the window's corner, so the screen point is
    // shifted before it is compared.
    POINT inWindow{p.x - window.left, p.y - window.top};
    RECT vertical = ScrollBarRect(w, SB_VERT), horizontal = ScrollBarRect(w, SB_HORZ);
    if (PtInRect(&vertical, inWindow)) return HTVSCROLL;
    if (PtInRect(&horizontal, inWindow)) return HTHSCROLL;
    return HTBORDER;
}

LRESULT OnNcPaint(Window* w) {
    if (w->IsTopLevel()) {
        PaintMenuBar(w);
        return 0;
    }
    HDC hdc = GetWindowDC(w->handle);
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    if (w->style & WS_BORDER) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        // Steps inside the border just drawn, so that the sunken edge nests within it and fills
        // the space OnNcCalcSize set aside.
        InflateRect(&r, -1, -1);
    }
    if (w->exStyle & WS_EX_CLIENTEDGE) DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    PaintScrollBars(w, hdc);
    // The corner between two scroll bars.
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
        // w->client is relative to the window's corner, as the window DC is: a client area ending
        // at 183, 83 with bars of 17 leaves the square from there to 200, 100.
        RECT corner{w->client.right, w->client.bottom, w->client.right + GetSystemMetrics(SM_CXVSCROLL),
                    w->client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(hdc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    ReleaseDC(w->handle, hdc);
    return 0;
}

// A press on a scroll bar is tracked until release, one on the menu bar
// enters menu mode; other parts do nothing yet.
LRESULT OnNcLButtonDown(Window* w, WPARAM hit, LPARAM lParam) {
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (hit == HTVSCROLL || hit == HTHSCROLL) TrackScrollBar(w, static_cast<int>(hit), screen);
    else if (hit == HTMENU) TrackMenuBar(w, screen);
    return 0;
}

LRESULT OnEraseBackground(Window* w, WPARAM wParam) {
    // Without a class brush nothing is filled, and 0 reports that the background is still to be
    // erased.
    if (!w->cls->background) return 0;
    RECT r;
    GetClientRect(w->handle, &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, w->cls->background);
    return 1;
}

LRESULT OnPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    // The empty pair validates the update region; without it WM_PAINT would keep coming.
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
}

// SC_KEYMENU is the top-level window's, whoever it was sent to.
LRESULT OnKeyMenu(Window* w, LPARAM lParam) {
    Window* top = TopLevelOf(w);
    // Sent rather than called directly, so the top-level window's own procedure sees the command
    // first. There top equals w, which ends the forwarding.
    if (top != w) return SendMessageA(top->handle, WM_SYSCOMMAND, SC_KEYMENU, lParam);
    EnterMenuByKey(w, static_cast<char>(lParam & 0xFF));
    return 0;
}

LRESULT OnSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // The system uses the low four bits of the command itself, so they are masked off before
    // comparing: 0xF063 still matches SC_CLOSE, 0xF060.
    switch (wParam & 0xFFF0) {
    case SC_KEYMENU: return OnKeyMenu(Find(hwnd), lParam);
    case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    default: break;
    }
    return 0;
}

LRESULT OnSetText(Window* w, LPARAM lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    // Null clears the text. Nothing is repainted here, so a control that shows its text
    // invalidates itself after forwarding WM_SETTEXT.
    w->text = text ? text : "";
    if (w->IsTopLevel()) host::SetTitle(w->screen, w->text);
    return TRUE;
}

LRESULT OnGetText(Window* w, WPARAM wParam, LPARAM lParam) {
    char* buffer = reinterpret_cast<char*>(lParam);
    // wParam counts the terminator too, and a zero would wrap round in the subtraction below. With
    // "Hello" and a size of 4, "Hel" and the terminator are written and 3 is returned.
    if (!buffer || wParam == 0) return 0;
    std::size_t n = std::min<std::size_t>(wParam - 1, w->text.size());
    std::memcpy(buffer, w->text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT OnSetCursor(Window* w, WPARAM wParam, LPARAM lParam) {
    // The parent may decide for its children first.
    if (w->parent && SendMessageA(w->parent->handle, WM_SETCURSOR, wParam, lParam)) return TRUE;
    if (reinterpret_cast<HWND>(wParam) != w->handle) return FALSE;  // asked on a child's behalf
    // A class without a cursor falls through to FALSE inside the client area, and the current
    // cursor stays.
    if (LOWORD(lParam) == HTCLIENT && w->cls->cursor) {
        SetCursor(w->cls->cursor);
        return TRUE;
    }
    if (LOWORD(lParam) != HTCLIENT) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return FALSE;
}

LRESULT OnActivate(Window* w, WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE || w->showState == ShowState::Minimized) return 0;
    HWND back = w->lastFocus;
    // The remembered window may have been destroyed, moved elsewhere or disabled since, so it is
    // checked before it gets the focus back; otherwise the window itself takes it.
    if (back && (back == w->handle || IsChild(w->handle, back)) && IsWindowEnabled(back)) SetFocus(back);
    else SetFocus(w->handle);
    return 0;
}

// WM_SIZE and WM_MOVE are derived here from the position flags, so a procedure that keeps
// WM_WINDOWPOSCHANGED to itself does not get them by this route.
LRESULT OnWindowPosChanged(Window* w, LPARAM lParam) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (!pos) return 0;
    HWND hwnd = w->handle;
    if (!(pos->flags & SWP_NOSIZE)) {
        RECT c;
        GetClientRect(hwnd, &c);
        WPARAM kind = IsIconic(hwnd) ? SIZE_MINIMIZED : IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageA(hwnd, WM_SIZE, kind, kind == SIZE_MINIMIZED ? 0 : MAKELPARAM(c.right, c.bottom));
        // The WM_SIZE handler may have destroyed the window, so w is looked up again before
        // WM_MOVE reads from it.
        if (!(w = Find(hwnd))) return 0;
    }
    if (!(pos->flags & SWP_NOMOVE))
        SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
    return 0;
}

// The context menu's ways in: the right button's release, Shift+F10 and the
// Menu key; from the keyboard the position is -1 and the window picks one.
LRESULT OnRButtonUp(HWND hwnd, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Button messages carry client coordinates, WM_CONTEXTMENU screen ones.
    ClientToScreen(hwnd, &p);
    SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
    return 0;
}

LRESULT OnKeyUp(HWND hwnd, WPARAM wParam) {
    if (wParam == VK_APPS) SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
    return 0;
}

LRESULT OnSysKeyDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // Bit 29 is set while Alt is down. F10 arrives as a system key even without Alt, so the
    // message alone does not tell.
    bool alt = (lParam >> 29) & 1;
    if (wParam == VK_F10 && !alt && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0) {
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        return 0;
    }
    if (wParam == VK_F4 && alt) {
        Window* top = TopLevelOf(Find(hwnd));
        // Posted, so the close runs from the message loop after this key message has been handled.
        // As SC_CLOSE it becomes WM_CLOSE, which the window may refuse.
        if (top) PostMessageA(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return 0;
}

// Alt or F10 pressed and released with no other key or button meanwhile
// enters the menu; Shift+F10 and Ctrl+F10 are no menu key.
LRESULT OnSysKeyUp(HWND hwnd, WPARAM wParam) {
    bool menuKey = wParam == VK_MENU || wParam == VK_F10;
    // After Alt+F the last key pressed is F, not Alt, so releasing Alt does not enter the menu a
    // second time.
    if (!menuKey || LastKeyPressed() != static_cast<int>(wParam)) return 0;
    if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0) return 0;
    // The zero means no mnemonic; OnSysChar sends the typed character in its place.
    SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
    return 0;
}

// Alt with a character opens the menu title it is the mnemonic of. Alt+Space
// would be the window menu, which the desktop's frame has.
LRESULT OnSysChar(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    bool alt = (lParam >> 29) & 1;
    // The lower bound also keeps out control characters such as Enter (13). The upper one matters
    // because OnKeyMenu keeps just the low byte: 0x141 would pass for 'A' (0x41).
    if (alt && wParam > ' ' && wParam <= 0xFF)
        SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
    return 0;
}

// The colours a control asks its parent for: the DC's text and background
// colours set, the background brush answered.
LRESULT OnCtlColor(WPARAM hdc, int background, int text) {
    // Both arguments are system colour indexes. The text's background matches the brush, so labels
    // blend in, and the system owns that brush: the control must not delete it.
    SetTextColor(reinterpret_cast<HDC>(hdc), GetSysColor(text));
    SetBkColor(reinterpret_cast<HDC>(hdc), GetSysColor(background));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

// Messages a child leaves alone travel to its parent.
LRESULT ToParent(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!w->parent) return 0;
    // If the parent's procedure leaves the message alone too, its default handling passes it on
    // again, until a window without a parent answers 0.
    return SendMessageA(w->parent->handle, message, wParam, lParam);
}

}  // namespace

int MenuBarHeight(Window* w) {
    if (!w->IsTopLevel() || !w->menu) return 0;
    std::vector<RECT> titles = MenuBarItemRects(w);
    // Titles may wrap onto several rows, so the last one's bottom gives the height: 70 with a top
    // margin of 30 makes 40. A menu without titles still takes one row.
    return titles.empty() ? MenuBarRowHeight() : titles.back().bottom - w->margins.top;
}

}  // namespace wm

using namespace wm;

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    // An unknown or already destroyed handle ends here, so the handlers called with w can rely on
    // it not being null.
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: return OnNcCreate(w, lParam);
    case WM_NCCALCSIZE: return OnNcCalcSize(w, lParam);
    case WM_NCHITTEST: return OnNcHitTest(w, lParam);
    case WM_NCPAINT: return OnNcPaint(w);
    case WM_NCACTIVATE: return TRUE;
    case WM_NCLBUTTONDOWN:
    // A quick second press arrives as a double click and is treated as a press, so rapid clicks on
    // a scroll bar all count.
    case WM_NCLBUTTONDBLCLK: return OnNcLButtonDown(w, wParam, lParam);
    case WM_ERASEBKGND: return OnEraseBackground(w, wParam);
    case WM_PAINT: return OnPaint(hwnd);
    // Closing destroys the window unless its own procedure handles WM_CLOSE first, for example to
    // ask about unsaved work.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND: return OnSysCommand(hwnd, wParam, lParam);
    case WM_SETTEXT: return OnSetText(w, lParam);
    case WM_GETTEXT: return OnGetText(w, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETCURSOR: return OnSetCursor(w, wParam, lParam);
    case WM_ACTIVATE: return OnActivate(w, wParam);
    case WM_WINDOWPOSCHANGED: return OnWindowPosChanged(w, lParam);
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG: return OnCtlColor(wParam, COLOR_BTNFACE, COLOR_BTNTEXT);
    case WM_CTLCOLOREDIT: return OnCtlColor(wParam, COLOR_WINDOW, COLOR_WINDOWTEXT);
    case WM_QUERYENDSESSION: return TRUE;
    case WM_MOUSEACTIVATE: return 1;  // activate
    case WM_RBUTTONUP: return OnRButtonUp(hwnd, lParam);
    case WM_KEYUP: return OnKeyUp(hwnd, wParam);
    case WM_SYSKEYDOWN: return OnSysKeyDown(hwnd, wParam, lParam);
    case WM_SYSKEYUP: return OnSysKeyUp(hwnd, wParam);
    case WM_SYSCHAR: return OnSysChar(hwnd, wParam, lParam);
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU: return ToParent(w, message, wParam, lParam);
    default: return 0;
    }
}
