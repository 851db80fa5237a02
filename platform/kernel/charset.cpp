// Letters and case of the ANSI code page by Windows-1252's rules, byte by
// byte, from one table of the page's letters; and stepping whole characters
// (see codepage.h). A letter whose other case the page lacks (ß, µ, ƒ) keeps
// its byte when converted.
#include <platform/user.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "kernel/codepage.h"

namespace {

struct Letters {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    std::array<bool, 256> alpha{};
};

constexpr Letters MakeLetters() {
    Letters t;
    for (int b = 0; b < 256; ++b) t.upper[b] = t.lower[b] = static_cast<unsigned char>(b);
    auto pair = [&](int upper, int lower) {
        t.upper[lower] = static_cast<unsigned char>(upper);
        t.lower[upper] = static_cast<unsigned char>(lower);
        t.alpha[upper] = t.alpha[lower] = true;
    };
    for (int b = 'A'; b <= 'Z'; ++b) pair(b, b + 0x20);
    for (int b = 0xC0; b <= 0xDE; ++b)
        if (b != 0xD7) pair(b, b + 0x20);  // × and ÷ are no letters
    pair(0x8A, 0x9A);                       // Š š
    pair(0x8C, 0x9C);                       // Œ œ
    pair(0x8E, 0x9E);                       // Ž ž
    pair(0x9F, 0xFF);                       // Ÿ ÿ
    // Letters without a case partner in the page: ƒ ˆ ª µ º ß.
    for (int b : {0x83, 0x88, 0xAA, 0xB5, 0xBA, 0xDF}) t.alpha[b] = true;
    return t;
}

constexpr Letters kLetters = MakeLetters();

DWORD Convert(LPSTR text, DWORD length, const std::array<unsigned char, 256>& map) {
    if (!text) return 0;
    for (DWORD i = 0; i < length; ++i) text[i] = static_cast<char>(map[static_cast<unsigned char>(text[i])]);
    return length;
}

}  // namespace

DWORD CharUpperBuffA(LPSTR text, DWORD length) { return Convert(text, length, kLetters.upper); }
DWORD CharLowerBuffA(LPSTR text, DWORD length) { return Convert(text, length, kLetters.lower); }
BOOL IsCharAlphaA(CHAR ch) { return kLetters.alpha[static_cast<unsigned char>(ch)]; }
BOOL IsCharAlphaNumericA(CHAR ch) { return IsCharAlphaA(ch) || (ch >= '0' && ch <= '9'); }

// The text's end is its terminator; a sequence never runs past it, since no
// continuation byte is zero.
LPSTR CharNextA(LPCSTR text) {
    if (!text) return nullptr;
    if (!*text) return const_cast<LPSTR>(text);
    std::string_view rest(text, strnlen(text, 4));
    return const_cast<LPSTR>(text + kernel::DecodeChar(rest, 0).length);
}

LPSTR CharPrevA(LPCSTR start, LPCSTR current) {
    if (!start || !current || current <= start) return const_cast<LPSTR>(start);
    // A character is at most four bytes: look no further back than that.
    std::size_t back = std::min<std::size_t>(static_cast<std::size_t>(current - start), 4);
    std::string_view window(current - back, back);
    return const_cast<LPSTR>(current - back + kernel::PreviousChar(window, back));
}
