// Files: round trips, saving over an existing file without ever leaving half of
// it behind (replaced, or rewritten in place), the share-mode locks (in this
// process and from another), the errors of opening, a full disk (a real one
// where we may mount, the seam everywhere), a failure at each step of a save
// and stale handles.
#include <gtest/gtest.h>
#include <platform/testing.h>
#include <platform/windows.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads through a plain stream, not through the calls under test, so it can look at a file while a
// handle still holds it. A file that cannot be opened gives an empty string, the same as an empty
// file; tests that must tell the two apart ask fs::exists.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);  // takes no flock
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Truncates in place, so an existing file keeps its inode, mode and links. The temporary stream is
// closed at the end of the statement, so the bytes are out on return. Failures are silent here.
void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Follows symbolic links. A failed stat is recorded as a test failure and leaves the zeroed
// struct, because a fatal assertion cannot be used in a function that returns a value.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// Leftover temporary files: hidden names in the folder.
int HiddenIn(const std::string& folder) {
    int n = 0;
    // The iterator skips "." and "..", so only real entries count. Subfolders are counted by name
    // but not entered; a test that saves into one asks about it separately.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string()[0] == '.') ++n;
    return n;
}

// Directory order is unspecified, so the names are sorted to let two listings be compared with ==.
// Hidden names are included, so a leftover shows up here too.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether this folder's file system has unnamed files: then a new version
// has no name at all until it is complete.
bool UnnamedFilesIn(const std::string& folder) {
    // O_TMPFILE takes the folder, not a file name. The probe file vanishes at close because it was
    // never linked.
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    // An unprivileged process gives an unnamed file its name by linking it through /proc/self/fd,
    // so without that folder the unnamed way cannot be finished.
    return access("/proc/self/fd", X_OK) == 0;
}

// Used as a bare number for both uid and gid, so no account with this id has to exist.
constexpr uid_t kNobody = 65534;

// Runs `steps` as uid and gid 65534 in a child; its result, 90 and up when
// the child could not become that user.
int AsNobody(const std::function<int()>& steps) {
    pid_t pid = fork();
    if (pid < 0) return 99;
    if (pid == 0) {
        // The order matters: groups first, then gid, then uid. Once setuid has given up root, the
        // process may no longer change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(90);
        // _exit skips the exit handlers and the destructors of the copied test, which belong to
        // the parent. Assertions made in the child would not reach the parent's results, so the
        // steps answer with a number.
        _exit(steps());
    }
    int status = 0;
    // 98 stands for a child that was killed or could not be waited for, 99 for a failed fork.
    // Callers keep their own step numbers below 90, apart from 91 for a folder that is still
    // writable.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 98;
    return WEXITSTATUS(status);
}

// Leaves the last error as CreateFileA set it, so callers must read GetLastError before they make
// another call.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD creation) {
    return CreateFileA(path.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A short write counts as failure even if WriteFile returned TRUE. The length goes through a
// DWORD, so the string must be under 4 GiB.
bool WriteAll(HANDLE h, const std::string& bytes) {
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return ok && written == bytes.size();
}

// Gives each test a fresh folder of its own and undoes what would outlast the test: the seam's
// settings, a mount and folder modes. The suite names below are aliases of this one fixture, so
// they all share this cleanup.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillet-files-XXXXXX").string();
        // mkdtemp overwrites the X's in place, hence the writable string. It makes the folder with
        // mode 0700, which is why tests that switch to another user open dir_ to 0755 first.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // A test that stopped at a failed assertion may have left a fault armed, and it would then
        // hit the next test's saves. -1 turns the byte limit off. Delays need no reset here
        // because they are only set in forked children.
        seam::FailWritesAfter(-1, 0);
        seam::UseUnnamedFiles(true);
        for (auto call : {seam::FileCall::Create, seam::FileCall::Allocate, seam::FileCall::Write, seam::FileCall::Truncate,
                          seam::FileCall::Sync, seam::FileCall::Link, seam::FileCall::Rename})
            seam::FailNextFileCall(call, 0);
        // Must come before the removal: remove_all would otherwise work inside the mounted file
        // system and then fail on the busy mount point. MNT_DETACH lets the mount go even if a
        // failed test still has a file open there.
        if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
        // Without root, entries in a 0555 folder cannot be removed, so every folder gets its write
        // bit back first. Links are left out because chmod follows them and would change the
        // target.
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            if (entry.is_directory() && !entry.is_symlink()) chmod(entry.path().c_str(), 0700);
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
    // The mount still in place, or empty. Tests set it right after mounting and clear it after
    // their own umount2, so TearDown only handles mounts left by an early exit.
    std::string mounted_;
};

using FilesRoundTrip = FilesTest;
using FilesCreate = FilesTest;
using FilesReplace = FilesTest;
using FilesOpenErrors = FilesTest;
using FilesSharing = FilesTest;
using FilesDiskFull = FilesTest;
using FilesFailedSteps = FilesTest;
using FilesHandles = FilesTest;

// ---------------------------------------------------------------- round trips

TEST_F(FilesRoundTrip, EveryByteValueSurvivesAndAReadAtTheEndGivesNothing) {
    std::string bytes;
    // 1030 × 256 = 263,680 bytes, a little over 256 KiB (262,144). Every byte value occurs, so a
    // text conversion of line ends or a stop at a zero byte would show.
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
    // 99 is a marker: the 0 expected below proves that GetFileSize filled in the high part instead
    // of leaving it alone.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(h, &high), bytes.size());
    EXPECT_EQ(high, 0u);
    std::string back;
    // 1000 does not divide the size, so the file comes back as 263 full chunks, one of 680 bytes
    // and then a read of 0.
    std::vector<char> chunk(1000);
    DWORD got = 0;
    // The end of the file is a successful read of 0 bytes, while a failure returns FALSE. Both
    // stop the loop, so the last error has to be checked afterwards to tell them apart.
    while (ReadFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
        back.append(chunk.data(), got);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)) << "the loop ended at the end, not on a failure";
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FilesRoundTrip, SizeAbove4GiBSplitsIntoHighAndLowParts) {
    std::string path = Path("sparse.bin");
    // resize_file needs an existing file, so an empty one is made first.
    Spit(path, "");
    fs::resize_file(path, (5ull << 30) + 3);  // sparse: takes no room
    HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD high = 0;
    // 5 GiB + 3 is 1 × 4 GiB plus 1 GiB + 3, so the high part is 1 and the low part (1 << 30) + 3.
    EXPECT_EQ(GetFileSize(h, &high), (1u << 30) + 3);
    EXPECT_EQ(high, 1u);
    // The high part is optional. Without it the caller gets the low part alone and cannot see the
    // 4 GiB above it.
    EXPECT_EQ(GetFileSize(h, nullptr), (1u << 30) + 3);
    EXPECT_TRUE(CloseHandle(h));
}

// What identifies the file's version: its number and device, its size, the
// time of its last write; the classic epoch, and no time at all as 0.
TEST_F(FilesRoundTrip, InformationByHandleGivesTheFilesNumberDeviceSizeAndWriteTime) {
    // The distance from 1601 to 1970 in steps of 100 ns: 11,644,473,600 seconds times 10,000,000.
    constexpr unsigned long long kEpochGap = 116444736000000000ULL;
    struct Case {
        const char* name;
        struct timespec mtime;
        unsigned long long want;
    };
    // In the first case 123,456,789 ns become 1,234,567 steps of 100 ns and the last 89 ns are
    // dropped. The second is one second after the Unix epoch, close to the third, where an
    // all-zero time must give 0 and not the bare epoch gap.
    const Case cases[] = {
        {"nanoseconds", {1700000000, 123456789}, kEpochGap + 1700000000ULL * 10000000ULL + 1234567ULL},
        {"whole seconds", {1, 0}, kEpochGap + 10000000ULL},
        {"none kept", {0, 0}, 0},
    };
    for (const Case& c : cases) {
        std::string path = Path(std::string("info-") + c.name);
        Spit(path, "12345");
        // The first entry is the access time, the second the write time; both get the same value
        // and only the write time is checked.
        struct timespec times[2] = {c.mtime, c.mtime};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        BY_HANDLE_FILE_INFORMATION info{};
        ASSERT_TRUE(GetFileInformationByHandle(h, &info)) << c.name;
        EXPECT_TRUE(CloseHandle(h));
        struct stat st = StatOf(path);
        // A FILETIME is two 32-bit halves and has to be joined before it can be compared as one
        // number.
        auto write = (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                     info.ftLastWriteTime.dwLowDateTime;
        EXPECT_EQ(write, c.want) << c.name;
        EXPECT_EQ(info.nFileSizeHigh, 0u);
        EXPECT_EQ(info.nFileSizeLow, 5u);
        EXPECT_EQ((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                  static_cast<unsigned long long>(st.st_ino));
        auto dev = static_cast<unsigned long long>(st.st_dev);
        // A 64-bit device number is folded into 32 bits by XOR, so the upper half still counts:
        // 0x0000000100000002 gives 1 ^ 2 = 3. A plain cast would give 2.
        EXPECT_EQ(info.dwVolumeSerialNumber, static_cast<DWORD>(dev ^ (dev >> 32)));
        EXPECT_EQ(info.nNumberOfLinks, 1u);
        EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    }
    // Read-only to everyone, and a second name.
    std::string path = Path("info-nanoseconds");
    // With no write bit for anyone the file reports READONLY instead of NORMAL. Root could still
    // write it, so when run as root this holds only if the answer comes from the mode bits.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // A hard link is a second name of the same inode, so the link count becomes 2 whichever name
    // is opened.
    fs::create_hard_link(path, Path("second-name"));
    HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(h, &info));
    EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(info.nNumberOfLinks, 2u);
    EXPECT_FALSE(GetFileInformationByHandle(h, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(GetFileInformationByHandle(h, &info)) << "a closed handle";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A handle writing a new version tells of that version: the number the file
// has once closed, the size written so far (in place: the size it will have).
TEST_F(FilesRoundTrip, InformationByAWritingHandleIsOfTheVersionItLeaves) {
    // The two cases take different ways: the file with one name is replaced and ends with a new
    // inode, the one with two names is rewritten and keeps its inode. The information must be
    // right for both while the handle is still open.
    for (bool twoLinks : {false, true}) {
        std::string path = Path(twoLinks ? "linked.txt" : "alone.txt");
        Spit(path, "the old content");
        if (twoLinks) fs::create_hard_link(path, path + ".other");
        HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(WriteAll(h, "new"));
        BY_HANDLE_FILE_INFORMATION info{};
        ASSERT_TRUE(GetFileInformationByHandle(h, &info));
        ASSERT_TRUE(CloseHandle(h));
        // Taken after the close on purpose. Before it the path still leads to the old file, whose
        // number would be the wrong one to compare in the replaced case.
        struct stat st = StatOf(path);
        // 3 is the length of "new". At the time of the query the old file still had its 15 bytes,
        // so a size taken from the path would fail here.
        EXPECT_EQ(info.nFileSizeLow, 3u) << twoLinks;
        EXPECT_EQ((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                  static_cast<unsigned long long>(st.st_ino))
            << twoLinks;
    }
}

// ---------------------------------------------------------------- creating

TEST_F(FilesCreate, NewFilesGet0666LessTheUmask) {
    // The expected modes are 0644, 0600, 0664 and 0666, in this order.
    const mode_t masks[] = {022, 077, 002, 0};
    const DWORD creations[] = {CREATE_ALWAYS, CREATE_NEW, OPEN_ALWAYS};
    // The umask can only be read by setting it, so the old value is caught here and put back after
    // each open.
    mode_t saved = umask(0);
    for (mode_t mask : masks)
        for (DWORD creation : creations) {
            // The mask belongs to the whole process, so it is changed only around the open. It is
            // restored before the assertion, which may leave the test early.
            umask(mask);
            // Each pair gets a name of its own, since CREATE_NEW refuses an existing file and an
            // existing one would keep its old mode. The mask is printed in decimal: 022 becomes
            // "18".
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
    // Only root may give a file to another owner, so the ownership checks run for root alone.
    bool root = geteuid() == 0;
    // Unnamed: the new version has no name until complete; named where the
    // file system has no unnamed files.
    for (bool unnamed : {true, false}) {
        if (unnamed && !UnnamedFilesIn(dir_)) continue;
        seam::UseUnnamedFiles(unnamed);
        std::string path = Path(unnamed ? "unnamed.txt" : "named.txt");
        // The old text is the longer one so that a write over it without truncation would leave a
        // visible tail behind "new".
        const std::string old = "the old content, longer than the new";
        Spit(path, old);
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        if (root) {
            // Plain numbers that need no account. They differ from each other, so a swapped uid
            // and gid would show.
            ASSERT_EQ(chown(path.c_str(), 1234, 2345), 0);
        }
        ino_t oldInode = StatOf(path).st_ino;

        HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(WriteAll(h, "new"));
        // Slurp asks for no lock, so it can read the path while the writing handle shares nothing.
        EXPECT_EQ(Slurp(path), old) << "replaced before CloseHandle";
        // This proves which way was taken: the unnamed version shows nowhere, the named one is a
        // single hidden file beside the old one.
        EXPECT_EQ(HiddenIn(dir_), unnamed ? 0 : 1) << unnamed;
        ASSERT_TRUE(CloseHandle(h));

        EXPECT_EQ(Slurp(path), "new");
        struct stat st = StatOf(path);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // Until the rename the old and the new file exist together, so their inode numbers must
        // differ. Equal numbers would mean that the old file was written over.
        EXPECT_NE(st.st_ino, oldInode) << "written in place, not replaced";
        if (root) {
            EXPECT_EQ(st.st_uid, 1234u);
            EXPECT_EQ(st.st_gid, 2345u);
        }
        EXPECT_EQ(HiddenIn(dir_), 0);
    }
}

// A save killed before it is done leaves the folder as it was: the new
// version never had a name, over an old file or as a new one.
TEST_F(FilesReplace, ASaveKilledMidwayLeavesNothingBehind) {
    // With a named temporary file a kill does leave something behind; that case has its own test
    // below.
    if (!UnnamedFilesIn(dir_)) GTEST_SKIP() << "this file system has no unnamed files";
    std::string path = Path("doc.txt");
    Spit(path, "the old content");
    // The first round saves over the old file, the second under a name that does not exist yet.
    // Both must leave only doc.txt in the folder.
    for (const std::string& saved : {path, Path("new.txt")}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            HANDLE h = Open(saved, GENERIC_WRITE, 0, CREATE_ALWAYS);
            if (h == INVALID_HANDLE_VALUE || !WriteAll(h, std::string(100000, 'n'))) _exit(1);
            // SIGKILL cannot be caught, so no cleanup code runs. The kernel closes the descriptor,
            // and a file without any name goes with it.
            kill(getpid(), SIGKILL);
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Exit code 1 would mean that the save failed before the kill. Without this check such a
        // child would also leave a clean folder, and the test would pass for the wrong reason.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with " << WEXITSTATUS(status);
        EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"doc.txt"}) << saved;
        EXPECT_EQ(Slurp(path), "the old content");
    }
}

// A kill after the new version got its name and before the rename, or while
// a named one is written, leaves it beside the file; the next open or save
// of the file alone removes it, and nothing else.
TEST_F(FilesReplace, AKilledSavesLeftoverGoesAtTheNextOpenOrSave) {
    std::string path = Path("doc.txt");
    // Hidden names that are not our leftovers of doc.txt, and stay.
    const std::vector<std::string> others = {".doc.txt.backup", ".doc.txt.abc12", ".doc.txt.ABC123",
                                             ".other.txt.abc123", "doc.txt.abc123", ".doc.txt.abc1234"};
    // Each name misses the leftover's form in one way: letters past f, five characters, upper
    // case, another file's name, no leading dot, seven characters.
    for (const std::string& name : others) Spit(Path(name), "someone else's");
    Spit(Path(".linked"), "a file with a second name");
    // This name has exactly the leftover's form, a dot, the file's name and six lower-case hex
    // digits. Only its second link tells that it is not an abandoned version.
    fs::create_hard_link(Path(".linked"), Path(".doc.txt.0a1b2c"));

    struct Case {
        bool unnamed;
        DWORD access, creation;
        const char* then;  // the file after the open or save
    } cases[] = {
        {true, GENERIC_READ, OPEN_EXISTING, "the old content"},
        {true, GENERIC_WRITE, CREATE_ALWAYS, "saved again"},
        {false, GENERIC_READ, OPEN_EXISTING, "the old content"},
        {false, GENERIC_WRITE, CREATE_ALWAYS, "saved again"},
    };
    for (const Case& c : cases) {
        std::string what = std::string(c.unnamed ? "unnamed, " : "named, ") + (c.creation == OPEN_EXISTING ? "open" : "save");
        if (c.unnamed && !UnnamedFilesIn(dir_)) continue;
        // In the first round this is 7: five of the six names above begin with a dot, and .linked
        // and its second name do as well. The kill must make it 8, and the next open or save must
        // bring it back to 7.
        int before = HiddenIn(dir_);  // the others are hidden too
        {
            Spit(path, "the old content");
            pid_t pid = fork();
            if (pid == 0) {
                // Set after the fork, so only the child's copy of the seam changes and the
                // parent's later open runs undisturbed.
                seam::UseUnnamedFiles(c.unnamed);
                // The delay holds the child while a hidden name exists. An unnamed version gets
                // its name just before the rename, so that call is held; a named one is visible
                // from its creation, so holding the sync is enough.
                seam::DelayNextFileCall(c.unnamed ? seam::FileCall::Rename : seam::FileCall::Sync, 5000);
                HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
                if (h == INVALID_HANDLE_VALUE || !WriteAll(h, "the new content")) _exit(1);
                CloseHandle(h);
                // Reached only if the delay ran out before the kill. The WIFSIGNALED check then
                // fails, because the save was completed.
                _exit(2);
            }
            // Polls every 10 ms, 500 times at most, so about 5 seconds, and goes on as soon as one
            // more hidden name appears.
            for (int i = 0; i < 500 && HiddenIn(dir_) == before; ++i) usleep(10000);
            kill(pid, SIGKILL);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status)) << what;
        }
        ASSERT_EQ(HiddenIn(dir_), before + 1) << what << ": the kill left no hidden version";
        // The kill came before the rename, so the path must still lead to the complete old file.
        ASSERT_EQ(Slurp(path), "the old content") << what;

        // A plain open for reading has to remove the leftover too, not only another save.
        HANDLE h = Open(path, c.access, 0, c.creation);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << what;
        if (c.creation == CREATE_ALWAYS) {
            ASSERT_TRUE(WriteAll(h, "saved again"));
        }
        ASSERT_TRUE(CloseHandle(h));
        EXPECT_EQ(Slurp(path), c.then) << what;
        EXPECT_EQ(HiddenIn(dir_), before) << what << ": the leftover stayed";
    }
    for (const std::string& name : others) EXPECT_EQ(Slurp(Path(name)), "someone else's") << name;
    EXPECT_TRUE(fs::exists(Path(".doc.txt.0a1b2c"))) << "a file with another name is not a leftover";
}

TEST_F(FilesReplace, ThroughASymbolicLinkTheTargetIsReplacedAndTheLinkStays) {
    fs::create_directory(Path("sub"));
    std::string target = Path("sub/target.txt"), link = Path("link.txt");
    Spit(target, "old target");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    // The link text is relative, so it is resolved from the link's own folder and not from the
    // current directory.
    fs::create_symlink("sub/target.txt", link);

    HANDLE h = Open(link, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteAll(h, "new target"));
    // A rename works only within one file system, and a link may lead into another one. So the new
    // version has to be made in the target's folder, not in the link's.
    EXPECT_EQ(HiddenIn(Path("sub")), UnnamedFilesIn(Path("sub")) ? 0 : 1) << "the new file belongs beside the target";
    ASSERT_TRUE(CloseHandle(h));

    // A rename onto the link's own name would have put a plain file there and left the target with
    // its old content.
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
    // A replacement would give a.txt a new inode and leave b.txt on the old one, so the two names
    // would part. The same number after the close proves that they did not.
    ino_t inode = StatOf(a).st_ino;

    HANDLE h = Open(a, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteAll(h, "new"));
    EXPECT_EQ(Slurp(b), "old old old") << "the old bytes go only once the new ones are all there";
    // The handle reports the 3 bytes of the new version, while the file on disk still holds the 11
    // old ones.
    EXPECT_EQ(GetFileSize(h, nullptr), 3u);
    ASSERT_TRUE(CloseHandle(h));

    EXPECT_EQ(Slurp(a), "new");
    EXPECT_EQ(Slurp(b), "new");
    EXPECT_EQ(StatOf(a).st_ino, inode);
    EXPECT_EQ(HiddenIn(dir_), 0);
}

// The value is not zero-terminated, so the returned length sets its end. Any failure reads as
// "(none)", be it a missing attribute or a value longer than the 256 bytes here.
std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
}

// A POSIX access list in the system's stored form: the owner, a named user,
// the group, the mask and others.
std::string AccessList(std::uint32_t user, std::uint16_t userPerm, std::uint16_t groupPerm) {
    // Two 16-bit fields and one 32-bit field make 8 bytes without padding, so an entry can be
    // copied as it lies in memory. Five entries after the 4-byte header give 44 bytes.
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    // The entries must stay in this order, as the system refuses an unsorted list. ~0u fills the
    // id of those that name nobody, and the permissions are the usual bits, so 6 is read and
    // write.
    const Entry entries[] = {
        {0x01, 6, ~0u}, {0x02, userPerm, user}, {0x04, groupPerm, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    std::string list(4, '\0');
    list[0] = 2;  // version
    for (const Entry& e : entries) list.append(reinterpret_cast<const char*>(&e), sizeof e);
    return list;
}

// The new version carries the old one's extended attributes, its access list
// among them, and none the folder would give a new file: a saved file keeps
// who may read and write it.
TEST_F(FilesReplace, ExtendedAttributesAndAccessListsAreKept) {
    const char* kAcl = "system.posix_acl_access";
    const char* kDefaultAcl = "system.posix_acl_default";
    std::string tagged = Path("tagged.txt");
    Spit(tagged, "old");
    const std::string acl = AccessList(kNobody, 6, 4);
    // Setting the attributes is also the probe: a file system that refuses either of them cannot
    // show whether they are kept.
    if (setxattr(tagged.c_str(), "user.tag", "blue", 4, 0) != 0 ||
        setxattr(tagged.c_str(), kAcl, acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes or access lists";
    // A folder whose new files get a list of their own, and a file without one.
    fs::create_directory(Path("shared"));
    std::string plain = Path("shared/plain.txt");
    // Made before the folder gets its default list, so this file starts without one. Made
    // afterwards, it would inherit the list and the check at the end would mean nothing.
    Spit(plain, "old");
    // A user and permissions that differ from the list of tagged.txt, so the two cannot be
    // confused.
    const std::string inherited = AccessList(4321, 7, 5);
    ASSERT_EQ(setxattr(Path("shared").c_str(), kDefaultAcl, inherited.data(), inherited.size(), 0), 0);

    for (const std::string& path : {tagged, plain}) {
        ino_t inode = StatOf(path).st_ino;
        HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(WriteAll(h, "new"));
        ASSERT_TRUE(CloseHandle(h));
        EXPECT_EQ(Slurp(path), "new");
        // An in-place write would keep the attributes by itself. Only a new inode shows that they
        // were carried over to a new file.
        if (UnnamedFilesIn(dir_)) {
            EXPECT_NE(StatOf(path).st_ino, inode) << path << " was not replaced";
        }
    }
    EXPECT_EQ(Attribute(tagged, "user.tag"), "blue");
    EXPECT_EQ(Attribute(tagged, kAcl), acl);
    // A file newly made in this folder takes the folder's default list, so the save has to remove
    // it again to match the old file.
    EXPECT_EQ(Attribute(plain, kAcl), "(none)");
    EXPECT_EQ(HiddenIn(dir_) + HiddenIn(Path("shared")), 0);
}

// A file mounted over another (as a container's /etc/hosts is) cannot be
// renamed over: it is written in place, through to the file mounted there.
TEST_F(FilesReplace, AFileMountedOverAnotherIsWrittenInPlace) {
    std::string source = Path("source.txt"), mountPoint = Path("hosts");
    Spit(source, "old old old");
    Spit(mountPoint, "under the mount");
    // The mount is tried only as root, and a failure, as in a container without that right, skips
    // the test too.
    if (geteuid() != 0 || mount(source.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a file here";
    // Recorded before the first assertion that may leave the test, so TearDown can still take the
    // mount away.
    mounted_ = mountPoint;

    HANDLE h = Open(mountPoint, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteAll(h, "new"));
    // The system refuses a rename onto a mount point, so a save that knew only that way would fail
    // here.
    EXPECT_TRUE(CloseHandle(h)) << GetLastError();

    EXPECT_EQ(Slurp(mountPoint), "new");
    EXPECT_EQ(Slurp(source), "new");
    EXPECT_EQ(HiddenIn(dir_), 0);
    // Without flags umount2 fails while a file there is open, so this also shows that CloseHandle
    // let go of it.
    EXPECT_EQ(umount2(mountPoint.c_str(), 0), 0);
    mounted_.clear();
    // With the mount gone the covered file appears again, and the save must not have touched it.
    EXPECT_EQ(Slurp(mountPoint), "under the mount");
}

// 0 when a folder we may not write in behaves; otherwise the failing step.
int ReadOnlyFolderSteps(const std::string& folder) {
    // Answers with a step number instead of asserting, because it may run in a forked child whose
    // assertions the parent would not see.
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
    // A user bound by modes runs the steps right here; root takes the other branch, since 0555
    // does not stop root.
    if (access(folder.c_str(), W_OK) != 0) {
        step = ReadOnlyFolderSteps(folder);
    } else {
        // Root ignores modes: an unprivileged child tries instead.
        if (geteuid() != 0) GTEST_SKIP() << "the folder stays writable";
        const uid_t nobody = 65534;
        // mkdtemp made this folder 0700 for its owner, so the other user could not even pass
        // through it to "ro".
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        // The file becomes the child's own, so it may be written although its folder may not. That
        // is the case under test.
        ASSERT_EQ(chown((folder + "/old.txt").c_str(), nobody, nobody), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(90);
            // 91 tells a setup that does not hold, a folder still writable, from a failing save,
            // which gives 1 to 4.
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
    // A missing last part gives FILE_NOT_FOUND, a missing folder or a file used as one gives
    // PATH_NOT_FOUND. 0 and 6 lie just outside the five creation values. The two creations that
    // would empty the file are refused without write access, so "keep" must survive them.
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
        // Cleared so that the code of the case before cannot pass for this one's.
        SetLastError(0);
        HANDLE h = Open(Path(c.path), c.access, 0, c.creation);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.path << " " << c.creation;
        EXPECT_EQ(GetLastError(), c.error) << c.path << " " << c.creation;
        // An unexpected handle shares nothing and would make later cases on the same file fail as
        // well.
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    // Called directly because the helper takes a std::string, which cannot carry a null name.
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Slurp(Path("file.txt")), "keep");
    EXPECT_FALSE(fs::exists(Path("missing.txt")));
    EXPECT_FALSE(fs::exists(Path("nofolder")));
    EXPECT_EQ(HiddenIn(dir_), 0);
}

// ---------------------------------------------------------------- sharing

struct Opening {
    // The arguments of an open without the path, so that the tables can pair two of them.
    DWORD access, share, creation;
};
// In the names below "Alone" shares nothing, "Shared" lets others read (for a save, also write)
// and "SharedAll" lets others read and write.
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
    // Both sides have to agree. After kSaveAlone even a reader that shares everything is refused,
    // because the first handle shares nothing; after kReadShared a save is refused, because it
    // shares nothing itself. Two readers that both allow reading are the only pair that opens.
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
        // The lock has to be won before anything is emptied. With kTruncateAlone as the second
        // opener, truncating first would already have lost "keep".
        EXPECT_EQ(Slurp(path), "keep") << "a refused opener must not truncate, case " << i;
        // Only a first handle that saves has a version in progress, and it is visible only where
        // that version needs a name. A refused second opener must not add one.
        EXPECT_EQ(HiddenIn(dir_), c.first.creation == CREATE_ALWAYS && !UnnamedFilesIn(dir_) ? 1 : 0) << "case " << i;
        EXPECT_TRUE(CloseHandle(first));
        // Closed, the lock is gone.
        HANDLE again = Open(path, kReadAlone);
        // This opener shares nothing, so a lock left by either earlier handle would refuse it.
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
    // The child's LOCK_EX stands for a handle that shares nothing, LOCK_SH for a reader that lets
    // others read. So only the shared reader gets in, and only beside LOCK_SH.
    const Case cases[] = {
        {LOCK_EX, kReadAlone, false}, {LOCK_EX, kReadShared, false}, {LOCK_EX, kSaveAlone, false},
        {LOCK_SH, kReadAlone, false}, {LOCK_SH, kReadShared, true},  {LOCK_SH, kSaveAlone, false},
    };
    std::string path = Path("doc.txt");
    Spit(path, "keep");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // One pipe tells the parent that the lock is held, the other tells the child when to end.
        // Without them the open could come before the lock or after its release.
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            int fd = open(path.c_str(), O_RDONLY);
            // LOCK_NB makes a lock that cannot be had come back as 'n' at once, instead of leaving
            // both processes waiting.
            char byte = fd >= 0 && flock(fd, c.childLock | LOCK_NB) == 0 ? 'y' : 'n';
            if (write(ready[1], &byte, 1) != 1) _exit(2);
            // The child waits here with its descriptor open, which keeps the lock until the parent
            // has tried its open.
            if (read(go[0], &byte, 1) < 0) _exit(3);
            _exit(0);
        }
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 'y') << "the child could not lock, case " << i;
        HANDLE h = Open(path, c.ours);
        // Saved at once, before the calls that let the child go, so that nothing can replace the
        // code first.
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
    // Nothing was written, so 0 is returned; the failure is already recorded above.
    if (h == INVALID_HANDLE_VALUE) return 0;
    const std::string chunk(8 * 1024, 'n');
    DWORD total = 0, writeError = NO_ERROR;
    // 25 chunks of 8 KiB are the 200 KiB. The loop ends at the first refused write, so the bytes
    // of that call still go into the total.
    for (int i = 0; i < 25 && writeError == NO_ERROR; ++i) {
        // 12345 is more than a chunk of 8192, so a failing WriteFile that left the count untouched
        // would break the check below.
        DWORD written = 12345;
        if (!WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr)) writeError = GetLastError();
        EXPECT_LE(written, chunk.size());
        total += written;
    }
    BOOL closed = CloseHandle(h);
    // Read before Slurp and the other checks, which might change the last error.
    DWORD closeError = GetLastError();
    EXPECT_FALSE(closed) << "a save that did not fit was reported as done";
    // A full disk need not show in any single write, so an error here is optional. The close must
    // report it in either case.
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
    // The limit of 64 KiB is eight whole chunks. The ninth write gets nothing out and adds 0, so
    // the total is exactly 65,536.
    EXPECT_EQ(ExpectFailedSaveKeepsTheOldFile(dir_), 64u * 1024);

    // A new file: not left behind.
    seam::FailWritesAfter(10, ERROR_DISK_FULL);
    HANDLE h = Open(Path("new.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // 10 of the 16 bytes fit, so the call fails but still counts the 10 that went out.
    EXPECT_FALSE(WriteFile(h, "0123456789abcdef", 16, &written, nullptr));
    EXPECT_EQ(written, 10u);
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr)) << "a later write after a failure must not look done";
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // The save made this file itself, so after the failure its name must not exist at all.
    EXPECT_FALSE(fs::exists(Path("new.txt")));

    // In place (two links): the bytes go out at the close, which says so;
    // the old ones are put back.
    Spit(Path("a.txt"), "old");
    fs::create_hard_link(Path("a.txt"), Path("b.txt"));
    // Only 2 of the 5 bytes get out. Another error code than before shows that the close passes on
    // the code it met and not a fixed one.
    seam::FailWritesAfter(2, ERROR_HANDLE_DISK_FULL);
    h = Open(Path("a.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // This write succeeds although the limit is lower, because an in-place save only gathers its
    // bytes until the close.
    EXPECT_TRUE(WriteAll(h, "newer"));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_DISK_FULL));
    EXPECT_EQ(Slurp(Path("b.txt")), "old") << "a file this handle did not create is never removed";

    // Turned off, saving works again.
    seam::FailWritesAfter(-1, 0);
    h = Open(Path("doc.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteAll(h, "fine"));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Slurp(Path("doc.txt")), "fine");
}

// In place on a disk too full for the new length: 0 when the save fails
// with ERROR_DISK_FULL and leaves the old bytes, else the failing step. Safe
// in a child that changed its user.
int FailedInPlaceSave(const std::string& path, const std::string& old) {
    HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return 1;
    const std::string chunk(8 * 1024, 'n');
    for (int i = 0; i < 25; ++i)
        if (!WriteAll(h, chunk)) return 2;  // gathered: the close writes them
    // A close that succeeds is the failing step here, since 200 KiB cannot have gone onto the
    // small disk.
    if (CloseHandle(h)) return 3;
    if (GetLastError() != static_cast<DWORD>(ERROR_DISK_FULL)) return 4;
    if (Slurp(path) != old) return 5;
    return 0;
}

TEST_F(FilesDiskFull, OnARealFullFilesystemTheOldFileStays) {
    std::string mnt = Path("mnt");
    fs::create_directory(mnt);
    // 64 KiB hold the small old files but never the 200 KiB of a save. Mode 0755 lets the
    // unprivileged child pass through later.
    if (geteuid() != 0 || mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    mounted_ = mnt;
    // Replaced: the new version runs out of room, the old one stays.
    DWORD written = ExpectFailedSaveKeepsTheOldFile(mnt);
    // The real disk stops at a point that depends on what else it holds, so only "less than all"
    // can be expected.
    EXPECT_LT(written, 200u * 1024);

    // In place, because of a second link: the room is taken before any old byte goes.
    const std::string old(1024, 'o');
    Spit(mnt + "/a.txt", old);
    fs::create_hard_link(mnt + "/a.txt", mnt + "/b.txt");
    EXPECT_EQ(FailedInPlaceSave(mnt + "/a.txt", old), 0) << "failing step";
    EXPECT_EQ(Slurp(mnt + "/b.txt"), old);

    // In place, because an unprivileged user may not write in the folder.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    std::string ro = mnt + "/ro";
    fs::create_directory(ro);
    // Written while the folder is still open to changes; the modes that force the in-place way
    // come afterwards.
    Spit(ro + "/doc.txt", old);
    // The user owns the file and may write it, but the folder stays root's with mode 0555, so no
    // new version can be made beside it.
    ASSERT_EQ(chown((ro + "/doc.txt").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
    EXPECT_EQ(AsNobody([&] { return access(ro.c_str(), W_OK) == 0 ? 91 : FailedInPlaceSave(ro + "/doc.txt", old); }), 0)
        << "failing step";
    EXPECT_EQ(Slurp(ro + "/doc.txt"), old);
    // An exact list also catches a hidden leftover. doc.txt is the old file from the first part of
    // the test.
    EXPECT_EQ(NamesIn(mnt), (std::vector<std::string>{"a.txt", "b.txt", "doc.txt", "ro"}));
    EXPECT_EQ(NamesIn(ro), std::vector<std::string>{"doc.txt"});
    // A plain umount2 refuses while files are open, so success shows that the failed saves closed
    // theirs.
    EXPECT_EQ(umount2(mnt.c_str(), 0), 0);
    mounted_.clear();
}

// Nobody saving a root-owned file anyone may write, in nobody's own folder:
// a replacement would hand the file to nobody, so it is rewritten in place.
TEST_F(FilesReplace, AFileWhoseOwnerCannotBeKeptIsWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's folder";
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    std::string folder = Path("nobody");
    fs::create_directory(folder);
    // The user owns the folder and could make and rename files there. So it is the file's owner,
    // and not the folder's mode, that rules out a replacement.
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    std::string path = folder + "/shared.txt";
    Spit(path, "the old text, longer");
    // Root keeps the file, and the other user may write it only through the bits for everyone.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    struct stat before = StatOf(path);
    ASSERT_EQ(before.st_uid, 0u);
    int step = AsNobody([&] {
        HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
        if (h == INVALID_HANDLE_VALUE) return 1;
        if (!WriteAll(h, "new")) return 2;
        return CloseHandle(h) ? 0 : 3;
    });
    EXPECT_EQ(step, 0) << "failing step";
    struct stat after = StatOf(path);
    EXPECT_EQ(Slurp(path), "new");
    // The same inode proves the in-place write. Owner, group and mode then have to be the old ones
    // as well.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"shared.txt"});
}

// ---------------------------------------------------------------- a failure at each step

TEST_F(FilesFailedSteps, AFailureAtAnyStepReportsItLeavesTheOldFileAndNothingElse) {
    enum class Kind { Unnamed, Named, InPlace, New };
    using Call = seam::FileCall;
    struct Case {
        Kind kind;
        Call call;
        int afterBytes;  // >= 0: the write fails after that many bytes instead
    };
    // Allocate and Truncate are listed only for saves in place, Link only for versions that start
    // without a name, and Rename only where an old file is replaced. Write comes in two forms:
    // failing at once, and failing after 5 bytes.
    const Case cases[] = {
        {Kind::Unnamed, Call::Create, -1}, {Kind::Unnamed, Call::Write, -1}, {Kind::Unnamed, Call::Write, 5},
        {Kind::Unnamed, Call::Sync, -1},   {Kind::Unnamed, Call::Link, -1},  {Kind::Unnamed, Call::Rename, -1},
        {Kind::Named, Call::Create, -1},   {Kind::Named, Call::Write, 5},    {Kind::Named, Call::Sync, -1},
        {Kind::Named, Call::Rename, -1},   {Kind::InPlace, Call::Allocate, -1}, {Kind::InPlace, Call::Write, -1},
        {Kind::InPlace, Call::Write, 5},   {Kind::InPlace, Call::Truncate, -1}, {Kind::InPlace, Call::Sync, -1},
        {Kind::New, Call::Create, -1},     {Kind::New, Call::Write, 5},      {Kind::New, Call::Sync, -1},
        {Kind::New, Call::Link, -1},
    };
    // 36 bytes against 15, so a save in place has a tail to cut off. The texts differ from the
    // fifth byte on: after 5 bytes the file would begin with "the n" instead of "the o", so even
    // this smallest change shows if it is not undone.
    const std::string old = "the old content, longer than the new", fresh = "the new content";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        if (c.kind == Kind::Unnamed && !UnnamedFilesIn(dir_)) continue;
        // A folder for each case, so that a leftover of one cannot upset the listing of the next.
        std::string folder = Path("case" + std::to_string(i));
        fs::create_directory(folder);
        std::string path = folder + "/doc.txt";
        if (c.kind != Kind::New) Spit(path, old);
        if (c.kind == Kind::InPlace) fs::create_hard_link(path, folder + "/link.txt");
        // Listed before the save, with the second link if there is one. For a new file the list is
        // empty, and it must be empty again after the failure.
        std::vector<std::string> before = NamesIn(folder);
        seam::UseUnnamedFiles(c.kind != Kind::Named);
        if (c.afterBytes >= 0) seam::FailWritesAfter(c.afterBytes, ERROR_DISK_FULL);
        else seam::FailNextFileCall(c.call, ENOSPC);

        HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
        // Kept for the case that the open itself fails; otherwise the code from the close takes
        // its place.
        DWORD error = GetLastError();
        if (h != INVALID_HANDLE_VALUE) {
            // The result is ignored on purpose: depending on the step, the write may fail already
            // or look done. The close is what must report the failure.
            WriteAll(h, fresh);
            EXPECT_FALSE(CloseHandle(h)) << "case " << i << ": the failure went unreported";
            error = GetLastError();
        } else {
            EXPECT_EQ(c.call, Call::Create) << "case " << i << ": only making the file fails the open";
        }
        // The byte limit is turned off before the checks, so it cannot reach into the next case.
        seam::FailWritesAfter(-1, 0);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL)) << "case " << i;
        EXPECT_EQ(NamesIn(folder), before) << "case " << i;
        if (c.kind != Kind::New) {
            EXPECT_EQ(Slurp(path), old) << "case " << i;
        }
        if (c.kind == Kind::InPlace) {
            EXPECT_EQ(Slurp(folder + "/link.txt"), old) << "case " << i;
        }
    }
}

// ---------------------------------------------------------------- handles

TEST_F(FilesHandles, StaleForeignAndWrongAccessHandlesFailHarmlessly) {
    std::string path = Path("doc.txt");
    Spit(path, "keep");
    char buffer[8];
    // 77 is a marker: the 0 expected after each refused call shows that the count was reset.
    DWORD count = 77, high = 77;

    // Wrong access.
    HANDLE reader = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(CloseHandle(reader));
    // OPEN_EXISTING does not empty the file, so closing this handle without a write must leave
    // "keep" as it was.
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
    // If values were reused, an old copy of a closed handle would suddenly reach a newer file.
    EXPECT_NE(next, writer);
    EXPECT_NE(next, reader);
    // The two closed handles, null and the value a failed open returns must all get the same
    // answer from every call.
    for (HANDLE bad : {writer, reader, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        EXPECT_FALSE(ReadFile(bad, buffer, sizeof buffer, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(WriteFile(bad, "x", 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        // INVALID_FILE_SIZE can also be the low part of a real size, so the last error is needed
        // to know it for a failure.
        EXPECT_EQ(GetFileSize(bad, &high), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // The attempts on stale handles must not have closed or damaged the one that is still open.
    EXPECT_TRUE(CloseHandle(next));

    // Another kind's handle is no file and survives the attempt.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(CloseHandle(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Locking works only if the block is still there, so this shows that the refused CloseHandle
    // did not free it.
    EXPECT_NE(GlobalLock(block), nullptr);
    GlobalUnlock(block);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(block), nullptr);
}

}  // namespace
