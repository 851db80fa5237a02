// Menus as trees of items. A menu resource is a small script:
//   POPUP "text" ... END, MENUITEM "text", id, SEPARATOR
// LoadMenuA builds the tree from it; the menu bar and popups draw from the tree.
#pragma once

#include <platform/user.h>

#include <string>
#include <vector>

namespace wm {

struct MenuItem {
    std::string text;   // with its & mnemonic marks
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

}  // namespace wm
