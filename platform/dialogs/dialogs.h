// The dialog program's pieces: Qt's file chooser and its print and page
// setup dialogs, made from a request and read back into an answer, and the
// printer queries that need Qt's printing. Texts here are UTF-8.
#pragma once

#include <functional>
#include <memory>

#include "host/dialog_messages.h"

class QDialog;
class QPrinter;

namespace dialogs {

// An open dialog: the printer it edits, if any, lives as long as it does.
struct Open {
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QDialog> dialog;
    std::function<wire::Message()> answer;  // read once the dialog has finished
    std::function<void()> afterShow;        // what needs the shown dialog's widgets
    ~Open();
};

std::unique_ptr<Open> OpenChooser(const host::FileChooserRequest& request);
std::unique_ptr<Open> OpenPrint(const host::PrintRequest& request);
std::unique_ptr<Open> OpenPageSetup(const host::PageSetupRequest& request);

host::PrinterSetup DefaultPrinter();
bool PrinterExists(const host::PrinterSetup& setup);
host::PageFacts PageOf(const host::PrinterSetup& setup, host::MarginUnit unit);
dialogmsg::PageLayout LayoutOf(const host::PrinterSetup& setup);

// Serves the program's messages; answers go to `reply`. One dialog at a time.
class Server {
public:
    explicit Server(std::function<void(const wire::Message&)> reply);
    ~Server();
    // False for a message that is no request: the peer is broken.
    bool Handle(const wire::Message& m);

private:
    void Show(std::unique_ptr<Open> open, const dialogmsg::Owner& owner);
    std::function<void(const wire::Message&)> reply_;
    std::unique_ptr<Open> open_;
    std::unique_ptr<Open> finished_;  // freed by the next request, outside its own signal
};

}  // namespace dialogs
