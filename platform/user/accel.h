// Accelerator tables. An ACCELERATORS resource is a small script, one entry
// after another:
//   "N", 11842, VIRTKEY, CONTROL      a virtual key: a quoted capital or digit
//   VK_F3, 11863, VIRTKEY, SHIFT      or a VK_ name
//   "^Z", 200                         a character: quoted, "^X" for Ctrl+X's,
//   27, 201, ASCII, ALT               or its code
// with options VIRTKEY or ASCII (the default), NOINVERT, and the modifiers
// SHIFT and CONTROL (virtual keys only) and ALT; // starts a comment.
#pragma once

#include <platform/user.h>

#include <string_view>
#include <vector>

namespace wm {

// False when the script is not one; entries then holds what came before.
bool ParseAcceleratorScript(std::string_view script, std::vector<ACCEL>* entries);

}  // namespace wm
