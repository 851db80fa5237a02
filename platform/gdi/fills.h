// Fills the window manager needs beyond a solid brush: the caret inverts what
// is under it, and a scroll bar's page areas are a two-colour dither.
#pragma once

#include <platform/types.h>

namespace gdi {

// Inverts every pixel of the rectangle, so doing it twice restores them;
// false when nothing of it lies inside the DC's clip.
bool InvertRect(HDC hdc, const RECT& rect);
// A checkerboard of single pixels: a where x + y of the DC is even, b elsewhere.
void FillChecker(HDC hdc, const RECT& rect, COLORREF a, COLORREF b);

}  // namespace gdi
