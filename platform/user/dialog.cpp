// The dialog manager. IsDialogMessageA takes every message of a dialog and the
// windows inside it: the keys of the keyboard interface (Tab, the arrows,
// Enter, Escape, mnemonics) it acts on itself unless the control they are
// aimed at keeps them (WM_GETDLGCODE), and the rest it dispatches. Afterwards
// the default-looking push button follows the focus: the focused push button,
// else the dialog's own default. Start at IsDialogMessageA at the bottom.
#include "user/dialog.h"

#include <platform/kernel.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "user/controls/look.h"

namespace wm {
namespace {

enum class Direction { Forward, Backward };

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

LRESULT DlgCode(HWND hwnd, const MSG* msg = nullptr) {
    return SendMessageA(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

bool IsPushButton(HWND hwnd) { return (DlgCode(hwnd) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

bool CanTakeFocus(HWND hwnd) { return (StyleOf(hwnd) & WS_VISIBLE) && !(StyleOf(hwnd) & WS_DISABLED); }

// The child of the dialog that is hwnd or holds it; null when there is none.
HWND ControlOf(HWND dialog, HWND hwnd) {
    while (hwnd && GetAncestor(hwnd, GA_PARENT) != dialog) hwnd = GetAncestor(hwnd, GA_PARENT);
    return hwnd;
}

// The controls after from, in the direction, wrapping round; from comes last.
// With from not among them, every control from the first in that direction.
std::vector<HWND> RoundFrom(std::vector<HWND> order, HWND from, Direction direction) {
    if (direction == Direction::Backward) std::reverse(order.begin(), order.end());
    auto at = std::find(order.begin(), order.end(), from);
    if (at != order.end()) std::rotate(order.begin(), at + 1, order.end());
    return order;
}

HWND NextTabStop(HWND dialog, HWND from, Direction direction) {
    for (HWND h : RoundFrom(DialogOrder(dialog), from, direction))
        if ((StyleOf(h) & WS_TABSTOP) && CanTakeFocus(h)) return h;
    return nullptr;
}

// The keyboard enters a group of radio buttons at the checked one.
HWND CheckedRadioOf(HWND control) {
    if (!(DlgCode(control) & DLGC_RADIOBUTTON)) return control;
    for (HWND h : GroupOf(control))
        if (CanTakeFocus(h) && (DlgCode(h) & DLGC_RADIOBUTTON) && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return h;
    return control;
}

// Moves the focus as the keyboard does: an edit control's text is selected whole.
void FocusControl(HWND control) {
    SetFocus(control);
    if (DlgCode(control) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
}

// ---------------------------------------------------------------- keys

// Shift turns Tab round.
void Tab(HWND dialog, HWND control, Direction) {
    Direction direction = GetKeyState(VK_SHIFT) < 0 ? Direction::Backward : Direction::Forward;
    if (HWND next = NextTabStop(dialog, control, direction)) FocusControl(CheckedRadioOf(next));
}

// The arrows go round the group; an auto radio button reached is checked.
void Arrow(HWND, HWND control, Direction direction) {
    if (!control) return;
    for (HWND h : RoundFrom(GroupOf(control), control, direction)) {
        if (h == control) return;
        if (!CanTakeFocus(h) || (DlgCode(h) & DLGC_STATIC)) continue;
        FocusControl(h);
        if ((DlgCode(h) & DLGC_RADIOBUTTON) && (StyleOf(h) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageA(h, BM_CLICK, 0, 0);
        return;
    }
}

HWND DefaultPushButton(HWND dialog) {
    for (HWND h : DialogOrder(dialog))
        if (DlgCode(h) & DLGC_DEFPUSHBUTTON) return h;
    return nullptr;
}

// What Enter presses: the focused push button, else the one the dialog names
// (DM_GETDEFID), else the default push button, else IDOK.
int DefaultId(HWND dialog, HWND control) {
    if (control && IsPushButton(control)) return GetDlgCtrlID(control);
    LRESULT named = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(named) == DC_HASDEFID) return LOWORD(named);
    if (HWND button = DefaultPushButton(dialog)) return GetDlgCtrlID(button);
    return IDOK;
}

// Sends the dialog the command of a button; a disabled button only beeps.
void Command(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void Enter(HWND dialog, HWND control, Direction) { Command(dialog, DefaultId(dialog, control)); }
void Escape(HWND dialog, HWND, Direction) { Command(dialog, IDCANCEL); }

// The keys of the keyboard interface: the key, the WM_GETDLGCODE bit with
// which a control keeps it for itself (DLGC_WANTALLKEYS keeps them all), the
// action and its direction.
struct KeyRow {
    int key;
    LRESULT keptBy;
    void (*act)(HWND dialog, HWND control, Direction direction);
    Direction direction;
};
constexpr KeyRow kKeys[] = {
    {VK_TAB,    DLGC_WANTTAB,    Tab,    Direction::Forward},
    {VK_LEFT,   DLGC_WANTARROWS, Arrow,  Direction::Backward},
    {VK_UP,     DLGC_WANTARROWS, Arrow,  Direction::Backward},
    {VK_RIGHT,  DLGC_WANTARROWS, Arrow,  Direction::Forward},
    {VK_DOWN,   DLGC_WANTARROWS, Arrow,  Direction::Forward},
    {VK_RETURN, 0,               Enter,  Direction::Forward},
    {VK_ESCAPE, 0,               Escape, Direction::Forward},
};

bool OnKeyDown(HWND dialog, const MSG* msg) {
    for (const KeyRow& row : kKeys) {
        if (static_cast<WPARAM>(row.key) != msg->wParam) continue;
        if (DlgCode(msg->hwnd, msg) & (DLGC_WANTALLKEYS | row.keptBy)) return false;
        row.act(dialog, ControlOf(dialog, msg->hwnd), row.direction);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- mnemonics

// The code page's lower case of a letter, for comparing mnemonics.
unsigned char Fold(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
    }
}

// The character after the first lone '&'; 0 for none.
unsigned char MnemonicOf(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return static_cast<unsigned char>(text[i + 1]);
        ++i;
    }
    return 0;
}

// Labels and buttons have mnemonics; an edit's text is no label.
bool HasMnemonic(HWND hwnd) {
    if (!(DlgCode(hwnd) & (DLGC_STATIC | DLGC_BUTTON))) return false;
    char cls[16];
    GetClassNameA(hwnd, cls, sizeof cls);
    bool isStatic = lstrcmpiA(cls, "STATIC") == 0;
    return !isStatic || (!(StyleOf(hwnd) & SS_NOPREFIX) && (StyleOf(hwnd) & SS_TYPEMASK) != SS_ICON);
}

HWND FindMnemonic(HWND dialog, HWND from, unsigned char ch) {
    for (HWND h : RoundFrom(DialogOrder(dialog), from, Direction::Forward)) {
        if (!CanTakeFocus(h) || !HasMnemonic(h)) continue;
        unsigned char m = MnemonicOf(controls::TextOf(h));
        if (m && Fold(m) == Fold(ch)) return h;
    }
    return nullptr;
}

// A label (or a group box) hands the focus on to the control after it; a
// button is clicked.
void Activate(HWND dialog, HWND control) {
    if (DlgCode(control) & DLGC_STATIC) {
        if (HWND next = NextTabStop(dialog, control, Direction::Forward)) FocusControl(CheckedRadioOf(next));
        return;
    }
    SendMessageA(control, BM_CLICK, 0, 0);
}

enum class Typed { Plain, WithAlt };

// A plain letter is a mnemonic only where the focus control takes no characters.
bool OnChar(HWND dialog, const MSG* msg, Typed typed) {
    if (typed == Typed::Plain && (DlgCode(msg->hwnd, msg) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))) return false;
    HWND target = FindMnemonic(dialog, ControlOf(dialog, msg->hwnd), static_cast<unsigned char>(msg->wParam));
    if (!target) return false;
    Activate(dialog, target);
    return true;
}

bool TakeKey(HWND dialog, const MSG* msg) {
    switch (msg->message) {
    case WM_KEYDOWN: return OnKeyDown(dialog, msg);
    case WM_CHAR: return OnChar(dialog, msg, Typed::Plain);
    case WM_SYSCHAR: return OnChar(dialog, msg, Typed::WithAlt);
    default: return false;
    }
}

// ---------------------------------------------------------------- the default look

// What the dialog manager remembers of a dialog between messages.
struct Memory {
    HWND lastFocus = nullptr;
    bool seen = false;
    int homeId = 0;  // the push button that was the default when first seen
};

std::unordered_map<HWND, Memory>& Memories() {
    static auto* memories = new std::unordered_map<HWND, Memory>;
    return *memories;
}

Memory& Remember(HWND dialog) {
    auto& all = Memories();
    auto it = all.find(dialog);
    if (it != all.end()) return it->second;
    std::erase_if(all, [](const auto& entry) { return !IsWindow(entry.first); });
    Memory& m = all[dialog];
    if (HWND button = DefaultPushButton(dialog)) m.homeId = GetDlgCtrlID(button);
    return m;
}

// The push button that looks like the default while the focus is elsewhere.
HWND HomeDefault(HWND dialog, const Memory& m) {
    LRESULT named = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    return GetDlgItem(dialog, HIWORD(named) == DC_HASDEFID ? LOWORD(named) : m.homeId);
}

void ShowDefault(HWND dialog, HWND target) {
    for (HWND h : DialogOrder(dialog)) {
        LRESULT code = DlgCode(h);
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
        bool want = h == target;
        if (want == ((code & DLGC_DEFPUSHBUTTON) != 0)) continue;
        DWORD kept = StyleOf(h) & 0xFFFF & ~static_cast<DWORD>(BS_TYPEMASK);
        SendMessageA(h, BM_SETSTYLE, kept | (want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), TRUE);
    }
}

void FollowFocus(HWND dialog) {
    Memory& m = Remember(dialog);
    HWND focus = GetFocus();
    if (m.seen && focus == m.lastFocus) return;
    m.seen = true;
    m.lastFocus = focus;
    if (focus != dialog && !IsChild(dialog, focus)) return;  // elsewhere: the look stays
    HWND control = ControlOf(dialog, focus);
    ShowDefault(dialog, control && IsPushButton(control) ? control : HomeDefault(dialog, m));
}

}  // namespace

std::vector<HWND> DialogOrder(HWND parent) {
    std::vector<HWND> order;
    HWND top = GetWindow(parent, GW_CHILD);
    for (HWND h = top ? GetWindow(top, GW_HWNDLAST) : nullptr; h; h = GetWindow(h, GW_HWNDPREV)) order.push_back(h);
    return order;
}

std::vector<HWND> GroupOf(HWND control) {
    HWND parent = GetAncestor(control, GA_PARENT);
    std::vector<HWND> order = parent ? DialogOrder(parent) : std::vector<HWND>{};
    auto at = std::find(order.begin(), order.end(), control);
    if (at == order.end()) return {control};
    auto first = at;
    while (first != order.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
    auto last = at + 1;
    while (last != order.end() && !(StyleOf(*last) & WS_GROUP)) ++last;
    return std::vector<HWND>(first, last);
}

}  // namespace wm

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!dialog || !msg || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (!wm::TakeKey(dialog, msg)) {
        TranslateMessage(msg);
        DispatchMessageA(msg);
    }
    if (IsWindow(dialog)) wm::FollowFocus(dialog);
    return TRUE;
}
