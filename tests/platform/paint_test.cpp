// Painting: update regions, WM_PAINT and WM_ERASEBKGND, and where a window's
// drawing may land on its top-level window's surface.
#include <map>

#include "recorder.h"

namespace {

constexpr COLORREF kRed = RGB(220, 30, 30);
constexpr COLORREF kGreen = RGB(30, 160, 60);
constexpr COLORREF kYellow = RGB(240, 200, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Reaches far past every side of the test windows, including negative coordinates, so only
// clipping decides where a fill ends.
constexpr RECT kEverywhere{-1000, -1000, 1000, 1000};

// The brush is created for one fill and must be deleted here, or each call would leak a GDI
// object.
void Fill(HDC hdc, RECT r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

// Takes a new picture of the client area on each call, so it shows the pixels as they are now. The
// coordinates are relative to hwnd, not to the screen.
COLORREF Pixel(HWND hwnd, int x, int y) { return seam::ClientPixels(hwnd).At(x, y); }

class Painting : public rec::Fixture {
protected:
    // Pumps before clearing the log, so the window's first paint is over and the counts in a test
    // start from zero.
    void SetUp() override {
        rec::Fixture::SetUp();
        top = rec::Top();
        ASSERT_TRUE(top);
        seam::PumpUntilIdle();
        rec::Log().clear();
    }
    // Windows whose WM_PAINT fills far more than their client area with a colour.
    void PaintOver(std::map<HWND, COLORREF> colors) {
        // Kept in the fixture because the handler outlives this call and looks the window up on
        // each message. Windows not in the map, and messages other than WM_PAINT, get their usual
        // handling.
        painters = std::move(colors);
        rec::OnMessage() = [this](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            auto it = painters.find(h);
            if (m != WM_PAINT || it == painters.end()) return std::nullopt;
            PAINTSTRUCT ps;
            // BeginPaint also validates the update region. Without the pair, the window would stay
            // invalid and WM_PAINT would keep coming.
            HDC hdc = BeginPaint(h, &ps);
            Fill(hdc, kEverywhere, it->second);
            EndPaint(h, &ps);
            return 0;
        };
    }
    // Draws through GetDC, outside WM_PAINT, so no update region is involved. The black marks old
    // pixels, and anything erased or repainted later stands out against it.
    void Blacken(HWND hwnd) {
        HDC hdc = GetDC(hwnd);
        Fill(hdc, kEverywhere, kBlack);
        ReleaseDC(hwnd, hdc);
    }
    HWND top = nullptr;
    std::map<HWND, COLORREF> painters;
};

TEST_F(Painting, UpdateWindowPaintsAtOnceAndOnlyWhenSomethingIsInvalid) {
    InvalidateRect(top, nullptr, FALSE);
    EXPECT_EQ(rec::Count(top, WM_PAINT), 0u) << "invalidating painted";
    UpdateWindow(top);
    EXPECT_EQ(rec::Count(top, WM_PAINT), 1u);
    // The first paint validated the window, so this call finds an empty update region and sends
    // nothing.
    UpdateWindow(top);
    seam::PumpUntilIdle();
    EXPECT_EQ(rec::Count(top, WM_PAINT), 1u) << "painted again once validated";
}

TEST_F(Painting, WmPaintIsMadeUpOnceForWhatIsStillInvalid) {
    RECT a{10, 10, 20, 20}, b{50, 60, 70, 80};
    std::vector<RECT> painted;
    rec::OnMessage() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        // rcPaint is the bounding box of what is still invalid. With both rectangles it would be
        // (10, 10, 70, 80); validating a first leaves exactly b.
        painted.push_back(ps.rcPaint);
        EndPaint(h, &ps);
        return 0;
    };
    InvalidateRect(top, &a, FALSE);
    InvalidateRect(top, &b, FALSE);
    ValidateRect(top, &a);
    seam::PumpUntilIdle();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_TRUE(EqualRect(&painted[0], &b));
    seam::PumpUntilIdle();
    EXPECT_EQ(painted.size(), 1u);

    InvalidateRect(top, &a, FALSE);
    // A null rectangle validates the whole client area, which cancels the pending paint before the
    // pump can deliver it.
    ValidateRect(top, nullptr);
    seam::PumpUntilIdle();
    EXPECT_EQ(painted.size(), 1u) << "painted a validated window";
}

struct EraseCase {
    const char* name;
    BOOL erase;
    bool procErases;     // the procedure answers WM_ERASEBKGND with 0 itself
    bool sent;
    // The value expected in the PAINTSTRUCT. TRUE means the background was asked for but nobody
    // erased it, so it is left to the painting code.
    BOOL fErase;
    COLORREF inside;
};

TEST_F(Painting, BeginPaintErasesWithTheClassBrushWhenAsked) {
    const EraseCase cases[] = {
        {"erase, default handling", TRUE, false, true, FALSE, rec::kBackground},
        {"erase, procedure declines", TRUE, true, true, TRUE, kBlack},
        {"no erase", FALSE, false, false, FALSE, kBlack},
    };
    for (const EraseCase& c : cases) {
        // Neither TRUE nor FALSE, so the comparison fails if WM_PAINT never arrives.
        BOOL fErase = -1;
        rec::OnMessage() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            // Returning 0 says that the background was not erased. BeginPaint then reports fErase
            // as TRUE, and the black pixels stay.
            if (m == WM_ERASEBKGND && c.procErases) return 0;
            if (m != WM_PAINT) return std::nullopt;
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            fErase = ps.fErase;
            EndPaint(h, &ps);
            return 0;
        };
        Blacken(top);
        rec::Log().clear();
        RECT r{10, 10, 30, 30};
        InvalidateRect(top, &r, c.erase);
        UpdateWindow(top);
        EXPECT_EQ(rec::Count(top, WM_ERASEBKGND), c.sent ? 1u : 0u) << c.name;
        EXPECT_EQ(fErase, c.fErase) << c.name;
        EXPECT_EQ(Pixel(top, 15, 15), c.inside) << c.name;
        EXPECT_EQ(Pixel(top, 5, 5), kBlack) << c.name << ": erased outside the update region";
        // The right and bottom edges of a rectangle are exclusive, so (30, 30) is the first point
        // outside it.
        EXPECT_EQ(Pixel(top, 30, 30), kBlack) << c.name << ": erased outside the update region";
    }
}

TEST_F(Painting, AChildIsClippedByItsParent) {
    HWND parent = rec::Child(top, {10, 10, 110, 110}, rec::Class(kYellow));
    // In the top window's coordinates the child would cover 90 to 150, but its parent ends at 110.
    // So (100, 100) shows the child, while (120, 100) and (100, 130) lie in the part cut off.
    HWND child = rec::Child(parent, {80, 80, 140, 140}, rec::Class(kRed));  // hangs over the parent's edge
    ASSERT_TRUE(parent && child);
    seam::PumpUntilIdle();
    EXPECT_EQ(Pixel(top, 100, 100), kRed);         // the child, inside its parent
    EXPECT_EQ(Pixel(top, 50, 50), kYellow);        // the parent beside it
    EXPECT_EQ(Pixel(top, 120, 100), rec::kBackground) << "the child drew outside its parent";
    EXPECT_EQ(Pixel(top, 100, 130), rec::kBackground) << "the child drew outside its parent";

    PaintOver({{child, kGreen}});
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);
    EXPECT_EQ(Pixel(top, 100, 100), kGreen);
    EXPECT_EQ(Pixel(top, 120, 100), rec::kBackground) << "the child's paint left its parent";
    EXPECT_EQ(Pixel(top, 50, 50), kYellow) << "the child's paint left its own rectangle";
}

TEST_F(Painting, ASiblingAboveCoversTheOneBelow) {
    HWND below = rec::Child(top, {10, 10, 110, 110}, rec::Class(kYellow));
    HWND above = rec::Child(top, {60, 60, 160, 160}, rec::Class(kGreen));  // created later: on top
    // The rest of the test depends on this stacking order, so it is checked first. The windows
    // overlap from 60 to 110: (80, 80) lies in both, (30, 30) only in the lower one.
    ASSERT_EQ(GetWindow(top, GW_CHILD), above);
    seam::PumpUntilIdle();
    PaintOver({{below, kRed}});
    InvalidateRect(below, nullptr, FALSE);
    UpdateWindow(below);
    EXPECT_EQ(Pixel(top, 30, 30), kRed);
    EXPECT_EQ(Pixel(top, 80, 80), kGreen) << "drew over the sibling above";
    HDC hdc = GetDC(below);
    Fill(hdc, kEverywhere, kBlack);
    ReleaseDC(below, hdc);
    EXPECT_EQ(Pixel(top, 30, 30), kBlack);
    EXPECT_EQ(Pixel(top, 80, 80), kGreen) << "GetDC drew over the sibling above";

    // Raised to the top, the lower one now covers the overlap.
    SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    seam::PumpUntilIdle();
    // The overlap was never drawn in red while covered, so this colour shows that raising the
    // window also repainted the part it uncovered.
    EXPECT_EQ(Pixel(top, 80, 80), kRed);
    EXPECT_EQ(Pixel(top, 130, 130), kGreen);
}

TEST_F(Painting, AParentDoesNotPaintOverItsVisibleChildren) {
    HWND child = rec::Child(top, {50, 50, 150, 150}, rec::Class(kGreen));
    seam::PumpUntilIdle();
    // Only the parent gets the oversized fill. The child keeps its class brush, so any red or
    // black inside it would have come from the parent.
    PaintOver({{top, kRed}});
    rec::Log().clear();
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    EXPECT_EQ(Pixel(top, 10, 10), kRed);
    EXPECT_EQ(Pixel(top, 100, 100), kGreen) << "the parent painted over its child";
    Blacken(top);
    EXPECT_EQ(Pixel(top, 10, 10), kBlack);
    EXPECT_EQ(Pixel(top, 100, 100), kGreen) << "the parent's GetDC drew over its child";
    EXPECT_EQ(rec::Count(child, WM_PAINT), 0u) << "the child was not invalidated";
}

TEST_F(Painting, WhatAChildUncoversIsRepainted) {
    HWND child = rec::Child(top, {50, 50, 150, 150}, rec::Class(kGreen));
    seam::PumpUntilIdle();
    ASSERT_EQ(Pixel(top, 60, 60), kGreen);

    // The child now covers 200 to 300 across, so (60, 60) lies in the place it left and (210, 60)
    // is ten pixels inside the new one.
    MoveWindow(child, 200, 50, 100, 100, TRUE);
    seam::PumpUntilIdle();
    EXPECT_EQ(Pixel(top, 60, 60), rec::kBackground) << "the old place kept the child's pixels";
    EXPECT_EQ(Pixel(top, 210, 60), kGreen);

    ShowWindow(child, SW_HIDE);
    seam::PumpUntilIdle();
    EXPECT_EQ(Pixel(top, 210, 60), rec::kBackground) << "a hidden child still shows";
    ShowWindow(child, SW_SHOW);
    seam::PumpUntilIdle();
    EXPECT_EQ(Pixel(top, 210, 60), kGreen);

    DestroyWindow(child);
    seam::PumpUntilIdle();
    EXPECT_EQ(Pixel(top, 210, 60), rec::kBackground) << "a destroyed child still shows";
}

TEST_F(Painting, AHiddenWindowIsNotPainted) {
    // Created without WS_VISIBLE, so neither an invalidation nor direct drawing may leave a trace
    // on the parent.
    HWND child = rec::Child(top, {50, 50, 150, 150}, rec::Class(kGreen), WS_CHILD);
    seam::PumpUntilIdle();
    rec::Log().clear();
    InvalidateRect(child, nullptr, TRUE);
    seam::PumpUntilIdle();
    EXPECT_EQ(rec::Count(child, WM_PAINT), 0u);
    EXPECT_EQ(Pixel(top, 100, 100), rec::kBackground);
    HDC hdc = GetDC(child);
    Fill(hdc, kEverywhere, kBlack);
    ReleaseDC(child, hdc);
    EXPECT_EQ(Pixel(top, 100, 100), rec::kBackground) << "a hidden window drew through GetDC";
}

TEST_F(Painting, AClientEdgeIsDrawnAroundTheClientArea) {
    HWND child = rec::Child(top, {50, 50, 150, 150}, rec::Class(kGreen), WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
    ASSERT_TRUE(child);
    seam::PumpUntilIdle();
    // The edge is two pixels wide on each side: rows 50 and 51 at the top, 148 and 149 at the
    // bottom. The client area starts at 52, which is where the child's own (0, 0) lies.
    EXPECT_EQ(Pixel(top, 100, 50), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(Pixel(top, 100, 51), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Pixel(top, 100, 149), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(Pixel(top, 100, 148), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(Pixel(top, 100, 52), kGreen);
    EXPECT_EQ(Pixel(child, 0, 0), kGreen);
}

TEST_F(Painting, AResizeKeepsThePixelsThatStillFitAndPaintsTheNewStrips) {
    RECT client;
    GetClientRect(top, &client);
    Blacken(top);  // drawn outside WM_PAINT: only the pixels themselves remember it
    seam::HostResize(top, client.right + 60, client.bottom + 40);
    EXPECT_EQ(Pixel(top, 10, 10), kBlack) << "growing lost the old pixels";
    EXPECT_EQ(Pixel(top, client.right - 1, client.bottom - 1), kBlack);
    EXPECT_EQ(Pixel(top, client.right + 30, 10), rec::kBackground) << "the new strip is painted";
    EXPECT_EQ(Pixel(top, 10, client.bottom + 20), rec::kBackground);
    // Still measured from the original size, so this is smaller than the window was before it
    // grew. The last pixel left is at the old size minus 51.
    seam::HostResize(top, client.right - 50, client.bottom - 50);
    EXPECT_EQ(Pixel(top, client.right - 51, client.bottom - 51), kBlack) << "shrinking lost the old pixels";
}

TEST_F(Painting, BitBltCopiesAWindowsOwnPixelsWithinItAndOut) {
    HDC hdc = GetDC(top);
    Fill(hdc, {0, 0, 10, 10}, kRed);
    // Source and target are the same DC. The red square lands on 20 to 29 across and 5 to 14 down,
    // which the four pixel checks below test just inside and just outside.
    ASSERT_TRUE(BitBlt(hdc, 20, 5, 10, 10, hdc, 0, 0, SRCCOPY));
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, 10, 10);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // Starts five pixels left of the copied square, so columns 0 to 4 of the bitmap hold
    // background and 5 to 9 hold red.
    ASSERT_TRUE(BitBlt(mem, 0, 0, 10, 10, hdc, 15, 5, SRCCOPY));
    EXPECT_EQ(GetPixel(hdc, 25, 10), kRed);
    ReleaseDC(top, hdc);
    seam::PumpUntilIdle();
    EXPECT_EQ(Pixel(top, 20, 5), kRed);
    EXPECT_EQ(Pixel(top, 29, 14), kRed);
    EXPECT_EQ(Pixel(top, 19, 5), rec::kBackground);
    EXPECT_EQ(Pixel(top, 25, 15), rec::kBackground);
    EXPECT_EQ(GetPixel(mem, 4, 0), rec::kBackground) << "read back from the window";
    EXPECT_EQ(GetPixel(mem, 5, 9), kRed);
    // The bitmap has to be out of the memory DC before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

}  // namespace
