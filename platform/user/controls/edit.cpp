// The EDIT control: the window procedure and the editing commands. Every change
// goes through ReplaceSelection (or undo/redo), which keeps the document, the
// layout, the screen, the caret and the parent's notifications in step.
#include <platform/kernel.h>
#include <platform/user.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host.h"
#include "kernel/codepage.h"
#include "user/controls/edit_access.h"
#include "user/controls/edit_view.h"
#include "user/wm.h"

namespace edit {
namespace {

constexpr UINT_PTR kAutoScrollTimer = 0xED17;  // the control's own timer while dragging
constexpr DWORD kRunPauseMs = 1000;              // a pause this long ends a run of typing or deleting

// The map is allocated once and not deleted, so messages that arrive while the program exits still
// find it. Each View sits behind its own pointer: handlers hold a View& across calls that send
// messages, and that reference must survive the map growing when another EDIT control is created.
std::unordered_map<HWND, std::unique_ptr<View>>& Views() {
    static auto* views = new std::unordered_map<HWND, std::unique_ptr<View>>;
    return *views;
}

// Null for a window without a View: before WM_CREATE has been handled, after WM_NCDESTROY, or when
// it is no EDIT control. EditProc hands such messages to DefWindowProcA.
View* Find(HWND hwnd) {
    auto it = Views().find(hwnd);
    return it == Views().end() ? nullptr : it->second.get();
}

// SendMessageA runs the parent's handler before it returns, and that handler may query or change
// this control. Call it only where the document, the rows and the selection agree with each other.
void Notify(View& v, WORD code) {
    HWND parent = GetParent(v.hwnd);
    if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(v.hwnd), code), reinterpret_cast<LPARAM>(v.hwnd));
}

// Both row numbers are inclusive. With topRow 2 and a line height of 16, rows 3 to 4 cover y from
// 16 to 48.
void InvalidateRows(View& v, int first, int last) {
    RECT client;
    GetClientRect(v.hwnd, &client);
    RECT r{0, (first - v.topRow) * v.lineHeight, client.right, (last - v.topRow + 1) * v.lineHeight};
    InvalidateRect(v.hwnd, &r, TRUE);
}

// The rows of the hard lines a change replaced, as they were, and where they began.
struct RowChange {
    int firstRow = 0;
    std::vector<VisualLine> rows;
};

// Copies the rows out of v.rows, because Relayout is about to overwrite them and InvalidateChange
// needs both versions. The offsets in the copies refer to the text before the change.
RowChange ChangedRows(const View& v, std::size_t firstLine, std::size_t oldLines, std::size_t newLines) {
    RowSpan span = RowsBeforeChange(v, firstLine, oldLines, newLines);
    RowChange c;
    c.firstRow = static_cast<int>(span.begin);
    c.rows.assign(v.rows.begin() + static_cast<std::ptrdiff_t>(span.begin),
                  v.rows.begin() + static_cast<std::ptrdiff_t>(span.end));
    return c;
}

// Repaints only the rows a change of [s0, s1) into `inserted` bytes altered:
// a row holding the same bytes in the same place keeps its pixels, and a row
// altered past its start keeps those left of the word the change is in.
void InvalidateChange(View& v, const RowChange& old, RowSpan freshRows, std::size_t s0, std::size_t s1,
                      std::size_t inserted) {
    RECT client;
    GetClientRect(v.hwnd, &client);
    const VisualLine* fresh = v.rows.data() + freshRows.begin;
    std::size_t freshCount = freshRows.end - freshRows.begin;
    // Where the text that followed the change begins now. If [10, 12) becomes 5 bytes, s1New is
    // 15, and an untouched row that was 20 to 30 is now 23 to 33: both starts lie 8 bytes past
    // their side of the change.
    std::size_t s1New = s0 + inserted;
    const std::string& t = v.doc.Text();
    // Old and new rows are paired by their distance from firstRow, so a pair shares one place on
    // the screen. When the counts differ, the loop runs to the larger one and the unpaired rows
    // are repainted in full.
    for (std::size_t k = 0; k < std::max(old.rows.size(), freshCount); ++k) {
        int y = (old.firstRow + static_cast<int>(k) - v.topRow) * v.lineHeight;
        if (y >= client.bottom || y + v.lineHeight <= 0) continue;
        LONG left = 0;
        if (k < old.rows.size() && k < freshCount) {
            const VisualLine& o = old.rows[k];
            const VisualLine& n = fresh[k];
            // The row lies wholly before the change and kept its offsets. The next test is for a
            // row wholly after it, whose length and distance from the change are the same. Either
            // way the bytes at this height are the ones already drawn.
            bool before = n.start == o.start && n.end == o.end && n.end <= s0;
            bool after = o.start >= s1 && n.start >= s1New && n.start - s1New == o.start - s1 && n.end - n.start == o.end - o.start;
            if (before || after) continue;
            // The row's bytes are the same up to the change or up to where either version ends.
            std::size_t same = std::min<std::size_t>({s0, o.end, n.end});
            // Pixels can be kept only if both versions start at the same offset and share at least
            // one byte. Otherwise left stays 0 and the whole row is redrawn.
            if (n.start == o.start && same > n.start) {
                // Shaping may join a character to the one before it: redraw the whole word.
                std::size_t word = same;
                while (word > n.start && t[word - 1] != ' ' && t[word - 1] != '\t') --word;
                // The x of the word's start in client coordinates, less one line height as a
                // margin for what is drawn left of it. Scrolled far enough sideways this turns
                // negative, hence the clamp to 0.
                left = std::max<LONG>(0, kMargin - v.scrollX + TextWidth(v, n.start, word) - v.lineHeight);
            }
        }
        RECT r{left, y, client.right, y + v.lineHeight};
        InvalidateRect(v.hwnd, &r, TRUE);
    }
    // Rows below moved up or down when the change's row count differs.
    if (old.rows.size() != freshCount) {
        // Starts at the first row that has no partner. With firstRow 5, three old rows and two new
        // ones, an unscrolled view of 16-pixel lines is repainted from y = 112 down.
        RECT below{0, (old.firstRow + static_cast<int>(std::min(old.rows.size(), freshCount)) - v.topRow) * v.lineHeight,
                   client.right, client.bottom};
        InvalidateRect(v.hwnd, &below, TRUE);
    }
}

// Covers the rows from the lowest to the highest of the four offsets, so the old highlight is
// erased and the new one drawn in one go. The order within each pair does not matter.
void InvalidateSelection(View& v, std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    std::size_t lo = std::min({a0, a1, b0, b1}), hi = std::max({a0, a1, b0, b1});
    InvalidateRows(v, RowOf(v, lo), RowOf(v, hi));
}

void ShareSelection(View& v) {
    // An empty selection leaves the primary selection as it was, so merely placing the caret does
    // not take away what was shared before.
    if (v.SelStart() == v.SelEnd()) return;
    host::SetPrimarySelection(v.doc.Text().substr(v.SelStart(), v.SelEnd() - v.SelStart()));
}

// Every selection the person makes is the X primary selection too; a drag
// shares it once it ends.
void Select(View& v, std::size_t anchor, std::size_t caret, Affinity affinity = Affinity::NextRow) {
    // Callers may pass offsets beyond the text or inside a character: both are clamped to the
    // length and snapped here. The anchor may lie after the caret, and that order is kept.
    std::size_t length = v.doc.Length();
    anchor = v.doc.Snap(std::min(anchor, length));
    caret = v.doc.Snap(std::min(caret, length));
    if (anchor == v.anchor && caret == v.caret && affinity == v.affinity) {
        v.desiredX = -1;
        return;
    }
    // True when the affinity alone changed: the caret goes between the end of one row and the
    // start of the next at the same offset. It must be redrawn, but there is no new selection to
    // share.
    bool same = anchor == v.anchor && caret == v.caret;
    // Must come before the assignments below, since it needs the old anchor and caret to find the
    // rows that lose their highlight.
    InvalidateSelection(v, v.anchor, v.caret, anchor, caret);
    v.anchor = anchor;
    v.caret = caret;
    v.affinity = affinity;
    v.desiredX = -1;  // only moving up and down keeps the column
    ScrollToCaret(v);
    UpdateCaret(v);
    if (!same && !v.dragging) ShareSelection(v);
}

// With extend the anchor stays and the selection grows or shrinks towards the new place; without
// it both ends land there. The undo group ends even if the caret did not move, so what is typed
// next is undone on its own.
void MoveCaret(View& v, std::size_t to, bool extend, Affinity affinity = Affinity::NextRow) {
    Select(v, extend ? v.anchor : to, to, affinity);
    v.doc.BreakUndoGroup();
}

// One step of the caret, of Backspace and of Delete: the places where a
// step over one character is decided.
std::size_t StepLeft(const View& v, std::size_t at) { return v.doc.Previous(at); }
std::size_t StepRight(const View& v, std::size_t at) { return v.doc.Next(at); }
std::size_t BackspaceFrom(const View& v, std::size_t at) { return v.doc.Previous(at); }
std::size_t DeleteTo(const View& v, std::size_t at) { return v.doc.Next(at); }

bool IsRun(ChangeKind kind) {
    return kind == ChangeKind::Typing || kind == ChangeKind::Backspace || kind == ChangeKind::Delete;
}

// Replaces [s0, s1) with text, the selection being what undo brings back;
// false when nothing changed (read-only, or the limit left no room).
bool ReplaceRange(View& v, std::size_t s0, std::size_t s1, std::string text, ChangeKind kind) {
    // ChangeKind::Replace comes from EM_REPLACESEL, the program's own request, and passes the
    // read-only check. Typing, pasting, cutting and deleting are refused here, so callers need not
    // all check for themselves.
    if (v.readOnly && kind != ChangeKind::Replace) return false;
    // The length once the range is gone. With a limit of 10, a text of 8 bytes and 3 of them
    // replaced, 5 remain and there is room for 5, so a 7-byte text is cut to 5. The text may
    // already exceed the limit, because WM_SETTEXT does not apply it; then the room is 0.
    std::size_t after = v.doc.Length() - (s1 - s0);
    if (after + text.size() > static_cast<std::size_t>(v.limit)) {
        std::size_t room = static_cast<std::size_t>(v.limit) > after ? v.limit - after : 0;
        room = kernel::CharStart(text, room);  // never part of a character
        if (room < text.size() && room > 0 && text[room - 1] == '\r' && text[room] == '\n') --room;  // never half a CR LF
        text.resize(room);
        MessageBeep(MB_OK);
        Notify(v, EN_MAXTEXT);
        if (text.empty() && s0 == s1) return false;
    }
    if (text.empty() && s0 == s1) return false;
    if (IsRun(kind)) {
        DWORD now = GetTickCount();
        // An edit 999 ms after the last one joins its group, one 1000 ms after starts a new one.
        // The unsigned subtraction stays right when the tick count wraps round to 0.
        if (now - v.lastEditTime >= kRunPauseMs) v.doc.BreakUndoGroup();
        v.lastEditTime = now;
    }
    // Decided while the old selection is still known. InvalidateChange repaints just the rows of
    // the change, so a highlight outside the replaced range would be left on the screen and calls
    // for a full repaint instead.
    bool selectionReplaced = v.SelStart() == v.SelEnd() || (v.SelStart() == s0 && v.SelEnd() == s1);
    v.doc.Replace(s0, s1, text, kind, Selection{v.anchor, v.caret});
    std::size_t first = v.doc.LastChangedLine();
    // The order matters: Replace has to run first, as the document's line counts come from it, and
    // Relayout last, as v.rows still describes the old text until then.
    RowChange change = ChangedRows(v, first, v.doc.LastChangedOldLines(), v.doc.LastChangedNewLines());
    RowSpan freshRows = Relayout(v, first, v.doc.LastChangedOldLines(), v.doc.LastChangedNewLines());
    std::size_t caret = s0 + text.size();
    const std::string& t = v.doc.Text();
    // Keeps the caret from standing inside a line end. Delete the x from CR x LF: s0 is 1 and the
    // text empty, so the caret would be at 1, between CR and LF, and moves on to 2.
    if (caret > 0 && caret < t.size() && t[caret - 1] == '\r' && t[caret] == '\n') ++caret;  // a CR met its LF
    if (selectionReplaced) InvalidateChange(v, change, freshRows, s0, s1, text.size());
    else InvalidateRect(v.hwnd, nullptr, TRUE);  // a selection elsewhere loses its highlight
    v.anchor = v.caret = caret;
    v.affinity = Affinity::NextRow;
    v.modified = true;
    Notify(v, EN_UPDATE);
    ScrollRows(v, 0);  // rows taken away below may leave the view past the last page
    ScrollToCaret(v);
    UpdateScrollBars(v);
    UpdateCaret(v);
    Notify(v, EN_CHANGE);
    return true;
}

bool ReplaceSelection(View& v, std::string text, ChangeKind kind) {
    return ReplaceRange(v, v.SelStart(), v.SelEnd(), std::move(text), kind);
}

// For a wholly new text there are no earlier rows to compare with, so everything is laid out and
// painted again. topRow is held to the last row, or to 0 when there are none.
void AfterWholeChange(View& v) {
    RelayoutAll(v);
    v.topRow = std::min(v.topRow, std::max(0, static_cast<int>(v.rows.size()) - 1));
    InvalidateRect(v.hwnd, nullptr, TRUE);
    ScrollToCaret(v);
    UpdateScrollBars(v);
    UpdateCaret(v);
}

bool UndoOrRedo(View& v, bool redo) {
    if (v.readOnly) return false;
    Selection sel;
    // False when there is nothing to undo or redo; the view is then untouched and the parent hears
    // nothing. Otherwise sel carries the anchor in start and the caret in end, in the order
    // ReplaceRange stored them, so a selection made backwards comes back backwards.
    if (!(redo ? v.doc.Redo(&sel) : v.doc.Undo(&sel))) return false;
    v.anchor = sel.start;
    v.caret = sel.end;
    v.affinity = Affinity::NextRow;
    v.modified = true;
    Relayout(v, v.doc.LastChangedLine(), v.doc.LastChangedOldLines(), v.doc.LastChangedNewLines());
    InvalidateRect(v.hwnd, nullptr, TRUE);
    ScrollRows(v, 0);
    ScrollToCaret(v);
    UpdateScrollBars(v);
    UpdateCaret(v);
    Notify(v, EN_CHANGE);
    return true;
}

// ---------------------------------------------------------------- clipboard

void Copy(View& v) {
    if (v.SelStart() == v.SelEnd() || (v.style & ES_PASSWORD)) return;
    std::string text = v.doc.Text().substr(v.SelStart(), v.SelEnd() - v.SelStart());
    // Opened in the control's own name, not with a null window: EmptyClipboard would then leave
    // the clipboard without an owner, and SetClipboardData would refuse the text.
    if (!OpenClipboard(v.hwnd)) return;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (char* p = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(p, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        // From here the block belongs to the clipboard, so it is not freed after a successful
        // hand-over.
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

// Empty when another window has the clipboard open or when it holds no text. The block stays the
// clipboard's: it is copied and unlocked but not freed, and the copy is made before closing.
std::string ClipboardText(HWND owner) {
    std::string text;
    if (!OpenClipboard(owner)) return text;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(block))) {
            // Bounded by the block's size, so a block without a terminating zero is not read past
            // its end.
            text.assign(p, strnlen(p, GlobalSize(block)));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

// A single-line control keeps the first line of what is pasted into it.
std::string Fit(const View& v, std::string text) {
    // Without a line end find_first_of gives npos and the whole text is kept. "one\r\ntwo" becomes
    // "one".
    if (!v.multiline) text = text.substr(0, text.find_first_of("\r\n"));
    return text;
}

// Text from the desktop is UTF-8; a legacy text takes it in Windows-1252.
// Text with stray bytes (copied from a legacy text) is a legacy text's own
// already; a UTF-8 text takes its characters as UTF-8, so it stays UTF-8.
std::string ForThisText(const View& v, std::string text) {
    bool stray = kernel::HasStrayBytes(text);
    // For example é arrives as the two bytes C3 A9 and goes into a legacy text as the single byte
    // E9.
    if (v.legacy && !stray) text = kernel::AnsiToLegacy(text);
    else if (!v.legacy && stray) text = kernel::Utf32ToAnsi(kernel::AnsiToUtf32(text));
    return text;
}

void Paste(View& v, const std::string& text) {
    if (!text.empty()) ReplaceSelection(v, ForThisText(v, Fit(v, text)), ChangeKind::Paste);
}

void Cut(View& v) {
    if (v.readOnly || v.SelStart() == v.SelEnd()) return;
    Copy(v);
    ReplaceSelection(v, std::string(), ChangeKind::Cut);
}

void Clear(View& v) {
    // A read-only control is not tested for here: ReplaceRange refuses the change because its kind
    // is Delete.
    if (v.SelStart() != v.SelEnd()) ReplaceSelection(v, std::string(), ChangeKind::Delete);
}

// ---------------------------------------------------------------- keyboard

void MoveVertically(View& v, int rows, bool extend) {
    int row = CaretRow(v);
    // A desiredX below 0 means no column is remembered, so it is measured from the caret. Later
    // moves reuse it: going from x = 120 through a row that ends at 40, the next step aims at 120
    // again. The clamp below needs v.rows to hold at least one row.
    if (v.desiredX < 0) v.desiredX = XInRow(v, row, v.caret);
    int x = v.desiredX;
    int target = std::clamp(row + rows, 0, static_cast<int>(v.rows.size()) - 1);
    Affinity affinity;
    std::size_t to = OffsetAtX(v, target, x, &affinity);
    MoveCaret(v, to, extend, affinity);
    // MoveCaret goes through Select, which forgets the column, so it has to be put back
    // afterwards.
    v.desiredX = x;
}

// The view scrolls a page and the caret goes with it, keeping its place on
// the screen where the text allows.
void MovePage(View& v, int direction, bool extend) {
    int page = VisibleRows(v);
    ScrollRows(v, direction * page);
    MoveVertically(v, direction * page, extend);
}

void DeleteKey(View& v, bool word) {
    if (v.SelStart() != v.SelEnd()) {
        Clear(v);
        return;
    }
    if (v.caret >= v.doc.Length()) return;
    std::size_t to = word ? v.doc.WordRight(v.caret) : DeleteTo(v, v.caret);
    // There is no selection here, so ReplaceRange is given the range directly. The caret stays
    // unselected in what undo restores, and just the changed rows are repainted.
    ReplaceRange(v, v.caret, to, std::string(), ChangeKind::Delete);
}

void OnKeyDown(View& v, WPARAM key) {
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    const TextStore& d = v.doc;
    int row = CaretRow(v);
    if (key != VK_UP && key != VK_DOWN && key != VK_PRIOR && key != VK_NEXT) v.desiredX = -1;
    switch (key) {
    case VK_LEFT:
        // Left without Shift or Ctrl drops a selection by going to its start rather than stepping;
        // Right does the same to its end. With 4 to 9 selected, Left gives 4 and Right gives 9.
        if (!shift && v.SelStart() != v.SelEnd() && !control) MoveCaret(v, v.SelStart(), false);
        else MoveCaret(v, control ? d.WordLeft(v.caret) : StepLeft(v, v.caret), shift);
        break;
    case VK_RIGHT:
        if (!shift && v.SelStart() != v.SelEnd() && !control) MoveCaret(v, v.SelEnd(), false);
        else MoveCaret(v, control ? d.WordRight(v.caret) : StepRight(v, v.caret), shift);
        break;
    case VK_UP: MoveVertically(v, -1, shift); break;
    case VK_DOWN: MoveVertically(v, 1, shift); break;
    case VK_PRIOR: MovePage(v, -1, shift); break;
    case VK_NEXT: MovePage(v, 1, shift); break;
    case VK_HOME: MoveCaret(v, control ? 0 : v.rows[static_cast<std::size_t>(row)].start, shift); break;
    case VK_END:
        if (control) MoveCaret(v, d.Length(), shift);
        else MoveCaret(v, v.rows[static_cast<std::size_t>(row)].end, shift, Affinity::RowEnd);
        break;
    case VK_DELETE:
        if (shift) Cut(v);
        else DeleteKey(v, control);
        break;
    case VK_INSERT:
        if (control) Copy(v);
        else if (shift) Paste(v, ClipboardText(v.hwnd));
        break;
    default: break;
    }
}

void Backspace(View& v, bool word) {
    if (v.SelStart() != v.SelEnd()) {
        ReplaceSelection(v, std::string(), ChangeKind::Backspace);
        return;
    }
    if (v.caret == 0) return;
    std::size_t from = word ? v.doc.WordLeft(v.caret) : BackspaceFrom(v, v.caret);
    ReplaceRange(v, from, v.caret, std::string(), ChangeKind::Backspace);
}

// ---------------------------------------------------------------- typed characters

// A character comes one WM_CHAR a byte, all its bytes posted at once. They are
// gathered so it goes in whole (and into a legacy text as its Windows-1252
// byte); bytes that make no character go in as they are.
bool MoreCharsQueued(const View& v) {
    // Looks without removing, and only for this window's WM_CHAR, so the byte found still arrives
    // through OnChar in its turn.
    MSG m;
    return PeekMessageA(&m, v.hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE) != 0;
}

void FlushPendingBytes(View& v) {
    if (v.pendingBytes.empty()) return;
    // The bytes are taken out before the insertion, because ReplaceSelection notifies the parent,
    // and a message sent back from there must not find them still waiting and insert them twice.
    std::string bytes = std::move(v.pendingBytes);
    v.pendingBytes.clear();
    ReplaceSelection(v, bytes, ChangeKind::Typing);
}

void TypeByte(View& v, char byte) {
    // For é, C3 is kept as the start of a sequence, then A9 completes it and both go in as one
    // change. For C3 followed by another C3 the pair fits nothing: the first goes in as it is and
    // the second starts a new sequence.
    std::string grown = v.pendingBytes + byte;
    if (!kernel::IsSequencePrefix(grown) && !kernel::IsWholeChar(grown)) {
        FlushPendingBytes(v);
        grown = std::string(1, byte);
    }
    v.pendingBytes = grown;
    if (kernel::IsWholeChar(grown)) {
        v.pendingBytes.clear();
        ReplaceSelection(v, v.legacy ? kernel::AnsiToLegacy(grown) : grown, ChangeKind::Typing);
        return;
    }
    if (!MoreCharsQueued(v)) FlushPendingBytes(v);  // the rest is not coming
}

void OnChar(View& v, WPARAM ch) {
    v.desiredX = -1;
    // Only bytes from 0x80 up are gathered. Any other character first flushes what is waiting, so
    // an unfinished sequence lands in front of it and the typed order holds.
    if (ch >= 0x80 && ch <= 0xFF) {
        TypeByte(v, static_cast<char>(ch));
        return;
    }
    FlushPendingBytes(v);
    switch (ch) {
    case 0x01: Select(v, 0, v.doc.Length()); return;                     // Ctrl+A
    case 0x03: Copy(v); return;                                          // Ctrl+C
    case 0x16: Paste(v, ClipboardText(v.hwnd)); return;                  // Ctrl+V
    case 0x18: Cut(v); return;                                           // Ctrl+X
    case 0x19: UndoOrRedo(v, true); return;                              // Ctrl+Y
    case 0x1A: UndoOrRedo(v, GetKeyState(VK_SHIFT) < 0); return;         // Ctrl+Z, Ctrl+Shift+Z redoes
    case 0x08: Backspace(v, false); return;
    case 0x7F: Backspace(v, true); return;  // Ctrl+Backspace
    case '\r':
        if (!v.multiline) return;
        // The document chooses the line end, so the line typed gets the one LineEnding gives for
        // this text.
        ReplaceSelection(v, std::string(v.doc.LineEnding()), ChangeKind::Typing);
        v.doc.BreakUndoGroup();  // a line typed is one undo step
        return;
    case '\t':
        if (v.multiline) ReplaceSelection(v, "\t", ChangeKind::Typing);
        return;
    default:
        if (ch < 0x20 || ch > 0xFF) return;  // Ctrl+Return's LF and the other control codes insert nothing
        ReplaceSelection(v, std::string(1, static_cast<char>(ch)), ChangeKind::Typing);
        return;
    }
}

// ---------------------------------------------------------------- mouse

POINT ClientPoint(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

void OnLButtonDown(View& v, WPARAM keys, LPARAM lParam) {
    // Focus comes first: OnSetFocus creates the caret that MoveCaret then positions.
    SetFocus(v.hwnd);
    Affinity affinity;
    std::size_t at = OffsetAtPoint(v, ClientPoint(lParam), &affinity);
    // Set before MoveCaret, so that a Shift+click that extends the selection is not shared until
    // EndDrag.
    v.dragging = true;
    MoveCaret(v, at, (keys & MK_SHIFT) != 0, affinity);
    v.desiredX = -1;
    SetCapture(v.hwnd);
    SetTimer(v.hwnd, kAutoScrollTimer, 50, nullptr);
}

// Called for mouse moves and, while the pointer rests outside, by the timer. Each call scrolls one
// row, or two average characters sideways, and then extends the selection to the pointer. A
// wrapping control has a nonzero wrapWidth and does not scroll sideways.
void DragTo(View& v, POINT p) {
    RECT area = TextArea(v);
    // Outside the text the view follows the pointer.
    if (p.y < 0) ScrollRows(v, -1);
    else if (p.y >= area.bottom) ScrollRows(v, 1);
    if (!v.wrapWidth) {
        if (p.x < 0) ScrollSideways(v, -v.aveCharWidth * 2);
        else if (p.x >= area.right) ScrollSideways(v, v.aveCharWidth * 2);
    }
    Affinity affinity;
    std::size_t at = OffsetAtPoint(v, p, &affinity);
    Select(v, v.anchor, at, affinity);
}

void OnMouseMove(View& v, LPARAM lParam) {
    if (v.dragging) DragTo(v, ClientPoint(lParam));
}

void EndDrag(View& v) {
    if (!v.dragging) return;
    // Cleared before ReleaseCapture, since losing the capture sends WM_CAPTURECHANGED, which calls
    // EndDrag again. That inner call returns at the test above, and the selection is shared once.
    v.dragging = false;
    KillTimer(v.hwnd, kAutoScrollTimer);
    if (GetCapture() == v.hwnd) ReleaseCapture();
    ShareSelection(v);
}

void OnTimer(View& v, WPARAM id) {
    if (id != kAutoScrollTimer || !v.dragging) return;
    // WM_TIMER carries no position, so the pointer is asked for. Inside the text area nothing is
    // done, as mouse moves already follow it there.
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(v.hwnd, &p);
    RECT area = TextArea(v);
    if (!PtInRect(&area, p)) DragTo(v, p);
}

void OnDoubleClick(View& v, LPARAM lParam) {
    Selection word = v.doc.WordAt(OffsetAtPoint(v, ClientPoint(lParam)));
    Select(v, word.start, word.end);
}

void OnMiddleClick(View& v, LPARAM lParam) {
    std::string text = host::PrimarySelection();
    if (text.empty() || v.readOnly) return;
    SetFocus(v.hwnd);
    std::size_t at = OffsetAtPoint(v, ClientPoint(lParam));
    // Empties the selection at the clicked place, so the paste inserts instead of replacing what
    // was selected. An empty selection is not shared, so this does not alter the primary selection
    // either.
    Select(v, at, at);
    Paste(v, text);
}

void OnWheel(View& v, WPARAM wParam) {
    // The high word is signed: without the cast a turn of -120 would read as 65416. A delta of 120
    // scrolls 3 rows up, -120 scrolls 3 down.
    int delta = static_cast<short>(HIWORD(wParam));
    ScrollRows(v, -delta * 3 / WHEEL_DELTA);
}

// ---------------------------------------------------------------- context menu

// Where the menu opens from the keyboard: under the caret.
POINT BelowCaret(const View& v) {
    int row = CaretRow(v);
    POINT p{kMargin - v.scrollX + XInRow(v, row, v.caret), (row - v.topRow + 1) * v.lineHeight};
    RECT client;
    GetClientRect(v.hwnd, &client);
    // The caret may be scrolled out of sight; the clamps keep the menu at the edge of the control
    // nearest to it.
    p.x = std::clamp<LONG>(p.x, 0, client.right);
    p.y = std::clamp<LONG>(p.y, 0, client.bottom);
    ClientToScreen(v.hwnd, &p);
    return p;
}

void OnContextMenu(View& v, LPARAM lParam) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (lParam == -1) at = BelowCaret(v);
    SetFocus(v.hwnd);
    bool selection = v.SelStart() != v.SelEnd(), editable = !v.readOnly, hidden = (v.style & ES_PASSWORD) != 0;
    bool all = v.SelStart() == 0 && v.SelEnd() == v.doc.Length();
    struct Item {
        UINT command;  // the message the item sends the control; 0 a separator
        const char* text;
        bool enabled;
    };
    // command     text                    enabled
    const Item items[] = {
        {WM_UNDO,      "&Undo\tCtrl+Z",        editable && v.doc.CanUndo()},
        {EM_REDO,      "&Redo\tCtrl+Y",        editable && v.doc.CanRedo()},
        {0,            nullptr,                false},
        {WM_CUT,       "Cu&t\tCtrl+X",         editable && selection && !hidden},
        {WM_COPY,      "&Copy\tCtrl+C",        selection && !hidden},
        {WM_PASTE,     "&Paste\tCtrl+V",       editable && IsClipboardFormatAvailable(CF_TEXT)},
        {WM_CLEAR,     "&Delete",              editable && selection},
        {0,            nullptr,                false},
        {EM_SETSEL,    "Select &All\tCtrl+A",  v.doc.Length() > 0 && !all},
    };
    HMENU menu = CreatePopupMenu();
    for (const Item& item : items) {
        if (!item.command) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        else AppendMenuA(menu, MF_STRING | (item.enabled ? 0 : MF_GRAYED), item.command, item.text);
    }
    // The menu runs its own message loop, during which the control may be destroyed and v with it.
    // From here on the handle copy is used, and it is checked before the command is sent.
    HWND hwnd = v.hwnd;
    auto chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    // Each item's command is itself a message the control handles, so the menu needs no code of
    // its own for them. Select All is sent as 0 and -1, which OnSetSel reads as the whole text.
    if (chosen && IsWindow(hwnd)) SendMessageA(hwnd, chosen, 0, chosen == EM_SETSEL ? -1 : 0);
}

// ---------------------------------------------------------------- scrolling

int ScrollTarget(int code, int pos, int line, int page, int track) {
    // The result may lie outside the range: a line up from 0 gives -1. Callers turn it into a
    // distance and leave the limits to the scrolling functions. SB_BOTTOM uses half the largest
    // int so that this arithmetic cannot overflow. Codes not listed return pos, a distance of 0.
    switch (code) {
    case SB_LINEUP: return pos - line;
    case SB_LINEDOWN: return pos + line;
    case SB_PAGEUP: return pos - page;
    case SB_PAGEDOWN: return pos + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return track;
    case SB_TOP: return 0;
    case SB_BOTTOM: return 0x7FFFFFFF / 2;
    default: return pos;
    }
}

void OnVScroll(View& v, WPARAM wParam) {
    int code = LOWORD(wParam);
    int track = code == SB_THUMBTRACK || code == SB_THUMBPOSITION ? static_cast<int>(HIWORD(wParam)) : 0;
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
        // The message carries just 16 bits of thumb position, too few past 65535 rows. The full
        // position comes from GetScrollInfo, with the message's value as the fallback.
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        if (GetScrollInfo(v.hwnd, SB_VERT, &si)) track = si.nTrackPos;
    }
    ScrollRows(v, ScrollTarget(code, v.topRow, 1, VisibleRows(v), track) - v.topRow);
}

void OnHScroll(View& v, WPARAM wParam) {
    int code = LOWORD(wParam);
    int track = static_cast<int>(HIWORD(wParam));
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        if (GetScrollInfo(v.hwnd, SB_HORZ, &si)) track = si.nTrackPos;
    }
    RECT area = TextArea(v);
    ScrollSideways(v, ScrollTarget(code, v.scrollX, v.aveCharWidth, std::max<int>(1, area.right), track) - v.scrollX);
}

// ---------------------------------------------------------------- messages

LRESULT OnCreate(HWND hwnd, LPARAM lParam) {
    auto view = std::make_unique<View>();
    View& v = *view;
    v.hwnd = hwnd;
    v.style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
    v.multiline = (v.style & ES_MULTILINE) != 0;
    v.readOnly = (v.style & ES_READONLY) != 0;
    v.hideSelection = !(v.style & ES_NOHIDESEL);
    // Moving the pointer into the map does not move the View, so v stays valid below.
    Views()[hwnd] = std::move(view);
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    std::string text = cs && cs->lpszName ? cs->lpszName : "";
    v.legacy = kernel::HasStrayBytes(text);
    v.doc.SetText(Fit(v, text));
    v.fontPending = true;
    return 0;
}

// The layout creation would have made, once the font is known.
void TakeFont(View& v) {
    // Each step uses the one before it: rows need the font's metrics, the limit on topRow needs
    // the rows, and the scroll bars and caret need both.
    MeasureFont(v);
    RelayoutAll(v);
    v.topRow = std::min(v.topRow, std::max(0, static_cast<int>(v.rows.size()) - VisibleRows(v)));
    UpdateScrollBars(v);
    UpdateCaret(v);
}

// What creation itself sends, a font given in place of the default and a
// whole new text need no metrics yet; nor does destruction, which may come
// at exit, when the fonts can no longer be opened.
bool NeedsFont(UINT msg) {
    // Only messages that can be answered without rows or metrics may be listed here. Dispatch
    // handles them apart while the font is pending; every other message lays the text out first.
    switch (msg) {
    case WM_DESTROY:
    case WM_SETFONT:
    case WM_GETFONT:
    case WM_SETTEXT:
    case WM_SHOWWINDOW:
    case WM_SIZE:
    case WM_MOVE:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_NCCALCSIZE: return false;
    default: return true;
    }
}

LRESULT OnSetText(View& v, LPARAM lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    v.legacy = text && kernel::HasStrayBytes(text);
    // Bytes of an unfinished character were typed into the old text and must not turn up in the
    // new one.
    v.pendingBytes.clear();
    v.doc.SetText(Fit(v, text ? text : ""));
    v.anchor = v.caret = 0;
    v.affinity = Affinity::NextRow;
    v.topRow = 0;
    v.scrollX = 0;
    v.modified = false;
    if (v.fontPending) InvalidateRect(v.hwnd, nullptr, TRUE);  // laid out once the font is known
    else AfterWholeChange(v);
    Notify(v, EN_UPDATE);
    return TRUE;
}

LRESULT OnGetText(View& v, WPARAM size, LPARAM lParam) {
    char* out = reinterpret_cast<char*>(lParam);
    if (!out || size == 0) return 0;
    // size counts the terminating zero. With a size of 5, "abcdef" gives "abcd" and a zero, and 4
    // is returned.
    std::size_t n = std::min<std::size_t>(size - 1, v.doc.Length());
    std::memcpy(out, v.doc.Text().data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT OnGetSel(View& v, WPARAM wParam, LPARAM lParam) {
    DWORD s0 = static_cast<DWORD>(v.SelStart()), s1 = static_cast<DWORD>(v.SelEnd());
    if (auto* p = reinterpret_cast<DWORD*>(wParam)) *p = s0;
    if (auto* p = reinterpret_cast<DWORD*>(lParam)) *p = s1;
    // The packed result has 16 bits for each end, so larger offsets are reported as 65535. A
    // caller with a longer text has to pass pointers, which receive the full values.
    return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(s0, 0xFFFF)),
                                         static_cast<WORD>(std::min<DWORD>(s1, 0xFFFF))));
}

LRESULT OnSetSel(View& v, WPARAM wParam, LPARAM lParam) {
    // Narrowed to LONG so that 0xFFFFFFFF counts as -1 even if it was not sign-extended. A start
    // of -1 drops the selection; any other negative value means the end of the text. Start may
    // exceed end: 5 and 2 put the anchor at 5 and the caret at 2.
    auto start = static_cast<LONG>(static_cast<std::intptr_t>(wParam));
    auto end = static_cast<LONG>(lParam);
    std::size_t length = v.doc.Length();
    if (start == -1) {
        Select(v, v.caret, v.caret);  // no selection, the caret stays
        return 0;
    }
    std::size_t a = start < 0 ? length : std::min<std::size_t>(static_cast<std::size_t>(start), length);
    std::size_t b = end < 0 ? length : std::min<std::size_t>(static_cast<std::size_t>(end), length);
    Select(v, a, b);
    v.doc.BreakUndoGroup();
    return 0;
}

LRESULT OnSetFont(View& v, WPARAM wParam, LPARAM lParam) {
    v.font = reinterpret_cast<HFONT>(wParam);
    MeasureFont(v);
    RelayoutAll(v);
    if (v.focused) {
        // The caret's height is the line height, so a new font needs a new caret. It is created
        // hidden, so it is positioned before ShowCaret.
        DestroyCaret();
        CreateCaret(v.hwnd, nullptr, 1, v.lineHeight);
        UpdateCaret(v);
        ShowCaret(v.hwnd);
    }
    UpdateScrollBars(v);
    if (LOWORD(lParam)) InvalidateRect(v.hwnd, nullptr, TRUE);
    return 0;
}

LRESULT OnSize(View& v) {
    int before = v.wrapWidth;
    RECT client;
    GetClientRect(v.hwnd, &client);
    // 0 when the control does not wrap, so resizing it causes no new layout, and neither does a
    // change of height alone. A very narrow control still wraps at one average character, not at
    // zero or less.
    int width = v.Wraps() ? std::max<int>(v.aveCharWidth, client.right - 2 * kMargin) : 0;
    if (width != before) {
        std::size_t caret = v.caret;
        RelayoutAll(v);
        v.caret = caret;
        InvalidateRect(v.hwnd, nullptr, TRUE);
    }
    // A taller control shows more rows, so the view may have to move back. With 40 rows and topRow
    // 30, growing from 10 visible rows to 25 brings topRow to 15.
    v.topRow = std::min(v.topRow, std::max(0, static_cast<int>(v.rows.size()) - VisibleRows(v)));
    UpdateScrollBars(v);
    UpdateCaret(v);
    return 0;
}

LRESULT OnSetFocus(View& v) {
    v.focused = true;
    CreateCaret(v.hwnd, nullptr, 1, v.lineHeight);
    UpdateCaret(v);
    ShowCaret(v.hwnd);
    // With hideSelection the highlight depends on the focus, so the selected rows are repainted
    // here and again when the focus goes.
    if (v.hideSelection) InvalidateSelection(v, v.anchor, v.caret, v.anchor, v.caret);
    Notify(v, EN_SETFOCUS);
    return 0;
}

LRESULT OnKillFocus(View& v) {
    v.focused = false;
    v.doc.BreakUndoGroup();
    EndDrag(v);
    DestroyCaret();
    if (v.hideSelection) InvalidateSelection(v, v.anchor, v.caret, v.anchor, v.caret);
    Notify(v, EN_KILLFOCUS);
    return 0;
}

LRESULT OnReplaceSel(View& v, WPARAM canUndo, LPARAM lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    if (!canUndo) v.doc.BreakUndoGroup();
    ReplaceSelection(v, Fit(v, text ? text : ""), ChangeKind::Replace);
    // The undo history is emptied as a whole, not just this change: earlier steps hold offsets
    // into a text that can no longer be stepped back to.
    if (!canUndo) v.doc.EmptyUndo();
    return 0;
}

LRESULT OnLineIndex(View& v, WPARAM line) {
    int row = static_cast<int>(static_cast<std::intptr_t>(line));
    // Lines here are rows as displayed, so a wrapped line counts once for each row. A negative
    // number means the caret's row, and one past the last row gives -1.
    if (row < 0) row = CaretRow(v);
    if (row >= static_cast<int>(v.rows.size())) return -1;
    return static_cast<LRESULT>(v.rows[static_cast<std::size_t>(row)].start);
}

// The file lines: line ends alone part them, however the rows wrap.
LRESULT OnFileLineFromChar(View& v, WPARAM offset) {
    auto at = static_cast<std::intptr_t>(offset);
    std::size_t from = at < 0 ? v.SelStart() : std::min(static_cast<std::size_t>(at), v.doc.Length());
    return static_cast<LRESULT>(v.doc.LineOf(from));
}

LRESULT OnFileLineIndex(View& v, WPARAM line) {
    auto wanted = static_cast<std::intptr_t>(line);
    // Counts hard lines. If the first line wraps over three rows, index 1 here is the start of the
    // second line, while EM_LINEINDEX with 1 gives the second row of the first.
    std::size_t index = wanted < 0 ? v.doc.LineOf(v.caret) : static_cast<std::size_t>(wanted);
    if (index >= v.doc.LineCount()) return -1;
    return static_cast<LRESULT>(v.doc.LineStart(index));
}

// The first WORD of the buffer holds its size; the line comes without a NUL.
LRESULT OnGetFileLine(View& v, WPARAM line, LPARAM lParam) {
    char* out = reinterpret_cast<char*>(lParam);
    if (!out || line >= v.doc.LineCount()) return 0;
    // The size must be read before the text overwrites it, and is copied bytewise because the
    // buffer need not be aligned for a WORD. With room for 4, "abcdef" yields "abcd" and 4.
    WORD room;
    std::memcpy(&room, out, sizeof room);
    std::size_t start = v.doc.LineStart(line);
    std::size_t n = std::min<std::size_t>(room, v.doc.LineEnd(line) - start);
    std::memcpy(out, v.doc.Text().data() + start, n);
    return static_cast<LRESULT>(n);
}

LRESULT OnLineLength(View& v, WPARAM offset) {
    auto at = static_cast<std::intptr_t>(offset);
    if (at < 0) {
        // The unselected part of the lines the selection touches.
        const VisualLine& a = v.rows[static_cast<std::size_t>(RowOf(v, v.SelStart()))];
        const VisualLine& b = v.rows[static_cast<std::size_t>(RowOf(v, v.SelEnd()))];
        // For a row from 0 to 20 with 5 to 8 selected this is 5 + 12 = 17. The min covers a
        // selection that ends beyond the row's end, in its line break, where the unsigned
        // subtraction would wrap.
        return static_cast<LRESULT>((v.SelStart() - a.start) + (b.end - std::min<std::size_t>(b.end, v.SelEnd())));
    }
    const VisualLine& r = v.rows[static_cast<std::size_t>(RowOf(v, static_cast<std::size_t>(at)))];
    return static_cast<LRESULT>(r.end - r.start);
}

// A multi-line edit keeps every key but Escape, and Enter unless it wants
// returns: in a dialog those press its buttons.
LRESULT OnGetDlgCode(View& v, LPARAM lParam) {
    LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
    if (!v.multiline) return code;
    // lParam is null when the dialog asks in general and not about one key; the answer is then
    // that a multi-line control wants them all.
    const auto* m = reinterpret_cast<const MSG*>(lParam);
    bool key = m && (m->message == WM_KEYDOWN || m->message == WM_CHAR);
    if (key && m->wParam == VK_ESCAPE) return code;
    if (key && m->wParam == VK_RETURN && !(v.style & ES_WANTRETURN)) return code;
    // A text that takes no tab would trap the keyboard: Tab moves on from it.
    if (key && m->wParam == VK_TAB && v.readOnly) return code;
    return code | DLGC_WANTALLKEYS;
}

LRESULT OnNcDestroy(HWND hwnd) {
    // Frees the View, so no reference to it may be used afterwards. EditProc calls this directly,
    // before looking the View up.
    Views().erase(hwnd);
    return 0;
}

LRESULT Dispatch(View& v, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = v.hwnd;
    // Until a message needs metrics, WM_SETFONT merely stores the font, WM_GETFONT and WM_SETTEXT
    // go on to their usual handlers, and the rest of NeedsFont's list gets the default handling. A
    // control given its font right after creation is thus not measured with another one first.
    if (v.fontPending) {
        if (NeedsFont(msg)) {
            TakeFont(v);
        } else if (msg == WM_SETFONT) {
            v.font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        } else if (msg != WM_GETFONT && msg != WM_SETTEXT) {
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        }
    }
    switch (msg) {
    case WM_PAINT: Paint(v); return 0;
    case WM_ERASEBKGND: return 1;  // painting fills the background itself
    case WM_SETTEXT: return OnSetText(v, lParam);
    case WM_GETTEXT: return OnGetText(v, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(v.doc.Length());
    case WM_SETFONT: return OnSetFont(v, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(v.font);
    case WM_SIZE: return OnSize(v);
    case WM_SETFOCUS: return OnSetFocus(v);
    case WM_KILLFOCUS: return OnKillFocus(v);
    case WM_KEYDOWN: OnKeyDown(v, wParam); return 0;
    case WM_CHAR: OnChar(v, wParam); return 0;
    case WM_SYSCHAR:
        // Alt+Backspace is the old key for undo.
        if (wParam == VK_BACK && ((lParam >> 29) & 1)) return UndoOrRedo(v, false), 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN: OnLButtonDown(v, wParam, lParam); return 0;
    case WM_LBUTTONDBLCLK: OnDoubleClick(v, lParam); return 0;
    case WM_MOUSEMOVE: OnMouseMove(v, lParam); return 0;
    case WM_LBUTTONUP: EndDrag(v); return 0;
    case WM_CAPTURECHANGED: EndDrag(v); return 0;
    case WM_MBUTTONDOWN: OnMiddleClick(v, lParam); return 0;
    case WM_CONTEXTMENU: OnContextMenu(v, lParam); return 0;
    case WM_MOUSEWHEEL: OnWheel(v, wParam); return 0;
    case WM_TIMER: OnTimer(v, wParam); return 0;
    case WM_VSCROLL: OnVScroll(v, wParam); return 0;
    case WM_HSCROLL: OnHScroll(v, wParam); return 0;
    case WM_GETDLGCODE: return OnGetDlgCode(v, lParam);
    case EM_GETSEL: return OnGetSel(v, wParam, lParam);
    case EM_SETSEL: return OnSetSel(v, wParam, lParam);
    case EM_SCROLLCARET: ScrollToCaret(v); return TRUE;
    case EM_CANUNDO: return v.doc.CanUndo();
    case EM_CANREDO: return v.doc.CanRedo();
    case EM_UNDO:
    case WM_UNDO: return UndoOrRedo(v, false);
    case EM_REDO: return UndoOrRedo(v, true);
    case EM_EMPTYUNDOBUFFER: v.doc.EmptyUndo(); return 0;
    case EM_REPLACESEL: return OnReplaceSel(v, wParam, lParam);
    // 0 asks for the largest limit; larger values are capped so that they fit the int in the View.
    case EM_LIMITTEXT: v.limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return v.limit;
    case EM_SETREADONLY: v.readOnly = wParam != 0; InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(std::max<std::size_t>(1, v.rows.size()));
    case EM_LINEINDEX: return OnLineIndex(v, wParam);
    case EM_LINEFROMCHAR:
        return RowOf(v, static_cast<std::intptr_t>(wParam) < 0 ? v.SelStart() : static_cast<std::size_t>(wParam));
    case EM_LINELENGTH: return OnLineLength(v, wParam);
    case EM_GETCARETINDEX: return static_cast<LRESULT>(v.caret);
    case EM_SETCARETINDEX: MoveCaret(v, std::min<std::size_t>(wParam, v.doc.Length()), false); return 0;
    case EM_FILELINEFROMCHAR: return OnFileLineFromChar(v, wParam);
    case EM_FILELINEINDEX: return OnFileLineIndex(v, wParam);
    case EM_GETFILELINE: return OnGetFileLine(v, wParam, lParam);
    case EM_GETFILELINECOUNT: return static_cast<LRESULT>(v.doc.LineCount());
    case EM_GETMODIFY: return v.modified;
    case EM_SETMODIFY:
        v.modified = wParam != 0;
        if (!v.modified) v.doc.BreakUndoGroup();  // saved: an undo stops here
        return 0;
    case WM_CUT: Cut(v); return 0;
    case WM_COPY: Copy(v); return 0;
    case WM_PASTE: Paste(v, ClipboardText(hwnd)); return 0;
    case WM_CLEAR: Clear(v); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_CREATE is handled before the lookup because it makes the View.
    if (msg == WM_CREATE) return OnCreate(hwnd, lParam);
    if (msg == WM_NCDESTROY) return OnNcDestroy(hwnd);
    View* v = Find(hwnd);
    if (!v) return DefWindowProcA(hwnd, msg, wParam, lParam);
    return Dispatch(*v, msg, wParam, lParam);
}

const View* ViewOf(HWND hwnd) {
    View* v = Find(hwnd);
    // Callers read the rows directly, without a message through Dispatch, so a pending layout is
    // finished here. The result is null for other windows, which is how SyncWindow tells them
    // apart, and is valid only until the control is destroyed.
    if (v && v->fontPending) TakeFont(*v);
    return v;
}

// As the middle button pastes: the caret goes to the point first.
void InsertAt(HWND hwnd, POINT client, const std::string& text) {
    View* v = Find(hwnd);
    // This call bypasses Dispatch too, and OffsetAtPoint needs rows and metrics to turn the point
    // into an offset.
    if (v && v->fontPending) TakeFont(*v);
    if (!v || text.empty() || v->readOnly) return;
    SetFocus(hwnd);
    std::size_t at = OffsetAtPoint(*v, client);
    Select(*v, at, at);
    Paste(*v, text);
}

}  // namespace edit
