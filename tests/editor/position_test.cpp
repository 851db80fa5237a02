// The status bar's line and column of the caret.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <string>

#include "editor/mainwnd.h"
#include "editor/position.h"
#include "editor/quiet_main.h"

namespace {

TEST(CaretPosition, ColumnsCountCharacters) {
    struct Case {
        const char* name;
        std::string line;
        DWORD column;
    };
    const Case cases[] = {
        {"nothing before", "", 1},
        {"ASCII", "abc", 4},
        {"a tab is one", "\t\tx", 4},
        {"UTF-8 characters are one each", "\xC3\xA9t\xE2\x82\xAC\xF0\x9F\x98\x80", 5},
        {"a stray byte is one", "\xE9t\xE9", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnAfter(c.line.data(), static_cast<DWORD>(c.line.size())), c.column) << c.name;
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
    // Select All from the end leaves the caret there.
    Press(VK_END, seam::Control);
    Press('A', seam::Control);
    EXPECT_EQ(Shown(), "Ln 3, Col 6");
    // A leftward selection cut and undone comes back with its caret at its start.
    Press(VK_END, seam::Control);
    Press(VK_LEFT, seam::Shift);
    Press(VK_LEFT, seam::Shift);
    Press(VK_DELETE, seam::Shift);
    SendMessageA(main.editBox.hwnd, WM_UNDO, 0, 0);
    main.TrackCaret();
    EXPECT_EQ(Shown(), "Ln 3, Col 4");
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
