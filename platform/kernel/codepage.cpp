// Decoding is one pass over the bytes with an ASCII fast path; a multi-byte
// character is checked against the ranges that make a sequence valid
// (shortest form, no surrogates, at most U+10FFFF), which the lead byte and
// the first continuation byte decide between them.
#include "kernel/codepage.h"

#include <cstdint>
#include <cstring>

namespace kernel {
namespace {

// 0x80..0x9F; the unassigned bytes keep their own value as C1 controls.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The first byte from `at` on that is not ASCII, eight bytes at a time: most
// text is mostly ASCII.
std::size_t SkipAscii(std::string_view bytes, std::size_t at) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    for (std::uint64_t word; at + 8 <= bytes.size(); at += 8) {
        std::memcpy(&word, bytes.data() + at, 8);
        if (word & kHighBits) break;
    }
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
    return at;
}

// The bytes a lead byte starts and the range its second byte must lie in;
// 0 for a byte that starts no sequence.
struct Lead {
    std::size_t length;
    unsigned char low, high;
};

Lead LeadOf(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};  // shorter forms are overlong
    if (b == 0xED) return {3, 0x80, 0x9F};  // beyond lie the surrogates
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};  // beyond lies past U+10FFFF
    return {0, 0, 0};
}

void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

}  // namespace

char32_t AnsiToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return byte;
}

unsigned char UnicodeToAnsi(char32_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == ch) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

DecodedChar DecodeChar(std::string_view bytes, std::size_t at) {
    auto b0 = static_cast<unsigned char>(bytes[at]);
    if (b0 < 0x80) return {b0, 1};
    Lead lead = LeadOf(b0);
    if (lead.length == 0 || at + lead.length > bytes.size()) return {AnsiToUnicode(b0), 1};
    auto b1 = static_cast<unsigned char>(bytes[at + 1]);
    if (b1 < lead.low || b1 > lead.high) return {AnsiToUnicode(b0), 1};
    char32_t ch = b0 & (0x7F >> lead.length);
    for (std::size_t i = 1; i < lead.length; ++i) {
        auto b = static_cast<unsigned char>(bytes[at + i]);
        if (!IsContinuation(b)) return {AnsiToUnicode(b0), 1};
        ch = (ch << 6) | (b & 0x3F);
    }
    return {ch, lead.length};
}

std::size_t CharStart(std::string_view bytes, std::size_t offset) {
    if (offset >= bytes.size()) return bytes.size();
    if (!IsContinuation(static_cast<unsigned char>(bytes[offset]))) return offset;
    // A lead byte is never a continuation byte, so a valid sequence reaching
    // this far back cannot itself lie inside another.
    for (std::size_t back = 1; back <= 3 && back <= offset; ++back) {
        std::size_t from = offset - back;
        if (!IsContinuation(static_cast<unsigned char>(bytes[from])))
            return DecodeChar(bytes, from).length > back ? from : offset;
    }
    return offset;
}

std::size_t NextChar(std::string_view bytes, std::size_t offset) {
    if (offset >= bytes.size()) return bytes.size();
    offset = CharStart(bytes, offset);
    return offset + DecodeChar(bytes, offset).length;
}

std::size_t PreviousChar(std::string_view bytes, std::size_t offset) {
    if (offset == 0) return 0;
    if (offset > bytes.size()) return bytes.size();
    return CharStart(bytes, offset - 1);
}

bool IsSequencePrefix(std::string_view bytes) {
    if (bytes.empty()) return false;
    Lead lead = LeadOf(static_cast<unsigned char>(bytes[0]));
    if (bytes.size() >= lead.length) return false;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (i == 1 ? (b < lead.low || b > lead.high) : !IsContinuation(b)) return false;
    }
    return true;
}

bool IsWholeChar(std::string_view bytes) {
    return !bytes.empty() && !IsSequencePrefix(bytes) && DecodeChar(bytes, 0).length == bytes.size();
}

bool ExtendsPrevious(char32_t ch) {
    struct Range {
        char32_t first, last;
    };
    // The combining blocks of the scripts people type with accents, the
    // Hebrew and Arabic points, and what joins emoji.
    static constexpr Range kRanges[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
        {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
        {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200D, 0x200D}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F},
        {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
    };
    if (ch < 0x0300) return false;
    for (const Range& r : kRanges)
        if (ch >= r.first && ch <= r.last) return true;
    return false;
}

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;

// The character at a character start; none at the end.
char32_t CharAt(std::string_view bytes, std::size_t at) { return at < bytes.size() ? DecodeChar(bytes, at).ch : 0; }

// Line ends and other controls take no marks: a mark after one stands alone.
bool TakesMarks(char32_t ch) { return ch >= 0x20; }

}  // namespace

std::size_t NextCluster(std::string_view bytes, std::size_t offset) {
    offset = CharStart(bytes, offset);
    std::size_t at = NextChar(bytes, offset);
    if (!TakesMarks(CharAt(bytes, offset))) return at;
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) >= 0x80) {
        char32_t ch = CharAt(bytes, at);
        if (!ExtendsPrevious(ch)) break;
        at = NextChar(bytes, at);
        if (ch == kZeroWidthJoiner && at < bytes.size() && TakesMarks(CharAt(bytes, at))) at = NextChar(bytes, at);
    }
    return at;
}

std::size_t PreviousCluster(std::string_view bytes, std::size_t offset) {
    std::size_t at = PreviousChar(bytes, offset);
    for (;;) {
        if (at == 0) return 0;
        std::size_t before = PreviousChar(bytes, at);
        // A mark takes the character before it along; so does what follows a joiner.
        char32_t here = CharAt(bytes, at), previous = CharAt(bytes, before);
        bool joined = ExtendsPrevious(here) || previous == kZeroWidthJoiner;
        if (!joined || !TakesMarks(previous) || !TakesMarks(here)) return at;
        at = before;
    }
}

bool IsAscii(std::string_view bytes) { return SkipAscii(bytes, 0) == bytes.size(); }

bool HasStrayBytes(std::string_view bytes) {
    for (std::size_t i = SkipAscii(bytes, 0); i < bytes.size(); i = SkipAscii(bytes, i)) {
        DecodedChar c = DecodeChar(bytes, i);
        if (c.length == 1) return true;
        i += c.length;
    }
    return false;
}

namespace {

// Each character of the bytes, in order, to `put`; ASCII without decoding.
template <typename Put>
void ForEachChar(std::string_view bytes, Put put) {
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            put(static_cast<char32_t>(b));
            ++i;
            continue;
        }
        DecodedChar c = DecodeChar(bytes, i);
        put(c.ch);
        i += c.length;
    }
}

}  // namespace

std::u32string AnsiToUtf32(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    ForEachChar(bytes, [&](char32_t ch) { out.push_back(ch); });
    return out;
}

std::u16string AnsiToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    ForEachChar(bytes, [&](char32_t ch) {
        if (ch < 0x10000) {
            out.push_back(static_cast<char16_t>(ch));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
        }
    });
    return out;
}

std::string Utf32ToAnsi(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // What cannot be a character (a lone surrogate, beyond U+10FFFF) is no text.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = U'\uFFFD';
        AppendUtf8(out, c);
    }
    return out;
}

std::string Utf32ToLegacy(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) out.push_back(static_cast<char>(UnicodeToAnsi(c)));
    return out;
}

std::string AnsiToLegacy(std::string_view bytes) { return Utf32ToLegacy(AnsiToUtf32(bytes)); }

}  // namespace kernel
