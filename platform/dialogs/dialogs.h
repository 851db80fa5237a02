// Qt's file chooser and its print and page setup dialogs, made from a
// request and read back into an answer. host/dialogs.cpp shows them over
// their owner and runs them; nothing here shows a dialog.
#pragma once

#include <functional>
#include <memory>

#include "host/host.h"

class QDialog;
class QPrinter;

namespace dialogs {

// A dialog made and not yet shown; the printer it edits, if any, lives as
// long as it does.
struct Made {
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QDialog> dialog;
    std::function<void()> afterShow;  // what needs the shown dialog's widgets
    Made();
    ~Made();
};

struct MadeChooser : Made {
    std::function<host::FileChoice()> answer;  // read once the dialog has finished
};
struct MadePrinting : Made {
    std::function<host::PrintingChoice()> answer;
};

std::unique_ptr<MadeChooser> MakeChooser(const host::FileChooserRequest& request);
std::unique_ptr<MadePrinting> MakePrint(const host::PrintRequest& request);
std::unique_ptr<MadePrinting> MakePageSetup(const host::PageSetupRequest& request);

}  // namespace dialogs
