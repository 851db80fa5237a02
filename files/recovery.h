// The recovery copy: what the person typed and has not saved, kept beside
// the program so a kill, a crash or a lost display cannot take it. One copy
// per window in $XDG_STATE_HOME/quillet/recovery/, written on a worker
// thread, each time as a new file renamed in; a lock file the instance keeps
// open says whose it is, and the system drops that lock when the instance
// ends however it ends. A copy whose lock can be taken belongs to nobody
// and is offered at the next start.
#pragma once

#include <platform/windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct RecoveryRecord {
    std::string path;  // the document's file, absolute; empty when untitled
    std::string text;  // the edit control's bytes, exactly
    DWORD selStart = 0, selEnd = 0;
    std::uint64_t savedAt = 0;  // milliseconds since 1970: newest first
};

// The copy's bytes: a versioned header with lengths and a checksum, the
// path, the text. Unpack refuses anything but a whole copy of this version.
std::string PackRecovery(const RecoveryRecord& record);
bool UnpackRecovery(const std::string& bytes, RecoveryRecord* record);

class cRecovery {
public:
    cRecovery() = default;
    cRecovery(const cRecovery&) = delete;
    cRecovery& operator=(const cRecovery&) = delete;
    // Waits for the worker; without a copy of ours the lock file goes too.
    ~cRecovery();

    // The folder, made on first use (mode 0700); empty when there is none.
    const std::string& Folder();

    // Writes the copy on the worker, replacing any write still waiting.
    void Keep(RecoveryRecord record);
    // The same, returning once it is on the disk (or failed).
    void KeepNow(RecoveryRecord record);
    // Removes our copy, after any write before it.
    void Drop();
    // Waits until the worker has nothing left to do.
    void Flush();
    // Whether our copy is on the disk now.
    bool HasCopy();

    // Start-up: the newest copy nobody holds, or when forPath is not empty
    // the newest of that file's; it stays held by us until Discard or
    // Release. False when there is none.
    // othersWaiting, when given, counts the other copies nobody holds.
    bool TakeOrphan(const std::string& forPath, RecoveryRecord* record, int* othersWaiting = nullptr);
    // Deletes the taken copy and its lock file.
    void DiscardTaken();
    // Lets the taken copy go, for another start to offer.
    void ReleaseTaken();

private:
    enum class Job { None, Write, Remove };
    template <typename Candidates>
    int CountFree(const Candidates& candidates, const std::string& taken);
    bool Start();
    void Work();
    std::string CopyPath(const std::string& id) const;
    std::string LockPath(const std::string& id) const;

    std::string folder_;
    bool folderTried_ = false;
    std::string id_;
    HANDLE lock_ = INVALID_HANDLE_VALUE;
    std::string takenId_;
    HANDLE takenLock_ = INVALID_HANDLE_VALUE;

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::thread worker_;
    Job job_ = Job::None;
    RecoveryRecord record_;  // packed on the worker: the main thread only copies the text
    bool busy_ = false;
    bool stop_ = false;
};

// The absolute form of a document's path, "." and ".." taken out.
std::string AbsolutePath(const std::string& path);
