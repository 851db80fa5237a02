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

// ---------------------------------------------------------------- files

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_NORMAL 0x00000080
// Readable by its owner alone: a file this call creates (or the new version
// of one it replaces) gets mode 0600.
#define FILE_ATTRIBUTE_ENCRYPTED 0x00004000
#define INVALID_FILE_SIZE 0xFFFFFFFFu

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
// Only LockFileEx and UnlockFileEx take one here: Offset and OffsetHigh say
// where the locked range starts. ReadFile and WriteFile refuse it.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD creation,
                   DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL CloseHandle(HANDLE handle);

// Byte-range locks, held by the handle (an open file description lock): a
// second handle on the same file, in this process or another, is refused
// while they last, and the system drops them when the handle is closed or
// its process ends, however it ends. They are advisory: reads and writes
// are not stopped. Without LOCKFILE_FAIL_IMMEDIATELY the call waits.
#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped);
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped);

// ---------------------------------------------------------------- restart

#define RESTART_NO_CRASH 1
#define RESTART_NO_HANG 2
#define RESTART_NO_PATCH 4
#define RESTART_NO_REBOOT 8
// The arguments (the command line without the program's name, at most
// 1024 characters) that start the program again as it is now, for the
// desktop's session to use when it is restored. Called again, it replaces
// them.
HRESULT RegisterApplicationRestart(LPCWSTR commandLine, DWORD flags);
