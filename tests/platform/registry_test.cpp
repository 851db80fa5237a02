// The per-user registry: reads by data size, the file's text form, names
// without case, merging with another program's writes (also while it holds
// the lock), a crash part-way through a write, a damaged or unreadable file,
// and a store folder that cannot be made.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <platform/testing.h>
#include <platform/windows.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A path four levels deep without the root's name, spelled just as the section line in the file
// shows it.
const char kKey[] = "Software\\Halvornik Software\\Scrivlet\\1.0";
// The first line of a well-formed store file. Tests put it in front of the files they plant and
// expect it at the start of each file the store writes.
const char kHeader[] = "Quillet user registry 1\n";

// A missing file reads as an empty string, so tests that look for text in it fail with a plain
// message.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Makes the parent folders too, and closes the stream before returning, so the bytes are there for
// the next registry call to read.
void Spit(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Lists the copies the store put aside beside the given file. rfind with position 0 matches only
// at the start of the name, so it serves as a prefix test. The folder must exist, as the iterator
// throws otherwise.
std::vector<std::string> Aside(const std::string& file) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
        if (e.path().filename().string().rfind("user.reg.damaged-", 0) == 0) found.push_back(e.path().string());
    return found;
}

// Holds the settings path and one open key for the tests. TearDown closes whatever key is left, so
// a test that closes it earlier must set it to null, and one that switches to a fresh settings
// folder must ask for file again.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { file = seam::SettingsFile(); }
    void TearDown() override {
        if (key) RegCloseKey(key);
        // Lifts the simulated crash even when a test ended early, so that it does not carry over
        // into the next test's writes.
        seam::StopRegistryWritesAt(seam::RegistryStop::None);
    }
    // Opens the key or makes it. A failure is recorded but does not stop the test, which then goes
    // on with whatever handle the call left. The caller closes the handle.
    HKEY Create(LPCSTR path = kKey, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &k,
                                  disposition),
                  ERROR_SUCCESS);
        return k;
    }
    // Passes exactly the bytes given. No terminating zero is added to strings, which lets tests
    // store unterminated ones.
    LSTATUS Set(HKEY k, LPCSTR name, DWORD type, const std::vector<BYTE>& data) {
        return RegSetValueExA(k, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    }
    LSTATUS SetDword(HKEY k, LPCSTR name, DWORD v) {
        return RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    // The value as a program that has just started would read it.
    std::vector<BYTE> ReadFresh(LPCSTR name, DWORD* type = nullptr, LSTATUS* status = nullptr) {
        // Dropping the state held in memory forces the next call to go to the file. The read is
        // always from kKey, and Create makes that key if it is missing, so this helper can itself
        // cause a write.
        seam::ForgetRegistry();
        HKEY k = Create();
        DWORD size = 0;
        // The first call, with a null buffer, asks only for the size; the second fetches the data
        // into a buffer of that size.
        LSTATUS st = RegQueryValueExA(k, name, nullptr, type, nullptr, &size);
        std::vector<BYTE> data(size);
        if (st == ERROR_SUCCESS) st = RegQueryValueExA(k, name, nullptr, type, data.data(), &size);
        RegCloseKey(k);
        if (status) *status = st;
        // An empty vector can mean an empty value or a failed read; callers that need to tell them
        // apart pass status.
        return st == ERROR_SUCCESS ? data : std::vector<BYTE>{};
    }
    std::string file;
    HKEY key = nullptr;
};

// ---------------------------------------------------------------- reads and the text form

TEST_F(Registry, AReadIntoFourBytesTakesAsManyAsTheDataHasButNeverMoreThanFit) {
    struct Case {
        const char* stored;  // the value's line in the file; null: no such value
        LSTATUS status;
        DWORD size;          // what the call answers in dataSize
        DWORD result;        // the buffer afterwards; it held 0x11223344
    };
    // The buffer starts as 0x11223344 on a little-endian machine. One stored zero byte replaces
    // just the lowest byte and gives 0x11223300. Eight stored bytes do not fit: the call answers 8
    // as the size needed and leaves the buffer alone. For a missing value the size also stays as
    // it went in.
    const Case cases[] = {
        {nullptr, ERROR_FILE_NOT_FOUND, 4, 0x11223344},
        {"\"v\"=hex(4):", ERROR_SUCCESS, 0, 0x11223344},
        {"\"v\"=hex(4):00", ERROR_SUCCESS, 1, 0x11223300},
        {"\"v\"=dword:00000007", ERROR_SUCCESS, 4, 7},
        {"\"v\"=hex(4):01,02,03,04,05,06,07,08", ERROR_MORE_DATA, 8, 0x11223344},
    };
    for (const Case& c : cases) {
        std::string text = std::string(kHeader) + "\n[" + kKey + "]\n" + (c.stored ? c.stored : "") + "\n";
        Spit(file, text);
        // The file was changed behind the store's back, so the state in memory has to go before
        // the key is opened.
        seam::ForgetRegistry();
        key = Create();
        DWORD value = 0x11223344, size = sizeof value, type = 99;
        EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), c.status)
            << (c.stored ? c.stored : "absent");
        EXPECT_EQ(size, c.size) << (c.stored ? c.stored : "absent");
        EXPECT_EQ(value, c.result) << (c.stored ? c.stored : "absent");
        if (c.stored) {
            EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << c.stored;
        }
        RegCloseKey(key);
        key = nullptr;
    }
}

TEST_F(Registry, ValuesKeepTheirExactBytesThroughTheFile) {
    std::vector<BYTE> placement(44);
    // The products wrap at 256: the last, 43 * 7 = 301, is stored as 45. The first four, 0, 7, 14
    // and 21, are the 00,07,0e,15 expected below.
    for (int i = 0; i < 44; ++i) placement[i] = static_cast<BYTE>(i * 7);
    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
        const char* line;  // how the file shows it
    };
    // Each row pairs a value with its line in the file. The readable forms are used only when they
    // lose nothing: dword: needs exactly four bytes, and a quoted string needs its terminating
    // zero. Otherwise the bytes go out as hex with the type number in brackets, which plain
    // REG_BINARY omits. The unnamed value is written as @.
    const Case cases[] = {
        {"bWrapText", REG_DWORD, {1, 0, 0, 0}, "\"bWrapText\"=dword:00000001"},
        {"short", REG_DWORD, {0}, "\"short\"=hex(4):00"},
        {"Text", REG_SZ, {'a', '"', '\\', 0xE9, 0}, "\"Text\"=\"a\\\"\\\\\xE9\""},
        {"Lines", REG_SZ, {'a', '\n', 'b', 0}, "\"Lines\"=\"a\\x0ab\""},
        {"unterminated", REG_SZ, {'a', 'b'}, "\"unterminated\"=hex(1):61,62"},
        {"multi", REG_MULTI_SZ, {'a', 0, 0}, "\"multi\"=hex(7):61,00,00"},
        {"WindowPlacement", REG_BINARY, placement, "\"WindowPlacement\"=hex:00,07,0e,15,"},
        {"", REG_SZ, {'d', 0}, "@=\"d\""},
        {"odd \"name\"", REG_BINARY, {}, "\"odd \\\"name\\\"\"=hex:"},
    };
    key = Create();
    // All values are stored before the first check, so each write also has to carry along the ones
    // before it.
    for (const Case& c : cases) ASSERT_EQ(Set(key, c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
    std::string text = Slurp(file);
    EXPECT_EQ(text.rfind(kHeader, 0), 0u) << text;
    EXPECT_NE(text.find(std::string("[") + kKey + "]\n"), std::string::npos) << text;
    for (const Case& c : cases) {
        // The leading newline ties the match to the start of a line. The end is left open, which
        // lets the WindowPlacement row give only its first four bytes.
        EXPECT_NE(text.find(std::string("\n") + c.line), std::string::npos) << c.line << " in\n" << text;
        DWORD type = 0;
        LSTATUS status;
        EXPECT_EQ(ReadFresh(c.name, &type, &status), c.data) << c.name;
        EXPECT_EQ(status, ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
}

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    key = Create("Software\\Mixed");
    ASSERT_EQ(SetDword(key, "MyFlag", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    DWORD disposition = 0;
    // The other spelling has to find the same key; the disposition proves that it was opened and
    // not made a second time.
    key = Create("SOFTWARE\\mixed", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    ASSERT_EQ(SetDword(key, "MYFLAG", 2), ERROR_SUCCESS);
    DWORD v = 0, size = sizeof v;
    EXPECT_EQ(RegQueryValueExA(key, "myflag", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
    std::string text = Slurp(file);
    // Section and value stand under their first spelling with the new number, so the second write
    // changed the entry in place.
    EXPECT_NE(text.find("[Software\\Mixed]\n\"MyFlag\"=dword:00000002\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("MYFLAG"), std::string::npos) << text;
}

TEST_F(Registry, KeysAreMadeOpenedAndClosedAsTheHandlesSay) {
    // A handle that is not null to begin with shows that the failed open really clears it.
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    DWORD disposition = 0;
    key = Create(kKey, KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The made key is in the file at once, and its parents exist with it.
    EXPECT_NE(Slurp(file).find(std::string("[") + kKey + "]"), std::string::npos);
    HKEY parent = nullptr, child = nullptr;
    // Only the full path was created, so this open succeeds only if the levels above it were made
    // as well. The next one goes down from the parent's handle by a relative path.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvornik Software", 0, KEY_READ, &parent), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(parent, "Scrivlet\\1.0", 0, KEY_READ, &child), ERROR_SUCCESS);
    // A key opened to read may not write; a closed handle is no handle.
    EXPECT_EQ(SetDword(child, "x", 1), ERROR_ACCESS_DENIED);
    ASSERT_EQ(SetDword(key, "x", 1), ERROR_SUCCESS);
    DWORD v = 0, size = sizeof v;
    // This handle was opened before the value was written through another one: both see the same
    // store.
    EXPECT_EQ(RegQueryValueExA(child, "x", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    // Deleting ignores case too, and the second attempt shows that the value is gone.
    EXPECT_EQ(RegDeleteValueA(key, "X"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "x"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(child), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(child, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
    HKEY bad = nullptr;
    // An empty level inside a path and a leading backslash are refused with different codes, and
    // neither may hand out a handle.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &bad, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "\\a", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &bad, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(bad, nullptr);
}

TEST_F(Registry, TheFileIsUnderXdgConfigHomeOrElseTheHomeFolder) {
    // The file lies at root/quillet/user.reg, so two steps up is the folder XDG_CONFIG_HOME is set
    // back to at the end.
    std::string root = fs::path(file).parent_path().parent_path().string();
    std::string home = root + "/home";
    const char* oldHome = std::getenv("HOME");
    // The text is copied because setenv may overwrite what getenv returned. From here on oldHome
    // only tells whether the variable was set at all.
    std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    struct Case {
        bool set;
        std::string config;
        std::string expected;
    };
    // Only an absolute XDG_CONFIG_HOME counts. Unset, empty and relative values all fall back to
    // .config in the home folder.
    const Case cases[] = {
        {false, "", home + "/.config/quillet/user.reg"},
        {true, "", home + "/.config/quillet/user.reg"},
        {true, "relative/folder", home + "/.config/quillet/user.reg"},
        {true, root + "/elsewhere", root + "/elsewhere/quillet/user.reg"},
    };
    for (const Case& c : cases) {
        if (c.set) setenv("XDG_CONFIG_HOME", c.config.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        // Nothing is reset between the cases, so the store has to notice by itself that the
        // environment now names another file.
        HKEY k = Create("Software\\Where");
        EXPECT_EQ(SetDword(k, "here", 1), ERROR_SUCCESS);
        RegCloseKey(k);
        EXPECT_TRUE(fs::exists(c.expected)) << (c.set ? "'" + c.config + "'" : "unset") << ": " << c.expected;
        // The first three cases share one expected path. Without this removal, a file left by one
        // would satisfy the check of the next.
        fs::remove_all(fs::path(c.expected).parent_path());
    }
    EXPECT_FALSE(fs::exists(root + "/relative"));
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
}

// ---------------------------------------------------------------- writers at once

TEST_F(Registry, AWriteKeepsWhatAnotherProgramWroteInBetween) {
    key = Create();
    ASSERT_EQ(SetDword(key, "bToolbarVisible", 0), ERROR_SUCCESS);
    DWORD v = 0, size = sizeof v;
    // This read makes sure the store has already loaded the file before the other program's
    // version replaces it.
    ASSERT_EQ(RegQueryValueExA(key, "bToolbarVisible", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS);
    // Another program replaces the file meanwhile with a value of its own.
    std::string theirs = Slurp(file) + "\"bWrapText\"=dword:00000001\n";
    // Written beside the file and renamed over it, the new version appears in one step. The
    // appended line falls into the section that ends the file, which here has to be kKey's.
    Spit(file + ".theirs", theirs);
    fs::rename(file + ".theirs", file);
    // Writing out only what is in memory would drop bWrapText, so the write has to take in the
    // changed file first.
    ASSERT_EQ(SetDword(key, "bStatusVisible", 0), ERROR_SUCCESS);
    std::string text = Slurp(file);
    for (const char* line :
         {"\"bToolbarVisible\"=dword:00000000", "\"bWrapText\"=dword:00000001", "\"bStatusVisible\"=dword:00000000"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing from\n" << text;
    // And this program sees their value at once.
    size = sizeof v;
    EXPECT_EQ(RegQueryValueExA(key, "bWrapText", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
}

// Settings kept with other dotfiles: the link stays and its file takes the write.
TEST_F(Registry, AFileThatIsASymbolicLinkIsWrittenWhereItPoints) {
    std::string target = fs::path(file).parent_path().string() + "/elsewhere/user.reg";
    Spit(target, std::string(kHeader) + "\n[Other]\n\"Keep\"=dword:00000007\n");
    fs::create_directories(fs::path(file).parent_path());
    fs::create_symlink(target, file);
    key = Create();
    ASSERT_EQ(SetDword(key, "bWrapText", 1), ERROR_SUCCESS);
    // Renaming a new version over the link's own name would turn it into a regular file and cut it
    // off from the target.
    EXPECT_TRUE(fs::is_symlink(file));
    std::string text = Slurp(target);
    EXPECT_NE(text.find("\"bWrapText\"=dword:00000001"), std::string::npos) << text;
    // The target's earlier content has to be read through the link and merged, not replaced.
    EXPECT_NE(text.find("\"Keep\"=dword:00000007"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(target + ".new"));
}

TEST_F(Registry, AWriteWaitsForAnotherProgramHoldingTheLock) {
    key = Create();
    ASSERT_EQ(SetDword(key, "bToolbarVisible", 0), ERROR_SUCCESS);
    // What the other program will write while it holds the lock.
    std::string theirs = Slurp(file) + "\"bWrapText\"=dword:00000001\n";
    std::string theirsPath = file + ".theirs";
    Spit(theirsPath, theirs);
    // The lock is on a file of its own, since the settings file is replaced by a rename and a lock
    // on it would stay with the old one. The child opens it without O_CREAT, so it depends on the
    // write above having made it.
    std::string lockPath = file + ".lock";
    // The child reports over ready whether it has the lock, then waits on go until the parent is
    // about to write.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only async-signal-safe calls in the child of a threaded process.
        int fd = open(lockPath.c_str(), O_RDWR);
        // LOCK_NB lets the child answer n when the lock is taken, where a blocking call would
        // leave both sides waiting.
        char byte = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        if (read(go[0], &byte, 1) != 1) _exit(3);
        usleep(300000);  // long enough for the parent to be waiting for the lock
        // The file changes while the lock is still held, so a writer that read it before getting
        // the lock would lose this change.
        if (rename(theirsPath.c_str(), file.c_str()) != 0) _exit(4);
        _exit(0);  // the lock goes with the process
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    // Past this point the child is known to hold the lock, so the write below really meets it.
    ASSERT_EQ(byte, 'y');
    ASSERT_EQ(write(go[1], "x", 1), 1);
    // Has to wait until the child exits, and then add its value to the file the child put in
    // place.
    EXPECT_EQ(SetDword(key, "bStatusVisible", 0), ERROR_SUCCESS);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    std::string text = Slurp(file);
    EXPECT_NE(text.find("\"bWrapText\"=dword:00000001"), std::string::npos) << text;
    EXPECT_NE(text.find("\"bStatusVisible\"=dword:00000000"), std::string::npos) << text;
}

// Another program that keeps the lock; it lets go when the returned pipe is written.
struct LockHolder {
    pid_t pid = -1;
    int go = -1;
    explicit LockHolder(const std::string& lockPath) {
        int ready[2], goPipe[2];
        if (pipe(ready) != 0 || pipe(goPipe) != 0) return;
        pid = fork();
        if (pid == 0) {
            // Creates the lock file if need be, so that the holder also works before the store has
            // written anything.
            int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
            char byte = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            if (write(ready[1], &byte, 1) != 1) _exit(2);
            if (read(goPipe[0], &byte, 1) != 1) _exit(3);
            _exit(0);  // the lock goes with the process
        }
        char byte = 0;
        if (pid < 0 || read(ready[0], &byte, 1) != 1 || byte != 'y') pid = -1;
        go = goPipe[1];
        for (int fd : {ready[0], ready[1], goPipe[0]}) close(fd);
    }
    // Waiting for the child matters: its lock ends with the process, so once this returns the lock
    // is free. Clearing pid keeps the destructor from doing it again.
    void LetGo() {
        if (pid > 0 && write(go, "x", 1) == 1) waitpid(pid, nullptr, 0);
        close(go);
        pid = -1;
    }
    // Frees the lock when a test returns early with it still held.
    ~LockHolder() {
        if (pid > 0) LetGo();
    }
};

// The program's end writes several settings: while another program keeps the
// lock they wait in memory, readable here, and go out in one write later.
TEST_F(Registry, WritesWhileAnotherProgramKeepsTheLockAreKeptForOneWriteLater) {
    const char* names[] = {"bToolbarVisible", "bStatusVisible", "bWrapText", "WindowPlacement"};
    // The waiting changes go out by either of two ways: the explicit write at the program's end,
    // or the next ordinary write after the lock is free.
    for (bool atEnd : {true, false}) {
        seam::UseFreshSettingsFolder();
        file = seam::SettingsFile();
        key = Create();
        ASSERT_EQ(SetDword(key, "Old", 0), ERROR_SUCCESS);
        std::string before = Slurp(file);
        LockHolder other(file + ".lock");
        ASSERT_GT(other.pid, 0);
        // The calls succeed although nothing reaches the file. The value is read back below from
        // memory, while the file is still as it was.
        for (const char* name : names) EXPECT_EQ(SetDword(key, name, 1), ERROR_SUCCESS) << name;
        EXPECT_EQ(RegDeleteValueA(key, "Old"), ERROR_SUCCESS);
        DWORD v = 0, size = sizeof v;
        EXPECT_EQ(RegQueryValueExA(key, "bWrapText", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(v, 1u);
        EXPECT_EQ(Slurp(file), before);
        // Still held at the end: said, not dropped in silence.
        ::testing::internal::CaptureStderr();
        // The write at the end reports failure and names the file on stderr, and the changes must
        // survive it, since the same ones are expected in the file further down.
        EXPECT_FALSE(seam::WriteRegistryAtEnd());
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(file), std::string::npos);
        other.LetGo();
        if (atEnd) EXPECT_TRUE(seam::WriteRegistryAtEnd());
        else EXPECT_EQ(SetDword(key, "Next", 1), ERROR_SUCCESS);  // the next write takes them along
        std::string text = Slurp(file);
        for (const char* name : names)
            EXPECT_NE(text.find(std::string("\"") + name + "\"=dword:00000001"), std::string::npos) << name << text;
        // The deletion had to wait as well. If only new values were kept, merging with the file
        // would bring Old back.
        EXPECT_EQ(text.find("\"Old\""), std::string::npos) << text;
        EXPECT_TRUE(seam::WriteRegistryAtEnd());  // nothing waits any more
        RegCloseKey(key);
        key = nullptr;
    }
}

// ---------------------------------------------------------------- crashes and damage

TEST_F(Registry, ACrashBeforeTheRenameLeavesTheOldFileWhole) {
    // One stop comes while the new version is partly written, the other when it is complete but
    // not yet in place. Neither may touch the file itself.
    for (seam::RegistryStop stop : {seam::RegistryStop::HalfWritten, seam::RegistryStop::BeforeRename}) {
        seam::UseFreshSettingsFolder();
        file = seam::SettingsFile();
        key = Create();
        ASSERT_EQ(SetDword(key, "bWrapText", 1), ERROR_SUCCESS);
        std::string before = Slurp(file);
        seam::StopRegistryWritesAt(stop);
        EXPECT_NE(SetDword(key, "bStatusVisible", 0), ERROR_SUCCESS);
        // Lifted before the checks, so that what follows runs like the next program after the
        // crash.
        seam::StopRegistryWritesAt(seam::RegistryStop::None);
        RegCloseKey(key);
        key = nullptr;
        EXPECT_EQ(Slurp(file), before) << "stop " << static_cast<int>(stop);
        LSTATUS status;
        EXPECT_EQ(ReadFresh("bWrapText", nullptr, &status), (std::vector<BYTE>{1, 0, 0, 0}));
        // The value whose write failed must not turn up once the store reads the file again.
        ReadFresh("bStatusVisible", nullptr, &status);
        EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
        // The next program's write goes through and leaves no half file behind.
        key = Create();
        EXPECT_EQ(SetDword(key, "bStatusVisible", 0), ERROR_SUCCESS);
        EXPECT_EQ(ReadFresh("bStatusVisible"), (std::vector<BYTE>{0, 0, 0, 0}));
        EXPECT_EQ(ReadFresh("bWrapText"), (std::vector<BYTE>{1, 0, 0, 0}));
        // rfind gives npos when the name does not begin with user.reg.new, so a leftover from the
        // stopped write under that prefix fails here.
        for (const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
            EXPECT_EQ(e.path().filename().string().rfind("user.reg.new", 0), std::string::npos) << e.path();
        RegCloseKey(key);
        key = nullptr;
    }
}

TEST_F(Registry, ADamagedOrUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // None of these leaves a usable value. The cut-off line has four hex digits where a dword
    // takes eight, and the folder case also shows that something other than a file can be moved
    // out of the way.
    const Case cases[] = {
        {"not this format", [](const std::string& f) { Spit(f, "\x01\x02garbage\n[x]\n"); }},
        {"a value before any key", [](const std::string& f) { Spit(f, std::string(kHeader) + "\"a\"=dword:00000001\n"); }},
        {"a cut-off line",
         [](const std::string& f) { Spit(f, std::string(kHeader) + "[Software]\n\"a\"=dword:0000"); }},
        {"a folder in its place", [](const std::string& f) { fs::create_directories(f + "/inside"); }},
    };
    for (const Case& c : cases) {
        seam::UseFreshSettingsFolder();
        file = seam::SettingsFile();
        c.make(file);
        // Kind and content are noted before Create, as the first use of the store is what moves
        // the damaged file.
        bool wasFolder = fs::is_directory(file);
        std::string original = wasFolder ? "" : Slurp(file);
        key = Create();
        LSTATUS status;
        ReadFresh("a", nullptr, &status);
        EXPECT_EQ(status, ERROR_FILE_NOT_FOUND) << c.name;
        std::vector<std::string> aside = Aside(file);
        ASSERT_EQ(aside.size(), 1u) << c.name;
        // Kept as it was, for the person to look at.
        EXPECT_EQ(fs::is_directory(aside[0]), wasFolder) << c.name;
        if (wasFolder) EXPECT_TRUE(fs::exists(aside[0] + "/inside")) << c.name;
        else EXPECT_EQ(Slurp(aside[0]), original) << c.name;
        // The next save writes a good file.
        EXPECT_EQ(SetDword(key, "bWrapText", 1), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(ReadFresh("bWrapText"), (std::vector<BYTE>{1, 0, 0, 0})) << c.name;
        EXPECT_EQ(Slurp(file).rfind(kHeader, 0), 0u) << c.name;
        // Still one copy after more reads and a write: the new file is accepted, so it is not put
        // aside in turn.
        EXPECT_EQ(Aside(file).size(), 1u) << c.name;
        RegCloseKey(key);
        key = nullptr;
    }
}

// Only a regular file of a sane size is read, and nothing waits on it.
TEST_F(Registry, APipeADeviceOrAHugeFileInPlaceOfTheFileIsSetAsideWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // Opening a pipe for reading blocks until someone writes, and /dev/zero has no end, so both
    // have to be recognised without a plain read. The third is an ordinary, well-formed file that
    // is merely too big: lines are added until it reaches 3 MiB.
    const Case cases[] = {
        {"a pipe", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
        {"a link to an endless device", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }},
        {"megabytes", [](const std::string& f) {
             std::string text = std::string(kHeader) + "[Big]\n";
             for (int i = 0; text.size() < (3u << 20); ++i) text += "\"v" + std::to_string(i) + "\"=dword:00000001\n";
             Spit(f, text);
         }},
    };
    // The default action of SIGALRM ends the process. The 30 seconds are for all cases together.
    alarm(30);  // a read that blocks ends the test instead of hanging it
    for (const Case& c : cases) {
        seam::UseFreshSettingsFolder();
        file = seam::SettingsFile();
        // Neither mkfifo nor create_symlink makes parent folders, so the folder has to exist
        // first.
        fs::create_directories(fs::path(file).parent_path());
        c.make(file);
        key = Create();
        LSTATUS status;
        ReadFresh("v0", nullptr, &status);
        EXPECT_EQ(status, ERROR_FILE_NOT_FOUND) << c.name;
        EXPECT_EQ(Aside(file).size(), 1u) << c.name;
        EXPECT_EQ(SetDword(key, "bWrapText", 1), ERROR_SUCCESS) << c.name;
        // The name itself must be a regular file now; following it would hide a link that was left
        // in place.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << c.name;
        EXPECT_EQ(ReadFresh("bWrapText"), (std::vector<BYTE>{1, 0, 0, 0})) << c.name;
        RegCloseKey(key);
        key = nullptr;
    }
    // Cancels the pending alarm, which would otherwise end the process during a later test.
    alarm(0);
}

// A link is followed for a write only to a regular file of ours; otherwise the
// link itself is replaced and what it points to stays as it was.
TEST_F(Registry, ALinkToSomethingNotOursIsReplacedNotWhatItPointsTo) {
    // Outside the settings folder, which each fresh one removes.
    std::string root = (fs::temp_directory_path() / "quillet-links-XXXXXX").string();
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    std::string device = root + "/null-device", theirs = root + "/theirs.reg";
    // A device node of the test's own, so a wrong replacement would hit this one and not the
    // system's. Making it takes a privilege that may be missing even for root; its case is then
    // skipped.
    bool haveDevice = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    Spit(theirs, std::string(kHeader) + "\n[Other]\n\"Keep\"=dword:00000007\n");
    // Giving the file to another user is what makes it not ours, and it needs root.
    ASSERT_EQ(chown(theirs.c_str(), 1, 1), 0) << "the tests run as root";
    std::string theirsBefore = Slurp(theirs);
    for (const std::string& target : {device, theirs}) {
        if (target == device && !haveDevice) continue;
        seam::UseFreshSettingsFolder();
        file = seam::SettingsFile();
        fs::create_directories(fs::path(file).parent_path());
        fs::create_symlink(target, file);
        key = Create();
        ASSERT_EQ(SetDword(key, "bWrapText", 1), ERROR_SUCCESS) << target;
        // The link has given way to a regular file at the same name, and the write landed there.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << target;
        EXPECT_EQ(ReadFresh("bWrapText"), (std::vector<BYTE>{1, 0, 0, 0})) << target;
        RegCloseKey(key);
        key = nullptr;
    }
    if (haveDevice) {
        // A write that renamed its new version over the target would have turned the device into a
        // regular file.
        EXPECT_TRUE(fs::is_character_file(device));
    }
    EXPECT_EQ(Slurp(theirs), theirsBefore);
    fs::remove_all(root);
}

// One bad line costs that line: the rest is kept, the file as it was goes aside.
TEST_F(Registry, AFileWithABadLineKeepsEveryValueThatReads) {
    // One good section stands before the bad line and one after it in most cases, so the reader
    // has to pick up again at the next section and not stop at the fault.
    const std::string good = std::string("[") + kKey + "]\n\"bToolbarVisible\"=dword:00000000\n";
    const std::string later = "[Software\\Later]\n\"bWrapText\"=dword:00000001\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // The rows spoil the file at different places: bytes ahead of the header, a dword with one
    // digit where eight are needed, a value that belongs to no section, and a section line without
    // its closing bracket.
    const Case cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF" + std::string(kHeader) + good + later},
        {"a short dword", std::string(kHeader) + good + "\"bStatusVisible\"=dword:1\n" + later},
        {"a value before any key", std::string(kHeader) + "\"x\"=dword:00000001\n" + good + later},
        {"an unclosed section", std::string(kHeader) + good + "[Broken\n\"y\"=dword:00000001\n" + later},
    };
    for (const Case& c : cases) {
        seam::UseFreshSettingsFolder();
        file = seam::SettingsFile();
        Spit(file, c.text);
        EXPECT_EQ(ReadFresh("bToolbarVisible"), (std::vector<BYTE>{0, 0, 0, 0})) << c.name;
        HKEY k = nullptr;
        // Opening does not create, so success here shows that the section after the bad line was
        // read from the file.
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Later", 0, KEY_READ, &k), ERROR_SUCCESS) << c.name;
        DWORD v = 0, size = sizeof v;
        EXPECT_EQ(RegQueryValueExA(k, "bWrapText", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
                  ERROR_SUCCESS)
            << c.name;
        EXPECT_EQ(v, 1u) << c.name;
        RegCloseKey(k);
        std::vector<std::string> aside = Aside(file);
        ASSERT_EQ(aside.size(), 1u) << c.name;
        // The copy put aside is the file byte for byte, bad line included, so what could not be
        // read is still there for the user.
        EXPECT_EQ(Slurp(aside[0]), c.text) << c.name;
        // The file now holds what read, so the next start sets nothing aside.
        std::string text = Slurp(file);
        EXPECT_EQ(text.rfind(kHeader, 0), 0u) << c.name << "\n" << text;
        seam::ForgetRegistry();
        EXPECT_EQ(ReadFresh("bToolbarVisible"), (std::vector<BYTE>{0, 0, 0, 0})) << c.name;
        // A second load adds no further copy, which shows that the repaired text was written back
        // on the first.
        EXPECT_EQ(Aside(file).size(), 1u) << c.name;
    }
}

// ---------------------------------------------------------------- what others may plant

TEST_F(Registry, ALinkPlantedWhereTheNewVersionGoesIsNotFollowed) {
    // The victim lies outside the settings folder, so only following the link could reach it.
    std::string root = fs::path(file).parent_path().parent_path().string();
    std::string victim = root + "/victim";
    Spit(victim, "precious");
    key = Create();
    ASSERT_EQ(SetDword(key, "bWrapText", 1), ERROR_SUCCESS);
    // This is the name the next version is written under before it takes the file's place. The
    // write has to replace the link there and still succeed.
    fs::create_symlink(victim, file + ".new");
    ASSERT_EQ(SetDword(key, "bWrapText", 0), ERROR_SUCCESS);
    EXPECT_EQ(Slurp(victim), "precious");
    EXPECT_EQ(ReadFresh("bWrapText"), (std::vector<BYTE>{0, 0, 0, 0}));
    // Asks about the name itself, so a link left behind would be found even if its target were
    // gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".new")));
}

TEST_F(Registry, AFolderOthersCanWriteInOrThatIsNotOursIsNeitherReadNorWritten) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
    };
    // The cases open the folder to everyone, open it to a group that is not the user's, or give it
    // away. A uid of -1 tells chown to leave the owner alone, so the second case changes the group
    // only.
    const Case cases[] = {
        {"writable by all", [](const std::string& d) { fs::permissions(d, fs::perms::all); }},
        {"writable by another group", [](const std::string& d) {
             fs::permissions(d, fs::perms::owner_all | fs::perms::group_all);
             ASSERT_EQ(chown(d.c_str(), static_cast<uid_t>(-1), 1), 0);
         }},
        {"another user's", [](const std::string& d) { ASSERT_EQ(chown(d.c_str(), 1, 1), 0); }},
    };
    for (const Case& c : cases) {
        seam::UseFreshSettingsFolder();
        file = seam::SettingsFile();
        std::string folder = fs::path(file).parent_path().string();
        // A valid value is planted before the folder is spoiled. Not finding the key afterwards
        // therefore means the folder was refused, not that there was nothing to read.
        Spit(file, std::string(kHeader) + "[" + kKey + "]\n\"bWrapText\"=dword:00000001\n");
        std::string before = Slurp(file);
        c.spoil(folder);
        seam::ForgetRegistry();
        HKEY k = nullptr;
        // Reading treats a refused folder like an empty store, while creating a key says plainly
        // that access is denied.
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND) << c.name;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                  nullptr),
                  ERROR_ACCESS_DENIED)
            << c.name;
        EXPECT_EQ(Slurp(file), before) << c.name;
        // The one entry is the planted file: no lock, new version or put-aside copy may be made in
        // such a folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.name;
    }
}

// Many systems give each user a group of their own and a umask that lets it
// write: such a folder is the user's alone and is used.
TEST_F(Registry, AFolderWritableByTheUsersOwnGroupIsUsed) {
    const struct group* g = getgrgid(getegid());
    const struct passwd* p = getpwuid(geteuid());
    // A group counts as private here when it bears the user's name and lists no members. Elsewhere
    // the test has nothing to show and is skipped.
    if (!g || !p || (g->gr_mem && g->gr_mem[0]) || std::strcmp(g->gr_name, p->pw_name) != 0)
        GTEST_SKIP() << "the user has no private group here";
    std::string folder = fs::path(file).parent_path().string();
    fs::create_directories(folder);
    // The same mode as the refused group case above; only whose group it is differs.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all);
    seam::ForgetRegistry();
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(SetDword(k, "bWrapText", 1), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(ReadFresh("bWrapText"), (std::vector<BYTE>{1, 0, 0, 0}));
}

TEST_F(Registry, AFolderThatCannotBeMadeFailsEveryKeyWithoutHarm) {
    std::string root = fs::path(file).parent_path().parent_path().string();
    // A regular file stands where a folder is needed, so making the path fails even for root, whom
    // permissions would not stop.
    Spit(root + "/plain-file", "x");
    setenv("XDG_CONFIG_HOME", (root + "/plain-file/config").c_str(), 1);
    HKEY k = reinterpret_cast<HKEY>(1);
    // Creating reports that the path is missing and clears the handle, which starts as a value
    // that is not null to prove it. Opening gives the same answer as for a key that does not
    // exist.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(k, nullptr);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Slurp(root + "/plain-file"), "x");
    // Puts the variable back to the folder the fixture started with, for the tests that follow in
    // this process.
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
}

}  // namespace
