// The status bar's "Ln, Col": whenever its queue runs empty the main loop
// asks whether the caret moved (the edit control sends no word of it) and,
// only then, or after a change of the text, counts the lines before it.
#include "editor/position.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/mainwnd.h"

DWORD CaretAfter(DWORD oldStart, DWORD oldEnd, DWORD oldCaret, DWORD start, DWORD end) {
    if (start == oldStart && end == oldEnd) return oldCaret;
    bool startStayed = start == oldStart || start == oldEnd;
    bool endStayed = end == oldStart || end == oldEnd;
    if (endStayed && !startStayed) return start;
    return end;  // a fresh selection (select all, a match found) ends at its caret
}

TextPosition PositionAt(const char* text, DWORD length) {
    TextPosition at{1, 1};
    const char* lineStart = text;
    for (DWORD i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= length || text[i + 1] != '\n'))) {
            ++at.line;
            lineStart = text + i + 1;
        }
    }
    for (const char* p = lineStart; p < text + length; p = CharNextA(p)) ++at.column;
    return at;
}

void cMainWnd::TrackCaret() {
    if (!editBox.hwnd) return;
    DWORD start = 0, end = 0;
    SendMessageA(editBox.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    DWORD caret = CaretAfter(caretSeen.start, caretSeen.end, caretSeen.caret, start, end);
    bool moved = caret != caretSeen.caret;
    caretSeen.start = start;
    caretSeen.end = end;
    caretSeen.caret = caret;
    if (!(moved || caretSeen.stale) || !bStatusVisible || !statusBar.hwnd) return;
    caretSeen.stale = false;
    // Only the text before the caret is copied, unless the cache holds it all anyway.
    const char* text = textCache;
    static std::vector<char> before;
    if (!text) {
        before.resize(static_cast<std::size_t>(caret) + 1);
        DWORD got = static_cast<DWORD>(
            SendMessageA(editBox.hwnd, WM_GETTEXT, before.size(), reinterpret_cast<LPARAM>(before.data())));
        if (got < caret) caret = got;
        text = before.data();
    }
    TextPosition at = PositionAt(text, caret);
    char shown[48];
    std::snprintf(shown, sizeof shown, "Ln %lu, Col %lu", static_cast<unsigned long>(at.line),
                  static_cast<unsigned long>(at.column));
    if (std::strcmp(shown, statusBar.text.buffer) != 0) SendMessageA(statusBar.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown));
}
