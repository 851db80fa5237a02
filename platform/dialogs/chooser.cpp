// Qt's file chooser for the Open and Save As dialogs. Qt's own widget, not the
// desktop's native one, so it behaves alike everywhere and can be driven by
// tests; shown without exec(), so the program's own modal loop runs while it
// is open.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

#include <memory>

#include "dialogs/dialogs.h"
#include "kernel/codepage.h"

namespace dialogs {

using host::FileChooserRequest;

namespace {

// Icons and type names from the name and the kind of entry alone. Guessing a
// type from the contents would read every file shown, and some never answer
// a read (/proc/kmsg): the chooser, and Qt's type guesser with it, would hang.
class NameOnlyIcons : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QStringLiteral("Drive");
        if (info.isDir()) return QStringLiteral("Folder");
        QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
    }
};

// One for every chooser, for the program's life.
NameOnlyIcons* Icons() {
    static auto* icons = new NameOnlyIcons;
    return icons;
}

// Open takes an existing file as it is typed (README); only a name without
// an extension that exists nowhere gets the default one. Qt's own default
// suffix would be added to every such name.
class ChooserDialog : public QFileDialog {
public:
    QString openSuffix;

protected:
    void accept() override {
        if (RefusedName()) return;
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QString typed = edit ? edit->text() : QString();
        if (!openSuffix.isEmpty() && !typed.isEmpty() && !typed.contains(u'"') && !typed.startsWith(u'~')) {
            QFileInfo info(QDir::isAbsolutePath(typed) ? typed : directory().absoluteFilePath(typed));
            if (!info.exists() && !info.fileName().contains(u'.')) edit->setText(typed + u'.' + openSuffix);
        }
        QFileDialog::accept();
    }

private:
    // A name on disk that is not UTF-8 comes to Qt with U+FFFD in it, and that
    // name would open or replace another file: the chooser refuses it, says
    // why (without a loop of its own, like the chooser) and stays open.
    bool RefusedName() {
        for (const QString& path : selectedFiles()) {
            if (!path.contains(QChar(0xFFFD))) continue;
            auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                        QStringLiteral("The name of \"%1\" is not valid UTF-8, so it cannot be opened "
                                                       "or saved. Rename it and try again.")
                                            .arg(QFileInfo(path).fileName()),
                                        QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return true;
        }
        return false;
    }
};

}  // namespace

namespace {

QString FromAnsi(const std::string& text) { return QString::fromStdU32String(kernel::AnsiToUtf32(text)); }
// Paths are bytes for the file system; Qt reads them as it reads names on disk.
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

void ApplyRequest(QFileDialog& d, const FileChooserRequest& r) {
    // Before every other option: it decides which dialog the rest applies to.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setIconProvider(Icons());  // before the first folder is read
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
    d.setDirectory(r.folder.empty() ? QDir::currentPath() : FromPath(r.folder));
    if (!r.name.empty()) d.selectFile(FromPath(r.name));
    if (save) d.setDefaultSuffix(FromAnsi(r.defaultSuffix));
}

}  // namespace

std::unique_ptr<MadeChooser> MakeChooser(const FileChooserRequest& request) {
    auto made = std::make_unique<MadeChooser>();
    auto* d = new ChooserDialog;
    made->dialog.reset(d);
    ApplyRequest(*d, request);
    if (request.mode == FileChooserRequest::Mode::Open) d->openSuffix = FromAnsi(request.defaultSuffix);
    made->answer = [d] {
        host::FileChoice choice;
        choice.accepted = d->result() == QDialog::Accepted && !d->selectedFiles().isEmpty();
        if (choice.accepted) choice.path = QDir::cleanPath(d->selectedFiles().front()).toStdU32String();
        int index = d->nameFilters().indexOf(d->selectedNameFilter());
        choice.filterIndex = static_cast<std::size_t>(index > 0 ? index : 0);
        return choice;
    };
    return made;
}

}  // namespace dialogs
