// The EDIT control's view: caret, selection, scrolling, wrapping and painting
// over an edit::TextStore. Start at edit.cpp (the window procedure); the
// layout of visual lines is in edit_layout.cpp, drawing in edit_paint.cpp.
#pragma once

#include <platform/gdi.h>
#include <platform/user.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "user/controls/edit_text.h"

namespace edit {

// One row on the screen: a stretch of one hard line. 32 bits an offset: a
// row a byte is 12 bytes, and the rows of a large text stay small.
struct VisualLine {
    std::uint32_t start;
    std::uint32_t end;  // before the line end, or where the wrap broke the line
    int width;          // pixels
};

// Where a wrapped row's end meets the next row's start, one offset is two
// places on the screen; the caret says which (End and clicks past a row's
// end stay on the row).
enum class Affinity { NextRow, RowEnd };

// Advances of the characters beyond the byte table (UTF-8 sequences),
// measured once each, with the desktop's fallback fonts where the font lacks
// a glyph.
struct WideWidths {
    std::unordered_map<char32_t, int> known;
    HDC dc = nullptr;  // the control's font selected; made on the first miss of either table
    HGDIOBJ oldFont = nullptr;

    WideWidths() = default;
    WideWidths(const WideWidths&) = delete;
    WideWidths& operator=(const WideWidths&) = delete;
    ~WideWidths() { Reset(); }
    void Reset();
};

struct View {
    HWND hwnd = nullptr;
    DWORD style = 0;
    bool multiline = false;
    TextStore doc;

    // The selection runs from anchor to caret; the caret is where typing goes.
    std::size_t anchor = 0;
    std::size_t caret = 0;
    int desiredX = -1;  // kept while moving up and down
    Affinity affinity = Affinity::NextRow;  // of the caret
    DWORD lastEditTime = 0;  // of the last keystroke's change: a pause ends the undo run

    HFONT font = nullptr;  // borrowed from whoever set it
    int lineHeight = 16;
    int ascent = 12;
    int aveCharWidth = 7;
    // Until the first message that needs them the metrics wait, so a font
    // replaced right after creation is never matched.
    bool fontPending = false;
    // Advance of each byte standing alone in the font, -1 until first needed:
    // a byte is measured only when text holding it is laid out.
    mutable std::array<int, 256> widths{};
    // The one advance of every printable ASCII character in a fixed-pitch
    // font, -1 in any other: runs of them are measured by their length.
    int plainAdvance = -1;
    mutable WideWidths wide;
    // A text with stray bytes (a legacy file) takes typed and pasted text in
    // Windows-1252, so it stays one encoding.
    bool legacy = false;
    std::string pendingBytes;  // the first bytes of a character being typed
    int limit = 65528;
    bool modified = false;
    bool readOnly = false;
    bool focused = false;
    bool dragging = false;
    bool hideSelection = true;

    // Wrapping: the visual lines of every hard line, in order. A hard line's
    // rows are found by its start; the layout describes a text of
    // laidOutLength bytes and laidOutLines lines until Relayout catches up.
    std::vector<VisualLine> rows;
    std::size_t laidOutLength = 0;
    std::size_t laidOutLines = 0;
    int wrapWidth = 0;  // 0: lines are never wrapped
    int widestRow = 0;

    int topRow = 0;   // first visible row
    int scrollX = 0;  // pixels scrolled sideways

    std::size_t SelStart() const { return anchor < caret ? anchor : caret; }
    std::size_t SelEnd() const { return anchor < caret ? caret : anchor; }
    bool Wraps() const { return multiline && !(style & (WS_HSCROLL | ES_AUTOHSCROLL)); }
};

constexpr int kMargin = 2;  // left and right of the text

// ---------------------------------------------------------------- layout

void MeasureFont(View& v);
// The advance of byte b standing alone, measured on first use.
int MeasureByte(const View& v, unsigned char b);
inline int ByteWidth(const View& v, unsigned char b) { return v.widths[b] >= 0 ? v.widths[b] : MeasureByte(v, b); }
// The rows [begin, end) of the hard lines a change replaced, oldCount lines
// from `first` that are newCount lines now: asked after the document changed
// and before Relayout, they are the rows as laid out before the change.
struct RowSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};
RowSpan RowsBeforeChange(const View& v, std::size_t first, std::size_t oldCount, std::size_t newCount);
// Rebuilds the visual lines of hard lines [first, first + newCount), which
// replaced oldCount lines there; everything else is only renumbered. Returns
// the rows of the new lines.
RowSpan Relayout(View& v, std::size_t first, std::size_t oldCount, std::size_t newCount);
void RelayoutAll(View& v);
int TextWidth(const View& v, std::size_t from, std::size_t to);
// x after [from, to) of a row when it starts at x (tabs need the row's x).
int WidthFrom(const View& v, int x, std::size_t from, std::size_t to);
// The end of the run of printable ASCII (space to '~') from `from`, at most `to`.
std::size_t PlainEnd(const std::string& text, std::size_t from, std::size_t to);
// The advance of the character at `at` (not a tab) and its length in bytes.
int CharWidthAt(const View& v, std::size_t at, std::size_t* length);
int RowOf(const View& v, std::size_t offset);
// The row the caret shows on, its affinity considered.
int CaretRow(const View& v);
// Pixel x of an offset within its row, from the row's start.
int XInRow(const View& v, int row, std::size_t offset);
// Past a wrapped row's end the offset is the row's end, with RowEnd affinity.
std::size_t OffsetAtX(const View& v, int row, int x, Affinity* affinity = nullptr);
std::size_t OffsetAtPoint(const View& v, POINT client, Affinity* affinity = nullptr);
RECT TextArea(const View& v);
int VisibleRows(const View& v);

// ---------------------------------------------------------------- painting

void Paint(View& v);
void UpdateCaret(View& v);
void UpdateScrollBars(View& v);
// Scrolls so the caret is visible; true when the view moved.
bool ScrollToCaret(View& v);
void ScrollRows(View& v, int rows);
void ScrollSideways(View& v, int pixels);

}  // namespace edit
