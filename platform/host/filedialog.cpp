// Qt's file chooser for the Open and Save As dialogs. Qt's own widget, not the
// desktop's native one, so it behaves alike everywhere and can be driven by
// tests; shown without exec(), whose loop would not serve our queue. The
// caller runs the one modal loop until the chooser has finished.
#include <QDir>
#include <QFileDialog>
#include <QStringList>
#include <QWindow>

#include <memory>

#include "host/host.h"
#include "kernel/codepage.h"

namespace host {

class FileChooser {
public:
    QFileDialog dialog;
    bool finished = false;
};

namespace {

QString FromAnsi(const std::string& ansi) { return QString::fromStdU32String(kernel::AnsiToUtf32(ansi)); }

void ApplyRequest(QFileDialog& d, const FileChooserRequest& r) {
    // Before every other option: it decides which dialog the rest applies to.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setWindowTitle(FromAnsi(r.title));
    bool save = r.mode == FileChooserRequest::Mode::Save;
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(!save && r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    d.setOption(QFileDialog::DontConfirmOverwrite, !(save && r.confirmOverwrite));
    QStringList filters;
    for (const std::string& f : r.nameFilters) filters << FromAnsi(f);
    if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        d.selectNameFilter(filters.value(static_cast<int>(r.filterIndex), filters.front()));
    }
    d.setDirectory(r.folder.empty() ? QDir::currentPath() : FromAnsi(r.folder));
    if (!r.name.empty()) d.selectFile(FromAnsi(r.name));
    d.setDefaultSuffix(FromAnsi(r.defaultSuffix));
}

// Modal to its owner only where the owner's window is known: the other
// windows of the program keep taking input.
void StandOver(QFileDialog& d, ScreenWindow* owner) {
    QWindow* parent = QtWindowOf(owner);
    if (!parent) {
        d.setWindowModality(Qt::ApplicationModal);
        return;
    }
    d.winId();  // makes the dialog's QWindow
    if (d.windowHandle()) d.windowHandle()->setTransientParent(parent);
    d.setWindowModality(Qt::WindowModal);
}

}  // namespace

FileChooser* OpenFileChooser(const FileChooserRequest& request, ScreenWindow* owner) {
    if (!IsRunning()) return nullptr;
    auto chooser = std::make_unique<FileChooser>();
    ApplyRequest(chooser->dialog, request);
    StandOver(chooser->dialog, owner);
    FileChooser* c = chooser.get();
    QObject::connect(&c->dialog, &QDialog::finished, &c->dialog, [c](int) { c->finished = true; });
    c->dialog.show();
    c->dialog.raise();
    c->dialog.activateWindow();
    return chooser.release();
}

bool FileChooserFinished(const FileChooser* chooser) { return !chooser || chooser->finished; }

FileChoice CloseFileChooser(FileChooser* chooser) {
    std::unique_ptr<FileChooser> owned(chooser);
    FileChoice choice;
    if (!owned) return choice;
    QFileDialog& d = owned->dialog;
    choice.accepted = owned->finished && d.result() == QDialog::Accepted && !d.selectedFiles().isEmpty();
    if (choice.accepted) choice.path = QDir::cleanPath(d.selectedFiles().front()).toStdU32String();
    int index = d.nameFilters().indexOf(d.selectedNameFilter());
    choice.filterIndex = index > 0 ? static_cast<std::size_t>(index) : 0;
    d.hide();
    return choice;
}

}  // namespace host
