// The command line's tail: which name it opens, the title it gives, and the
// desktop's --help and --version.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "editor/mainwnd.h"
#include "files/cmdline.h"
#include "editor/quiet_main.h"

namespace fs = std::filesystem;

namespace {

using cCmdMain = cQuietMain;

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

class CmdLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        seam::ClearScripts();
        char pattern[] = "/tmp/quillet-cmd-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 600, 400));
    }
    void TearDown() override {
        main.modified = 0;
        if (IsWindow(main.hwnd)) DestroyWindow(main.hwnd);
        main.DropText();
        seam::Reset();
        seam::ClearScripts();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string Text() {
        int n = GetWindowTextLengthA(main.editBox.hwnd);
        std::string s(static_cast<std::size_t>(n) + 1, '\0');
        GetWindowTextA(main.editBox.hwnd, s.data(), n + 1);
        s.resize(static_cast<std::size_t>(n));
        return s;
    }
    std::string Caption() {
        char buffer[300] = "";
        GetWindowTextA(main.hwnd, buffer, sizeof buffer);
        return buffer;
    }
    cCmdMain main;
    fs::path dir;
};

// "$D" stands for the test's folder; the files "a.txt", "my notes.txt" and
// "café.txt" exist there, each holding its own name.
TEST_F(CmdLineTest, TheTailNamesOneFile) {
    struct Case {
        const char* tail;
        const char* path;     // filePath afterwards
        const char* title;    // fileTitle afterwards
        const char* text;     // the editor's text
        const char* caption;
    };
    const Case cases[] = {
        {"$D/a.txt", "$D/a.txt", "a.txt", "a.txt", "a.txt - Quillet"},
        {" \t $D/a.txt", "$D/a.txt", "a.txt", "a.txt", "a.txt - Quillet"},
        {"\"$D/my notes.txt\" and more", "$D/my notes.txt", "my notes.txt", "my notes.txt",
         "my notes.txt - Quillet"},
        {"$D/my notes.txt", "$D/my notes.txt", "my notes.txt", "my notes.txt", "my notes.txt - Quillet"},
        {"$D/a.txt\"rest", "$D/a.txt", "a.txt", "a.txt", "a.txt - Quillet"},
        {"$D/café.txt", "$D/café.txt", "café.txt", "café.txt", "café.txt - Quillet"},
        // Absolute paths begin with "/": only "/p" and a blank is the switch.
        {"/proj/x.txt", "/proj/x.txt", "x.txt", "", "x.txt - Quillet"},
        {"/pnotes", "/pnotes", "pnotes", "", "pnotes - Quillet"},
        {"/x", "/x", "x", "", "x - Quillet"},
        // A name that exists nowhere is kept, so Save creates it.
        {"$D/new.txt", "$D/new.txt", "new.txt", "", "new.txt - Quillet"},
        // A backslash is an ordinary character in a name here.
        {"$D/back\\slash", "$D/back\\slash", "back\\slash", "", "back\\slash - Quillet"},
    };
    Write("a.txt", "a.txt");
    Write("my notes.txt", "my notes.txt");
    Write("café.txt", "café.txt");
    const std::string d = dir.string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        main.filePath[0] = main.fileTitle[0] = '\0';
        SendMessageA(main.editBox.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        main.UpdateTitle();
        std::string tail = Replace(c.tail, "$D", d);
        main.OpenFromCommandLine(tail.c_str());
        EXPECT_EQ(main.filePath, Replace(c.path, "$D", d));
        EXPECT_STREQ(main.fileTitle, c.title);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Caption(), c.caption);
        EXPECT_EQ(main.modified, 0);
        EXPECT_TRUE(IsWindow(main.hwnd));
        EXPECT_FALSE(IsWindowVisible(main.hwnd));
    }
    EXPECT_TRUE(seam::MessageBoxCalls().empty());
}

// 259 bytes fit the path with its terminator; a longer name is refused
// whole rather than cut into the name of some other file.
TEST_F(CmdLineTest, ANameLongerThanThePathBufferIsRefused) {
    std::string base = dir.string() + "/";
    std::string fits = base + std::string(259 - base.size(), 'f');
    std::string tooLong = base + std::string(260 - base.size(), 'g');
    ASSERT_EQ(fits.size(), 259u);

    main.OpenFromCommandLine(fits.c_str());
    EXPECT_EQ(main.filePath, fits);
    EXPECT_EQ(seam::MessageBoxCalls().size(), 0u);

    main.filePath[0] = main.fileTitle[0] = '\0';
    seam::ScriptMessageBox(IDOK);
    main.OpenFromCommandLine(tooLong.c_str());
    EXPECT_STREQ(main.filePath, "");
    EXPECT_STREQ(main.fileTitle, "");
    EXPECT_EQ(Caption(), "Untitled - Quillet");
    auto calls = seam::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Can't open file!");
    EXPECT_EQ(calls[0].caption, "Quillet");
}

// A file that exists but does not load leaves no name behind, so a Save
// cannot replace a file that was never read.
TEST_F(CmdLineTest, AFileThatDoesNotLoadLeavesTheDocumentUntitled) {
    std::string big(65529, 'x');
    Write("big.txt", big);
    seam::ScriptMessageBox(IDOK);
    std::string tail = (dir / "big.txt").string();
    main.OpenFromCommandLine(tail.c_str());
    auto calls = seam::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "File too long!");
    EXPECT_STREQ(main.filePath, "");
    EXPECT_STREQ(main.fileTitle, "");
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Caption(), "Untitled - Quillet");
}

// A folder's name, a name too long to keep: neither may stay as the name
// a later Save would write to.
TEST_F(CmdLineTest, AFolderGivenAsTheNameLeavesTheDocumentUntitled) {
    seam::ScriptMessageBox(IDOK);
    std::string tail = dir.string() + "/";
    main.OpenFromCommandLine(tail.c_str());
    auto calls = seam::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Can't open file!");
    EXPECT_STREQ(main.filePath, "");
    EXPECT_STREQ(main.fileTitle, "");
    EXPECT_EQ(Caption(), "Untitled - Quillet");
}

// Print mode loads the file, prints it through the Print dialog while the
// window is still hidden, and destroys the window without showing it.
TEST_F(CmdLineTest, PrintModePrintsTheFileAndDestroysTheHiddenWindow) {
    struct Case {
        const char* tail;
        bool confirm;
        const char* printed;  // the first line on the page; null: no job
        const char* job;
    };
    const Case cases[] = {
        {"/p $D/a.txt", true, "first line", "a.txt"},
        {"/P\t$D/a.txt", true, "first line", "a.txt"},
        {"  /p\"$D/my notes.txt\"", true, "notes", "my notes.txt"},
        {"/p $D/a.txt", false, nullptr, ""},
        {"/p", true, "", "Untitled"},
    };
    Write("a.txt", "first line\r\nsecond line\r\n");
    Write("my notes.txt", "notes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        // A fresh main window each time: print mode ends the one it has.
        cCmdMain w;
        ASSERT_TRUE(w.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 600, 400));
        seam::ClearScripts();
        if (c.confirm) seam::ScriptPrintDialog({});
        else seam::ScriptPrintDialogCancel();
        HWND window = w.hwnd;
        std::string tail = Replace(c.tail, "$D", dir.string());
        w.OpenFromCommandLine(tail.c_str());
        w.DropText();
        EXPECT_EQ(w.hwnd, nullptr);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(seam::PrintingDialogCalls().size(), 1u);
        auto jobs = seam::PrintJobs();
        if (!c.printed) {
            EXPECT_TRUE(jobs.empty());
            continue;
        }
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].name, c.job);
        EXPECT_EQ(jobs[0].state, seam::PrintJob::State::Ended);
        ASSERT_EQ(jobs[0].pages.size(), 1u);
        if (*c.printed) {
            ASSERT_FALSE(jobs[0].pages[0].texts.empty());
            EXPECT_EQ(jobs[0].pages[0].texts[0].text, c.printed);
        }
    }
}

TEST(CmdLineInfo, HelpAndVersionAnswerOnlyWhenTheyAreTheWholeTail) {
    struct Case {
        const char* tail;
        bool answered;
        const char* starts;  // what standard output begins with
    };
    const Case cases[] = {
        {"--help", true, "Usage: quillet [FILE]\n"},
        {"--version", true, "Quillet 1.0\n"},
        {"./--help", false, ""},
        {"--help x", false, ""},
        {" --help", false, ""},
        {"notes.txt", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        testing::internal::CaptureStdout();
        bool answered = AnswerInfoRequest(c.tail);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(answered, c.answered);
        EXPECT_EQ(out.rfind(c.starts, 0), 0u) << out;
        if (!c.answered) {
            EXPECT_EQ(out, "");
        }
    }
}

}  // namespace
