// The main window's children, layout, frame and message table.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <ostream>
#include <vector>

#include "editor/mainwnd.h"

// Rectangles compare and print for the expectations below.
inline bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b); }
// GoogleTest prints a type through operator<< when there is one, so a failed comparison shows
// coordinates such as {0,38,600,400} instead of raw bytes.
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

// Records which children WM_WININICHANGE reached, and when the default came.
std::vector<HWND>& Reached() {
    // One list is shared by the main window and the three child procedures, so its order is the
    // order across windows. It outlives a test, which is why TearDown clears it.
    static std::vector<HWND> reached;
    return reached;
}

// The main window is recorded in DefaultProc, not in WndProc. Its entry therefore marks the moment
// the message is handed to the default, and would come too early if it were taken on arrival.
class cRecordingMain : public cMainWnd {
public:
    LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_WININICHANGE) Reached().push_back(hwnd);
        return cMainWnd::DefaultProc(msg, wParam, lParam);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_DESTROY) return 0;  // no quit request from the test's windows
        return cMainWnd::WndProc(msg, wParam, lParam);
    }
};

class MainWndTest : public ::testing::Test {
protected:
    // The window is created, shown and pumped until idle, so a test body starts with creation,
    // sizing and first painting already handled. hInst is set before CreateEx because window
    // classes are registered under it.
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 700, 500));
        ShowWindow(main.hwnd, SW_SHOWNORMAL);
        seam::PumpUntilIdle();
    }
    void TearDown() override {
        // A test may already have destroyed the window, so the handle is checked first.
        if (IsWindow(main.hwnd)) DestroyWindow(main.hwnd);
        seam::Reset();
        Reached().clear();
    }
    // A child's rectangle in the main window's client coordinates.
    RECT InClient(HWND child) {
        RECT r;
        GetWindowRect(child, &r);
        // A RECT is laid out as two POINTs, so a count of 2 converts both corners in one call. The
        // null source window means screen coordinates, which is what GetWindowRect gives.
        MapWindowPoints(nullptr, main.hwnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    cRecordingMain main;
};

TEST_F(MainWndTest, CreatesItsThreeChildrenWithTheirIdsAndStyles) {
    EXPECT_EQ(GetDlgItem(main.hwnd, 1), main.editBox.hwnd);
    EXPECT_EQ(GetDlgItem(main.hwnd, 2), main.statusBar.hwnd);
    EXPECT_EQ(GetDlgItem(main.hwnd, 3), main.toolBar.hwnd);
    char name[16];
    GetClassNameA(main.editBox.hwnd, name, sizeof name);
    EXPECT_STREQ(name, "EDIT");
    auto style = static_cast<DWORD>(GetWindowLongPtrA(main.editBox.hwnd, GWL_STYLE));
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_TRUE(style & ES_NOHIDESEL);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_TRUE(style & WS_HSCROLL) << "wrap is off by default";
    EXPECT_TRUE(GetWindowLongPtrA(main.editBox.hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(main.tabSize, 4);
    EXPECT_EQ(main.modified, 0);
    EXPECT_EQ(main.textCache, nullptr);
    EXPECT_NE(uFindMsg, 0u);
    // Registering the same string again returns the same number, so equality shows that uFindMsg
    // was registered under this very name.
    EXPECT_EQ(uFindMsg, RegisterWindowMessageA("commdlg_FindReplace"));
    // The edit control shows its text in the 10-point Courier font.
    LOGFONTA lf{};
    GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(main.editBox.hwnd, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, "Courier");
    // At 96 dots per inch 10 points are 10 * 96 / 72 = 13.3 pixels, rounded to 13. The minus sign
    // asks for that character height rather than a cell height.
    EXPECT_EQ(lf.lfHeight, -13);
}

TEST_F(MainWndTest, LayoutFollowsTheBarFlags) {
    const int width = 600, height = 400;
    const int tool = main.toolBar.GetHeight(), status = main.statusBar.GetHeight();
    ASSERT_EQ(tool, 38);
    ASSERT_EQ(status, GetSystemMetrics(SM_CYMENU));
    struct Case {
        int toolbar, statusbar;
        RECT edit;
    };
    // The four cases cover both flags on and off. With both on and a status bar of height s, the
    // edit control runs from y = 38 to 400 - s; a bar that is off gives its strip to the edit
    // control.
    const Case cases[] = {
        {1, 1, {0, tool, width, height - status}},
        {1, 0, {0, tool, width, height}},
        {0, 1, {0, 0, width, height - status}},
        {0, 0, {0, 0, width, height}},
    };
    for (const Case& c : cases) {
        main.bToolbarVisible = c.toolbar;
        main.bStatusVisible = c.statusbar;
        // The size is passed in directly, so the result does not depend on the real client area of
        // the window.
        main.LayoutChildren(width, height);
        EXPECT_EQ(InClient(main.editBox.hwnd), c.edit) << c.toolbar << c.statusbar;
        // A bar's rectangle is compared just when its flag is on, because layout leaves a hidden
        // bar where it was.
        if (c.toolbar) {
            // The extra parentheses keep the commas inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(InClient(main.toolBar.hwnd), (RECT{0, 0, width, tool}));
        }
        if (c.statusbar) {
            EXPECT_EQ(InClient(main.statusBar.hwnd), (RECT{0, height - status, width, height}));
        }
    }
    // A bar that is off keeps the place it had and is not moved.
    main.bToolbarVisible = 1;
    main.LayoutChildren(width, height);
    main.bToolbarVisible = 0;
    // Had the hidden tool bar been laid out again, it would now be 300 wide; the check expects the
    // 600 of the call before.
    main.LayoutChildren(300, 200);
    EXPECT_EQ(InClient(main.toolBar.hwnd), (RECT{0, 0, width, tool}));
}

TEST_F(MainWndTest, AClientAreaSmallerThanTheBarsLeavesTheEditControlNoRoom) {
    main.bToolbarVisible = 1;
    main.bStatusVisible = 1;
    // A height of 30 is less than the 38 of the tool bar alone. The bars keep their full heights
    // and may overlap, and the edit control still starts at 38.
    main.LayoutChildren(300, 30);
    RECT edit = InClient(main.editBox.hwnd);
    EXPECT_EQ(edit.top, 38);
    // Zero and negative heights both pass: the rule is that no room is left, not how the shortage
    // is expressed.
    EXPECT_LE(edit.bottom - edit.top, 0);
    EXPECT_EQ(InClient(main.statusBar.hwnd).top, 30 - main.statusBar.GetHeight());
    EXPECT_EQ(InClient(main.toolBar.hwnd), (RECT{0, 0, 300, 38}));
}

TEST_F(MainWndTest, ResizingTheWindowLaysTheChildrenOut) {
    seam::HostResize(main.hwnd, 500, 360);
    RECT client;
    // 500 by 360 is not assumed to be the client size; the expected rectangle is built from the
    // client area as it is after the resize.
    GetClientRect(main.hwnd, &client);
    RECT edit = InClient(main.editBox.hwnd);
    EXPECT_EQ(edit, (RECT{0, 38, client.right, client.bottom - main.statusBar.GetHeight()}));
}

TEST_F(MainWndTest, PaintsASunkenFrameJustOutsideTheEditControl) {
    // Move the edit control in so the whole frame is on the main window.
    MoveWindow(main.editBox.hwnd, 60, 80, 200, 120, TRUE);
    // Both bars shrink to nothing so that they cannot cover a pixel sampled below.
    MoveWindow(main.toolBar.hwnd, 0, 0, 0, 0, TRUE);
    MoveWindow(main.statusBar.hwnd, 0, 0, 0, 0, TRUE);
    InvalidateRect(main.hwnd, nullptr, TRUE);
    seam::PumpUntilIdle();
    // The edit control covers x 60 to 259 and y 80 to 199. The two-pixel frame therefore lies at
    // 58 and 59 on the left, 260 and 261 on the right, 78 and 79 above, 200 and 201 below. The
    // samples use 100 as the other coordinate to stay clear of the corners.
    seam::Image px = seam::ClientPixels(main.hwnd);
    // Outer edge: shadow above and left, highlight below and right; inner: dark shadow and light.
    EXPECT_EQ(px.At(100, 78), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(px.At(58, 100), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(px.At(100, 79), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(px.At(59, 100), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(px.At(100, 201), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(px.At(261, 100), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(px.At(100, 200), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(px.At(260, 100), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(px.At(100, 76), RGB(255, 255, 255)) << "nothing else is painted (the class brush shows)";
}

TEST_F(MainWndTest, EraseBackgroundPaintsNothingAndAnswersOne) {
    // The edit control is moved off the spot painted below, so the red pixels belong to the main
    // window itself.
    MoveWindow(main.editBox.hwnd, 100, 100, 50, 50, TRUE);
    seam::PumpUntilIdle();
    HDC dc = GetDC(main.hwnd);
    RECT spot{10, 300, 20, 310};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &spot, red);
    // The answer 1 tells the system that the background has been dealt with. The red patch must
    // survive the message, which the pixel at its middle, (15, 305), shows afterwards.
    EXPECT_EQ(SendMessageA(main.hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(main.hwnd, dc);
    DeleteObject(red);
    EXPECT_EQ(seam::ClientPixels(main.hwnd).At(15, 305), RGB(255, 0, 0));
}

TEST_F(MainWndTest, TheFocusPassesOnToTheText) {
    // Starting from the tool bar makes sure the edit control does not simply still hold the focus
    // from creation.
    SetFocus(main.toolBar.hwnd);
    SetFocus(main.hwnd);
    EXPECT_EQ(GetFocus(), main.editBox.hwnd);
    seam::Type("typed");
    char text[16] = "";
    GetWindowTextA(main.editBox.hwnd, text, sizeof text);
    EXPECT_STREQ(text, "typed");
}

// A window procedure gets no object pointer, so the replaced procedures are kept in globals, one
// for each child, for the recorders to call.
WNDPROC gEditProc, gToolProc, gStatusProc;
// The window is noted before the message goes on to the original procedure, so the control still
// works as usual while it is being recorded.
LRESULT CALLBACK RecordEdit(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_WININICHANGE) Reached().push_back(h);
    return CallWindowProcA(gEditProc, h, m, w, l);
}
LRESULT CALLBACK RecordTool(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_WININICHANGE) Reached().push_back(h);
    return CallWindowProcA(gToolProc, h, m, w, l);
}
LRESULT CALLBACK RecordStatus(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_WININICHANGE) Reached().push_back(h);
    return CallWindowProcA(gStatusProc, h, m, w, l);
}

TEST_F(MainWndTest, SettingChangesReachTheChildrenInOrderThenTheDefault) {
    // SetWindowLongPtrA returns the procedure it replaces. All three must be stored before the
    // message is sent, since the recorders forward to them.
    gEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(main.editBox.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordEdit)));
    gToolProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(main.toolBar.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordTool)));
    gStatusProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(main.statusBar.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordStatus)));
    SendMessageA(main.hwnd, WM_WININICHANGE, 0, 0);
    // The main window comes last because its entry is made by cRecordingMain::DefaultProc, after
    // the children have had the message.
    EXPECT_EQ(Reached(), (std::vector<HWND>{main.toolBar.hwnd, main.statusBar.hwnd, main.editBox.hwnd, main.hwnd}));
}

}  // namespace
