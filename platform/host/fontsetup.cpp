// The desktop's font configuration is read, and Qt's list of fonts made from
// it, on a thread of their own while the application connects to the display
// and makes its windows: together the largest cost of the first text
// measured. Qt's font database may be filled from any thread.
#include <fontconfig/fontconfig.h>
#include <malloc.h>

#include <QFontDatabase>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/host.h"

namespace host {
namespace {

struct FontSetUp {
    std::mutex lock;
    std::condition_variable changed;
    std::thread reader;
    bool appMade = false;   // Qt's list of fonts can be asked for
    bool noList = false;    // the fonts are wanted now: the main thread lists them itself
};

FontSetUp& F() {
    static auto* state = new FontSetUp;
    return *state;
}

void Read() {
    FcInit();
    FontSetUp& f = F();
    {
        std::unique_lock<std::mutex> hold(f.lock);
        f.changed.wait(hold, [&] { return f.appMade || f.noList; });
        if (!f.appMade) return;
    }
    QFontDatabase::families();
}

}  // namespace

void BeginFontSetUp() {
    FontSetUp& f = F();
    std::lock_guard<std::mutex> hold(f.lock);
    if (f.reader.joinable()) return;
    f.appMade = f.noList = false;
    // What the reader allocates lives as long as the program. In an arena of
    // its own it would keep that arena's half-empty pages resident after the
    // thread ends; the program's threads allocate little, so one heap serves.
    mallopt(M_ARENA_MAX, 1);
    f.reader = std::thread(Read);
}

void FontSetUpMayListFonts() {
    FontSetUp& f = F();
    {
        std::lock_guard<std::mutex> hold(f.lock);
        f.appMade = true;
    }
    f.changed.notify_all();
}

void AwaitFontSetUp() {
    FontSetUp& f = F();
    std::thread reader;
    {
        std::lock_guard<std::mutex> hold(f.lock);
        if (!f.reader.joinable()) return;
        if (!f.appMade) f.noList = true;
        reader = std::move(f.reader);
    }
    f.changed.notify_all();
    reader.join();
}

}  // namespace host
