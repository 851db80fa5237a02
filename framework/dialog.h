// Modal dialogs without templates. A dialog is an own top-level window whose
// WM_CREATE makes its controls in code and whose WM_SIZE lays them out. The
// caller creates it hidden, places it with CenterOver and runs DoModal, which
// shows it, disables the owner and runs a loop of its own until a handler
// calls EndModal; then the caller destroys the window.
#pragma once

#include "framework/window.h"

// The style a modal dialog is created with: a pop-up owned by its parent
// object's window, a caption with a close box, a fixed size, hidden.
constexpr DWORD kDialogStyle = 0xC0C80000;
static_assert(kDialogStyle == (WS_POPUP | WS_CHILD | WS_CAPTION | WS_SYSMENU));

class cDialogBox : public cWindow {
public:
    int bDone;
    int nResult;

    cDialogBox();

    const char* ClassName() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // WM_ACTIVATE raises the dialog; WM_CLOSE ends it with 2 and keeps the window.
    LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Shows the dialog with its owner disabled until EndModal; returns the
    // result, or what nResult held when the loop ended on a quit request.
    int DoModal();
    void EndModal(int result);
};

// Moves window so that its centre lies over the centre of over; its size stays.
void CenterOver(HWND window, HWND over);
