// DrawTextA: text in a rectangle. The text is cut into lines at its own line
// breaks (and at word boundaries with DT_WORDBREAK), the mnemonic prefix is
// taken out and remembered for underlining, then each line is placed and drawn.
#include <platform/user.h>

#include <QFontMetrics>

#include <string>
#include <vector>

#include "gdi/gdi_internal.h"
#include "kernel/codepage.h"
#include "gdi/printer.h"

namespace gdi {
namespace {

// Turns a caller's text and format flags into placed lines, then measures, records or paints them.
// DrawTextA resolves the DC and its selected font, and Layout cuts the text into lines, passing
// each through prefix stripping, tab expansion and wrapping in that order. The underline index is
// a byte offset into the line's current text, so the steps that change the text after the prefix
// is stripped must move it along. Measuring and drawing share one layout, so a rectangle sized
// with DT_CALCRECT matches what is drawn later with the same font, flags and width.
struct Line {
    std::string text;
    int underline = -1;  // index of the mnemonic character, -1 for none
};

// "&&" is one ampersand, "&x" underlines x, a last lone "&" goes.
Line StripPrefix(const std::string& raw, UINT format) {
    // "Sa&ve && go" becomes "Save & go" with underline 2, the byte index in the stripped text.
    // With several single ampersands the last one wins.
    Line line;
    if (format & DT_NOPREFIX) {
        line.text = raw;
        return line;
    }
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            line.text += raw[i];
            continue;
        }
        if (i + 1 >= raw.size()) break;
        if (raw[i + 1] == '&') {
            line.text += '&';
            ++i;
            continue;
        }
        // DT_HIDEPREFIX still removes the ampersand, but leaves the index at -1 so nothing is
        // underlined.
        if (!(format & DT_HIDEPREFIX)) line.underline = static_cast<int>(line.text.size());
    }
    return line;
}

// Stops lie at multiples of tabWidth from the line's start, and tabWidth must be above zero
// because it divides. With stops every 48, text 50 wide and a space of 5, the next stop is 96 and
// (96 - 50 + 4) / 5 gives 10 spaces.
std::string ExpandTabs(const std::string& text, int tabWidth, const QFontMetrics& fm) {
    std::string out;
    for (char c : text) {
        if (c != '\t') {
            out += c;
            continue;
        }
        // Spaces up to the next stop; the stops are measured in average characters.
        int width = fm.horizontalAdvance(ToQString(out.c_str(), static_cast<int>(out.size())));
        int space = std::max(1, fm.horizontalAdvance(QLatin1Char(' ')));
        // Text ending exactly on a stop goes on to the following one, so a tab is never swallowed.
        int next = (width / tabWidth + 1) * tabWidth;
        out.append(static_cast<std::size_t>(std::max(1, (next - width + space - 1) / space)), ' ');
    }
    return out;
}

int Width(const QFontMetrics& fm, const std::string& s) {
    return fm.horizontalAdvance(ToQString(s.c_str(), static_cast<int>(s.size())));
}

// Breaks one line at spaces so each piece fits the width; a word wider than
// the width stays whole.
void WrapInto(std::vector<Line>& out, const Line& line, int width, const QFontMetrics& fm) {
    // With one unit per character and width 6, "aaa bb cccc" gives "aaa bb" and "cccc": fit moves
    // to 3, then to 6, and the third word would reach 11.
    std::size_t start = 0;
    const std::string& t = line.text;
    while (start < t.size()) {
        std::size_t end = t.size();
        if (Width(fm, t.substr(start)) > width) {
            std::size_t fit = start, pos = start;
            while (pos < t.size()) {
                std::size_t next = t.find(' ', pos);
                std::size_t wordEnd = next == std::string::npos ? t.size() : next;
                // While fit still equals start no word has been taken, so the first is accepted at
                // any width.
                if (Width(fm, t.substr(start, wordEnd - start)) > width && fit > start) break;
                fit = wordEnd;
                pos = wordEnd + 1;
                if (next == std::string::npos) break;
            }
            // fit can stay at start, as when the line is a single blank wider than the rectangle.
            // Taking at least one character keeps the outer loop moving.
            end = std::max(fit, kernel::NextChar(t, start));
        }
        Line piece;
        piece.text = t.substr(start, end - start);
        if (line.underline >= static_cast<int>(start) && line.underline < static_cast<int>(end))
            piece.underline = line.underline - static_cast<int>(start);
        out.push_back(piece);
        start = end;
        while (start < t.size() && t[start] == ' ') ++start;  // the break eats its spaces
    }
    // The loop above never runs for an empty line; it is kept here so that blank lines still take
    // up height.
    if (t.empty()) out.push_back(line);
}

std::vector<Line> Layout(const std::string& text, UINT format, int width, const QFontMetrics& fm, int tabWidth) {
    std::vector<std::string> raw;
    if (format & DT_SINGLELINE) {
        std::string one;
        // Breaks are dropped without a space in their place, so "a\r\nb" becomes "ab".
        for (char c : text)
            if (c != '\r' && c != '\n') one += c;
        raw.push_back(one);
    } else {
        std::string current;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                raw.push_back(current);
                current.clear();
                // CR LF counts as one break, while a lone CR or LF is a break too: "a\r\n\r\nb"
                // gives "a", "" and "b".
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                current += c;
            }
        }
        // Whatever follows the last break is a line even when empty, so "a\n" has two lines and an
        // empty text has one.
        raw.push_back(current);
    }
    std::vector<Line> lines;
    for (const std::string& r : raw) {
        Line line = StripPrefix(r, format);
        if (format & DT_EXPANDTABS) {
            // Keep the mnemonic on its character across the expansion.
            if (line.underline >= 0) {
                // A tab's expansion depends only on what stands before it, so the length of the
                // expanded front part is the character's new index.
                std::string before = ExpandTabs(line.text.substr(0, line.underline), tabWidth, fm);
                line.text = ExpandTabs(line.text, tabWidth, fm);
                line.underline = static_cast<int>(before.size());
            } else {
                line.text = ExpandTabs(line.text, tabWidth, fm);
            }
        }
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) WrapInto(lines, line, width, fm);
        else lines.push_back(line);
    }
    return lines;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

// Returns the height of all lines, including those below the rectangle's bottom. A negative length
// means the text ends at its terminator; otherwise exactly that many bytes are read.
int DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
    DC* dc = FindDC(hdc);
    if (!dc || !rect || !text) return 0;
    if (length < 0) length = lstrlenA(text);
    const FontData& f = SelectedFont(*dc);
    QFontMetrics fm(f.font);
    int lineHeight = f.ascent + f.descent;
    std::vector<Line> lines = Layout(std::string(text, static_cast<std::size_t>(length)), format,
                                     rect->right - rect->left, fm, std::max(1, f.aveCharWidth) * 8);
    int height = lineHeight * static_cast<int>(lines.size());

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines) widest = std::max(widest, Width(fm, l.text));
        // When wrapping, the width was an input to the layout, so only the bottom is changed.
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        // For a top of 10, a bottom of 50 and a line height of 16, y is 10 + (40 - 16) / 2 = 22.
        // Text of several lines starts at the top whatever these flags say.
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    // Recording comes before the painter check, so the text is passed on even when there is
    // nothing to paint on. Each line is given the rectangle's full width, not its aligned
    // position.
    if (dc->kind == DCKind::Printer) {
        int lineTop = y;
        for (const Line& line : lines) {
            RecordText(*dc, RECT{rect->left, lineTop, rect->right, lineTop + lineHeight}, line.text, f);
            lineTop += lineHeight;
        }
    }
    Painter painter(*dc);
    if (!painter.Ok()) return height;
    QPainter& p = painter.P();
    if (!(format & DT_NOCLIP))
        p.setClipRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), Qt::IntersectClip);
    p.setFont(f.font);
    QColor ink = ToQColor(dc->textColor);
    // Left-aligned on a transparent background a line needs no width of its
    // own: the rectangle's is marked touched instead of shaping it twice.
    bool measure = (format & (DT_CENTER | DT_RIGHT)) || dc->bkMode == OPAQUE;
    for (const Line& line : lines) {
        int w = measure ? Width(fm, line.text) : rect->right - rect->left;
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        RECT box{x, y, x + w, y + lineHeight};
        if (dc->bkMode == OPAQUE) painter.Fill(box, dc->bkColor);
        p.setPen(ink);
        // Qt places text by its baseline, hence the ascent added to the line's top.
        p.drawText(QPoint(x, y + f.ascent), ToDrawnQString(line.text.c_str(), static_cast<int>(line.text.size())));
        if (line.underline >= 0 && line.underline < static_cast<int>(line.text.size())) {
            int ux = x + Width(fm, line.text.substr(0, static_cast<std::size_t>(line.underline)));
            std::size_t at = static_cast<std::size_t>(line.underline);
            // The mnemonic may be a multi-byte character, so its whole byte sequence is measured.
            int uw = Width(fm, line.text.substr(at, kernel::NextChar(line.text, at) - at));
            p.fillRect(QRect(ux, y + f.ascent + 1, uw, 1), ink);
        }
        painter.Touch(RECT{x, y, x + w, y + lineHeight});
        y += lineHeight;
    }
    return height;
}
