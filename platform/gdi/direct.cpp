#include "gdi/direct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace gdi {
namespace {

// Device pixels of a rectangle, [left, right) x [top, bottom).
struct Span {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

Span Meet(const Span& a, const Span& b) {
    return Span{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

Span Scaled(const RECT& r, int dx, int dy, int k) {
    return Span{(r.left + dx) * k, (r.top + dy) * k, (r.right + dx) * k, (r.bottom + dy) * k};
}

// What QPainter writes for an opaque colour on a 32-bit image.
quint32 Opaque(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

bool Whole(double v, int* out) {
    double r = std::round(v);
    if (std::fabs(v - r) > 1e-9) return false;
    *out = static_cast<int>(r);
    return true;
}

// One glyph's pixels as a QPainter draws it on a ground of one colour, kept
// per font, device pixel ratio, ink and ground. Only glyphs whose ink stays
// inside their own cell are kept, so a row of cells is the row drawn whole.
struct CellSet {
    std::weak_ptr<const AsciiCells> of;
    const AsciiCells* cells = nullptr;
    int k = 1;
    quint32 ink = 0, ground = 0;
    int width = 0, height = 0;  // device pixels
    std::array<std::vector<quint32>, 95> pixels;
    std::array<bool, 95> unfit{};
    std::size_t bytes = 0;
    unsigned long long used = 0;
};

struct CellCache {
    std::vector<std::unique_ptr<CellSet>> sets;
    std::size_t bytes = 0;
    unsigned long long clock = 0;
};

int& DrawnCount() {
    static int count = 0;
    return count;
}

CellCache& Cache() {
    static auto* cache = new CellCache;
    return *cache;
}

void Drop(CellCache& cache, std::size_t at) {
    cache.bytes -= cache.sets[at]->bytes;
    cache.sets.erase(cache.sets.begin() + static_cast<std::ptrdiff_t>(at));
}

CellSet* FindSet(const std::shared_ptr<const AsciiCells>& cells, int k, quint32 ink, quint32 ground, int width,
                 int height) {
    CellCache& cache = Cache();
    for (std::size_t i = 0; i < cache.sets.size();) {
        CellSet& s = *cache.sets[i];
        if (s.of.expired()) {  // its font is gone
            Drop(cache, i);
            continue;
        }
        if (s.cells == cells.get() && s.k == k && s.ink == ink && s.ground == ground) {
            s.used = cache.clock;
            return &s;
        }
        ++i;
    }
    constexpr std::size_t kMostSets = 8;
    if (cache.sets.size() >= kMostSets) {
        auto oldest = std::min_element(cache.sets.begin(), cache.sets.end(),
                                       [](const auto& a, const auto& b) { return a->used < b->used; });
        if ((*oldest)->used == cache.clock) return nullptr;  // all in use by this row
        Drop(cache, static_cast<std::size_t>(oldest - cache.sets.begin()));
    }
    auto s = std::make_unique<CellSet>();
    s->of = cells;
    s->cells = cells.get();
    s->k = k;
    s->ink = ink;
    s->ground = ground;
    s->width = width;
    s->height = height;
    s->used = cache.clock;
    cache.sets.push_back(std::move(s));
    return cache.sets.back().get();
}

// Room for `bytes` more, made by dropping the sets this row does not use,
// oldest first.
bool MakeRoom(std::size_t bytes, int k) {
    CellCache& cache = Cache();
    std::size_t budget = GlyphCellBudget(k);
    while (cache.bytes + bytes > budget) {
        std::size_t oldest = cache.sets.size();
        for (std::size_t i = 0; i < cache.sets.size(); ++i)
            if (cache.sets[i]->used != cache.clock &&
                (oldest == cache.sets.size() || cache.sets[i]->used < cache.sets[oldest]->used))
                oldest = i;
        if (oldest == cache.sets.size()) return false;
        Drop(cache, oldest);
    }
    return true;
}

// Draws one glyph with a margin of a cell on every side; false when any of
// its ink falls outside its cell.
bool Render(const FontData& f, const AsciiCells& c, char ch, int k, quint32 ink, quint32 ground, int width, int height,
            int ox, int oy, std::vector<quint32>* out) {
    // Margins in whole logical pixels keep the glyph on the same device
    // pixel phase as in a row.
    int marginX = static_cast<int>(std::ceil(c.advance)), marginY = f.ascent + f.descent;
    int left = marginX * k + ox, top = marginY * k + oy;
    if (left < 0 || top < 0) return false;
    QImage scratch(left + width + marginX * k, top + height + marginY * k, QImage::Format_RGB32);
    if (scratch.isNull()) return false;
    scratch.setDevicePixelRatio(k);
    scratch.fill(ground);
    {
        QPainter p(&scratch);
        p.setFont(f.font);
        p.setPen(QColor::fromRgb(ink));
        p.drawGlyphRun(QPointF(marginX, marginY + f.ascent), CellRun(c, &ch, 1));
    }
    for (int y = 0; y < scratch.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(scratch.constScanLine(y));
        bool inside = y >= top && y < top + height;
        for (int x = 0; x < scratch.width(); ++x)
            if (line[x] != ground && (!inside || x < left || x >= left + width)) return false;
    }
    if (out) {
        out->resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(out->data() + static_cast<std::size_t>(y) * width,
                        reinterpret_cast<const quint32*>(scratch.constScanLine(top + y)) + left,
                        sizeof(quint32) * width);
    }
    return true;
}

// The glyph's cell in the set, made on first use; null when it cannot be.
const quint32* Cell(CellSet& s, const FontData& f, char ch, int ox, int oy) {
    int i = ch - 0x20;
    if (s.unfit[i]) return nullptr;
    if (!s.pixels[i].empty()) return s.pixels[i].data();
    std::size_t bytes = sizeof(quint32) * s.width * s.height;
    if (!MakeRoom(bytes, s.k)) return nullptr;
    // Black on white as well: faint ink outside the cell may not show on
    // this ground in this ink, yet would on a neighbour's.
    if (!Render(f, *s.cells, ch, s.k, 0xFF000000u, 0xFFFFFFFFu, s.width, s.height, ox, oy, nullptr) ||
        !Render(f, *s.cells, ch, s.k, s.ink, s.ground, s.width, s.height, ox, oy, &s.pixels[i])) {
        s.unfit[i] = true;
        s.pixels[i] = {};
        return nullptr;
    }
    s.bytes += bytes;
    Cache().bytes += bytes;
    return s.pixels[i].data();
}

}  // namespace

bool& PaintAllThroughQPainter() {
    static bool on = false;
    return on;
}

int DirectDrawn() { return DrawnCount(); }

std::size_t GlyphCellBytes() { return Cache().bytes; }

// A set of the glyphs plain text uses, and some of another colour pair.
std::size_t GlyphCellBudget(int dpr) { return std::size_t{48} * 1024 * dpr * dpr; }

Direct::Direct(DC& dc) : dc_(dc) {
    if ((dc.kind != DCKind::Window && dc.kind != DCKind::Memory) || !dc.surface || dc.clip.IsEmpty() ||
        PaintAllThroughQPainter())
        return;
    RECT b = dc.clip.Bounds();
    image_ = dc.surface->Open(QRect(b.left, b.top, b.right - b.left, b.bottom - b.top));
    if (!image_) return;
    ok_ = image_->format() == QImage::Format_RGB32 && Whole(image_->devicePixelRatio(), &k_) && k_ >= 1 && k_ <= 8;
}

Direct::~Direct() {
    if (!image_) return;
    if (drew_) ++DrawnCount();
    dc_.surface->Close();
    if (!RectEmpty(touched_)) {
        RECT r = touched_;
        r.left += dc_.origin.x;
        r.right += dc_.origin.x;
        r.top += dc_.origin.y;
        r.bottom += dc_.origin.y;
        Region shown(r);
        shown.Intersect(dc_.clip);
        dc_.surface->dirty.Unite(shown);
    }
}

void Direct::Touch(const RECT& r) {
    if (RectEmpty(r)) return;
    if (RectEmpty(touched_)) {
        touched_ = r;
    } else {
        touched_.left = std::min(touched_.left, r.left);
        touched_.top = std::min(touched_.top, r.top);
        touched_.right = std::max(touched_.right, r.right);
        touched_.bottom = std::max(touched_.bottom, r.bottom);
    }
}

namespace {

// Calls f(row, from, to) for every device row piece of `area` inside the
// clip rectangles (disjoint) and the image.
template <class F>
void EachRow(QImage& image, const Region& clip, int k, const Span& area, const Span* also, F f) {
    Span bounds{0, 0, image.width(), image.height()};
    Span a = Meet(area, bounds);
    if (also) a = Meet(a, *also);
    if (a.Empty()) return;
    uchar* bits = image.bits();
    qsizetype stride = image.bytesPerLine();
    for (const RECT& c : clip.Rects()) {
        Span s = Meet(a, Scaled(c, 0, 0, k));
        if (s.Empty()) continue;
        for (int y = s.top; y < s.bottom; ++y) f(reinterpret_cast<quint32*>(bits + y * stride), s.left, s.right);
    }
}

}  // namespace

void Direct::Fill(const RECT& r, COLORREF color, const RECT* also) {
    if (!ok_ || RectEmpty(r)) return;
    quint32 v = Opaque(color);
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
                for (int x = from; x < to; ++x) row[x] ^= 0x00FFFFFFu;
            });
    Touch(r);
    drew_ = true;
}

bool Direct::Text(const FontData& f, int x, int y, const RECT* clipTo, const char* text, UINT length,
                  const RECT* ground, COLORREF groundColor, const RECT* groundClip) {
    if (!ok_ || dc_.clip.Rects().size() != 1) return false;
    if (length > 0) {
        if (ShapeAllText() || f.font.pixelSize() <= 0 || f.font.underline() || f.font.strikeOut() ||
            f.font.overline())
            return false;
        for (UINT i = 0; i < length; ++i)
            if (text[i] < 0x20 || text[i] > 0x7E) return false;
    }
    const int k = k_;
    const int dx = dc_.origin.x, dy = dc_.origin.y;
    Span clip = Meet(Scaled(dc_.clip.Rects()[0], 0, 0, k), Span{0, 0, image_->width(), image_->height()});
    if (clipTo) clip = Meet(clip, Scaled(*clipTo, dx, dy, k));
    Span groundAt;
    if (ground) {
        groundAt = Meet(Scaled(*ground, dx, dy, k), Scaled(dc_.clip.Rects()[0], 0, 0, k));
        if (groundClip) groundAt = Meet(groundAt, Scaled(*groundClip, dx, dy, k));
    }

    // First find every cell, writing nothing, so a row that cannot be drawn
    // by cells is left whole to the QPainter.
    struct Piece {
        Span at;
        const quint32* cell;
        int width;
        Span from;  // its part of the cell
    };
    std::vector<Piece> pieces;
    if (length > 0) {
        const std::shared_ptr<const AsciiCells>& cells = FitCells(f, image_);
        if (!cells) return false;
        int advance, ox, oy;
        if (!Whole(cells->advance * k, &advance) || !Whole(cells->origin.x() * k, &ox) ||
            !Whole(cells->origin.y() * k, &oy) || advance <= 0)
            return false;
        const int height = (f.ascent + f.descent) * k;
        if (height <= 0) return false;
        const quint32 ink = Opaque(dc_.textColor);
        CellCache& cache = Cache();
        ++cache.clock;
        CellSet* set = nullptr;
        const int penLeft = (x + dx) * k + ox, top = (y + dy) * k;
        const uchar* bits = image_->constBits();
        const qsizetype stride = image_->bytesPerLine();
        pieces.reserve(length);
        for (UINT i = 0; i < length; ++i) {
            Span cell{penLeft + static_cast<int>(i) * advance, top, penLeft + static_cast<int>(i + 1) * advance,
                      top + height};
            Span shown = Meet(cell, clip);
            if (shown.Empty()) continue;
            // The ground under it: the fill about to be made, or what is
            // there now when it is one colour.
            quint32 under;
            if (ground) {
                if (Meet(shown, groundAt).left != shown.left || Meet(shown, groundAt).right != shown.right ||
                    Meet(shown, groundAt).top != shown.top || Meet(shown, groundAt).bottom != shown.bottom)
                    return false;
                under = Opaque(groundColor);
            } else {
                under = reinterpret_cast<const quint32*>(bits + shown.top * stride)[shown.left];
                for (int row = shown.top; row < shown.bottom; ++row) {
                    const auto* line = reinterpret_cast<const quint32*>(bits + row * stride);
                    for (int col = shown.left; col < shown.right; ++col)
                        if (line[col] != under) return false;
                }
            }
            if (!set || set->ground != under) {
                set = FindSet(cells, k, ink, under, advance, height);
                if (!set) return false;
            }
            const quint32* pixels = Cell(*set, f, text[i], ox, oy);
            if (!pixels) return false;
            pieces.push_back(Piece{shown, pixels, advance,
                                   Span{shown.left - cell.left, shown.top - cell.top, 0, 0}});
        }
    }

    if (ground) Fill(*ground, groundColor, groundClip);
    uchar* bits = image_->bits();
    const qsizetype stride = image_->bytesPerLine();
    for (const Piece& p : pieces) {
        std::size_t n = sizeof(quint32) * static_cast<std::size_t>(p.at.right - p.at.left);
        for (int row = p.at.top; row < p.at.bottom; ++row)
            std::memcpy(reinterpret_cast<quint32*>(bits + row * stride) + p.at.left,
                        p.cell + static_cast<std::size_t>(p.from.top + row - p.at.top) * p.width + p.from.left, n);
    }
    drew_ = true;
    return true;
}

}  // namespace gdi
