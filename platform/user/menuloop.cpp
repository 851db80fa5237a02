// Menu mode: the modal loop that runs while the menu bar or a context menu is
// in use. The ways in are at the bottom -- TrackMenuBar (a press on the bar),
// EnterMenuByKey (Alt, F10, Alt+letter) and TrackPopupMenu -- and each sets up
// a MenuMode and calls Run. While it runs the owner holds the capture, so the
// pointer comes to the loop wherever it is, and the keys keep going to the
// focus window; TakeInput (menuinput.cpp) handles both, and painting, timers
// and posted messages flow on.
#include <platform/user.h>

#include <functional>

#include "user/menumode.h"
#include "user/wm.h"

namespace wm::menumode {
namespace {

// The menu mode running now, for the bar's painting; one at a time.
MenuMode*& Current() {
    static MenuMode* current = nullptr;
    return current;
}

std::vector<RECT> TitleRects(const MenuMode& m) {
    Window* w = Find(m.owner);
    if (!w || !m.bar) return {};
    std::vector<RECT> rects = MenuBarItemRects(w);
    for (RECT& r : rects) OffsetRect(&r, w->rect.left, w->rect.top);
    return rects;
}

void SelectItem(MenuMode& m, Select select) {
    Menu* menu = m.popup ? FindMenu(m.popup->menu) : nullptr;
    if (!menu || select == Select::None) return;
    int n = static_cast<int>(menu->items.size());
    SetHotItem(*m.popup, select == Select::First ? NextItem(*menu, -1, 1) : NextItem(*menu, n, -1));
}

// Menu mode also ends when its owner goes, loses the capture or stops being
// active (another program came forward).
bool Ends(const MenuMode& m) {
    return m.ending || !Alive(m) || GetCapture() != m.owner || GetActiveWindow() != m.active;
}

}  // namespace

// ---------------------------------------------------------------- steps

bool Alive(const MenuMode& m) { return IsWindow(m.owner) != FALSE; }
void End(MenuMode& m) { m.ending = true; }
bool IsSeparator(const MenuItem& item) { return (item.flags & MF_SEPARATOR) != 0; }

char Lower(char c) {
    CharLowerBuffA(&c, 1);
    return c;
}

const MenuItem* ItemOf(HMENU handle, int position) {
    Menu* menu = FindMenu(handle);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->items.size()) return nullptr;
    return &menu->items[static_cast<std::size_t>(position)];
}

void Choose(MenuMode& m, const MenuItem& item) {
    if (item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP)) return;
    m.chosen = true;
    m.id = item.id;
    End(m);
}

int NextItem(const Menu& menu, int from, int step) {
    int n = static_cast<int>(menu.items.size());
    int i = from;
    for (int k = 0; k < n; ++k) {
        i = ((i + step) % n + n) % n;
        if (!IsSeparator(menu.items[static_cast<std::size_t>(i)])) return i;
    }
    return -1;
}

int TitleAt(const MenuMode& m, POINT p) {
    std::vector<RECT> rects = TitleRects(m);
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], p)) return static_cast<int>(i);
    return -1;
}

void MarkTitle(MenuMode& m, int title) {
    m.title = title;
    if (m.bar) DrawMenuBar(m.owner);
}

void ClosePopup(MenuMode& m) {
    ClosePopupView(m.popup);
    if (m.bar) DrawMenuBar(m.owner);  // the title is no longer sunken
}

// A greyed title opens nothing.
void OpenTitle(MenuMode& m, int title, Select select) {
    ClosePopupView(m.popup);
    MarkTitle(m, title);
    const MenuItem* item = ItemOf(m.bar, title);
    if (!item || !(item->flags & MF_POPUP) || (item->flags & MF_GRAYED)) return;
    HMENU menu = item->popup;  // the handler may change the bar
    SendMessageA(m.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(title, FALSE));
    std::vector<RECT> rects = TitleRects(m);
    if (!Alive(m) || m.ending || static_cast<std::size_t>(title) >= rects.size()) return;
    RECT t = rects[static_cast<std::size_t>(title)];
    m.popup = OpenPopupView(menu, m.owner, Placement{POINT{t.left, t.bottom}, TPM_LEFTALIGN | TPM_TOPALIGN, t});
    SelectItem(m, select);
}

void ActivateTitle(MenuMode& m, int title) {
    const MenuItem* item = ItemOf(m.bar, title);
    if (!item) return;
    if (item->flags & MF_POPUP) OpenTitle(m, title, Select::First);
    else Choose(m, *item);
}

// ---------------------------------------------------------------- the loop

namespace {

// What every way in shares: the messages on entering and leaving, the capture
// and the loop. open shows what the way in shows first.
void Run(MenuMode& m, HMENU menu, const std::function<void(MenuMode&)>& open) {
    WPARAM context = m.bar ? FALSE : TRUE;
    m.active = GetActiveWindow();
    Current() = &m;
    SendMessageA(m.owner, WM_ENTERMENULOOP, context, 0);
    if (Alive(m)) SetCapture(m.owner);
    if (Alive(m)) SendMessageA(m.owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    if (Alive(m)) open(m);
    ModalLoop([&] { return Ends(m); }, [&](const MSG& msg) { return TakeInput(m, msg); });
    ClosePopupView(m.popup);
    Current() = nullptr;
    if (!Alive(m)) return;
    if (m.bar) DrawMenuBar(m.owner);
    if (GetCapture() == m.owner) ReleaseCapture();
    if (Alive(m)) SendMessageA(m.owner, WM_EXITMENULOOP, context, 0);
}

// The choice, once menu mode is over.
void PostChoice(const MenuMode& m) {
    if (m.chosen && Alive(m)) PostMessageA(m.owner, WM_COMMAND, MAKEWPARAM(m.id, 0), 0);
}

}  // namespace

}  // namespace wm::menumode

// ---------------------------------------------------------------- the ways in

namespace wm {

using namespace menumode;

void TrackMenuBar(Window* w, POINT screen) {
    if (Current() || !FindMenu(w->menu)) return;
    MenuMode m;
    m.owner = w->handle;
    m.bar = w->menu;
    int title = TitleAt(m, screen);
    if (title < 0) return;
    m.pointer = screen;
    m.buttonDown = true;
    Run(m, m.bar, [title](MenuMode& mode) { OpenTitle(mode, title, Select::None); });
    PostChoice(m);
}

void EnterMenuByKey(Window* w, char mnemonic) {
    Menu* bar = FindMenu(w->menu);
    if (Current() || !bar || bar->items.empty()) return;
    int title = 0;
    if (mnemonic) {
        title = -1;
        for (std::size_t i = 0; i < bar->items.size() && title < 0; ++i)
            if (ItemMnemonic(bar->items[i].text) == Lower(mnemonic)) title = static_cast<int>(i);
        if (title < 0) {
            MessageBeep(0);
            return;
        }
    }
    MenuMode m;
    m.owner = w->handle;
    m.bar = w->menu;
    GetCursorPos(&m.pointer);
    Run(m, m.bar, [&](MenuMode& mode) {
        if (mnemonic) ActivateTitle(mode, title);
        else MarkTitle(mode, title);
    });
    PostChoice(m);
}

int MarkedMenuTitle(Window* w, bool* open) {
    MenuMode* m = Current();
    if (!m || !m->bar || m->owner != w->handle) return -1;
    if (open) *open = m->popup != nullptr;
    return m->title;
}

bool OpenMenuItemRect(HMENU menu, int position, RECT* screen) {
    MenuMode* m = Current();
    if (!m || !m->popup || m->popup->menu != menu || !ItemOf(menu, position)) return false;
    *screen = PopupItemOnScreen(*m->popup, position);
    return true;
}

HMENU OpenPopupMenu() {
    MenuMode* m = Current();
    return m && m->popup ? m->popup->menu : nullptr;
}

bool MenuModeMark(HWND* owner, HMENU* menu, int* position) {
    MenuMode* m = Current();
    if (!m) return false;
    *owner = m->owner;
    *menu = nullptr;
    *position = -1;
    if (m->popup && m->popup->hot >= 0) {
        *menu = m->popup->menu;
        *position = m->popup->hot;
    } else if (m->bar && m->title >= 0) {
        *menu = m->bar;
        *position = m->title;
    }
    return true;
}

}  // namespace wm

using namespace wm;
using namespace wm::menumode;

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    constexpr UINT kAlign = TPM_CENTERALIGN | TPM_RIGHTALIGN | TPM_VCENTERALIGN | TPM_BOTTOMALIGN;
    if (flags & ~(kAlign | TPM_RIGHTBUTTON | TPM_RETURNCMD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!FindMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (Current()) return FALSE;  // one menu at a time
    MenuMode m;
    m.owner = owner;
    // Opened while a button is held, the release chooses; either button does.
    m.buttonDown = GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0;
    GetCursorPos(&m.pointer);
    Placement where{POINT{x, y}, flags & kAlign, RECT{x, y, x, y}};
    Run(m, menu, [&](MenuMode& mode) {
        SendMessageA(mode.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
        if (Alive(mode) && !mode.ending) mode.popup = OpenPopupView(menu, mode.owner, where);
        if (!mode.popup) End(mode);
    });
    if (flags & TPM_RETURNCMD) return m.chosen ? static_cast<BOOL>(m.id) : 0;
    PostChoice(m);
    return TRUE;
}
