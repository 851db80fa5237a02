// Window objects: class registration on first use, binding in SharedWndProc,
// the control wrappers, destruction, and the program's spine end to end.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "editor/mainwnd.h"
#include "framework/window.h"

namespace {

// Classes are registered under hInst, so it is set before a test creates its first window.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { hInst = GetModuleHandleA(nullptr); }
    void TearDown() override { seam::Reset(); }
};

// A window class of its own per test, so registration starts fresh.
class cCounting : public cWindow {
public:
    // The name is kept as a pointer, not copied, so it must outlive the object; the tests pass
    // string literals.
    explicit cCounting(const char* name) : name_(name) {}
    const char* ClassName() override { return name_; }
    // The proposed class is recorded and left unchanged, so the tests see the defaults that Create
    // and CreateEx offer. The counter shows how often a registration asked this object.
    void FillWndClass(WNDCLASSA& wc) override {
        ++fills;
        seenStyle = wc.style;
        seenBackground = wc.hbrBackground;
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        messages.push_back(msg);
        if (msg == WM_CREATE) {
            // The handle is noted during WM_CREATE, while the creating call is still running, to
            // show that the object can already use it there.
            hwndInCreate = hwnd;
            aliveInCreate = IsWindow(hwnd);
        }
        if (msg == WM_DESTROY) return 0;  // no quit request from test windows
        return cWindow::WndProc(msg, wParam, lParam);
    }
    int fills = 0;
    UINT seenStyle = 0;
    HBRUSH seenBackground = nullptr;
    HWND hwndInCreate = nullptr;
    BOOL aliveInCreate = FALSE;
    std::vector<UINT> messages;

private:
    const char* name_;
};

// An edit wrapper that would notice any message reaching it.
class cSpyEdit : public cEditBox {
public:
    // The override counts calls that should not happen: a control's messages go to the system's
    // procedure, not to the wrapper.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        ++calls;
        return cEditBox::WndProc(msg, wParam, lParam);
    }
    int calls = 0;
};

TEST_F(WindowTest, ClassIsRegisteredOnceWithTheCreateDefaults) {
    // Both objects share one class name, so the second finds the class registered and its
    // FillWndClass is not called.
    cCounting first("cOnce"), second("cOnce");
    ASSERT_TRUE(first.Create(nullptr, "one", WS_OVERLAPPEDWINDOW, 0, 0, 0, 100, 100));
    ASSERT_TRUE(second.Create(nullptr, "two", WS_OVERLAPPEDWINDOW, 0, 0, 0, 100, 100));
    EXPECT_EQ(first.fills, 1);
    EXPECT_EQ(second.fills, 0);
    EXPECT_EQ(first.seenStyle, static_cast<UINT>(CS_DBLCLKS));
    // A system colour can stand in for a brush handle when 1 is added, which keeps colour 0
    // distinct from a null brush.
    EXPECT_EQ(first.seenBackground, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1)));

    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(hInst, "cOnce", &wc));
    EXPECT_EQ(wc.lpfnWndProc, &SharedWndProc);
    EXPECT_EQ(wc.cbWndExtra, 4);
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS));
}

TEST_F(WindowTest, CreateExProposesTheLightGreyBrush) {
    cCounting w("cExDefaults");
    ASSERT_TRUE(w.CreateEx(nullptr, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 100, 100));
    // CreateEx offers a different background from Create, whose default is the button face colour.
    // Stock objects have one shared handle, so comparing handles is enough.
    EXPECT_EQ(w.seenBackground, GetStockObject(LTGRAY_BRUSH));
    EXPECT_EQ(w.seenStyle, static_cast<UINT>(CS_DBLCLKS));
}

TEST_F(WindowTest, HwndIsValidInsideCreateAndBindingUsesTheUserDataSlot) {
    cCounting w("cBinding");
    HWND created = w.Create(nullptr, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 100, 100);
    ASSERT_TRUE(created);
    EXPECT_EQ(w.hwndInCreate, created);
    EXPECT_TRUE(w.aliveInCreate);
    // The user data slot holds the object's address, and that ties the window to its object. Code
    // that stores something else there would break the binding.
    EXPECT_EQ(GetWindowLongPtrA(created, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&w));
    // The first message bound the window; it reached the object like every later one.
    ASSERT_FALSE(w.messages.empty());
    // WM_GETMINMAXINFO arrives before WM_NCCREATE and WM_CREATE for a window with a sizing frame.
    // Binding therefore has to happen on whichever message comes first, not on a creation message.
    EXPECT_EQ(w.messages.front(), static_cast<UINT>(WM_GETMINMAXINFO));
}

TEST_F(WindowTest, ChildrenBindToTheirOwnObjects) {
    cCounting parent("cParent"), child("cChild");
    ASSERT_TRUE(parent.Create(nullptr, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 200, 200));
    ASSERT_TRUE(child.Create(&parent, "", WS_CHILD | WS_VISIBLE, 7, 0, 0, 50, 50));
    EXPECT_EQ(GetParent(child.hwnd), parent.hwnd);
    EXPECT_EQ(GetDlgCtrlID(child.hwnd), 7);
    EXPECT_EQ(pCreating, &child);  // left as the last object created
    // The count is taken after the child exists, because creating a child can itself send messages
    // to the parent.
    size_t parentMessages = parent.messages.size();
    // SendMessageA returns after the message has been handled, so both lists can be checked at
    // once without pumping.
    SendMessageA(child.hwnd, WM_USER, 0, 0);
    EXPECT_EQ(child.messages.back(), static_cast<UINT>(WM_USER));
    EXPECT_EQ(parent.messages.size(), parentMessages);
}

TEST_F(WindowTest, ParentObjectWithoutWindowGivesAWindowWithoutParent) {
    cCounting nowhere("cNowhere"), w("cOrphan");
    ASSERT_EQ(nowhere.hwnd, nullptr);
    // The parent object is passed although its handle is null; the result is a top-level window
    // rather than a failure.
    ASSERT_TRUE(w.Create(&nowhere, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 100, 100));
    EXPECT_EQ(GetParent(w.hwnd), nullptr);
}

TEST_F(WindowTest, ControlWrappersAreNeverRegisteredAndNeverReachSharedWndProc) {
    cCounting parent("cHost");
    ASSERT_TRUE(parent.Create(nullptr, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 300, 200));
    cSpyEdit edit;
    cButton button;
    cStatic label;
    ASSERT_TRUE(edit.CreateEx(&parent, "", WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE, 1, 0, 0, 100, 20));
    ASSERT_TRUE(button.Create(&parent, "OK", WS_CHILD | WS_VISIBLE, 2, 0, 30, 60, 20));
    ASSERT_TRUE(label.Create(&parent, "x", WS_CHILD | WS_VISIBLE, 3, 0, 60, 60, 20));
    for (const char* name : {"EDIT", "BUTTON", "STATIC"}) {
        WNDCLASSA wc{};
        ASSERT_TRUE(GetClassInfoA(hInst, name, &wc)) << name;
        // Finding the system's own procedure and a null instance shows that the wrappers create
        // windows of the existing classes and do not register their own under these names.
        EXPECT_NE(wc.lpfnWndProc, &SharedWndProc) << name;
        EXPECT_EQ(wc.hInstance, nullptr) << name << " must stay the system's class";
    }
    // A sent message and then a full pump give the control both direct and queued traffic, none of
    // which may reach the wrapper.
    SendMessageA(edit.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
    seam::PumpUntilIdle();
    EXPECT_EQ(edit.calls, 0);
    // An empty slot means the control was not bound to its object. Overriding WndProc in a control
    // wrapper therefore has no effect by itself.
    EXPECT_EQ(GetWindowLongPtrA(edit.hwnd, GWLP_USERDATA), 0);
    EXPECT_EQ(GetWindowLongPtrA(button.hwnd, GWLP_USERDATA), 0);
}

TEST_F(WindowTest, MainWindowClassReplacesStyleAndBackground) {
    // The real class is used here, without a test subclass that swallows WM_DESTROY, because the
    // quit request is part of what is checked.
    cMainWnd main;
    ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10, 10, 400, 300));
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(hInst, "cMainWnd", &wc));
    // The style is 0, so the CS_DBLCLKS default is dropped as well; the double-click test shows
    // the effect.
    EXPECT_EQ(wc.style, 0u);
    EXPECT_EQ(wc.hbrBackground, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.lpszMenuName, MAKEINTRESOURCEA(1));
    EXPECT_EQ(wc.lpfnWndProc, &SharedWndProc);

    DestroyWindow(main.hwnd);
    seam::PumpUntilIdle();
    EXPECT_EQ(seam::TakeQuit(), 0) << "WM_DESTROY posts the quit request";
}

// A recorder for the messages a window's procedure sees, by class.
std::vector<UINT>& Seen() {
    static std::vector<UINT> seen;
    return seen;
}

TEST_F(WindowTest, MainWindowGetsNoDoubleClicksButDialogClassesDo) {
    // Both local classes send everything to DefaultProc, so the difference in clicks can come just
    // from the class styles. This one keeps the default CS_DBLCLKS.
    struct cClicks : cWindow {
        explicit cClicks(const char* n) : name(n) {}
        const char* name;
        const char* ClassName() override { return name; }
        LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
            if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) Seen().push_back(msg);
            if (msg == WM_DESTROY) return 0;
            return DefaultProc(msg, wParam, lParam);
        }
    };
    // Only WndProc is replaced, so the window still uses the main window's class and style, but
    // none of that class's own message handling runs.
    struct cMainClicks : cMainWnd {
        LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
            if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) Seen().push_back(msg);
            if (msg == WM_DESTROY) return 0;
            return DefaultProc(msg, wParam, lParam);
        }
    };
    // A virtual clock fixes the gap between the two clicks, whatever the speed of the machine.
    seam::UseVirtualClock(true);
    // The list is cleared for each window and returned by value, so a later run cannot change a
    // result already taken.
    auto doubleClick = [](HWND hwnd) {
        Seen().clear();
        POINT p = seam::ClientPoint(hwnd, 20, 20);
        seam::Click(p);
        seam::AdvanceClock(50);
        seam::Click(p);
        return Seen();
    };
    cMainClicks main;
    ASSERT_TRUE(main.CreateEx(nullptr, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 0, 200, 150));
    // Without CS_DBLCLKS the system reports the second press as another plain WM_LBUTTONDOWN; with
    // it, the second press becomes WM_LBUTTONDBLCLK, as the next window shows.
    EXPECT_EQ(doubleClick(main.hwnd), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    DestroyWindow(main.hwnd);

    cClicks dialogLike("cDialogLike");
    ASSERT_TRUE(dialogLike.Create(nullptr, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 200, 150));
    EXPECT_EQ(doubleClick(dialogLike.hwnd), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
    seam::UseVirtualClock(false);
}

TEST_F(WindowTest, DestroyingAnObjectWithoutAWindowTouchesNothing) {
    cCounting alive("cAlive");
    ASSERT_TRUE(alive.Create(nullptr, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 100, 100));
    {
        // This object has no window, and its destructor runs at the closing brace with a null
        // handle.
        cCounting empty("cEmpty");
    }
    EXPECT_TRUE(IsWindow(alive.hwnd));
}

TEST_F(WindowTest, ObjectWhoseWindowWentWithItsParentLeavesOthersAlone) {
    cCounting parent("cGoingParent");
    ASSERT_TRUE(parent.Create(nullptr, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 200, 200));
    // The object is declared outside the block, so it survives the child, but its window is
    // created later, after the old handle has been freed. That is when a reused handle would do
    // harm.
    cCounting other("cBystander");
    {
        cCounting child("cGoingChild");
        ASSERT_TRUE(child.Create(&parent, "", WS_CHILD, 1, 0, 0, 10, 10));
        HWND stale = child.hwnd;
        // Destroying a parent takes its child windows with it, behind the back of the child's
        // object.
        DestroyWindow(parent.hwnd);
        EXPECT_FALSE(IsWindow(stale));
        EXPECT_EQ(child.hwnd, stale);  // the object keeps the old handle
        ASSERT_TRUE(other.Create(nullptr, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 100, 100));
        EXPECT_NE(other.hwnd, stale) << "handles are never reused";
    }
    EXPECT_TRUE(IsWindow(other.hwnd)) << "the stale handle reached another window";
}

TEST_F(WindowTest, DestructorDestroysALiveWindow) {
    HWND h;
    {
        cCounting w("cScoped");
        // The handle is copied out because it is needed after the object has gone.
        h = w.Create(nullptr, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 100, 100);
        ASSERT_TRUE(IsWindow(h));
    }
    EXPECT_FALSE(IsWindow(h));
}

// The whole spine: WinMain shows "Quillet", the desktop's close request
// ends the loop, and the exit code is 0.
void CALLBACK CloseMainWindow(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer repeats until it is killed, so the callback removes it first to run once. The id
    // comes from the system because the timer belongs to no window.
    KillTimer(nullptr, id);
    HWND main = FindWindowA("cMainWnd", nullptr);
    if (main) seam::QueueClose(main);
}

// What the callback saw is copied here, since the window no longer exists when the test checks it.
struct SpineSeen {
    BOOL visible = FALSE;
    char caption[64] = "";
    HINSTANCE instance = nullptr;
};

SpineSeen& Spine() {
    static SpineSeen seen;
    return seen;
}

// This runs inside WinMain's message loop, the one place where the test can see the program while
// it is up. It then sets the timer that asks the window to close.
void CALLBACK LookAtMainWindow(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    HWND main = FindWindowA("cMainWnd", nullptr);
    Spine().visible = IsWindowVisible(main);
    GetWindowTextA(main, Spine().caption, sizeof Spine().caption);
    Spine().instance = hInst;
    SetTimer(nullptr, 0, 10, CloseMainWindow);
}

TEST_F(WindowTest, WinMainRunsUntilTheMainWindowClosesAndReturnsZero) {
    // SetUp has already filled hInst, so it is cleared to show that WinMain sets it.
    hInst = nullptr;
    // The timer must be set before the call because WinMain returns only when its loop ends. The
    // loop delivers the timer, LookAtMainWindow sets the second one, and CloseMainWindow ends the
    // run.
    SetTimer(nullptr, 0, 10, LookAtMainWindow);
    // WinMain takes its command line as a writable string, so an array is passed rather than a
    // literal.
    char empty[] = "";
    int code = WinMain(GetModuleHandleA(nullptr), nullptr, empty, SW_SHOWDEFAULT);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Spine().visible);
    EXPECT_STREQ(Spine().caption, "Untitled - Quillet");
    EXPECT_EQ(Spine().instance, GetModuleHandleA(nullptr));
    EXPECT_FALSE(IsWindow(theMainWnd.hwnd));
}

}  // namespace
