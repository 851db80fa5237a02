// Geometry: moving and sizing, the z-order, rectangles and coordinates, the
// default size, placement and the show states.
#include <climits>
#include <cstdlib>

#include "recorder.h"

namespace {

// Gives each test a top-level window that has already handled its creation messages, plus helpers
// that read rectangles in screen or parent coordinates. GoogleTest builds a new fixture object per
// test, so no test sees a window that another has moved.
class Geometry : public rec::Fixture {
protected:
    // The base fixture is set up before the window is made. A fatal failure here makes GoogleTest
    // skip the test body, so the tests use top without checking it.
    void SetUp() override {
        rec::Fixture::SetUp();
        top = rec::Top();
        ASSERT_TRUE(top);
        // Messages left over from creation are handled now, so they can't mix with what a test
        // then does and measures.
        seam::PumpUntilIdle();
    }
    // Screen coordinates, frame included. A failed call is recorded without stopping the test, and
    // the caller then gets an all-zero rectangle; ASSERT_TRUE can't be used in a function that
    // returns a value.
    static RECT WindowRect(HWND h) {
        RECT r{};
        EXPECT_TRUE(GetWindowRect(h, &r));
        return r;
    }
    // A child's rectangle in its parent's client coordinates.
    static RECT InParent(HWND h) {
        RECT r = WindowRect(h);
        // A null source window means screen coordinates. The rectangle is passed as two points,
        // its top left and bottom right corners, hence the count of 2.
        MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    HWND top = nullptr;
};

// Text for failure messages, as corners and not as a size: "(5,6)-(75,86)".
std::string Str(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// One SetWindowPos call and the child's rectangle afterwards, in its parent's client coordinates.
struct PosCase {
    const char* name;
    int x, y, cx, cy;
    UINT flags;
    RECT expected;
};

TEST_F(Geometry, SetWindowPosMovesAndSizesAsItsFlagsSay) {
    // Every case starts from a 100 by 50 child at (10,20). Moving and sizing gives 5+70=75 and
    // 6+80=86; with SWP_NOMOVE the new size is added to the old corner, 10+70=80 and 20+80=100;
    // with SWP_NOSIZE the old size goes to the new corner, 5+100=105 and 6+50=56.
    const PosCase cases[] = {
        {"move and size", 5, 6, 70, 80, SWP_NOZORDER, {5, 6, 75, 86}},
        {"size only", 5, 6, 70, 80, SWP_NOZORDER | SWP_NOMOVE, {10, 20, 80, 100}},
        {"move only", 5, 6, 70, 80, SWP_NOZORDER | SWP_NOSIZE, {5, 6, 105, 56}},
        {"neither", 5, 6, 70, 80, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE, {10, 20, 110, 70}},
        {"negative size is empty", 5, 6, -4, -4, SWP_NOZORDER, {5, 6, 5, 6}},
    };
    for (const PosCase& c : cases) {
        HWND w = rec::Child(top, {10, 20, 110, 70});
        // Drops what creating the child logged, so the counts below cover the SetWindowPos call
        // alone.
        rec::Log().clear();
        EXPECT_TRUE(SetWindowPos(w, nullptr, c.x, c.y, c.cx, c.cy, c.flags)) << c.name;
        RECT got = InParent(w);
        EXPECT_TRUE(EqualRect(&got, &c.expected)) << c.name << ": " << Str(got);
        // Whether a message is due is worked out from the expected rectangle against the starting
        // 100 by 50 at (10,20), not from the flags. The negative size ends as 0 by 0, so it counts
        // as sized.
        bool sized = c.expected.right - c.expected.left != 100 || c.expected.bottom - c.expected.top != 50;
        bool moved = c.expected.left != 10 || c.expected.top != 20;
        // Exactly one message for a real change and none otherwise: the "neither" case must send
        // neither WM_SIZE nor WM_MOVE.
        EXPECT_EQ(rec::Count(w, WM_SIZE), sized ? 1u : 0u) << c.name;
        EXPECT_EQ(rec::Count(w, WM_MOVE), moved ? 1u : 0u) << c.name;
        DestroyWindow(w);
    }
}

TEST_F(Geometry, MoveWindowPlacesAChildInItsParentsClientArea) {
    HWND parent = rec::Child(top, {30, 40, 230, 240});
    HWND child = rec::Child(parent, {0, 0, 10, 10});
    EXPECT_TRUE(MoveWindow(child, 7, 9, 50, 60, TRUE));
    // The screen position of the parent's client corner, from which the child's coordinates are
    // counted. The parent itself is not at top's corner, so a child placed relative to top would
    // be caught.
    POINT origin = seam::ClientPoint(parent, 0, 0);
    RECT r = WindowRect(child);
    // MoveWindow takes a width and a height, while a RECT holds edges: 7+50=57 and 9+60=69.
    RECT expected{origin.x + 7, origin.y + 9, origin.x + 57, origin.y + 69};
    EXPECT_TRUE(EqualRect(&r, &expected)) << Str(r);
    ASSERT_FALSE(rec::Calls(child, WM_SIZE).empty());
    // WM_SIZE packs the client width in the low word and the height in the high word. The last
    // message is read because creation may have logged earlier ones.
    EXPECT_EQ(rec::Calls(child, WM_SIZE).back().lParam, MAKELPARAM(50, 60));
    EXPECT_EQ(rec::Calls(child, WM_MOVE).back().lParam, MAKELPARAM(7, 9));
}

// The children of a window from topmost to bottommost: GW_CHILD gives the top one and GW_HWNDNEXT
// the one below. The limit of ten makes a sibling chain that loops end in a failed comparison
// instead of a hang.
std::vector<HWND> ZOrder(HWND parent) {
    std::vector<HWND> order;
    for (HWND h = GetWindow(parent, GW_CHILD); h && order.size() < 10; h = GetWindow(h, GW_HWNDNEXT))
        order.push_back(h);
    return order;
}

TEST_F(Geometry, TheZOrderFollowsCreationAndSetWindowPos) {
    HWND a = rec::Child(top, {0, 0, 10, 10});
    HWND b = rec::Child(top, {0, 0, 10, 10});
    HWND c = rec::Child(top, {0, 0, 10, 10});
    EXPECT_EQ(ZOrder(top), (std::vector<HWND>{c, b, a})) << "a new window goes on top";
    EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDLAST), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), c);

    // Position and size are left alone, so the zeros passed below are ignored and only the
    // stacking can change.
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, keep);
    EXPECT_EQ(ZOrder(top), (std::vector<HWND>{a, c, b}));
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, keep);
    EXPECT_EQ(ZOrder(top), (std::vector<HWND>{c, b, a}));
    // The second argument names the window that will be directly above the moved one: from c, b,
    // a, putting a after c gives c, a, b.
    SetWindowPos(a, c, 0, 0, 0, 0, keep);
    EXPECT_EQ(ZOrder(top), (std::vector<HWND>{c, a, b})) << "after a named window";
    // HWND_TOP must be ignored under SWP_NOZORDER, so b stays at the bottom.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, keep | SWP_NOZORDER);
    EXPECT_EQ(ZOrder(top), (std::vector<HWND>{c, a, b})) << "SWP_NOZORDER restacked";
}

TEST_F(Geometry, AClientEdgeTakesTwoPixelsOnEachSide) {
    HWND w = rec::Child(top, {10, 20, 110, 70}, rec::Class(), WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
    RECT window = WindowRect(w), client{};
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(window.right - window.left, 100);
    EXPECT_EQ(window.bottom - window.top, 50);
    // The edge lies inside the window's rectangle: 100-2-2=96 and 50-2-2=46, while the outer size
    // stays as asked.
    RECT expectedClient{0, 0, 96, 46};
    EXPECT_TRUE(EqualRect(&client, &expectedClient)) << Str(client);
    POINT corner{0, 0};
    ClientToScreen(w, &corner);
    EXPECT_EQ(corner.x, window.left + 2);
    EXPECT_EQ(corner.y, window.top + 2);
    // The window's own edge must not shift it: its outer corner, not its client corner, sits at
    // (10,20) in the parent.
    POINT parentOrigin = seam::ClientPoint(top, 0, 0);
    EXPECT_EQ(window.left, parentOrigin.x + 10);
    EXPECT_EQ(window.top, parentOrigin.y + 20);

    // The same sum the other way round: a 96 wide client area must grow to the 100 wide window
    // measured above.
    RECT adjusted{0, 0, 96, 46};
    AdjustWindowRectEx(&adjusted, WS_CHILD, FALSE, WS_EX_CLIENTEDGE);
    EXPECT_EQ(adjusted.right - adjusted.left, 100) << "AdjustWindowRectEx disagrees with the window";
}

TEST_F(Geometry, ScreenAndClientCoordinatesRoundTrip) {
    // The client edge makes the parent's client corner differ from its window corner, so a
    // conversion that mixes the two up gives wrong numbers below.
    HWND parent = rec::Child(top, {30, 40, 230, 240}, rec::Class(), WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
    HWND child = rec::Child(parent, {11, 13, 61, 63});
    HWND sibling = rec::Child(parent, {100, 5, 150, 55});
    // Points outside the client area, negative ones too, must convert as well; nothing is clipped
    // to the window.
    const POINT points[] = {{0, 0}, {17, 23}, {-40, 300}};
    for (HWND h : {top, parent, child}) {
        for (POINT p : points) {
            POINT q = p;
            ASSERT_TRUE(ClientToScreen(h, &q));
            ASSERT_TRUE(ScreenToClient(h, &q));
            EXPECT_EQ(q.x, p.x);
            EXPECT_EQ(q.y, p.y);
        }
    }
    // From one child straight to another through their common parent: x is 1+11-100=-88 and y is
    // 2+13-5=10.
    POINT inChild{1, 2};
    MapWindowPoints(child, sibling, &inChild, 1);
    EXPECT_EQ(inChild.x, 1 + 11 - 100);
    EXPECT_EQ(inChild.y, 2 + 13 - 5);
    // The child's client corner must be the point (11,13) of its parent's client area, reached by
    // two separate routes.
    POINT screen = seam::ClientPoint(child, 0, 0), viaParent = seam::ClientPoint(parent, 11, 13);
    EXPECT_EQ(screen.x, viaParent.x);
    EXPECT_EQ(screen.y, viaParent.y);
}

TEST_F(Geometry, CwUseDefaultGivesCascadedWindowsOfTwoThirdsOfTheWorkArea) {
    // The area is taken to start at (0,0), so its right and bottom edges are also its width and
    // height.
    RECT work{0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
    // CW_USEDEFAULT as x leaves the position to the system, and as the width it leaves the size;
    // the zeros after them are not a coordinate or a height.
    HWND first = CreateWindowExA(0, rec::Class(), "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, 0,
                                 CW_USEDEFAULT, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND second = CreateWindowExA(0, rec::Class(), "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, 0,
                                  CW_USEDEFAULT, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(first && second);
    seam::PumpUntilIdle();
    RECT a = WindowRect(first), b = WindowRect(second);
    for (const RECT& r : {a, b}) {
        int w = r.right - r.left, h = r.bottom - r.top;
        // A twentieth of the area is allowed either way: for a width of 1920 the window may be 96
        // off 1280.
        EXPECT_NEAR(w, work.right * 2 / 3, work.right / 20) << Str(r);
        EXPECT_NEAR(h, work.bottom * 2 / 3, work.bottom / 20) << Str(r);
        EXPECT_GE(r.left, 0) << Str(r);
        EXPECT_GE(r.top, 0) << Str(r);
        EXPECT_LE(r.right, work.right) << Str(r);
        EXPECT_LE(r.bottom, work.bottom) << Str(r);
    }
    // A difference in one coordinate is enough; only an identical corner fails.
    EXPECT_FALSE(a.left == b.left && a.top == b.top) << "the second window hides the first";
}

TEST_F(Geometry, PlacementRoundTripsAndComesBackOntoTheScreen) {
    WINDOWPLACEMENT wp{};
    // The length must be set before either placement call, as a wrong one is refused.
    wp.length = sizeof wp;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = RECT{60, 70, 360, 270};
    ASSERT_TRUE(SetWindowPlacement(top, &wp));
    seam::PumpUntilIdle();
    WINDOWPLACEMENT got{};
    got.length = sizeof got;
    ASSERT_TRUE(GetWindowPlacement(top, &got));
    EXPECT_EQ(got.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_TRUE(EqualRect(&got.rcNormalPosition, &wp.rcNormalPosition)) << Str(got.rcNormalPosition);
    RECT r = WindowRect(top);
    EXPECT_TRUE(EqualRect(&r, &wp.rcNormalPosition)) << Str(r);

    // Far off every screen: back on one, with its size.
    RECT work{0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
    // A 300 by 200 rectangle to the right of and above the screen; the size must survive the move
    // back.
    wp.rcNormalPosition = RECT{5000, -4000, 5300, -3800};
    ASSERT_TRUE(SetWindowPlacement(top, &wp));
    seam::PumpUntilIdle();
    ASSERT_TRUE(GetWindowPlacement(top, &got));
    RECT placed = got.rcNormalPosition;
    EXPECT_EQ(placed.right - placed.left, 300) << Str(placed);
    EXPECT_EQ(placed.bottom - placed.top, 200) << Str(placed);
    RECT inside;
    // IntersectRect fails when nothing overlaps. When the overlap equals the placed rectangle, no
    // part of that rectangle lies outside the work area.
    EXPECT_TRUE(IntersectRect(&inside, &placed, &work)) << Str(placed);
    EXPECT_TRUE(EqualRect(&inside, &placed)) << "not wholly on the screen: " << Str(placed);
}

TEST_F(Geometry, APlacementKeepsTheNormalRectangleOfAMaximizedWindow) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.showCmd = SW_SHOWMAXIMIZED;
    // Where the window goes once restored, not where it shows while maximised. It must be reported
    // unchanged now and be the window's real rectangle after SW_RESTORE.
    wp.rcNormalPosition = RECT{60, 70, 360, 270};
    ASSERT_TRUE(SetWindowPlacement(top, &wp));
    seam::PumpUntilIdle();
    EXPECT_TRUE(IsZoomed(top));
    WINDOWPLACEMENT got{};
    got.length = sizeof got;
    ASSERT_TRUE(GetWindowPlacement(top, &got));
    EXPECT_EQ(got.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_TRUE(EqualRect(&got.rcNormalPosition, &wp.rcNormalPosition)) << Str(got.rcNormalPosition);

    ShowWindow(top, SW_RESTORE);
    seam::PumpUntilIdle();
    RECT r = WindowRect(top);
    EXPECT_TRUE(EqualRect(&r, &wp.rcNormalPosition)) << Str(r);
}

// A placement may come from a damaged file: whatever its corners, the window
// lands wholly in the work area, no larger than it and no smaller than a frame,
// maximised or not. A rectangle that fits keeps its size.
TEST_F(Geometry, AnyPlacementFitsTheWorkArea) {
    const int workW = GetSystemMetrics(SM_CXFULLSCREEN), workH = GetSystemMetrics(SM_CYFULLSCREEN);
    const int minW = GetSystemMetrics(SM_CXMIN), minH = GetSystemMetrics(SM_CYMIN);
    // The cases that expect 300 by 200 back only make sense on a work area larger than that.
    ASSERT_GT(workW, 300);
    ASSERT_GT(workH, 200);
    const RECT work{0, 0, workW, workH};
    struct Case {
        const char* what;
        RECT asked;
        int width, height;  // expected size
    };
    // The first case is 4294967295 wide, which doesn't fit an int, so a plain right minus left
    // would overflow; the third has its right edge at INT_MAX, where adding anything to it would.
    // One pixel grows to the system minimum, and the last two fit, so they are moved and keep 300
    // by 200.
    const Case cases[] = {
        {"every int", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, workW, workH},
        {"far larger than the screen", {0, 0, 100000, 100000}, workW, workH},
        {"larger, far off", {INT_MAX - 100000, 5, INT_MAX, 100005}, workW, workH},
        {"one pixel", {40, 40, 41, 41}, minW, minH},
        {"partly off the left", {-150, 50, 150, 250}, 300, 200},
        {"partly off the bottom right", {workW - 100, workH - 50, workW + 200, workH + 150}, 300, 200},
    };
    for (UINT showCmd : {SW_SHOWNORMAL, SW_SHOWMAXIMIZED}) {
        for (const Case& c : cases) {
            // Each case starts from the normal state, whatever the one before left.
            ShowWindow(top, SW_SHOWNORMAL);
            WINDOWPLACEMENT wp{};
            wp.length = sizeof wp;
            wp.showCmd = showCmd;
            wp.rcNormalPosition = c.asked;
            ASSERT_TRUE(SetWindowPlacement(top, &wp)) << c.what;
            // Brings a maximised window back to its normal rectangle, so both show commands can be
            // held to the same expected size.
            ShowWindow(top, SW_SHOWNORMAL);
            seam::PumpUntilIdle();
            RECT r = WindowRect(top);
            EXPECT_EQ(r.right - r.left, c.width) << c.what << " " << showCmd << ": " << Str(r);
            EXPECT_EQ(r.bottom - r.top, c.height) << c.what << " " << showCmd << ": " << Str(r);
            RECT inside;
            EXPECT_TRUE(IntersectRect(&inside, &r, &work) && EqualRect(&inside, &r))
                << c.what << " " << showCmd << ": not wholly on the screen: " << Str(r);
        }
    }
}

// A desktop that places windows itself (Wayland) never says where: the
// window stays where the host has it, so that pointer and window agree, and
// its placement keeps the place asked for, with the size and the state the
// window really has. A maximised window's normal place is kept the same way.
TEST_F(Geometry, WhereTheDesktopPlacesWindowsAPlacementKeepsThePlaceAskedFor) {
    seam::DesktopPlacesWindows(true);
    RECT before = WindowRect(top);
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.showCmd = SW_SHOWNORMAL;
    // 150 to the right of and 90 below the present place, 400 by 300 in size. The size must take
    // effect and the place must only be remembered.
    wp.rcNormalPosition = RECT{before.left + 150, before.top + 90, before.left + 550, before.top + 390};
    ASSERT_TRUE(SetWindowPlacement(top, &wp));
    seam::PumpUntilIdle();
    RECT r = WindowRect(top);
    EXPECT_EQ(r.left, before.left) << Str(r);
    EXPECT_EQ(r.top, before.top) << Str(r);
    EXPECT_EQ(r.right - r.left, 400) << Str(r);
    EXPECT_EQ(r.bottom - r.top, 300) << Str(r);
    // The middle of the window where it really is, half of 400 by 300 in from its corner. Finding
    // top there shows that hit testing goes by the real place and not by the one asked for.
    POINT inside{r.left + 200, r.top + 150};
    EXPECT_EQ(WindowFromPoint(inside), top);

    WINDOWPLACEMENT got{};
    got.length = sizeof got;
    ASSERT_TRUE(GetWindowPlacement(top, &got));
    EXPECT_TRUE(EqualRect(&got.rcNormalPosition, &wp.rcNormalPosition)) << Str(got.rcNormalPosition);

    // The person makes it larger: the size follows, the place stays.
    RECT client{};
    GetClientRect(top, &client);
    seam::HostResize(top, 500, 350);
    ASSERT_TRUE(GetWindowPlacement(top, &got));
    // The reported size is compared with the window's measured size rather than with 500 by 350,
    // so the test doesn't depend on whether those numbers include the frame.
    RECT now = WindowRect(top);
    EXPECT_EQ(got.rcNormalPosition.left, wp.rcNormalPosition.left) << Str(got.rcNormalPosition);
    EXPECT_EQ(got.rcNormalPosition.top, wp.rcNormalPosition.top) << Str(got.rcNormalPosition);
    EXPECT_EQ(got.rcNormalPosition.right - got.rcNormalPosition.left, now.right - now.left) << Str(got.rcNormalPosition);
    EXPECT_EQ(got.rcNormalPosition.bottom - got.rcNormalPosition.top, now.bottom - now.top) << Str(got.rcNormalPosition);

    wp.showCmd = SW_SHOWMAXIMIZED;
    // A new place and size, so that the values remembered from the steps above can't pass for the
    // ones asked for here.
    wp.rcNormalPosition = RECT{200, 120, 600, 420};
    ASSERT_TRUE(SetWindowPlacement(top, &wp));
    seam::PumpUntilIdle();
    EXPECT_TRUE(IsZoomed(top));
    ASSERT_TRUE(GetWindowPlacement(top, &got));
    EXPECT_EQ(got.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_TRUE(EqualRect(&got.rcNormalPosition, &wp.rcNormalPosition)) << Str(got.rcNormalPosition);

    // A pop-up window (a menu) is still ours to place, beside its owner.
    HWND popup = rec::Top(RECT{250, 180, 350, 260}, WS_POPUP | WS_BORDER | WS_VISIBLE, rec::Class(), top);
    ASSERT_TRUE(popup);
    seam::PumpUntilIdle();
    SetWindowPos(popup, nullptr, 260, 190, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    seam::PumpUntilIdle();
    // Unlike top, the pop-up must really go where it is told: 260+100=360 and 190+80=270.
    RECT p = WindowRect(popup), asked{260, 190, 360, 270};
    EXPECT_TRUE(EqualRect(&p, &asked)) << Str(p);
}

// Each show state through a placement, what the window then reports, and
// where a restore takes it: a window minimised from maximised (or placed so
// with WPF_RESTORETOMAXIMIZED) is maximised again.
TEST_F(Geometry, PlacementsCarryEveryShowStateAndWhereARestoreLeads) {
    const RECT normal{60, 70, 360, 270};
    // The flags passed in and the flags read back are separate fields because they can differ:
    // WPF_RESTORETOMAXIMIZED is reported only for a minimised window.
    struct Case {
        const char* name;
        UINT showCmd;
        UINT flags;
        BOOL zoomed, iconic;
        UINT reportedFlags;
        BOOL zoomedAfterRestore;
    };
    const Case cases[] = {
        {"normal", SW_SHOWNORMAL, 0, FALSE, FALSE, 0, FALSE},
        {"maximised", SW_SHOWMAXIMIZED, 0, TRUE, FALSE, 0, FALSE},
        {"minimised", SW_SHOWMINIMIZED, 0, FALSE, TRUE, 0, FALSE},
        {"minimised, restores maximised", SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, FALSE, TRUE,
         WPF_RESTORETOMAXIMIZED, TRUE},
        {"the flag means nothing unless minimised", SW_SHOWNORMAL, WPF_RESTORETOMAXIMIZED, FALSE, FALSE, 0, FALSE},
    };
    for (const Case& c : cases) {
        ShowWindow(top, SW_SHOWNORMAL);
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        wp.flags = c.flags;
        wp.showCmd = c.showCmd;
        wp.rcNormalPosition = normal;
        ASSERT_TRUE(SetWindowPlacement(top, &wp)) << c.name;
        seam::PumpUntilIdle();
        EXPECT_TRUE(IsWindowVisible(top)) << c.name;
        EXPECT_EQ(IsZoomed(top), c.zoomed) << c.name;
        EXPECT_EQ(IsIconic(top), c.iconic) << c.name;
        WINDOWPLACEMENT got{};
        got.length = sizeof got;
        ASSERT_TRUE(GetWindowPlacement(top, &got)) << c.name;
        EXPECT_EQ(got.showCmd, c.showCmd) << c.name;
        EXPECT_EQ(got.flags, c.reportedFlags) << c.name;
        // The normal rectangle is reported in every state, also while the window is maximised or
        // minimised and its real rectangle is another.
        EXPECT_TRUE(EqualRect(&got.rcNormalPosition, &normal)) << c.name << ": " << Str(got.rcNormalPosition);
        // The first restore leads to the normal state, except from minimised with
        // WPF_RESTORETOMAXIMIZED, where it leads to maximised.
        ShowWindow(top, SW_RESTORE);
        seam::PumpUntilIdle();
        EXPECT_EQ(IsZoomed(top), c.zoomedAfterRestore) << c.name;
        EXPECT_FALSE(IsIconic(top)) << c.name;
        // A window that came back maximised needs a second restore to reach its normal rectangle,
        // which is then checked for every case.
        if (c.zoomedAfterRestore) ShowWindow(top, SW_RESTORE);
        seam::PumpUntilIdle();
        RECT r = WindowRect(top);
        EXPECT_TRUE(EqualRect(&r, &normal)) << c.name << ": " << Str(r);
    }

    // Minimised from maximised by the program, too.
    ShowWindow(top, SW_SHOWMAXIMIZED);
    ShowWindow(top, SW_MINIMIZE);
    seam::PumpUntilIdle();
    WINDOWPLACEMENT got{};
    got.length = sizeof got;
    ASSERT_TRUE(GetWindowPlacement(top, &got));
    EXPECT_EQ(got.flags, static_cast<UINT>(WPF_RESTORETOMAXIMIZED));
    ShowWindow(top, SW_RESTORE);
    seam::PumpUntilIdle();
    EXPECT_TRUE(IsZoomed(top));
}

TEST_F(Geometry, APlacementOfTheWrongLengthOrStateIsRefusedAndChangesNothing) {
    RECT before = WindowRect(top);
    struct Case {
        UINT length, showCmd;
    };
    // WINDOWPLACEMENT is 44 bytes: three UINTs, two points and a rectangle. So 43 and 45 miss by
    // one on either side. The last two have the right length but a show command beyond the highest
    // defined one, 11.
    for (const Case& c : {Case{0, SW_SHOWNORMAL}, Case{43, SW_SHOWNORMAL}, Case{45, SW_SHOWMAXIMIZED},
                          Case{sizeof(WINDOWPLACEMENT), 12}, Case{sizeof(WINDOWPLACEMENT), 0xFFFFFFFFu}}) {
        WINDOWPLACEMENT wp{};
        wp.length = c.length;
        wp.showCmd = c.showCmd;
        wp.rcNormalPosition = RECT{1, 2, 3, 4};
        // Cleared each time, so an error left by the previous case can't satisfy the check below.
        SetLastError(0);
        EXPECT_FALSE(SetWindowPlacement(top, &wp)) << c.length << " " << c.showCmd;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        // The rows with SW_SHOWNORMAL are the ones with lengths 0 and 43, and reading a placement
        // must refuse those lengths too.
        if (c.showCmd == SW_SHOWNORMAL) {
            EXPECT_FALSE(GetWindowPlacement(top, &wp)) << c.length;
        }
    }
    // A change that was only queued would show after this, so the comparison covers late effects
    // as well.
    seam::PumpUntilIdle();
    RECT after = WindowRect(top);
    EXPECT_TRUE(EqualRect(&after, &before)) << Str(after);
    EXPECT_FALSE(IsZoomed(top));
}

// One way to change the show state, and what must hold afterwards; sizeKind is the wParam expected
// in the last WM_SIZE.
struct ShowStep {
    const char* name;
    std::function<void(HWND)> act;
    BOOL zoomed;
    BOOL iconic;
    WPARAM sizeKind;
};

TEST_F(Geometry, ShowStatesAreReportedByIsZoomedIsIconicAndWmSize) {
    RECT normal = WindowRect(top);
    // Both helpers return a function to be run later by the loop. They capture their argument by
    // value, since the parameter is gone by then.
    auto show = [](int cmd) { return [cmd](HWND h) { ShowWindow(h, cmd); }; };
    // Takes the route of the system menu: the command is sent to the window as a message instead
    // of calling ShowWindow directly.
    auto command = [](WPARAM sc) { return [sc](HWND h) { SendMessageA(h, WM_SYSCOMMAND, sc, 0); }; };
    // The order matters: each step starts from the state the previous one left, so a restore needs
    // the maximise or minimise before it.
    const ShowStep steps[] = {
        {"SW_MAXIMIZE", show(SW_MAXIMIZE), TRUE, FALSE, SIZE_MAXIMIZED},
        {"SW_RESTORE from maximized", show(SW_RESTORE), FALSE, FALSE, SIZE_RESTORED},
        {"SW_MINIMIZE", show(SW_MINIMIZE), FALSE, TRUE, SIZE_MINIMIZED},
        {"SW_RESTORE from minimized", show(SW_RESTORE), FALSE, FALSE, SIZE_RESTORED},
        {"SC_MAXIMIZE", command(SC_MAXIMIZE), TRUE, FALSE, SIZE_MAXIMIZED},
        {"SC_RESTORE", command(SC_RESTORE), FALSE, FALSE, SIZE_RESTORED},
        {"SC_MINIMIZE", command(SC_MINIMIZE), FALSE, TRUE, SIZE_MINIMIZED},
        {"SC_RESTORE from minimized", command(SC_RESTORE), FALSE, FALSE, SIZE_RESTORED},
    };
    for (const ShowStep& s : steps) {
        // Only messages caused by this step may count.
        rec::Log().clear();
        s.act(top);
        seam::PumpUntilIdle();
        EXPECT_EQ(IsZoomed(top), s.zoomed) << s.name;
        EXPECT_EQ(IsIconic(top), s.iconic) << s.name;
        std::vector<rec::Call> sizes = rec::Calls(top, WM_SIZE);
        ASSERT_FALSE(sizes.empty()) << s.name;
        // A step may send more than one WM_SIZE; the last one must describe the final state.
        EXPECT_EQ(sizes.back().wParam, s.sizeKind) << s.name;
        RECT r = WindowRect(top);
        // After every restore the window must be exactly where it began, so nothing may drift over
        // the rounds. The minimised rectangle is not checked.
        if (s.sizeKind == SIZE_RESTORED) {
            EXPECT_TRUE(EqualRect(&r, &normal)) << s.name << ": " << Str(r);
        }
        if (s.sizeKind == SIZE_MAXIMIZED) {
            RECT client{};
            GetClientRect(top, &client);
            // The size in the message must agree with the client area the window reports
            // afterwards.
            EXPECT_EQ(sizes.back().lParam, MAKELPARAM(client.right, client.bottom)) << s.name;
            // The maximised client area must be wider than the whole normal window, frame
            // included, so a change of state without real growth fails.
            EXPECT_GT(client.right, normal.right - normal.left) << s.name;
        }
    }
}

}  // namespace
