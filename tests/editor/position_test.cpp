// The status bar's line and column of the caret.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <string>

#include "editor/mainwnd.h"
#include "editor/position.h"
#include "editor/quiet_main.h"

namespace {

TEST(CaretPosition, TheEndThatMovedIsTheCaret) {
    struct Case {
        const char* name;
        DWORD oldStart, oldEnd, oldCaret, start, end, caret;
    };
    const Case cases[] = {
        {"typing moves both ends", 4, 4, 4, 5, 5, 5},
        {"shift+left from a caret", 7, 7, 7, 6, 7, 6},
        {"shift+right from a caret", 7, 7, 7, 7, 8, 8},
        {"a backward selection grows", 3, 7, 3, 2, 7, 2},
        {"a forward selection shrinks", 3, 7, 7, 3, 6, 6},
        {"shift+up across the anchor", 10, 15, 15, 5, 10, 5},
        {"shift+down across the anchor", 5, 10, 5, 10, 20, 20},
        {"unchanged keeps the caret where it was", 3, 7, 3, 3, 7, 3},
        {"select all ends at the end", 4, 4, 4, 0, 30, 30},
        {"a found match ends at its end", 2, 2, 2, 11, 14, 14},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaretAfter(c.oldStart, c.oldEnd, c.oldCaret, c.start, c.end), c.caret) << c.name;
}

TEST(CaretPosition, LinesEndAtEveryKindOfLineEndAndColumnsCountCharacters) {
    struct Case {
        const char* name;
        std::string text;
        DWORD line, column;
    };
    const Case cases[] = {
        {"empty", "", 1, 1},
        {"first line", "abc", 1, 4},
        {"CR LF is one line end", "ab\r\ncd", 2, 3},
        {"a lone LF", "ab\ncd", 2, 3},
        {"a lone CR", "ab\rcd", 2, 3},
        {"a line end at the caret", "ab\r\n", 2, 1},
        {"blank lines", "\r\n\n\r\r\nx", 5, 2},
        {"a tab is one", "\t\tx", 1, 4},
        {"UTF-8 characters are one each", "\xC3\xA9t\xE2\x82\xAC", 1, 4},
        {"a stray byte is one", "\xE9t\xE9", 1, 4},
    };
    for (const Case& c : cases) {
        TextPosition at = PositionAt(c.text.data(), static_cast<DWORD>(c.text.size()));
        EXPECT_EQ(at.line, c.line) << c.name;
        EXPECT_EQ(at.column, c.column) << c.name;
    }
}

class StatusPositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 700, 500));
        ShowWindow(main.hwnd, SW_SHOWNORMAL);
        seam::PumpUntilIdle();
        SetFocus(main.editBox.hwnd);
    }
    void TearDown() override {
        main.modified = 0;
        if (IsWindow(main.hwnd)) DestroyWindow(main.hwnd);
        main.DropText();
        seam::Reset();
    }
    // What the main loop does after each message.
    void Press(int vk, int modifiers = 0) {
        seam::Press(vk, modifiers);
        main.TrackCaret();
    }
    std::string Shown() {
        char text[64] = "";
        GetWindowTextA(main.statusBar.hwnd, text, sizeof text);
        EXPECT_STREQ(text, main.statusBar.text.buffer) << "drawn and heard alike";
        return text;
    }
    cQuietMain main;
};

TEST_F(StatusPositionTest, FollowsTheCaretThroughTypingMovingAndSelecting) {
    main.TrackCaret();
    EXPECT_EQ(Shown(), "Ln 1, Col 1");
    seam::Type("one\rtwo\rthree");
    main.TrackCaret();
    EXPECT_EQ(Shown(), "Ln 3, Col 6");
    Press(VK_UP);
    EXPECT_EQ(Shown(), "Ln 2, Col 4");
    Press(VK_LEFT, seam::Shift);
    Press(VK_LEFT, seam::Shift);
    EXPECT_EQ(Shown(), "Ln 2, Col 2") << "a selection made leftward shows its caret, not its end";
    Press(VK_HOME, seam::Control);
    EXPECT_EQ(Shown(), "Ln 1, Col 1");
    // Typed line ends are the text's own (a lone LF here). A change before
    // the caret that leaves its offset as it was still moves its line.
    SendMessageA(main.editBox.hwnd, EM_SETSEL, 4, 4);
    main.TrackCaret();
    EXPECT_EQ(Shown(), "Ln 2, Col 1");
    SendMessageA(main.editBox.hwnd, EM_SETSEL, 0, 4);
    SendMessageA(main.editBox.hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("a\nb\n"));
    main.TrackCaret();
    EXPECT_EQ(Shown(), "Ln 3, Col 1");
}

TEST_F(StatusPositionTest, FollowingTheCaretLeavesARunOfTypingOneUndoStep) {
    for (const char* key : {"a", "b", "c"}) {
        seam::Type(key);
        main.TrackCaret();
    }
    EXPECT_EQ(Shown(), "Ln 1, Col 4");
    SendMessageA(main.editBox.hwnd, WM_UNDO, 0, 0);
    EXPECT_EQ(GetWindowTextLengthA(main.editBox.hwnd), 0) << "the run undid as one";
}

TEST_F(StatusPositionTest, AHiddenBarIsBroughtUpToDateWhenShown) {
    SendMessageA(main.hwnd, WM_COMMAND, 11859, 0);  // Status Bar off
    seam::Type("ab\rcd");
    main.TrackCaret();
    EXPECT_EQ(main.bStatusVisible, 0);
    SendMessageA(main.hwnd, WM_COMMAND, 11859, 0);
    main.TrackCaret();
    EXPECT_EQ(Shown(), "Ln 2, Col 3");
}

}  // namespace
