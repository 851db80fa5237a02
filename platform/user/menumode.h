// Menu mode's state and the steps it is made of, shared by the loop and the
// ways in (menuloop.cpp) and the input the loop takes (menuinput.cpp).
#pragma once

#include <platform/user.h>

#include <climits>
#include <memory>

#include "user/menu.h"
#include "user/menupopup.h"

namespace wm::menumode {

struct MenuMode {
    HWND owner = nullptr;        // gets the WM_INITMENU... messages and the choice
    HMENU bar = nullptr;         // the menu bar; null for a context menu
    int title = -1;              // the bar title marked, -1 for none
    std::unique_ptr<PopupView> popup;
    bool buttonDown = false;     // a press inside the menus is held
    bool dismissed = false;      // closed by a press; its release ends menu mode
    int menuKey = 0;             // Alt or F10 pressed in menu mode, nothing since
    POINT pointer{INT_MIN, INT_MIN};  // where the pointer last was
    HWND active = nullptr;       // the active window when menu mode began
    bool ending = false;
    bool chosen = false;
    UINT id = 0;                 // the chosen item's
};

enum class Select { None, First, Last };

bool Alive(const MenuMode& m);
void End(MenuMode& m);
bool IsSeparator(const MenuItem& item);
char Lower(char c);
// The item at a position of a menu; null when there is none.
const MenuItem* ItemOf(HMENU menu, int position);
// Chooses an item and ends menu mode, unless the item cannot be chosen.
void Choose(MenuMode& m, const MenuItem& item);
// The next item from `from` in steps of +1 or -1, round the end, skipping
// separators; -1 when there is none.
int NextItem(const Menu& menu, int from, int step);

// The bar title under a screen point, -1 for none.
int TitleAt(const MenuMode& m, POINT screen);
void MarkTitle(MenuMode& m, int title);
void ClosePopup(MenuMode& m);
// Marks the title and opens its popup below it, the first or last item marked
// as select says.
void OpenTitle(MenuMode& m, int title, Select select);
// Enter, Down or the title's letter: its popup opens, or a command on the bar is chosen.
void ActivateTitle(MenuMode& m, int title);

// Every pointer and key message is the menu's while it runs (menuinput.cpp).
bool TakeInput(MenuMode& m, const MSG& msg);

}  // namespace wm::menumode
