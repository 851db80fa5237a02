// cString: an owned 8-bit text in a heap block of length + 1 bytes that always
// ends with a terminator. Copies never share a block.
#pragma once

#include <platform/windows.h>

class cString {
public:
    char* buffer;
    int length;

    cString();
    cString(const char* text);
    cString(const cString& other);
    ~cString();

    cString& operator=(const cString& other);
    // The text may lie inside this string's own block.
    void operator=(const char* text);
    // Takes over a window's text; length is what the window reported.
    void LoadFromWindow(HWND hwnd);
};
