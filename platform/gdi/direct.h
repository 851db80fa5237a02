// Drawing straight into a DC's pixels where that is exactly the picture a
// QPainter would make: fills, inversions and rows of fixed-pitch ASCII. A
// QPainter costs far more to begin and end than a caret or a typed key's row
// costs to draw.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "gdi/gdi_internal.h"

namespace gdi {

// Device pixels of a rectangle, [left, right) x [top, bottom).
struct Span {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

inline Span Meet(const Span& a, const Span& b) {
    return Span{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

inline Span Scaled(const RECT& r, int dx, int dy, int k) {
    return Span{(r.left + dx) * k, (r.top + dy) * k, (r.right + dx) * k, (r.bottom + dy) * k};
}

// What QPainter writes for an opaque colour on a 32-bit image.
inline quint32 OpaquePixel(COLORREF c) {
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

inline bool WholeNumber(double v, int* out) {
    double r = std::round(v);
    if (std::fabs(v - r) > 1e-9) return false;
    *out = static_cast<int>(r);
    return true;
}

// Tests: everything through a QPainter, to compare the two.
bool& PaintAllThroughQPainter();
// The bytes glyph cells hold now, and the most they may hold at a device
// pixel ratio.
std::size_t GlyphCellBytes();
std::size_t GlyphCellBudget(int dpr);
// Calls drawn directly so far.
int DirectDrawn();

// The DC's surface opened for direct writes: 32-bit pixels at a whole device
// pixel ratio. Not Ok when a QPainter must draw; the surface stays open till
// the end of the scope either way, so a Painter made inside it opens nothing.
class Direct {
public:
    explicit Direct(DC& dc);
    ~Direct();
    Direct(const Direct&) = delete;
    Direct& operator=(const Direct&) = delete;

    bool Ok() const { return ok_; }
    // Logical rectangles; `also`, when given, clips further.
    void Fill(const RECT& logical, COLORREF color, const RECT* also = nullptr);
    void Invert(const RECT& logical);
    // Plain ASCII by cells, the baseline at y + ascent, after the fill
    // `ground` (logical) in `groundColor` when given. False, with nothing
    // drawn, when the QPainter must draw it.
    bool Text(const FontData& f, int x, int y, const RECT* clipTo, const char* text, UINT length,
              const RECT* ground, COLORREF groundColor, const RECT* groundClip);
    // Records a logical rectangle as changed, as Painter::Touch does.
    void Touch(const RECT& logical);

private:
    DC& dc_;
    QImage* image_ = nullptr;
    int k_ = 1;  // device pixels per logical one
    bool ok_ = false;
    bool drew_ = false;
    RECT touched_{0, 0, 0, 0};
};

}  // namespace gdi
