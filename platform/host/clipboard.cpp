// The desktop's clipboard and the X11 primary selection through QClipboard.
// Text crosses as Unicode and is ANSI on our side: what comes in is UTF-8.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "host/host.h"
#include "kernel/codepage.h"

namespace host {
namespace {

QClipboard* Board() { return IsRunning() ? QGuiApplication::clipboard() : nullptr; }

QString ToQt(const std::string& ansi) { return QString::fromStdU32String(kernel::AnsiToUtf32(ansi)); }
std::string FromQt(const QString& text) { return kernel::Utf32ToAnsi(text.toStdU32String()); }

// What we last put on a board, as bytes and as the desktop got it: while the
// board still shows that text, reading it gives back those very bytes, so a
// copy of a legacy text is never rewritten as UTF-8 on its way back.
struct Given {
    std::string bytes;
    QString text;
};

Given& GivenFor(QClipboard::Mode mode) {
    static Given clipboard, selection;
    return mode == QClipboard::Selection ? selection : clipboard;
}

void Put(QClipboard::Mode mode, const std::string& ansi) {
    Given& given = GivenFor(mode);
    given.bytes = ansi;
    given.text = ToQt(ansi);
    Board()->setText(given.text, mode);
}

std::string Take(QClipboard::Mode mode) {
    QString text = Board()->text(mode);
    const Given& given = GivenFor(mode);
    return text == given.text && !given.bytes.empty() ? given.bytes : FromQt(text);
}

}  // namespace

bool ClipboardHasText() {
    QClipboard* board = Board();
    const QMimeData* data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    return data && data->hasText();
}

std::string ClipboardText() {
    return Board() ? Take(QClipboard::Clipboard) : std::string();
}

void SetClipboardText(const std::string& ansi) {
    if (Board()) Put(QClipboard::Clipboard, ansi);
}

void ClearClipboard() {
    if (QClipboard* board = Board()) board->clear(QClipboard::Clipboard);
}

bool HasPrimarySelection() {
    QClipboard* board = Board();
    return board && board->supportsSelection();
}

void SetPrimarySelection(const std::string& ansi) {
    if (HasPrimarySelection()) Put(QClipboard::Selection, ansi);
}

std::string PrimarySelection() {
    return HasPrimarySelection() ? Take(QClipboard::Selection) : std::string();
}

}  // namespace host
