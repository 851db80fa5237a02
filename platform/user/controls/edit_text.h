// The edit control's document: the bytes, the line starts and the undo steps.
// It knows nothing of fonts or pixels and is tested without a window. Offsets
// are byte positions from 0 to Length(). Line ends are CR LF, a lone LF or a
// lone CR; a CR LF counts as one line end, and no position the control uses
// ever falls between its two bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace edit {

// What made a change; consecutive typing (or consecutive deleting) joins one
// undo step, anything else starts a new one.
enum class ChangeKind { Typing, Backspace, Delete, Cut, Paste, Replace };

// The selection an undo or redo leaves behind.
struct Selection {
    std::size_t start = 0;
    std::size_t end = 0;
};

class TextStore {
public:
    TextStore();

    const std::string& Text() const { return text_; }
    std::size_t Length() const { return text_.size(); }
    // Bumped by every change, so views can tell their layout is stale.
    std::uint64_t Version() const { return version_; }

    // Replaces the whole text and forgets the undo steps.
    void SetText(std::string_view text);
    // Replaces [from, to) with text. selectionBefore is what undo restores.
    void Replace(std::size_t from, std::size_t to, std::string_view text, ChangeKind kind, Selection selectionBefore);

    // Hard lines: a line ends at a line end or at the end of the text.
    std::size_t LineCount() const { return lineStarts_.size(); }
    std::size_t LineStart(std::size_t line) const;
    // The offset just before the line's line end (or the text's end).
    std::size_t LineEnd(std::size_t line) const;
    std::size_t LineOf(std::size_t offset) const;
    // What Enter inserts: the text's first line end, LF when it has none.
    std::string_view LineEnding() const;
    // The first line that changed in the last change; views relayout from there.
    std::size_t LastChangedLine() const { return lastChangedLine_; }
    // How many lines from LastChangedLine() the last change took away and how
    // many it put in their place; the lines after them only moved.
    std::size_t LastChangedOldLines() const { return changedOldLines_; }
    std::size_t LastChangedNewLines() const { return changedNewLines_; }

    // Positions: whole characters, and CR LF is one step; words are runs of
    // letters and digits (every character beyond ASCII counts as a letter).
    std::size_t Snap(std::size_t offset) const;  // out of a character or a CR LF, towards the start
    std::size_t Next(std::size_t offset) const;
    std::size_t Previous(std::size_t offset) const;
    std::size_t WordLeft(std::size_t offset) const;
    std::size_t WordRight(std::size_t offset) const;
    Selection WordAt(std::size_t offset) const;

    bool CanUndo() const;
    bool CanRedo() const;
    // Each returns the selection to show afterwards; false when there was nothing.
    bool Undo(Selection* selection);
    bool Redo(Selection* selection);
    void EmptyUndo();
    // The next change starts a new undo step even if it is more typing.
    void BreakUndoGroup();
    // The history is bounded by what it holds, not by its number of steps.
    static constexpr std::size_t kUndoBudgetBytes = 4 << 20;
    std::size_t UndoBytes() const { return undoBytes_; }

private:
    struct Step {
        std::size_t at = 0;
        std::string removed;
        std::string inserted;
        ChangeKind kind = ChangeKind::Replace;
        Selection before;
        bool open = true;  // more typing of the same kind may join it
    };
    void Apply(std::size_t at, std::size_t removeLength, std::string_view insert);
    // Returns how many line starts up to the change's end there were and are.
    std::pair<std::size_t, std::size_t> ReindexFrom(std::size_t offset, std::size_t removedLength,
                                                    std::size_t insertedLength);
    void IndexAll();
    void TrimUndo();
    static std::size_t StepBytes(const Step& step);
    bool StartsLineAt(std::size_t offset) const;
    bool GrowOpenStep(std::size_t from, std::size_t to, std::string_view text, ChangeKind kind,
                       Selection selectionBefore);

    std::string text_;
    std::vector<std::size_t> lineStarts_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    std::size_t undoBytes_ = 0;  // what undo_ holds, StepBytes each; may run high between trims
    std::uint64_t version_ = 0;
    std::size_t lastChangedLine_ = 0;
    std::size_t changedOldLines_ = 0;
    std::size_t changedNewLines_ = 1;
};

}  // namespace edit
