// Pixel tests of text, fonts and bitmaps, drawn into memory DCs.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <string>
#include <vector>

namespace {

// Ink counts every pixel that differs from this at all, so the faint edges of smoothed glyphs
// count as drawn.
const COLORREF kWhite = RGB(255, 255, 255);

// A white bitmap selected into a memory DC, with the system font reset.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, width, height);
        // The bitmap has to be selected before the fill: a new memory DC holds only a one-pixel
        // default bitmap, and Ink relies on the whole canvas starting white.
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc_, TRANSPARENT);
    }
    // The old bitmap goes back first, because a bitmap still selected into a DC can't be deleted.
    // Fonts are the caller's to deselect and delete.
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // The pixels as a grid, for comparing two drawings.
    std::vector<COLORREF> Pixels() const {
        // Rows run top to bottom and pixels left to right, so pixel (x, y) is at index y * width +
        // x.
        std::vector<COLORREF> out;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) out.push_back(GetPixel(dc_, x, y));
        return out;
    }
    // Bounding box of everything not white; empty when nothing was drawn.
    RECT Ink() const {
        // The box starts inside out so that the first inked pixel sets all four edges. Right and
        // bottom are exclusive: a single pixel at (3, 5) gives {3, 5, 4, 6}. With no ink, left
        // stays at the width and right at 0, so left < right is the test for something drawn.
        RECT box{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (GetPixel(dc_, x, y) != kWhite) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    bool InkInRow(int y, int fromX, int toX) const {
        for (int x = fromX; x < toX; ++x)
            if (GetPixel(dc_, x, y) != kWhite) return true;
        return false;
    }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// A negative height asks for the character height without internal leading, a positive one for the
// whole cell. The caller owns the font and must deselect it before deleting it.
HFONT Courier(int height) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, "Courier", LF_FACESIZE);
    return CreateFontIndirectA(&lf);
}

TEST(FontMatching, CourierAtTenPointsIsAMonospaceFace13PixelsHigh) {
    // 10 * 96 / 72 is 13.33, which MulDiv rounds to 13, so the height asked for is -13.
    HFONT font = Courier(-MulDiv(10, 96, 72));
    Canvas canvas(200, 40);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &tm));
    // Cell height less internal leading is the measure that a negative lfHeight sets, hence the 13
    // here and not in tmHeight.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the bit is set only for variable pitch";
    SIZE narrow{}, wide{};
    GetTextExtentPoint32A(canvas.dc(), "iiii", 4, &narrow);
    GetTextExtentPoint32A(canvas.dc(), "WWWW", 4, &wide);
    // The narrowest and widest letters take equal room only in a fixed-pitch face, and each then
    // advances by exactly the average width.
    EXPECT_EQ(narrow.cx, wide.cx);
    EXPECT_EQ(narrow.cx, 4 * tm.tmAveCharWidth);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(canvas.dc(), LF_FACESIZE, face);
    EXPECT_STRNE(face, "");
    // The glyphs are really drawn at that size: a capital stands most of the height.
    TextOutA(canvas.dc(), 2, 2, "HHH", 3);
    RECT ink = canvas.Ink();
    // The bounds are loose because the exact height of a capital depends on the face found: at
    // least about half of the 13 pixels, and never more than them.
    EXPECT_GE(ink.bottom - ink.top, 7);
    EXPECT_LE(ink.bottom - ink.top, 13);
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
}

TEST(FontMatching, APositiveHeightIsTheCellHeight) {
    HFONT font = Courier(20);
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // The font stays selected until the DC is deleted, so DeleteDC has to come before
    // DeleteObject.
    SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // One pixel of slack, as a scaled face may not round to a cell of exactly 20.
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    DeleteDC(dc);
    DeleteObject(font);
}

// Draws text with DrawTextA into a fresh canvas and returns it.
struct Drawn {
    // Copies taken from the canvas, so they stay valid after it is gone and two drawings can be
    // compared.
    std::vector<COLORREF> pixels;
    RECT ink;
    // What DrawTextA returned, not the height of the ink.
    int height;
};

// The rectangle is taken by value, so DrawTextA can't change the caller's. The default leaves a
// margin of 4 pixels on a canvas 200 wide, a width that callers need to turn a pixel index into a
// row.
Drawn Draw(const char* text, UINT format, RECT rect = RECT{4, 4, 196, 76}) {
    Canvas canvas(200, 80);
    HGDIOBJ old = SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
    int height = DrawTextA(canvas.dc(), text, -1, &rect, format);
    Drawn d{canvas.Pixels(), canvas.Ink(), height};
    SelectObject(canvas.dc(), old);
    return d;
}

TEST(DrawText, TwoAmpersandsShowOne) {
    Drawn doubled = Draw("A&&B", 0);
    EXPECT_LT(doubled.ink.left, doubled.ink.right) << "something was drawn";
    // DT_NOPREFIX takes the ampersand literally, which gives the reference picture. The comparison
    // with "AB" then rules out that both drawings simply lost it.
    EXPECT_EQ(doubled.pixels, Draw("A&B", DT_NOPREFIX).pixels);
    EXPECT_NE(doubled.pixels, Draw("AB", DT_NOPREFIX).pixels);
}

TEST(DrawText, AnAmpersandUnderlinesTheNextCharacter) {
    Drawn plain = Draw("xy", DT_NOPREFIX);
    Drawn marked = Draw("&xy", 0);
    Drawn hidden = Draw("&xy", DT_HIDEPREFIX);
    EXPECT_EQ(hidden.pixels, plain.pixels) << "the prefix itself is never drawn";
    EXPECT_NE(marked.pixels, plain.pixels);
    // The only difference is a line under the x, below the text's own ink.
    int differences = 0, lowest = 0;
    for (std::size_t i = 0; i < plain.pixels.size(); ++i)
        if (plain.pixels[i] != marked.pixels[i]) {
            ++differences;
            // Drawn canvases are 200 wide, so index 3010 is row 15.
            lowest = std::max(lowest, static_cast<int>(i / 200));
        }
    EXPECT_GT(differences, 2);
    // The tail of the y sets the bottom of the ink, and the line under the x may lie level with
    // that tail. With an exclusive bottom of 20, a lowest difference in row 17 or further down
    // passes.
    EXPECT_GE(lowest, plain.ink.bottom - 3);

    RECT calc{0, 0, 0, 0};
    Canvas canvas(10, 10);
    SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
    // DT_CALCRECT only measures and writes the size into the rectangle, so a tiny canvas will do,
    // and starting from zero makes calc.right the width itself.
    DrawTextA(canvas.dc(), "&xy", -1, &calc, DT_CALCRECT);
    SIZE xy{};
    GetTextExtentPoint32A(canvas.dc(), "xy", 2, &xy);
    EXPECT_EQ(calc.right, xy.cx) << "the prefix takes no room";
}

// The same character drawn from its UTF-8 bytes and from its Windows-1252
// byte looks the same; a mnemonic underlines the whole character.
TEST(DrawText, ShowsUtf8AndStrayBytesAsTheirCharacters) {
    // In UTF-8 the accented e is the two bytes C3 A9, in Windows-1252 the single byte E9. The last
    // pair puts a mnemonic before it, so underlining only half of a two-byte character would show
    // as a difference.
    const struct {
        const char* utf8;
        const char* legacy;
    } cases[] = {{"caf\xC3\xA9", "caf\xE9"}, {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"}, {"&\xC3\xA9t\xC3\xA9", "&\xE9t\xE9"}};
    for (const auto& c : cases) {
        Drawn utf8 = Draw(c.utf8, 0), legacy = Draw(c.legacy, 0);
        // Without this, two blank drawings would compare as equal.
        EXPECT_LT(utf8.ink.left, utf8.ink.right) << c.utf8;
        EXPECT_EQ(utf8.pixels, legacy.pixels) << c.utf8;
    }
}

// A letter written with a combining mark shows as the letter with its accent,
// also in a font that has the accented letter but not the mark on its own.
TEST(DrawText, ALetterAndItsCombiningMarkShowAsTheAccentedLetter) {
    // The mark follows its letter: e then CC 81 must look like C3 A9. The o in the second pair
    // also shows whether the text after the accented letter starts at the same place.
    const struct {
        const char* decomposed;
        const char* composed;
    } cases[] = {{"e\xCC\x81", "\xC3\xA9"}, {"a\xCC\x88o", "\xC3\xA4o"}, {"n\xCC\x83", "\xC3\xB1"}};
    HFONT font = Courier(-20);
    // Draws on a fresh canvas by either route, both starting at (2, 2). Results are compared only
    // within one route, so the two calls need not agree with each other.
    auto draw = [font](const char* text, bool viaTextOut) {
        Canvas canvas(60, 30);
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        RECT rect{2, 2, 58, 28};
        if (viaTextOut) TextOutA(canvas.dc(), 2, 2, text, lstrlenA(text));
        else DrawTextA(canvas.dc(), text, -1, &rect, DT_NOPREFIX);
        SelectObject(canvas.dc(), old);
        return canvas.Pixels();
    };
    for (const auto& c : cases)
        for (bool viaTextOut : {false, true})
            EXPECT_EQ(draw(c.decomposed, viaTextOut), draw(c.composed, viaTextOut))
                << c.decomposed << (viaTextOut ? " by TextOutA" : " by DrawTextA");
    DeleteObject(font);
}

TEST(DrawText, LineBreaksOfEveryKindStartNewLines) {
    Canvas canvas(10, 10);
    SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(canvas.dc(), &tm);
    struct Case {
        const char* text;
        UINT format;
        int lines;
    };
    // A carriage return with a line feed is one break, while either alone is a break too, so
    // "one\rtwo\nthree" has three lines. A trailing break opens an empty line that still counts,
    // and DT_SINGLELINE ignores breaks altogether.
    const Case cases[] = {
        {"one", 0, 1},           {"one\ntwo", 0, 2},     {"one\r\ntwo", 0, 2},
        {"one\rtwo\nthree", 0, 3}, {"one\r\ntwo", DT_SINGLELINE, 1}, {"one\n", 0, 2},
    };
    for (const Case& c : cases) {
        // Reset for each case, because DT_CALCRECT overwrites it.
        RECT r{0, 0, 0, 0};
        int height = DrawTextA(canvas.dc(), c.text, -1, &r, c.format | DT_CALCRECT);
        // Lines are spaced by tmHeight alone, without external leading: with a tmHeight of 16, two
        // lines measure 32.
        EXPECT_EQ(height, c.lines * tm.tmHeight) << c.text;
        EXPECT_EQ(r.bottom, height) << c.text;
    }
    // Drawn, the second line sits one line lower than the first.
    Drawn two = Draw("H\nH", 0);
    Drawn one = Draw("H", 0);
    // The same letter on both lines makes the distance between the ink bottoms exactly the line
    // spacing.
    EXPECT_EQ(two.ink.bottom - one.ink.bottom, tm.tmHeight);
}

TEST(DrawText, IsClippedToItsRectangleUnlessToldNotTo) {
    // Only 30 by 10 pixels, so the text overruns it on the right and at the bottom, and the
    // DT_NOCLIP drawing can show both.
    RECT small{10, 10, 40, 20};
    const char* text = "a line much wider and taller than the rectangle\nand a second one";
    Drawn clipped = Draw(text, 0, small);
    EXPECT_GE(clipped.ink.left, small.left);
    EXPECT_GE(clipped.ink.top, small.top);
    EXPECT_LE(clipped.ink.right, small.right);
    EXPECT_LE(clipped.ink.bottom, small.bottom);
    Drawn free = Draw(text, DT_NOCLIP, small);
    EXPECT_GT(free.ink.right, small.right);
    EXPECT_GT(free.ink.bottom, small.bottom);
}

TEST(DrawText, OpaqueModeFillsBehindTheText) {
    Canvas canvas(100, 30);
    SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
    // Canvas starts out transparent, in which mode the background colour would not be painted.
    SetBkMode(canvas.dc(), OPAQUE);
    SetBkColor(canvas.dc(), RGB(0, 0, 255));
    RECT r{0, 0, 100, 30};
    DrawTextA(canvas.dc(), "iii", -1, &r, 0);
    // The top left corner lies inside the box of the text, while x = 90 is well past three narrow
    // letters but still inside the rectangle.
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(canvas.dc(), 90, 1), kWhite) << "only the text's own box";
}

// The toolbar's strip, with and without the 3D colour mapping.
struct Strip {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    explicit Strip(UINT flags) {
        dc = CreateCompatibleDC(nullptr);
        // Bitmap resource 2 of the running program; zero width and height keep its own size. If
        // loading fails, bitmap and old are both null and nothing is selected, so a test should
        // check bitmap before reading pixels.
        bitmap = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(2), IMAGE_BITMAP, 0, 0, flags));
        old = bitmap ? SelectObject(dc, bitmap) : nullptr;
    }
    // Deselects before deleting, and skips that step when no bitmap was ever selected.
    ~Strip() {
        if (old) SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

TEST(Bitmaps, TheStripIsTenCellsOf32Pixels) {
    Strip strip(0);
    ASSERT_TRUE(strip.bitmap);
    BITMAP bm{};
    // GetObjectA returns the number of bytes it wrote, so a full BITMAP confirms that the fields
    // below are filled in.
    ASSERT_EQ(GetObjectA(strip.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 320);
    EXPECT_EQ(bm.bmHeight, 32);
    // Every cell's corner is background; the empty cells are background only.
    for (int cell = 0; cell < 10; ++cell) EXPECT_EQ(GetPixel(strip.dc, cell * 32, 0), RGB(192, 192, 192)) << cell;
    // Cells 7 to 9 are the empty ones, x from 224 to 319. ASSERT stops at the first wrong pixel
    // instead of reporting up to 3072 of them.
    for (int x = 7 * 32; x < 320; ++x)
        for (int y = 0; y < 32; ++y) ASSERT_EQ(GetPixel(strip.dc, x, y), RGB(192, 192, 192)) << x << "," << y;
}

TEST(Bitmaps, LoadMap3DColorsChangesExactlyTheTwoGreys) {
    COLORREF face = GetSysColor(COLOR_3DFACE), shadow = GetSysColor(COLOR_3DSHADOW);
    // If the system face colour were the same light grey, a load that mapped nothing would pass
    // for that grey.
    ASSERT_NE(face, RGB(192, 192, 192)) << "the test needs a palette that differs from the greys";
    Strip plain(0), mapped(LR_LOADMAP3DCOLORS);
    // Counted so that the test can't pass on a strip in which one of the greys never occurs.
    int greys = 0, shadows = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 320; ++x) {
            COLORREF before = GetPixel(plain.dc, x, y), after = GetPixel(mapped.dc, x, y);
            if (before == RGB(192, 192, 192)) {
                ++greys;
                ASSERT_EQ(after, face) << x << "," << y;
            } else if (before == RGB(128, 128, 128)) {
                ++shadows;
                ASSERT_EQ(after, shadow) << x << "," << y;
            } else {
                // All other colours must come through untouched, so a mapping that also caught
                // near greys would fail here.
                ASSERT_EQ(after, before) << x << "," << y;
            }
        }
    EXPECT_GT(greys, 0);
    EXPECT_GT(shadows, 0);
}

TEST(Bitmaps, BitBltCopiesOneCell) {
    Strip strip(0);
    Canvas canvas(64, 40);
    // Cell 3 starts at x = 96 in the strip and lands with its corner at (10, 4).
    ASSERT_TRUE(BitBlt(canvas.dc(), 10, 4, 32, 32, strip.dc, 3 * 32, 0, SRCCOPY));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) {
            bool inside = x >= 10 && x < 42 && y >= 4 && y < 36;
            // Goes back from canvas to strip: (12, 5) came from (98, 1). Pixels outside the copied
            // square must still be white, which catches a copy that is too large or misplaced.
            COLORREF expected = inside ? GetPixel(strip.dc, 3 * 32 + x - 10, y - 4) : kWhite;
            ASSERT_EQ(GetPixel(canvas.dc(), x, y), expected) << x << "," << y;
        }
}

TEST(Bitmaps, SelectObjectReturnsWhatWasSelected) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP a = CreateCompatibleBitmap(dc, 4, 4), b = CreateCompatibleBitmap(dc, 4, 4);
    // A memory DC starts with a default bitmap, which comes back here and is kept so that it can
    // be restored.
    HGDIOBJ original = SelectObject(dc, a);
    EXPECT_NE(original, nullptr);
    EXPECT_EQ(SelectObject(dc, b), a);
    // Restoring the original also frees b from the DC, so that both bitmaps can be deleted below.
    EXPECT_EQ(SelectObject(dc, original), b);
    HFONT font = Courier(-13);
    // Fonts and bitmaps are selected separately: this returns the previous font, not the bitmap
    // chosen just before.
    HGDIOBJ systemFont = SelectObject(dc, font);
    EXPECT_EQ(systemFont, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(dc, systemFont), font);
    DeleteObject(font);
    DeleteObject(a);
    DeleteObject(b);
    DeleteDC(dc);
}

// Text drawn again is drawn from the shaping kept the first times: every
// pixel must be as it was drawn fresh, in fixed and proportional faces, with
// ligature and kerning pairs, and for text that is not kept.
TEST(TextOut, TextDrawnAgainShowsTheSamePixelsAsFirstDrawn) {
    const char* faces[] = {"Courier", "Arial", "Times New Roman"};
    const std::string texts[] = {"line lazy fox 0123456789 ,.;:!?", "office fluffy AVAWAY To Ty", "caf\xC3\xA9 na\xC3\xAFve",
                                 "tab\there"};
    for (const char* face : faces) {
        LOGFONTA lf{};
        lf.lfHeight = -15;
        lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
        HFONT font = CreateFontIndirectA(&lf);
        for (const std::string& text : texts) {
            std::vector<COLORREF> first;
            for (int time = 1; time <= 3; ++time) {
                // A new canvas each time, so earlier ink can't hide a difference; only the font
                // and the text carry over.
                Canvas canvas(260, 30);
                HGDIOBJ old = SelectObject(canvas.dc(), font);
                SetTextColor(canvas.dc(), RGB(20, 40, 160));
                TextOutA(canvas.dc(), 3, 5, text.data(), static_cast<int>(text.size()));
                SelectObject(canvas.dc(), old);
                if (time == 1) {
                    // The first drawing is the reference for the next two, and the check for ink
                    // keeps three blank ones from passing.
                    first = canvas.Pixels();
                    ASSERT_LT(canvas.Ink().left, canvas.Ink().right) << face << ": " << text;
                } else {
                    EXPECT_EQ(canvas.Pixels(), first) << face << ", time " << time << ": " << text;
                }
            }
        }
        DeleteObject(font);
    }
}

// Plain ASCII in a fixed-pitch face proven to shape one glyph per cell is
// drawn without shaping; every pixel must be what shaping draws. A
// proportional face, and a fixed-pitch one whose ligatures and marks shaping
// would apply, stay shaped.
TEST(TextOut, RowsDrawnByCellsShowTheSamePixelsAsShaped) {
    struct Case {
        const char* face;
        bool byCells;
    };
    const Case cases[] = {{"Courier", true}, {"Arial", false}, {"DejaVu Sans Mono", false}};
    // The first row has letter pairs and operators that a face may join or kern; the second has
    // all 95 printable ASCII characters, from space to tilde.
    const std::string rows[] = {"office fluffy AVAWAY To Ty -> == != www 0O1l",
                                " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"};
    for (const Case& c : cases) {
        for (int height : {-13, -27}) {
            LOGFONTA lf{};
            lf.lfHeight = height;
            lstrcpynA(lf.lfFaceName, c.face, LF_FACESIZE);
            HFONT font = CreateFontIndirectA(&lf);
            for (const std::string& row : rows) {
                // Indexed by shaped: 0 holds the drawing with cells allowed, 1 the one with
                // shaping forced.
                std::vector<COLORREF> drawn[2];
                for (bool shaped : {false, true}) {
                    seam::ShapeAllText(shaped);
                    // Twice: the second time draws from the shaping kept.
                    for (int time = 0; time < 2; ++time) {
                        Canvas canvas(1400, 40);
                        HGDIOBJ old = SelectObject(canvas.dc(), font);
                        SetTextColor(canvas.dc(), RGB(20, 40, 160));
                        TextOutA(canvas.dc(), 3, 5, row.data(), static_cast<int>(row.size()));
                        // Asked while the font is still selected, since the answer depends on the
                        // DC's font. It makes sure that Courier really takes the cell route;
                        // otherwise the comparison below would set shaping against shaping and
                        // prove nothing.
                        if (!shaped) EXPECT_EQ(seam::DrawsAsciiByCells(canvas.dc()), c.byCells) << c.face;
                        SelectObject(canvas.dc(), old);
                        // The first drawing in each mode is kept, and the second must match it
                        // before the modes are compared.
                        if (time == 0) drawn[shaped] = canvas.Pixels();
                        else EXPECT_EQ(canvas.Pixels(), drawn[shaped]) << c.face << height << ": " << row;
                    }
                }
                // Turned off again so that forced shaping doesn't carry over into whatever is
                // drawn next.
                seam::ShapeAllText(false);
                EXPECT_EQ(drawn[0], drawn[1]) << c.face << height << ": " << row;
            }
            DeleteObject(font);
        }
    }
}

}  // namespace
