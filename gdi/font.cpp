/*
 * Keeps a font's description and turns it into an HFONT on demand. Setters drop the handle through
 * Release, which marks the object dirty; GetHandle then calls Realize with the current fields. The
 * object owns the handle, so one taken from GetHandle is good only until the next change or the
 * object's end.
 */
#include "gdi/font.h"

#include <algorithm>
#include <cstring>

namespace {
// A face name fills the 32-byte face of a logical font: 31 characters at most.
constexpr int kMaxFace = LF_FACESIZE - 1;
}  // namespace

// hFont starts null because SetDevice calls Release, which would otherwise delete a garbage
// handle.
cFont::cFont(const char* face, int size, BYTE boldFlag, BYTE italicFlag, BYTE underlineFlag)
    : hFont(nullptr), faceName{}, pointSize(size), pixelsPerInch(0), italic(italicFlag), bold(boldFlag),
      underline(underlineFlag), dirty(1) {
    CopyFace(face ? face : "System");
    SetDevice(nullptr);
}

cFont::~cFont() { Release(); }

void cFont::Release() {
    if (hFont) DeleteObject(hFont);
    hFont = nullptr;
    dirty = 1;
}

void cFont::CopyFace(const char* face) {
    // Longer names are cut: 40 characters leave 31, with the terminator at index 31.
    std::size_t n = std::min<std::size_t>(std::strlen(face), kMaxFace);
    std::memcpy(faceName, face, n);
    faceName[n] = '\0';
}

void cFont::SetDevice(HDC hdc) {
    Release();
    if (hdc) {
        pixelsPerInch = GetDeviceCaps(hdc, LOGPIXELSY);
        return;
    }
    // Without a device the display's resolution serves; this context is ours and goes after the
    // one query.
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    pixelsPerInch = GetDeviceCaps(display, LOGPIXELSY);
    DeleteDC(display);
}

void cFont::SetAttributes(const char* face, int size, BYTE boldFlag, BYTE italicFlag, BYTE underlineFlag) {
    Release();
    CopyFace(face);
    pointSize = size;
    bold = boldFlag;
    italic = italicFlag;
    underline = underlineFlag;
}

void cFont::SetFace(const char* face) {
    Release();
    CopyFace(face);
}

void cFont::SetSize(int size) {
    pointSize = size;
    Release();
}

void cFont::SetItalic(BYTE flag) {
    italic = flag;
    Release();
}

void cFont::SetBold(BYTE flag) {
    bold = flag;
    Release();
}

void cFont::SetUnderline(BYTE flag) {
    underline = flag;
    Release();
}

HFONT cFont::GetHandle() {
    if (dirty) Realize();
    dirty = 0;
    return hFont;
}

void cFont::GetMetrics(HDC hdc, TEXTMETRICA* metrics) {
    // The old font goes back in afterwards, so hdc does not keep a handle that a later Release
    // deletes.
    HGDIOBJ old = SelectObject(hdc, GetHandle());
    GetTextMetricsA(hdc, metrics);
    SelectObject(hdc, old);
}

void cFont::Realize() {
    LOGFONTA lf{};
    // A point is 1/72 inch: 12 points at 96 pixels per inch give -16, 10 points give -13.
    lf.lfHeight = -MulDiv(pointSize, pixelsPerInch, 72);  // character height, not cell height
    lf.lfWidth = 0;
    lf.lfEscapement = 0;
    lf.lfOrientation = 0;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    lstrcpynA(lf.lfFaceName, faceName, LF_FACESIZE);
    hFont = CreateFontIndirectA(&lf);
}
