// The file chooser, the print dialogs and the printer queries, asked of the
// dialog program: it holds Qt's widgets and printing, so the program itself
// never loads them. It starts when first needed and stays for the next
// dialog; it ends with the program. A dialog program that dies, cannot start
// or answers nonsense ends the dialog as a failure.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <string>

#include "host/dialog_link.h"
#include "host/dialog_messages.h"
#include "host/host.h"
#include "kernel/codepage.h"

namespace host {
namespace {

using wire::Message;

constexpr const char kProgram[] = "quillet-dialogs";
// A printer query waits this long for the print system behind it.
constexpr int kQueryWaitMs = 30000;
// A dialog program unused this long is ended: the next dialog starts a new
// one in about 50 ms more, and the memory it holds (some 10 MiB of its
// own) goes back meanwhile.
constexpr int kIdleMs = 60000;

std::string ToUtf8(const std::string& ansi) { return QString::fromStdU32String(kernel::AnsiToUtf32(ansi)).toStdString(); }
std::string ToAnsi(const std::string& utf8) {
    return kernel::Utf32ToAnsi(QString::fromStdString(utf8).toStdU32String());
}

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Beside the program first, so a build runs its own; then where an install
// puts it, PREFIX/libexec/quillet beside PREFIX/bin. QUILLET_DIALOGS names
// another.
std::string ProgramPath() {
    if (const char* named = std::getenv("QUILLET_DIALOGS"); named && *named) return named;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string dir(self, static_cast<std::size_t>(n));
    dir.erase(dir.rfind('/'));
    std::string beside = dir + "/" + kProgram;
    if (access(beside.c_str(), X_OK) == 0) return beside;
    std::string prefix = dir.substr(0, dir.rfind('/'));
    return prefix + "/libexec/quillet/" + kProgram;
}

void DropBrokenLater();

// The name X knows the program's windows by (WM_CLASS), as Qt picks it: the
// dialogs take it too, so the desktop and its rules treat them as ours.
std::string ResourceName() {
    if (const char* named = std::getenv("RESOURCE_NAME"); named && *named) return named;
    QStringList args = QCoreApplication::arguments();
    std::string self = args.isEmpty() ? std::string() : args.front().toStdString();
    self.erase(0, self.rfind('/') + 1);
    return self.empty() ? std::string("quillet") : self;
}

class ProcessLink : public DialogLink {
public:
    ~ProcessLink() override {
        notifier_.reset();
        if (fd_ >= 0) close(fd_);
        if (pid_ <= 0) return;
        // It ends when its socket closes; one that does not is ended.
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            usleep(2000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    // Null when there is no program to start.
    static std::unique_ptr<ProcessLink> Start() {
        std::string path = ProgramPath();
        if (path.empty() || access(path.c_str(), X_OK) != 0) return nullptr;
        std::string name = ResourceName();
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
        pid_t pid = fork();
        if (pid < 0) {
            close(pair[0]);
            close(pair[1]);
            return nullptr;
        }
        if (pid == 0) {
            // Only what is safe between fork and exec.
            dup2(pair[1], 0);
            dup2(pair[1], 1);
            // None of the program's files stay open in it.
            close_range(3, ~0U, 0);
            char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(name.c_str()), nullptr};
            execv(path.c_str(), argv);
            _exit(127);
        }
        close(pair[1]);
        auto link = std::unique_ptr<ProcessLink>(new ProcessLink(pair[0], pid));
        fcntl(link->fd_, F_SETFL, fcntl(link->fd_, F_GETFL) | O_NONBLOCK);
        return link;
    }

    bool Send(const Message& m) override {
        if (broken_) return false;
        std::string bytes = wire::Encode(m);
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                if (poll(&p, 1, 5000) <= 0) return Break();
                continue;
            }
            if (n <= 0) return Break();
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::optional<Message> Receive(int waitMs) override {
        long long until = NowMs() + waitMs;
        for (;;) {
            ReadWhatCame();
            if (!ready_.empty()) {
                Message m = std::move(ready_.front());
                ready_.pop_front();
                return m;
            }
            long long left = until - NowMs();
            if (broken_ || left <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
        }
    }

    bool Broken() const override { return broken_; }

private:
    ProcessLink(int fd, pid_t pid) : fd_(fd), pid_(pid) {
        // Its answers wake the modal loop.
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            ReadWhatCame();
            if (broken_) DropBrokenLater();
        });
    }

    bool Break() {
        broken_ = true;
        if (notifier_) notifier_->setEnabled(false);
        return false;
    }

    void ReadWhatCame() {
        while (!broken_) {
            char buffer[65536];
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;
            if (n <= 0) {
                Break();
                break;
            }
            reader_.Feed(buffer, static_cast<std::size_t>(n));
            while (std::optional<Message> m = reader_.Next()) ready_.push_back(std::move(*m));
            if (reader_.Broken()) Break();
        }
    }

    int fd_ = -1;
    pid_t pid_ = -1;
    bool broken_ = false;
    wire::Reader reader_;
    std::deque<Message> ready_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

std::unique_ptr<DialogLink>& Current() {
    static auto* link = new std::unique_ptr<DialogLink>;
    return *link;
}
bool& Replaced() {
    static bool replaced = false;
    return replaced;
}

// The program's icon, so the dialogs' frames show it as its own windows do.
Message IconMessage() {
    Message m{"icon"};
    QIcon icon = QGuiApplication::windowIcon();
    for (int size : {16, 32, 48}) {
        QImage image = icon.isNull() ? QImage() : icon.pixmap(size, size).toImage();
        if (image.isNull()) continue;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m.push_back(png.toStdString());
    }
    return m;
}

// The link, started anew after one that broke; null when none can be had.
DialogLink* Link() {
    if (!IsRunning()) return nullptr;
    std::unique_ptr<DialogLink>& link = Current();
    if (link && link->Broken()) link.reset();
    if (!link && !Replaced()) {
        link = ProcessLink::Start();
        if (link) link->Send(IconMessage());
    }
    return link.get();
}

// A broken link is dropped; one that spoke nonsense is ended.
void Drop() {
    if (!Replaced()) Current().reset();
}

bool DialogShown();

// A dialog program that died between dialogs is reaped now, not when the
// next dialog or the idle timer comes; an open dialog fails and drops it.
void DropBrokenLater() {
    QTimer::singleShot(0, qApp, [] {
        if (!DialogShown() && Current() && Current()->Broken()) Drop();
    });
}

// Counts the dialog program's idle time from now.
void Used() {
    if (Replaced() || !Current()) return;
    static QTimer* idle = nullptr;
    if (!idle) {
        idle = new QTimer;
        idle->setSingleShot(true);
        QObject::connect(idle, &QTimer::timeout, [] {
            if (!DialogShown()) Drop();
        });
    }
    idle->start(kIdleMs);
}

// One question, one answer of the expected kind, or nothing.
std::optional<Message> Ask(const Message& question, const char* answerTag) {
    DialogLink* link = Link();
    if (!link || !link->Send(question)) {
        Drop();
        return std::nullopt;
    }
    std::optional<Message> answer = link->Receive(kQueryWaitMs);
    if (!answer || answer->front() != answerTag) {
        Drop();
        return std::nullopt;
    }
    Used();
    return answer;
}

dialogmsg::Owner OwnerOf(ScreenWindow* owner) {
    dialogmsg::Owner o;
    QWindow* w = QtWindowOf(owner);
    if (!w) return o;
    QRect g = w->geometry();
    o.window = w->winId();
    o.x = g.x();
    o.y = g.y();
    o.width = g.width();
    o.height = g.height();
    return o;
}

host::PrinterSetup SetupToUtf8(PrinterSetup s) {
    s.queue = ToUtf8(s.queue);
    s.outputFile = ToUtf8(s.outputFile);
    return s;
}
host::PrinterSetup SetupToAnsi(PrinterSetup s) {
    s.queue = ToAnsi(s.queue);
    s.outputFile = ToAnsi(s.outputFile);
    return s;
}

const char* UnitName(MarginUnit unit) { return unit == MarginUnit::Inch ? "in" : "mm"; }

}  // namespace

// ---------------------------------------------------------------- one open dialog

// What the file chooser and the printing dialogs share: the request sent,
// the owner it stands over, the answer once it came.
class OpenDialog {
public:
    ScreenWindow* owner = nullptr;
    std::string answerTag;
    bool finished = false;
    bool failed = false;
    Message answer;

    bool Finished() {
        if (finished) return true;
        DialogLink* link = Current().get();
        if (!link) return Fail();
        while (std::optional<Message> m = link->Receive(0)) {
            if (m->front() != answerTag) return Fail();
            answer = std::move(*m);
            finished = true;
            return true;
        }
        return link->Broken() ? Fail() : false;
    }

    // Ends the dialog if it is still open; true when an answer came.
    bool Close() {
        if (!Finished() && Current()) {
            Current()->Send({"cancel"});
            std::optional<Message> m = Current()->Receive(2000);
            if (m && m->front() == answerTag) {
                answer = std::move(*m);
                finished = true;
                return false;  // cancelled: the answer is not the person's
            }
            Fail();
        }
        return finished && !failed;
    }

    bool Fail() {
        finished = true;
        failed = true;
        answer.clear();
        Drop();
        return true;
    }
};

namespace {

OpenDialog*& Shown() {
    static OpenDialog* shown = nullptr;
    return shown;
}

bool DialogShown() { return Shown() != nullptr; }

template <typename Dialog>
Dialog* OpenOver(Message request, ScreenWindow* owner, const char* answerTag) {
    if (!IsRunning() || Shown()) return nullptr;  // one at a time, as the program asks them
    auto* d = new Dialog;
    d->owner = owner;
    d->answerTag = answerTag;
    Shown() = d;
    // A dialog program that cannot start or hear us ends the dialog at once.
    DialogLink* link = Link();
    if (!link || !link->Send(request)) d->Fail();
    return d;
}

}  // namespace

bool RaiseDialogOver(ScreenWindow* window) {
    OpenDialog* d = Shown();
    if (!d || d->owner != window || d->finished || !Current()) return false;
    Current()->Send({"raise"});
    return true;
}

// ---------------------------------------------------------------- file chooser

class FileChooser : public OpenDialog {};

FileChooser* OpenFileChooser(const FileChooserRequest& r, ScreenWindow* owner) {
    Message m{"chooser"};
    dialogmsg::PutOwner(m, OwnerOf(owner));
    m.push_back(r.mode == FileChooserRequest::Mode::Save ? "save" : "open");
    m.push_back(ToUtf8(r.title));
    m.push_back(wire::Num(static_cast<int>(r.filterIndex)));
    m.push_back(r.folder);
    m.push_back(r.name);
    m.push_back(wire::Num(r.mustExist));
    m.push_back(wire::Num(r.confirmOverwrite));
    m.push_back(ToUtf8(r.defaultSuffix));
    for (const std::string& f : r.nameFilters) m.push_back(ToUtf8(f));
    return OpenOver<FileChooser>(std::move(m), owner, "chosen");
}

bool FileChooserFinished(const FileChooser* chooser) {
    return !chooser || const_cast<FileChooser*>(chooser)->Finished();
}

FileChoice CloseFileChooser(FileChooser* chooser) {
    std::unique_ptr<FileChooser> owned(chooser);
    FileChoice choice;
    if (!owned) return choice;
    if (Shown() == owned.get()) Shown() = nullptr;
    bool answered = owned->Close();
    Used();
    choice.failed = owned->failed;
    const Message& a = owned->answer;
    int accepted = 0, index = 0;
    if (answered && (a.size() != 4 || !wire::ToInt(a[1], &accepted) || !wire::ToInt(a[3], &index) || index < 0)) {
        owned->Fail();
        choice.failed = true;
        return choice;
    }
    if (!answered) return choice;
    choice.accepted = accepted == 1;
    if (choice.accepted) choice.path = QString::fromStdString(a[2]).toStdU32String();
    choice.filterIndex = static_cast<std::size_t>(index);
    return choice;
}

// ---------------------------------------------------------------- printers

PrinterSetup DefaultPrinter() {
    PrinterSetup s;
    std::optional<Message> a = Ask({"default-printer"}, "printer");
    if (a && a->size() == 1 + dialogmsg::kSetupFields && dialogmsg::GetSetup(*a, 1, &s)) return SetupToAnsi(s);
    return PrinterSetup{};
}

bool PrinterExists(const PrinterSetup& s) {
    if (s.queue.empty()) return true;
    Message q{"printer-exists"};
    dialogmsg::PutSetup(q, SetupToUtf8(s));
    std::optional<Message> a = Ask(q, "exists");
    return a && a->size() == 2 && (*a)[1] == "1";
}

PageFacts PageOf(const PrinterSetup& s, MarginUnit unit) {
    Message q{"page-of"};
    dialogmsg::PutSetup(q, SetupToUtf8(s));
    q.push_back(UnitName(unit));
    std::optional<Message> a = Ask(q, "page");
    double v[6] = {};
    if (!a || a->size() != 7 || !dialogmsg::GetDoubles(*a, 1, 6, v)) return PageFacts{};
    return PageFacts{v[0], v[1], v[2], v[3], v[4], v[5]};
}

MarginUnit LocaleMarginUnit() {
    return QLocale::system().measurementSystem() == QLocale::MetricSystem ? MarginUnit::Millimetre : MarginUnit::Inch;
}

bool LayoutOf(const PrinterSetup& s, PrinterLayout* layout) {
    Message q{"layout"};
    dialogmsg::PutSetup(q, SetupToUtf8(s));
    std::optional<Message> a = Ask(q, "layout");
    PrinterLayout l;
    double v[6] = {};
    bool landscape = false;
    if (!a || a->size() != 10 || !wire::ToInt((*a)[1], &l.resolution) || !wire::ToInt((*a)[2], &l.sizeId) ||
        !dialogmsg::GetFlag((*a)[5], &landscape) || !dialogmsg::GetDoubles(*a, 3, 2, v) ||
        !dialogmsg::GetDoubles(*a, 6, 4, v + 2) || l.resolution <= 0 || v[0] <= 0 || v[1] <= 0)
        return false;
    l.width = v[0];
    l.height = v[1];
    l.landscape = landscape;
    l.left = v[2];
    l.top = v[3];
    l.right = v[4];
    l.bottom = v[5];
    *layout = l;
    return true;
}

// ---------------------------------------------------------------- printing dialogs

class PrintingDialog : public OpenDialog {
public:
    bool print = false;
};

PrintingDialog* OpenPrintDialog(const PrintRequest& r, ScreenWindow* owner) {
    Message m{"print"};
    dialogmsg::PutOwner(m, OwnerOf(owner));
    dialogmsg::PutSetup(m, SetupToUtf8(r.setup));
    for (bool b : {r.offerSelection, r.offerPageRange, r.selection, r.collate}) m.push_back(wire::Num(b));
    m.push_back(wire::Num(r.copies));
    PrintingDialog* d = OpenOver<PrintingDialog>(std::move(m), owner, "printed");
    if (d) d->print = true;
    return d;
}

PrintingDialog* OpenPageSetupDialog(const PageSetupRequest& r, ScreenWindow* owner) {
    Message m{"pagesetup"};
    dialogmsg::PutOwner(m, OwnerOf(owner));
    dialogmsg::PutSetup(m, SetupToUtf8(r.setup));
    m.push_back(UnitName(r.unit));
    m.push_back(wire::Num(r.useMargins));
    for (double v : {r.left, r.top, r.right, r.bottom}) m.push_back(wire::Num(v));
    return OpenOver<PrintingDialog>(std::move(m), owner, "pagesetup");
}

bool PrintingDialogFinished(const PrintingDialog* d) { return !d || const_cast<PrintingDialog*>(d)->Finished(); }

PrintingChoice ClosePrintingDialog(PrintingDialog* dialog) {
    std::unique_ptr<PrintingDialog> d(dialog);
    PrintingChoice c;
    if (!d) return c;
    if (Shown() == d.get()) Shown() = nullptr;
    bool answered = d->Close();
    Used();
    c.failed = d->failed;
    if (!answered) return c;
    const Message& a = d->answer;
    std::size_t rest = 2 + dialogmsg::kSetupFields;
    bool ok = a.size() == rest + (d->print ? 3 : 4) && dialogmsg::GetFlag(a[1], &c.accepted) &&
              dialogmsg::GetSetup(a, 2, &c.setup);
    if (ok && d->print)
        ok = dialogmsg::GetFlag(a[rest], &c.selection) && dialogmsg::GetFlag(a[rest + 1], &c.collate) &&
             wire::ToInt(a[rest + 2], &c.copies);
    double m[4] = {};
    if (ok && !d->print) ok = dialogmsg::GetDoubles(a, rest, 4, m);
    if (!ok) {
        d->Fail();
        PrintingChoice failed;
        failed.failed = true;
        return failed;
    }
    if (!c.accepted) return PrintingChoice{};
    c.setup = SetupToAnsi(c.setup);
    c.left = m[0];
    c.top = m[1];
    c.right = m[2];
    c.bottom = m[3];
    return c;
}

// ---------------------------------------------------------------- the link

// Null: the dialog program again.
void UseDialogLink(std::unique_ptr<DialogLink> link) {
    Current() = std::move(link);
    Replaced() = Current() != nullptr;
}

void CloseDialogLink() {
    if (!Replaced()) Current().reset();
}

}  // namespace host
