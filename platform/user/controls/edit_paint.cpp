// Drawing the edit control's text, selection and caret, and scrolling.
#include <algorithm>

#include "user/controls/edit_view.h"

namespace edit {
namespace {

// Draws [from, to) of a row starting at pixel x (row-relative), tabs expanded.
int DrawRun(const View& v, HDC dc, int rowLeft, int y, int x, std::size_t from, std::size_t to) {
    const std::string& t = v.doc.Text();
    std::size_t runStart = from;
    int runX = x;
    auto flush = [&](std::size_t end) {
        if (end > runStart) TextOutA(dc, rowLeft + runX, y, t.data() + runStart, static_cast<int>(end - runStart));
    };
    int tab = std::max(1, v.aveCharWidth * 8);
    for (std::size_t i = from, n = 1; i < to; i += n) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        n = 1;
        if (c == '\t') {
            flush(i);
            x = (x / tab + 1) * tab;
            runStart = i + 1;
            runX = x;
        } else {
            x += CharWidthAt(v, i, &n);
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
    int first = v.topRow + std::max<int>(0, ps.rcPaint.top / v.lineHeight);
    for (int row = first; row < static_cast<int>(v.rows.size()); ++row) {
        int y = (row - v.topRow) * v.lineHeight;
        if (y >= ps.rcPaint.bottom) break;
        const VisualLine& r = v.rows[static_cast<std::size_t>(row)];
        std::size_t a = std::clamp(s0, r.start, r.end), b = std::clamp(s1, r.start, r.end);
        if (!selection || a == b) {
            SetTextColor(dc, ink);
            DrawRun(v, dc, left, y, 0, r.start, r.end);
            continue;
        }
        SetTextColor(dc, ink);
        int x = DrawRun(v, dc, left, y, 0, r.start, a);
        int xEnd = TextWidth(v, r.start, b);
        RECT band{left + x, y, left + xEnd, y + v.lineHeight};
        FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawRun(v, dc, left, y, x, a, b);
        SetTextColor(dc, ink);
        DrawRun(v, dc, left, y, xEnd, b, r.end);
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
