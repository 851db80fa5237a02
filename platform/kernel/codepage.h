// The ANSI code page: UTF-8 where the bytes are UTF-8, Windows-1252 for any
// other byte. A valid sequence (shortest form, no surrogates, at most
// U+10FFFF) is its character; every other byte is one character of its own,
// its Windows-1252 meaning (the five unassigned bytes as the C1 controls of
// the same value). Decoding never fails and never drops a byte, so the same
// bytes always show the same way and text is never changed by being shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kernel {

// The Windows-1252 character of one byte, and back ('?' for one it lacks).
char32_t AnsiToUnicode(unsigned char byte);
unsigned char UnicodeToAnsi(char32_t ch);

struct DecodedChar {
    char32_t ch;
    std::size_t length;  // bytes, 1 to 4
};
// The character at bytes[at]; at must be inside the text. A sequence cut by
// the end of the text is stray bytes.
DecodedChar DecodeChar(std::string_view bytes, std::size_t at);

// The start of the character that holds byte `offset`; offset itself when it
// starts one (or is the end).
std::size_t CharStart(std::string_view bytes, std::size_t offset);
std::size_t NextChar(std::string_view bytes, std::size_t offset);
std::size_t PreviousChar(std::string_view bytes, std::size_t offset);
// The bytes are the beginning of a valid sequence, not yet all of it.
bool IsSequencePrefix(std::string_view bytes);
// The bytes are one character: a whole valid sequence, or one other byte
// that starts none.
bool IsWholeChar(std::string_view bytes);
// A character that belongs with the one before it on screen: a combining
// diacritic, a variation selector, an emoji modifier, a zero-width joiner.
bool ExtendsPrevious(char32_t ch);
// Steps over what shows as one character: a character and the marks that
// extend it (and what a zero-width joiner joins to it).
std::size_t NextCluster(std::string_view bytes, std::size_t offset);
std::size_t PreviousCluster(std::string_view bytes, std::size_t offset);
bool IsAscii(std::string_view bytes);
// A byte of 0x80 or more outside a valid sequence: the text is not UTF-8.
bool HasStrayBytes(std::string_view bytes);

std::u32string AnsiToUtf32(std::string_view bytes);
std::u16string AnsiToUtf16(std::string_view bytes);
// Text coming in, as UTF-8.
std::string Utf32ToAnsi(std::u32string_view text);
// Text coming into a legacy text: Windows-1252, '?' for what it lacks.
std::string Utf32ToLegacy(std::u32string_view text);
// Bytes re-encoded for a legacy text: each character as its Windows-1252 byte.
std::string AnsiToLegacy(std::string_view bytes);

}  // namespace kernel
