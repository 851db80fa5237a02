// The platform's own timers (the caret's blink). The queue runs a due one's
// callback while it fetches; the program never sees them as WM_TIMER, and they
// follow the same clock as SetTimer, virtual one included.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernel/clock.h"
#include "user/wm.h"

namespace wm {
namespace {

struct Entry {
    InternalTimer id;
    UINT elapse;
    void (*callback)();
    std::uint64_t due;
};

std::vector<Entry>& Timers() {
    static auto* timers = new std::vector<Entry>;
    return *timers;
}

}  // namespace

void SetInternalTimer(InternalTimer id, UINT elapseMs, void (*callback)()) {
    KillInternalTimer(id);
    elapseMs = std::max<UINT>(elapseMs, 1);
    Timers().push_back(Entry{id, elapseMs, callback, kernel::NowMs() + elapseMs});
}

void KillInternalTimer(InternalTimer id) {
    auto& timers = Timers();
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Entry& e) { return e.id == id; }),
                 timers.end());
}

void RunDueInternalTimers() {
    std::uint64_t now = kernel::NowMs();
    // By id: a callback may set or kill timers, this one included.
    std::vector<InternalTimer> due;
    for (Entry& e : Timers())
        if (e.due <= now) {
            e.due = now + e.elapse;  // once however late, like WM_TIMER
            due.push_back(e.id);
        }
    for (InternalTimer id : due) {
        auto& timers = Timers();
        auto it = std::find_if(timers.begin(), timers.end(), [&](const Entry& e) { return e.id == id; });
        if (it != timers.end()) it->callback();
    }
}

int MsUntilInternalTimer() {
    if (Timers().empty()) return -1;
    std::uint64_t now = kernel::NowMs(), next = UINT64_MAX;
    for (const Entry& e : Timers()) next = std::min(next, e.due);
    return next <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(next - now, 0x7FFFFFFF));
}

}  // namespace wm
