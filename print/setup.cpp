// The printer choice and the page margins, kept for the life of the main
// window: the page setup and print records and the two printer blocks that
// carry the chosen printer from one dialog to the other. Nothing asks the
// printer system anything until the first Page Setup or Print.
#include <cstring>

#include "editor/mainwnd.h"

namespace {
// A default left margin above this is in hundredths of a millimetre.
constexpr LONG kMaxInchMargin = 1500;
}  // namespace

void cMainWnd::InitPageSetup() {
    std::memset(&pageSetup, 0, sizeof pageSetup);
    pageSetup.lStructSize = sizeof pageSetup;
    pageSetup.hwndOwner = hwnd;
    pageSetup.Flags = PSD_RETURNDEFAULT;
    PageSetupDlgA(&pageSetup);
    if (pageSetup.rtMargin.left <= kMaxInchMargin) pageSetup.Flags = PSD_INTHOUSANDTHSOFINCHES | PSD_MARGINS;
    else pageSetup.Flags = PSD_INHUNDREDTHSOFMILLIMETERS | PSD_MARGINS;
    hDevMode = pageSetup.hDevMode;
    hDevNames = pageSetup.hDevNames;
}

void cMainWnd::InitPrintDlg() {
    std::memset(&printDlg, 0, sizeof printDlg);
    printDlg.lStructSize = sizeof printDlg;
    printDlg.hwndOwner = hwnd;
    printDlg.hDevMode = hDevMode;
    printDlg.hDevNames = hDevNames;
    printDlg.Flags = PD_RETURNDC | PD_NOPAGENUMS;
    printDlg.nFromPage = 0xFFFF;
    printDlg.nToPage = 0xFFFF;
    printDlg.nMinPage = 0;
    printDlg.nMaxPage = 0xFFFF;
    printDlg.nCopies = 1;
}

void cMainWnd::EnsurePrintSetup() {
    if (printSetupReady) return;
    InitPageSetup();
    InitPrintDlg();
    printSetupReady = 1;
}

void cMainWnd::DoPageSetup() {
    EnsurePrintSetup();
    pageSetup.hDevMode = hDevMode;
    pageSetup.hDevNames = hDevNames;
    PageSetupDlgA(&pageSetup);
    hDevMode = pageSetup.hDevMode;
    hDevNames = pageSetup.hDevNames;
}

// Also the command line's way to print, before the window is shown.
void cMainWnd::DoPrint() {
    EnsurePrintSetup();
    printDlg.hDevMode = hDevMode;
    printDlg.hDevNames = hDevNames;
    if (!PrintDlgA(&printDlg)) return;
    hDevMode = printDlg.hDevMode;
    hDevNames = printDlg.hDevNames;
    PrintText(printDlg);
    DropText();  // printing a selection cut the cached text short
    DeleteDC(printDlg.hDC);
    printDlg.hDC = nullptr;
}
