// The document's file changed on disk by another program: Save asks before
// going over it, activation offers to reload it or says so once, and the
// editor's own saves, a touch, or a file system whose times say nothing never
// raise the question.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "editor/mainwnd.h"
#include "editor/quiet_main.h"

namespace fs = std::filesystem;

namespace {

constexpr WPARAM kSave = 11844, kSaveAs = 11845, kOpen = 11843;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Another program writes the file in place, as an editor that truncates does.
void WriteInPlace(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Another program writes a new file and renames it over.
void ReplaceByRename(const fs::path& p, const std::string& bytes) {
    fs::path temp = p.string() + ".other";
    WriteInPlace(temp, bytes);
    fs::rename(temp, p);
}

void SetWriteTime(const fs::path& p, time_t seconds, long nanoseconds) {
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// The write time one second on, as a write a moment later leaves it.
void TimeMovesOn(const fs::path& p) {
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    SetWriteTime(p, st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec);
}

// A box up that no test answers fails the test and is closed, rather than
// waiting for ever; one that answers real boxes itself turns this off.
bool realBoxesAnswered = false;

void CALLBACK CloseUnansweredBox(HWND, UINT, UINT_PTR, DWORD) {
    HWND active = GetActiveWindow();
    if (realBoxesAnswered || !active || active == GetAncestor(active, GA_ROOTOWNER)) return;
    ADD_FAILURE() << "a box nobody expected is up";
    DestroyWindow(active);
}

class OnDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        realBoxesAnswered = false;
        guard = SetTimer(nullptr, 0, 5, CloseUnansweredBox);
        hInst = GetModuleHandleA(nullptr);
        seam::ClearScripts();
        char pattern[] = "/tmp/quillet-ondisk-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir / "doc.txt";
        ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 700, 500));
        ShowWindow(main.hwnd, SW_SHOWNORMAL);
        seam::PumpUntilIdle();
    }
    void TearDown() override {
        KillTimer(nullptr, guard);
        main.modified = 0;
        if (IsWindow(main.hwnd)) DestroyWindow(main.hwnd);
        main.DropText();
        seam::Reset();
        seam::ClearScripts();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string Text() {
        int n = GetWindowTextLengthA(main.editBox.hwnd);
        std::string s(static_cast<std::size_t>(n) + 1, '\0');
        GetWindowTextA(main.editBox.hwnd, s.data(), n + 1);
        s.resize(static_cast<std::size_t>(n));
        return s;
    }
    void Open(const fs::path& p) {
        seam::ScriptFileDialog(p.string());
        SendMessageA(main.hwnd, WM_COMMAND, kOpen, 0);
    }
    void OpenWith(const std::string& bytes) {
        WriteInPlace(file, bytes);
        Open(file);
        ASSERT_EQ(Text(), bytes);
    }
    void Type(const char* s) {
        SetFocus(main.editBox.hwnd);
        seam::Type(s);
    }
    void Save() { SendMessageA(main.hwnd, WM_COMMAND, kSave, 0); }
    // The person goes to another program's window and comes back.
    void Activate() {
        seam::QueueActivate(nullptr);
        seam::PumpUntilIdle();
        seam::QueueActivate(main.hwnd);
        seam::PumpUntilIdle();
    }
    std::vector<seam::MessageBoxCall> Boxes() { return seam::MessageBoxCalls(); }

    fs::path dir, file;
    cQuietMain main;
    UINT_PTR guard = 0;
};

struct OtherProgram {
    const char* name;
    std::function<void(const fs::path&)> change;
    bool removes;
};

const OtherProgram kOtherPrograms[] = {
    {"a longer text", [](const fs::path& p) { WriteInPlace(p, "theirs, and longer"); }, false},
    {"as long, a later time",
     [](const fs::path& p) {
         WriteInPlace(p, "THEIRS");
         TimeMovesOn(p);
     },
     false},
    {"renamed over", [](const fs::path& p) { ReplaceByRename(p, "theirs"); }, false},
    {"removed", [](const fs::path& p) { fs::remove(p); }, true},
};

// Save asks first; No writes nothing and keeps the text changed (a close
// then asks again); Yes writes ours, and the next Save asks nothing.
TEST_F(OnDiskTest, SaveAsksBeforeGoingOverAnotherProgramsVersion) {
    for (const OtherProgram& other : kOtherPrograms) {
        SCOPED_TRACE(other.name);
        seam::ClearScripts();
        OpenWith("origin");
        Type("mine ");
        other.change(file);
        std::string theirs = other.removes ? "" : ReadAll(file);

        seam::ScriptMessageBox(IDNO);
        Save();
        auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Quillet");
        EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
        EXPECT_NE(boxes[0].text.find("doc.txt"), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(other.removes ? "removed" : "changed"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(fs::exists(file), !other.removes);
        if (!other.removes) {
            EXPECT_EQ(ReadAll(file), theirs) << "No writes nothing";
        }
        EXPECT_EQ(main.modified, 1);

        // Yes at the save prompt, then No: the close does not go on.
        seam::ScriptMessageBox(IDYES);
        seam::ScriptMessageBox(IDNO);
        EXPECT_EQ(main.QuerySave(), 0);
        EXPECT_EQ(main.modified, 1);

        seam::ScriptMessageBox(IDYES);
        Save();
        EXPECT_EQ(ReadAll(file), "mine origin");
        EXPECT_EQ(main.modified, 0);
        Type("more ");
        std::size_t before = Boxes().size();
        Save();
        EXPECT_EQ(Boxes().size(), before) << "our own save raises nothing";
        EXPECT_EQ(ReadAll(file), "mine more origin");
    }
}

// Our own saves, one after another within the same second too, a touch, the
// same bytes written again or renamed over, never raise it; nor does a file
// system whose times are all one (0, or a time that never moves), where the
// bytes themselves tell.
TEST_F(OnDiskTest, NothingButOtherBytesRaisesIt) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> afterEachWrite;
    };
    const Case cases[] = {
        {"fine times", [](const fs::path&) {}},
        {"no times", [](const fs::path& p) { SetWriteTime(p, 0, 0); }},
        {"a time that never moves", [](const fs::path& p) { SetWriteTime(p, 1000000000, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seam::ClearScripts();
        WriteInPlace(file, "origin");
        c.afterEachWrite(file);
        Open(file);
        for (const char* typed : {"a", "b", "c"}) {
            Type(typed);
            Save();
            c.afterEachWrite(file);
            Activate();
        }
        EXPECT_EQ(ReadAll(file), "abcorigin");
        TimeMovesOn(file);  // a touch
        Activate();
        ReplaceByRename(file, "abcorigin");
        c.afterEachWrite(file);
        Activate();
        Type("d");
        Save();
        EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
        EXPECT_EQ(ReadAll(file), "abcdorigin");
        c.afterEachWrite(file);
        Activate();

        // The same size, other bytes, the time as the file system keeps it: told.
        WriteInPlace(file, "ABCDORIGIN");
        TimeMovesOn(file);
        c.afterEachWrite(file);
        seam::ScriptMessageBox(IDNO);
        Activate();
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].text.find("Reload"), std::string::npos);
        EXPECT_EQ(Text(), "abcdorigin");
    }
}

// Activation: an unchanged text is offered the new version, and Yes loads
// it with the caret kept; a changed one is told once and left to Save; a
// version is told of once, however often the window comes back.
TEST_F(OnDiskTest, ActivationOffersToReloadOrSaysSoOnce) {
    OpenWith("line one\nline two\n");
    SendMessageA(main.editBox.hwnd, EM_SETSEL, 5, 5);
    WriteInPlace(file, "LINE ONE\nline two\nline three\n");
    seam::ScriptMessageBox(IDNO);
    Activate();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Quillet");
    EXPECT_EQ(Boxes()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(Text(), "line one\nline two\n") << "No keeps the text";
    Activate();
    Activate();
    EXPECT_EQ(Boxes().size(), 1u) << "the same version is not asked about again";

    WriteInPlace(file, "LINE ONE\nline two\nline three, later\n");
    seam::ScriptMessageBox(IDYES);
    Activate();
    ASSERT_EQ(Boxes().size(), 2u) << "a newer version is";
    EXPECT_EQ(Text(), "LINE ONE\nline two\nline three, later\n");
    EXPECT_EQ(main.modified, 0);
    DWORD start = 0, end = 0;
    SendMessageA(main.editBox.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(end, 5u) << "the caret where it was";
    Activate();
    Type("x");
    Save();
    EXPECT_EQ(Boxes().size(), 2u) << "the reloaded version is the one Save goes over";

    // A changed text: told once, the choice left to Save.
    Type("y");
    WriteInPlace(file, "theirs");
    seam::ScriptMessageBox(IDOK);
    Activate();
    Activate();
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[2].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    EXPECT_NE(Boxes()[2].text.find("Save"), std::string::npos) << Boxes()[2].text;
    EXPECT_EQ(main.modified, 1);
    EXPECT_EQ(ReadAll(file), "theirs");
    seam::ScriptMessageBox(IDNO);
    Save();
    ASSERT_EQ(Boxes().size(), 4u) << "Save asks";
    EXPECT_EQ(Boxes()[3].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    Activate();
    EXPECT_EQ(Boxes().size(), 4u);

    // Removed: said once.
    fs::remove(file);
    seam::ScriptMessageBox(IDOK);
    Activate();
    Activate();
    ASSERT_EQ(Boxes().size(), 5u);
    EXPECT_NE(Boxes()[4].text.find("removed"), std::string::npos) << Boxes()[4].text;
    EXPECT_FALSE(fs::exists(file));
}

// An unchanged text whose file was removed is nowhere else any more: it
// counts as changed, so a close asks and the recovery copy keeps it.
TEST_F(OnDiskTest, ARemovedFilesTextCountsAsChanged) {
    OpenWith("only here now\n");
    ASSERT_EQ(main.modified, 0);
    fs::remove(file);
    seam::ScriptMessageBox(IDOK);
    Activate();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("Save writes the file again"), std::string::npos) << Boxes()[0].text;
    EXPECT_EQ(main.modified, 1);
}

// Save asks about the version Save would replace: the one told of on
// activation is not told again when Save's box closes and the window comes
// back, and a Save asked about is not followed by the activation's box.
TEST_F(OnDiskTest, BoxesDoNotBringEachOtherBack) {
    OpenWith("origin");
    Type("mine ");
    WriteInPlace(file, "theirs");
    // Real boxes, each answered by Enter once it is up.
    static int shown = 0;
    shown = 0;
    realBoxesAnswered = true;
    UINT_PTR timer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND active = GetActiveWindow();
        if (active && active != GetAncestor(active, GA_ROOTOWNER) && ++shown < 10) seam::QueueKey(VK_RETURN, "\r");
    });
    Save();  // Enter: the default, No
    seam::PumpUntilIdle();
    Activate();
    ASSERT_EQ(Boxes().size(), 1u) << "the activation after the box tells nothing new";
    EXPECT_EQ(Boxes()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(ReadAll(file), "theirs");
    EXPECT_EQ(main.modified, 1);
    // A newer version, told on activation; that box closing tells nothing more.
    WriteInPlace(file, "theirs, later");
    Activate();
    seam::PumpUntilIdle();
    KillTimer(nullptr, timer);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    EXPECT_EQ(shown, 2);
}

// While a modal dialog is up, nothing is asked; Save As to another name asks
// nothing; a document never loaded from a file asks nothing.
TEST_F(OnDiskTest, NoQuestionWithoutADocumentFileOrWhileADialogIsUp) {
    OpenWith("origin");
    WriteInPlace(file, "theirs");
    EnableWindow(main.hwnd, FALSE);
    SendMessageA(main.hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    seam::PumpUntilIdle();
    EnableWindow(main.hwnd, TRUE);
    EXPECT_TRUE(Boxes().empty());

    Type("mine ");
    fs::path other = dir / "other.txt";
    seam::ScriptFileDialog(other.string());
    SendMessageA(main.hwnd, WM_COMMAND, kSaveAs, 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ReadAll(other), "mine origin");
    EXPECT_EQ(ReadAll(file), "theirs");
    Activate();
    EXPECT_TRUE(Boxes().empty()) << "the document's file is other.txt now";

    // Save As to the document's own name is a Save over it.
    WriteInPlace(other, "changed again");
    Type("x");
    seam::ScriptFileDialog(other.string());
    seam::ScriptMessageBox(IDNO);
    SendMessageA(main.hwnd, WM_COMMAND, kSaveAs, 0);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(ReadAll(other), "changed again");
    seam::ClearScripts();

    // New, then a file of that name appears: not the document's.
    main.modified = 0;
    SendMessageA(main.hwnd, WM_COMMAND, 11842, 0);  // New
    WriteInPlace(file, "someone else's");
    Activate();
    EXPECT_TRUE(Boxes().empty());
}

// A name opened that did not exist yet: a file made there meanwhile by
// another program is its version, and Save asks before going over it.
TEST_F(OnDiskTest, AFileThatAppearedUnderTheNewNameIsAsked) {
    Open(file);
    ASSERT_STREQ(main.fileTitle, "doc.txt");
    Type("mine");
    Save();
    EXPECT_TRUE(Boxes().empty()) << "still nothing there: no question";
    fs::remove(file);
    seam::ClearScripts();
    Open(file);  // nothing there again
    Type("again");
    WriteInPlace(file, "theirs");
    seam::ScriptMessageBox(IDNO);
    Save();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(ReadAll(file), "theirs");
}

}  // namespace
