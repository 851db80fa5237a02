// Menus as trees of items. A menu resource is a small script:
//   POPUP "text" ... END, MENUITEM "text", id, SEPARATOR
// where a text may write a tab as \t and the right-align mark as \a.
// LoadMenuA builds the tree from it; the menu bar and popups draw from the tree.
#pragma once

#include <platform/user.h>

#include <string>
#include <vector>

namespace wm {

struct MenuItem {
    std::string text;   // with its & mnemonic marks; a tab starts the shortcut
    UINT id = 0;
    UINT flags = 0;     // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    HMENU popup = nullptr;
};

struct Menu {
    std::vector<MenuItem> items;
};

Menu* FindMenu(HMENU menu);
// Builds a menu from a menu script; null when the script is not one.
HMENU ParseMenuScript(const char* script, std::size_t size);

// The item's mnemonic (the character after a single &) in lower case; 0 for none.
char MnemonicOf(const std::string& text);

// An item's text is its label, with the & marks, and after a tab the
// shortcut shown beside it, e.g. "&New\tCtrl+N". The right-align mark \a
// after the tab, or in its place, means the same: shortcuts are always
// right-aligned.
struct ItemText {
    std::string label;
    std::string shortcut;
};
ItemText SplitItemText(const std::string& text);
// The mnemonic of an item's label; a & in its shortcut is no mark.
char ItemMnemonic(const std::string& text);

// ---------------------------------------------------------------- menu mode (menuloop.cpp)

struct Window;

// A press on a title of w's menu bar at a screen point: menu mode with that
// title's popup open, until a choice or a cancel.
void TrackMenuBar(Window* w, POINT screen);
// Menu mode by keyboard (SC_KEYMENU): with a character, the title it is the
// mnemonic of opens; with 0 (Alt or F10 alone) the first title is marked.
void EnterMenuByKey(Window* w, char mnemonic);
// The title of w's bar that menu mode marks, -1 for none; open tells whether
// its popup is open.
int MarkedMenuTitle(Window* w, bool* open);
// Where an item of the popup open now lies on the screen; false when that
// menu is not open. Tests aim the pointer with it.
bool OpenMenuItemRect(HMENU menu, int position, RECT* screen);
// The popup menu open now, null for none (tests read its items).
HMENU OpenPopupMenu();
// While menu mode runs: the window it runs for and what it marks, the open
// popup's item or else the bar's title (menu null when nothing is marked).
// False outside menu mode.
bool MenuModeMark(HWND* owner, HMENU* menu, int* position);

}  // namespace wm
