// Visual lines: hard lines cut at the wrap width (at spaces, or anywhere in a
// word longer than the width), always between whole characters. Widths come
// from a table of the font's byte advances, so laying out ASCII costs one
// lookup a byte; a UTF-8 character is decoded and its advance looked up in a
// cache that measures each character once. Both are filled as text needs
// them: measuring a character costs a shaping pass, and a control byte a
// search of the fallback fonts, so measuring all 256 up front would cost more
// than laying out a large file.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gdi/measure.h"
#include "kernel/codepage.h"
#include "user/controls/edit_view.h"

namespace edit {
namespace {

int TabWidth(const View& v) { return std::max(1, v.aveCharWidth * 8); }

// x after the character at `at`; its length in bytes goes to *length.
int Advance(const View& v, int x, std::size_t at, std::size_t* length) {
    auto c = static_cast<unsigned char>(v.doc.Text()[at]);
    if (c == '\t') {
        *length = 1;
        return (x / TabWidth(v) + 1) * TabWidth(v);
    }
    if (c < 0x80) {
        *length = 1;
        return x + ByteWidth(v, c);
    }
    return x + CharWidthAt(v, at, length);
}

HDC MeasuringDC(const View& v) {
    WideWidths& w = v.wide;
    if (!w.dc) {
        w.dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        w.oldFont = SelectObject(w.dc, v.font ? static_cast<HGDIOBJ>(v.font) : GetStockObject(SYSTEM_FONT));
    }
    return w.dc;
}

int MeasureWide(const View& v, char32_t ch) {
    int width = gdi::CharAdvance(MeasuringDC(v), ch);
    v.wide.known.emplace(ch, width);
    return width;
}

VisualLine Row(std::size_t start, std::size_t end, int width) {
    return VisualLine{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), width};
}

// Appends the rows of the hard line [start, end) to out.
void WrapLine(const View& v, std::size_t start, std::size_t end, std::vector<VisualLine>& out) {
    if (v.wrapWidth <= 0) {
        out.push_back(Row(start, end, WidthFrom(v, 0, start, end)));
        return;
    }
    const std::string& t = v.doc.Text();
    std::size_t rowStart = start, lastBreak = 0;  // lastBreak: after a space in this row
    int x = 0, xAtBreak = 0;
    for (std::size_t i = start, n = 1; i < end; i += n) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        int next = Advance(v, x, i, &n);
        // Spaces hang past the edge; anything else that does not fit breaks the row.
        if (v.wrapWidth > 0 && next > v.wrapWidth && i > rowStart && c != ' ' && c != '\t') {
            std::size_t cut = lastBreak > rowStart ? lastBreak : i;
            int width = lastBreak > rowStart ? xAtBreak : x;
            out.push_back(Row(rowStart, cut, width));
            rowStart = cut;
            lastBreak = 0;
            x = 0;
            for (std::size_t j = rowStart, m = 1; j <= i; j += m) x = Advance(v, x, j, &m);
            continue;
        }
        x = next;
        if (c == ' ' || c == '\t') {
            lastBreak = i + 1;
            xAtBreak = x;
        }
    }
    out.push_back(Row(rowStart, end, x));
}

// Replaces `count` items of `items` at `at` with `n` from `from`, moving the
// items after them only when the counts differ.
template <typename T, typename It>
void Splice(std::vector<T>& items, std::size_t at, std::size_t count, It from, std::size_t n) {
    auto pos = items.begin() + static_cast<std::ptrdiff_t>(at);
    if (n < count) items.erase(pos + static_cast<std::ptrdiff_t>(n), pos + static_cast<std::ptrdiff_t>(count));
    std::size_t overwrite = std::min(n, count);
    pos = items.begin() + static_cast<std::ptrdiff_t>(at);
    std::copy(from, from + static_cast<std::ptrdiff_t>(overwrite), pos);
    if (n > count)
        items.insert(pos + static_cast<std::ptrdiff_t>(overwrite), from + static_cast<std::ptrdiff_t>(overwrite),
                     from + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

int MeasureByte(const View& v, unsigned char b) {
    char c = static_cast<char>(b);
    SIZE size{};
    GetTextExtentPoint32A(MeasuringDC(v), &c, 1, &size);
    v.widths[b] = size.cx;
    return size.cx;
}

void WideWidths::Reset() {
    if (dc) {
        SelectObject(dc, oldFont);
        DeleteDC(dc);
    }
    dc = nullptr;
    oldFont = nullptr;
    known.clear();
}

int CharWidthAt(const View& v, std::size_t at, std::size_t* length) {
    const std::string& t = v.doc.Text();
    auto c = static_cast<unsigned char>(t[at]);
    if (c < 0x80) {
        *length = 1;
        return ByteWidth(v, c);
    }
    kernel::DecodedChar d = kernel::DecodeChar(t, at);
    *length = d.length;
    if (d.length == 1) return ByteWidth(v, c);  // a stray byte: its Windows-1252 character
    auto it = v.wide.known.find(d.ch);
    return it != v.wide.known.end() ? it->second : MeasureWide(v, d.ch);
}

void MeasureFont(View& v) {
    v.fontPending = false;
    v.wide.Reset();
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HGDIOBJ old = SelectObject(dc, v.font ? static_cast<HGDIOBJ>(v.font) : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    v.lineHeight = std::max<int>(1, tm.tmHeight);
    v.ascent = tm.tmAscent;
    v.aveCharWidth = std::max<int>(1, tm.tmAveCharWidth);
    v.widths.fill(-1);
    // In a fixed-pitch font every printable ASCII character has one advance.
    v.plainAdvance = -1;
    if (!(tm.tmPitchAndFamily & TMPF_FIXED_PITCH)) {
        SIZE size{};
        GetTextExtentPoint32A(dc, "x", 1, &size);
        std::fill(v.widths.begin() + ' ', v.widths.begin() + '~' + 1, size.cx);
        v.plainAdvance = size.cx;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
}

RowSpan RowsBeforeChange(const View& v, std::size_t first, std::size_t oldCount, std::size_t newCount) {
    std::size_t lines = v.laidOutLines;
    first = std::min(first, lines);
    oldCount = std::min(oldCount, lines - first);
    RowSpan span{v.rows.size(), v.rows.size()};
    // The line before the change kept its bytes and its end (or line `first`
    // would have changed): the replaced rows are the first to start past it.
    // Line `first` itself may now be a later line moved up.
    if (first == 0 && lines > 0) span.begin = 0;
    if (first > 0 && first < lines)
        span.begin = static_cast<std::size_t>(
            std::upper_bound(v.rows.begin(), v.rows.end(), v.doc.LineEnd(first - 1),
                             [](std::size_t o, const VisualLine& r) { return o < r.start; }) -
            v.rows.begin());
    // The first line after the change begins where it began, moved by the change's length.
    if (first + oldCount < lines && first + newCount < v.doc.LineCount()) {
        std::size_t nextStart = v.doc.LineStart(first + newCount) - (v.doc.Length() - v.laidOutLength);
        span.end = static_cast<std::size_t>(
            std::lower_bound(v.rows.begin() + static_cast<std::ptrdiff_t>(span.begin), v.rows.end(), nextStart,
                             [](const VisualLine& r, std::size_t o) { return r.start < o; }) -
            v.rows.begin());
    }
    return span;
}

RowSpan Relayout(View& v, std::size_t first, std::size_t oldCount, std::size_t newCount) {
    std::size_t lines = v.laidOutLines;
    first = std::min(first, lines);
    oldCount = std::min(oldCount, lines - first);
    RowSpan old = RowsBeforeChange(v, first, oldCount, newCount);
    bool widestGone = false;
    for (std::size_t row = old.begin; row < old.end; ++row) widestGone = widestGone || v.rows[row].width >= v.widestRow;
    // Lines after the change only moved by the change's length (wrapping round for a shrink, as intended).
    auto shift = static_cast<std::uint32_t>(v.doc.Length() - v.laidOutLength);
    std::size_t freshLines = 0;
    std::vector<VisualLine> fresh;
    bool appending = old.begin == v.rows.size();  // a whole layout: straight into the rows
    std::vector<VisualLine>& out = appending ? v.rows : fresh;
    std::size_t outStart = out.size();
    for (std::size_t line = first; line < first + newCount && line < v.doc.LineCount(); ++line, ++freshLines)
        WrapLine(v, v.doc.LineStart(line), v.doc.LineEnd(line), out);
    std::size_t freshRows = out.size() - outStart;
    // Most changes keep their count of rows: then nothing after them moves in memory.
    if (!appending) Splice(v.rows, old.begin, old.end - old.begin, fresh.begin(), fresh.size());
    if (shift)
        for (std::size_t row = old.begin + freshRows; row < v.rows.size(); ++row)
            v.rows[row].start += shift, v.rows[row].end += shift;
    v.laidOutLength = v.doc.Length();
    v.laidOutLines = lines - oldCount + freshLines;
    RowSpan now{old.begin, old.begin + freshRows};
    if (widestGone) {
        v.widestRow = 0;
        for (const VisualLine& row : v.rows) v.widestRow = std::max(v.widestRow, row.width);
    } else {
        for (std::size_t row = now.begin; row < now.end; ++row) v.widestRow = std::max(v.widestRow, v.rows[row].width);
    }
    return now;
}

void RelayoutAll(View& v) {
    RECT client;
    GetClientRect(v.hwnd, &client);
    v.wrapWidth = v.Wraps() ? std::max<int>(v.aveCharWidth, client.right - 2 * kMargin) : 0;
    v.rows.clear();
    v.laidOutLength = 0;
    v.laidOutLines = 0;
    v.widestRow = 0;
    Relayout(v, 0, 0, v.doc.LineCount());
    // Growing by doubling may have left up to half the rows' room unused.
    if (v.rows.capacity() > v.rows.size() + v.rows.size() / 4) v.rows.shrink_to_fit();
}

std::size_t PlainEnd(const std::string& text, std::size_t from, std::size_t to) {
    const char* p = text.data();
    std::size_t i = from;
    // Eight bytes at a time: a word passes when none of its bytes is below
    // 0x20 or above 0x7E.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    for (; i + 8 <= to; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        std::uint64_t below = (w - ones * 0x20) & ~w & highs;
        std::uint64_t above = ((w + ones) | w) & highs;
        if (below | above) break;
    }
    while (i < to && static_cast<unsigned char>(p[i] - 0x20) < 0x5F) ++i;
    return i;
}

int WidthFrom(const View& v, int x, std::size_t from, std::size_t to) {
    const std::string& t = v.doc.Text();
    to = std::min(to, t.size());
    for (std::size_t i = from, n = 1; i < to; i += n) {
        if (v.plainAdvance >= 0) {
            std::size_t plain = PlainEnd(t, i, to);
            x += static_cast<int>(plain - i) * v.plainAdvance;
            i = plain;
            if (i >= to) break;
        }
        x = Advance(v, x, i, &n);
    }
    return x;
}

int TextWidth(const View& v, std::size_t from, std::size_t to) { return WidthFrom(v, 0, from, to); }

int RowOf(const View& v, std::size_t offset) {
    // The last row starting at or before the offset: at a wrap the caret
    // stands at the start of the lower row.
    auto it = std::upper_bound(v.rows.begin(), v.rows.end(), offset,
                               [](std::size_t o, const VisualLine& r) { return o < r.start; });
    if (it == v.rows.begin()) return 0;
    return static_cast<int>(it - v.rows.begin()) - 1;
}

int CaretRow(const View& v) {
    int row = RowOf(v, v.caret);
    if (v.affinity != Affinity::RowEnd || row == 0) return row;
    const VisualLine& above = v.rows[static_cast<std::size_t>(row) - 1];
    bool wrapPoint = v.rows[static_cast<std::size_t>(row)].start == v.caret && above.end == v.caret;
    return wrapPoint ? row - 1 : row;
}

int XInRow(const View& v, int row, std::size_t offset) {
    if (row < 0 || row >= static_cast<int>(v.rows.size())) return 0;
    const VisualLine& r = v.rows[static_cast<std::size_t>(row)];
    return TextWidth(v, r.start, std::min<std::size_t>(offset, r.end));
}

std::size_t OffsetAtX(const View& v, int row, int x, Affinity* affinity) {
    if (affinity) *affinity = Affinity::NextRow;
    if (v.rows.empty()) return 0;
    row = std::clamp(row, 0, static_cast<int>(v.rows.size()) - 1);
    const VisualLine& r = v.rows[static_cast<std::size_t>(row)];
    const std::string& t = v.doc.Text();
    int at = 0;
    for (std::size_t i = r.start, n = 1; i < r.end;) {
        int next = Advance(v, at, i, &n);
        std::size_t end = i + n;
        // The marks that extend a character are hit with it.
        if (end < r.end && static_cast<unsigned char>(t[end]) >= 0x80)
            for (std::size_t cluster = std::min<std::size_t>(kernel::NextCluster(t, i), r.end); end < cluster; end += n)
                next = Advance(v, next, end, &n);
        if (2 * x < at + next) return i;  // left of the character's middle
        at = next;
        i = end;
    }
    // A wrapped row's end is the next row's start: the caret stays on this row.
    bool wrapped = static_cast<std::size_t>(row) + 1 < v.rows.size() && v.rows[static_cast<std::size_t>(row) + 1].start == r.end;
    if (wrapped && affinity) *affinity = Affinity::RowEnd;
    return r.end;
}

RECT TextArea(const View& v) {
    RECT client;
    GetClientRect(v.hwnd, &client);
    return client;
}

std::size_t OffsetAtPoint(const View& v, POINT p, Affinity* affinity) {
    int row = v.topRow + (p.y >= 0 ? p.y / v.lineHeight : (p.y - v.lineHeight + 1) / v.lineHeight);
    return OffsetAtX(v, row, p.x - kMargin + v.scrollX, affinity);
}

int VisibleRows(const View& v) {
    RECT area = TextArea(v);
    return std::max(1, static_cast<int>(area.bottom / v.lineHeight));
}

}  // namespace edit
