// The BUTTON control's drawing: push buttons raised with DrawEdge (sunken or
// flat while pushed, a dark frame round the default one), check boxes and
// radio buttons drawn pixel by pixel from small pictures, group boxes as an
// etched frame with the title in its top line. Every colour is a system
// colour or one the parent chose with WM_CTLCOLORBTN.
#include <platform/gdi.h>
#include <platform/user.h>

#include <algorithm>
#include <string>

#include "user/controls/button.h"
#include "user/controls/look.h"

namespace button {
namespace {

constexpr int kBoxSize = 13;    // the check box's square and the column it takes
constexpr int kLabelGap = 4;    // between that column and the label
constexpr int kGroupIndent = 8; // where a group box's title starts

// The tick in the check box's 9 by 9 inside: for each of its seven columns,
// the top of a run of three pixels.
constexpr int kTickTops[] = {3, 4, 5, 4, 3, 2, 1};

// The 12 by 12 radio button: o the outer ring, i the inner ring, w the inside.
// The rings are shadowed above the diagonal and lit below it.
constexpr const char* kRadio[] = {
    "....oooo....",
    "..ooiiiioo..",
    ".oiiwwwwiio.",
    ".oiwwwwwwio.",
    "oiwwwwwwwwio",
    "oiwwwwwwwwio",
    "oiwwwwwwwwio",
    "oiwwwwwwwwio",
    ".oiwwwwwwio.",
    ".oiiwwwwiio.",
    "..ooiiiioo..",
    "....oooo....",
};
constexpr int kRadioSize = sizeof kRadio / sizeof kRadio[0];
// The dot of a checked radio button, at (4, 4).
constexpr const char* kDot[] = {".xx.", "xxxx", "xxxx", ".xx."};
constexpr int kDotAt = 4;

void FillPixels(HDC hdc, int x, int y, int width, int height, int sysColor) {
    RECT r{x, y, x + width, y + height};
    FillRect(hdc, &r, GetSysColorBrush(sysColor));
}

// The system colour of one radio pixel; -1 for none.
int RadioColor(char c, int x, int y, bool greyInside) {
    bool shadowed = x + y < kRadioSize - 1;
    switch (c) {
    case 'o': return shadowed ? COLOR_3DSHADOW : COLOR_3DHILIGHT;
    case 'i': return shadowed ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
    case 'w': return greyInside ? COLOR_BTNFACE : COLOR_WINDOW;
    default: return -1;
    }
}

// Draws a picture row by row, one fill per run of one colour.
template <typename ColorAt>
void DrawPicture(HDC hdc, int left, int top, const char* const* rows, int count, ColorAt colorAt) {
    for (int y = 0; y < count; ++y) {
        const std::string row = rows[y];
        int x = 0, width = static_cast<int>(row.size());
        while (x < width) {
            int color = colorAt(row[x], x, y), run = 1;
            while (x + run < width && colorAt(row[x + run], x + run, y) == color) ++run;
            if (color >= 0) FillPixels(hdc, left + x, top + y, run, 1, color);
            x += run;
        }
    }
}

void DrawFocusAround(HDC hdc, const std::string& text, const RECT& label, const RECT& client) {
    RECT measured = label;
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
    int height = measured.bottom - measured.top;
    int top = label.top + (label.bottom - label.top - height) / 2;
    RECT around{label.left - 1, top - 1, measured.right + 1, top + height + 1};
    IntersectRect(&around, &around, &client);
    DrawFocusRect(hdc, &around);
}

void PaintPush(const Button& b, HDC hdc, RECT r) {
    RECT client = r;
    bool isDefault = KindOf(b.hwnd) == Kind::DefaultPush;
    // Frame: a dark line round the default button; pushed, that one turns
    // flat, the others sink.
    if (isDefault) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if (b.pushed && isDefault) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&r, -1, -1);
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        InflateRect(&r, -1, -1);
    } else {
        DrawEdge(hdc, &r, b.pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE | BF_ADJUST);
    }
    // Label: push buttons keep the system colours whatever the parent says.
    if (b.pushed) OffsetRect(&r, 1, 1);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    SetBkMode(hdc, TRANSPARENT);
    controls::DrawLabel(hdc, controls::TextOf(b.hwnd), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                        controls::InkOf(b.hwnd));
    if (b.focused) {
        int inset = isDefault ? 4 : 3;
        InflateRect(&client, -inset, -inset);
        DrawFocusRect(hdc, &client);
    }
}

// The label right of a check box or radio button, with its focus rectangle.
void PaintSideLabel(const Button& b, HDC hdc, const RECT& client) {
    std::string text = controls::TextOf(b.hwnd);
    RECT label{kBoxSize + kLabelGap, client.top, client.right, client.bottom};
    controls::DrawLabel(hdc, text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, controls::InkOf(b.hwnd));
    if (b.focused && !text.empty()) DrawFocusAround(hdc, text, label, client);
}

void PaintCheckBox(const Button& b, HDC hdc, const RECT& client, HBRUSH ground) {
    if (ground) FillRect(hdc, &client, ground);
    bool disabled = controls::InkOf(b.hwnd) == controls::Ink::Disabled;
    int top = (client.bottom - client.top - kBoxSize) / 2;
    RECT box{0, top, kBoxSize, top + kBoxSize};
    DrawEdge(hdc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(hdc, &box, GetSysColorBrush(b.pushed || disabled ? COLOR_BTNFACE : COLOR_WINDOW));
    if (b.check == BST_CHECKED) {
        int column = 0;
        for (int tickTop : kTickTops)
            FillPixels(hdc, box.left + 1 + column++, box.top + tickTop, 1, 3, disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    }
    PaintSideLabel(b, hdc, client);
}

void PaintRadio(const Button& b, HDC hdc, const RECT& client, HBRUSH ground) {
    if (ground) FillRect(hdc, &client, ground);
    bool disabled = controls::InkOf(b.hwnd) == controls::Ink::Disabled;
    int top = (client.bottom - client.top - kRadioSize) / 2;
    bool grey = b.pushed || disabled;
    DrawPicture(hdc, 0, top, kRadio, kRadioSize, [&](char c, int x, int y) { return RadioColor(c, x, y, grey); });
    if (b.check == BST_CHECKED) {
        int ink = disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
        DrawPicture(hdc, kDotAt, top + kDotAt, kDot, 4, [&](char c, int, int) { return c == 'x' ? ink : -1; });
    }
    PaintSideLabel(b, hdc, client);
}

void PaintGroupBox(const Button& b, HDC hdc, const RECT& client, HBRUSH ground) {
    if (ground) FillRect(hdc, &client, ground);
    TEXTMETRICA tm;
    GetTextMetricsA(hdc, &tm);
    RECT frame = client;
    frame.top += tm.tmHeight / 2;
    DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
    std::string text = controls::TextOf(b.hwnd);
    if (text.empty()) return;
    // The title interrupts the top line.
    RECT title{kGroupIndent, client.top, client.right - kGroupIndent, client.top + tm.tmHeight};
    RECT measured = title;
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
    RECT gap{title.left - 2, title.top, std::min(measured.right, title.right) + 2, title.bottom};
    FillRect(hdc, &gap, ground ? ground : GetSysColorBrush(COLOR_BTNFACE));
    controls::DrawLabel(hdc, text, title, DT_LEFT | DT_SINGLELINE, controls::InkOf(b.hwnd));
}

}  // namespace

void Paint(const Button& b, HDC hdc) {
    RECT client;
    GetClientRect(b.hwnd, &client);
    HGDIOBJ oldFont = b.font ? SelectObject(hdc, b.font) : nullptr;
    HBRUSH ground = controls::AskColours(b.hwnd, hdc, WM_CTLCOLORBTN);
    switch (KindOf(b.hwnd)) {
    case Kind::Push:
    case Kind::DefaultPush: PaintPush(b, hdc, client); break;
    case Kind::CheckBox: PaintCheckBox(b, hdc, client, ground); break;
    case Kind::Radio: PaintRadio(b, hdc, client, ground); break;
    case Kind::GroupBox: PaintGroupBox(b, hdc, client, ground); break;
    }
    if (oldFont) SelectObject(hdc, oldFont);
}

}  // namespace button
