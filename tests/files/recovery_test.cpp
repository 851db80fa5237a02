// The recovery copy: its format, when the main window writes and removes it,
// how a session's end keeps it, and the offer at start, against real files
// in the test's own state folder, on the virtual clock.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "editor/quiet_main.h"
#include "files/recovery.h"

namespace fs = std::filesystem;

namespace {

// Types into a main window, moves the clock or sends commands and session messages, then compares
// what is on the disk with what the window held. OwnCopy reads the window's own copy, after a
// Flush that lets the worker finish. PlantOrphan works the other way and puts down a copy for
// OfferRecovery, the Open command or TakeOrphan to find. Answers to message boxes and file dialogs
// have to be scripted before the message that brings them up. The last test forks children and
// kills them in real time.
constexpr WORD kNew = 11842, kOpen = 11843, kSave = 11844;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Gives the 255 bytes from 0x01 to 0xFF. NUL is left out because UnpackRecovery refuses a text
// that holds one. The counter is an int so that it can reach 256 and end the loop.
std::string EveryByte() {
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    return every;
}

// XDG_STATE_HOME must be set before this is called: getenv gives null for an unset variable, and
// no path can be built from that.
fs::path RecoveryFolder() { return fs::path(std::getenv("XDG_STATE_HOME")) / "quillet" / "recovery"; }

// A folder that does not exist yet sets the error code and gives an empty list, so callers may ask
// before the first copy is written. A file named by the suffix alone is not counted, and the order
// of the results is whatever the directory gives.
std::vector<fs::path> FilesEnding(const std::string& suffix) {
    std::vector<fs::path> found;
    std::error_code ignored;
    for (fs::directory_iterator it(RecoveryFolder(), ignored), end; !ignored && it != end; ++it) {
        std::string name = it->path().filename().string();
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(it->path());
    }
    return found;
}

// A copy as a lost instance left it: no program holds its lock file.
fs::path PlantOrphan(const std::string& id, const RecoveryRecord& r) {
    // No instance may have made the folder yet, and WriteAll would fail without a word if it were
    // missing.
    fs::create_directories(RecoveryFolder());
    fs::path p = RecoveryFolder() / (id + ".copy");
    WriteAll(p, PackRecovery(r));
    WriteAll(RecoveryFolder() / (id + ".lock"), "");
    return p;
}

// The window sits behind a pointer so that a test can destroy the whole object, recovery member
// included, or put a fresh instance in its place.
class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        // Comes before Make, so that timers the window sets belong to the virtual clock from the
        // start.
        seam::UseVirtualClock(true);
        // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
        char pattern[] = "/tmp/quillet-recovery-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        main = Make();
    }
    void TearDown() override {
        // The pointer is empty if SetUp stopped at mkdtemp or if a test reset it, and the window
        // may be gone already after a close or a session's end.
        if (main) {
            main->modified = 0;
            if (IsWindow(main->hwnd)) DestroyWindow(main->hwnd);
            main->DropText();
        }
        main.reset();
        seam::Reset();
        seam::UseVirtualClock(false);
        // With an error code remove_all reports failure instead of throwing, so cleaning up cannot
        // fail a test.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // Takes the focus, so keys typed afterwards go to the newest window. The check is an EXPECT
    // because gtest's ASSERT macros work only in functions that return void.
    static std::unique_ptr<cQuietMain> Make() {
        auto w = std::make_unique<cQuietMain>();
        EXPECT_TRUE(w->CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 700, 500));
        ShowWindow(w->hwnd, SW_SHOWNORMAL);
        SetFocus(w->editBox.hwnd);
        seam::PumpUntilIdle();
        return w;
    }
    static std::string Text(cMainWnd& w) {
        int n = GetWindowTextLengthA(w.editBox.hwnd);
        // One byte more than the text, for the terminator GetWindowTextA writes; the resize below
        // drops it again.
        std::string s(static_cast<std::size_t>(n) + 1, '\0');
        GetWindowTextA(w.editBox.hwnd, s.data(), n + 1);
        s.resize(static_cast<std::size_t>(n));
        return s;
    }
    static std::string Caption(cMainWnd& w) {
        char buffer[300] = "";
        GetWindowTextA(w.hwnd, buffer, sizeof buffer);
        return buffer;
    }
    // Our copy as it is on the disk once the worker is done; false for none.
    bool OwnCopy(RecoveryRecord* r) {
        // The recovery member belongs to the object and not to the window, so this still works
        // after the window is destroyed, but not after main.reset().
        main->recovery.Flush();
        auto copies = FilesEnding(".copy");
        // A planted copy or a second instance's copy also counts here. With two on the disk the
        // answer is false, just as with none, so tests that use this must leave only the main
        // window's own.
        if (copies.size() != 1) return false;
        return UnpackRecovery(ReadAll(copies[0]), r);
    }
    // "(no copy)" also stands for a copy that does not unpack and for more than one copy.
    std::string OwnCopyText() {
        RecoveryRecord r;
        return OwnCopy(&r) ? r.text : "(no copy)";
    }

    fs::path dir;
    std::unique_ptr<cQuietMain> main;
};

TEST(RecoveryFormat, KeepsEveryByteAndRefusesAnythingButAWholeCopy) {
    // The three kinds of line end are tried apart, since a conversion of any of them would change
    // the bytes. The empty and the 65536-byte text are the extremes of length.
    const std::string texts[] = {EveryByte(), "one\r\ntwo\r\n", "one\ntwo\n", "one\rtwo\r", "", std::string(65536, 'q')};
    for (const std::string& text : texts) {
        RecoveryRecord in{"/home/someone/notes.txt", text, 3, 7, 1700000000123ull}, out;
        ASSERT_TRUE(UnpackRecovery(PackRecovery(in), &out)) << text.size();
        EXPECT_EQ(out.text, in.text);
        EXPECT_EQ(out.path, in.path);
        // A selection beyond the text is pulled back to its end: the empty text turns 3 into 0,
        // while the longer ones keep 3.
        EXPECT_EQ(out.selStart, std::min<DWORD>(3, static_cast<DWORD>(text.size())));
        EXPECT_EQ(out.savedAt, in.savedAt);
    }

    const std::string whole = PackRecovery({"/a/b.txt", "some text\r\n", 2, 2, 42});
    RecoveryRecord out;
    // Tries each shorter length, from nothing at all up to one byte missing.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(UnpackRecovery(whole.substr(0, cut), &out)) << "cut at " << cut;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string damaged = whole;
        // Flipping one bit changes the byte whatever its value, so no round tests an undamaged
        // copy by accident.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        EXPECT_FALSE(UnpackRecovery(damaged, &out)) << "byte " << at << " changed";
    }
    EXPECT_FALSE(UnpackRecovery(whole + "x", &out)) << "trailing bytes";
    EXPECT_FALSE(UnpackRecovery("just some file someone put there, long enough to pass for a header", &out));
    EXPECT_FALSE(UnpackRecovery(PackRecovery({"relative/b.txt", "x", 0, 0, 1}), &out)) << "a path must be absolute";
    // The explicit length of 3 matters: without it the string would stop at the NUL and hold just
    // "a".
    EXPECT_FALSE(UnpackRecovery(PackRecovery({"", std::string("a\0b", 3), 0, 0, 1}), &out)) << "no NUL in a text";
}

TEST_F(RecoveryTest, WrittenAfterAPauseAndDuringALongBurst) {
    seam::Type("abc");
    seam::AdvanceClock(1000);
    EXPECT_EQ(OwnCopyText(), "(no copy)") << "not on every key";
    // Makes 1600 ms since the last key. The copy is due somewhere after 1000 ms and by 1600, which
    // is why other tests advance 1600 to get one.
    seam::AdvanceClock(600);
    RecoveryRecord r;
    ASSERT_TRUE(OwnCopy(&r));
    EXPECT_EQ(r.text, "abc");
    EXPECT_EQ(r.path, "");
    EXPECT_EQ(r.selStart, 3u);
    EXPECT_EQ(r.selEnd, 3u);
    EXPECT_EQ(fs::status(RecoveryFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(FilesEnding(".copy")[0]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Ten keys a second for six seconds, no pause: at every moment the copy
    // holds the text as it was no more than two seconds before.
    std::vector<std::string> history{Text(*main)};  // the text after each 100 ms
    for (int step = 0; step < 60; ++step) {
        seam::Type(std::string(1, static_cast<char>('a' + step % 26)));
        seam::AdvanceClock(100);
        history.push_back(Text(*main));
        std::string copy = OwnCopyText();
        // Entries are 100 ms apart, so the last 21 span two seconds. After 30 steps there are 31
        // entries and the search starts at 10: the text at 1000 ms, seen from 3000 ms. Early on it
        // starts at 0, where the copy of "abc" still counts.
        std::size_t from = history.size() > 21 ? history.size() - 21 : 0;
        bool recent = false;
        for (std::size_t i = from; i < history.size(); ++i) recent = recent || history[i] == copy;
        EXPECT_TRUE(recent) << "at " << (step + 1) * 100 << " ms the copy holds \"" << copy << "\"";
    }
}

TEST_F(RecoveryTest, GoesWhenSavedLoadedOrDiscarded) {
    fs::path doc = dir / "doc.txt";
    seam::Type("first");
    seam::AdvanceClock(1600);
    ASSERT_EQ(OwnCopyText(), "first");
    // The text has no file yet, so Save asks for a name, and this is the answer.
    seam::ScriptFileDialog(doc.string());
    SendMessageA(main->hwnd, WM_COMMAND, kSave, 0);
    EXPECT_EQ(OwnCopyText(), "(no copy)") << "saved";
    EXPECT_EQ(ReadAll(doc), "first");

    seam::Type(" more");
    seam::AdvanceClock(1600);
    RecoveryRecord r;
    ASSERT_TRUE(OwnCopy(&r));
    EXPECT_EQ(r.path, doc.string()) << "a titled text's copy names its file";
    seam::ScriptMessageBox(IDNO);
    SendMessageA(main->hwnd, WM_COMMAND, kNew, 0);
    EXPECT_EQ(OwnCopyText(), "(no copy)") << "New after No";
    EXPECT_EQ(Text(*main), "");

    // No at the prompt with a change the timer has not written yet: nothing comes later.
    seam::Type("typed");
    seam::AdvanceClock(1600);
    // The clock stands still after this key, so the older copy with "typed" is on the disk while "
    // again" is still waiting for the timer when the close comes.
    seam::Type(" again");
    seam::ScriptMessageBox(IDNO);
    SendMessageA(main->hwnd, WM_CLOSE, 0, 0);
    // Long enough for a timer left running to fire and bring the copy back.
    seam::AdvanceClock(3000);
    EXPECT_EQ(OwnCopyText(), "(no copy)") << "No at the close";
    EXPECT_FALSE(IsWindow(main->hwnd));
    // The lock file is checked for only once the object is gone. OwnCopyText has to come before
    // this, as it needs main.
    main.reset();
    EXPECT_TRUE(fs::is_empty(RecoveryFolder())) << "a normal end leaves neither a copy nor a lock file";
}

TEST_F(RecoveryTest, TheSessionsEndKeepsTheTextAtOnceWithoutAsking) {
    // No time to ask: the copy is written before the answer, and the end destroys the window.
    seam::Type("unsaved");
    EXPECT_EQ(SendMessageA(main->hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_CRITICAL), TRUE);
    EXPECT_EQ(OwnCopyText(), "unsaved");
    seam::Type("!");
    SendMessageA(main->hwnd, WM_ENDSESSION, TRUE, ENDSESSION_CRITICAL);
    EXPECT_FALSE(IsWindow(main->hwnd));
    EXPECT_EQ(OwnCopyText(), "unsaved!") << "the last key too, with no timer";
    EXPECT_TRUE(seam::MessageBoxCalls().empty());
}

TEST_F(RecoveryTest, NoAtTheLogOutPromptDiscardsUnlessTheLogOutIsCancelled) {
    seam::Type("draft");
    seam::ScriptMessageBox(IDNO);
    // With 0 in lParam the query puts up the question, unlike ENDSESSION_CRITICAL in the test
    // above.
    EXPECT_EQ(SendMessageA(main->hwnd, WM_QUERYENDSESSION, 0, 0), TRUE);
    // FALSE in wParam says that the session is not ending after all.
    SendMessageA(main->hwnd, WM_ENDSESSION, FALSE, 0);  // another program refused
    EXPECT_TRUE(IsWindow(main->hwnd));
    EXPECT_EQ(OwnCopyText(), "draft") << "the No counts no more: the text is kept again";

    seam::ScriptMessageBox(IDNO);
    EXPECT_EQ(SendMessageA(main->hwnd, WM_QUERYENDSESSION, 0, 0), TRUE);
    SendMessageA(main->hwnd, WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(IsWindow(main->hwnd)) << "no second question";
    EXPECT_EQ(OwnCopyText(), "(no copy)");
    // One box for each of the two queries; neither WM_ENDSESSION added one.
    EXPECT_EQ(seam::MessageBoxCalls().size(), 2u);

    // A log-out while the question is up for another command stacks no second box.
    main = Make();
    seam::Type("asked");
    // Set by hand to stand for a question that is still open, which a scripted box cannot do
    // because it is answered at once.
    main->saveAsked = true;
    // The list still holds the boxes from the first half of the test, so the count is compared
    // with this one instead of with zero.
    std::size_t boxes = seam::MessageBoxCalls().size();
    EXPECT_EQ(SendMessageA(main->hwnd, WM_QUERYENDSESSION, 0, 0), FALSE);
    EXPECT_EQ(seam::MessageBoxCalls().size(), boxes);
    // This window is ended here because main is about to be replaced, and TearDown ends only the
    // window main holds by then.
    main->saveAsked = false;
    main->modified = 0;
    DestroyWindow(main->hwnd);

    // Cancel refuses the log-out and keeps everything.
    main = Make();
    seam::Type("kept");
    seam::ScriptMessageBox(IDCANCEL);
    EXPECT_EQ(SendMessageA(main->hwnd, WM_QUERYENDSESSION, 0, 0), FALSE);
    EXPECT_EQ(Text(*main), "kept");
}

// Yes at the prompt whose save does not happen keeps the program and the text.
TEST_F(RecoveryTest, YesAtTheClosePromptWithoutASaveKeepsTheWindow) {
    const char* cases[] = {"Save As cancelled", "the save failed"};
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        seam::Type("x");
        seam::ScriptMessageBox(IDYES);
        // Comparing pointers is enough, since c is copied straight out of cases.
        if (c == cases[0]) {
            seam::ScriptFileDialogCancel();
        } else {
            seam::ScriptFileDialog((dir / "new.txt").string());
            // Save As gets its name, but creating the file fails. The scripted boxes are used in
            // order: Yes answers the prompt, then OK closes the error.
            seam::FailNextFileCall(seam::FileCall::Create, EACCES);
            seam::ScriptMessageBox(IDOK);  // the error box
        }
        SendMessageA(main->hwnd, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindow(main->hwnd));
        EXPECT_EQ(main->modified, 1);
        // Nothing clears the text between the rounds, so the second one types onto the "x" that
        // the first kept.
        EXPECT_NE(Text(*main), "");
    }
    EXPECT_FALSE(fs::exists(dir / "new.txt"));
}

TEST_F(RecoveryTest, OfferedAtStartAndRestoredExactly) {
    fs::path doc = dir / "doc.txt";
    WriteAll(doc, "what the disk holds");
    // 255, 8 and 65236 bytes make 65499. The 8 in the middle hold CR LF, a lone LF and a lone CR.
    // Offset 260 is the "c" right after the lone LF, so a line end converted on the way would move
    // the restored caret as well as change the text.
    const std::string text = EveryByte() + "\r\nlf\ncr\r" + std::string(65536 - 300, 'w');
    fs::path orphan = PlantOrphan("0000000000000001", {doc.string(), text, 260, 260, 5000});

    seam::ScriptMessageBox(IDYES);
    main->OfferRecovery("");
    auto calls = seam::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caption, "Quillet");
    EXPECT_NE(calls[0].text.find("\"doc.txt\""), std::string::npos) << calls[0].text;
    EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON1));
    EXPECT_EQ(Text(*main), text);
    EXPECT_EQ(Caption(*main), "doc.txt - Quillet");
    // The restored text differs from the file until it is saved, so it has to count as changed.
    EXPECT_EQ(main->modified, 1);
    DWORD start = 0, end = 0;
    SendMessageA(main->editBox.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 260u);
    EXPECT_EQ(end, 260u);
    EXPECT_EQ(ReadAll(doc), "what the disk holds") << "the file waits for a save";
    EXPECT_FALSE(fs::exists(orphan)) << "taken over";
    // OwnCopy accepts exactly one copy, so this also shows that the orphan was replaced and not
    // merely joined by a second file.
    EXPECT_EQ(OwnCopyText(), text) << "now kept as ours";

    // No deletes it; an untitled one is named so.
    fs::path other = PlantOrphan("0000000000000002", {"", "lost", 0, 0, 6000});
    auto second = Make();
    // Also forgets the boxes recorded so far, which is why one is expected below and not two.
    seam::ClearScripts();
    seam::ScriptMessageBox(IDNO);
    second->OfferRecovery("");
    ASSERT_EQ(seam::MessageBoxCalls().size(), 1u);
    EXPECT_NE(seam::MessageBoxCalls()[0].text.find("\"Untitled\""), std::string::npos);
    EXPECT_EQ(Text(*second), "");
    EXPECT_FALSE(fs::exists(other));
    second->modified = 0;
    DestroyWindow(second->hwnd);
}

// Open offers the copy a lost instance left of that file, as a start does,
// and only that file's.
TEST_F(RecoveryTest, OpeningAFileOffersTheCopyLeftOfIt) {
    fs::path doc = dir / "doc.txt", other = dir / "other.txt", plain = dir / "plain.txt";
    WriteAll(doc, "half written");
    WriteAll(plain, "nothing left of it");
    fs::path mine = PlantOrphan("0000000000000001", {doc.string(), "what the save was writing", 3, 3, 5000});
    // The other file's copy is the newer one, 9000 against 5000, so a choice by age alone would
    // offer the wrong text.
    fs::path theirs = PlantOrphan("0000000000000002", {other.string(), "another file's", 0, 0, 9000});

    seam::ScriptFileDialog(plain.string());
    SendMessageA(main->hwnd, WM_COMMAND, kOpen, 0);
    EXPECT_TRUE(seam::MessageBoxCalls().empty()) << "a file without a copy opens without a question";
    EXPECT_EQ(Text(*main), "nothing left of it");

    seam::ScriptFileDialog(doc.string());
    seam::ScriptMessageBox(IDYES);
    SendMessageA(main->hwnd, WM_COMMAND, kOpen, 0);
    ASSERT_EQ(seam::MessageBoxCalls().size(), 1u);
    EXPECT_NE(seam::MessageBoxCalls()[0].text.find("\"doc.txt\""), std::string::npos);
    EXPECT_EQ(Text(*main), "what the save was writing");
    EXPECT_EQ(main->modified, 1);
    EXPECT_EQ(Caption(*main), "doc.txt - Quillet");
    EXPECT_EQ(ReadAll(doc), "half written") << "the file waits for a save";
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(theirs)) << "another file's copy waits for its own open";
}

TEST_F(RecoveryTest, ACopyWhoseProgramRunsOrThatIsDamagedIsNotOffered) {
    fs::path held = PlantOrphan("00000000000000aa", {"", "still being typed", 0, 0, 9000});
    // Opened with sharing, so that another handle can still open the file and it is the lock below
    // that marks the copy as in use.
    HANDLE lock = CreateFileA((RecoveryFolder() / "00000000000000aa.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    // Locks one byte at offset 0. Such a lock belongs to the handle, so it holds against other
    // handles in this same process, and closing the handle lets it go.
    ASSERT_TRUE(LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    std::string whole = PackRecovery({"", "torn", 0, 0, 9500});
    // A single byte short, as a write that was cut off might leave it.
    WriteAll(RecoveryFolder() / "00000000000000bb.copy", whole.substr(0, whole.size() - 1));
    WriteAll(RecoveryFolder() / "00000000000000cc.copy", "not a copy of ours at all");

    main->OfferRecovery("");
    EXPECT_TRUE(seam::MessageBoxCalls().empty());
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(RecoveryFolder() / "00000000000000bb.copy")) << "left, not offered";

    CloseHandle(lock);  // its program ended
    seam::ScriptMessageBox(IDYES);
    // The same window may ask again, because its first call found nothing to offer.
    main->OfferRecovery("");
    EXPECT_EQ(Text(*main), "still being typed");
}

TEST_F(RecoveryTest, NewestFirstOnePerStartAndTheNamedFilesOwn) {
    fs::path x = dir / "x.txt";
    PlantOrphan("0000000000000001", {x.string(), "x older", 0, 0, 1000});
    PlantOrphan("0000000000000002", {"", "untitled newest", 0, 0, 3000});
    PlantOrphan("0000000000000003", {x.string(), "x newer", 0, 0, 2000});

    seam::ScriptMessageBox(IDYES);
    // The named file comes before age: its copies from 2000 and 1000 are considered first and the
    // newer wins, although the untitled one is from 3000.
    main->OfferRecovery(("\"" + x.string() + "\"").c_str());
    EXPECT_EQ(Text(*main), "x newer") << "the named file's, newest first";
    ASSERT_EQ(seam::MessageBoxCalls().size(), 1u) << "one per start";
    EXPECT_NE(seam::MessageBoxCalls()[0].text.find("2 more unsaved texts are waiting"), std::string::npos)
        << seam::MessageBoxCalls()[0].text;

    // A second instance while the first runs offers the next.
    auto second = Make();
    seam::ScriptMessageBox(IDYES);
    // With no file named, age decides between the two left: the untitled text from 3000 goes
    // first, and "x older" from 1000 is left for the third window.
    second->OfferRecovery("");
    EXPECT_EQ(Text(*second), "untitled newest");
    auto third = Make();
    seam::ScriptMessageBox(IDYES);
    third->OfferRecovery("");
    EXPECT_EQ(Text(*third), "x older");
    EXPECT_EQ(seam::MessageBoxCalls().back().text.find("waiting"), std::string::npos) << "the last one says nothing more";
    auto fourth = Make();
    fourth->OfferRecovery("");
    EXPECT_EQ(seam::MessageBoxCalls().size(), 3u) << "none left that nobody holds";
    // The windows have to live until the fourth has asked, since a copy whose program has ended
    // would be offered again.
    for (auto* w : {second.get(), third.get(), fourth.get()}) {
        w->modified = 0;
        DestroyWindow(w->hwnd);
    }
}

TEST_F(RecoveryTest, TheRestartCommandReopensTheDocument) {
    EXPECT_TRUE(seam::RestartArguments().empty());
    // A space and a two-byte character: the path must come back as one argument, without quotes
    // and byte for byte.
    fs::path doc = dir / "caf\xC3\xA9 notes.txt";
    WriteAll(doc, "x");
    main->OpenPath(doc.c_str());
    EXPECT_EQ(seam::RestartArguments(), std::vector<std::string>{doc.string()});
    SendMessageA(main->hwnd, WM_COMMAND, kNew, 0);
    EXPECT_TRUE(seam::RestartArguments().empty()) << "untitled";
}

// A file with a second link is saved in place. Killed at any moment of such
// a save, with the cut to the new length held back as a slow disk would, the
// file is the old version or the new one, or the next start offers the new
// one; and one kill leaves at most one copy.
TEST_F(RecoveryTest, AKillDuringASaveInPlaceLeavesEitherVersionOrOffersTheNew) {
    fs::path doc = dir / "doc.txt";
    const std::string old = "the old version, longer than the new: " + std::string(5000, 'o') + "\n";
    WriteAll(doc, old);
    fs::create_hard_link(doc, dir / "other-name.txt");
    std::mt19937 random(27);
    int mixed = 0, offered = 0;
    for (int round = 0; round < 100; ++round) {
        // Grows from 49 bytes in round 0 to 1337 in round 99, well below the 5039 of the old
        // version. Until the file is cut it can therefore hold the new text followed by the old
        // one's tail, which is neither version.
        std::string next = "round " + std::to_string(round) + ": " + std::string(40 + round * 13, 'n');
        // Path, title, text and flag are set before the fork, so the child inherits them and Save
        // needs no dialog. What the child does to its window never comes back to the parent.
        std::strcpy(main->filePath, doc.c_str());
        std::strcpy(main->fileTitle, "doc.txt");
        SetWindowTextA(main->editBox.hwnd, next.c_str());
        main->modified = 1;
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Holding the cut back widens the time in which the file is mixed, so that some of the
            // kills land in it.
            seam::DelayNextFileCall(seam::FileCall::Truncate, 25);
            (void)!write(started[1], "s", 1);
            SendMessageA(main->hwnd, WM_COMMAND, kSave, 0);
            // Leaves without running destructors or exit handlers, so the child cannot run the
            // fixture's TearDown or report results as a second test program.
            _exit(0);
        }
        // With the parent's write end closed, the read below returns 0 if the child dies before it
        // writes, instead of waiting forever.
        close(started[1]);
        char c;
        ASSERT_EQ(read(started[0], &c, 1), 1);
        close(started[0]);
        // Waits 0 to 39999 microseconds, counted from the child's byte so that the time fork takes
        // does not matter. The fixed seed repeats the waits, but the scheduler still shifts where
        // each kill lands.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        kill(pid, SIGKILL);
        int status = 0;
        // Once the child is reaped it can write nothing more and its file locks are gone, so the
        // checks below see a settled disk.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);

        std::string now = ReadAll(doc);
        // Both names lead to one file only if it was written in place; a save that put a new file
        // under doc's name would leave the old text under the other.
        ASSERT_EQ(ReadAll(dir / "other-name.txt"), now) << "written in place";
        EXPECT_LE(FilesEnding(".copy").size(), 1u) << "round " << round;
        // Plays the next start: a fresh object looks for a copy of this document that no running
        // program holds.
        cRecovery next_start;
        RecoveryRecord r;
        bool offers = next_start.TakeOrphan(doc.string(), &r);
        // An offer is allowed with a whole file too, but whenever one comes it must hold the new
        // text.
        if (offers) {
            ++offered;
            EXPECT_EQ(r.text, next) << "round " << round;
            // Removes the copy, so that the next round's count and offer concern its own kill
            // alone.
            next_start.DiscardTaken();
        }
        if (now != old && now != next) {
            ++mixed;
            EXPECT_TRUE(offers) << "round " << round << ": neither version and nothing offered";
        }
        std::error_code ignored;
        // A killed child cleans up nothing, so lock files it left are removed here.
        for (const fs::path& lock : FilesEnding(".lock")) fs::remove(lock, ignored);
        WriteAll(doc, old);  // each round cuts the same long version short
    }
    RecordProperty("mixed", mixed);
    RecordProperty("offered", offered);
    EXPECT_GT(mixed, 0) << "no kill came while the file was half written: the loop proved nothing";
}

}  // namespace
