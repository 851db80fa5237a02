// The main window: the editor's one top-level window and the record of the
// editing state. Its window procedure is a table of one-line cases.
#pragma once

#include "framework/window.h"

class cMainWnd : public cWindow {
public:
    const char* ClassName() override;
    void FillWndClass(WNDCLASSA& wc) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};
