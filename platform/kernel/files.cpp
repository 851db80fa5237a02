// Files on POSIX. A file HANDLE names a table entry holding the descriptor that
// ReadFile and WriteFile use. Share mode 0 is an exclusive flock held for the
// handle's life and any other share mode a shared one, so two openers of ours
// exclude each other as the classic API says. CREATE_ALWAYS over an existing
// regular file writes a temporary file beside it that CloseHandle flushes and
// renames into place, so a failed save leaves the old file as it was. Start
// reading at CreateFileA, then CloseHandle.
#include <platform/kernel.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "kernel/files_testing.h"
#include "kernel/handles.h"

namespace {

struct File {
    int fd = -1;                  // what ReadFile and WriteFile use
    int lockFd = -1;              // replacing: the old file, locked until the rename
    bool canRead = false;
    bool canWrite = false;
    bool wrote = false;
    std::string tempPath;         // replacing: the new file, renamed over targetPath on close
    std::string targetPath;
    std::string createdPath;      // a file this handle created, removed again after a failed write
    dev_t createdDev = 0;
    ino_t createdIno = 0;
    DWORD writeError = NO_ERROR;  // the first failed write: later writes fail alike, close discards
};

kernel::HandleTable<File>& Files() {
    static auto* table = new kernel::HandleTable<File>;
    return *table;
}

struct InjectedFailure {
    long long remaining = -1;  // bytes still allowed; -1 when off
    DWORD error = NO_ERROR;
};

InjectedFailure& Injected() {
    static InjectedFailure failure;
    return failure;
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
int OpenLocked(const char* path, int flags, DWORD shareMode) {
    int fd;
    do fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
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
    return !S_ISREG(st.st_mode) || ftruncate(fd, 0) == 0;
}

void RememberCreated(const char* path, int fd, File& file) {
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    file.createdPath = path;
    file.createdDev = st.st_dev;
    file.createdIno = st.st_ino;
}

DWORD OpenPlain(const char* path, DWORD creation, DWORD shareMode, File& file) {
    int flags = AccessFlags(file);
    if (creation == CREATE_NEW) flags |= O_CREAT | O_EXCL;
    if (creation == OPEN_ALWAYS) flags |= O_CREAT;
    int fd = OpenLocked(path, flags, shareMode);
    if (fd < 0) return ErrorFromOpen(errno, path);
    if (creation == TRUNCATE_EXISTING && !TruncateRegular(fd)) {
        DWORD error = ErrorFromWrite(errno);
        close(fd);
        return error;
    }
    if (creation == CREATE_NEW) RememberCreated(path, fd, file);
    file.fd = fd;
    return NO_ERROR;
}

enum class Replacement { Started, InPlace, Failed };

// Starts writing a new file beside the one `lockedFd` names, with its mode and
// (where permitted) its owner. The link itself stays a link: realpath names
// the file it points at, and that is what gets replaced.
Replacement StartReplacement(const char* path, int lockedFd, const struct stat& old, File& file, DWORD* error) {
    char* real = realpath(path, nullptr);
    if (!real) return Replacement::InPlace;
    std::string target(real);
    std::free(real);
    std::size_t slash = target.find_last_of('/');
    std::string temp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENAMETOOLONG) return Replacement::InPlace;
        *error = ErrorFromOpen(errno, path);
        return Replacement::Failed;
    }
    // Owner first: changing it may clear set-id bits that fchmod puts back.
    // Without the right to give it away, the new file stays ours.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // tolerated: EPERM
    }
    if (fchmod(fd, old.st_mode & 07777) != 0) {
        *error = ErrorFromWrite(errno);
        close(fd);
        unlink(temp.c_str());
        return Replacement::Failed;
    }
    file.fd = fd;
    file.lockFd = lockedFd;
    file.tempPath = temp;
    file.targetPath = target;
    return Replacement::Started;
}

DWORD OpenForReplacing(const char* path, DWORD shareMode, File& file) {
    int flags = AccessFlags(file);
    int fd = OpenLocked(path, flags | O_CREAT | O_EXCL, shareMode);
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
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
        DWORD error = NO_ERROR;
        switch (StartReplacement(path, fd, st, file, &error)) {
        case Replacement::Started: return NO_ERROR;
        case Replacement::Failed: close(fd); return error;
        case Replacement::InPlace: break;
        }
    }
    if (!TruncateRegular(fd)) {
        DWORD error = ErrorFromWrite(errno);
        close(fd);
        return error;
    }
    file.fd = fd;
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
    std::string folder = path.substr(0, std::max<std::size_t>(path.find_last_of('/'), 1));
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

DWORD FinishReplacement(File& file) {
    DWORD error = file.writeError;
    if (error == NO_ERROR && fsync(file.fd) != 0) error = ErrorFromWrite(errno);
    if (close(file.fd) != 0 && error == NO_ERROR) error = ErrorFromWrite(errno);
    if (error == NO_ERROR && rename(file.tempPath.c_str(), file.targetPath.c_str()) != 0) error = ErrorFromWrite(errno);
    if (error == NO_ERROR)
        SyncFolderOf(file.targetPath);
    else
        unlink(file.tempPath.c_str());
    close(file.lockFd);  // the lock goes only once the new file is in place
    return error;
}

DWORD FinishInPlace(File& file) {
    DWORD error = file.writeError;
    // Some devices cannot be synced (EINVAL); that is no failure of ours.
    if (error == NO_ERROR && file.wrote && fsync(file.fd) != 0 && errno != EINVAL && errno != EROFS)
        error = ErrorFromWrite(errno);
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
}

}  // namespace kernel

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD creation,
                   DWORD flags, HANDLE templateFile) {
    (void)security;      // new files get 0666 less the umask
    (void)flags;         // attributes and caching hints have no POSIX counterpart we keep
    (void)templateFile;  // extended attributes are not copied
    auto file = std::make_unique<File>();
    file->canRead = (access & GENERIC_READ) != 0;
    file->canWrite = (access & GENERIC_WRITE) != 0;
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
    DWORD done = 0;
    InjectedFailure& injected = Injected();
    while (done < bytesToWrite) {
        std::size_t chunk = bytesToWrite - done;
        if (injected.remaining >= 0) {
            if (injected.remaining == 0) {
                file->writeError = injected.error;
                break;
            }
            chunk = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(chunk), injected.remaining));
        }
        ssize_t put = write(file->fd, static_cast<const char*>(buffer) + done, chunk);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            file->writeError = put < 0 ? ErrorFromWrite(errno) : ERROR_WRITE_FAULT;
            break;
        }
        done += static_cast<DWORD>(put);
        file->wrote = true;
        if (injected.remaining >= 0) injected.remaining -= put;
    }
    if (bytesWritten) *bytesWritten = done;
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
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(NO_ERROR);  // tells a size whose low part is INVALID_FILE_SIZE from a failure
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL CloseHandle(HANDLE handle) {
    std::unique_ptr<File> file = Files().Remove(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    DWORD error = file->tempPath.empty() ? FinishInPlace(*file) : FinishReplacement(*file);
    if (error != NO_ERROR) return Fail(error);
    SetLastError(NO_ERROR);
    return TRUE;
}
