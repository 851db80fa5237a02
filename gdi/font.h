// cFont: a font described by face, size in points and three style flags, made
// into a platform font only when GetHandle asks, for one device's resolution.
// Every change releases the handle at once; the next GetHandle makes a new one.
#pragma once

#include <platform/windows.h>

class cFont {
public:
    HFONT hFont;
    char faceName[40];
    int pointSize;
    int pixelsPerInch;
    BYTE italic;
    BYTE bold;
    BYTE underline;
    int dirty;

    cFont(const char* face, int pointSize, BYTE bold, BYTE italic, BYTE underline);
    ~cFont();
    cFont(const cFont&) = delete;
    cFont& operator=(const cFont&) = delete;

    // The resolution of this device, or of the display when null.
    void SetDevice(HDC hdc);
    void SetAttributes(const char* face, int pointSize, BYTE bold, BYTE italic, BYTE underline);
    void SetFace(const char* face);
    void SetSize(int pointSize);
    void SetItalic(BYTE italic);
    void SetBold(BYTE bold);
    void SetUnderline(BYTE underline);
    HFONT GetHandle();
    void GetMetrics(HDC hdc, TEXTMETRICA* metrics);

private:
    void Release();
    void CopyFace(const char* face);
    void Realize();
};
