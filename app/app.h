// The process's globals: the one main-window object and the open Find window.
#pragma once

#include "editor/mainwnd.h"

extern cMainWnd theMainWnd;
extern HWND hFindDlg;

// One turn of the message loop for a message taken from the queue: the
// shortcuts first (so F3 works in the Find dialog as well, where the editing
// keys stay with its text box), then the Find dialog's keys, then the window.
void HandleMessage(HWND mainWindow, MSG& msg);
