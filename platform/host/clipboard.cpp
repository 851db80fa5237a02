// The desktop's clipboard and the X11 primary selection through QClipboard.
// Text crosses as Unicode and is ANSI on our side: what comes in is UTF-8.
// What another program owns on X11 is asked for through selection.cpp,
// which never waits long on it. On Wayland QClipboard alone does: the formats
// come with the compositor's offer, and another client's text is read from
// a pipe that Qt gives up on after a second without data.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "host/host.h"
#include "host/selection.h"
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

constexpr int kOwnerPatienceMs = 1000;  // how long a paste waits for another program's text

// Another program's selection is asked for through selection.cpp; ours, or
// any off X11, is Qt's to answer at once.
bool Foreign(QClipboard* board, QClipboard::Mode mode) {
    bool ours = mode == QClipboard::Clipboard ? board->ownsClipboard() : board->ownsSelection();
    return !ours && selection::Active();
}

std::string ForeignText(selection::Which which) {
    std::optional<std::string> utf8 = selection::FetchUtf8(which, kOwnerPatienceMs);
    return utf8 ? FromQt(QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()))) : std::string();
}

}  // namespace

bool ClipboardHasText() {
    QClipboard* board = Board();
    if (!board) return false;
    if (Foreign(board, QClipboard::Clipboard)) return selection::MayHaveText(selection::Which::Clipboard);
    const QMimeData* data = board->mimeData(QClipboard::Clipboard);
    return data && data->hasText();
}

std::string ClipboardText() {
    QClipboard* board = Board();
    if (!board) return std::string();
    if (Foreign(board, QClipboard::Clipboard)) return ForeignText(selection::Which::Clipboard);
    return Take(QClipboard::Clipboard);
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
    if (!HasPrimarySelection()) return std::string();
    if (Foreign(Board(), QClipboard::Selection)) return ForeignText(selection::Which::Primary);
    return Take(QClipboard::Selection);
}

}  // namespace host
