// The file chooser and the print dialogs, shown by the program itself: each
// is a dialog of its owner's window, transient for it, modal to it and
// placed over it, so the desktop keeps it above the owner on X11 and on
// Wayland alike. The caller runs its own modal loop until the dialog has
// finished; Qt's own loop (exec) would hold our windows' messages back.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "dialogs/dialogs.h"
#include "host/host.h"

namespace host {

// What the file chooser and the printing dialogs share: the dialog, and
// whether it has finished.
class OpenDialog {
public:
    ScreenWindow* owner = nullptr;
    QDialog* dialog = nullptr;
    bool finished = false;
};

class FileChooser : public OpenDialog {
public:
    std::unique_ptr<dialogs::MadeChooser> made;
};

class PrintingDialog : public OpenDialog {
public:
    std::unique_ptr<dialogs::MadePrinting> made;
};

namespace {

// One at a time, as the program asks them.
OpenDialog*& Shown() {
    static OpenDialog* shown = nullptr;
    return shown;
}

// Modal to its owner and transient for it: the desktop stacks it over the
// owner and gives it no buttons to minimise or maximise; Qt places it over
// the owner and keeps input from it. Application modal without an owner.
// An owner destroyed under it ends it as a cancel.
void Show(OpenDialog& open, dialogs::Made& made, ScreenWindow* owner) {
    QDialog* d = made.dialog.get();
    QWindow* parent = QtWindowOf(owner);
    open.owner = owner;
    open.dialog = d;
    d->winId();  // makes the dialog's QWindow
    if (parent && d->windowHandle()) {
        d->windowHandle()->setTransientParent(parent);
        d->setWindowModality(Qt::WindowModal);
        QObject::connect(parent, &QObject::destroyed, d, [d] { d->reject(); });
    } else {
        d->setWindowModality(Qt::ApplicationModal);
    }
    // On Wayland Qt draws the frame itself, with buttons to minimise and
    // maximise on every window. A program cannot bring a minimised window
    // back there, and a desktop without a window list (weston) cannot either:
    // the owner would wait on a dialog out of reach. A dialog shows again at
    // once, and a maximised one goes back to its size.
    if (CurrentPlatform() == Platform::Wayland && d->windowHandle())
        QObject::connect(d->windowHandle(), &QWindow::windowStateChanged, d, [d](Qt::WindowState state) {
            if (state == Qt::WindowNoState) return;
            // After the state has gone to the compositor, not inside its change.
            QTimer::singleShot(0, d, [d, state] {
                if (!d->isVisible()) return;
                d->windowHandle()->setWindowStates(Qt::WindowNoState);
                if (state != Qt::WindowMinimized) return;
                d->hide();
                d->show();
                d->activateWindow();
            });
        });
    QObject::connect(d, &QDialog::finished, d, [&open, d](int) {
        // A completer's list left open would keep the keyboard grabbed
        // after its dialog has gone.
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        d->hide();
        open.finished = true;
    });
    Shown() = &open;
    d->show();
    d->raise();
    d->activateWindow();
    if (made.afterShow) made.afterShow();
}

// Ends the dialog if it is still open (a quit while it was up): a cancel.
// True when it finished by itself.
bool Finish(OpenDialog& open, dialogs::Made& made) {
    if (Shown() == &open) Shown() = nullptr;
    bool answered = open.finished;
    if (!answered) made.dialog->reject();
    return answered;
}

}  // namespace

void CancelOpenDialog() {
    OpenDialog* open = Shown();
    if (!open) return;
    // Another may open now, before the caller's loop has closed this one.
    Shown() = nullptr;
    if (!open->finished && open->dialog) open->dialog->reject();
}

// ---------------------------------------------------------------- file chooser

FileChooser* OpenFileChooser(const FileChooserRequest& r, ScreenWindow* owner) {
    if (!IsRunning() || Shown()) return nullptr;
    auto* chooser = new FileChooser;
    chooser->made = dialogs::MakeChooser(r);
    Show(*chooser, *chooser->made, owner);
    return chooser;
}

bool FileChooserFinished(const FileChooser* chooser) { return !chooser || chooser->finished; }

FileChoice CloseFileChooser(FileChooser* chooser) {
    std::unique_ptr<FileChooser> owned(chooser);
    if (!owned || !Finish(*owned, *owned->made)) return FileChoice{};
    return owned->made->answer();
}

// ---------------------------------------------------------------- printing dialogs

namespace {

PrintingDialog* OpenPrinting(std::unique_ptr<dialogs::MadePrinting> made, ScreenWindow* owner) {
    auto* d = new PrintingDialog;
    d->made = std::move(made);
    Show(*d, *d->made, owner);
    return d;
}

}  // namespace

PrintingDialog* OpenPrintDialog(const PrintRequest& r, ScreenWindow* owner) {
    if (!IsRunning() || Shown()) return nullptr;
    return OpenPrinting(dialogs::MakePrint(r), owner);
}

PrintingDialog* OpenPageSetupDialog(const PageSetupRequest& r, ScreenWindow* owner) {
    if (!IsRunning() || Shown()) return nullptr;
    return OpenPrinting(dialogs::MakePageSetup(r), owner);
}

bool PrintingDialogFinished(const PrintingDialog* d) { return !d || d->finished; }

PrintingChoice ClosePrintingDialog(PrintingDialog* dialog) {
    std::unique_ptr<PrintingDialog> d(dialog);
    if (!d || !Finish(*d, *d->made)) return PrintingChoice{};
    return d->made->answer();
}

}  // namespace host
