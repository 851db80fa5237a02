// The dialog program's side of the conversation: each request read, each
// dialog shown over the program's window, each answer written once.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>
#include <QWindow>

#include "dialogs/dialogs.h"

namespace dialogs {
namespace {

using dialogmsg::GetFlag;
using dialogmsg::GetOwner;
using dialogmsg::GetSetup;
using dialogmsg::kOwnerFields;
using dialogmsg::kSetupFields;

// The owner's window: one of our own when the dialogs run in the program
// itself, else the program's window on the X server. Elsewhere the dialog
// stands alone.
QWindow* OwnerWindow(unsigned long long id) {
    if (id == 0) return nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->handle() && w->winId() == id) return w;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    static QWindow* foreign = nullptr;
    if (foreign && foreign->winId() == id) return foreign;
    delete foreign;
    foreign = QWindow::fromWinId(static_cast<WId>(id));
    return foreign;
}

// Modal to its owner and transient for it; application modal where the
// owner is not known.
void StandOver(QDialog& d, const dialogmsg::Owner& owner) {
    QWindow* parent = OwnerWindow(owner.window);
    if (!parent) {
        d.setWindowModality(Qt::ApplicationModal);
        return;
    }
    d.winId();  // makes the dialog's QWindow
    if (d.windowHandle()) d.windowHandle()->setTransientParent(parent);
    d.setWindowModality(Qt::WindowModal);
}

// Where Qt puts a dialog over a window of its own: its middle a little above
// and left of the window's, allowing for a frame it does not know yet, and
// kept on the screen.
void CentreOver(QDialog& d, const dialogmsg::Owner& owner) {
    if (owner.width <= 0 || owner.height <= 0) return;
    constexpr int kFrameWidth = 10, kFrameHeight = 40;
    QPoint p(owner.x + owner.width / 2 - d.width() / 2 - kFrameWidth,
             owner.y + owner.height / 2 - d.height() / 2 - kFrameHeight);
    QPoint centre(owner.x + owner.width / 2, owner.y + owner.height / 2);
    if (QScreen* screen = QGuiApplication::screenAt(centre)) {
        QRect desk = screen->availableGeometry();
        if (p.x() + kFrameWidth + d.width() > desk.right() + 1) p.setX(desk.right() + 1 - d.width() - kFrameWidth);
        if (p.x() < desk.x()) p.setX(desk.x());
        if (p.y() + kFrameHeight + d.height() > desk.bottom() + 1)
            p.setY(desk.bottom() + 1 - d.height() - kFrameHeight);
        if (p.y() < desk.y()) p.setY(desk.y());
    }
    d.move(p);
}

// Places the dialog when it is shown: its size is Qt's by then, and the
// desktop has not mapped it yet, so it places it as it would Qt's own.
class CentreOnShow : public QObject {
public:
    CentreOnShow(QDialog* dialog, const dialogmsg::Owner& owner) : QObject(dialog), owner_(owner) {
        dialog->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            watched->removeEventFilter(this);
            CentreOver(*static_cast<QDialog*>(watched), owner_);
        }
        return false;
    }

private:
    dialogmsg::Owner owner_;
};

bool ReadChooser(const wire::Message& m, host::FileChooserRequest* r) {
    std::size_t at = 1 + kOwnerFields;
    if (m.size() < at + 8) return false;
    if (m[at] != "open" && m[at] != "save") return false;
    r->mode = m[at] == "save" ? host::FileChooserRequest::Mode::Save : host::FileChooserRequest::Mode::Open;
    r->title = m[at + 1];
    int index = 0;
    if (!wire::ToInt(m[at + 2], &index) || index < 0) return false;
    r->filterIndex = static_cast<std::size_t>(index);
    r->folder = m[at + 3];
    r->name = m[at + 4];
    if (!GetFlag(m[at + 5], &r->mustExist) || !GetFlag(m[at + 6], &r->confirmOverwrite)) return false;
    r->defaultSuffix = m[at + 7];
    r->nameFilters.assign(m.begin() + static_cast<std::ptrdiff_t>(at + 8), m.end());
    return true;
}

bool ReadPrint(const wire::Message& m, host::PrintRequest* r) {
    std::size_t at = 1 + kOwnerFields;
    if (!GetSetup(m, at, &r->setup)) return false;
    at += kSetupFields;
    return m.size() == at + 5 && GetFlag(m[at], &r->offerSelection) && GetFlag(m[at + 1], &r->offerPageRange) &&
           GetFlag(m[at + 2], &r->selection) && GetFlag(m[at + 3], &r->collate) && wire::ToInt(m[at + 4], &r->copies);
}

bool ReadUnit(const std::string& field, host::MarginUnit* unit) {
    if (field != "in" && field != "mm") return false;
    *unit = field == "in" ? host::MarginUnit::Inch : host::MarginUnit::Millimetre;
    return true;
}

bool ReadPageSetup(const wire::Message& m, host::PageSetupRequest* r) {
    std::size_t at = 1 + kOwnerFields;
    if (!GetSetup(m, at, &r->setup)) return false;
    at += kSetupFields;
    double margins[4];
    if (m.size() != at + 6 || !ReadUnit(m[at], &r->unit) || !GetFlag(m[at + 1], &r->useMargins) ||
        !dialogmsg::GetDoubles(m, at + 2, 4, margins))
        return false;
    r->left = margins[0];
    r->top = margins[1];
    r->right = margins[2];
    r->bottom = margins[3];
    return true;
}

}  // namespace

Server::Server(std::function<void(const wire::Message&)> reply) : reply_(std::move(reply)) {}
Server::~Server() = default;

void Server::Show(std::unique_ptr<Open> open, const dialogmsg::Owner& owner) {
    open_ = std::move(open);
    QDialog* d = open_->dialog.get();
    StandOver(*d, owner);
    QObject::connect(d, &QDialog::finished, d, [this, d](int) {
        if (!open_ || open_->dialog.get() != d) return;
        wire::Message answer = open_->answer();
        // A completer's list left open would keep the keyboard grabbed for
        // this program after its dialog has gone.
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        d->hide();
        finished_ = std::move(open_);
        reply_(answer);
    });
    new CentreOnShow(d, owner);
    d->show();
    d->raise();
    d->activateWindow();
    if (open_ && open_->afterShow) open_->afterShow();
}

bool Server::Handle(const wire::Message& m) {
    finished_.reset();
    const std::string& what = m.front();
    dialogmsg::Owner owner;
    host::PrinterSetup setup;
    if (what == "chooser" || what == "print" || what == "pagesetup") {
        if (open_ || !GetOwner(m, 1, &owner)) return false;
        if (what == "chooser") {
            host::FileChooserRequest r;
            if (!ReadChooser(m, &r)) return false;
            Show(OpenChooser(r), owner);
        } else if (what == "print") {
            host::PrintRequest r;
            if (!ReadPrint(m, &r)) return false;
            Show(OpenPrint(r), owner);
        } else {
            host::PageSetupRequest r;
            if (!ReadPageSetup(m, &r)) return false;
            Show(OpenPageSetup(r), owner);
        }
        return true;
    }
    if (what == "raise") {
        if (open_) {
            open_->dialog->raise();
            open_->dialog->activateWindow();
        }
        return m.size() == 1;
    }
    if (what == "cancel") {
        if (open_) open_->dialog->reject();
        return m.size() == 1;
    }
    if (what == "default-printer" && m.size() == 1) {
        wire::Message answer{"printer"};
        dialogmsg::PutSetup(answer, dialogs::DefaultPrinter());
        reply_(answer);
        return true;
    }
    if (what == "printer-exists" && m.size() == 1 + kSetupFields && GetSetup(m, 1, &setup)) {
        reply_(wire::Message{"exists", wire::Num(dialogs::PrinterExists(setup))});
        return true;
    }
    host::MarginUnit unit{};
    if (what == "page-of" && m.size() == 2 + kSetupFields && GetSetup(m, 1, &setup) &&
        ReadUnit(m[1 + kSetupFields], &unit)) {
        host::PageFacts f = dialogs::PageOf(setup, unit);
        reply_(wire::Message{"page", wire::Num(f.paperWidth), wire::Num(f.paperHeight), wire::Num(f.minLeft), wire::Num(f.minTop),
                wire::Num(f.minRight), wire::Num(f.minBottom)});
        return true;
    }
    if (what == "layout" && m.size() == 1 + kSetupFields && GetSetup(m, 1, &setup)) {
        dialogmsg::PageLayout l = dialogs::LayoutOf(setup);
        reply_(wire::Message{"layout", wire::Num(l.resolution), wire::Num(l.sizeId), wire::Num(l.width), wire::Num(l.height),
                wire::Num(l.landscape), wire::Num(l.left), wire::Num(l.top), wire::Num(l.right),
                wire::Num(l.bottom)});
        return true;
    }
    return false;
}

}  // namespace dialogs
