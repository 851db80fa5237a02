// Whether another program changed, replaced or removed the document's file
// since the editor loaded or last saved it: asked before Save goes over it,
// and told when the window is activated.
//
// The file's number, device, size and write time are the quick test: when
// all are as recorded and the time is fine-grained, nothing changed. When
// any differs but the size, or the time is coarse (whole seconds: a change
// within the same second leaves it), or none (0), or was seen not to move
// on a write, the bytes decide: the same bytes are no change, so a touch, a
// copy of the same text, or a file system whose numbers or times are not
// stable never raise the question.
#include "files/ondisk.h"

#include <cstdio>
#include <vector>

#include "editor/mainwnd.h"

namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;
const char kAppName[] = "Quillet";

HANDLE OpenToLook(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The version at `path` now, without its digest.
DiskVersion LookAt(const std::string& path, HANDLE* file) {
    DiskVersion now;
    now.path = path;
    *file = OpenToLook(path.c_str());
    if (*file != INVALID_HANDLE_VALUE) {
        now = VersionOfHandle(*file, path.c_str(), 0);
        if (now.state != DiskVersion::State::Present) {
            CloseHandle(*file);
            *file = INVALID_HANDLE_VALUE;
        }
        return now;
    }
    DWORD error = GetLastError();
    // Held by a saver this moment, or not ours to read: nothing to tell.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) now.state = DiskVersion::State::Absent;
    return now;
}

bool DigestOfFile(HANDLE file, std::uint64_t size, std::uint64_t* digest) {
    std::vector<char> bytes(static_cast<std::size_t>(size) + 1);
    DWORD got = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got != size) return false;
    *digest = DigestOf(bytes.data(), got);
    return true;
}

}  // namespace

// FNV-1a: enough to tell a text from another text, at a glance of 64 KiB.
std::uint64_t DigestOf(const char* bytes, std::size_t size) {
    std::uint64_t h = 14695981039346656037ULL;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 1099511628211ULL;
    }
    return h;
}

DiskVersion VersionOfHandle(HANDLE file, const char* path, std::uint64_t digest) {
    DiskVersion v;
    v.path = path;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return v;
    v.state = DiskVersion::State::Present;
    v.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    v.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    v.writeTime = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    v.volume = info.dwVolumeSerialNumber;
    v.digest = digest;
    return v;
}

bool SameVersion(const DiskVersion& a, const DiskVersion& b) {
    return a.state == b.state && a.path == b.path && a.size == b.size && a.index == b.index &&
           a.writeTime == b.writeTime && a.volume == b.volume;
}

DiskChange CompareWithDisk(const DiskVersion& was, bool timesStuck, DiskVersion* now) {
    HANDLE file = INVALID_HANDLE_VALUE;
    *now = LookAt(was.path, &file);
    DiskChange change = DiskChange::None;
    using State = DiskVersion::State;
    if (was.state == State::Unknown || now->state == State::Unknown) {
        change = DiskChange::None;
    } else if (was.state == State::Absent) {
        change = now->state == State::Present ? DiskChange::Changed : DiskChange::None;
    } else if (now->state == State::Absent) {
        change = DiskChange::Removed;
    } else if (now->size != was.size) {
        change = DiskChange::Changed;
    } else {
        bool fineTime = was.writeTime % kTicksPerSecond != 0 && !timesStuck;
        if (SameVersion(was, *now) && fineTime) {
            now->digest = was.digest;
        } else {
            // A file that cannot be read now cannot be told changed either.
            if (!DigestOfFile(file, now->size, &now->digest)) now->digest = was.digest;
            change = now->digest == was.digest ? DiskChange::None : DiskChange::Changed;
        }
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return change;
}

// ---------------------------------------------------------------- the editor's side

void cMainWnd::NoteLoaded(HANDLE file, const char* bytes, DWORD size) {
    diskVersion = VersionOfHandle(file, filePath, DigestOf(bytes, size));
    diskTimesStuck = false;
    diskTold = DiskVersion{};
}

void cMainWnd::NoteAbsent() {
    diskVersion = DiskVersion{};
    diskVersion.state = DiskVersion::State::Absent;
    diskVersion.path = filePath;
    diskTimesStuck = false;
    diskTold = DiskVersion{};
}

// Taken right after our own write, so that write never counts as another's.
void cMainWnd::NoteSaved(const char* bytes, DWORD size) {
    DiskVersion before = diskVersion;
    diskVersion = DiskVersion{};
    diskVersion.path = filePath;
    HANDLE file = OpenToLook(filePath);
    if (file != INVALID_HANDLE_VALUE) {
        diskVersion = VersionOfHandle(file, filePath, DigestOf(bytes, size));
        CloseHandle(file);
    }
    bool sameFile = before.state == DiskVersion::State::Present && before.path == diskVersion.path;
    if (!sameFile) diskTimesStuck = false;
    else if (diskVersion.writeTime == before.writeTime && diskVersion.digest != before.digest) diskTimesStuck = true;
    diskTold = DiskVersion{};
}

void cMainWnd::ForgetDiskVersion() {
    diskVersion = DiskVersion{};
    diskTold = DiskVersion{};
    diskTimesStuck = false;
}

// Whether Save may go over the document's file: asks when another program
// changed or removed it. No keeps the text as it is, changed.
bool cMainWnd::MayReplaceOnDisk() {
    if (diskVersion.path != filePath) return true;
    DiskVersion now;
    DiskChange change = CompareWithDisk(diskVersion, diskTimesStuck, &now);
    if (change == DiskChange::None) {
        diskVersion = now;
        return true;
    }
    diskTold = now;  // what this box said is not said again on activation
    char text[sizeof fileTitle + 160];
    if (change == DiskChange::Removed)
        std::snprintf(text, sizeof text, "%s has been removed by another program.\nSave it again?", fileTitle);
    else
        std::snprintf(text, sizeof text,
                      "%s has been changed by another program.\nReplace that version with this text?", fileTitle);
    diskAsking = true;
    int answer = MessageBoxA(hwnd, text, kAppName, MB_ICONEXCLAMATION | MB_YESNO | MB_DEFBUTTON2);
    diskAsking = false;
    return answer == IDYES;
}

void cMainWnd::PostDiskCheck(WPARAM activation) {
    if (LOWORD(activation) == WA_INACTIVE || HIWORD(activation) != 0 || diskCheckPosted) return;
    if (PostMessageA(hwnd, kCheckDiskMsg, 0, 0)) diskCheckPosted = true;
}

// Once per version of the file: a box closing activates the window again,
// and must not bring itself back.
void cMainWnd::CheckDiskOnActivate() {
    diskCheckPosted = false;
    if (diskAsking || !IsWindowEnabled(hwnd) || !fileTitle[0] || diskVersion.path != filePath) return;
    DiskVersion now;
    DiskChange change = CompareWithDisk(diskVersion, diskTimesStuck, &now);
    if (change == DiskChange::None) {
        diskVersion = now;
        return;
    }
    if (SameVersion(now, diskTold)) return;
    diskTold = now;
    char text[sizeof fileTitle + 160];
    diskAsking = true;
    if (change == DiskChange::Removed) {
        // The text is now nowhere else: it counts as changed, so a close asks
        // and the recovery copy keeps it.
        std::snprintf(text, sizeof text,
                      "%s has been removed by another program.\nThe text stays here; Save writes the file again.",
                      fileTitle);
        MessageBoxA(hwnd, text, kAppName, MB_ICONEXCLAMATION | MB_OK);
        if (!modified) {
            modified = 1;
            RecoveryDue();
        }
    } else if (modified) {
        std::snprintf(text, sizeof text,
                      "%s has been changed by another program.\nSave will ask before replacing that version.",
                      fileTitle);
        MessageBoxA(hwnd, text, kAppName, MB_ICONEXCLAMATION | MB_OK);
    } else {
        std::snprintf(text, sizeof text, "%s has been changed by another program.\nReload it?", fileTitle);
        if (MessageBoxA(hwnd, text, kAppName, MB_ICONQUESTION | MB_YESNO) == IDYES) Reload();
    }
    diskAsking = false;
}

// Through the normal load path; the caret stays where it was, or at the end
// of a text now shorter.
void cMainWnd::Reload() {
    DWORD start = 0, end = 0;
    SendMessageA(editBox.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (LoadFile() != LoadResult::Loaded) return;
    DWORD length = static_cast<DWORD>(GetWindowTextLengthA(editBox.hwnd));
    DWORD caret = end < length ? end : length;
    SendMessageA(editBox.hwnd, EM_SETSEL, caret, caret);
    SendMessageA(editBox.hwnd, EM_SCROLLCARET, 0, 0);
}
