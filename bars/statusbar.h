// cStatusBar: a strip across the bottom of the main window showing one text
// inside a thin sunken frame, below a band of the system's edge height. The
// text is set with WM_SETTEXT and kept in the object, which draws it.
#pragma once

#include "framework/window.h"
#include "gdi/string.h"

class cStatusBar : public cWindow {
public:
    cString text;

    cStatusBar();
    ~cStatusBar() override;

    const char* ClassName() override;
    void FillWndClass(WNDCLASSA& wc) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    int GetHeight();

private:
    LRESULT OnCreate();
    void OnDestroy();
    void OnSize();
    void OnSetText(const char* newText);
    void OnPaint();
};
