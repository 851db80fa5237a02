// A window's own scroll bars, the caret, the clipboard and the letters of the
// code page. Scroll-bar presses run a modal loop inside the test's pump, so
// the pointer's later moves are queued for that loop from the window's own
// messages (its scroll notifications, a timer of the test's).
#include <QClipboard>
#include <QGuiApplication>
#include <QStyleHints>

#include <platform/gdi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "kernel/clock.h"
#include "recorder.h"

namespace {

// ================================================================ scroll bars

// The child is 200 by 150 with both bars: in its window coordinates the
// vertical bar is x 184..200, y 0..134 (arrows 0..16 and 118..134), the
// horizontal one y 134..150, x 0..184 (arrows 0..16 and 168..184).
constexpr RECT kChild{10, 10, 210, 160};
constexpr int kVBarX = 184, kHBarY = 134;
constexpr int kVTrack[2] = {16, 118}, kHTrack[2] = {16, 168};
constexpr UINT_PTR kScriptTimer = 7;
constexpr UINT_PTR kWatchdogTimer = 8;  // a tracking loop that never ends fails instead of hanging

// A pointer event left for whichever loop fetches next: the tracking loop
// runs inside the test's pump.
void Queue(host::Event::Type type, POINT p, int buttons) {
    host::Event ev;
    ev.type = type;
    ev.hwnd = GetAncestor(WindowFromPoint(p), GA_ROOT);
    ev.pos = p;
    ev.button = type == host::Event::Type::MouseMove ? host::Event::NoButton : host::Event::Left;
    ev.buttons = buttons;
    host::PendingEvents().push_back(ev);
}
void QueueDown(POINT p) { Queue(host::Event::Type::MouseDown, p, host::Event::Left); }
void QueueMove(POINT p) { Queue(host::Event::Type::MouseMove, p, host::Event::Left); }
void QueueUp(POINT p) { Queue(host::Event::Type::MouseUp, p, host::Event::NoButton); }

SCROLLINFO Query(UINT mask) { return SCROLLINFO{sizeof(SCROLLINFO), mask, 0, 0, 0, 0, 0}; }

struct Scroll {
    UINT message;
    int code;
    int pos;
    std::uint64_t at;  // ms after the test began
};

class ScrollBars : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        seam::UseVirtualClock(true);
        top = rec::Top(RECT{100, 100, 420, 320});
        child = rec::Child(top, kChild, rec::Class(), WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL);
        ASSERT_TRUE(child);
        rec::OnMessage() = [this](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
            if (h != child) return std::nullopt;
            if (m == WM_VSCROLL || m == WM_HSCROLL) {
                scrolls.push_back(Scroll{m, LOWORD(wp), HIWORD(wp), kernel::NowMs() - start});
                if (follow) Follow(m == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wp), HIWORD(wp));
                if (onScroll) onScroll(scrolls.back());
                return 0;
            }
            if (m == WM_TIMER && wp == kScriptTimer && onTick) {
                onTick();
                return 0;
            }
            if (m == WM_TIMER && wp == kWatchdogTimer) {
                ADD_FAILURE() << "the tracking did not end";
                ReleaseCapture();
                return 0;
            }
            return std::nullopt;
        };
        SetTimer(child, kWatchdogTimer, 20000, nullptr);
        seam::PumpUntilIdle();
        start = kernel::NowMs();
    }

    // The child answers as a scrolling window does: it moves its position.
    void Follow(int bar, int code, int thumb) {
        SCROLLINFO si = Query(SIF_ALL);
        GetScrollInfo(child, bar, &si);
        switch (code) {
        case SB_LINEUP: --si.nPos; break;
        case SB_LINEDOWN: ++si.nPos; break;
        case SB_PAGEUP: si.nPos -= static_cast<int>(si.nPage); break;
        case SB_PAGEDOWN: si.nPos += static_cast<int>(si.nPage); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: si.nPos = thumb; break;
        default: return;
        }
        si.fMask = SIF_POS;
        SetScrollInfo(child, bar, &si, TRUE);
    }

    void SetBar(int bar, int min, int max, UINT page, int pos, UINT extra = 0) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | extra, min, max, page, pos, 0};
        SetScrollInfo(child, bar, &si, TRUE);
        seam::PumpUntilIdle();
    }

    POINT OnChild(int x, int y) {
        RECT r;
        GetWindowRect(child, &r);
        return POINT{r.left + x, r.top + y};
    }

    std::vector<std::pair<UINT, int>> Codes() const {
        std::vector<std::pair<UINT, int>> out;
        for (const Scroll& s : scrolls) out.emplace_back(s.message, s.code);
        return out;
    }
    std::vector<std::uint64_t> TimesOf(int code) const {
        std::vector<std::uint64_t> out;
        for (const Scroll& s : scrolls)
            if (s.code == code) out.push_back(s.at);
        return out;
    }

    COLORREF Pixel(int x, int y) const { return seam::ClientPixels(top).At(kChild.left + x, kChild.top + y); }

    // The thumb's extent along a bar: where its far edge, the dark shadow of a
    // raised square, runs beside the track. {0, 0} when there is none.
    std::pair<int, int> ThumbSpan(int bar) const {
        seam::Image img = seam::ClientPixels(top);
        bool vertical = bar == SB_VERT;
        const int* track = vertical ? kVTrack : kHTrack;
        int across = vertical ? kVBarX : kHBarY;
        auto at = [&](int along, int a) {
            return vertical ? img.At(kChild.left + across + a, kChild.top + along)
                            : img.At(kChild.left + along, kChild.top + across + a);
        };
        int first = 0, end = 0;
        for (int along = track[0]; along < track[1]; ++along) {
            if (at(along, 15) != GetSysColor(COLOR_3DDKSHADOW)) continue;
            if (!end) first = along;
            end = along + 1;
        }
        return {first, end};
    }

    HWND top = nullptr;
    HWND child = nullptr;
    std::uint64_t start = 0;
    bool follow = true;
    std::vector<Scroll> scrolls;
    std::function<void(const Scroll&)> onScroll;
    std::function<void()> onTick;
};

TEST_F(ScrollBars, SetScrollInfoClampsThePositionToWhereAFullPageStillFits) {
    struct Row {
        int min, max;
        UINT page;
        int pos;
        int wantPos;
        UINT wantPage;
    };
    // min  max  page  pos   position  page kept
    const Row rows[] = {
        {0, 100, 10, 95, 91, 10},     // a full page before the end
        {0, 100, 0, 150, 100, 0},     // no page: up to max
        {0, 100, 1, 100, 100, 1},     // a page of one is no page
        {0, 100, 0, -5, 0, 0},
        {10, 20, 5, 0, 10, 5},
        {-50, 50, 20, 40, 31, 20},
        {0, 9, 10, 5, 0, 10},         // the page holds the whole range
        {0, 9, 25, 5, 0, 10},         // a page larger than the range shrinks to it
    };
    for (const Row& r : rows) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, r.min, r.max, r.page, r.pos, 0};
        EXPECT_EQ(SetScrollInfo(child, SB_VERT, &si, TRUE), r.wantPos) << r.min << ".." << r.max << " page " << r.page;
        SCROLLINFO got = Query(SIF_ALL);
        ASSERT_TRUE(GetScrollInfo(child, SB_VERT, &got));
        EXPECT_EQ(got.nPos, r.wantPos);
        EXPECT_EQ(got.nTrackPos, r.wantPos) << "no drag: the track position is the position";
        EXPECT_EQ(got.nPage, r.wantPage);
        EXPECT_EQ(got.nMin, r.min);
        EXPECT_EQ(got.nMax, r.max);
    }
    // A position alone is clamped to the range in place; SetScrollPos answers the old one.
    SetBar(SB_HORZ, 0, 50, 10, 0);
    SCROLLINFO pos{sizeof pos, SIF_POS, 0, 0, 0, 99, 0};
    EXPECT_EQ(SetScrollInfo(child, SB_HORZ, &pos, FALSE), 41);
    EXPECT_EQ(SetScrollPos(child, SB_HORZ, -3, FALSE), 41);
    EXPECT_EQ(GetScrollPos(child, SB_HORZ), 0);
    EXPECT_EQ(SetScrollInfo(child, SB_CTL, &pos, FALSE), 0) << "no scroll bar control";
}

TEST_F(ScrollBars, ABarWithNothingToScrollGoesAwayUnlessAskedToStayDisabled) {
    RECT client;
    SetBar(SB_VERT, 0, 9, 10, 0, SIF_DISABLENOSCROLL);
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_VSCROLL);

    rec::Log().clear();
    SetBar(SB_VERT, 0, 9, 10, 0);
    EXPECT_FALSE(GetWindowLongA(child, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 200) << "the client takes the bar's place";
    auto sizes = rec::Calls(child, WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(LOWORD(sizes.back().lParam), 200);

    SetBar(SB_VERT, 0, 99, 10, 0);
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_VSCROLL) << "something to scroll brings it back";
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 184);

    EXPECT_TRUE(ShowScrollBar(child, SB_BOTH, FALSE));
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 150);
}

TEST_F(ScrollBars, AClickOnEachPartSendsItsCodeThenEndScroll) {
    struct Row {
        const char* part;
        int bar;
        POINT at;  // child window coordinates
        int code;
        int move;  // what the window does with it
    };
    // Both thumbs sit in the middle: vertical 67..77, horizontal 92..107.
    const Row rows[] = {
        {"up arrow", SB_VERT, {192, 8}, SB_LINEUP, -1},
        {"down arrow", SB_VERT, {192, 126}, SB_LINEDOWN, 1},
        {"above the thumb", SB_VERT, {192, 20}, SB_PAGEUP, -10},
        {"below the thumb", SB_VERT, {192, 110}, SB_PAGEDOWN, 10},
        {"left arrow", SB_HORZ, {8, 142}, SB_LINELEFT, -1},
        {"right arrow", SB_HORZ, {176, 142}, SB_LINERIGHT, 1},
        {"left of the thumb", SB_HORZ, {20, 142}, SB_PAGELEFT, -10},
        {"right of the thumb", SB_HORZ, {160, 142}, SB_PAGERIGHT, 10},
    };
    for (const Row& r : rows) {
        SetBar(SB_VERT, 0, 99, 10, 50);
        SetBar(SB_HORZ, 0, 99, 10, 50);
        scrolls.clear();
        rec::Log().clear();
        // Press and release queued together: the release reaches the loop before
        // the capture could route it, as when the desktop delivers both at once.
        QueueDown(OnChild(r.at.x, r.at.y));
        QueueUp(OnChild(r.at.x, r.at.y));
        seam::PumpUntilIdle();
        UINT message = r.bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
        EXPECT_EQ(Codes(), (std::vector<std::pair<UINT, int>>{{message, r.code}, {message, SB_ENDSCROLL}})) << r.part;
        EXPECT_EQ(GetScrollPos(child, r.bar), 50 + r.move) << r.part;
        EXPECT_EQ(GetCapture(), nullptr) << r.part;
        EXPECT_EQ(rec::Count(child, WM_NCLBUTTONUP) + rec::Count(child, WM_LBUTTONUP), 0u)
            << r.part << ": the release belongs to the tracking";
    }
}

TEST_F(ScrollBars, HoldingAnArrowRepeatsWhileThePointerStaysOnIt) {
    SetBar(SB_VERT, 0, 99, 10, 0);
    const POINT arrow = OnChild(192, 126);
    COLORREF raised = Pixel(kVBarX, 118);
    COLORREF pressed = 0, afterLeaving = 0;
    SetTimer(child, kScriptTimer, 1010, nullptr);
    onScroll = [&](const Scroll& s) {
        if (s.code != SB_LINEDOWN) return;
        std::size_t downs = TimesOf(SB_LINEDOWN).size();
        if (downs == 1) pressed = Pixel(kVBarX, 118);
        if (downs == 2) QueueMove(OnChild(100, 60));  // off the bar, into the client area
        if (downs == 3) QueueUp(arrow);
    };
    onTick = [&] {
        KillTimer(child, kScriptTimer);
        afterLeaving = Pixel(kVBarX, 118);
        QueueMove(arrow);  // back onto the arrow
    };
    seam::MouseDown(arrow, seam::Left);

    // The first repeat after 350 ms; none while the pointer is away; back on
    // the arrow, the next 50 ms step repeats again.
    EXPECT_EQ(TimesOf(SB_LINEDOWN), (std::vector<std::uint64_t>{0, 350, 1050}));
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls.back().code, SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(child, SB_VERT), 3);
    EXPECT_EQ(raised, GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(pressed, GetSysColor(COLOR_3DSHADOW)) << "pressed, the arrow is flat with a shadow line";
    EXPECT_EQ(afterLeaving, GetSysColor(COLOR_3DLIGHT)) << "off the arrow, it is raised again";
    EXPECT_EQ(rec::Count(child, WM_MOUSEMOVE), 0u) << "the moves belong to the tracking";
    EXPECT_EQ(rec::Count(child, WM_TIMER), 1u) << "only the test's own timer";
}

TEST_F(ScrollBars, HoldingAPageAreaRepeatsUntilTheThumbReachesThePointer) {
    SetBar(SB_VERT, 0, 99, 10, 0);
    const POINT below = OnChild(192, 76);
    COLORREF held = 0;
    onScroll = [&](const Scroll& s) {
        if (s.code == SB_PAGEDOWN && !held) held = Pixel(kVBarX + 8, 110);
    };
    SetTimer(child, kScriptTimer, 1000, nullptr);
    onTick = [&] {
        KillTimer(child, kScriptTimer);
        QueueUp(below);
    };
    seam::MouseDown(below, seam::Left);

    // The 10-pixel thumb moves 92 / 90 pixels a step: after five pages it
    // covers y 67..77, under the pointer at 76, and the repeating stops.
    EXPECT_EQ(TimesOf(SB_PAGEDOWN), (std::vector<std::uint64_t>{0, 350, 400, 450, 500}));
    EXPECT_EQ(GetScrollPos(child, SB_VERT), 50);
    auto [first, end] = ThumbSpan(SB_VERT);
    EXPECT_LE(first, 76);
    EXPECT_GT(end, 76);
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls.back().code, SB_ENDSCROLL);
    EXPECT_EQ(scrolls.back().at, 1000u);
    EXPECT_EQ(held, GetSysColor(COLOR_3DSHADOW)) << "the held page area is darker";
    EXPECT_EQ(Pixel(kVBarX + 8, 110), GetSysColor(COLOR_SCROLLBAR)) << "and back to normal after";
}

TEST_F(ScrollBars, DraggingTheThumbTracksThePointerAndEndsAtTheRelease) {
    struct Row {
        int bar;
        POINT grab;   // on the thumb at position 0
        POINT along;  // one pixel along the bar
    };
    const Row rows[] = {
        {SB_VERT, {192, 21}, {0, 1}},
        {SB_HORZ, {23, 142}, {1, 0}},
    };
    for (const Row& r : rows) {
        SetBar(r.bar, 0, 99, 10, 0);
        scrolls.clear();
        std::vector<int> trackPositions, shownAt;
        follow = false;  // the bar draws the dragged thumb by itself
        onScroll = [&](const Scroll& s) {
            if (s.code != SB_THUMBTRACK) return;
            SCROLLINFO si = Query(SIF_TRACKPOS | SIF_POS);
            GetScrollInfo(child, r.bar, &si);
            trackPositions.push_back(si.nTrackPos);
            EXPECT_EQ(si.nPos, 0) << "the window did not move";
            shownAt.push_back(ThumbSpan(r.bar).first);
        };
        // Steps of 10, 25 and 60 pixels, then far past the end, then let go.
        std::vector<int> offsets{10, 25, 60, 400};
        std::size_t step = 0;
        onTick = [&] {
            if (step < offsets.size()) {
                int d = offsets[step++];
                QueueMove(OnChild(r.grab.x + r.along.x * d, r.grab.y + r.along.y * d));
                return;
            }
            KillTimer(child, kScriptTimer);
            QueueUp(OnChild(r.grab.x + r.along.x * 400, r.grab.y + r.along.y * 400));
        };
        SetTimer(child, kScriptTimer, 100, nullptr);
        seam::MouseDown(OnChild(r.grab.x, r.grab.y), seam::Left);

        ASSERT_EQ(scrolls.size(), 6u) << "four tracks, the position, the end";
        std::vector<int> tracked;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(scrolls[i].code, SB_THUMBTRACK);
            tracked.push_back(scrolls[i].pos);
        }
        EXPECT_EQ(tracked, trackPositions) << "the message carries the track position";
        EXPECT_TRUE(tracked[0] > 0 && tracked[0] < tracked[1] && tracked[1] < tracked[2]);
        EXPECT_EQ(tracked[3], 90) << "past the end, the last position a page fits";
        EXPECT_EQ(scrolls[4].code, SB_THUMBPOSITION);
        EXPECT_EQ(scrolls[4].pos, 90);
        EXPECT_EQ(scrolls[5].code, SB_ENDSCROLL);
        // The dragged thumb followed the pointer, the grab point kept.
        ASSERT_EQ(shownAt.size(), 4u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(shownAt[i], 16 + offsets[i], 1) << "step " << i;
        SCROLLINFO si = Query(SIF_TRACKPOS | SIF_POS);
        GetScrollInfo(child, r.bar, &si);
        EXPECT_EQ(si.nTrackPos, si.nPos) << "after the drag the thumb is back where the window put it";
        EXPECT_EQ(ThumbSpan(r.bar).first, 16);
    }
}

TEST_F(ScrollBars, TheBarIsDrawnWithRaisedArrowsAndAProportionalThumb) {
    SetBar(SB_VERT, 0, 99, 25, 0);
    SetBar(SB_HORZ, 0, 99, 50, 0);
    // The up arrow: a raised square with a dark triangle.
    EXPECT_EQ(Pixel(kVBarX, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(Pixel(kVBarX + 1, 1), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(Pixel(kVBarX + 15, 15), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Pixel(kVBarX + 14, 14), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(Pixel(kVBarX + 3, 3), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(Pixel(kVBarX + 7, 7), GetSysColor(COLOR_BTNTEXT));
    // The down arrow the same, upside down: its tip lowest.
    EXPECT_EQ(Pixel(kVBarX + 7, 118 + 9), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(Pixel(kVBarX + 4, 118 + 9), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(Pixel(kVBarX + 4, 118 + 6), GetSysColor(COLOR_BTNTEXT));
    // The page areas are in the scroll-bar colour.
    EXPECT_EQ(Pixel(kVBarX, 60), GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(Pixel(kVBarX + 15, 117), GetSysColor(COLOR_SCROLLBAR));

    // Thumbs: a quarter and a half of their tracks, from the first arrow.
    auto [vFirst, vEnd] = ThumbSpan(SB_VERT);
    EXPECT_EQ(vFirst, 16);
    EXPECT_NEAR(vEnd - vFirst, (118 - 16) / 4.0, 1);
    EXPECT_EQ(Pixel(kVBarX, vFirst), GetSysColor(COLOR_3DLIGHT)) << "raised";
    EXPECT_EQ(Pixel(kVBarX + 15, vEnd - 1), GetSysColor(COLOR_3DDKSHADOW));
    auto [hFirst, hEnd] = ThumbSpan(SB_HORZ);
    EXPECT_EQ(hFirst, 16);
    EXPECT_NEAR(hEnd - hFirst, (168 - 16) / 2.0, 1);
    // At the last position the thumb ends at the second arrow.
    SetScrollPos(child, SB_VERT, 75, TRUE);
    EXPECT_EQ(ThumbSpan(SB_VERT).second, 118);
    // Without a page the thumb is a square.
    SetBar(SB_VERT, 0, 99, 0, 0);
    auto [sFirst, sEnd] = ThumbSpan(SB_VERT);
    EXPECT_EQ(sEnd - sFirst, 16);
    // A huge range still leaves a thumb one can grab.
    SetBar(SB_VERT, 0, 1000000, 10, 0);
    auto [bFirst, bEnd] = ThumbSpan(SB_VERT);
    EXPECT_EQ(bEnd - bFirst, 8);

    // Nothing to scroll: greyed arrows and no thumb.
    SetBar(SB_VERT, 0, 9, 20, 0, SIF_DISABLENOSCROLL);
    EXPECT_EQ(ThumbSpan(SB_VERT), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(Pixel(kVBarX + 7, 7), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(Pixel(kVBarX + 8, 10), GetSysColor(COLOR_3DHILIGHT)) << "the greyed arrow's light shadow";
    rec::Log().clear();
    scrolls.clear();
    QueueDown(OnChild(192, 126));
    QueueUp(OnChild(192, 126));
    seam::PumpUntilIdle();
    EXPECT_TRUE(scrolls.empty()) << "a disabled bar does not scroll";
}

// ================================================================ the caret

constexpr COLORREF kInverted = RGB(255 - GetRValue(rec::kBackground), 255 - GetGValue(rec::kBackground),
                                   255 - GetBValue(rec::kBackground));

class Caret : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        seam::UseVirtualClock(true);
        top = rec::Top();
        ASSERT_TRUE(top);
        seam::PumpUntilIdle();
        blink = GetCaretBlinkTime();
        ASSERT_GT(blink, 0u);
        ASSERT_LT(blink, 10000u) << "the desktop lets the caret blink";
    }
    void TearDown() override {
        DestroyCaret();
        rec::Fixture::TearDown();
    }
    COLORREF Pixel(int x, int y, HWND hwnd = nullptr) const { return seam::ClientPixels(hwnd ? hwnd : top).At(x, y); }
    // The blink, fetched as the queue fetches: no message comes of it.
    void Blink() {
        kernel::AdvanceVirtualClock(blink);
        MSG m;
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the blink showed up as message " << m.message;
    }
    // Both columns and both ends of the 2 by 12 caret at (20, 10).
    std::vector<COLORREF> CaretPixels() const {
        seam::Image img = seam::ClientPixels(top);
        return {img.At(20, 10), img.At(21, 10), img.At(20, 21), img.At(21, 21)};
    }
    std::vector<COLORREF> All(COLORREF c) const { return {c, c, c, c}; }

    HWND top = nullptr;
    UINT blink = 0;
};

TEST_F(Caret, ItBlinksByInvertingItsPixelsWithoutAnyMessage) {
    ASSERT_TRUE(CreateCaret(top, nullptr, 2, 12));
    ASSERT_TRUE(SetCaretPos(20, 10));
    EXPECT_EQ(CaretPixels(), All(rec::kBackground)) << "a new caret is hidden";
    ASSERT_TRUE(ShowCaret(top));
    EXPECT_EQ(CaretPixels(), All(kInverted));
    EXPECT_EQ(Pixel(22, 10), rec::kBackground);
    EXPECT_EQ(Pixel(20, 22), rec::kBackground);
    EXPECT_EQ(Pixel(20, 9), rec::kBackground);
    for (int i = 0; i < 4; ++i) {
        Blink();
        EXPECT_EQ(CaretPixels(), All(i % 2 ? kInverted : rec::kBackground)) << "blink " << i;
    }
    EXPECT_EQ(rec::Count(nullptr, WM_TIMER), 0u);

    // Moving shows it at once at the new place and nowhere else.
    Blink();  // off
    ASSERT_TRUE(SetCaretPos(40, 10));
    EXPECT_EQ(Pixel(40, 10), kInverted);
    EXPECT_EQ(Pixel(20, 10), rec::kBackground);
    POINT p;
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 10);
}

// The desktop's blink time is not asked on every caret move, yet a change
// there shows within a second.
TEST_F(Caret, ItsBlinkTimeFollowsAChangeWithinASecond) {
    QStyleHints* hints = QGuiApplication::styleHints();
    const int cycle = hints->cursorFlashTime();
    struct Case {
        int cycle;
        UINT expected;
    } cases[] = {{cycle + 400, static_cast<UINT>((cycle + 400) / 2)}, {0, 0xFFFFFFFFu}, {cycle, blink}};
    for (const Case& c : cases) {
        hints->setCursorFlashTime(c.cycle);
        kernel::AdvanceVirtualClock(1000);
        EXPECT_EQ(GetCaretBlinkTime(), c.expected) << "a cycle of " << c.cycle << " ms";
    }
}

TEST_F(Caret, HidingCountsAndAHiddenCaretDoesNotBlink) {
    ASSERT_TRUE(CreateCaret(top, nullptr, 2, 12));
    SetCaretPos(20, 10);
    ShowCaret(top);
    HideCaret(top);
    HideCaret(top);
    EXPECT_EQ(CaretPixels(), All(rec::kBackground));
    ShowCaret(top);
    Blink();
    EXPECT_EQ(CaretPixels(), All(rec::kBackground)) << "hidden twice, shown once";
    ShowCaret(top);
    EXPECT_EQ(CaretPixels(), All(kInverted));
    ShowCaret(top);
    HideCaret(top);
    SetCaretPos(20, 10);
    EXPECT_EQ(CaretPixels(), All(rec::kBackground)) << "showing a shown caret does not count";
    Blink();
    EXPECT_EQ(CaretPixels(), All(rec::kBackground));

    HWND other = rec::Top(RECT{500, 100, 700, 300});
    EXPECT_FALSE(ShowCaret(other)) << "not its caret";
    EXPECT_FALSE(HideCaret(other));
}

TEST_F(Caret, PaintingOverItLeavesNoHalfCaretBehind) {
    ASSERT_TRUE(CreateCaret(top, nullptr, 2, 12));
    SetCaretPos(20, 10);
    ShowCaret(top);
    // The update region cuts the caret in two: column 20 is painted, 21 is not.
    RECT left{0, 0, 21, 100};
    InvalidateRect(top, &left, TRUE);
    seam::PumpUntilIdle();
    EXPECT_EQ(CaretPixels(), All(kInverted)) << "shown before the paint, shown after";
    Blink();
    EXPECT_EQ(CaretPixels(), All(rec::kBackground));
    InvalidateRect(top, &left, TRUE);
    seam::PumpUntilIdle();
    EXPECT_EQ(CaretPixels(), All(rec::kBackground)) << "off before the paint, off after";
    Blink();
    EXPECT_EQ(CaretPixels(), All(kInverted));

    // A window that paints its own colour: the caret stays whole on top of it.
    constexpr COLORREF kInk = RGB(10, 100, 30);
    rec::OnMessage() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h != top || m != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH brush = CreateSolidBrush(kInk);
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        return 0;
    };
    InvalidateRect(top, &left, FALSE);
    seam::PumpUntilIdle();
    constexpr COLORREF kInkInverted = RGB(245, 155, 225);
    EXPECT_EQ(Pixel(20, 10), kInkInverted);
    EXPECT_EQ(Pixel(21, 10), kInverted);
    Blink();
    EXPECT_EQ(Pixel(20, 10), kInk);
    EXPECT_EQ(Pixel(21, 10), rec::kBackground);
}

TEST_F(Caret, ItGoesWithItsWindowAndANewCaretReplacesTheOld) {
    HWND child = rec::Child(top, RECT{100, 50, 200, 150});
    seam::PumpUntilIdle();
    ASSERT_TRUE(CreateCaret(top, nullptr, 2, 12));
    SetCaretPos(20, 10);
    ShowCaret(top);
    ASSERT_TRUE(CreateCaret(child, nullptr, 3, 5));
    EXPECT_EQ(CaretPixels(), All(rec::kBackground)) << "the old caret is erased";
    EXPECT_FALSE(ShowCaret(top));
    ASSERT_TRUE(ShowCaret(child));
    EXPECT_EQ(Pixel(0, 0, child), kInverted);

    DestroyWindow(child);
    seam::PumpUntilIdle();
    EXPECT_EQ(Pixel(100, 50), rec::kBackground) << "the parent painted where the child was";
    Blink();
    Blink();
    EXPECT_EQ(Pixel(100, 50), rec::kBackground) << "no caret blinks on after its window";
    POINT p;
    EXPECT_FALSE(GetCaretPos(&p));
    EXPECT_FALSE(DestroyCaret());
}

// ================================================================ the clipboard

std::string ReadClipboard(HWND owner) {
    std::string text = "(nothing)";
    if (!OpenClipboard(owner)) return "(not opened)";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

bool PutClipboard(HWND owner, const std::string& text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    bool put = SetClipboardData(CF_TEXT, h) == h;
    CloseClipboard();
    return put;
}

class Clipboard : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        top = rec::Top();
        QGuiApplication::clipboard()->clear();
    }
    HWND top = nullptr;
};

TEST_F(Clipboard, EveryCharacterOfTheCodePageRoundTripsThroughTheDesktop) {
    std::string text = "line\r\nnext\nlast ";
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) text += static_cast<char>(b);
    ASSERT_TRUE(PutClipboard(top, text));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // The desktop holds it as Unicode, line ends as given.
    QString desktop = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(desktop.startsWith(QStringLiteral("line\r\nnext\nlast  !")));
    EXPECT_TRUE(desktop.contains(QChar(0x20AC))) << "0x80 is the euro sign";
    EXPECT_TRUE(desktop.contains(QChar(0x0178))) << "0x9F is Y with diaeresis";
    EXPECT_EQ(ReadClipboard(top), text);
    EXPECT_EQ(ReadClipboard(nullptr), text);

    // Our own bytes come back as they were put, UTF-8 and stray bytes mixed;
    // the desktop sees each as its character.
    std::string mixed = "caf\xC3\xA9 \xE9 \xF0\x9F\x98\x80 \x81";
    ASSERT_TRUE(PutClipboard(top, mixed));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("caf\u00e9 \u00e9 \U0001F600 \u0081"));
    EXPECT_EQ(ReadClipboard(top), mixed);
}

TEST_F(Clipboard, TextAnotherProgramPutIsReadAsUtf8) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8("caf\u00e9 \u20ac5 \u4e2d\u6587 \U0001F600\n"));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(ReadClipboard(top), "caf\xC3\xA9 \xE2\x82\xAC" "5 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\n");

    // The block stays the clipboard's and the same while the text does.
    ASSERT_TRUE(OpenClipboard(top));
    HANDLE first = GetClipboardData(CF_TEXT);
    EXPECT_EQ(GetClipboardData(CF_TEXT), first);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "text only as CF_TEXT";
    CloseClipboard();
}

TEST_F(Clipboard, AnEmptyClipboardHasNoTextAndItMustBeOpenToBeUsed) {
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(ReadClipboard(top), "(nothing)");
    ASSERT_TRUE(PutClipboard(top, "x"));
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(top));
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "emptied";
    HWND other = rec::Top(RECT{500, 100, 700, 300});
    EXPECT_FALSE(OpenClipboard(other)) << "open elsewhere";
    CloseClipboard();

    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "closed";
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    // Emptied while opened without a window, nothing can be put.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 2);
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr);
    GlobalFree(h);
    CloseClipboard();
}

// ================================================================ letters

TEST(Letters, CaseAndLettersFollowTheCodePage) {
    struct Row {
        unsigned char lower, upper;
    };
    // Pairs whose two cases both lie in the page.
    const Row pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE0, 0xC0}, {0xE9, 0xC9}, {0xF6, 0xD6}, {0xF8, 0xD8},
                         {0xFE, 0xDE}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
    for (const Row& r : pairs) {
        char c[2] = {static_cast<char>(r.lower), static_cast<char>(r.upper)};
        EXPECT_EQ(CharUpperBuffA(c, 2), 2u);
        EXPECT_EQ(static_cast<unsigned char>(c[0]), r.upper) << std::hex << int(r.lower);
        EXPECT_EQ(static_cast<unsigned char>(c[1]), r.upper);
        CharLowerBuffA(c, 2);
        EXPECT_EQ(static_cast<unsigned char>(c[0]), r.lower) << std::hex << int(r.upper);
        EXPECT_EQ(static_cast<unsigned char>(c[1]), r.lower);
        EXPECT_TRUE(IsCharAlphaA(static_cast<CHAR>(r.lower)));
        EXPECT_TRUE(IsCharAlphaA(static_cast<CHAR>(r.upper)));
    }
    // Letters whose other case the page lacks keep their byte; the rest are no letters.
    struct Kept {
        unsigned char byte;
        bool alpha;
    };
    const Kept kept[] = {{0xDF, true},  {0xB5, true},  {0x83, true},  {0xAA, true}, {0xBA, true},
                         {'0', false},  {'@', false},  {0xD7, false}, {0xF7, false}, {0x80, false},
                         {0x98, false}, {0xA0, false}, {0x00, false}};
    for (const Kept& k : kept) {
        char c = static_cast<char>(k.byte);
        CharUpperBuffA(&c, 1);
        EXPECT_EQ(static_cast<unsigned char>(c), k.byte) << std::hex << int(k.byte);
        CharLowerBuffA(&c, 1);
        EXPECT_EQ(static_cast<unsigned char>(c), k.byte) << std::hex << int(k.byte);
        EXPECT_EQ(IsCharAlphaA(static_cast<CHAR>(k.byte)) != FALSE, k.alpha) << std::hex << int(k.byte);
    }
    EXPECT_TRUE(IsCharAlphaNumericA('7'));
    EXPECT_TRUE(IsCharAlphaNumericA(static_cast<CHAR>(0xE9)));
    EXPECT_FALSE(IsCharAlphaNumericA('-'));
    EXPECT_FALSE(IsCharAlphaNumericA(static_cast<CHAR>(0xB2))) << "a superscript two is no digit";

    // Exactly `length` bytes, NULs included.
    char buffer[] = {'a', '\0', 'b', 'c'};
    EXPECT_EQ(CharUpperBuffA(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 4), std::string("A\0Bc", 4));

    // Every byte: converting is idempotent and only letters change.
    for (int b = 0; b < 256; ++b) {
        char up = static_cast<char>(b), low = static_cast<char>(b);
        CharUpperBuffA(&up, 1);
        CharLowerBuffA(&low, 1);
        char again = up;
        CharUpperBuffA(&again, 1);
        EXPECT_EQ(again, up) << b;
        if (up != static_cast<char>(b) || low != static_cast<char>(b)) {
            EXPECT_TRUE(IsCharAlphaA(static_cast<CHAR>(b))) << b;
        }
    }
}

}  // namespace
