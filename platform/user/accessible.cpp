// The window manager's side of screen readers (host/accessible.h): every
// window, menu bar, menu and item, and every button a window draws itself, as
// a node. A node is worked out afresh from the live state whenever it is
// asked for; what changed is told by accessible_sync.cpp.
#include <platform/accessibility.h>
#include <platform/kernel.h>
#include <platform/user.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "host/accessible.h"
#include "kernel/codepage.h"
#include "user/controls/edit_access.h"
#include "user/controls/edit_view.h"
#include "user/menu.h"
#include "user/menupopup.h"
#include "user/wm.h"

namespace host::a11y {
namespace {

using wm::Window;

// A key carries one integer handle, and its kind says which sort: Window, MenuBar and Part keys
// hold a window, Menu and MenuItem keys hold a menu. Pick H or M by the kind, as the cast checks
// nothing.
HWND H(const Key& k) { return reinterpret_cast<HWND>(k.handle); }
HMENU M(const Key& k) { return reinterpret_cast<HMENU>(k.handle); }
// For an item the handle is the menu that holds it and index is its position there, from 0. The
// menu itself has index -1.
Key MenuKey(Kind kind, HMENU menu, int index = -1) { return Key{kind, reinterpret_cast<std::uintptr_t>(menu), index}; }

enum class Control { Edit, Button, Static, Own };

// Class names are compared without regard to case, and a window with no class counts as Own.
Control ControlOf(const Window* w) {
    const std::string& name = w->cls ? w->cls->name : std::string();
    if (lstrcmpiA(name.c_str(), "EDIT") == 0) return Control::Edit;
    if (lstrcmpiA(name.c_str(), "BUTTON") == 0) return Control::Button;
    if (lstrcmpiA(name.c_str(), "STATIC") == 0) return Control::Static;
    return Control::Own;
}

// Menus' pop-up windows and icons are not shown to screen readers: the items
// are, under the menu bar, and an icon says nothing.
Window* Shown(HWND hwnd) {
    Window* w = wm::Find(hwnd);
    if (!w || w->destroying || wm::IsPopupMenuWindow(hwnd)) return nullptr;
    if (ControlOf(w) == Control::Static && (w->style & SS_TYPEMASK) == SS_ICON) return nullptr;
    return w;
}

// "Save &As" reads "Save As"; "&&" is one &.
std::string WithoutMarks(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the mark and copies whatever follows it, so the second & of "&&" is kept as text.
        // A lone & at the very end has nothing to mark and stays.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Looks the menu up anew and checks the position, so a key kept after its menu or item went gives
// null. The pointer leads into the menu's own list: don't hold it across anything that may change
// the menu.
const wm::MenuItem* ItemOf(const Key& k) {
    wm::Menu* menu = wm::FindMenu(M(k));
    if (!menu || k.index < 0 || static_cast<std::size_t>(k.index) >= menu->items.size()) return nullptr;
    return &menu->items[static_cast<std::size_t>(k.index)];
}

// The top-level window whose bar holds the menu, directly or below.
Window* BarOwnerOf(HMENU menu, Key* holder = nullptr) {
    // Searches depth first for the item that opens target. holder is written just once, on the
    // hit, with the item directly above target; when the menu is itself a bar the search isn't run
    // and holder keeps what it had.
    std::function<bool(HMENU, HMENU)> reaches = [&](HMENU from, HMENU target) {
        wm::Menu* m = wm::FindMenu(from);
        if (!m) return false;
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            HMENU popup = m->items[i].popup;
            if (!popup) continue;
            if (popup == target) {
                if (holder) *holder = MenuKey(Kind::MenuItem, from, static_cast<int>(i));
                return true;
            }
            if (reaches(popup, target)) return true;
        }
        return false;
    };
    for (Window* w : wm::TopLevels())
        if (w->menu && !w->destroying && (w->menu == menu || reaches(w->menu, menu))) return w;
    return nullptr;
}

// What menu mode marks, as a node.
std::optional<Key> MarkedItem() {
    HWND owner;
    HMENU menu;
    int position;
    // Menu mode can be on with no menu marked; that counts as no marked item.
    if (!wm::MenuModeMark(&owner, &menu, &position) || !menu) return std::nullopt;
    return MenuKey(Kind::MenuItem, menu, position);
}

// A menu counts as open when its first item has a rectangle on the screen; the rectangle itself is
// dropped.
bool IsOpen(HMENU menu) {
    RECT r;
    return wm::OpenMenuItemRect(menu, 0, &r);
}

RECT MenuBarOnScreen(Window* w) {
    // The bar lies directly above the client area and is as wide: with the client's top at 120 and
    // a bar 20 high, it spans 100 to 120.
    RECT client = wm::ClientOnScreen(w);
    return RECT{client.left, client.top - wm::MenuBarHeight(w), client.right, client.top};
}

// Item rectangles of the bar come in window coordinates.
RECT TitleOnScreen(Window* w, int index) {
    std::vector<RECT> rects = wm::MenuBarItemRects(w);
    if (index < 0 || static_cast<std::size_t>(index) >= rects.size()) return RECT{};
    RECT client = wm::ClientOnScreen(w), r = rects[static_cast<std::size_t>(index)];
    // The client's screen position less its position within the window is the window's own corner.
    // With the client at 108 on screen and 8 in the window, the corner is at 100, and a title at
    // 10 moves to 110.
    OffsetRect(&r, client.left - w->client.left, client.top - w->client.top);
    return r;
}

// The window answers for its own parts, and a zero answer means there is no such part. A negative
// index is never sent, and part is cleared before either outcome.
bool PartOf(HWND hwnd, int index, ACCPART* part) {
    *part = ACCPART{};
    return index >= 0 && SendMessageA(hwnd, WM_GETACCPART, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(part));
}

// The name of a command as the top-level window's menu has it.
std::string CommandName(Window* top, UINT id) {
    // Goes through the items in order, into each popup as it comes. An empty result from a popup
    // means "not there", so the search moves on to the next item. The shortcut is split off before
    // the marks are taken out.
    std::function<std::string(HMENU)> find = [&](HMENU menu) -> std::string {
        wm::Menu* m = wm::FindMenu(menu);
        if (!m) return {};
        for (const wm::MenuItem& item : m->items) {
            if (item.popup) {
                if (std::string name = find(item.popup); !name.empty()) return name;
            } else if (item.id == id && !(item.flags & MF_SEPARATOR)) {
                return WithoutMarks(wm::SplitItemText(item.text).label);
            }
        }
        return {};
    };
    return top && top->menu ? find(top->menu) : std::string();
}

// ---------------------------------------------------------------- windows

Role TopLevelRole(Window* w) {
    // The window is asked first, so an alert is one whatever its style. Otherwise an owned window
    // with neither a minimize nor a maximize box is a dialog, and the rest are frames.
    if (SendMessageA(w->handle, WM_GETACCROLE, 0, 0) == ACCROLE_ALERT) return Role::Alert;
    bool dialog = w->owner && !(w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    return dialog ? Role::Dialog : Role::Frame;
}

// The standard controls get their role from class and style alone; other windows are asked with
// WM_GETACCROLE, and an answer not listed here makes a plain pane.
Role ChildRole(Window* w) {
    switch (ControlOf(w)) {
    case Control::Edit: return Role::Text;
    case Control::Static: return Role::Label;
    case Control::Button:
        switch (w->style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX: return Role::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return Role::RadioButton;
        case BS_GROUPBOX: return Role::Group;
        default: return Role::PushButton;
        }
    case Control::Own: break;
    }
    switch (SendMessageA(w->handle, WM_GETACCROLE, 0, 0)) {
    case ACCROLE_TOOLBAR: return Role::ToolBar;
    case ACCROLE_STATUSBAR: return Role::StatusBar;
    default: return Role::Pane;
    }
}

Node DescribeWindow(Window* w) {
    Node n;
    bool top = w->IsTopLevel();
    n.role = top ? TopLevelRole(w) : ChildRole(w);
    // The roles whose text uses & to mark a letter. A label with SS_NOPREFIX shows its & as
    // written, so its text must not be stripped.
    bool marks = n.role == Role::PushButton || n.role == Role::CheckBox || n.role == Role::RadioButton ||
                 n.role == Role::Group || (n.role == Role::Label && !(w->style & SS_NOPREFIX));
    // An edit's text is its content, which ReadText hands out, so it gets no name here.
    if (n.role != Role::Text) n.name = marks ? WithoutMarks(w->text) : w->text;
    if (marks) n.mnemonic = wm::MnemonicOf(w->text);
    GetWindowRect(w->handle, &n.rect);
    if (!wm::ReallyVisible(w)) n.state |= Invisible;
    if (w->style & WS_DISABLED) n.state |= Disabled;
    if (GetFocus() == w->handle) n.state |= Focused;
    if (top && GetActiveWindow() == w->handle) n.state |= Active;
    // There is no modal flag to read: an owned dialog or alert whose owner is disabled is taken as
    // modal.
    if (top && (n.role == Role::Dialog || n.role == Role::Alert) && w->owner && !IsWindowEnabled(w->owner))
        n.state |= Modal;
    switch (n.role) {
    case Role::Text:
        n.state |= Focusable;
        if (w->style & ES_MULTILINE) n.state |= MultiLine;
        if (const edit::View* v = edit::ViewOf(w->handle); v && v->readOnly) n.state |= ReadOnly;
        break;
    case Role::CheckBox:
    case Role::RadioButton:
        n.state |= Focusable | Checkable;
        if (SendMessageA(w->handle, BM_GETCHECK, 0, 0) == BST_CHECKED) n.state |= Checked;
        break;
    case Role::PushButton:
        n.state |= Focusable;
        if ((w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) n.state |= DefaultButton;
        break;
    default:
        // Top-level windows are focusable whatever their style; other windows here need
        // WS_TABSTOP.
        if (top || (w->style & WS_TABSTOP)) n.state |= Focusable;
        break;
    }
    return n;
}

std::vector<Key> WindowChildren(Window* w) {
    std::vector<Key> keys;
    if (w->IsTopLevel() && w->menu && wm::FindMenu(w->menu)) keys.push_back(Key{Kind::MenuBar, reinterpret_cast<std::uintptr_t>(w->handle), -1});
    // Reading order: top to bottom, then left to right.
    std::vector<std::pair<RECT, HWND>> children;
    for (Window* c : w->children) {
        // Hidden children are left out of the list, yet Exists and Describe still accept their
        // keys, since Shown does not look at visibility.
        if (!c->Visible() || !Shown(c->handle)) continue;
        RECT r;
        GetWindowRect(c->handle, &r);
        children.emplace_back(r, c->handle);
    }
    // Tops are compared to the pixel: corners (left, top) of (50, 10), (5, 10) and (0, 11) come
    // out as (5, 10), (50, 10), (0, 11). Being stable, the sort keeps children with the same
    // corner in the order the window holds them.
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
        return a.first.top != b.first.top ? a.first.top < b.first.top : a.first.left < b.first.left;
    });
    for (const auto& [r, hwnd] : children) keys.push_back(WindowKey(hwnd));
    if (ChildRole(w) == Role::ToolBar) {
        ACCPART part;
        // Parts are numbered from 0 without gaps, so the first refusal ends the list. The limit of
        // 256 stops the loop for a window that says yes to every index.
        for (int i = 0; i < 256 && PartOf(w->handle, i, &part); ++i) keys.push_back(Key{Kind::Part, reinterpret_cast<std::uintptr_t>(w->handle), i});
    }
    return keys;
}

// ---------------------------------------------------------------- menus and parts

Node DescribeItem(const Key& k) {
    Node n;
    const wm::MenuItem* item = ItemOf(k);
    if (!item) return n;
    n.role = item->flags & MF_SEPARATOR ? Role::Separator : Role::MenuItem;
    // The label is the name; the shortcut beside it is a key binding.
    wm::ItemText text = wm::SplitItemText(item->text);
    n.name = WithoutMarks(text.label);
    n.mnemonic = wm::MnemonicOf(text.label);
    n.shortcut = text.shortcut;
    if (item->flags & (MF_GRAYED | MF_DISABLED)) n.state |= Disabled;
    // An unticked item gets neither state: Checkable is told only together with the tick.
    if (item->flags & MF_CHECKED) n.state |= Checkable | Checked;
    if (item->popup) n.state |= HasPopup;
    if (n.role == Role::MenuItem) n.state |= Focusable;
    // With nothing marked the optional is empty and equals no key.
    if (MarkedItem() == k) n.state |= Focused;
    Window* top = BarOwnerOf(M(k));
    // A title on the bar is placed by the bar's layout, open or not. An item further down has a
    // place only while its popup is open, and is Invisible otherwise.
    if (top && top->menu == M(k)) {
        n.rect = TitleOnScreen(top, k.index);
    } else if (!wm::OpenMenuItemRect(M(k), k.index, &n.rect)) {
        n.state |= Invisible;
    }
    return n;
}

Node DescribeMenu(const Key& k) {
    Node n;
    n.role = Role::Menu;
    Key holder;
    // A menu has no text of its own, so it takes the name of the item that opens it. A menu that
    // no bar holds stays nameless.
    if (BarOwnerOf(M(k), &holder)) n.name = DescribeItem(holder).name;
    if (!IsOpen(M(k))) {
        n.state |= Invisible;
        return n;
    }
    // Open: where its items are.
    wm::Menu* menu = wm::FindMenu(M(k));
    for (std::size_t i = 0; menu && i < menu->items.size(); ++i) {
        RECT item;
        // UnionRect leaves empty rectangles out, so an item without extent does not stretch the
        // result.
        if (wm::OpenMenuItemRect(M(k), static_cast<int>(i), &item)) UnionRect(&n.rect, &n.rect, &item);
    }
    return n;
}

Node DescribePart(const Key& k) {
    Node n;
    ACCPART part;
    Window* w = wm::Find(H(k));
    if (!w || !PartOf(H(k), k.index, &part)) return n;
    n.role = Role::PushButton;
    // A part brings only a command id; its name is the label of the menu item with the same
    // command, and stays empty when the menu has none.
    n.name = CommandName(wm::TopLevelOf(w), part.idCommand);
    RECT client = wm::ClientOnScreen(w);
    n.rect = part.rcPart;
    // The window gives the part's rectangle relative to its client area.
    OffsetRect(&n.rect, client.left, client.top);
    if (!wm::ReallyVisible(w)) n.state |= Invisible;
    return n;
}

}  // namespace

// ---------------------------------------------------------------- the node functions

bool Exists(const Key& k) {
    // Describe and Children pass through here first, which is why they use what wm::Find returns
    // without a null test. A new kind must keep that true.
    switch (k.kind) {
    case Kind::Window: return Shown(H(k)) != nullptr;
    case Kind::MenuBar: {
        Window* w = Shown(H(k));
        return w && w->IsTopLevel() && wm::FindMenu(w->menu);
    }
    case Kind::Menu: return wm::FindMenu(M(k)) != nullptr;
    case Kind::MenuItem: return ItemOf(k) != nullptr;
    case Kind::Part: {
        ACCPART part;
        return Shown(H(k)) && PartOf(H(k), k.index, &part);
    }
    }
    return false;
}

Node Describe(const Key& k) {
    if (!Exists(k)) return Node{};
    switch (k.kind) {
    case Kind::Window: return DescribeWindow(wm::Find(H(k)));
    case Kind::MenuBar: {
        Node n;
        n.role = Role::MenuBar;
        n.rect = MenuBarOnScreen(wm::Find(H(k)));
        return n;
    }
    case Kind::Menu: return DescribeMenu(k);
    case Kind::MenuItem: return DescribeItem(k);
    case Kind::Part: return DescribePart(k);
    }
    return Node{};
}

std::vector<Key> Children(const Key& k) {
    if (!Exists(k)) return {};
    switch (k.kind) {
    case Kind::Window: return WindowChildren(wm::Find(H(k)));
    case Kind::MenuBar:
    case Kind::Menu: {
        // A bar's key holds its window, so the menu is fetched from there; from then on a bar and
        // a popup list their items alike.
        HMENU menu = k.kind == Kind::MenuBar ? wm::Find(H(k))->menu : M(k);
        std::vector<Key> keys;
        wm::Menu* m = wm::FindMenu(menu);
        for (std::size_t i = 0; m && i < m->items.size(); ++i) keys.push_back(MenuKey(Kind::MenuItem, menu, static_cast<int>(i)));
        return keys;
    }
    case Kind::MenuItem: {
        const wm::MenuItem* item = ItemOf(k);
        if (item && item->popup) return {MenuKey(Kind::Menu, item->popup)};
        return {};
    }
    case Kind::Part: return {};
    }
    return {};
}

std::optional<Key> Parent(const Key& k) {
    // Must mirror Children. An item in a popup leads to its Menu, then to the title that opens it,
    // then to the MenuBar, then to the window.
    switch (k.kind) {
    case Kind::Window: {
        Window* w = wm::Find(H(k));
        if (!w || w->IsTopLevel()) return std::nullopt;
        return WindowKey(w->parent->handle);
    }
    case Kind::MenuBar:
    case Kind::Part: return WindowKey(H(k));
    case Kind::MenuItem: {
        Window* top = BarOwnerOf(M(k));
        if (top && top->menu == M(k)) return Key{Kind::MenuBar, reinterpret_cast<std::uintptr_t>(top->handle), -1};
        return MenuKey(Kind::Menu, M(k));
    }
    case Kind::Menu: {
        Key holder;
        if (BarOwnerOf(M(k), &holder)) return holder;
        // A context menu stands under the window it was opened for.
        HWND owner;
        HMENU marked;
        int position;
        // Any menu that no bar reaches gets this owner while menu mode is on; outside it the menu
        // has no parent.
        if (wm::MenuModeMark(&owner, &marked, &position)) return WindowKey(owner);
        return std::nullopt;
    }
    }
    return std::nullopt;
}

HWND TopLevelOf(const Key& k) {
    // Climbs until a window without a parent. The result is null when the chain ends elsewhere, as
    // for a loose menu outside menu mode.
    for (std::optional<Key> at = k; at; at = Parent(*at))
        if (at->kind == Kind::Window && !Parent(*at)) return H(*at);
    return nullptr;
}

bool Press(const Key& k) {
    Node n = Describe(k);
    // Describe gives a blank node for a key that is gone, which does not read as disabled, so
    // existence is tested separately.
    if (!Exists(k) || (n.state & Disabled)) return false;
    switch (k.kind) {
    case Kind::Window:
        if (n.role != Role::PushButton && n.role != Role::CheckBox && n.role != Role::RadioButton) return false;
        // Posted, not sent, here and below: a click may open a modal dialog, and a sent message
        // would not return until it closed. True therefore means queued, not done.
        return PostMessageA(H(k), BM_CLICK, 0, 0) != FALSE;
    case Kind::Part: {
        ACCPART part;
        PartOf(H(k), k.index, &part);
        // Sent to the parent in the form a control's own click takes: the id and code 0 in wParam,
        // the control's window in lParam.
        return PostMessageA(GetParent(H(k)), WM_COMMAND, MAKEWPARAM(part.idCommand, 0), reinterpret_cast<LPARAM>(H(k))) != FALSE;
    }
    case Kind::Menu: {
        std::optional<Key> holder = Parent(k);
        // Pressing a menu presses the item that opens it. A context menu has a window above it, or
        // nothing, so it can't be pressed.
        return holder && holder->kind == Kind::MenuItem && Press(*holder);
    }
    case Kind::MenuItem: {
        const wm::MenuItem* item = ItemOf(k);
        Window* top = BarOwnerOf(M(k));
        // Commands are posted to the bar's window, so an item of a menu that no bar holds is
        // refused.
        if (!item || !top || (item->flags & MF_SEPARATOR)) return false;
        // A title opens its menu as its letter would; an item is chosen.
        if (item->popup) return PostMessageA(top->handle, WM_SYSCOMMAND, SC_KEYMENU, n.mnemonic) != FALSE;
        return PostMessageA(top->handle, WM_COMMAND, item->id, 0) != FALSE;
    }
    case Kind::MenuBar: return false;
    }
    return false;
}

bool ReadText(const Key& k, TextState* state) {
    const edit::View* v = k.kind == Kind::Window && Shown(H(k)) ? edit::ViewOf(H(k)) : nullptr;
    if (!v) return false;
    state->text = v->doc.Text();
    state->anchor = v->anchor;
    state->caret = v->caret;
    return true;
}

void SetSelection(const Key& k, std::size_t anchor, std::size_t caret) {
    // The text read is dropped; the call serves to check that the key is a shown edit.
    TextState t;
    if (ReadText(k, &t)) SendMessageA(H(k), EM_SETSEL, anchor, static_cast<LPARAM>(caret));
}

void ReplaceText(const Key& k, std::size_t from, std::size_t to, std::string_view text) {
    TextState t;
    if (!ReadText(k, &t) || edit::ViewOf(H(k))->readOnly) return;
    // The view need not end in a zero byte, which EM_REPLACESEL relies on.
    std::string copy(text);
    if (edit::ViewOf(H(k))->legacy) copy = kernel::AnsiToLegacy(copy);  // as typed text goes into a legacy text
    // The replacement goes through the selection, so the user's own selection is lost. With from
    // equal to to, the text is inserted there. TRUE below lets the edit undo it.
    SendMessageA(H(k), EM_SETSEL, from, static_cast<LPARAM>(to));
    SendMessageA(H(k), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(copy.c_str()));
}

// As the view lays the rows out: rows of lineHeight from topRow, the text
// kMargin in and scrolled sideways by scrollX.
RECT CharacterRect(const Key& k, std::size_t byteOffset) {
    const edit::View* v = k.kind == Kind::Window && Shown(H(k)) ? edit::ViewOf(H(k)) : nullptr;
    if (!v || byteOffset > v->doc.Length()) return RECT{};
    // An offset inside a character moves to a character boundary. The end of the text is allowed,
    // where at and next are equal.
    std::size_t at = v->doc.Snap(byteOffset), next = at < v->doc.Length() ? v->doc.Next(at) : at;
    int row = edit::RowOf(*v, at);
    int x = edit::kMargin - v->scrollX + edit::XInRow(*v, row, at), y = (row - v->topRow) * v->lineHeight;
    // At the end of the text, or for a character without width, the rectangle is still one pixel
    // wide, so it is never empty sideways.
    int width = next > at ? edit::TextWidth(*v, at, next) : 1;
    RECT r{x, y, x + std::max(width, 1), y + v->lineHeight};
    RECT client = wm::ClientOnScreen(wm::Find(H(k)));
    OffsetRect(&r, client.left, client.top);
    return r;
}

std::optional<std::size_t> OffsetAtPoint(const Key& k, POINT screen) {
    const edit::View* v = k.kind == Kind::Window && Shown(H(k)) ? edit::ViewOf(H(k)) : nullptr;
    if (!v) return std::nullopt;
    RECT client = wm::ClientOnScreen(wm::Find(H(k)));
    // A point outside the client area has no offset, rather than that of the nearest character.
    if (!PtInRect(&client, screen)) return std::nullopt;
    return edit::OffsetAtPoint(*v, POINT{screen.x - client.left, screen.y - client.top});
}

std::optional<Key> FocusNode() {
    // The marked item comes first because the keyboard focus stays with a window while a menu is
    // in use. A focused window that is not shown to screen readers gives way to the active one.
    if (std::optional<Key> item = MarkedItem()) return item;
    if (HWND focus = GetFocus(); focus && Shown(focus)) return WindowKey(focus);
    if (HWND active = GetActiveWindow(); active && Shown(active)) return WindowKey(active);
    return std::nullopt;
}

}  // namespace host::a11y
