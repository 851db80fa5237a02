// How the host reaches the dialogs: by default the dialog program, started
// when first needed; the tests put Qt's dialogs in their own process instead.
#pragma once

#include <memory>
#include <optional>

#include "host/wire.h"

class QGuiApplication;

namespace host {

class DialogLink {
public:
    virtual ~DialogLink() = default;
    // False when the other side is gone.
    virtual bool Send(const wire::Message& m) = 0;
    // The next message, waiting at most waitMs for it (0: not at all).
    virtual std::optional<wire::Message> Receive(int waitMs) = 0;
    // The other side died, closed, or said something that is no message.
    virtual bool Broken() const = 0;
};

class ScreenWindow;
// Raises the dialog standing over the window; false when there is none.
bool RaiseDialogOver(ScreenWindow* window);

// Null: the dialog program again.
void UseDialogLink(std::unique_ptr<DialogLink> link);
// Ends the dialog program, if it runs.
void CloseDialogLink();

// What makes the application object; the tests' dialogs need widgets.
using ApplicationMaker = QGuiApplication* (*)(int& argc, char** argv);
void SetApplicationMaker(ApplicationMaker make);

}  // namespace host
