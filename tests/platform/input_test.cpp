// Input routing: focus, the pointer and capture, disabled windows, double
// clicks, keys and the key state, and the desktop's close request.
#include <algorithm>
#include <map>

#include "host/host.h"
#include "host/keys.h"
#include "recorder.h"

namespace {

using rec::Trace;

// A top-level window with one child at (50, 50)-(150, 150) of its client area.
class Input : public rec::Fixture {
protected:
    void SetUp() override {
        // The base fixture is set up before the windows are made, since the child below needs its
        // parent to exist already.
        rec::Fixture::SetUp();
        top = rec::Top();
        child = rec::Child(top, {50, 50, 150, 150});
        ASSERT_TRUE(top && child);
        // Creating and showing the windows produces messages of its own. They are pumped through
        // first and the log cleared after, because pumping adds to the log; in the other order a
        // test would count leftovers as its own results.
        seam::PumpUntilIdle();
        rec::Log().clear();
    }
    // The last pointer message of that kind, to any window.
    static const rec::Call* Last(UINT msg) {
        // Walks the log backwards, so the first match is the latest message. The result points
        // into the log itself: it must be used before the next rec::Log().clear(), and it is null
        // when no such message came.
        for (auto it = rec::Log().rbegin(); it != rec::Log().rend(); ++it)
            if (it->msg == msg) return &*it;
        return nullptr;
    }
    HWND top = nullptr;
    HWND child = nullptr;
};

// Puts a raw event in the host's queue without dispatching it, so a test can line up several and
// look at the state before and after it pumps. The event carries no modifiers: Shift or Control
// counts as held only if its own key event was queued earlier.
void PushKeyEvent(host::Event::Type type, int vk, const std::string& text = {}) {
    host::Event ev;
    ev.type = type;
    // The target is the window active when the event is queued, not when it is read, so the window
    // must be activated before this call.
    ev.hwnd = GetActiveWindow();
    ev.vk = vk;
    ev.text = text;
    host::PendingEvents().push_back(ev);
}

TEST_F(Input, SetFocusTellsTheOldWindowAndTheNewOne) {
    HWND other = rec::Child(top, {200, 50, 250, 100});
    // SetFocus returns the window that had the focus before, which lets one call check both the
    // old and the new state.
    EXPECT_EQ(SetFocus(child), top);  // showing the window focused the window itself
    // Drops the messages of the first focus change, so that the [0] lookups below mean the second
    // one.
    rec::Log().clear();
    EXPECT_EQ(SetFocus(other), child);
    EXPECT_EQ(GetFocus(), other);
    EXPECT_EQ(Trace({{child, "child"}, {other, "other"}}, {WM_KILLFOCUS, WM_SETFOCUS}),
              (std::vector<std::string>{"child:WM_KILLFOCUS", "other:WM_SETFOCUS"}));
    // Each of the two messages names the other window of the exchange: WM_KILLFOCUS carries the
    // window that gains the focus, WM_SETFOCUS the one that loses it.
    EXPECT_EQ(rec::Calls(child, WM_KILLFOCUS)[0].wParam, reinterpret_cast<WPARAM>(other));
    EXPECT_EQ(rec::Calls(other, WM_SETFOCUS)[0].wParam, reinterpret_cast<WPARAM>(child));

    rec::Log().clear();
    // Focusing the window that already has the focus returns that same window and must stay
    // silent. A handler that sets the focus in answer to a focus message would otherwise set off
    // another round.
    EXPECT_EQ(SetFocus(other), other);
    EXPECT_TRUE(rec::Log().empty()) << "focusing the focus window again sent messages";
    EXPECT_EQ(SetFocus(nullptr), other);
    EXPECT_EQ(GetFocus(), nullptr);
    ASSERT_EQ(rec::Count(other, WM_KILLFOCUS), 1u);
    // No window gains the focus, so there is no handle to pass and wParam is zero.
    EXPECT_EQ(rec::Calls(other, WM_KILLFOCUS)[0].wParam, 0u);
}

struct PointCase {
    int x, y;          // in the top-level window's client area
    bool inChild;
    int localX, localY;
};

TEST_F(Input, ThePointerGoesToTheWindowUnderItInThatWindowsCoordinates) {
    // The child's origin is (50, 50), so (60, 70) arrives there as (10, 20). Its rectangle is half
    // open: 50 and 149 are inside, giving 0 and 99, while 150 and 49 belong to the top-level
    // window and keep their own coordinates.
    const PointCase cases[] = {
        {10, 10, false, 10, 10}, {60, 70, true, 10, 20},    {50, 50, true, 0, 0},
        {149, 149, true, 99, 99}, {150, 150, false, 150, 150}, {49, 100, false, 49, 100},
    };
    for (const PointCase& c : cases) {
        rec::Log().clear();
        seam::Click(seam::ClientPoint(top, c.x, c.y));
        HWND expected = c.inChild ? child : top;
        for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP}) {
            const rec::Call* got = Last(msg);
            // Stops the test on a missing message, since the lines below read through the pointer.
            ASSERT_TRUE(got) << c.x << "," << c.y << " " << rec::MessageName(msg);
            EXPECT_EQ(got->hwnd, expected) << c.x << "," << c.y;
            EXPECT_EQ(got->lParam, MAKELPARAM(c.localX, c.localY)) << c.x << "," << c.y;
            // The button flags describe the state after the event: set on the press, already clear
            // on the release.
            EXPECT_EQ(got->wParam & MK_LBUTTON, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0u);
        }
        // The other window must get no press at all, which rules out a message sent both to the
        // child and to its parent.
        EXPECT_EQ(rec::Count(c.inChild ? top : child, WM_LBUTTONDOWN), 0u) << c.x << "," << c.y;
    }
}

TEST_F(Input, TheTopmostOfOverlappingSiblingsTakesThePointer) {
    HWND over = rec::Child(top, {100, 100, 200, 200});  // created last, so above the child
    // The child covers 50 to 150 and the new one 100 to 200 in both directions, so (120, 120) lies
    // in both and only the stacking order can decide.
    POINT overlap = seam::ClientPoint(top, 120, 120);
    seam::Click(overlap);
    EXPECT_EQ(rec::Count(over, WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(rec::Count(child, WM_LBUTTONDOWN), 0u);
    // With SWP_NOMOVE and SWP_NOSIZE the four zeros are ignored and only the stacking order
    // changes.
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    seam::Click(overlap);
    // The log is not cleared between the two clicks, so the child's count goes from 0 to 1 through
    // the second click alone.
    EXPECT_EQ(rec::Count(child, WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(WindowFromPoint(overlap), child);
}

TEST_F(Input, CaptureKeepsThePointerEvenOutsideTheWindow) {
    SetCapture(child);
    EXPECT_EQ(GetCapture(), child);
    // ClientPoint gives screen coordinates, so this is the child's corner on the screen, and
    // subtracting it from a pointer position gives what the child must be told.
    POINT childOrigin = seam::ClientPoint(child, 0, 0);
    const POINT outside[] = {seam::ClientPoint(top, 10, 10), POINT{5, 5}, seam::ClientPoint(top, 500, 380)};
    for (POINT p : outside) {
        rec::Log().clear();
        seam::MouseMove(p);
        const rec::Call* got = Last(WM_MOUSEMOVE);
        ASSERT_TRUE(got) << p.x << "," << p.y;
        EXPECT_EQ(got->hwnd, child);
        // GET_X_LPARAM keeps the sign, which matters left of or above the child: the point (10,
        // 10) of the top-level window is (-40, -40) from the child's corner. An unsigned reading
        // would give 65496.
        EXPECT_EQ(GET_X_LPARAM(got->lParam), p.x - childOrigin.x);
        EXPECT_EQ(GET_Y_LPARAM(got->lParam), p.y - childOrigin.y);
    }
    rec::Log().clear();
    // Buttons follow the capture as moves do: both halves of a click far from the child must still
    // arrive there.
    seam::MouseDown(POINT{5, 5}, seam::Left);
    seam::MouseUp(POINT{5, 5}, seam::Left);
    EXPECT_EQ(rec::Count(child, WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(rec::Count(child, WM_LBUTTONUP), 1u);

    rec::Log().clear();
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_EQ(rec::Count(child, WM_CAPTURECHANGED), 1u);
    // WM_CAPTURECHANGED names the window that takes the capture; on a plain release there is none,
    // so lParam is zero.
    EXPECT_EQ(rec::Calls(child, WM_CAPTURECHANGED)[0].lParam, 0);
    // With the capture gone the window under the pointer is looked up again, and at (10, 10) that
    // is the top-level window, not the child.
    seam::MouseMove(seam::ClientPoint(top, 10, 10));
    ASSERT_TRUE(Last(WM_MOUSEMOVE));
    EXPECT_EQ(Last(WM_MOUSEMOVE)->hwnd, top);
}

TEST_F(Input, TakingTheCaptureTellsTheWindowThatHadIt) {
    SetCapture(child);
    rec::Log().clear();
    // SetCapture returns the window that had the capture before, here the child.
    EXPECT_EQ(SetCapture(top), child);
    ASSERT_EQ(rec::Count(child, WM_CAPTURECHANGED), 1u);
    EXPECT_EQ(rec::Calls(child, WM_CAPTURECHANGED)[0].lParam, reinterpret_cast<LPARAM>(top));
    // The notice goes to the loser of the capture alone; the new holder learns nothing through a
    // message.
    EXPECT_EQ(rec::Count(top, WM_CAPTURECHANGED), 0u);
}

TEST_F(Input, ADisabledWindowGetsNoInput) {
    // Counts plain and system keys and their characters together, so a key that arrives in any of
    // these forms is noticed.
    auto keys = [](HWND h) {
        return rec::Count(h, WM_KEYDOWN) + rec::Count(h, WM_SYSKEYDOWN) + rec::Count(h, WM_CHAR) +
               rec::Count(h, WM_SYSCHAR);
    };
    // The first round disables just the child, the second the whole top-level window. The end of
    // each round enables the window again, so the second starts from the same state as the first.
    for (bool wholeWindow : {false, true}) {
        HWND disabled = wholeWindow ? top : child;
        SetFocus(child);
        // EnableWindow returns whether the window was disabled before the call: FALSE here, TRUE
        // when it is enabled again below.
        EXPECT_FALSE(EnableWindow(disabled, FALSE));
        EXPECT_FALSE(IsWindowEnabled(disabled));
        EXPECT_NE(GetFocus(), child) << "the focus stayed in a disabled window";
        rec::Log().clear();
        // The point is given in the child's coordinates in both rounds. What differs is which
        // window may take it: the parent in the first, neither of the two in the second.
        seam::Click(seam::ClientPoint(child, 10, 10));
        seam::Key('A', "a");
        EXPECT_EQ(rec::Count(child, WM_LBUTTONDOWN), 0u) << wholeWindow;
        EXPECT_EQ(keys(child), 0u) << wholeWindow;
        if (wholeWindow) {
            EXPECT_EQ(rec::Count(top, WM_LBUTTONDOWN), 0u);
            EXPECT_EQ(keys(top), 0u);
        } else {
            EXPECT_EQ(rec::Count(top, WM_LBUTTONDOWN), 1u) << "the window beneath a disabled child takes the click";
        }

        EXPECT_TRUE(EnableWindow(disabled, TRUE)) << "was disabled";
        rec::Log().clear();
        // Shows that enabling undoes the disabling: the same point reaches the child again.
        seam::Click(seam::ClientPoint(child, 10, 10));
        EXPECT_EQ(rec::Count(child, WM_LBUTTONDOWN), 1u) << wholeWindow;
    }
}

TEST_F(Input, ClickingADisabledOwnerBringsItsOwnedWindowForward) {
    // The last argument makes top the owner, which is the link the click has to follow from the
    // disabled window to this one.
    HWND modal = rec::Top({150, 150, 300, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rec::Class(), top);
    EnableWindow(top, FALSE);
    SetActiveWindow(top);
    rec::Log().clear();
    seam::Click(seam::ClientPoint(top, 10, 10));
    EXPECT_EQ(GetActiveWindow(), modal);
    // The click is spent on changing the activation and must not also reach the disabled window as
    // a press.
    EXPECT_EQ(rec::Count(top, WM_LBUTTONDOWN), 0u);
}

TEST_F(Input, ActivationSettlesOnTheWindowAskedForLast) {
    HWND other = rec::Top({150, 150, 300, 300});
    SetActiveWindow(top);
    SetActiveWindow(other);
    // The condition never holds, so PumpUntil can end only at its limit. That leaves time for late
    // reports, which a pump that stops at the first quiet moment could miss.
    auto never = [] { return false; };
    seam::PumpUntil(never, 20);  // the desktop's own reports of both come back meanwhile
    EXPECT_EQ(GetActiveWindow(), other);
    // The second, quiet stretch is the real check. If each late report activated a window again,
    // the two would swap without end, and a WM_ACTIVATE would show up here.
    rec::Log().clear();
    seam::PumpUntil(never, 20);
    EXPECT_EQ(rec::Count(nullptr, WM_ACTIVATE), 0u) << "the windows keep taking turns";
    EXPECT_EQ(GetActiveWindow(), other);
}

TEST_F(Input, AWindowThatSkipsTheDefaultActivationGetsItsFocusBack) {
    HWND other = rec::Top({150, 150, 300, 300});
    // top's procedure takes WM_ACTIVATE itself, as a modal dialog does.
    rec::OnMessage() = [this](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Answering with 0 keeps WM_ACTIVATE from the default procedure, which is what normally
        // sets the focus on activation. The focus checked below must therefore come back by
        // another route.
        if (hwnd == top && msg == WM_ACTIVATE) return 0;
        return std::nullopt;
    };
    SetFocus(child);
    SetActiveWindow(other);
    EXPECT_EQ(GetFocus(), other);
    SetActiveWindow(top);
    // The focus was on the child when top lost the activation, so that is where it must return,
    // not to top itself.
    EXPECT_EQ(GetFocus(), child) << "the keys would reach no control";
    // A hidden or disabled control is not given the focus again.
    SetActiveWindow(other);
    // The child is disabled while top is inactive, so the remembered window can no longer take the
    // focus when top comes back. The result is no focus at all, not top.
    EnableWindow(child, FALSE);
    SetActiveWindow(top);
    EXPECT_EQ(GetFocus(), nullptr);
    rec::OnMessage() = nullptr;
}

struct DoubleClickCase {
    const char* name;
    UINT classStyle;
    int delayMs;      // -1: just past the double-click time
    // How far to the right of the first press the second one lands.
    int dx;
    // The message the second press must arrive as; the first is a plain WM_LBUTTONDOWN in every
    // case.
    UINT second;
};

TEST_F(Input, ASecondPressIsADoubleClickOnlyForClassesThatAskAndOnlyWhenCloseAndSoon) {
    // The time between presses is set with AdvanceClock and not measured, so the case exactly at
    // the limit does not depend on how fast the test runs.
    seam::UseVirtualClock(true);
    // One past the limit. With a double-click time of 500, late is 501 and late - 1 is 500: the
    // limit itself still makes a double click, one more does not.
    const int late = static_cast<int>(GetDoubleClickTime()) + 1;
    const DoubleClickCase cases[] = {
        {"soon, same place", CS_DBLCLKS, 100, 0, WM_LBUTTONDBLCLK},
        {"at the double-click time", CS_DBLCLKS, late - 1, 1, WM_LBUTTONDBLCLK},
        {"too late", CS_DBLCLKS, late, 0, WM_LBUTTONDOWN},
        {"too far", CS_DBLCLKS, 100, 10, WM_LBUTTONDOWN},
        {"class without CS_DBLCLKS", 0, 100, 0, WM_LBUTTONDOWN},
    };
    for (const DoubleClickCase& c : cases) {
        // Each case gets its own window, because the style under test belongs to the class, and
        // because a press left over from the case before was then made in another window and
        // cannot pair with this one.
        HWND w = rec::Top({300, 100, 500, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                          rec::Class(rec::kBackground, c.classStyle));
        seam::PumpUntilIdle();
        rec::Log().clear();
        seam::Click(seam::ClientPoint(w, 20, 20));
        seam::AdvanceClock(static_cast<unsigned>(c.delayMs));
        seam::MouseDown(seam::ClientPoint(w, 20 + c.dx, 20), seam::Left);
        seam::MouseUp(seam::ClientPoint(w, 20 + c.dx, 20), seam::Left);
        // Releases are left out of the trace, so exactly two entries remain, one for each press.
        std::vector<std::string> presses = Trace({{w, "w"}}, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        EXPECT_EQ(presses, (std::vector<std::string>{"w:WM_LBUTTONDOWN", "w:" + rec::MessageName(c.second)}))
            << c.name;
        DestroyWindow(w);
    }
}

TEST_F(Input, AThirdPressStartsOver) {
    seam::UseVirtualClock(true);
    HWND w = rec::Top({300, 100, 500, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rec::Class(rec::kBackground, CS_DBLCLKS));
    seam::PumpUntilIdle();
    rec::Log().clear();
    // All three clicks fall on one spot, 50 apart. The second completes a double click and uses up
    // the first, so the third has nothing to pair with; comparing each press merely with the one
    // before would report two double clicks.
    for (int i = 0; i < 3; ++i) {
        seam::Click(seam::ClientPoint(w, 20, 20));
        seam::AdvanceClock(50);
    }
    EXPECT_EQ(Trace({{w, "w"}}, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<std::string>{"w:WM_LBUTTONDOWN", "w:WM_LBUTTONDBLCLK", "w:WM_LBUTTONDOWN"}));
}

struct KeyCase {
    const char* name;
    int modifiers;
    std::vector<std::string> expected;
    // Whether bit 29 of lParam must be set in all three messages of the key.
    bool altBit;
};

TEST_F(Input, KeysGoToTheFocusWindowWithTheirCharacters) {
    const KeyCase cases[] = {
        {"plain", 0, {"child:WM_KEYDOWN", "child:WM_CHAR", "child:WM_KEYUP"}, false},
        {"with Alt", seam::Alt, {"child:WM_SYSKEYDOWN", "child:WM_SYSCHAR", "child:WM_SYSKEYUP"}, true},
    };
    SetFocus(child);
    for (const KeyCase& c : cases) {
        rec::Log().clear();
        // One call makes both the press and the release, and passes Alt as a modifier with no key
        // event of its own, so just three messages are expected.
        seam::Key('X', "x", c.modifiers);
        const std::vector<UINT> keys = {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP};
        // The parent is named in the trace too, so a key that went there as well would show up as
        // an extra "top:" entry and fail the comparison.
        EXPECT_EQ(Trace({{child, "child"}, {top, "top"}}, keys), c.expected) << c.name;
        // The same three messages with their parameters, in order: the press, the character, the
        // release. The size check comes first because the lines below index them.
        std::vector<rec::Call> all;
        for (const rec::Call& call : rec::Log())
            if (std::find(keys.begin(), keys.end(), call.msg) != keys.end()) all.push_back(call);
        ASSERT_EQ(all.size(), 3u) << c.name;
        // The press and the release carry the virtual key 'X'; the message between them carries
        // the character typed, 'x'.
        EXPECT_EQ(all[0].wParam, static_cast<WPARAM>('X')) << c.name;
        EXPECT_EQ(all[1].wParam, static_cast<WPARAM>('x')) << c.name;
        EXPECT_EQ(all[2].wParam, static_cast<WPARAM>('X')) << c.name;
        // Bit 29 tells that Alt was held while the key was pressed. Bit 31, checked below, is 0
        // for a press and 1 for a release.
        for (const rec::Call& call : all) EXPECT_EQ(((call.lParam >> 29) & 1) != 0, c.altBit) << c.name;
        EXPECT_EQ((all[0].lParam >> 31) & 1, 0) << "a press marked as a release";
        EXPECT_EQ((all[2].lParam >> 31) & 1, 1) << "a release not marked as one";
    }
}

// The desktop's text for Backspace is the same with Ctrl held; Ctrl+Backspace
// makes DEL, as the classic keyboard does.
TEST_F(Input, CtrlBackspaceMakesDel) {
    SetFocus(child);
    for (bool control : {false, true}) {
        rec::Log().clear();
        // Control goes in as a key of its own, before Backspace and released after it. The
        // Backspace event is the same in both rounds, so the difference can come only from the key
        // state.
        if (control) PushKeyEvent(host::Event::Type::KeyDown, VK_CONTROL);
        PushKeyEvent(host::Event::Type::KeyDown, VK_BACK, "\b");
        PushKeyEvent(host::Event::Type::KeyUp, VK_BACK);
        if (control) PushKeyEvent(host::Event::Type::KeyUp, VK_CONTROL);
        seam::PumpUntilIdle();
        const rec::Call* typed = Last(WM_CHAR);
        ASSERT_TRUE(typed) << control;
        EXPECT_EQ(typed->wParam, static_cast<WPARAM>(control ? 0x7F : 0x08));
    }
}

// A key pressed with its modifiers held, carrying the text the desktop gives
// it (X's keyboard turns Ctrl with '[' to '~' into control codes as well).
void PressWithText(int vk, int modifiers, const std::string& text) {
    // The order of this table is the order in which modifiers go down, and they come up in the
    // same order.
    const std::pair<int, int> kHeld[] = {{seam::Shift, VK_SHIFT}, {seam::Control, VK_CONTROL}, {seam::Alt, VK_MENU}};
    // The modifiers held so far, changed before each event is queued so that the event reports the
    // state after it. For Shift and Control: Shift goes down with Shift, Control with both, then
    // the key, then Shift up with Control left, and Control up with none.
    int held = 0;
    for (auto [modifier, key] : kHeld)
        if (modifiers & modifier) seam::QueueKeyDown(key, {}, held |= modifier);
    seam::QueueKey(vk, text, modifiers);
    for (auto [modifier, key] : kHeld)
        if (modifiers & modifier) seam::QueueKeyUp(key, held &= ~modifier);
    // Nothing is pumped until the whole chord is queued, so the releases are already waiting while
    // the key itself is handled.
    seam::PumpUntilIdle();
}

// With Control and no Alt only letters, [ \ ] ^ _, Backspace and Return
// make a character, whatever the desktop's text; with Alt too (AltGr)
// the layout's character stands. A key of no virtual key (0) comes as text alone.
TEST_F(Input, ControlMakesOnlyTheClassicCharacters) {
    struct Case {
        const char* name;
        int vk;
        int modifiers;
        std::string text;      // the desktop's
        std::string expected;  // WM_CHAR, in order
    };
    constexpr int kCtrl = seam::Control, kShift = seam::Shift, kAlt = seam::Alt;
    // Some rows differ in a single modifier: 6 with Control makes nothing, with Shift as well it
    // is ^ and makes 0x1E; [ makes 0x1B, but with Shift it makes nothing although the desktop's
    // text is the same. The zero bytes are built with std::string(1, '\0') because the literal
    // "\0" would turn into an empty string.
    const Case cases[] = {
        {"Ctrl+=",           VK_OEM_PLUS,   kCtrl,          "=",                  ""},
        {"Ctrl++",           VK_OEM_PLUS,   kCtrl | kShift, "+",                  ""},
        {"Ctrl+-",           VK_OEM_MINUS,  kCtrl,          "-",                  ""},
        {"Ctrl+1",           '1',           kCtrl,          "1",                  ""},
        {"Ctrl+2",           '2',           kCtrl,          std::string(1, '\0'), ""},
        {"Ctrl+8",           '8',           kCtrl,          "\x7f",               ""},
        {"Ctrl+.",           VK_OEM_PERIOD, kCtrl,          ".",                  ""},
        {"Ctrl+;",           VK_OEM_1,      kCtrl,          ";",                  ""},
        {"Ctrl+Tab",         VK_TAB,        kCtrl,          "\t",                 ""},
        {"Ctrl+Escape",      VK_ESCAPE,     kCtrl,          "\x1b",               ""},
        {"Ctrl+Return",      VK_RETURN,     kCtrl,          "\r",                 "\n"},
        {"Ctrl+Space",       VK_SPACE,      kCtrl,          std::string(1, '\0'), ""},
        {"Ctrl+Backspace",   VK_BACK,       kCtrl,          "\b",                 "\x7f"},
        {"Ctrl+A",           'A',           kCtrl,          "\x01",               "\x01"},
        {"Ctrl+Shift+Z",     'Z',           kCtrl | kShift, "\x1a",               "\x1a"},
        {"Ctrl+[",           VK_OEM_4,      kCtrl,          "\x1b",               "\x1b"},
        {"Ctrl+\\",          VK_OEM_5,      kCtrl,          "\x1c",               "\x1c"},
        {"Ctrl+]",           VK_OEM_6,      kCtrl,          "\x1d",               "\x1d"},
        {"Ctrl+Shift+[",     VK_OEM_4,      kCtrl | kShift, "\x1b",               ""},
        {"Ctrl+Shift+6",     '6',           kCtrl | kShift, "\x1e",               "\x1e"},
        {"Ctrl+6",           '6',           kCtrl,          "6",                  ""},
        {"Ctrl+Shift+-",     VK_OEM_MINUS,  kCtrl | kShift, "\x1f",               "\x1f"},
        {"Ctrl+Alt+Q",       'Q',           kCtrl | kAlt,   "@",                  "@"},
        {"Ctrl+Alt+A",       'A',           kCtrl | kAlt,   "\x01",               ""},
        {"Ctrl and no key",  0,             kCtrl,          "\xC3\xA9",           ""},
        {"no key",           0,             0,              "\xC3\xA9",           "\xC3\xA9"},
        {"=",                VK_OEM_PLUS,   0,              "=",                  "="},
        {"Return",           VK_RETURN,     0,              "\r",                 "\r"},
    };
    SetFocus(child);
    for (const Case& c : cases) {
        rec::Log().clear();
        PressWithText(c.vk, c.modifiers, c.text);
        // Each message adds one byte, so the two-byte character of the "no key" row has to arrive
        // as two messages. WM_SYSCHAR is collected as well, so that a character sent in that form
        // in the Alt rows counts as typed.
        std::string typed;
        for (const rec::Call& call : rec::Log())
            if (call.msg == WM_CHAR || call.msg == WM_SYSCHAR) typed += static_cast<char>(call.wParam);
        EXPECT_EQ(typed, c.expected) << c.name;
    }
}

// Qt names a key by what it types with Shift; the virtual key is the key's.
TEST(HostKeys, AShiftedSymbolIsTheKeyThatCarriesIt) {
    // The modifier is part of the question: ^ and _ are Shift with 6 and with the minus key. Qt's
    // plus stands for two keys, told apart by the keypad modifier below.
    EXPECT_EQ(host::VirtualKeyFromQt(Qt::Key_AsciiCircum, Qt::ShiftModifier), '6');
    EXPECT_EQ(host::VirtualKeyFromQt(Qt::Key_Underscore, Qt::ShiftModifier), VK_OEM_MINUS);
    EXPECT_EQ(host::VirtualKeyFromQt(Qt::Key_Plus, Qt::ShiftModifier), VK_OEM_PLUS);
    EXPECT_EQ(host::VirtualKeyFromQt(Qt::Key_Plus, Qt::KeypadModifier), VK_ADD);
}

// A Cyrillic or Greek letter key is the US letter at its place (xkb keycodes).
TEST(HostKeys, ALetterKeyOfAnyLayoutIsTheLetterAtItsPlace) {
    // The argument is a place on the keyboard, not a label: codes run along a row, so 24 is the Q
    // place whatever the layout prints there. Places that hold no letter give 0.
    EXPECT_EQ(host::LetterKeyAt(24), 'Q');  // first of the top row
    EXPECT_EQ(host::LetterKeyAt(39), 'S');
    EXPECT_EQ(host::LetterKeyAt(46), 'L');  // last of the middle row
    EXPECT_EQ(host::LetterKeyAt(58), 'M');
    EXPECT_EQ(host::LetterKeyAt(10), 0) << "the 1 key";
    EXPECT_EQ(host::LetterKeyAt(47), 0) << "the key after L";
    EXPECT_EQ(host::LetterKeyAt(0), 0);
}

// Ctrl let go while another window of the desktop had the keyboard (the file
// chooser Ctrl+S opened) never came to us: once the keyboard is back, the
// desktop's word counts, and the next letter is a letter.
TEST_F(Input, AModifierLetGoElsewhereIsUpOnReturn) {
    SetFocus(child);
    // The modifiers passed are the state after the press, so the second call names both keys.
    seam::KeyDown(VK_CONTROL, {}, seam::Control);
    seam::KeyDown(VK_SHIFT, {}, seam::Control | seam::Shift);
    // A negative result means the high bit is set, which is how GetKeyState says a key is down.
    ASSERT_LT(GetKeyState(VK_CONTROL), 0);
    // No release is queued for either key, so nothing but the return of the activation can tell
    // that they are up.
    seam::QueueActivate(nullptr);  // away; the releases go to the other window
    seam::QueueActivate(top);
    seam::PumpUntilIdle();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    rec::Log().clear();
    // With Control still counted as held, 't' would not come through as a plain letter, so the
    // character shows whether typing is right again and not just what GetKeyState reports.
    seam::Key('T', "t");
    const rec::Call* typed = Last(WM_CHAR);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->wParam, static_cast<WPARAM>('t'));
}

TEST_F(Input, TheKeyStateFollowsTheQueueNotTheKeyboard) {
    SetFocus(child);
    // The Shift state as the window sees it while it handles each WM_KEYDOWN, by virtual key. A
    // key that never arrived reads as 0, which fails the checks below as well.
    std::map<WPARAM, SHORT> shiftDuring;
    // The hook just looks: by returning nullopt it leaves the message to be handled as usual.
    rec::OnMessage() = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN) shiftDuring[w] = GetKeyState(VK_SHIFT);
        return std::nullopt;
    };
    PushKeyEvent(host::Event::Type::KeyDown, VK_SHIFT);
    PushKeyEvent(host::Event::Type::KeyDown, 'A', "A");
    // Both events are queued but unread, and GetKeyState answers for the messages read so far, so
    // Shift still counts as up.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "down before its message was read";
    seam::PumpUntilIdle();
    EXPECT_LT(shiftDuring['A'], 0);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);

    // Shift is let go while B is still queued: B was typed with Shift held.
    PushKeyEvent(host::Event::Type::KeyUp, 'A');
    PushKeyEvent(host::Event::Type::KeyDown, 'B', "B");
    PushKeyEvent(host::Event::Type::KeyUp, VK_SHIFT);
    PushKeyEvent(host::Event::Type::KeyUp, 'B');
    seam::PumpUntilIdle();
    EXPECT_LT(shiftDuring['B'], 0) << "the release was counted before its message was read";
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState('A'), 0);
    EXPECT_GE(GetKeyState('B'), 0);

    // The low bit is the toggle. It is compared with its value at the start rather than with a
    // fixed one, and the second press puts it back.
    SHORT caps = GetKeyState(VK_CAPITAL);
    seam::Key(VK_CAPITAL);
    EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, caps & 1) << "a press toggles";
    seam::Key(VK_CAPITAL);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, caps & 1);
}

TEST_F(Input, TheButtonStateFollowsThePointerMessages) {
    SHORT duringDown = 0, duringUp = 0;
    rec::OnMessage() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The state is read inside the handler: the button already counts as down during its own
        // press, and as up again during its own release.
        if (m == WM_LBUTTONDOWN) duringDown = GetKeyState(VK_LBUTTON);
        if (m == WM_LBUTTONUP) duringUp = GetKeyState(VK_LBUTTON);
        return std::nullopt;
    };
    seam::Click(seam::ClientPoint(child, 5, 5));
    EXPECT_LT(duringDown, 0);
    EXPECT_GE(duringUp, 0);
}

struct CloseCase {
    const char* name;
    // Makes the request for the given window. The Alt+F4 case ignores its argument, as a key goes
    // wherever the focus is.
    std::function<void(HWND)> ask;
};

TEST_F(Input, TheDesktopsCloseRequestBecomesScCloseThenWmCloseThenDestruction) {
    const CloseCase cases[] = {
        {"close button", [](HWND h) { seam::RequestClose(h); }},
        {"Alt+F4", [](HWND) { seam::Key(VK_F4, {}, seam::Alt); }},
    };
    for (const CloseCase& c : cases) {
        // Each case ends with its window destroyed, so each needs a new one.
        HWND w = rec::Top();
        seam::PumpUntilIdle();
        // Alt+F4 is sent with no target, so w must have the focus for the key to reach it.
        SetFocus(w);
        rec::Log().clear();
        c.ask(w);
        EXPECT_EQ(Trace({{w, "w"}}, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
                  (std::vector<std::string>{"w:WM_SYSCOMMAND", "w:WM_CLOSE", "w:WM_DESTROY"}))
            << c.name;
        std::vector<rec::Call> sys = rec::Calls(w, WM_SYSCOMMAND);
        ASSERT_EQ(sys.size(), 1u) << c.name;
        // The system uses the low four bits of a WM_SYSCOMMAND's wParam for itself, so they are
        // masked off before the comparison.
        EXPECT_EQ(sys[0].wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE)) << c.name;
        EXPECT_FALSE(IsWindow(w)) << c.name;
    }
}

TEST_F(Input, ADisabledOrRefusingWindowStaysOpen) {
    EnableWindow(top, FALSE);
    seam::RequestClose(top);
    EXPECT_TRUE(IsWindow(top));
    // The request is turned down before WM_SYSCOMMAND, so a disabled window does not even hear of
    // it.
    EXPECT_EQ(rec::Count(top, WM_SYSCOMMAND), 0u);
    EXPECT_EQ(rec::Count(top, WM_CLOSE), 0u);

    EnableWindow(top, TRUE);
    rec::OnMessage() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // WM_CLOSE is only a question: the default answer destroys the window, and returning 0
        // here keeps that from running.
        if (m == WM_CLOSE) return 0;  // "not now"
        return std::nullopt;
    };
    seam::RequestClose(top);
    // The request did arrive this time; the window is still there because of its answer, not
    // because nobody asked.
    EXPECT_EQ(rec::Count(top, WM_CLOSE), 1u);
    EXPECT_TRUE(IsWindow(top));
}

}  // namespace
