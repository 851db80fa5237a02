// Process-wide services: MulDiv, strings, global memory, the ANSI code page and
// the command-line tail.
#include <gtest/gtest.h>
#include <platform/windows.h>

#include <QString>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kernel/codepage.h"
#include "startup/cmdline.h"

namespace {

// The field expected holds either the rounded quotient or -1, which MulDiv also returns on
// failure, so a row expecting -1 can mean either.
struct MulDivCase {
    int number, numerator, denominator, expected;
};

TEST(MulDiv, RoundsHalfAwayFromZeroWithA64BitIntermediate) {
    // 5 * 3 / 2 is 7.5 and gives 8, while -7.5 gives -8, so a half moves away from zero on both
    // sides. {-1, 1, 2} is a true -1, rounded from -0.5. {2000000000, 2, 1} gives -1 because
    // 4000000000 does not fit an int, and {INT_MIN, -1, 1} because the result is one past INT_MAX.
    // {0, 0, 0} shows that a zero denominator fails even when the number is zero.
    const MulDivCase cases[] = {
        // 7.5 in every sign combination
        {5, 3, 2, 8}, {-5, 3, 2, -8}, {5, -3, 2, -8}, {5, 3, -2, -8},
        {-5, -3, 2, 8}, {-5, 3, -2, 8}, {5, -3, -2, 8}, {-5, -3, -2, -8},
        // below and above a half
        {7, 1, 3, 2}, {8, 1, 3, 3}, {-7, 1, 3, -2}, {-8, 1, 3, -3},
        {1, 1, 2, 1}, {-1, 1, 2, -1}, {1, 1, 3, 0}, {-1, 1, 3, 0}, {0, 5, 7, 0},
        // the product needs more than 32 bits
        {2000000000, 3, 4, 1500000000}, {-2000000000, 3, 4, -1500000000},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {96, 120000, 96, 120000}, {12, 96, 72, 16},
        // a result out of range, and dividing by zero
        {2000000000, 2, 1, -1}, {INT_MIN, -1, 1, -1}, {INT_MIN, 1, 1, INT_MIN},
        {10, 10, 0, -1}, {0, 0, 0, -1},
    };
    for (const MulDivCase& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(Strings, LstrlenCountsBytesAndTakesNull) {
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA(""), 0);
    EXPECT_EQ(lstrlenA("abc"), 3);
    // Three bytes above 0x7F count as three, because the length is in bytes and no decoding takes
    // place.
    EXPECT_EQ(lstrlenA("\xE9\xFF\x80"), 3);
}

TEST(Strings, LstrcpynCutsAndAlwaysEnds) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The count includes the terminator: 4 allows "abc" and a zero at index 3. The '#' at index 4
    // must survive, which shows that nothing is written past the count.
    EXPECT_EQ(lstrcpynA(buffer, "abcdef", 4), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], '#');
    lstrcpynA(buffer, "ab", 8);
    EXPECT_STREQ(buffer, "ab");
    // A count of 1 has room for the terminator alone, so the result is an empty string.
    lstrcpynA(buffer, "xyz", 1);
    EXPECT_STREQ(buffer, "");
}

TEST(GlobalMemory, BlocksLockUnlockAndFree) {
    // The lock count drives this test: two locks need two unlocks. GlobalUnlock returns TRUE while
    // a lock remains and FALSE when the count reaches zero, so only the last error tells that
    // FALSE from a failure.
    HGLOBAL block = GlobalAlloc(GHND, 10);
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block), 10u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_TRUE(bytes);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bytes[i], 0) << "GHND is zero-filled";
    std::memcpy(bytes, "0123456789", 10);
    auto* again = static_cast<unsigned char*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(again, "0123456789", 10), 0);
    EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
    // A marker value is set first, so finding NO_ERROR afterwards proves that GlobalUnlock itself
    // reset the error.
    SetLastError(1234);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)) << "unlocked, not failed";
    // GlobalFree returns null on success and hands the handle back on failure, which is why the
    // second free below expects block.
    EXPECT_EQ(GlobalFree(block), nullptr);

    // Stale: refused everywhere.
    SetLastError(0);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), block) << "freeing twice must fail";

    // The stale handle serves only as a value to compare with. If a new block could get the same
    // value straight away, an old copy of the handle would reach the new block instead of being
    // refused.
    HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 10);
    EXPECT_NE(next, block) << "a handle value came back";
    GlobalFree(next);
}

// Each case: the bytes and the characters they decode to, in order.
struct DecodeCase {
    const char* what;
    std::string bytes;
    std::u32string chars;
};

TEST(CodePage, DecodesUtf8WhereValidAndEveryOtherByteAsWindows1252) {
    // A sequence that is not valid UTF-8 gives up only its first byte, and decoding resumes at the
    // next one. So E0 80 AF becomes U+00E0, then 80 as U+20AC, then AF as U+00AF. Some literals
    // are split, as in "\xBF" "b", because a hex escape would otherwise take the following letter
    // as another digit.
    const DecodeCase cases[] = {
        {"ASCII", "Az~\x7F", U"Az~\x7F"},
        {"two bytes", "caf\xC3\xA9 \xC2\xA0\xDF\xBF", U"caf\u00E9 \u00A0\u07FF"},
        {"three bytes", "\xE0\xA0\x80\xE2\x82\xAC\xE4\xB8\xAD\xEF\xBF\xBF", U"\u0800\u20AC\u4E2D\uFFFF"},
        {"four bytes", "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", U"\U00010000\U0001F600\U0010FFFF"},
        {"overlong two", "\xC0\xAF\xC1\xBF", U"\u00C0\u00AF\u00C1\u00BF"},
        {"overlong three", "\xE0\x80\xAF", U"\u00E0\u20AC\u00AF"},
        {"overlong four", "\xF0\x8F\xBF\xBF", U"\u00F0\u008F\u00BF\u00BF"},
        {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", U"\u00ED\u00A0\u20AC\u00ED\u00BF\u00BF"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", U"\u00F4\u0090\u20AC\u20AC\u00F5\u20AC"},
        {"lone continuation bytes", "a\x80\xBF" "b", U"a\u20AC\u00BFb"},
        {"a lead byte then ASCII", "\xC3" "a\xE2\x82" "b", U"\u00C3a\u00E2\u201Ab"},
        {"cut by the end, two", "x\xC3", U"x\u00C3"},
        {"cut by the end, three", "x\xE4\xB8", U"x\u00E4\u00B8"},
        {"cut by the end, four", "x\xF0\x9F\x98", U"x\u00F0\u0178\u02DC"},
        {"the five unassigned bytes", "\x81\x8D\x8F\x90\x9D", U"\u0081\u008D\u008F\u0090\u009D"},
        {"Windows-1252", "\x80\x92\x9F\xA0\xE9\xFF", U"\u20AC\u2019\u0178\u00A0\u00E9\u00FF"},
        {"mixed", "\xE9t\xC3\xA9", U"\u00E9t\u00E9"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(kernel::AnsiToUtf32(c.bytes), c.chars) << c.what;
        // The UTF-16 form is turned back into UTF-32 by Qt, so characters above U+FFFF also check
        // that the surrogate pairs are right.
        std::u16string wide = kernel::AnsiToUtf16(c.bytes);
        EXPECT_EQ(QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size())).toStdU32String(), c.chars) << c.what;
        // Encoding the characters as UTF-8 gives the same bytes back only if no byte was read as
        // Windows-1252. C3 A9 survives the round trip, but a lone E9 comes back as C3 A9 and so
        // counts as stray.
        bool stray = kernel::Utf32ToAnsi(c.chars) != c.bytes;
        EXPECT_EQ(kernel::HasStrayBytes(c.bytes), stray) << c.what;
    }
}

TEST(CodePage, EveryByteOnItsOwnIsOneDistinctCharacter) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b));
        // A lead byte with nothing after it cannot form a sequence, so each of the 256 values must
        // take the single-byte path and use up one byte. Since the results are all distinct, a
        // stray byte can be restored exactly from its character.
        kernel::DecodedChar d = kernel::DecodeChar(byte, 0);
        EXPECT_EQ(d.length, 1u);
        EXPECT_EQ(d.ch, kernel::AnsiToUnicode(static_cast<unsigned char>(b)));
        EXPECT_TRUE(seen.insert(d.ch).second) << "two bytes map to U+" << std::hex << static_cast<unsigned>(d.ch);
        EXPECT_EQ(kernel::Utf32ToLegacy(std::u32string(1, d.ch)), byte) << "byte " << b;
    }
}

TEST(CodePage, EncodesAsUtf8OrForALegacyTextAsWindows1252) {
    const struct {
        std::u32string chars;
        std::string utf8, legacy;
    } cases[] = {
        {U"plain", "plain", "plain"},
        {U"caf\u00E9 \u20AC\u0178", "caf\xC3\xA9 \xE2\x82\xAC\xC5\xB8", "caf\xE9 \x80\x9F"},
        {U"\u4E2D\U0001F600\u0100\u0080", "\xE4\xB8\xAD\xF0\x9F\x98\x80\xC4\x80\xC2\x80", "????"},
        {U"\u0081\u009D", "\xC2\x81\xC2\x9D", "\x81\x9D"},
        {U"\xD800\x110000", "\xEF\xBF\xBD\xEF\xBF\xBD", "??"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kernel::Utf32ToAnsi(c.chars), c.utf8);
        EXPECT_EQ(kernel::Utf32ToLegacy(c.chars), c.legacy);
    }
    EXPECT_EQ(kernel::AnsiToLegacy("\xC3\xA9\xE9\xE2\x82\xAC"), "\xE9\xE9\x80") << "UTF-8 and stray bytes alike";
}

// The character starts of each text, which CharNextA visits forwards and
// CharPrevA backwards.
TEST(CodePage, CharNextAndCharPrevStepWholeCharacters) {
    // The offsets include the end of the text. In A9 C3 A9 A9 they are 0, 1, 3 and 4: the last A9
    // stands alone because the one before it completes C3, so stepping back cannot just skip
    // continuation bytes.
    const struct {
        std::string text;
        std::vector<std::size_t> starts;
    } cases[] = {
        {"ab", {0, 1, 2}},
        {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80!", {0, 2, 5, 9, 10}},
        {"\xE9\x80\xC3\xA9", {0, 1, 2, 4}},
        {"\xA9\xC3\xA9\xA9", {0, 1, 3, 4}},
        {"a\xE4\xB8", {0, 1, 2, 3}},
        {"\xF0\x9F\x98", {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        const char* s = c.text.c_str();
        std::vector<std::size_t> forward{0}, backward;
        for (const char* p = s; *p;) forward.push_back(static_cast<std::size_t>((p = CharNextA(p)) - s));
        const char* end = s + c.text.size();
        // The loop has no condition of its own because offset 0 must be recorded before it stops.
        for (const char* p = end;; p = CharPrevA(s, p)) {
            backward.insert(backward.begin(), static_cast<std::size_t>(p - s));
            if (p == s) break;
        }
        EXPECT_EQ(forward, c.starts) << c.text;
        EXPECT_EQ(backward, c.starts) << c.text;
        for (std::size_t i = 0; i <= c.text.size(); ++i) {
            // The first start greater than i is found, and the one before it begins the character
            // that holds i. With starts 0, 2, 5, offset 3 finds 5 and steps back to 2. Every list
            // begins with 0, so there is always one to step back to.
            std::size_t start = *std::prev(std::upper_bound(c.starts.begin(), c.starts.end(), i));
            EXPECT_EQ(kernel::CharStart(c.text, i), start) << c.text << " at " << i;
        }
    }
    const char* empty = "";
    EXPECT_EQ(CharNextA(empty), empty) << "the end stays";
    EXPECT_EQ(CharPrevA(empty, empty), empty);
}

struct TailCase {
    std::vector<std::string> args;
    std::string tail;
};

TEST(CommandTail, JoinsTheArgumentsQuotingThoseWithBlanks) {
    // An empty argument needs quotes too, or it would vanish from the tail: x, "" and y would read
    // as two arguments.
    const TailCase cases[] = {
        {{}, ""},
        {{"a.txt"}, "a.txt"},
        {{"a.txt", "b.txt"}, "a.txt b.txt"},
        {{"my notes.txt"}, "\"my notes.txt\""},
        {{"/p", "my notes.txt"}, "/p \"my notes.txt\""},
        {{"tab\there"}, "\"tab\there\""},
        {{""}, "\"\""},
        {{"x", "", "y"}, "x \"\" y"},
    };
    for (const TailCase& c : cases) {
        // All the strings are in place before their pointers are taken, because growing the vector
        // later could move them. The count passed on includes the program name, which the tail
        // leaves out, but not the closing null pointer.
        std::vector<std::string> storage = {"quillet"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        EXPECT_EQ(startup::CommandTail(static_cast<int>(storage.size()), argv.data()), c.tail);
    }
}

}  // namespace
