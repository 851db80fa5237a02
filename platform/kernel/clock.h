// The platform's one clock, in milliseconds. Real time normally; tests switch it
// to a virtual clock that only moves when they advance it, so timers fire
// without sleeping.
#pragma once

#include <cstdint>

namespace kernel {

std::uint64_t NowMs();
void UseVirtualClock(bool on);
bool IsVirtualClock();
void AdvanceVirtualClock(std::uint64_t ms);

}  // namespace kernel
