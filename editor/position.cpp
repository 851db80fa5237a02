// The status bar's "Ln, Col": whenever its queue runs empty the main loop
// asks the edit control where the caret is and, when it moved or the text
// changed, which line of the file holds it.
#include "editor/position.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/mainwnd.h"

DWORD ColumnAfter(const char* line, DWORD bytes) {
    DWORD column = 1;
    for (const char* p = line; p < line + bytes; p = CharNextA(p)) ++column;
    return column;
}

void cMainWnd::TrackCaret() {
    if (!editBox.hwnd) return;
    auto caret = static_cast<DWORD>(SendMessageA(editBox.hwnd, EM_GETCARETINDEX, 0, 0));
    if ((caret == caretSeen.caret && !caretSeen.stale) || !bStatusVisible || !statusBar.hwnd) return;
    caretSeen = CaretSeen{caret, false};
    auto line = static_cast<DWORD>(SendMessageA(editBox.hwnd, EM_FILELINEFROMCHAR, caret, 0));
    auto start = static_cast<DWORD>(SendMessageA(editBox.hwnd, EM_FILELINEINDEX, line, 0));
    // The line up to the caret; the buffer's first WORD says how much fits.
    DWORD before = caret > start ? caret - start : 0;
    DWORD copied = before < 0xFFFF ? before : 0xFFFF;
    static std::vector<char> text;
    text.assign(std::max<DWORD>(copied + 1, sizeof(WORD)), '\0');
    auto room = static_cast<WORD>(copied);
    std::memcpy(text.data(), &room, sizeof room);
    auto got = static_cast<DWORD>(SendMessageA(editBox.hwnd, EM_GETFILELINE, line, reinterpret_cast<LPARAM>(text.data())));
    text[std::min(got, copied)] = '\0';
    // Beyond what one request carries a byte counts as a character.
    DWORD column = ColumnAfter(text.data(), std::min(got, copied)) + (before - copied);
    char shown[48];
    std::snprintf(shown, sizeof shown, "Ln %lu, Col %lu", static_cast<unsigned long>(line) + 1,
                  static_cast<unsigned long>(column));
    if (std::strcmp(shown, statusBar.text.buffer) != 0)
        SendMessageA(statusBar.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown));
}
