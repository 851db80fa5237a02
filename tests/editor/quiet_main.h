// The main window as the editor's tests use it: its destruction posts no quit
// request, so one test's window cannot end the next test's pump.
#pragma once

#include "editor/mainwnd.h"

class cQuietMain : public cMainWnd {
public:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_DESTROY) return 0;
        return cMainWnd::WndProc(msg, wParam, lParam);
    }
};
