// The modeless Find dialog: what it reads from and writes to the record, how
// it reports to its owner, its keyboard interface through the program's loop,
// its place, its look, and the calls it refuses.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cstring>
#include <string>
#include <vector>

#include "comdlg/finddlg.h"
#include "recorder.h"

namespace {

using namespace comdlg;

// What the owner saw of one report, at the moment it came.
struct Report {
    // Copied out of the record when the report comes, because the dialog goes on using the same
    // record and a later report would change flags and text read afterwards.
    DWORD flags;
    std::string text;
    bool dialogAlive;
    LPARAM record;
};

// Plays the program that owns the dialog. SetUp makes the owner window, catches the reports sent
// to it and fills a valid record. A test adjusts the record, calls Open, drives the dialog with
// keys or the mouse and then looks at reports. GoogleTest builds a new fixture object for each
// test, so record, buffer and reports start afresh, but anything the dialog code keeps for the
// process does not.
class FindDialogTest : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        owner = rec::Top({100, 100, 700, 500});
        // Registering the same string gives the same message number everywhere in the session, so
        // the test and the dialog agree on it without sharing a constant.
        findMsg = RegisterWindowMessageA("commdlg_FindReplace");
        rec::OnMessage() = [this](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (hwnd != owner || msg != findMsg) return std::nullopt;
            auto* fr = reinterpret_cast<FINDREPLACEA*>(lParam);
            // IsWindow has to be asked here, while the report is being handled. Asked after the
            // close it would be false in any case and would say nothing about the order of the two
            // events.
            reports.push_back(Report{fr->Flags, fr->lpstrFindWhat, IsWindow(dialog) != FALSE, lParam});
            return 0;
        };
        fr.lStructSize = sizeof fr;
        fr.hwndOwner = owner;
        fr.Flags = FR_DOWN;
        fr.lpstrFindWhat = findWhat;
        // The length counts the terminating zero, so 80 bytes hold at most 79 characters.
        fr.wFindWhatLen = sizeof findWhat;
        // The address is passed, not the handle: dialog is still null here and gets a new value
        // with each Open.
        seam::PumpThroughDialog(&dialog);
        seam::PumpUntilIdle();
    }
    void TearDown() override {
        // The handler captures this fixture, so it must be gone before the fixture is.
        rec::OnMessage() = nullptr;
        seam::Reset();
        rec::Fixture::TearDown();
    }
    // Gives null when the record is refused, which is why tests wrap it in ASSERT_TRUE. The record
    // is a member because the modeless dialog writes to it long after FindTextA has returned.
    HWND Open() {
        dialog = FindTextA(&fr);
        seam::PumpUntilIdle();
        return dialog;
    }
    HWND Item(int id) { return GetDlgItem(dialog, id); }
    bool Checked(int id) { return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::string Text(HWND hwnd) {
        char text[128];
        GetWindowTextA(hwnd, text, sizeof text);
        return text;
    }
    void Enter() { seam::Key(VK_RETURN, "\r"); }

    HWND owner = nullptr;
    // Keeps the old handle after the dialog is destroyed, so that tests can ask IsWindow about it.
    // The next Open overwrites it.
    HWND dialog = nullptr;
    UINT findMsg = 0;
    char findWhat[80] = "";
    FINDREPLACEA fr{};
    std::vector<Report> reports;
};

TEST_F(FindDialogTest, ShowsTheClassicControlsAndStartsFromTheRecord) {
    std::strcpy(findWhat, "needle");
    fr.Flags = FR_MATCHCASE | FR_FINDNEXT;  // Up, and an event left from an earlier search
    ASSERT_TRUE(Open());
    EXPECT_EQ(Text(dialog), "Find");
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetParent(dialog), owner) << "owned by the record's owner";
    EXPECT_EQ(GetActiveWindow(), dialog);
    EXPECT_EQ(GetFocus(), Item(kFindTextId)) << "typing goes into the text at once";
    // Both start at values other than the expected 0 and 6, so a message that leaves them alone
    // fails the test.
    DWORD start = 1, end = 0;
    SendMessageA(Item(kFindTextId), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 6u) << "the old text is selected, so typing replaces it";

    EXPECT_EQ(Text(Item(kFindLabelId)), "Fi&nd what:");
    EXPECT_EQ(Text(Item(kFindTextId)), "needle");
    EXPECT_EQ(Text(Item(kWholeWordId)), "Match &whole word only");
    EXPECT_EQ(Text(Item(kMatchCaseId)), "Match &case");
    EXPECT_EQ(Text(Item(kDirectionId)), "Direction");
    EXPECT_EQ(Text(Item(kUpId)), "&Up");
    EXPECT_EQ(Text(Item(kDownId)), "&Down");
    EXPECT_EQ(Text(Item(IDOK)), "&Find Next");
    EXPECT_EQ(Text(Item(IDCANCEL)), "Cancel");
    EXPECT_FALSE(Checked(kWholeWordId));
    EXPECT_TRUE(Checked(kMatchCaseId));
    EXPECT_TRUE(Checked(kUpId));
    EXPECT_FALSE(Checked(kDownId));
    EXPECT_EQ(GetWindowLongA(Item(IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_TRUE(IsWindowEnabled(Item(IDOK)));
    EXPECT_TRUE(reports.empty()) << "opening reports nothing";
}

TEST_F(FindDialogTest, FindNextIsGreyedWhileTheTextIsEmpty) {
    ASSERT_TRUE(Open());
    EXPECT_FALSE(IsWindowEnabled(Item(IDOK)));
    Enter();
    EXPECT_TRUE(reports.empty()) << "Enter on an empty text finds nothing";
    // No SetFocus comes before this: the characters arrive only if the text still has the focus
    // after the fruitless Enter.
    seam::Type("x");
    EXPECT_TRUE(IsWindowEnabled(Item(IDOK)));
    seam::Key(VK_BACK, "\b");
    EXPECT_FALSE(IsWindowEnabled(Item(IDOK)));
}

TEST_F(FindDialogTest, FindNextWritesTheTextAndOptionsBackAndStaysOpen) {
    ASSERT_TRUE(Open());
    seam::Type("word");
    Enter();
    ASSERT_EQ(reports.size(), 1u);
    // The whole word is compared, not single bits, so a stray or stale flag fails too.
    EXPECT_EQ(reports[0].flags, DWORD{FR_DOWN | FR_FINDNEXT});
    EXPECT_EQ(reports[0].text, "word");
    EXPECT_EQ(reports[0].record, reinterpret_cast<LPARAM>(&fr)) << "the caller's own record";
    EXPECT_TRUE(IsWindow(dialog));

    // The options by their mnemonics, with the focus in the text.
    SetFocus(Item(kFindTextId));
    seam::Key('W', "w", seam::Alt);
    seam::Key('C', "c", seam::Alt);
    seam::Key('U', "u", seam::Alt);
    EXPECT_TRUE(Checked(kWholeWordId));
    EXPECT_TRUE(Checked(kMatchCaseId));
    EXPECT_TRUE(Checked(kUpId));
    seam::Key('F', "f", seam::Alt);  // the button's own mnemonic
    ASSERT_EQ(reports.size(), 2u);
    // Up has no flag of its own; it shows as the absence of FR_DOWN, which Alt+U has taken away.
    EXPECT_EQ(reports[1].flags, DWORD{FR_WHOLEWORD | FR_MATCHCASE | FR_FINDNEXT});

    // A click on the button, the direction back to Down by the mouse.
    RECT down;
    GetWindowRect(Item(kDownId), &down);
    // Four pixels in from the left edge and halfway down, in screen coordinates, which is what
    // GetWindowRect gives.
    seam::Click({down.left + 4, (down.top + down.bottom) / 2});
    RECT button;
    GetWindowRect(Item(IDOK), &button);
    seam::Click({(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2].flags, DWORD{FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE | FR_FINDNEXT});
}

TEST_F(FindDialogTest, TabGoesRoundTheControlsInReadingOrder) {
    std::strcpy(findWhat, "x");  // else Find Next is greyed and no stop
    ASSERT_TRUE(Open());
    std::vector<int> order;
    // Six steps start from the text and end on it again. The two direction buttons make one stop,
    // the checked one, so kDownId is listed and kUpId is not.
    for (int i = 0; i < 6; ++i) {
        seam::Key(VK_TAB, "\t");
        order.push_back(GetDlgCtrlID(GetFocus()));
    }
    EXPECT_EQ(order, (std::vector<int>{kWholeWordId, kMatchCaseId, kDownId, IDOK, IDCANCEL, kFindTextId}));
    seam::KeyDown(VK_SHIFT);
    seam::Key(VK_TAB, "\t", seam::Shift);
    seam::KeyUp(VK_SHIFT);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
}

TEST_F(FindDialogTest, TheTextIsLimitedToTheRecordsBuffer) {
    std::strcpy(findWhat, "abcdefgh");  // longer than the buffer says: cut on reading
    // Five bytes leave room for four characters and the zero, so "abcdefgh" is read as "abcd".
    // That text opens selected, so typing "123456" replaces it and stops at "1234". The real array
    // is larger; only this field sets the limit.
    fr.wFindWhatLen = 5;
    ASSERT_TRUE(Open());
    EXPECT_EQ(Text(Item(kFindTextId)), "abcd");
    seam::Type("123456");
    EXPECT_EQ(Text(Item(kFindTextId)), "1234");
    Enter();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "1234");
}

TEST_F(FindDialogTest, ClosingDestroysItFirstAndThenReportsTheEnd) {
    struct Way {
        const char* name;
        void (*close)(HWND dialog);
    };
    const Way ways[] = {
        {"Escape", [](HWND) { seam::Key(VK_ESCAPE, "\x1b"); }},
        {"Cancel", [](HWND d) { SendMessageA(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0); }},
        {"close box", [](HWND d) { seam::RequestClose(d); }},
    };
    // All ways run on one fixture. From the second pass on the buffer already holds "typed", which
    // opens selected and is replaced by the same word.
    for (const Way& way : ways) {
        reports.clear();
        ASSERT_TRUE(Open()) << way.name;
        seam::Type("typed");
        seam::Key('C', "c", seam::Alt);
        way.close(dialog);
        seam::PumpUntilIdle();
        EXPECT_FALSE(IsWindow(dialog)) << way.name;
        ASSERT_EQ(reports.size(), 1u) << way.name;
        EXPECT_FALSE(reports[0].dialogAlive) << way.name << ": the handle is dead when the owner hears";
        EXPECT_EQ(reports[0].flags, DWORD{FR_DOWN | FR_MATCHCASE | FR_DIALOGTERM}) << way.name;
        EXPECT_EQ(reports[0].text, "typed") << way.name << ": what was typed stays for the next search";
        EXPECT_EQ(GetActiveWindow(), owner) << way.name;
        // The close left FR_MATCHCASE in the record. Without this reset the next dialog would open
        // with the box checked, and Alt+C would clear it instead of setting it.
        fr.Flags = FR_DOWN;
    }
}

TEST_F(FindDialogTest, GoesWithItsOwnerAndStillReportsTheEnd) {
    ASSERT_TRUE(Open());
    // Windows destroys owned windows before the owner itself, so the owner can still receive the
    // report. Nothing is pumped afterwards: the report must have come by the time this call
    // returns.
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(dialog));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].flags & FR_DIALOGTERM);
}

TEST_F(FindDialogTest, TheFirstIsCentredOverItsOwnerLaterOnesOpenWhereTheLastWasLeft) {
    // The remembered place outlives the dialog and the fixture, so one left by an earlier test
    // would spoil the centring check.
    ForgetFindDialogPlace();
    ASSERT_TRUE(Open());
    RECT first, ownerRect;
    GetWindowRect(dialog, &first);
    GetWindowRect(owner, &ownerRect);
    // Left plus right is twice the centre, which avoids halving. The tolerance of 1 allows for an
    // odd remainder: 243 spare pixels split into 121 and 122, and the sums differ by 1.
    EXPECT_NEAR(first.left + first.right, ownerRect.left + ownerRect.right, 1);
    EXPECT_NEAR(first.top + first.bottom, ownerRect.top + ownerRect.bottom, 1);
    MoveWindow(dialog, 150, 170, first.right - first.left, first.bottom - first.top, TRUE);
    seam::PumpUntilIdle();
    // Destroyed directly, not through Cancel or the close box, so the place must be remembered on
    // this path too.
    DestroyWindow(dialog);
    // The owner's centre is now at 600, 400. A dialog centred again would have its left edge at
    // 150 only if it were 900 wide, so the checks below tell the two rules apart.
    MoveWindow(owner, 300, 200, 600, 400, TRUE);
    ASSERT_TRUE(Open());
    RECT again;
    GetWindowRect(dialog, &again);
    EXPECT_EQ(again.left, 150);
    EXPECT_EQ(again.top, 170);
    EXPECT_EQ(again.right - again.left, first.right - first.left);
}

TEST_F(FindDialogTest, HasTheDesktopsFaceColourAndUiFont) {
    ASSERT_TRUE(Open());
    HGDIOBJ uiFont = GetStockObject(DEFAULT_GUI_FONT);
    for (int id : {kFindLabelId, kFindTextId, kWholeWordId, kMatchCaseId, kDirectionId, kUpId, kDownId, IDOK, IDCANCEL})
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(Item(id), WM_GETFONT, 0, 0)), uiFont) << id;
    seam::Image pixels = seam::ClientPixels(dialog);
    ASSERT_GT(pixels.width, 0);
    EXPECT_EQ(pixels.At(1, pixels.height - 2), GetSysColor(COLOR_BTNFACE)) << "the bottom-left corner is bare face";
    // Everything inside the client area, nothing overlapping the buttons.
    RECT client, ok, cancel, edit;
    GetClientRect(dialog, &client);
    // Converts a control's rectangle from screen to client coordinates, both corners as two
    // points, so it can be compared with the client area, whose top left is 0, 0.
    auto inDialog = [&](int id) {
        RECT r;
        GetWindowRect(Item(id), &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    ok = inDialog(IDOK), cancel = inDialog(IDCANCEL), edit = inDialog(kFindTextId);
    for (int id : {kFindLabelId, kFindTextId, kWholeWordId, kMatchCaseId, kDirectionId, kUpId, kDownId, IDOK, IDCANCEL}) {
        RECT r = inDialog(id);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom) << id;
    }
    EXPECT_LE(edit.right, ok.left);
    EXPECT_LE(ok.bottom, cancel.top);
}

TEST_F(FindDialogTest, RefusesRecordsItCannotServe) {
    struct Case {
        const char* name;
        void (*spoil)(FINDREPLACEA& fr);
        DWORD error;
    };
    const Case cases[] = {
        {"wrong size", [](FINDREPLACEA& r) { r.lStructSize = 40; }, CDERR_STRUCTSIZE},
        {"no owner", [](FINDREPLACEA& r) { r.hwndOwner = nullptr; }, CDERR_INITIALIZATION},
        {"no buffer", [](FINDREPLACEA& r) { r.lpstrFindWhat = nullptr; }, CDERR_INITIALIZATION},
        {"zero length", [](FINDREPLACEA& r) { r.wFindWhatLen = 0; }, FRERR_BUFFERLENGTHZERO},
        {"a hook", [](FINDREPLACEA& r) { r.Flags |= FR_ENABLEHOOK; }, CDERR_INITIALIZATION},
    };
    for (const Case& c : cases) {
        // Each case spoils its own copy, so one fault is tested at a time and fr stays valid for
        // the Open at the end.
        FINDREPLACEA spoilt = fr;
        c.spoil(spoilt);
        EXPECT_EQ(FindTextA(&spoilt), nullptr) << c.name;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.name;
    }
    EXPECT_EQ(FindTextA(nullptr), nullptr);
    EXPECT_EQ(CommDlgExtendedError(), DWORD{CDERR_STRUCTSIZE});
    ASSERT_TRUE(Open());
    // The refusal just before left CDERR_STRUCTSIZE behind, so zero here shows that a successful
    // call clears the old error.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

}  // namespace
