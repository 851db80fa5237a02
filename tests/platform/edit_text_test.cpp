// edit::TextStore: the line index against a recount from scratch, cursor
// movement over CR LF and words, undo grouping, and a long random run of
// changes, undos and redos checked against a plain string and its snapshots.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "user/controls/edit_text.h"

namespace {

using edit::ChangeKind;
using edit::Selection;
using edit::TextStore;

// A half-open byte range: end is the offset of the line's CR or LF, or the text size for the last
// line, so the line end itself belongs to neither field. The defaulted == lets whole vectors of
// lines be compared in one assertion.
struct Line {
    std::size_t start, end;
    bool operator==(const Line&) const = default;
};

// The hard lines of a text, counted the plain way.
std::vector<Line> LinesOf(const std::string& t) {
    // One pass over the bytes, closing a line at each line end. For "a\r\nb" it gives {0,1} and
    // {3,4}: offsets 1 and 2 are the line end and lie in neither range.
    std::vector<Line> lines;
    std::size_t start = 0, i = 0;
    while (i < t.size()) {
        if (t[i] != '\r' && t[i] != '\n') {
            ++i;
            continue;
        }
        std::size_t end = i;
        // CR LF is stepped over as one line end; a lone CR or a lone LF counts as one too. The
        // bounds test comes before t[i + 1] because a CR may be the last byte.
        i += (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ? 2 : 1;
        lines.push_back({start, end});
        start = i;
    }
    // Pushed even when nothing follows the last line end, so an empty text has one line {0,0}, and
    // "ab\n" has {0,2} and {3,3}.
    lines.push_back({start, t.size()});
    return lines;
}

// The same shape as the recount, read through the store's public line calls, so the two overloads
// can be compared directly.
std::vector<Line> LinesOf(const TextStore& s) {
    std::vector<Line> lines;
    for (std::size_t i = 0; i < s.LineCount(); ++i) lines.push_back({s.LineStart(i), s.LineEnd(i)});
    return lines;
}

// Makes CR, LF and NUL visible in failure messages, where the raw bytes would break or hide the
// output.
std::string Show(const std::string& t) {
    std::string out;
    for (char c : t) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\0') out += "\\0";
        else out += c;
    }
    return '"' + out + '"';
}

// The store's index, LineOf and LineEnding against a recount of its text.
void ExpectIndexMatches(const TextStore& s) {
    const std::string& t = s.Text();
    std::vector<Line> expected = LinesOf(t);
    // A failed ASSERT returns from this helper only, not from the test that called it. Here it
    // also guards the loop below, which takes its line count from the recount.
    ASSERT_EQ(LinesOf(s), expected) << Show(t);
    for (std::size_t line = 0; line < expected.size(); ++line) {
        std::size_t next = line + 1 < expected.size() ? expected[line + 1].start : t.size() + 1;
        for (std::size_t o = expected[line].start; o < next; ++o) ASSERT_EQ(s.LineOf(o), line) << Show(t) << " at " << o;
    }
    std::size_t firstEnd = t.find_first_of("\r\n");
    // Without any line end the store must answer LF. compare() clips its count at the end of the
    // string, so a lone CR in last place compares as "\r", differs from "\r\n", and falls through
    // to the one-byte substr.
    std::string ending = firstEnd == std::string::npos ? "\n"
                         : t.compare(firstEnd, 2, "\r\n") == 0 ? "\r\n"
                                                               : t.substr(firstEnd, 1);
    ASSERT_EQ(s.LineEnding(), ending) << Show(t);
}

// What the view relies on after a change: lines before LastChangedLine() are
// untouched, the old lines after the replaced ones are the new lines after
// the inserted ones, moved by the length change; and no line that changed is
// reported as unchanged.
void ExpectChangeReported(const std::string& oldText, const std::vector<Line>& oldLines, const TextStore& s) {
    const std::string& t = s.Text();
    std::vector<Line> lines = LinesOf(t);
    // Read as a patch: oldCount lines starting at first were replaced by newCount lines. Both
    // counts may be zero when the change only moved the lines after it.
    std::size_t first = s.LastChangedLine(), oldCount = s.LastChangedOldLines(), newCount = s.LastChangedNewLines();
    // These three checks come before any indexing. The third makes the untouched tails equally
    // long, which lets the last loop walk both with one index.
    ASSERT_LE(first + oldCount, oldLines.size());
    ASSERT_LE(first + newCount, lines.size());
    ASSERT_EQ(oldLines.size() - oldCount, lines.size() - newCount);
    // Compares the characters of two lines without their line ends. It is true only for equal
    // lengths, so with equal starts the ends agree as well.
    auto same = [&](const Line& a, const Line& b) {
        return oldText.compare(a.start, a.end - a.start, t, b.start, b.end - b.start) == 0;
    };
    // Counts the leading lines whose offsets and characters are both unchanged. The store may
    // report an earlier first line than this, which merely redoes some work, but not a later one,
    // which would leave a changed line out.
    std::size_t firstDifferent = 0;
    while (firstDifferent < oldLines.size() && firstDifferent < lines.size() &&
           oldLines[firstDifferent] == lines[firstDifferent] && same(oldLines[firstDifferent], lines[firstDifferent]))
        ++firstDifferent;
    ASSERT_LE(first, firstDifferent) << Show(oldText) << " -> " << Show(t);
    // Signed, because a deletion makes the text shorter and the unsigned difference would wrap.
    std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(t.size()) - static_cast<std::ptrdiff_t>(oldText.size());
    for (std::size_t i = 0; i < oldLines.size() - first - oldCount; ++i) {
        const Line& before = oldLines[first + oldCount + i];
        const Line& after = lines[first + newCount + i];
        ASSERT_EQ(static_cast<std::ptrdiff_t>(after.start), static_cast<std::ptrdiff_t>(before.start) + delta)
            << Show(oldText) << " -> " << Show(t) << " line " << first + newCount + i;
        ASSERT_TRUE(same(before, after)) << Show(oldText) << " -> " << Show(t);
    }
}

// ---------------------------------------------------------------- Replace and the line index

struct ReplaceCase {
    const char* what;
    std::string start;
    // The range as passed to Replace. It may be reversed or reach past the end, as the last case
    // does.
    std::size_t from, to;
    std::string insert;
    std::string text;
    std::vector<Line> lines;
    // The exact change report expected. These are tighter than ExpectChangeReported, which also
    // accepts a report that covers more lines than needed.
    std::size_t firstChanged, oldLines, newLines;
};

// Most of these cases turn on CR and LF meeting or parting at the edge of the edit, where the
// bytes next to the replaced range decide the line count. Deleting the "x" from "a\rx\nb" joins
// two line ends into one, so three lines become two. In the last case 9 is cut to 3 and the ends
// are swapped, so [1,3) of "abc" becomes "X".
TEST(TextStoreLines, ReplacePatchesTheLineIndex) {
    const ReplaceCase cases[] = {
        {"typing into nothing", "", 0, 0, "abc", "abc", {{0, 3}}, 0, 1, 1},
        {"LF splits a line", "abc", 1, 1, "\n", "a\nbc", {{0, 1}, {2, 4}}, 0, 1, 2},
        {"CR before LF joins them", "a\nb", 1, 1, "\r", "a\r\nb", {{0, 1}, {3, 4}}, 1, 0, 0},
        {"LF after CR joins them", "a\rb", 2, 2, "\n", "a\r\nb", {{0, 1}, {3, 4}}, 1, 1, 1},
        {"a letter splits CR LF", "a\r\nb", 2, 2, "x", "a\rx\nb", {{0, 1}, {2, 3}, {4, 5}}, 1, 0, 1},
        {"LF inside CR LF", "a\r\nb", 2, 2, "\n", "a\r\n\nb", {{0, 1}, {3, 3}, {4, 5}}, 1, 0, 1},
        {"CR inside CR LF", "a\r\nb", 2, 2, "\r", "a\r\r\nb", {{0, 1}, {2, 2}, {4, 5}}, 1, 0, 1},
        {"CR of CR LF deleted", "a\r\nb", 1, 2, "", "a\nb", {{0, 1}, {2, 3}}, 1, 0, 0},
        {"LF of CR LF deleted", "a\r\nb", 2, 3, "", "a\rb", {{0, 1}, {2, 3}}, 1, 1, 1},
        {"deleting between CR and LF joins them", "a\rx\nb", 2, 3, "", "a\r\nb", {{0, 1}, {3, 4}}, 1, 1, 0},
        {"deleting a CR before CR LF", "a\r\r\nb", 1, 2, "", "a\r\nb", {{0, 1}, {3, 4}}, 1, 1, 0},
        {"deleting a line end joins lines", "ab\ncd", 2, 3, "", "abcd", {{0, 4}}, 0, 2, 1},
        {"replacing across lines", "one\ntwo\nthree", 2, 9, "X", "onXhree", {{0, 7}}, 0, 3, 1},
        {"text after a final line end", "ab\n", 3, 3, "c", "ab\nc", {{0, 2}, {3, 4}}, 1, 1, 1},
        {"LF after a final CR", "ab\r", 3, 3, "\n", "ab\r\n", {{0, 2}, {4, 4}}, 1, 1, 1},
        {"every kind of line end inserted", "ab", 1, 1, "x\r\ny\rz\n", "ax\r\ny\rz\nb",
         {{0, 2}, {4, 5}, {6, 7}, {8, 9}}, 0, 1, 4},
        {"inserted LF first after a CR", "a\rb", 2, 2, "\nc\r", "a\r\nc\rb", {{0, 1}, {3, 4}, {5, 6}}, 1, 1, 2},
        {"inserted CR last before an LF", "a\nb", 1, 1, "c\r", "ac\r\nb", {{0, 2}, {4, 5}}, 0, 1, 1},
        {"everything deleted", "a\nb", 0, 3, "", "", {{0, 0}}, 0, 2, 1},
        {"a range past the end, backwards", "abc", 9, 1, "X", "aX", {{0, 2}}, 0, 1, 1},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        TextStore s;
        s.SetText(c.start);
        // The selection matters only to undo, which this test does not use, so an empty one will
        // do.
        s.Replace(c.from, c.to, c.insert, ChangeKind::Replace, Selection{});
        EXPECT_EQ(s.Text(), c.text);
        EXPECT_EQ(s.LineCount(), c.lines.size());
        EXPECT_EQ(LinesOf(s), c.lines);
        EXPECT_EQ(s.LastChangedLine(), c.firstChanged);
        EXPECT_EQ(s.LastChangedOldLines(), c.oldLines);
        EXPECT_EQ(s.LastChangedNewLines(), c.newLines);
        ExpectIndexMatches(s);
    }
}

TEST(TextStoreLines, OutOfRangeLinesAndOffsetsClampToTheEnd) {
    TextStore s;
    EXPECT_EQ(s.LineCount(), 1u);
    EXPECT_EQ(s.LineEnd(0), 0u);
    s.SetText("ab\r\ncd");
    EXPECT_EQ(s.LineStart(2), 6u);
    EXPECT_EQ(s.LineEnd(7), 6u);
    EXPECT_EQ(s.LineOf(100), 1u);
    // SetText reports a change of the whole text: the one empty line of the new store replaced by
    // two.
    EXPECT_EQ(s.LastChangedLine(), 0u);
    EXPECT_EQ(s.LastChangedOldLines(), 1u);
    EXPECT_EQ(s.LastChangedNewLines(), 2u);
}

// The first line end decides, not the most frequent one. "\n\r" is two line ends, LF and then CR,
// so its answer is LF.
TEST(TextStoreLines, LineEndingIsTheFirstOne) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "\n"},       {"abc", "\n"},      {"a\r\nb\n", "\r\n"}, {"a\nb\r\n", "\n"},
        {"a\rb\n", "\r"}, {"ab\r", "\r"},     {"\r\n", "\r\n"},     {"\n\r", "\n"},
    };
    for (const auto& [text, ending] : cases) {
        TextStore s;
        s.SetText(text);
        EXPECT_EQ(s.LineEnding(), ending) << Show(text);
    }
}

TEST(TextStoreLines, NulIsAnOrdinaryByte) {
    TextStore s;
    // The length is passed explicitly, since a view built from the bare literal would stop at the
    // NUL.
    s.SetText(std::string_view("a\0\nb", 4));
    ASSERT_EQ(s.Length(), 4u);
    s.Replace(1, 1, std::string_view("\r\0", 2), ChangeKind::Paste, Selection{1, 1});
    EXPECT_EQ(s.Text(), std::string("a\r\0\0\nb", 6));
    EXPECT_EQ(LinesOf(s), (std::vector<Line>{{0, 1}, {2, 4}, {5, 6}}));
    ExpectIndexMatches(s);
}

// ---------------------------------------------------------------- positions

enum class Move { Snap, Next, Previous, WordLeft, WordRight };

struct MoveCase {
    std::string text;
    Move move;
    std::size_t from, to;
};

std::size_t Moved(const TextStore& s, Move move, std::size_t offset) {
    switch (move) {
    case Move::Snap: return s.Snap(offset);
    case Move::Next: return s.Next(offset);
    case Move::Previous: return s.Previous(offset);
    case Move::WordLeft: return s.WordLeft(offset);
    case Move::WordRight: return s.WordRight(offset);
    }
    // Reached by no enumerator, as each case above returns.
    return 0;
}

TEST(TextStorePositions, StepOverCrLfAndWords) {
    // "foo  bar.,baz\r\n  qux": f0 o1 o2 _3 _4 b5 a6 r7 .8 ,9 b10 a11 z12 CR13 LF14 _15 _16 q17 u18 x19
    const std::string words = "foo  bar.,baz\r\n  qux";
    // Between CR and LF is not a caret position: Snap goes back to before the CR, and Next and
    // Previous cross the pair in one step. WordRight skips the run it is in and then the blanks
    // after it, 0 to 5 over "foo  ", but stops at a line end. From there it crosses the line end
    // and the next line's indent, 13 to 17, and WordLeft takes the same way back, 17 to 13.
    const MoveCase cases[] = {
        {"a\r\nb", Move::Snap, 2, 1},  {"a\r\nb", Move::Snap, 1, 1},  {"a\r\nb", Move::Snap, 3, 3},
        {"a\r\nb", Move::Snap, 99, 4}, {"\r\n", Move::Snap, 1, 0},    {"a\rb", Move::Snap, 2, 2},
        {"\n\r", Move::Snap, 1, 1},

        {"a\r\nb", Move::Next, 0, 1},  {"a\r\nb", Move::Next, 1, 3},  {"a\r\nb", Move::Next, 2, 3},
        {"a\r\nb", Move::Next, 3, 4},  {"a\r\nb", Move::Next, 4, 4},  {"\r\r\n", Move::Next, 0, 1},
        {"\r\r\n", Move::Next, 1, 3},  {"a\r", Move::Next, 1, 2},

        {"a\r\nb", Move::Previous, 3, 1}, {"a\r\nb", Move::Previous, 4, 3}, {"a\r\nb", Move::Previous, 2, 1},
        {"a\r\nb", Move::Previous, 1, 0}, {"a\r\nb", Move::Previous, 0, 0}, {"\n\r", Move::Previous, 2, 1},
        {"\r\n\n", Move::Previous, 3, 2}, {"\r\n\n", Move::Previous, 2, 0},

        {words, Move::WordRight, 0, 5},   {words, Move::WordRight, 1, 5},   {words, Move::WordRight, 3, 5},
        {words, Move::WordRight, 5, 8},   {words, Move::WordRight, 8, 10},  {words, Move::WordRight, 10, 13},
        {words, Move::WordRight, 13, 17}, {words, Move::WordRight, 14, 17}, {words, Move::WordRight, 17, 20},
        {words, Move::WordRight, 20, 20},

        {words, Move::WordLeft, 20, 17}, {words, Move::WordLeft, 17, 13}, {words, Move::WordLeft, 13, 10},
        {words, Move::WordLeft, 14, 10}, {words, Move::WordLeft, 12, 10}, {words, Move::WordLeft, 10, 8},
        {words, Move::WordLeft, 8, 5},   {words, Move::WordLeft, 5, 0},   {words, Move::WordLeft, 4, 0},
        {words, Move::WordLeft, 0, 0},

        // bytes from 0x80 are letters, digits join letters, '-' and '_' break words
        {"na\xefve-x", Move::WordRight, 0, 5}, {"na\xefve-x", Move::WordLeft, 5, 0},
        {"na\xefve-x", Move::WordRight, 5, 6}, {"a1_b2", Move::WordRight, 0, 2}, {"a\tb", Move::WordRight, 0, 2},
        // lone CR and LF are word breaks of their own
        {"a\rb\nc", Move::WordRight, 0, 1}, {"a\rb\nc", Move::WordRight, 1, 2}, {"a\rb\nc", Move::WordRight, 2, 3},
        {"a\rb\nc", Move::WordLeft, 4, 3},  {"a\rb\nc", Move::WordLeft, 3, 2},  {"a\rb\nc", Move::WordLeft, 1, 0},
        // each line end of a run is a stop of its own
        {"a\n\nb", Move::WordLeft, 3, 2}, {"a\n\nb", Move::WordLeft, 2, 1}, {"a\r\n\r\nb", Move::WordLeft, 5, 3},
        {"a\r\n\r\nb", Move::WordRight, 1, 3}, {"a\r\n\r\nb", Move::WordRight, 3, 5},
        // a line of spaces: its end is a stop, its start is not
        {"a\r\n   \r\nb", Move::WordRight, 1, 6}, {"a\r\n   \r\nb", Move::WordRight, 6, 8},
        {"a\r\n   \r\nb", Move::WordLeft, 8, 6},  {"a\r\n   \r\nb", Move::WordLeft, 6, 1},
    };
    // Indexed by the value of Move, so the order must follow the enumerators.
    const char* names[] = {"Snap", "Next", "Previous", "WordLeft", "WordRight"};
    for (const MoveCase& c : cases) {
        TextStore s;
        s.SetText(c.text);
        EXPECT_EQ(Moved(s, c.move, c.from), c.to) << names[static_cast<int>(c.move)] << "(" << c.from << ") in " << Show(c.text);
    }
}

// A run is made of letters and digits, of blanks, or of other signs: offset 8 gives ".,", which is
// {8,10}. At a line end, or between its CR and LF, the word before it is taken, so 13 and 14 both
// give {10,13}. An empty line gives an empty selection, as at 15.
TEST(TextStorePositions, WordAtSelectsTheRunUnderTheOffset) {
    // f0 o1 o2 _3 _4 b5 a6 r7 .8 ,9 b10 a11 z12 CR13 LF14 CR15 LF16 q17 u18 x19
    const std::string words = "foo  bar.,baz\r\n\r\nqux";
    struct Case {
        std::string text;
        std::size_t offset, start, end;
    } cases[] = {
        {words, 0, 0, 3},   {words, 1, 0, 3},   {words, 3, 3, 5},     {words, 4, 3, 5},   {words, 5, 5, 8},
        {words, 8, 8, 10},  {words, 13, 10, 13}, {words, 14, 10, 13}, {words, 15, 15, 15}, {words, 20, 17, 20},
        {"", 0, 0, 0},      {"x \xe9t\xe9 y", 3, 2, 5},
    };
    for (const Case& c : cases) {
        TextStore s;
        s.SetText(c.text);
        Selection got = s.WordAt(c.offset);
        EXPECT_EQ(got.start, c.start) << c.offset << " in " << Show(c.text);
        EXPECT_EQ(got.end, c.end) << c.offset << " in " << Show(c.text);
    }
}

// ---------------------------------------------------------------- undo

void Type(TextStore& s, std::size_t at, const std::string& text) {
    // One Replace per byte, as from separate keystrokes. Each one starts where the last ended,
    // which is what lets the store join them into one undo step.
    for (char c : text) {
        s.Replace(at, at, std::string(1, c), ChangeKind::Typing, Selection{at, at});
        ++at;
    }
}

// Removes exactly one byte, even of a CR LF pair. The caret must be at least 1, or caret - 1 wraps
// around.
void Backspace(TextStore& s, std::size_t caret) { s.Replace(caret - 1, caret, "", ChangeKind::Backspace, Selection{caret, caret}); }
// The caret stays where it is, so a run of deletes repeats the same offset, while a run of
// backspaces moves down by one each time.
void Delete(TextStore& s, std::size_t caret) { s.Replace(caret, caret + 1, "", ChangeKind::Delete, Selection{caret, caret}); }

// Undoes once, expecting the text and selection it leaves.
void ExpectUndo(TextStore& s, const std::string& text, Selection selection) {
    // A value none of the expected selections has, so an Undo that left the output unwritten would
    // fail the checks below.
    Selection got{99, 99};
    ASSERT_TRUE(s.Undo(&got));
    EXPECT_EQ(s.Text(), text);
    EXPECT_EQ(got.start, selection.start);
    EXPECT_EQ(got.end, selection.end);
    ExpectIndexMatches(s);
}

TEST(TextStoreUndo, TypingRunIsOneStep) {
    TextStore s;
    Type(s, 0, "abc");
    ExpectUndo(s, "", {0, 0});
    // Nothing left after a single undo is the proof that the three keystrokes were one step.
    EXPECT_FALSE(s.CanUndo());
    Selection got;
    ASSERT_TRUE(s.Redo(&got));
    EXPECT_EQ(s.Text(), "abc");
    // Redo leaves the caret after the inserted text: three bytes from offset 0 give 3.
    EXPECT_EQ(got.start, 3u);
    EXPECT_EQ(got.end, 3u);
}

// The first key replaces "ell" and the second follows it at offset 2. The step may begin by
// removing text and still grow, and its undo brings back the original selection {1,4}, not a bare
// caret.
TEST(TextStoreUndo, TypingOverASelectionThenOnIsOneStep) {
    TextStore s;
    s.SetText("hello");
    s.Replace(1, 4, "a", ChangeKind::Typing, Selection{1, 4});
    Type(s, 2, "b");
    EXPECT_EQ(s.Text(), "habo");
    ExpectUndo(s, "hello", {1, 4});
    EXPECT_FALSE(s.CanUndo());
}

TEST(TextStoreUndo, ACaretJumpOrABreakStartsANewStep) {
    TextStore s;
    Type(s, 0, "ab");
    Type(s, 0, "X");  // not where the last typing ended
    Type(s, 1, "Y");
    // "Z" goes in exactly where "Y" ended, so without this break it would join that step and the
    // first undo would give "ab".
    s.BreakUndoGroup();
    Type(s, 2, "Z");
    EXPECT_EQ(s.Text(), "XYZab");
    ExpectUndo(s, "XYab", {2, 2});
    ExpectUndo(s, "ab", {0, 0});
    ExpectUndo(s, "", {0, 0});
    EXPECT_FALSE(s.CanUndo());
}

// Backspaces join when the next caret is where the last removal began (11, 10, 9), deletes when
// the caret has not moved (0, 0). The seven keys therefore make four steps, and each undo gives
// the caret from before the first key of its step.
TEST(TextStoreUndo, BackspacesAndDeletesGroupWhileTheyTouch) {
    TextStore s;
    s.SetText("hello world");
    Backspace(s, 11);
    Backspace(s, 10);
    Backspace(s, 9);  // "hello wo"
    Backspace(s, 3);  // elsewhere: "helo wo"
    Delete(s, 0);
    Delete(s, 0);  // "lo wo"
    Delete(s, 3);  // not where the last delete was: "lo o"
    EXPECT_EQ(s.Text(), "lo o");
    ExpectUndo(s, "lo wo", {3, 3});
    ExpectUndo(s, "helo wo", {0, 0});
    ExpectUndo(s, "hello wo", {3, 3});
    ExpectUndo(s, "hello world", {11, 11});
    EXPECT_FALSE(s.CanUndo());
}

TEST(TextStoreUndo, DeletingASelectionStartsANewStep) {
    TextStore s;
    s.SetText("hello");
    Backspace(s, 5);
    // The range touches the last backspace at 4, so its position alone would allow joining.
    // Removing a selection must still be a step of its own, with {2,4} restored.
    s.Replace(2, 4, "", ChangeKind::Backspace, Selection{2, 4});  // ends where the backspace was
    EXPECT_EQ(s.Text(), "he");
    ExpectUndo(s, "hell", {2, 4});
    ExpectUndo(s, "hello", {5, 5});
}

TEST(TextStoreUndo, OtherKindsNeverGroup) {
    TextStore s;
    Type(s, 0, "ab");
    Backspace(s, 2);  // typing then deleting: two steps
    // The second paste starts where the first ended, and the second cut uses the same range as the
    // first. Typing and deletes would join there; these kinds must not.
    s.Replace(1, 1, "x", ChangeKind::Paste, Selection{1, 1});
    s.Replace(2, 2, "y", ChangeKind::Paste, Selection{2, 2});
    s.Replace(0, 1, "", ChangeKind::Cut, Selection{0, 1});
    s.Replace(0, 1, "", ChangeKind::Cut, Selection{0, 1});
    EXPECT_EQ(s.Text(), "y");
    ExpectUndo(s, "xy", {0, 1});
    ExpectUndo(s, "axy", {0, 1});
    ExpectUndo(s, "ax", {2, 2});
    ExpectUndo(s, "a", {1, 1});
    ExpectUndo(s, "ab", {2, 2});
    ExpectUndo(s, "", {0, 0});

    s.SetText("abcd");
    Backspace(s, 2);
    Delete(s, 1);  // where the backspace left the caret, but another kind
    EXPECT_EQ(s.Text(), "ad");
    ExpectUndo(s, "acd", {1, 1});
    ExpectUndo(s, "abcd", {2, 2});
}

TEST(TextStoreUndo, UndoThenRedoRoundTrips) {
    TextStore s;
    s.SetText("one\r\ntwo");
    Type(s, 3, " more");
    s.Replace(0, 5, "", ChangeKind::Cut, Selection{0, 5});
    s.Replace(3, 3, "\r\nthree\n", ChangeKind::Paste, Selection{3, 3});
    // after[i] is the text once i steps are done, so undo walks the array down and redo walks it
    // up.
    const std::string after[] = {"one\r\ntwo", "one more\r\ntwo", "ore\r\ntwo", "ore\r\nthree\n\r\ntwo"};
    for (int i = 3; i > 0; --i) {
        // A null pointer is accepted by Undo and Redo when the caller does not want the selection.
        ASSERT_TRUE(s.Undo(nullptr));
        EXPECT_EQ(s.Text(), after[i - 1]);
        ExpectIndexMatches(s);
    }
    EXPECT_FALSE(s.Undo(nullptr));
    // Where each redo leaves the caret: 3 + 5 typed bytes is 8, the cut at 0 leaves 0, and 3 + 8
    // pasted bytes is 11.
    const std::size_t carets[] = {8, 0, 11};
    for (int i = 1; i <= 3; ++i) {
        Selection got;
        ASSERT_TRUE(s.Redo(&got));
        EXPECT_EQ(s.Text(), after[i]);
        EXPECT_EQ(got.start, carets[i - 1]);
        EXPECT_EQ(got.end, carets[i - 1]);
        ExpectIndexMatches(s);
    }
    EXPECT_FALSE(s.CanRedo());
}

TEST(TextStoreUndo, RedoNeverLeavesTheCaretInsideCrLf) {
    TextStore s;
    s.SetText("a\nb");
    // The pasted text ends at offset 3, but its CR now pairs with the LF already there, which puts
    // 3 inside a CR LF. Redo must go on to 4.
    s.Replace(1, 1, "x\r", ChangeKind::Paste, Selection{1, 1});
    ASSERT_TRUE(s.Undo(nullptr));
    Selection got;
    ASSERT_TRUE(s.Redo(&got));
    EXPECT_EQ(s.Text(), "ax\r\nb");
    EXPECT_EQ(got.start, 4u);
    EXPECT_EQ(got.end, 4u);
}

TEST(TextStoreUndo, ANewChangeClearsRedoAndUndoClosesTheRun) {
    TextStore s;
    Type(s, 0, "a");
    ASSERT_TRUE(s.Undo(nullptr));
    ASSERT_TRUE(s.Redo(nullptr));
    Type(s, 1, "b");  // right after the redone "a", but redo closed that step
    ExpectUndo(s, "a", {1, 1});
    // Checked before the next change, so that the false answer after it can only come from that
    // change.
    EXPECT_TRUE(s.CanRedo());
    Type(s, 1, "c");
    EXPECT_FALSE(s.CanRedo());
    EXPECT_FALSE(s.Redo(nullptr));
    EXPECT_EQ(s.Text(), "ac");
}

TEST(TextStoreUndo, SetTextAndEmptyUndoForgetBothStacks) {
    TextStore s;
    Type(s, 0, "ab");
    // Splits the typing into two steps, so that one undo leaves an entry on both stacks for
    // EmptyUndo to clear.
    s.BreakUndoGroup();
    Type(s, 2, "c");
    ASSERT_TRUE(s.Undo(nullptr));
    ASSERT_TRUE(s.CanUndo() && s.CanRedo());
    s.EmptyUndo();
    EXPECT_FALSE(s.CanUndo() || s.CanRedo());
    EXPECT_EQ(s.Text(), "ab");

    Type(s, 2, "c");
    ASSERT_TRUE(s.Undo(nullptr));
    // The paste drops the undone "c" from the redo stack, and undoing the paste puts it there
    // instead, so SetText has something to forget.
    s.Replace(0, 0, "x", ChangeKind::Paste, Selection{});
    ASSERT_TRUE(s.Undo(nullptr));
    s.SetText("new");
    EXPECT_FALSE(s.CanUndo() || s.CanRedo());
    // A failed Undo must leave the caller's selection as it was.
    Selection untouched{7, 7};
    EXPECT_FALSE(s.Undo(&untouched));
    EXPECT_EQ(untouched.start, 7u);
    EXPECT_EQ(s.Text(), "new");
}

TEST(TextStoreUndo, TheHistoryIsBoundedByItsBytesNotItsSteps) {
    TextStore s;
    constexpr int kSmall = 5000;
    // Pastes do not join, so this makes 5000 separate steps; the same keys as typing would be a
    // single one.
    for (int i = 0; i < kSmall; ++i)
        s.Replace(s.Length(), s.Length(), "x", ChangeKind::Paste, Selection{s.Length(), s.Length()});
    int undone = 0;
    while (s.Undo(nullptr)) ++undone;
    EXPECT_EQ(undone, kSmall) << "thousands of one-byte steps fit";
    EXPECT_EQ(s.Length(), 0u);

    // Whole-text replacements of 60 KB: the oldest go, the newest stay.
    const std::string a(60000, 'a'), b(60000, 'b');
    s.SetText(a);
    constexpr int kBig = 200;
    // Even rounds write b and odd rounds a, starting from a, so every round really changes the
    // text and has 60,000 bytes removed and as many inserted.
    for (int i = 0; i < kBig; ++i) s.Replace(0, s.Length(), i % 2 ? a : b, ChangeKind::Paste, Selection{0, s.Length()});
    EXPECT_LE(s.UndoBytes(), TextStore::kUndoBudgetBytes);
    undone = 0;
    while (s.Undo(nullptr)) ++undone;
    // The lower bound shows that a good number of recent steps are kept, the upper one that older
    // steps were dropped.
    EXPECT_GE(undone, 20);
    EXPECT_LT(undone, kBig);
    // The last round, 199, wrote a, so an even number of undos ends at a and an odd number at b. A
    // plain true/false check also keeps 60,000-character strings out of a failure message.
    EXPECT_TRUE(s.Text() == (undone % 2 ? b : a)) << "each undo restored the text before it";
}

TEST(TextStoreUndo, VersionCountsEveryChange) {
    TextStore s;
    std::uint64_t v = s.Version();
    s.SetText("ab");
    // v is raised inside the expectation and so stays in step with the store. The calls that
    // change nothing compare with the plain v.
    EXPECT_EQ(s.Version(), ++v);
    s.Replace(1, 1, "", ChangeKind::Typing, Selection{1, 1});  // changes nothing
    EXPECT_EQ(s.Version(), v);
    Type(s, 2, "c");
    EXPECT_EQ(s.Version(), ++v);
    s.Undo(nullptr);
    EXPECT_EQ(s.Version(), ++v);
    s.Redo(nullptr);
    EXPECT_EQ(s.Version(), ++v);
    s.Redo(nullptr);  // nothing to redo
    EXPECT_EQ(s.Version(), v);
}

// ---------------------------------------------------------------- random changes

// A small deterministic generator, so the run is the same with every library.
struct Random {
    std::uint64_t state;
    std::size_t Below(std::size_t n) {
        // A linear congruential step; unsigned overflow wraps, as intended. The low bits of such a
        // generator repeat after short periods, so the result is taken from the high ones. The
        // state advances even when n is 0.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return n == 0 ? 0 : static_cast<std::size_t>((state >> 33) % n);
    }
    // Letters, spaces and every kind of line end, now and then a NUL.
    std::string Text(std::size_t maxLength) {
        // CR LF is listed twice to come up more often. Below gets one value more than there are
        // pieces, and that extra value stands for the NUL, which could not be appended as a C
        // string.
        static const char* const pieces[] = {"a", "b", "c", " ", "\r", "\n", "\r\n", "\r\n", "xy"};
        std::string out;
        std::size_t n = Below(maxLength + 1);
        // The length can go one over the limit, because a two-byte piece may be added when one
        // byte is missing: Text(1) may return "\r\n". It can also return an empty string.
        while (out.size() < n) {
            std::size_t p = Below(std::size(pieces) + 1);
            if (p == std::size(pieces)) out.push_back('\0');
            else out += pieces[p];
        }
        return out;
    }
};

// The model of undo: the text before and after each step, the selection
// before it and the caret a redo leaves.
struct ModelStep {
    std::string before, after;
    Selection selection;
    // The plain end of the change, before any shift out of a CR LF; the redo check applies that
    // shift itself.
    std::size_t redoCaret;
};

class TextStoreRandom : public ::testing::Test {
protected:
    TextStore s;
    std::string model;
    // Both are stacks with the next step to undo or redo at the back.
    std::vector<ModelStep> undo, redo;
    std::string oldText;
    std::vector<Line> oldLines;
    std::uint64_t oldVersion = 0;

    // Must be called right before each single change, since AfterChange compares with this copy
    // and expects the version to be exactly one higher.
    void Before() {
        oldText = s.Text();
        oldLines = LinesOf(oldText);
        oldVersion = s.Version();
    }
    // After each change of the store: the text, a recount of its lines, and
    // what it says changed.
    void AfterChange() {
        // The model has to be updated before this runs.
        ASSERT_EQ(s.Text(), model);
        ASSERT_EQ(s.Version(), oldVersion + 1);
        ExpectIndexMatches(s);
        ExpectChangeReported(oldText, oldLines, s);
    }
    void Record(ModelStep step) {
        // A new change makes the undone steps unreachable, in the model as in the store.
        redo.clear();
        undo.push_back(std::move(step));
    }
};

TEST_F(TextStoreRandom, ChangesUndosAndRedosMatchAPlainString) {
    constexpr std::size_t kFewSteps = 100;  // the store keeps more than this; the run stays below it
    Random rng{20240611};
    for (int op = 0; op < 5000; ++op) {
        SCOPED_TRACE("operation " + std::to_string(op));
        // Taken before anything is done, so that a run of several keystrokes can be recorded with
        // the text from before its first key.
        const std::string start = model;
        // Out of 100: 3 set a new text, 37 replace a range, 20 type or delete a run, 25 undo and
        // 15 redo.
        std::size_t choice = rng.Below(100);
        if (undo.size() >= kFewSteps) choice = 60;  // undo, to stay under the cap
        if (choice < 3) {
            Before();
            model = rng.Text(40);
            s.SetText(model);
            undo.clear();
            redo.clear();
            AfterChange();
        } else if (choice < 40) {
            // One replace anywhere, the middle of a CR LF included.
            std::size_t from = rng.Below(model.size() + 1);
            // At most 6 bytes, and not past the end; at the end of the text the range is empty.
            std::size_t to = from + rng.Below(std::min<std::size_t>(model.size() - from, 6) + 1);
            // Above 120 bytes nothing is inserted, which keeps the text short enough to recount
            // after every change.
            std::string insert = rng.Text(model.size() > 120 ? 0 : 6);
            // Such a replace changes nothing and leaves the version alone, while AfterChange would
            // expect it to rise.
            if (from == to && insert.empty()) continue;
            // Kinds that do not join, so each replace is exactly one recorded step.
            const ChangeKind kinds[] = {ChangeKind::Replace, ChangeKind::Paste, ChangeKind::Cut};
            Before();
            s.Replace(from, to, insert, kinds[rng.Below(3)], Selection{from, to});
            model.replace(from, to - from, insert);
            AfterChange();
            Record({start, model, Selection{from, to}, from + insert.size()});
        } else if (choice < 60) {
            // A run of keystrokes, typing, backspaces or deletes: one step in all.
            s.BreakUndoGroup();
            std::size_t caret = rng.Below(model.size() + 1), first = caret, keys = 1 + rng.Below(6);
            std::size_t kind = rng.Below(3);
            bool acted = false;
            for (std::size_t k = 0; k < keys; ++k) {
                Before();
                if (kind == 0) {
                    std::string key = rng.Below(4) == 0 ? "\r\n" : rng.Text(1);
                    // An empty key would be no change at all and fail the version check.
                    if (key.empty()) key = "q";
                    s.Replace(caret, caret, key, ChangeKind::Typing, Selection{caret, caret});
                    model.insert(caret, key);
                    caret += key.size();
                } else if (kind == 1 && caret > 0) {
                    s.Replace(caret - 1, caret, "", ChangeKind::Backspace, Selection{caret, caret});
                    model.erase(caret - 1, 1);
                    --caret;
                } else if (kind == 2 && caret < model.size()) {
                    s.Replace(caret, caret + 1, "", ChangeKind::Delete, Selection{caret, caret});
                    model.erase(caret, 1);
                } else {
                    // At the start or end of the text there is nothing to remove, so the run
                    // stops. If that was its first key, acted stays false and no step is recorded.
                    break;
                }
                acted = true;
                AfterChange();
                // A failed ASSERT inside AfterChange leaves only that function. Going on with
                // store and model apart would bury the first failure under others.
                if (HasFatalFailure()) return;
            }
            if (acted)
                Record({start, model, Selection{first, first}, kind == 0 || kind == 1 ? caret : first});
        } else if (choice < 85) {
            Before();
            Selection got{12345, 12345};
            bool did = s.Undo(&got);
            ASSERT_EQ(did, !undo.empty());
            if (did) {
                model = undo.back().before;
                // The undone text must be in the model first. The selection is then expected
                // exactly as recorded, even if it lies inside a CR LF; only redo shifts the caret.
                AfterChange();
                ASSERT_EQ(got.start, undo.back().selection.start);
                ASSERT_EQ(got.end, undo.back().selection.end);
                redo.push_back(undo.back());
                undo.pop_back();
            } else {
                // An undo with an empty stack must not count as a change.
                ASSERT_EQ(s.Version(), oldVersion);
            }
        } else {
            Before();
            Selection got{12345, 12345};
            bool did = s.Redo(&got);
            ASSERT_EQ(did, !redo.empty());
            if (did) {
                model = redo.back().after;
                AfterChange();
                std::size_t caret = redo.back().redoCaret;
                // A caret between CR and LF moves past the LF: in "ax\r\nb" 3 becomes 4. The
                // bounds are tested first so that both bytes exist.
                if (caret > 0 && caret < model.size() && model.compare(caret - 1, 2, "\r\n") == 0) ++caret;
                ASSERT_EQ(got.start, caret);
                ASSERT_EQ(got.end, caret);
                // Pushed directly, not through Record, which would clear the steps still waiting
                // to be redone.
                undo.push_back(redo.back());
                redo.pop_back();
            } else {
                ASSERT_EQ(s.Version(), oldVersion);
            }
        }
        if (HasFatalFailure()) return;
        // Checked after every operation that reaches this point, so a stack that differs from the
        // model shows up at once and not at some later undo.
        ASSERT_EQ(s.CanUndo(), !undo.empty());
        ASSERT_EQ(s.CanRedo(), !redo.empty());
    }
}

}  // namespace
