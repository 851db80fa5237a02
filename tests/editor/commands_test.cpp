// Command routing, the menu's state, the text cache, the caption, the save
// prompt and New.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/mainwnd.h"

namespace {

// Remembers what reached the default processing.
class cCommandMain : public cMainWnd {
public:
    // Keeps the whole wParam, with the id in its low word and the notification code in its high
    // word, then passes the message on so the window behaves as it would without the recording.
    LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_COMMAND) defaulted.push_back(wParam);
        return cMainWnd::DefaultProc(msg, wParam, lParam);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_DESTROY) return 0;  // test windows post no quit request
        return cMainWnd::WndProc(msg, wParam, lParam);
    }
    // In order of arrival. Typing adds the edit control's notifications here too, so a test clears
    // it just before the commands it wants to count.
    std::vector<WPARAM> defaulted;
};

// Each test gets its own fixture and so its own main window, shown and focused. A fatal failure in
// SetUp skips the test's body but still runs TearDown, which therefore must cope with a window
// that was not created.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        seam::ClearScripts();
        ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 700, 500));
        ShowWindow(main.hwnd, SW_SHOWNORMAL);
        seam::PumpUntilIdle();
        // The tests here call seam::Type directly, so the edit control has to hold the focus
        // before the first key.
        SetFocus(main.editBox.hwnd);
    }
    void TearDown() override {
        main.modified = 0;  // no prompt while tearing down
        // Tests that end by closing the window leave nothing to destroy, hence the check.
        if (IsWindow(main.hwnd)) DestroyWindow(main.hwnd);
        main.DropText();
        seam::Reset();
        seam::ClearScripts();
    }
    // SendMessageA returns after the handler has run, so any box the command raises needs its
    // answer scripted before this call. The pump then delivers what the handler posted.
    void Command(WORD id) {
        SendMessageA(main.hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        seam::PumpUntilIdle();
    }
    // Holds 255 characters and the terminator; longer text would come back cut.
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
    // GetMenuState answers -1, all bits set, for an id the menu lacks. Comparing with 0 therefore
    // also proves that the item exists.
    UINT State(UINT id) { return GetMenuState(GetMenu(main.hwnd), id, MF_BYCOMMAND); }
    // The clipboard must be open to be emptied, and closed again before the editor can open it for
    // its own Copy and Paste.
    void EmptyClipboardNow() {
        OpenClipboard(main.hwnd);
        EmptyClipboard();
        CloseClipboard();
    }

    cCommandMain main;
};

TEST_F(CommandsTest, EachCommandReachesItsHandlerAndThenTheDefault) {
    seam::Type("abc");
    ASSERT_EQ(Text(), "abc");
    // Selects "a". Cutting it leaves "bc" with the caret at 0, so the paste puts it back in front
    // and gives "abc".
    SendMessageA(main.editBox.hwnd, EM_SETSEL, 0, 1);
    main.defaulted.clear();

    Command(11852);  // Cut
    EXPECT_EQ(Text(), "bc");
    Command(11854);  // Paste
    EXPECT_EQ(Text(), "abc");
    // Selects "b" for Copy; the caret then goes to 3, the end, so that Paste appends instead of
    // replacing the selection: "abcb".
    SendMessageA(main.editBox.hwnd, EM_SETSEL, 1, 2);
    Command(11853);  // Copy
    SendMessageA(main.editBox.hwnd, EM_SETSEL, 3, 3);
    Command(11854);
    EXPECT_EQ(Text(), "abcb");
    Command(11850);  // Undo
    EXPECT_EQ(Text(), "abc");
    Command(11858);  // Tool Bar
    // Both bars start visible and wrapping starts off, so one command each turns the bars to 0 and
    // the wrap to 1.
    EXPECT_EQ(main.bToolbarVisible, 0);
    Command(11859);  // Status Bar
    EXPECT_EQ(main.bStatusVisible, 0);
    Command(11860);  // Wrap Text
    EXPECT_EQ(main.bWrapText, 1);
    seam::ScriptMessageBox(IDNO);
    Command(11842);  // New (the text is modified: answer No)
    EXPECT_EQ(Text(), "");
    // The edit control's own notifications pass by too; the nine commands each reached the default.
    std::vector<WORD> commands;
    for (WPARAM w : main.defaulted)
        if (LOWORD(w) != 1) commands.push_back(LOWORD(w));
    // Nine entries from eight different ids, since Paste was sent twice. Comparing the full list
    // checks order as well as number.
    EXPECT_EQ(commands, (std::vector<WORD>{11852, 11854, 11853, 11854, 11850, 11858, 11859, 11860, 11842}));
}

TEST_F(CommandsTest, AnUnknownIdGetsOnlyTheDefaultProcessing) {
    seam::Type("keep");
    int modified = main.modified;
    main.defaulted.clear();
    SendMessageA(main.hwnd, WM_COMMAND, MAKEWPARAM(11846, 0), 0);  // between the known ids
    SendMessageA(main.hwnd, WM_COMMAND, MAKEWPARAM(1, EN_UPDATE), reinterpret_cast<LPARAM>(main.editBox.hwnd));
    // Whole wParams are compared, so the EN_UPDATE code in the high word must reach the default
    // processing unchanged.
    EXPECT_EQ(main.defaulted, (std::vector<WPARAM>{MAKEWPARAM(11846, 0), MAKEWPARAM(1, EN_UPDATE)}));
    EXPECT_EQ(Text(), "keep");
    EXPECT_EQ(main.modified, modified);
    EXPECT_TRUE(main.bToolbarVisible && main.bStatusVisible && !main.bWrapText);
}

TEST_F(CommandsTest, ExitClosesThroughTheSamePathAsTheCloseBox) {
    Command(11849);
    EXPECT_FALSE(IsWindow(main.hwnd));
    // The handle is cleared along with the window, which lets TearDown's IsWindow check skip a
    // second destroy.
    EXPECT_EQ(main.hwnd, nullptr);
}

TEST_F(CommandsTest, InitMenuSetsTheSixItems) {
    // Paste's state depends on the clipboard, which could hold text from before this test.
    EmptyClipboardNow();
    // Windows sends WM_INITMENU when a menu is about to open. Sending it by hand brings the item
    // states up to date without opening one.
    SendMessageA(main.hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main.hwnd)), 0);
    EXPECT_TRUE(State(11854) & MF_GRAYED) << "nothing to paste";
    EXPECT_TRUE(State(11850) & MF_GRAYED) << "nothing to undo";
    EXPECT_TRUE(State(11852) & MF_GRAYED) << "nothing selected";
    EXPECT_TRUE(State(11853) & MF_GRAYED);
    EXPECT_TRUE(State(11858) & MF_CHECKED);
    EXPECT_TRUE(State(11859) & MF_CHECKED);
    EXPECT_FALSE(State(11860) & MF_CHECKED);

    seam::Type("text");
    // The typing gives Undo something to take back, the selection enables Cut and Copy, and
    // WM_COPY fills the clipboard for Paste.
    SendMessageA(main.editBox.hwnd, EM_SETSEL, 0, 2);
    SendMessageA(main.editBox.hwnd, WM_COPY, 0, 0);
    main.bToolbarVisible = 2;  // any nonzero value ticks
    // Written straight to the field, so the status bar itself stays on screen. The tick must
    // follow the field and not the window's visibility.
    main.bStatusVisible = 0;
    main.bWrapText = 1;
    SendMessageA(main.hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main.hwnd)), 0);
    EXPECT_FALSE(State(11854) & MF_GRAYED);
    EXPECT_FALSE(State(11850) & MF_GRAYED);
    EXPECT_FALSE(State(11852) & MF_GRAYED);
    EXPECT_FALSE(State(11853) & MF_GRAYED);
    EXPECT_TRUE(State(11858) & MF_CHECKED);
    EXPECT_FALSE(State(11859) & MF_CHECKED);
    EXPECT_TRUE(State(11860) & MF_CHECKED);
    // Every other item stays enabled and unticked.
    for (UINT id : {11842u, 11843u, 11844u, 11845u, 11847u, 11848u, 11849u, 11851u, 11856u, 11857u})
        EXPECT_EQ(State(id), 0u) << id;
}

TEST_F(CommandsTest, SelectAllSelectsTheTextAndIsGreyedWithNothingLeftToSelect) {
    // Item states are as old as the last WM_INITMENU, so this runs again after each change and
    // before each look at the menu.
    auto initMenu = [&] { SendMessageA(main.hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main.hwnd)), 0); };
    initMenu();
    EXPECT_TRUE(State(11862) & MF_GRAYED) << "no text";
    seam::Type("some text");
    initMenu();
    EXPECT_FALSE(State(11862) & MF_GRAYED);
    Command(11862);
    // Both start with values the checks reject, so a message that filled in nothing would fail.
    DWORD start = 1, end = 0;
    SendMessageA(main.editBox.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 9u);
    initMenu();
    EXPECT_TRUE(State(11862) & MF_GRAYED) << "all selected already";
}

TEST_F(CommandsTest, TogglingABarTwiceRestoresTheLayout) {
    RECT before;
    GetWindowRect(main.editBox.hwnd, &before);
    // Starts from 2 to show that the toggle treats any nonzero value as on: 2 becomes 0, then 1.
    // Flipping the lowest bit would give 3.
    main.bToolbarVisible = 2;
    Command(11858);
    EXPECT_EQ(main.bToolbarVisible, 0);
    EXPECT_FALSE(IsWindowVisible(main.toolBar.hwnd));
    RECT without;
    GetWindowRect(main.editBox.hwnd, &without);
    // With the tool bar hidden, the text moves up by the 38 pixels it took.
    EXPECT_EQ(without.top, before.top - 38);
    Command(11858);
    EXPECT_EQ(main.bToolbarVisible, 1);
    RECT after;
    GetWindowRect(main.editBox.hwnd, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
}

TEST_F(CommandsTest, WrapTextRecreatesTheControlKeepingTextAndModified) {
    seam::Type("some text");
    ASSERT_EQ(main.modified, 1);
    // The old handle is kept to prove that the control was replaced and not just restyled.
    HWND old = main.editBox.hwnd;
    Command(11860);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_TRUE(IsWindow(main.editBox.hwnd));
    // A multiline edit control without horizontal scrolling breaks lines at its width, so the
    // missing style is what wrapping looks like from outside.
    EXPECT_FALSE(GetWindowLongPtrA(main.editBox.hwnd, GWL_STYLE) & WS_HSCROLL);
    EXPECT_EQ(Text(), "some text");
    EXPECT_EQ(main.modified, 1);
    ASSERT_NE(main.textCache, nullptr);
    EXPECT_STREQ(main.textCache, "some text") << "the cache stays equal to the new control's text";
    EXPECT_EQ(GetFocus(), main.editBox.hwnd) << "the focus stays in the text";
    Command(11860);
    EXPECT_TRUE(GetWindowLongPtrA(main.editBox.hwnd, GWL_STYLE) & WS_HSCROLL);
}

TEST_F(CommandsTest, TheCacheIsFetchedOnceAndDroppedOnChangeAndNew) {
    seam::Type("cache");
    main.FetchText();
    // The address is kept, because the next check is about getting the same buffer back and not
    // merely equal text.
    char* first = main.textCache;
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "cache");
    main.FetchText();
    EXPECT_EQ(main.textCache, first) << "a second fetch with no change allocates nothing";
    // A notification other than EN_CHANGE leaves it alone.
    SendMessageA(main.hwnd, WM_COMMAND, MAKEWPARAM(1, EN_UPDATE), 0);
    EXPECT_EQ(main.textCache, first);
    seam::Type("!");
    EXPECT_EQ(main.textCache, nullptr) << "EN_CHANGE drops it";
    main.FetchText();
    EXPECT_STREQ(main.textCache, "cache!");
    seam::ScriptMessageBox(IDNO);
    Command(11842);
    EXPECT_EQ(main.textCache, nullptr) << "New drops it";
}

TEST_F(CommandsTest, NewEmptiesEverythingAndNamesTheDocumentUntitled) {
    EXPECT_EQ(Caption(), "Untitled - Quillet");
    std::strcpy(main.fileTitle, "readme.txt");
    std::strcpy(main.filePath, "/tmp/readme.txt");
    // Writing the two fields does not touch the caption; it is rebuilt from them here.
    main.UpdateTitle();
    EXPECT_EQ(Caption(), "readme.txt - Quillet");
    seam::Type("x");
    seam::ScriptMessageBox(IDNO);
    Command(11842);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(main.filePath[0], '\0');
    EXPECT_EQ(main.fileTitle[0], '\0');
    EXPECT_EQ(Caption(), "Untitled - Quillet");
    EXPECT_EQ(main.modified, 0);
}

TEST_F(CommandsTest, ALongNameIsCutSoTheCaptionStillEndsWithTheProgram) {
    // Fills 511 bytes and ends them with a terminator in the last one, index 511.
    std::memset(main.fileTitle, 'n', 511);
    main.fileTitle[511] = '\0';
    main.UpdateTitle();
    std::string caption = Caption();
    // 253 characters of the name and the 10 of " - Quillet" make 263, which also fits Caption's
    // buffer of 300.
    EXPECT_EQ(caption.size(), 263u);
    EXPECT_EQ(caption.substr(caption.size() - 10), " - Quillet");
}

// One button pressed at the save prompt and what QuerySave then returns: 1 lets the caller go on,
// 0 stops it.
struct PromptCase {
    int answer;
    int result;
    bool discarded;
};

TEST_F(CommandsTest, QuerySaveAsksOnlyForAModifiedTextAndHonoursTheAnswer) {
    EXPECT_EQ(main.QuerySave(), 1);
    EXPECT_TRUE(seam::MessageBoxCalls().empty()) << "no question for an unmodified text";

    // Yes saves first; when the Save As dialog is cancelled nothing was saved, so nothing is discarded.
    const PromptCase cases[] = {{IDNO, 1, true}, {IDCANCEL, 0, false}, {IDYES, 0, false}};
    for (const PromptCase& c : cases) {
        // Clears the recorded calls along with the answers, so each pass counts exactly one box.
        seam::ClearScripts();
        main.modified = 1;
        seam::ScriptMessageBox(c.answer);
        // The document has no name, so Yes leads on to the Save As dialog, which needs an answer
        // of its own.
        if (c.answer == IDYES) seam::ScriptFileDialogCancel();
        EXPECT_EQ(main.QuerySave(), c.result) << c.answer;
        auto calls = seam::MessageBoxCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].owner, main.hwnd);
        EXPECT_EQ(calls[0].text, "Text was changed\nSave changes ?");
        EXPECT_EQ(calls[0].caption, "Quillet");
        EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_ICONQUESTION | MB_YESNOCANCEL));
    }
}

TEST_F(CommandsTest, CancelAtThePromptKeepsEverythingAsItWas) {
    seam::Type("precious");
    std::strcpy(main.fileTitle, "a.txt");
    main.UpdateTitle();
    main.FetchText();
    // Fetched beforehand so that an unchanged address shows that New stopped before it dropped the
    // cache.
    char* cache = main.textCache;
    seam::ScriptMessageBox(IDCANCEL);
    Command(11842);
    EXPECT_EQ(Text(), "precious");
    EXPECT_STREQ(main.fileTitle, "a.txt");
    EXPECT_EQ(Caption(), "a.txt - Quillet");
    EXPECT_EQ(main.modified, 1);
    EXPECT_EQ(main.textCache, cache);

    seam::ScriptMessageBox(IDCANCEL);
    // The text is still modified, so each attempt to close or log out asks again and uses up one
    // scripted answer.
    SendMessageA(main.hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(main.hwnd)) << "a refused close keeps the window";
    seam::ScriptMessageBox(IDCANCEL);
    EXPECT_EQ(SendMessageA(main.hwnd, WM_QUERYENDSESSION, 0, 0), 0) << "and refuses the log-out";
    seam::ScriptMessageBox(IDNO);
    SendMessageA(main.hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(main.hwnd)) << "No closes without saving";
}

TEST_F(CommandsTest, ErrorBoxIsAnErrorIconWithOkOwnedByTheMainWindow) {
    // The box waits for an answer like any other, so OK is scripted first.
    seam::ScriptMessageBox(IDOK);
    main.ErrorBox("File too long!");
    auto calls = seam::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "File too long!");
    EXPECT_EQ(calls[0].caption, "Quillet");
    EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_ICONERROR | MB_OK));
}

}  // namespace
