// The About box: its layout, and the box as Help > About shows it, looked at
// from inside its modal loop.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <string>
#include <vector>

#include "about/about.h"
#include "editor/mainwnd.h"
#include "editor/quiet_main.h"

namespace {

// Sent to the main window as the low word of WM_COMMAND, the way a menu choice arrives, so the
// tests open the box through the window's own command handling.
constexpr WORD kAboutCommand = 11856;

using cTestMain = cQuietMain;

// GetWindowRect answers in screen coordinates. Mapping from the null window with a count of 2
// converts both corners of the RECT to the parent's client coordinates.
RECT RectIn(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Reads at most 511 characters and gives an empty string on failure, so a text compared whole
// through it has to be shorter than the buffer.
std::string TextOf(HWND hwnd) {
    char buffer[512] = "";
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

std::string ClassOf(HWND hwnd) {
    char buffer[32] = "";
    GetClassNameA(hwnd, buffer, sizeof buffer);
    return buffer;
}

TEST(AboutLayout, FiveMarginsRoundTheLabelTheTextAndTheButton) {
    hInst = GetModuleHandleA(nullptr);
    cAboutDialog box;
    ASSERT_TRUE(box.Create(nullptr, "About Scrivlet", kDialogStyle, 0, 0, 0, 300, 300));
    // The size is sent by hand, so the expected numbers follow from a 294 by 272 client area
    // whatever frame the system draws. The button's left is 294 - 5 - 80 = 209 and its top 272 - 5
    // - 20 = 247; the text runs from 65 to 247 - 5 = 242, which is 177 high. The label ends at 65,
    // where the text begins.
    SendMessageA(box.hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(294, 272));
    struct Row {
        HWND control;
        RECT expected;  // left, top, right, bottom
    };
    const Row rows[] = {
        {box.productLabel.hwnd, {5, 5, 5 + 284, 5 + 60}},
        {box.infoBox.hwnd, {5, 65, 5 + 284, 65 + 177}},
        {box.okButton.hwnd, {209, 247, 209 + 80, 247 + 20}},
    };
    for (const Row& row : rows) {
        RECT r = RectIn(box.hwnd, row.control);
        EXPECT_EQ(r.left, row.expected.left) << ClassOf(row.control);
        EXPECT_EQ(r.top, row.expected.top) << ClassOf(row.control);
        EXPECT_EQ(r.right, row.expected.right) << ClassOf(row.control);
        EXPECT_EQ(r.bottom, row.expected.bottom) << ClassOf(row.control);
    }
    DestroyWindow(box.hwnd);
    box.hwnd = nullptr;
    seam::Reset();
}

// What one opening of the box showed, seen from a timer inside its loop.
struct Seen {
    // The handles outlive the box they name. After it closes they serve only for comparison and
    // for asking IsWindow whether it is gone.
    HWND box = nullptr;
    std::string caption, boxClass;
    std::vector<std::string> children;  // class:text, in creation order
    HWND focus = nullptr, ok = nullptr, info = nullptr;
    DWORD infoStyle = 0;
    BOOL mainEnabled = TRUE, visible = FALSE;
    RECT boxRect{}, mainRect{};
    std::string copied, textAfterTyping;
};

// A timer callback gets no pointer of the caller's, so the records live in a static that SetUp
// clears before each test. theMain is shared for the same reason.
std::vector<Seen>& Openings() {
    static std::vector<Seen> seen;
    return seen;
}
HWND theMain = nullptr;

// Empty when the clipboard cannot be opened or holds no text. The handle stays the clipboard's
// property, so it is unlocked but not freed, and the text is copied out before that.
std::string Clipboard() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Runs from the box's modal loop while the SendMessageA that opened it is still waiting. The timer
// would repeat, so it is killed first: one opening leaves one record. The state is read before any
// message is sent that could change it.
void CALLBACK LookAtTheBox(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    Seen s;
    s.box = GetActiveWindow();
    s.caption = TextOf(s.box);
    s.boxClass = ClassOf(s.box);
    s.visible = IsWindowVisible(s.box);
    s.focus = GetFocus();
    s.mainEnabled = IsWindowEnabled(theMain);
    GetWindowRect(s.box, &s.boxRect);
    GetWindowRect(theMain, &s.mainRect);
    HWND top = GetWindow(s.box, GW_CHILD);
    for (HWND h = top ? GetWindow(top, GW_HWNDLAST) : nullptr; h; h = GetWindow(h, GW_HWNDPREV)) {
        s.children.push_back(ClassOf(h) + ":" + TextOf(h));
        if (ClassOf(h) == "BUTTON") s.ok = h;
        if (ClassOf(h) == "EDIT") s.info = h;
    }
    s.infoStyle = static_cast<DWORD>(GetWindowLongA(s.info, GWL_STYLE));
    // The information text can be selected and copied, not changed.
    SendMessageA(s.info, EM_SETSEL, 0, 7);
    SendMessageA(s.info, WM_COPY, 0, 0);
    s.copied = Clipboard();
    // The first seven characters are still selected and now also on the clipboard, so in an
    // editable control the letter would replace them, and Delete and the paste would have
    // something to act on.
    SendMessageA(s.info, WM_CHAR, 'x', 1);
    SendMessageA(s.info, WM_KEYDOWN, VK_DELETE, 1);
    SendMessageA(s.info, WM_PASTE, 0, 0);
    s.textAfterTyping = TextOf(s.info);
    Openings().push_back(s);
    seam::QueueKey(VK_RETURN, "\r");  // the person presses Enter
}

// The keyboard reaches the information text: Tab goes from OK to the text,
// selecting it whole for Ctrl+C, and on round to OK; Shift+Tab goes back.
struct TabWalk {
    HWND ok = nullptr, info = nullptr;
    // Its length is also the step counter of TabStep, so a walk has to start from an empty record.
    std::vector<HWND> focus;  // before each key
    std::string copied;
};
TabWalk& Walk() {
    static TabWalk walk;
    return walk;
}

// Each call notes the focus, queues the next key and arms a new one-shot timer, so the modal loop
// can handle the key before the next look. The sizes 1 to 4 stand for OK, the text, OK again and
// the text again; the fourth reads the clipboard and queues Enter instead of another timer.
void CALLBACK TabStep(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    TabWalk& w = Walk();
    HWND box = GetActiveWindow();
    w.ok = GetDlgItem(box, IDOK);
    for (HWND h = GetWindow(box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (ClassOf(h) == "EDIT") w.info = h;
    w.focus.push_back(GetFocus());
    switch (w.focus.size()) {
    case 1: seam::QueueKey(VK_TAB, "\t"); break;
    case 2:
        // Ctrl+C has to come before Tab, while the text still has the focus and its selection.
        seam::QueueKey('C', "\x03", seam::Control);
        seam::QueueKey(VK_TAB, "\t");
        break;
    case 3: seam::QueueKey(VK_TAB, "\t", seam::Shift); break;
    default:
        w.copied = Clipboard();
        seam::QueueKey(VK_RETURN, "\r");
        return;
    }
    SetTimer(nullptr, 0, 10, TabStep);
}

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        Openings().clear();
        ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 40, 30, 700, 500));
        theMain = main.hwnd;
        ShowWindow(main.hwnd, SW_SHOWNORMAL);
        seam::PumpUntilIdle();
        SetFocus(main.editBox.hwnd);
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed, so there may be no window to destroy.
        if (IsWindow(main.hwnd)) DestroyWindow(main.hwnd);
        main.DropText();
        seam::Reset();
    }
    void OpenAbout() {
        // The timer is set before the command, because the send does not return until the box has
        // closed, and it is the callback that queues the closing Enter.
        ASSERT_TRUE(SetTimer(nullptr, 0, 10, LookAtTheBox));
        SendMessageA(main.hwnd, WM_COMMAND, MAKEWPARAM(kAboutCommand, 0), 0);
    }

    cTestMain main;
};

TEST_F(AboutBox, HelpAboutShowsTheCentredModalBoxAndEnterClosesIt) {
    // An earlier test in this process may have left the class registered. Removing it makes this
    // opening register it again, which the GetClassInfoA check at the end confirms.
    UnregisterClassA("cDialogBox", hInst);  // as at the program's start
    OpenAbout();
    ASSERT_EQ(Openings().size(), 1u) << "the box never ran its loop";
    const Seen& s = Openings()[0];
    EXPECT_EQ(s.caption, "About Scrivlet");
    EXPECT_EQ(s.boxClass, "cDialogBox");
    EXPECT_TRUE(s.visible);
    EXPECT_FALSE(s.mainEnabled) << "the main window takes input under the box";
    EXPECT_EQ(s.children, (std::vector<std::string>{"BUTTON:OK", "STATIC:Scrivlet 1.0", std::string("EDIT:") + kAboutInfo}));
    EXPECT_EQ(s.focus, s.ok);
    // The scroll styles are in the mask but not in the expected value, so the test also fails if
    // one of them is set.
    EXPECT_EQ(s.infoStyle & (ES_READONLY | ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL),
              static_cast<DWORD>(ES_READONLY | ES_MULTILINE));
    // Halving drops an odd pixel: edge sums of 780 and 781 both give 390.
    EXPECT_EQ((s.boxRect.left + s.boxRect.right) / 2, (s.mainRect.left + s.mainRect.right) / 2);
    EXPECT_EQ((s.boxRect.top + s.boxRect.bottom) / 2, (s.mainRect.top + s.mainRect.bottom) / 2);
    EXPECT_EQ(s.copied, std::string(kAboutInfo, 7));
    EXPECT_EQ(s.textAfterTyping, kAboutInfo);

    // Enter closed it: the box is gone and the main window takes the keys again.
    EXPECT_FALSE(IsWindow(s.box));
    EXPECT_TRUE(IsWindowEnabled(main.hwnd));
    seam::PumpUntilIdle();
    EXPECT_EQ(GetFocus(), main.editBox.hwnd);
    seam::Type("k");
    EXPECT_EQ(TextOf(main.editBox.hwnd), "k");
    WNDCLASSA wc{};
    EXPECT_TRUE(GetClassInfoA(hInst, "cDialogBox", &wc));
    EXPECT_EQ(wc.lpfnWndProc, &SharedWndProc);
}

TEST_F(AboutBox, EachOpeningBuildsAWindowOfItsOwn) {
    OpenAbout();
    OpenAbout();
    ASSERT_EQ(Openings().size(), 2u);
    EXPECT_NE(Openings()[0].box, Openings()[1].box);
    EXPECT_EQ(Openings()[1].children, Openings()[0].children);
    EXPECT_EQ(Openings()[1].focus, Openings()[1].ok);
    EXPECT_FALSE(IsWindow(Openings()[0].box));
    EXPECT_FALSE(IsWindow(Openings()[1].box));
    EXPECT_TRUE(IsWindowEnabled(main.hwnd));
}

TEST_F(AboutBox, EscapeAndTheCloseBoxAlsoGiveTheMainWindowBack) {
    for (bool closeBox : {false, true}) {
        if (closeBox) {
            // Closing needs the box's handle, which exists only once its loop runs, so a timer
            // fetches it. Escape needs no handle and can wait in the queue before the box opens.
            ASSERT_TRUE(SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
                KillTimer(nullptr, id);
                seam::QueueClose(GetActiveWindow());
            }));
        } else {
            seam::QueueKey(VK_ESCAPE, "\x1b");
        }
        SendMessageA(main.hwnd, WM_COMMAND, MAKEWPARAM(kAboutCommand, 0), 0);
        EXPECT_TRUE(IsWindowEnabled(main.hwnd));
        EXPECT_EQ(FindWindowA("cDialogBox", "About Scrivlet"), nullptr);
        seam::PumpUntilIdle();
        EXPECT_EQ(GetFocus(), main.editBox.hwnd) << (closeBox ? "close box" : "Escape");
    }
}

TEST_F(AboutBox, TabGoesBetweenOkAndTheTextWhichCanThenBeCopied) {
    // The walk is static, so steps left from an earlier run would put the counter out.
    Walk() = TabWalk{};
    ASSERT_TRUE(SetTimer(nullptr, 0, 10, TabStep));
    SendMessageA(main.hwnd, WM_COMMAND, MAKEWPARAM(kAboutCommand, 0), 0);
    const TabWalk& w = Walk();
    ASSERT_EQ(w.focus.size(), 4u) << "the box never ran its loop, or Enter did not end it";
    ASSERT_NE(w.info, nullptr);
    EXPECT_EQ(w.focus, (std::vector<HWND>{w.ok, w.info, w.ok, w.info})) << "OK, Tab, Tab, Shift+Tab";
    EXPECT_EQ(w.copied, kAboutInfo) << "Tab selects the whole text";
    EXPECT_TRUE(IsWindowEnabled(main.hwnd));
}

}  // namespace
