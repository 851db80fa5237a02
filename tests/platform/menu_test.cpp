// Menu mode: entering it from the bar by mouse and keyboard, the messages the
// owner gets, choosing and cancelling, the popups' look, and TrackPopupMenu.
// A menu runs its own loop inside the dispatch of the input that opens it, so
// a test queues what happens meanwhile before it opens the menu, or hands
// WhenIdle steps that run each time the loop waits for input.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "recorder.h"
#include "user/menu.h"
#include "user/wm.h"

namespace {

// The test bar: File, Edit, View. Ids are 100 * title + position.
enum : UINT {
    // Separators take a position but have no id here, hence the gaps at 102, 105 and 201. Exit is
    // at position 6 of the first menu, so it is 100 + 6.
    kNew = 100, kOpen = 101, kGreyed = 103, kChecked = 104, kExit = 106,
    kUndo = 200, kCut = 202, kCopy = 203, kPaste = 204,
    kWrap = 300, kWhole = 301,
};
// Positions in the File menu, counted from 0 with separators included, for use wherever an item is
// named by place and not by id.
enum FilePositions { kNewAt, kOpenAt, kFirstSeparatorAt, kGreyedAt, kCheckedAt, kSecondSeparatorAt, kExitAt };

// Steps run one at a time, each when the menu loop next waits for input (the
// virtual clock moves on only then). Once they are used up, waiting again
// means the loop waits for input no test will send: the test fails and a quit
// ends the loop.
class WhenIdle {
public:
    // The steps replace those of an earlier object, as there is one queue for all. Two objects
    // must therefore not be alive together. Without steps the object is a plain watchdog: the
    // first tick already means that a menu waits for input.
    explicit WhenIdle(std::vector<std::function<void()>> steps = {}) {
        Steps().assign(steps.begin(), steps.end());
        // A timer without a window is delivered by whichever loop dispatches messages, so it also
        // fires inside the menu's own loop.
        timer_ = SetTimer(nullptr, 0, 50, Tick);
    }
    ~WhenIdle() {
        // Stops the timer before the steps are cleared, because a tick that finds no steps reports
        // a failure. Tests end the object's scope where its menu should be done.
        KillTimer(nullptr, timer_);
        Steps().clear();
    }

private:
    // Static because a timer callback gets no pointer to the object that set the timer.
    static std::deque<std::function<void()>>& Steps() {
        static std::deque<std::function<void()>> steps;
        return steps;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (Steps().empty()) {
            ADD_FAILURE() << "the menu loop still waits after the last step";
            // A failure alone would leave the menu loop waiting forever; the quit message gets it
            // out. The code 99 differs from the one the quit test posts.
            PostQuitMessage(99);
            return;
        }
        // The step leaves the queue before it runs. If it lets messages be dispatched and another
        // tick comes, that tick finds the next step and not the same one again.
        std::function<void()> step = std::move(Steps().front());
        Steps().pop_front();
        step();
    }
    UINT_PTR timer_ = 0;
};

// Serves as a filter too: MenuTrace leaves out any message that is not listed here.
const std::map<UINT, const char*>& MenuMessageNames() {
    static const std::map<UINT, const char*> names = {
        {WM_ENTERMENULOOP, "ENTERMENULOOP"}, {WM_EXITMENULOOP, "EXITMENULOOP"}, {WM_INITMENU, "INITMENU"},
        {WM_INITMENUPOPUP, "INITMENUPOPUP"}, {WM_COMMAND, "COMMAND"},
    };
    return names;
}

// Keys as a person presses them: "Alt" and "F10" alone, "Alt+x" (Alt held
// round the letter), arrows, "Enter", "Esc", and single letters.
void QueueKeys(const std::vector<std::string>& keys) {
    static const std::map<std::string, std::pair<int, const char*>> named = {
        {"F10", {VK_F10, ""}}, {"Down", {VK_DOWN, ""}}, {"Up", {VK_UP, ""}}, {"Left", {VK_LEFT, ""}},
        {"Right", {VK_RIGHT, ""}}, {"Enter", {VK_RETURN, "\r"}}, {"Esc", {VK_ESCAPE, "\x1b"}},
    };
    for (const std::string& k : keys) {
        // rfind with position 0 tests for a prefix. "Alt" alone becomes just a press and a release
        // of Alt, the sequence that enters the bar without opening a popup.
        if (k == "Alt" || k.rfind("Alt+", 0) == 0) {
            seam::QueueKeyDown(VK_MENU, {}, seam::Alt);
            // In "Alt+f" the letter is at index 4, so this queues key 'F' with text "f" between
            // Alt going down and coming up. The cast matters because toupper is undefined for
            // negative values other than EOF.
            if (k.size() > 4) seam::QueueKey(std::toupper(static_cast<unsigned char>(k[4])), k.substr(4), seam::Alt);
            seam::QueueKeyUp(VK_MENU);
        } else if (auto it = named.find(k); it != named.end()) {
            seam::QueueKey(it->second.first, it->second.second);
        } else {
            // A letter on its own: "c" becomes key 'C' with the text "c", which is what the menu
            // compares with its mnemonics.
            seam::QueueKey(std::toupper(static_cast<unsigned char>(k[0])), k);
        }
    }
}

class MenuMode : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        // The timer of WhenIdle runs by this clock, so the clock is switched before a test can
        // create one.
        seam::UseVirtualClock(true);
        file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, kNew, "&New");
        AppendMenuA(file, MF_STRING, kOpen, "&Open");
        // A separator has id 0 but still takes up a position, which is why items are addressed by
        // position in the mouse tests.
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        // Greyed yet present: the tests land on it with keys and mouse to show that it can be
        // marked but not chosen.
        AppendMenuA(file, MF_STRING | MF_GRAYED, kGreyed, "&Greyed");
        AppendMenuA(file, MF_STRING | MF_CHECKED, kChecked, "&Checked\tCtrl+K");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(file, MF_STRING, kExit, "E&xit");
        edit = CreatePopupMenu();
        AppendMenuA(edit, MF_STRING, kUndo, "&Undo");
        AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(edit, MF_STRING, kCut, "Cu&t");
        AppendMenuA(edit, MF_STRING, kCopy, "&Copy");
        AppendMenuA(edit, MF_STRING, kPaste, "&Paste");
        view = CreatePopupMenu();
        // Both items of this menu have the mnemonic W, so the letter alone cannot choose one; the
        // keyboard cases rely on that.
        AppendMenuA(view, MF_STRING, kWrap, "&Wrap");
        AppendMenuA(view, MF_STRING, kWhole, "&Whole words");
        bar = CreateMenu();
        // With MF_POPUP the id argument is the submenu's handle. From here on the popup belongs to
        // the bar, and the bar to the window it is given to, so destroying the window frees them
        // all.
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
        top = CreateWindowExA(0, rec::Class(), "menu", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 350, nullptr,
                              bar, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(top);
        // Covers the client area, so a click that gets past an open menu would land here and be
        // seen in the log.
        child = rec::Child(top, {0, 0, 500, 300});  // has the focus, as the editor's text does
        SetFocus(child);
        // The messages of creation are pumped through before the log is cleared, so a test's
        // counts start from zero.
        seam::PumpUntilIdle();
        rec::Log().clear();
    }

    void TearDown() override {
        // The pictures are taken before the base fixture's teardown, while the window should still
        // exist.
        if (HasFailure()) SaveShots("failed");
        rec::Fixture::TearDown();
    }

    // The menu messages the window got, in order.
    std::vector<std::string> MenuTrace() const {
        std::vector<std::string> out;
        for (const rec::Call& c : rec::Log()) {
            // Messages to the child are ignored: the owner of the menu is the one to be told.
            auto it = MenuMessageNames().find(c.msg);
            if (it != MenuMessageNames().end() && c.hwnd == top) out.push_back(it->second);
        }
        return out;
    }

    // The ids of the WM_COMMANDs the window got; each must look like a menu's.
    std::vector<UINT> Commands() const {
        std::vector<UINT> ids;
        for (const rec::Call& c : rec::Calls(top, WM_COMMAND)) {
            // A menu's WM_COMMAND has zero in the high word and in lParam; a control would put its
            // notification code and its handle there. The low word is the item's id.
            EXPECT_EQ(HIWORD(c.wParam), 0) << "a menu's notification code";
            EXPECT_EQ(c.lParam, 0);
            ids.push_back(LOWORD(c.wParam));
        }
        return ids;
    }

    POINT TitlePoint(int title) const {
        wm::Window* w = wm::Find(top);
        // These rectangles are measured from the window's corner, while the mouse needs screen
        // coordinates. A title from 4 to 44 in a window at x = 100 gives 100 + 24 = 124. Since
        // at() throws for a title that does not exist, a wrong index cannot go unnoticed.
        std::vector<RECT> rects = wm::MenuBarItemRects(w);
        RECT r = rects.at(static_cast<std::size_t>(title));
        return POINT{w->rect.left + (r.left + r.right) / 2, w->rect.top + (r.top + r.bottom) / 2};
    }

    // The middle of an item of the popup open now.
    static POINT ItemPoint(HMENU menu, int position) {
        // The rectangle is already in screen coordinates and exists only while the menu is open,
        // so this must be called from inside a step, not when the steps are put together. If the
        // menu is not open the failure is recorded and the point is (0, 0).
        RECT r{};
        EXPECT_TRUE(wm::OpenMenuItemRect(menu, position, &r)) << "that menu is not open";
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // The popup windows open now: visible top-level windows that top owns.
    std::vector<HWND> Popups() const {
        std::vector<HWND> out;
        // Goes through the top-level windows in stacking order. Ownership is the test, so another
        // visible window owned by top would be counted as a popup too.
        for (HWND h = GetWindow(top, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT))
            if (GetWindow(h, GW_OWNER) == top && IsWindowVisible(h)) out.push_back(h);
        return out;
    }

    void SaveShots(const std::string& name) const {
        // Pictures go to the directory named by the environment variable, or to /tmp without it.
        // The popup gets a picture of its own only if one is open at that moment.
        const char* dir = std::getenv("QUILLET_SHOTS");
        std::string base = std::string(dir ? dir : "/tmp") + "/menu_" + name;
        seam::SavePng(top, base + "_window.png", seam::Area::Window);
        std::vector<HWND> popups = Popups();
        if (!popups.empty()) seam::SavePng(popups.front(), base + "_popup.png");
    }

    HMENU bar = nullptr, file = nullptr, edit = nullptr, view = nullptr;
    HWND top = nullptr, child = nullptr;
};

// ---------------------------------------------------------------- the mouse

TEST_F(MenuMode, ANarrowWindowWrapsTheBarAndItsClientAreaShrinks) {
    // The client area's top edge on the screen moves down as the bar gains rows, so it serves as
    // the measure of the bar's height.
    auto clientTop = [&] {
        POINT p{0, 0};
        ClientToScreen(top, &p);
        return p.y;
    };
    int wide = clientTop();
    RECT last = wm::MenuBarItemRects(wm::Find(top)).at(2);
    // Ten more than the last title's width is too narrow for two titles side by side, so the bar
    // must break after each one.
    seam::HostResize(top, last.right - last.left + 10, 300);  // one title a row
    std::vector<RECT> titles = wm::MenuBarItemRects(wm::Find(top));
    for (std::size_t i = 1; i < titles.size(); ++i) EXPECT_EQ(titles[i].top, titles[i - 1].bottom) << "title " << i;
    // Three titles on three rows are two rows more than before, each SM_CYMENU high.
    EXPECT_EQ(clientTop() - wide, 2 * GetSystemMetrics(SM_CYMENU)) << "two more rows above the client area";
    RECT client;
    GetClientRect(top, &client);
    // The last WM_SIZE must report the client area as it is with the taller bar; an application
    // that lays itself out from an older value would draw too low.
    EXPECT_EQ(rec::Calls(top, WM_SIZE).back().lParam, MAKELPARAM(client.right, client.bottom));

    // The last title is reached with the mouse on its own row.
    WhenIdle steps({[&] { seam::QueueClick(ItemPoint(view, 1)); }});
    // This call returns only after the menu has closed, as the menu loop runs inside the click's
    // dispatch. The step that clicks the item therefore has to be in place before it.
    seam::Click(TitlePoint(2));
    EXPECT_EQ(Commands(), std::vector<UINT>{kWhole});

    seam::HostResize(top, 500, 300);
    EXPECT_EQ(clientTop(), wide) << "wide again, one row";
}


TEST_F(MenuMode, PressDragAndReleaseChoosesTheItemAfterMenuModeEnds) {
    WhenIdle steps({[&] {
        // The step runs while the menu is open, so the trace stops at the popup's announcement;
        // the rest is checked after the loop has ended.
        EXPECT_EQ(MenuTrace(), (std::vector<std::string>{"ENTERMENULOOP", "INITMENU", "INITMENUPOPUP"}));
        EXPECT_EQ(GetCapture(), top) << "the pointer is the menu's wherever it goes";
        EXPECT_EQ(GetActiveWindow(), top) << "the popup took the activation";
        EXPECT_EQ(GetFocus(), child) << "the popup took the focus";
        POINT open = ItemPoint(file, kOpenAt);
        // The move comes before the release, as with a real drag: the button stays down until the
        // pointer is over the item.
        seam::QueueMouseMove(open, seam::Left);
        seam::QueueMouseUp(open, seam::Left);
    }});
    // The release is not part of this call: the step queues it, and it is the menu loop that reads
    // it.
    seam::MouseDown(TitlePoint(0), seam::Left);

    // WM_COMMAND comes after WM_EXITMENULOOP, so a command that opens a dialog does not run while
    // menu mode still holds the pointer.
    EXPECT_EQ(MenuTrace(),
              (std::vector<std::string>{"ENTERMENULOOP", "INITMENU", "INITMENUPOPUP", "EXITMENULOOP", "COMMAND"}));
    EXPECT_EQ(Commands(), std::vector<UINT>{kOpen});
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(rec::Count(child, WM_LBUTTONUP), 0u) << "the release was the menu's";
}

TEST_F(MenuMode, InitMenuOnceAPerEntryAndInitMenuPopupPerPopupWithItsHandle) {
    WhenIdle steps({
        [&] { seam::QueueMouseMove(TitlePoint(1)); },  // hover: Edit replaces File
        [&] {
            EXPECT_EQ(Popups().size(), 1u);
            RECT r;
            // OpenMenuItemRect succeeds only for an open menu, so it tells which of the two popups
            // is on the screen.
            EXPECT_TRUE(wm::OpenMenuItemRect(edit, 0, &r));
            EXPECT_FALSE(wm::OpenMenuItemRect(file, 0, &r));
            // Two Escapes, because the first merely closes the popup and the second leaves menu
            // mode.
            seam::QueueKey(VK_ESCAPE);
            seam::QueueKey(VK_ESCAPE);
        },
    });
    seam::QueueClick(TitlePoint(0));  // the release on the title keeps File open
    seam::PumpUntilIdle();
    // Alt marks the bar without opening a popup, so here a single Escape leaves menu mode.
    QueueKeys({"Alt", "Esc"});  // a second entry
    seam::PumpUntilIdle();

    std::vector<rec::Call> init = rec::Calls(top, WM_INITMENU);
    // Two entries into menu mode, and further down two popups, but both of those belong to the
    // first entry: File, then Edit through hovering.
    ASSERT_EQ(init.size(), 2u);
    for (const rec::Call& c : init) EXPECT_EQ(reinterpret_cast<HMENU>(c.wParam), bar);
    std::vector<rec::Call> popups = rec::Calls(top, WM_INITMENUPOPUP);
    ASSERT_EQ(popups.size(), 2u) << "Alt alone opens no popup";
    EXPECT_EQ(reinterpret_cast<HMENU>(popups[0].wParam), file);
    // The low word is the title's position in the bar, 0 for File and 1 for Edit; the high word
    // would be TRUE only for the window's system menu.
    EXPECT_EQ(popups[0].lParam, MAKELPARAM(0, FALSE));
    EXPECT_EQ(reinterpret_cast<HMENU>(popups[1].wParam), edit);
    EXPECT_EQ(popups[1].lParam, MAKELPARAM(1, FALSE));
    for (UINT msg : {WM_ENTERMENULOOP, WM_EXITMENULOOP})
        for (const rec::Call& c : rec::Calls(top, msg))
            EXPECT_EQ(c.wParam, static_cast<WPARAM>(FALSE)) << "not a context menu";
    EXPECT_TRUE(Commands().empty());
}

// What the mouse does once File is open by a click on its title; each row's
// steps run one after another while the menu waits.
enum class Do { ClickItem, ClickTitle, HoverTitle, ClickOutside, DragToGreyedAndRelease, Escape };
struct Step {
    Do what;
    // Read by the title steps and by ClickItem; the other kinds ignore it and pass 0.
    int where;  // an item of the open popup, or a title
};
struct MouseCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<UINT> commands;
};

TEST_F(MenuMode, ClicksOpenChooseSwitchAndCancel) {
    // Items count from 0 with separators included: after hovering over title 1, item 3 of Edit is
    // Copy, past Undo, a separator and Cut. The separator and greyed rows end with further steps
    // because the menu must still be open after the click that chose nothing.
    const MouseCase cases[] = {
        {"a later click chooses", {{Do::ClickItem, kOpenAt}}, {kOpen}},
        {"the open title again closes", {{Do::ClickTitle, 0}}, {}},
        {"another title switches", {{Do::ClickTitle, 2}, {Do::ClickItem, 1}}, {kWhole}},
        {"hovering switches", {{Do::HoverTitle, 1}, {Do::ClickItem, 3}}, {kCopy}},
        {"a click outside cancels", {{Do::ClickOutside, 0}}, {}},
        {"a separator is no choice", {{Do::ClickItem, kFirstSeparatorAt}, {Do::Escape, 0}, {Do::Escape, 0}}, {}},
        {"a greyed item is no choice", {{Do::DragToGreyedAndRelease, 0}, {Do::ClickItem, kExitAt}}, {kExit}},
    };
    for (const MouseCase& c : cases) {
        rec::Log().clear();
        std::vector<std::function<void()>> steps;
        // The popup the next step should find open. The steps share it by reference: a title step
        // changes it, and a later step looks its item up there.
        HMENU open = file;
        for (const Step& s : c.steps) {
            // The points are worked out when a step runs, not here, because an item has a
            // rectangle only while its popup is open. The step itself is copied, while open is
            // shared and so must outlive the WhenIdle below.
            steps.push_back([&, s] {
                POINT outside = seam::ClientPoint(child, 250, 200);
                switch (s.what) {
                case Do::ClickItem: seam::QueueClick(ItemPoint(open, s.where)); break;
                case Do::ClickTitle:
                    seam::QueueClick(TitlePoint(s.where));
                    // Set at once although the click is just queued: the next step runs after the
                    // menu has read the click and changed popups.
                    open = GetSubMenu(bar, s.where);
                    break;
                case Do::HoverTitle:
                    seam::QueueMouseMove(TitlePoint(s.where));
                    open = GetSubMenu(bar, s.where);
                    break;
                case Do::ClickOutside: seam::QueueClick(outside); break;
                case Do::DragToGreyedAndRelease:
                    // Pressed on an item that could be chosen and released on the greyed one, so
                    // it is the place of the release that has to count.
                    seam::QueueMouseDown(ItemPoint(open, kNewAt), seam::Left);
                    seam::QueueMouseMove(ItemPoint(open, kGreyedAt), seam::Left);
                    seam::QueueMouseUp(ItemPoint(open, kGreyedAt), seam::Left);
                    break;
                case Do::Escape: seam::QueueKey(VK_ESCAPE); break;
                }
            });
        }
        {
            // Its own block, so that the timer and the steps are gone before the next case
            // installs new ones.
            WhenIdle idle(steps);
            seam::QueueClick(TitlePoint(0));
            seam::PumpUntilIdle();
        }
        EXPECT_EQ(Commands(), c.commands) << c.name;
        // One exit for each case, also when the menu switched titles on the way: changing the
        // popup does not leave menu mode and enter it again.
        EXPECT_EQ(rec::Count(top, WM_EXITMENULOOP), 1u) << c.name;
        EXPECT_TRUE(Popups().empty()) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
        for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_NCLBUTTONUP})
            EXPECT_EQ(rec::Count(child, msg) + rec::Count(top, msg), 0u) << c.name << ": a click reached the window";
    }
}

// ---------------------------------------------------------------- the keyboard

struct KeyCase {
    std::vector<std::string> keys;
    std::vector<UINT> commands;
    // False where the keys must not enter menu mode at all, as with Alt+q, a letter that no title
    // has.
    bool entered = true;
};

TEST_F(MenuMode, KeyboardNavigation) {
    // A popup opened from the bar has its first item marked, so "Alt+f", "Enter" chooses New. From
    // there Down goes to Open, then over the separator to the greyed item, then to Checked: three
    // presses. The greyed item can be marked, but Enter on it does nothing, and so that row needs
    // two Escapes to get out.
    const KeyCase cases[] = {
        {{"Alt", "Down", "Enter"}, {kNew}},
        {{"F10", "Down", "Down", "Enter"}, {kOpen}},
        {{"Alt+f", "Enter"}, {kNew}},
        {{"Alt+f", "Down", "Down", "Down", "Enter"}, {kChecked}},  // past a separator and the greyed item
        {{"Alt+f", "Up", "Enter"}, {kExit}},                       // round the top
        {{"Alt+f", "Down", "Down", "Enter", "Esc", "Esc"}, {}},    // the greyed item is not chosen
        {{"Alt+f", "Right", "Down", "Enter"}, {kCut}},
        {{"Alt+f", "Left", "Enter"}, {kWrap}},                     // round the left end
        {{"Alt", "Left", "Enter", "Enter"}, {kWrap}},
        {{"Alt", "Right", "Right", "Right", "Down", "Enter"}, {kNew}},
        {{"Alt+e", "c"}, {kCopy}},
        {{"Alt", "e", "p"}, {kPaste}},
        {{"Alt+f", "x"}, {kExit}},
        {{"Alt+f", "g", "Esc", "Esc"}, {}},                        // a greyed item's letter only marks it
        {{"Alt+v", "w", "Enter"}, {kWhole}},                       // a shared letter moves on
        {{"Alt+v", "w", "w", "Enter"}, {kWrap}},                   // and round
        {{"Alt+f", "Esc", "e", "Enter"}, {kUndo}},                 // one Escape keeps menu mode
        {{"Alt+f", "Esc", "Esc", "e", "Enter"}, {}},               // two leave it
        {{"Alt", "Esc", "Enter"}, {}},
        {{"Alt", "Alt", "Down", "Enter"}, {}},
        {{"F10", "F10", "Down", "Enter"}, {}},
        {{"Alt", "f", "Alt", "Enter"}, {}},
        {{"Alt+q"}, {}, false},
    };
    for (const KeyCase& c : cases) {
        std::string name;
        // The keys themselves serve as the case's name in a failure.
        for (const std::string& k : c.keys) name += k + " ";
        rec::Log().clear();
        {
            // No steps: the keys are queued in full beforehand, so if the menu loop ever has to
            // wait, the sequence did not end menu mode and the watchdog fails the case.
            WhenIdle idle;
            QueueKeys(c.keys);
            seam::PumpUntilIdle();
        }
        EXPECT_EQ(Commands(), c.commands) << name;
        // At most one entry, even where keys follow the exit: an Enter that comes after Escape
        // must not bring the menu back.
        std::size_t entries = c.entered ? 1 : 0;
        EXPECT_EQ(rec::Count(top, WM_ENTERMENULOOP), entries) << name;
        EXPECT_EQ(rec::Count(top, WM_EXITMENULOOP), entries) << name;
        EXPECT_EQ(rec::Count(top, WM_INITMENU), entries) << name;
        EXPECT_TRUE(Popups().empty()) << name;
        EXPECT_EQ(GetCapture(), nullptr) << name;
    }
}

TEST_F(MenuMode, AltWithAnotherKeyOrAClickIsNoMenuKey) {
    WhenIdle idle;
    // Alt enters the bar when it is pressed and released with nothing in between. Here Shift comes
    // between the two.
    seam::QueueKeyDown(VK_MENU, {}, seam::Alt);
    seam::QueueKey(VK_SHIFT, {}, seam::Alt | seam::Shift);
    seam::QueueKeyUp(VK_MENU);
    // The same with a click between the press and the release, as in programs where Alt changes
    // what the mouse does.
    seam::QueueKeyDown(VK_MENU, {}, seam::Alt);
    seam::QueueClick(seam::ClientPoint(child, 10, 10), seam::Left, seam::Alt);
    seam::QueueKeyUp(VK_MENU);
    // F10 alone enters the bar, but with Shift it is the key for a context menu.
    seam::QueueKeyDown(VK_SHIFT, {}, seam::Shift);
    seam::QueueKey(VK_F10, {}, seam::Shift);
    seam::QueueKeyUp(VK_SHIFT);
    seam::PumpUntilIdle();
    EXPECT_EQ(rec::Count(top, WM_ENTERMENULOOP), 0u);
}

// ---------------------------------------------------------------- the look

int CountColour(const seam::Image& img, const RECT& r, COLORREF colour) {
    // Only exact matches count, and the right and bottom edges are left out. Pixels blended at the
    // rim of a letter are missed, so the checks on text ask for a small minimum and not for an
    // expected number.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += img.At(x, y) == colour;
    return n;
}

TEST_F(MenuMode, APopupHasTheClassicLookInTheDesktopColours) {
    COLORREF menu = GetSysColor(COLOR_MENU), text = GetSysColor(COLOR_MENUTEXT);
    COLORREF light = GetSysColor(COLOR_3DHILIGHT), shadow = GetSysColor(COLOR_3DSHADOW);
    WhenIdle steps({[&] {
        std::vector<HWND> popups = Popups();
        ASSERT_EQ(popups.size(), 1u);
        // On request the picture is taken here, while the popup is open.
        if (std::getenv("QUILLET_SHOTS")) SaveShots("open");
        seam::Image px = seam::ClientPixels(popups.front());
        RECT window;
        GetWindowRect(popups.front(), &window);
        // Turns an item's screen rectangle into a place in the picture by subtracting the popup's
        // corner.
        auto item = [&](int position) {
            RECT r;
            EXPECT_TRUE(wm::OpenMenuItemRect(file, position, &r));
            OffsetRect(&r, -window.left, -window.top);
            return r;
        };
        auto column = [](RECT r) {  // where the tick goes, left of the text
            r.right = r.left + 16;
            return r;
        };
        auto area = [](const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); };

        // A raised edge round a face of the menu colour.
        EXPECT_EQ(px.At(0, 0), GetSysColor(COLOR_3DLIGHT));
        // The edge is two pixels deep with a different colour in each layer: light outside and
        // highlight inside at the top left, dark shadow outside and shadow inside at the bottom
        // right. The face begins at pixel 2.
        EXPECT_EQ(px.At(1, 1), light);
        EXPECT_EQ(px.At(px.width - 1, px.height - 1), GetSysColor(COLOR_3DDKSHADOW));
        EXPECT_EQ(px.At(px.width - 2, px.height / 2), shadow);
        EXPECT_EQ(px.At(2, 2), menu);

        RECT hot = item(kNewAt), plain = item(kOpenAt), greyed = item(kGreyedAt), checked = item(kCheckedAt);
        // The rest of the area is left for the letters and their blended rims: an item of 100 by
        // 20 has 2000 pixels, of which more than 1500 must be in the highlight colour.
        EXPECT_GT(CountColour(px, hot, GetSysColor(COLOR_HIGHLIGHT)), area(hot) * 3 / 4) << "the marked item";
        EXPECT_GT(CountColour(px, hot, GetSysColor(COLOR_HIGHLIGHTTEXT)), 10);
        EXPECT_GT(CountColour(px, plain, text), 10);
        EXPECT_EQ(CountColour(px, plain, GetSysColor(COLOR_HIGHLIGHT)), 0);
        EXPECT_EQ(CountColour(px, greyed, text), 0) << "greyed text is not in the text colour";
        // Embossed text is drawn twice, in the shadow and in the highlight colour, so both must be
        // found where the normal text colour must not.
        EXPECT_GT(CountColour(px, greyed, shadow), 10) << "greyed text is embossed";
        EXPECT_GT(CountColour(px, greyed, light), 10) << "greyed text is embossed";
        EXPECT_GE(CountColour(px, column(checked), text), 12) << "the tick";
        EXPECT_EQ(CountColour(px, column(plain), text), 0) << "a tick on an unchecked item";
        RECT separator = item(kFirstSeparatorAt);
        // The line is two pixels high about the middle: shadow above, highlight below.
        int middle = (separator.top + separator.bottom) / 2;
        EXPECT_EQ(px.At(separator.left + 10, middle - 1), shadow) << "an etched line";
        EXPECT_EQ(px.At(separator.left + 10, middle), light) << "an etched line";

        // The open title is pressed into the bar.
        wm::Window* w = wm::Find(top);
        RECT title = wm::MenuBarItemRects(w).at(0);
        // The bar is outside the client area, so the whole window is captured; the title
        // rectangles are measured from the same corner and need no shift.
        seam::Image bar = seam::WindowPixels(top);
        int y = (title.top + title.bottom) / 2;
        // Shadow at the left and light at the right make the title look sunken. After the popup
        // has closed, the second step expects the two the other way round.
        EXPECT_EQ(bar.At(title.left, y), shadow);
        EXPECT_EQ(bar.At(title.right - 1, y), light);
        // Ends this step with the popup closed but menu mode still on, which is the state the next
        // step looks at.
        seam::QueueKey(VK_ESCAPE);
    },
                    [&] {
                        // Escape closes the popup; the title stays marked, raised now.
                        wm::Window* w = wm::Find(top);
                        RECT title = wm::MenuBarItemRects(w).at(0);
                        seam::Image bar = seam::WindowPixels(top);
                        int y = (title.top + title.bottom) / 2;
                        EXPECT_EQ(bar.At(title.left, y), light);
                        EXPECT_EQ(bar.At(title.right - 1, y), shadow);
                        seam::QueueKey(VK_ESCAPE);
                    }});
    QueueKeys({"Alt+f"});
    seam::PumpUntilIdle();
    wm::Window* w = wm::Find(top);
    RECT title = wm::MenuBarItemRects(w).at(0);
    // Outside menu mode the title has no edge, so its leftmost pixel is the plain menu colour.
    EXPECT_EQ(seam::WindowPixels(top).At(title.left, (title.top + title.bottom) / 2), menu) << "plain again";
}

// ---------------------------------------------------------------- context menus

struct ContextCase {
    const char* name;
    std::vector<std::string> keys;
    UINT flags;
    // With TPM_RETURNCMD this is the id of the chosen item, or 0 when the menu was cancelled;
    // without it, just TRUE, and the choice travels as a WM_COMMAND.
    BOOL result;
    std::vector<UINT> posted;
};

TEST_F(MenuMode, TrackPopupMenuReturnsOrPostsTheChoice) {
    // A context menu opens with nothing marked, unlike a popup of the bar: "Down", "Down" gets to
    // Open, where the bar needs one press. Up from nothing goes to the last item, so Exit also
    // shows that Left and Right changed nothing.
    const ContextCase cases[] = {
        {"return", {"Down", "Down", "Enter"}, TPM_RETURNCMD, kOpen, {}},
        {"post", {"Down", "Enter"}, TPM_LEFTALIGN | TPM_RIGHTBUTTON, TRUE, {kNew}},
        {"cancel", {"Esc"}, TPM_RETURNCMD, 0, {}},
        {"no titles to move to", {"Left", "Right", "Up", "Enter"}, TPM_RETURNCMD, kExit, {}},
        {"letter", {"c"}, TPM_RETURNCMD, kChecked, {}},
    };
    POINT at = seam::ClientPoint(child, 40, 40);
    for (const ContextCase& c : cases) {
        rec::Log().clear();
        WhenIdle idle;
        // The keys must be queued first, because TrackPopupMenu does not return until the menu is
        // closed.
        QueueKeys(c.keys);
        EXPECT_EQ(TrackPopupMenu(file, c.flags, at.x, at.y, 0, top, nullptr), c.result) << c.name;
        // A posted command arrives when the queue is next pumped, after the call has returned.
        seam::PumpUntilIdle();
        EXPECT_EQ(Commands(), c.posted) << c.name;
        EXPECT_EQ(MenuTrace().front(), "ENTERMENULOOP") << c.name;
        // TRUE in wParam marks a context menu; the bar's entries carry FALSE.
        for (UINT msg : {WM_ENTERMENULOOP, WM_EXITMENULOOP})
            EXPECT_EQ(rec::Calls(top, msg).at(0).wParam, static_cast<WPARAM>(TRUE)) << c.name;
        std::vector<rec::Call> popups = rec::Calls(top, WM_INITMENUPOPUP);
        ASSERT_EQ(popups.size(), 1u) << c.name;
        EXPECT_EQ(reinterpret_cast<HMENU>(popups[0].wParam), file);
        EXPECT_EQ(popups[0].lParam, MAKELPARAM(0, FALSE));
        EXPECT_TRUE(Popups().empty()) << c.name;
    }
}

TEST_F(MenuMode, TrackPopupMenuByMouse) {
    POINT at = seam::ClientPoint(child, 40, 40);
    {
        // TPM_RIGHTBUTTON lets the right button choose as well, which this click on Open relies
        // on.
        WhenIdle steps({[&] { seam::QueueClick(ItemPoint(file, kOpenAt), seam::Right); }});
        BOOL chosen = TrackPopupMenu(file, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, top, nullptr);
        EXPECT_EQ(chosen, static_cast<BOOL>(kOpen));
    }
    {
        // Opened while the button is held: releasing on an item chooses it.
        WhenIdle steps({[&] {
            seam::QueueMouseMove(ItemPoint(file, kExitAt), seam::Right);
            seam::QueueMouseUp(ItemPoint(file, kExitAt), seam::Right);
        }});
        // Opens the menu while the press is being handled, as a program does that answers the
        // button going down. The button is then still held when the menu's loop starts.
        rec::OnMessage() = [&](HWND h, UINT m, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (h == child && m == WM_RBUTTONDOWN) {
                // The message has coordinates from the child's corner, but TrackPopupMenu takes
                // screen coordinates.
                POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ClientToScreen(child, &p);
                TrackPopupMenu(file, TPM_RIGHTBUTTON, p.x, p.y, 0, top, nullptr);
                return 0;
            }
            return std::nullopt;
        };
        seam::MouseDown(at, seam::Right);
        rec::OnMessage() = nullptr;
    }
    // Just one command: the earlier menu returned its choice instead of sending it, so the one
    // here is Exit from the drag.
    EXPECT_EQ(Commands(), std::vector<UINT>{kExit});
    {
        // The point is in the child but away from the popup. The click is used up by cancelling
        // the menu, which is why the child sees no press below.
        WhenIdle steps({[&] { seam::QueueClick(seam::ClientPoint(child, 400, 250)); }});
        EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, at.x, at.y, 0, top, nullptr), 0) << "a click outside";
    }
    EXPECT_EQ(rec::Count(child, WM_LBUTTONDOWN), 0u);
}

struct PlaceCase {
    const char* name;
    UINT align;
    bool nearCorner;  // at the bottom-right corner of the screen
    // Where the point ends up on the popup, in halves of its width and height.
    int halvesX, halvesY;
};

TEST_F(MenuMode, TrackPopupMenuAlignsToThePointAndStaysOnTheScreen) {
    const PlaceCase cases[] = {
        {"left top", TPM_LEFTALIGN | TPM_TOPALIGN, false, 0, 0},
        {"right bottom", TPM_RIGHTALIGN | TPM_BOTTOMALIGN, false, 2, 2},
        {"centred", TPM_CENTERALIGN | TPM_VCENTERALIGN, false, 1, 1},
        {"no room right or below", TPM_LEFTALIGN | TPM_TOPALIGN, true, 2, 2},
    };
    // The work area, not the whole screen, is the limit the popup must respect.
    RECT screen = host::PrimaryScreen().work;
    for (const PlaceCase& c : cases) {
        // Two pixels from the corner no popup fits to the right or below, so it has to open to the
        // other side, with its own bottom-right corner at the point.
        POINT at = c.nearCorner ? POINT{screen.right - 2, screen.bottom - 2} : POINT{300, 300};
        // Filled in by the step, since the popup is gone when TrackPopupMenu returns. If the step
        // fails early it stays zero, and the check on the width catches that.
        RECT placed{};
        WhenIdle steps({[&] {
            std::vector<HWND> popups = Popups();
            ASSERT_EQ(popups.size(), 1u);
            GetWindowRect(popups.front(), &placed);
            seam::QueueKey(VK_ESCAPE);
        }});
        TrackPopupMenu(file, c.align | TPM_RETURNCMD, at.x, at.y, 0, top, nullptr);
        int width = placed.right - placed.left, height = placed.bottom - placed.top;
        EXPECT_GT(width, 40) << c.name;
        EXPECT_NEAR(at.x, placed.left + c.halvesX * width / 2, 2) << c.name;
        EXPECT_NEAR(at.y, placed.top + c.halvesY * height / 2, 2) << c.name;
        EXPECT_LE(placed.right, screen.right) << c.name;
        EXPECT_LE(placed.bottom, screen.bottom) << c.name;
    }
}

// ---------------------------------------------------------------- shortcuts

// A row's runs of ink, left to right, over columns from `left` on: columns
// where some pixel is not the row's background (its most common colour),
// with gaps narrower than a few spaces closed.
std::vector<std::pair<int, int>> InkRuns(const seam::Image& img, const RECT& row, int left) {
    // The background is found by counting, not assumed, so the function also works on a
    // highlighted row. The row must hold at least one pixel, as the first entry is read without a
    // check.
    std::map<COLORREF, int> counts;
    for (int y = row.top; y < row.bottom; ++y)
        for (int x = row.left; x < row.right; ++x) ++counts[img.At(x, y)];
    COLORREF background = counts.begin()->first;
    for (const auto& [colour, n] : counts)
        if (n > counts[background]) background = colour;
    std::vector<std::pair<int, int>> runs;
    for (int x = left; x < row.right; ++x) {
        bool ink = false;
        for (int y = row.top; y < row.bottom && !ink; ++y) ink = img.At(x, y) != background;
        if (!ink) continue;
        // The end of a run is the column after its last ink. With a run ending at 30, ink at
        // column 37 is 7 away and joins it, while ink at 38 starts a new run. This keeps the words
        // of a label together but apart from the shortcut.
        if (!runs.empty() && x - runs.back().second < 8) runs.back().second = x + 1;
        else runs.emplace_back(x, x + 1);
    }
    return runs;
}

// A context menu whose items have shortcuts after a tab, after "\t\a" or
// after "\a" alone, or none; the longest label has none.
class Shortcuts : public MenuMode {
protected:
    // Hides the positions of the File menu inside this class. Ids here are the position plus 1, so
    // kPrintAt is 4 and its id 5.
    enum Positions { kNewAt, kSaveAsAt, kFindNextAt, kSelectAllAt, kPrintAt, kLongAt, kWrapAt };
    void SetUp() override {
        MenuMode::SetUp();
        shortcuts = CreatePopupMenu();
        AppendMenuA(shortcuts, MF_STRING, 1, "&New\tCtrl+N");
        AppendMenuA(shortcuts, MF_STRING, 2, "Save &As");
        AppendMenuA(shortcuts, MF_STRING, 3, "&Find Next\tF3");
        AppendMenuA(shortcuts, MF_STRING, 4, "Select A&ll\t\aCtrl+Shift+A");
        AppendMenuA(shortcuts, MF_STRING | MF_GRAYED, 5, "&Print\aCtrl+P");
        AppendMenuA(shortcuts, MF_STRING, 6, "A much longer label");
        AppendMenuA(shortcuts, MF_STRING, 7, "Word Wrap\tCtrl+&W");  // no mnemonic: the & is the shortcut's
        // The same labels without shortcuts, so the difference in width between the two popups is
        // due to the shortcuts alone.
        plain = CreatePopupMenu();
        // Cuts each text at its first tab or \a: "&New\tCtrl+N" becomes "&New". The search also
        // stops at the terminator, so a text without a shortcut stays whole.
        for (int i = 0; i < GetMenuItemCount(shortcuts); ++i) {
            char text[64];
            GetMenuStringA(shortcuts, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            *std::find_if(text, text + sizeof text, [](char c) { return c == '\t' || c == '\a' || !c; }) = 0;
            AppendMenuA(plain, MF_STRING, static_cast<UINT_PTR>(i + 1), text);
        }
    }
    void TearDown() override {
        // These two menus belong to no window, so nothing else destroys them.
        DestroyMenu(shortcuts);
        DestroyMenu(plain);
        MenuMode::TearDown();
    }

    struct Open {
        seam::Image px;
        std::vector<RECT> items;  // client coordinates
    };
    // The menu's picture with its first item marked, and where its items are.
    Open Look(HMENU menu) {
        Open open;
        // Nothing is marked when a context menu opens, so Down marks the first item. The picture
        // waits for the next step, by which time the menu has read the key and painted the mark.
        WhenIdle steps({[&] { seam::QueueKey(VK_DOWN); },
                        [&] {
                            std::vector<HWND> popups = Popups();
                            ASSERT_EQ(popups.size(), 1u);
                            if (std::getenv("QUILLET_SHOTS")) SaveShots(menu == plain ? "plain" : "shortcuts");
                            // Picture and rectangles are copied out here because the popup no
                            // longer exists when TrackPopupMenu returns.
                            open.px = seam::ClientPixels(popups.front());
                            RECT window;
                            GetWindowRect(popups.front(), &window);
                            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                                RECT r{};
                                EXPECT_TRUE(wm::OpenMenuItemRect(menu, i, &r));
                                OffsetRect(&r, -window.left, -window.top);
                                open.items.push_back(r);
                            }
                            seam::QueueKey(VK_ESCAPE);
                        }});
        POINT at = seam::ClientPoint(child, 20, 20);
        TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, top, nullptr);
        return open;
    }

    HMENU shortcuts = nullptr, plain = nullptr;
};

TEST_F(Shortcuts, StandRightAlignedInAColumnOfTheirOwnThatWidensThePopup) {
    Open with = Look(shortcuts), without = Look(plain);
    ASSERT_EQ(with.items.size(), 7u);
    ASSERT_EQ(without.items.size(), 7u);
    const int textLeft = with.items[0].left + 16;  // right of the tick column
    auto runs = [](const Open& o, int item, int left) { return InkRuns(o.px, o.items[static_cast<std::size_t>(item)], left); };

    // Each label and each shortcut is one run of ink; labels all start at one
    // place, shortcuts all end at one place.
    std::vector<int> labelLefts, shortcutRights;
    // The left edge starts from the far side and shrinks to the leftmost shortcut, the widest
    // label grows from 0, so any item's values replace these.
    int widestLabel = 0, shortcutsLeft = with.px.width;
    for (int i = 0; i < 7; ++i) {
        std::vector<std::pair<int, int>> r = runs(with, i, textLeft);
        bool shortcut = i != kSaveAsAt && i != kLongAt;
        // Two runs for an item with a shortcut, one without. A label that touched its shortcut
        // would melt into a single run and fail here.
        ASSERT_EQ(r.size(), shortcut ? 2u : 1u) << "item " << i;
        labelLefts.push_back(r.front().first);
        widestLabel = std::max(widestLabel, r.front().second);
        if (!shortcut) continue;
        shortcutRights.push_back(r.back().second);
        shortcutsLeft = std::min(shortcutsLeft, r.back().first);
    }
    for (int left : labelLefts) EXPECT_NEAR(left, labelLefts.front(), 1) << "labels are left-aligned";
    for (int right : shortcutRights) EXPECT_NEAR(right, shortcutRights.front(), 2) << "shortcuts are right-aligned";
    EXPECT_GE(shortcutsLeft - widestLabel, 10) << "a gap between the widest label and the longest shortcut";
    EXPECT_LE(with.px.width - shortcutRights.front(), 24) << "the shortcuts stand at the right side";

    // Without shortcuts the popup is as wide as its longest label needs; the
    // shortcuts' column makes it wider by that column and the gap.
    int plainRight = 0;
    for (int i = 0; i < 7; ++i) plainRight = std::max(plainRight, runs(without, i, textLeft).back().second);
    EXPECT_NEAR(without.px.width - plainRight, with.px.width - shortcutRights.front(), 1) << "the same right margin";
    // The longest label is the same in both menus and starts at the same place, so its ink must
    // end at the same column.
    EXPECT_EQ(plainRight, widestLabel);
    // The extra width is the shortcut column plus a gap of 10 to 24: with a column of 80 the popup
    // must be wider by 90 to 104.
    EXPECT_GE(with.px.width - without.px.width, shortcutRights.front() - shortcutsLeft + 10);
    EXPECT_LE(with.px.width - without.px.width, shortcutRights.front() - shortcutsLeft + 24);

    // The highlight covers the marked item's shortcut, written in the
    // highlight's text colour; a greyed item's shortcut is embossed.
    auto shortcutArea = [&](int item) {
        // The part of an item's row from the leftmost shortcut to the row's end, so the label's
        // own ink does not count.
        RECT r = with.items[static_cast<std::size_t>(item)];
        r.left = shortcutsLeft;
        return r;
    };
    RECT hot = shortcutArea(kNewAt), greyed = shortcutArea(kPrintAt);
    // The item's top pixel row is taken because no letter reaches it; there every pixel up to the
    // item's right edge must be highlighted.
    EXPECT_EQ(CountColour(with.px, RECT{hot.left, hot.top, hot.right, hot.top + 1}, GetSysColor(COLOR_HIGHLIGHT)),
              hot.right - hot.left) << "the highlight reaches past the shortcut";
    EXPECT_GT(CountColour(with.px, hot, GetSysColor(COLOR_HIGHLIGHTTEXT)), 10);
    EXPECT_EQ(CountColour(with.px, greyed, GetSysColor(COLOR_MENUTEXT)), 0) << "greyed shortcut in the text colour";
    EXPECT_GT(CountColour(with.px, greyed, GetSysColor(COLOR_3DSHADOW)), 10);
    EXPECT_GT(CountColour(with.px, greyed, GetSysColor(COLOR_3DHILIGHT)), 10);
}

TEST_F(Shortcuts, MnemonicsAreTheLabelsAlone) {
    // A letter that belongs to one item chooses it at once. If the & in "Ctrl+&W" counted, "w"
    // would return 7; since it does not, the menu stays open and Escape makes the result 0.
    const ContextCase cases[] = {
        {"the label's letter", {"f"}, TPM_RETURNCMD, 3, {}},
        {"after \\t\\a", {"l"}, TPM_RETURNCMD, 4, {}},
        {"a & in the shortcut is none", {"w", "Esc"}, TPM_RETURNCMD, 0, {}},
    };
    POINT at = seam::ClientPoint(child, 40, 40);
    for (const ContextCase& c : cases) {
        WhenIdle idle;
        QueueKeys(c.keys);
        EXPECT_EQ(TrackPopupMenu(shortcuts, c.flags, at.x, at.y, 0, top, nullptr), c.result) << c.name;
        seam::PumpUntilIdle();
    }
}

TEST(MenuScript, TextsTakeTabAndRightAlignEscapes) {
    // A raw string, so \t and \a reach the parser as a backslash and a letter, and decoding them
    // is the parser's work. A doubled backslash becomes one, while \x, which is no known escape,
    // keeps its backslash.
    const char script[] = R"(POPUP "&File"
        MENUITEM "&New\tCtrl+N", 1
        MENUITEM "&Print\t\aCtrl+P", 2
        MENUITEM "C:\\dir\x", 3
    END)";
    // The length leaves out the terminating zero, which is not part of the script.
    HMENU bar = wm::ParseMenuScript(script, sizeof script - 1);
    ASSERT_NE(bar, nullptr);
    HMENU file = GetSubMenu(bar, 0);
    const char* expected[] = {"&New\tCtrl+N", "&Print\t\aCtrl+P", "C:\\dir\\x"};
    for (int i = 0; i < 3; ++i) {
        char text[64];
        GetMenuStringA(file, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, expected[i]);
    }
    // Destroying the bar destroys the popup attached to it as well.
    DestroyMenu(bar);

    struct Split {
        const char* text;
        const char* label;
        const char* shortcut;
    };
    // A tab followed by \a counts as one divider, so neither gets into the shortcut. A divider
    // with nothing after it gives an empty shortcut, the same as no divider.
    const Split splits[] = {
        {"&New\tCtrl+N", "&New", "Ctrl+N"},
        {"&Print\t\aCtrl+P", "&Print", "Ctrl+P"},
        {"&Help\aF1", "&Help", "F1"},
        {"Save &As", "Save &As", ""},
        {"Tab\t", "Tab", ""},
    };
    for (const Split& s : splits) {
        wm::ItemText t = wm::SplitItemText(s.text);
        EXPECT_EQ(t.label, s.label) << s.text;
        EXPECT_EQ(t.shortcut, s.shortcut) << s.text;
    }
}

// ---------------------------------------------------------------- the loop

TEST_F(MenuMode, TimersAndPaintingGoOnWhileAMenuIsOpen) {
    std::size_t timers = 0, paints = 0;
    // The steps are 50 apart and the child's timer fires every 10, so about five ticks fit between
    // them; three are enough to pass.
    WhenIdle steps({
        [&] {
            SetTimer(child, 7, 10, nullptr);
            InvalidateRect(child, nullptr, TRUE);
            // Cleared after the invalidation, so what is counted next happened while the menu was
            // open.
            rec::Log().clear();
        },
        [&] {
            timers = rec::Count(child, WM_TIMER);
            paints = rec::Count(child, WM_PAINT);
            seam::QueueKey(VK_ESCAPE);
            seam::QueueKey(VK_ESCAPE);
        },
    });
    QueueKeys({"Alt+e"});
    seam::PumpUntilIdle();
    KillTimer(child, 7);
    EXPECT_GE(timers, 3u);
    // Exactly one: the loop does paint the child, and painting validates it, so it is not asked
    // again and again.
    EXPECT_EQ(paints, 1u);
}

TEST_F(MenuMode, EndsCleanlyWhenTheOwnerIsDestroyedMeanwhile) {
    {
        // The window goes away from inside its own menu's loop, so the loop must notice that and
        // end without touching the owner again.
        WhenIdle steps({[&] { DestroyWindow(top); }});
        QueueKeys({"Alt+f"});
        seam::PumpUntilIdle();
    }
    EXPECT_FALSE(IsWindow(top));
    EXPECT_TRUE(wm::TopLevels().empty()) << "the popup outlived its owner";
    EXPECT_EQ(GetCapture(), nullptr);
    // And menu mode works again afterwards.
    SetUp();
    WhenIdle again({[&] { seam::QueueKey(VK_RETURN); }});
    QueueKeys({"Alt+f"});
    seam::PumpUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{kNew});
}

TEST_F(MenuMode, AQuitTakenByTheMenuLoopIsPostedAgain) {
    // The menu loop reads the quit message in place of the main loop. Had it simply ended there,
    // the program would go on running, so it has to post the quit again with the same code.
    WhenIdle steps({[&] { PostQuitMessage(5); }});
    QueueKeys({"Alt+f"});
    seam::PumpUntilIdle();
    // The code 5 proves it is this quit that was passed on, since WhenIdle's own uses 99.
    EXPECT_EQ(seam::TakeQuit(), 5);
    EXPECT_EQ(rec::Count(top, WM_EXITMENULOOP), 1u);
    EXPECT_TRUE(Popups().empty());
    EXPECT_TRUE(Commands().empty());
}

}  // namespace
