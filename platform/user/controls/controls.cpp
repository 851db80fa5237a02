// The system control classes' procedures.
#include <platform/user.h>

#include <cstring>

#include "user/wm.h"

namespace wm {

WNDPROC SystemControlProc(const char*) {
    // FIXME: EDIT, BUTTON and STATIC behave as plain windows until the controls
    // themselves are built; the classes exist so creation and lookup work.
    return DefWindowProcA;
}

}  // namespace wm
