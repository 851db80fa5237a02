// The application object and everything the host knows about the desktop:
// screens, palette, pointer, session end. Before Start and after Stop the
// answers are those of a plain 1024 by 768 desktop so code running outside
// WinMain still works.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyleHints>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/accessible.h"
#include "host/host.h"
#include "host/session.h"

namespace host {
namespace {

// Qt reads the X connection on a thread of its own, which then wakes this
// one: two wake-ups in a row before a key reaches the window, each of which
// can cost a tenth of a millisecond on an idle processor. Watching the
// connection here as well wakes both threads at once, so this one is already
// up when the reader passes the events on. After such a wake the watch rests
// until events have come through, so data the reader has not yet taken never
// makes this thread spin.
class ConnectionWatch : public QAbstractNativeEventFilter {
public:
    explicit ConnectionWatch(int fd) : notifier_(fd, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { notifier_.setEnabled(false); });
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ConnectionWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override {
        if (!notifier_.isEnabled()) notifier_.setEnabled(true);
        return false;
    }

private:
    QSocketNotifier notifier_;
};

struct AppState {
    QGuiApplication* app = nullptr;
    Platform platform = Platform::Other;
    std::deque<Event> events;
    bool startingUp = false;
    std::string startupError;
    QtMessageHandler previousHandler = nullptr;
    // Ends a wait for events at the next timer; one timer kept for every
    // wait, re-armed only when the time it must end moves.
    QTimer* wake = nullptr;
    ConnectionWatch* watch = nullptr;
    std::chrono::steady_clock::time_point wakeAt;
    // Qt keeps pointers into argc/argv for the application's life.
    int argc = 0;
    std::vector<std::string> args;
    std::vector<char*> argv;
};

AppState& S() {
    static auto* state = new AppState;
    return *state;
}

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Where WAYLAND_DISPLAY points: a path, or a name in XDG_RUNTIME_DIR.
std::string WaylandSocketPath() {
    std::string name = std::getenv("WAYLAND_DISPLAY");
    if (name.front() == '/') return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::string(runtime && *runtime ? runtime : "$XDG_RUNTIME_DIR") + "/" + name;
}

// Whether a compositor accepts a connection there, asked before Qt is, which
// would complain in lines of its own.
bool SocketAnswers(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// While Qt starts, its complaints about an unreachable display are collected
// and its fatal ending replaced by one clear line and exit code 1.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        if (S().startupError.empty() && message.contains(QLatin1String("could not connect to display")))
            S().startupError = message.toStdString();
        return;
    }
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        std::fprintf(stderr, "quillet: cannot open display \"%s\": no X server is reachable there\n", display);
    else if (IsSet("WAYLAND_DISPLAY"))
        std::fprintf(stderr, "quillet: cannot open the Wayland display at %s (WAYLAND_DISPLAY)\n",
                     WaylandSocketPath().c_str());
    else
        std::fprintf(stderr, "quillet: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
    std::fflush(stderr);
    std::_Exit(1);
}

// Qt ends the process with exit() from inside its event handling when the
// display goes away, and parts of Qt are gone before the program's static
// objects save their settings and destroy their windows. From then on the
// host leaves Qt alone. A run that ends normally has stopped the host first.
void LeaveQtAlone() { S().app = nullptr; }

// The display is gone and Qt is about to end the process: every window is
// told the session ends, with nobody to ask, and the process ends with 1 as
// Qt would have ended it. The windows' screens are past saving: the host
// leaves Qt alone first.
void LoseDisplay() {
    static bool lost = false;
    if (lost) return;
    lost = true;
    std::fflush(nullptr);
    LeaveQtAlone();
    Event ev;
    ev.type = Event::Type::EndSession;
    ev.ending = true;
    ev.critical = true;
    ev.exitCode = 1;
    if (CurrentSessionHandlers().end) CurrentSessionHandlers().end(ev);
    std::exit(1);
}

// Qt says so on this thread, just before its exit(1), when the X server goes.
void X11MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (S().previousHandler) S().previousHandler(type, context, message);
    else std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) LoseDisplay();
}

// On Wayland Qt ends the process with _exit() when the compositor goes, from
// its reading thread or from this one, whichever sees it first, so nothing
// of the program's own exit would run: no settings saved. Its line saying
// so comes first, through here. On this thread the program ends as on X11,
// with exit(1); on the reading thread this one is asked to, and the reader
// waits for it, never to come back.
void WaylandMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (S().previousHandler) S().previousHandler(type, context, message);
    else std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type != QtWarningMsg || !message.startsWith(QLatin1String("The Wayland connection ")) ||
        !(message.contains(QLatin1String("broke")) || message.contains(QLatin1String("fatal error"))))
        return;
    std::fflush(nullptr);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) LoseDisplay();
    QMetaObject::invokeMethod(app, [] { LoseDisplay(); }, Qt::QueuedConnection);
    for (;;) pause();
}

COLORREF ToColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace

bool Start(int argc, char** argv, Backend backend, std::string* error) {
    AppState& s = S();
    if (s.app) return true;
    s.args.clear();
    for (int i = 0; i < argc; ++i) s.args.emplace_back(argv[i]);
    if (s.args.empty()) s.args.emplace_back("quillet");
    if (backend == Backend::Offscreen) {
        s.args.emplace_back("-platform");
        s.args.emplace_back("offscreen");
    }
    s.argv.clear();
    for (auto& a : s.args) s.argv.push_back(a.data());
    s.argv.push_back(nullptr);
    s.argc = static_cast<int>(s.args.size());

    if (backend == Backend::Desktop) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        bool noDisplay = !(display && *display) && !(wayland && *wayland);
        if (noDisplay && !(platform && *platform)) {
            if (error) *error = "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set";
            return false;
        }
        if (IsSet("WAYLAND_DISPLAY") && !(platform && *platform) && !SocketAnswers(WaylandSocketPath())) {
            if (!IsSet("DISPLAY")) {
                if (error)
                    *error = "cannot open a display: no Wayland compositor answers at " + WaylandSocketPath() +
                             " (WAYLAND_DISPLAY) and DISPLAY is not set";
                return false;
            }
            // The compositor is gone but an X server may be there: go straight to it.
            s.args.insert(s.args.begin() + 1, {std::string("-platform"), std::string("xcb")});
            s.argv.clear();
            for (auto& a : s.args) s.argv.push_back(a.data());
            s.argv.push_back(nullptr);
            s.argc = static_cast<int>(s.args.size());
        }
    }
    // Only a desktop start is worth the thread; offscreen runs measure at once.
    if (backend == Backend::Desktop) BeginFontSetUp();
    QGuiApplication::setDesktopSettingsAware(true);
    s.previousHandler = qInstallMessageHandler(StartupMessageHandler);
    // Widgets for the file chooser and the print dialogs, which run here.
    s.app = new QApplication(s.argc, s.argv.data());
    static bool leaveRegistered = false;
    if (backend == Backend::Desktop && !leaveRegistered) leaveRegistered = std::atexit(LeaveQtAlone) == 0;
    FontSetUpMayListFonts();
    qInstallMessageHandler(s.previousHandler);
    QString name = QGuiApplication::platformName();
    if (name == QLatin1String("xcb")) s.platform = Platform::X11;
    else if (name.startsWith(QLatin1String("wayland"))) s.platform = Platform::Wayland;
    else if (name == QLatin1String("offscreen")) s.platform = Platform::Offscreen;
    if (s.platform == Platform::Wayland) qInstallMessageHandler(WaylandMessageHandler);
    if (s.platform == Platform::X11) qInstallMessageHandler(X11MessageHandler);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setApplicationName(QStringLiteral("quillet"));
    a11y::Install();
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t* c = x11->connection()) s.watch = new ConnectionWatch(xcb_get_file_descriptor(c));
    // Wayland compositors match windows to the .desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLET_APP_ID));

    ConnectSessionManager(s.app);
    return true;
}

void Stop() {
    AppState& s = S();
    if (!s.app) return;
    AwaitFontSetUp();
    s.events.clear();
    delete s.wake;
    s.wake = nullptr;
    delete s.watch;
    s.watch = nullptr;
    if (s.platform == Platform::Wayland || s.platform == Platform::X11) qInstallMessageHandler(s.previousHandler);
    delete s.app;
    s.app = nullptr;
    s.platform = Platform::Other;
}

bool IsRunning() { return S().app != nullptr; }

Platform CurrentPlatform() { return S().platform; }

int& Beeps() {
    static int beeps = 0;
    return beeps;
}

// The X server's bell on Qt's own connection; other desktops have none to ring.
void Beep() {
    ++Beeps();
    if (!S().app) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    xcb_bell(c, 0);
    xcb_flush(c);
}

int BeepCount() { return Beeps(); }

void ProcessEvents(int maxWaitMs) {
    AppState& s = S();
    if (!s.app) return;
    if (maxWaitMs == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    if (maxWaitMs > 0) {
        // A wait that ends a little early only loops once more; one that ends
        // late holds a due timer back, by a millisecond at most (the queue
        // counts in whole ones).
        using std::chrono::milliseconds;
        auto at = std::chrono::steady_clock::now() + milliseconds(maxWaitMs);
        if (!s.wake) {
            s.wake = new QTimer;
            s.wake->setSingleShot(true);
        }
        if (!s.wake->isActive() || s.wakeAt > at + milliseconds(1) || s.wakeAt + milliseconds(2) < at) {
            s.wake->start(maxWaitMs);  // its event alone ends the wait
            s.wakeAt = at;
        }
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

std::deque<Event>& PendingEvents() { return S().events; }

ScreenInfo PrimaryScreen() {
    ScreenInfo info;
    if (!S().app) return info;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return info;
    QRect g = screen->geometry();
    QRect a = screen->availableGeometry();
    info.width = g.width();
    info.height = g.height();
    info.work = RECT{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
    return info;
}

RECT NearestScreenRect(const RECT& r, bool workArea) {
    ScreenInfo primary = PrimaryScreen();
    RECT best = workArea ? primary.work : RECT{0, 0, primary.width, primary.height};
    if (!S().app) return best;
    // In 64 bits: the corners may be anything an int holds, and so may the
    // distance of their centre from a screen.
    const std::int64_t cx = (std::int64_t{r.left} + r.right) / 2, cy = (std::int64_t{r.top} + r.bottom) / 2;
    auto off = [](std::int64_t v, int low, int high) -> std::uint64_t {
        return static_cast<std::uint64_t>(v < low ? low - v : v > high ? v - high : 0);
    };
    bool found = false;
    std::uint64_t bestDistance = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        QRect g = workArea ? screen->availableGeometry() : screen->geometry();
        std::uint64_t dx = off(cx, g.left(), g.right()), dy = off(cy, g.top(), g.bottom());
        std::uint64_t distance = dx * dx + dy * dy;
        if (!found || distance < bestDistance) {
            found = true;
            bestDistance = distance;
            best = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        }
    }
    return best;
}

bool PaletteColor(int sysColor, COLORREF* color) {
    if (!S().app) return false;
    const QPalette pal = QGuiApplication::palette();
    auto c = [&](QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
        *color = ToColorRef(pal.color(group, role));
        return true;
    };
    switch (sysColor) {
    case COLOR_BTNFACE:
    case COLOR_MENU:
    case COLOR_MENUBAR:
    case COLOR_ACTIVEBORDER:
    case COLOR_INACTIVEBORDER: return c(QPalette::Button);
    case COLOR_3DLIGHT: {
        // Between the face and the highlight, as the classic light edge is.
        QColor face = pal.color(QPalette::Active, QPalette::Button), light = pal.color(QPalette::Active, QPalette::Light);
        *color = RGB((face.red() + light.red() + 1) / 2, (face.green() + light.green() + 1) / 2,
                     (face.blue() + light.blue() + 1) / 2);
        return true;
    }
    case COLOR_BTNHIGHLIGHT: return c(QPalette::Light);
    case COLOR_BTNSHADOW: return c(QPalette::Dark);
    case COLOR_3DDKSHADOW: return c(QPalette::Shadow);
    case COLOR_BTNTEXT: return c(QPalette::ButtonText);
    case COLOR_WINDOW: return c(QPalette::Base);
    case COLOR_WINDOWTEXT:
    case COLOR_MENUTEXT: return c(QPalette::Text);
    case COLOR_WINDOWFRAME: return c(QPalette::Shadow);
    case COLOR_HIGHLIGHT:
    case COLOR_MENUHILIGHT:
    case COLOR_ACTIVECAPTION: return c(QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_CAPTIONTEXT: return c(QPalette::HighlightedText);
    case COLOR_GRAYTEXT: return c(QPalette::Text, QPalette::Disabled);
    case COLOR_INFOBK: return c(QPalette::ToolTipBase);
    case COLOR_INFOTEXT: return c(QPalette::ToolTipText);
    case COLOR_APPWORKSPACE:
    case COLOR_BACKGROUND: return c(QPalette::Mid);
    case COLOR_INACTIVECAPTION: return c(QPalette::Mid);
    case COLOR_INACTIVECAPTIONTEXT: return c(QPalette::Text, QPalette::Disabled);
    case COLOR_HOTLIGHT: return c(QPalette::Link);
    case COLOR_SCROLLBAR: return c(QPalette::Midlight);
    default: return false;
    }
}

POINT CursorPos() {
    if (!S().app) return POINT{0, 0};
    QPoint p = QCursor::pos();
    return POINT{p.x(), p.y()};
}

namespace {

// Our own picture where the icon theme has none: a disc or a triangle with
// its sign, in the colours such icons have everywhere.
QImage DrawnIcon(int iconId, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    auto sign = [&p](const QString& text, QColor color, QRectF box) {
        QFont font(QStringLiteral("Sans"));
        font.setBold(true);
        font.setPixelSize(20);
        p.setFont(font);
        p.setPen(color);
        p.drawText(box, Qt::AlignCenter, text);
    };
    QRectF disc(1.5, 1.5, 29, 29);
    switch (iconId) {
    case 32513: {  // error: a white cross on red
        p.setPen(QPen(QColor(0x8e, 0x1b, 0x1b), 1));
        p.setBrush(QColor(0xd8, 0x2f, 0x2f));
        p.drawEllipse(disc);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
        p.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
        break;
    }
    case 32514:  // question
    case 32516:  // information
        p.setPen(QPen(QColor(0x1a, 0x4a, 0x8a), 1));
        p.setBrush(QColor(0x2f, 0x6f, 0xc8));
        p.drawEllipse(disc);
        sign(iconId == 32514 ? QStringLiteral("?") : QStringLiteral("i"), Qt::white, disc);
        break;
    case 32515: {  // warning: a black sign on a yellow triangle
        QPainterPath triangle;
        triangle.moveTo(16, 2);
        triangle.lineTo(30.5, 29);
        triangle.lineTo(1.5, 29);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(0x9a, 0x74, 0x00), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(0xf4, 0xc4, 0x20));
        p.drawPath(triangle);
        sign(QStringLiteral("!"), Qt::black, QRectF(1.5, 9, 29, 20));
        break;
    }
    default: {  // a program: a window with its title bar
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 5.5, 25, 21));
        p.setBrush(QColor(0x2f, 0x6f, 0xc8));
        p.drawRect(QRectF(3.5, 5.5, 25, 5));
        break;
    }
    }
    return image;
}

}  // namespace

QImage SystemIconImage(int iconId, int size) {
    if (!S().app) return {};
    struct Row {
        int id;
        const char* theme;
    };
    static const Row kRows[] = {
        {32512, "application-x-executable"},
        {32513, "dialog-error"},
        {32514, "dialog-question"},
        {32515, "dialog-warning"},
        {32516, "dialog-information"},
    };
    for (const Row& row : kRows) {
        if (row.id != iconId) continue;
        QIcon icon = QIcon::fromTheme(QLatin1String(row.theme));
        if (!icon.isNull()) {
            QImage image = icon.pixmap(size, size).toImage();
            if (!image.isNull()) return image;
        }
        return DrawnIcon(iconId, size);
    }
    return {};
}

namespace {
bool& Pretending() {
    static bool pretending = false;
    return pretending;
}
}  // namespace

bool DesktopPlacesWindows() {
    return Pretending() || S().platform == Platform::Wayland;
}

void PretendDesktopPlacesWindows(bool on) { Pretending() = on; }

int DoubleClickTimeMs() {
    if (!S().app) return 500;
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

int CursorFlashTimeMs() {
    if (!S().app) return -1;
    return std::max(0, QGuiApplication::styleHints()->cursorFlashTime());
}

}  // namespace host
