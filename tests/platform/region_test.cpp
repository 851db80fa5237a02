// gdi::Region against a brute-force set of pixels: random rectangles, random
// operations, and the result's rectangles always disjoint and non-empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <random>
#include <string>

#include "gdi/region.h"

namespace {

// Random corners lie in 13..27 and a round has 12 steps, so even 12 shifts by (1, -1) end at x 39
// and y 1, still on the grid.
constexpr int kSide = 40;  // the grid: rectangles start in its middle and offsets stay inside
using Pixels = std::bitset<kSide * kSide>;

// Row-major index; x and y must both be in 0..39, since (40, 0) would land on the bit of (0, 1).
int Bit(int x, int y) { return y * kSide + x; }

// Right and bottom are exclusive and the rectangle is clipped to the grid. An empty or inverted
// one gives no pixels, because a loop never runs.
Pixels PixelsOf(const RECT& r) {
    Pixels p;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, kSide); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, kSide); ++x) p.set(Bit(x, y));
    return p;
}

// What the region covers; fails the test if its rectangles overlap or are empty.
Pixels PixelsOf(const gdi::Region& region) {
    // Each rectangle is tested against the union of those before it, so an overlap between any two
    // is noticed.
    Pixels covered;
    for (const RECT& r : region.Rects()) {
        EXPECT_FALSE(gdi::RectEmpty(r)) << "an empty rectangle is kept";
        Pixels p = PixelsOf(r);
        EXPECT_TRUE((covered & p).none()) << "rectangles overlap";
        covered |= p;
    }
    return covered;
}

// Streamed after an assertion, so it runs only when that assertion fails.
std::string Describe(const gdi::Region& region) {
    std::string s;
    for (const RECT& r : region.Rects())
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ") ";
    return s;
}

// The region under test and the pixels it should cover; each operation has to be applied to both.
struct Model {
    gdi::Region region;
    Pixels pixels;
};

// Rectangles inside the grid, empty ones and inverted ones included.
RECT RandomRect(std::mt19937& rng) {
    // One rectangle in ten (shape 0) keeps its corners as drawn and may be inverted; the others
    // are put in order but can still be empty when two coordinates are equal.
    std::uniform_int_distribution<int> coord(13, kSide - 13), shape(0, 9);
    int l = coord(rng), t = coord(rng), r = coord(rng), b = coord(rng);
    if (shape(rng) != 0) {
        if (r < l) std::swap(l, r);
        if (b < t) std::swap(t, b);
    }
    return RECT{l, t, r, b};
}

// Unites up to four rectangles, which may overlap; a count of zero gives an empty region.
Model RandomRegion(std::mt19937& rng) {
    Model m;
    std::uniform_int_distribution<int> count(0, 4);
    for (int i = count(rng); i > 0; --i) {
        RECT r = RandomRect(rng);
        m.region.Unite(r);
        m.pixels |= PixelsOf(r);
    }
    return m;
}

TEST(Region, OperationsAgreeWithAPixelSet) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> op(0, 6);
    for (int round = 0; round < 400; ++round) {
        Model m;
        std::string history;
        for (int step = 0; step < 12; ++step) {
            int which = op(rng);
            // 0 to 2 combine with one rectangle, 3 to 5 with a whole region, and 6 shifts.
            if (which <= 2) {
                RECT r = RandomRect(rng);
                Pixels p = PixelsOf(r);
                if (which == 0) m.region.Unite(r), m.pixels |= p, history += "U";
                if (which == 1) m.region.Subtract(r), m.pixels &= ~p, history += "S";
                if (which == 2) m.region.Intersect(r), m.pixels &= p, history += "I";
            } else if (which <= 5) {
                Model other = RandomRegion(rng);
                if (which == 3) m.region.Unite(other.region), m.pixels |= other.pixels, history += "u";
                if (which == 4) m.region.Subtract(other.region), m.pixels &= ~other.pixels, history += "s";
                if (which == 5) m.region.Intersect(other.region), m.pixels &= other.pixels, history += "i";
            } else {
                m.region.Offset(1, -1);
                // A separate set, so a pixel already moved is not met and moved again. The edge
                // checks keep x 39 from wrapping into the next row.
                Pixels shifted;
                for (int y = 0; y < kSide; ++y)
                    for (int x = 0; x < kSide; ++x)
                        if (m.pixels.test(Bit(x, y)) && x + 1 < kSide && y >= 1) shifted.set(Bit(x + 1, y - 1));
                m.pixels = shifted;
                history += "O";
            }
            // Checked after each step, so the last letter of the history is the operation that
            // broke the region.
            ASSERT_EQ(PixelsOf(m.region), m.pixels)
                << "round " << round << " after " << history << ": " << Describe(m.region);
            // IsEmpty is a separate answer and could be wrong even when the coverage is right.
            ASSERT_EQ(m.region.IsEmpty(), m.pixels.none()) << history;
        }
    }
}

TEST(Region, ContainsIntersectsAndBoundsAgreeWithAPixelSet) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        Model m = RandomRegion(rng);
        RECT bounds = m.region.Bounds();
        ASSERT_EQ(PixelsOf(bounds) & m.pixels, m.pixels) << "the bounds leave something out";
        // An empty region has no pixel that could touch a side.
        if (!m.pixels.none()) {
            // The bounds are tight: every side touches the region.
            bool left = false, right = false, top = false, bottom = false;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    if (m.pixels.test(Bit(x, y))) {
                        left |= x == bounds.left, right |= x == bounds.right - 1;
                        top |= y == bounds.top, bottom |= y == bounds.bottom - 1;
                    }
            EXPECT_TRUE(left && right && top && bottom) << Describe(m.region);
        }
        // The whole grid is asked, so points outside the region have to answer false as well.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                ASSERT_EQ(m.region.Contains(POINT{x, y}), m.pixels.test(Bit(x, y))) << x << "," << y;
        // The probe may be empty or inverted; it then has no pixels and must intersect nothing.
        RECT probe = RandomRect(rng);
        EXPECT_EQ(m.region.Intersects(probe), (m.pixels & PixelsOf(probe)).any()) << Describe(m.region);
    }
}

TEST(Region, OperationsWithItself) {
    std::mt19937 rng(99);
    for (int round = 0; round < 100; ++round) {
        Model m = RandomRegion(rng);
        gdi::Region united = m.region, intersected = m.region, subtracted = m.region;
        // The argument is the object being changed, so the operation must not lose rectangles it
        // has still to read. m.pixels stays as the reference for all three copies.
        united.Unite(united);
        intersected.Intersect(intersected);
        subtracted.Subtract(subtracted);
        EXPECT_EQ(PixelsOf(united), m.pixels);
        EXPECT_EQ(PixelsOf(intersected), m.pixels);
        EXPECT_TRUE(subtracted.IsEmpty()) << Describe(subtracted);
    }
}

}  // namespace
