/*
 * Does set arithmetic on an area held as a list of rectangles: adding, cutting away, clipping,
 * moving and hit-testing. Subtract is the core: it splits what a cut touches into smaller
 * rectangles, and Unite runs it on a scratch region to find the parts not yet covered. Right and
 * bottom edges are exclusive throughout. Unite drops empty rectangles, and cutting and clipping
 * keep only non-empty results, so an empty list stands for an empty area.
 */
#include "gdi/region.h"

#include <algorithm>

namespace gdi {

bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT RectIntersection(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that miss each other would give an inverted result, so it becomes all zeros.
    if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
    return r;
}

RECT Region::Bounds() const {
    if (rects_.empty()) return RECT{0, 0, 0, 0};
    RECT b = rects_.front();
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::Contains(POINT p) const {
    for (const RECT& r : rects_)
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
    return false;
}

bool Region::Intersects(const RECT& q) const {
    for (const RECT& r : rects_)
        if (!RectEmpty(RectIntersection(r, q))) return true;
    return false;
}

void Region::Unite(const RECT& r) {
    if (RectEmpty(r)) return;
    // Mostly what is added is there already: a caret shown where it was hidden.
    for (const RECT& have : rects_)
        if (r.left >= have.left && r.top >= have.top && r.right <= have.right && r.bottom <= have.bottom) return;
    // Keep the rectangles disjoint: add only the parts of r not yet covered.
    Region pieces;
    // With {0,0,10,10} present, adding {5,5,15,15} leaves the pieces {5,10,15,15} and
    // {10,5,15,10}.
    pieces.rects_.push_back(r);
    for (const RECT& have : rects_) {
        pieces.Subtract(have);
        if (pieces.IsEmpty()) return;
    }
    rects_.insert(rects_.end(), pieces.rects_.begin(), pieces.rects_.end());
}

void Region::Unite(const Region& other) {
    // When other is this region, each rectangle finds itself in the list and returns before the
    // insert, so the loop's iterators stay valid.
    for (const RECT& r : other.rects_) Unite(r);
}

// Cutting {3,4,6,7} out of {0,0,10,10} leaves {0,0,10,4} above, {0,7,10,10} below, {0,4,3,7} left
// and {6,4,10,7} right.
void Region::Subtract(const RECT& cut) {
    if (RectEmpty(cut)) return;
    std::vector<RECT> out;
    out.reserve(rects_.size() + 4);
    for (const RECT& r : rects_) {
        RECT i = RectIntersection(r, cut);
        if (RectEmpty(i)) {
            out.push_back(r);
            continue;
        }
        // Up to four pieces: the bands above and below, then left and right of the cut.
        if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
    }
    rects_.swap(out);
}

void Region::Subtract(const Region& other) {
    if (&other == this) return Clear();  // the loop below would read what it rewrites
    for (const RECT& r : other.rects_) Subtract(r);
}

void Region::Intersect(const RECT& clip) {
    std::vector<RECT> out;
    for (const RECT& r : rects_) {
        RECT i = RectIntersection(r, clip);
        if (!RectEmpty(i)) out.push_back(i);
    }
    rects_.swap(out);
}

void Region::Intersect(const Region& other) {
    std::vector<RECT> out;
    // Both lists are disjoint, so the overlaps of their pairs are disjoint too and need no Unite.
    for (const RECT& a : rects_)
        for (const RECT& b : other.rects_) {
            RECT i = RectIntersection(a, b);
            if (!RectEmpty(i)) out.push_back(i);
        }
    rects_.swap(out);
}

void Region::Offset(int dx, int dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

}  // namespace gdi
