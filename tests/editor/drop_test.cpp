// A file dropped onto the main window opens as File > Open would: the save
// prompt first for a changed text, then the load with its limit.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/mainwnd.h"
#include "editor/quiet_main.h"
#include "user/dragdrop.h"

namespace fs = std::filesystem;

namespace {

using cDropMain = cQuietMain;

// Each test gets an empty temporary folder for real files and a shown main window. SetUp leaves
// the focus alone, so a test has to focus the edit control before it types. Recorded message boxes
// add up within a test, which makes the call counts below meaningful.
class DropOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        seam::ClearScripts();
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/quillet-drop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 700, 500));
        ShowWindow(main.hwnd, SW_SHOWNORMAL);
        seam::PumpUntilIdle();
    }
    void TearDown() override {
        main.modified = 0;
        if (IsWindow(main.hwnd)) DestroyWindow(main.hwnd);
        main.DropText();
        seam::Reset();
        seam::ClearScripts();
        // The error_code form reports a failed removal instead of throwing, so clean-up cannot
        // break off the test run.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        fs::path p = dir / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is dropped.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Dropped on the edit area, as the desktop delivers it.
    void Drop(const fs::path& p) {
        wm::TakeDrop(main.hwnd, seam::ClientPoint(main.editBox.hwnd, 50, 50), {p.string()}, "");
        seam::PumpUntilIdle();
    }
    std::string Text() {
        char buffer[256] = "";
        GetWindowTextA(main.editBox.hwnd, buffer, sizeof buffer);
        return buffer;
    }
    std::string Caption() {
        char buffer[300] = "";
        GetWindowTextA(main.hwnd, buffer, sizeof buffer);
        return buffer;
    }

    fs::path dir;
    cDropMain main;
};

TEST_F(DropOpenTest, AnUnchangedTextIsReplacedAndTheCaptionNamesTheFile) {
    EXPECT_TRUE(wm::DropWanted(main.hwnd, seam::ClientPoint(main.editBox.hwnd, 50, 50), wm::DropKind::Files));
    Drop(Write("first.txt", "first"));
    EXPECT_EQ(Text(), "first");
    EXPECT_EQ(Caption(), "first.txt - Quillet");
    EXPECT_EQ(main.modified, 0);
    EXPECT_TRUE(seam::MessageBoxCalls().empty());
    EXPECT_TRUE(seam::FileDialogCalls().empty()) << "a drop opens without the dialog";
}

TEST_F(DropOpenTest, AChangedTextIsAskedAboutFirst) {
    fs::path second = Write("second.txt", "second");
    SetFocus(main.editBox.hwnd);
    seam::Type("mine");
    // Cancel leaves text, name and flag as they were, so the same file can be dropped again below
    // with a different answer.
    seam::ScriptMessageBox(IDCANCEL);
    Drop(second);
    ASSERT_EQ(seam::MessageBoxCalls().size(), 1u);
    // The mask removes the icon bits and leaves the button set.
    EXPECT_EQ(seam::MessageBoxCalls()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_EQ(Text(), "mine");
    EXPECT_EQ(Caption(), "Untitled - Quillet");
    EXPECT_EQ(main.modified, 1);

    seam::ScriptMessageBox(IDNO);
    Drop(second);
    EXPECT_EQ(Text(), "second");
    EXPECT_EQ(Caption(), "second.txt - Quillet");
    EXPECT_EQ(main.modified, 0);
}

TEST_F(DropOpenTest, TheLimitHoldsAndTheDocumentKeepsItsName) {
    Drop(Write("kept.txt", "kept"));
    seam::ScriptMessageBox(IDOK);
    // One byte more than the 65528 that still load.
    Drop(Write("big.txt", std::string(65529, 'x')));
    ASSERT_FALSE(seam::MessageBoxCalls().empty());
    EXPECT_EQ(seam::MessageBoxCalls().back().text, "File too long!");
    EXPECT_EQ(Text(), "kept");
    EXPECT_EQ(Caption(), "kept.txt - Quillet");
    // A name too long for the document's path is refused before anything is asked.
    SetFocus(main.editBox.hwnd);
    seam::Type("!");
    seam::ScriptMessageBox(IDOK);
    // This file is never written: the length of its name alone has it refused.
    Drop(dir / (std::string(300, 'n') + ".txt"));
    // One box for each refusal; a save prompt for the changed text would have made three.
    ASSERT_EQ(seam::MessageBoxCalls().size(), 2u);
    EXPECT_EQ(seam::MessageBoxCalls().back().text, "Can't open file!");
    EXPECT_EQ(Caption(), "kept.txt - Quillet");
    // The caret stood at the start after the load, so the typed "!" comes first.
    EXPECT_EQ(Text(), "!kept");
}

}  // namespace
