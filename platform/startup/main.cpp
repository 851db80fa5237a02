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

int main(int argc, char** argv) {
    // A restored session starts us as `quillet -session ID ...`: the pair is
    // Qt's, so its session client comes back with the same id; the rest is
    // the program's.
    startup::SessionStart session = startup::TakeSessionArguments(argc, argv);
    std::string tail = startup::CommandTail(argc, argv, session.firstArgument);
    if (AnswerWithoutWindow(tail.c_str())) return 0;
    std::string error;
    // The arguments are the program's: the toolkit must not take a file
    // named "-platform" or "-reverse" as one of its own options.
    std::string sessionSwitch = "-session";
    std::vector<char*> toolkitArgs{argc > 0 ? argv[0] : nullptr};
    if (!session.id.empty()) toolkitArgs.insert(toolkitArgs.end(), {sessionSwitch.data(), session.id.data()});
    if (!host::Start(argc > 0 ? static_cast<int>(toolkitArgs.size()) : 0, toolkitArgs.data(), host::Backend::Desktop,
                     &error)) {
        std::fprintf(stderr, "quillet: %s\n", error.c_str());
        return 1;
    }
    wm::ConnectSession();
    host::CatchEndSignals();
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
