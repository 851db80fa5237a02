// The toolbar and the status bar in a small parent window: layout and hit
// testing, how each button looks (read back from the window's pixels), pointer
// tracking with capture and the hover timer on the virtual clock, the commands
// sent to the parent, and the status bar's frame and text.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/statusbar.h"
#include "bars/toolbar.h"
#include "framework/window.h"

namespace {

// The main window's table: strip cell, command, kind.
const ToolButtonDef kTable[] = {
    {0, 11842, 0}, {1, 11843, 0}, {2, 11844, 0}, {0, 0, 1}, {3, 11848, 0},
    {0, 0, 1},     {4, 11852, 0}, {5, 11853, 0}, {6, 11854, 0},
};
constexpr int kTableRows = sizeof kTable / sizeof kTable[0];

// A parent that records the commands it gets and may act while handling one.
class cBarHost : public cWindow {
public:
    struct Command {
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Command> commands;
    std::function<void()> onCommand;

    const char* ClassName() override { return "cBarHost"; }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_COMMAND) {
            commands.push_back({wParam, lParam});
            if (onCommand) onCommand();
            return 0;
        }
        if (msg == WM_DESTROY) return 0;  // no quit request from a test window
        return DefaultProc(msg, wParam, lParam);
    }
};

COLORREF Sys(int index) { return GetSysColor(index); }

// The colours of a one-pixel ring just inside r, corners left out (each
// corner belongs to whichever side was drawn last); CLR_INVALID when a side
// is not of one colour.
struct Ring {
    COLORREF topLeft;
    COLORREF bottomRight;
    bool operator==(const Ring&) const = default;
};

COLORREF Uniform(const std::vector<COLORREF>& colours) {
    for (COLORREF c : colours)
        if (c != colours.front()) return CLR_INVALID;
    return colours.empty() ? CLR_INVALID : colours.front();
}

Ring RingAt(const seam::Image& img, RECT r) {
    std::vector<COLORREF> tl, br;
    for (int x = r.left + 1; x < r.right - 1; ++x) {
        tl.push_back(img.At(x, r.top));
        br.push_back(img.At(x, r.bottom - 1));
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        tl.push_back(img.At(r.left, y));
        br.push_back(img.At(r.right - 1, y));
    }
    return {Uniform(tl), Uniform(br)};
}

RECT Inset(RECT r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

bool AllOf(const seam::Image& img, RECT r, COLORREF colour) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (img.At(x, y) != colour) return false;
    return true;
}

// The image strip as the bar loads it, mapped to the current 3D colours.
class MappedStrip {
public:
    MappedStrip() {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = static_cast<HBITMAP>(LoadImageA(hInst, MAKEINTRESOURCEA(2), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
        old_ = SelectObject(dc_, bitmap_);
    }
    ~MappedStrip() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    bool Loaded() const { return bitmap_ != nullptr; }
    COLORREF At(int cell, int x, int y) const { return GetPixel(dc_, cell * 32 + x, y); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// A host window with both bars placed as the main window places them.
class BarFixture : public ::testing::Test {
protected:
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        seam::UseVirtualClock(true);
        ASSERT_TRUE(host.Create(nullptr, "bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 120, 120, 420, 220));
        ASSERT_TRUE(statusBar.Create(&host, "", WS_CHILD | WS_VISIBLE, 2, 0, 0, 0, 0));
        ASSERT_TRUE(toolBar.Create(&host, "", WS_CHILD | WS_VISIBLE, 3, 0, 0, 0, 0));
        toolBar.SetButtons(kTable, kTableRows);
        RECT client;
        GetClientRect(host.hwnd, &client);
        width = client.right;
        height = client.bottom;
        MoveWindow(toolBar.hwnd, 0, 0, width, toolBar.GetHeight(), TRUE);
        MoveWindow(statusBar.hwnd, 0, height - statusBar.GetHeight(), width, statusBar.GetHeight(), TRUE);
        seam::PumpUntilIdle();
    }
    void TearDown() override {
        seam::Reset();
        seam::UseVirtualClock(false);
    }

    // Pointer input at a point of the toolbar's client area (may lie outside it).
    POINT OnBar(int x, int y) { return seam::ClientPoint(toolBar.hwnd, x, y); }
    POINT BelowBars() { return seam::ClientPoint(host.hwnd, width / 2, height / 2); }

    // Each record's look read from the pixels: N normal, H hot, P pressed,
    // - an untouched separator, ? anything else.
    std::string Looks() {
        seam::Image img = seam::ClientPixels(toolBar.hwnd);
        const COLORREF face = Sys(COLOR_BTNFACE);
        std::string looks;
        for (int i = 0; i < toolBar.buttonCount; ++i) {
            const ToolButton& b = toolBar.buttons[i];
            RECT r{b.x, b.y, b.x + b.width, b.y + b.height};
            Ring outer = RingAt(img, r), inner = RingAt(img, Inset(r, 1));
            char look = '?';
            if (b.kind == 1) look = AllOf(img, r, face) ? '-' : '?';
            else if (outer == Ring{face, face}) look = 'N';
            else if (outer == Ring{Sys(COLOR_3DHILIGHT), Sys(COLOR_3DDKSHADOW)}) look = 'H';
            else if (outer == Ring{Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DHILIGHT)} &&
                     inner == Ring{Sys(COLOR_3DSHADOW), Sys(COLOR_3DLIGHT)})
                look = 'P';
            looks += look;
        }
        return looks;
    }

    void Repaint(HWND hwnd) {
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
    }

    cBarHost host;
    cToolBar toolBar;
    cStatusBar statusBar;
    int width = 0;
    int height = 0;
};

using ToolBarTest = BarFixture;
using StatusBarTest = BarFixture;

// ---------------------------------------------------------------- toolbar layout

TEST_F(ToolBarTest, TheMainTableIsLaidOutLeftToRightWithSeparatorGaps) {
    struct Row {
        int x, lastX, y, lastY, image, command, kind;
    };
    const Row expected[kTableRows] = {
        {2, 35, 2, 35, 0, 11842, 0},    {36, 69, 2, 35, 1, 11843, 0},   {70, 103, 2, 35, 2, 11844, 0},
        {104, 119, 2, 35, 0, 0, 1},     {120, 153, 2, 35, 3, 11848, 0}, {154, 169, 2, 35, 0, 0, 1},
        {170, 203, 2, 35, 4, 11852, 0}, {204, 237, 2, 35, 5, 11853, 0}, {238, 271, 2, 35, 6, 11854, 0},
    };
    ASSERT_EQ(toolBar.buttonCount, kTableRows);
    for (int i = 0; i < kTableRows; ++i) {
        const ToolButton& b = toolBar.buttons[i];
        const Row& e = expected[i];
        EXPECT_EQ(b.x, e.x) << "record " << i;
        EXPECT_EQ(b.x + b.width - 1, e.lastX) << "record " << i;
        EXPECT_EQ(b.y, e.y) << "record " << i;
        EXPECT_EQ(b.y + b.height - 1, e.lastY) << "record " << i;
        EXPECT_EQ(b.image, e.image) << "record " << i;
        EXPECT_EQ(b.command, e.command) << "record " << i;
        EXPECT_EQ(b.kind, e.kind) << "record " << i;
    }
    EXPECT_EQ(toolBar.GetHeight(), 38);

    // A new table replaces the old one; the height does not depend on it.
    const ToolButtonDef two[] = {{0, 0, 1}, {9, 500, 0}};
    toolBar.SetButtons(two, 2);
    ASSERT_EQ(toolBar.buttonCount, 2);
    EXPECT_EQ(toolBar.buttons[1].x, 18);
    EXPECT_EQ(toolBar.buttons[1].command, 500);
    toolBar.SetButtons(nullptr, 0);
    EXPECT_EQ(toolBar.buttonCount, 0);
    EXPECT_EQ(toolBar.GetHeight(), 38);
}

TEST_F(ToolBarTest, HitTestFindsTheRecordWithRightAndBottomEdgesOutside) {
    struct Case {
        int x, y, index;
    };
    const Case cases[] = {
        {35, 10, 0},  {36, 10, 1},  {110, 10, 3},  // a separator is hit like a button
        {2, 2, 0},    {271, 35, 8}, {169, 20, 5},  {170, 20, 6},
        {272, 10, -1},                             // after the last record
        {10, 36, -1},                              // below the records
        {1, 10, -1},  {10, 1, -1},                 // the margin left and above
        {65535, 10, -1},                           // a point left of the bar, as the unsigned half arrives
    };
    for (const Case& c : cases) EXPECT_EQ(toolBar.HitTest(c.x, c.y), c.index) << c.x << "," << c.y;
}

// ---------------------------------------------------------------- toolbar drawing

TEST_F(ToolBarTest, EveryButtonShowsItsStripCellAndThePressedPictureSinks) {
    MappedStrip strip;
    ASSERT_TRUE(strip.Loaded());
    const COLORREF face = Sys(COLOR_BTNFACE);
    seam::Image img = seam::ClientPixels(toolBar.hwnd);
    for (int i = 0; i < kTableRows; ++i) {
        const ToolButton& b = toolBar.buttons[i];
        if (b.kind == 1) continue;
        int differ = 0, pictured = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                differ += img.At(b.x + 1 + x, b.y + 1 + y) != strip.At(b.image, x, y);
                pictured += strip.At(b.image, x, y) != face;
            }
        EXPECT_EQ(differ, 0) << "record " << i;
        EXPECT_GT(pictured, 0) << "cell " << b.image << " is blank, so the comparison proves nothing";
    }

    // Pressed, the picture moves one pixel right and down, inside the sunken edge.
    const ToolButton& open = toolBar.buttons[1];
    seam::MouseDown(OnBar(open.x + 10, 10), seam::Left);
    img = seam::ClientPixels(toolBar.hwnd);
    int differ = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) differ += img.At(open.x + 2 + x, open.y + 2 + y) != strip.At(open.image, x, y);
    EXPECT_EQ(differ, 0);
}

TEST_F(ToolBarTest, ThePaintShowsAnEtchedFrameAndEachRecordInItsState) {
    const COLORREF shadow = Sys(COLOR_3DSHADOW), light = Sys(COLOR_3DHILIGHT), face = Sys(COLOR_BTNFACE);
    const RECT all{0, 0, width, toolBar.GetHeight()};
    seam::Image img = seam::ClientPixels(toolBar.hwnd);
    EXPECT_EQ(RingAt(img, all), (Ring{shadow, light}));
    EXPECT_EQ(RingAt(img, Inset(all, 1)), (Ring{light, shadow}));
    EXPECT_EQ(Looks(), "NNN-N-NNN");
    EXPECT_TRUE(AllOf(img, RECT{272, 2, width - 2, 36}, face)) << "the bare bar after the last record";

    // A full repaint keeps the hot and pressed looks.
    seam::MouseMove(OnBar(50, 10));
    Repaint(toolBar.hwnd);
    EXPECT_EQ(Looks(), "NHN-N-NNN");
    seam::MouseDown(OnBar(50, 10), seam::Left);
    Repaint(toolBar.hwnd);
    EXPECT_EQ(Looks(), "NPN-N-NNN");

    // Without records only the frame is left.
    toolBar.SetButtons(nullptr, 0);
    Repaint(toolBar.hwnd);
    img = seam::ClientPixels(toolBar.hwnd);
    EXPECT_EQ(RingAt(img, all), (Ring{shadow, light}));
    EXPECT_EQ(RingAt(img, Inset(all, 1)), (Ring{light, shadow}));
    EXPECT_TRUE(AllOf(img, Inset(all, 2), face));
}

// A subclass's strip comes through the virtual slot, at creation and again on
// a settings change, which lets the old strip go.
class cSolidStripBar : public cToolBar {
public:
    explicit cSolidStripBar(COLORREF colour) : colour_(colour) {}
    HBITMAP LoadImages() override {
        ++loads;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP strip = CreateCompatibleBitmap(dc, 320, 32);
        HGDIOBJ old = SelectObject(dc, strip);
        HBRUSH brush = CreateSolidBrush(colour_);
        RECT all{0, 0, 320, 32};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        SelectObject(dc, old);
        DeleteDC(dc);
        loaded.push_back(strip);
        return strip;
    }
    int loads = 0;
    std::vector<HBITMAP> loaded;

private:
    COLORREF colour_;
};

TEST_F(ToolBarTest, TheStripComesFromTheLoadImagesSlotAndIsReloadedOnSettingChange) {
    const COLORREF magenta = RGB(255, 0, 255);
    cSolidStripBar bar(magenta);
    ASSERT_TRUE(bar.Create(&host, "", WS_CHILD | WS_VISIBLE, 4, 0, 60, width, 38));
    bar.SetButtons(kTable, kTableRows);
    Repaint(bar.hwnd);
    ASSERT_EQ(bar.loads, 1);
    seam::Image img = seam::ClientPixels(bar.hwnd);
    EXPECT_TRUE(AllOf(img, RECT{3, 3, 35, 35}, magenta));

    LRESULT result = SendMessageA(bar.hwnd, WM_WININICHANGE, 0, 0);
    EXPECT_EQ(result, DefWindowProcA(bar.hwnd, WM_WININICHANGE, 0, 0));
    ASSERT_EQ(bar.loads, 2);
    BITMAP info;
    EXPECT_EQ(GetObjectA(bar.loaded[0], sizeof info, &info), 0) << "the old strip was not deleted";
    EXPECT_NE(GetObjectA(bar.loaded[1], sizeof info, &info), 0);
    DestroyWindow(bar.hwnd);
    EXPECT_EQ(GetObjectA(bar.loaded[1], sizeof info, &info), 0) << "the strip outlived the window";
}

// ---------------------------------------------------------------- pointer tracking

TEST_F(ToolBarTest, HoverRaisesOneButtonAtATimeAndTheTimerEndsItAfterThePointerLeft) {
    seam::MouseMove(OnBar(50, 10));
    EXPECT_EQ(Looks(), "NHN-N-NNN");
    EXPECT_NE(toolBar.timerId, 0u);
    seam::MouseMove(OnBar(80, 10));
    EXPECT_EQ(Looks(), "NNH-N-NNN");
    seam::MouseMove(OnBar(110, 10));  // a separator
    EXPECT_EQ(Looks(), "NNN-N-NNN");
    seam::MouseMove(OnBar(290, 10));  // bare bar
    EXPECT_EQ(toolBar.hotIndex, -1);
    EXPECT_NE(toolBar.timerId, 0u) << "the timer runs until the pointer leaves the bar";

    // While the pointer stays on the bar the ticks change nothing.
    seam::MouseMove(OnBar(180, 10));
    seam::AdvanceClock(1000);  // a tick has just gone
    EXPECT_EQ(Looks(), "NNN-N-HNN");

    // A new hot button keeps the timer's rhythm. Leaving straight off the bar
    // brings it no move; the next tick ends the hot state.
    seam::AdvanceClock(100);
    seam::MouseMove(OnBar(210, 10));
    seam::MouseMove(BelowBars());
    EXPECT_EQ(Looks(), "NNN-N-NHN");
    seam::AdvanceClock(99);
    EXPECT_EQ(Looks(), "NNN-N-NHN");
    seam::AdvanceClock(1);
    EXPECT_EQ(Looks(), "NNN-N-NNN");
    EXPECT_EQ(toolBar.hotIndex, -1);
    EXPECT_EQ(toolBar.timerId, 0u);

    // Coming back starts it again.
    seam::MouseMove(OnBar(10, 10));
    EXPECT_EQ(Looks(), "HNN-N-NNN");
    EXPECT_NE(toolBar.timerId, 0u);
}

TEST_F(ToolBarTest, AReleaseOverTheHeldButtonSendsItsCommandOnce) {
    seam::MouseMove(OnBar(80, 10));
    seam::MouseDown(OnBar(80, 10), seam::Left);
    EXPECT_EQ(Looks(), "NNP-N-NNN");
    EXPECT_EQ(GetCapture(), toolBar.hwnd);
    EXPECT_TRUE(host.commands.empty()) << "a press alone sends nothing";

    // Dragged off, the held button flattens and another one lights; back on, it sinks again.
    seam::MouseMove(OnBar(130, 10), seam::Left);
    EXPECT_EQ(Looks(), "NNN-H-NNN");
    seam::MouseMove(OnBar(80, 30), seam::Left);
    EXPECT_EQ(Looks(), "NNP-N-NNN");

    seam::MouseUp(OnBar(80, 30), seam::Left);
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(LOWORD(host.commands[0].wParam), 11844);
    EXPECT_EQ(HIWORD(host.commands[0].wParam), 0) << "notification code";
    EXPECT_EQ(host.commands[0].lParam, reinterpret_cast<LPARAM>(toolBar.hwnd));
    EXPECT_EQ(Looks(), "NNH-N-NNN");
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(toolBar.pressedIndex, -1);
}

TEST_F(ToolBarTest, AReleaseAnywhereElseSendsNothing) {
    struct Case {
        const char* name;
        int x, y;  // the release point, in the bar's client coordinates
        const char* looksAfter;
    };
    const Case cases[] = {
        {"another button", 130, 10, "NNN-H-NNN"},
        {"a separator", 110, 10, "NNN-N-NNN"},
        {"bare bar", 290, 10, "NNN-N-NNN"},
        {"below the bar", 80, 100, "NNN-N-NNN"},
        {"left of the bar", -4, 10, "NNN-N-NNN"},
    };
    for (const Case& c : cases) {
        seam::MouseDown(OnBar(80, 10), seam::Left);
        seam::MouseMove(OnBar(c.x, c.y), seam::Left);
        seam::MouseUp(OnBar(c.x, c.y), seam::Left);
        EXPECT_TRUE(host.commands.empty()) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
        EXPECT_EQ(toolBar.pressedIndex, -1) << c.name;
        EXPECT_EQ(Looks(), c.looksAfter) << c.name;
        seam::MouseMove(OnBar(290, 10));
    }
}

TEST_F(ToolBarTest, PressesOffTheButtonsTakeNoCaptureAndSeparatorsSendZero) {
    for (POINT p : {POINT{290, 10}, POINT{1, 10}, POINT{10, 37}}) {
        seam::MouseDown(OnBar(p.x, p.y), seam::Left);
        EXPECT_EQ(GetCapture(), nullptr) << p.x << "," << p.y;
        seam::MouseUp(OnBar(p.x, p.y), seam::Left);
    }
    EXPECT_TRUE(host.commands.empty());

    // A separator is hit like a button and sends command 0, but never changes its look.
    seam::MouseDown(OnBar(110, 10), seam::Left);
    EXPECT_EQ(Looks(), "NNN-N-NNN");
    seam::MouseUp(OnBar(110, 10), seam::Left);
    EXPECT_EQ(Looks(), "NNN-N-NNN");
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0].wParam, 0u);
}

TEST_F(ToolBarTest, ADoubleClickIsTwoCommands) {
    seam::Click(OnBar(10, 10));
    seam::Click(OnBar(10, 10));
    ASSERT_EQ(host.commands.size(), 2u);
    EXPECT_EQ(host.commands[0].wParam, 11842u);
    EXPECT_EQ(host.commands[1].wParam, 11842u);
}

// The pointer can jump: a press or release may come where the bar had no move.
TEST_F(ToolBarTest, APressOrReleaseWithoutAMoveLeavesOnlyOneRecordLit) {
    seam::MouseMove(OnBar(50, 10));
    seam::MouseDown(OnBar(180, 10), seam::Left);
    EXPECT_EQ(Looks(), "NNN-N-PNN");
    seam::MouseUp(OnBar(210, 10), seam::Left);
    EXPECT_EQ(Looks(), "NNN-N-NHN");
    EXPECT_EQ(toolBar.hotIndex, 7);
    EXPECT_TRUE(host.commands.empty());
}

// A tick while the held button's pointer is off the bar stops the timer; the
// button lit again by the release must still go flat once the pointer leaves.
TEST_F(ToolBarTest, AButtonLitByTheReleaseIsStillEndedByTheTimer) {
    seam::MouseMove(OnBar(180, 10));
    seam::MouseDown(OnBar(180, 10), seam::Left);
    seam::MouseMove(BelowBars(), seam::Left);
    seam::AdvanceClock(200);
    ASSERT_EQ(toolBar.timerId, 0u);
    seam::MouseMove(OnBar(180, 10), seam::Left);
    EXPECT_EQ(Looks(), "NNN-N-PNN");
    seam::MouseUp(OnBar(180, 10), seam::Left);
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(Looks(), "NNN-N-HNN");
    seam::MouseMove(BelowBars());
    seam::AdvanceClock(200);
    EXPECT_EQ(Looks(), "NNN-N-NNN");
}

// The parent's handler may run a modal loop: ticks then change nothing, and a
// repaint shows the button still pressed.
TEST_F(ToolBarTest, TheHotStateOutlivesTicksWhileTheCommandRuns) {
    std::string looksDuring;
    int hotDuring = -2;
    host.onCommand = [&] {
        seam::MouseMove(BelowBars());
        seam::AdvanceClock(600);
        Repaint(toolBar.hwnd);
        looksDuring = Looks();
        hotDuring = toolBar.hotIndex;
    };
    seam::MouseMove(OnBar(180, 10));
    seam::Click(OnBar(180, 10));
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(looksDuring, "NNN-N-PNN");
    EXPECT_EQ(hotDuring, 6);
    EXPECT_EQ(toolBar.inCommand, 0);

    // Back from the command the button is hot; the pointer is gone, so the next tick ends it.
    EXPECT_EQ(Looks(), "NNN-N-HNN");
    seam::AdvanceClock(200);
    EXPECT_EQ(Looks(), "NNN-N-NNN");
    EXPECT_EQ(toolBar.timerId, 0u);
}

// ---------------------------------------------------------------- status bar

// The layout of the bar's pixels: a band at the top, a one-pixel sunken
// frame, and the text area inside it.
class StatusGeometry {
public:
    StatusGeometry(int width, int height) : width_(width), height_(height), edge_(GetSystemMetrics(SM_CYEDGE)) {}
    RECT Frame() const { return {0, edge_, width_, height_}; }
    RECT Inside() const { return Inset(Frame(), 1); }
    RECT Band() const { return {0, 0, width_, edge_}; }

private:
    int width_, height_, edge_;
};

// The text as it should look: DrawTextA with the bar's font, in the frame's
// inside, on the button face.
std::vector<COLORREF> Reference(int width, int height, RECT inside, const char* text, UINT format) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1)));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &inside, format);
    std::vector<COLORREF> out;
    for (int y = inside.top; y < inside.bottom; ++y)
        for (int x = inside.left; x < inside.right; ++x) out.push_back(GetPixel(dc, x, y));
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
}

std::vector<COLORREF> Region(const seam::Image& img, RECT r) {
    std::vector<COLORREF> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) out.push_back(img.At(x, y));
    return out;
}

TEST_F(StatusBarTest, AMenuBarTallWithABandAndAnEmptySunkenFrame) {
    EXPECT_EQ(statusBar.GetHeight(), GetSystemMetrics(SM_CYMENU));
    RECT placed;
    GetClientRect(statusBar.hwnd, &placed);
    ASSERT_EQ(placed.bottom, GetSystemMetrics(SM_CYMENU));

    StatusGeometry g(width, placed.bottom);
    seam::Image img = seam::ClientPixels(statusBar.hwnd);
    const COLORREF face = Sys(COLOR_BTNFACE);
    EXPECT_TRUE(AllOf(img, g.Band(), face));
    EXPECT_EQ(RingAt(img, g.Frame()), (Ring{Sys(COLOR_3DSHADOW), Sys(COLOR_3DHILIGHT)}));
    EXPECT_TRUE(AllOf(img, g.Inside(), face));
}

TEST_F(StatusBarTest, TheTextIsDrawnBeforeSetTextReturnsWithThePrefixRuleAndClipped) {
    struct Case {
        const char* name;
        const char* text;      // what the bar is sent
        const char* looksAs;   // drawn without prefix processing
    };
    const std::string wide(300, 'W');
    const Case cases[] = {
        {"plain", "Ready", "Ready"},
        {"a doubled ampersand is one", "Fish && Chips", "Fish & Chips"},
        {"wider than the bar", wide.c_str(), wide.c_str()},
        {"two lines", "upper\nlower", "upper\nlower"},
    };
    const COLORREF face = Sys(COLOR_BTNFACE);
    RECT placed;
    GetClientRect(statusBar.hwnd, &placed);
    StatusGeometry g(width, placed.bottom);
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageA(statusBar.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text)), 0) << c.name;
        // No pumping: the text must already be on the window.
        seam::Image img = seam::ClientPixels(statusBar.hwnd);
        std::vector<COLORREF> shown = Region(img, g.Inside());
        EXPECT_EQ(shown, Reference(width, placed.bottom, g.Inside(), c.looksAs, DT_NOPREFIX)) << c.name;
        EXPECT_FALSE(AllOf(img, g.Inside(), face)) << c.name << ": nothing drawn";
        // Cut at the frame's inner edge: the frame and the band stay as they were.
        EXPECT_EQ(RingAt(img, g.Frame()), (Ring{Sys(COLOR_3DSHADOW), Sys(COLOR_3DHILIGHT)})) << c.name;
        EXPECT_TRUE(AllOf(img, g.Band(), face)) << c.name;
    }
    // The platform's copy of the window text follows, for screen readers.
    char copy[16] = "unchanged";
    GetWindowTextA(statusBar.hwnd, copy, sizeof copy);
    EXPECT_STREQ(copy, "upper\nlower");
    EXPECT_STREQ(statusBar.text.buffer, "upper\nlower");
}

TEST_F(StatusBarTest, ASingleAmpersandUnderlinesTheNextCharacterAndIsNotShown) {
    RECT placed;
    GetClientRect(statusBar.hwnd, &placed);
    StatusGeometry g(width, placed.bottom);
    SendMessageA(statusBar.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("&Save"));
    seam::Image img = seam::ClientPixels(statusBar.hwnd);
    std::vector<COLORREF> shown = Region(img, g.Inside());
    std::vector<COLORREF> plain = Reference(width, placed.bottom, g.Inside(), "Save", DT_NOPREFIX);

    // Against "Save" drawn plainly, only an underline under the S differs.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE s;
    GetTextExtentPoint32A(dc, "S", 1, &s);
    SelectObject(dc, old);
    DeleteDC(dc);
    const int insideWidth = g.Inside().right - g.Inside().left;
    std::vector<int> rows;
    int outsideS = 0, ink = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == plain[i]) continue;
        int x = static_cast<int>(i) % insideWidth, y = static_cast<int>(i) / insideWidth;
        if (rows.empty() || rows.back() != y) rows.push_back(y);
        outsideS += x >= s.cx;
        ink += shown[i] == GetSysColor(COLOR_WINDOWTEXT) || shown[i] == RGB(0, 0, 0);
    }
    EXPECT_EQ(rows.size(), 1u) << "the difference is not one underline row";
    EXPECT_EQ(outsideS, 0);
    EXPECT_GT(ink, 0);
}

}  // namespace
