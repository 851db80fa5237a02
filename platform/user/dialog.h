// The order of a dialog's controls, shared by the dialog manager and the radio
// buttons. The dialog order is creation order; a new child goes on top of its
// siblings, so the order runs from the bottom of the z-order up.
#pragma once

#include <platform/user.h>

#include <vector>

namespace wm {

// The children of parent in dialog order.
std::vector<HWND> DialogOrder(HWND parent);
// The siblings of control's group, in dialog order: from the nearest WS_GROUP
// at or before it up to the next WS_GROUP.
std::vector<HWND> GroupOf(HWND control);

}  // namespace wm
