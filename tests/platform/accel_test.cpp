// Accelerator tables: the resource script, and TranslateAcceleratorA in the
// program's loop -- which keys match, the messages a command of the menu
// brings first, and when no command goes: a greyed item, a disabled window,
// an open menu.
#include <functional>
#include <string>
#include <vector>

#include "recorder.h"
#include "user/accel.h"
#include "user/menu.h"

// Beside ACCEL, where the comparisons look for them.
static bool operator==(const ACCEL& a, const ACCEL& b) {
    return a.fVirt == b.fVirt && a.key == b.key && a.cmd == b.cmd;
}
[[maybe_unused]] static void PrintTo(const ACCEL& a, std::ostream* out) {
    *out << "{flags " << int{a.fVirt} << ", key " << a.key << ", cmd " << a.cmd << "}";
}

namespace {

// The program's own commands.
enum : WORD {
    kNew = 11842, kOpen = 11843, kSave = 11844, kSaveAs = 11845, kPrint = 11848, kExit = 11849, kUndo = 11850,
    kFind = 11851, kCut = 11852, kCopy = 11853, kPaste = 11854, kFindNext = 11857, kRedo = 11861,
    kSelectAll = 11862, kFindPrevious = 11863,
};

TEST(AcceleratorScript, EntriesAndWhatIsNoEntry) {
    struct Case {
        const char* script;
        bool valid;
        std::vector<ACCEL> entries;
    };
    const Case cases[] = {
        {"\"N\", 1, VIRTKEY, CONTROL", true, {{FVIRTKEY | FCONTROL, 'N', 1}}},
        {"\"n\", 2, VIRTKEY", true, {{FVIRTKEY, 'N', 2}}},
        {"VK_F3, 3, VIRTKEY, SHIFT, NOINVERT", true, {{FVIRTKEY | FSHIFT | FNOINVERT, VK_F3, 3}}},
        {"VK_F12, 4, VIRTKEY, ALT, CONTROL, SHIFT", true, {{FVIRTKEY | FALT | FCONTROL | FSHIFT, VK_F12, 4}}},
        {"\"^Z\", 5", true, {{0, 0x1A, 5}}},
        {"\"q\", 6, ASCII, ALT", true, {{FALT, 'q', 6}}},
        {"0x41, 7, VIRTKEY", true, {{FVIRTKEY, 0x41, 7}}},
        {"// two, and comments\n\"A\", 8, VIRTKEY // eight\nVK_DELETE, 9, VIRTKEY, SHIFT", true,
         {{FVIRTKEY, 'A', 8}, {FVIRTKEY | FSHIFT, VK_DELETE, 9}}},
        {"", true, {}},
        {"\"N\", 1, VIRTKEY CONTROL", false, {}},  // a missing comma
        {"\"N\" 1", false, {}},
        {"\"N\", 70000", false, {}},
        {"\"N\", 1, VIRTKEY, ASCII", false, {}},
        {"\"N\", 1, WHATEVER", false, {}},
        {"VK_F3, 1", false, {}},  // a virtual key needs VIRTKEY
        {"VK_NONE, 1, VIRTKEY", false, {}},
        {"\"^Z\", 1, VIRTKEY", false, {}},
        {"\"a\", 1, SHIFT", false, {}},  // Shift makes another character, not the same one held
        {"\"=\", 1, VIRTKEY", false, {}},  // no key is called that
        {"\"ab\", 1", false, {}},
        {"\"N, 1", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<ACCEL> entries;
        EXPECT_EQ(wm::ParseAcceleratorScript(c.script, &entries), c.valid) << c.script;
        if (c.valid) {
            EXPECT_EQ(entries, c.entries) << c.script;
        }
    }
}

TEST(AcceleratorTables, LoadedOnceByNumberCreatedAndCopied) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    HACCEL table = LoadAcceleratorsA(self, MAKEINTRESOURCEA(1));
    ASSERT_TRUE(table);
    EXPECT_EQ(LoadAcceleratorsA(self, MAKEINTRESOURCEA(1)), table) << "a resource's table is shared";
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 16);
    EXPECT_EQ(LoadAcceleratorsA(self, MAKEINTRESOURCEA(99)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

    ACCEL made[] = {{FVIRTKEY | FCONTROL, 'W', 1}, {0, 'q', 2}};
    HACCEL own = CreateAcceleratorTableA(made, 2);
    ACCEL copy[2] = {};
    ASSERT_EQ(CopyAcceleratorTableA(own, copy, 2), 2);
    EXPECT_EQ(copy[0], made[0]);
    EXPECT_EQ(copy[1], made[1]);
    EXPECT_TRUE(DestroyAcceleratorTable(own));
    EXPECT_FALSE(DestroyAcceleratorTable(own));
    EXPECT_EQ(CreateAcceleratorTableA(made, 0), nullptr);
}

// The program's main window with its menu and the program's table, its loop
// offering every key to the table; a child has the focus, as the text does.
class Accelerators : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        HINSTANCE self = GetModuleHandleA(nullptr);
        top = CreateWindowExA(0, rec::Class(), "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                              LoadMenuA(self, MAKEINTRESOURCEA(1)), self, nullptr);
        child = rec::Child(top, {10, 10, 200, 100});
        table = LoadAcceleratorsA(self, MAKEINTRESOURCEA(1));
        ASSERT_TRUE(top && child && table);
        SetFocus(child);
        seam::PumpThroughAccelerators(top, table);
        seam::PumpUntilIdle();
        rec::Log().clear();
    }
    // The commands the main window was sent, in order.
    std::vector<WORD> Commands() {
        std::vector<WORD> ids;
        for (const rec::Call& c : rec::Calls(top, WM_COMMAND)) ids.push_back(LOWORD(c.wParam));
        return ids;
    }
    HWND top = nullptr;
    HWND child = nullptr;
    HACCEL table = nullptr;
};

constexpr int kCtrl = seam::Control, kShift = seam::Shift, kAlt = seam::Alt;

bool InMenuMode() {
    HWND owner;
    HMENU menu;
    int position;
    return wm::MenuModeMark(&owner, &menu, &position);
}

// Each key of the program's table with exactly its modifiers, and the same
// keys with one more or one fewer: those are no accelerator and reach the
// focus window as keys.
TEST_F(Accelerators, EachKeyMatchesWithExactlyItsModifiers) {
    struct Case {
        const char* name;
        int vk;
        int modifiers;
        WORD command;  // 0: none
    };
    const Case cases[] = {
        {"Ctrl+N", 'N', kCtrl, kNew},              {"Ctrl+O", 'O', kCtrl, kOpen},
        {"Ctrl+S", 'S', kCtrl, kSave},             {"Ctrl+Shift+S", 'S', kCtrl | kShift, kSaveAs},
        {"Ctrl+P", 'P', kCtrl, kPrint},            {"Ctrl+Q", 'Q', kCtrl, kExit},
        {"Ctrl+Z", 'Z', kCtrl, kUndo},             {"Ctrl+Y", 'Y', kCtrl, kRedo},
        {"Ctrl+Shift+Z", 'Z', kCtrl | kShift, kRedo}, {"Ctrl+X", 'X', kCtrl, kCut},
        {"Ctrl+C", 'C', kCtrl, kCopy},             {"Ctrl+V", 'V', kCtrl, kPaste},
        {"Ctrl+A", 'A', kCtrl, kSelectAll},        {"Ctrl+F", 'F', kCtrl, kFind},
        {"F3", VK_F3, 0, kFindNext},               {"Shift+F3", VK_F3, kShift, kFindPrevious},
        {"N", 'N', 0, 0},                          {"Shift+N", 'N', kShift, 0},
        {"Ctrl+Shift+N", 'N', kCtrl | kShift, 0},  {"Ctrl+Alt+N", 'N', kCtrl | kAlt, 0},
        {"Alt+N", 'N', kAlt, 0},                   {"Ctrl+Shift+Y", 'Y', kCtrl | kShift, 0},
        {"Ctrl+Alt+S", 'S', kCtrl | kAlt, 0},      {"Ctrl+F3", VK_F3, kCtrl, 0},
        {"Alt+F3", VK_F3, kAlt, 0},                {"Ctrl+Shift+F3", VK_F3, kCtrl | kShift, 0},
        {"Ctrl+B", 'B', kCtrl, 0},
    };
    for (const Case& c : cases) {
        rec::Log().clear();
        seam::Press(c.vk, c.modifiers);
        std::vector<rec::Call> sent = rec::Calls(top, WM_COMMAND);
        std::size_t keysReached = rec::Count(child, WM_KEYDOWN) + rec::Count(child, WM_SYSKEYDOWN);
        std::size_t modifierKeys = __builtin_popcount(static_cast<unsigned>(c.modifiers));
        if (!c.command) {
            EXPECT_TRUE(sent.empty()) << c.name;
            EXPECT_EQ(keysReached, modifierKeys + 1) << c.name << ": the key reaches the focus window";
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(LOWORD(sent[0].wParam), c.command) << c.name;
        EXPECT_EQ(HIWORD(sent[0].wParam), 1) << c.name << ": from an accelerator";
        EXPECT_EQ(sent[0].lParam, 0) << c.name;
        EXPECT_EQ(keysReached, modifierKeys) << c.name << ": the key is eaten";
        EXPECT_EQ(rec::Count(child, WM_CHAR), 0u) << c.name;
    }
}

// A command on the menu: WM_INITMENU for the bar, then WM_INITMENUPOPUP for
// the popup holding it (with its place on the bar), then the command. None
// of that for a command the menu lacks, nor while the pointer is captured.
TEST_F(Accelerators, AMenuCommandIsReadiedAsIfTheMenuOpened) {
    HMENU bar = GetMenu(top);
    struct Case {
        const char* name;
        int vk;
        int modifiers;
        bool capture;
        std::vector<std::string> trace;
        HMENU popup;
        int position;
    };
    const Case cases[] = {
        {"New, on File", 'N', kCtrl, false, {"main:0x0116", "main:0x0117", "main:0x0111"}, GetSubMenu(bar, 0), 0},
        {"Copy, on Edit", 'C', kCtrl, false, {"main:0x0116", "main:0x0117", "main:0x0111"}, GetSubMenu(bar, 1), 1},
        {"Find Previous, on no menu", VK_F3, kShift, false, {"main:0x0111"}, nullptr, 0},
        {"New, captured", 'N', kCtrl, true, {"main:0x0111"}, nullptr, 0},
    };
    for (const Case& c : cases) {
        if (c.capture) SetCapture(child);
        rec::Log().clear();
        seam::Press(c.vk, c.modifiers);
        if (c.capture) ReleaseCapture();
        EXPECT_EQ(rec::Trace({{top, "main"}}, {WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND}), c.trace) << c.name;
        if (!c.popup) continue;
        std::vector<rec::Call> init = rec::Calls(top, WM_INITMENU);
        std::vector<rec::Call> popup = rec::Calls(top, WM_INITMENUPOPUP);
        ASSERT_EQ(init.size(), 1u);
        ASSERT_EQ(popup.size(), 1u);
        EXPECT_EQ(reinterpret_cast<HMENU>(init[0].wParam), bar) << c.name;
        EXPECT_EQ(reinterpret_cast<HMENU>(popup[0].wParam), c.popup) << c.name;
        EXPECT_EQ(popup[0].lParam, MAKELPARAM(c.position, FALSE)) << c.name;
    }
}

// The item's state once the popup was readied decides: greyed then, no
// command goes, and the key is still the accelerator's.
TEST_F(Accelerators, AnItemGreyedWhenReadiedSendsNothingButTakesTheKey) {
    HMENU bar = GetMenu(top);
    struct Case {
        const char* name;
        UINT before;  // the item's state before the key
        UINT readied; // what WM_INITMENUPOPUP makes it; -1 leaves it
        bool sent;
    };
    const Case cases[] = {
        {"enabled", MF_ENABLED, static_cast<UINT>(-1), true},
        {"greyed", MF_GRAYED, static_cast<UINT>(-1), false},
        {"disabled", MF_DISABLED, static_cast<UINT>(-1), false},
        {"greyed when readied", MF_ENABLED, MF_GRAYED, false},
        {"enabled when readied", MF_GRAYED, MF_ENABLED, true},
    };
    for (const Case& c : cases) {
        EnableMenuItem(bar, kSave, MF_BYCOMMAND | c.before);
        rec::OnMessage() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == WM_INITMENUPOPUP && c.readied != static_cast<UINT>(-1))
                EnableMenuItem(bar, kSave, MF_BYCOMMAND | c.readied);
            return std::nullopt;
        };
        rec::Log().clear();
        seam::Press('S', kCtrl);
        EXPECT_EQ(Commands(), c.sent ? std::vector<WORD>{kSave} : std::vector<WORD>{}) << c.name;
        EXPECT_EQ(rec::Count(child, WM_KEYDOWN), 1u) << c.name << ": only Ctrl reached the focus window";
        EXPECT_EQ(rec::Count(child, WM_CHAR), 0u) << c.name;
    }
}

// While a modal window holds the main window disabled, the keys of the main
// window's table are no accelerators: they reach the modal window's focus.
TEST_F(Accelerators, ADisabledWindowGetsNoCommand) {
    HWND modal = rec::Top({150, 150, 350, 300}, WS_POPUP | WS_CAPTION | WS_VISIBLE, rec::Class(), top);
    EnableWindow(top, FALSE);
    SetFocus(modal);
    seam::PumpUntilIdle();
    rec::Log().clear();
    seam::Press('N', kCtrl);
    seam::Press(VK_F3);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(rec::Count(top, WM_INITMENU), 0u);
    EXPECT_EQ(rec::Count(modal, WM_KEYDOWN), 3u) << "Ctrl, N and F3 reach the modal window";
    EnableWindow(top, TRUE);
    DestroyWindow(modal);
    SetFocus(child);
    seam::Press(VK_F3);
    EXPECT_EQ(Commands(), std::vector<WORD>{kFindNext}) << "enabled again";
}

// While the menu is open it has the keys: none fires, from the queue or
// handed to TranslateAcceleratorA; once it is closed they do again.
TEST_F(Accelerators, NoneFiresWhileTheMenuIsOpen) {
    MSG f3{child, WM_KEYDOWN, VK_F3, 1, 0, {0, 0}};
    int answered = -1;
    bool looked = false;
    static std::function<void()> inMenu;
    inMenu = [&] {
        if (looked || !InMenuMode()) return;
        looked = true;
        answered = TranslateAcceleratorA(top, table, &f3);
        seam::QueuePress('N', kCtrl);
        seam::QueuePress(VK_ESCAPE);
        seam::QueuePress(VK_ESCAPE);
    };
    UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) { inMenu(); });
    seam::QueuePress('F', kAlt);  // File opens
    ASSERT_TRUE(seam::PumpUntil([&] { return looked && !InMenuMode(); }, 2000)) << "the menu did not open and close";
    KillTimer(nullptr, timer);
    inMenu = nullptr;
    seam::PumpUntilIdle();
    EXPECT_EQ(answered, 0) << "F3 handed over inside the menu";
    EXPECT_TRUE(Commands().empty()) << "nothing fired while the menu was open";
    EXPECT_EQ(TranslateAcceleratorA(top, table, &f3), 1) << "once it is closed";
    EXPECT_EQ(Commands(), std::vector<WORD>{kFindNext});
}

// A table of one's own: characters match WM_CHAR (with ALT, WM_SYSCHAR), and
// a command of the window menu goes as WM_SYSCOMMAND.
TEST_F(Accelerators, CharactersAndWindowMenuCommands) {
    ACCEL own[] = {{0, 'q', 300}, {FALT, 'w', 301}, {FVIRTKEY | FCONTROL, 'W', SC_CLOSE}};
    HACCEL mine = CreateAcceleratorTableA(own, 3);
    seam::PumpThroughAccelerators(top, mine);
    rec::OnMessage() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_SYSCOMMAND) return 0;  // the window stays
        return std::nullopt;
    };
    seam::Press('Q');
    seam::Press('W', kAlt);
    seam::Press('W', kCtrl);
    EXPECT_EQ(Commands(), (std::vector<WORD>{300, 301}));
    EXPECT_EQ(rec::Count(child, WM_CHAR) + rec::Count(child, WM_SYSCHAR), 0u) << "the characters were taken";
    std::vector<rec::Call> sys = rec::Calls(top, WM_SYSCOMMAND);
    ASSERT_EQ(sys.size(), 1u);
    EXPECT_EQ(LOWORD(sys[0].wParam), SC_CLOSE);
    EXPECT_EQ(HIWORD(sys[0].wParam), 1);
    seam::PumpThroughAccelerators(nullptr, nullptr);
    DestroyAcceleratorTable(mine);
}

}  // namespace
