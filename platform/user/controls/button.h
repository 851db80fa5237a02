// The BUTTON control's state, shared by its window procedure (button.cpp)
// and its drawing (button_paint.cpp).
#pragma once

#include <platform/user.h>

namespace button {

enum class Kind { Push, DefaultPush, CheckBox, Radio, GroupBox };

struct Button {
    HWND hwnd = nullptr;
    HFONT font = nullptr;     // null: the system font
    UINT check = BST_UNCHECKED;
    bool pushed = false;      // drawn pressed in
    bool focused = false;
    bool mouseDown = false;   // pressed by the left button; the capture is ours
    bool spaceDown = false;   // pressed by Space
};

UINT TypeOf(HWND hwnd);
Kind KindOf(HWND hwnd);

// Draws the whole button from its state.
void Paint(const Button& b, HDC hdc);

}  // namespace button
