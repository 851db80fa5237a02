// The default window procedure: window text, background erasing, the size and
// move reports that follow WM_WINDOWPOSCHANGED, and the session-end question.
#include <cstring>

#include "recorder.h"

namespace {

using rec::Trace;

// Sends messages to real windows and checks both what the default procedure returns and what it
// leaves behind: text, pixels, further messages or a destroyed window. Each test starts from a
// fresh top-level window. Messages are recorded in one shared log, so a test that counts them has
// to clear the log after creating its own windows and before the step it measures.
class DefWindowProc : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        top = rec::Top();
        ASSERT_TRUE(top);
        // Creation queues messages of its own; they are delivered first and then wiped, so a test
        // sees only what it caused.
        seam::PumpUntilIdle();
        rec::Log().clear();
    }
    HWND top = nullptr;
};

struct TextCase {
    int buffer;
    int copied;
    const char* text;
};

TEST_F(DefWindowProc, KeepsTheWindowTextAndCutsItToTheBuffer) {
    HWND child = rec::Child(top, {0, 0, 10, 10});
    EXPECT_EQ(GetWindowTextLengthA(top), 3) << "the creation name is the first text";
    const char text[] = "Hello \xE9\x80\xFF";  // bytes of the code page keep their values
    const int length = static_cast<int>(std::strlen(text));
    // Sizes include the terminator and counts do not: the text has 9 bytes, so a buffer of 9 gets
    // 8 and one of 10 gets all 9. Sizes must stay below 128, because the byte just past them is
    // read.
    const TextCase cases[] = {
        {1, 0, ""}, {2, 1, "H"}, {6, 5, "Hello"}, {length, length - 1, "Hello \xE9\x80"},
        {length + 1, length, text}, {100, length, text},
    };
    for (HWND h : {top, child}) {
        EXPECT_TRUE(SetWindowTextA(h, text));
        EXPECT_EQ(GetWindowTextLengthA(h), length);
        EXPECT_EQ(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0), length);
        for (const TextCase& c : cases) {
            char buffer[128];
            // The filler makes a missing terminator or a write past the given size visible.
            std::memset(buffer, '#', sizeof buffer);
            EXPECT_EQ(GetWindowTextA(h, buffer, c.buffer), c.copied) << c.buffer;
            EXPECT_STREQ(buffer, c.text) << c.buffer;
            EXPECT_EQ(buffer[c.buffer], '#') << "wrote past a buffer of " << c.buffer;
        }
        char untouched[4] = "abc";
        EXPECT_EQ(SendMessageA(h, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(untouched)), 0);
        EXPECT_STREQ(untouched, "abc") << "a buffer of size 0 was written";
        EXPECT_TRUE(SetWindowTextA(h, nullptr));
        EXPECT_EQ(GetWindowTextLengthA(h), 0);
    }
}

TEST_F(DefWindowProc, EraseBackgroundFillsWithTheClassBrushAndSaysSo) {
    HDC hdc = GetDC(top);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT all{0, 0, 1000, 1000};
    // Black first, so the class colour found later can only come from the erase message.
    FillRect(hdc, &all, black);
    EXPECT_EQ(SendMessageA(top, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0), 1);
    ReleaseDC(top, hdc);
    seam::Image pixels = seam::ClientPixels(top);
    ASSERT_GT(pixels.width, 0);
    for (POINT p : {POINT{0, 0}, POINT{pixels.width / 2, pixels.height / 2}, POINT{pixels.width - 1, pixels.height - 1}})
        EXPECT_EQ(pixels.At(p.x, p.y), rec::kBackground) << p.x << "," << p.y;

    HWND bare = rec::Child(top, {0, 0, 50, 50}, rec::Class(CLR_INVALID));
    hdc = GetDC(bare);
    EXPECT_EQ(SendMessageA(bare, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0), 0) << "no brush, nothing erased";
    ReleaseDC(bare, hdc);
}

struct PosChangedCase {
    const char* name;
    UINT flags;
    std::vector<std::string> expected;
};

TEST_F(DefWindowProc, WindowPosChangedReportsSizeAndMove) {
    // The client edge takes 2 pixels on each side, which keeps client and window values apart: 100
    // by 50 becomes 96 by 46, and the origin 10,20 becomes 12,22.
    HWND child = rec::Child(top, {10, 20, 110, 70}, rec::Class(), WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
    const PosChangedCase cases[] = {
        {"both", 0, {"w:WM_SIZE", "w:WM_MOVE"}},
        {"SWP_NOMOVE", SWP_NOMOVE, {"w:WM_SIZE"}},
        {"SWP_NOSIZE", SWP_NOSIZE, {"w:WM_MOVE"}},
        {"neither", SWP_NOMOVE | SWP_NOSIZE, {}},
    };
    for (const PosChangedCase& c : cases) {
        rec::Log().clear();
        WINDOWPOS pos{child, nullptr, 10, 20, 100, 50, c.flags};
        // Nothing really moves: the structure repeats the window's present place, so the flags
        // alone decide which reports follow. The size comes before the move.
        EXPECT_EQ(DefWindowProcA(child, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos)), 0);
        EXPECT_EQ(Trace({{child, "w"}}, {WM_SIZE, WM_MOVE}), c.expected) << c.name;
        for (const rec::Call& s : rec::Calls(child, WM_SIZE)) {
            EXPECT_EQ(s.wParam, static_cast<WPARAM>(SIZE_RESTORED));
            EXPECT_EQ(s.lParam, MAKELPARAM(96, 46)) << "the client size";
        }
        for (const rec::Call& m : rec::Calls(child, WM_MOVE)) EXPECT_EQ(m.lParam, MAKELPARAM(12, 22));
    }
}

TEST_F(DefWindowProc, AWindowThatHandlesWindowPosChangedItselfGetsNoSizeOrMove) {
    HWND child = rec::Child(top, {10, 20, 110, 70});
    // Answering 0 here ends the message before the default procedure sees it, while nullopt lets
    // the others go on.
    rec::OnMessage() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == child && m == WM_WINDOWPOSCHANGED) return 0;
        return std::nullopt;
    };
    rec::Log().clear();
    // Changes both position and size, so either report would appear if it did not depend on the
    // default handling.
    MoveWindow(child, 0, 0, 30, 30, TRUE);
    EXPECT_EQ(rec::Count(child, WM_WINDOWPOSCHANGED), 1u);
    EXPECT_EQ(rec::Count(child, WM_SIZE), 0u);
    EXPECT_EQ(rec::Count(child, WM_MOVE), 0u);
}

TEST_F(DefWindowProc, AgreesToEndTheSessionAndClosesOnWmClose) {
    // Agreeing must not destroy the window yet; that is left to WM_CLOSE, so this has to come
    // first.
    EXPECT_EQ(SendMessageA(top, WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_TRUE(IsWindow(top));
    SendMessageA(top, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(top));
}

}  // namespace
