// Bitmaps, memory DCs' pixels, BitBlt, icons, pens and lines. A bitmap is a
// surface of its own; selecting it into a memory DC makes the DC draw there.
#include <platform/gdi.h>
#include <platform/user.h>

#include <QImage>

#include "gdi/dib.h"
#include "gdi/gdi_internal.h"
#include "gdi/icons.h"
#include "host/host.h"
#include "res/resources.h"

namespace gdi {
namespace {

// Sizes below 1 are raised to 1, so a bitmap asked for as 0 by 5 gets a 1 by 5 surface. The pixels
// start black, and the dirty record is cleared last so that the set-up does not count as a change.
std::shared_ptr<Surface> NewSurface(int width, int height) {
    auto surface = std::make_shared<Surface>();
    surface->Resize(std::max(1, width), std::max(1, height), 1.0);
    surface->image.fill(Qt::black);
    surface->dirty.Clear();
    return surface;
}

// The object takes over the caller's share of the surface, and the returned handle is the one
// AddObject gives it.
HBITMAP AddBitmap(std::shared_ptr<Surface> pixels, bool stock = false) {
    Object o;
    o.kind = ObjectKind::Bitmap;
    o.stock = stock;
    o.bitmap = std::move(pixels);
    return static_cast<HBITMAP>(AddObject(o));
}

// Light grey becomes the 3D face colour and dark grey the 3D shadow colour, so
// pictures drawn on the classic greys sit on the desktop's own.
void MapThreeDColors(QImage& image) {
    const QRgb face = ToQColor(SysColor(COLOR_3DFACE)).rgb();
    const QRgb shadow = ToQColor(SysColor(COLOR_3DSHADOW)).rgb();
    for (int y = 0; y < image.height(); ++y) {
        // Reading rows as QRgb needs 32 bits a pixel; LoadBitmapImage converts to Format_RGB32
        // before calling.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The top byte of an RGB32 pixel carries no colour, so it is set to opaque before
            // comparing with qRgb values, which are opaque too. Only exact greys match:
            // 192,192,192 is replaced, 193,192,192 stays.
            QRgb c = row[x] | 0xFF000000u;
            if (c == qRgb(192, 192, 192)) row[x] = face;
            else if (c == qRgb(128, 128, 128)) row[x] = shadow;
        }
    }
}

HANDLE LoadBitmapImage(LPCSTR name, UINT flags) {
    // Only integer resource ids are looked up; a name given as text returns null without setting
    // an error.
    if (!IS_INTRESOURCE(name)) return nullptr;
    const res::Resource* r = res::Find(res::Type::Bitmap, static_cast<int>(reinterpret_cast<std::uintptr_t>(name)));
    if (!r) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    QImage image = DecodeBmp(r->data, r->size);
    // Qt's own BMP reader is tried only when DecodeBmp gives no image.
    if (image.isNull() && !image.loadFromData(r->data, static_cast<int>(r->size), "BMP")) return nullptr;
    image = image.convertToFormat(QImage::Format_RGB32);
    if (flags & LR_LOADMAP3DCOLORS) MapThreeDColors(image);
    auto surface = std::make_shared<Surface>();
    surface->image = std::move(image);
    surface->image.setDevicePixelRatio(1.0);
    surface->dpr = 1.0;
    return AddBitmap(std::move(surface));
}

}  // namespace

// Made on the first call and kept by the static, so later calls return the same 1 by 1 stock
// bitmap.
HGDIOBJ DefaultBitmap() {
    static HGDIOBJ one = AddBitmap(NewSurface(1, 1), true);
    return one;
}

}  // namespace gdi

using namespace gdi;

// Negative sizes are refused, but zero is accepted and becomes 1 in NewSurface. The DC only has to
// exist; nothing else is taken from it.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    if (!FindDC(hdc) || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return AddBitmap(NewSurface(width, height));
}

// The source handle is looked up only for SRCCOPY, so the fills work with a null source.
// Operations other than the four handled here fail with ERROR_INVALID_PARAMETER.
BOOL BitBlt(HDC destHandle, int x, int y, int width, int height, HDC srcHandle, int srcX, int srcY, DWORD rop) {
    DC* dest = FindDC(destHandle);
    if (!dest) return FALSE;
    RECT target{x, y, x + width, y + height};
    if (rop == BLACKNESS || rop == WHITENESS) {
        Painter painter(*dest);
        painter.Fill(target, rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255));
        return TRUE;
    }
    if (rop == PATCOPY) {
        COLORREF color;
        if (!BrushColor(static_cast<HBRUSH>(dest->brush), &color)) return TRUE;
        Painter painter(*dest);
        painter.Fill(target, color);
        return TRUE;
    }
    if (rop != SRCCOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DC* src = FindDC(srcHandle);
    if (!src || !src->surface) return FALSE;
    // Taken first: source and destination may be the same surface.
    const Surface& s = *src->surface;
    // The piece is cut straight from the image, so the DC's origin and the pixel ratio are applied
    // by hand. With origin 10, srcX 4, width 20 and a ratio of 1.5, it starts at pixel 21 and is
    // 30 pixels wide.
    QRect from(static_cast<int>((src->origin.x + srcX) * s.dpr), static_cast<int>((src->origin.y + srcY) * s.dpr),
               static_cast<int>(width * s.dpr), static_cast<int>(height * s.dpr));
    QImage piece = s.image.copy(from);
    Painter painter(*dest);
    if (!painter.Ok()) return TRUE;
    // Source mode replaces the destination's pixels instead of blending with them.
    painter.P().setCompositionMode(QPainter::CompositionMode_Source);
    // The target is given in the DC's units, so a piece of 30 pixels taken for a width of 20 is
    // scaled back into those 20.
    painter.P().drawImage(QRect(x, y, width, height), piece);
    painter.Touch(target);
    return TRUE;
}

// The requested width and height are ignored for every type, and the flags matter only to bitmaps.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int, int, UINT flags) {
    switch (type) {
    case IMAGE_BITMAP: return instance ? LoadBitmapImage(name, flags) : nullptr;
    case IMAGE_ICON: return LoadIconA(instance, name);
    case IMAGE_CURSOR: return LoadCursorA(instance, name);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

// A null buffer asks for the size needed. A buffer that is too small gets 0 and is left untouched.
int GetObjectA(HGDIOBJ handle, int size, LPVOID out) {
    Object* o = FindObject(handle);
    if (!o) return 0;
    if (o->kind == ObjectKind::Bitmap) {
        if (!out) return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        // Rows are reported as 4 bytes a pixel, so a width of 10 gives 40. The bits pointer stays
        // null: callers get no direct access to the pixels.
        BITMAP bm{0, o->bitmap->Width(), o->bitmap->Height(), o->bitmap->Width() * 4, 1, 32, nullptr};
        *static_cast<BITMAP*>(out) = bm;
        return sizeof(BITMAP);
    }
    if (o->kind == ObjectKind::Font) {
        if (!out) return sizeof(LOGFONTA);
        if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
        *static_cast<LOGFONTA*>(out) = o->font->logFont;
        return sizeof(LOGFONTA);
    }
    return 0;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    DC* dc = FindDC(hdc);
    if (!dc) return FALSE;
    QImage image = IconImage(icon, 32);
    if (image.isNull()) return FALSE;
    Painter painter(*dc);
    if (!painter.Ok()) return TRUE;
    painter.P().drawImage(QRect(x, y, 32, 32), image);
    painter.Touch(RECT{x, y, x + 32, y + 32});
    return TRUE;
}

// Of the style only PS_NULL is kept, as a hollow pen; the others draw solid. A width of 0 becomes
// 1, and the colour's top byte is dropped.
HPEN CreatePen(int style, int width, COLORREF color) {
    Object o;
    o.kind = ObjectKind::Pen;
    o.color = color & 0xFFFFFF;
    o.penWidth = std::max(1, width);
    o.hollow = style == PS_NULL;
    return static_cast<HPEN>(AddObject(o));
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    DC* dc = FindDC(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->penPos;
    dc->penPos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DC* dc = FindDC(hdc);
    if (!dc) return FALSE;
    Object* pen = FindObject(dc->pen);
    POINT from = dc->penPos;
    // The position moves before the pen is checked, so a hollow or missing pen still advances it
    // for the next LineTo.
    dc->penPos = POINT{x, y};
    if (!pen || pen->hollow) return TRUE;
    Painter painter(*dc);
    // The end point itself is not drawn; straight lines are runs of pixels.
    if (from.y == y || from.x == x) {
        bool horizontal = from.y == y;
        int a = horizontal ? from.x : from.y, b = horizontal ? x : y;
        // The run is half open and leaves out the end point in both directions: from 4 to 10
        // covers 4 to 9, and from 10 to 4 gives lo 5 and hi 11, covering 5 to 10.
        int lo = b > a ? a : b + 1, hi = b > a ? b : a + 1;
        RECT run = horizontal ? RECT{lo, y, hi, y + pen->penWidth} : RECT{x, lo, x + pen->penWidth, hi};
        if (a != b) painter.Fill(run, pen->color);
    } else if (painter.Ok()) {
        painter.P().setPen(QPen(ToQColor(pen->color), pen->penWidth));
        painter.P().drawLine(QPoint(from.x, from.y), QPoint(x, y));
        painter.Touch(RECT{std::min<int>(from.x, x), std::min<int>(from.y, y), std::max<int>(from.x, x) + 1,
                           std::max<int>(from.y, y) + 1});
    }
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = FindDC(hdc);
    // An empty or inverted rectangle draws nothing yet succeeds; only an unknown DC returns FALSE.
    if (!dc || right <= left || bottom <= top) return dc != nullptr;
    COLORREF fill;
    Painter painter(*dc);
    if (BrushColor(static_cast<HBRUSH>(dc->brush), &fill)) painter.Fill(RECT{left, top, right, bottom}, fill);
    Object* pen = FindObject(dc->pen);
    if (pen && !pen->hollow) {
        // The edges go over the fill and lie inside the rectangle, as right and bottom are
        // exclusive: for 0, 0, 10, 5 the last edges are row 4 and column 9.
        painter.Fill(RECT{left, top, right, top + 1}, pen->color);
        painter.Fill(RECT{left, bottom - 1, right, bottom}, pen->color);
        painter.Fill(RECT{left, top, left + 1, bottom}, pen->color);
        painter.Fill(RECT{right - 1, top, right, bottom}, pen->color);
    }
    return TRUE;
}
