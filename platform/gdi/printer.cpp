// Printer DCs and print jobs. StartDocA, StartPage, EndPage, EndDoc and
// AbortDoc move the DC's job through None -> Open -> InPage -> Open -> None
// and pass each step to the DC's device once; a call out of order fails and
// the device never sees it. The Qt device paints on a QPrinter; a PDF file
// is written beside its name and renamed over it only when the job ends
// well, so an abandoned job leaves no half document and no lost file. A job
// for a CUPS queue is written to a file of its own and handed to the queue
// only at its end: Qt's engine cannot take back a job once begun.
#include <platform/gdi.h>

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

#include <QDir>

#include <cstdio>
#include <dlfcn.h>
#include <sys/stat.h>

#include "gdi/printer.h"
#include "host/host.h"
#include "kernel/codepage.h"

namespace gdi {
namespace {

QString FromAnsi(const std::string& ansi) { return QString::fromStdU32String(kernel::AnsiToUtf32(ansi)); }

// The print server's client library, loaded on the first job for a queue so
// that starting the program never pays for it.
struct CupsOption {
    char* name;
    char* value;
};
using PrintFileFn = int (*)(void* http, const char* queue, const char* file, const char* title, int count,
                            CupsOption* options);

PrintFileFn CupsPrintFile() {
    static PrintFileFn fn = [] {
        void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        return lib ? reinterpret_cast<PrintFileFn>(dlsym(lib, "cupsPrintFile2")) : nullptr;
    }();
    return fn;
}

bool SubmitToQueue(const QString& queue, const QString& file, const QString& title, const QPrinter& p) {
    PrintFileFn submit = CupsPrintFile();
    if (!submit) return false;
    std::string copies = std::to_string(p.copyCount());
    std::string sides = p.duplex() == QPrinter::DuplexLongSide    ? "two-sided-long-edge"
                        : p.duplex() == QPrinter::DuplexShortSide ? "two-sided-short-edge"
                                                                  : "one-sided";
    std::string color = p.colorMode() == QPrinter::Color ? "color" : "monochrome";
    std::string collate = p.collateCopies() ? "true" : "false";
    CupsOption options[] = {
        {const_cast<char*>("copies"), copies.data()},
        {const_cast<char*>("collate"), collate.data()},
        {const_cast<char*>("sides"), sides.data()},
        {const_cast<char*>("print-color-mode"), color.data()},
    };
    QByteArray q = queue.toLocal8Bit(), f = QFile::encodeName(file), t = title.toUtf8();
    return submit(nullptr, q.constData(), f.constData(), t.constData(), 4, options) > 0;
}

class QtDevice : public PrintDevice {
public:
    explicit QtDevice(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}
    ~QtDevice() override { Abandon(); }

    PrinterCapabilities Capabilities() const override {
        QRectF paper = printer_->paperRect(QPrinter::DevicePixel);
        QRectF page = printer_->pageRect(QPrinter::DevicePixel);
        PrinterCapabilities c;
        c.paperWidth = qRound(paper.width());
        c.paperHeight = qRound(paper.height());
        c.offsetX = qRound(page.left() - paper.left());
        c.offsetY = qRound(page.top() - paper.top());
        c.printableWidth = qRound(page.width());
        c.printableHeight = qRound(page.height());
        c.dpiX = c.dpiY = printer_->resolution();
        return c;
    }

    bool BeginDocument(const std::string& name, const std::string& output) override {
        printer_->setDocName(FromAnsi(name));
        if (!output.empty()) {
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(FromAnsi(output));
        }
        if (printer_->outputFormat() == QPrinter::PdfFormat && !BeginFile()) return false;
        if (printer_->outputFormat() == QPrinter::NativeFormat && !BeginQueueFile()) return false;
        if (!painter_.begin(printer_.get())) {
            DropPart();
            return false;
        }
        pages_ = 0;
        return true;
    }

    // The first page comes with the painter; each later one is asked for.
    bool BeginPage() override {
        if (pages_ > 0 && !printer_->newPage()) return false;
        ++pages_;
        return true;
    }

    bool FinishPage() override { return painter_.isActive(); }

    bool FinishDocument() override {
        bool ok = painter_.end();
        if (!queue_.isEmpty()) {
            ok = ok && SubmitToQueue(queue_, part_, printer_->docName(), *printer_);
            DropPart();
            return ok;
        }
        if (part_.isEmpty()) return ok;
        ok = ok && GiveUsualPermissions();
        ok = ok && std::rename(QFile::encodeName(part_).constData(), QFile::encodeName(final_).constData()) == 0;
        if (!ok) DropPart();
        part_.clear();
        return ok;
    }

    void Abandon() override {
        if (!painter_.isActive()) return;
        printer_->abort();
        painter_.end();
        DropPart();
    }

    QPainter* Page() override { return painter_.isActive() ? &painter_ : nullptr; }
    void TextDrawn(const RECT&, const std::string&, const FontData&) override {}

private:
    // The PDF goes to a new file in the same folder until the job is done.
    bool BeginFile() {
        final_ = printer_->outputFileName();
        if (final_.isEmpty()) return false;
        QTemporaryFile part(final_ + QStringLiteral(".XXXXXX"));
        part.setAutoRemove(false);
        if (!part.open()) return false;
        part_ = part.fileName();
        part.close();
        printer_->setOutputFileName(part_);
        return true;
    }

    // Without a ".pdf" ending the printer stays the queue's, with its paper.
    bool BeginQueueFile() {
        queue_ = printer_->printerName();
        QTemporaryFile part(QDir::tempPath() + QStringLiteral("/quillet-print-XXXXXX"));
        part.setAutoRemove(false);
        if (queue_.isEmpty() || !part.open()) return false;
        part_ = part.fileName();
        part.close();
        printer_->setOutputFileName(part_);
        return true;
    }

    // The part was made private; the document takes the permissions of the
    // file it replaces, or those the umask gives a new one.
    bool GiveUsualPermissions() {
        QByteArray part = QFile::encodeName(part_);
        struct stat old{};
        if (stat(QFile::encodeName(final_).constData(), &old) == 0)
            return chmod(part.constData(), old.st_mode & 07777) == 0;
        mode_t mask = umask(0);
        umask(mask);
        return chmod(part.constData(), 0666 & ~mask) == 0;
    }
    void DropPart() {
        if (!part_.isEmpty()) QFile::remove(part_);
        part_.clear();
    }

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    int pages_ = 0;
    QString final_;
    QString part_;
    QString queue_;  // a CUPS queue's job, handed over at its end
};

int& JobNumber() {
    static int number = 0;
    return number;
}

DC* PrinterDC(HDC hdc) {
    DC* dc = FindDC(hdc);
    if (dc && dc->kind == DCKind::Printer && dc->printer) return dc;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

int Fail(DWORD error) {
    SetLastError(error);
    return SP_ERROR;
}

}  // namespace

HDC CreatePrinterDC(std::shared_ptr<PrintDevice> device) {
    if (!device) return nullptr;
    auto dc = std::make_unique<DC>();
    dc->kind = DCKind::Printer;
    dc->printer = std::move(device);
    dc->logPixels = dc->printer->Capabilities().dpiY;
    return AddDC(std::move(dc));
}

std::shared_ptr<PrintDevice> QtPrintDevice(const host::PrinterSetup& setup) {
    return std::make_shared<QtDevice>(host::MakePrinter(setup));
}

QPainter* PagePainter(DC& dc) { return dc.printer ? dc.printer->Page() : nullptr; }

int PrinterCaps(const DC& dc, int index) {
    PrinterCapabilities c = dc.printer->Capabilities();
    switch (index) {
    case PHYSICALWIDTH: return c.paperWidth;
    case PHYSICALHEIGHT: return c.paperHeight;
    case PHYSICALOFFSETX: return c.offsetX;
    case PHYSICALOFFSETY: return c.offsetY;
    case HORZRES: return c.printableWidth;
    case VERTRES: return c.printableHeight;
    case LOGPIXELSX: return c.dpiX;
    case LOGPIXELSY: return c.dpiY;
    case HORZSIZE: return c.dpiX > 0 ? MulDiv(c.printableWidth, 254, c.dpiX * 10) : 0;
    case VERTSIZE: return c.dpiY > 0 ? MulDiv(c.printableHeight, 254, c.dpiY * 10) : 0;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    default: return 0;
    }
}

void AbandonJob(DC& dc) {
    if (dc.job == JobState::None) return;
    dc.printer->Abandon();
    dc.job = JobState::None;
}

void RecordText(DC& dc, const RECT& rect, const std::string& text, const FontData& font) {
    if (dc.kind == DCKind::Printer && dc.job == JobState::InPage) dc.printer->TextDrawn(rect, text, font);
}

}  // namespace gdi

using namespace gdi;

int StartDocA(HDC hdc, const DOCINFOA* info) {
    DC* dc = PrinterDC(hdc);
    if (!dc) return SP_ERROR;
    if (!info || dc->job != JobState::None) return Fail(ERROR_INVALID_PARAMETER);
    std::string name = info->lpszDocName ? info->lpszDocName : "";
    std::string output = info->lpszOutput ? info->lpszOutput : "";
    if (!dc->printer->BeginDocument(name, output)) return Fail(ERROR_WRITE_FAULT);
    dc->job = JobState::Open;
    return ++JobNumber();
}

int StartPage(HDC hdc) {
    DC* dc = PrinterDC(hdc);
    if (!dc) return SP_ERROR;
    if (dc->job != JobState::Open) return Fail(ERROR_INVALID_PARAMETER);
    if (!dc->printer->BeginPage()) return Fail(ERROR_WRITE_FAULT);
    dc->job = JobState::InPage;
    return 1;
}

int EndPage(HDC hdc) {
    DC* dc = PrinterDC(hdc);
    if (!dc) return SP_ERROR;
    if (dc->job != JobState::InPage) return Fail(ERROR_INVALID_PARAMETER);
    dc->job = JobState::Open;
    if (!dc->printer->FinishPage()) return Fail(ERROR_WRITE_FAULT);
    return 1;
}

int EndDoc(HDC hdc) {
    DC* dc = PrinterDC(hdc);
    if (!dc) return SP_ERROR;
    if (dc->job == JobState::None) return Fail(ERROR_INVALID_PARAMETER);
    dc->job = JobState::None;
    if (!dc->printer->FinishDocument()) return Fail(ERROR_WRITE_FAULT);
    return 1;
}

int AbortDoc(HDC hdc) {
    DC* dc = PrinterDC(hdc);
    if (!dc) return SP_ERROR;
    if (dc->job == JobState::None) return Fail(ERROR_INVALID_PARAMETER);
    AbandonJob(*dc);
    return 1;
}
