// Screen readers see every window through the platform: a system control by
// its class and styles, named by its text; a top-level window by its caption;
// the menu bar and its menus by their items. What the platform cannot see for
// itself, a window of the program's own class tells it by answering two
// messages (DefWindowProcA answers 0 to both):
//
// WM_GETACCROLE: what the window stands for, one of the ACCROLE_ values;
//   0 is a plain pane.
// WM_GETACCPART: for a window that draws buttons of its own, with no window
//   each: wParam the button's index from 0, lParam an ACCPART to fill; TRUE
//   while there is a button of that index. A button is named after the item of
//   the same command in its top-level window's menu, without its & mark, and
//   pressing it through a screen reader sends its parent WM_COMMAND with the
//   command, as a click does.
#pragma once

#include <platform/types.h>

#define WM_GETACCROLE 0x03F0
#define WM_GETACCPART 0x03F1

#define ACCROLE_PANE 0
#define ACCROLE_TOOLBAR 1
#define ACCROLE_STATUSBAR 2
#define ACCROLE_ALERT 3  // a message box

typedef struct tagACCPART {
    RECT rcPart;     // in the window's client coordinates
    UINT idCommand;
} ACCPART, *LPACCPART;
