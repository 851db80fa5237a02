#include "bars/statusbar.h"

cStatusBar::cStatusBar() {}

cStatusBar::~cStatusBar() {}

const char* cStatusBar::ClassName() { return "cStatusBar"; }

void cStatusBar::FillWndClass(WNDCLASSA& wc) {
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszMenuName = nullptr;
}

// WM_SETTEXT also reaches the platform's copy of the window text, through
// which screen readers hear what the bar shows.
LRESULT cStatusBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return OnCreate();
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_SIZE: OnSize(); return 0;
    case WM_SETTEXT:
        OnSetText(reinterpret_cast<const char*>(lParam));
        DefaultProc(msg, wParam, lParam);
        return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_GETACCROLE: return ACCROLE_STATUSBAR;
    default: return DefaultProc(msg, wParam, lParam);
    }
}

// As tall as a one-line menu bar.
int cStatusBar::GetHeight() { return GetSystemMetrics(SM_CYMENU); }

LRESULT cStatusBar::OnCreate() { return 0; }

void cStatusBar::OnDestroy() {}

// The class style repaints the whole bar on every size change.
void cStatusBar::OnSize() {}

// Painted before returning, so the new text is on the screen at once. A null
// text empties the bar.
void cStatusBar::OnSetText(const char* newText) {
    text = newText ? newText : "";
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

void cStatusBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    // A band of background at the top, then a one-pixel sunken frame; the
    // text goes inside the frame and is clipped to it.
    r.top += GetSystemMetrics(SM_CYEDGE);
    DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_ADJUST | BF_RECT);
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    DrawTextA(hdc, text.buffer, -1, &r, 0);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}
