// Files: round trips, saving over an existing file without ever leaving half of
// it behind, the share-mode locks (in this process and from another), the
// errors of opening, a full disk (a real one where we may mount, the seam
// everywhere) and stale handles.
#include <gtest/gtest.h>
#include <platform/testing.h>
#include <platform/windows.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);  // takes no flock
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// Leftover temporary files: hidden names in the folder.
int HiddenIn(const std::string& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string()[0] == '.') ++n;
    return n;
}

HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD creation) {
    return CreateFileA(path.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE h, const std::string& bytes) {
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return ok && written == bytes.size();
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillet-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        seam::FailWritesAfter(-1, 0);
        if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            if (entry.is_directory() && !entry.is_symlink()) chmod(entry.path().c_str(), 0700);
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
    std::string mounted_;
};

using FilesRoundTrip = FilesTest;
using FilesCreate = FilesTest;
using FilesReplace = FilesTest;
using FilesOpenErrors = FilesTest;
using FilesSharing = FilesTest;
using FilesDiskFull = FilesTest;
using FilesHandles = FilesTest;

// ---------------------------------------------------------------- round trips

TEST_F(FilesRoundTrip, EveryByteValueSurvivesAndAReadAtTheEndGivesNothing) {
    std::string bytes;
    for (int repeat = 0; repeat < 1030; ++repeat)  // past any single buffer
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    std::string path = Path("bytes.bin");

    HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteAll(h, bytes));
    ASSERT_TRUE(CloseHandle(h));
    EXPECT_EQ(Slurp(path), bytes);

    h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(h, &high), bytes.size());
    EXPECT_EQ(high, 0u);
    std::string back;
    std::vector<char> chunk(1000);
    DWORD got = 0;
    while (ReadFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
        back.append(chunk.data(), got);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)) << "the loop ended at the end, not on a failure";
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FilesRoundTrip, SizeAbove4GiBSplitsIntoHighAndLowParts) {
    std::string path = Path("sparse.bin");
    Spit(path, "");
    fs::resize_file(path, (5ull << 30) + 3);  // sparse: takes no room
    HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(h, &high), (1u << 30) + 3);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(GetFileSize(h, nullptr), (1u << 30) + 3);
    EXPECT_TRUE(CloseHandle(h));
}

// ---------------------------------------------------------------- creating

TEST_F(FilesCreate, NewFilesGet0666LessTheUmask) {
    const mode_t masks[] = {022, 077, 002, 0};
    const DWORD creations[] = {CREATE_ALWAYS, CREATE_NEW, OPEN_ALWAYS};
    mode_t saved = umask(0);
    for (mode_t mask : masks)
        for (DWORD creation : creations) {
            umask(mask);
            std::string path = Path("new-" + std::to_string(mask) + "-" + std::to_string(creation));
            HANDLE h = Open(path, GENERIC_WRITE, 0, creation);
            umask(saved);
            ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
            EXPECT_TRUE(CloseHandle(h));
            EXPECT_EQ(StatOf(path).st_mode & 07777, 0666u & ~mask) << path;
        }
    umask(saved);
}

// ---------------------------------------------------------------- replacing

TEST_F(FilesReplace, OldContentStaysUntilCloseThenTheFileHoldsExactlyTheNewBytes) {
    std::string path = Path("doc.txt");
    const std::string old = "the old content, longer than the new";
    Spit(path, old);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.c_str(), 1234, 2345), 0);
    }
    ino_t oldInode = StatOf(path).st_ino;

    HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteAll(h, "new"));
    EXPECT_EQ(Slurp(path), old) << "replaced before CloseHandle";
    EXPECT_EQ(HiddenIn(dir_), 1) << "the new file is written beside the old";
    ASSERT_TRUE(CloseHandle(h));

    EXPECT_EQ(Slurp(path), "new");
    struct stat st = StatOf(path);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(st.st_ino, oldInode) << "written in place, not replaced";
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 2345u);
    }
    EXPECT_EQ(HiddenIn(dir_), 0);
}

TEST_F(FilesReplace, ThroughASymbolicLinkTheTargetIsReplacedAndTheLinkStays) {
    fs::create_directory(Path("sub"));
    std::string target = Path("sub/target.txt"), link = Path("link.txt");
    Spit(target, "old target");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    fs::create_symlink("sub/target.txt", link);

    HANDLE h = Open(link, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteAll(h, "new target"));
    EXPECT_EQ(HiddenIn(Path("sub")), 1) << "the new file belongs beside the target";
    ASSERT_TRUE(CloseHandle(h));

    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "sub/target.txt");
    EXPECT_EQ(Slurp(target), "new target");
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0600u);
    EXPECT_EQ(HiddenIn(dir_) + HiddenIn(Path("sub")), 0);
}

TEST_F(FilesReplace, AFileWithTwoHardLinksIsWrittenInPlace) {
    std::string a = Path("a.txt"), b = Path("b.txt");
    Spit(a, "old old old");
    fs::create_hard_link(a, b);
    ino_t inode = StatOf(a).st_ino;

    HANDLE h = Open(a, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Slurp(b), "") << "truncated in place at the open";
    ASSERT_TRUE(WriteAll(h, "new"));
    ASSERT_TRUE(CloseHandle(h));

    EXPECT_EQ(Slurp(a), "new");
    EXPECT_EQ(Slurp(b), "new");
    EXPECT_EQ(StatOf(a).st_ino, inode);
    EXPECT_EQ(HiddenIn(dir_), 0);
}

// 0 when a folder we may not write in behaves; otherwise the failing step.
int ReadOnlyFolderSteps(const std::string& folder) {
    HANDLE h = Open(folder + "/new.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != static_cast<DWORD>(ERROR_ACCESS_DENIED)) return 1;
    h = Open(folder + "/old.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);  // no room for a new file: in place
    if (h == INVALID_HANDLE_VALUE) return 2;
    if (!WriteAll(h, "new")) return 3;
    if (!CloseHandle(h)) return 4;
    return 0;
}

TEST_F(FilesReplace, AFolderWeMayNotWriteInRefusesNewFilesAndTakesOldOnesInPlace) {
    std::string folder = Path("ro");
    fs::create_directory(folder);
    Spit(folder + "/old.txt", "old content");
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    int step;
    if (access(folder.c_str(), W_OK) != 0) {
        step = ReadOnlyFolderSteps(folder);
    } else {
        // Root ignores modes: an unprivileged child tries instead.
        if (geteuid() != 0) GTEST_SKIP() << "the folder stays writable";
        const uid_t nobody = 65534;
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        ASSERT_EQ(chown((folder + "/old.txt").c_str(), nobody, nobody), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(90);
            if (access(folder.c_str(), W_OK) == 0) _exit(91);
            _exit(ReadOnlyFolderSteps(folder));
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        step = WEXITSTATUS(status);
    }
    EXPECT_EQ(step, 0) << "failing step";
    EXPECT_FALSE(fs::exists(folder + "/new.txt"));
    EXPECT_EQ(Slurp(folder + "/old.txt"), "new");
    EXPECT_EQ(HiddenIn(folder), 0);
}

// ---------------------------------------------------------------- opening errors

TEST_F(FilesOpenErrors, EachFailureHasItsCodeAndChangesNothing) {
    Spit(Path("file.txt"), "keep");
    fs::create_directory(Path("folder"));
    struct Case {
        const char* path;
        DWORD access, creation, error;
    };
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE;
    const Case cases[] = {
        // path               access  creation           error
        {"missing.txt",       R,      OPEN_EXISTING,     ERROR_FILE_NOT_FOUND},
        {"missing.txt",       W,      TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
        {"nofolder/x.txt",    R,      OPEN_EXISTING,     ERROR_PATH_NOT_FOUND},
        {"nofolder/x.txt",    W,      CREATE_ALWAYS,     ERROR_PATH_NOT_FOUND},
        {"nofolder/x.txt",    W,      CREATE_NEW,        ERROR_PATH_NOT_FOUND},
        {"file.txt/x.txt",    R,      OPEN_EXISTING,     ERROR_PATH_NOT_FOUND},
        {"file.txt",          W,      CREATE_NEW,        ERROR_FILE_EXISTS},
        {"folder",            R,      OPEN_EXISTING,     ERROR_ACCESS_DENIED},
        {"folder",            W,      CREATE_ALWAYS,     ERROR_ACCESS_DENIED},
        {"folder",            R | W,  OPEN_ALWAYS,       ERROR_ACCESS_DENIED},
        {"file.txt",          R,      0,                 ERROR_INVALID_PARAMETER},
        {"file.txt",          R,      6,                 ERROR_INVALID_PARAMETER},
        {"file.txt",          R,      TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {"file.txt",          R,      CREATE_ALWAYS,     ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        HANDLE h = Open(Path(c.path), c.access, 0, c.creation);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.path << " " << c.creation;
        EXPECT_EQ(GetLastError(), c.error) << c.path << " " << c.creation;
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Slurp(Path("file.txt")), "keep");
    EXPECT_FALSE(fs::exists(Path("missing.txt")));
    EXPECT_FALSE(fs::exists(Path("nofolder")));
    EXPECT_EQ(HiddenIn(dir_), 0);
}

// ---------------------------------------------------------------- sharing

struct Opening {
    DWORD access, share, creation;
};
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
const Opening kReadAlone{GENERIC_READ, 0, OPEN_EXISTING};
const Opening kReadShared{GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING};
const Opening kReadSharedAll{GENERIC_READ, kShareAll, OPEN_EXISTING};
const Opening kSaveAlone{GENERIC_WRITE, 0, CREATE_ALWAYS};
const Opening kTruncateAlone{GENERIC_WRITE, 0, TRUNCATE_EXISTING};
const Opening kTruncateShared{GENERIC_WRITE, kShareAll, TRUNCATE_EXISTING};

HANDLE Open(const std::string& path, const Opening& o) { return Open(path, o.access, o.share, o.creation); }

TEST_F(FilesSharing, ShareModeZeroExcludesEveryOtherHandle) {
    struct Case {
        Opening first, second;
        bool secondOpens;
    };
    const Case cases[] = {
        {kReadAlone, kReadShared, false},       {kReadAlone, kSaveAlone, false},
        {kSaveAlone, kReadSharedAll, false},    {kSaveAlone, kTruncateShared, false},
        {kReadShared, kSaveAlone, false},       {kReadShared, kTruncateAlone, false},
        {kReadShared, kReadSharedAll, true},    {kReadAlone, kReadAlone, false},
    };
    std::string path = Path("doc.txt");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Spit(path, "keep");
        HANDLE first = Open(path, c.first);
        ASSERT_NE(first, INVALID_HANDLE_VALUE) << "case " << i;
        HANDLE second = Open(path, c.second);
        if (c.secondOpens) {
            EXPECT_NE(second, INVALID_HANDLE_VALUE) << "case " << i;
            if (second != INVALID_HANDLE_VALUE) {
                EXPECT_TRUE(CloseHandle(second));
            }
        } else {
            EXPECT_EQ(second, INVALID_HANDLE_VALUE) << "case " << i;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "case " << i;
            if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
        }
        EXPECT_EQ(Slurp(path), "keep") << "a refused opener must not truncate, case " << i;
        EXPECT_EQ(HiddenIn(dir_), c.first.creation == CREATE_ALWAYS ? 1 : 0) << "case " << i;
        EXPECT_TRUE(CloseHandle(first));
        // Closed, the lock is gone.
        HANDLE again = Open(path, kReadAlone);
        EXPECT_NE(again, INVALID_HANDLE_VALUE) << "case " << i;
        if (again != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(again));
        }
    }
}

TEST_F(FilesSharing, AnotherProcessHoldingTheFileIsSeen) {
    struct Case {
        int childLock;
        Opening ours;
        bool opens;
    };
    const Case cases[] = {
        {LOCK_EX, kReadAlone, false}, {LOCK_EX, kReadShared, false}, {LOCK_EX, kSaveAlone, false},
        {LOCK_SH, kReadAlone, false}, {LOCK_SH, kReadShared, true},  {LOCK_SH, kSaveAlone, false},
    };
    std::string path = Path("doc.txt");
    Spit(path, "keep");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            int fd = open(path.c_str(), O_RDONLY);
            char byte = fd >= 0 && flock(fd, c.childLock | LOCK_NB) == 0 ? 'y' : 'n';
            if (write(ready[1], &byte, 1) != 1) _exit(2);
            if (read(go[0], &byte, 1) < 0) _exit(3);
            _exit(0);
        }
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 'y') << "the child could not lock, case " << i;
        HANDLE h = Open(path, c.ours);
        DWORD error = GetLastError();
        EXPECT_EQ(write(go[1], "x", 1), 1);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
        if (c.opens) {
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << "case " << i;
        } else {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "case " << i;
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "case " << i;
        }
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        EXPECT_EQ(Slurp(path), "keep") << "case " << i;
    }
}

// ---------------------------------------------------------------- a full disk

// Saves 200 KiB over a 1 KiB file on a disk that fills up: the failure is
// reported, ERROR_DISK_FULL, and the old file is as it was. Returns the bytes
// WriteFile said it wrote.
DWORD ExpectFailedSaveKeepsTheOldFile(const std::string& folder) {
    std::string path = folder + "/doc.txt";
    const std::string old(1024, 'o');
    Spit(path, old);
    EXPECT_EQ(Slurp(path), old) << "the old file could not be made";

    HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    if (h == INVALID_HANDLE_VALUE) return 0;
    const std::string chunk(8 * 1024, 'n');
    DWORD total = 0, writeError = NO_ERROR;
    for (int i = 0; i < 25 && writeError == NO_ERROR; ++i) {
        DWORD written = 12345;
        if (!WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr)) writeError = GetLastError();
        EXPECT_LE(written, chunk.size());
        total += written;
    }
    BOOL closed = CloseHandle(h);
    DWORD closeError = GetLastError();
    EXPECT_FALSE(closed) << "a save that did not fit was reported as done";
    if (writeError != NO_ERROR) {
        EXPECT_EQ(writeError, static_cast<DWORD>(ERROR_DISK_FULL));
    }
    EXPECT_EQ(closeError, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(Slurp(path), old);
    EXPECT_EQ(HiddenIn(folder), 0) << "the half-written file was left behind";
    return total;
}

TEST_F(FilesDiskFull, ThroughTheSeamEveryKindOfSaveReportsTheFailure) {
    // Replacing: the old file stays, WriteFile counts only what went out.
    seam::FailWritesAfter(64 * 1024, ERROR_DISK_FULL);
    EXPECT_EQ(ExpectFailedSaveKeepsTheOldFile(dir_), 64u * 1024);

    // A new file: not left behind.
    seam::FailWritesAfter(10, ERROR_DISK_FULL);
    HANDLE h = Open(Path("new.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(h, "0123456789abcdef", 16, &written, nullptr));
    EXPECT_EQ(written, 10u);
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr)) << "a later write after a failure must not look done";
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_FALSE(fs::exists(Path("new.txt")));

    // In place (two links): nothing to keep, but the close still says so.
    Spit(Path("a.txt"), "old");
    fs::create_hard_link(Path("a.txt"), Path("b.txt"));
    seam::FailWritesAfter(0, ERROR_HANDLE_DISK_FULL);
    h = Open(Path("a.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteAll(h, "new"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_DISK_FULL));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_DISK_FULL));
    EXPECT_TRUE(fs::exists(Path("a.txt"))) << "a file this handle did not create is never removed";

    // Turned off, saving works again.
    seam::FailWritesAfter(-1, 0);
    h = Open(Path("doc.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteAll(h, "fine"));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Slurp(Path("doc.txt")), "fine");
}

TEST_F(FilesDiskFull, OnARealFullFilesystemTheOldFileStays) {
    std::string mnt = Path("mnt");
    fs::create_directory(mnt);
    if (geteuid() != 0 || mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    mounted_ = mnt;
    DWORD written = ExpectFailedSaveKeepsTheOldFile(mnt);
    EXPECT_LT(written, 200u * 1024);
    EXPECT_EQ(umount2(mnt.c_str(), 0), 0);
    mounted_.clear();
}

// ---------------------------------------------------------------- handles

TEST_F(FilesHandles, StaleForeignAndWrongAccessHandlesFailHarmlessly) {
    std::string path = Path("doc.txt");
    Spit(path, "keep");
    char buffer[8];
    DWORD count = 77, high = 77;

    // Wrong access.
    HANDLE reader = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(CloseHandle(reader));
    HANDLE writer = Open(path, GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    count = 77;
    EXPECT_FALSE(ReadFile(writer, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(CloseHandle(writer));
    EXPECT_EQ(Slurp(path), "keep");

    // Stale: never reused, refused everywhere.
    EXPECT_FALSE(CloseHandle(writer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE next = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(next, INVALID_HANDLE_VALUE);
    EXPECT_NE(next, writer);
    EXPECT_NE(next, reader);
    for (HANDLE bad : {writer, reader, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        EXPECT_FALSE(ReadFile(bad, buffer, sizeof buffer, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(WriteFile(bad, "x", 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GetFileSize(bad, &high), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_TRUE(CloseHandle(next));

    // Another kind's handle is no file and survives the attempt.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(CloseHandle(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_NE(GlobalLock(block), nullptr);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

}  // namespace
