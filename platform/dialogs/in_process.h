// The tests' dialogs: Qt's own, in the test program, answering through the
// same messages as the dialog program.
#pragma once

#include <memory>

#include "host/dialog_link.h"

namespace dialogs {
std::unique_ptr<host::DialogLink> MakeInProcessLink();
}
