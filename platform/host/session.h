// Inside the host: the session manager wired to Qt's application, and the
// window manager's answers for the lost display.
#pragma once

#include "host/host.h"

class QGuiApplication;

namespace host {

void ConnectSessionManager(QGuiApplication* app);
const SessionHandlers& CurrentSessionHandlers();

}  // namespace host
