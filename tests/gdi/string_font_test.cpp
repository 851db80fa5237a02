// The editor's owned string and its lazily made font.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cstring>

#include "gdi/font.h"
#include "gdi/string.h"

namespace {

// An empty string still owns a block holding the terminator, so its buffer can go to a C text
// function without a null check.
TEST(StringTest, DefaultIsEmptyWithATerminator) {
    cString s;
    EXPECT_EQ(s.length, 0);
    ASSERT_NE(s.buffer, nullptr);
    EXPECT_EQ(s.buffer[0], '\0');
}

TEST(StringTest, CopiesLiveInSeparateBlocks) {
    cString a("status");
    cString b(a);
    cString c;
    c = a;
    EXPECT_STREQ(b.buffer, "status");
    EXPECT_STREQ(c.buffer, "status");
    EXPECT_NE(b.buffer, a.buffer);
    EXPECT_NE(c.buffer, a.buffer);
    // Writing through a shows that the blocks are really apart: if b or c still pointed into a's
    // block, its text would now read "Status".
    a.buffer[0] = 'S';
    EXPECT_STREQ(b.buffer, "status");
    EXPECT_STREQ(c.buffer, "status");
}

TEST(StringTest, SelfAssignmentKeepsTheBlock) {
    cString s("same");
    // The address is kept to show that self-assignment leaves the block in place. Releasing it
    // before copying would mean reading the text from freed memory.
    char* block = s.buffer;
    cString& self = s;
    s = self;
    EXPECT_EQ(s.buffer, block);
    EXPECT_STREQ(s.buffer, "same");
    EXPECT_EQ(s.length, 4);
}

TEST(StringTest, AssignmentFromTextIncludingItsOwnTail) {
    cString s("hello world");
    // Offset 6 is the 'w' of "hello world". The tail has to be copied out before the old block is
    // released or overwritten, or the source is lost halfway.
    s = s.buffer + 6;  // the text lies inside the string's own block
    EXPECT_STREQ(s.buffer, "world");
    EXPECT_EQ(s.length, 5);
    s = "";
    EXPECT_EQ(s.length, 0);
    EXPECT_STREQ(s.buffer, "");
}

TEST(StringTest, LoadFromWindowTakesItsText) {
    HWND w = CreateWindowExA(0, "STATIC", "caption text", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_TRUE(w);
    cString s("old");
    s.LoadFromWindow(w);
    EXPECT_STREQ(s.buffer, "caption text");
    EXPECT_EQ(s.length, 12);
    DestroyWindow(w);
    s.LoadFromWindow(w);  // a window that is gone gives no text
    EXPECT_EQ(s.length, 0);
    EXPECT_STREQ(s.buffer, "");
}

// GetObjectA returns the number of bytes it filled in, so a null or deleted handle fails here.
// EXPECT is used because ASSERT can't appear in a function that returns a value.
LOGFONTA LogicalFont(HFONT font) {
    LOGFONTA lf{};
    EXPECT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    return lf;
}

// The constructor creates no GDI font: hFont stays null and dirty is set until GetHandle is asked
// for the handle.
TEST(FontTest, NullFaceIsSystemUntilAttributesReplaceIt) {
    cFont font(nullptr, 10, 0, 0, 0);
    EXPECT_STREQ(font.faceName, "System");
    EXPECT_EQ(font.pixelsPerInch, 96);
    EXPECT_EQ(font.hFont, nullptr);
    EXPECT_NE(font.dirty, 0);
    font.SetAttributes("Courier", 10, 0, 0, 0);
    EXPECT_STREQ(LogicalFont(font.GetHandle()).lfFaceName, "Courier");
}

TEST(FontTest, HeightFollowsTheDeviceResolution) {
    struct Case {
        int pixelsPerInch;
        // Points become pixels as size * resolution / 72, negated since a negative lfHeight asks
        // for character height without internal leading. At 120 per inch, 10 * 120 / 72 = 16.67,
        // giving -17.
        LONG height;
    };
    // 10 points at each resolution, rounded to the nearest pixel.
    const Case cases[] = {{96, -13}, {120, -17}, {300, -42}, {600, -83}};
    for (const Case& c : cases) {
        HDC device = seam::CreateDeviceDC(c.pixelsPerInch);
        cFont font(nullptr, 10, 0, 0, 0);
        font.SetAttributes("Courier", 10, 0, 0, 0);
        font.SetDevice(device);
        EXPECT_EQ(LogicalFont(font.GetHandle()).lfHeight, c.height) << c.pixelsPerInch << " per inch";
        DeleteDC(device);
    }
}

TEST(FontTest, OneCreationPerChangeAndNoneWithoutOne) {
    cFont font(nullptr, 10, 0, 0, 0);
    font.SetAttributes("Courier", 10, 0, 0, 0);
    // The counter is read first and compared by difference, so fonts made by earlier tests don't
    // matter.
    int before = seam::FontsCreated();
    HFONT first = font.GetHandle();
    HFONT again = font.GetHandle();
    EXPECT_EQ(first, again);
    EXPECT_EQ(seam::FontsCreated(), before + 1);

    int live = seam::LiveFonts();
    font.SetSize(12);
    EXPECT_EQ(seam::LiveFonts(), live - 1) << "the setter releases the handle at once";
    LOGFONTA gone{};
    EXPECT_EQ(GetObjectA(first, sizeof gone, &gone), 0);
    EXPECT_EQ(font.hFont, nullptr);
    HFONT second = font.GetHandle();
    EXPECT_EQ(seam::FontsCreated(), before + 2);
    // 12 points at the default 96 per inch: 12 * 96 / 72 = 16.
    EXPECT_EQ(LogicalFont(second).lfHeight, -16);
}

TEST(FontTest, ChangesOnAnUnrealisedFontReleaseNothing) {
    int live = seam::LiveFonts();
    int created = seam::FontsCreated();
    {
        // The inner block makes the destructor run before the counters are compared, so a release
        // of a font that was not created would show there too.
        cFont font("Courier", 10, 0, 0, 0);
        font.SetBold(1);
        font.SetItalic(1);
        font.SetUnderline(1);
        font.SetFace("Arial");
        font.SetDevice(nullptr);
        EXPECT_EQ(font.hFont, nullptr);
    }
    EXPECT_EQ(seam::LiveFonts(), live);
    EXPECT_EQ(seam::FontsCreated(), created);
}

TEST(FontTest, FlagsReachTheLogicalFont) {
    cFont font("Courier", 10, 5, 3, 9);  // any non-zero bold is bold; the other bytes pass as they are
    LOGFONTA lf = LogicalFont(font.GetHandle());
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 3);
    EXPECT_EQ(lf.lfUnderline, 9);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(lf.lfWidth, 0);
    // The setter drops the handle made above, so the next GetHandle call builds a font with the
    // normal weight.
    font.SetBold(0);
    EXPECT_EQ(LogicalFont(font.GetHandle()).lfWeight, FW_NORMAL);
}

TEST(FontTest, SetDeviceKeepsFaceSizeAndFlags) {
    cFont font(nullptr, 10, 0, 0, 0);
    font.SetAttributes("Courier", 12, 1, 1, 0);
    HDC printer = seam::CreateDeviceDC(600);
    font.SetDevice(printer);
    EXPECT_STREQ(font.faceName, "Courier");
    EXPECT_EQ(font.pointSize, 12);
    EXPECT_EQ(font.bold, 1);
    EXPECT_EQ(font.italic, 1);
    EXPECT_EQ(font.pixelsPerInch, 600);
    // 12 points at 600 per inch come to 12 * 600 / 72 = 100 pixels. The device is deleted after
    // the handle has been made.
    EXPECT_EQ(LogicalFont(font.GetHandle()).lfHeight, -100);
    DeleteDC(printer);
}

TEST(FontTest, LongFaceNamesAreCutTo31Characters) {
    const char* longFace = "An Exceedingly Long Typeface Name Indeed";  // 40 characters
    // lfFaceName holds 32 bytes with its terminator, which leaves 31 characters: "An Exceedingly
    // Long Typeface Na". Constructor and SetFace have to cut alike.
    cFont font(longFace, 10, 0, 0, 0);
    EXPECT_EQ(std::strlen(font.faceName), 31u);
    EXPECT_EQ(std::strncmp(font.faceName, longFace, 31), 0);
    font.SetFace(longFace);
    EXPECT_STREQ(LogicalFont(font.GetHandle()).lfFaceName, font.faceName);
}

TEST(FontTest, MetricsComeFromTheDeviceAndTheFontIsSelectedBack) {
    cFont font("Courier", 10, 0, 0, 0);
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // A known font is selected first, so that the SelectObject at the end, which returns the font
    // it replaces, can tell whether GetMetrics put it back.
    HGDIOBJ before = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRICA tm{};
    font.GetMetrics(dc, &tm);
    // Height less internal leading is the character height: 10 * 96 / 72 rounds to 13.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);
    EXPECT_EQ(SelectObject(dc, before), GetStockObject(SYSTEM_FONT));
    DeleteDC(dc);
}

}  // namespace
