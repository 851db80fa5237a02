#include "gdi/fills.h"

#include <QBrush>

#include "gdi/gdi_internal.h"

namespace gdi {

bool InvertRect(HDC hdc, const RECT& rect) {
    DC* dc = FindDC(hdc);
    if (!dc || RectEmpty(rect)) return false;
    Region touched(RECT{rect.left + dc->origin.x, rect.top + dc->origin.y, rect.right + dc->origin.x,
                        rect.bottom + dc->origin.y});
    touched.Intersect(dc->clip);
    if (touched.IsEmpty()) return false;
    Painter painter(*dc);
    if (!painter.Ok()) return false;
    painter.P().setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.Fill(rect, RGB(255, 255, 255));
    return true;
}

void FillChecker(HDC hdc, const RECT& rect, COLORREF a, COLORREF b) {
    DC* dc = FindDC(hdc);
    if (!dc || RectEmpty(rect)) return;
    Painter painter(*dc);
    if (!painter.Ok()) return;
    painter.Fill(rect, a);
    // Dense4Pattern sets every other pixel; its origin is the DC's (0, 0), so
    // the pattern stays put however the rectangle moves.
    QPainter& p = painter.P();
    p.setBrushOrigin(QPointF(1, 0));
    p.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
               QBrush(ToQColor(b), Qt::Dense4Pattern));
}

}  // namespace gdi
