// Drawing the edit control's text, selection and caret, and scrolling.
#include <algorithm>
#include <cstring>

#include "user/controls/edit_view.h"

namespace edit {
namespace {

// Draws [from, to) of a row starting at pixel x (row-relative), tabs expanded,
// and returns x at `to`. Only what reaches into [clipLeft, clipRight) is drawn:
// shaping all of a 64 KiB line for the few dozen characters that show would
// cost milliseconds a key. Runs are cut only at spaces and tabs, well outside
// the clip, so the glyphs that show are drawn as before.
int DrawRun(const View& v, HDC dc, int rowLeft, int y, int x, std::size_t from, std::size_t to, int clipLeft,
            int clipRight) {
    const std::string& t = v.doc.Text();
    const int slack = 2 * v.lineHeight;  // for glyphs that reach past their advance
    std::size_t runStart = from;
    int runX = x;
    bool past = false;  // beyond the clip: nothing more is drawn
    // Marks stacked above a letter can reach past the row: cut at the row's
    // band, a row looks the same whether its neighbours are repainted or not.
    RECT band{clipLeft, y, clipRight, y + v.lineHeight};
    auto flush = [&](std::size_t end) {
        if (!past && end > runStart)
            ExtTextOutA(dc, rowLeft + runX, y, ETO_CLIPPED, &band, t.data() + runStart, static_cast<UINT>(end - runStart),
                        nullptr);
    };
    int tab = std::max(1, v.aveCharWidth * 8);
    for (std::size_t i = from, n = 1; i < to; i += n) {
        if (past) {
            x = WidthFrom(v, x, i, to);
            break;
        }
        // Left of the clip a run of printable ASCII in a fixed-pitch font is
        // passed by its length, the drawn run starting after its last space.
        int room = clipLeft - slack - rowLeft - x;  // pixels before the clip's slack
        if (v.plainAdvance > 0 && room > v.plainAdvance) {
            std::size_t most = static_cast<std::size_t>((room - 1) / v.plainAdvance);  // characters that end in it
            std::size_t plain = PlainEnd(t, i, std::min(to, i + most));
            int after = x + static_cast<int>(plain - i) * v.plainAdvance;
            if (plain > i) {
                if (const void* space = memrchr(t.data() + i, ' ', plain - i)) {
                    runStart = static_cast<std::size_t>(static_cast<const char*>(space) - t.data()) + 1;
                    runX = x + static_cast<int>(runStart - i) * v.plainAdvance;
                }
                x = after;
                n = plain - i;
                continue;
            }
        }
        unsigned char c = static_cast<unsigned char>(t[i]);
        n = 1;
        if ((c == ' ' || c == '\t') && !past && rowLeft + x > clipRight + slack) {
            flush(i);
            past = true;
        }
        if (c == '\t') {
            flush(i);
            x = (x / tab + 1) * tab;
            runStart = i + 1;
            runX = x;
        } else {
            x += CharWidthAt(v, i, &n);
            if (c == ' ' && rowLeft + x < clipLeft - slack) {
                runStart = i + 1;
                runX = x;
            }
        }
    }
    flush(to);
    return x;
}

bool ShowsSelection(const View& v) { return v.SelStart() != v.SelEnd() && (v.focused || !v.hideSelection); }

HBRUSH Background(View& v, HDC dc) {
    HWND parent = GetParent(v.hwnd);
    UINT message = v.readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc),
                                                                  reinterpret_cast<LPARAM>(v.hwnd)))
                          : nullptr;
    return brush ? brush : GetSysColorBrush(v.readOnly ? COLOR_BTNFACE : COLOR_WINDOW);
}

}  // namespace

void Paint(View& v) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(v.hwnd, &ps);
    HBRUSH background = Background(v, dc);
    COLORREF ink = GetTextColor(dc);
    FillRect(dc, &ps.rcPaint, background);
    HGDIOBJ oldFont = SelectObject(dc, v.font ? static_cast<HGDIOBJ>(v.font) : GetStockObject(SYSTEM_FONT));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    bool selection = ShowsSelection(v);
    std::size_t s0 = v.SelStart(), s1 = v.SelEnd();
    int left = kMargin - v.scrollX;
    int clipLeft = static_cast<int>(ps.rcPaint.left), clipRight = static_cast<int>(ps.rcPaint.right);
    int first = v.topRow + std::max<int>(0, ps.rcPaint.top / v.lineHeight);
    for (int row = first; row < static_cast<int>(v.rows.size()); ++row) {
        int y = (row - v.topRow) * v.lineHeight;
        if (y >= ps.rcPaint.bottom) break;
        const VisualLine& r = v.rows[static_cast<std::size_t>(row)];
        std::size_t a = std::clamp<std::size_t>(s0, r.start, r.end), b = std::clamp<std::size_t>(s1, r.start, r.end);
        if (!selection || a == b) {
            SetTextColor(dc, ink);
            DrawRun(v, dc, left, y, 0, r.start, r.end, clipLeft, clipRight);
            continue;
        }
        SetTextColor(dc, ink);
        int x = DrawRun(v, dc, left, y, 0, r.start, a, clipLeft, clipRight);
        int xEnd = TextWidth(v, r.start, b);
        RECT band{left + x, y, left + xEnd, y + v.lineHeight};
        FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawRun(v, dc, left, y, x, a, b, clipLeft, clipRight);
        SetTextColor(dc, ink);
        DrawRun(v, dc, left, y, xEnd, b, r.end, clipLeft, clipRight);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    EndPaint(v.hwnd, &ps);
}

void UpdateCaret(View& v) {
    if (!v.focused) return;
    int row = CaretRow(v);
    SetCaretPos(kMargin - v.scrollX + XInRow(v, row, v.caret), (row - v.topRow) * v.lineHeight);
}

void UpdateScrollBars(View& v) {
    RECT area = TextArea(v);
    if (v.style & WS_VSCROLL) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                      std::max(0, static_cast<int>(v.rows.size()) - 1), static_cast<UINT>(VisibleRows(v)), v.topRow, 0};
        SetScrollInfo(v.hwnd, SB_VERT, &si, TRUE);
    }
    if (v.style & WS_HSCROLL) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                      v.widestRow + 2 * kMargin + v.aveCharWidth, static_cast<UINT>(std::max<LONG>(1, area.right)),
                      v.scrollX, 0};
        SetScrollInfo(v.hwnd, SB_HORZ, &si, TRUE);
    }
}

namespace {

void Notify(View& v, WORD code) {
    HWND parent = GetParent(v.hwnd);
    if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(v.hwnd), code), reinterpret_cast<LPARAM>(v.hwnd));
}

int MaxTopRow(const View& v) { return std::max(0, static_cast<int>(v.rows.size()) - VisibleRows(v)); }

}  // namespace

void ScrollRows(View& v, int rows) {
    int top = std::clamp(v.topRow + rows, 0, MaxTopRow(v));
    if (top == v.topRow) return;
    v.topRow = top;
    InvalidateRect(v.hwnd, nullptr, TRUE);
    UpdateScrollBars(v);
    UpdateCaret(v);
    Notify(v, EN_VSCROLL);
}

void ScrollSideways(View& v, int pixels) {
    RECT area = TextArea(v);
    int widest = v.widestRow + 2 * kMargin + v.aveCharWidth;
    int x = std::clamp(v.scrollX + pixels, 0, std::max<int>(0, widest - area.right));
    if (x == v.scrollX) return;
    v.scrollX = x;
    InvalidateRect(v.hwnd, nullptr, TRUE);
    UpdateScrollBars(v);
    UpdateCaret(v);
    Notify(v, EN_HSCROLL);
}

bool ScrollToCaret(View& v) {
    int row = CaretRow(v);
    int visible = VisibleRows(v);
    int rows = 0;
    if (row < v.topRow) rows = row - v.topRow;
    else if (row >= v.topRow + visible) rows = row - visible + 1 - v.topRow;
    bool moved = false;
    if (rows) {
        int before = v.topRow;
        ScrollRows(v, rows);
        moved = v.topRow != before;
    }
    if (!v.wrapWidth) {
        RECT area = TextArea(v);
        int width = std::max<int>(1, area.right - 2 * kMargin);
        int x = XInRow(v, row, v.caret);
        int shift = 0;
        if (x < v.scrollX) shift = std::max(0, x - width / 3) - v.scrollX;
        else if (x > v.scrollX + width - 1) shift = x - width * 2 / 3 - v.scrollX;
        if (shift) {
            int before = v.scrollX;
            ScrollSideways(v, shift);
            moved = moved || v.scrollX != before;
        }
    }
    return moved;
}

}  // namespace edit
