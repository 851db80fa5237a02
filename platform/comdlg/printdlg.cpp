// PageSetupDlgA and PrintDlgA. The printer travels in two global blocks of
// the platform's own layout: hDevMode holds the whole choice (queue or PDF
// file, paper, orientation, resolution), hDevNames the names of driver,
// device and output. Each call reads them into a host::PrinterSetup, shows
// Qt's dialog over the disabled owner (or asks the seam's stand-in), and
// writes the answer back, into the same blocks where it can.
#include "comdlg/printdlg.h"

#include <platform/user.h>

#include <cmath>
#include <cstring>

#include "comdlg/error.h"
#include "gdi/printer.h"
#include "user/wm.h"

namespace comdlg {
namespace {

// Hands out a reference to the one static pointer, so SetPrintingStandIn can assign through it. It
// is null until something is installed, and both run functions test it before calling.
PrintingStandIn& StandIn() {
    static PrintingStandIn standIn = nullptr;
    return standIn;
}

// ---------------------------------------------------------------- the blocks

constexpr char kTag[8] = "QPRN1";
// Only a label for callers that show the device name. ReadPrinterBlocks goes by the driver text
// and never compares this.
constexpr char kPdfDevice[] = "Print to File (PDF)";

// Flat, with fixed arrays and no pointers, so the block means the same wherever its bytes are
// copied. Its size and its tag together mark it as ours: adding or resizing a field makes blocks
// written with the earlier layout unrecognised.
struct DevModeBlock {
    char tag[8];
    char queue[256];
    char outputFile[1024];
    int pageSize;
    int landscape;
    int resolution;
    int color;
    int duplex;
    int copies;
    int collate;
};

// The classic names block: offsets in chars from its start, then the texts.
struct DevNamesHeader {
    WORD driverOffset;
    WORD deviceOffset;
    WORD outputOffset;
    WORD isDefault;
};
// With two-byte WORDs this is 8 + 16 + 256 + 1024 = 1304 bytes. The three text sizes appear again
// as literals in WriteBlocks and ReadPrinterBlocks and have to change together with this sum.
constexpr std::size_t kDevNamesSize = sizeof(DevNamesHeader) + 16 + 256 + 1024;

// Cuts text that is too long and still ends it with a NUL: a 300-byte queue name keeps 255 bytes
// in a 256-byte field. The size must be at least 1, or size - 1 wraps round.
void CopyText(char* to, std::size_t size, const std::string& from) {
    std::size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// A block of the platform's size is rewritten in place; anything else is
// replaced, so handles the caller keeps stay valid.
HGLOBAL Reuse(HGLOBAL block, std::size_t size) {
    if (block && GlobalSize(block) == size) return block;
    return GlobalAlloc(GHND, size);
}

// Gets both blocks before touching either, and stores the handles only at the end. When memory
// runs out the caller's handles and the contents of the old blocks are therefore unchanged.
bool WriteBlocks(HGLOBAL* devMode, HGLOBAL* devNames, const host::PrinterSetup& s, bool isDefault) {
    HGLOBAL mode = Reuse(*devMode, sizeof(DevModeBlock));
    HGLOBAL names = Reuse(*devNames, kDevNamesSize);
    if (!mode || !names) return false;
    auto* m = static_cast<DevModeBlock*>(GlobalLock(mode));
    std::memset(m, 0, sizeof *m);
    std::memcpy(m->tag, kTag, sizeof kTag);
    CopyText(m->queue, sizeof m->queue, s.queue);
    CopyText(m->outputFile, sizeof m->outputFile, s.outputFile);
    m->pageSize = s.pageSize;
    m->landscape = s.landscape;
    m->resolution = s.resolution;
    m->color = s.color;
    m->duplex = s.duplex;
    m->copies = s.copies;
    m->collate = s.collate;
    GlobalUnlock(mode);

    auto* n = static_cast<char*>(GlobalLock(names));
    std::memset(n, 0, kDevNamesSize);
    auto* h = reinterpret_cast<DevNamesHeader*>(n);
    // The offsets come to 8, 24 and 280, each text area starting where the one before it ends.
    h->driverOffset = sizeof(DevNamesHeader);
    h->deviceOffset = h->driverOffset + 16;
    h->outputOffset = h->deviceOffset + 256;
    h->isDefault = isDefault ? 1 : 0;
    // An empty queue means printing to a PDF file. This driver text is what tells the two cases
    // apart when the names block is read back alone.
    CopyText(n + h->driverOffset, 16, s.queue.empty() ? "PDF" : "CUPS");
    CopyText(n + h->deviceOffset, 256, s.queue.empty() ? kPdfDevice : s.queue);
    CopyText(n + h->outputOffset, 1024, s.outputFile);
    GlobalUnlock(names);
    *devMode = mode;
    *devNames = names;
    return true;
}

// Blocks that can be read win over the default printer, so a program that passes back what it got
// earlier starts from its last choice.
host::PrinterSetup StartingPrinter(HGLOBAL devMode, HGLOBAL devNames) {
    host::PrinterSetup s;
    if (ReadPrinterBlocks(devMode, devNames, &s)) return s;
    return host::DefaultPrinter();
}

// ---------------------------------------------------------------- showing

// The dialog over the disabled owner until it has finished; a quit ends it
// as a cancel and stays for the loop outside.
host::PrintingChoice ShowModal(HWND owner, host::PrintingDialog* (*open)(const void*, host::ScreenWindow*),
                               const void* request, bool* opened) {
    // The owner may be a child control; it is the top-level window around it that has to be
    // disabled.
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    wm::Window* w = wm::Find(top);
    host::PrintingDialog* dialog = open(request, w ? w->screen : nullptr);
    *opened = dialog != nullptr;
    // Leaves before the owner is disabled or the focus noted, so nothing needs undoing. The opened
    // flag lets the caller tell this from a cancel, as both give an unaccepted choice.
    if (!dialog) return {};
    // Noted before the owner is disabled, because disabling a window can take the focus from it.
    HWND hadFocus = GetFocus(), hadActive = GetActiveWindow();
    // EnableWindow returns nonzero when the window was already disabled. An owner that something
    // else had disabled is thus not enabled again at the end.
    bool disabledOwner = top && !EnableWindow(top, FALSE);
    wm::ModalLoop([&] { return host::PrintingDialogFinished(dialog); });
    host::PrintingChoice choice = host::ClosePrintingDialog(dialog);
    // Enabled before the focus goes back, since a disabled window cannot take it. The windows may
    // have been destroyed while the loop ran, hence the IsWindow tests.
    if (disabledOwner && IsWindow(top)) EnableWindow(top, TRUE);
    if (IsWindow(hadFocus)) SetFocus(hadFocus);
    else if (IsWindow(hadActive)) SetActiveWindow(hadActive);
    return choice;
}

// Gives ShowModal one function type for both dialogs. The cast is unchecked, so this must be
// paired with a PrintRequest, and OpenPageSetup with a PageSetupRequest.
host::PrintingDialog* OpenPrint(const void* r, host::ScreenWindow* owner) {
    return host::OpenPrintDialog(*static_cast<const host::PrintRequest*>(r), owner);
}
host::PrintingDialog* OpenPageSetup(const void* r, host::ScreenWindow* owner) {
    return host::OpenPageSetupDialog(*static_cast<const host::PageSetupRequest*>(r), owner);
}

// A stand-in's answer in the form the dialog's own would take.
PrintingAnswer FromChoice(const host::PrintingChoice& c, host::MarginUnit unit) {
    PrintingAnswer a;
    // A fresh answer already has the kind Cancel.
    if (!c.accepted) return a;
    a.kind = PrintingAnswer::Kind::Ok;
    a.setup = c.setup;
    a.selection = c.selection;
    a.collate = c.collate;
    a.copies = c.copies;
    // The record counts thousandths of an inch or hundredths of a millimetre: 0.75 inch becomes
    // 750, 12.7 mm becomes 1270. Rounding matters, as 0.29 * 100 falls just under 29 in a double
    // and a plain cast would give 28.
    double scale = unit == host::MarginUnit::Inch ? 1000.0 : 100.0;
    a.margins = RECT{static_cast<LONG>(std::lround(c.left * scale)), static_cast<LONG>(std::lround(c.top * scale)),
                     static_cast<LONG>(std::lround(c.right * scale)), static_cast<LONG>(std::lround(c.bottom * scale))};
    return a;
}

// A complete setup replaces everything. A queue alone changes the printer and its output file but
// keeps paper, orientation and the rest from the start; with neither, the starting printer stands.
host::PrinterSetup Chosen(const host::PrinterSetup& start, const PrintingAnswer& a) {
    if (a.setup) return *a.setup;
    host::PrinterSetup chosen = start;
    if (a.queue) {
        chosen.queue = *a.queue;
        chosen.outputFile = a.outputFile;
    }
    return chosen;
}

// ---------------------------------------------------------------- page setup

host::MarginUnit UnitOf(DWORD flags) {
    // Millimetres win if both flags are set; with neither, the locale decides.
    if (flags & PSD_INHUNDREDTHSOFMILLIMETERS) return host::MarginUnit::Millimetre;
    if (flags & PSD_INTHOUSANDTHSOFINCHES) return host::MarginUnit::Inch;
    return host::LocaleMarginUnit();
}

// Paper size and smallest margins in the record's unit.
void WritePage(PAGESETUPDLGA& psd, const host::PrinterSetup& s, host::MarginUnit unit) {
    host::PageFacts f = host::PageOf(s, unit);
    double scale = unit == host::MarginUnit::Inch ? 1000.0 : 100.0;
    auto v = [scale](double x) { return static_cast<LONG>(std::lround(x * scale)); };
    psd.ptPaperSize = POINT{v(f.paperWidth), v(f.paperHeight)};
    psd.rtMinMargin = RECT{v(f.minLeft), v(f.minTop), v(f.minRight), v(f.minBottom)};
}

BOOL ReturnDefault(PAGESETUPDLGA& psd) {
    // PSD_RETURNDEFAULT requires both handles to be null on entry, as the blocks are to be created
    // here.
    if (psd.hDevMode || psd.hDevNames) {
        LastError() = CDERR_INITIALIZATION;
        return FALSE;
    }
    host::PrinterSetup s = host::DefaultPrinter();
    host::MarginUnit unit = UnitOf(psd.Flags);
    if (!WriteBlocks(&psd.hDevMode, &psd.hDevNames, s, true)) {
        LastError() = CDERR_MEMALLOCFAILURE;
        return FALSE;
    }
    WritePage(psd, s, unit);
    // An inch where the desktop measures in inches, else 25 mm.
    LONG margin = unit == host::MarginUnit::Inch ? 1000 : 2500;
    psd.rtMargin = RECT{margin, margin, margin, margin};
    return TRUE;
}

BOOL RunPageSetup(PAGESETUPDLGA* psd) {
    // Cleared first, so that FALSE with a zero error afterwards means the user cancelled.
    LastError() = 0;
    if (!psd || psd->lStructSize != sizeof(PAGESETUPDLGA)) {
        LastError() = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (psd->hwndOwner && !IsWindow(psd->hwndOwner)) {
        LastError() = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    if (psd->Flags & PSD_RETURNDEFAULT) return ReturnDefault(*psd);

    host::PrinterSetup start = StartingPrinter(psd->hDevMode, psd->hDevNames);
    host::MarginUnit unit = UnitOf(psd->Flags);
    std::optional<PrintingAnswer> answer;
    if (StandIn()) answer = StandIn()(PrintingDialogKind::PageSetup, psd, start);
    if (!answer) {
        host::PageSetupRequest r;
        r.setup = start;
        r.unit = unit;
        r.useMargins = (psd->Flags & PSD_MARGINS) != 0;
        double scale = unit == host::MarginUnit::Inch ? 1000.0 : 100.0;
        r.left = psd->rtMargin.left / scale;
        r.top = psd->rtMargin.top / scale;
        r.right = psd->rtMargin.right / scale;
        r.bottom = psd->rtMargin.bottom / scale;
        bool opened = false;
        host::PrintingChoice c = ShowModal(psd->hwndOwner, OpenPageSetup, &r, &opened);
        if (!opened) answer = PrintingAnswer::Failed(CDERR_INITIALIZATION);
        else answer = FromChoice(c, unit);
    }
    if (answer->kind != PrintingAnswer::Kind::Ok) {
        LastError() = answer->kind == PrintingAnswer::Kind::Failure ? answer->error : 0;
        return FALSE;
    }
    host::PrinterSetup chosen = Chosen(start, *answer);
    if (!WriteBlocks(&psd->hDevMode, &psd->hDevNames, chosen, false)) {
        LastError() = CDERR_MEMALLOCFAILURE;
        return FALSE;
    }
    // Worked out from the chosen setup, as another paper or printer can change both the size and
    // the smallest margins.
    WritePage(*psd, chosen, unit);
    if (answer->margins) psd->rtMargin = *answer->margins;
    return TRUE;
}

// ---------------------------------------------------------------- print

constexpr DWORD kChoiceFlags = PD_SELECTION | PD_PAGENUMS | PD_COLLATE;

// Everything that can fail comes before the first change to the flags, the copy count and hDC, so
// a call that returns FALSE leaves the record as it came.
BOOL RunPrint(PRINTDLGA* pd) {
    LastError() = 0;
    if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
        LastError() = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (pd->hwndOwner && !IsWindow(pd->hwndOwner)) {
        LastError() = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    host::PrinterSetup start = StartingPrinter(pd->hDevMode, pd->hDevNames);
    std::optional<PrintingAnswer> answer;
    if (StandIn()) answer = StandIn()(PrintingDialogKind::Print, pd, start);
    if (!answer) {
        host::PrintRequest r;
        r.setup = start;
        r.offerSelection = !(pd->Flags & PD_NOSELECTION);
        r.offerPageRange = !(pd->Flags & PD_NOPAGENUMS);
        r.selection = (pd->Flags & PD_SELECTION) != 0;
        r.collate = (pd->Flags & PD_COLLATE) != 0;
        r.copies = pd->nCopies > 0 ? pd->nCopies : 1;
        bool opened = false;
        host::PrintingChoice c = ShowModal(pd->hwndOwner, OpenPrint, &r, &opened);
        if (!opened) answer = PrintingAnswer::Failed(CDERR_INITIALIZATION);
        else answer = FromChoice(c, host::MarginUnit::Millimetre);
    }
    if (answer->kind != PrintingAnswer::Kind::Ok) {
        LastError() = answer->kind == PrintingAnswer::Kind::Failure ? answer->error : 0;
        return FALSE;
    }

    host::PrinterSetup chosen = Chosen(start, *answer);
    int copies = std::max(1, answer->copies);
    bool collate = answer->collate;
    // The device makes the copies only when asked to; else the program does.
    bool deviceCopies = (pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) != 0;
    // Keeps copies from being multiplied twice. For three collated copies with the flag, the block
    // says 3 and collate while the record gets nCopies 1 without PD_COLLATE; without the flag, the
    // block says 1 and the record gets 3 with PD_COLLATE.
    chosen.copies = deviceCopies ? copies : 1;
    chosen.collate = deviceCopies && collate;

    HDC dc = nullptr;
    if (pd->Flags & PD_RETURNDC) {
        dc = answer->dc;
        if (!dc && !host::PrinterExists(chosen)) {
            LastError() = PDERR_PRINTERNOTFOUND;
            return FALSE;
        }
        if (!dc) dc = gdi::CreatePrinterDC(gdi::QtPrintDevice(chosen));
        if (!dc) {
            LastError() = PDERR_CREATEICFAILURE;
            return FALSE;
        }
    }
    if (!WriteBlocks(&pd->hDevMode, &pd->hDevNames, chosen, false)) {
        // The record has not received the DC yet, so the caller could not delete it.
        if (dc) DeleteDC(dc);
        LastError() = CDERR_MEMALLOCFAILURE;
        return FALSE;
    }
    // The caller's starting choices go first, or an option the user switched off would still be
    // set on return.
    pd->Flags &= ~kChoiceFlags;
    if (answer->selection && !(pd->Flags & PD_NOSELECTION)) pd->Flags |= PD_SELECTION;
    if (collate && !deviceCopies) pd->Flags |= PD_COLLATE;
    // nCopies is a WORD: without the cap 70000 would wrap to 4464.
    pd->nCopies = static_cast<WORD>(deviceCopies ? 1 : std::min(copies, 0xFFFF));
    if (pd->Flags & PD_RETURNDC) pd->hDC = dc;
    return TRUE;
}

}  // namespace

void SetPrintingStandIn(PrintingStandIn standIn) { StandIn() = standIn; }

// Tries hDevMode first, as it holds the whole choice, and falls back to the names. When it returns
// false, *s is untouched.
bool ReadPrinterBlocks(HGLOBAL devMode, HGLOBAL devNames, host::PrinterSetup* s) {
    // The size is checked before the tag, so the struct is read only from a block large enough to
    // hold it.
    if (devMode && GlobalSize(devMode) == sizeof(DevModeBlock)) {
        auto* m = static_cast<const DevModeBlock*>(GlobalLock(devMode));
        bool ours = m && std::memcmp(m->tag, kTag, sizeof kTag) == 0;
        if (ours) {
            // strnlen stops at the end of the field even if the text has no NUL.
            s->queue = std::string(m->queue, strnlen(m->queue, sizeof m->queue));
            s->outputFile = std::string(m->outputFile, strnlen(m->outputFile, sizeof m->outputFile));
            s->pageSize = m->pageSize;
            s->landscape = m->landscape != 0;
            s->resolution = m->resolution;
            s->color = m->color != 0;
            s->duplex = m->duplex;
            s->copies = m->copies;
            s->collate = m->collate != 0;
        }
        GlobalUnlock(devMode);
        if (ours) return true;
    }
    // Names alone: the printer with its own defaults.
    if (devNames && GlobalSize(devNames) == kDevNamesSize) {
        auto* n = static_cast<const char*>(GlobalLock(devNames));
        auto* h = reinterpret_cast<const DevNamesHeader*>(n);
        std::string driver(n + h->driverOffset, strnlen(n + h->driverOffset, 16));
        std::string device(n + h->deviceOffset, strnlen(n + h->deviceOffset, 256));
        std::string output(n + h->outputOffset, strnlen(n + h->outputOffset, 1024));
        // The three strings are copies by now, so they outlive the lock.
        GlobalUnlock(devNames);
        *s = host::PrinterSetup{};
        if (driver == "CUPS") s->queue = device;
        else s->outputFile = output;
        return true;
    }
    return false;
}

}  // namespace comdlg

// A null record is allowed here: the run function answers FALSE with CDERR_STRUCTSIZE.
BOOL PageSetupDlgA(LPPAGESETUPDLGA psd) { return comdlg::RunPageSetup(psd); }
BOOL PrintDlgA(LPPRINTDLGA pd) { return comdlg::RunPrint(pd); }
