// Rectangle fills and 3D edges, read back from a window's pixels.
#include "recorder.h"

namespace {

// Draws through a window's DC and reads single client pixels back, comparing them with the system
// colours. The fixture covers the client area with this ground colour, so a pixel still showing it
// was not touched, which is how drawing outside the rectangle or on the wrong side is found. Tests
// that draw several cases over the same spot and check pixels repaint the ground before each one.
constexpr COLORREF kGround = RGB(1, 2, 3);  // no system colour is this

// A system colour passed in place of a brush handle is its index plus one, which keeps index 0
// apart from a null handle. COLOR_WINDOW, 5, becomes 6.
HBRUSH SysBrushValue(int index) { return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(index + 1)); }

class Drawing : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        // A class without a brush, so that erasing the background does not paint over the ground.
        top = rec::Top({100, 100, 300, 260}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rec::Class(CLR_INVALID));
        ASSERT_TRUE(top);
        seam::PumpUntilIdle();
        hdc = GetDC(top);
        ASSERT_TRUE(hdc);
        ground = CreateSolidBrush(kGround);
        RECT all{0, 0, 1000, 1000};
        FillRect(hdc, &all, ground);
    }
    void TearDown() override {
        // The DC goes back while its window still exists, before the base fixture cleans up.
        ReleaseDC(top, hdc);
        DeleteObject(ground);
        rec::Fixture::TearDown();
    }
    // Takes a new picture of the client area on each call, so it shows everything drawn up to
    // then.
    COLORREF At(int x, int y) const { return seam::ClientPixels(top).At(x, y); }
    HWND top = nullptr;
    HDC hdc = nullptr;
    HBRUSH ground = nullptr;
};

struct FillCase {
    const char* name;
    HBRUSH brush;
    COLORREF expected;
};

TEST_F(Drawing, FillRectTakesStockBrushesAndSystemColourValues) {
    HBRUSH solid = CreateSolidBrush(RGB(12, 34, 56));
    const FillCase cases[] = {
        {"WHITE_BRUSH", static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), RGB(255, 255, 255)},
        {"LTGRAY_BRUSH", static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)), RGB(192, 192, 192)},
        {"GRAY_BRUSH", static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)), RGB(128, 128, 128)},
        {"DKGRAY_BRUSH", static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)), RGB(64, 64, 64)},
        {"BLACK_BRUSH", static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), RGB(0, 0, 0)},
        {"COLOR_WINDOW + 1", SysBrushValue(COLOR_WINDOW), GetSysColor(COLOR_WINDOW)},
        {"COLOR_BTNFACE + 1", SysBrushValue(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE)},
        {"COLOR_HIGHLIGHT + 1", SysBrushValue(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHT)},
        {"COLOR_3DDKSHADOW + 1", SysBrushValue(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DDKSHADOW)},
        {"GetSysColorBrush", GetSysColorBrush(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW)},
        {"CreateSolidBrush", solid, RGB(12, 34, 56)},
    };
    // Right and bottom are exclusive: columns 10 to 29 and rows 10 to 19 are filled, so 29,19 is
    // the last pixel inside and 30 and 20 must stay ground.
    RECT r{10, 10, 30, 20};
    for (const FillCase& c : cases) {
        // Without the fresh ground, a brush that drew nothing could pass on the colour of the case
        // before.
        RECT all{0, 0, 100, 100};
        FillRect(hdc, &all, ground);
        EXPECT_EQ(FillRect(hdc, &r, c.brush), 1) << c.name;
        EXPECT_EQ(At(10, 10), c.expected) << c.name;
        EXPECT_EQ(At(29, 19), c.expected) << c.name;
        EXPECT_EQ(At(30, 15), kGround) << c.name << ": filled past the right edge";
        EXPECT_EQ(At(20, 20), kGround) << c.name << ": filled past the bottom edge";
        EXPECT_EQ(At(9, 15), kGround) << c.name;
    }
    EXPECT_EQ(FillRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
    // A place of its own, because r still holds the last case's colour and would not show ground.
    RECT other{40, 40, 50, 50};
    FillRect(hdc, &other, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(At(45, 45), kGround) << "the hollow brush painted";
    DeleteObject(solid);
}

// Colours of the two 1-pixel rings DrawEdge draws, by side.
struct EdgeCase {
    const char* name;
    UINT edge;
    UINT flags;
    // Indices for GetSysColor, not colours; they are looked up when the pixels are compared.
    int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
};

TEST_F(Drawing, DrawEdgeColoursEachSideFromTheSystemColours) {
    const int colours[] = {COLOR_3DHILIGHT, COLOR_3DLIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DFACE};
    // Each pair must differ: if two were equal, a side drawn in the wrong one of them would pass
    // unnoticed.
    for (int a : colours)
        for (int b : colours) {
            if (a != b) {
                ASSERT_NE(GetSysColor(a), GetSysColor(b)) << "the desktop's palette cannot tell the sides apart";
            }
        }

    const EdgeCase cases[] = {
        {"EDGE_SUNKEN", EDGE_SUNKEN, BF_RECT, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        {"EDGE_RAISED", EDGE_RAISED, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW},
        {"EDGE_SUNKEN soft", EDGE_SUNKEN, BF_RECT | BF_SOFT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW,
         COLOR_3DLIGHT},
        {"EDGE_RAISED soft", EDGE_RAISED, BF_RECT | BF_SOFT, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT,
         COLOR_3DSHADOW},
    };
    for (const EdgeCase& c : cases) {
        // Without BF_MIDDLE the inside must remain ground; with it, it takes the face colour, and
        // the rings stay the same.
        for (bool middle : {false, true}) {
            RECT all{0, 0, 100, 100};
            FillRect(hdc, &all, ground);
            // The outer ring runs along columns 10 and 49 and rows 10 and 39, the inner one along
            // 11 and 48 and 11 and 38.
            RECT r{10, 10, 50, 40};
            ASSERT_TRUE(DrawEdge(hdc, &r, c.edge, c.flags | (middle ? BF_MIDDLE : 0)));
            COLORREF ot = GetSysColor(c.outerTopLeft), ob = GetSysColor(c.outerBottomRight);
            COLORREF it = GetSysColor(c.innerTopLeft), ib = GetSysColor(c.innerBottomRight);
            EXPECT_EQ(At(30, 10), ot) << c.name << " outer top";
            EXPECT_EQ(At(10, 25), ot) << c.name << " outer left";
            EXPECT_EQ(At(49, 25), ob) << c.name << " outer right";
            EXPECT_EQ(At(30, 39), ob) << c.name << " outer bottom";
            EXPECT_EQ(At(30, 11), it) << c.name << " inner top";
            EXPECT_EQ(At(11, 25), it) << c.name << " inner left";
            EXPECT_EQ(At(48, 25), ib) << c.name << " inner right";
            EXPECT_EQ(At(30, 38), ib) << c.name << " inner bottom";
            EXPECT_EQ(At(10, 10), ot) << c.name << " top-left corner";
            // The two shared corners belong to the bottom and right sides, so the top and left
            // lines stop one pixel short of them or are drawn over.
            EXPECT_EQ(At(49, 10), ob) << c.name << " top-right corner";
            EXPECT_EQ(At(10, 39), ob) << c.name << " bottom-left corner";
            EXPECT_EQ(At(30, 25), middle ? GetSysColor(COLOR_3DFACE) : kGround) << c.name << " middle";
            EXPECT_EQ(At(30, 40), kGround) << c.name << " below the rectangle";
            EXPECT_EQ(At(50, 25), kGround) << c.name << " right of the rectangle";
        }
    }
}

struct AdjustCase {
    const char* name;
    UINT edge;
    UINT flags;
    RECT expected;
};

TEST_F(Drawing, DrawEdgeWithBfAdjustLeavesTheRectangleInside) {
    // Each ring takes 1 pixel from each side drawn. Two rings turn 10,10,50,40 into 12,12,48,38,
    // and the outer ring alone gives 11,11,49,39. Sides not asked for keep their edge.
    const AdjustCase cases[] = {
        {"sunken, all sides", EDGE_SUNKEN, BF_RECT | BF_ADJUST, {12, 12, 48, 38}},
        {"raised, all sides", EDGE_RAISED, BF_RECT | BF_ADJUST, {12, 12, 48, 38}},
        {"outer ring only", BDR_SUNKENOUTER, BF_RECT | BF_ADJUST, {11, 11, 49, 39}},
        {"top and left only", EDGE_SUNKEN, BF_TOPLEFT | BF_ADJUST, {12, 12, 50, 40}},
        {"bottom only", EDGE_RAISED, BF_BOTTOM | BF_ADJUST, {10, 10, 50, 38}},
        {"no BF_ADJUST", EDGE_SUNKEN, BF_RECT, {10, 10, 50, 40}},
    };
    for (const AdjustCase& c : cases) {
        // Set up anew for each case, because DrawEdge writes the adjusted rectangle back into it.
        RECT r{10, 10, 50, 40};
        ASSERT_TRUE(DrawEdge(hdc, &r, c.edge, c.flags)) << c.name;
        EXPECT_TRUE(EqualRect(&r, &c.expected))
            << c.name << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST_F(Drawing, DrawEdgeDrawsOnlyTheSidesAskedFor) {
    RECT r{10, 10, 50, 40};
    DrawEdge(hdc, &r, EDGE_SUNKEN, BF_TOP | BF_LEFT);
    EXPECT_EQ(At(30, 10), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(At(10, 25), GetSysColor(COLOR_3DSHADOW));
    // These are the places of the outer right and bottom lines, which must still show the ground.
    EXPECT_EQ(At(49, 25), kGround);
    EXPECT_EQ(At(30, 39), kGround);
}

}  // namespace
