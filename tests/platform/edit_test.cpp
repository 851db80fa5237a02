// The EDIT control driven as a person and as its parent would drive it.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "edit_probe.h"
#include "user/menu.h"

namespace {

// Drives a real EDIT control through keys, mouse, messages, clipboard and menus, and compares its
// text, selection, caret, scroll ranges and pixels with tables, a plain string model or a second
// control laid out from nothing. The fixture builds a parent, a font and the control; ParentProc
// gathers the control's notification codes in the list returned here, which Make empties so that a
// test counts from zero. Tests about pauses switch the seam clock to virtual time and back. The
// later incremental tests pump pending paints, edit, pump again, and compare what is shown with a
// forced repaint and a newly made control.
std::vector<WORD>& Notifications() {
    static std::vector<WORD> codes;
    return codes;
}

// The id in the low word must be 1, the id Make gives its control, and the high word is then the
// notification code. The comparison controls are created with a null menu handle, so their id is 0
// and their notifications stay out of the list. Recorded messages still go on to DefWindowProcA
// like the rest.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && LOWORD(wParam) == 1) Notifications().push_back(HIWORD(wParam));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// googletest builds a new fixture object for each test, so `edit` is null when SetUp calls Make,
// and each test begins with an empty, wrapping, focused control. Tests that need other text or no
// wrapping call Make again.
class EditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window class lasts for the process while SetUp runs once per test. Registering the
        // same name a second time would fail, so the flag limits it to the first test.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = ParentProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "EditTestParent";
            RegisterClassA(&wc);
            registered = true;
        }
        parent = CreateWindowExA(0, "EditTestParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        LOGFONTA lf{};
        // A negative height asks for a character height of 13 pixels, where a positive one would
        // mean the whole cell. Row heights are therefore measured from the font by LineHeight and
        // not taken to be 13.
        lf.lfHeight = -13;
        lstrcpynA(lf.lfFaceName, "Courier", LF_FACESIZE);
        font = CreateFontIndirectA(&lf);
        Make(true);
    }
    void TearDown() override {
        seam::Reset();
        // Deletes whatever `font` holds at this moment. A test that puts another font in the
        // member has to put the first one back before it ends, or its own font would be deleted
        // twice and the first one kept.
        DeleteObject(font);
        // The list is a function-local static and outlives the fixture object, so codes from one
        // test would otherwise still be there when the next begins.
        Notifications().clear();
    }

    // A multi-line edit control filling 400 by 200 pixels of the parent.
    void Make(bool wrap, const char* text = "") {
        // Make may be called many times in one test; each call replaces the control, so a handle
        // copied from `edit` earlier is dead afterwards. A test that destroys the control itself
        // must set `edit` to null, as this line would destroy it again.
        if (edit) DestroyWindow(edit);
        // The horizontal scroll bar style is what decides wrapping: with it a line stays one row
        // however long it is, without it rows break at the client width. ES_NOHIDESEL keeps the
        // selection drawn when the focus is elsewhere, so pixels do not depend on the focus in
        // that respect.
        DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_NOHIDESEL | (wrap ? 0 : WS_HSCROLL);
        // For a child window the menu argument carries the control id; 1 is what ParentProc looks
        // for.
        edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", style, 10, 10, 400, 200, parent,
                               reinterpret_cast<HMENU>(1), GetModuleHandleA(nullptr), nullptr);
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        SetText(text);
        // GetCaretPos reports the caret of the focused window, so without the focus CaretCell
        // would have nothing of this control to read.
        SetFocus(edit);
        seam::PumpUntilIdle();
        // Comes last because giving the text and the focus and pumping the queue may themselves
        // notify the parent. From here Changes counts what the test does.
        Notifications().clear();
    }

    // Sets up the starting text of a case. The tests below hold it to two rules: it adds no
    // EN_CHANGE to the count, and it drops the undo history, so cases in a loop do not see each
    // other's steps.
    void SetText(const std::string& text) { SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }
    std::string Text() { return EditText(edit); }
    std::pair<DWORD, DWORD> Sel() { return EditSelection(edit); }
    // The pair goes to the control as it is, negative values included: (0, -1) selects everything
    // and a first value of -1 removes the selection. `b` may be smaller than `a`; Sel then still
    // reports the lower offset first.
    void SetSel(int a, int b) { SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(a), b); }
    // Counts since the list was last cleared, so the expected numbers within one test add up: two
    // typed letters and then a cut give 3, not 1. Other codes, such as EN_MAXTEXT, are passed
    // over.
    int Changes() {
        int n = 0;
        for (WORD c : Notifications()) n += c == EN_CHANGE;
        return n;
    }

    // The row and pixel column the caret shows at.
    POINT CaretCell() {
        POINT p{};
        GetCaretPos(&p);
        // y is divided down to a row counted from the top of the visible area, not of the text,
        // while x stays in pixels. With rows 15 pixels high a caret at y 30 is in row 2; adding
        // TopRow gives the row in the text.
        return POINT{p.x, p.y / LineHeight()};
    }
    // Measures the fixture's `font`, not the font the control really holds, so the two must be the
    // same. That is why tests with another font assign the member before calling Make. The old
    // object is selected back before the device context is released.
    int LineHeight() {
        TEXTMETRICA tm{};
        HDC dc = GetDC(edit);
        HGDIOBJ old = SelectObject(dc, font);
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(edit, dc);
        return tm.tmHeight;
    }
    // Rows here are rows as wrapped on the screen, not lines of the text. A row past the last one
    // makes the message answer -1, which as a DWORD becomes 4294967295.
    DWORD RowStart(int row) { return static_cast<DWORD>(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(row), 0)); }
    int TopRow() {
        // The first two members are the structure's size and the mask of what to fetch; the call
        // needs both set. The vertical bar counts in rows, so nPos is the number of the row shown
        // at the top.
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
        GetScrollInfo(edit, SB_VERT, &si);
        return si.nPos;
    }
    void Undo() { seam::Press('Z', seam::Control); }
    std::string ClipboardText() {
        std::string text;
        if (!OpenClipboard(parent)) return "(not opened)";
        if (HANDLE block = GetClipboardData(CF_TEXT)) {
            // The block belongs to the clipboard, so its text is copied out while the clipboard is
            // open, and the block is unlocked but not freed. An empty result means no text was
            // there; "(not opened)" marks the other failure.
            text = static_cast<const char*>(GlobalLock(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return text;
    }

    HWND parent = nullptr;
    HWND edit = nullptr;
    HFONT font = nullptr;
};

// Runs `look` once the menu loop has opened a popup (a thread timer fires
// inside that loop), then lets the loop take what `look` queued.
void WhenMenuOpen(const std::function<void(HMENU)>& look) {
    // The timer procedure is a lambda without captures, since it has to convert to a plain
    // function pointer; the static is how it reaches `look`. It holds a pointer to the caller's
    // object, which lives until this function returns. Whatever opens the menu must be queued
    // before the call, because the pumping below is what delivers it.
    static const std::function<void(HMENU)>* pending = nullptr;
    pending = &look;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        HMENU open = wm::OpenPopupMenu();
        if (!open || !pending) return;
        const std::function<void(HMENU)>* run = pending;
        // Cleared before the call, so a timer tick that arrives while `look` runs finds nothing
        // pending and does not run it a second time.
        pending = nullptr;
        (*run)(open);
    });
    // Waits for both things: `look` has run, and the popup is gone again. `look` must therefore
    // queue a key that closes the menu, such as Escape or an item's letter; otherwise this runs
    // out after 2000 milliseconds and the test fails.
    ASSERT_TRUE(seam::PumpUntil([] { return pending == nullptr && !wm::OpenPopupMenu(); }, 2000))
        << "the menu did not open and close";
    KillTimer(nullptr, timer);
}

struct KeyCase {
    const char* name;
    const char* start;
    // The selection before the key. Two equal offsets mean a bare caret.
    int selA, selB;
    int vk;
    int modifiers;
    const char* text;
    // The selection expected afterwards, lower offset first as EM_GETSEL gives it, so a row of the
    // table cannot tell which end the caret is on.
    DWORD endA, endB;
};

// Each key as the desktop sends it (seam::Press fills in its real text:
// Delete 0x7F, Backspace and Ctrl+Backspace 0x08, arrows none), mostly with
// the caret inside the text.
TEST_F(EditTest, KeyboardOperations) {
    // The rows pin down several rules. A CR LF counts as one unit: Backspace at 3 in "a\r\nb"
    // removes both bytes and leaves the caret at 1. Enter copies the line end the text already
    // uses, and puts in "\n" when there is none. Ctrl+Backspace at 10 removes "beta" and leaves
    // two spaces, while Ctrl+Delete at 6 takes the space after the word too. Down keeps the
    // column: offset 2 in "abc" goes to 7, since "de" starts at 5. The last rows are Ctrl
    // combinations that must leave the text alone.
    const int shift = seam::Shift, ctrl = seam::Control;
    // name                start                sel      key         modifiers  result                sel after
    const KeyCase cases[] = {
        {"type",              "ac",                1, 1,   'B',        0,         "abc",                2, 2},
        {"over selection",    "abcd",              1, 3,   'X',        0,         "axd",                2, 2},
        {"backspace",         "abc",               2, 2,   VK_BACK,    0,         "ac",                 1, 1},
        {"backspace CRLF",    "a\r\nb",            3, 3,   VK_BACK,    0,         "ab",                 1, 1},
        {"backspace sel",     "alpha beta",        6, 8,   VK_BACK,    0,         "alpha ta",           6, 6},
        {"ctrl backspace",    "alpha beta gamma",  10, 10, VK_BACK,    ctrl,      "alpha  gamma",       6, 6},
        {"delete mid",        "alpha beta gamma",  6, 6,   VK_DELETE,  0,         "alpha eta gamma",    6, 6},
        {"delete at 0",       "abc",               0, 0,   VK_DELETE,  0,         "bc",                 0, 0},
        {"delete CRLF",       "a\r\nb",            1, 1,   VK_DELETE,  0,         "ab",                 1, 1},
        {"delete at end",     "abc",               3, 3,   VK_DELETE,  0,         "abc",                3, 3},
        {"delete selection",  "alpha beta gamma",  6, 10,  VK_DELETE,  0,         "alpha  gamma",       6, 6},
        {"ctrl delete",       "alpha beta gamma",  6, 6,   VK_DELETE,  ctrl,      "alpha gamma",        6, 6},
        {"shift del cuts",    "alpha beta gamma",  6, 10,  VK_DELETE,  shift,     "alpha  gamma",       6, 6},
        {"enter CRLF",        "x\r\ny",            1, 1,   VK_RETURN,  0,         "x\r\n\r\ny",         3, 3},
        {"enter LF",          "x\ny",              1, 1,   VK_RETURN,  0,         "x\n\ny",             2, 2},
        {"enter CR",          "x\ry",              1, 1,   VK_RETURN,  0,         "x\r\ry",             2, 2},
        {"enter none",        "xy",                1, 1,   VK_RETURN,  0,         "x\ny",               2, 2},
        {"tab",               "ab",                1, 1,   VK_TAB,     0,         "a\tb",               2, 2},
        {"right CRLF",        "a\r\nb",            1, 1,   VK_RIGHT,   0,         "a\r\nb",             3, 3},
        {"left CRLF",         "a\r\nb",            3, 3,   VK_LEFT,    0,         "a\r\nb",             1, 1},
        {"shift right",       "abc",               1, 1,   VK_RIGHT,   shift,     "abc",                1, 2},
        {"left collapses",    "abcd",              1, 3,   VK_LEFT,    0,         "abcd",               1, 1},
        {"ctrl right",        "one two",           1, 1,   VK_RIGHT,   ctrl,      "one two",            4, 4},
        {"ctrl left",         "one two",           7, 7,   VK_LEFT,    ctrl,      "one two",            4, 4},
        {"home",              "ab\r\ncd",          5, 5,   VK_HOME,    0,         "ab\r\ncd",           4, 4},
        {"end",               "ab\r\ncd",          1, 1,   VK_END,     0,         "ab\r\ncd",           2, 2},
        {"shift end",         "ab\r\ncd",          1, 1,   VK_END,     shift,     "ab\r\ncd",           1, 2},
        {"ctrl end",          "ab\r\ncd",          1, 1,   VK_END,     ctrl,      "ab\r\ncd",           6, 6},
        {"ctrl home",         "ab\r\ncd",          5, 5,   VK_HOME,    ctrl,      "ab\r\ncd",           0, 0},
        {"down",              "abc\r\nde",         2, 2,   VK_DOWN,    0,         "abc\r\nde",          7, 7},
        {"up",                "abc\r\ndef",        6, 6,   VK_UP,      0,         "abc\r\ndef",         1, 1},
        {"function key",      "abc",               1, 1,   VK_F5,      0,         "abc",                1, 1},
        {"select all",        "abc",               1, 1,   'A',        ctrl,      "abc",                0, 3},
        {"ctrl return",       "ab",                1, 1,   VK_RETURN,  ctrl,      "ab",                 1, 1},
        {"ctrl j",            "ab",                1, 1,   'J',        ctrl,      "ab",                 1, 1},
        {"ctrl tab",          "ab",                1, 1,   VK_TAB,     ctrl,      "ab",                 1, 1},
        {"ctrl =",            "ab",                1, 1,   VK_OEM_PLUS, ctrl,     "ab",                 1, 1},
        {"ctrl .",            "ab",                1, 1,   VK_OEM_PERIOD, ctrl,   "ab",                 1, 1},
        {"ctrl 1",            "ab",                1, 1,   '1',        ctrl,      "ab",                 1, 1},
    };
    // Text and selection are set anew for each row, so the rows are independent and may be
    // reordered or added to freely. The clipboard is not reset between them; the row that cuts
    // leaves its text there.
    for (const KeyCase& c : cases) {
        SetText(c.start);
        SetSel(c.selA, c.selB);
        seam::Press(c.vk, c.modifiers);
        EXPECT_EQ(Text(), c.text) << c.name;
        EXPECT_EQ(Sel(), std::make_pair(c.endA, c.endB)) << c.name;
    }
}

TEST_F(EditTest, SelectionByMouse) {
    SetText("alpha beta gamma\r\nsecond line");
    TEXTMETRICA tm{};
    HDC dc = GetDC(edit);
    SelectObject(dc, font);
    GetTextMetricsA(dc, &tm);
    ReleaseDC(edit, dc);
    int w = tm.tmAveCharWidth, h = tm.tmHeight;
    // Aims one pixel into a column's cell and at the middle of a row, so the nearest caret place
    // is that column's left edge and the row is beyond doubt. The 2 is the text's left margin:
    // with 8-pixel characters, column 4 is at x 35. It works with a single width because the font
    // is fixed-pitch.
    auto at = [&](int column, int row) { return seam::ClientPoint(edit, 2 + column * w + 1, row * h + h / 2); };

    seam::Click(at(6, 0));
    EXPECT_EQ(Sel(), std::make_pair(DWORD{6}, DWORD{6})) << "a click puts the caret";
    seam::MouseDown(at(2, 0), seam::Left);
    seam::MouseMove(at(4, 1), seam::Left);
    seam::MouseUp(at(4, 1), seam::Left);
    // The first line has 16 bytes and its CR LF two more, so the second line starts at 18 and its
    // column 4 is offset 22.
    EXPECT_EQ(Sel(), std::make_pair(DWORD{2}, DWORD{22})) << "a drag selects across lines";
    seam::Click(at(1, 0));
    seam::Click(at(8, 0), seam::Left, seam::Shift);
    EXPECT_EQ(Sel(), std::make_pair(DWORD{1}, DWORD{8})) << "shift+click extends";

    // Whether two clicks make a double click depends on the time between them. On the virtual
    // clock that is exactly 40 milliseconds, however slow the machine is. Column 12 lies inside
    // "gamma", which spans 11 to 16.
    seam::UseVirtualClock(true);
    seam::Click(at(12, 0));
    seam::AdvanceClock(40);
    seam::Click(at(12, 0));
    seam::UseVirtualClock(false);
    EXPECT_EQ(Sel(), std::make_pair(DWORD{11}, DWORD{16})) << "a double click selects the word";
}

TEST_F(EditTest, WrapsOnlyWithoutAHorizontalScrollBar) {
    std::string line(200, 'x');
    // A run of 200 letters without a space has no word break to use, so the rows have to break
    // inside it.
    Make(true, line.c_str());
    int wrappedLines = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(wrappedLines, 3);
    // Words move whole to the next line.
    Make(true, "");
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
    SetText(words);
    // Starts at row 1 because row 0 has no byte before it. The byte before each later row has to
    // be a space: the space that ends a word stays on the upper row and the next word starts the
    // lower one.
    for (int row = 1; row < SendMessageA(edit, EM_GETLINECOUNT, 0, 0); ++row) {
        auto start = static_cast<std::size_t>(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(row), 0));
        EXPECT_EQ(words[start - 1], ' ') << "row " << row << " starts inside a word";
    }
    Make(false, line.c_str());
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 1);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    // The selection is put at the end of the line first, because EM_SCROLLCARET brings the caret
    // into view and the caret is what must be far to the right.
    SetSel(200, 200);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    ASSERT_TRUE(GetScrollInfo(edit, SB_HORZ, &si));
    EXPECT_GT(si.nPos, 0) << "the text scrolled sideways to the caret";
}

// At a wrapped row's end one offset is two places: End and a click past
// the row's end keep the caret at the end of its row.
TEST_F(EditTest, EndAndClicksPastAWrappedRowStayOnIt) {
    Make(true, "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau");
    ASSERT_GE(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 3);
    // `row1` is both the end of the first row and the start of the second. Sel gives the same
    // number for the two places, so the checks below need CaretCell to tell which row the caret
    // shows on.
    const DWORD row1 = RowStart(1), row2 = RowStart(2);
    SetSel(3, 3);
    seam::Press(VK_END);
    EXPECT_EQ(Sel(), std::make_pair(row1, row1)) << "after the row's trailing space";
    POINT end = CaretCell();
    EXPECT_EQ(end.y, 0) << "shown at the end of the first row";
    EXPECT_GT(end.x, 0);
    seam::Press(VK_END);
    EXPECT_EQ(Sel(), std::make_pair(row1, row1)) << "End again stays";
    EXPECT_EQ(CaretCell().y, 0);
    // Home works on the row the caret is shown on. Had the control taken the caret to be at the
    // start of the second row, it would already be home and nothing would be selected.
    seam::Press(VK_HOME, seam::Shift);
    EXPECT_EQ(Sel(), std::make_pair(DWORD{0}, row1)) << "Shift+Home from there selects the first row";
    // Collapses the selection and puts the caret back at the end of the first row, so that Down
    // starts from there. The rows differ in width, so the place it reaches is checked as a range
    // within the second row.
    seam::Press(VK_END);
    seam::Press(VK_DOWN);
    EXPECT_GT(Sel().first, row1) << "down from a row's end keeps to its column";
    EXPECT_LE(Sel().first, row2);
    EXPECT_EQ(CaretCell().y, 1);

    RECT client;
    GetClientRect(edit, &client);
    int h = LineHeight();
    // Two pixels inside the right edge is past the last letter of the row but still in the client
    // area. The click below at x 1 on the second row must give the same offset with the caret one
    // row lower.
    seam::Click(seam::ClientPoint(edit, client.right - 2, h / 2));
    EXPECT_EQ(Sel(), std::make_pair(row1, row1)) << "a click past the first row's end";
    EXPECT_EQ(CaretCell().x, end.x) << "puts the caret where End does";
    EXPECT_EQ(CaretCell().y, end.y);
    seam::Click(seam::ClientPoint(edit, 1, h + h / 2));
    EXPECT_EQ(Sel(), std::make_pair(row1, row1)) << "a click at the second row's start";
    EXPECT_EQ(CaretCell().y, 1);
}

TEST_F(EditTest, PageUpAndDownScrollAPageWithTheCaret) {
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\r\n";
    Make(true, lines.c_str());
    RECT client;
    GetClientRect(edit, &client);
    // The division drops a partly visible last row, so a page is the number of whole rows that
    // fit. The 100 lines end in a line end, which adds an empty last row.
    const int page = client.bottom / LineHeight();
    ASSERT_GT(page, 3);
    // Row 2 and column 1, not the very start, so that the test sees both the row on the screen and
    // the column being kept. After one page down the top row is `page` and the caret is in row 2 +
    // `page`.
    SetSel(static_cast<int>(RowStart(2)) + 1, static_cast<int>(RowStart(2)) + 1);
    seam::Press(VK_NEXT);
    EXPECT_EQ(TopRow(), page);
    EXPECT_EQ(Sel().first, RowStart(2 + page) + 1) << "the caret went a page down";
    EXPECT_EQ(CaretCell().y, 2) << "on the same row of the screen";
    seam::Press(VK_NEXT, seam::Shift);
    EXPECT_EQ(TopRow(), 2 * page);
    EXPECT_EQ(Sel(), std::make_pair(RowStart(2 + page) + 1, RowStart(2 + 2 * page) + 1)) << "Shift extends by a page";
    // The first press also gives up the selection, moving from its caret end in row 2 + 2 * page.
    // Two pages up from there is row 2, with row 0 at the top again.
    seam::Press(VK_PRIOR);
    seam::Press(VK_PRIOR);
    EXPECT_EQ(TopRow(), 0);
    EXPECT_EQ(Sel().first, RowStart(2) + 1);
    // From the very end another page down has nowhere to go: the offset must stay at the text's
    // length and the caret's row must still lie within the page.
    seam::Press(VK_END, seam::Control);
    seam::Press(VK_NEXT);
    EXPECT_EQ(Sel().first, static_cast<DWORD>(lines.size())) << "at the end it stays";
    EXPECT_GE(CaretCell().y, 0);
    EXPECT_LT(CaretCell().y, page) << "and is on the screen";
}

TEST_F(EditTest, SetSelAndGetSel) {
    SetText("0123456789");
    struct Case {
        int a, b;
        DWORD ea, eb;
    };
    // In order: a plain range, one given backwards and reported in order, -1 for the end of the
    // text, a bare caret, and an end past the text, where 99 is cut to the length 10.
    const Case cases[] = {{2, 5, 2, 5}, {5, 2, 2, 5}, {0, -1, 0, 10}, {3, 3, 3, 3}, {8, 99, 8, 10}};
    for (const Case& c : cases) {
        SetSel(c.a, c.b);
        EXPECT_EQ(Sel(), std::make_pair(c.ea, c.eb)) << c.a << "," << c.b;
    }
    SetSel(4, 6);
    SetSel(-1, 0);
    auto [a, b] = Sel();
    EXPECT_EQ(a, b) << "-1 removes the selection";
    SetText("ab\r\ncd");
    // Offset 3 lies between the CR and the LF of "ab\r\ncd". The control moves the caret back to
    // 2, before the pair, so no later edit can split it.
    SetSel(3, 3);
    EXPECT_EQ(Sel().first, 2u) << "never inside a CR LF";
}

TEST_F(EditTest, ChangeNotificationsFollowEveryChangeButSetText) {
    SetText("replaced");
    EXPECT_EQ(Changes(), 0);
    seam::Type("ab");
    EXPECT_EQ(Changes(), 2);
    // Selects one letter so that the cut has something to take. The paste that follows relies on
    // that letter being on the clipboard; with nothing to paste the count would not rise.
    SetSel(0, 1);
    SendMessageA(edit, WM_CUT, 0, 0);
    EXPECT_EQ(Changes(), 3);
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Changes(), 4);
    SendMessageA(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(Changes(), 5);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("z"));
    EXPECT_EQ(Changes(), 6);
    SetSel(0, 0);
    seam::Key(VK_LEFT);
    EXPECT_EQ(Changes(), 6) << "moving the caret changes nothing";
}

TEST_F(EditTest, UndoStepsAndRedo) {
    EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0));
    seam::Type("one");
    seam::Key(VK_SPACE, " ");
    seam::Type("two");
    EXPECT_TRUE(SendMessageA(edit, EM_CANUNDO, 0, 0));
    // The words and the space before this form a single step, so after the X is undone one more
    // undo empties the text.
    SetSel(0, 0);  // a caret jump ends the typing step
    seam::Type("X");
    EXPECT_EQ(Text(), "Xone two");
    SendMessageA(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(), "one two");
    SendMessageA(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(), "");
    // Sent with the control character that Ctrl+Y produces, 0x19, which must work as redo and not
    // end up in the text.
    seam::Key('Y', "\x19", seam::Control);  // redo
    EXPECT_EQ(Text(), "one two");
    // Setting the whole text is a new beginning and not an edit: what could be undone before it
    // belongs to text that is gone.
    SetText("fresh");
    EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0)) << "new text starts without undo";
}

// What one Ctrl+Z takes back after two runs of three keys with something
// between them: one step when nothing ended the run, else the second run.
TEST_F(EditTest, RunsOfKeysUndoAsOneStepUntilAPauseAMoveFocusLossOrASave) {
    // Runs are told apart by the time between keys, so real time would make the result depend on
    // the machine's speed.
    seam::UseVirtualClock(true);
    struct Run {
        const char* name;
        int caret;
        // The index matters to the typing run, which sends x, y and z in turn; the other two
        // repeat one key and ignore it.
        std::function<void(int)> key;  // the i-th key of a run
        const char* afterFirst;        // of "alpha beta gamma"
        const char* afterBoth;
    };
    // Backspace from 10 first removes "eta" and then "b", the space and "a", which leaves "alph
    // gamma". Delete from 6 first removes "bet" and then "a", the space and "g", which leaves
    // "alpha amma". The text after both runs is checked before the undo, so a wrong edit is not
    // mistaken for a wrong undo.
    const Run runs[] = {
        {"typing",     10, [](int i) { seam::Type(std::string(1, "xyz"[i])); }, "alpha betaxyz gamma", "alpha betaxyzxyz gamma"},
        {"backspaces", 10, [](int) { seam::Press(VK_BACK); },                   "alpha b gamma",       "alph gamma"},
        {"deletes",    6,  [](int) { seam::Press(VK_DELETE); },                 "alpha a gamma",       "alpha amma"},
    };
    struct Between {
        const char* name;
        std::function<void()> action;
        bool ends;  // the run
    };
    // The clock also moves 100 milliseconds after each key, so the short wait makes a gap of 500
    // and the pause one of 1600. The move returns the caret to where it was, yet must end the run.
    // Reading the text must not end it, while clearing the modified flag, as a save does, must.
    const Between betweens[] = {
        {"nothing",      [] {},                                                false},
        {"a short wait", [] { seam::AdvanceClock(400); },                       false},
        {"a pause",      [] { seam::AdvanceClock(1500); },                      true},
        {"a move",       [] { seam::Press(VK_LEFT); seam::Press(VK_RIGHT); },   true},
        {"focus lost",   [this] { SetFocus(parent); SetFocus(edit); },          true},
        {"a read",       [this] { Text(); },                                    false},
        {"saved",        [this] { SendMessageA(edit, EM_SETMODIFY, FALSE, 0); }, true},
    };
    for (const Run& run : runs) {
        for (const Between& between : betweens) {
            SetText("alpha beta gamma");
            SetSel(run.caret, run.caret);
            for (int i = 0; i < 3; ++i) run.key(i), seam::AdvanceClock(100);
            between.action();
            for (int i = 0; i < 3; ++i) run.key(i), seam::AdvanceClock(100);
            ASSERT_EQ(Text(), run.afterBoth) << run.name << ", " << between.name;
            Undo();
            // One undo is the whole test: if the run went on across the action, the starting text
            // comes back at once, otherwise just the second run goes.
            EXPECT_EQ(Text(), between.ends ? run.afterFirst : "alpha beta gamma") << run.name << ", " << between.name;
        }
    }
    seam::UseVirtualClock(false);
}

// Enough single keys to have used up any count of steps still undo, one run each.
TEST_F(EditTest, FourHundredBackspacesAndUndosRestoreAll) {
    seam::UseVirtualClock(true);
    std::string text(400, 'q');
    SetText(text);
    SetSel(400, 400);
    for (int i = 0; i < 400; ++i) {
        seam::Press(VK_BACK);
        seam::AdvanceClock(1100);  // each its own step
    }
    EXPECT_EQ(Text(), "");
    // Undoes as many times as there were keys. The text comes back in full only if the oldest
    // steps are still held.
    for (int i = 0; i < 400; ++i) Undo();
    EXPECT_EQ(Text(), text);
    seam::UseVirtualClock(false);
}

TEST_F(EditTest, TypingAndPastingStopAtTheLimit) {
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    // The bell counter runs on through the process, so the checks use the difference from this
    // value and not a fixed number.
    int beeps = seam::Beeps();
    seam::Type("abcde");
    EXPECT_EQ(seam::Beeps(), beeps) << "no bell while there is room";
    seam::Type("fg");
    EXPECT_EQ(Text(), "abcde");
    EXPECT_EQ(seam::Beeps(), beeps + 2) << "the bell for each key the limit stopped";
    int maxText = 0;
    for (WORD c : Notifications()) maxText += c == EN_MAXTEXT;
    EXPECT_GE(maxText, 1);
    SetSel(1, 1);
    // The text is full and nothing is selected, so there is no room and none of "123" may go in.
    // It is not an error, and the text stays as it was.
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("123"));
    EXPECT_EQ(Text(), "abcde");
    SetSel(0, 2);
    // Replacing the first two letters frees two places under the limit of 5, so "12" goes in, "3"
    // is dropped and "12cde" results. The room is reckoned after the selection is taken out.
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("123"));
    EXPECT_EQ(Text(), "12cde") << "a replacement takes what room is left";
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 5);
}

TEST_F(EditTest, DefaultLimitHoldsWhatCanBeSaved) {
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 65528);
    std::string big(65528, 'q');
    SetText(big);
    // With the caret at the end of text that exactly fills the default limit, one more letter must
    // leave the length unchanged.
    SetSel(65528, 65528);
    seam::Type("z");
    EXPECT_EQ(GetWindowTextLengthA(edit), 65528);
}

namespace {

// The first open, empty and close run for a null text too, which is how a case asks for an empty
// clipboard. Without it, text from an earlier case would still enable Paste.
void PutOnClipboard(HWND owner, const char* text) {
    OpenClipboard(owner);
    EmptyClipboard();
    CloseClipboard();
    if (!text) return;
    OpenClipboard(owner);
    EmptyClipboard();
    // CF_TEXT data has to end in a null byte, hence the one extra, and the clipboard takes movable
    // memory.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::memcpy(GlobalLock(block), text, std::strlen(text) + 1);
    GlobalUnlock(block);
    // From here the clipboard owns the block, so it is neither freed nor used again. It has to be
    // unlocked before it is handed over.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// One menu entry reduced to what the test compares. The defaulted equality lets whole menus be
// compared as vectors, which checks order and number of entries as well.
struct MenuItemSeen {
    std::string text;
    bool enabled;
    bool operator==(const MenuItemSeen&) const = default;
};
// googletest finds this by the argument's type, so it has to be in the same namespace as
// MenuItemSeen. Without it a failed comparison would print raw bytes.
void PrintTo(const MenuItemSeen& item, std::ostream* out) { *out << item.text << (item.enabled ? "" : " (greyed)"); }

std::vector<MenuItemSeen> ItemsOf(HMENU menu) {
    std::vector<MenuItemSeen> items;
    // Goes by position and not by command id, since separators have no id to ask for. A separator
    // yields an empty text. Labels are cut at 63 characters by the buffer.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        items.push_back({text, !(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED)});
    }
    return items;
}

}  // namespace

TEST_F(EditTest, TheContextMenuHasTheEditCommandsGreyedByTheState) {
    struct Case {
        const char* name;
        // Applied after the text is in place; 0 and -1 select all of it.
        int selA, selB;
        bool typed;             // something to undo
        bool undone;            // and then undone: something to redo
        bool readOnly;
        const char* clipboard;  // null: empty
        // Undo, Redo, Cut, Copy, Paste, Delete, Select All
        std::array<bool, 7> enabled;
    };
    // name                    sel      typed  undone r/o    clipboard  Undo   Redo   Cut    Copy   Paste  Delete All
    const Case cases[] = {
        {"caret, empty board",  2, 2,   false, false, false, nullptr,   {false, false, false, false, false, false, true}},
        {"selection, text",     0, 3,   true,  false, false, "x",       {true,  false, true,  true,  true,  true,  true}},
        {"all selected",        0, -1,  false, false, false, "x",       {false, false, true,  true,  true,  true,  false}},
        {"read-only",           0, 3,   true,  false, true,  "x",       {false, false, false, true,  false, false, true}},
        {"undone",              0, 0,   true,  true,  false, "x",       {false, true,  false, false, true,  false, false}},
        {"undone, read-only",   0, 0,   true,  true,  true,  "x",       {false, false, false, false, false, false, false}},
    };
    // Labels in menu order, with the mnemonic mark and the key after the tab. The two empty
    // strings are separators, so there are nine entries for the seven flags of a case.
    const char* names[] = {"&Undo\tCtrl+Z", "&Redo\tCtrl+Y", "",        "Cu&t\tCtrl+X",       "&Copy\tCtrl+C",
                           "&Paste\tCtrl+V", "&Delete",       "",        "Select &All\tCtrl+A"};
    for (const Case& c : cases) {
        Make(true, "");
        if (c.typed) seam::Type("typed ");
        // For a typed case this clears the text and with it the undo step of the words typed just
        // above, so what can be undone afterwards is the typing of "some text" alone. The other
        // cases get their text here and have nothing to undo.
        SetText(c.typed ? "" : "some text");
        if (c.typed) seam::Type("some text");
        // Takes the typed text back, which leaves the control empty. That is why Select All is
        // expected greyed in the undone cases, just as when everything is selected already.
        if (c.undone) Undo();
        SetSel(c.selA, c.selB);
        // Comes after the typing and the undo, which a read-only control would refuse.
        SendMessageA(edit, EM_SETREADONLY, c.readOnly, 0);
        PutOnClipboard(parent, c.clipboard);
        std::vector<MenuItemSeen> expected;
        // `e` moves on only at entries with a label, so flags and labels stay in step across
        // separators: "Cu&t" is entry 3 but takes flag 2, and Select All is entry 8 with flag 6.
        for (int i = 0, e = 0; i < 9; ++i)
            expected.push_back({names[i], *names[i] ? c.enabled[static_cast<std::size_t>(e++)] : false});
        std::vector<MenuItemSeen> seen;
        seam::QueuePress(VK_F10, seam::Shift);
        WhenMenuOpen([&](HMENU menu) {
            seen = ItemsOf(menu);
            // Escape closes the menu without choosing anything, which lets WhenMenuOpen finish and
            // leaves the control as it was.
            seam::QueuePress(VK_ESCAPE);
        });
        for (MenuItemSeen& item : seen)
            if (item.text.empty()) item.enabled = false;  // a separator's state says nothing
        EXPECT_EQ(seen, expected) << c.name;
    }
}

TEST_F(EditTest, TheContextMenuOpensAtThePointerAndItsItemsWork) {
    SetText("alpha beta");
    SetSel(0, 5);
    // Opens the menu with a right click at `p`, notes where its first item is, and picks an item
    // by its mnemonic letter. The letter is queued from inside the menu loop, so the menu takes it
    // and it is not typed into the text. Returns the screen place of the first item.
    auto chooseAt = [&](POINT p, int letter) {
        POINT menuAt{};
        seam::QueueClick(p, seam::Right);
        WhenMenuOpen([&](HMENU menu) {
            RECT first{};
            wm::OpenMenuItemRect(menu, 0, &first);
            menuAt = POINT{first.left, first.top};
            seam::QueuePress(letter);
        });
        return menuAt;
    };
    // A right click must leave the selection alone: the Copy and Delete below work on "alpha",
    // which was selected before the menu opened.
    POINT click = seam::ClientPoint(edit, 100, 30);
    POINT at = chooseAt(click, 'C');
    // The first item lies inside the popup's frame, so a few pixels between it and the pointer are
    // allowed for.
    EXPECT_NEAR(at.x, click.x, 6) << "the menu opens at the pointer";
    EXPECT_NEAR(at.y, click.y, 6);
    OpenClipboard(edit);
    HANDLE block = GetClipboardData(CF_TEXT);
    std::string copied = block ? static_cast<const char*>(GlobalLock(block)) : "";
    if (block) GlobalUnlock(block);
    CloseClipboard();
    EXPECT_EQ(copied, "alpha") << "Copy";
    chooseAt(click, 'D');
    EXPECT_EQ(Text(), " beta") << "Delete";
    chooseAt(click, 'U');
    EXPECT_EQ(Text(), "alpha beta") << "Undo";
    chooseAt(click, 'R');
    EXPECT_EQ(Text(), " beta") << "Redo";
    // Brings "alpha beta" back so that Select All has ten bytes to select. The selection it leaves
    // is what the paste at the end replaces.
    chooseAt(click, 'U');
    chooseAt(click, 'A');
    EXPECT_EQ(Sel(), std::make_pair(DWORD{0}, DWORD{10})) << "Select All";
    // Delete put nothing on the clipboard, so "alpha" from the earlier Copy is still there and
    // takes the place of the whole text.
    seam::QueuePress(VK_APPS);
    WhenMenuOpen([](HMENU) { seam::QueuePress('P'); });
    EXPECT_EQ(Text(), "alpha") << "the Menu key opens it too; Paste";
}

// EM_UNDO and EM_REDO step back and forth through the same steps, each
// leaving the text and the selection as they were at that step: the
// selection before the change after an undo, the caret after what it put
// in after a redo. A new edit ends what could be redone.
TEST_F(EditTest, RedoRetracesWhatUndoTookBack) {
    seam::UseVirtualClock(true);
    enum class Op { Undo, Redo, TypeX };
    struct Step {
        // TypeX stands for any new edit; it types a single letter.
        Op op;
        // For TypeX this is set to true in the tables, as the loop starts from TRUE and no message
        // is asked.
        bool did;  // what EM_UNDO or EM_REDO answers
        const char* text;
        DWORD selA, selB;
        // What EM_CANREDO must answer after the step. It stays true when an undo finds nothing
        // more to take back, since the steps already undone are still there to redo.
        bool canRedo;
    };
    struct Scenario {
        const char* name;
        std::function<void()> setUp;
        std::vector<Step> steps;
    };
    auto pause = [] { seam::AdvanceClock(1500); };  // ends a run of typing
    // In the second scenario "ab" and "cd" are separate steps. Undoing "cd" and typing X drops
    // "cd" from what can be redone, so the next redo does nothing. X is then a step of its own:
    // two undos empty the text, and two redos give "ab" and "abX", not "abcd".
    const Scenario scenarios[] = {
        {"runs of typing",
         [&] { seam::Type("one"); pause(); seam::Type(" two"); pause(); seam::Type(" three"); },
         {{Op::Undo, true,  "one two",       7, 7,   true},
          {Op::Undo, true,  "one",           3, 3,   true},
          {Op::Undo, true,  "",              0, 0,   true},
          {Op::Undo, false, "",              0, 0,   true},
          {Op::Redo, true,  "one",           3, 3,   true},
          {Op::Redo, true,  "one two",       7, 7,   true},
          {Op::Undo, true,  "one",           3, 3,   true},
          {Op::Redo, true,  "one two",       7, 7,   true},
          {Op::Redo, true,  "one two three", 13, 13, false},
          {Op::Redo, false, "one two three", 13, 13, false}}},
        {"a new edit ends redo",
         [&] { seam::Type("ab"); pause(); seam::Type("cd"); },
         {{Op::Undo,  true,  "ab",  2, 2, true},
          {Op::TypeX, true,  "abX", 3, 3, false},
          {Op::Redo,  false, "abX", 3, 3, false},
          {Op::Undo,  true,  "ab",  2, 2, true},
          {Op::Undo,  true,  "",    0, 0, true},
          {Op::Redo,  true,  "ab",  2, 2, true},
          {Op::Redo,  true,  "abX", 3, 3, false}}},
        {"a paste",
         [&] {
             SetText("alpha");
             SetSel(5, 5);
             // The text comes from the clipboard, so it is put there within the scenario and does
             // not depend on what earlier tests left.
             PutOnClipboard(parent, " beta");
             SendMessageA(edit, WM_PASTE, 0, 0);
         },
         {{Op::Undo, true, "alpha",      5, 5,   true},
          {Op::Redo, true, "alpha beta", 10, 10, false}}},
        {"a whole-text replace",
         [&] {
             SetText("old text");
             // Selects all eight bytes through the keyboard. The undo must bring back this
             // selection together with the old text, while the redo leaves a bare caret at 3,
             // after "new".
             seam::Press('A', seam::Control);
             SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("new"));
         },
         {{Op::Undo, true, "old text", 0, 8, true},
          {Op::Redo, true, "new",      3, 3, false},
          {Op::Undo, true, "old text", 0, 8, true}}},
    };
    for (const Scenario& sc : scenarios) {
        // A new control for each scenario, so no undo or redo steps carry over from the one
        // before.
        Make(true, "");
        sc.setUp();
        for (std::size_t i = 0; i < sc.steps.size(); ++i) {
            const Step& st = sc.steps[i];
            LRESULT did = TRUE;
            if (st.op == Op::TypeX) seam::Type("X");
            else did = SendMessageA(edit, st.op == Op::Undo ? EM_UNDO : EM_REDO, 0, 0);
            std::string where = std::string(sc.name) + ", step " + std::to_string(i + 1);
            EXPECT_EQ(did != 0, st.did) << where;
            EXPECT_EQ(Text(), st.text) << where;
            EXPECT_EQ(Sel(), std::make_pair(st.selA, st.selB)) << where;
            EXPECT_EQ(SendMessageA(edit, EM_CANREDO, 0, 0) != 0, st.canRedo) << where;
        }
    }
    seam::UseVirtualClock(false);
}

// Past the undo budget the oldest steps are gone: what is left still undoes
// and redoes back to the last text.
TEST_F(EditTest, RedoAfterTheUndoBudgetDroppedTheOldestSteps) {
    // Large texts make each step heavy: one replacement takes out 60000 bytes and puts in as many,
    // so a hundred of them are enough to overrun the budget.
    const std::string a(60000, 'a'), b(60000, 'b');
    SetText(a);
    constexpr int kReplaces = 100;
    for (int i = 0; i < kReplaces; ++i) {
        SetSel(0, -1);
        // Even rounds put in `b` and odd ones `a`. The text starts as `a`, so each round really
        // changes it, and the last round, number 99, leaves `a`.
        SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>((i % 2 ? a : b).c_str()));
    }
    int undone = 0;
    while (SendMessageA(edit, EM_UNDO, 0, 0)) ++undone;
    // Bounds the budget from both sides without naming its size: some steps must have been
    // dropped, but at least 20 must be left.
    EXPECT_LT(undone, kReplaces) << "the budget dropped nothing";
    EXPECT_GE(undone, 20);
    // The texts alternate, so the number of undos tells which one is due: from the final `a`, one
    // undo gives `b` and two give `a`. Comparing inside EXPECT_TRUE keeps 60000 letters out of a
    // failure message.
    EXPECT_TRUE(Text() == (undone % 2 ? b : a)) << "each undo brought back the text before its step";
    int redone = 0;
    while (SendMessageA(edit, EM_REDO, 0, 0)) ++redone;
    EXPECT_EQ(redone, undone);
    EXPECT_TRUE(Text() == ((kReplaces - 1) % 2 ? a : b)) << "redoing all of them ends at the last text";
    EXPECT_EQ(Sel(), std::make_pair(DWORD{60000}, DWORD{60000}));
}

// The keys from before the Ctrl letters still work, and Ctrl+Shift+Z redoes.
TEST_F(EditTest, TheOldEditingKeysStillWork) {
    const int shift = seam::Shift, ctrl = seam::Control, alt = seam::Alt;
    SetText("alpha beta");
    // Emptied first, so that "alpha" found there afterwards can only come from the key under test.
    PutOnClipboard(parent, nullptr);
    SetSel(0, 5);
    seam::Press(VK_INSERT, ctrl);
    EXPECT_EQ(ClipboardText(), "alpha") << "Ctrl+Insert copies";
    SetSel(5, 10);
    seam::Press(VK_DELETE, shift);
    EXPECT_EQ(Text(), "alpha");
    EXPECT_EQ(ClipboardText(), " beta") << "Shift+Delete cuts";
    SetSel(0, 0);
    seam::Press(VK_INSERT, shift);
    EXPECT_EQ(Text(), " betaalpha") << "Shift+Insert pastes";
    seam::Press(VK_BACK, alt);
    EXPECT_EQ(Text(), "alpha") << "Alt+Backspace undoes";
    // Alt belongs to menus as well, so this makes sure that Alt+Backspace undid the cut-in text
    // without opening one.
    EXPECT_EQ(wm::OpenPopupMenu(), nullptr);
    seam::Press('Z', ctrl | shift);
    EXPECT_EQ(Text(), " betaalpha") << "Ctrl+Shift+Z redoes";
    seam::Press('Z', ctrl);
    EXPECT_EQ(Text(), "alpha") << "Ctrl+Z undoes";
}

TEST_F(EditTest, ClipboardRoundTrip) {
    SetText("copy me\r\nand me");
    SetSel(0, 7);
    SendMessageA(edit, WM_COPY, 0, 0);
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // The text has 15 bytes, so 16 is past the end and is cut back to it; the paste then appends.
    SetSel(16, 16);
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), "copy me\r\nand mecopy me");
}

// A long random run of edits against a plain string: the control must agree
// with the model after every step.
TEST_F(EditTest, RandomEditsMatchAPlainStringModel) {
    // The seed is fixed and the generator's sequence is set by the standard, so a failing step
    // number can be reached again by running the test once more.
    std::mt19937 rng(20261222);
    std::string model;
    std::size_t caret = 0;
    // Weighted towards CR and LF on purpose, so that pairs keep being formed, split and joined.
    // The pick below leaves out the closing null byte.
    const char alphabet[] = "ab \r\n\t";
    for (int step = 0; step < 1500; ++step) {
        // Half of the steps insert. Values 5 and 6 are Backspace, 7 is Delete and the rest move
        // the caret. A Backspace drawn at offset 0 falls through to Delete if there is text, and a
        // Delete drawn at the end becomes a move.
        int op = static_cast<int>(rng() % 10);
        if (op < 5) {
            char c = alphabet[rng() % (sizeof alphabet - 1)];
            std::string insert(1, c);
            SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(insert.c_str()));
            model.insert(caret, insert);
            caret += insert.size();
            // A CR put in right before an LF makes a pair around the caret, where the control does
            // not let it rest. The model steps over the LF as the control does.
            if (caret < model.size() && model[caret - 1] == '\r' && model[caret] == '\n') ++caret;
        } else if (op < 7 && caret > 0) {
            seam::Press(VK_BACK);
            // Backspace takes a CR LF as one. The test for `caret >= 2` keeps the lookup two bytes
            // back inside the string.
            std::size_t from = caret >= 2 && model[caret - 2] == '\r' && model[caret - 1] == '\n' ? caret - 2 : caret - 1;
            model.erase(from, caret - from);
            caret = from;
        } else if (op < 8 && caret < model.size()) {
            seam::Press(VK_DELETE);
            // compare looks at no more than what is left, so with a single byte after the caret it
            // is simply unequal and one byte goes.
            std::size_t n = model.compare(caret, 2, "\r\n") == 0 ? 2 : 1;
            model.erase(caret, n);
        } else {
            std::size_t to = model.empty() ? 0 : rng() % (model.size() + 1);
            // A place between a CR and its LF is moved to before the CR, the same way EM_SETSEL
            // treats it, so model and control start from the same offset.
            if (to > 0 && to < model.size() && model[to - 1] == '\r' && model[to] == '\n') --to;
            SetSel(static_cast<int>(to), static_cast<int>(to));
            caret = to;
        }
        // A change that brings a CR and an LF together leaves the caret after the pair.
        if (caret > 0 && caret < model.size() && model[caret - 1] == '\r' && model[caret] == '\n') ++caret;
        ASSERT_EQ(Text(), model) << "after step " << step;
        // The message shows up to six bytes from three before the caret, where faults with line
        // ends would be seen.
        ASSERT_EQ(Sel().first, caret) << "after step " << step << " op " << op << " around the caret: "
                                      << ::testing::PrintToString(model.substr(caret > 3 ? caret - 3 : 0, 6));
    }
}

// Widths are measured as text needs them, and a fixed-pitch font's printable
// ASCII shares one advance: the caret must still step by each byte's own
// extent, in a fixed-pitch and in a proportional font, and over stray bytes.
TEST_F(EditTest, TheCaretStepsByEachBytesOwnExtent) {
    LOGFONTA lf{};
    lf.lfHeight = -13;
    HFONT proportional = CreateFontIndirectA(&lf);
    std::vector<std::string> lines;
    // Splits the 95 printable characters into four lines, the last with 23. Short lines matter:
    // the control wraps, and the loop below takes the row number as an index into `lines`, which
    // holds as long as no line takes two rows.
    for (int c = ' '; c <= '~'; c += 24) {
        std::string line;
        for (int b = c; b < c + 24 && b <= '~'; ++b) line += static_cast<char>(b);
        lines.push_back(line);
    }
    // The literal is in two parts because the b would otherwise be read as another digit of the
    // hexadecimal escape before it.
    lines.push_back("a\x80\xA9\xFF" "b");  // a legacy text's stray bytes
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    for (HFONT f : {font, proportional}) {
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(f), 0);
        SetText(text);
        HDC dc = GetDC(edit);
        HGDIOBJ old = SelectObject(dc, f);
        for (std::size_t row = 0; row < lines.size(); ++row) {
            auto start = static_cast<int>(SendMessageA(edit, EM_LINEINDEX, row, 0));
            POINT before{};
            SetSel(start, start);
            ASSERT_TRUE(GetCaretPos(&before));
            for (std::size_t i = 0; i < lines[row].size(); ++i) {
                SIZE extent{};
                GetTextExtentPoint32A(dc, &lines[row][i], 1, &extent);
                SetSel(start + static_cast<int>(i) + 1, start + static_cast<int>(i) + 1);
                POINT after{};
                ASSERT_TRUE(GetCaretPos(&after));
                // Compares the distance between two neighbouring caret places with the width GDI
                // gives for that one byte, so an error shows at the byte that causes it and does
                // not add up along the line.
                EXPECT_EQ(after.x - before.x, extent.cx)
                    << (f == font ? "fixed pitch" : "proportional") << ", byte " << int(static_cast<unsigned char>(lines[row][i]));
                before = after;
            }
        }
        SelectObject(dc, old);
        ReleaseDC(edit, dc);
    }
    // The control must let go of the proportional font before it is deleted.
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    DeleteObject(proportional);
}

// A long line scrolled sideways shows the same pixels as the whole line drawn
// in one piece at the scrolled place.
TEST_F(EditTest, ALongLineScrolledSidewaysShowsWhatTheWholeLineWouldDraw) {
    std::string line;
    // Numbered words make each part of the line different, so drawing from a wrong place cannot
    // look right by chance. Every seventh word, starting with the first, ends in a tab, the others
    // in a space.
    for (int i = 0; line.size() < 20000; ++i) line += "w" + std::to_string(i) + (i % 7 ? " " : "\t");
    Make(false, line.c_str());
    SetSel(12000, 12000);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    // The caret would be drawn over the text and count as differing pixels, as the reference
    // picture has none.
    HideCaret(edit);
    UpdateWindow(edit);
    seam::PumpUntilIdle();
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(edit, SB_HORZ, &si));
    // The sideways position counts in pixels. Being beyond 10000 makes sure that the shown part
    // begins far into the line.
    ASSERT_GT(si.nPos, 10000);
    RECT client;
    GetClientRect(edit, &client);
    HDC dc = GetDC(edit);
    HDC ref = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, 13);
    HGDIOBJ oldBitmap = SelectObject(ref, bitmap);
    RECT all{0, 0, client.right, 13};
    FillRect(ref, &all, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(ref, font);
    // The background is filled beforehand, so the text is drawn without a box of its own, and each
    // piece leaves the one before it intact.
    SetBkMode(ref, TRANSPARENT);
    SetTextColor(ref, GetSysColor(COLOR_WINDOWTEXT));
    // Tabs split the line as the control splits it: at every eighth average width.
    TEXTMETRICA tm{};
    GetTextMetricsA(ref, &tm);
    int x = 0, tab = 8 * tm.tmAveCharWidth;
    std::size_t start = 0;
    // Runs one past the last byte so that the end of the line closes a piece just as a tab does;
    // otherwise the text after the last tab would not be drawn.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != '\t') continue;
        // The 2 is the control's left margin, and the scroll position shifts the whole line left,
        // so most pieces fall outside the bitmap and are clipped.
        TextOutA(ref, 2 - si.nPos + x, 0, line.data() + start, static_cast<int>(i - start));
        SIZE extent{};
        GetTextExtentPoint32A(ref, line.data() + start, static_cast<int>(i - start), &extent);
        // Goes to the next tab stop strictly after the piece. With a tab width of 64, a piece from
        // 64 that is 30 wide ends at 94 and the next starts at 128; one that ends exactly on 128
        // moves on to 192.
        x = ((x + extent.cx) / tab + 1) * tab;
        start = i + 1;
    }
    int differing = 0;
    for (int y = 0; y < 13; ++y)
        for (int px = 0; px < client.right - 2; ++px) differing += GetPixel(dc, px, y) != GetPixel(ref, px, y);
    EXPECT_EQ(differing, 0);
    // The font and the bitmap are selected out first, since a bitmap cannot be deleted while a
    // device context holds it.
    SelectObject(ref, oldFont);
    SelectObject(ref, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(ref);
    ReleaseDC(edit, dc);
}

}  // namespace

// A control destroyed before anything needed its font never opens one: at
// exit the font machinery may already be gone.
TEST_F(EditTest, DestroyedBeforeItsFontWasNeededItMatchesNone) {
    // The fixture's own control has used the same font already in SetUp, so the record of matched
    // fonts is wiped before the control under test exists.
    seam::ForgetFontMatches();
    // Created without WS_VISIBLE, so nothing paints it, and the test asks it nothing that needs a
    // layout.
    HWND unseen = CreateWindowExA(0, "EDIT", "text\r\nlines", WS_CHILD | ES_MULTILINE, 10, 10, 400, 200, parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    SendMessageA(unseen, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    DestroyWindow(unseen);
    EXPECT_FALSE(seam::FontMatched(font));
    EXPECT_FALSE(seam::FontMatched(GetStockObject(SYSTEM_FONT)));
}

// The font is matched when first needed: a control given its font right after
// creation never matches the default one, and lays its text out as one that
// got the text after the font.
TEST_F(EditTest, TextGivenBeforeTheFontIsLaidOutInTheFontThatCameAfter) {
    std::string text;
    // Twelve lines of 40 to 117 letters, each with its own letter. Two of three end in a short
    // extra word, so there are rows broken inside a word as well as between words.
    for (int i = 0; i < 12; ++i) text += std::string(40 + i * 7, static_cast<char>('a' + i)) + (i % 3 ? " w\r\n" : "\r\n");
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_NOHIDESEL;
    // The null round covers a control that is never given a font and has to fall back on the
    // system font.
    for (HFONT given : {font, static_cast<HFONT>(nullptr)}) {
        SCOPED_TRACE(given ? "Courier" : "no font given");
        // How the text lies with the font in place before the text comes.
        HWND reference = CreateWindowExA(0, "EDIT", "", style, 10, 220, 400, 200, parent, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
        SendMessageA(reference, EM_GETLINECOUNT, 0, 0);  // laid out at once from here on
        if (given) SendMessageA(reference, WM_SETFONT, reinterpret_cast<WPARAM>(given), 0);
        SendMessageA(reference, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));

        // Wiped after the reference control is set up, since laying that one out has matched the
        // font already.
        seam::ForgetFontMatches();
        // Half the text at creation, then the font, then the whole text, as a
        // window that loads a file before it first shows.
        HWND late = CreateWindowExA(0, "EDIT", text.substr(0, text.size() / 2).c_str(), style, 10, 10, 400, 200,
                                    parent, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (given) SendMessageA(late, WM_SETFONT, reinterpret_cast<WPARAM>(given), 0);
        SendMessageA(late, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (given) {
            EXPECT_FALSE(seam::FontMatched(given)) << "nothing was drawn or asked yet";
        }
        UpdateWindow(late);
        seam::PumpUntilIdle();
        // With a font given, the system font must not have been matched at all, not even for the
        // half text passed at creation; without one, it must have been.
        EXPECT_EQ(seam::FontMatched(GetStockObject(SYSTEM_FONT)), given == nullptr);
        if (given) {
            EXPECT_TRUE(seam::FontMatched(given));
        }

        LRESULT rows = SendMessageA(reference, EM_GETLINECOUNT, 0, 0);
        EXPECT_GT(rows, 12) << "the long lines wrap";
        EXPECT_EQ(SendMessageA(late, EM_GETLINECOUNT, 0, 0), rows);
        SCROLLINFO want{}, got{};
        want.cbSize = got.cbSize = sizeof(SCROLLINFO);
        want.fMask = got.fMask = SIF_ALL;
        GetScrollInfo(reference, SB_VERT, &want);
        GetScrollInfo(late, SB_VERT, &got);
        EXPECT_EQ(got.nMax, want.nMax);
        EXPECT_EQ(got.nPage, want.nPage);

        HDC dc = GetDC(late);
        // Measures the font that each round expects, which gives the row height to compare the
        // caret's steps with.
        HGDIOBJ old = SelectObject(dc, given ? static_cast<HGDIOBJ>(given) : GetStockObject(SYSTEM_FONT));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(late, dc);
        for (HWND w : {reference, late}) {
            // There is one caret, and it belongs to the focused window, so each control takes the
            // focus before its caret is read.
            SetFocus(w);
            POINT first{}, second{};
            SendMessageA(w, EM_SETSEL, 0, 0);
            GetCaretPos(&first);
            auto start = static_cast<int>(SendMessageA(w, EM_LINEINDEX, 1, 0));
            SendMessageA(w, EM_SETSEL, static_cast<WPARAM>(start), start);
            GetCaretPos(&second);
            // The drop from the first row to the second equals the height of the font really used
            // for the layout, so a control still spaced for another font would show here.
            EXPECT_EQ(second.y - first.y, tm.tmHeight) << (w == late ? "text before the font" : "text after the font");
        }
        DestroyWindow(late);
        DestroyWindow(reference);
    }
}

namespace {

// A change repaints only the rows it altered and re-wraps only its lines:
// after each edit the rows must be those of the text laid out afresh, and the
// pixels those of a full repaint.
struct IncrementalCase {
    const char* name;
    // Passed on to Make; false gives the horizontal scroll bar and one row per line.
    bool wrap;
    std::string text;
    int at;           // caret before the keys; -1 for the end
    std::string keys;  // typed; '\b' a Backspace, '\x7F' a Delete, '\n' Enter
};

// Adds nothing to the fixture. It gives these tests a suite name of their own, which TEST_F takes
// from the class.
class EditIncrementalTest : public EditTest {};

TEST_F(EditIncrementalTest, EditsMatchAFreshLayoutAndAFullRepaint) {
    std::string words;
    // 32 short words and 8 long ones, 184 bytes in all. The uneven lengths leave gaps at the row
    // ends, so that a small edit can move a word from one row to another.
    for (int i = 0; i < 40; ++i) words += (i % 5 == 4 ? "xylophones " : "ab ");
    std::string lines = words + "\r\n" + words + "\r\n" + words;
    std::string longLine(600, 'w');
    // Puts a space at 7, 16, 25 and so on, which leaves words of seven and then eight letters.
    for (std::size_t i = 7; i < longLine.size(); i += 9) longLine[i] = ' ';
    // name                                  wrap   text       at    keys
    const IncrementalCase cases[] = {
        {"typing inside a row",                  true,  lines,     20,   "zz"},
        {"typing at a row's start",              true,  lines,     0,    "q"},
        {"a word grows onto the next row",       true,  words,     44,   "uuuuuuuu"},
        {"a word shrinks back onto its row",     true,  words,     52,   "\b\b\b\b\b\b\b\b"},
        {"a space splits a word across rows",    true,  words,     47,   " "},
        {"a Delete joins two words",             true,  words,     46,   "\x7F"},
        {"Enter splits a line",                  true,  lines,     60,   "\n"},
        {"Backspace joins two lines",            true,  lines,     static_cast<int>(words.size()) + 2, "\b"},
        {"typing at the very end",               true,  lines,     -1,   "end"},
        {"a tab moves the rest of the row",      true,  lines,     3,    "\t"},
        {"a combining mark joins its letter",    true,  lines,     10,   "\xCC\x81"},
        {"Delete of a whole line end",           true,  lines,     static_cast<int>(words.size()), "\x7F"},
        {"Backspace of the last line end",       true,  lines + "\r\n", -1, "\b"},
        {"typing in a long unwrapped line",      false, longLine,  300,  "abc\b"},
        {"Enter in a long unwrapped line",       false, longLine,  20,   "\n"},
        {"the widest line shrinks",              false, "ab\r\n" + longLine, 300, "\b\b"},
    };
    seam::UseVirtualClock(true);
    for (const IncrementalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.wrap, c.text.c_str());
        int at = c.at < 0 ? static_cast<int>(c.text.size()) : c.at;
        SetSel(at, at);
        // Paints what is still due before the first key. A repaint left over from Make or SetSel
        // could cover the whole control and hide rows the edit failed to redraw.
        seam::PumpUntilIdle();
        for (char k : c.keys) {
            if (k == '\b') seam::Press(VK_BACK);
            else if (k == '\x7F') seam::Press(VK_DELETE);
            else if (k == '\n') seam::Press(VK_RETURN);
            else if (k == '\t') seam::Press(VK_TAB);
            else if (static_cast<unsigned char>(k) >= 0x80) {
                // Bytes from 0x80 up are parts of one UTF-8 character, so the whole string is sent
                // as one piece and the loop ends; sent one by one they would be broken characters.
                seam::Type(c.keys);
                break;
            } else seam::Type(std::string(1, k));
        }
        seam::PumpUntilIdle();
        std::string text = Text();
        int rows = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
        std::vector<DWORD> starts;
        for (int row = 0; row < rows; ++row) starts.push_back(RowStart(row));
        // Taken before the forced repaint below, which would wipe out the very faults looked for.
        seam::Image shown = seam::ClientPixels(edit);

        InvalidateRect(edit, nullptr, TRUE);
        UpdateWindow(edit);
        seam::Image repainted = seam::ClientPixels(edit);
        int differing = 0;
        for (std::size_t i = 0; i < shown.pixels.size() && i < repainted.pixels.size(); ++i)
            differing += shown.pixels[i] != repainted.pixels[i];
        EXPECT_EQ(differing, 0) << "pixels the change left stale";

        auto [selA, selB] = Sel();
        // The style is copied from the edited control, so the new one has the same scroll bars and
        // therefore wraps, or does not wrap, at the same width.
        DWORD style = static_cast<DWORD>(GetWindowLongPtrA(edit, GWL_STYLE));
        HWND fresh = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", style, 10, 10, 400, 200, parent, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        SendMessageA(fresh, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        SendMessageA(fresh, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // Stops the test if the counts differ, since comparing row by row would then mean nothing.
        ASSERT_EQ(SendMessageA(fresh, EM_GETLINECOUNT, 0, 0), rows);
        for (int row = 0; row < rows; ++row)
            EXPECT_EQ(static_cast<DWORD>(SendMessageA(fresh, EM_LINEINDEX, static_cast<WPARAM>(row), 0)), starts[row])
                << "row " << row;
        EXPECT_EQ(selA, selB);
        // The range follows the widest row, so shortening that row must bring it down again.
        // Wrapped controls have no horizontal bar and are left out.
        SCROLLINFO edited{sizeof edited, SIF_RANGE, 0, 0, 0, 0, 0}, laidOut = edited;
        if (!c.wrap && GetScrollInfo(edit, SB_HORZ, &edited) && GetScrollInfo(fresh, SB_HORZ, &laidOut))
            EXPECT_EQ(edited.nMax, laidOut.nMax) << "the sideways range follows the widest row";
        DestroyWindow(fresh);
    }
    seam::UseVirtualClock(false);
}

}  // namespace

namespace {

// Pixels that differ from what a full repaint draws.
int StalePixels(HWND edit) {
    // Reads the pixels as they stand, so the caller has to pump pending paints first; rows still
    // waiting for their paint would count as stale. Afterwards the control is fully repainted, and
    // the next call starts from a right picture.
    seam::Image shown = seam::ClientPixels(edit);
    InvalidateRect(edit, nullptr, TRUE);
    UpdateWindow(edit);
    seam::Image repainted = seam::ClientPixels(edit);
    // Pictures of different size cannot be compared pixel by pixel; -1 differs from the 0 that
    // callers expect, so this counts as a failure.
    if (shown.pixels.size() != repainted.pixels.size()) return -1;
    int differing = 0;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) differing += shown.pixels[i] != repainted.pixels[i];
    return differing;
}

// A mark stacked on a letter reaches above its row; a row repainted alone
// must still look as it does when its neighbours are repainted with it.
TEST_F(EditIncrementalTest, MarksReachingPastARowLeaveNoPixelsInTheNext) {
    LOGFONTA lf{};
    lf.lfHeight = -13;
    lstrcpynA(lf.lfFaceName, "Sans", LF_FACESIZE);
    // Keeps the fixture's font aside, because Make and LineHeight take theirs from the member.
    HFONT fixed = font;
    font = CreateFontIndirectA(&lf);
    struct Case {
        const char* name;
        std::string text;
        int at;
        const char* typed;  // nullptr: a Backspace
    } cases[] = {
        {"a mark typed below an empty line", "\r\n", 2, "q\xCC\x81"},
        {"a marked letter deleted below an empty line", "\r\nq\xCC\x81", 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(true, c.text.c_str());
        SetSel(c.at, c.at);
        seam::PumpUntilIdle();
        if (c.typed) seam::Type(c.typed);
        else seam::Press(VK_BACK);
        seam::PumpUntilIdle();
        EXPECT_EQ(StalePixels(edit), 0);
    }
    // The control goes before the font it uses. The handle is then cleared so that it is not used
    // or destroyed again, and the first font returns to the member for TearDown to delete.
    DestroyWindow(edit);
    edit = nullptr;
    DeleteObject(font);
    font = fixed;
}

// Rows taken away below a caret that stays in view leave the view no further
// down than the last page, where the bar says it is: by a deletion and by an undo.
TEST_F(EditIncrementalTest, ShrinkingTheTextBringsTheViewBackToTheLastPage) {
    // 40 lines of six bytes, 240 in all, with an empty row 40 after them. The tail adds four rows
    // that each variant takes away again.
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line\r\n";
    const std::string tail = "more\r\nmore\r\nmore\r\nmore\r\n";
    for (bool byUndo : {false, true}) {
        SCOPED_TRACE(byUndo ? "undo" : "delete");
        Make(true, (byUndo ? lines : lines + tail).c_str());
        int end = static_cast<int>(lines.size());
        if (byUndo) {
            SetSel(end, end);
            SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(tail.c_str()));
            // The insertion left the caret after the tail. Moving it to before the tail puts the
            // rows that the undo removes below it.
            SetSel(end, end);
        } else {
            seam::Press(VK_END, seam::Control);
            // Given backwards, from 264 to 240, so the caret's end of the selection is the upper
            // one and the rows that go are below it. Ctrl+End before it has brought the view to
            // the bottom.
            SetSel(static_cast<int>((lines + tail).size()), end);
        }
        seam::PumpUntilIdle();
        int before = TopRow();
        ASSERT_GT(before, 0);
        if (byUndo) Undo();
        else seam::Press(VK_DELETE);
        seam::PumpUntilIdle();
        int rows = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
        EXPECT_LT(TopRow(), before);
        // Row 40 is the empty one after the lines, where the caret is. Its row on the screen plus
        // the bar's position must give 40, or bar and picture disagree.
        EXPECT_EQ(CaretCell().y, 40 - TopRow()) << "the caret's row as the bar counts it";
        EXPECT_EQ(rows - 1, 40);
    }
}

// Seeded runs of edits anywhere in mixed text, in a fixed-pitch and a
// proportional font, wrapped and not: after every edit the rows and scroll
// ranges must be those of the text given afresh, and the pixels those of a
// full repaint. Faults of the incremental paths show only after particular
// sequences, which fixed cases miss.
TEST_F(EditIncrementalTest, RandomEditSequencesMatchAFreshControl) {
    // A mixture that reaches the different paths: short and long words, line ends, tabs, letters
    // of several bytes, a combining mark, a character outside the basic plane, and a word too wide
    // for a narrow row.
    const char* pieces[] = {"ab ", "xylophone ", "\r\n", "\t", " ", "q", "\xC3\xA9t\xC3\xA9 ", "\xE6\x97\xA5\xE6\x9C\xAC",
                            "e\xCC\x81", "\xF0\x9F\x98\x80", "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                            "one\r\ntwo three\r\n"};
    LOGFONTA lf{};
    lf.lfHeight = -13;
    lstrcpynA(lf.lfFaceName, "Sans", LF_FACESIZE);
    HFONT proportional = CreateFontIndirectA(&lf);
    HFONT fixed = font;
    seam::UseVirtualClock(true);
    // QUILLET_EDIT_SEED runs another sequence, to hunt with by hand.
    const char* seed = std::getenv("QUILLET_EDIT_SEED");
    // Without the variable the sequence is the same in every run, so a failing step can be
    // repeated.
    std::mt19937 rng(seed ? static_cast<unsigned>(std::atoi(seed)) : 29u);
    // Gives 0 to n - 1, so n must not be 0; callers that pass a length add 1, which also makes the
    // end of the text a possible place.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    for (HFONT f : {fixed, proportional}) {
        for (bool wrap : {true, false}) {
            // Make and LineHeight read the member, so it has to hold the font of this round.
            font = f;
            std::string start;
            for (int i = 0; i < 60; ++i) start += pieces[pick(std::size(pieces))];
            Make(wrap, start.c_str());
            int width = 400;
            for (int step = 0; step < 120; ++step) {
                std::string before = Text();
                int length = static_cast<int>(before.size());
                int a = static_cast<int>(pick(static_cast<std::size_t>(length) + 1));
                // One time in three a second place is drawn, which makes a selection that may run
                // backwards; otherwise the edit happens at a bare caret.
                int b = pick(3) == 0 ? static_cast<int>(pick(static_cast<std::size_t>(length) + 1)) : a;
                SetSel(a, b);
                seam::PumpUntilIdle();  // the selection's own repaint must not hide the edit's
                int op = static_cast<int>(pick(10));
                std::string what;
                if (op < 3) {
                    std::string text;
                    for (std::size_t k = pick(3) + 1; k > 0; --k) text += pieces[pick(std::size(pieces))];
                    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
                    what = "replace with " + ::testing::PrintToString(text);
                } else if (op == 3) {
                    seam::Press(VK_BACK), what = "Backspace";
                } else if (op == 4) {
                    seam::Press(VK_DELETE), what = "Delete";
                } else if (op == 5) {
                    seam::Press(VK_RETURN), what = "Enter";
                } else if (op == 6) {
                    seam::Type("k"), what = "k";
                } else if (op == 7) {
                    Undo(), what = "undo";
                } else if (op == 8) {
                    SendMessageA(edit, WM_CUT, 0, 0), what = "cut";
                    // `b` counts in the text before the cut and may now lie past the end, in which
                    // case it is cut back to it. When nothing was selected, the paste puts in
                    // whatever the clipboard held before.
                    SetSel(b, b);
                    SendMessageA(edit, WM_PASTE, 0, 0);
                } else {
                    // Widths from 120 to 479 pixels. The value is kept for later steps, because
                    // the control made for comparison needs the same width to wrap alike.
                    width = 120 + static_cast<int>(pick(360));
                    SetWindowPos(edit, nullptr, 0, 0, width, 200, SWP_NOMOVE | SWP_NOZORDER);
                    what = "width " + std::to_string(width);
                }
                seam::PumpUntilIdle();
                std::string trace = "font " + std::string(f == fixed ? "fixed" : "proportional") + (wrap ? " wrapped" : "") +
                                    ", step " + std::to_string(step) + ": " + what + " at " + std::to_string(a) + "-" +
                                    std::to_string(b);
                SCOPED_TRACE(trace);

                ASSERT_EQ(StalePixels(edit), 0) << "pixels the change left stale";

                if (Sel().first == Sel().second) {  // EM_GETSEL does not say which end the caret is at
                    POINT caretAt{};
                    GetCaretPos(&caretAt);
                    auto caretRow = static_cast<int>(SendMessageA(edit, EM_LINEFROMCHAR, Sel().second, 0));
                    // The caret's row in the text less its row on the screen is the row really
                    // drawn at the top, and the bar must say the same.
                    EXPECT_EQ(caretRow - caretAt.y / LineHeight(), TopRow()) << "the bar shows the top row";
                }
                std::string text = Text();
                DWORD style = static_cast<DWORD>(GetWindowLongPtrA(edit, GWL_STYLE));
                HWND fresh = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", style, 10, 10, width, 200, parent, nullptr,
                                             GetModuleHandleA(nullptr), nullptr);
                SendMessageA(fresh, WM_SETFONT, reinterpret_cast<WPARAM>(f), 0);
                SendMessageA(fresh, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
                auto rows = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
                ASSERT_EQ(SendMessageA(fresh, EM_GETLINECOUNT, 0, 0), rows);
                for (int row = 0; row < rows; ++row) {
                    ASSERT_EQ(SendMessageA(fresh, EM_LINEINDEX, static_cast<WPARAM>(row), 0),
                              SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(row), 0))
                        << "start of row " << row;
                    // EM_LINELENGTH takes an offset and not a row, so the row's start is looked up
                    // first, in each control for itself.
                    ASSERT_EQ(SendMessageA(fresh, EM_LINELENGTH, SendMessageA(fresh, EM_LINEINDEX, static_cast<WPARAM>(row), 0), 0),
                              SendMessageA(edit, EM_LINELENGTH, SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(row), 0), 0))
                        << "length of row " << row;
                }
                for (int bar : {SB_VERT, SB_HORZ}) {
                    SCROLLINFO edited{sizeof edited, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0}, laidOut = edited;
                    BOOL e = GetScrollInfo(edit, bar, &edited), l = GetScrollInfo(fresh, bar, &laidOut);
                    // Both must have the bar or both lack it; where neither has one there is
                    // nothing more to compare.
                    ASSERT_EQ(e, l) << "bar " << bar;
                    if (!e) continue;
                    EXPECT_EQ(edited.nMin, laidOut.nMin) << "bar " << bar;
                    EXPECT_EQ(edited.nMax, laidOut.nMax) << "bar " << bar;
                    EXPECT_EQ(edited.nPage, laidOut.nPage) << "bar " << bar;
                }
                DestroyWindow(fresh);
                // Ends this round's steps, as each later one would repeat the same fault. The
                // other combinations of font and wrapping still run.
                if (HasFatalFailure() || HasFailure()) break;
            }
        }
    }
    // The member must hold the fixture's font again before the other is deleted, since TearDown
    // deletes what it finds there.
    font = fixed;
    seam::UseVirtualClock(false);
    DeleteObject(proportional);
}

}  // namespace

// The caret is where typing goes, whichever end of the selection that is; file
// lines are parted by line ends alone, however the rows wrap.
TEST_F(EditTest, TheCaretIndexAndTheFileLinesIgnoreWrapping) {
    Make(true);
    std::string longLine(300, 'w');  // several rows at 400 pixels
    // Mixes all three line ends. "ab" is at 0, the letters at 4, "xy" at 305 and "z" at 308, and
    // the text is 309 bytes long.
    SetText("ab\r\n" + longLine + "\nxy\rz");
    ASSERT_GT(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 4) << "the long line wraps";
    EXPECT_EQ(SendMessageA(edit, EM_GETFILELINECOUNT, 0, 0), 4);
    struct Case {
        DWORD offset;
        LRESULT line, lineStart;
    };
    const Case cases[] = {{0, 0, 0}, {2, 0, 0}, {4, 1, 4}, {250, 1, 4}, {305, 2, 305}, {308, 3, 308}};
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageA(edit, EM_FILELINEFROMCHAR, c.offset, 0), c.line) << c.offset;
        EXPECT_EQ(SendMessageA(edit, EM_FILELINEINDEX, static_cast<WPARAM>(c.line), 0), c.lineStart) << c.offset;
    }
    // The lines are numbered 0 to 3, so 4 is the first number without a line.
    EXPECT_EQ(SendMessageA(edit, EM_FILELINEINDEX, 4, 0), -1);

    char buffer[16] = {};
    WORD room = 5;
    // The first two bytes of the buffer tell the control how much it may write, and the text then
    // overwrites them. No null byte is added, so the checks use the returned length; of the 300
    // letters the 5 that fit are copied.
    std::memcpy(buffer, &room, sizeof room);
    EXPECT_EQ(SendMessageA(edit, EM_GETFILELINE, 1, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "wwwww");
    room = sizeof buffer;
    std::memcpy(buffer, &room, sizeof room);
    EXPECT_EQ(SendMessageA(edit, EM_GETFILELINE, 2, reinterpret_cast<LPARAM>(buffer)), 2) << "without its line end";
    EXPECT_EQ(std::string(buffer, 2), "xy");

    // 309 is the end of the text. Two steps left pass the "z" and then the CR, so the caret
    // reaches 307 while the other end stays.
    SendMessageA(edit, EM_SETCARETINDEX, 309, 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETCARETINDEX, 0, 0), 309);
    seam::Press(VK_LEFT, seam::Shift);
    seam::Press(VK_LEFT, seam::Shift);
    EXPECT_EQ(Sel(), std::make_pair(DWORD{307}, DWORD{309}));
    EXPECT_EQ(SendMessageA(edit, EM_GETCARETINDEX, 0, 0), 307) << "the caret went left, the selection's start";
    EXPECT_EQ(SendMessageA(edit, EM_FILELINEFROMCHAR, static_cast<WPARAM>(-1), 0), 2);
}

// A line typed is one undo step: the line end closes the run before it.
TEST_F(EditTest, ALineEndEndsARunOfTyping) {
    Make(false);
    seam::Type("one");
    // No line end is in the text yet, so Enter puts in "\n". It belongs to the run it closes: the
    // first undo takes "two" alone, and the second takes "one" together with its line end.
    seam::Press(VK_RETURN);
    seam::Type("two");
    Undo();
    EXPECT_EQ(Text(), "one\n");
    Undo();
    EXPECT_EQ(Text(), "");
}
