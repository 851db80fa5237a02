// Screen readers: the window manager tells what changed since they were last
// told (accessible.cpp).
#pragma once

namespace wm {

// Run whenever the screens are brought up to date; nothing while no screen
// reader listens.
void SyncAccessibility();

}  // namespace wm
