// Printer DCs and print jobs. StartDocA, StartPage, EndPage, EndDoc and
// AbortDoc move the DC's job through None -> Open -> InPage -> Open -> None
// and pass each step to the DC's device once; a call out of order fails and
// the device never sees it. The Qt device writes a PDF in the printer's
// resolution on the printer's sheet; a PDF file is written beside its name
// and renamed over it only when the job ends well, so an abandoned job
// leaves no half document and no lost file. A job for a CUPS queue is
// written to a file of its own and handed to the queue only at its end. The
// part file is made exclusively and written through the descriptor that
// made it; its name is trusted again only while it still names that file.
#include <platform/gdi.h>

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cstdio>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gdi/printer.h"
#include "host/host.h"
#include "kernel/codepage.h"

namespace gdi {
namespace {

QString FromAnsi(const std::string& ansi) { return QString::fromStdU32String(kernel::AnsiToUtf32(ansi)); }

std::function<void(const std::string&)>& PartMadeHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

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

// Duplex modes as a printer choice counts them.
constexpr int kDuplexLongSide = 2, kDuplexShortSide = 3;

bool SubmitToQueue(const QString& queue, const QString& file, const QString& title, const host::PrinterSetup& s) {
    PrintFileFn submit = CupsPrintFile();
    if (!submit) return false;
    std::string copies = std::to_string(s.copies > 0 ? s.copies : 1);
    std::string sides = s.duplex == kDuplexLongSide    ? "two-sided-long-edge"
                        : s.duplex == kDuplexShortSide ? "two-sided-short-edge"
                                                       : "one-sided";
    std::string color = s.color ? "color" : "monochrome";
    std::string collate = s.collate ? "true" : "false";
    CupsOption options[] = {
        {const_cast<char*>("copies"), copies.data()},
        {const_cast<char*>("collate"), collate.data()},
        {const_cast<char*>("sides"), sides.data()},
        {const_cast<char*>("print-color-mode"), color.data()},
    };
    QByteArray q = queue.toLocal8Bit(), f = QFile::encodeName(file), t = title.toUtf8();
    return submit(nullptr, q.constData(), f.constData(), t.constData(), 4, options) > 0;
}

QPageLayout PageLayoutOf(const host::PrinterLayout& l) {
    QPageSize size = l.sizeId >= 0 && l.sizeId != QPageSize::Custom
                         ? QPageSize(static_cast<QPageSize::PageSizeId>(l.sizeId))
                         : QPageSize(QSizeF(l.width, l.height), QPageSize::Point);
    return QPageLayout(size, l.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(l.left, l.top, l.right, l.bottom), QPageLayout::Point);
}

class QtDevice : public PrintDevice {
public:
    QtDevice(const host::PrinterSetup& setup, const host::PrinterLayout& layout)
        : setup_(setup), layout_(PageLayoutOf(layout)), resolution_(layout.resolution) {}
    ~QtDevice() override { Abandon(); }

    PrinterCapabilities Capabilities() const override {
        QRect paper = layout_.fullRectPixels(resolution_);
        QRect page = layout_.paintRectPixels(resolution_);
        PrinterCapabilities c;
        c.paperWidth = paper.width();
        c.paperHeight = paper.height();
        c.offsetX = page.left() - paper.left();
        c.offsetY = page.top() - paper.top();
        c.printableWidth = page.width();
        c.printableHeight = page.height();
        c.dpiX = c.dpiY = resolution_;
        return c;
    }

    bool BeginDocument(const std::string& name, const std::string& output) override {
        title_ = FromAnsi(name);
        // An output file named for the job takes it, whatever the printer.
        if (!output.empty() || setup_.queue.empty()) {
            queue_.clear();
            if (!BeginFile(FromAnsi(output.empty() ? setup_.outputFile : output))) return false;
        } else if (!BeginQueueFile()) {
            return false;
        }
        writer_ = std::make_unique<QPdfWriter>(partFile_.get());
        writer_->setResolution(resolution_);
        writer_->setPageLayout(layout_);
        writer_->setTitle(title_);
        if (!painter_.begin(writer_.get())) {
            writer_.reset();
            DropPart();
            return false;
        }
        pages_ = 0;
        return true;
    }

    // The first page comes with the painter; each later one is asked for.
    bool BeginPage() override {
        if (pages_ > 0 && !writer_->newPage()) return false;
        ++pages_;
        return true;
    }

    bool FinishPage() override { return painter_.isActive(); }

    bool FinishDocument() override {
        bool ok = painter_.end();
        writer_.reset();
        ok = ok && partFile_ && partFile_->flush() && PartIsOurs();
        if (!queue_.isEmpty()) {
            ok = ok && SubmitToQueue(queue_, part_, title_, setup_);
            DropPart();
            return ok;
        }
        if (part_.isEmpty()) return ok;
        ok = ok && GiveUsualPermissions() && fsync(partFile_->handle()) == 0;
        ok = ok && std::rename(QFile::encodeName(part_).constData(), QFile::encodeName(final_).constData()) == 0;
        if (!ok) DropPart();
        part_.clear();
        partFile_.reset();
        return ok;
    }

    void Abandon() override {
        if (!painter_.isActive()) return;
        painter_.end();
        writer_.reset();
        DropPart();
    }

    QPainter* Page() override { return painter_.isActive() ? &painter_ : nullptr; }
    void TextDrawn(const RECT&, const std::string&, const FontData&) override {}

private:
    // The PDF goes to a new file in the same folder until the job is done.
    bool BeginFile(const QString& file) {
        final_ = file;
        if (final_.isEmpty()) return false;
        return MakePart(final_ + QStringLiteral(".XXXXXX"));
    }

    bool BeginQueueFile() {
        queue_ = FromAnsi(setup_.queue);
        return MakePart(QDir::tempPath() + QStringLiteral("/quillet-print-XXXXXX"));
    }

    // A fresh file, made exclusively and kept open: the PDF goes through this
    // descriptor, never through the name, where another user may plant a link.
    bool MakePart(const QString& pattern) {
        auto part = std::make_unique<QTemporaryFile>(pattern);
        part->setAutoRemove(false);
        if (!part->open()) return false;
        part_ = part->fileName();
        partFile_ = std::move(part);
        if (PartMadeHook()) PartMadeHook()(QFile::encodeName(part_).toStdString());
        return true;
    }

    // Whether the part's name still names the file we write.
    bool PartIsOurs() const {
        struct stat named {}, open {};
        return partFile_ && !part_.isEmpty() && fstat(partFile_->handle(), &open) == 0 &&
               lstat(QFile::encodeName(part_).constData(), &named) == 0 && S_ISREG(named.st_mode) &&
               named.st_dev == open.st_dev && named.st_ino == open.st_ino;
    }

    // The part was made private; the document takes the permissions of the
    // file it replaces, or those the umask gives a new one.
    bool GiveUsualPermissions() {
        int fd = partFile_->handle();
        struct stat old{};
        if (stat(QFile::encodeName(final_).constData(), &old) == 0) return fchmod(fd, old.st_mode & 07777) == 0;
        mode_t mask = umask(0);
        umask(mask);
        return fchmod(fd, 0666 & ~mask) == 0;
    }
    // A name that no longer is our file is left to whoever put it there.
    void DropPart() {
        if (PartIsOurs()) QFile::remove(part_);
        part_.clear();
        partFile_.reset();
    }

    host::PrinterSetup setup_;
    QPageLayout layout_;
    int resolution_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    int pages_ = 0;
    QString title_;
    QString final_;
    QString part_;
    std::unique_ptr<QTemporaryFile> partFile_;  // open from its making to the job's end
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

void OnPrintPartMade(std::function<void(const std::string& part)> hook) { PartMadeHook() = std::move(hook); }

std::shared_ptr<PrintDevice> QtPrintDevice(const host::PrinterSetup& setup) {
    host::PrinterLayout layout;
    if (!host::LayoutOf(setup, &layout)) return nullptr;
    return std::make_shared<QtDevice>(setup, layout);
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
