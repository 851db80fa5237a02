// Fonts and single-line text. A logical font is matched by the desktop's font
// configuration when it is first measured or drawn: a negative height asks for
// that character height (the em), a positive one for that cell height.
#include <platform/gdi.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gdi/direct.h"
#include "gdi/gdi_internal.h"
#include "gdi/measure.h"
#include "gdi/printer.h"
#include "host/host.h"
#include "kernel/codepage.h"

namespace gdi {
namespace {

int& CreatedCount() {
    static int count = 0;
    return count;
}

QString Family(const LOGFONTA& lf) {
    std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    if (face.empty() || lstrcmpiA(face.c_str(), "System") == 0 || lstrcmpiA(face.c_str(), "MS Shell Dlg") == 0)
        return QGuiApplication::font().family();
    return ToQString(face.c_str(), static_cast<int>(face.size()));
}

QFont::StyleHint Hint(BYTE pitchAndFamily) {
    if ((pitchAndFamily & 0x03) == FIXED_PITCH) return QFont::Monospace;
    switch (pitchAndFamily & 0xF0) {
    case FF_MODERN: return QFont::Monospace;
    case FF_ROMAN: return QFont::Serif;
    case FF_SWISS: return QFont::SansSerif;
    case FF_SCRIPT: return QFont::Cursive;
    case FF_DECORATIVE: return QFont::Decorative;
    default: return QFont::AnyStyle;
    }
}

int DesktopPixelSize() {
    QFont ui = QGuiApplication::font();
    if (ui.pixelSize() > 0) return ui.pixelSize();
    return static_cast<int>(std::lround(ui.pointSizeF() * 96.0 / 72.0));
}

void Measure(FontData& data) {
    host::AwaitFontSetUp();
    const LOGFONTA& lf = data.logFont;
    QFont font(Family(lf));
    font.setStyleHint(Hint(lf.lfPitchAndFamily), QFont::PreferMatch);
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH) font.setFixedPitch(true);
    font.setWeight(static_cast<QFont::Weight>(lf.lfWeight <= 0 ? 400 : std::clamp<int>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Glyphs snap to whole pixels, as the classic renderer's do.
    font.setHintingPreference(QFont::PreferFullHinting);

    int em;
    if (lf.lfHeight < 0) {
        em = -lf.lfHeight;
    } else if (lf.lfHeight == 0) {
        em = DesktopPixelSize();
    } else {
        // A cell height: find the em whose ascent and descent add up to it.
        font.setPixelSize(std::max<int>(1, lf.lfHeight));
        QFontMetrics probe(font);
        int cell = probe.ascent() + probe.descent();
        em = cell > 0 ? static_cast<int>(std::lround(double(lf.lfHeight) * lf.lfHeight / cell)) : lf.lfHeight;
    }
    font.setPixelSize(std::max(1, em));
    QFontMetrics fm(font);
    data.font = font;
    data.face = kernel::Utf32ToAnsi(QFontInfo(font).family().toStdU32String());
    data.ascent = fm.ascent();
    data.descent = fm.descent();
    data.internalLeading = std::max(0, data.ascent + data.descent - em);
    data.externalLeading = std::max(0, fm.leading());
    data.aveCharWidth = fm.averageCharWidth();
    data.maxCharWidth = fm.maxWidth();
    data.fixedPitch = QFontInfo(font).fixedPitch();
}

FontData& Measured(FontData& data) {
    if (data.font.pixelSize() <= 0 && host::IsRunning()) Measure(data);
    return data;
}

}  // namespace

std::shared_ptr<FontData> RealizeFont(const LOGFONTA& lf) {
    auto data = std::make_shared<FontData>();
    data->logFont = lf;
    data->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return data;
}

const FontData& SelectedFont(const DC& dc) {
    Object* o = FindObject(dc.font);
    if (!o || o->kind != ObjectKind::Font) o = FindObject(GetStockObject(SYSTEM_FONT));
    return Measured(*o->font);
}

int FontsCreated() { return CreatedCount(); }

int CharAdvance(HDC hdc, char32_t ch) {
    DC* dc = FindDC(hdc);
    if (!dc) return 0;
    QString s = QString::fromUcs4(&ch, 1);
    switch (QChar::category(ch)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format: return 0;
    default: return QFontMetrics(SelectedFont(*dc).font).horizontalAdvance(s);
    }
}

QString ToQString(const char* text, int length) {
    if (!text) return {};
    if (length < 0) length = static_cast<int>(std::strlen(text));
    std::string_view bytes(text, static_cast<std::size_t>(length));
    // Plain ASCII, the common case, needs no decoding.
    if (kernel::IsAscii(bytes)) return QString::fromLatin1(text, length);
    std::u16string wide = kernel::AnsiToUtf16(bytes);
    return QString(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
}

QString ToDrawnQString(const char* text, int length) {
    if (!text) return {};
    if (length < 0) length = static_cast<int>(std::strlen(text));
    QString s = ToQString(text, length);
    if (kernel::IsAscii(std::string_view(text, static_cast<std::size_t>(length)))) return s;
    for (QChar c : s)
        if (c.unicode() >= 0x300) return s.normalized(QString::NormalizationForm_C);
    return s;
}

namespace {

QList<QGlyphRun> Shape(const QString& s, const QFont& font, QPaintDevice* device) {
    QTextLayout layout(s, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) return {};
    line.setLineWidth(1 << 20);
    line.setPosition(QPointF(0, -line.ascent()));  // the baseline at y = 0
    layout.endLayout();
    return layout.glyphRuns();
}

// Whether the face carries substitutions or positioning that shaping applies
// to Latin text unasked; features only asked for (small caps, fractions,
// alternates) leave plain text alone.
bool MayChangeAscii(const QRawFont& raw) {
    for (const char* table : {"kern", "kerx", "morx", "mort"})
        if (!raw.fontTable(table).isEmpty()) return true;
    static const std::array<const char*, 17> kApplied = {"ccmp", "locl", "rlig", "rclt", "calt", "clig",
                                                         "liga", "kern", "mark", "mkmk", "curs", "dist",
                                                         "abvm", "blwm", "rvrn", "ltra", "ltrm"};
    for (const char* table : {"GSUB", "GPOS"}) {
        QByteArray t = raw.fontTable(table);
        if (t.isEmpty()) continue;
        auto u16 = [&](qsizetype at) -> int {
            return at + 2 <= t.size() ? (uchar(t[at]) << 8) | uchar(t[at + 1]) : -1;
        };
        int list = u16(6);
        int count = list < 0 ? -1 : u16(list);
        if (count < 0) return true;  // unreadable: assume the worst
        for (int i = 0; i < count; ++i) {
            qsizetype at = list + 2 + 6 * i;
            if (at + 4 > t.size()) return true;
            QByteArray tag = t.mid(at, 4);
            for (const char* applied : kApplied)
                if (tag == applied) return true;
        }
    }
    return false;
}

}  // namespace

QGlyphRun CellRun(const AsciiCells& c, const char* text, UINT length) {
    QList<quint32> glyphs(length);
    QList<QPointF> positions(length);
    for (UINT i = 0; i < length; ++i) {
        glyphs[i] = c.glyphs[text[i] - 0x20];
        positions[i] = QPointF(c.origin.x() + i * c.advance, c.origin.y());
    }
    QGlyphRun run = c.run;
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    run.setBoundingRect(QRectF(c.origin.x(), c.top, length * c.advance, c.height));
    return run;
}

namespace {

bool SameRun(const QGlyphRun& a, const QGlyphRun& b) {
    return a.rawFont() == b.rawFont() && a.flags() == b.flags() && a.glyphIndexes() == b.glyphIndexes() &&
           a.positions() == b.positions() && a.boundingRect() == b.boundingRect();
}

// Shapes printable ASCII once and keeps its glyphs only when a row built
// from them matches shaping exactly, ligature and kerning pairs included.
std::shared_ptr<const AsciiCells> CheckCells(const FontData& f, QPaintDevice* device) {
    if (!f.fixedPitch) return nullptr;
    QRawFont raw = QRawFont::fromFont(f.font);
    if (!raw.isValid() || MayChangeAscii(raw)) return nullptr;
    std::string ascii;
    for (char ch = 0x20; ch <= 0x7E; ++ch) ascii += ch;
    QList<QGlyphRun> runs = Shape(QString::fromLatin1(ascii), f.font, device);
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != 95 || runs[0].positions().size() != 95) return nullptr;
    auto c = std::make_shared<AsciiCells>();
    c->run = runs[0];
    const QList<quint32> glyphs = runs[0].glyphIndexes();
    for (int i = 0; i < 95; ++i) {
        if (glyphs[i] == 0) return nullptr;  // drawn by a fallback face
        c->glyphs[i] = glyphs[i];
    }
    c->origin = runs[0].positions()[0];
    c->advance = runs[0].positions()[1].x() - c->origin.x();
    c->top = runs[0].boundingRect().top();
    c->height = runs[0].boundingRect().height();
    if (c->advance <= 0) return nullptr;
    const std::string probe = ascii + " fi ffi ffl fl AV AW Te To Ty LT -- == -> <= != www ... 0O 1l |} `' \"\" " + ascii;
    QList<QGlyphRun> shaped = Shape(QString::fromLatin1(probe), f.font, device);
    if (shaped.size() != 1 || !SameRun(shaped[0], CellRun(*c, probe.data(), static_cast<UINT>(probe.size()))))
        return nullptr;
    return c;
}

}  // namespace

const std::shared_ptr<const AsciiCells>& FitCells(const FontData& f, QPaintDevice* device) {
    int dpi = device ? device->logicalDpiY() : 0;
    if (f.cellsDpi != dpi) {
        f.cells = CheckCells(f, device);
        f.cellsDpi = dpi;
    }
    return f.cells;
}

namespace {

// Printable ASCII without decorations: one left-to-right run of one font,
// drawn with the glyphs and positions drawText would find itself, by cells
// in a fixed-pitch face proven fit, else from the shaping kept in the font.
bool DrawShaped(QPainter& p, const FontData& f, QPoint baseline, const char* text, UINT length, const QString& s) {
    if (length == 0 || f.font.pixelSize() <= 0 || f.font.underline() || f.font.strikeOut() || f.font.overline())
        return false;
    for (UINT i = 0; i < length; ++i)
        if (text[i] < 0x20 || text[i] > 0x7E) return false;
    if (!ShapeAllText()) {
        if (const AsciiCells* c = FitCells(f, p.device()).get()) {
            p.drawGlyphRun(QPointF(baseline), CellRun(*c, text, length));
            return true;
        }
    }
    constexpr int kKept = 64;  // a page or so of rows
    auto it = f.shaped.find(s);
    if (it == f.shaped.end()) {
        // Text seen once, like the row being typed into, is not worth keeping.
        if (f.shaped.size() >= kKept) f.shaped.clear();
        f.shaped.insert(s, {});
        return false;
    }
    if (it->isEmpty()) {
        *it = Shape(s, p.font(), p.device());
        if (it->isEmpty()) return false;
    }
    for (const QGlyphRun& run : *it) p.drawGlyphRun(QPointF(baseline), run);
    return true;
}

}  // namespace

namespace {

// One glyph's pixels as a QPainter draws it on a ground of one colour, kept
// per font, device pixel ratio, ink and ground. Only glyphs whose ink stays
// inside their own cell are kept, so a row of cells is the row drawn whole.
struct CellSet {
    std::weak_ptr<const AsciiCells> of;
    const AsciiCells* cells = nullptr;
    int k = 1;
    QImage::Format format = QImage::Format_RGB32;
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

CellCache& Cache() {
    static auto* cache = new CellCache;
    return *cache;
}

void Drop(CellCache& cache, std::size_t at) {
    cache.bytes -= cache.sets[at]->bytes;
    cache.sets.erase(cache.sets.begin() + static_cast<std::ptrdiff_t>(at));
}

CellSet* FindSet(const std::shared_ptr<const AsciiCells>& cells, int k, QImage::Format format, quint32 ink,
                 quint32 ground, int width, int height) {
    CellCache& cache = Cache();
    for (std::size_t i = 0; i < cache.sets.size();) {
        CellSet& s = *cache.sets[i];
        if (s.of.expired()) {  // its font is gone
            Drop(cache, i);
            continue;
        }
        if (s.cells == cells.get() && s.k == k && s.format == format && s.ink == ink && s.ground == ground) {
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
    s->format = format;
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
bool Render(const FontData& f, const AsciiCells& c, char ch, int k, QImage::Format format, quint32 ink, quint32 ground,
            int width, int height, int ox, std::vector<quint32>* out) {
    // Margins in whole logical pixels keep the glyph on the same device
    // pixel phase as in a row.
    int marginX = static_cast<int>(std::ceil(c.advance)), marginY = f.ascent + f.descent;
    // The cell starts at the pen across and at the row's top down, as in a row.
    int left = marginX * k + ox, top = marginY * k;
    if (left < 0) return false;
    QImage scratch(left + width + marginX * k, top + height + marginY * k, format);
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
const quint32* Cell(CellSet& s, const FontData& f, char ch, int ox) {
    int i = ch - 0x20;
    if (s.unfit[i]) return nullptr;
    if (!s.pixels[i].empty()) return s.pixels[i].data();
    std::size_t bytes = sizeof(quint32) * s.width * s.height;
    if (!MakeRoom(bytes, s.k)) return nullptr;
    // Black on white as well: faint ink outside the cell may not show on
    // this ground in this ink, yet would on a neighbour's.
    if (!Render(f, *s.cells, ch, s.k, s.format, 0xFF000000u, 0xFFFFFFFFu, s.width, s.height, ox, nullptr) ||
        !Render(f, *s.cells, ch, s.k, s.format, s.ink, s.ground, s.width, s.height, ox, &s.pixels[i])) {
        s.unfit[i] = true;
        s.pixels[i] = {};
        return nullptr;
    }
    s.bytes += bytes;
    Cache().bytes += bytes;
    return s.pixels[i].data();
}

// Where a row of one cell's pixels comes from, and how many of them show.
struct CellSource {
    const quint32* from;
    int count;
};

std::vector<CellSource>& CellSources() {
    static auto* sources = new std::vector<CellSource>;
    return *sources;
}

}  // namespace

std::size_t GlyphCellBytes() { return Cache().bytes; }

// A set of the glyphs plain text uses, and some of another colour pair.
std::size_t GlyphCellBudget(int dpr) { return std::size_t{48} * 1024 * dpr * dpr; }

bool Direct::Text(const FontData& f, int x, int y, const RECT* clipTo, const char* text, UINT length,
                  const RECT* ground, COLORREF groundColor, const RECT* groundClip) {
    constexpr std::size_t kMostPieces = 8;
    if (!ok_ || dc_.clip.Rects().size() > kMostPieces) return false;
    const int k = k_;
    const int dx = dc_.origin.x, dy = dc_.origin.y;
    // The cells' pixels that show, one piece for each clip rectangle.
    std::array<Span, kMostPieces> shown;
    std::size_t pieces = 0;
    int advance = 0, penLeft = 0, top = 0, ox = 0, oy = 0;
    if (length > 0) {
        if (ShapeAllText() || f.font.pixelSize() <= 0 || f.font.underline() || f.font.strikeOut() ||
            f.font.overline())
            return false;
        for (UINT i = 0; i < length; ++i)
            if (text[i] < 0x20 || text[i] > 0x7E) return false;
        const std::shared_ptr<const AsciiCells>& cells = FitCells(f, image_);
        if (!cells) return false;
        if (!WholeNumber(cells->advance * k, &advance) || !WholeNumber(cells->origin.x() * k, &ox) ||
            !WholeNumber(cells->origin.y() * k, &oy) || advance <= 0)
            return false;
        const int height = (f.ascent + f.descent) * k;
        if (height <= 0) return false;
        penLeft = (x + dx) * k + ox;
        top = (y + dy) * k;
        Span all = Meet(Span{penLeft, top, penLeft + static_cast<int>(length) * advance, top + height},
                        Span{0, 0, image_->width(), image_->height()});
        if (clipTo) all = Meet(all, Scaled(*clipTo, dx, dy, k));
        for (const RECT& r : dc_.clip.Rects()) {
            Span piece = Meet(all, Scaled(r, 0, 0, k));
            if (!piece.Empty()) shown[pieces++] = piece;
        }
    }
    CellSet* set = nullptr;
    if (pieces > 0) {
        // The ground under the cells: the fill about to be made, or what is
        // there now when it is all one colour.
        quint32 under = 0;
        const qsizetype stride = image_->bytesPerLine();
        const uchar* bits = image_->constBits();
        if (ground) {
            Span at = Scaled(*ground, dx, dy, k);
            if (groundClip) at = Meet(at, Scaled(*groundClip, dx, dy, k));
            for (std::size_t p = 0; p < pieces; ++p) {
                Span in = Meet(shown[p], at);
                if (in.left != shown[p].left || in.top != shown[p].top || in.right != shown[p].right ||
                    in.bottom != shown[p].bottom)
                    return false;
            }
            under = OpaquePixel(groundColor);
        } else {
            under = reinterpret_cast<const quint32*>(bits + shown[0].top * stride)[shown[0].left];
            for (std::size_t p = 0; p < pieces; ++p) {
                const Span& s = shown[p];
                const auto* topRow = reinterpret_cast<const quint32*>(bits + s.top * stride);
                for (int col = s.left; col < s.right; ++col)
                    if (topRow[col] != under) return false;
                const std::size_t bytes = sizeof(quint32) * static_cast<std::size_t>(s.right - s.left);
                for (int row = s.top + 1; row < s.bottom; ++row)
                    if (std::memcmp(bits + row * stride + s.left * 4, topRow + s.left, bytes) != 0) return false;
            }
        }
        CellCache& cache = Cache();
        ++cache.clock;
        set = FindSet(FitCells(f, image_), k, image_->format(), OpaquePixel(dc_.textColor), under, advance,
                      (f.ascent + f.descent) * k);
        if (!set) return false;
        // Every cell is found before anything is written, so a row that
        // cannot be drawn by cells is left whole to the QPainter.
        for (std::size_t p = 0; p < pieces; ++p) {
            UINT first = static_cast<UINT>((shown[p].left - penLeft) / advance);
            UINT last = static_cast<UINT>((shown[p].right - 1 - penLeft) / advance);
            for (UINT i = first; i <= last; ++i)
                if (!Cell(*set, f, text[i], ox)) return false;
        }
    }

    if (ground) Fill(*ground, groundColor, groundClip);
    uchar* bits = pieces > 0 ? image_->bits() : nullptr;
    const qsizetype stride = image_->bytesPerLine();
    std::vector<CellSource>& sources = CellSources();
    for (std::size_t p = 0; p < pieces; ++p) {
        const Span& s = shown[p];
        UINT first = static_cast<UINT>((s.left - penLeft) / advance);
        UINT last = static_cast<UINT>((s.right - 1 - penLeft) / advance);
        sources.clear();
        for (UINT i = first; i <= last; ++i) {
            const int left = penLeft + static_cast<int>(i) * advance;
            const int from = std::max(left, s.left), to = std::min(left + advance, s.right);
            sources.push_back(CellSource{set->pixels[text[i] - 0x20].data() + (from - left), to - from});
        }
        for (int row = s.top; row < s.bottom; ++row) {
            quint32* to = reinterpret_cast<quint32*>(bits + row * stride) + s.left;
            const std::size_t cellRow = static_cast<std::size_t>(row - top) * advance;
            for (const CellSource& c : sources) {
                const quint32* from = c.from + cellRow;
                int n = c.count;
                // Cells are narrow: a call to copy each row of each costs
                // more than the copy.
                for (; n >= 4; n -= 4, from += 4, to += 4) std::memcpy(to, from, 4 * sizeof(quint32));
                for (; n > 0; --n) *to++ = *from++;
            }
        }
    }
    drew_ = true;
    return true;
}

bool& ShapeAllText() {
    static bool on = false;
    return on;
}

std::optional<bool> DrawsAsciiByCells(HDC hdc) {
    DC* dc = FindDC(hdc);
    if (!dc) return std::nullopt;
    const FontData& f = SelectedFont(*dc);
    if (f.cellsDpi == 0) return std::nullopt;
    return f.cells != nullptr;
}

}  // namespace gdi

using namespace gdi;

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ++CreatedCount();
    Object o;
    o.kind = ObjectKind::Font;
    o.font = RealizeFont(*lf);
    return static_cast<HFONT>(AddObject(o));
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    DC* dc = FindDC(hdc);
    if (!dc || !tm) return FALSE;
    const FontData& f = SelectedFont(*dc);
    *tm = TEXTMETRICA{};
    tm->tmAscent = f.ascent;
    tm->tmDescent = f.descent;
    tm->tmHeight = f.ascent + f.descent;
    tm->tmInternalLeading = f.internalLeading;
    tm->tmExternalLeading = f.externalLeading;
    tm->tmAveCharWidth = f.aveCharWidth;
    tm->tmMaxCharWidth = f.maxCharWidth;
    tm->tmWeight = f.logFont.lfWeight <= 0 ? FW_NORMAL : f.logFont.lfWeight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = f.logFont.lfItalic ? 0xFF : 0;
    tm->tmUnderlined = f.logFont.lfUnderline ? 0xFF : 0;
    tm->tmStruckOut = f.logFont.lfStrikeOut ? 0xFF : 0;
    // The bit is named for fixed pitch but set for the others.
    tm->tmPitchAndFamily = static_cast<BYTE>((f.logFont.lfPitchAndFamily & 0xF0) | TMPF_VECTOR | TMPF_TRUETYPE |
                                             (f.fixedPitch ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

int GetTextFaceA(HDC hdc, int maxChars, LPSTR face) {
    DC* dc = FindDC(hdc);
    if (!dc) return 0;
    const FontData& f = SelectedFont(*dc);
    if (!face) return static_cast<int>(f.face.size()) + 1;
    lstrcpynA(face, f.face.c_str(), maxChars);
    return lstrlenA(face);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    DC* dc = FindDC(hdc);
    if (!dc || !size || length < 0 || (!text && length > 0)) return FALSE;
    const FontData& f = SelectedFont(*dc);
    QFontMetrics fm(f.font);
    size->cx = length ? fm.horizontalAdvance(ToQString(text, length)) : 0;
    size->cy = f.ascent + f.descent;
    return TRUE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT*) {
    DC* dc = FindDC(hdc);
    if (!dc || (!text && length)) return FALSE;
    const FontData& f = SelectedFont(*dc);
    QString s = ToDrawnQString(text, static_cast<int>(length));
    if (dc->kind == DCKind::Printer) {
        QFontMetrics fm(f.font);
        RecordText(*dc, RECT{x, y, x + fm.horizontalAdvance(s), y + f.ascent + f.descent},
                   std::string(text ? text : "", length), f);
    }
    bool opaqueRect = rect && (options & ETO_OPAQUE);
    const RECT* clipTo = rect && (options & ETO_CLIPPED) ? rect : nullptr;
    Direct direct(*dc);
    if (direct.Ok()) {
        bool opaque = dc->bkMode == OPAQUE && !opaqueRect;
        int width = opaque ? QFontMetrics(f.font).horizontalAdvance(s) : 1 << 20;
        RECT box{x, y, x + width, y + f.ascent + f.descent};
        bool drawn = opaqueRect ? direct.Text(f, x, y, clipTo, text, length, rect, dc->bkColor, nullptr)
                     : opaque   ? direct.Text(f, x, y, clipTo, text, length, &box, dc->bkColor, clipTo)
                                : direct.Text(f, x, y, clipTo, text, length, nullptr, 0, nullptr);
        if (drawn) {
            direct.Touch(box);
            if (opaqueRect) direct.Touch(*rect);
            return TRUE;
        }
    }
    Painter painter(*dc);
    if (!painter.Ok()) return TRUE;
    QPainter& p = painter.P();
    if (opaqueRect) painter.Fill(*rect, dc->bkColor);
    if (rect && (options & ETO_CLIPPED))
        p.setClipRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), Qt::IntersectClip);
    // Measuring shapes the text a second time; only an opaque background
    // needs the width. Otherwise the rest of the line counts as drawn, which
    // the clip bounds.
    bool opaque = dc->bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE));
    int width = opaque ? QFontMetrics(f.font).horizontalAdvance(s) : 1 << 20;
    RECT box{x, y, x + width, y + f.ascent + f.descent};
    if (opaque) painter.Fill(box, dc->bkColor);
    p.setFont(f.font);
    p.setPen(ToQColor(dc->textColor));
    if (dc->kind == DCKind::Printer || !DrawShaped(p, f, QPoint(x, y + f.ascent), text, length, s))
        p.drawText(QPoint(x, y + f.ascent), s);
    painter.Touch(box);
    if (rect && (options & ETO_OPAQUE)) painter.Touch(*rect);
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    if (length < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}
