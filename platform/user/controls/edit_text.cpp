// The edit control's document. The text is one byte string; lineStarts_ holds
// the offset of every hard line's first byte, kept sorted and patched in place
// by each change (a keystroke shifts the later starts and rescans only the
// bytes it touched). Undo is two stacks of steps, each the bytes one change
// removed and inserted at an offset; typing and deleting grow the open step.
// Start at Replace, then Apply and ReindexFrom.
#include "user/controls/edit_text.h"

#include <algorithm>

#include "kernel/codepage.h"

namespace edit {
namespace {

// What one step costs beyond its bytes, so many tiny steps count too.
constexpr std::size_t kStepOverhead = 64;

enum class ByteClass { Blank, LineEnd, Word, Punctuation };

ByteClass ClassOf(char c) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b == ' ' || b == '\t') return ByteClass::Blank;
    if (b == '\r' || b == '\n') return ByteClass::LineEnd;
    // Bytes from 0x80 are letters of the code page as far as words go.
    if (b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))
        return ByteClass::Word;
    return ByteClass::Punctuation;
}

bool Joins(ChangeKind kind) {
    return kind == ChangeKind::Typing || kind == ChangeKind::Backspace || kind == ChangeKind::Delete;
}

}  // namespace

TextStore::TextStore() { IndexAll(); }

// ---------------------------------------------------------------- changes

void TextStore::SetText(std::string_view text) {
    std::size_t oldLines = LineCount();
    text_.assign(text);
    IndexAll();
    undo_.clear();
    redo_.clear();
    undoBytes_ = 0;
    ++version_;
    lastChangedLine_ = 0;
    changedOldLines_ = oldLines;
    changedNewLines_ = LineCount();
}

void TextStore::Replace(std::size_t from, std::size_t to, std::string_view text, ChangeKind kind,
                        Selection selectionBefore) {
    from = std::min(from, Length());
    to = std::min(to, Length());
    if (from > to) std::swap(from, to);
    if (from == to && text.empty()) return;

    if (!GrowOpenStep(from, to, text, kind, selectionBefore)) {
        if (!undo_.empty()) undo_.back().open = false;
        undo_.push_back(Step{from, text_.substr(from, to - from), std::string(text), kind, selectionBefore,
                             Joins(kind)});
    }
    redo_.clear();
    // Counting the whole history is left for when it may be over its budget.
    undoBytes_ += kStepOverhead + text.size() + (to - from);
    if (undoBytes_ > kUndoBudgetBytes) TrimUndo();
    Apply(from, to - from, text);
}

std::size_t TextStore::StepBytes(const Step& step) {
    return kStepOverhead + step.removed.size() + step.inserted.size();
}

// The oldest steps go once the history holds more than its budget; the
// newest step always stays, however large.
void TextStore::TrimUndo() {
    undoBytes_ = 0;
    for (const Step& step : undo_) undoBytes_ += StepBytes(step);
    std::size_t drop = 0;
    while (drop + 1 < undo_.size() && undoBytes_ > kUndoBudgetBytes) undoBytes_ -= StepBytes(undo_[drop++]);
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(drop));
}

// Grows the open step by this change when it continues it; false when it
// must be a step of its own.
bool TextStore::GrowOpenStep(std::size_t from, std::size_t to, std::string_view text, ChangeKind kind,
                              Selection selectionBefore) {
    if (undo_.empty() || !undo_.back().open || undo_.back().kind != kind) return false;
    // With a selection the change is not the next keystroke of a run.
    if (selectionBefore.start != selectionBefore.end) return false;
    Step& step = undo_.back();
    switch (kind) {
    case ChangeKind::Typing:
        if (from != to || from != step.at + step.inserted.size()) return false;
        step.inserted.append(text);
        return true;
    case ChangeKind::Backspace:
        if (!text.empty() || !step.inserted.empty() || to != step.at) return false;
        step.removed.insert(0, text_, from, to - from);
        step.at = from;
        return true;
    case ChangeKind::Delete:
        if (!text.empty() || !step.inserted.empty() || from != step.at) return false;
        step.removed.append(text_, from, to - from);
        return true;
    default:
        return false;
    }
}

void TextStore::Apply(std::size_t at, std::size_t removeLength, std::string_view insert) {
    // The last line starting before the change keeps its start; it keeps its
    // content too when its line end lies wholly before the change.
    std::size_t before = static_cast<std::size_t>(
        std::lower_bound(lineStarts_.begin(), lineStarts_.end(), at) - lineStarts_.begin());
    std::size_t oldEnd = before > 0 ? LineEnd(before - 1) : 0;

    text_.replace(at, removeLength, insert);
    auto [oldUpTo, newUpTo] = ReindexFrom(at, removeLength, insert.size());

    std::size_t first = before;
    if (before > 0 && (oldEnd > at || LineEnd(before - 1) != oldEnd)) first = before - 1;
    lastChangedLine_ = first;
    changedOldLines_ = oldUpTo - first;
    changedNewLines_ = newUpTo - first;
    ++version_;
}

// ---------------------------------------------------------------- line index

bool TextStore::StartsLineAt(std::size_t offset) const {
    if (offset == 0) return true;
    char c = text_[offset - 1];
    if (c == '\n') return true;
    return c == '\r' && (offset == text_.size() || text_[offset] != '\n');
}

void TextStore::IndexAll() {
    lineStarts_.assign(1, 0);
    const char* p = text_.data();
    std::size_t n = text_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;  // CR LF: the line starts after the LF
        if (p[i] == '\r' || p[i] == '\n') lineStarts_.push_back(i + 1);
    }
}

// A start depends on the bytes on both sides of it, so the starts from the
// change's first byte to just past its last are the only ones in doubt.
std::pair<std::size_t, std::size_t> TextStore::ReindexFrom(std::size_t offset, std::size_t removedLength,
                                                           std::size_t insertedLength) {
    std::size_t lo = std::max<std::size_t>(offset, 1);
    auto first = std::lower_bound(lineStarts_.begin() + 1, lineStarts_.end(), lo);
    auto last = std::upper_bound(first, lineStarts_.end(), offset + removedLength);
    std::size_t oldUpTo = static_cast<std::size_t>(last - lineStarts_.begin());

    for (auto it = last; it != lineStarts_.end(); ++it) *it = *it - removedLength + insertedLength;

    std::vector<std::size_t> fresh;
    for (std::size_t q = lo; q <= offset + insertedLength; ++q)
        if (StartsLineAt(q)) fresh.push_back(q);

    auto at = lineStarts_.erase(first, last);
    std::size_t kept = static_cast<std::size_t>(at - lineStarts_.begin());
    lineStarts_.insert(at, fresh.begin(), fresh.end());
    return {oldUpTo, kept + fresh.size()};
}

std::size_t TextStore::LineStart(std::size_t line) const {
    return line < lineStarts_.size() ? lineStarts_[line] : Length();
}

std::size_t TextStore::LineEnd(std::size_t line) const {
    if (line + 1 >= lineStarts_.size()) return Length();
    std::size_t next = lineStarts_[line + 1];
    if (text_[next - 1] == '\n' && next >= 2 && text_[next - 2] == '\r') return next - 2;
    return next - 1;
}

std::size_t TextStore::LineOf(std::size_t offset) const {
    auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    return static_cast<std::size_t>(it - lineStarts_.begin()) - 1;
}

std::string_view TextStore::LineEnding() const {
    if (lineStarts_.size() < 2) return "\n";
    std::size_t next = lineStarts_[1];
    if (text_[next - 1] == '\r') return "\r";
    return next >= 2 && text_[next - 2] == '\r' ? "\r\n" : "\n";
}

// ---------------------------------------------------------------- positions

// Characters are the code page's (see kernel/codepage.h): a UTF-8 sequence
// or one other byte. Steps take the marks that extend a character with it.
std::size_t TextStore::Snap(std::size_t offset) const {
    offset = kernel::CharStart(text_, std::min(offset, Length()));
    if (offset > 0 && offset < Length() && text_[offset - 1] == '\r' && text_[offset] == '\n') return offset - 1;
    return offset;
}

std::size_t TextStore::Next(std::size_t offset) const {
    offset = Snap(offset);
    if (offset >= Length()) return Length();
    if (text_[offset] == '\r' && offset + 1 < Length() && text_[offset + 1] == '\n') return offset + 2;
    return kernel::NextCluster(text_, offset);
}

std::size_t TextStore::Previous(std::size_t offset) const {
    offset = std::min(offset, Length());
    if (offset == 0) return 0;
    if (offset >= 2 && text_[offset - 1] == '\n' && text_[offset - 2] == '\r') return offset - 2;
    return kernel::PreviousCluster(text_, offset);
}

// A line end is a word of its own, so the caret stops on both sides of it.
std::size_t TextStore::WordLeft(std::size_t offset) const {
    offset = Snap(offset);
    while (offset > 0 && ClassOf(text_[offset - 1]) == ByteClass::Blank) --offset;
    if (offset == 0) return 0;
    ByteClass run = ClassOf(text_[offset - 1]);
    if (run == ByteClass::LineEnd) return Previous(offset);
    while (offset > 0 && ClassOf(text_[offset - 1]) == run) --offset;
    return offset;
}

std::size_t TextStore::WordRight(std::size_t offset) const {
    offset = Snap(offset);
    if (offset >= Length()) return Length();
    ByteClass run = ClassOf(text_[offset]);
    if (run == ByteClass::LineEnd)
        offset = Next(offset);
    else if (run != ByteClass::Blank)
        while (offset < Length() && ClassOf(text_[offset]) == run) ++offset;
    while (offset < Length() && ClassOf(text_[offset]) == ByteClass::Blank) ++offset;
    return offset;
}

// The run under the byte after the offset, or the one before it at a line's
// end; nothing at an empty line.
Selection TextStore::WordAt(std::size_t offset) const {
    offset = Snap(offset);
    std::size_t probe = offset;
    if (probe >= Length() || ClassOf(text_[probe]) == ByteClass::LineEnd) {
        if (probe == 0 || ClassOf(text_[probe - 1]) == ByteClass::LineEnd) return Selection{offset, offset};
        --probe;
    }
    ByteClass run = ClassOf(text_[probe]);
    std::size_t start = probe, end = probe + 1;
    while (start > 0 && ClassOf(text_[start - 1]) == run) --start;
    while (end < Length() && ClassOf(text_[end]) == run) ++end;
    return Selection{start, end};
}

// ---------------------------------------------------------------- undo

bool TextStore::CanUndo() const { return !undo_.empty(); }
bool TextStore::CanRedo() const { return !redo_.empty(); }

bool TextStore::Undo(Selection* selection) {
    if (undo_.empty()) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    undoBytes_ -= std::min(undoBytes_, StepBytes(step));
    Apply(step.at, step.inserted.size(), step.removed);
    if (selection) *selection = step.before;
    step.open = false;
    redo_.push_back(std::move(step));
    return true;
}

bool TextStore::Redo(Selection* selection) {
    if (redo_.empty()) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    Apply(step.at, step.removed.size(), step.inserted);
    std::size_t caret = step.at + step.inserted.size();
    if (Snap(caret) != caret) ++caret;  // an inserted CR met an LF: the caret goes past the pair
    if (selection) *selection = Selection{caret, caret};
    undoBytes_ += StepBytes(step);
    undo_.push_back(std::move(step));
    return true;
}

void TextStore::EmptyUndo() {
    undo_.clear();
    redo_.clear();
    undoBytes_ = 0;
}

void TextStore::BreakUndoGroup() {
    if (!undo_.empty()) undo_.back().open = false;
}

}  // namespace edit
