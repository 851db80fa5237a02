#include "editor/mainwnd.h"

const char* cMainWnd::ClassName() { return "cMainWnd"; }

// No double clicks, the program's icon and menu, a white background.
void cMainWnd::FillWndClass(WNDCLASSA& wc) {
    wc.style = 0;
    wc.hIcon = LoadIconA(hInst, MAKEINTRESOURCEA(1));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = MAKEINTRESOURCEA(1);
}

LRESULT cMainWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefaultProc(msg, wParam, lParam);
    }
}
