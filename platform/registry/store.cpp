// The hive's file on disk: where it is, reading it, setting a damaged one aside,
// and writing it under the lock by flushed rename. Start at CommitChange.
#include "registry/store.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "registry/registry_testing.h"

namespace reg {
namespace {

const char kFileName[] = "user.reg";
// A few kilobytes in use; anything near this is damage, not settings.
const off_t kMaxFileSize = 1 << 20;
// Another program of ours holds the lock only for one write: a second is long.
const int kLockWaitMs = 1000;

// What tells one version of the file from another without reading it.
struct FileId {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileId&) const = default;
};

struct Cache {
    bool valid = false;
    std::string path;
    FileId id;
    Hive hive;
};

Cache& TheCache() {
    static auto* cache = new Cache;  // outlives every caller, also at exit
    return *cache;
}

// Changes made while another program held the lock past the wait: kept here,
// seen by this program's reads, and written with the next write that gets the
// lock or when the program ends.
struct Pending {
    std::string folder;
    std::vector<std::function<bool(Hive&)>> changes;
};

Pending& ThePending() {
    static auto* pending = new Pending;  // still there for the write at the end
    return *pending;
}

// Applies what waits to a hive read from `folder`; true when that changed it.
bool ApplyPending(const std::string& folder, Hive& hive) {
    Pending& pending = ThePending();
    bool changed = false;
    if (pending.folder == folder)
        for (const auto& change : pending.changes) changed |= change(hive);
    return changed;
}

WriteStop& Stop() {
    static WriteStop stop = WriteStop::None;
    return stop;
}

LSTATUS ErrorFromErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    default: return ERROR_ACCESS_DENIED;
    }
}

FileId IdOf(const std::string& path) {
    struct stat st;
    FileId id;
    if (stat(path.c_str(), &st) != 0) return id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

std::string FilePath(const std::string& folder) { return folder + "/" + kFileName; }

// ---------------------------------------------------------------- reading

enum class Loaded { Missing, Good, Damaged };

// Only a regular file is read, and never waited for: a pipe, a device or a
// link to one in its place is damage, as is a file too large to be ours.
Loaded Load(const std::string& path, Hive* hive) {
    hive->keys.clear();
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? Loaded::Missing : Loaded::Damaged;
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) return Loaded::Damaged;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Loaded::Missing : Loaded::Damaged;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        close(fd);  // swapped for something else since the look
        return Loaded::Damaged;
    }
    std::string text;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxFileSize)) {
            close(fd);
            return Loaded::Damaged;  // an I/O error, or it grew past the cap
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    if (text.empty()) return Loaded::Good;
    return Parse(text, hive) ? Loaded::Good : Loaded::Damaged;  // the hive keeps what read
}

// A group of the user's own, named after the user and with no one else in it
// (many systems give each user one, with a umask that lets it write), lets
// no other user in.
bool OwnPrivateGroup(gid_t gid) {
    if (gid != getegid()) return false;
    const struct group* g = getgrgid(gid);
    const struct passwd* p = getpwuid(geteuid());
    return g && p && (!g->gr_mem || !g->gr_mem[0]) && std::strcmp(g->gr_name, p->pw_name) == 0;
}

// A folder another user could plant names in is not used: it must be ours and
// writable by us alone, and a link to it must be ours too.
bool SafeFolder(const std::string& folder) {
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode) && (st.st_uid != geteuid() || stat(folder.c_str(), &st) != 0)) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & S_IWOTH)) return false;
    return !(st.st_mode & S_IWGRP) || OwnPrivateGroup(st.st_gid);
}

// ---------------------------------------------------------------- the lock

// An exclusive flock on a file beside the hive; the kernel drops it if we die.
class StoreLock {
public:
    // Waits up to `waitMs` for another program to let go.
    StoreLock(const std::string& folder, int waitMs) {
        fd_ = open((folder + "/" + kFileName + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = ErrorFromErrno(errno);
            return;
        }
        // Another program of ours holds it only for one write; don't wait for ever.
        for (int waited = 0;; waited += 10) {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs) break;
            usleep(10000);
        }
        error_ = errno == EWOULDBLOCK ? ERROR_TIMEOUT : ErrorFromErrno(errno);
        close(fd_);
        fd_ = -1;
    }
    ~StoreLock() {
        if (fd_ >= 0) close(fd_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    LSTATUS Error() const { return fd_ >= 0 ? ERROR_SUCCESS : error_; }

private:
    int fd_ = -1;
    LSTATUS error_ = ERROR_SUCCESS;
};

// Under the lock: a damaged file moves to user.reg.damaged-<UTC time>[-n].
void SetAsideLocked(const std::string& folder) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string aside = FilePath(folder) + ".damaged-" + stamp;
    std::string name = aside;
    struct stat st;
    for (int n = 2; lstat(name.c_str(), &st) == 0; ++n) name = aside + "-" + std::to_string(n);
    rename(FilePath(folder).c_str(), name.c_str());
}

LSTATUS Replace(const std::string& storeFolder, const std::string& text);

// The damaged file goes aside as it was, and what could be read of it becomes
// the file, so one bad line costs only that line.
void SetAside(const std::string& folder) {
    StoreLock lock(folder, kLockWaitMs);
    if (lock.Error() != ERROR_SUCCESS) return;  // a folder we cannot write in: nothing can be set aside
    Hive again;
    if (Load(FilePath(folder), &again) != Loaded::Damaged) return;
    SetAsideLocked(folder);
    Replace(folder, Format(again));
}

// ---------------------------------------------------------------- writing

LSTATUS MakeFolders(const std::string& folder) {
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
    }
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return ErrorFromErrno(errno);
    return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Where the file really is: a user.reg linked to one kept with other dotfiles
// is replaced there, so the link stays a link.
std::string RealFile(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;  // no file yet, or a dangling link
    std::string out = real;
    std::free(real);
    return out;
}

// Where the new version goes: a user.reg linked to a regular file of ours in a
// folder of ours (kept with other dotfiles) is replaced there, so the link stays
// a link. A link to anything else is itself replaced, never what it points to.
std::string WriteTarget(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string real = RealFile(path);
    if (real == path || stat(real.c_str(), &st) != 0) return path;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) return path;
    if (!SafeFolder(real.substr(0, std::max<std::size_t>(real.rfind('/'), 1)))) return path;
    return real;
}

// New versions a crash left behind (user.reg.new, user.reg.new-XXXXXX); only
// names are removed, never what a link there points to.
void RemoveLeftovers(const std::string& folder, const std::string& base) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::string prefix = base + ".new";
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == prefix || (name.size() == prefix.size() + 7 && name.compare(0, prefix.size() + 1, prefix + "-") == 0))
            unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
}

// The new file beside the old one under a fresh name made with O_EXCL, so
// nothing planted there can redirect it; flushed and renamed over the old one.
// The folder is flushed too, so the rename itself survives a power cut.
LSTATUS Replace(const std::string& storeFolder, const std::string& text) {
    std::string path = WriteTarget(FilePath(storeFolder));
    std::size_t slash = path.rfind('/');
    std::string folder = path.substr(0, std::max<std::size_t>(slash, 1));
    RemoveLeftovers(folder, path.substr(slash + 1));
    std::string temp = path + ".new-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(errno);
    bool half = Stop() == WriteStop::HalfWritten;
    std::size_t size = half ? text.size() / 2 : text.size();
    if (!WriteAll(fd, text.data(), size) || (!half && fsync(fd) != 0)) {
        LSTATUS error = ErrorFromErrno(errno);
        close(fd);
        unlink(temp.c_str());
        return error;
    }
    close(fd);
    if (Stop() != WriteStop::None) return ERROR_CANTWRITE;  // died here, leaving the new file behind
    if (rename(temp.c_str(), path.c_str()) != 0) {
        LSTATUS error = ErrorFromErrno(errno);
        unlink(temp.c_str());
        return error;
    }
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return ERROR_SUCCESS;
}

}  // namespace

std::string StoreFolder() {
    // Only an absolute path counts; a relative one would follow the working folder.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/quillet";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/.config/quillet";
}

const Hive& CurrentHive() {
    Cache& cache = TheCache();
    std::string folder = StoreFolder();
    std::string path = folder.empty() ? std::string() : FilePath(folder);
    FileId id = path.empty() ? FileId{} : IdOf(path);
    if (cache.valid && cache.path == path && cache.id == id) return cache.hive;
    cache.valid = false;
    if (!path.empty() && !SafeFolder(folder)) {
        path.clear();  // nothing from a folder others can write in
        id = FileId{};
        cache.hive.keys.clear();
    }
    if (!path.empty() && Load(path, &cache.hive) == Loaded::Damaged) {
        SetAside(folder);
        id = IdOf(path);
        // Another program may have set it aside and written a good one meanwhile.
        if (Load(path, &cache.hive) != Loaded::Good) cache.hive.keys.clear();
    }
    if (!path.empty()) ApplyPending(folder, cache.hive);
    cache.path = path;
    cache.id = id;
    cache.valid = true;
    return cache.hive;
}

LSTATUS CommitChange(const std::function<bool(Hive&)>& change) {
    std::string folder = StoreFolder();
    if (folder.empty()) return ERROR_PATH_NOT_FOUND;
    if (LSTATUS error = MakeFolders(folder); error != ERROR_SUCCESS) return error;
    if (!SafeFolder(folder)) return ERROR_ACCESS_DENIED;
    std::string path = FilePath(folder);
    Cache& cache = TheCache();
    Pending& pending = ThePending();
    if (pending.folder != folder) pending = Pending{folder, {}};
    {
        // While changes wait, the lock was busy a moment ago: try, don't wait again.
        StoreLock lock(folder, pending.changes.empty() ? kLockWaitMs : 0);
        if (lock.Error() == ERROR_TIMEOUT) {
            // Kept for the next write or the end; this program reads it already.
            CurrentHive();
            if (change(cache.hive)) pending.changes.push_back(change);
            return ERROR_SUCCESS;
        }
        cache.valid = false;
        if (LSTATUS error = lock.Error(); error != ERROR_SUCCESS) return error;
        Hive hive;
        bool damaged = Load(path, &hive) == Loaded::Damaged;
        if (damaged) SetAsideLocked(folder);
        bool changed = ApplyPending(folder, hive);
        if (change(hive) || changed || damaged) {
            if (LSTATUS error = Replace(folder, Format(hive)); error != ERROR_SUCCESS) return error;
        }
        pending.changes.clear();
        cache.hive = std::move(hive);
        cache.path = path;
        cache.id = IdOf(path);
        cache.valid = true;
    }
    return ERROR_SUCCESS;
}

// After the static objects' destructors, which write settings too (the main
// window's among them): the one write of what waited.
__attribute__((destructor)) static void WriteWhatWaitsAtEnd() { WriteAtEnd(); }

void StopWritesAt(WriteStop stop) { Stop() = stop; }

void ForgetHive() {
    TheCache().valid = false;
    ThePending() = Pending{};
}

bool WriteAtEnd() {
    Pending& pending = ThePending();
    if (pending.changes.empty()) return true;
    std::string folder = pending.folder;
    Hive hive;
    LSTATUS error;
    {
        StoreLock lock(folder, kLockWaitMs);
        error = lock.Error();
        if (error == ERROR_SUCCESS) {
            if (Load(FilePath(folder), &hive) == Loaded::Damaged) SetAsideLocked(folder);
            ApplyPending(folder, hive);
            error = Replace(folder, Format(hive));
        }
    }
    if (error != ERROR_SUCCESS) {
        std::fprintf(stderr, "quillet: the settings were not saved: %s is %s\n", FilePath(folder).c_str(),
                     error == ERROR_TIMEOUT ? "locked by another program" : "not writable");
        return false;
    }
    pending.changes.clear();
    TheCache().valid = false;
    return true;
}

}  // namespace reg
