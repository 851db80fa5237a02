// Qt's key codes as virtual-key codes.
#pragma once

#include <Qt>

namespace host {

int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace host
