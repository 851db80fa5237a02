// The program's start-up: the command-line tail from the argument vector, the
// host, WinMain, the exit code.
#include <platform/kernel.h>
#include <platform/user.h>
#include <platform/winmain.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "startup/cmdline.h"
#include "user/wm.h"

namespace {

bool QueryEndSession() {
    // Every top-level window is asked; one refusal keeps the session.
    bool allow = true;
    std::vector<HWND> tops;
    for (wm::Window* w : wm::TopLevels()) tops.push_back(w->handle);
    for (HWND h : tops)
        if (IsWindow(h) && !SendMessageA(h, WM_QUERYENDSESSION, 0, 0)) allow = false;
    return allow;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tail = startup::CommandTail(argc, argv);
    if (AnswerWithoutWindow(tail.c_str())) return 0;
    std::string error;
    // The arguments are the program's: the toolkit must not take a file
    // named "-platform" or "-reverse" as one of its own options.
    if (!host::Start(argc > 0 ? 1 : 0, argv, host::Backend::Desktop, &error)) {
        std::fprintf(stderr, "quillet: %s\n", error.c_str());
        return 1;
    }
    host::SetEndSessionHandler(QueryEndSession);
    int code = WinMain(GetModuleHandleA(nullptr), nullptr, tail.data(), SW_SHOWDEFAULT);
    // Windows still open at the end go now, while the host can take their screens.
    // By handle: destroying an owner frees the windows it owns.
    std::vector<HWND> tops;
    for (wm::Window* w : wm::TopLevels()) tops.push_back(w->handle);
    for (HWND h : tops)
        if (IsWindow(h)) DestroyWindow(h);
    host::Stop();
    return code;
}
