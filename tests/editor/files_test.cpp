// Open, Save and Save As against real files, with the dialogs' answers scripted.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/mainwnd.h"
#include "editor/quiet_main.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line endings as they are. A file that cannot be opened also reads as "", so an
// empty result does not prove that the file exists.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what was there. The stream is flushed and closed on return, so the editor finds the
// complete file.
void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

using cFilesMain = cQuietMain;

// Each test works in a temporary folder of its own with a real main window; only the answers to
// dialogs and boxes are scripted, in the order in which the editor will ask.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        seam::ClearScripts();
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/quillet-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 700, 500));
        ShowWindow(main.hwnd, SW_SHOWNORMAL);
        seam::PumpUntilIdle();
    }
    void TearDown() override {
        main.modified = 0;
        if (IsWindow(main.hwnd)) DestroyWindow(main.hwnd);
        main.DropText();
        seam::Reset();
        seam::ClearScripts();
        // The overloads taking an error code do not throw, so a failed clean-up cannot end the
        // test run.
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }
    // Sized from the control's own length, since the texts here go up to 65528 characters. The
    // extra byte takes the terminator and is then cut off.
    std::string Text() {
        int n = GetWindowTextLengthA(main.editBox.hwnd);
        std::string s(static_cast<std::size_t>(n) + 1, '\0');
        GetWindowTextA(main.editBox.hwnd, s.data(), n + 1);
        s.resize(static_cast<std::size_t>(n));
        return s;
    }
    void SetText(const std::string& t) {
        SendMessageA(main.editBox.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    std::string Caption() {
        char buffer[300] = "";
        GetWindowTextA(main.hwnd, buffer, sizeof buffer);
        return buffer;
    }
    // The path is queued first because SendMessageA does not return until Open has finished. If
    // the text is modified, the save prompt comes before the dialog and needs an answer too.
    void Open(const fs::path& p) {
        seam::ScriptFileDialog(p.string());
        SendMessageA(main.hwnd, WM_COMMAND, 11843, 0);
    }
    // Typing goes in at the caret, which is at the start after a file was opened, so typed text
    // ends up in front of the loaded text.
    void Type(const char* s) {
        SetFocus(main.editBox.hwnd);
        seam::Type(s);
    }
    // Gives "" when no box was shown, so a match with a message also proves that there was one.
    std::string LastBox() {
        auto calls = seam::MessageBoxCalls();
        return calls.empty() ? std::string() : calls.back().text;
    }

    fs::path dir;
    cFilesMain main;
};

TEST_F(FilesTest, RoundTripsAreByteExact) {
    std::string every;
    // Byte 0 is left out because a control's text ends there; a file holding one has its own test
    // below.
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Lone and reversed line endings must come back unconverted. The last case is the longest text
    // that loads; one byte more is refused, as a later test shows.
    const Case cases[] = {
        {"crlf", "one\r\ntwo\r\n"},
        {"lf", "one\ntwo\n"},
        {"cr", "one\rtwo\r"},
        {"mixed", "a\r\nb\nc\rd\n\re"},
        {"tabs", "\tx\t\ty\t"},
        {"every byte", every},
        {"empty", ""},
        {"limit", std::string(65528, 'q')},
    };
    for (const Case& c : cases) {
        fs::path p = dir / (std::string(c.name) + ".txt");
        WriteAll(p, c.bytes);
        Open(p);
        // Fatal, because saving a wrongly loaded text would tell nothing about Save.
        ASSERT_EQ(Text(), c.bytes) << c.name;
        EXPECT_EQ(main.modified, 0) << c.name;
        EXPECT_EQ(Caption(), p.filename().string() + " - Quillet") << c.name;
        SendMessageA(main.hwnd, WM_COMMAND, 11844, 0);  // Save: titled, no dialog
        EXPECT_EQ(ReadAll(p), c.bytes) << c.name;
    }
    // One dialog for each Open; a further one would have come from Save.
    EXPECT_EQ(seam::FileDialogCalls().size(), std::size(cases)) << "Save of a titled document asks nothing";
}

TEST_F(FilesTest, SaveAsWritesTheTextAndNamesTheDocument) {
    Type("abc");
    fs::path p = dir / "abc.txt";
    seam::ScriptFileDialog(p.string());
    SendMessageA(main.hwnd, WM_COMMAND, 11844, 0);  // untitled: Save asks for a name
    EXPECT_EQ(ReadAll(p), "abc");
    EXPECT_EQ(Caption(), "abc.txt - Quillet");
    EXPECT_EQ(main.modified, 0);
    auto calls = seam::FileDialogCalls();
    ASSERT_EQ(calls.size(), 1u);
    // An existing file is replaced without a question.
    Type("d");
    fs::path other = dir / "existing.txt";
    // Longer than the "abcd" that replaces it, so any bytes left over from the old file would
    // show.
    WriteAll(other, "old content");
    seam::ScriptFileDialog(other.string());
    SendMessageA(main.hwnd, WM_COMMAND, 11845, 0);
    EXPECT_EQ(ReadAll(other), "abcd");
    EXPECT_TRUE(seam::MessageBoxCalls().empty());
}

TEST_F(FilesTest, UndoAfterASaveStopsAtWhatWasSaved) {
    fs::path p = dir / "run.txt";
    // Opening an empty file gives the document a name, so the Save between the two runs of typing
    // needs no dialog.
    WriteAll(p, "");
    Open(p);
    Type("abc");
    SendMessageA(main.hwnd, WM_COMMAND, 11844, 0);
    Type("def");
    // Without the save, "abcdef" would be one run and Undo would take all of it. The save ends the
    // run, so just "def" goes.
    SendMessageA(main.hwnd, WM_COMMAND, 11850, 0);  // Undo
    EXPECT_EQ(Text(), "abc") << "one run of typing, cut where it was saved";
}

TEST_F(FilesTest, YesAtThePromptSavesAndThenLetsGo) {
    Type("worth keeping");
    fs::path p = dir / "kept.txt";
    // Answers in the order they are needed: Yes at the prompt, then a name, since the document is
    // untitled.
    seam::ScriptMessageBox(IDYES);
    seam::ScriptFileDialog(p.string());
    EXPECT_EQ(main.QuerySave(), 1);
    EXPECT_EQ(ReadAll(p), "worth keeping");
}

TEST_F(FilesTest, TooLongAFileIsRefusedAndTheTextStays) {
    Type("keep me");
    // Marked unmodified so that Open does not ask about saving first and use up the OK meant for
    // the error box.
    main.modified = 0;
    fs::path big = dir / "big.txt";
    WriteAll(big, std::string(65529, 'x'));
    seam::ScriptMessageBox(IDOK);
    Open(big);
    EXPECT_EQ(LastBox(), "File too long!");
    EXPECT_EQ(Text(), "keep me");
    EXPECT_EQ(Caption(), "Untitled - Quillet") << "the refused name does not stay";
    EXPECT_EQ(main.fileTitle[0], '\0');
}

// Above 4 GiB the low part of the size alone would look small: 4 GiB + 5
// bytes once loaded as 5 bytes, and Save then cut the file to them.
TEST_F(FilesTest, AFileOfMoreThan4GiBIsTooLongAndStaysAsItIs) {
    Type("keep me");
    main.modified = 0;
    fs::path huge = dir / "huge.txt";
    WriteAll(huge, "12345");
    // The low 32 bits of this size are 5, just the length of "12345", so code that looked at them
    // alone would take the file for a short one.
    const std::uintmax_t size = (std::uintmax_t{1} << 32) + 5;
    fs::resize_file(huge, size);  // sparse: no room taken
    struct stat st {};
    ASSERT_EQ(stat(huge.c_str(), &st), 0);
    // st_blocks counts units of 512 bytes, so 2048 is 1 MiB. More than that means the gap really
    // takes up disk space.
    if (st.st_blocks > 2048) GTEST_SKIP() << "this file system stores no sparse files";
    seam::ScriptMessageBox(IDOK);
    Open(huge);
    EXPECT_EQ(LastBox(), "File too long!");
    EXPECT_EQ(Text(), "keep me");
    EXPECT_EQ(main.fileTitle[0], '\0') << "the refused name does not stay";
    Type("!");
    seam::ScriptFileDialogCancel();
    SendMessageA(main.hwnd, WM_COMMAND, 11844, 0);  // untitled: Save asks, and is cancelled
    // The size and the first five bytes together show that the file was neither cut nor rewritten.
    EXPECT_EQ(fs::file_size(huge), size);
    char head[6] = "";
    std::ifstream(huge, std::ios::binary).read(head, 5);
    EXPECT_STREQ(head, "12345");
}

TEST_F(FilesTest, AfterAFailedSaveAsTheCaptionNamesTheRejectedFileAndSaveTriesItAgain) {
    fs::path p = dir / "first.txt";
    WriteAll(p, "first");
    Open(p);
    Type("more ");
    fs::path later = dir / "later" / "second.txt";  // its folder is not there yet
    seam::ScriptFileDialog(later.string());
    // Answers the error box; the dialog itself succeeds, and the save fails afterwards because the
    // folder is missing.
    seam::ScriptMessageBox(IDOK);
    SendMessageA(main.hwnd, WM_COMMAND, 11845, 0);
    EXPECT_EQ(LastBox(), "Can't open file!");
    EXPECT_EQ(Caption(), "second.txt - Quillet");
    EXPECT_EQ(main.modified, 1);
    EXPECT_EQ(ReadAll(p), "first");
    // With the folder in place the same path can be created. No dialog is scripted for the next
    // Save, which must use the path kept from the failed one.
    fs::create_directory(dir / "later");
    SendMessageA(main.hwnd, WM_COMMAND, 11844, 0);  // Save: no dialog, the name shown
    EXPECT_EQ(ReadAll(later), "more first");
    EXPECT_EQ(ReadAll(p), "first");
    EXPECT_EQ(main.modified, 0);
}

TEST_F(FilesTest, CancelAndDialogFailure) {
    Type("text");
    main.modified = 0;
    seam::ScriptFileDialogCancel();
    SendMessageA(main.hwnd, WM_COMMAND, 11843, 0);
    EXPECT_TRUE(seam::MessageBoxCalls().empty()) << "a cancel shows nothing";
    // The dialog returns false for a cancel and for a failure alike; the extended error code, 0
    // after a cancel, tells them apart.
    seam::ScriptFileDialogFailure(CDERR_DIALOGFAILURE);
    seam::ScriptMessageBox(IDOK);
    SendMessageA(main.hwnd, WM_COMMAND, 11843, 0);
    EXPECT_EQ(LastBox(), "Common Dialogs Error!");
    // A chosen path too long for the document's name fails the same way.
    std::string deep = (dir / std::string(300, 'd')).string();
    // Refused while the path is being taken over, before any file is touched, so filePath stays
    // empty.
    seam::ScriptFileDialog(deep);
    seam::ScriptMessageBox(IDOK);
    SendMessageA(main.hwnd, WM_COMMAND, 11845, 0);
    EXPECT_EQ(LastBox(), "Common Dialogs Error!");
    EXPECT_EQ(Text(), "text");
    EXPECT_EQ(main.filePath[0], '\0');
}

TEST_F(FilesTest, AFileThatCannotBeOpenedOrCreated) {
    Type("text");
    main.modified = 0;
    // A folder given as the file cannot be read as one.
    fs::path folder = dir / "folder.txt";
    fs::create_directory(folder);
    seam::ScriptMessageBox(IDOK);
    Open(folder);
    EXPECT_EQ(LastBox(), "Can't open file!");
    EXPECT_EQ(Text(), "text") << "nothing changes";
    EXPECT_EQ(Caption(), "Untitled - Quillet") << "an existing name that could not be loaded does not stay";
    // A name that exists nowhere says nothing and stays: Save creates it.
    seam::ClearScripts();
    // Unlike the folder above, this name is free. It becomes the document's name while the text
    // stays as it was.
    Open(dir / "missing.txt");
    EXPECT_TRUE(seam::MessageBoxCalls().empty());
    EXPECT_EQ(Text(), "text");
    EXPECT_STREQ(main.fileTitle, "missing.txt");

    // A path under a plain file cannot be created.
    fs::path plain = dir / "plain";
    WriteAll(plain, "x");
    seam::ScriptFileDialog((plain / "new.txt").string());
    seam::ScriptMessageBox(IDOK);
    // Set so that the check at the end can show that a failed save does not clear the flag.
    main.modified = 1;
    SendMessageA(main.hwnd, WM_COMMAND, 11845, 0);
    EXPECT_EQ(LastBox(), "Can't open file!");
    EXPECT_EQ(main.modified, 1);
}

TEST_F(FilesTest, AReadOnlyFolderRefusesANewFile) {
    Type("text");
    fs::path readonly = dir / "readonly";
    fs::create_directory(readonly);
    chmod(readonly.c_str(), 0555);
    // Root may write whatever the mode says, and the save would then succeed, so there is nothing
    // to test.
    if (access(readonly.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore folder modes";
    seam::ScriptFileDialog((readonly / "new.txt").string());
    seam::ScriptMessageBox(IDOK);
    SendMessageA(main.hwnd, WM_COMMAND, 11845, 0);
    EXPECT_EQ(LastBox(), "Can't open file!");
    EXPECT_FALSE(fs::exists(readonly / "new.txt"));
}

TEST_F(FilesTest, AFailedWriteKeepsTheOldFileAndTheModifiedFlag) {
    fs::path p = dir / "doc.txt";
    WriteAll(p, "the old content");
    Open(p);
    Type("new ");
    ASSERT_EQ(main.modified, 1);
    // Makes the writing fail partway with a full disk. Passing -1 below turns this off again, so
    // it does not reach beyond the save being tested.
    seam::FailWritesAfter(2, ERROR_DISK_FULL);
    seam::ScriptMessageBox(IDOK);
    SendMessageA(main.hwnd, WM_COMMAND, 11844, 0);
    seam::FailWritesAfter(-1, 0);
    EXPECT_EQ(LastBox(), "Can't write file!");
    // Still whole, so the new bytes cannot have gone over the old ones before the write was known
    // to succeed.
    EXPECT_EQ(ReadAll(p), "the old content");
    EXPECT_EQ(main.modified, 1);
    EXPECT_EQ(Caption(), "doc.txt - Quillet");
    // And the save prompt then keeps the text: nothing is lost on Exit.
    seam::FailWritesAfter(0, ERROR_DISK_FULL);
    // Two answers for one call: Yes to the save prompt, then OK to the error box. QuerySave must
    // return 0 or the caller would discard the text.
    seam::ScriptMessageBox(IDYES);
    seam::ScriptMessageBox(IDOK);
    EXPECT_EQ(main.QuerySave(), 0);
    seam::FailWritesAfter(-1, 0);
}

TEST_F(FilesTest, AFileWithANulLoadsUpToItAndBecomesUntitled) {
    fs::path p = dir / "binary.dat";
    // The length is given because the literal would otherwise end at its NUL: 6 bytes, the NUL and
    // 5 more make 12.
    WriteAll(p, std::string("before\0after", 12));
    Open(p);
    EXPECT_EQ(Text(), "before");
    EXPECT_EQ(Caption(), "Untitled - Quillet");
    // With no name left, a plain Save cannot write the shortened text over the original; it has to
    // ask.
    EXPECT_EQ(main.fileTitle[0], '\0');
    Type("!");
    fs::path elsewhere = dir / "elsewhere.txt";
    seam::ScriptFileDialog(elsewhere.string());
    SendMessageA(main.hwnd, WM_COMMAND, 11844, 0);  // Save asks for a name
    EXPECT_EQ(ReadAll(p), std::string("before\0after", 12)) << "the original is never cut short";
    EXPECT_EQ(ReadAll(elsewhere), "!before");
}

TEST_F(FilesTest, AnotherProgramHoldingTheFileMakesOpenAndSaveFail) {
    fs::path p = dir / "held.txt";
    WriteAll(p, "held");
    // The child reports on ready once it holds the file; the parent writes to done when the child
    // may let go.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    if (child == 0) {
        // Share mode 0 refuses every other open through CreateFileA for as long as this handle is
        // open.
        HANDLE h = CreateFileA(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        char c = h == INVALID_HANDLE_VALUE ? 'n' : 'y';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // Leaves at once, without running the test program's exit handlers in the copied process;
        // the handle closes with it.
        _exit(0);
    }
    char c = 0;
    // Waits here until the file is held, or Open could get in first.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    Type("mine");
    main.modified = 0;
    seam::ScriptMessageBox(IDOK);
    Open(p);
    EXPECT_EQ(LastBox(), "Can't open file!");
    EXPECT_EQ(Text(), "mine") << "the held file does not load";
    EXPECT_EQ(Caption(), "Untitled - Quillet");
    // The refused Open left the document untitled. Path and title are set by hand so that Save
    // goes for the held file without a dialog.
    std::strcpy(main.filePath, p.c_str());
    std::strcpy(main.fileTitle, "held.txt");
    seam::ScriptMessageBox(IDOK);
    main.modified = 1;
    SendMessageA(main.hwnd, WM_COMMAND, 11844, 0);
    EXPECT_EQ(LastBox(), "Can't open file!");
    EXPECT_EQ(ReadAll(p), "held");
    (void)!write(done[1], &c, 1);
    int status = 0;
    // Waits for the child to end, so that neither it nor its hold on the file outlasts the test.
    waitpid(child, &status, 0);
}

}  // namespace
