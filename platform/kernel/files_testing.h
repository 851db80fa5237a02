// The file module's hook for the testing seam: failures a test cannot make
// happen for real (a full disk on a machine with room to spare, a failing
// sync) and the file systems a test machine may not have.
#pragma once

#include <platform/types.h>

namespace kernel {

// Once `bytes` more have been written through file handles, every further
// write fails with `error`; -1 turns this off.
void FailFileWritesAfter(long long bytes, DWORD error);

// The system calls of a save, in the order they come.
enum class FileCall {
    Create,    // making the new file, or the new version of an old one
    Allocate,  // in place: taking the room for the new length
    Write,
    Truncate,  // in place: cutting the file to the new length
    Sync,
    Link,      // naming the unnamed new version
    Rename,    // putting the new version over the old one
};

// The next such call fails with `err` (an errno value) as if the system had
// said so; 0 turns a pending failure off.
void FailNextFileCall(FileCall call, int err);

// The next such call waits `ms` first, as a slow disk would: time for a
// test to kill the process there. 0 turns a pending wait off.
void DelayNextFileCall(FileCall call, unsigned ms);

// Off: new versions are named temporary files, as on a file system without
// unnamed ones.
void UseUnnamedFiles(bool use);

}  // namespace kernel
