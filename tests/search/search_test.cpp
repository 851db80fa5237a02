// Find and Find Next in the main window: searches from the selection in both
// directions with the options, the not-found box and its owner, and the Find
// dialog driven through the program's loop.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "comdlg/finddlg.h"
#include "search/search.h"
#include "editor/quiet_main.h"

namespace {

constexpr WPARAM kFindCommand = 11851;
constexpr WPARAM kFindNextCommand = 11857;
constexpr WPARAM kFindPreviousCommand = 11863;

using cTestMain = cQuietMain;

// A selection as EM_GETSEL reports it: byte offsets, with the end one past the last selected byte.
// The defaulted comparison is what EXPECT_EQ uses.
struct Sel {
    DWORD start, end;
    bool operator==(const Sel&) const = default;
};
// Both offsets at the highest DWORD, which no text in these tests reaches, so it cannot be
// confused with a real selection.
constexpr Sel kNotFound{~0u, ~0u};

// Lets gtest print a failed comparison as "4-7" instead of raw bytes; it is found because it
// stands in the same namespace as Sel.
std::ostream& operator<<(std::ostream& os, const Sel& s) {
    if (s == kNotFound) return os << "not found";
    return os << s.start << "-" << s.end;
}

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        hInst = GetModuleHandleA(nullptr);
        ASSERT_TRUE(main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 700, 500));
        ShowWindow(main.hwnd, SW_SHOWNORMAL);
        seam::PumpThroughDialog(&hFindDlg);
        seam::PumpUntilIdle();
    }
    void TearDown() override {
        main.DropText();  // the program's one object keeps its cache to the end; a test's must not
        if (IsWindow(main.hwnd)) DestroyWindow(main.hwnd);
        seam::Reset();
        hFindDlg = nullptr;
    }
    void SetText(const std::string& text, DWORD start, DWORD end) {
        SendMessageA(main.editBox.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        main.DropText();  // WM_SETTEXT raises no EN_CHANGE
        SendMessageA(main.editBox.hwnd, EM_SETSEL, start, end);
    }
    Sel Selection() {
        Sel s{0, 0};
        SendMessageA(main.editBox.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s.start), reinterpret_cast<LPARAM>(&s.end));
        return s;
    }
    // One search; a not-found box is answered and reported as kNotFound,
    // and must leave the selection as it was.
    Sel Search() {
        Sel before = Selection();
        seam::ScriptMessageBox(IDOK);
        main.SearchText(main.findReplace.Flags);
        std::vector<seam::MessageBoxCall> boxes = seam::MessageBoxCalls();
        seam::ClearScripts();
        if (boxes.empty()) return Selection();
        EXPECT_EQ(Selection(), before) << "a failed search keeps the selection";
        return kNotFound;
    }
    HWND DialogItem(int id) { return GetDlgItem(hFindDlg, id); }
    std::string DialogText() {
        char text[80];
        GetWindowTextA(DialogItem(comdlg::kFindTextId), text, sizeof text);
        return text;
    }
    void Command(WPARAM id) {
        SendMessageA(main.hwnd, WM_COMMAND, id, 0);
        seam::PumpUntilIdle();
    }

    cTestMain main;
};

TEST_F(SearchTest, SearchesStepFromMatchToMatchByTheOptions) {
    // Upward has no flag of its own: it is the absence of FR_DOWN, hence 0.
    const DWORD down = FR_DOWN, up = 0, whole = FR_WHOLEWORD, exact = FR_MATCHCASE;
    // With its closing NUL this fills 80 bytes when it is copied into findWhat.
    const std::string longest(79, 'x');
    struct Row {
        const char* name;
        std::string text;
        Sel selection;
        std::string pattern;
        DWORD flags;
        std::vector<Sel> steps;  // what each search in turn selects
    };
    // Offsets count bytes, not characters. In the first UTF-8 row the opening quote takes bytes 0
    // to 2, so the first foo is 3-6; the closing quote and the space put the second at 10-13.
    // Going up, a match need only start before the selection's start: from 2-4 in "aaaa" the next
    // "aa" is 1-3, overlapping it. Literals are split before "foo" because f is a hex digit and
    // would be swallowed by the escape.
    const Row rows[] = {
        {"backward from offset 0 finds nothing", "abc abc", {0, 0}, "abc", up, {kNotFound}},
        {"forward from the end finds nothing", "abc abc", {7, 7}, "abc", down, {kNotFound}},
        {"forward from the start, to the end", "abc abc", {0, 0}, "abc", down, {{0, 3}, {4, 7}, kNotFound}},
        {"backward from the end, to offset 0", "abc abc", {7, 7}, "abc", up, {{4, 7}, {0, 3}, kNotFound}},
        {"forward starts at the selection's end", "abcabc", {0, 3}, "abc", down, {{3, 6}}},
        {"matches do not overlap forward", "aaaa", {0, 0}, "aa", down, {{0, 2}, {2, 4}, kNotFound}},
        {"backward may reach into the selection", "aaaa", {2, 4}, "aa", up, {{1, 3}, {0, 2}, kNotFound}},
        {"across a line end", "one\r\ntwo", {0, 0}, "two", down, {{5, 8}}},
        {"underscore ends a whole word", "foo_bar", {0, 0}, "foo", down | whole, {{0, 3}}},
        {"food holds no whole foo", "food", {0, 0}, "foo", down | whole, {kNotFound}},
        {"a letter before is no word start", "abcdef", {3, 3}, "def", down | whole, {kNotFound}},
        {"the same without whole word", "abcdef", {3, 3}, "def", down, {{3, 6}}},
        {"whole words at the text's start and end", "foo x foo", {0, 0}, "foo", down | whole,
         {{0, 3}, {6, 9}, kNotFound}},
        {"whole word backward to offset 0", "foo bar", {7, 7}, "foo", up | whole, {{0, 3}}},
        {"an accented letter after is no word end", "foo\xE9", {0, 0}, "foo", down | whole, {kNotFound}},
        // UTF-8: a character is judged whole, not by the code page's meaning of its bytes.
        {"UTF-8 quotes and dashes end words", "\xE2\x80\x9C" "foo\xE2\x80\x9D foo\xE2\x80\x94", {0, 0}, "foo",
         down | whole, {{3, 6}, {10, 13}, kNotFound}},
        {"the same backward", "\xE2\x80\x9C" "foo\xE2\x80\x9D foo\xE2\x80\x94", {16, 16}, "foo", up | whole,
         {{10, 13}, {3, 6}, kNotFound}},
        {"a no-break space and a euro sign end words", "\xC2\xA0" "foo\xE2\x82\xAC", {0, 0}, "foo", down | whole,
         {{2, 5}}},
        {"UTF-8 letters continue words", "caf\xC3\xA9 \xD0\xB6" "foo \xC5\x93" "foo", {0, 0}, "foo", down | whole,
         {kNotFound}},
        {"and so does a letter of the code page in UTF-8", "caf\xC3\xA9", {0, 0}, "caf", down | whole, {kNotFound}},
        {"case folds without match case", "abc aBc ABC", {0, 0}, "ABC", down, {{0, 3}, {4, 7}, {8, 11}, kNotFound}},
        {"match case finds only the same case", "abc aBc ABC", {0, 0}, "ABC", down | exact, {{8, 11}, kNotFound}},
        {"code page letters fold", "\xE9t\xE9 \xFF \x9A", {0, 0}, "\xC9T\xC9", down, {{0, 3}}},
        {"and fold both ways", "\xE9t\xE9 \xFF \x9A", {9, 9}, "\x9F", up, {{4, 5}}},
        {"and not with match case", "\xE9t\xE9", {0, 0}, "\xC9T\xC9", down | exact, {kNotFound}},
        {"a pattern longer than the text", "ab", {0, 0}, "abc", down, {kNotFound}},
        {"the same backward", "ab", {2, 2}, "abc", up, {kNotFound}},
        {"an empty text forward", "", {0, 0}, "a", down, {kNotFound}},
        {"an empty text backward", "", {0, 0}, "a", up, {kNotFound}},
        {"the longest search text", longest + "y", {0, 0}, longest, down, {{0, 79}, kNotFound}},
    };
    for (const Row& row : rows) {
        SetText(row.text, row.selection.start, row.selection.end);
        std::strcpy(main.findWhat, row.pattern.c_str());
        // Assigned whole, so no option of the previous row remains.
        main.findReplace.Flags = row.flags;
        // The selection is not reset between steps: each search starts from what the one before
        // selected, and a failed one leaves it in place.
        for (std::size_t i = 0; i < row.steps.size(); ++i)
            EXPECT_EQ(Search(), row.steps[i]) << row.name << ", search " << i + 1;
        EXPECT_STREQ(main.textCache, row.text.c_str()) << row.name << ": the search leaves the text alone";
    }
}

// The last two arguments are match case and whole word. The comparison is anchored at the first
// byte given, so "xabc" fails, and the byte before it is not considered here; the row with
// "abcdef" covers the start of a word.
TEST(MatchAt, ComparesUpToThePatternsEndAndTestsOnlyTheByteAfter) {
    EXPECT_EQ(MatchAt("abc", "abc", true, true), 1) << "the closing NUL ends a word";
    EXPECT_EQ(MatchAt("ab", "abc", false, false), 0) << "the text's NUL matches no pattern byte";
    EXPECT_EQ(MatchAt("xabc", "abc", false, true), 0);
    EXPECT_EQ(MatchAt("abc", "abc", false, true), 1);
    EXPECT_EQ(MatchAt("abcd", "abc", false, true), 0);
    EXPECT_EQ(MatchAt("abc1", "abc", false, true), 0) << "a digit continues the word";
    EXPECT_EQ(MatchAt("abc-", "abc", false, true), 1);
    EXPECT_EQ(MatchAt("ABC", "abc", true, false), 0);
    EXPECT_EQ(MatchAt("ABC", "abc", false, false), 1);
    // These two codes differ by 0x20, just as many letter pairs of the code page do, so folding by
    // that bit alone would wrongly match them.
    EXPECT_EQ(MatchAt("\xD7", "\xF7", false, false), 0) << "\xD7 and \xF7 are no case pair";
    EXPECT_EQ(MatchAt("anything", "", false, false), 1);
}

// Case folds only characters of one byte: the bytes inside a UTF-8 sequence
// are no letters, and a character of more than one byte is a letter for
// whole words.
TEST(FindMatch, FoldsOnlyOneByteCharactersAndTakesWideOnesAsLetters) {
    // In the code page 0x8A and 0x9A are a case pair, so folding byte by byte would find the
    // Cyrillic and CJK patterns at 0 instead of 3. The last row has the same trap upward: the
    // wrong letter at 3 is met before the right one at 0. In the "ve" row the match at 4 follows a
    // two-byte letter, which leaves the whole word at 7.
    const struct {
        const char* name;
        const char* text;
        const char* pattern;
        DWORD flags;
        long found;
    } cases[] = {
        {"Cyrillic Ka is not Nje",     "\xD0\x8A \xD0\x9A",        "\xD0\x9A",          FR_DOWN,                 3},
        {"CJK by its last byte",       "\xE4\xBA\x8A\xE4\xBA\x9A", "\xE4\xBA\x9A",       FR_DOWN,                 3},
        {"legacy letters still fold",  "caf\xC9 caf\xE9",            "CAF\xC9",            FR_DOWN,                 0},
        {"ASCII still folds",          "\xCE\xB1 Abc",               "aBC",                FR_DOWN,                 3},
        {"an accent ends no word",     "na\xC3\xAFve ve",             "ve",                 FR_DOWN | FR_WHOLEWORD,  7},
        {"nor starts one",             "ve\xC3\xA9 ve",               "ve",                 FR_DOWN | FR_WHOLEWORD,  5},
        {"a whole Greek word",         "\xCE\xB1\xCE\xB2 \xCE\xB1", "\xCE\xB1",           FR_DOWN | FR_WHOLEWORD,  5},
        {"backward too",               "\xD0\x9A \xD0\x8A",        "\xD0\x9A",          0,                       0},
    };
    // The two offsets after the pattern are the selection's ends: both 0 to search down from the
    // start, both the text's length to search up from its end.
    for (const auto& c : cases)
        EXPECT_EQ(FindMatch(c.text, static_cast<DWORD>(std::strlen(c.text)), c.pattern,
                            c.flags & FR_DOWN ? 0 : static_cast<DWORD>(std::strlen(c.text)),
                            c.flags & FR_DOWN ? 0 : static_cast<DWORD>(std::strlen(c.text)), c.flags),
                  c.found)
            << c.name;
}

TEST_F(SearchTest, NothingFoundSaysSoOwnedByTheDialogWhileItIsOpen) {
    SetText("abc", 0, 0);
    std::strcpy(main.findWhat, "zzz");
    seam::ScriptMessageBox(IDOK);
    main.SearchText(main.findReplace.Flags);
    Command(kFindCommand);
    ASSERT_TRUE(IsWindow(hFindDlg));
    seam::ScriptMessageBox(IDOK);
    main.SearchText(main.findReplace.Flags);
    std::vector<seam::MessageBoxCall> boxes = seam::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, main.hwnd);
    EXPECT_EQ(boxes[1].owner, hFindDlg);
    for (const seam::MessageBoxCall& box : boxes) {
        EXPECT_EQ(box.text, "Search string not found");
        EXPECT_EQ(box.caption, "Quillet");
        EXPECT_EQ(box.type, UINT{MB_OK}) << "a plain box without an icon";
    }
}

TEST_F(SearchTest, TheDialogSearchesClosesAndLeavesItsTextForFindNext) {
    SetText("one two one two", 0, 0);
    // With no search text yet, Find Next asks for one.
    Command(kFindNextCommand);
    ASSERT_TRUE(IsWindow(hFindDlg));
    EXPECT_EQ(GetFocus(), DialogItem(comdlg::kFindTextId));
    // Typed keys go to the focused control, which the focus check above has shown to be the text
    // field.
    seam::Type("two");
    seam::Key(VK_RETURN, "\r");
    EXPECT_EQ(Selection(), (Sel{4, 7}));
    EXPECT_TRUE(IsWindow(hFindDlg)) << "it stays open";
    EXPECT_STREQ(main.findWhat, "two");

    // Find while it is open brings the same one forward.
    HWND dialog = hFindDlg;
    // Takes the focus away from the dialog first, so that only the command can make it active
    // again.
    SetFocus(main.editBox.hwnd);
    Command(kFindCommand);
    EXPECT_EQ(hFindDlg, dialog);
    EXPECT_EQ(GetActiveWindow(), dialog);

    seam::Key(VK_ESCAPE, "\x1b");
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(hFindDlg, nullptr);
    EXPECT_EQ(GetFocus(), main.editBox.hwnd) << "the text has the keyboard again";
    // Searches on from 4-7 with the text the closed dialog left in findWhat, and so reaches the
    // second "two" at 12-15.
    Command(kFindNextCommand);
    EXPECT_EQ(hFindDlg, nullptr) << "with a search text Find Next needs no dialog";
    EXPECT_EQ(Selection(), (Sel{12, 15}));

    // Opened again it shows the last text and options.
    main.findReplace.Flags = FR_MATCHCASE | FR_WHOLEWORD;
    // The flags just set lack FR_DOWN, which is why the Up button is expected to be checked below.
    Command(kFindCommand);
    ASSERT_TRUE(IsWindow(hFindDlg));
    EXPECT_EQ(DialogText(), "two");
    EXPECT_EQ(SendMessageA(DialogItem(comdlg::kMatchCaseId), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(DialogItem(comdlg::kWholeWordId), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(DialogItem(comdlg::kUpId), BM_GETCHECK, 0, 0), BST_CHECKED);
    seam::Key(VK_RETURN, "\r");
    EXPECT_EQ(Selection(), (Sel{4, 7})) << "up from the last match";
}

TEST_F(SearchTest, FindPreviousSearchesUpwardAndLeavesTheDirectionAlone) {
    SetText("two one two one two", 8, 11);  // the middle "two" selected
    Command(kFindPreviousCommand);
    EXPECT_TRUE(IsWindow(hFindDlg)) << "with no search text yet it asks for one";
    SendMessageA(hFindDlg, WM_CLOSE, 0, 0);
    seam::PumpUntilIdle();
    std::strcpy(main.findWhat, "two");
    main.findReplace.Flags = FR_DOWN;
    Command(kFindPreviousCommand);
    EXPECT_EQ(hFindDlg, nullptr);
    EXPECT_EQ(Selection(), (Sel{0, 3}));
    EXPECT_EQ(main.findReplace.Flags, DWORD{FR_DOWN});
    Command(kFindNextCommand);
    EXPECT_EQ(Selection(), (Sel{8, 11})) << "Find Next still goes down";
}

// The real box, answered by a key once it runs.
struct BoxWatch {
    HWND box = nullptr;
    HWND owner = nullptr;
    // Starts as true, so the test's check for a disabled dialog passes only if AnswerBox really
    // recorded one.
    bool dialogEnabled = true;
};
// A timer procedure gets no pointer of its own, so what it saw is passed to the test through this
// one static object.
BoxWatch& Watch() {
    static BoxWatch watch;
    return watch;
}
// Runs on each tick from whichever message loop is active, including the box's own. It does
// nothing until a window other than the Find dialog is active, takes that for the box, records it
// and answers it once.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND active = GetActiveWindow();
    if (!active || active == hFindDlg) return;
    // Stopped before anything else, so that no later tick overwrites the record with another
    // window.
    KillTimer(nullptr, timer);
    Watch().box = active;
    // Owner and enabled state must be read while the box is up, as both are gone or changed once
    // it closes.
    Watch().owner = GetWindow(active, GW_OWNER);
    Watch().dialogEnabled = IsWindowEnabled(hFindDlg) != FALSE;
    // Only queued here, so that the key is handled after this procedure returns, by the loop of
    // the box itself.
    seam::QueueKey(VK_RETURN, "\r");
}

TEST_F(SearchTest, TheDialogIsUsableAfterTheNotFoundBox) {
    SetText("abc", 0, 0);
    Command(kFindCommand);
    ASSERT_TRUE(IsWindow(hFindDlg));
    seam::Type("zzz");
    // The object is static, so results of an earlier run are wiped before the timer starts.
    Watch() = BoxWatch{};
    // With no window the system chooses the timer's id and hands it to AnswerBox, which needs it
    // to stop the timer.
    SetTimer(nullptr, 0, 0, AnswerBox);
    seam::Key(VK_RETURN, "\r");
    ASSERT_TRUE(Watch().box) << "no box came";
    EXPECT_EQ(Watch().owner, hFindDlg);
    EXPECT_FALSE(Watch().dialogEnabled) << "the dialog waits for the box";
    EXPECT_FALSE(IsWindow(Watch().box));

    EXPECT_TRUE(IsWindowEnabled(hFindDlg));
    EXPECT_EQ(GetActiveWindow(), hFindDlg);
    EXPECT_EQ(GetFocus(), DialogItem(comdlg::kFindTextId));
    // Selects the old "zzz" so that typing replaces it instead of adding to it.
    SendMessageA(DialogItem(comdlg::kFindTextId), EM_SETSEL, 0, -1);
    seam::Type("bc");
    seam::Key(VK_RETURN, "\r");
    // The failed search left the selection at 0-0, so "bc" is found from the start of "abc".
    EXPECT_EQ(Selection(), (Sel{1, 3}));
}

}  // namespace
