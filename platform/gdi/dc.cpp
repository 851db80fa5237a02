// Device contexts: window DCs made by the window manager, and the display
// information DC, which needs no host.
#include <platform/gdi.h>

#include <algorithm>

#include "gdi/direct.h"
#include "gdi/gdi_internal.h"
#include "gdi/printer.h"
#include "host/host.h"
#include "kernel/handles.h"

namespace gdi {
namespace {

// Keeps device contexts in one table of handles and carries drawing from them to their surfaces.
// AddDC registers a context, and the API functions turn a handle back into it through FindDC.
// Drawing goes through a Painter, which uses a QPainter, or a Direct, which writes 32-bit pixels
// itself. Both gather logical rectangles while they live, and their destructors pass these to
// ShowTouched, which adds them to the surface's dirty region. A context's clip is in surface
// coordinates, while drawing calls use logical ones that its origin shifts.
kernel::HandleTable<DC>& DCs() {
    static auto* table = new kernel::HandleTable<DC>;
    return *table;
}

int& DrawnCount() {
    static int count = 0;
    return count;
}

}  // namespace

// Overwrites brush, pen and font with the stock ones, so a caller's own choice has to be selected
// after this returns. The table takes ownership.
HDC AddDC(std::unique_ptr<DC> dc) {
    dc->brush = GetStockObject(WHITE_BRUSH);
    dc->pen = GetStockObject(BLACK_PEN);
    dc->font = GetStockObject(SYSTEM_FONT);
    return reinterpret_cast<HDC>(DCs().Add(std::move(dc)));
}

// Rounding lets a logical size survive the trip through device pixels: 101 at a ratio of 1.25 is
// stored as 126 pixels, and 126 / 1.25 = 100.8 rounds back to 101.
int Surface::Width() const { return dpr > 0 ? static_cast<int>(image.width() / dpr + 0.5) : 0; }
int Surface::Height() const { return dpr > 0 ? static_cast<int>(image.height() / dpr + 0.5) : 0; }

void Surface::Resize(int width, int height, double newDpr) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    // An unchanged size and ratio keeps both the picture and the dirty region as they are.
    if (!image.isNull() && Width() == width && Height() == height && dpr == newDpr) return;
    QSize pixels(static_cast<int>(width * newDpr + 0.5), static_cast<int>(height * newDpr + 0.5));
    QImage next = allocate ? allocate(pixels) : QImage();
    if (next.isNull()) next = QImage(pixels, QImage::Format_RGB32);
    next.setDevicePixelRatio(newDpr);
    next.fill(Qt::white);
    // The old picture is carried over only at the same ratio, where its pixels copy one to one; at
    // a new ratio the surface starts white. A zero width or height gives a null image, which
    // cannot be painted on.
    if (!image.isNull() && dpr == newDpr && !next.isNull()) {
        QPainter p(&next);
        p.drawImage(QPoint(0, 0), image);
    }
    image = std::move(next);
    dpr = newDpr;
    // Old dirty rectangles may lie outside the new size, so the whole new area replaces them.
    dirty.Clear();
    MarkDirty(RECT{0, 0, width, height});
}

void Surface::MarkDirty(const RECT& r) { dirty.Unite(r); }

HDC CreateWindowDC(std::shared_ptr<Surface> surface, POINT origin, const Region& clip, HWND hwnd) {
    auto dc = std::make_unique<DC>();
    dc->kind = DCKind::Window;
    dc->surface = std::move(surface);
    dc->origin = origin;
    dc->clip = clip;
    dc->hwnd = hwnd;
    return AddDC(std::move(dc));
}

void DestroyWindowDC(HDC hdc) { DCs().Remove(hdc); }

DC* FindDC(HDC hdc) { return DCs().Find(hdc); }

// RECT's right and bottom are exclusive and QRect takes a size, so {2, 3, 10, 8} becomes 8 wide
// and 5 high.
QRegion ToQRegion(const Region& r) {
    QRegion q;
    for (const RECT& rect : r.Rects())
        q += QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return q;
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

Painter::Painter(DC& dc) : dc_(dc) {
    if (dc.kind == DCKind::Printer) {
        // Drawing reaches paper only inside a page.
        p_ = dc.job == JobState::InPage ? PagePainter(dc) : nullptr;
        ok_ = p_ != nullptr;
        // The page's painter is borrowed and goes on to serve later calls, so its state is saved
        // here and restored, not ended, in the destructor.
        if (ok_) p_->save();
        return;
    }
    if (dc.kind == DCKind::Info || !dc.surface || dc.surface->image.isNull() || dc.clip.IsEmpty()) return;
    ok_ = own_.begin(&dc.surface->image);
    if (!ok_) return;
    // The clip must be set before the translation: set afterwards, it would be shifted by the
    // origin as well.
    own_.setClipRegion(ToQRegion(dc.clip));
    own_.translate(dc.origin.x, dc.origin.y);
}

Painter::~Painter() {
    if (!ok_) return;
    if (dc_.kind == DCKind::Printer) {
        p_->restore();
        return;
    }
    own_.end();
    ShowTouched(dc_, touched_);
}

void Painter::Fill(const RECT& r, COLORREF color) {
    if (!ok_ || RectEmpty(r)) return;
    p_->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), ToQColor(color));
    Touch(r);
}

void GrowTouched(RECT& touched, const RECT& r) {
    if (RectEmpty(r)) return;
    // An empty box means nothing is recorded yet. Uniting with it would stretch the result to the
    // corner at 0, 0.
    if (RectEmpty(touched)) {
        touched = r;
    } else {
        touched.left = std::min(touched.left, r.left);
        touched.top = std::min(touched.top, r.top);
        touched.right = std::max(touched.right, r.right);
        touched.bottom = std::max(touched.bottom, r.bottom);
    }
}

// With origin (5, 20), a touched {0, 0, 10, 10} becomes {5, 20, 15, 30} on the surface. Clipping
// then cuts down oversized boxes, such as those for text whose width was not measured. The surface
// must exist, which both destructors ensure by returning early without one.
void ShowTouched(DC& dc, const RECT& touched) {
    if (RectEmpty(touched)) return;
    RECT r = touched;
    r.left += dc.origin.x;
    r.right += dc.origin.x;
    r.top += dc.origin.y;
    r.bottom += dc.origin.y;
    Region shown(r);
    shown.Intersect(dc.clip);
    dc.surface->dirty.Unite(shown);
}

void Painter::Touch(const RECT& r) { GrowTouched(touched_, r); }

bool& PaintAllThroughQPainter() {
    static bool on = false;
    return on;
}

int DirectDrawn() { return DrawnCount(); }

Direct::Direct(DC& dc) : dc_(dc) {
    if ((dc.kind != DCKind::Window && dc.kind != DCKind::Memory) || !dc.surface || dc.clip.IsEmpty() ||
        PaintAllThroughQPainter())
        return;
    if (dc.surface->image.isNull()) return;
    image_ = &dc.surface->image;
    QImage::Format format = image_->format();
    // Both formats hold an opaque colour as the same 32-bit value. The ratio must be whole so that
    // logical edges fall on pixel edges: 2 passes, 1.5 does not. On failure image_ stays set, so
    // the destructor still reports touched rectangles.
    ok_ = (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) &&
          WholeNumber(image_->devicePixelRatio(), &k_) && k_ >= 1 && k_ <= 8;
}

Direct::~Direct() {
    if (!image_) return;
    if (drew_) ++DrawnCount();
    ShowTouched(dc_, touched_);
}

void Direct::Touch(const RECT& r) { GrowTouched(touched_, r); }

namespace {

// Calls f(row, from, to) for every device row piece of `area` inside the
// clip rectangles (disjoint) and the image.
template <class F>
void EachRow(QImage& image, const Region& clip, int k, const Span& area, const Span* also, F f) {
    Span bounds{0, 0, image.width(), image.height()};
    Span a = Meet(area, bounds);
    if (also) a = Meet(a, *also);
    if (a.Empty()) return;
    // Calling bits() detaches an image that shares its pixels, so copies held elsewhere keep their
    // picture.
    uchar* bits = image.bits();
    qsizetype stride = image.bytesPerLine();
    for (const RECT& c : clip.Rects()) {
        // Clip rectangles are already in surface coordinates, so they are scaled without adding
        // the origin.
        Span s = Meet(a, Scaled(c, 0, 0, k));
        if (s.Empty()) continue;
        for (int y = s.top; y < s.bottom; ++y) f(reinterpret_cast<quint32*>(bits + y * stride), s.left, s.right);
    }
}

}  // namespace

// At origin (10, 0) and ratio 2, {1, 2, 4, 3} covers columns 22 to 27 of rows 4 and 5. The touched
// area is all of r, even where `also` cuts the fill short.
void Direct::Fill(const RECT& r, COLORREF color, const RECT* also) {
    if (!ok_ || RectEmpty(r)) return;
    quint32 v = OpaquePixel(color);
    Span clipTo;
    if (also) clipTo = Scaled(*also, dc_.origin.x, dc_.origin.y, k_);
    EachRow(*image_, dc_.clip, k_, Scaled(r, dc_.origin.x, dc_.origin.y, k_), also ? &clipTo : nullptr,
            [v](quint32* row, int from, int to) { std::fill(row + from, row + to, v); });
    Touch(r);
    drew_ = true;
}

void Direct::Invert(const RECT& r) {
    if (!ok_ || RectEmpty(r)) return;
    EachRow(*image_, dc_.clip, k_, Scaled(r, dc_.origin.x, dc_.origin.y, k_), nullptr,
            [](quint32* row, int from, int to) {
                // Flips the three colour bytes and leaves the top byte alone, so a second pass
                // restores the pixel. This relies on the clip rectangles being disjoint, as an
                // overlap would be flipped twice.
                for (int x = from; x < to; ++x) row[x] ^= 0x00FFFFFFu;
            });
    Touch(r);
    drew_ = true;
}

}  // namespace gdi

using namespace gdi;

// Only "DISPLAY", in any letter case, is accepted, and the other arguments are ignored. The result
// answers queries but cannot be drawn on, since Painter and Direct both turn down this kind.
HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
    if (!driver || lstrcmpiA(driver, "DISPLAY") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = std::make_unique<DC>();
    dc->kind = DCKind::Info;
    return AddDC(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
    DC* dc = FindDC(hdc);
    // Window DCs are refused here and end through DestroyWindowDC instead.
    if (!dc || dc->kind == DCKind::Window) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The job is dropped while its DC is still in the table.
    if (dc->kind == DCKind::Printer) AbandonJob(*dc);  // a job still open is not printed
    DCs().Remove(hdc);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    DC* dc = FindDC(hdc);
    if (!dc) return 0;
    if (dc->kind == DCKind::Printer) return PrinterCaps(*dc, index);
    host::ScreenInfo screen = host::PrimaryScreen();
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return dc->logPixels;  // the screen is logical: 96 per inch, the host scales
    case HORZRES: return screen.width;
    case VERTRES: return screen.height;
    // Millimetres at 96 pixels an inch: 25.4 / 96 written in whole numbers, so 1920 pixels give
    // 508.
    case HORZSIZE: return MulDiv(screen.width, 254, 960);
    case VERTSIZE: return MulDiv(screen.height, 254, 960);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    default: return 0;
    }
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DC* dc = FindDC(hdc);
    if (!dc || dc->kind == DCKind::Info || !dc->surface) return CLR_INVALID;
    POINT p{x + dc->origin.x, y + dc->origin.y};
    if (!dc->clip.Contains(p)) return CLR_INVALID;
    const Surface& s = *dc->surface;
    // Picks the first device pixel of the logical one: at ratio 2, (3, 4) reads (6, 8). The clip
    // may reach beyond the image, hence the check that follows.
    QPoint at(static_cast<int>(p.x * s.dpr), static_cast<int>(p.y * s.dpr));
    if (!s.image.valid(at)) return CLR_INVALID;
    QRgb rgb = s.image.pixel(at);
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_unique<DC>();
    dc->kind = DCKind::Memory;
    HDC hdc = AddDC(std::move(dc));
    // Selecting works by handle, so the DC has to be in the table first.
    SelectObject(hdc, DefaultBitmap());
    return hdc;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DC* dc = FindDC(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->textColor;
    // Dropping the top byte keeps a stored colour from ever equalling CLR_INVALID, which callers
    // get for a bad handle.
    dc->textColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC hdc) {
    DC* dc = FindDC(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DC* dc = FindDC(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->bkColor;
    dc->bkColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC hdc) {
    DC* dc = FindDC(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
    DC* dc = FindDC(hdc);
    // Zero is neither of the two modes, so it can stand for failure, and an unknown mode leaves
    // the old one in place.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC hdc) {
    DC* dc = FindDC(hdc);
    return dc ? dc->bkMode : 0;
}
