// Measuring one character for controls that lay out text themselves.
#pragma once

#include <platform/types.h>

namespace gdi {

// The advance of one character in the DC's font, a glyph of a fallback font
// where the font has none; 0 for marks and other characters that take no
// room of their own.
int CharAdvance(HDC dc, char32_t ch);

}  // namespace gdi
