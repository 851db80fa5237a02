// Find and Find Next. One FINDREPLACEA record, filled once, serves every Find
// dialog and every search: the dialog writes the search text and the options
// into it, and they stay for Find Next and for the next opening. The dialog
// reports through the registered message (OnFindMsg); each search runs on the
// text cache and selects the match in the edit control.
#include "search/search.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "app/app.h"

namespace {

const char kAppName[] = "Quillet";

bool SameLetter(char a, char b) {
    if (a == b) return true;  // equal bytes are equal in any case
    char pair[2] = {a, b};
    CharUpperBuffA(pair, 2);
    return pair[0] == pair[1];
}

// Bytes of the code page's characters: a UTF-8 sequence or one other byte.
// The bytes inside a sequence are no letters of their own, so only
// one-byte characters fold by case.
std::ptrdiff_t CharLength(const char* p) {
    if (static_cast<unsigned char>(*p) < 0x80) return *p ? 1 : 0;
    return CharNextA(p) - p;
}

// Whether the character at p continues a word. A byte of its own is judged
// by the code page's letters; a UTF-8 character by what it is: Latin-1 as the
// code page has it, punctuation and currency signs not, and the characters
// of every other script as letters.
bool IsWordChar(const char* p) {
    std::ptrdiff_t n = CharLength(p);
    if (n <= 1) return n == 1 && IsCharAlphaNumericA(*p);
    auto byte = [p](std::ptrdiff_t i) { return static_cast<char32_t>(static_cast<unsigned char>(p[i])); };
    char32_t ch = byte(0) & (0x7F >> n);
    for (std::ptrdiff_t i = 1; i < n; ++i) ch = (ch << 6) | (byte(i) & 0x3F);
    if (ch < 0xA0) return false;  // controls
    if (ch <= 0xFF) return IsCharAlphaNumericA(static_cast<char>(ch));
    bool punctuation = ch >= 0x2000 && ch <= 0x206F, currency = ch >= 0x20A0 && ch <= 0x20CF;
    return !punctuation && !currency;
}

// No letter or digit just before the candidate; the text's start passes.
bool StartsWord(const char* text, DWORD at) { return at == 0 || !IsWordChar(CharPrevA(text, text + at)); }

}  // namespace

int MatchAt(const char* text, const char* pattern, bool matchCase, bool wholeWord) {
    while (*pattern) {
        std::ptrdiff_t n = CharLength(pattern);
        if (CharLength(text) != n) return 0;
        if (n == 1 ? (matchCase ? *text != *pattern : !SameLetter(*text, *pattern))
                   : std::memcmp(text, pattern, static_cast<std::size_t>(n)) != 0)
            return 0;
        text += n;
        pattern += n;
    }
    // The text's closing NUL is no letter or digit either.
    if (wholeWord && IsWordChar(text)) return 0;
    return 1;
}

long FindMatch(const char* text, DWORD length, const char* pattern, DWORD start, DWORD end, DWORD flags) {
    bool matchCase = (flags & FR_MATCHCASE) != 0, wholeWord = (flags & FR_WHOLEWORD) != 0;
    auto matches = [&](DWORD at) {
        return MatchAt(text + at, pattern, matchCase, wholeWord) && (!wholeWord || StartsWord(text, at));
    };
    if (flags & FR_DOWN) {
        for (DWORD at = std::max(start, end); at < length; ++at)
            if (matches(at)) return static_cast<long>(at);
        return -1;
    }
    // Backward never finds the selected match again: it starts before it.
    for (DWORD at = std::min({start, end, length}); at-- > 0;)
        if (matches(at)) return static_cast<long>(at);
    return -1;
}

void cMainWnd::InitFind() {
    findReplace = FINDREPLACEA{};
    findReplace.lStructSize = sizeof findReplace;
    findReplace.hwndOwner = hwnd;
    findReplace.hInstance = hInst;
    findReplace.Flags = FR_DOWN;
    findReplace.lpstrFindWhat = findWhat;
    findReplace.lpstrReplaceWith = replaceWith;
    findReplace.wFindWhatLen = sizeof findWhat;
    findReplace.wReplaceWithLen = sizeof replaceWith;
    findWhat[0] = '\0';
    replaceWith[0] = '\0';
}

// One dialog at a time: a second would share the record, and closing either
// would make the loop forget the other.
void cMainWnd::ShowFind() {
    if (hFindDlg) {
        SetActiveWindow(hFindDlg);
        return;
    }
    hFindDlg = FindTextA(&findReplace);
}

void cMainWnd::FindNext() {
    if (PressFindNextInDialog(false)) return;
    if (findWhat[0]) SearchText(findReplace.Flags);
    else ShowFind();
}

// The last search again, upward; the dialog's direction stays as it was.
void cMainWnd::FindPrevious() {
    if (PressFindNextInDialog(true)) return;
    if (findWhat[0]) SearchText(findReplace.Flags & ~static_cast<DWORD>(FR_DOWN));
    else ShowFind();
}

// F3 in the Find dialog is its Find Next button: what its box holds now is
// searched for, and kept for the next time.
bool cMainWnd::PressFindNextInDialog(bool upward) {
    if (!hFindDlg || GetActiveWindow() != hFindDlg) return false;
    findUpward = upward;
    SendMessageA(hFindDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    findUpward = false;
    return true;
}

void cMainWnd::OnFindMsg(const FINDREPLACEA* fr) {
    if (!fr) return;
    if (fr->Flags & FR_FINDNEXT) SearchText(findUpward ? fr->Flags & ~static_cast<DWORD>(FR_DOWN) : fr->Flags);
    else if (fr->Flags & FR_DIALOGTERM) hFindDlg = nullptr;
}

void cMainWnd::SearchText(DWORD flags) {
    int length = lstrlenA(findWhat);
    FetchText();
    if (!textCache) return;  // no memory for the copy, already reported
    DWORD start = 0, end = 0;
    SendMessageA(editBox.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    auto textLength = static_cast<DWORD>(lstrlenA(textCache));
    long at = FindMatch(textCache, textLength, findWhat, start, end, flags);
    if (at < 0) {
        MessageBoxA(hFindDlg ? hFindDlg : hwnd, "Search string not found", kAppName, MB_OK);
        return;
    }
    SendMessageA(editBox.hwnd, EM_SETSEL, static_cast<WPARAM>(at), static_cast<LPARAM>(at + length));
    SendMessageA(editBox.hwnd, EM_SCROLLCARET, 0, 0);
}
