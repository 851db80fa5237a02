// The input menu mode takes: the pointer, captured by the owner, by screen
// point (the bar's titles and the popup's items), and the keys that keep
// coming to the focus window. Start at TakeInput.
#include <platform/user.h>

#include <string>
#include <vector>

#include "user/menumode.h"
#include "user/wm.h"

namespace wm::menumode {
namespace {

// The item under the pointer that may be marked: separators may not.
int MarkableAt(const PopupView& view, POINT p) {
    int i = PopupItemAt(view, p);
    const MenuItem* item = ItemOf(view.menu, i);
    return item && !IsSeparator(*item) ? i : -1;
}

// ---------------------------------------------------------------- the pointer

void OnPointerMove(MenuMode& m, POINT p) {
    if (p.x == m.pointer.x && p.y == m.pointer.y) return;
    m.pointer = p;
    if (m.popup && PopupContains(*m.popup, p)) {
        SetHotItem(*m.popup, MarkableAt(*m.popup, p));
        return;
    }
    int title = TitleAt(m, p);
    if (title >= 0 && title != m.title) {
        // With a popup open, hovering another title opens that one instead.
        if (m.popup || m.buttonDown) OpenTitle(m, title, Select::None);
        else MarkTitle(m, title);
    } else if (title < 0 && m.popup) {
        SetHotItem(*m.popup, -1);
    }
}

void OnPress(MenuMode& m, POINT p) {
    m.pointer = p;
    if (m.popup && PopupContains(*m.popup, p)) {
        m.buttonDown = true;
        SetHotItem(*m.popup, MarkableAt(*m.popup, p));
        return;
    }
    int title = TitleAt(m, p);
    // Outside the menus, or on the open title again: the menu closes, and the
    // loop lasts until the release so the click goes nowhere else.
    if (title < 0 || (title == m.title && m.popup)) {
        ClosePopupView(m.popup);
        MarkTitle(m, -1);
        m.dismissed = true;
        return;
    }
    m.buttonDown = true;
    OpenTitle(m, title, Select::None);
}

// A release on an item chooses it; one on the title that just opened keeps
// its popup open for a later click.
void OnRelease(MenuMode& m, POINT p) {
    if (m.dismissed) return End(m);
    if (!m.buttonDown) return;
    m.buttonDown = false;
    if (m.popup && PopupContains(*m.popup, p)) {
        if (const MenuItem* item = ItemOf(m.popup->menu, PopupItemAt(*m.popup, p))) Choose(m, *item);
        return;
    }
    int title = TitleAt(m, p);
    const MenuItem* item = ItemOf(m.bar, title);
    if (item && title == m.title && !(item->flags & MF_POPUP)) Choose(m, *item);
}

bool IsPointerMessage(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}

enum class PointerAct { Move, Press, Release, None };

PointerAct ActOf(UINT msg) {
    if (msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE) return PointerAct::Move;
    UINT first = msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONDBLCLK       ? WM_LBUTTONDOWN
                 : msg >= WM_NCLBUTTONDOWN && msg <= WM_NCMBUTTONDBLCLK ? WM_NCLBUTTONDOWN
                                                                        : 0;
    if (!first) return PointerAct::None;  // the wheel
    // Each button has down, up and double click in a row.
    return (msg - first) % 3 == 1 ? PointerAct::Release : PointerAct::Press;
}

void OnPointer(MenuMode& m, const MSG& msg) {
    PointerAct act = ActOf(msg.message);
    if (m.dismissed && act != PointerAct::Release) return;
    switch (act) {
    case PointerAct::Move: return OnPointerMove(m, msg.pt);
    case PointerAct::Press: return OnPress(m, msg.pt);
    case PointerAct::Release: return OnRelease(m, msg.pt);
    case PointerAct::None: return;
    }
}

// ---------------------------------------------------------------- the keyboard

void OnEscape(MenuMode& m) {
    // A popup of the bar closes first and leaves its title marked.
    if (m.popup && m.bar) ClosePopup(m);
    else End(m);
}

void MoveTitle(MenuMode& m, int step) {
    Menu* bar = m.bar ? FindMenu(m.bar) : nullptr;
    if (!bar || bar->items.empty()) return;
    int n = static_cast<int>(bar->items.size());
    int title = ((m.title + step) % n + n) % n;
    if (m.popup) OpenTitle(m, title, Select::First);
    else MarkTitle(m, title);
}

void MoveItem(MenuMode& m, int step) {
    if (!m.popup) {
        if (ItemOf(m.bar, m.title)) OpenTitle(m, m.title, step > 0 ? Select::First : Select::Last);
        return;
    }
    Menu* menu = FindMenu(m.popup->menu);
    if (!menu) return;
    int hot = m.popup->hot;
    int from = hot >= 0 ? hot : step > 0 ? -1 : static_cast<int>(menu->items.size());
    SetHotItem(*m.popup, NextItem(*menu, from, step));
}

void OnEnter(MenuMode& m) {
    if (!m.popup) return ActivateTitle(m, m.title);
    if (const MenuItem* item = ItemOf(m.popup->menu, m.popup->hot)) Choose(m, *item);
}

// A letter chooses the item it is the mnemonic of; when several share it,
// each press marks the next of them. At the bar it opens the title.
void OnMnemonic(MenuMode& m, char letter) {
    letter = Lower(letter);
    HMENU handle = m.popup ? m.popup->menu : m.bar;
    Menu* menu = FindMenu(handle);
    if (!menu) return;
    std::vector<int> matches;
    for (std::size_t i = 0; i < menu->items.size(); ++i)
        if (!IsSeparator(menu->items[i]) && ItemMnemonic(menu->items[i].text) == letter)
            matches.push_back(static_cast<int>(i));
    if (matches.empty()) {
        MessageBeep(0);
        return;
    }
    if (!m.popup) return ActivateTitle(m, matches.front());
    if (matches.size() == 1) {
        SetHotItem(*m.popup, matches.front());
        return Choose(m, menu->items[static_cast<std::size_t>(matches.front())]);
    }
    int next = matches.front();
    for (int i : matches)
        if (i > m.popup->hot) {
            next = i;
            break;
        }
    SetHotItem(*m.popup, next);
}

char LetterOf(int vk) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<char>(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9') return static_cast<char>(vk);
    return 0;
}

void OnKeyDown(MenuMode& m, const MSG& msg) {
    int vk = static_cast<int>(msg.wParam);
    std::string text = TakeKeyText(msg);
    if (m.dismissed) return End(m);
    if (vk == VK_MENU || vk == VK_F10) {
        if (!((msg.lParam >> 30) & 1)) m.menuKey = vk;  // a repeat is not a new press
        return;
    }
    m.menuKey = 0;
    switch (vk) {
    case VK_ESCAPE: return OnEscape(m);
    case VK_LEFT: return MoveTitle(m, -1);
    case VK_RIGHT: return MoveTitle(m, 1);
    case VK_UP: return MoveItem(m, -1);
    case VK_DOWN: return MoveItem(m, 1);
    case VK_RETURN: return OnEnter(m);
    default: break;
    }
    char letter = text.empty() ? LetterOf(vk) : text[0];
    if (static_cast<unsigned char>(letter) > ' ') OnMnemonic(m, letter);
}

// Alt or F10 pressed and released alone leaves menu mode.
void OnKeyUp(MenuMode& m, const MSG& msg) {
    if (m.menuKey && static_cast<int>(msg.wParam) == m.menuKey) End(m);
}

}  // namespace

bool TakeInput(MenuMode& m, const MSG& msg) {
    if (IsPointerMessage(msg.message)) {
        OnPointer(m, msg);
        return true;
    }
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: OnKeyDown(m, msg); return true;
    case WM_KEYUP:
    case WM_SYSKEYUP: OnKeyUp(m, msg); return true;
    default: return msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    }
}

}  // namespace wm::menumode
