/*
 * Inverts a rectangle of a DC, through Direct when it is Ok and otherwise by filling white through
 * a Painter in XOR mode.
 */
#include "gdi/fills.h"

#include "gdi/direct.h"
#include "gdi/gdi_internal.h"

namespace gdi {

bool InvertRect(HDC hdc, const RECT& rect) {
    DC* dc = FindDC(hdc);
    if (!dc || RectEmpty(rect)) return false;
    // The clip is compared after adding the DC's origin, since the rectangle comes in logical
    // coordinates.
    if (!dc->clip.Intersects(RECT{rect.left + dc->origin.x, rect.top + dc->origin.y, rect.right + dc->origin.x,
                                  rect.bottom + dc->origin.y}))
        return false;
    {
        Direct direct(*dc);
        if (direct.Ok()) {
            direct.Invert(rect);
            return true;
        }
    }
    Painter painter(*dc);
    if (!painter.Ok()) return false;
    painter.P().setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.Fill(rect, RGB(255, 255, 255));
    return true;
}

}  // namespace gdi
