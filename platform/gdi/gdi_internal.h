// The drawing layer's tables: surfaces, device contexts and objects. A DC is a
// target surface, a logical origin on it, a clip region (surface coordinates)
// and the selected objects; every drawing call goes through a Painter that
// applies origin and clip once. user/ makes window DCs here; host/ presents
// surfaces.
#pragma once

#include <platform/gdi.h>
#include <platform/kernel.h>
#include <platform/user.h>

#include <QImage>
#include <QPainter>

#include <memory>

#include "gdi/region.h"

namespace gdi {

// The pixels of one top-level window, in logical coordinates scaled by dpr.
struct Surface {
    QImage image;
    Region dirty;  // logical coordinates not yet shown by the host
    double dpr = 1.0;

    int Width() const;
    int Height() const;
    // Keeps the pixels that still fit; new parts are white until painted.
    void Resize(int width, int height, double dpr);
    void MarkDirty(const RECT& r);
};

enum class ObjectKind { Brush, Pen, Font, Bitmap };

struct Object {
    ObjectKind kind = ObjectKind::Brush;
    bool stock = false;      // stock and system-colour objects are never deleted
    bool hollow = false;     // NULL_BRUSH, NULL_PEN
    COLORREF color = 0;
    int sysColor = -1;       // a system colour brush follows the palette
    int penWidth = 1;
};

enum class DCKind { Window, Info };

struct DC {
    DCKind kind = DCKind::Window;
    std::shared_ptr<Surface> surface;
    POINT origin{0, 0};  // surface position of logical (0, 0)
    Region clip;         // surface coordinates
    HWND hwnd = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = 2;  // OPAQUE
};

HDC CreateWindowDC(std::shared_ptr<Surface> surface, POINT origin, const Region& clip, HWND hwnd);
void DestroyWindowDC(HDC hdc);
DC* FindDC(HDC hdc);
Object* FindObject(HGDIOBJ object);
// A brush handle or a system colour value + 1; nullptr when neither.
bool BrushColor(HBRUSH brush, COLORREF* color);

COLORREF SysColor(int index);
QColor ToQColor(COLORREF c);

// Origin and clip of a DC applied to a QPainter on its surface, for one call.
class Painter {
public:
    explicit Painter(DC& dc);
    ~Painter();
    bool Ok() const { return ok_; }
    QPainter& P() { return painter_; }
    void Fill(const RECT& logical, COLORREF color);

private:
    DC& dc_;
    QPainter painter_;
    bool ok_ = false;
    RECT touched_{0, 0, 0, 0};
};

QRegion ToQRegion(const Region& r);

}  // namespace gdi
