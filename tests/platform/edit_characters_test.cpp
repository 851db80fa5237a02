// The EDIT control over text of the code page: UTF-8 characters of one to
// four bytes, stray bytes of a legacy text, and the two mixed. Moves, deletes
// and selections take whole characters; typed and pasted text is UTF-8, or
// Windows-1252 in a legacy text; whatever is set is kept byte for byte.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <string>
#include <vector>

#include "edit_probe.h"
#include "host/host.h"
#include "user/wm.h"

namespace {

// "é", "中", "😀": two, three and four bytes.
#define E_ACUTE "\xC3\xA9"
// Each of these is a string literal of its own, joined to its neighbours at compile time. Escapes
// are read before literals are joined, so a letter such as "a" or "c" in the next literal is not
// taken as another digit of the last \x escape.
#define ZHONG "\xE4\xB8\xAD"
#define GRIN "\xF0\x9F\x98\x80"

// Each test gets a new top-level window with one multi-line edit control in it, in a Courier font
// and with the focus. The helpers speak to the control in messages, and the offsets they pass and
// return are byte offsets, not character counts.
class EditCharacters : public ::testing::Test {
protected:
    void SetUp() override {
        // STATIC is a predefined class, so the fixture has no window class to register. Nothing
        // here listens to what the control notifies its parent of.
        parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr);
        // There is a vertical scroll bar and no horizontal one, so long lines wrap at the
        // control's width. WrappedRowsBreakBetweenCharacters depends on that.
        edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, 10, 10, 400, 200,
                               parent, reinterpret_cast<HMENU>(1), nullptr, nullptr);
        LOGFONTA lf{};
        // A negative height asks for the height of the characters themselves, not of the whole
        // cell with its internal leading.
        lf.lfHeight = -13;
        lstrcpynA(lf.lfFaceName, "Courier", LF_FACESIZE);
        font = CreateFontIndirectA(&lf);
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        // Keys go to the window with the focus, and the control shows its caret while it has the
        // focus, so both the key tests and the caret tests need this.
        SetFocus(edit);
        seam::PumpUntilIdle();
    }
    void TearDown() override {
        // Destroying the parent destroys the edit control with it. The font goes last because the
        // control holds its handle, not a copy.
        DestroyWindow(parent);
        seam::Reset();
        DeleteObject(font);
    }

    // The text travels as a zero-terminated string, so it would end at the first zero byte. No
    // text in these tests contains one.
    void SetText(const std::string& text) { SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }
    std::string Text() { return EditText(edit); }
    std::pair<DWORD, DWORD> Sel() { return EditSelection(edit); }
    void SetSel(int a, int b) { SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(a), b); }
    // The marker text keeps a clipboard that could not be opened apart from an empty one. The
    // block belongs to the clipboard: it is locked, copied and unlocked before the clipboard
    // closes, and is not freed here.
    std::string Clipboard() {
        std::string text;
        if (!OpenClipboard(edit)) return "(not opened)";
        if (HANDLE h = GetClipboardData(CF_TEXT)) {
            text = static_cast<const char*>(GlobalLock(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
        return text;
    }

    HWND parent = nullptr;
    HWND edit = nullptr;
    HFONT font = nullptr;
};

// One key pressed on a given text: selA and selB are the selection before it, keyText is what the
// key types, and endA and endB are the selection EM_GETSEL must report afterwards, all in bytes.
struct StepCase {
    const char* name;
    std::string start;
    int selA, selB;
    int vk;
    const char* keyText;
    int modifiers;
    std::string text;
    DWORD endA, endB;
};

// The offsets follow from the byte lengths. In "right over joined" the two faces take 4 bytes each
// and the joiner between them 3, so one press goes from 0 to 11. A mark belongs to the letter
// before it, but not to a line end: after "a\r\n" the caret stops at 3, before the mark.
TEST_F(EditCharacters, KeysMoveAndDeleteWholeCharacters) {
    // name                 start                              sel    key        text  modifiers     result                   sel after
    const StepCase cases[] = {
        {"right over two",    "a" E_ACUTE "b",                   1, 1, VK_RIGHT,  "",   0,            "a" E_ACUTE "b",           3, 3},
        {"right over three",  ZHONG "z",                         0, 0, VK_RIGHT,  "",   0,            ZHONG "z",                 3, 3},
        {"left over four",    "x" GRIN,                          5, 5, VK_LEFT,   "",   0,            "x" GRIN,                  1, 1},
        {"right over stray",  "\xE9" E_ACUTE,                    0, 0, VK_RIGHT,  "",   0,            "\xE9" E_ACUTE,            1, 1},
        {"left over stray",   E_ACUTE "\xA9",                    3, 3, VK_LEFT,   "",   0,            E_ACUTE "\xA9",            2, 2},
        {"shift right four",  GRIN GRIN,                         0, 0, VK_RIGHT,  "",   seam::Shift,  GRIN GRIN,                 0, 4},
        {"backspace two",     "a" E_ACUTE,                       3, 3, VK_BACK,   "\b", 0,            "a",                       1, 1},
        {"backspace three",   ZHONG ZHONG,                       6, 6, VK_BACK,   "\b", 0,            ZHONG,                     3, 3},
        {"backspace four",    "a" GRIN,                          5, 5, VK_BACK,   "\b", 0,            "a",                       1, 1},
        {"backspace stray",   E_ACUTE "\xE9",                    3, 3, VK_BACK,   "\b", 0,            E_ACUTE,                   2, 2},
        {"delete two",        E_ACUTE "z",                       0, 0, VK_DELETE, "",   0,            "z",                       0, 0},
        {"delete three",      ZHONG "z",                         0, 0, VK_DELETE, "",   0,            "z",                       0, 0},
        {"delete four",       GRIN "z",                          0, 0, VK_DELETE, "",   0,            "z",                       0, 0},
        {"delete stray",      "\xA9" E_ACUTE,                    0, 0, VK_DELETE, "",   0,            E_ACUTE,                   0, 0},
        {"delete a cut one",  "\xE4\xB8",                        0, 0, VK_DELETE, "",   0,            "\xB8",                    0, 0},
        {"right over a mark", "e\xCC\x81x",                      0, 0, VK_RIGHT,  "",   0,            "e\xCC\x81x",              3, 3},
        {"left over a mark",  "e\xCC\x81\xCC\xA3",                5, 5, VK_LEFT,   "",   0,            "e\xCC\x81\xCC\xA3",       0, 0},
        {"backspace a mark",  "ae\xCC\x81",                      4, 4, VK_BACK,   "\b", 0,            "a",                       1, 1},
        {"right over joined", GRIN "\xE2\x80\x8D" GRIN "!",       0, 0, VK_RIGHT,  "",   0,            GRIN "\xE2\x80\x8D" GRIN "!", 11, 11},
        {"left over joined",  "!" GRIN "\xE2\x80\x8D" GRIN,       12, 12, VK_LEFT, "",   0,            "!" GRIN "\xE2\x80\x8D" GRIN, 1, 1},
        {"no mark on a line end", "a\r\n\xCC\x81",                  1, 1, VK_RIGHT,  "",   0,            "a\r\n\xCC\x81",             3, 3},
        {"joiner at line end", GRIN "\xE2\x80\x8D\n" GRIN,        8, 8, VK_LEFT,   "",   0,            GRIN "\xE2\x80\x8D\n" GRIN, 7, 7},
        {"joiner before LF",  GRIN "\xE2\x80\x8D\n",              0, 0, VK_RIGHT,  "",   0,            GRIN "\xE2\x80\x8D\n",    7, 7},
        {"mark after line end", "a\n\xCC\x81",                     4, 4, VK_LEFT,   "",   0,            "a\n\xCC\x81",              2, 2},
        {"ctrl right words",  "caf" E_ACUTE " " ZHONG,           0, 0, VK_RIGHT,  "",   seam::Control, "caf" E_ACUTE " " ZHONG,  6, 6},
    };
    // The cases share one control. Setting the whole text and the selection first makes each
    // independent of the one before.
    for (const StepCase& c : cases) {
        SetText(c.start);
        SetSel(c.selA, c.selB);
        // The modifier is pressed as a key of its own and also passed along with the key. It is
        // released afterwards, in reverse order, so that it is not still held in the next case.
        if (c.modifiers & seam::Shift) seam::KeyDown(VK_SHIFT, "", c.modifiers);
        if (c.modifiers & seam::Control) seam::KeyDown(VK_CONTROL, "", c.modifiers);
        seam::Key(c.vk, c.keyText, c.modifiers);
        if (c.modifiers & seam::Control) seam::KeyUp(VK_CONTROL);
        if (c.modifiers & seam::Shift) seam::KeyUp(VK_SHIFT);
        EXPECT_EQ(Text(), c.text) << c.name;
        EXPECT_EQ(Sel(), std::make_pair(c.endA, c.endB)) << c.name;
    }
}

// The text has character starts at 0, 3 and 5 and ends at 9. An offset inside a character goes
// back to its start: 2 and 4 become 0 and 3, and 8 and 7 both lie in the last character and become
// 5.
TEST_F(EditCharacters, OffsetsStayBytesSnappedToCharacterStarts) {
    SetText(ZHONG E_ACUTE GRIN);
    const struct {
        int a, b;
        DWORD endA, endB;
    } cases[] = {{1, 1, 0, 0}, {2, 4, 0, 3}, {3, 5, 3, 5}, {6, 9, 5, 9}, {8, 7, 5, 5}, {0, -1, 0, 9}};
    for (const auto& c : cases) {
        SetSel(c.a, c.b);
        EXPECT_EQ(Sel(), std::make_pair(c.endA, c.endB)) << c.a << ", " << c.b;
    }
    EXPECT_EQ(GetWindowTextLengthA(edit), 9) << "lengths are bytes";
}

// A text is legacy as soon as one of its bytes is not part of valid UTF-8, even if other
// characters in it are. Typed characters are then stored as single Windows-1252 bytes, so the two
// bytes of "é" become E9 and the three of the euro sign become 80. A character that code page
// lacks becomes "?".
TEST_F(EditCharacters, TypedTextIsUtf8OrInALegacyTextWindows1252) {
    const struct {
        const char* name;
        std::string start, typed, result;
    } cases[] = {
        {"UTF-8 text",          "caf",                 E_ACUTE ZHONG GRIN, "caf" E_ACUTE ZHONG GRIN},
        {"ASCII is UTF-8",      "",                    E_ACUTE,            E_ACUTE},
        {"legacy text",         "caf\xE9 ",            E_ACUTE "\xE2\x82\xAC", "caf\xE9 \xE9\x80"},
        {"legacy lacks it",     "\xFC",                ZHONG GRIN,         "\xFC??"},
        {"mixed is legacy",     E_ACUTE "\xE9",        E_ACUTE,            E_ACUTE "\xE9\xE9"},
    };
    for (const auto& c : cases) {
        SetText(c.start);
        // The caret goes to the end by byte count, which equals the character count only when the
        // text is single bytes throughout.
        SetSel(static_cast<int>(c.start.size()), static_cast<int>(c.start.size()));
        seam::Type(c.typed);
        EXPECT_EQ(Text(), c.result) << c.name;
        EXPECT_EQ(Sel().first, c.result.size()) << c.name;
        // One undo has to take back all the typed characters together, whatever number of bytes
        // each one took.
        SendMessageA(edit, WM_UNDO, 0, 0);
        EXPECT_EQ(Text(), c.start) << c.name << ": the typing is one undo step";
    }
}

// The bytes of one character posted together, as TranslateMessage posts
// them, go in whole; bytes that make no character go in as they are.
TEST_F(EditCharacters, CharacterMessagesAreGatheredIntoWholeCharacters) {
    // The bytes are posted, not sent, so the whole sequence is in the queue before the control
    // handles its first byte. The cast to unsigned char keeps a byte such as C3 from being
    // sign-extended in the wide message parameter.
    auto post = [&](const std::string& bytes) {
        for (char c : bytes) PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
        seam::PumpUntilIdle();
    };
    SetText("\xE9");  // legacy
    SetSel(1, 1);
    // The two bytes are recognised as one "é" and, since the text is legacy, stored as the single
    // byte E9.
    post(E_ACUTE);
    EXPECT_EQ(Text(), "\xE9\xE9");
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // escape before it.
    post("\xC3" "a\xE9");  // a lead byte cut short by ASCII, then a Windows-1252 byte
    EXPECT_EQ(Text(), "\xE9\xE9\xC3" "a\xE9");
    SetText("");
    // The complete four-byte character is followed by the first two bytes of another. When no more
    // messages come, those two must not be lost or held back.
    post(GRIN "\xF0\x9F");
    EXPECT_EQ(Text(), GRIN "\xF0\x9F") << "a sequence that never ends goes in as it is";
}

// The same clipboard text is pasted twice, and the text already in the control decides the
// outcome. "x" is plain ASCII and takes UTF-8. E0 alone is a lead byte without its followers, so
// that text is legacy: "é" becomes E9 and "中", which Windows-1252 lacks, becomes "?".
TEST_F(EditCharacters, PastedTextIsUtf8OrInALegacyTextWindows1252) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\u00e9\u4e2d"));
    SetText("x");
    SetSel(1, 1);
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), "x" E_ACUTE ZHONG);
    SetText("\xE0");
    SetSel(1, 1);
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), "\xE0\xE9?");

    // Copied from a legacy text into a UTF-8 one: the same characters, as UTF-8.
    SetText("caf\xE9 \x80\x81");
    SetSel(0, -1);
    SendMessageA(edit, WM_COPY, 0, 0);
    SetText(ZHONG);
    SetSel(3, 3);
    SendMessageA(edit, WM_PASTE, 0, 0);
    // E9 turns into C3 A9 and 80, the euro sign, into E2 82 AC. 81 has no character in
    // Windows-1252 and is carried over as the code point of the same number, C2 81.
    EXPECT_EQ(Text(), ZHONG "caf" E_ACUTE " \xE2\x82\xAC\xC2\x81");
}

// Every corpus text is kept byte for byte: set, read back, copied, and pasted
// over itself.
TEST_F(EditCharacters, EveryByteStringIsKeptAsItIs) {
    // Counting starts at 1 because a zero byte would end the text.
    std::string everyByte;
    for (int b = 1; b <= 0xFF; ++b) everyByte += static_cast<char>(b);
    const std::string corpus[] = {
        "Caf" E_ACUTE ", \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC, \xE4\xB8\xAD\xE6\x96\x87, " GRIN "\r\n",
        "na\xEFve caf\xE9 \x80 \x93quoted\x94\r\n",
        everyByte,
        "UTF-8 " E_ACUTE " then stray \xE9\xFF and a cut \xF0\x9F\x98",
        "\xED\xA0\x80 \xC0\xAF \x81\x8D\x8F\x90\x9D",
    };
    for (const std::string& text : corpus) {
        SetText(text);
        EXPECT_EQ(Text(), text);
        // The copy leaves everything selected, so the paste replaces the whole text with its own
        // copy. Any conversion on the way out or back in would show as a changed byte.
        SetSel(0, -1);
        SendMessageA(edit, WM_COPY, 0, 0);
        EXPECT_EQ(Clipboard(), text);
        SendMessageA(edit, WM_PASTE, 0, 0);
        EXPECT_EQ(Text(), text) << "pasted over itself";
    }
}

// The limit counts bytes. After "abc" two are left, so a typed three-byte character is refused
// whole. EM_REPLACESEL with two characters of two bytes each puts in the first, which reaches
// exactly 5, and drops the second.
TEST_F(EditCharacters, TheLimitNeverCutsACharacter) {
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    SetText("abc");
    SetSel(3, 3);
    seam::Type(ZHONG);
    EXPECT_EQ(Text(), "abc") << "three bytes do not fit in two";
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(E_ACUTE E_ACUTE));
    EXPECT_EQ(Text(), "abc" E_ACUTE);
}

TEST_F(EditCharacters, WrappedRowsBreakBetweenCharacters) {
    std::string line;
    // There are no spaces to break at, so the rows have to break inside the run. It mixes
    // characters of four and three bytes so that the breaks do not fall on a regular byte step.
    for (int i = 0; i < 120; ++i) line += i % 3 ? ZHONG : GRIN;
    SetText(line);
    int rows = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    ASSERT_GT(rows, 2);
    for (int row = 0; row < rows; ++row) {
        auto start = static_cast<std::size_t>(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(row), 0));
        // This also catches the -1 that EM_LINEINDEX returns for a row that does not exist: as an
        // unsigned value it is huge, and indexing with it would read outside the string.
        ASSERT_LT(start, line.size());
        // UTF-8 continuation bytes have the form 10xxxxxx, which is what masking with C0 and
        // comparing with 80 tests for.
        EXPECT_NE(static_cast<unsigned char>(line[start]) & 0xC0, 0x80) << "row " << row << " starts inside a character";
    }
}

// The caret stands at the edge the font gives each character, wide ones too.
TEST_F(EditCharacters, TheCaretStandsOnTheCharactersRealEdges) {
    const std::string texts[] = {ZHONG ZHONG, GRIN, "a" E_ACUTE "\xE9"};
    HDC dc = GetDC(edit);
    // A DC from GetDC starts with the system font, so the control's font must be selected before
    // measuring.
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::string& text : texts) {
        // The bar after the text puts the caret between two characters instead of at the end of
        // the line.
        SetText(text + "|");
        SetSel(static_cast<int>(text.size()), static_cast<int>(text.size()));
        POINT caret{};
        ASSERT_TRUE(GetCaretPos(&caret));
        SIZE extent{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        // Without this a font that gives the text no width would pass the comparison below with a
        // caret that never moved.
        EXPECT_GT(extent.cx, 0);
        // The 2 is the left margin before the first character, and one pixel is allowed for
        // rounding.
        EXPECT_NEAR(caret.x - 2, extent.cx, 1) << text;
    }
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
}

// Clicks anywhere along a row land between characters, never between a
// character and its mark, nor inside a sequence.
TEST_F(EditCharacters, ClicksLandOnCharacterEdges) {
    std::string text = "e\xCC\x81" ZHONG GRIN "x";
    SetText(text);
    std::vector<DWORD> landed;
    // The sweep goes across the row pixel by pixel. An offset is recorded only when it differs
    // from the last, so a caret that jumped back would add an extra entry and fail the comparison
    // as well.
    for (int x = 0; x < 80; ++x) {
        POINT p{2 + x, 5}, away{2 + x, 150};  // clicks apart make no double click
        ClientToScreen(edit, &p);
        ClientToScreen(edit, &away);
        seam::Click(away);
        seam::Click(p);
        DWORD at = Sel().first;
        if (landed.empty() || landed.back() != at) landed.push_back(at);
    }
    // These are the starts of the four characters and the end of the text: the letter with its
    // mark takes 3 bytes, then come 3, 4 and 1. Offset 1, between the letter and its mark, must
    // not appear.
    EXPECT_EQ(landed, (std::vector<DWORD>{0, 3, 6, 10, 11}));
}

// ---------------------------------------------------------------- input methods

QWindow* HostWindow(HWND top) {
    wm::Window* w = wm::Find(top);
    return w ? host::QtWindowOf(w->screen) : nullptr;
}

TEST_F(EditCharacters, AnInputMethodCommitsAtTheCaretItIsToldOf) {
    QWindow* window = HostWindow(parent);
    ASSERT_TRUE(window);
    SetText("ab");
    SetSel(1, 1);
    seam::PumpUntilIdle();

    // The query is sent straight to the window, as an input method asks whether it may compose and
    // where to place its candidates.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
    QGuiApplication::sendEvent(window, &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool()) << "a window with a caret takes input-method text";
    POINT caret{};
    GetCaretPos(&caret);
    ClientToScreen(edit, &caret);
    // The caret's place goes from the control's client area to the screen and from there into the
    // Qt window, because the query answers in the Qt window's own coordinates.
    QPoint expected = window->mapFromGlobal(QPoint(caret.x, caret.y));
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRect().topLeft(), expected);

    QInputMethodEvent compose(QString::fromUtf8("\u00b4"), {});
    QGuiApplication::sendEvent(window, &compose);
    seam::PumpUntilIdle();
    EXPECT_EQ(Text(), "ab") << "what is being composed is not text yet";
    // A default event has no preedit text, so this one ends the composition and commits in a
    // single step.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\u00e9\u4e2d"));
    QGuiApplication::sendEvent(window, &commit);
    seam::PumpUntilIdle();
    EXPECT_EQ(Text(), "a" E_ACUTE ZHONG "b");

    // What is being composed shows at the caret until it is committed or dropped.
    GetCaretPos(&caret);
    ClientToScreen(edit, &caret);
    QPoint at = window->mapFromGlobal(QPoint(caret.x, caret.y));
    // Takes a small picture of what is on the screen beside the caret. Pending work is done first
    // so that nothing is left to repaint, and the picture starts two pixels to the right so that a
    // blinking caret does not make two pictures differ.
    auto shot = [&] {
        seam::PumpUntilIdle();
        return window->screen()->grabWindow(window->winId()).toImage().copy(at.x() + 2, at.y(), 40, 12);
    };
    QImage before = shot();
    // The control's own pixels are kept from before the preedit, to show that the preedit is laid
    // over them and does not change them.
    seam::Image own = seam::ClientPixels(edit);
    QInputMethodEvent showing(QStringLiteral("WWWW"), {});
    QGuiApplication::sendEvent(window, &showing);
    EXPECT_NE(shot(), before) << "the preedit text is drawn there";
    EXPECT_EQ(seam::ClientPixels(edit).pixels, own.pixels) << "over the window's pixels, not into them";
    // An empty preedit with no commit string is how a composition is cancelled.
    QInputMethodEvent dropped(QString(), {});
    QGuiApplication::sendEvent(window, &dropped);
    EXPECT_EQ(shot(), before) << "and goes when dropped";
    EXPECT_EQ(Text(), "a" E_ACUTE ZHONG "b");

    // The caret goes with the control that had it, and the window must then stop asking for
    // input-method text.
    DestroyWindow(edit);
    QInputMethodQueryEvent after(Qt::ImEnabled);
    QGuiApplication::sendEvent(window, &after);
    EXPECT_FALSE(after.value(Qt::ImEnabled).toBool()) << "no caret, no input method";
}

}  // namespace
