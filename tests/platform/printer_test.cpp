// Printer DCs on a real PDF file, the print job's order of calls, and the
// page setup and print records as the dialogs' answers leave them.
#include <gtest/gtest.h>
#include <platform/testing.h>
#include <platform/windows.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDialog>
#include <QRadioButton>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gdi/printer.h"
#include "host/host.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing PDF shows up as a failed
// content check and not as an exception.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test works in a new folder of its own that is removed with its contents afterwards. Tests
// rely on it starting empty: they count its entries to find work files a print job left behind.
class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array, and dir may
        // take the name only after the call.
        char pattern[] = "/tmp/quillet-print-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // Only the output file differs from the default setup, so paper and orientation are the
    // defaults. The caller owns the DC and must end it with DeleteDC.
    HDC PdfDC(const fs::path& file) {
        host::PrinterSetup s;
        s.outputFile = file.string();
        return gdi::CreatePrinterDC(gdi::QtPrintDevice(s));
    }
    fs::path dir;
};

TEST_F(PrinterTest, PdfDCHasThePrintersResolutionAndWritesTheFileAtEndDoc) {
    fs::path file = dir / "out.pdf";
    HDC dc = PdfDC(file);
    ASSERT_NE(dc, nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    EXPECT_GE(dpi, 300);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), dpi);
    // A width above eight inches holds for both A4 (about 8.27 in) and Letter (8.5 in), so the
    // check does not depend on the default paper; at 600 dpi it asks for more than 4800 pixels.
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALWIDTH), 8 * dpi);
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALHEIGHT), GetDeviceCaps(dc, PHYSICALWIDTH));
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0) << "a PDF file prints to the edge";
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, PHYSICALWIDTH));

    // The print calls report failure as zero or a negative code, so failures are tested with <= 0
    // and not against one value.
    EXPECT_LE(StartPage(dc), 0) << "no page before the document";
    // The output name, the third field, stays null: the path comes from the setup the DC was made
    // with.
    DOCINFOA info{sizeof(DOCINFOA), "doc", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &info), 0);
    // The refused second start must leave the first job running, since the page and EndDoc below
    // belong to that job.
    EXPECT_LE(StartDocA(dc, &info), 0) << "one job at a time";
    ASSERT_GT(StartPage(dc), 0);
    // One inch in from the corner, three inches wide and one high: at 600 dpi this is 600,600 to
    // 2400,1200.
    RECT r{dpi, dpi, 4 * dpi, 2 * dpi};
    EXPECT_GT(DrawTextA(dc, "hello", -1, &r, DT_NOPREFIX), 0);
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_FALSE(fs::exists(file)) << "the file appears whole, at the end";
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_LE(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    std::string pdf = ReadAll(file);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "no partial file left";
}

TEST_F(PrinterTest, AnAbandonedJobLeavesTheOldFileAsItWas) {
    fs::path file = dir / "keep.pdf";
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the job starts.
    std::ofstream(file) << "old";
    // The first pass ends the job with AbortDoc. The second calls nothing, so DeleteDC meets a job
    // with its page still open and has to discard it.
    for (bool byAbortDoc : {true, false}) {
        HDC dc = PdfDC(file);
        DOCINFOA info{sizeof(DOCINFOA), "doc", nullptr, nullptr, 0};
        ASSERT_GT(StartDocA(dc, &info), 0);
        ASSERT_GT(StartPage(dc), 0);
        if (byAbortDoc) {
            EXPECT_GT(AbortDoc(dc), 0);
            EXPECT_LE(EndDoc(dc), 0) << "nothing left to end";
        }
        DeleteDC(dc);
        EXPECT_EQ(ReadAll(file), "old") << byAbortDoc;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << byAbortDoc;
    }
}

// The PDF is an ordinary file of the user's: a new one as the umask says, a
// replaced one with the permissions it had.
TEST_F(PrinterTest, ThePdfHasTheFilesUsualPermissions) {
    using P = fs::perms;
    // The umask belongs to the whole process and is fixed here so the mode of a new file is known:
    // 0666 without 022 gives 0644.
    mode_t mask = umask(022);
    fs::path fresh = dir / "new.pdf", replaced = dir / "old.pdf";
    std::ofstream(replaced) << "old";
    // 0660 differs from the 0644 a new file would get, so the last checks can tell kept
    // permissions from fresh ones.
    fs::permissions(replaced, P::owner_read | P::owner_write | P::group_read | P::group_write);
    for (const fs::path& file : {fresh, replaced}) {
        HDC dc = PdfDC(file);
        DOCINFOA info{sizeof(DOCINFOA), "doc", nullptr, nullptr, 0};
        ASSERT_GT(StartDocA(dc, &info), 0);
        ASSERT_GT(StartPage(dc), 0);
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
    }
    umask(mask);
    EXPECT_EQ(fs::status(fresh).permissions(), P::owner_read | P::owner_write | P::group_read | P::others_read);
    EXPECT_EQ(fs::status(replaced).permissions(), P::owner_read | P::owner_write | P::group_read | P::group_write);
    EXPECT_EQ(ReadAll(replaced).substr(0, 5), "%PDF-");
}

// Another user who may write the folder swaps the part file for a link the
// moment it is made, or later while the pages go out: the file the link
// names is never written, chmodded or put in the PDF's place.
TEST_F(PrinterTest, APartFileSwappedForALinkRedirectsNothing) {
    fs::path victim = dir / "victim.txt", file = dir / "out.pdf";
    // The first pass swaps the file from inside the callback, while StartDocA is still running;
    // the second swaps it after the page has ended, just before EndDoc.
    for (bool atOnce : {true, false}) {
        std::ofstream(victim) << "someone's file";
        fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
        std::string part;
        auto swap = [&](const std::string& made) {
            part = made;
            // Removing the name does not end a descriptor already open on the file. Pages can
            // therefore still be written after the swap, and the change has to be noticed by what
            // the name now refers to.
            fs::remove(part);
            fs::create_symlink(victim, part);
        };
        // The callback is how the test learns the part file's path. It captures locals by
        // reference, so it is unset again right after StartDocA.
        gdi::OnPrintPartMade([&](const std::string& made) {
            if (atOnce) swap(made);
            else part = made;
        });
        HDC dc = PdfDC(file);
        DOCINFOA info{sizeof(DOCINFOA), "doc", nullptr, nullptr, 0};
        int started = StartDocA(dc, &info);
        gdi::OnPrintPartMade(nullptr);
        // With the early swap, StartDocA may refuse or go on; both are accepted, as long as a job
        // that started fails in EndDoc.
        if (started > 0) {
            EXPECT_GT(StartPage(dc), 0);
            EXPECT_GT(EndPage(dc), 0);
            if (!atOnce) swap(part);
            EXPECT_LE(EndDoc(dc), 0) << atOnce << ": the job must fail once its file is not its own";
        }
        DeleteDC(dc);
        EXPECT_EQ(ReadAll(victim), "someone's file") << atOnce;
        EXPECT_EQ(fs::status(victim).permissions(), fs::perms::owner_read | fs::perms::owner_write) << atOnce;
        // symlink_status looks at the name itself. Without it, exists would follow a link and
        // judge its target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << atOnce << ": the link took the PDF's name";
        EXPECT_TRUE(fs::is_symlink(part)) << "the planted link is left to its maker";
        fs::remove(part);
    }
}

TEST_F(PrinterTest, StartDocFailsWhereTheFileCannotBeWritten) {
    // The parent folder does not exist. The DC itself is not checked: the failure is expected from
    // StartDocA.
    HDC dc = PdfDC(dir / "missing" / "out.pdf");
    DOCINFOA info{sizeof(DOCINFOA), "doc", nullptr, nullptr, 0};
    EXPECT_LE(StartDocA(dc, &info), 0);
    DeleteDC(dc);
}

TEST(PrintDialogs, DefaultQueryGivesBlocksPaperAndLocaleMargins) {
    PAGESETUPDLGA psd{};
    psd.lStructSize = sizeof psd;
    psd.Flags = PSD_RETURNDEFAULT;
    ASSERT_TRUE(PageSetupDlgA(&psd));
    EXPECT_NE(psd.hDevMode, nullptr);
    EXPECT_NE(psd.hDevNames, nullptr);
    // Margins and paper are in thousandths of an inch or hundredths of a millimetre, so 1000 is
    // one inch and 2500 is 25 mm. Letter (8500) and A4 (21000) both pass the width check below.
    bool inches = host::LocaleMarginUnit() == host::MarginUnit::Inch;
    EXPECT_EQ(psd.rtMargin.left, inches ? 1000 : 2500);
    EXPECT_GT(psd.ptPaperSize.x, inches ? 8000 : 20000);
    EXPECT_GT(psd.ptPaperSize.y, psd.ptPaperSize.x);
    // The structure still holds the two handles from the first call, and PSD_RETURNDEFAULT
    // requires both to be null on entry.
    EXPECT_FALSE(PageSetupDlgA(&psd)) << "the default query takes no blocks";

    PAGESETUPDLGA wrong = psd;
    wrong.lStructSize = 84;
    EXPECT_FALSE(PageSetupDlgA(&wrong));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST(PrintDialogs, CopiesComeBackToTheCallerUnlessTheDeviceMakesThem) {
    struct Case {
        DWORD flags;
        bool selection;
        DWORD expectFlags;
        WORD expectCopies;
    };
    // The answer is 3 collated copies each time. In the first row the caller gets the count and
    // PD_COLLATE and has to repeat the pages itself. PD_NOSELECTION keeps PD_SELECTION out
    // although the answer asks for it. In the last row the device makes the copies, so nCopies
    // stays 1 and PD_COLLATE stays clear.
    const Case cases[] = {
        {PD_RETURNDC, true, PD_RETURNDC | PD_SELECTION | PD_COLLATE, 3},
        {PD_RETURNDC | PD_NOSELECTION, true, PD_RETURNDC | PD_NOSELECTION | PD_COLLATE, 3},
        {PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE, false, PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE, 1},
    };
    for (const Case& c : cases) {
        seam::ClearScripts();
        PRINTDLGA pd{};
        pd.lStructSize = sizeof pd;
        pd.Flags = c.flags;
        pd.nCopies = 1;
        seam::PrintAnswer a;
        a.copies = 3;
        a.collate = true;
        a.selection = c.selection;
        seam::ScriptPrintDialog(a);
        ASSERT_TRUE(PrintDlgA(&pd));
        EXPECT_EQ(pd.Flags, c.expectFlags) << c.flags;
        EXPECT_EQ(pd.nCopies, c.expectCopies) << c.flags;
        EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 600);
        EXPECT_TRUE(DeleteDC(pd.hDC));
    }
}

TEST(PrintDialogs, CancelAndFailureReturnZero) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDC;
    seam::ScriptPrintDialogCancel();
    EXPECT_FALSE(PrintDlgA(&pd));
    // Both outcomes return FALSE; an extended error of zero is what marks a cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    seam::ScriptPrintDialogFailure(PDERR_PRINTERNOTFOUND);
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_PRINTERNOTFOUND));
    EXPECT_EQ(pd.hDC, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- the real page-setup dialog

namespace {

// The dialog is recognised by a child with Qt's own object name for the unit box, so this lookup
// and the findChild calls below depend on Qt's names.
QDialog* VisiblePageSetup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->findChild<QComboBox*>("unitCombo"))
            return d;
    return nullptr;
}

// Opens the dialog over a PDF printer with 25 mm margins all round.
QDialog* OpenWithMargins(host::PrintingDialog** handle) {
    host::PageSetupRequest r;
    r.unit = host::MarginUnit::Millimetre;
    r.useMargins = true;
    r.left = r.top = r.right = r.bottom = 25;
    *handle = host::OpenPageSetupDialog(r, nullptr);
    return *handle ? VisiblePageSetup() : nullptr;
}

}  // namespace

// The margins come back in the caller's unit whatever unit the user picked to
// type them in, and the paper and orientation chosen come back too.
TEST(PageSetupDialog, ReturnsTheChoiceInTheCallersUnit) {
    struct Case {
        const char* unitText;  // the start of the unit box's item
        double typed;          // the left margin typed in that unit
        double mm;             // what the caller gets
    };
    // The expected values follow from 25.4 mm to the inch: 1.5 in is 38.1 mm, and 72 points are
    // one inch, 25.4 mm.
    for (Case c : {Case{"Millimeters", 30, 30}, Case{"Inches", 1.5, 38.1}, Case{"Points", 72, 25.4}}) {
        host::PrintingDialog* handle = nullptr;
        QDialog* d = OpenWithMargins(&handle);
        ASSERT_NE(d, nullptr);
        auto* units = d->findChild<QComboBox*>("unitCombo");
        auto* left = d->findChild<QDoubleSpinBox*>("leftMargin");
        auto* landscape = d->findChild<QRadioButton*>("landscape");
        ASSERT_TRUE(units && left && landscape);
        // One page a sheet is all the program lays out: no choice of more.
        auto* perSheet = d->findChild<QWidget*>("pagesPerSheetButtonGroup");
        EXPECT_TRUE(!perSheet || !perSheet->isVisibleTo(d));
        int item = -1;
        for (int i = 0; i < units->count(); ++i)
            if (units->itemText(i).startsWith(c.unitText)) item = i;
        ASSERT_GE(item, 0) << c.unitText;
        units->setCurrentIndex(item);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is sent by
        // hand. The margin is typed after it, so that the number counts in the new unit.
        emit units->activated(item);  // as a user's pick
        left->setValue(c.typed);
        landscape->setChecked(true);
        d->accept();
        ASSERT_TRUE(host::PrintingDialogFinished(handle));
        host::PrintingChoice choice = host::ClosePrintingDialog(handle);
        ASSERT_TRUE(choice.accepted);
        EXPECT_NEAR(choice.left, c.mm, 0.05) << c.unitText;
        // The untouched margin may lose precision in the box: 25 mm is shown as 0.98 in, which is
        // 24.89 mm, hence a wider tolerance than for the typed one.
        EXPECT_NEAR(choice.top, 25, 0.15) << c.unitText;  // as shown, to two decimals
        EXPECT_TRUE(choice.setup.landscape) << c.unitText;
    }
}
