// GetOpenFileNameA and GetSaveFileNameA: the scripted answers, and the real
// chooser on Qt's offscreen platform. The real chooser runs in the call's own
// modal loop, so the test drives it from a thread timer: each tick looks for
// the visible QFileDialog and, once there, acts on it once; a chooser that
// never shows or never ends is given up with a quit after a few seconds.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QWindow>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "recorder.h"
#include "user/wm.h"

namespace {

// The literal is a list of label and pattern pairs split by NULs. The written last NUL and the
// literal's own terminator form the double NUL that ends the list, so keep both. Filter indexes
// count pairs from 1: 1 is the text filter, 2 is "*.*".
constexpr char kFilter[] = "Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";

// The starting words are markers: a call that must leave the buffers alone is checked by finding
// "start" and "before" still there.
struct Buffers {
    char file[260] = "start";
    char title[260] = "before";
};

// The returned record points into b, so b has to outlive each use of it. Fields not set here are
// zero: no owner, no flags, no title, no initial folder and no default extension.
OPENFILENAMEA Record(Buffers& b, DWORD maxFile = sizeof(Buffers::file), DWORD maxTitle = sizeof(Buffers::title)) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = b.file;
    ofn.nMaxFile = maxFile;
    ofn.lpstrFileTitle = b.title;
    ofn.nMaxFileTitle = maxTitle;
    return ofn;
}

using FileDialogs = rec::Fixture;

// ---------------------------------------------------------------- scripted answers

TEST_F(FileDialogs, ScriptedAnswersFollowTheBufferRules) {
    // Chooses which kind of answer is queued before the call; Fail queues CDERR_DIALOGFAILURE.
    enum Answer { Ok, Cancel, Fail };
    const std::string longPath = "/" + std::string(258, 'a');  // 259 bytes and the terminator: fits 260
    struct Case {
        const char* what;
        Answer answer;
        std::string path;
        DWORD maxFile, maxTitle;
        BOOL result;
        DWORD error;
        std::string file, title;
        WORD fileOffset, extensionOffset;
    };
    // what                  answer  path                 nMaxFile nMaxTitle result error                 file                 title               offsets
    const std::vector<Case> cases = {
        {"ok",                Ok,     "/home/u/notes.txt", 260, 64,  TRUE,  0,                    "/home/u/notes.txt", "notes.txt",        8, 14},
        {"ok without a dot",  Ok,     "/tmp/README",       260, 64,  TRUE,  0,                    "/tmp/README",       "README",           5, 11},
        {"path just fits",    Ok,     longPath,            260, 260, TRUE,  0,                    longPath,            longPath.substr(1), 1, 259},
        {"path one too long", Ok,     "/home/u/notes.txt", 17,  64,  FALSE, FNERR_BUFFERTOOSMALL, "start",             "before",           0, 0},
        {"title too long",    Ok,     "/home/u/notes.txt", 260, 9,   FALSE, FNERR_BUFFERTOOSMALL, "start",             "before",           0, 0},
        {"cancel",            Cancel, "",                  260, 64,  FALSE, 0,                    "start",             "before",           0, 0},
        {"failure",           Fail,   "",                  260, 64,  FALSE, CDERR_DIALOGFAILURE,  "start",             "before",           0, 0},
    };
    // The two size cases miss by one byte: "/home/u/notes.txt" is 17 characters and needs 18 with
    // its terminator, and "notes.txt" is 9 and needs 10. In both, the path and the title stay as
    // they were, so a title that does not fit also holds back a path that would.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Buffers b;
        // The limits are just what the record claims. Both arrays are really 260 bytes, so the
        // small limits test the check and not the memory behind it.
        OPENFILENAMEA ofn = Record(b, c.maxFile, c.maxTitle);
        if (c.answer == Ok) seam::ScriptFileDialog(c.path);
        if (c.answer == Cancel) seam::ScriptFileDialogCancel();
        if (c.answer == Fail) seam::ScriptFileDialogFailure(CDERR_DIALOGFAILURE);
        EXPECT_EQ(GetSaveFileNameA(&ofn), c.result);
        // A cancel and a failure both return FALSE; the extended error tells them apart, 0 for the
        // cancel.
        EXPECT_EQ(CommDlgExtendedError(), c.error);
        EXPECT_EQ(std::string(b.file), c.file);
        EXPECT_EQ(std::string(b.title), c.title);
        // Offsets count from the start of the path. In "/home/u/notes.txt" the folder part takes 8
        // characters, so the name starts at 8 and "txt" at 8 + 6 = 14. Without a dot the extension
        // offset is that of the terminator: "/tmp/README" gives 5 and 11. On a cancel or a failure
        // both stay 0.
        EXPECT_EQ(ofn.nFileOffset, c.fileOffset);
        EXPECT_EQ(ofn.nFileExtension, c.extensionOffset);
    }
}

TEST_F(FileDialogs, CallsAreRecordedAsTheyStarted) {
    HWND owner = rec::Top();
    Buffers b;
    std::strcpy(b.file, "/docs/old.txt");
    OPENFILENAMEA ofn = Record(b);
    ofn.hwndOwner = owner;
    ofn.nFilterIndex = 2;
    ofn.lpstrTitle = "Pick one";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    ofn.lpstrDefExt = "txt";
    // Two answers are queued up front and used in order: the path by the open call, the cancel by
    // the save call.
    seam::ScriptFileDialog("/docs/new.txt");
    seam::ScriptFileDialogCancel();
    EXPECT_TRUE(GetOpenFileNameA(&ofn));
    // The same record is changed and used again, so the first recorded call must have kept its own
    // flags, title and extension for the checks below to hold.
    ofn.Flags = OFN_OVERWRITEPROMPT;
    ofn.lpstrTitle = nullptr;
    ofn.lpstrDefExt = nullptr;
    EXPECT_FALSE(GetSaveFileNameA(&ofn));

    std::vector<seam::FileDialogCall> calls = seam::FileDialogCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The recorded filter is the double-NUL list cut into its strings, labels and patterns
    // alternating, without an empty string at the end.
    const std::vector<std::string> filter = {"Text files (*.txt)", "*.txt", "All files (*.*)", "*.*"};
    EXPECT_EQ(calls[0].dialog, seam::FileDialog::Open);
    EXPECT_EQ(calls[0].title, "Pick one");
    EXPECT_EQ(calls[0].flags, static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY));
    EXPECT_EQ(calls[0].filter, filter);
    EXPECT_EQ(calls[0].filterIndex, 2u);
    EXPECT_EQ(calls[0].file, "/docs/old.txt");
    EXPECT_EQ(calls[0].defaultExtension, "txt");
    EXPECT_EQ(calls[1].dialog, seam::FileDialog::Save);
    // A null title, like the null extension below, is recorded as an empty string.
    EXPECT_EQ(calls[1].title, "");
    EXPECT_EQ(calls[1].file, "/docs/new.txt");  // what the first answer wrote
    EXPECT_EQ(calls[1].defaultExtension, "");
}

TEST_F(FileDialogs, AWrongRecordSizeFailsBeforeAnythingIsAsked) {
    Buffers b;
    OPENFILENAMEA ofn = Record(b);
    seam::ScriptFileDialog("/tmp/a.txt");
    // Zero, four bytes short and four bytes long: a size that is too large is refused just like
    // one that is too small.
    for (DWORD size : {DWORD{0}, DWORD{sizeof(OPENFILENAMEA) - 4}, DWORD{sizeof(OPENFILENAMEA) + 4}}) {
        ofn.lStructSize = size;
        EXPECT_FALSE(GetOpenFileNameA(&ofn)) << size;
        EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE)) << size;
    }
    // The refusal comes before the call is recorded and before an answer is taken, so the log is
    // empty and the one queued answer is still unused after three attempts.
    EXPECT_TRUE(seam::FileDialogCalls().empty());
    EXPECT_EQ(seam::UnusedAnswers(), 1);
    EXPECT_STREQ(b.file, "start");
    ofn.lStructSize = sizeof ofn;
    EXPECT_TRUE(GetOpenFileNameA(&ofn));  // the answer was still there
    // A successful call clears the error left by the refused ones.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(b.file, "/tmp/a.txt");
}

// ---------------------------------------------------------------- the real chooser

QFileDialog* VisibleChooser() {
    // Hidden dialogs are passed over, so a null result after a call also shows that the chooser is
    // gone from the screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// What a tick saw and did.
struct Drive {
    // Acts once the chooser is there; true when done with it.
    std::function<bool(QFileDialog&)> act;
    HWND owner = nullptr;
    // Set once act returns true; from then on ticks leave the chooser alone while it closes.
    bool acted = false;
    // Starts as true, the value a modal dialog must not leave, so a run in which no tick saw the
    // chooser cannot pass the check for a disabled owner.
    bool ownerEnabledMeanwhile = true;
    int ticks = 0;
};

// The timer callback has no parameter for user data, so the state of the current run is kept in
// this one shared object. Run replaces it before starting the timer.
Drive& Driving() {
    static Drive drive;
    return drive;
}

void CALLBACK DriveTick(HWND, UINT, UINT_PTR, DWORD) {
    Drive& d = Driving();
    // The count goes on after act is done, so this also catches a chooser that was acted on but
    // does not close. 500 ticks of 10 ms make the five seconds. The quit ends the modal loop,
    // which lets the test fail instead of hang.
    if (++d.ticks > 500) {  // about five seconds: give up
        ADD_FAILURE() << "the chooser did not show or did not end";
        PostQuitMessage(0);
        return;
    }
    QFileDialog* chooser = VisibleChooser();
    if (!chooser || d.acted) return;
    // Read before act, because act may close the chooser or destroy the owner. A retry overwrites
    // it, so the value kept is from the tick in which act finished.
    d.ownerEnabledMeanwhile = IsWindowEnabled(d.owner) != FALSE;
    // When act returns false the chooser is not ready yet, and act runs again on the next tick.
    // Actions must therefore stand being called several times.
    d.acted = d.act(*chooser);
}

// Counts the timer ticks of the other window since Run began, as a sign that the chooser's modal
// loop still serves the rest of the program.
int& OtherTicks() {
    static int ticks = 0;
    return ticks;
}

void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++OtherTicks(); }

class FileDialogChooser : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        owner = rec::Top({100, 100, 500, 400});
        other = rec::Top({520, 100, 800, 300});
        ASSERT_TRUE(owner && other);
        // The owner holds the focus before the dialog opens, which gives the later check that the
        // focus came back its meaning. The pump lets the window events settle first.
        SetFocus(owner);
        seam::PumpUntilIdle();
    }
    void TearDown() override {
        // Takes a quit that is still pending, such as the one a tick posts when it gives up,
        // before the base fixture is torn down.
        seam::TakeQuit();
        rec::Fixture::TearDown();
    }

    // Runs the dialog with the owner, the other window's timer ticking.
    BOOL Run(bool save, OPENFILENAMEA& ofn, std::function<bool(QFileDialog&)> act) {
        // The fields not listed get their defaults, so the tick count and the acted flag start
        // afresh for each run.
        Driving() = Drive{std::move(act), owner};
        OtherTicks() = 0;
        ofn.hwndOwner = owner;
        // A timer without a window gets its id from the system, so the returned id is needed to
        // stop it.
        UINT_PTR drive = SetTimer(nullptr, 0, 10, DriveTick);
        SetTimer(other, 7, 10, CountTick);
        BOOL result = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        // The timer has to stop before Run returns: the stored act usually refers to locals of the
        // test, which are gone soon after.
        KillTimer(nullptr, drive);
        KillTimer(other, 7);
        return result;
    }

    std::string Path(const char* name) const { return QDir(folder.path()).filePath(name).toStdString(); }
    // Creates an empty file, or empties one that exists. The assertion leaves just this helper;
    // the test that called it goes on with the failure noted.
    void Touch(const char* name) const {
        QFile f(QString::fromStdString(Path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // Each test gets its own folder, which Qt deletes along with its contents when the fixture
    // object goes.
    QTemporaryDir folder;
    HWND owner = nullptr, other = nullptr;
};

// Returns false while the name field cannot be found, so the tick tries again. True means that
// accept was called, not that the chooser took the name: it may refuse and stay open.
bool TypeAndAccept(QFileDialog& d, const QString& name) {
    auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
    if (!edit) return false;
    edit->setText(name);
    static_cast<QDialog&>(d).accept();  // QFileDialog's own is protected
    return true;
}

TEST_F(FileDialogChooser, StartsFromTheRecordAndReturnsTheTypedPath) {
    Touch("a.txt");
    Buffers b;
    std::strcpy(b.file, Path("a.txt").c_str());
    OPENFILENAMEA ofn = Record(b);
    ofn.nFilterIndex = 2;
    ofn.lpstrTitle = "Open a note";
    ofn.Flags = OFN_FILEMUSTEXIST;
    QString title, folderShown, nameShown, filterShown;
    // The zero value is AnyFile, so the ExistingFile check below cannot pass by default.
    QFileDialog::FileMode mode{};
    bool otherWindowServed = false;
    BOOL ok = Run(false, ofn, [&](QFileDialog& d) {
        title = d.windowTitle();
        folderShown = d.directory().absolutePath();
        nameShown = d.findChild<QLineEdit*>("fileNameEdit")->text();
        filterShown = d.selectedNameFilter();
        mode = d.fileMode();
        if (OtherTicks() < 3) return false;  // act only once the other window's timer has ticked
        otherWindowServed = true;
        // The file has to exist before its name is accepted, since the record asks for an existing
        // file.
        Touch("b.txt");
        return TypeAndAccept(d, "b.txt");
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(title.toStdString(), "Open a note");
    EXPECT_EQ(folderShown.toStdString(), QDir(folder.path()).absolutePath().toStdString());
    EXPECT_EQ(nameShown.toStdString(), "a.txt");
    // The second filter is selected, and its "*.*" has become "*" on the way to Qt.
    EXPECT_EQ(filterShown.toStdString(), "All files (*)");
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_TRUE(otherWindowServed);
    EXPECT_STREQ(b.file, QDir(folder.path()).absoluteFilePath("b.txt").toStdString().c_str());
    EXPECT_STREQ(b.title, "b.txt");
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    EXPECT_FALSE(Driving().ownerEnabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The chooser took the focus while it was open; after it closes the focus is back where SetUp
    // put it.
    EXPECT_EQ(GetFocus(), owner);
}

TEST_F(FileDialogChooser, SaveOptionsFollowTheFlags) {
    struct Case {
        DWORD flags;
        bool confirms;
    };
    for (Case c : {Case{0, false}, Case{OFN_OVERWRITEPROMPT, true}}) {
        Buffers b;
        // With no starting name in the buffer, the folder comes from lpstrInitialDir.
        b.file[0] = '\0';
        OPENFILENAMEA ofn = Record(b);
        std::string initial = folder.path().toStdString();
        ofn.lpstrInitialDir = initial.c_str();
        ofn.Flags = c.flags;
        QString title, folderShown;
        // Starts as the opposite of what is expected, so the check fails if the action did not
        // run.
        bool confirms = !c.confirms;
        QFileDialog::AcceptMode accept{};
        EXPECT_FALSE(Run(true, ofn, [&](QFileDialog& d) {
            title = d.windowTitle();
            folderShown = d.directory().absolutePath();
            confirms = !d.testOption(QFileDialog::DontConfirmOverwrite);
            accept = d.acceptMode();
            d.reject();
            return true;
        }));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        // The record has no title, so the save chooser shows this default.
        EXPECT_EQ(title.toStdString(), "Save As");
        EXPECT_EQ(folderShown.toStdString(), QDir(folder.path()).absolutePath().toStdString());
        EXPECT_EQ(accept, QFileDialog::AcceptSave);
        EXPECT_EQ(confirms, c.confirms) << c.flags;
        EXPECT_STREQ(b.file, "");
        EXPECT_STREQ(b.title, "before");
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
}

TEST_F(FileDialogChooser, TheDefaultExtensionIsAddedToANameWithoutOne) {
    struct Case {
        const char* typed;
        const char* written;
    };
    // The default extension goes on "notes" alone; "notes.md" has one of its own and stays as it
    // is.
    for (Case c : {Case{"notes", "notes.txt"}, Case{"notes.md", "notes.md"}}) {
        Buffers b;
        // No file of this name is created. Its path sets the folder against which the typed bare
        // name is resolved.
        std::strcpy(b.file, Path("untitled.txt").c_str());
        OPENFILENAMEA ofn = Record(b);
        ofn.lpstrDefExt = "txt";
        EXPECT_TRUE(Run(true, ofn, [&](QFileDialog& d) { return TypeAndAccept(d, c.typed); })) << c.typed;
        EXPECT_EQ(std::string(b.file), Path(c.written));
        EXPECT_EQ(std::string(b.title), c.written);
    }
}

// Names are bytes: a UTF-8 path starts the chooser where it names, the chosen
// path comes back as UTF-8, and the buffer's limit counts bytes.
TEST_F(FileDialogChooser, NamesBeyondAsciiGoBothWaysAsUtf8) {
    for (const char* name : {"caf\xC3\xA9 \xC3\xBC.txt", "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt"}) {
        Touch(name);
        Buffers b;
        std::strcpy(b.file, Path(name).c_str());
        OPENFILENAMEA ofn = Record(b);
        QString nameShown;
        EXPECT_TRUE(Run(false, ofn, [&](QFileDialog& d) {
            nameShown = d.findChild<QLineEdit*>("fileNameEdit")->text();
            // Types back the name the chooser shows, so one run covers the way from bytes to text
            // and back again.
            return TypeAndAccept(d, nameShown);
        })) << name;
        EXPECT_EQ(nameShown, QString::fromUtf8(name));
        EXPECT_EQ(std::string(b.file), Path(name));
        EXPECT_EQ(std::string(b.title), name);
    }
    // Eight characters that are sixteen bytes do not fit a buffer of twelve.
    Buffers b;
    b.file[0] = '\0';
    std::string initial = folder.path().toStdString();
    // The limit is the folder plus 13 bytes. The full path needs the folder, a slash, 16 bytes of
    // name and a terminator: folder plus 18, too long. Counted in characters it would be folder
    // plus 10 and would fit, so the expected error proves that bytes are counted.
    OPENFILENAMEA ofn = Record(b, 12 + static_cast<DWORD>(initial.size()) + 1);
    ofn.lpstrInitialDir = initial.c_str();
    EXPECT_FALSE(Run(true, ofn, [&](QFileDialog& d) {
        return TypeAndAccept(d, QString::fromUtf8("\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB"));
    }));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

// A name that is not UTF-8 on disk reaches the chooser with U+FFFD in it,
// which names no file we could reach: the chooser says so and stays open.
TEST_F(FileDialogChooser, ANameThatIsNotUtf8IsRefusedWithAMessage) {
    Buffers b;
    b.file[0] = '\0';
    std::string initial = folder.path().toStdString();
    OPENFILENAMEA ofn = Record(b);
    ofn.lpstrInitialDir = initial.c_str();
    bool stayed = false, told = false;
    EXPECT_FALSE(Run(false, ofn, [&](QFileDialog& d) {
        // The result is ignored, as a refusal is expected. accept has to return with the message
        // box still showing, because the loop below looks for it in this same tick.
        TypeAndAccept(d, QString::fromUtf8("caf\xEF\xBF\xBD.txt"));
        stayed = d.isVisible() && d.result() != QDialog::Accepted;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                told = box->text().contains(QString::fromUtf8("caf\xEF\xBF\xBD.txt"));
                box->close();
            }
        // The chooser stayed open, so the test cancels it; the call then reports a plain cancel
        // with no error.
        d.reject();
        return true;
    }));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(told);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(b.file, "");
}

// "*.*" means every file; Qt's "*.*" would leave out names without a dot.
TEST_F(FileDialogChooser, AllFilesListsNamesWithoutADot) {
    Touch("README");
    Touch("a.txt");
    struct Case {
        DWORD filterIndex;
        bool listsReadme;
    };
    // The same folder is shown through both filters: "*.*" lists README and "*.txt" hides it.
    for (Case c : {Case{2, true}, Case{1, false}}) {
        Buffers b;
        b.file[0] = '\0';
        std::string initial = folder.path().toStdString();
        OPENFILENAMEA ofn = Record(b);
        ofn.lpstrInitialDir = initial.c_str();
        ofn.nFilterIndex = c.filterIndex;
        bool sawText = false, sawReadme = false;
        EXPECT_FALSE(Run(false, ofn, [&](QFileDialog& d) {
            auto* list = d.findChild<QListView*>("listView");
            if (!list || !list->model()) return false;
            QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row) {
                QString name = list->model()->index(row, 0, root).data().toString();
                sawText = sawText || name == "a.txt";
                sawReadme = sawReadme || name == "README";
            }
            // "a.txt" passes both filters, so its row shows that the listing has arrived. Without
            // this wait, a README missing from a folder not yet read would look like one that was
            // filtered out.
            if (!sawText) return false;  // the folder is read in the background
            d.reject();
            return true;
        }));
        EXPECT_TRUE(sawText) << c.filterIndex;
        EXPECT_EQ(sawReadme, c.listsReadme) << c.filterIndex;
    }
}

// Open: an existing file as typed, even without an extension; the default
// one only for a name that is not there.
TEST_F(FileDialogChooser, OpenTakesAnExistingNameAsTypedAndExtendsOnlyAMissingOne) {
    Touch("README");
    Touch("notes.cpp");
    struct Case {
        const char* typed;
        const char* written;
    };
    // README exists and is taken as typed. "notes" does not exist, so it becomes "notes.cpp",
    // which does. "missing.cpp" exists in neither form and is still returned, because the record
    // does not set OFN_FILEMUSTEXIST.
    for (Case c : {Case{"README", "README"}, Case{"notes", "notes.cpp"}, Case{"missing", "missing.cpp"}}) {
        Buffers b;
        std::strcpy(b.file, Path("x.txt").c_str());
        OPENFILENAMEA ofn = Record(b);
        ofn.lpstrDefExt = "cpp";
        EXPECT_TRUE(Run(false, ofn, [&](QFileDialog& d) { return TypeAndAccept(d, c.typed); })) << c.typed;
        EXPECT_EQ(std::string(b.file), Path(c.written));
        EXPECT_EQ(std::string(b.title), c.written);
    }
}

// Showing a folder reads no file in it: some files never answer a read, and
// a chooser guessing types from contents would hang on them.
TEST_F(FileDialogChooser, ShowingAFolderOpensNoFileInIt) {
    // The files are written before the watch is set up, so the test's own opens are not counted.
    // Some names have no extension, which is where a guess from contents would be tempting.
    for (const char* name : {"README", "data", "notes.txt", "image.png", "script"}) {
        QFile f(QString::fromStdString(Path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n\x89PNG\r\n\x1a\n some bytes to guess from");
    }
    // Non-blocking, so that the read loop below ends once the queue is empty instead of waiting
    // for more events.
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.path().toLocal8Bit().constData(), IN_OPEN | IN_ACCESS), 0);
    Buffers b;
    b.file[0] = '\0';
    std::string initial = folder.path().toStdString();
    OPENFILENAMEA ofn = Record(b);
    ofn.lpstrInitialDir = initial.c_str();
    // The "*.*" filter is needed for all five names to be listed, three of which have no dot.
    ofn.nFilterIndex = 2;
    int rows = 0, settled = 0;
    EXPECT_FALSE(Run(false, ofn, [&](QFileDialog& d) {
        auto* list = d.findChild<QListView*>("listView");
        if (!list || !list->model()) return false;
        QModelIndex root = list->rootIndex();
        rows = list->model()->rowCount(root);
        // Ask for every icon and type, then give the background reader time.
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < list->model()->columnCount(root); ++column) {
                list->model()->index(row, column, root).data(Qt::DecorationRole);
                list->model()->index(row, column, root).data(Qt::DisplayRole);
            }
        // settled grows only in ticks that see five rows. The action finishes on the 30th such
        // tick, about 300 ms after the listing is complete, having asked for icons again in each
        // of them.
        if (rows < 5 || ++settled < 30) return false;
        d.reject();
        return true;
    }));
    EXPECT_EQ(rows, 5);
    std::vector<std::string> opened;
    // The bytes are read through inotify_event pointers, so the buffer needs that type's
    // alignment.
    alignas(inotify_event) char events[8192];
    // One read can return several events packed together, so the inner loop walks them until the n
    // bytes are used up.
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + n;) {
            auto* e = reinterpret_cast<inotify_event*>(at);
            if (e->len > 0) opened.emplace_back(e->name);  // unnamed: the folder itself
            // The events vary in size: a fixed header and then len bytes of name, padding
            // included. Stepping by the header alone would land inside a name.
            at += sizeof(inotify_event) + e->len;
        }
    close(watch);
    // The streamed text is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(opened.empty()) << "opened " << opened.size() << " times, first " << opened.front();
}

// The desktop activating the disabled owner (its window list, a click on it)
// brings the chooser forward instead.
TEST_F(FileDialogChooser, ActivatingTheDisabledOwnerActivatesTheChooser) {
    Buffers b;
    OPENFILENAMEA ofn = Record(b);
    // One step per tick. Returning false between steps gives the modal loop time to deliver the
    // focus changes that the next step looks at.
    int step = 0;
    QWindow *focusedAway = nullptr, *focusedAfter = nullptr, *chooserWindow = nullptr;
    EXPECT_FALSE(Run(false, ofn, [&](QFileDialog& d) {
        switch (step++) {
        case 0:
            chooserWindow = d.windowHandle();
            SetActiveWindow(other);  // the focus elsewhere first
            return false;
        case 1:
            focusedAway = QGuiApplication::focusWindow();
            seam::QueueActivate(owner);
            return false;
        // One more tick for the queued activation to take effect before the focus is read.
        case 2: return false;
        default:
            focusedAfter = QGuiApplication::focusWindow();
            d.reject();
            return true;
        }
    }));
    // Checked first because a null chooser window would equal a null focus window and let the
    // comparison below pass for nothing.
    ASSERT_TRUE(chooserWindow);
    EXPECT_NE(focusedAway, chooserWindow);
    EXPECT_EQ(focusedAfter, chooserWindow);
    EXPECT_NE(GetActiveWindow(), other);
}

// A dialog of the owner's window: transient for it and modal to it alone,
// so the desktop keeps it over the owner and Qt keeps input from the owner,
// while the program's other windows still run.
TEST_F(FileDialogChooser, StandsOverItsOwnerAndIsModalToItAlone) {
    Buffers b;
    OPENFILENAMEA ofn = Record(b);
    // Looked up before the call, while the owner is certain to exist. The other results start with
    // values the checks reject, so they have to be filled in by the action.
    QWindow *parent = nullptr, *ownerWindow = host::QtWindowOf(wm::Find(owner)->screen);
    Qt::WindowModality modality = Qt::NonModal;
    bool otherBlocked = true, ownerBlocked = false;
    EXPECT_FALSE(Run(false, ofn, [&](QFileDialog& d) {
        if (OtherTicks() == 0) return false;  // the other window's timer runs meanwhile
        parent = d.windowHandle() ? d.windowHandle()->transientParent() : nullptr;
        modality = d.windowModality();
        ownerBlocked = !IsWindowEnabled(owner);
        otherBlocked = !IsWindowEnabled(other);
        d.reject();
        return true;
    }));
    // Without this, a chooser with no parent would match a missing owner window, null against
    // null.
    ASSERT_NE(ownerWindow, nullptr);
    EXPECT_EQ(parent, ownerWindow);
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_TRUE(ownerBlocked);
    EXPECT_FALSE(otherBlocked);
}

// The owner destroyed under it (by a timer, say) ends the chooser as a
// cancel: the call returns instead of waiting on a dialog of no window.
TEST_F(FileDialogChooser, AnOwnerDestroyedUnderItEndsItAsACancel) {
    Buffers b;
    OPENFILENAMEA ofn = Record(b);
    EXPECT_FALSE(Run(false, ofn, [&](QFileDialog&) {
        // The chooser is not closed here. act reports that it is done, and losing the owner alone
        // has to end the call; if it did not, DriveTick would give up and fail the test.
        DestroyWindow(owner);
        return true;
    }));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(b.file, "start");
    EXPECT_EQ(VisibleChooser(), nullptr);
    EXPECT_FALSE(IsWindow(owner));
}

TEST_F(FileDialogChooser, AQuitEndsItAsACancelAndStaysForTheLoopOutside) {
    Buffers b;
    OPENFILENAMEA ofn = Record(b);
    EXPECT_FALSE(Run(false, ofn, [](QFileDialog&) {
        // The code 3 differs from the 0 that DriveTick posts when it gives up, so the last check
        // also shows whose quit it was.
        PostQuitMessage(3);
        return true;
    }));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(b.file, "start");
    EXPECT_EQ(VisibleChooser(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The quit must outlast both the chooser's loop and this pump; its code is taken only
    // afterwards.
    seam::PumpUntilIdle();
    EXPECT_EQ(seam::TakeQuit(), 3);
}

}  // namespace
