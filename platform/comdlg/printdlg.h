// The testing seam's way into PageSetupDlgA and PrintDlgA: a stand-in asked
// before a dialog is shown, and the printer blocks read back. Only the seam
// installs a stand-in; the program never does.
#pragma once

#include <platform/comdlg.h>

#include <optional>
#include <string>

#include "host/host.h"

namespace comdlg {

enum class PrintingDialogKind { PageSetup, Print };

struct PrintingAnswer {
    enum class Kind { Ok, Cancel, Failure };
    Kind kind = Kind::Cancel;
    DWORD error = 0;                   // Failure: what CommDlgExtendedError then says
    std::optional<std::string> queue;  // Ok: the printer chosen ("" a PDF file); unset: as it was
    std::string outputFile;            // with a PDF file
    std::optional<host::PrinterSetup> setup;  // the whole choice, as the real dialog leaves it
    // Print: the choices made.
    bool selection = false;
    bool collate = false;
    int copies = 1;
    HDC dc = nullptr;                  // the DC to return with PD_RETURNDC; null: a real one
    // Page setup: the margins chosen, in the record's unit; unset: as they were.
    std::optional<RECT> margins;

    static PrintingAnswer Failed(DWORD code) {
        PrintingAnswer a;
        a.kind = Kind::Failure;
        a.error = code;
        return a;
    }
};

// Sees every valid call that would show a dialog, with the printer it starts from.
using PrintingStandIn = std::optional<PrintingAnswer> (*)(PrintingDialogKind kind, const void* record,
                                                          const host::PrinterSetup& printer);
void SetPrintingStandIn(PrintingStandIn standIn);

// The printer the two blocks name; false when they name none.
bool ReadPrinterBlocks(HGLOBAL devMode, HGLOBAL devNames, host::PrinterSetup* setup);

}  // namespace comdlg
