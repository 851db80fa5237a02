// Process-wide services: MulDiv, strings, global memory, the ANSI code page and
// the command-line tail.
#include <gtest/gtest.h>
#include <platform/windows.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kernel/codepage.h"
#include "startup/cmdline.h"

namespace {

struct MulDivCase {
    int number, numerator, denominator, expected;
};

TEST(MulDiv, RoundsHalfAwayFromZeroWithA64BitIntermediate) {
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
    EXPECT_EQ(lstrlenA("\xE9\xFF\x80"), 3);
}

TEST(Strings, LstrcpynCutsAndAlwaysEnds) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(lstrcpynA(buffer, "abcdef", 4), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], '#');
    lstrcpynA(buffer, "ab", 8);
    EXPECT_STREQ(buffer, "ab");
    lstrcpynA(buffer, "xyz", 1);
    EXPECT_STREQ(buffer, "");
}

TEST(GlobalMemory, BlocksLockUnlockAndFree) {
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
    SetLastError(1234);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)) << "unlocked, not failed";
    EXPECT_EQ(GlobalFree(block), nullptr);

    // Stale: refused everywhere.
    SetLastError(0);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), block) << "freeing twice must fail";

    HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 10);
    EXPECT_NE(next, block) << "a handle value came back";
    GlobalFree(next);
}

TEST(CodePage, EveryByteRoundTripsThroughUnicode) {
    std::set<char32_t> seen;
    std::string all;
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<unsigned char>(b);
        char32_t ch = kernel::AnsiToUnicode(byte);
        EXPECT_TRUE(seen.insert(ch).second) << "two bytes map to U+" << std::hex << static_cast<unsigned>(ch);
        EXPECT_EQ(kernel::UnicodeToAnsi(ch), byte) << "byte " << b;
        all.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(kernel::Utf32ToAnsi(kernel::AnsiToUtf32(all)), all);
}

TEST(CodePage, IsWindows1252WithTheUnassignedBytesKeptAsControls) {
    const std::pair<unsigned char, char32_t> known[] = {
        {0x41, U'A'},     {0x80, U'\u20AC'}, {0x81, U'\u0081'}, {0x8D, U'\u008D'}, {0x8F, U'\u008F'},
        {0x90, U'\u0090'}, {0x9D, U'\u009D'}, {0x92, U'\u2019'}, {0x9F, U'\u0178'}, {0xA0, U'\u00A0'},
        {0xE9, U'\u00E9'}, {0xFF, U'\u00FF'},
    };
    for (auto [byte, ch] : known)
        EXPECT_EQ(static_cast<unsigned>(kernel::AnsiToUnicode(byte)), static_cast<unsigned>(ch)) << "byte " << int(byte);
    // Characters the code page cannot hold.
    for (char32_t ch : {U'\u0080', U'\u0100', U'\u4E2D', U'\U0001F600', U'\u2028'})
        EXPECT_EQ(kernel::UnicodeToAnsi(ch), '?') << "U+" << std::hex << static_cast<unsigned>(ch);
    EXPECT_EQ(kernel::Utf32ToAnsi(U"caf\u00E9 \u4E2D\u20AC"), "caf\xE9 ?\x80");
}

struct TailCase {
    std::vector<std::string> args;
    std::string tail;
};

TEST(CommandTail, JoinsTheArgumentsQuotingThoseWithBlanks) {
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
        std::vector<std::string> storage = {"quillet"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        EXPECT_EQ(startup::CommandTail(static_cast<int>(storage.size()), argv.data()), c.tail);
    }
}

}  // namespace
