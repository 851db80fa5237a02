// Modal dialogs: what ends the loop and with which result, the order of the
// owner's enabling and the dialog's hiding, activation, and CenterOver.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <vector>

#include "framework/dialog.h"

namespace {

// Numbers from WM_USER up are free for a window class's own use, so these two cannot be mistaken
// for a system message.
constexpr UINT kEndWith7 = WM_USER + 1;  // the test dialog calls EndModal(7)
constexpr UINT kAfterEnd = WM_USER + 2;

class cOwner : public cWindow {
public:
    const char* ClassName() override { return "cTestOwner"; }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_DESTROY) return 0;  // no quit request from test windows
        return cWindow::WndProc(msg, wParam, lParam);
    }
};

// A dialog with an OK button (the default) and a Cancel button, recording
// what reaches it.
class cTestDialog : public cDialogBox {
public:
    // The dialog keeps a reference to its owner so that it can read the owner's enabled state at
    // the exact moments the tests ask about.
    explicit cTestDialog(cOwner& owner) : owner_(owner) {}
    // Every message is noted before it is handled. Apart from WM_CREATE and kEndWith7, which are
    // answered here, messages go on to cDialogBox, whose behaviour is what the tests examine.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        messages.push_back(msg);
        switch (msg) {
        case WM_CREATE:
            ok.Create(this, "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, IDOK, 10, 10, 80, 24);
            cancel.Create(this, "Cancel", WS_CHILD | WS_VISIBLE, IDCANCEL, 100, 10, 80, 24);
            SetFocus(ok.hwnd);
            return 0;
        case WM_COMMAND: commands.push_back(LOWORD(wParam)); break;
        case WM_SHOWWINDOW:
            // A zero wParam means the window is being hidden. The owner's state is read here,
            // during the message, because after DoModal the order of the two steps can no longer
            // be seen.
            if (!wParam) ownerEnabledWhenHidden = IsWindowEnabled(owner_.hwnd);
            break;
        // The structure is copied because lParam points to storage that is valid just while the
        // message is being handled.
        case WM_WINDOWPOSCHANGING: moves.push_back(*reinterpret_cast<WINDOWPOS*>(lParam)); break;
        case kEndWith7:
            // The state is read right after EndModal returns, still inside the modal loop. This
            // separates what EndModal does from what DoModal does once the loop is over.
            EndModal(7);
            visibleAfterEnd = IsWindowVisible(hwnd);
            ownerEnabledAfterEnd = IsWindowEnabled(owner_.hwnd);
            return 0;
        default: break;
        }
        return cDialogBox::WndProc(msg, wParam, lParam);
    }
    bool Saw(UINT msg) const {
        for (UINT m : messages)
            if (m == msg) return true;
        return false;
    }

    cButton ok, cancel;
    std::vector<UINT> messages;
    std::vector<WORD> commands;
    std::vector<WINDOWPOS> moves;
    // These three start with the opposite of what the test expects, so a moment that was not
    // reached makes the test fail instead of passing by default.
    BOOL ownerEnabledWhenHidden = FALSE;
    BOOL visibleAfterEnd = FALSE;
    BOOL ownerEnabledAfterEnd = TRUE;

private:
    cOwner& owner_;
};

class DialogTest : public ::testing::Test {
protected:
    // The owner is created first because the dialog's window takes its owner from that object's
    // handle.
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        ASSERT_TRUE(owner.Create(nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 50, 600, 400));
        ASSERT_TRUE(dialog.Create(&owner, "dialog", kDialogStyle, 0, 0, 0, 300, 200));
        seam::PumpUntilIdle();
    }
    void TearDown() override {
        if (IsWindow(dialog.hwnd)) DestroyWindow(dialog.hwnd);
        seam::Reset();
    }

    // The owner is declared before the dialog because the dialog's initializer binds to it; it is
    // also destroyed after the dialog.
    cOwner owner;
    cTestDialog dialog{owner};
};

TEST_F(DialogTest, IsAHiddenPopUpOwnedByItsParentObject) {
    EXPECT_FALSE(IsWindowVisible(dialog.hwnd));
    EXPECT_EQ(GetParent(dialog.hwnd), owner.hwnd);
    // GetParent answers with the owner for a pop-up and with the parent for a child, so it cannot
    // tell them apart. A child's root would be the owner, while a pop-up is its own root.
    EXPECT_EQ(GetAncestor(dialog.hwnd, GA_ROOT), dialog.hwnd) << "a child window, not a top-level one";
    char name[32] = "";
    GetClassNameA(dialog.hwnd, name, sizeof name);
    EXPECT_STREQ(name, "cDialogBox");
    EXPECT_EQ(dialog.nResult, 0) << "no answer before the first EndModal";
}

TEST_F(DialogTest, EnterAndEscapeEndTheLoopWithOkAndCancel) {
    struct Case {
        int key;
        int result;
    };
    for (Case c : {Case{VK_RETURN, IDOK}, Case{VK_ESCAPE, IDCANCEL}}) {
        // The key is queued beforehand because DoModal does not return until something ends its
        // loop. Running both keys on one dialog also shows that it can be run again after ending.
        seam::QueueKey(c.key);
        EXPECT_EQ(dialog.DoModal(), c.result) << "key " << c.key;
        EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
        EXPECT_FALSE(IsWindowVisible(dialog.hwnd));
        SetFocus(dialog.ok.hwnd);  // as it was at creation
    }
}

TEST_F(DialogTest, TheCloseBoxEndsWithCancelAndLeavesTheWindowAlive) {
    // Nothing else is queued: the loop must end without the person moving on.
    seam::QueueClose(dialog.hwnd);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(IsWindow(dialog.hwnd)) << "the caller destroys the window";
    EXPECT_FALSE(IsWindowVisible(dialog.hwnd));
    EXPECT_TRUE(dialog.Saw(WM_CLOSE));
}

TEST_F(DialogTest, ACommandWithId1Or2EndsWhateverItsCode) {
    struct Case {
        WORD id;
        WORD code;
        int result;  // 0: the loop goes on
    };
    // EN_CHANGE and 0xFFFF are not button clicks, yet they end the loop too: the id in the low
    // word decides. Id 3 must leave the loop running.
    const Case cases[] = {
        {IDOK, BN_CLICKED, IDOK},
        {IDCANCEL, BN_CLICKED, IDCANCEL},
        {IDOK, EN_CHANGE, IDOK},
        {IDCANCEL, 0xFFFF, IDCANCEL},
        {3, BN_CLICKED, 0},
    };
    for (const Case& c : cases) {
        // The dialog is reused, so the list is emptied for front() to be the command posted in
        // this pass.
        dialog.commands.clear();
        PostMessageA(dialog.hwnd, WM_COMMAND, MAKEWPARAM(c.id, c.code), 0);
        // Without this second command the id 3 case would wait forever; the loop then ends with
        // IDCANCEL.
        if (!c.result) PostMessageA(dialog.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        int result = dialog.DoModal();
        EXPECT_EQ(result, c.result ? c.result : IDCANCEL) << "id " << c.id << " code " << c.code;
        EXPECT_EQ(dialog.commands.front(), c.id) << "the command reached the dialog";
        // Whatever is still queued is handled now, so that it cannot reach the next case's loop.
        seam::PumpUntilIdle();
    }
}

TEST_F(DialogTest, AfterEndModalTheNextMessageIsDroppedAndOnlyThenTheDialogHides) {
    PostMessageA(dialog.hwnd, kEndWith7, 0, 0);
    // This message is already waiting when EndModal(7) is called. The loop takes it from the queue
    // and then ends without dispatching it, so the dialog does not see it.
    PostMessageA(dialog.hwnd, kAfterEnd, 0, 0);
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_TRUE(dialog.visibleAfterEnd) << "hidden as soon as EndModal was called";
    EXPECT_FALSE(dialog.ownerEnabledAfterEnd) << "the owner was enabled before the loop ended";
    EXPECT_FALSE(dialog.Saw(kAfterEnd)) << "the message that ended the loop was dispatched";
    EXPECT_TRUE(dialog.ownerEnabledWhenHidden) << "the owner must be enabled before the dialog hides";
    EXPECT_FALSE(IsWindowVisible(dialog.hwnd));
}

TEST_F(DialogTest, EndModalAgainBeforeTheLoopEndsReplacesTheResult) {
    // Outside a loop EndModal just leaves its marks: the latest result, 5, and the done flag.
    dialog.EndModal(IDOK);
    dialog.EndModal(5);
    EXPECT_EQ(dialog.nResult, 5);
    EXPECT_EQ(dialog.bDone, 1);
    seam::PumpUntilIdle();
}

TEST_F(DialogTest, AQuitRequestEndsTheLoopAndIsPassedOn) {
    PostQuitMessage(3);
    // No EndModal has run, so the result is still the initial 0, not the 3 of the quit request.
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    EXPECT_FALSE(IsWindowVisible(dialog.hwnd));
    MSG m{};
    // The modal loop consumed the quit request, so it must be posted again with its exit code for
    // the outer loop to end as well. Removing it here also keeps it out of later pumps.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(DialogTest, ActivationRaisesWithoutMovingTheFocusAndDeactivationDoesNothing) {
    // The focus is placed outside the dialog because the system's default handling of WM_ACTIVATE
    // would pull it in, and the last check would then notice.
    SetFocus(owner.hwnd);
    // Creating the dialog has already recorded position changes, which must not count here.
    dialog.moves.clear();
    EXPECT_EQ(SendMessageA(dialog.hwnd, WM_ACTIVATE, WA_INACTIVE, 0), 0);
    EXPECT_TRUE(dialog.moves.empty());
    EXPECT_EQ(GetFocus(), owner.hwnd);

    EXPECT_EQ(SendMessageA(dialog.hwnd, WM_ACTIVATE, WA_ACTIVE, 0), 0);
    ASSERT_EQ(dialog.moves.size(), 1u);
    EXPECT_EQ(dialog.moves[0].hwndInsertAfter, HWND_TOP);
    // Move and size are suppressed while the stacking order is not, so the dialog is raised in
    // place. Other flags are masked out and may vary.
    EXPECT_EQ(dialog.moves[0].flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER),
              static_cast<UINT>(SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetFocus(), owner.hwnd) << "the default activation moved the focus";
}

// A bare pop-up has no frame that could impose a minimum size, so rectangles as small as 1 by 1
// can be used.
class cPopUp : public cWindow {
public:
    const char* ClassName() override { return "cTestPopUp"; }
};

TEST(CenterOver, CentresAndKeepsTheSizeTruncatingHalvesTowardZero) {
    hInst = GetModuleHandleA(nullptr);
    struct Case {
        RECT over;
        SIZE size;
        POINT expected;
    };
    // The midpoint and half the size are each truncated, then subtracted. In the fourth case x is
    // -11 / 2 = -5 minus 3 / 2 = 1, giving -6; rounding down would give -7. In the second case y
    // is 501 / 2 = 250 minus 299 / 2 = 149, giving 101.
    const Case cases[] = {
        {{100, 50, 701, 451}, {300, 300}, {250, 100}},
        {{100, 50, 701, 451}, {301, 299}, {250, 101}},
        {{-11, -5, 0, 0}, {300, 300}, {-155, -152}},
        {{-11, -5, 0, 0}, {3, 5}, {-6, -4}},
        {{0, 0, 1, 1}, {1, 1}, {0, 0}},
    };
    for (const Case& c : cases) {
        cPopUp over, moved;
        ASSERT_TRUE(over.Create(nullptr, "", WS_POPUP, 0, c.over.left, c.over.top, c.over.right - c.over.left,
                                c.over.bottom - c.over.top));
        ASSERT_TRUE(moved.Create(nullptr, "", WS_POPUP, 0, 500, 500, c.size.cx, c.size.cy));
        // The first window is moved and the second stays as the reference.
        CenterOver(moved.hwnd, over.hwnd);
        RECT r{};
        GetWindowRect(moved.hwnd, &r);
        EXPECT_EQ(r.left, c.expected.x) << "over " << c.over.left << "," << c.over.top;
        EXPECT_EQ(r.top, c.expected.y) << "over " << c.over.left << "," << c.over.top;
        EXPECT_EQ(r.right - r.left, c.size.cx);
        EXPECT_EQ(r.bottom - r.top, c.size.cy);
    }
    seam::Reset();
}

}  // namespace
