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
// What the program's end does: writes the changes that waited for another
// program's lock, once; false (and a line on stderr) when they could not be.
bool WriteAtEnd();

}  // namespace reg
