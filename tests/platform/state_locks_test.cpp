// The user's state folder, byte-range locks, owner-only files and the
// restart arguments.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A fresh folder for one test, removed with all its contents when the test leaves its scope, also
// after a failed ASSERT.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/quillet-state-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        // With an error code remove_all reports a failure there and does not throw out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

// The mask drops the file type, so a regular file's 0100600 gives 0600. If stat fails, the zeroed
// struct gives 0, which matches no mode expected here.
unsigned Mode(const std::string& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(StateFolder, FollowsXdgStateHomeOrTheHomesDefaultAndMakesItPrivate) {
    TempDir home;
    // Copied into strings because setenv may invalidate what getenv returned.
    std::string savedState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    // The default lies below HOME, so this keeps the test out of the user's real state folder.
    setenv("HOME", home.path.c_str(), 1);
    struct Case {
        const char* state;  // null: unset
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, home.path + "/.local/state/quillet/recovery"},
        {"", home.path + "/.local/state/quillet/recovery"},
        {"relative/state", home.path + "/.local/state/quillet/recovery"},
        {"/tmp/will-be-replaced", ""},
    };
    for (const Case& c : cases) {
        std::string state = c.state ? c.state : "";
        std::string expected = c.expected;
        // An absolute path is the form that is followed. The table's entry is swapped for one
        // inside the temporary home, so whatever gets made there is removed with it.
        if (c.state && c.state[0] == '/') {
            state = home.path + "/elsewhere/state";
            expected = state + "/quillet/recovery";
        }
        if (c.state) setenv("XDG_STATE_HOME", state.c_str(), 1);
        else unsetenv("XDG_STATE_HOME");
        // The "x" makes sure that the path compared below was written by the call.
        char path[260] = "x";
        EXPECT_EQ(SHGetFolderPathAndSubDirA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, "quillet/recovery", path), S_OK);
        EXPECT_EQ(std::string(path), expected);
        // Has to be checked before the creating call, since afterwards the folder is there either
        // way.
        EXPECT_FALSE(fs::exists(expected)) << "nothing made without CSIDL_FLAG_CREATE";
        EXPECT_EQ(SHGetFolderPathAndSubDirA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0,
                                            "quillet/recovery", path),
                  S_OK);
        EXPECT_TRUE(fs::is_directory(expected));
        EXPECT_EQ(Mode(expected), 0700u);
        EXPECT_EQ(Mode(fs::path(expected).parent_path()), 0700u);
        // The cases that fall back to the default share one folder; left in place, it would fail
        // the next case's check that nothing exists yet.
        fs::remove_all(fs::path(expected).parent_path());
    }
    char path[260];
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0005 /* My Documents */, nullptr, 0, path), E_INVALIDARG);
    setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_STATE_HOME", savedState.c_str(), 1);
}

TEST(ByteRangeLocks, HeldByTheHandleUntilUnlockedOrClosed) {
    TempDir dir;
    std::string p = dir.path + "/lock";
    // Each call gives a handle of its own to the same file: the first creates it, the second opens
    // it, and the share flags let both be open at once.
    auto open = [&] {
        return CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE a = open(), b = open();
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    // Without LOCKFILE_FAIL_IMMEDIATELY a refused lock would wait for its holder, which is this
    // same thread, and the test would hang.
    const DWORD exclusive = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    ASSERT_TRUE(LockFileEx(a, exclusive, 0, 1, 0, &at));
    // Classic POSIX record locks belong to the process and would let b through, so the lock has to
    // be tied to the handle.
    EXPECT_FALSE(LockFileEx(b, exclusive, 0, 1, 0, &at)) << "another handle in the same process is refused";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(LockFileEx(b, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) << "a shared lock too";
    OVERLAPPED further{};
    // The range starts at the OVERLAPPED's offset and is one byte long: a holds byte 0, b takes
    // byte 1, and they do not overlap.
    further.Offset = 1;
    EXPECT_TRUE(LockFileEx(b, exclusive, 0, 1, 0, &further)) << "another range is free";
    EXPECT_TRUE(UnlockFileEx(a, 0, 1, 0, &at));
    EXPECT_TRUE(LockFileEx(b, exclusive, 0, 1, 0, &at));
    EXPECT_FALSE(LockFileEx(a, exclusive, 0, 1, 0, &at));
    // b holds bytes 0 and 1 here and never unlocks them; closing alone must free byte 0 for a.
    CloseHandle(b);
    EXPECT_TRUE(LockFileEx(a, exclusive, 0, 1, 0, &at)) << "a closed handle's locks are gone";
    EXPECT_FALSE(LockFileEx(a, exclusive, 0, 1, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(a);
    EXPECT_FALSE(LockFileEx(a, exclusive, 0, 1, 0, &at));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(OwnerOnlyFiles, EncryptedNewFilesAndNewVersionsAreTheOwnersAlone) {
    TempDir dir;
    auto write = [&](const std::string& p, DWORD creation, DWORD attributes) {
        HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, creation, attributes, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD wrote = 0;
        bool ok = WriteFile(h, "abc", 3, &wrote, nullptr) && wrote == 3;
        // CloseHandle stands first so that the handle is closed even when the write failed.
        return CloseHandle(h) && ok;
    };
    // A fixed umask makes the plain files' mode independent of the user's setting: 0666 without
    // 022 is 0644.
    mode_t old = umask(022);
    for (DWORD creation : {DWORD(CREATE_ALWAYS), DWORD(CREATE_NEW), DWORD(OPEN_ALWAYS)}) {
        // The creation value in the name gives each round a new file, which CREATE_NEW needs to
        // succeed.
        std::string p = dir.path + "/new" + std::to_string(creation);
        ASSERT_TRUE(write(p, creation, FILE_ATTRIBUTE_ENCRYPTED)) << creation;
        EXPECT_EQ(Mode(p), 0600u) << creation;
        std::string plain = p + ".plain";
        ASSERT_TRUE(write(plain, creation, FILE_ATTRIBUTE_NORMAL)) << creation;
        EXPECT_EQ(Mode(plain), 0644u) << creation;
    }
    std::string shared = dir.path + "/shared";
    std::ofstream(shared) << "old";
    chmod(shared.c_str(), 0644);
    // The file exists already, and a mode passed to open applies only to files it creates, so 0600
    // has to be brought about in another way.
    ASSERT_TRUE(write(shared, CREATE_ALWAYS, FILE_ATTRIBUTE_ENCRYPTED));
    EXPECT_EQ(Mode(shared), 0600u) << "the new version of a file others could read";
    umask(old);
}

}  // namespace
