// MessageBoxA, the real box and the scripted one. The real box runs its own
// modal loop inside the test's call, so the test acts on it from a thread
// timer: each tick runs the next step (look at the box, queue a key, click),
// and a box still open long after the last step fails and is destroyed.
#include <platform/gdi.h>

#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "recorder.h"

namespace {

using Step = std::function<void(HWND box)>;

// One box's worth of script. RunBox replaces the whole object, so the position and the idle count
// start from zero for each box.
struct Script {
    std::vector<Step> steps;
    // Counts the steps already started. It keeps its value after the box has closed, so a test can
    // check that no step was left over.
    std::size_t next = 0;
    int idleTicks = 0;
};

// A thread timer's callback gets no pointer of its own to carry data, so Tick finds the script
// through this single static object. Only one script can therefore run at a time.
Script& Running() {
    static Script script;
    return script;
}

// The box is the active window while it runs.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script& s = Running();
    // Looked up again on each tick, because a step may have changed what is active since the last
    // one.
    HWND box = GetActiveWindow();
    if (s.next < s.steps.size()) {
        // The index moves on before the step runs, so a tick that arrives from a pump inside the
        // step starts the following step and not the same one again.
        Step step = s.steps[s.next++];  // a copy: the step may run a nested pump
        step(box);
        return;
    }
    // Only ticks without a step left count. Testing for equality reports the failure once, on the
    // 50th such tick; later ticks go past it silently. Destroying the box is what lets the blocked
    // MessageBoxA call return.
    if (++s.idleTicks == 50) {
        ADD_FAILURE() << "the box was still open 50 ticks after the last step";
        DestroyWindow(box);
    }
}

// Shows a real box and returns its answer once the steps have run from inside its modal loop. The
// steps must end with something that closes the box, or the idle limit in Tick fails the test.
int RunBox(HWND owner, const char* text, const char* caption, UINT type, std::vector<Step> steps) {
    Running() = Script{std::move(steps)};
    // With no window, the timer belongs to the thread and the system picks its id. The returned
    // value is the only way to stop it, so it has to be kept for KillTimer.
    UINT_PTR timer = SetTimer(nullptr, 0, 0, Tick);
    int answer = MessageBoxA(owner, text, caption, type);
    KillTimer(nullptr, timer);
    return answer;
}

// Makes a step that queues one key. The captures are copies because the step runs long after Press
// has returned. The text stays empty for keys that type no character, such as VK_RIGHT or VK_F4.
Step Press(int vk, std::string text = {}, int modifiers = 0) {
    return [=](HWND) { seam::QueueKey(vk, text, modifiers); };
}
const Step kEnter = Press(VK_RETURN, "\r");
const Step kEscape = Press(VK_ESCAPE, "\x1b");
const Step kClose = [](HWND box) { seam::QueueClose(box); };

std::string ClassOf(HWND hwnd) {
    // Room for 31 characters and the terminator; a longer class name comes back cut short. The
    // names looked for here, BUTTON and STATIC, fit easily.
    char name[32];
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

std::string TextOf(HWND hwnd) {
    // Text beyond 511 characters is cut off, so this suits captions, labels and short messages.
    // The long text test measures rectangles and does not compare the text.
    char text[512];
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// The box's children in dialog (creation) order.
std::vector<HWND> Children(HWND box) {
    std::vector<HWND> out;
    // GW_CHILD gives the child at the top of the z-order. The walk starts at the bottom one and
    // goes upwards, which is what yields creation order. A box without children gives an empty
    // list.
    HWND top = GetWindow(box, GW_CHILD);
    for (HWND h = top ? GetWindow(top, GW_HWNDLAST) : nullptr; h; h = GetWindow(h, GW_HWNDPREV)) out.push_back(h);
    return out;
}

// The comparison is exact, including case, so cls must be spelt the way GetClassNameA reports it.
// The order of Children is kept, which is why the last button found is also the last one created.
std::vector<HWND> ChildrenOf(HWND box, const std::string& cls) {
    std::vector<HWND> out;
    for (HWND h : Children(box))
        if (ClassOf(h) == cls) out.push_back(h);
    return out;
}

// The type of a static control is a number in the low style bits, not a set of flags. SS_ICON is
// 3, which shares bits with SS_CENTER (1) and SS_RIGHT (2), so the masked value has to be compared
// whole. Returns null when the box has no icon.
HWND IconStatic(HWND box) {
    for (HWND h : ChildrenOf(box, "STATIC"))
        if ((StyleOf(h) & SS_TYPEMASK) == SS_ICON) return h;
    return nullptr;
}

// Takes the first static control that is not an icon, whatever its alignment, so it finds the text
// with or without a picture beside it.
HWND TextStatic(HWND box) {
    for (HWND h : ChildrenOf(box, "STATIC"))
        if ((StyleOf(h) & SS_TYPEMASK) != SS_ICON) return h;
    return nullptr;
}

// A child's rectangle in the box's client coordinates.
RECT RectIn(HWND box, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    // A null source window means screen coordinates, and the count of 2 converts the rectangle as
    // its two corner points. With the client origin at (200, 150), a child at (210, 160, 285, 183)
    // becomes (10, 10, 85, 33).
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Height of one text line in the stock GUI font, the unit by which the wrapping test counts lines.
// The old font is selected back before the DC is deleted; the stock font itself needs no deleting.
int LineHeight() {
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight;
}

// Gives each test a visible owner, 500 by 400, whose creation messages have been pumped before the
// first box opens. The base SetUp runs first because the rest builds on it.
class MessageBoxes : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        seam::UseVirtualClock(true);
        owner = rec::Top({150, 120, 650, 520});
        ASSERT_TRUE(owner);
        seam::PumpUntilIdle();
    }
    HWND owner = nullptr;
};

// ---------------------------------------------------------------- what it shows

struct Shown {
    std::string caption, text;
    std::vector<std::string> buttons;
    std::vector<int> ids;
    // -1 means that no button matched, so a box without a default or a focused button cannot pass
    // for one whose first button, index 0, has it.
    int defaultIndex = -1, focusIndex = -1;
    HWND box = nullptr, boxOwner = nullptr;
    RECT client{}, textRect{};
    std::vector<RECT> buttonRects;
};

// Makes a step that records the box and then closes it. The step holds a reference, so shown must
// outlive RunBox. Buttons are appended, so each box needs a fresh Shown.
Step Look(Shown& shown) {
    return [&shown](HWND box) {
        shown.box = box;
        shown.boxOwner = GetWindow(box, GW_OWNER);
        shown.caption = TextOf(box);
        shown.text = TextOf(TextStatic(box));
        GetClientRect(box, &shown.client);
        shown.textRect = RectIn(box, TextStatic(box));
        std::vector<HWND> buttons = ChildrenOf(box, "BUTTON");
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            shown.buttons.push_back(TextOf(buttons[i]));
            shown.ids.push_back(GetDlgCtrlID(buttons[i]));
            shown.buttonRects.push_back(RectIn(box, buttons[i]));
            // The button type is also a number under a mask. The focus is recorded separately from
            // the default style, so the test can check that both are on the same button.
            if ((StyleOf(buttons[i]) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) shown.defaultIndex = static_cast<int>(i);
            if (GetFocus() == buttons[i]) shown.focusIndex = static_cast<int>(i);
        }
        // Comes last because the click answers the box, and its windows can't be relied on after
        // that. The answer is therefore the id of the last button, which is what the caller
        // expects.
        if (!buttons.empty()) SendMessageA(buttons.back(), BM_CLICK, 0, 0);
    };
}

TEST_F(MessageBoxes, ShowsCaptionTextAndTheButtonsOfItsTypeWithTheDefaultFocused) {
    struct Case {
        UINT type;
        std::vector<std::string> buttons;
        std::vector<int> ids;
        int defaultIndex;
    };
    // The default index counts from 0, so MB_DEFBUTTON2 expects 1. MB_YESNO with MB_DEFBUTTON3
    // names a button that is not there, and the default falls back to the first.
    const Case cases[] = {
        {MB_OK,                          {"OK"},                      {IDOK},                  0},
        {MB_OKCANCEL,                    {"OK", "Cancel"},            {IDOK, IDCANCEL},        0},
        {MB_OKCANCEL | MB_DEFBUTTON2,    {"OK", "Cancel"},            {IDOK, IDCANCEL},        1},
        {MB_YESNOCANCEL,                 {"&Yes", "&No", "Cancel"},   {IDYES, IDNO, IDCANCEL}, 0},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {"&Yes", "&No", "Cancel"},   {IDYES, IDNO, IDCANCEL}, 2},
        {MB_YESNO | MB_DEFBUTTON2,       {"&Yes", "&No"},             {IDYES, IDNO},           1},
        {MB_YESNO | MB_DEFBUTTON3,       {"&Yes", "&No"},             {IDYES, IDNO},           0},
        {MB_RETRYCANCEL,                 {"&Retry", "Cancel"},        {IDRETRY, IDCANCEL},     0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
        Shown shown;
        int answer = RunBox(owner, "Proceed & see?", "Quillet test", c.type, {Look(shown)});
        EXPECT_EQ(answer, c.ids.back()) << "the last button clicked";
        EXPECT_EQ(shown.boxOwner, owner);
        EXPECT_EQ(shown.caption, "Quillet test");
        // The ampersand in the message must come back as written, unlike those in the button
        // labels, which mark mnemonics.
        EXPECT_EQ(shown.text, "Proceed & see?");
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(shown.ids, c.ids);
        EXPECT_EQ(shown.defaultIndex, c.defaultIndex);
        EXPECT_EQ(shown.focusIndex, c.defaultIndex);
        EXPECT_FALSE(IsWindow(shown.box)) << "gone after it answered";

        // One row of equal buttons at least the classic size, centred under
        // the text, everything inside the box.
        ASSERT_EQ(shown.buttonRects.size(), c.buttons.size());
        const RECT& first = shown.buttonRects.front();
        const RECT& last = shown.buttonRects.back();
        for (std::size_t i = 0; i < shown.buttonRects.size(); ++i) {
            const RECT& r = shown.buttonRects[i];
            EXPECT_EQ(r.top, first.top);
            EXPECT_EQ(r.right - r.left, first.right - first.left);
            EXPECT_EQ(r.bottom - r.top, first.bottom - first.top);
            if (i > 0) {
                EXPECT_GT(r.left, shown.buttonRects[i - 1].right) << "apart, left to right";
            }
        }
        EXPECT_GE(first.right - first.left, 75);
        EXPECT_GE(first.bottom - first.top, 23);
        // Compares the margin left of the first button with the one right of the last. One pixel
        // is allowed for an odd remainder: a 75 pixel button in a 200 pixel client leaves 125,
        // split into 62 and 63.
        EXPECT_LE(std::abs(first.left - (shown.client.right - last.right)), 1) << "centred";
        EXPECT_GT(first.left, 0);
        EXPECT_LT(last.bottom, shown.client.bottom);
        EXPECT_GT(shown.textRect.top, 0);
        EXPECT_GT(shown.textRect.left, 0);
        EXPECT_LT(shown.textRect.right, shown.client.right);
        EXPECT_LT(shown.textRect.bottom, first.top);
    }
}

TEST_F(MessageBoxes, WithoutACaptionItSaysError) {
    Shown shown;
    RunBox(owner, "text", nullptr, MB_OK, {Look(shown)});
    EXPECT_EQ(shown.caption, "Error");
}

TEST_F(MessageBoxes, ShowsTheIconOfItsKindLeftOfTheText) {
    struct Case {
        UINT type;
        LPCSTR icon;
    };
    const Case cases[] = {
        {MB_ICONQUESTION, IDI_QUESTION},     {MB_ICONERROR, IDI_ERROR},   {MB_ICONWARNING, IDI_WARNING},
        {MB_ICONINFORMATION, IDI_INFORMATION}, {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
        HICON icon = nullptr;
        RECT iconRect{}, textRect{};
        bool drawn = false;
        // Reads the text's place first, as both kinds of case need it, and returns early when
        // there is no picture, leaving icon null. It does not close the box, so kEnter has to
        // follow it.
        auto look = [&](HWND box) {
            HWND picture = IconStatic(box);
            textRect = RectIn(box, TextStatic(box));
            if (!picture) return;
            icon = reinterpret_cast<HICON>(SendMessageA(picture, STM_GETICON, 0, 0));
            iconRect = RectIn(box, picture);
            seam::Image pixels = seam::ClientPixels(picture);
            // One pixel that is not the face colour is enough. This tells an icon that was really
            // painted from a control that merely holds its handle.
            for (COLORREF p : pixels.pixels) drawn = drawn || p != GetSysColor(COLOR_BTNFACE);
        };
        RunBox(owner, "Is it there?", "Icons", c.type | MB_OK, {look, kEnter});
        if (!c.icon) {
            EXPECT_EQ(icon, nullptr);
            EXPECT_LT(textRect.left, 32) << "no room kept for an icon";
            continue;
        }
        // Stock icons loaded without an instance are shared, so loading the same one again gives
        // the same handle and the two can be compared directly.
        EXPECT_EQ(icon, LoadIconA(nullptr, c.icon));
        EXPECT_EQ(iconRect.right - iconRect.left, 32);
        EXPECT_EQ(iconRect.bottom - iconRect.top, 32);
        EXPECT_LT(iconRect.right, textRect.left);
        // Top plus bottom is twice the centre, which avoids rounding. A difference of 1 is half a
        // pixel: an icon from 10 to 42 gives 52, and text from 19 to 32 gives 51.
        EXPECT_LE(std::abs((textRect.top + textRect.bottom) - (iconRect.top + iconRect.bottom)), 1)
            << "a line of text centred on the icon";
        EXPECT_TRUE(drawn) << "the icon's pixels differ from the face";
    }
}

TEST_F(MessageBoxes, WrapsLongTextToAPartOfTheScreenAndKeepsItsLineBreaks) {
    std::string longText;
    // 60 times 22 characters makes 1320, without a single line break, so more than one line can
    // only come from wrapping.
    for (int i = 0; i < 60; ++i) longText += "several words of text ";
    RECT longRect{}, linesRect{}, shortRect{}, longBox{};
    // Makes a step that stores the text's rectangle in the caller's variable and, when asked, the
    // whole box's as well. The caller's variables must live until RunBox returns.
    auto textAt = [](RECT& r, RECT* box = nullptr) {
        return [&r, box](HWND b) {
            r = RectIn(b, TextStatic(b));
            if (box) GetWindowRect(b, box);
        };
    };
    RunBox(owner, longText.c_str(), "Long", MB_OK, {textAt(longRect, &longBox), kEnter});
    RunBox(owner, "one\ntwo\r\nthree", "Lines", MB_OK, {textAt(linesRect), kEnter});
    RunBox(owner, "one two three", "Short", MB_OK, {textAt(shortRect), kEnter});

    int screen = GetSystemMetrics(SM_CXSCREEN), line = LineHeight();
    // Multiplied before dividing, since 2 / 3 alone would be 0 in integers.
    EXPECT_LE(longRect.right - longRect.left, screen * 2 / 3);
    EXPECT_LE(longBox.right - longBox.left, screen);
    EXPECT_GE(longRect.bottom - longRect.top, 3 * line) << "wrapped onto several lines";
    // A lone line feed and a carriage return with line feed count as one break each. Counting the
    // pair twice would give four lines and fail the exact comparison.
    EXPECT_EQ(linesRect.bottom - linesRect.top, 3 * line) << "a line per line break";
    // The control is as wide as its longest line, here "three", so it must be narrower than the
    // same words set on one line.
    EXPECT_LT(linesRect.right - linesRect.left, shortRect.right - shortRect.left) << "the lines are not joined";
    EXPECT_EQ(shortRect.bottom - shortRect.top, line);
    EXPECT_LT(shortRect.right - shortRect.left, screen / 3) << "a short text keeps the box small";
}

// ---------------------------------------------------------------- answers

TEST_F(MessageBoxes, KeysMnemonicsAndTheMouseAnswer) {
    const Step tab = Press(VK_TAB, "\t"), right = Press(VK_RIGHT), space = Press(VK_SPACE, " ");
    // The virtual-key code of a letter is its upper-case ASCII code, while the text keeps the
    // lower-case character: 'n' is 110 - 97 + 65 = 78, which is 'N'.
    auto letter = [](char c, int modifiers = 0) { return Press(c - 'a' + 'A', std::string(1, c), modifiers); };
    const Step clickNo = [](HWND box) {
        HWND no = GetDlgItem(box, IDNO);
        RECT r;
        // A client rectangle starts at 0, 0, so half of right and bottom is the middle of the
        // button.
        GetClientRect(no, &r);
        seam::Click(seam::ClientPoint(no, r.right / 2, r.bottom / 2));
    };
    struct Case {
        const char* name;
        UINT type;
        std::vector<Step> steps;
        int answer;
    };
    // A plain OK box answers IDOK even to Escape and the close box, while Yes/No has no Cancel and
    // ignores both. That case makes No the default and ends with the letter y, so IDYES can only
    // come from the letter.
    const Case cases[] = {
        {"OK: Enter",                MB_OK,                          {kEnter},                           IDOK},
        {"OK: Escape",               MB_OK,                          {kEscape},                          IDOK},
        {"OK: close box",            MB_OK,                          {kClose},                           IDOK},
        {"OK/Cancel: Enter",         MB_OKCANCEL,                    {kEnter},                           IDOK},
        {"OK/Cancel: Escape",        MB_OKCANCEL,                    {kEscape},                          IDCANCEL},
        {"OK/Cancel 2nd: Enter",     MB_OKCANCEL | MB_DEFBUTTON2,    {kEnter},                           IDCANCEL},
        {"Yes/No/Cancel: n",         MB_YESNOCANCEL,                 {letter('n')},                      IDNO},
        {"Yes/No/Cancel: Alt+Y",     MB_YESNOCANCEL | MB_DEFBUTTON2, {letter('y', seam::Alt)},           IDYES},
        {"Yes/No/Cancel: Escape",    MB_YESNOCANCEL,                 {kEscape},                          IDCANCEL},
        {"Yes/No/Cancel: close box", MB_YESNOCANCEL,                 {kClose},                           IDCANCEL},
        {"Yes/No/Cancel: Alt+F4",    MB_YESNOCANCEL,                 {Press(VK_F4, {}, seam::Alt)},      IDCANCEL},
        {"Yes/No/Cancel 3rd: Enter", MB_YESNOCANCEL | MB_DEFBUTTON3, {kEnter},                           IDCANCEL},
        {"Yes/No/Cancel: Tab Enter", MB_YESNOCANCEL,                 {tab, kEnter},                      IDNO},
        {"Yes/No/Cancel: Right Space", MB_YESNOCANCEL,               {right, space},                     IDNO},
        {"Yes/No/Cancel: click No",  MB_YESNOCANCEL,                 {clickNo},                          IDNO},
        {"Yes/No: Escape, close do nothing", MB_YESNO | MB_DEFBUTTON2, {kEscape, kClose, letter('y')},   IDYES},
        {"Yes/No 2nd: Enter",        MB_YESNO | MB_DEFBUTTON2,       {kEnter},                           IDNO},
        {"Retry/Cancel: r",          MB_RETRYCANCEL,                 {letter('r')},                      IDRETRY},
        {"Retry/Cancel: Escape",     MB_RETRYCANCEL,                 {kEscape},                          IDCANCEL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunBox(owner, "Answer me", "Keys", c.type, c.steps), c.answer) << c.name;
        // RunBox leaves the finished script in place until the next call. A box closed too early,
        // for instance by an Escape it should have ignored, would leave next below the number of
        // steps.
        EXPECT_EQ(Running().next, c.steps.size()) << c.name << ": it ended on the last step, not before";
    }
}

TEST_F(MessageBoxes, TheOwnerIsDisabledMeanwhileStillRunsAndGetsItsFocusBack) {
    HWND child = rec::Child(owner, {10, 10, 110, 60});
    SetFocus(child);
    // Without a callback the timer reaches the owner as WM_TIMER messages, so the log shows
    // whether the box's loop still dispatches to other windows.
    SetTimer(owner, 9, 10, nullptr);
    seam::PumpUntilIdle();
    rec::Log().clear();

    HWND box = nullptr;
    // These start at values that fail the checks below, so the test can't pass if the step never
    // runs.
    bool ownerEnabled = true;
    std::size_t clicksOnOwner = 1, ownerTimers = 0;
    auto during = [&](HWND b) {
        box = b;
        ownerEnabled = IsWindowEnabled(owner);
        // The point lies well outside the child, which ends at 110, 60, so the click is aimed at
        // the owner itself.
        seam::Click(seam::ClientPoint(owner, 300, 300));
        clicksOnOwner = rec::Count(nullptr, WM_LBUTTONDOWN);
        // A first count taken while the box is open. The two empty steps that follow only let time
        // pass, so the count after the answer must be higher.
        ownerTimers = rec::Count(owner, WM_TIMER);
    };
    // Owned by a child: the box belongs to its top-level window.
    int answer = RunBox(child, "Wait", "Owner", MB_OKCANCEL, {during, [](HWND) {}, [](HWND) {}, kEscape});
    KillTimer(owner, 9);

    EXPECT_EQ(answer, IDCANCEL);
    ASSERT_TRUE(box);
    EXPECT_NE(box, owner);
    EXPECT_FALSE(ownerEnabled) << "disabled while the box runs";
    EXPECT_EQ(clicksOnOwner, 0u) << "a disabled owner gets no clicks";
    EXPECT_GT(ownerTimers, 0u) << "the owner's messages are still dispatched";
    EXPECT_GT(rec::Count(owner, WM_TIMER), ownerTimers) << "and kept coming";
    EXPECT_FALSE(IsWindow(box));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), child) << "the focus back where it was";
}

// The desktop activating the disabled owner (its window list, a click on
// it) brings the box forward instead.
TEST_F(MessageBoxes, ActivatingTheDisabledOwnerActivatesTheBox) {
    HWND box = nullptr, activeAfterList = nullptr, activeAfterClick = nullptr;
    // Starts at 1 so that the final check for 0 fails if the third step does not run.
    std::size_t ownerActivations = 1;
    int answer = RunBox(owner, "Wait", "Owner", MB_OK,
                        {[&](HWND b) {
                             box = b;
                             // Cleared once the box is up, so the WM_ACTIVATE the owner got when
                             // it lost the activation to the box is not counted.
                             rec::Log().clear();
                             seam::QueueActivate(owner);
                         },
                         [&](HWND) {
                             // An activation queued in one step is handled by the box's loop
                             // before the next, which is why each result is read one step later.
                             activeAfterList = GetActiveWindow();
                             seam::QueueActivate(nullptr);  // the box loses the focus to another program
                             seam::Click(seam::ClientPoint(owner, 300, 300));
                         },
                         [&](HWND) {
                             activeAfterClick = GetActiveWindow();
                             // Counted while the box is still open, because closing it makes the
                             // owner active again.
                             ownerActivations = rec::Count(owner, WM_ACTIVATE);
                         },
                         kEnter});
    EXPECT_EQ(answer, IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(activeAfterList, box);
    EXPECT_EQ(activeAfterClick, box);
    EXPECT_EQ(ownerActivations, 0u) << "the disabled owner was never made active";
}

// Finds a window on the Qt side by its exact title. Hidden windows are skipped, and the first
// match wins, so a test that uses it needs a title no other visible window has.
QWindow* HostWindowTitled(const char* title) {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->title() == QLatin1String(title)) return w;
    return nullptr;
}

// Some desktops offer to minimise any dialog and take its owner with it; a
// box has no minimise box, so it comes straight back. The owner has one.
TEST_F(MessageBoxes, ADesktopMinimisingTheBoxGetsItBack) {
    bool found = false, boxIconic = true;
    Qt::WindowStates boxStates = Qt::WindowMinimized;
    RunBox(owner, "Wait", "Minimise me", MB_OK,
           {[&](HWND) {
                QWindow* w = HostWindowTitled("Minimise me");
                found = w != nullptr;
                // Sets the state on the Qt window directly, as a desktop would, and not through
                // the Windows calls.
                if (w) w->setWindowStates(Qt::WindowMinimized);
            },
            [&](HWND box) {
                QWindow* w = HostWindowTitled("Minimise me");
                // A window that can't be found counts as minimised, so its absence fails the
                // check.
                boxStates = w ? w->windowStates() : Qt::WindowMinimized;
                boxIconic = IsIconic(box) != FALSE;
            },
            kEnter});
    ASSERT_TRUE(found);
    EXPECT_FALSE(boxStates & Qt::WindowMinimized);
    EXPECT_FALSE(boxIconic);
    // The counterpart: the owner, found by its title, must stay minimised when treated the same
    // way.
    QWindow* top = HostWindowTitled("top");
    ASSERT_TRUE(top);
    top->setWindowStates(Qt::WindowMinimized);
    seam::PumpUntilIdle();
    EXPECT_TRUE(IsIconic(owner)) << "a window with the box minimises";
}

TEST_F(MessageBoxes, AnAlreadyDisabledOwnerStaysDisabled) {
    // The box may only enable an owner that it disabled itself. Otherwise, closing an inner box
    // would wake a window that an outer one still holds disabled.
    EnableWindow(owner, FALSE);
    EXPECT_EQ(RunBox(owner, "Nested", "Owner", MB_OK, {kEnter}), IDOK);
    EXPECT_FALSE(IsWindowEnabled(owner));
}

TEST_F(MessageBoxes, AQuitEndsTheBoxAsEscapeWouldAndStaysForTheLoopOutside) {
    struct Case {
        UINT type;
        int answer;
    };
    // Each type gives what Escape would give. Yes/No has no answer for Escape, so the quit makes
    // the call return 0, which is no button's id.
    const Case cases[] = {{MB_YESNOCANCEL, IDCANCEL}, {MB_OK, IDOK}, {MB_YESNO, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
        HWND box = nullptr;
        auto quit = [&](HWND b) {
            box = b;
            PostQuitMessage(3);
        };
        EXPECT_EQ(RunBox(owner, "Quit?", "Quit", c.type, {quit}), c.answer);
        EXPECT_FALSE(IsWindow(box));
        EXPECT_TRUE(IsWindowEnabled(owner));
        // The box must hand the quit on and not swallow it. The pump outside sees it, and taking
        // its code, 3, also clears it before the next case posts another.
        seam::PumpUntilIdle();
        EXPECT_EQ(seam::TakeQuit(), 3);
    }
}

TEST_F(MessageBoxes, DestroyingTheOwnerEndsTheBoxAsEscapeWould) {
    HWND box = nullptr;
    auto destroy = [&](HWND b) {
        box = b;
        // The owner goes from inside the box's own loop and takes the owned box with it, yet the
        // call must still return an answer. With both windows gone, nothing is left to be active.
        DestroyWindow(owner);
    };
    EXPECT_EQ(RunBox(owner, "Owner gone", "Gone", MB_OKCANCEL, {destroy}), IDCANCEL);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

// ---------------------------------------------------------------- placement

TEST_F(MessageBoxes, IsCentredOverItsOwnerAndKeptOnTheScreen) {
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* name;
        RECT ownerRect;  // empty: no owner
        bool centred;
    };
    // The two uncentred cases put the owner's centre off the screen: the first at (-250, -220),
    // the second 200 right of and 170 below the bottom right corner. A box centred there would not
    // be visible, so only the screen limits are checked.
    const Case cases[] = {
        {"over the owner", {150, 120, 650, 520}, true},
        {"owner off the top left", {-600, -500, 100, 60}, false},
        {"owner off the bottom right", {screenW - 100, screenH - 60, screenW + 500, screenH + 400}, false},
        {"no owner", {0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        // The fixture's owner still exists in the last case, but null is passed, so the box has to
        // be centred on the screen instead.
        HWND top = IsRectEmpty(&c.ownerRect) ? nullptr : owner;
        if (top) MoveWindow(owner, c.ownerRect.left, c.ownerRect.top, c.ownerRect.right - c.ownerRect.left,
                            c.ownerRect.bottom - c.ownerRect.top, TRUE);
        RECT over = c.ownerRect;
        if (!top) over = RECT{0, 0, screenW, screenH};
        RECT box{};
        RunBox(top, "Where am I?", "Place", MB_OK, {[&](HWND b) { GetWindowRect(b, &box); }, kEnter});
        EXPECT_GE(box.left, 0) << c.name;
        EXPECT_GE(box.top, 0) << c.name;
        EXPECT_LE(box.right, screenW) << c.name;
        EXPECT_LE(box.bottom, screenH) << c.name;
        if (c.centred) {
            // Both sums are twice the centre, so the tolerance of 2 is one pixel. For an owner
            // from 150 to 650 the sum is 800, and a box from 320 to 481 gives 801.
            EXPECT_LE(std::abs((box.left + box.right) - (over.left + over.right)), 2) << c.name;
            EXPECT_LE(std::abs((box.top + box.bottom) - (over.top + over.bottom)), 2) << c.name;
        }
    }
}

// ---------------------------------------------------------------- scripted answers

TEST_F(MessageBoxes, ScriptedAnswersAreTakenInOrderWithoutABox) {
    // Queued answers are handed out first in, first out. The second goes to a box with only an OK
    // button and is returned all the same: an answer is not checked against the buttons.
    seam::ScriptMessageBox(IDNO);
    seam::ScriptMessageBox(IDCANCEL);
    rec::Log().clear();
    EXPECT_EQ(MessageBoxA(owner, "Save changes?", "Quillet", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Gone.", "Oops", MB_OK | MB_ICONERROR), IDCANCEL);
    EXPECT_EQ(seam::UnusedAnswers(), 0);
    EXPECT_EQ(rec::Count(owner, WM_ENABLE), 0u) << "no box, so the owner was never disabled";
    EXPECT_EQ(rec::Count(owner, WM_ACTIVATE), 0u);

    // Scripted calls are still recorded with their arguments, so a test can check what the user
    // would have been asked.
    std::vector<seam::MessageBoxCall> calls = seam::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].owner, owner);
    EXPECT_EQ(calls[0].text, "Save changes?");
    EXPECT_EQ(calls[0].caption, "Quillet");
    EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(calls[1].owner, nullptr);
    EXPECT_EQ(calls[1].text, "Gone.");
    EXPECT_EQ(calls[1].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
}

TEST_F(MessageBoxes, ARefusedCallTakesNoScriptedAnswer) {
    // Stays queued through the whole test. Every call below must be turned down before it reaches
    // the script, returning 0 where a taken answer would give IDYES.
    seam::ScriptMessageBox(IDYES);
    HWND dead = rec::Top();
    DestroyWindow(dead);
    EXPECT_EQ(MessageBoxA(owner, "?", "?", 2 /* abort, retry, ignore: nobody asks */), 0);
    EXPECT_EQ(MessageBoxA(owner, "?", "?", MB_OK | 0x50 /* no such icon */), 0);
    EXPECT_EQ(MessageBoxA(owner, "?", "?", MB_OK | 0x00040000 /* topmost */), 0);
    EXPECT_EQ(MessageBoxA(dead, "?", "?", MB_OK), 0);
    // Has to follow the call with the destroyed owner directly, since a later call may overwrite
    // the thread's last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(seam::UnusedAnswers(), 1);
    EXPECT_TRUE(seam::MessageBoxCalls().empty());
    // The answer is still queued at this point, so it is dropped here and not left over.
    seam::ClearScripts();
}

}  // namespace
