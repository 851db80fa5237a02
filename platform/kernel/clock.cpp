/*
 * Tells time from a steady clock or, while switched over, from a stored count that moves only by
 * explicit advances.
 */
#include "kernel/clock.h"

#include <chrono>

namespace kernel {
namespace {

struct ClockState {
    bool isVirtual = false;
    std::uint64_t virtualNow = 0;
};

ClockState& State() {
    static ClockState* state = new ClockState;  // outlives every static caller
    return *state;
}

std::uint64_t RealNow() {
    using namespace std::chrono;
    // Fixed by the first call, so real time counts from about 0.
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

}  // namespace

std::uint64_t NowMs() { return State().isVirtual ? State().virtualNow : RealNow(); }

void UseVirtualClock(bool on) {
    // Seeded from real time so the switch causes no jump; switching on again keeps what was
    // advanced.
    if (on && !State().isVirtual) State().virtualNow = RealNow();
    State().isVirtual = on;
}

bool IsVirtualClock() { return State().isVirtual; }

void AdvanceVirtualClock(std::uint64_t ms) { State().virtualNow += ms; }

}  // namespace kernel
