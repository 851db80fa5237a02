// Files dropped onto a window from the desktop (a file manager, say). A window
// that accepts files (DragAcceptFiles) receives WM_DROPFILES with an HDROP in
// wParam: the dropped names, read with DragQueryFileA, and the point of the
// drop. The receiver frees the handle with DragFinish.
#pragma once

#include <platform/types.h>

QUILLET_HANDLE(HDROP);

#define WS_EX_ACCEPTFILES 0x00000010L
#define WM_DROPFILES 0x0233

// Sets or clears WS_EX_ACCEPTFILES. A drop of files reaches the window under
// the pointer or the nearest of its parents that accepts them.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// file 0xFFFFFFFF: the number of names. Otherwise the length of name `file`
// without its terminator (buffer null), or the count of bytes copied to buffer,
// at most size - 1 and zero-terminated; 0 for a stale handle or a name it has not.
UINT DragQueryFileA(HDROP drop, UINT file, LPSTR buffer, UINT size);
// The drop's point in the receiving window's client coordinates; TRUE when it
// lies inside the client area.
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);
