// PrintText lays the text, or its selection, out on pages of the printer DC
// that the Print dialog returned: fixed-pitch lines of 10-point Courier, each
// source line cut at the width between the margins, tabs expanded, lines
// stacked from the top margin down. Copies and collation are the program's
// own: the whole document again (collated) or each page again in a row.
// ExpandLine builds one printed line.
#include <cstring>

#include "editor/mainwnd.h"

namespace {

constexpr int kMaxLineWidth = 255;
// A column holds one character, and a character of the code page takes up
// to four bytes.
constexpr int kLineBytes = 4 * (kMaxLineWidth + 1);

struct Layout {
    RECT page;
    char* begin;
    int documentCopies;
    int pageRepeats;
};

}  // namespace

// Copies one source line, or as much of it as fits the width, into the line
// buffer and steps the cursor past it and past its line end.
int cMainWnd::ExpandLine(char*& cursor, char* line, int width) {
    int column = 0;
    int out = 0;
    while (*cursor != '\r' && *cursor != '\n' && *cursor != '\0' && column < width) {
        if (*cursor == '\t') {
            int stop = column + tabSize - column % tabSize;
            if (stop > width) stop = width;  // the rest of the tab is not carried over
            for (; column < stop; ++column) line[out++] = ' ';
            ++cursor;
            continue;
        }
        for (char* next = CharNextA(cursor); cursor < next; ++cursor) line[out++] = *cursor;
        ++column;
    }
    if (*cursor == '\r') ++cursor;
    if (*cursor == '\n') ++cursor;
    line[out] = '\0';
    return 0;
}

namespace {

// One page from the cursor; false when the job has ended here.
bool PrintPage(cMainWnd& w, HDC dc, cFont& font, const RECT& page, char*& cursor, bool& endOfText) {
    if (StartPage(dc) <= 0) {
        w.ErrorBox("StartPage()");
        return false;
    }
    HGDIOBJ oldFont = SelectObject(dc, font.GetHandle());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int width = tm.tmAveCharWidth > 0 ? (page.right - page.left) / tm.tmAveCharWidth : 0;
    if (width > kMaxLineWidth) width = kMaxLineWidth;
    int linesPerPage = tm.tmHeight > 0 ? (page.bottom - page.top) / tm.tmHeight : 0;
    if (width <= 0 || linesPerPage <= 0) {
        // Not one character across or one line down: the pages would never end.
        SelectObject(dc, oldFont);
        AbortDoc(dc);
        w.ErrorBox("Margins too large!");
        return false;
    }
    char line[kLineBytes];
    for (int lineNo = 0; lineNo < linesPerPage; ++lineNo) {
        if (*cursor == '\0') {
            endOfText = true;
            break;
        }
        RECT box = page;
        box.top = page.top + lineNo * tm.tmHeight;
        box.bottom = box.top + tm.tmHeight;
        w.ExpandLine(cursor, line, width);
        DrawTextA(dc, line, -1, &box, DT_NOPREFIX);  // the text as written: an ampersand is one
    }
    SelectObject(dc, oldFont);
    if (EndPage(dc) <= 0) {
        w.ErrorBox("EndPage()");
        return false;
    }
    return true;
}

// Every copy of every page; false when a step failed and the job is over.
bool PrintPages(cMainWnd& w, HDC dc, cFont& font, const Layout& layout) {
    for (int copy = 0; copy < layout.documentCopies; ++copy) {
        char* cursor = layout.begin;
        bool endOfText = false;
        while (!endOfText) {
            char* pageStart = cursor;
            for (int repeat = 0; repeat < layout.pageRepeats; ++repeat) {
                cursor = pageStart;
                if (!PrintPage(w, dc, font, layout.page, cursor, endOfText)) return false;
            }
        }
    }
    return true;
}

// The margins in the printer's dots; all four across, by its horizontal resolution.
RECT PageRect(const PAGESETUPDLGA& setup, HDC dc) {
    RECT page{0, 0, GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, PHYSICALHEIGHT)};
    int divisor = (setup.Flags & PSD_INHUNDREDTHSOFMILLIMETERS) ? 2540 : 1000;
    int perInch = GetDeviceCaps(dc, LOGPIXELSX);
    int left = MulDiv(setup.rtMargin.left, perInch, divisor);
    int right = MulDiv(setup.rtMargin.right, perInch, divisor);
    int top = MulDiv(setup.rtMargin.top, perInch, divisor);
    int bottom = MulDiv(setup.rtMargin.bottom, perInch, divisor);
    page.left += left;
    page.top += top;
    page.right -= right;
    page.bottom -= bottom;
    return page;
}

}  // namespace

void cMainWnd::PrintText(PRINTDLGA& pd) {
    HDC dc = pd.hDC;
    cFont font(nullptr, 10, 0, 0, 0);
    font.SetAttributes("Courier", 10, 0, 0, 0);
    font.SetDevice(dc);
    Layout layout{PageRect(pageSetup, dc), nullptr, 1, 1};

    FetchText();
    if (!textCache) return;  // no memory for the text: already said
    layout.begin = textCache;
    if (pd.Flags & PD_SELECTION) {
        DWORD start = 0, end = 0;
        SendMessageA(editBox.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        DWORD length = static_cast<DWORD>(std::strlen(textCache));
        if (end > length) end = length;
        if (start > end) start = end;
        layout.begin = textCache + start;
        textCache[end] = '\0';  // the cache is dropped after printing
    }
    if (pd.Flags & PD_COLLATE) layout.documentCopies = pd.nCopies;
    else layout.pageRepeats = pd.nCopies;

    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = fileTitle[0] ? fileTitle : "Untitled";
    info.lpszOutput = nullptr;
    info.lpszDatatype = nullptr;
    info.fwType = 0;
    if (StartDocA(dc, &info) <= 0) {
        ErrorBox("StartDoc() Failed");
        return;
    }
    if (!PrintPages(*this, dc, font, layout)) return;
    if (EndDoc(dc) <= 0) ErrorBox("EndDoc()");
}
