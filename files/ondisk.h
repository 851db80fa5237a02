// What tells one version of the document's file from another: its number
// and device, its size and the time of its last write, and a digest of the
// bytes the editor itself loaded or saved there.
#pragma once

#include <platform/windows.h>

#include <cstdint>
#include <string>

struct DiskVersion {
    enum class State { Unknown, Absent, Present };
    State state = State::Unknown;  // Unknown: nothing to compare with
    std::string path;
    std::uint64_t size = 0;
    std::uint64_t index = 0;
    std::uint64_t writeTime = 0;   // 100 ns steps; 0 where the file system keeps none
    DWORD volume = 0;
    std::uint64_t digest = 0;      // of the bytes, when `state` is Present
};

enum class DiskChange { None, Changed, Removed };

// Posted on activation; the question comes once the activation is over.
constexpr UINT kCheckDiskMsg = WM_APP + 0x26;

std::uint64_t DigestOf(const char* bytes, std::size_t size);

// The version of the file a handle has open, with the digest given.
DiskVersion VersionOfHandle(HANDLE file, const char* path, std::uint64_t digest);

// The file at `was.path` as it is now, in `now`, and whether its bytes
// differ from those `was` describes. `timesStuck`: this file's time was seen
// not to move on a write, so it proves nothing.
DiskChange CompareWithDisk(const DiskVersion& was, bool timesStuck, DiskVersion* now);

// Same state, number, device, size and time.
bool SameVersion(const DiskVersion& a, const DiskVersion& b);
