// Process-wide services: last error, strings of the ANSI code page, arithmetic and
// global memory blocks. These work before the host starts and after it stops.
#pragma once

#include <platform/types.h>

DWORD GetLastError();
void SetLastError(DWORD error);

int lstrlenA(LPCSTR s);
LPSTR lstrcpynA(LPSTR dest, LPCSTR src, int maxChars);
LPSTR lstrcpyA(LPSTR dest, LPCSTR src);
int lstrcmpiA(LPCSTR a, LPCSTR b);

// 64-bit intermediate, rounded half away from zero; -1 when dividing by zero.
int MulDiv(int number, int numerator, int denominator);

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);

HMODULE GetModuleHandleA(LPCSTR name);
DWORD GetTickCount();
void Sleep(DWORD ms);
