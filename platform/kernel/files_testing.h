// The file module's hook for the testing seam: failures a test cannot make
// happen for real (a full disk on a machine with room to spare).
#pragma once

#include <platform/types.h>

namespace kernel {

// Once `bytes` more have been written through file handles, every further
// write fails with `error`; -1 turns this off.
void FailFileWritesAfter(long long bytes, DWORD error);

}  // namespace kernel
