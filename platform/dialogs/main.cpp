// The dialog program: the program starts it when it first needs a file
// chooser, a print dialog or a printer's facts, and talks to it over the
// socket it was given as standard input and output. It ends with the program:
// when the socket closes, or the program dies.
#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "dialogs/dialogs.h"

namespace {

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The program's own icon for the dialogs' frames, as it shows on its windows.
void TakeIcon(const wire::Message& m) {
    QIcon icon;
    for (std::size_t i = 1; i < m.size(); ++i) {
        QImage image = QImage::fromData(QByteArray::fromStdString(m[i]), "PNG");
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

}  // namespace

int main(int argc, char** argv) {
    // The program's end is ours too, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) return 0;
    // The socket leaves standard input and output: what a library prints
    // there (fontconfig's FC_DEBUG, say) would be read as a message.
    const int link = fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (link < 0) return 1;
    if (int null = open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0) {
        dup2(null, 0);
        if (dup2(2, 1) < 0) dup2(null, 1);
        close(null);
    }
    // The program's resource name, for WM_CLASS: Qt reads it from here.
    if (argc > 1) setenv("RESOURCE_NAME", argv[1], 1);
    QGuiApplication::setDesktopSettingsAware(true);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("quillet"));
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLET_APP_ID));

    wire::Reader reader;
    dialogs::Server server([link](const wire::Message& m) {
        if (!WriteAll(link, wire::Encode(m))) QCoreApplication::exit(1);
    });
    QSocketNotifier notifier(link, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buffer[65536];
        ssize_t n = read(link, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) return;
        if (n <= 0) {
            notifier.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        reader.Feed(buffer, static_cast<std::size_t>(n));
        while (std::optional<wire::Message> m = reader.Next()) {
            if (m->front() == "icon") TakeIcon(*m);
            else if (!server.Handle(*m)) QCoreApplication::exit(2);
        }
        if (reader.Broken()) QCoreApplication::exit(2);
    });
    return app.exec();
}
