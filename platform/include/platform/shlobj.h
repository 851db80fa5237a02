// The user's folders. CSIDL_LOCAL_APPDATA is where a program keeps what it
// needs on this machine alone between runs and the user never edits: here
// the desktop's state home, $XDG_STATE_HOME when it is an absolute path,
// else ~/.local/state.
#pragma once

#include <platform/types.h>

#define CSIDL_LOCAL_APPDATA 0x001c
// Makes the folder, and any missing folder above it, readable by the user
// alone (mode 0700); folders already there are left as they are.
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0

// path has room for MAX_PATH (260) characters; S_OK, or E_INVALIDARG for a
// folder it does not know, E_FAIL when there is no home or it cannot be made.
HRESULT SHGetFolderPathA(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPSTR path);
// The same, with subDir (relative, "/" between its parts) appended; with
// CSIDL_FLAG_CREATE the whole path is made.
HRESULT SHGetFolderPathAndSubDirA(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPCSTR subDir, LPSTR path);
