// The registry's hooks for the testing seam: a crash part-way through a write,
// and another program's view of the file.
#pragma once

namespace reg {

// Where the next writes stop as if the program had died there: the lock goes
// as the kernel would drop it and nothing more happens.
enum class WriteStop { None, HalfWritten, BeforeRename };
void StopWritesAt(WriteStop stop);
// Forgets what was read, as a program starting afresh knows nothing yet.
void ForgetHive();

}  // namespace reg
