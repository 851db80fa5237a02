// A fill the window manager needs beyond a solid brush: the caret inverts
// what is under it.
#pragma once

#include <platform/types.h>

namespace gdi {

// Inverts every pixel of the rectangle, so doing it twice restores them;
// false when nothing of it lies inside the DC's clip.
bool InvertRect(HDC hdc, const RECT& rect);
}  // namespace gdi
