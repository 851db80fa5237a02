// Fills, inversions and fixed-pitch text written straight into a surface's
// pixels must leave every byte, and the region marked for showing, exactly as
// drawing them through a QPainter does.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdi/direct.h"
#include "gdi/fills.h"

namespace {

using Draw = std::function<void(HDC)>;

// Runs one drawing twice on equal surfaces, once with everything forced through a QPainter and
// once with the direct path allowed, and compares the results. DrawOn makes one run and returns
// this record; ExpectSame makes both runs and reports whether the direct path was used at all. The
// tests need that answer, since a silent fallback to the QPainter would always match. The switch
// and the counter of direct calls are global, so DrawOn sets the switch for each run and takes the
// counter's difference.
struct Result {
    std::vector<quint32> pixels;  // the raw 32 bits, alpha included
    std::vector<RECT> dirty;
    int direct = 0;               // calls drawn without a QPainter
};

// A window surface with a busy pattern, a DC on it at `origin` clipped to
// `clip` (surface coordinates), drawn through one of the two paths.
Result DrawOn(const Draw& draw, double dpr, POINT origin, const std::vector<RECT>& clip, QImage::Format format,
             bool throughQPainter) {
    auto surface = std::make_shared<gdi::Surface>();
    surface->Resize(120, 60, dpr);
    // A reference, so the converted and patterned image is the one the DC draws on.
    QImage& image = surface->image;
    image = image.convertToFormat(format);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        // The shift clears the top byte and the OR fills it with full alpha, so the value is valid
        // in both RGB32 and premultiplied form. At x 1, y 0 the product wraps to 32 bits and gives
        // 0xFFDE0496.
        for (int x = 0; x < image.width(); ++x) line[x] = 0xFF000000u | ((x * 37 + y * 101) * 2654435761u >> 8);
    }
    // Forgets what was marked so far, so that only the drawing's own marks are compared.
    surface->dirty.Clear();
    gdi::Region region;
    for (const RECT& r : clip) region.Unite(r);
    HDC dc = gdi::CreateWindowDC(surface, origin, region, nullptr);
    gdi::PaintAllThroughQPainter() = throughQPainter;
    // The counter runs on through the whole process; only its growth during this call belongs to
    // the drawing.
    int before = gdi::DirectDrawn();
    draw(dc);
    Result out;
    out.direct = gdi::DirectDrawn() - before;
    gdi::PaintAllThroughQPainter() = false;
    gdi::DestroyWindowDC(dc);
    // Rows are appended without gaps, so the pixel at x, y has the index y * width + x, which
    // ExpectSame turns back into coordinates.
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        out.pixels.insert(out.pixels.end(), line, line + image.width());
    }
    out.dirty = surface->dirty.Rects();
    return out;
}

// Gives the rectangles a form that can be compared and printed. Their order counts too.
std::string Rects(const std::vector<RECT>& rects) {
    std::string s;
    for (const RECT& r : rects)
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ")";
    return s;
}

// Draws through both paths; true when the direct one drew something.
bool ExpectSame(const std::string& name, const Draw& draw, double dpr, POINT origin, const std::vector<RECT>& clip,
                QImage::Format format) {
    Result painted = DrawOn(draw, dpr, origin, clip, format, true);
    Result direct = DrawOn(draw, dpr, origin, clip, format, false);
    // The reference run must not have used the code under test.
    EXPECT_EQ(painted.direct, 0) << name;
    std::size_t differ = 0, first = 0;
    // Counts every difference but keeps the index of the first only. With none, the index stays 0.
    for (std::size_t i = 0; i < painted.pixels.size(); ++i)
        if (painted.pixels[i] != direct.pixels[i] && differ++ == 0) first = i;
    // Device pixels, not logical ones: at dpr 2 a row has 240, so index 500 is reported as 20,2.
    int width = static_cast<int>(120 * dpr);
    EXPECT_EQ(differ, 0u) << name << ": first at " << first % width << "," << first / width << " painted "
                          << std::hex << painted.pixels[first] << " direct " << direct.pixels[first];
    EXPECT_EQ(Rects(direct.dirty), Rects(painted.dirty)) << name << ": marked for showing";
    return direct.direct > 0;
}

// Where and how a drawing is placed: the origin is the DC's 0,0 on the surface, and the clip is in
// surface coordinates, not moved by the origin.
struct Place {
    const char* name;
    double dpr;
    POINT origin;
    std::vector<RECT> clip;
    QImage::Format format = QImage::Format_RGB32;  // a bitmap's; a window store's is premultiplied
};

// The glyph budget test picks entries 0, 3 and 6 by index, so new places belong at the end.
const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"whole", 1, {0, 0}, {{0, 0, 120, 60}}},
        {"offset origin, part clip", 1, {7, 5}, {{10, 8, 90, 40}}},
        {"two clip rectangles", 1, {3, 2}, {{0, 0, 50, 60}, {70, 10, 120, 30}}},
        {"dpr 2", 2, {0, 0}, {{0, 0, 120, 60}}},
        {"dpr 2, offset, part clip", 2, {5, 3}, {{9, 6, 77, 33}}},
        {"premultiplied", 1, {7, 5}, {{10, 8, 90, 40}}, QImage::Format_ARGB32_Premultiplied},
        {"premultiplied, dpr 2", 2, {5, 3}, {{9, 6, 77, 33}}, QImage::Format_ARGB32_Premultiplied},
        {"premultiplied, dpr 2, two clip rectangles", 2, {3, 2}, {{0, 0, 50, 60}, {70, 10, 120, 30}},
         QImage::Format_ARGB32_Premultiplied},
    };
    return places;
}

TEST(DirectDraw, InversionsFillsAndEdgesMatchTheQPainter) {
    struct Case {
        const char* name;
        Draw draw;
    };
    // The inner lambda copies the rectangle, because the outer call has returned by the time it
    // draws.
    auto invert = [](RECT r) { return [r](HDC dc) { gdi::InvertRect(dc, r); }; };
    auto fill = [](RECT r, COLORREF c) {
        return [r, c](HDC dc) {
            HBRUSH b = CreateSolidBrush(c);
            FillRect(dc, &r, b);
            DeleteObject(b);
        };
    };
    const Case cases[] = {
        {"1-pixel caret", invert({12, 9, 13, 24})},
        {"2-pixel caret past the clip's edge", invert({70, 25, 72, 45})},
        {"caret twice", [](HDC dc) {
             // The second inversion undoes the first, so the pattern must come back exactly, alpha
             // included.
             gdi::InvertRect(dc, {30, 10, 32, 25});
             gdi::InvertRect(dc, {30, 10, 32, 25});
         }},
        {"wide inversion", invert({-5, -5, 200, 200})},
        {"fill", fill({5, 6, 60, 30}, RGB(10, 200, 30))},
        {"fill past every edge", fill({-10, -10, 300, 300}, RGB(255, 255, 255))},
        {"system colour brush", [](HDC dc) {
             RECT r{20, 4, 70, 19};
             FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
         }},
        {"frame", [](HDC dc) {
             RECT r{8, 9, 75, 38};
             FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
         }},
        {"raised edge with its middle", [](HDC dc) {
             RECT r{5, 20, 80, 45};
             DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
         }},
    };
    // Equal pixels are not enough here: each case must also have been drawn directly in every
    // place.
    for (const Case& c : cases)
        for (const Place& p : Places())
            EXPECT_TRUE(ExpectSame(std::string(c.name) + ", " + p.name, c.draw, p.dpr, p.origin, p.clip, p.format))
                << c.name << ", " << p.name << ": not drawn directly";
}

// A negative height asks for the height of the characters without the internal leading. The caller
// deletes the font.
HFONT Font(int height, const char* face = "Courier", bool italic = false) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfItalic = italic;
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&lf);
}

struct TextCall {
    COLORREF ink, ground;
    int mode;      // background mode
    UINT options;  // ETO_OPAQUE, ETO_CLIPPED
    RECT rect;
    COLORREF under = CLR_INVALID;  // filled first when given
};

// Everything is captured by value except what byCells points to, which must outlive the drawing.
// It is written in both runs, so the direct run, being second, has the last word.
Draw Text(HFONT font, const std::string& text, TextCall t, int x = 6, int y = 12, bool* byCells = nullptr) {
    return [=](HDC dc) {
        HGDIOBJ old = SelectObject(dc, font);
        if (t.under != CLR_INVALID) {
            // The same way in both runs, so only the text is compared.
            bool was = gdi::PaintAllThroughQPainter();
            gdi::PaintAllThroughQPainter() = true;
            RECT all{-20, -20, 200, 200};
            HBRUSH b = CreateSolidBrush(t.under);
            FillRect(dc, &all, b);
            DeleteObject(b);
            gdi::PaintAllThroughQPainter() = was;
        }
        SetTextColor(dc, t.ink);
        SetBkColor(dc, t.ground);
        SetBkMode(dc, t.mode);
        ExtTextOutA(dc, x, y, t.options, &t.rect, text.data(), static_cast<UINT>(text.size()), nullptr);
        // Asked while the font is still selected, since the answer concerns the DC's current face.
        if (byCells) *byCells = gdi::DrawsAsciiByCells(dc).value_or(false);
        SelectObject(dc, old);
    };
}

// The edit control's rows: transparent text on a ground filled first, and the
// selection's colours; opaque text by both kinds of background.
TEST(DirectDraw, FixedPitchRowsMatchTheQPainter) {
    const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF high = GetSysColor(COLOR_HIGHLIGHT), highText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const std::string row = "int x = a[i] + 0x7F; // ~{|}";
    struct Case {
        const char* name;
        TextCall call;
        bool direct;  // drawn by cells
    };
    // The last two must fall back. A rectangle ending at x 40 leaves most of the 28 characters on
    // the busy pattern, and without any fill there is no single colour behind the text.
    const Case cases[] = {
        {"transparent on the window colour", {text, window, TRANSPARENT, ETO_CLIPPED, {0, 10, 100, 26}, window}, true},
        {"selected", {highText, high, TRANSPARENT, ETO_CLIPPED, {0, 10, 100, 26}, high}, true},
        {"clip cutting cells", {text, window, TRANSPARENT, ETO_CLIPPED, {23, 14, 81, 22}, window}, true},
        {"opaque mode", {RGB(200, 0, 0), RGB(0, 0, 90), OPAQUE, 0, {}}, true},
        {"opaque rectangle", {text, RGB(250, 240, 200), TRANSPARENT, ETO_OPAQUE | ETO_CLIPPED, {2, 8, 110, 30}}, true},
        {"opaque rectangle short of the text", {text, window, TRANSPARENT, ETO_OPAQUE, {2, 8, 40, 30}}, false},
        {"transparent on a busy ground", {text, window, TRANSPARENT, 0, {}}, false},
    };
    for (int height : {-13, -17}) {
        HFONT font = Font(height);
        for (const Case& c : cases)
            for (const Place& p : Places()) {
                std::string name = std::string(c.name) + ", " + p.name + ", height " + std::to_string(height);
                bool direct = ExpectSame(name, Text(font, row, c.call), p.dpr, p.origin, p.clip, p.format);
                // Checked both ways: a row that should fall back but is drawn directly fails as
                // well.
                EXPECT_EQ(direct, c.direct) << name;
            }
        DeleteObject(font);
    }
}

// A glyph whose ink reaches into its neighbour's cell cannot be drawn by
// cells; its row keeps the QPainter, and so does a face that is not fixed pitch.
TEST(DirectDraw, GlyphsReachingOutsideTheirCellKeepTheQPainter) {
    // The ground is filled in the background colour, as in the rows that do go by cells, so only
    // the font can be the reason for falling back.
    const TextCall plain{RGB(0, 0, 0), RGB(255, 255, 255), TRANSPARENT, 0, {}, RGB(255, 255, 255)};
    HFONT italic = Font(-17, "Courier", true);
    HFONT sans = Font(-13, "Arial");
    for (const Place& p : Places()) {
        bool byCells = false;
        EXPECT_FALSE(ExpectSame(std::string("italic, ") + p.name, Text(italic, "fly W_f", plain, 6, 12, &byCells),
                                p.dpr, p.origin, p.clip, p.format))
            << p.name;
        EXPECT_TRUE(byCells) << p.name << ": the face itself is fit for cells, only its glyphs are not";
        EXPECT_FALSE(ExpectSame(std::string("proportional, ") + p.name, Text(sans, "plain text", plain), p.dpr,
                                p.origin, p.clip, p.format))
            << p.name;
    }
    DeleteObject(italic);
    DeleteObject(sans);
}

// Every glyph in many colours: the cells stay within their budget, and rows
// past it are still the same picture.
TEST(DirectDraw, GlyphCellsStayWithinTheirBudget) {
    std::string all;
    // 95 characters, drawn below in 8 rows: seven of 12 and a last one of 11.
    for (char ch = 0x20; ch <= 0x7E; ++ch) all += ch;
    for (int height : {-13, -40}) {
        HFONT font = Font(height);
        for (const Place& p : {Places()[0], Places()[3], Places()[6]}) {
            for (int i = 0; i < 6; ++i) {
                // Six steps of 40 keep the components within a byte: red goes down from 255 to 55
                // here and up from 0 to 200 in the ink.
                COLORREF ground = RGB(255 - 40 * i, 255, 200);
                TextCall t{RGB(40 * i, 0, 0), ground, TRANSPARENT, 0, {}, ground};
                for (std::size_t at = 0; at < all.size(); at += 12) {
                    std::string name = "height " + std::to_string(height) + ", " + p.name + ", colours " +
                                       std::to_string(i) + ", from " + std::to_string(at);
                    // The result is ignored on purpose: once the budget is used up a row may take
                    // either path, but the picture must still match.
                    ExpectSame(name, Text(font, all.substr(at, 12), t, 2, 2), p.dpr, p.origin, p.clip, p.format);
                    // Checked after each row, so going over for a moment is caught too, against
                    // the budget for the scale in use.
                    EXPECT_LE(gdi::GlyphCellBytes(), gdi::GlyphCellBudget(static_cast<int>(p.dpr))) << name;
                }
            }
        }
        DeleteObject(font);
    }
}

}  // namespace
