// Qt's key codes as virtual-key codes, and the modifiers held.
#pragma once

#include <Qt>

namespace host {

int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
// The US letter at an xkb keycode's place, or 0. A layout without Latin
// letters (Cyrillic, Greek) names its letter keys so, as the classic
// keyboard does, and Ctrl+S saves there too.
int LetterKeyAt(unsigned xkbKeycode);
// Shift, Ctrl and Alt as the desktop says they are held now (Event::Modifier bits).
int HeldModifiers();

}  // namespace host
