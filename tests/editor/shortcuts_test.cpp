// The shortcuts through the program's own loop turn: in the text, and with
// the Find dialog's text box holding the keyboard.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cstring>
#include <string>

#include "app/app.h"
#include "comdlg/finddlg.h"
#include "editor/quiet_main.h"

namespace {

// Queues key presses, hands each message to HandleMessage and reads the result back from the edit
// controls. Press queues and pumps in one call, while seam::Type needs a Pump after it before
// anything is checked. Both tests start with an empty, focused text, and one goes on to move the
// focus into the Find dialog. That dialog's handle is the global hFindDlg, so TearDown destroys
// the dialog and nulls the handle before the next test.
class ShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 700, 500));
        ShowWindow(main.hwnd, SW_SHOWNORMAL);
        Pump();
        SetFocus(main.editBox.hwnd);
    }
    void TearDown() override {
        main.modified = 0;
        if (hFindDlg) DestroyWindow(hFindDlg);
        hFindDlg = nullptr;
        if (IsWindow(main.hwnd)) DestroyWindow(main.hwnd);
        main.DropText();
        seam::Reset();
    }
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) HandleMessage(main.hwnd, msg);
    }
    void Press(int vk, int modifiers = 0) {
        seam::QueuePress(vk, modifiers);
        Pump();
    }
    static std::string TextOf(HWND hwnd) {
        char text[256] = "";
        GetWindowTextA(hwnd, text, sizeof text);
        return text;
    }
    static std::pair<DWORD, DWORD> SelectionOf(HWND hwnd) {
        DWORD start = 0, end = 0;
        SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    cQuietMain main;
};

TEST_F(ShortcutsTest, EditingKeysActOnTheText) {
    seam::Type("one two");
    Pump();
    Press('Z', seam::Control);
    EXPECT_EQ(TextOf(main.editBox.hwnd), "");
    Press('Y', seam::Control);
    EXPECT_EQ(TextOf(main.editBox.hwnd), "one two");
    // Empties the text again, so the "one two" expected next can only come from Ctrl+Shift+Z.
    Press('Z', seam::Control);
    Press('Z', seam::Control | seam::Shift);
    EXPECT_EQ(TextOf(main.editBox.hwnd), "one two") << "Ctrl+Shift+Z redoes too";
    Press('A', seam::Control);
    EXPECT_EQ(SelectionOf(main.editBox.hwnd), std::make_pair(DWORD{0}, DWORD{7}));
    Press('X', seam::Control);
    EXPECT_EQ(TextOf(main.editBox.hwnd), "");
    Press('V', seam::Control);
    // The first paste leaves the caret behind its text, so the second adds to it instead of
    // replacing it.
    Press('V', seam::Control);
    EXPECT_EQ(TextOf(main.editBox.hwnd), "one twoone two");
    for (int vk : {VK_OEM_PLUS, int{'1'}, VK_OEM_PERIOD, VK_RETURN, VK_TAB}) Press(vk, seam::Control);
    EXPECT_EQ(TextOf(main.editBox.hwnd), "one twoone two") << "Ctrl with a digit, a sign, Return or Tab types nothing";
}

TEST_F(ShortcutsTest, InTheFindDialogTheEditingKeysStayWithItsBoxAndF3Searches) {
    SendMessageA(main.editBox.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("two one two one"));
    // With the caret at 0, the word "one" lies ahead at 4 to 7 and at 12 to 15.
    SendMessageA(main.editBox.hwnd, EM_SETSEL, 0, 0);
    Press('F', seam::Control);
    ASSERT_TRUE(IsWindow(hFindDlg));
    HWND box = GetDlgItem(hFindDlg, comdlg::kFindTextId);
    ASSERT_EQ(GetFocus(), box);
    seam::Type("one");
    Pump();
    Press('A', seam::Control);
    EXPECT_EQ(SelectionOf(box), std::make_pair(DWORD{0}, DWORD{3})) << "Ctrl+A selected the box's text";
    EXPECT_EQ(SelectionOf(main.editBox.hwnd), std::make_pair(DWORD{0}, DWORD{0}));
    Press('X', seam::Control);
    EXPECT_EQ(TextOf(box), "");
    EXPECT_EQ(TextOf(main.editBox.hwnd), "two one two one") << "Ctrl+X cut from the box, not the text";
    // This undo also puts back the word that the searches below look for.
    Press('Z', seam::Control);
    EXPECT_EQ(TextOf(box), "one");

    Press(VK_F3);
    EXPECT_EQ(SelectionOf(main.editBox.hwnd), std::make_pair(DWORD{4}, DWORD{7}));
    Press(VK_F3);
    EXPECT_EQ(SelectionOf(main.editBox.hwnd), std::make_pair(DWORD{12}, DWORD{15}));
    // The selection is on the match at 12, so going back must skip that one and land on the match
    // at 4.
    Press(VK_F3, seam::Shift);
    EXPECT_EQ(SelectionOf(main.editBox.hwnd), std::make_pair(DWORD{4}, DWORD{7}));
    EXPECT_EQ(GetFocus(), box) << "the dialog keeps the keyboard";
    EXPECT_TRUE(main.findReplace.Flags & FR_DOWN) << "Shift+F3 left the direction down";
}

}  // namespace
