// The EDIT control driven as a person and as its parent would drive it.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<WORD>& Notifications() {
    static std::vector<WORD> codes;
    return codes;
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && LOWORD(wParam) == 1) Notifications().push_back(HIWORD(wParam));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class EditTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        lf.lfHeight = -13;
        lstrcpynA(lf.lfFaceName, "Courier", LF_FACESIZE);
        font = CreateFontIndirectA(&lf);
        Make(true);
    }
    void TearDown() override {
        seam::Reset();
        DeleteObject(font);
        Notifications().clear();
    }

    // A multi-line edit control filling 400 by 200 pixels of the parent.
    void Make(bool wrap, const char* text = "") {
        if (edit) DestroyWindow(edit);
        DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_NOHIDESEL | (wrap ? 0 : WS_HSCROLL);
        edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", style, 10, 10, 400, 200, parent,
                               reinterpret_cast<HMENU>(1), GetModuleHandleA(nullptr), nullptr);
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        SetText(text);
        SetFocus(edit);
        seam::PumpUntilIdle();
        Notifications().clear();
    }

    void SetText(const std::string& text) { SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }
    std::string Text() {
        std::string s(static_cast<std::size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
        GetWindowTextA(edit, s.data(), static_cast<int>(s.size()));
        s.resize(s.size() - 1);
        return s;
    }
    std::pair<DWORD, DWORD> Sel() {
        DWORD a = 0, b = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    void SetSel(int a, int b) { SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(a), b); }
    int Changes() {
        int n = 0;
        for (WORD c : Notifications()) n += c == EN_CHANGE;
        return n;
    }

    HWND parent = nullptr;
    HWND edit = nullptr;
    HFONT font = nullptr;
};

struct KeyCase {
    const char* name;
    const char* start;
    int selA, selB;
    int vk;
    const char* keyText;
    int modifiers;
    const char* text;
    DWORD endA, endB;
};

TEST_F(EditTest, KeyboardOperations) {
    // name             start          sel    key        text  modifiers       result          sel after
    const KeyCase cases[] = {
        {"type",          "ac",          1, 1, 'B',        "b",  0,              "abc",          2, 2},
        {"over selection","abcd",        1, 3, 'X',        "x",  0,              "axd",          2, 2},
        {"backspace",     "abc",         2, 2, VK_BACK,    "\b", 0,              "ac",           1, 1},
        {"backspace CRLF","a\r\nb",      3, 3, VK_BACK,    "\b", 0,              "ab",           1, 1},
        {"delete",        "abc",         0, 0, VK_DELETE,  "",   0,              "bc",           0, 0},
        {"delete CRLF",   "a\r\nb",      1, 1, VK_DELETE,  "",   0,              "ab",           1, 1},
        {"enter CRLF",    "x\r\ny",      1, 1, VK_RETURN,  "\r", 0,              "x\r\n\r\ny",   3, 3},
        {"enter LF",      "x\ny",        1, 1, VK_RETURN,  "\r", 0,              "x\n\ny",       2, 2},
        {"enter CR",      "x\ry",        1, 1, VK_RETURN,  "\r", 0,              "x\r\ry",       2, 2},
        {"enter none",    "xy",          1, 1, VK_RETURN,  "\r", 0,              "x\ny",         2, 2},
        {"tab",           "ab",          1, 1, VK_TAB,     "\t", 0,              "a\tb",         2, 2},
        {"right CRLF",    "a\r\nb",      1, 1, VK_RIGHT,   "",   0,              "a\r\nb",       3, 3},
        {"left CRLF",     "a\r\nb",      3, 3, VK_LEFT,    "",   0,              "a\r\nb",       1, 1},
        {"shift right",   "abc",         0, 0, VK_RIGHT,   "",   seam::Shift,    "abc",          0, 1},
        {"left collapses","abcd",        1, 3, VK_LEFT,    "",   0,              "abcd",         1, 1},
        {"ctrl right",    "one two",     0, 0, VK_RIGHT,   "",   seam::Control,  "one two",      4, 4},
        {"ctrl left",     "one two",     7, 7, VK_LEFT,    "",   seam::Control,  "one two",      4, 4},
        {"home",          "ab\r\ncd",    5, 5, VK_HOME,    "",   0,              "ab\r\ncd",     4, 4},
        {"end",           "ab\r\ncd",    0, 0, VK_END,     "",   0,              "ab\r\ncd",     2, 2},
        {"ctrl end",      "ab\r\ncd",    0, 0, VK_END,     "",   seam::Control,  "ab\r\ncd",     6, 6},
        {"ctrl home",     "ab\r\ncd",    5, 5, VK_HOME,    "",   seam::Control,  "ab\r\ncd",     0, 0},
        {"down",          "abc\r\nde",   2, 2, VK_DOWN,    "",   0,              "abc\r\nde",    7, 7},
        {"up",            "abc\r\ndef",  6, 6, VK_UP,      "",   0,              "abc\r\ndef",   1, 1},
        {"select all",    "abc",         1, 1, 'A',        "\x01", seam::Control, "abc",         0, 3},
        {"shift del cuts","abc",         0, 2, VK_DELETE,  "",   seam::Shift,    "c",            0, 0},
    };
    for (const KeyCase& c : cases) {
        SetText(c.start);
        SetSel(c.selA, c.selB);
        if (c.modifiers & seam::Shift) seam::KeyDown(VK_SHIFT, "", c.modifiers);
        if (c.modifiers & seam::Control) seam::KeyDown(VK_CONTROL, "", c.modifiers);
        seam::Key(c.vk, c.keyText, c.modifiers);
        if (c.modifiers & seam::Control) seam::KeyUp(VK_CONTROL);
        if (c.modifiers & seam::Shift) seam::KeyUp(VK_SHIFT);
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
    auto at = [&](int column, int row) { return seam::ClientPoint(edit, 2 + column * w + 1, row * h + h / 2); };

    seam::Click(at(6, 0));
    EXPECT_EQ(Sel(), std::make_pair(DWORD{6}, DWORD{6})) << "a click puts the caret";
    seam::MouseDown(at(2, 0), seam::Left);
    seam::MouseMove(at(4, 1), seam::Left);
    seam::MouseUp(at(4, 1), seam::Left);
    EXPECT_EQ(Sel(), std::make_pair(DWORD{2}, DWORD{22})) << "a drag selects across lines";
    seam::Click(at(1, 0));
    seam::Click(at(8, 0), seam::Left, seam::Shift);
    EXPECT_EQ(Sel(), std::make_pair(DWORD{1}, DWORD{8})) << "shift+click extends";

    seam::UseVirtualClock(true);
    seam::Click(at(12, 0));
    seam::AdvanceClock(40);
    seam::Click(at(12, 0));
    seam::UseVirtualClock(false);
    EXPECT_EQ(Sel(), std::make_pair(DWORD{11}, DWORD{16})) << "a double click selects the word";
}

TEST_F(EditTest, WrapsOnlyWithoutAHorizontalScrollBar) {
    std::string line(200, 'x');
    Make(true, line.c_str());
    int wrappedLines = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(wrappedLines, 3);
    // Words move whole to the next line.
    Make(true, "");
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
    SetText(words);
    for (int row = 1; row < SendMessageA(edit, EM_GETLINECOUNT, 0, 0); ++row) {
        auto start = static_cast<std::size_t>(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(row), 0));
        EXPECT_EQ(words[start - 1], ' ') << "row " << row << " starts inside a word";
    }
    Make(false, line.c_str());
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 1);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    SetSel(200, 200);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    ASSERT_TRUE(GetScrollInfo(edit, SB_HORZ, &si));
    EXPECT_GT(si.nPos, 0) << "the text scrolled sideways to the caret";
}

TEST_F(EditTest, SetSelAndGetSel) {
    SetText("0123456789");
    struct Case {
        int a, b;
        DWORD ea, eb;
    };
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
    SetSel(3, 3);
    EXPECT_EQ(Sel().first, 2u) << "never inside a CR LF";
}

TEST_F(EditTest, ChangeNotificationsFollowEveryChangeButSetText) {
    SetText("replaced");
    EXPECT_EQ(Changes(), 0);
    seam::Type("ab");
    EXPECT_EQ(Changes(), 2);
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
    SetSel(0, 0);  // a caret jump ends the typing step
    seam::Type("X");
    EXPECT_EQ(Text(), "Xone two");
    SendMessageA(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(), "one two");
    SendMessageA(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(), "");
    seam::Key('Y', "\x19", seam::Control);  // redo
    EXPECT_EQ(Text(), "one two");
    SetText("fresh");
    EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0)) << "new text starts without undo";
}

TEST_F(EditTest, TypingAndPastingStopAtTheLimit) {
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    seam::Type("abcdefg");
    EXPECT_EQ(Text(), "abcde");
    int maxText = 0;
    for (WORD c : Notifications()) maxText += c == EN_MAXTEXT;
    EXPECT_GE(maxText, 1);
    SetSel(1, 1);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("123"));
    EXPECT_EQ(Text(), "abcde");
    SetSel(0, 2);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("123"));
    EXPECT_EQ(Text(), "12cde") << "a replacement takes what room is left";
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 5);
}

TEST_F(EditTest, DefaultLimitHoldsWhatCanBeSaved) {
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 65528);
    std::string big(65528, 'q');
    SetText(big);
    SetSel(65528, 65528);
    seam::Type("z");
    EXPECT_EQ(GetWindowTextLengthA(edit), 65528);
}

TEST_F(EditTest, ClipboardRoundTrip) {
    SetText("copy me\r\nand me");
    SetSel(0, 7);
    SendMessageA(edit, WM_COPY, 0, 0);
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    SetSel(16, 16);
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), "copy me\r\nand mecopy me");
}

// A long random run of edits against a plain string: the control must agree
// with the model after every step.
TEST_F(EditTest, RandomEditsMatchAPlainStringModel) {
    std::mt19937 rng(20261222);
    std::string model;
    std::size_t caret = 0;
    const char alphabet[] = "ab \r\n\t";
    for (int step = 0; step < 1500; ++step) {
        int op = static_cast<int>(rng() % 10);
        if (op < 5) {
            char c = alphabet[rng() % (sizeof alphabet - 1)];
            std::string insert(1, c);
            SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(insert.c_str()));
            model.insert(caret, insert);
            caret += insert.size();
            if (caret < model.size() && model[caret - 1] == '\r' && model[caret] == '\n') ++caret;
        } else if (op < 7 && caret > 0) {
            seam::Key(VK_BACK, "\b");
            std::size_t from = caret >= 2 && model[caret - 2] == '\r' && model[caret - 1] == '\n' ? caret - 2 : caret - 1;
            model.erase(from, caret - from);
            caret = from;
        } else if (op < 8 && caret < model.size()) {
            seam::Key(VK_DELETE);
            std::size_t n = model.compare(caret, 2, "\r\n") == 0 ? 2 : 1;
            model.erase(caret, n);
        } else {
            std::size_t to = model.empty() ? 0 : rng() % (model.size() + 1);
            if (to > 0 && to < model.size() && model[to - 1] == '\r' && model[to] == '\n') --to;
            SetSel(static_cast<int>(to), static_cast<int>(to));
            caret = to;
        }
        // A change that brings a CR and an LF together leaves the caret after the pair.
        if (caret > 0 && caret < model.size() && model[caret - 1] == '\r' && model[caret] == '\n') ++caret;
        ASSERT_EQ(Text(), model) << "after step " << step;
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
    for (int c = ' '; c <= '~'; c += 24) {
        std::string line;
        for (int b = c; b < c + 24 && b <= '~'; ++b) line += static_cast<char>(b);
        lines.push_back(line);
    }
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
                EXPECT_EQ(after.x - before.x, extent.cx)
                    << (f == font ? "fixed pitch" : "proportional") << ", byte " << int(static_cast<unsigned char>(lines[row][i]));
                before = after;
            }
        }
        SelectObject(dc, old);
        ReleaseDC(edit, dc);
    }
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    DeleteObject(proportional);
}

// A long line scrolled sideways shows the same pixels as the whole line drawn
// in one piece at the scrolled place.
TEST_F(EditTest, ALongLineScrolledSidewaysShowsWhatTheWholeLineWouldDraw) {
    std::string line;
    for (int i = 0; line.size() < 20000; ++i) line += "w" + std::to_string(i) + (i % 7 ? " " : "\t");
    Make(false, line.c_str());
    SetSel(12000, 12000);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    HideCaret(edit);
    UpdateWindow(edit);
    seam::PumpUntilIdle();
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(edit, SB_HORZ, &si));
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
    SetBkMode(ref, TRANSPARENT);
    SetTextColor(ref, GetSysColor(COLOR_WINDOWTEXT));
    // Tabs split the line as the control splits it: at every eighth average width.
    TEXTMETRICA tm{};
    GetTextMetricsA(ref, &tm);
    int x = 0, tab = 8 * tm.tmAveCharWidth;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != '\t') continue;
        TextOutA(ref, 2 - si.nPos + x, 0, line.data() + start, static_cast<int>(i - start));
        SIZE extent{};
        GetTextExtentPoint32A(ref, line.data() + start, static_cast<int>(i - start), &extent);
        x = ((x + extent.cx) / tab + 1) * tab;
        start = i + 1;
    }
    int differing = 0;
    for (int y = 0; y < 13; ++y)
        for (int px = 0; px < client.right - 2; ++px) differing += GetPixel(dc, px, y) != GetPixel(ref, px, y);
    EXPECT_EQ(differing, 0);
    SelectObject(ref, oldFont);
    SelectObject(ref, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(ref);
    ReleaseDC(edit, dc);
}

}  // namespace
