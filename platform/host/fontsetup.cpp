// The desktop's font configuration is read on a thread of its own while the
// application connects to the display and makes its windows: it is the
// largest single cost of the first text measured, and needs nothing of Qt.
#include <fontconfig/fontconfig.h>

#include <mutex>
#include <thread>

#include "host/host.h"

namespace host {
namespace {

struct FontSetUp {
    std::mutex lock;
    std::thread reader;
};

FontSetUp& F() {
    static auto* state = new FontSetUp;
    return *state;
}

}  // namespace

void BeginFontSetUp() {
    FontSetUp& f = F();
    std::lock_guard<std::mutex> hold(f.lock);
    if (f.reader.joinable()) return;
    f.reader = std::thread([] { FcInit(); });
}

void AwaitFontSetUp() {
    FontSetUp& f = F();
    std::lock_guard<std::mutex> hold(f.lock);
    if (f.reader.joinable()) f.reader.join();
}

}  // namespace host
