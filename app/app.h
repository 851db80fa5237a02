// The process's globals: the one main-window object and the open Find window.
#pragma once

#include "editor/mainwnd.h"

extern cMainWnd theMainWnd;
extern HWND hFindDlg;
