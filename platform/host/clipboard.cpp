// The desktop's clipboard and the X11 primary selection through QClipboard.
// Text crosses as Unicode and is ANSI on our side.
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

}  // namespace

bool ClipboardHasText() {
    QClipboard* board = Board();
    const QMimeData* data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    return data && data->hasText();
}

std::string ClipboardText() {
    QClipboard* board = Board();
    return board ? FromQt(board->text(QClipboard::Clipboard)) : std::string();
}

void SetClipboardText(const std::string& ansi) {
    if (QClipboard* board = Board()) board->setText(ToQt(ansi), QClipboard::Clipboard);
}

void ClearClipboard() {
    if (QClipboard* board = Board()) board->clear(QClipboard::Clipboard);
}

bool HasPrimarySelection() {
    QClipboard* board = Board();
    return board && board->supportsSelection();
}

void SetPrimarySelection(const std::string& ansi) {
    if (HasPrimarySelection()) Board()->setText(ToQt(ansi), QClipboard::Selection);
}

std::string PrimarySelection() {
    return HasPrimarySelection() ? FromQt(Board()->text(QClipboard::Selection)) : std::string();
}

}  // namespace host
