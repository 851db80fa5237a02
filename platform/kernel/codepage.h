// The ANSI code page: Windows-1252, one to one onto Unicode so every byte string
// round-trips. The five unassigned bytes map to the C1 controls of the same value.
#pragma once

#include <string>
#include <string_view>

namespace kernel {

char32_t AnsiToUnicode(unsigned char byte);
// '?' for a character the code page cannot hold.
unsigned char UnicodeToAnsi(char32_t ch);

std::u32string AnsiToUtf32(std::string_view bytes);
std::string Utf32ToAnsi(std::u32string_view text);

}  // namespace kernel
