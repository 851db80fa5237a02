// The message queue: sent against posted messages, the fetch order, the quit
// request, registered messages and timers on the virtual clock.
#include <set>

#include "host/host.h"
#include "kernel/clock.h"
#include "recorder.h"

namespace {

using rec::Trace;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class Queue : public rec::Fixture {};

class Timers : public rec::Fixture {
protected:
    // The virtual clock is on before any timer is set. The window's creation messages are pumped
    // out and cleared, so a test's log starts with its own messages. The base TearDown turns the
    // clock off again.
    void SetUp() override {
        rec::Fixture::SetUp();
        seam::UseVirtualClock(true);
        w = rec::Top();
        ASSERT_TRUE(w);
        seam::PumpUntilIdle();
        rec::Log().clear();
    }
    HWND w = nullptr;
};

TEST_F(Queue, SentMessagesNestAndPostedOnesWaitForTheLoop) {
    HWND a = rec::Top(), b = rec::Top({150, 150, 400, 400});
    seam::PumpUntilIdle();
    LRESULT fromB = 0;
    BOOL inSend = FALSE;
    // The hook refers to this test's locals. The fixture's TearDown clears it before resetting the
    // rest, so later messages can't reach them.
    rec::OnMessage() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == a && m == WM_APP) {
            // Posted before the send on purpose: if posting delivered at once, 0x8002 would be
            // logged ahead of 0x8001.
            PostMessageA(b, WM_APP + 2, 0, 0);
            fromB = SendMessageA(b, WM_APP + 1, 0, 0);
            return 7;
        }
        if (h == b && m == WM_APP + 1) {
            inSend = InSendMessage();
            return 1234;
        }
        return std::nullopt;
    };
    rec::Log().clear();
    EXPECT_EQ(SendMessageA(a, WM_APP, 0, 0), 7);
    EXPECT_EQ(fromB, 1234);
    EXPECT_TRUE(inSend);
    const std::vector<UINT> apps = {WM_APP, WM_APP + 1, WM_APP + 2};
    // WM_APP is 0x8000. b's 0x8002 is still missing here because no loop has run since it was
    // posted; the pump below delivers it.
    EXPECT_EQ(Trace({{a, "a"}, {b, "b"}}, apps), (std::vector<std::string>{"a:0x8000", "b:0x8001"}));
    seam::PumpUntilIdle();
    EXPECT_EQ(Trace({{a, "a"}, {b, "b"}}, apps), (std::vector<std::string>{"a:0x8000", "b:0x8001", "b:0x8002"}));
}

TEST_F(Queue, PostedMessagesArriveInTheOrderPosted) {
    HWND a = rec::Top(), b = rec::Top({150, 150, 400, 400});
    seam::PumpUntilIdle();
    rec::Log().clear();
    // Even numbers go to a and odd ones to b, with the number in wParam, so the check covers the
    // order across windows as well as within one.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(PostMessageA(i % 2 ? b : a, WM_APP, static_cast<WPARAM>(i), 0));
    EXPECT_TRUE(rec::Log().empty()) << "posting delivered at once";
    seam::PumpUntilIdle();
    std::vector<rec::Call> got = rec::Calls(nullptr, WM_APP);
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(got[i].wParam, static_cast<WPARAM>(i));
        EXPECT_EQ(got[i].hwnd, i % 2 ? b : a);
    }
}

TEST_F(Queue, FetchesPostedThenQuitThenInputThenPaintThenTimers) {
    // The Queue fixture runs on the real clock, so this test switches to the virtual one to make
    // the timer due at an exact moment.
    seam::UseVirtualClock(true);
    HWND w = rec::Top();
    seam::PumpUntilIdle();

    // Everything is made waiting before anything is fetched.
    SetTimer(w, 1, 10, nullptr);
    // Moves the time without fetching anything, unlike seam::AdvanceClock, which also delivers the
    // timers that fall due.
    kernel::AdvanceVirtualClock(10);
    InvalidateRect(w, nullptr, FALSE);
    host::Event move;
    move.type = host::Event::Type::MouseMove;
    move.hwnd = w;
    move.pos = seam::ClientPoint(w, 5, 5);
    host::PendingEvents().push_back(move);
    PostMessageA(w, WM_APP, 1, 0);
    PostQuitMessage(3);
    PostMessageA(w, WM_APP, 2, 0);  // posted after the quit request, still fetched before it

    std::vector<std::string> order;
    MSG m;
    // The limit of 20 stops the loop if some message keeps coming back, so the test fails on the
    // order instead of hanging.
    while (order.size() < 20 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(rec::MessageName(m.message));
        if (m.message == WM_APP) order.back() += "/" + std::to_string(m.wParam);
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wParam, 3u);
        }
        // Dispatching matters for WM_PAINT: PM_REMOVE does not take it away, and it returns until
        // DefWindowProcA validates the window.
        DispatchMessageA(&m);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"0x8000/1", "0x8000/2", "WM_QUIT", "WM_MOUSEMOVE", "WM_PAINT",
                                               "WM_TIMER"}));
    KillTimer(w, 1);
}

TEST_F(Queue, GetMessageReturnsZeroForTheQuitWithItsExitCode) {
    HWND w = rec::Top();
    seam::PumpUntilIdle();
    PostQuitMessage(42);
    // Posted after the quit request but fetched first: the quit waits until the posted messages
    // are gone.
    PostMessageA(w, WM_APP, 0, 0);
    MSG m{};
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_APP));
    // FALSE is what ends a normal message loop; the MSG is still filled in, with the exit code in
    // wParam.
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 42u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the quit request is taken once";
}

TEST_F(Queue, PeekWithoutRemovingLeavesTheMessage) {
    HWND w = rec::Top();
    seam::PumpUntilIdle();
    PostMessageA(w, WM_APP, 5, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_APP));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 5u);
    // One message was posted, so after one peek that leaves it and one that removes it the queue
    // must be empty.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, RegisteredMessagesAreOnePerNameWhateverItsCase) {
    UINT a = RegisterWindowMessageA("quillet-test-Alpha");
    UINT b = RegisterWindowMessageA("quillet-test-Beta");
    // Registered messages lie between 0xC000 and 0xFFFF, clear of the WM_APP range the tests use.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_GE(b, 0xC000u);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessageA("quillet-test-Alpha"), a);
    EXPECT_EQ(RegisterWindowMessageA("QUILLET-TEST-ALPHA"), a);
    EXPECT_EQ(RegisterWindowMessageA("quillet-test-beta"), b);
    // Zero is the failure value, given for an empty or a null name.
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

TEST_F(Timers, FireAtTheIntervalUntilKilled) {
    EXPECT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
    // One millisecond short of the interval, so the next step of 1 lands exactly on it.
    seam::AdvanceClock(99);
    EXPECT_EQ(rec::Count(w, WM_TIMER), 0u);
    seam::AdvanceClock(1);
    ASSERT_EQ(rec::Count(w, WM_TIMER), 1u);
    EXPECT_EQ(rec::Calls(w, WM_TIMER)[0].wParam, 7u);
    // Due at 200, 300 and 400, which makes 1 + 3 = 4. AdvanceClock therefore stops at each due
    // time; a single jump would give one message, as the late timer test shows.
    seam::AdvanceClock(300);
    EXPECT_EQ(rec::Count(w, WM_TIMER), 4u);
    EXPECT_TRUE(KillTimer(w, 7));
    seam::AdvanceClock(1000);
    EXPECT_EQ(rec::Count(w, WM_TIMER), 4u);
    EXPECT_FALSE(KillTimer(w, 7)) << "killed twice";
}

TEST_F(Timers, EachTimerKeepsItsOwnInterval) {
    SetTimer(w, 1, 30, nullptr);
    SetTimer(w, 2, 50, nullptr);
    // 150 / 30 = 5 and 150 / 50 = 3, with both timers due together at the final moment.
    seam::AdvanceClock(150);
    int ones = 0, twos = 0;
    for (const rec::Call& c : rec::Calls(w, WM_TIMER)) (c.wParam == 1 ? ones : twos)++;
    EXPECT_EQ(ones, 5);
    EXPECT_EQ(twos, 3);
    KillTimer(w, 1);
    KillTimer(w, 2);
}

TEST_F(Timers, SettingAgainRestartsTheInterval) {
    SetTimer(w, 1, 100, nullptr);
    seam::AdvanceClock(60);
    // Set again at 60, the timer is due at 160 and no longer at 100. The next step reaches 159,
    // where the old interval would already have fired.
    SetTimer(w, 1, 100, nullptr);
    seam::AdvanceClock(99);
    EXPECT_EQ(rec::Count(w, WM_TIMER), 0u);
    seam::AdvanceClock(1);
    EXPECT_EQ(rec::Count(w, WM_TIMER), 1u);
    KillTimer(w, 1);
}

TEST_F(Timers, ALateTimerGivesOneMessageNotABurst) {
    SetTimer(w, 1, 10, nullptr);
    kernel::AdvanceVirtualClock(1000);  // the loop was busy for a hundred intervals
    seam::PumpUntilIdle();
    EXPECT_EQ(rec::Count(w, WM_TIMER), 1u);
    // After the late message at 1000 the next is due at 1010: nothing at 1009, one more at 1010.
    seam::AdvanceClock(9);
    EXPECT_EQ(rec::Count(w, WM_TIMER), 1u);
    seam::AdvanceClock(1);
    EXPECT_EQ(rec::Count(w, WM_TIMER), 2u);
    KillTimer(w, 1);
}

// One call of the timer procedure: its four arguments, and the tick count read during the call to
// compare with the time passed in.
struct ProcCall {
    HWND hwnd;
    UINT msg;
    UINT_PTR id;
    DWORD time;
    DWORD tickInside;
};

// A TIMERPROC is a plain function pointer and can't capture a test's locals, so calls are kept in
// this static list. It outlives each test, and users clear it first.
std::vector<ProcCall>& ProcCalls() {
    static std::vector<ProcCall> calls;
    return calls;
}

void CALLBACK RecordingTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time) {
    ProcCalls().push_back({hwnd, msg, id, time, GetTickCount()});
}

TEST_F(Timers, TimerProcsAreCalledInsteadOfTheWindow) {
    ProcCalls().clear();
    // Without a window the id passed in is ignored and a new one is made up, so the two zeros must
    // give two different ids.
    UINT_PTR first = SetTimer(nullptr, 0, 20, RecordingTimerProc);
    UINT_PTR second = SetTimer(nullptr, 0, 20, RecordingTimerProc);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    SetTimer(w, 5, 20, RecordingTimerProc);
    seam::AdvanceClock(20);

    ASSERT_EQ(ProcCalls().size(), 3u);
    std::set<UINT_PTR> threadIds;
    for (const ProcCall& c : ProcCalls()) {
        EXPECT_EQ(c.msg, static_cast<UINT>(WM_TIMER));
        // The virtual clock stands still during the call, so the two times match exactly.
        EXPECT_EQ(c.time, c.tickInside);
        // A timer set without a window calls its procedure with a null hwnd; the window's timer
        // keeps the id 5 it was given.
        if (c.hwnd) {
            EXPECT_EQ(c.id, 5u);
        } else {
            threadIds.insert(c.id);
        }
    }
    EXPECT_EQ(threadIds, (std::set<UINT_PTR>{first, second}));
    EXPECT_EQ(rec::Count(w, WM_TIMER), 0u) << "the window procedure saw a timer that has a proc";

    EXPECT_TRUE(KillTimer(nullptr, first));
    ProcCalls().clear();
    seam::AdvanceClock(20);
    // The second windowless timer and the window's own are left; killing the first must not
    // disturb them.
    ASSERT_EQ(ProcCalls().size(), 2u);
    for (const ProcCall& c : ProcCalls()) {
        if (!c.hwnd) {
            EXPECT_EQ(c.id, second);
        }
    }
    KillTimer(nullptr, second);
    KillTimer(w, 5);
}

TEST_F(Timers, ATimerOfADestroyedWindowIsGone) {
    ProcCalls().clear();
    // One timer with a procedure and one without, since the two are delivered in different ways
    // and destroying the window must stop both.
    SetTimer(w, 1, 10, RecordingTimerProc);
    SetTimer(w, 2, 10, nullptr);
    DestroyWindow(w);
    seam::AdvanceClock(100);
    EXPECT_TRUE(ProcCalls().empty());
    // A null window counts WM_TIMER for every window, so a message sent elsewhere would show too.
    EXPECT_EQ(rec::Count(nullptr, WM_TIMER), 0u);
    EXPECT_FALSE(KillTimer(w, 2));
}

}  // namespace
