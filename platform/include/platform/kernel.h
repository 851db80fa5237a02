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

// ---------------------------------------------------------------- wide strings

#define CP_ACP 0
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008
// Bytes of the ANSI code page (or UTF-8) as UTF-16; a count of -1 takes the
// string with its terminator. With no room given, the units it needs.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteCount, LPWSTR wide, int wideCount);

// ---------------------------------------------------------------- restart

#define RESTART_MAX_CMD_LINE 1024
#define RESTART_NO_CRASH 1
#define RESTART_NO_HANG 2
#define RESTART_NO_PATCH 4
#define RESTART_NO_REBOOT 8
// The command-line tail a restored desktop session starts the program with
// (the program's name is added); null or empty removes it.
HRESULT RegisterApplicationRestart(PCWSTR commandLine, DWORD flags);
HRESULT UnregisterApplicationRestart();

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
#define FILE_ATTRIBUTE_READONLY 0x00000001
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

// 100-nanosecond intervals since 1 January 1601 (UTC); 0 where the file
// system keeps no such time.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;  // the device the file is on
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;        // with the low part, the file's number on its device
    DWORD nFileIndexLow;
};
typedef BY_HANDLE_FILE_INFORMATION* LPBY_HANDLE_FILE_INFORMATION;

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);

// Byte-range locks, held by the handle (an open file description lock): a
// second handle on the same file, in this process or another, is refused
// while they last, and the system drops them when the handle is closed or
// its process ends, however it ends. They are advisory: reads and writes
// are not stopped. Without LOCKFILE_FAIL_IMMEDIATELY the call waits.
#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped);
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped);
