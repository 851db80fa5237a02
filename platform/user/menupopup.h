// An open popup menu: a frameless host pop-up window that never takes the
// focus, showing one menu's items. menuloop.cpp decides what is open and which
// item is marked; menupopup.cpp lays the items out, places the window and
// paints it in the classic look.
#pragma once

#include <platform/user.h>

#include <memory>
#include <vector>

namespace wm {

struct PopupView {
    HMENU menu = nullptr;
    HWND hwnd = nullptr;        // the pop-up window; it borrows the view
    int hot = -1;               // the marked item, -1 for none
    std::vector<RECT> items;    // one per item, client coordinates
    SIZE size{0, 0};
};

// Where a popup goes: its corner at `at` as the TPM_ alignment flags say. When
// it would run off the bottom of the screen it goes above `avoid` instead
// (the bar title or the point it opens from); sideways it is moved to fit.
struct Placement {
    POINT at{0, 0};
    UINT align = TPM_LEFTALIGN | TPM_TOPALIGN;
    RECT avoid{0, 0, 0, 0};
};

// Lays the menu out and shows its window, owned by owner's top-level window;
// null when the menu or the owner is gone.
std::unique_ptr<PopupView> OpenPopupView(HMENU menu, HWND owner, const Placement& where);
void ClosePopupView(std::unique_ptr<PopupView>& view);
// Marks another item (-1: none) and repaints the two that change.
void SetHotItem(PopupView& view, int item);
bool PopupContains(const PopupView& view, POINT screen);
// The item under a screen point, separators included; -1 for none.
int PopupItemAt(const PopupView& view, POINT screen);
RECT PopupItemOnScreen(const PopupView& view, int item);
// Whether a window is one of the pop-up windows menus open in.
bool IsPopupMenuWindow(HWND hwnd);

}  // namespace wm
