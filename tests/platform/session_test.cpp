// The desktop session's end as the windows see it: which of WM_QUERYENDSESSION
// and WM_ENDSESSION reach every top-level window, in which order and with
// which lParam, for a log-out, a refused one, one with nobody to ask, a
// checkpoint, SIGTERM and SIGHUP; whether the process then ends, and with
// which code. Also the command line's session pair and the restart command.
#include <csignal>
#include <string>
#include <vector>

#include "recorder.h"
#include "startup/cmdline.h"

namespace {

// The session messages one window got, as "Q0", "Q0C" (WM_QUERYENDSESSION
// with ENDSESSION_CRITICAL), "E1", "E0C" and so on, and none other that
// would ask or close.
std::vector<std::string> SessionMessages(HWND hwnd) {
    std::vector<std::string> seen;
    for (const rec::Call& c : rec::Log()) {
        if (c.hwnd != hwnd) continue;
        // Only the exact values 0 and ENDSESSION_CRITICAL are recognised. Any other lParam, a
        // combination of flags included, becomes "?", which no expected list contains, so an
        // unexpected flag fails the comparison.
        std::string flags = c.lParam == ENDSESSION_CRITICAL ? "C" : c.lParam == 0 ? "" : "?";
        if (c.msg == WM_QUERYENDSESSION) seen.push_back("Q" + std::to_string(c.wParam) + flags);
        if (c.msg == WM_ENDSESSION) seen.push_back("E" + std::to_string(c.wParam) + flags);
        // The low four bits of a WM_SYSCOMMAND wParam belong to the system, hence the mask before
        // comparing with SC_CLOSE. The tests compare whole lists, so one "close" entry is enough
        // to show that a window was asked to close.
        if (c.msg == WM_CLOSE || (c.msg == WM_SYSCOMMAND && (c.wParam & 0xFFF0) == SC_CLOSE)) seen.push_back("close");
    }
    return seen;
}

// Gives each test two top-level windows, an idle queue and an empty log. Two windows are needed to
// tell "every window" from "the first one", above all when the first refuses.
class SessionEnd : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        first = rec::Top();
        second = rec::Top({600, 100, 900, 300});
        ASSERT_TRUE(first && second);
        // The order matters: pumping first lets the messages left from creating the windows
        // arrive, so that the clear below removes them too.
        seam::PumpUntilIdle();
        rec::Log().clear();
        // Taking the recorded ends also empties the list, so each later take shows just what
        // happened since the one before.
        seam::TakeProcessEnds();
    }
    void TearDown() override {
        seam::CatchEndSignals(false);
        // The hook captures this fixture, so it has to be gone before the fixture is.
        rec::OnMessage() = nullptr;
        rec::Fixture::TearDown();
    }
    // The first window answers WM_QUERYENDSESSION with `answer`.
    void FirstAnswers(LRESULT answer) {
        rec::OnMessage() = [this, answer](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (h == first && m == WM_QUERYENDSESSION) return answer;
            // No value means the hook gives no answer of its own: the second window, and every
            // other message to the first, are left as they would be without it.
            return std::nullopt;
        };
    }
    HWND first = nullptr;
    HWND second = nullptr;
};

using Messages = std::vector<std::string>;

TEST_F(SessionEnd, ALogOutAsksEveryWindowAndDieEndsTheProcessWithoutClosingAnyWindowFirst) {
    EXPECT_TRUE(seam::SessionSaveYourself(true, true));
    EXPECT_EQ(SessionMessages(first), Messages{"Q0"});
    EXPECT_EQ(SessionMessages(second), Messages{"Q0"});
    // Pumping before the check gives an end that was queued too early the chance to show up.
    seam::PumpUntilIdle();
    EXPECT_TRUE(seam::TakeProcessEnds().empty()) << "the session ends only when the manager says Die";

    seam::SessionDie();
    EXPECT_EQ(SessionMessages(first), Messages{"Q0"}) << "Die reaches the windows from the queue, not from Qt";
    seam::PumpUntilIdle();
    // The parentheses keep the comma in the braces from splitting the macro's arguments; the
    // one-element lists do without them.
    EXPECT_EQ(SessionMessages(first), (Messages{"Q0", "E1"}));
    EXPECT_EQ(SessionMessages(second), (Messages{"Q0", "E1"}));
    // One end with exit code 0, not an empty list: a second end would give {0, 0} and fail.
    EXPECT_EQ(seam::TakeProcessEnds(), std::vector<int>{0});
}

TEST_F(SessionEnd, OneRefusalRefusesTheLogOutAndTheCancelTellsEveryWindowThatNothingEnds) {
    FirstAnswers(FALSE);
    EXPECT_FALSE(seam::SessionSaveYourself(true, true));
    EXPECT_EQ(SessionMessages(first), Messages{"Q0"});
    EXPECT_EQ(SessionMessages(second), Messages{"Q0"}) << "the others are still asked";
    // The cancel goes to both windows, the one that refused as well as the one that agreed, and
    // each must hear E0 after its Q0.
    seam::SessionShutdownCancelled();
    seam::PumpUntilIdle();
    EXPECT_EQ(SessionMessages(first), (Messages{"Q0", "E0"}));
    EXPECT_EQ(SessionMessages(second), (Messages{"Q0", "E0"}));
    EXPECT_TRUE(seam::TakeProcessEnds().empty());
    EXPECT_TRUE(IsWindow(first) && IsWindow(second));
}

TEST_F(SessionEnd, WithNobodyToAskTheQuestionAndTheEndAreCritical) {
    FirstAnswers(FALSE);  // refused all the same: the manager cannot be told without interaction
    EXPECT_FALSE(seam::SessionSaveYourself(true, false));
    EXPECT_EQ(SessionMessages(first), Messages{"Q0C"});
    // With the hook gone the first window agrees to the second request. The log is not cleared in
    // between, so the refused round's Q0C stays in it and the lists below hold two.
    rec::OnMessage() = nullptr;
    EXPECT_TRUE(seam::SessionSaveYourself(true, false));
    // Die takes no argument, so the C in E1C has to be carried over from the question that came
    // before it.
    seam::SessionDie();
    seam::PumpUntilIdle();
    EXPECT_EQ(SessionMessages(first), (Messages{"Q0C", "Q0C", "E1C"}));
    EXPECT_EQ(SessionMessages(second), (Messages{"Q0C", "Q0C", "E1C"}));
    EXPECT_EQ(seam::TakeProcessEnds(), std::vector<int>{0});
}

TEST_F(SessionEnd, ACheckpointTellsTheWindowsNothing) {
    // A refusing window makes a wrongly asked question show twice: in the log and as a false
    // result below.
    FirstAnswers(FALSE);
    EXPECT_TRUE(seam::SessionSaveYourself(false, true));
    EXPECT_TRUE(seam::SessionSaveYourself(false, false));
    seam::PumpUntilIdle();
    EXPECT_TRUE(SessionMessages(first).empty());
    EXPECT_TRUE(SessionMessages(second).empty());
    EXPECT_TRUE(seam::TakeProcessEnds().empty());
}

TEST_F(SessionEnd, SigtermAndSighupEndTheSessionAtTheNextPumpWithNobodyAskedAndExitCodeZero) {
    // Must come before the first raise, as the default action of both signals would end the test
    // process.
    seam::CatchEndSignals(true);
    for (int signal : {SIGTERM, SIGHUP}) {
        // Without the clear the SIGHUP round would find SIGTERM's E1C as well and see two entries.
        rec::Log().clear();
        ASSERT_EQ(std::raise(signal), 0);
        // raise returns only after the handler has run, so anything the handler sent itself would
        // already be in the log.
        EXPECT_TRUE(SessionMessages(first).empty()) << "nothing runs in the signal handler";
        // Waits for the first window's message; the idle pump after it lets the second window's
        // message and the process end follow.
        EXPECT_TRUE(seam::PumpUntil([this] { return !SessionMessages(first).empty(); }));
        seam::PumpUntilIdle();
        EXPECT_EQ(SessionMessages(first), Messages{"E1C"}) << signal;
        EXPECT_EQ(SessionMessages(second), Messages{"E1C"}) << signal;
        EXPECT_EQ(seam::TakeProcessEnds(), std::vector<int>{0}) << signal;
    }
    // Two signals before the queue runs end the session once.
    rec::Log().clear();
    // Nothing is pumped between the two raises, so both are pending together and must merge into
    // one E1C and one end.
    std::raise(SIGTERM);
    std::raise(SIGHUP);
    EXPECT_TRUE(seam::PumpUntil([this] { return !SessionMessages(first).empty(); }));
    seam::PumpUntilIdle();
    EXPECT_EQ(SessionMessages(first), Messages{"E1C"});
    EXPECT_EQ(seam::TakeProcessEnds(), std::vector<int>{0});
}

TEST(SessionCommandLine, ALeadingSessionPairGoesToTheToolkitAndTheRestIsTheTail) {
    struct Case {
        std::vector<const char*> argv;
        std::string id;
        std::string tail;
    };
    // The pair counts only directly after the program name and with a value. After "notes.txt" it
    // is ordinary text and the id stays empty; a second pair stays in the tail as "-session x".
    const Case cases[] = {
        {{"quillet", "-session", "abc_123", "/tmp/my file.txt"}, "abc_123", "\"/tmp/my file.txt\""},
        {{"quillet", "-session", "abc_123"}, "abc_123", ""},
        {{"quillet", "-session", "abc_123", "-session", "x"}, "abc_123", "-session x"},
        {{"quillet", "notes.txt", "-session", "abc_123"}, "", "notes.txt -session abc_123"},
        {{"quillet", "-session"}, "", "-session"},
        {{"quillet", "-session", ""}, "", "-session \"\""},
        {{"quillet", "/p", "a b"}, "", "/p \"a b\""},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        // The pointers lead to string literals, so nothing may write through them. Unlike main's
        // argv, this array has no null after the last entry, so argc alone marks its end.
        for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
        int argc = static_cast<int>(argv.size());
        startup::SessionStart start = startup::TakeSessionArguments(argc, argv.data());
        EXPECT_EQ(start.id, c.id) << c.tail;
        // An argument with a space comes back in quotes: "/p" and "a b" give /p "a b".
        EXPECT_EQ(startup::CommandTail(argc, argv.data(), start.firstArgument), c.tail);
    }
}

TEST(SessionCommandLine, TheRegisteredTailBecomesTheRestartArgumentsAsTheStartRebuildsIt) {
    struct Case {
        std::u16string tail;
        std::vector<std::string> arguments;
    };
    // The tail goes in as UTF-16 and the arguments come out as UTF-8: U+00E9 becomes C3 A9, and
    // the surrogate pair of U+1F600 becomes four bytes. Spaces and tabs outside quotes separate
    // arguments, and runs of them count once.
    const Case cases[] = {
        {u"\"/home/a/my notes.txt\"", {"/home/a/my notes.txt"}},
        {u"/home/a/notes.txt", {"/home/a/notes.txt"}},
        {u"\"/home/a/caf\u00e9 \U0001F600.txt\"", {"/home/a/caf\xC3\xA9 \xF0\x9F\x98\x80.txt"}},
        {u"  a\t\"b c\"  d ", {"a", "b c", "d"}},
        {u"\"\"", {""}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RegisterApplicationRestart(reinterpret_cast<PCWSTR>(c.tail.c_str()), 0), S_OK);
        EXPECT_EQ(seam::RestartArguments(), c.arguments);
        // What a restart's start makes of those arguments is the tail again.
        std::vector<char*> argv{const_cast<char*>("quillet")};
        // argv needs writable characters and the case is const. The copies must not be resized
        // once data() has been taken, or the pointers would dangle.
        std::vector<std::string> copies = c.arguments;
        for (std::string& a : copies) argv.push_back(a.data());
        std::string rebuilt = startup::CommandTail(static_cast<int>(argv.size()), argv.data());
        // The split arguments are compared, not the text, because the spacing between arguments
        // need not survive the round trip.
        EXPECT_EQ(startup::SplitTail(rebuilt), c.arguments);
    }
    // Registers something first, so that the null call has a tail to remove.
    ASSERT_EQ(RegisterApplicationRestart(reinterpret_cast<PCWSTR>(u"x"), 0), S_OK);
    EXPECT_EQ(RegisterApplicationRestart(nullptr, RESTART_NO_CRASH | RESTART_NO_REBOOT), S_OK);
    EXPECT_TRUE(seam::RestartArguments().empty()) << "null removes the tail";
    // 0x10 lies outside the four RESTART_NO_ flags. The list is empty by now, so it would show "x"
    // if this refused call had stored its tail.
    EXPECT_EQ(RegisterApplicationRestart(reinterpret_cast<PCWSTR>(u"x"), 0x10), E_INVALIDARG);
    std::u16string tooLong(RESTART_MAX_CMD_LINE + 1, u'a');
    EXPECT_EQ(RegisterApplicationRestart(reinterpret_cast<PCWSTR>(tooLong.c_str()), 0), E_INVALIDARG);
    EXPECT_TRUE(seam::RestartArguments().empty()) << "a refused call keeps what was there";
}

TEST(WideStrings, MultiByteToWideCharCountsAndConvertsBothCodePages) {
    // Seven bytes and the terminator make 1 + 1 + 2 + 1 = 5 UTF-16 units.
    const char utf8[] = "a\xC3\xA9\xF0\x9F\x98\x80";  // a, e acute, an emoji (two units)
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, -1, nullptr, 0), 5) << "with the terminator";
    WCHAR wide[8] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 8), 5);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(wide)), u"a\u00e9\U0001F600");
    // Room for four units is one too few for the five needed, so the call fails and does not
    // report a shortened result.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The escape ends at 80 because x is no hex digit. The calls pass a length of 2, so the
    // terminator is neither read nor counted.
    const char stray[] = "\x80x";  // no UTF-8: the code page's euro sign, or no character at all
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, stray, 2, wide, 8), 2);
    EXPECT_EQ(wide[0], u'\u20ac');
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, stray, 2, wide, 8), 2);
    EXPECT_EQ(wide[0], u'\ufffd');
    // The flag turns the replacement character of the call above into a failure.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, stray, 2, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

}  // namespace
