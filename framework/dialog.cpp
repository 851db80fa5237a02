#include "framework/dialog.h"

// 0 is no answer: IDCANCEL here would read as one.
cDialogBox::cDialogBox() : bDone(0), nResult(0) {}

const char* cDialogBox::ClassName() { return "cDialogBox"; }

LRESULT cDialogBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) EndModal(LOWORD(wParam));
    return DefaultProc(msg, wParam, lParam);
}

LRESULT cDialogBox::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return 0;
    case WM_CLOSE: EndModal(IDCANCEL); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// The flag is tested after a message has been taken, so ending waits for the
// next message of the thread and drops it. The loop may take a WM_QUIT; it is
// posted again so the loop outside ends too.
int cDialogBox::DoModal() {
    bDone = 0;
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    HWND owner = GetParent(hwnd);
    EnableWindow(owner, FALSE);
    MSG msg{};
    bool quit = false;
    for (;;) {
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            quit = true;
            break;
        }
        if (bDone) break;
        if (IsDialogMessageA(hwnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The owner first, so the activation can go back to it as the dialog hides.
    EnableWindow(owner, TRUE);
    ShowWindow(hwnd, SW_HIDE);
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
    return nResult;
}

// The loop ends at the next message; one posted here makes sure there is one,
// also when the desktop closed the box and nothing else comes.
void cDialogBox::EndModal(int result) {
    nResult = result;
    bDone = 1;
    if (hwnd) PostMessageA(hwnd, WM_NULL, 0, 0);
}

// Halves truncate toward zero, negative sums included.
void CenterOver(HWND window, HWND over) {
    RECT r{}, m{};
    GetWindowRect(over, &r);
    GetWindowRect(window, &m);
    int cx = (r.right + r.left) / 2, cy = (r.bottom + r.top) / 2;
    int w = m.right - m.left, h = m.bottom - m.top;
    MoveWindow(window, cx - w / 2, cy - h / 2, w, h, FALSE);
}
