// Printers and Qt's print and page-setup dialogs. A printer choice travels as
// a PrinterSetup, and a QPrinter is made from it whenever one is needed, so no
// printer object outlives its dialog. Texts are ANSI, as the host's. The
// dialogs are shown without exec(), like the file chooser.
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QWindow>

#include <memory>

#include "dialogs/dialogs.h"
#include "kernel/codepage.h"

namespace host {
namespace {

QString FromAnsi(const std::string& text) { return QString::fromStdU32String(kernel::AnsiToUtf32(text)); }
std::string ToAnsi(const QString& s) { return kernel::Utf32ToAnsi(s.toStdU32String()); }

QPageLayout::Unit QtUnit(MarginUnit unit) {
    return unit == MarginUnit::Inch ? QPageLayout::Inch : QPageLayout::Millimeter;
}

PrinterSetup SetupOf(const QPrinter& p) {
    PrinterSetup s;
    if (p.outputFormat() == QPrinter::NativeFormat && p.outputFileName().isEmpty()) s.queue = ToAnsi(p.printerName());
    else s.outputFile = ToAnsi(p.outputFileName());
    s.pageSize = static_cast<int>(p.pageLayout().pageSize().id());
    s.landscape = p.pageLayout().orientation() == QPageLayout::Landscape;
    s.resolution = p.resolution();
    s.color = p.colorMode() == QPrinter::Color;
    s.duplex = static_cast<int>(p.duplex());
    return s;
}

// The printer's smallest margins: the DC's origin is the printable corner.
void UseMinimumMargins(QPrinter& p) {
    QPageLayout layout = p.pageLayout();
    layout.setMargins(layout.minimumMargins());
    p.setPageLayout(layout);
}

std::unique_ptr<QPrinter> MakePrinter(const PrinterSetup& s) {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (s.queue.empty()) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(FromAnsi(s.outputFile));
    } else {
        p->setOutputFormat(QPrinter::NativeFormat);
        p->setPrinterName(FromAnsi(s.queue));
    }
    if (s.pageSize >= 0 && s.pageSize != QPageSize::Custom)
        p->setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(s.pageSize)));
    p->setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (s.resolution > 0) p->setResolution(s.resolution);
    p->setColorMode(s.color ? QPrinter::Color : QPrinter::GrayScale);
    p->setDuplex(static_cast<QPrinter::DuplexMode>(s.duplex));
    p->setCopyCount(s.copies > 0 ? s.copies : 1);
    p->setCollateCopies(s.collate);
    p->setFullPage(false);
    UseMinimumMargins(*p);
    return p;
}

}  // namespace

PrinterSetup DefaultPrinter() {
    PrinterSetup s;
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        QStringList names = QPrinterInfo::availablePrinterNames();
        if (!names.isEmpty()) info = QPrinterInfo::printerInfo(names.front());
    }
    if (!info.isNull()) s.queue = ToAnsi(info.printerName());
    std::unique_ptr<QPrinter> p = MakePrinter(s);
    PrinterSetup made = SetupOf(*p);
    made.queue = s.queue;
    made.outputFile.clear();
    return made;
}

bool PrinterExists(const PrinterSetup& s) {
    return s.queue.empty() || !QPrinterInfo::printerInfo(FromAnsi(s.queue)).isNull();
}

PageFacts PageOf(const PrinterSetup& s, MarginUnit unit) {
    std::unique_ptr<QPrinter> p = MakePrinter(s);
    QPageLayout layout = p->pageLayout();
    QRectF paper = layout.fullRect(QtUnit(unit));
    // Minimum margins come in the layout's own unit.
    layout.setUnits(QtUnit(unit));
    QMarginsF min = layout.minimumMargins();
    return PageFacts{paper.width(), paper.height(), min.left(), min.top(), min.right(), min.bottom()};
}

bool LayoutOf(const PrinterSetup& s, PrinterLayout* out) {
    std::unique_ptr<QPrinter> p = MakePrinter(s);
    QPageLayout layout = p->pageLayout();
    layout.setUnits(QPageLayout::Point);
    PrinterLayout l;
    l.resolution = p->resolution();
    l.sizeId = static_cast<int>(layout.pageSize().id());
    QSizeF size = layout.pageSize().size(QPageSize::Point);
    l.width = size.width();
    l.height = size.height();
    l.landscape = layout.orientation() == QPageLayout::Landscape;
    QMarginsF m = layout.margins();
    l.left = m.left();
    l.top = m.top();
    l.right = m.right();
    l.bottom = m.bottom();
    if (l.resolution <= 0 || l.width <= 0 || l.height <= 0) return false;
    *out = l;
    return true;
}

MarginUnit LocaleMarginUnit() {
    return QLocale::system().measurementSystem() == QLocale::MetricSystem ? MarginUnit::Millimetre : MarginUnit::Inch;
}

}  // namespace host

// ---------------------------------------------------------------- the dialogs

namespace dialogs {

using namespace host;

namespace {

// Qt's dialog keeps the page ranges offered even without its page-range
// option, and a reversed order: a program that lays out its own pages and
// hands them over in order can honour neither.
void HidePageRange(QDialog& d) {
    for (const char* name : {"printRange", "from", "to", "pagesRadioButton", "pagesLineEdit", "reverse"})
        if (QWidget* w = d.findChild<QWidget*>(QLatin1String(name))) w->hide();
    for (QLabel* label : d.findChildren<QLabel*>())
        if (label->text() == QDialog::tr("to") || label->buddy() == d.findChild<QWidget*>(QStringLiteral("to")))
            label->hide();
}

// With queues about, Qt's dialog starts on the default queue even for a
// printer that writes a file: the file the user chose last time is kept.
void StartOnFile(QDialog& d) {
    auto* printers = d.findChild<QComboBox*>(QStringLiteral("printers"));
    int file = printers ? printers->findText(QPrintDialog::tr("Print to File (PDF)")) : -1;
    if (file >= 0) printers->setCurrentIndex(file);
}

}  // namespace

std::unique_ptr<MadePrinting> MakePrint(const PrintRequest& r) {
    auto open = std::make_unique<MadePrinting>();
    open->printer = MakePrinter(r.setup);
    QPrinter* p = open->printer.get();
    p->setCopyCount(r.copies > 0 ? r.copies : 1);
    p->setCollateCopies(r.collate);
    p->setPrintRange(r.selection && r.offerSelection ? QPrinter::Selection : QPrinter::AllPages);
    auto* dialog = new QPrintDialog(p);
    open->dialog.reset(dialog);
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintToFile |
                                                       QAbstractPrintDialog::PrintCollateCopies |
                                                       QAbstractPrintDialog::PrintShowPageSize;
    if (r.offerSelection) options |= QAbstractPrintDialog::PrintSelection;
    if (r.offerPageRange) options |= QAbstractPrintDialog::PrintPageRange;
    dialog->setOptions(options);
    bool hideRange = !r.offerPageRange, toFile = r.setup.queue.empty();
    open->afterShow = [dialog, hideRange, toFile] {
        if (hideRange) HidePageRange(*dialog);
        if (toFile) StartOnFile(*dialog);
    };
    open->answer = [dialog, p] {
        PrintingChoice c;
        if (dialog->result() != QDialog::Accepted) return c;
        c.accepted = true;
        c.setup = SetupOf(*p);
        c.selection = p->printRange() == QPrinter::Selection;
        c.collate = p->collateCopies();
        c.copies = p->copyCount();
        return c;
    };
    return open;
}

namespace {

// Qt's page-setup dialog hands its choice to the printer only inside exec(),
// whose loop would not serve our queue; so the choice is read from its fields.
void ApplyPageSetup(QDialog& d, QPrinter& p) {
    auto spin = [&d](const char* name) { return d.findChild<QDoubleSpinBox*>(QLatin1String(name)); };
    QDoubleSpinBox *left = spin("leftMargin"), *top = spin("topMargin");
    QDoubleSpinBox *right = spin("rightMargin"), *bottom = spin("bottomMargin");
    QPageLayout layout = p.pageLayout();
    if (auto* size = d.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"))) {
        QVariant v = size->currentData();
        if (v.canConvert<QPageSize>() && v.value<QPageSize>().isValid()) layout.setPageSize(v.value<QPageSize>());
    }
    if (auto* landscape = d.findChild<QRadioButton*>(QStringLiteral("landscape")))
        layout.setOrientation(landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (left && top && right && bottom) {
        // The fields show the unit chosen in the dialog's unit box; its items
        // are not in the order of QPageLayout::Unit, but each carries its unit.
        if (auto* units = d.findChild<QComboBox*>(QStringLiteral("unitCombo"))) {
            QVariant unit = units->currentData();
            if (unit.canConvert<QPageLayout::Unit>()) layout.setUnits(unit.value<QPageLayout::Unit>());
        }
        layout.setMargins(QMarginsF(left->value(), top->value(), right->value(), bottom->value()));
    }
    p.setPageLayout(layout);
}

}  // namespace

std::unique_ptr<MadePrinting> MakePageSetup(const PageSetupRequest& r) {
    auto open = std::make_unique<MadePrinting>();
    open->printer = MakePrinter(r.setup);
    QPrinter* p = open->printer.get();
    QPageLayout layout = p->pageLayout();
    layout.setUnits(QtUnit(r.unit));
    if (r.useMargins) {
        // Below the printer's smallest margins the layout refuses them: keep the smallest.
        QMarginsF min = layout.minimumMargins();
        layout.setMargins(QMarginsF(std::max(r.left, min.left()), std::max(r.top, min.top()),
                                    std::max(r.right, min.right()), std::max(r.bottom, min.bottom())));
    }
    p->setPageLayout(layout);
    auto* dialog = new QPageSetupDialog(p);
    open->dialog.reset(dialog);
    // The program lays out one page a sheet itself; a choice of more would be ignored.
    if (QWidget* perSheet = dialog->findChild<QWidget*>(QStringLiteral("pagesPerSheetButtonGroup")))
        perSheet->hide();
    MarginUnit unit = r.unit;
    open->answer = [dialog, p, unit] {
        PrintingChoice c;
        if (dialog->result() != QDialog::Accepted) return c;
        ApplyPageSetup(*dialog, *p);
        QMarginsF m = p->pageLayout().margins(QtUnit(unit));
        c.accepted = true;
        c.setup = SetupOf(*p);
        c.left = m.left();
        c.top = m.top();
        c.right = m.right();
        c.bottom = m.bottom();
        return c;
    };
    return open;
}

// The dialog goes before the printer it edits.
Made::Made() = default;
Made::~Made() { dialog.reset(); }

}  // namespace dialogs
