// A region as a list of disjoint rectangles: update regions and visible regions.
// Small on purpose: windows' regions hold a handful of rectangles.
#pragma once

#include <platform/types.h>

#include <vector>

namespace gdi {

class Region {
public:
    Region() = default;
    explicit Region(const RECT& r) { Unite(r); }

    bool IsEmpty() const { return rects_.empty(); }
    const std::vector<RECT>& Rects() const { return rects_; }
    RECT Bounds() const;
    bool Contains(POINT p) const;
    bool Intersects(const RECT& r) const;

    void Clear() { rects_.clear(); }
    void Unite(const RECT& r);
    void Unite(const Region& other);
    void Subtract(const RECT& r);
    void Subtract(const Region& other);
    void Intersect(const RECT& r);
    void Intersect(const Region& other);
    void Offset(int dx, int dy);

private:
    std::vector<RECT> rects_;
};

bool RectEmpty(const RECT& r);
RECT RectIntersection(const RECT& a, const RECT& b);

}  // namespace gdi
