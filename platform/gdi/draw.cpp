// Rectangle fills and the 3D edges the controls and the editor draw.
#include <platform/user.h>

#include "gdi/direct.h"
#include "gdi/gdi_internal.h"

using namespace gdi;

// Draws solid fills, one-pixel frames, 3D edges and dotted focus rectangles on a DC. The first
// three try a Direct and, when it is not Ok, send the same shapes through a Painter, so their
// drawing code is generic over the two. The Direct's block ends before that Painter is made. The
// focus rectangle needs a composition mode, so it goes straight to a Painter.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DC* dc = FindDC(hdc);
    COLORREF color;
    if (!dc || !rect || !BrushColor(brush, &color)) return 0;
    {
        Direct direct(*dc);
        if (direct.Ok()) {
            direct.Fill(*rect, color);
            return 1;
        }
    }
    Painter painter(*dc);
    painter.Fill(*rect, color);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DC* dc = FindDC(hdc);
    COLORREF color;
    if (!dc || !rect || !BrushColor(brush, &color)) return 0;
    const RECT& r = *rect;
    if (RectEmpty(r)) return 1;
    // The four strips overlap at the corners, which is harmless because they share one colour. For
    // {0, 0, 10, 5} they cover rows 0 and 4 and columns 0 and 9.
    auto frame = [&](auto& painter) {
        painter.Fill(RECT{r.left, r.top, r.right, r.top + 1}, color);
        painter.Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
        painter.Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, color);
        painter.Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, color);
    };
    {
        Direct direct(*dc);
        if (direct.Ok()) {
            frame(direct);
            return 1;
        }
    }
    Painter painter(*dc);
    frame(painter);
    return 1;
}

namespace {

struct EdgeColors {
    COLORREF topLeft;
    COLORREF bottomRight;
};

// One 1-pixel border along the chosen sides; the bottom-right colour takes the
// two corners it shares with the top-left one.
template <class Filler>
void DrawBorder(Filler& painter, RECT& r, UINT sides, EdgeColors c) {
    if (sides & BF_TOP) painter.Fill(RECT{r.left, r.top, r.right, r.top + 1}, c.topLeft);
    if (sides & BF_LEFT) painter.Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, c.topLeft);
    if (sides & BF_RIGHT) painter.Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, c.bottomRight);
    if (sides & BF_BOTTOM) painter.Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, c.bottomRight);
    // Shrinks only after all strips are drawn, and only on the sides drawn, so the next border
    // nests inside: {0, 0, 10, 10} becomes {1, 1, 9, 9} with all four sides.
    if (sides & BF_TOP) ++r.top;
    if (sides & BF_LEFT) ++r.left;
    if (sides & BF_RIGHT) --r.right;
    if (sides & BF_BOTTOM) --r.bottom;
}

// BF_MONO wins over BF_FLAT, and both over BF_SOFT. An edge without the raised bit gets sunken
// colours, so the caller tests BDR_OUTER first.
EdgeColors OuterColors(UINT edge, UINT flags) {
    if (flags & BF_MONO) return {SysColor(COLOR_WINDOWFRAME), SysColor(COLOR_WINDOWFRAME)};
    if (flags & BF_FLAT) return {SysColor(COLOR_3DSHADOW), SysColor(COLOR_3DSHADOW)};
    bool soft = flags & BF_SOFT;
    if (edge & BDR_RAISEDOUTER)
        return {SysColor(soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT), SysColor(COLOR_3DDKSHADOW)};
    return {SysColor(soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW), SysColor(COLOR_3DHILIGHT)};
}

EdgeColors InnerColors(UINT edge, UINT flags) {
    if (flags & BF_MONO) return {SysColor(COLOR_WINDOW), SysColor(COLOR_WINDOW)};
    if (flags & BF_FLAT) return {SysColor(COLOR_3DFACE), SysColor(COLOR_3DFACE)};
    // Soft swaps the two light shades of a raised edge between its outer and inner borders.
    bool soft = flags & BF_SOFT;
    if (edge & BDR_RAISEDINNER)
        return {SysColor(soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT), SysColor(COLOR_3DSHADOW)};
    return {SysColor(soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW), SysColor(COLOR_3DLIGHT)};
}

}  // namespace

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    DC* dc = FindDC(hdc);
    if (!dc || !rect) return FALSE;
    RECT r = *rect;
    UINT sides = flags & BF_RECT;
    // Each run shrinks r, so it must run just once per call; `drawn` keeps the Painter from
    // repeating it.
    auto draw = [&](auto& painter) {
        if (edge & BDR_OUTER) DrawBorder(painter, r, sides, OuterColors(edge, flags));
        if (edge & BDR_INNER) DrawBorder(painter, r, sides, InnerColors(edge, flags));
        if (flags & BF_MIDDLE)
            painter.Fill(r, SysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
    };
    bool drawn = false;
    {
        Direct direct(*dc);
        if (direct.Ok()) {
            draw(direct);
            drawn = true;
        }
    }
    if (!drawn) {
        Painter painter(*dc);
        draw(painter);
    }
    // With both borders on all sides, {0, 0, 100, 20} comes back as {2, 2, 98, 18}.
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    DC* dc = FindDC(hdc);
    if (!dc || !rect || RectEmpty(*rect)) return FALSE;
    Painter painter(*dc);
    if (!painter.Ok()) return TRUE;
    // A dotted frame that inverts what is under it, so drawing it twice removes it.
    QPainter& p = painter.P();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const RECT& r = *rect;
    for (int x = r.left; x < r.right; x += 2) {
        painter.Fill(RECT{x, r.top, x + 1, r.top + 1}, RGB(255, 255, 255));
        // In a rectangle one row high this would invert the top row's dots again and erase them.
        if (r.bottom - 1 > r.top) painter.Fill(RECT{x, r.bottom - 1, x + 1, r.bottom}, RGB(255, 255, 255));
    }
    // Starts two below the top and stops short of the bottom row, so no corner is inverted twice.
    // For {0, 0, 5, 5} only y = 2 is left.
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        painter.Fill(RECT{r.left, y, r.left + 1, y + 1}, RGB(255, 255, 255));
        if (r.right - 1 > r.left) painter.Fill(RECT{r.right - 1, y, r.right, y + 1}, RGB(255, 255, 255));
    }
    return TRUE;
}
