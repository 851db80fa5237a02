// The end of the desktop session as the windows see it: asked whether it may
// end, told that it does or does not, then the process ends.
#include <cstdio>
#include <cstdlib>

#include "host/host.h"
#include "user/wm.h"

namespace wm {
namespace {

void (*&ProcessEnd())(int) {
    static void (*end)(int) = nullptr;
    return end;
}

// Handles, not pointers: a window may destroy another meanwhile.
std::vector<HWND> TopLevelHandles() {
    std::vector<HWND> tops;
    for (Window* w : TopLevels()) tops.push_back(w->handle);
    return tops;
}

}  // namespace

bool QueryEndSession(bool critical) {
    // Every window is asked, even after one refused, as each may keep work.
    bool allow = true;
    for (HWND h : TopLevelHandles())
        if (IsWindow(h) && !SendMessageA(h, WM_QUERYENDSESSION, 0, critical ? ENDSESSION_CRITICAL : 0)) allow = false;
    return allow;
}

void EndSession(const host::Event& ev) {
    for (HWND h : TopLevelHandles())
        if (IsWindow(h)) SendMessageA(h, WM_ENDSESSION, ev.ending ? TRUE : FALSE, ev.critical ? ENDSESSION_CRITICAL : 0);
    if (!ev.ending) return;
    if (ProcessEnd()) {
        ProcessEnd()(ev.exitCode);
        return;
    }
    std::fflush(nullptr);
    std::exit(ev.exitCode);
}

void ConnectSession() {
    host::SessionHandlers handlers;
    handlers.query = QueryEndSession;
    handlers.end = EndSession;
    host::SetSessionHandlers(handlers);
}

void SetProcessEnd(void (*end)(int exitCode)) { ProcessEnd() = end; }

}  // namespace wm
