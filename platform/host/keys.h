// Qt's key codes as virtual-key codes, and the modifiers held.
#pragma once

#include <Qt>

namespace host {

int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
// Shift, Ctrl and Alt as the desktop says they are held now (Event::Modifier bits).
int HeldModifiers();

}  // namespace host
