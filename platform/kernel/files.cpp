// Files on POSIX. A file HANDLE names a table entry holding the descriptor that
// ReadFile and WriteFile use. Share mode 0 is an exclusive flock held for the
// handle's life and any other share mode a shared one, so two openers of ours
// exclude each other as the classic API says. CREATE_ALWAYS writes a new
// file, or the new version of an existing regular one, as an unnamed file in
// the same folder (a named temporary where the file system has none) that
// CloseHandle flushes, names and renames into place, so a failed or killed
// save leaves the old file as it was and no new one (a kill between naming
// and renaming leaves a hidden version, removed when the file is next opened
// or saved alone). Where the old file cannot be replaced (other
// links, a folder we may not write in, an owner we cannot keep, a file
// mounted there) it is rewritten in place at CloseHandle: room first, then
// the bytes, then the cut to length. Handles may be used from any thread,
// each by one thread at a time. Start reading at CreateFileA, then
// CloseHandle.
#include <platform/kernel.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "kernel/files_testing.h"
#include "kernel/handles.h"

namespace {

struct File {
    int fd = -1;                  // what ReadFile and WriteFile use
    int lockFd = -1;              // replacing: the old file, locked until the rename
    bool canRead = false;
    bool canWrite = false;
    bool wrote = false;
    std::string tempPath;         // replacing: the new file's name, renamed over targetPath on close
    std::string targetPath;
    bool unnamed = false;         // replacing: the new file gets tempPath only once complete
    bool inPlace = false;         // rewriting a regular file in place: `pending` goes out on close
    std::string pending;
    std::string newPath;          // creating: the unnamed new file gets this name once complete
    std::string createdPath;      // a file this handle created, removed again after a failed write
    dev_t createdDev = 0;
    ino_t createdIno = 0;
    DWORD writeError = NO_ERROR;  // the first failed write: later writes fail alike, close discards
    mode_t newMode = 0666;        // of a file this handle creates, less the umask
    bool ownerOnly = false;       // the new version gets 0600 whatever the old one had
};

// The table is shared by every thread; an entry is its handle's user's.
class FileTable {
public:
    std::uintptr_t Add(std::unique_ptr<File> file) {
        std::lock_guard<std::mutex> hold(mutex_);
        return table_.Add(std::move(file));
    }
    template <typename H>
    File* Find(H handle) {
        std::lock_guard<std::mutex> hold(mutex_);
        return table_.Find(handle);
    }
    template <typename H>
    std::unique_ptr<File> Remove(H handle) {
        std::lock_guard<std::mutex> hold(mutex_);
        return table_.Remove(handle);
    }

private:
    std::mutex mutex_;
    kernel::HandleTable<File> table_;
};

FileTable& Files() {
    static auto* table = new FileTable;
    return *table;
}

// A test's injected failures hit the calls of the thread that asked for
// them, never a worker's.
struct InjectedFailure {
    long long remaining = -1;  // bytes still allowed; -1 when off
    DWORD error = NO_ERROR;
    std::thread::id thread;
};

InjectedFailure& Injected() {
    static InjectedFailure failure;
    return failure;
}

struct FileCallFailures {
    std::array<int, 7> next{};  // errno per kernel::FileCall; 0: none
    std::array<unsigned, 7> delayMs{};
    bool unnamed = true;
    std::thread::id thread;
};

FileCallFailures& CallFailures() {
    static FileCallFailures failures;
    return failures;
}

// True, with errno set, when a test asked this call to fail.
bool Injected(kernel::FileCall call) {
    if (CallFailures().thread != std::this_thread::get_id()) return false;
    unsigned& delay = CallFailures().delayMs[static_cast<std::size_t>(call)];
    if (delay != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        delay = 0;
    }
    int& err = CallFailures().next[static_cast<std::size_t>(call)];
    if (err == 0) return false;
    errno = err;
    err = 0;
    return true;
}

int SyncFile(int fd) { return Injected(kernel::FileCall::Sync) ? -1 : fsync(fd); }
int TruncateFile(int fd, off_t length) { return Injected(kernel::FileCall::Truncate) ? -1 : ftruncate(fd, length); }
int RenameFile(const std::string& from, const std::string& to) {
    return Injected(kernel::FileCall::Rename) ? -1 : rename(from.c_str(), to.c_str());
}

// ---------------------------------------------------------------- errors

bool ParentIsFolder(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD ErrorFromOpen(int err, const char* path) {
    switch (err) {
    case ENOENT: return ParentIsFolder(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;  // from flock
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, ...
    }
}

DWORD ErrorFromWrite(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_HANDLE_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    default: return ERROR_WRITE_FAULT;
    }
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// ---------------------------------------------------------------- opening

int AccessFlags(const File& file) {
    if (file.canRead && file.canWrite) return O_RDWR;
    return file.canWrite ? O_WRONLY : O_RDONLY;
}

void CloseKeepingErrno(int fd) {
    int err = errno;
    close(fd);
    errno = err;
}

// Opens and locks `path`: the descriptor, or -1 with errno set. O_NONBLOCK keeps
// a FIFO from hanging the open; it is cleared again at once.
int OpenLocked(const char* path, int flags, DWORD shareMode, mode_t mode = 0666) {
    int fd;
    do fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat st;
    bool known = fstat(fd, &st) == 0;
    if (!known || S_ISDIR(st.st_mode)) {
        if (known) errno = EISDIR;
        CloseKeepingErrno(fd);
        return -1;
    }
    int lock = (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int locked;
    do locked = flock(fd, lock);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        CloseKeepingErrno(fd);
        return -1;
    }
    return fd;
}

// Truncates a regular file; only once the lock is ours, so a refused opener
// never empties another holder's file.
bool TruncateRegular(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    return !S_ISREG(st.st_mode) || TruncateFile(fd, 0) == 0;
}

void RememberCreated(const char* path, int fd, File& file) {
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    file.createdPath = path;
    file.createdDev = st.st_dev;
    file.createdIno = st.st_ino;
}

void RemoveStrayVersions(const char* path, int fd);

DWORD OpenPlain(const char* path, DWORD creation, DWORD shareMode, File& file) {
    int flags = AccessFlags(file);
    if (creation == CREATE_NEW) flags |= O_CREAT | O_EXCL;
    if (creation == OPEN_ALWAYS) flags |= O_CREAT;
    int fd = OpenLocked(path, flags, shareMode, file.newMode);
    if (fd < 0) return ErrorFromOpen(errno, path);
    if (creation == TRUNCATE_EXISTING && !TruncateRegular(fd)) {
        DWORD error = ErrorFromWrite(errno);
        close(fd);
        return error;
    }
    if (creation == CREATE_NEW) RememberCreated(path, fd, file);
    if (creation == OPEN_EXISTING && shareMode == 0 && file.canRead) RemoveStrayVersions(path, fd);
    file.fd = fd;
    return NO_ERROR;
}

// ---------------------------------------------------------------- writing

// Writes all of `bytes` at `offset` (-1: at the file position), as the
// injected failures allow; false with errno set, or 0 for a device that took
// nothing. `done` counts what went out.
bool WriteOut(int fd, const char* bytes, std::size_t size, off_t offset, std::size_t* done, DWORD* injectedError) {
    *done = 0;
    InjectedFailure injectedHere;
    InjectedFailure& injected = Injected().thread == std::this_thread::get_id() ? Injected() : injectedHere;
    while (*done < size) {
        std::size_t chunk = size - *done;
        if (injected.remaining >= 0) {
            if (injected.remaining == 0) {
                *injectedError = injected.error;
                return false;
            }
            chunk = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(chunk), injected.remaining));
        }
        if (Injected(kernel::FileCall::Write)) return false;
        ssize_t put = offset < 0 ? write(fd, bytes + *done, chunk)
                                 : pwrite(fd, bytes + *done, chunk, offset + static_cast<off_t>(*done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = 0;
            return false;
        }
        *done += static_cast<std::size_t>(put);
        if (injected.remaining >= 0) injected.remaining -= put;
    }
    return true;
}

DWORD WriteFailure(DWORD injectedError) {
    if (injectedError != NO_ERROR) return injectedError;
    return errno == 0 ? static_cast<DWORD>(ERROR_WRITE_FAULT) : ErrorFromWrite(errno);
}

// ---------------------------------------------------------------- replacing

enum class Replacement { Started, InPlace, Failed };

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// An unnamed file can be named later through /proc, or with AT_EMPTY_PATH
// where we hold the right to; without /proc the named way is safer.
bool UnnamedFilesCanBeLinked() { return access("/proc/self/fd", X_OK) == 0; }

// The new version as an unnamed file in `folder`: the descriptor, -1 with
// errno set, or -2 when the file system has no unnamed files.
int CreateUnnamed(const std::string& folder, int flags, mode_t mode = 0600) {
    if (!CallFailures().unnamed || !UnnamedFilesCanBeLinked()) return -2;
    if (Injected(kernel::FileCall::Create)) return -1;
    int fd;
    do fd = open(folder.c_str(), flags | O_TMPFILE | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) return -2;
    return fd;
}


// A hidden name beside the target, free at the moment, for the unnamed file.
std::string FreshTempName(const std::string& target) {
    std::size_t slash = target.find_last_of('/');
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned int random = 0;
        if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) random ^= static_cast<unsigned>(getpid() * 7919 + attempt);
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%06x", random & 0xFFFFFFu);
        std::string name = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + suffix;
        struct stat st;
        if (lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
    }
    return target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".new";
}

// The named new version, under a fresh name of the same form as the unnamed
// one gets, so a kill's leftover is known as ours.
int CreateNamed(const std::string& target, std::string* temp) {
    if (Injected(kernel::FileCall::Create)) return -1;
    int fd = -1;
    for (int attempt = 0; attempt < 10; ++attempt) {
        *temp = FreshTempName(target);
        do fd = open(temp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) break;
    }
    return fd;
}

// ".NAME.xxxxxx", six hex digits: what FreshTempName gives for NAME.
bool IsVersionNameOf(const std::string& name, const std::string& base) {
    if (name.size() != base.size() + 8 || name[0] != '.' || name.compare(1, base.size(), base) != 0 ||
        name[base.size() + 1] != '.')
        return false;
    for (std::size_t i = base.size() + 2; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])) && (name[i] < 'a' || name[i] > 'f')) return false;
    return true;
}

// A kill between naming a new version and renaming it over the file, or
// while a named one is written, leaves it beside the file. Called once the
// file is held alone, so no save of ours is under way: what has our name,
// one link and the file's owner is such a leftover.
void RemoveStrayVersions(const char* path, int fd) {
    struct stat file;
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return;
    char* real = realpath(path, nullptr);
    if (!real) return;
    std::string target(real);
    std::free(real);
    std::size_t slash = target.find_last_of('/');
    std::string base = target.substr(slash + 1);
    DIR* folder = opendir(slash == 0 ? "/" : target.substr(0, slash).c_str());
    if (!folder) return;
    while (struct dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (!IsVersionNameOf(name, base)) continue;
        struct stat st;
        if (fstatat(dirfd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != file.st_uid) continue;
        if (st.st_dev == file.st_dev && st.st_ino == file.st_ino) continue;
        unlinkat(dirfd(folder), name.c_str(), 0);
    }
    closedir(folder);
}

// The names of a file's extended attributes; false when they cannot be read.
bool AttributeNames(int fd, std::vector<std::string>* names) {
    names->clear();
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;  // a file system without them
        std::string list(static_cast<std::size_t>(size), '\0');
        size = flistxattr(fd, list.data(), list.size());
        if (size < 0 && errno == ERANGE) continue;  // grown meanwhile
        if (size < 0) return false;
        for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
            std::string name(list.c_str() + at);
            at += name.size() + 1;
            if (!name.empty()) names->push_back(name);
        }
        return true;
    }
    return false;
}

bool AttributeValue(int fd, const std::string& name, std::string* value) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value->assign(static_cast<std::size_t>(size), '\0');
        size = fgetxattr(fd, name.c_str(), value->data(), value->size());
        if (size < 0 && errno == ERANGE) continue;
        if (size < 0) return false;
        value->resize(static_cast<std::size_t>(size));
        return true;
    }
    return false;
}

// Gives the new version the old one's extended attributes (its access list
// among them) and drops any it got from its folder. A value it already has
// is not set again: a security label may be readable but not settable.
bool SameAttributes(int from, int to) {
    std::vector<std::string> names, extra;
    if (!AttributeNames(from, &names) || !AttributeNames(to, &extra)) return false;
    for (const std::string& name : names) {
        std::string value, now;
        if (!AttributeValue(from, name, &value)) return false;
        if (AttributeValue(to, name, &now) && now == value) continue;
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    for (const std::string& name : extra)
        if (std::find(names.begin(), names.end(), name) == names.end() && fremovexattr(to, name.c_str()) != 0)
            return false;
    return true;
}

// Gives the new version the old one's owner, group, extended attributes and
// mode. False when the owner, the group or an attribute cannot be kept: the
// old file is then written in place, so a save never changes who owns a file
// or who may use it.
bool TakeOver(int fd, int oldFd, const struct stat& old, DWORD* error) {
    // Owner first: changing it may clear set-id bits that fchmod puts back.
    if (fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    if (!SameAttributes(oldFd, fd)) return false;
    if (fchmod(fd, old.st_mode & 07777) == 0) return true;
    *error = ErrorFromWrite(errno);
    return false;
}

// A file mounted over another (a container's /etc/hosts) cannot be renamed
// over; one on another device than its folder is such a file too.
bool MountedOver(int fd, const struct stat& st, const std::string& target) {
    struct statx stx {};
    if (statx(fd, "", AT_EMPTY_PATH, 0, &stx) == 0 && (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat folder;
    return stat(FolderOf(target).c_str(), &folder) == 0 && folder.st_dev != st.st_dev;
}

// Starts writing a new file beside the one `lockedFd` names. The link itself
// stays a link: realpath names the file it points at, and that is what gets
// replaced.
Replacement StartReplacement(const char* path, int lockedFd, const struct stat& old, File& file, DWORD* error) {
    char* real = realpath(path, nullptr);
    if (!real) return Replacement::InPlace;
    std::string target(real);
    std::free(real);
    if (MountedOver(lockedFd, old, target)) return Replacement::InPlace;
    std::string temp;
    bool unnamed = true;
    int fd = CreateUnnamed(FolderOf(target), AccessFlags(file));
    if (fd == -2) {
        unnamed = false;
        fd = CreateNamed(target, &temp);
    }
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENAMETOOLONG) return Replacement::InPlace;
        *error = ErrorFromOpen(errno, path);
        return Replacement::Failed;
    }
    if (!TakeOver(fd, lockedFd, old, error) || (file.ownerOnly && fchmod(fd, 0600) != 0)) {
        close(fd);
        if (!unnamed) unlink(temp.c_str());
        return *error == NO_ERROR ? Replacement::InPlace : Replacement::Failed;
    }
    file.fd = fd;
    file.lockFd = lockedFd;
    file.unnamed = unnamed;
    file.tempPath = temp;
    file.targetPath = target;
    return Replacement::Started;
}

// Exclusive creation of a file that is not there; a test's injected failure
// stands for the system refusing it.
int CreateNew(const char* path, int flags, DWORD shareMode, mode_t mode) {
    struct stat st;
    if (lstat(path, &st) != 0 && Injected(kernel::FileCall::Create)) return -1;
    return OpenLocked(path, flags | O_CREAT | O_EXCL, shareMode, mode);
}

// A file that is not there is written unnamed too, and named at CloseHandle
// only once complete: a killed save leaves no empty or partial file. -2
// where the file is there (a link to a missing one too) or the file system
// has no unnamed files.
DWORD CreateUnnamedNew(const char* path, File& file) {
    struct stat st;
    if (lstat(path, &st) == 0 || errno != ENOENT) return static_cast<DWORD>(-2);
    std::string name(path);
    std::size_t slash = name.find_last_of('/');
    int fd = CreateUnnamed(slash == std::string::npos ? "." : FolderOf(name), AccessFlags(file), file.newMode);
    if (fd == -2) return static_cast<DWORD>(-2);
    if (fd < 0) return ErrorFromOpen(errno, path);
    file.fd = fd;
    file.newPath = name;
    return NO_ERROR;
}

DWORD OpenForReplacing(const char* path, DWORD shareMode, File& file) {
    int flags = AccessFlags(file);
    DWORD created = CreateUnnamedNew(path, file);
    if (created != static_cast<DWORD>(-2)) return created;
    int fd = CreateNew(path, flags, shareMode, file.newMode);
    if (fd >= 0) {
        RememberCreated(path, fd, file);
        file.fd = fd;
        return NO_ERROR;
    }
    if (errno != EEXIST) return ErrorFromOpen(errno, path);
    // O_CREAT again: a link to a missing file creates that file.
    fd = OpenLocked(path, flags | O_CREAT, shareMode);
    if (fd < 0) return ErrorFromOpen(errno, path);
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && shareMode == 0) RemoveStrayVersions(path, fd);
    if (regular && st.st_nlink == 1) {
        DWORD error = NO_ERROR;
        switch (StartReplacement(path, fd, st, file, &error)) {
        case Replacement::Started: return NO_ERROR;
        case Replacement::Failed: close(fd); return error;
        case Replacement::InPlace: break;
        }
    }
    // In place: the old bytes stay until CloseHandle has the whole new text.
    file.fd = fd;
    file.inPlace = regular;
    return NO_ERROR;
}

// ---------------------------------------------------------------- closing

void RemoveIfStillCreated(const File& file) {
    struct stat st;
    if (file.createdPath.empty() || lstat(file.createdPath.c_str(), &st) != 0) return;
    if (st.st_dev == file.createdDev && st.st_ino == file.createdIno) unlink(file.createdPath.c_str());
}

// Makes the rename itself durable; a folder that cannot be synced is tolerated.
void SyncFolderOf(const std::string& path) {
    int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Names the complete unnamed file. Naming by descriptor needs a privilege;
// /proc names it for anyone.
int LinkUnnamed(int fd, const std::string& name) {
    if (Injected(kernel::FileCall::Link)) return -1;
    if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}

DWORD FinishReplacement(File& file) {
    DWORD error = file.writeError;
    if (error == NO_ERROR && SyncFile(file.fd) != 0) error = ErrorFromWrite(errno);
    bool named = !file.unnamed;
    if (error == NO_ERROR && file.unnamed) {
        // A name taken meanwhile by someone else: another one.
        int linked = -1;
        for (int attempt = 0; attempt < 10 && linked != 0; ++attempt) {
            file.tempPath = FreshTempName(file.targetPath);
            linked = LinkUnnamed(file.fd, file.tempPath);
            if (linked != 0 && errno != EEXIST) break;
        }
        if (linked == 0) named = true;
        else error = ErrorFromWrite(errno);
    }
    if (close(file.fd) != 0 && error == NO_ERROR) error = ErrorFromWrite(errno);
    if (error == NO_ERROR && RenameFile(file.tempPath, file.targetPath) != 0) error = ErrorFromWrite(errno);
    if (error == NO_ERROR)
        SyncFolderOf(file.targetPath);
    else if (named)
        unlink(file.tempPath.c_str());
    close(file.lockFd);  // the lock goes only once the new file is in place
    return error;
}

// Names the complete new file. A name taken meanwhile is left to its owner.
DWORD FinishNew(File& file) {
    DWORD error = file.writeError;
    if (error == NO_ERROR && SyncFile(file.fd) != 0) error = ErrorFromWrite(errno);
    bool linked = false;
    if (error == NO_ERROR) {
        if (LinkUnnamed(file.fd, file.newPath) == 0) linked = true;
        else error = errno == EEXIST ? static_cast<DWORD>(ERROR_FILE_EXISTS) : ErrorFromWrite(errno);
    }
    if (close(file.fd) != 0 && error == NO_ERROR) error = ErrorFromWrite(errno);
    if (error == NO_ERROR) SyncFolderOf(file.newPath.find('/') == std::string::npos ? "./" + file.newPath : file.newPath);
    else if (linked) unlink(file.newPath.c_str());
    return error;
}

// The old bytes, to put back after a failure. Empty when they cannot be
// read (a file we may only write): then only the room taken first protects
// them.
std::string OldBytes(const File& file, std::size_t length) {
    std::string old;
    int fd = file.canRead ? file.fd : open(("/proc/self/fd/" + std::to_string(file.fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return old;
    old.resize(length);
    std::size_t got = 0;
    while (got < length) {
        ssize_t n = pread(fd, old.data() + got, length - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    old.resize(got);
    if (fd != file.fd) close(fd);
    return old;
}

// Puts the old bytes and length back as far as the system lets us; no
// injected failure stops it.
void PutBack(int fd, const std::string& old, off_t oldSize, off_t newSize) {
    for (std::size_t done = 0; done < old.size();) {
        ssize_t put = pwrite(fd, old.data() + done, old.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    if (ftruncate(fd, oldSize) != 0) {
        // tolerated: the failure itself is what gets reported
    }
    // Room taken past the old end and not needed any more.
    if (newSize > oldSize) fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, oldSize, newSize - oldSize);
    fsync(fd);
}

// Rewrites a regular file in place with `pending`. The room for the new
// length is taken first, so a full disk fails before any old byte is
// touched; a failure later (a device error) puts the old bytes back. Only a
// crash while the bytes go out can leave a mixture: in place, nothing can
// promise more.
DWORD WriteInPlace(File& file) {
    struct stat st;
    if (fstat(file.fd, &st) != 0) return ErrorFromWrite(errno);
    const off_t oldSize = st.st_size, newSize = static_cast<off_t>(file.pending.size());
    if (newSize > 0) {
        int taken = Injected(kernel::FileCall::Allocate) ? -1 : fallocate(file.fd, FALLOC_FL_KEEP_SIZE, 0, newSize);
        // Without fallocate the bytes put back after a failure must do.
        if (taken != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
            DWORD error = ErrorFromWrite(errno);
            PutBack(file.fd, std::string(), oldSize, newSize);
            return error;
        }
    }
    std::string old = OldBytes(file, static_cast<std::size_t>(oldSize));
    std::size_t done = 0;
    DWORD injectedError = NO_ERROR, error = NO_ERROR;
    if (!WriteOut(file.fd, file.pending.data(), file.pending.size(), 0, &done, &injectedError))
        error = WriteFailure(injectedError);
    else if (TruncateFile(file.fd, newSize) != 0)
        error = ErrorFromWrite(errno);
    else if (SyncFile(file.fd) != 0 && errno != EINVAL && errno != EROFS)
        error = ErrorFromWrite(errno);
    if (error != NO_ERROR) PutBack(file.fd, old, oldSize, newSize);
    return error;
}

DWORD FinishInPlace(File& file) {
    DWORD error = file.writeError;
    if (error == NO_ERROR && file.inPlace) {
        error = WriteInPlace(file);
    } else if (error == NO_ERROR && file.wrote && SyncFile(file.fd) != 0 && errno != EINVAL && errno != EROFS) {
        // Some devices cannot be synced (EINVAL); that is no failure of ours.
        error = ErrorFromWrite(errno);
    }
    if (error != NO_ERROR) RemoveIfStillCreated(file);
    if (close(file.fd) != 0 && error == NO_ERROR) {
        error = ErrorFromWrite(errno);
        RemoveIfStillCreated(file);
    }
    return error;
}

}  // namespace

namespace kernel {

void FailFileWritesAfter(long long bytes, DWORD error) {
    Injected().remaining = bytes < 0 ? -1 : bytes;
    Injected().error = error;
    Injected().thread = std::this_thread::get_id();
}

void FailNextFileCall(FileCall call, int err) {
    CallFailures().next[static_cast<std::size_t>(call)] = err;
    CallFailures().thread = std::this_thread::get_id();
}

void DelayNextFileCall(FileCall call, unsigned ms) {
    CallFailures().delayMs[static_cast<std::size_t>(call)] = ms;
    CallFailures().thread = std::this_thread::get_id();
}

void UseUnnamedFiles(bool use) { CallFailures().unnamed = use; }

}  // namespace kernel

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD creation,
                   DWORD flags, HANDLE templateFile) {
    (void)security;      // new files get 0666 less the umask, 0600 when encrypted
    // Encryption's point, that only the owner reads the file, is kept;
    // other attributes and caching hints have no POSIX counterpart we keep.
    (void)templateFile;  // extended attributes are not copied
    auto file = std::make_unique<File>();
    file->canRead = (access & GENERIC_READ) != 0;
    file->canWrite = (access & GENERIC_WRITE) != 0;
    file->ownerOnly = (flags & FILE_ATTRIBUTE_ENCRYPTED) != 0;
    file->newMode = file->ownerOnly ? 0600 : 0666;
    bool truncates = creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;
    if (!path || !*path || creation < CREATE_NEW || creation > TRUNCATE_EXISTING || (truncates && !file->canWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    DWORD error = creation == CREATE_ALWAYS ? OpenForReplacing(path, shareMode, *file)
                                            : OpenPlain(path, creation, shareMode, *file);
    if (error != NO_ERROR) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(NO_ERROR);
    return reinterpret_cast<HANDLE>(Files().Add(std::move(file)));
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    if (bytesRead) *bytesRead = 0;
    File* file = Files().Find(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    if (overlapped || (!buffer && bytesToRead > 0)) return Fail(ERROR_INVALID_PARAMETER);
    if (!file->canRead) return Fail(ERROR_ACCESS_DENIED);
    if (file->inPlace) {  // the old bytes are gone as far as the handle goes, and it stands at the end
        SetLastError(NO_ERROR);
        return TRUE;
    }
    DWORD done = 0;
    while (done < bytesToRead) {
        ssize_t got = read(file->fd, static_cast<char*>(buffer) + done, bytesToRead - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            if (bytesRead) *bytesRead = done;
            return Fail(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_READ_FAULT);
        }
        if (got == 0) break;  // end of file
        done += static_cast<DWORD>(got);
    }
    if (bytesRead) *bytesRead = done;
    SetLastError(NO_ERROR);
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
    if (bytesWritten) *bytesWritten = 0;
    File* file = Files().Find(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    if (overlapped || (!buffer && bytesToWrite > 0)) return Fail(ERROR_INVALID_PARAMETER);
    if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
    if (file->writeError != NO_ERROR) return Fail(file->writeError);
    const char* bytes = static_cast<const char*>(buffer);
    if (file->inPlace) {
        try {
            file->pending.append(bytes, bytesToWrite);
        } catch (const std::bad_alloc&) {
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        if (bytesWritten) *bytesWritten = bytesToWrite;
        SetLastError(NO_ERROR);
        return TRUE;
    }
    std::size_t done = 0;
    DWORD injectedError = NO_ERROR;
    if (!WriteOut(file->fd, bytes, bytesToWrite, -1, &done, &injectedError)) file->writeError = WriteFailure(injectedError);
    if (done > 0) file->wrote = true;
    if (bytesWritten) *bytesWritten = static_cast<DWORD>(done);
    if (file->writeError != NO_ERROR) return Fail(file->writeError);
    SetLastError(NO_ERROR);
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    File* file = Files().Find(handle);
    struct stat st;
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (fstat(file->fd, &st) != 0) {
        SetLastError(ERROR_READ_FAULT);
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<unsigned long long>(st.st_size);
    if (file->inPlace) size = file->pending.size();  // what the file holds once closed
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(NO_ERROR);  // tells a size whose low part is INVALID_FILE_SIZE from a failure
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

namespace {

// 1601 to 1970 in 100-nanosecond steps. A time of exactly 0 is a file system
// that keeps none, and stays 0.
FILETIME FileTimeOf(const struct timespec& t) {
    if (t.tv_sec == 0 && t.tv_nsec == 0) return FILETIME{0, 0};
    constexpr long long kEpochGap = 116444736000000000LL;
    long long ticks = kEpochGap + static_cast<long long>(t.tv_sec) * 10000000LL + t.tv_nsec / 100;
    if (ticks < 0) ticks = 0;  // before 1601: none that can be told
    auto u = static_cast<unsigned long long>(ticks);
    return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

FILETIME BirthOf(int fd) {
    struct statx stx {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &stx) != 0 || !(stx.stx_mask & STATX_BTIME)) return FILETIME{0, 0};
    return FileTimeOf(timespec{static_cast<time_t>(stx.stx_btime.tv_sec), static_cast<long>(stx.stx_btime.tv_nsec)});
}

}  // namespace

// The file the handle reads or writes. A handle writing a new version
// describes that version (its number is the one the file will have); one
// rewriting in place gives the size the file will have once closed, as
// GetFileSize does.
BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info) {
    File* file = Files().Find(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (fstat(file->fd, &st) != 0) return Fail(ERROR_READ_FAULT);
    auto size = static_cast<unsigned long long>(st.st_size);
    if (file->inPlace) size = file->pending.size();
    auto dev = static_cast<unsigned long long>(st.st_dev);
    auto ino = static_cast<unsigned long long>(st.st_ino);
    *info = BY_HANDLE_FILE_INFORMATION{};
    info->dwFileAttributes = (st.st_mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    info->ftCreationTime = BirthOf(file->fd);
    info->ftLastAccessTime = FileTimeOf(st.st_atim);
    info->ftLastWriteTime = FileTimeOf(st.st_mtim);
    info->dwVolumeSerialNumber = static_cast<DWORD>((dev ^ (dev >> 32)) & 0xFFFFFFFFu);
    info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    info->nFileIndexHigh = static_cast<DWORD>(ino >> 32);
    info->nFileIndexLow = static_cast<DWORD>(ino & 0xFFFFFFFFu);
    SetLastError(NO_ERROR);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    std::unique_ptr<File> file = Files().Remove(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    DWORD error = !file->newPath.empty()     ? FinishNew(*file)
                  : file->targetPath.empty() ? FinishInPlace(*file)
                                             : FinishReplacement(*file);
    if (error != NO_ERROR) return Fail(error);
    SetLastError(NO_ERROR);
    return TRUE;
}

// ---------------------------------------------------------------- locks

namespace {

BOOL ByteRangeLock(HANDLE handle, short type, bool wait, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped) {
    File* file = Files().Find(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    if (!overlapped || (bytesLow == 0 && bytesHigh == 0)) return Fail(ERROR_INVALID_PARAMETER);
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>((static_cast<unsigned long long>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
    range.l_len = static_cast<off_t>((static_cast<unsigned long long>(bytesHigh) << 32) | bytesLow);
    if (range.l_start < 0 || range.l_len < 0) return Fail(ERROR_INVALID_PARAMETER);
    int done;
    do done = fcntl(file->fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
    while (done != 0 && errno == EINTR);
    if (done == 0) {
        SetLastError(NO_ERROR);
        return TRUE;
    }
    if (errno == EAGAIN || errno == EACCES) return Fail(ERROR_LOCK_VIOLATION);
    if (errno == EBADF) return Fail(ERROR_ACCESS_DENIED);  // a write lock on a handle only for reading, say
    return Fail(ERROR_INVALID_PARAMETER);
}

}  // namespace

BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped) {
    if (reserved != 0) return Fail(ERROR_INVALID_PARAMETER);
    short type = (flags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK;
    return ByteRangeLock(file, type, (flags & LOCKFILE_FAIL_IMMEDIATELY) == 0, bytesLow, bytesHigh, overlapped);
}

// A range that is not locked is no error of the system's here: OFD locks
// do not say, so it unlocks nothing and succeeds.
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped) {
    if (reserved != 0) return Fail(ERROR_INVALID_PARAMETER);
    return ByteRangeLock(file, F_UNLCK, false, bytesLow, bytesHigh, overlapped);
}
