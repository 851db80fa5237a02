// The end of the desktop session: the session manager's questions through
// Qt's QSessionManager (XSMP on X11), its Die and ShutdownCancelled, SIGTERM
// and SIGHUP, and the command that brings the program back with the session.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStringList>

#include <X11/SM/SMlib.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>

#include "host/session.h"

namespace host {
namespace {

struct SessionState {
    SessionHandlers handlers;
    // What the session manager's last save-yourself asked; a shutdown until
    // one is seen, which is what Qt alone can be sure of.
    bool shutdown = true;
    // The log-out was called off while the program waited to ask.
    bool cancelled = false;
    // The last question went without the person (the Die that follows says so too).
    bool criticalQuery = false;
    std::vector<std::string> restart;
    int signalPipe[2] = {-1, -1};
    QSocketNotifier* signals = nullptr;
    // Qt's own callbacks, called from ours.
    SmcCallbacks qt{};
};

SessionState& Z() {
    static auto* state = new SessionState;
    return *state;
}

void PushEnd(bool ending, bool critical, int exitCode) {
    Event ev;
    ev.type = Event::Type::EndSession;
    ev.ending = ending;
    ev.critical = critical;
    ev.exitCode = exitCode;
    PendingEvents().push_back(ev);
}

// A save-yourself: a checkpoint asks nobody; a shutdown asks every window,
// once mayAsk says whether the person may be asked. False refuses the shutdown.
bool AnswerSaveYourself(bool shutdown, const std::function<bool()>& mayAsk) {
    if (!shutdown) return true;
    Z().cancelled = false;
    bool interact = mayAsk();
    if (Z().cancelled) return true;  // called off meanwhile: nothing left to refuse
    Z().criticalQuery = !interact;
    // A chooser or print dialog left open ends as a cancel: the prompt's Yes
    // may need Save As, and only one such dialog opens at a time.
    CancelOpenDialog();
    return !Z().handlers.query || Z().handlers.query(!interact);
}

// ---------------------------------------------------------------- XSMP callbacks

// Qt learns of a save-yourself only that it happened, and of a cancelled
// shutdown nothing at all, so its callbacks are wrapped: ours note what the
// manager said and call Qt's, which go on as before.
void OnSaveYourself(SmcConn conn, SmPointer, int saveType, Bool shutdown, int interactStyle, Bool fast) {
    Z().shutdown = shutdown;
    if (Z().qt.save_yourself.callback)
        Z().qt.save_yourself.callback(conn, Z().qt.save_yourself.client_data, saveType, shutdown, interactStyle,
                                      fast);
}

// Qt's Die closes every window through the close button's way, which would
// ask again; the program ends from its own queue instead.
void OnDie(SmcConn, SmPointer) { PushEnd(true, Z().criticalQuery, 0); }

void OnShutdownCancelled(SmcConn conn, SmPointer) {
    Z().cancelled = true;
    if (Z().qt.shutdown_cancelled.callback)
        Z().qt.shutdown_cancelled.callback(conn, Z().qt.shutdown_cancelled.client_data);
    PushEnd(false, false, 0);
}

using OpenConnection = SmcConn (*)(char*, SmPointer, int, int, unsigned long, SmcCallbacks*, const char*, char**, int,
                                   char*);

// ---------------------------------------------------------------- restart command

// The program as the session manager should start it: the name it was
// started by, unless that was relative to a folder, which a restart need
// not start in.
QString ProgramForRestart() {
    QString first = QCoreApplication::arguments().value(0);
    if (first.isEmpty() || (first.contains(u'/') && !first.startsWith(u'/')))
        return QCoreApplication::applicationFilePath();
    return first;
}

void SetRestartCommand(QSessionManager& manager) {
    QStringList command{ProgramForRestart(), QStringLiteral("-session"),
                        manager.sessionId() + u'_' + manager.sessionKey()};
    for (const std::string& argument : Z().restart) command << QString::fromStdString(argument);
    manager.setRestartCommand(command);
}

// ---------------------------------------------------------------- signals

void OnEndSignal(int signal) {
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(signal);
    ssize_t ignored = write(Z().signalPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

void DrainSignals() {
    unsigned char bytes[16];
    bool any = false;
    while (read(Z().signalPipe[0], bytes, sizeof bytes) > 0) any = true;
    if (any) PushEnd(true, true, 0);
}

}  // namespace

void ConnectSessionManager(QGuiApplication* app) {
    QObject::connect(app, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
        SetRestartCommand(manager);
        if (!AnswerSaveYourself(Z().shutdown, [&manager] { return manager.allowsInteraction(); }))
            manager.cancel();
    });
    QObject::connect(app, &QGuiApplication::saveStateRequest, SetRestartCommand);
}

void SetSessionHandlers(const SessionHandlers& handlers) { Z().handlers = handlers; }

const SessionHandlers& CurrentSessionHandlers() { return Z().handlers; }

void CatchEndSignals() {
    SessionState& z = Z();
    if (z.signalPipe[0] < 0 && pipe2(z.signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    if (!z.signals && QCoreApplication::instance()) {
        z.signals = new QSocketNotifier(z.signalPipe[0], QSocketNotifier::Read);
        QObject::connect(z.signals, &QSocketNotifier::activated, DrainSignals);
    }
}

void ReleaseEndSignals() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    delete Z().signals;
    Z().signals = nullptr;
    if (Z().signalPipe[0] >= 0) DrainSignals();
}

void SetRestartArguments(std::vector<std::string> utf8Arguments) { Z().restart = std::move(utf8Arguments); }

const std::vector<std::string>& RestartArguments() { return Z().restart; }

bool SimulateSaveYourself(const SaveYourself& save) {
    return AnswerSaveYourself(save.shutdown, [&save] { return save.interact; });
}

void SimulateDie() { OnDie(nullptr, nullptr); }

void SimulateShutdownCancelled() { OnShutdownCancelled(nullptr, nullptr); }

}  // namespace host

// Qt's session client opens its connection here, the program's symbol taking
// the place of the library's (the program exports it), so the callbacks can
// be wrapped; the library's own does the work. The library is already loaded
// then, as a dependency of Qt's X11 plugin.
extern "C" __attribute__((visibility("default"))) SmcConn SmcOpenConnection(
    char* networkIds, SmPointer context, int major, int minor, unsigned long mask, SmcCallbacks* callbacks,
    const char* previousId, char** clientIdRet, int errorLength, char* errorStringRet) {
    static auto real = [] {
        void* library = dlopen("libSM.so.6", RTLD_LAZY | RTLD_NOLOAD);
        void* symbol = library ? dlsym(library, "SmcOpenConnection") : nullptr;
        if (!symbol) symbol = dlsym(RTLD_NEXT, "SmcOpenConnection");
        return reinterpret_cast<host::OpenConnection>(symbol);
    }();
    if (!real) {
        if (clientIdRet) *clientIdRet = nullptr;
        if (errorStringRet && errorLength > 0) std::snprintf(errorStringRet, errorLength, "libSM is not loaded");
        return nullptr;
    }
    using host::Z;
    static SmcCallbacks wrapped;
    if (callbacks) {
        Z().qt = *callbacks;
        wrapped = *callbacks;
        wrapped.save_yourself.callback = host::OnSaveYourself;
        wrapped.die.callback = host::OnDie;
        wrapped.shutdown_cancelled.callback = host::OnShutdownCancelled;
    }
    return real(networkIds, context, major, minor, mask, callbacks ? &wrapped : nullptr, previousId, clientIdRet,
                errorLength, errorStringRet);
}
