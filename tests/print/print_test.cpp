// Page setup, the print command and the page layout, on the seam's recording
// printer with the dialogs' answers scripted.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/mainwnd.h"
#include "editor/quiet_main.h"

namespace {

using cPrintMain = cQuietMain;

// 1000 dots per inch, so thousandths of an inch are dots.
seam::PrinterSpec Device() {
    // The sheet is 8.5 by 11 inches, so a right margin of 1000 puts the right edge of the text at
    // 8500 - 1000 = 7500.
    seam::PrinterSpec d;
    d.dpi = 1000;
    d.paperWidth = 8500;
    d.paperHeight = 11000;
    return d;
}

// Drives a real main window through its print command and inspects what the recording printer
// received. A test sets the text and perhaps the margins, then Print scripts the dialog's answer,
// sends the command and returns the last recorded job. FirstLines and Lines reduce a job to
// strings for comparison. The tests share the window object's state, chiefly textCache and
// pageSetup, so the order matters: the print setup has to exist before margins are changed.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        // Scripts and records are cleared before the window is made, so nothing from an earlier
        // test can answer or be counted in this one.
        seam::ClearScripts();
        ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 700, 500));
        seam::PumpUntilIdle();
        // The expected tab expansions in these tests assume stops at every fourth column.
        main.tabSize = 4;
    }
    void TearDown() override {
        main.modified = 0;
        // TearDown also runs when SetUp failed, so there may be no window to destroy.
        if (IsWindow(main.hwnd)) DestroyWindow(main.hwnd);
        main.DropText();
        seam::Reset();
        seam::ClearScripts();
    }
    void SetText(const std::string& t) {
        SendMessageA(main.editBox.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
        // Drops the cached copy, so that the next print fetches the new text from the edit
        // control.
        main.DropText();
    }
    // The printer's line height for the print font, as the layout will see it.
    int LineHeight(int dpi = 1000) {
        // Measures on the same device that Print uses by default. The call also sets lineWidth, so
        // a test that needs lineWidth has to call this first.
        HDC dc = seam::CreateRecordingPrinter(Device());
        LOGFONTA lf{};
        // A negative height asks for the character height without internal leading. Ten points at
        // 1000 dpi give -MulDiv(10, 1000, 72) = -139.
        lf.lfHeight = -MulDiv(10, dpi, 72);
        std::strcpy(lf.lfFaceName, "Courier");
        HFONT f = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The old font goes back in first, because a font should not be deleted while it is
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(f);
        DeleteDC(dc);
        // Despite its name, this holds the average width of one character.
        lineWidth = tm.tmAveCharWidth;
        return tm.tmHeight;
    }
    // Margins in thousandths of an inch that leave room for exactly `lines` lines.
    void MarginsForLines(int lines) {
        // The first use fills in default margins, so it has to happen before the margins are set
        // here or it would overwrite them.
        main.EnsurePrintSetup();
        int h = LineHeight();
        main.pageSetup.Flags = PSD_INTHOUSANDTHSOFINCHES | PSD_MARGINS;
        // The text area becomes lines * h + h / 2 high. With h = 140 and 3 lines the bottom margin
        // is 9510, leaving 490 dots: three lines and half a line to spare, so rounding can neither
        // lose a line nor admit a fourth.
        main.pageSetup.rtMargin = RECT{1000, 1000, 1000, 11000 - 1000 - lines * h - h / 2};
    }
    seam::PrintJob Print(seam::PrintAnswer answer = {}) {
        // A device with this resolution and width is taken for the untouched default and replaced
        // by Device(). A test that really wants such a device has to script the dialog itself.
        if (answer.device.dpi == 600 && answer.device.paperWidth == 5100) answer.device = Device();
        seam::ScriptPrintDialog(answer);
        SendMessageA(main.hwnd, WM_COMMAND, 11848, 0);
        auto jobs = seam::PrintJobs();
        // A print that produced no job, as when StartDoc fails, gives back an empty PrintJob.
        return jobs.empty() ? seam::PrintJob{} : jobs.back();
    }
    static std::vector<std::string> FirstLines(const seam::PrintJob& job) {
        std::vector<std::string> firsts;
        // A page without text adds an empty string, so the list keeps one entry for each page.
        for (const auto& page : job.pages) firsts.push_back(page.texts.empty() ? "" : page.texts.front().text);
        return firsts;
    }
    static std::vector<std::string> Lines(const seam::PrintJob& job) {
        std::vector<std::string> lines;
        // Page breaks are lost here, which suits tests that care only about how the text was cut
        // into lines.
        for (const auto& page : job.pages)
            for (const auto& t : page.texts) lines.push_back(t.text);
        return lines;
    }

    cPrintMain main;
    int lineWidth = 0;
};

// ---------------------------------------------------------------- ExpandLine

struct ExpandCase {
    const char* name;
    std::string text;
    // Counted in columns, not bytes: a complete UTF-8 sequence takes one column.
    int width;
    std::vector<std::string> lines;  // ExpandLine called until the text ends
};

TEST_F(PrintTest, ExpandLineTabsWidthsAndLineEnds) {
    // A tab runs to the next multiple of 4: after "abc" it is one space, after "abcd" it is four.
    // CR LF is one line end, while LF CR is two and so gives an empty line between. A line end
    // right after a full line belongs to that line and adds no empty one. In the UTF-8 row three
    // two-byte characters and one three-byte character fill the 4 columns, and the next sequence
    // moves whole to the second line.
    const ExpandCase cases[] = {
        {"tab at 0", "\tx", 10, {"    x"}},
        {"tab at 3", "abc\tx", 10, {"abc x"}},
        {"tab at 4", "abcd\tx", 10, {"abcd    x"}},
        {"tab past the width", "abcdefg\tz", 8, {"abcdefg ", "z"}},
        {"tab ending at the width", "abcd\tz", 8, {"abcd    ", "z"}},
        {"exactly the width before CR LF", "abcd\r\nef", 4, {"abcd", "ef"}},
        {"longer than the width", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"CR LF", "ab\r\ncd", 10, {"ab", "cd"}},
        {"lone CR", "ab\rcd", 10, {"ab", "cd"}},
        {"lone LF", "ab\ncd", 10, {"ab", "cd"}},
        {"LF CR is an end and an empty line", "ab\n\rcd", 10, {"ab", "", "cd"}},
        {"UTF-8 cut at the width", "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", 4,
         {"\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC", "\xF0\x9F\x98\x80z"}},
        {"stray bytes are a column each", "\xE9\xC3(\x80xy", 3, {"\xE9\xC3(", "\x80xy"}},
        {"a sequence cut by the line end", "a\xE2\x82\r\nb", 10, {"a\xE2\x82", "b"}},
    };
    for (const ExpandCase& c : cases) {
        std::string text = c.text;
        char* cursor = text.data();
        char line[1100];
        std::vector<std::string> got;
        // Each call moves the cursor past what it used. The limit of 10 ends the loop if the
        // cursor ever stops moving.
        while (*cursor && got.size() < 10) {
            main.ExpandLine(cursor, line, c.width);
            got.emplace_back(line);
        }
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

// After "ab" the cursor rests on the NUL at offset 2, and a further call yields an empty line
// without moving it. A step beyond would send the caller reading past the end of the text.
TEST_F(PrintTest, ExpandLineStaysOnTheTerminatingNul) {
    std::string text = "ab";
    char* cursor = text.data();
    char line[16];
    main.ExpandLine(cursor, line, 10);
    EXPECT_EQ(cursor, text.data() + 2);
    main.ExpandLine(cursor, line, 10);
    EXPECT_EQ(cursor, text.data() + 2);
    EXPECT_STREQ(line, "");
}

// ---------------------------------------------------------------- pagination

TEST_F(PrintTest, EmptyTextPrintsOneEmptyPageNamedUntitled) {
    SetText("");
    seam::PrintJob job = Print();
    // No file title has been set in this test, so the job takes the fallback name.
    EXPECT_EQ(job.name, "Untitled");
    EXPECT_EQ(job.state, seam::PrintJob::State::Ended);
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_TRUE(job.pages[0].texts.empty());
}

TEST_F(PrintTest, LinesFillingPagesExactlyPrintOneMoreEmptyPage) {
    MarginsForLines(3);
    for (int k : {1, 2}) {
        std::string text;
        for (int i = 0; i < 3 * k; ++i) text += "line " + std::to_string(i) + "\r\n";
        // Without this the extra page could be put down to a trailing line end. With k = 1 the
        // text is exactly three lines on a three-line page, and a second, empty page still
        // follows.
        text.erase(text.size() - 2);  // the last line without a line end
        SetText(text);
        seam::PrintJob job = Print();
        ASSERT_EQ(job.pages.size(), static_cast<std::size_t>(k + 1)) << k;
        for (int p = 0; p < k; ++p) EXPECT_EQ(job.pages[p].texts.size(), 3u);
        EXPECT_TRUE(job.pages[k].texts.empty());
    }
}

TEST_F(PrintTest, CopiesCollatedRepeatTheDocumentOtherwiseEachPage) {
    MarginsForLines(3);
    // Seven lines at three to a page put p1, p2 and p3 at the head of pages of 3, 3 and 1 lines,
    // so the first lines show the page order.
    SetText("p1\r\n.\r\n.\r\np2\r\n.\r\n.\r\np3");
    seam::PrintAnswer collated;
    collated.copies = 2;
    collated.collate = true;
    EXPECT_EQ(FirstLines(Print(collated)), (std::vector<std::string>{"p1", "p2", "p3", "p1", "p2", "p3"}));
    seam::PrintAnswer apart;
    apart.copies = 2;
    EXPECT_EQ(FirstLines(Print(apart)), (std::vector<std::string>{"p1", "p1", "p2", "p2", "p3", "p3"}));
}

TEST_F(PrintTest, LinesGoBetweenTheMarginsInTheCourierFontAsWritten) {
    MarginsForLines(3);
    SetText("a&b\tc\r\nsecond");
    seam::PrintJob job = Print();
    ASSERT_EQ(job.pages.size(), 1u);
    ASSERT_EQ(job.pages[0].texts.size(), 2u);
    const seam::PrintedText& first = job.pages[0].texts[0];
    const seam::PrintedText& second = job.pages[0].texts[1];
    EXPECT_EQ(first.text, "a&b c");  // no mnemonic prefix
    EXPECT_EQ(first.face, "Courier");
    // The same ten-point height that LineHeight uses, -139 at this resolution.
    EXPECT_EQ(first.height, -MulDiv(10, 1000, 72));
    int h = LineHeight();
    EXPECT_EQ(first.rect.left, 1000);
    EXPECT_EQ(first.rect.top, 1000);
    EXPECT_EQ(first.rect.right, 7500);
    EXPECT_EQ(first.rect.bottom, 1000 + h);
    EXPECT_EQ(second.rect.top, 1000 + h);
}

TEST_F(PrintTest, MarginsInBothUnitsUseTheHorizontalResolution) {
    struct Case {
        DWORD unit;
        RECT margins;
    };
    // Both rows describe the same margins of 1, 0.5, 0.25 and 2 inches, since 2540 hundredths of a
    // millimetre make one inch. The same results are therefore expected for both units.
    const Case cases[] = {
        {PSD_INTHOUSANDTHSOFINCHES, RECT{1000, 500, 250, 2000}},
        {PSD_INHUNDREDTHSOFMILLIMETERS, RECT{2540, 1270, 635, 5080}},
    };
    SetText("x");
    main.EnsurePrintSetup();
    for (const Case& c : cases) {
        main.pageSetup.Flags = c.unit | PSD_MARGINS;
        main.pageSetup.rtMargin = c.margins;
        seam::PrintAnswer a;
        a.device.dpi = 600;
        a.device.dpiY = 300;
        a.device.paperWidth = 5100;
        a.device.paperHeight = 3300;
        a.device.offsetX = 7;  // the DC's own coordinates: offsets are not added
        // Scripted directly because Print would take 600 dpi and a width of 5100 for the default
        // and swap the device.
        seam::ScriptPrintDialog(a);
        SendMessageA(main.hwnd, WM_COMMAND, 11848, 0);
        seam::PrintJob job = seam::PrintJobs().back();
        ASSERT_EQ(job.pages.size(), 1u);
        ASSERT_EQ(job.pages[0].texts.size(), 1u);
        RECT r = job.pages[0].texts[0].rect;
        EXPECT_EQ(r.left, 600) << c.unit;
        // Half an inch at the horizontal 600 dpi is 300 dots; the vertical 300 dpi would have
        // given 150.
        EXPECT_EQ(r.top, 300) << c.unit;
        EXPECT_EQ(r.right, 5100 - 150) << c.unit;
        // Ten points at 300 dpi round to 42 dots, where the horizontal 600 dpi would have given
        // 83.
        EXPECT_EQ(job.pages[0].texts[0].height, -MulDiv(10, 300, 72)) << "sized by the vertical resolution";
    }
}

TEST_F(PrintTest, SelectionStartsMidLineAndEndsAtItsEnd) {
    SetText("hello world\r\nsecond line");
    // Offset 6 is the "w" of "world". The CR LF takes offsets 11 and 12, so "second" starts at 13
    // and an end at 16 keeps "sec".
    SendMessageA(main.editBox.hwnd, EM_SETSEL, 6, 16);
    seam::PrintAnswer a;
    a.selection = true;
    EXPECT_EQ(Lines(Print(a)), (std::vector<std::string>{"world", "sec"}));
    EXPECT_EQ(main.textCache, nullptr) << "the cut cache is dropped";

    // With the selection chosen but empty, one empty page is printed and not the whole text.
    SendMessageA(main.editBox.hwnd, EM_SETSEL, 3, 3);
    seam::PrintJob empty = Print(a);
    ASSERT_EQ(empty.pages.size(), 1u);
    EXPECT_TRUE(empty.pages[0].texts.empty());
}

TEST_F(PrintTest, LinesAreCutAt255Characters) {
    // Called only for its side effect of setting lineWidth.
    LineHeight();
    ASSERT_GT(lineWidth, 0);
    main.EnsurePrintSetup();
    main.pageSetup.Flags = PSD_INTHOUSANDTHSOFINCHES | PSD_MARGINS;
    main.pageSetup.rtMargin = RECT{0, 0, 0, 0};
    SetText(std::string(300, 'x'));
    seam::PrintAnswer a;
    a.device = Device();
    // The paper is 300 average characters wide and has no margins, so the width does not cut the
    // line. Only the limit of 255 does, which leaves 300 - 255 = 45 characters for the second
    // line.
    a.device.paperWidth = 300 * lineWidth;
    EXPECT_EQ(Lines(Print(a)), (std::vector<std::string>{std::string(255, 'x'), std::string(45, 'x')}));
}

TEST_F(PrintTest, JobIsNamedAfterTheFile) {
    std::strcpy(main.fileTitle, "notes.txt");
    SetText("x");
    EXPECT_EQ(Print().name, "notes.txt");
}

// ---------------------------------------------------------------- failures

TEST_F(PrintTest, EachFailingStepHasItsMessage) {
    struct Case {
        const char* message;
        void (*fail)(seam::PrinterSpec&);
        seam::PrintJob::State state;  // once the DC is gone
        std::size_t pages;
    };
    // Four lines at three to a page make two pages. A StartPage failure on page 2 leaves one page,
    // an EndPage failure on page 1 leaves the page already begun, and an EndDoc failure comes
    // after both. A width of 2000 less two margins of 1000 leaves no room for text, which is
    // reported once the first page has started.
    const Case cases[] = {
        {"StartDoc() Failed", [](seam::PrinterSpec& d) { d.failStartDoc = true; }, seam::PrintJob::State::Open, 0},
        {"StartPage()", [](seam::PrinterSpec& d) { d.failStartPage = 2; }, seam::PrintJob::State::Abandoned, 1},
        {"EndPage()", [](seam::PrinterSpec& d) { d.failEndPage = 1; }, seam::PrintJob::State::Abandoned, 1},
        {"EndDoc()", [](seam::PrinterSpec& d) { d.failEndDoc = true; }, seam::PrintJob::State::Ended, 2},
        {"Margins too large!", [](seam::PrinterSpec& d) { d.paperWidth = 2000; }, seam::PrintJob::State::Abandoned, 1},
    };
    MarginsForLines(3);
    SetText("1\r\n2\r\n3\r\n4");
    for (const Case& c : cases) {
        // The checks below expect exactly one message box, and at most one job, in each pass, so
        // the records of the previous case have to go.
        seam::ClearScripts();
        seam::PrintAnswer a;
        a.device = Device();
        c.fail(a.device);
        seam::ScriptMessageBox(IDOK);
        Print(a);
        auto boxes = seam::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), 1u) << c.message;
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, "Quillet");
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR | MB_OK));
        auto jobs = seam::PrintJobs();
        // A failed StartDoc records no job, so the state given in that row is not looked at.
        if (c.pages == 0) {
            EXPECT_TRUE(jobs.empty()) << c.message;
            continue;
        }
        ASSERT_EQ(jobs.size(), 1u) << c.message;
        EXPECT_EQ(jobs[0].state, c.state) << c.message;
        EXPECT_EQ(jobs[0].pages.size(), c.pages) << c.message;
        if (std::string(c.message) == "Margins too large!") {
            EXPECT_TRUE(jobs[0].pages[0].texts.empty());
        }
        EXPECT_EQ(main.textCache, nullptr) << c.message;
    }
}

// ---------------------------------------------------------------- dialog state

TEST_F(PrintTest, CancelPrintsNothingAndKeepsTheCache) {
    SetText("kept");
    // Fills the cache first, so that the unchanged pointer at the end shows that Cancel neither
    // dropped it nor fetched the text again.
    main.FetchText();
    char* cache = main.textCache;
    seam::ScriptPrintDialogCancel();
    SendMessageA(main.hwnd, WM_COMMAND, 11848, 0);
    EXPECT_TRUE(seam::PrintJobs().empty());
    EXPECT_TRUE(seam::MessageBoxCalls().empty());
    EXPECT_EQ(main.textCache, cache);
}

TEST_F(PrintTest, FirstUseTakesTheDefaultPrinterAndMargins) {
    EXPECT_FALSE(main.printSetupReady);
    SetText("x");
    Print();
    EXPECT_TRUE(main.printSetupReady);
    EXPECT_NE(main.hDevMode, nullptr);
    EXPECT_NE(main.hDevNames, nullptr);
    bool inches = main.pageSetup.Flags == (PSD_INTHOUSANDTHSOFINCHES | PSD_MARGINS);
    bool mm = main.pageSetup.Flags == (PSD_INHUNDREDTHSOFMILLIMETERS | PSD_MARGINS);
    ASSERT_TRUE(inches || mm) << main.pageSetup.Flags;
    // The setup may be in either unit, and the expected margin follows it: 1000 is one inch, 2500
    // is 25 millimetres.
    LONG m = inches ? 1000 : 2500;
    EXPECT_EQ(main.pageSetup.rtMargin.left, m);
    EXPECT_EQ(main.pageSetup.rtMargin.bottom, m);
    auto calls = seam::PrintingDialogCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, seam::PrintingDialogCall::Kind::Print);
    EXPECT_EQ(calls[0].flags, static_cast<DWORD>(PD_RETURNDC | PD_NOPAGENUMS));
    EXPECT_EQ(calls[0].copies, 1);
    EXPECT_EQ(calls[0].printer, "") << "the tests see no print server: a PDF file";
}

TEST_F(PrintTest, ChoicesCarryFromOneDialogToTheNext) {
    SetText("x");
    seam::PrintAnswer a;
    a.selection = true;
    a.collate = true;
    a.copies = 2;
    a.printer = "lab";
    Print(a);
    seam::ScriptPageSetup(RECT{500, 600, 700, 800}, std::string("office"));
    SendMessageA(main.hwnd, WM_COMMAND, 11847, 0);
    Print();
    // The records show what each dialog was opened with, not what it answered. The page setup
    // opens with the first print's printer. The second print opens with the printer chosen in page
    // setup, and with the selection, collation and two copies from the first print.
    auto calls = seam::PrintingDialogCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].kind, seam::PrintingDialogCall::Kind::PageSetup);
    EXPECT_EQ(calls[1].printer, "lab");
    EXPECT_EQ(calls[2].printer, "office");
    EXPECT_EQ(calls[2].flags, static_cast<DWORD>(PD_RETURNDC | PD_NOPAGENUMS | PD_SELECTION | PD_COLLATE));
    EXPECT_EQ(calls[2].copies, 2);
    EXPECT_EQ(main.pageSetup.rtMargin.left, 500);
    EXPECT_EQ(main.pageSetup.rtMargin.bottom, 800);

    seam::ScriptPageSetupCancel();
    SendMessageA(main.hwnd, WM_COMMAND, 11847, 0);
    EXPECT_EQ(main.pageSetup.rtMargin.top, 600) << "Cancel keeps the margins";
}

}  // namespace
