// MessageBoxA: a modal box of our own, made of STATIC and BUTTON controls. It
// is laid out first (the text wrapped to at most two thirds of the screen, the
// icon of its kind left of it, the buttons of its type in a centred row
// below), made hidden and centred over its owner, then shown with its default
// button focused and run in the one modal loop, where IsDialogMessageA gives
// it Tab, the arrows, Enter, Escape and the mnemonics. The owner is disabled
// meanwhile. Start at MessageBoxA at the bottom; the buttons of each type are
// the table kButtonSets.
#include "user/msgbox.h"

#include <platform/accessibility.h>
#include <platform/gdi.h>
#include <platform/kernel.h>
#include <platform/user.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/host.h"
#include "user/wm.h"

namespace wm {
namespace {

// ---------------------------------------------------------------- the kinds of box

constexpr int kMaxButtons = 3;

struct ButtonRow {
    int id;  // the control's id and the answer it gives; 0 for an unused slot
    const char* text;
};

struct ButtonSet {
    UINT type;
    ButtonRow buttons[kMaxButtons];
    int escape;  // what Escape and the close box answer; 0: they do nothing
};

// type             buttons, left to right                                   Escape, close
constexpr ButtonSet kButtonSets[] = {
    {MB_OK,          {{IDOK, "OK"}},                                         IDOK},
    {MB_OKCANCEL,    {{IDOK, "OK"}, {IDCANCEL, "Cancel"}},                   IDCANCEL},
    {MB_YESNOCANCEL, {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}, IDCANCEL},
    {MB_YESNO,       {{IDYES, "&Yes"}, {IDNO, "&No"}},                       0},
    {MB_RETRYCANCEL, {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}},            IDCANCEL},
};

constexpr int CountOf(const ButtonSet& set) {
    int n = 0;
    while (n < kMaxButtons && set.buttons[n].id) ++n;
    return n;
}

// Escape answers as one of the box's own buttons, or not at all.
constexpr bool EscapesAreButtons() {
    for (const ButtonSet& set : kButtonSets) {
        bool found = set.escape == 0;
        for (const ButtonRow& b : set.buttons) found = found || (b.id != 0 && b.id == set.escape);
        if (!found || CountOf(set) == 0) return false;
    }
    return true;
}
static_assert(EscapesAreButtons());

const ButtonSet* FindButtonSet(UINT type) {
    for (const ButtonSet& set : kButtonSets)
        if (set.type == type) return &set;
    return nullptr;
}

// The system icon of an icon flag: true with null for none, false for a flag
// that is no icon.
bool FindIcon(UINT flag, LPCSTR* icon) {
    struct IconRow {
        UINT flag;
        LPCSTR icon;
    };
    // icon flag            system icon
    static const IconRow kIcons[] = {
        {0,                  nullptr},
        {MB_ICONERROR,       IDI_ERROR},
        {MB_ICONQUESTION,    IDI_QUESTION},
        {MB_ICONWARNING,     IDI_WARNING},
        {MB_ICONINFORMATION, IDI_INFORMATION},
    };
    for (const IconRow& row : kIcons) {
        if (row.flag != flag) continue;
        *icon = row.icon;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- layout

// The classic sizes, for a font 13 pixels high; the box grows with its font.
constexpr int kClassicFontHeight = 13;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMargin = 7;  // between buttons; twice that round the contents and between its parts

constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;

// How the text static draws its text, so the measure fits it exactly.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;

struct Layout {
    RECT icon{0, 0, 0, 0};  // empty without an icon
    RECT text{0, 0, 0, 0};
    RECT buttons[kMaxButtons]{};
    SIZE client{0, 0};
};

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The text's size in the dialog font: its own lines as they are, wrapped
// where one is wider than maxWidth.
SIZE MeasureText(HDC dc, const std::string& text, int maxWidth) {
    int length = static_cast<int>(text.size());
    RECT natural{0, 0, maxWidth, 0};
    DrawTextA(dc, text.c_str(), length, &natural, DT_CALCRECT | (kTextFormat & ~static_cast<UINT>(DT_WORDBREAK)));
    RECT wrapped{0, 0, std::clamp<int>(natural.right, 1, maxWidth), 0};
    DrawTextA(dc, text.c_str(), length, &wrapped, DT_CALCRECT | kTextFormat);
    return SIZE{Width(wrapped), Height(wrapped)};
}

// Wide enough for the caption beside the desktop's caption buttons.
int CaptionWidth(HDC dc, const std::string& caption) {
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return Width(r) + 3 * GetSystemMetrics(SM_CYCAPTION);
}

// Icon and text side by side, the text centred on a taller icon; the buttons
// in a row under both, centred.
Layout LayOut(const std::string& text, const std::string& caption, bool withIcon, int buttonCount, const RECT& screen) {
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int fontHeight = tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) : kClassicFontHeight;
    auto scale = [&](int classic) { return MulDiv(classic, fontHeight, kClassicFontHeight); };
    int gap = scale(kMargin), edge = 2 * gap;
    int buttonW = scale(kButtonWidth), buttonH = scale(kButtonHeight);
    int iconSize = withIcon ? GetSystemMetrics(SM_CXICON) : 0;
    int textLeft = edge + (withIcon ? iconSize + edge : 0);

    int maxText = std::max(buttonW, Width(screen) * 2 / 3 - textLeft - edge);
    SIZE textSize = MeasureText(dc, text, maxText);
    int captionW = std::min<int>(CaptionWidth(dc, caption), Width(screen) * 2 / 3);
    SelectObject(dc, oldFont);
    DeleteDC(dc);

    Layout l;
    int contentH = std::max<int>(iconSize, textSize.cy);
    if (withIcon) l.icon = RECT{edge, edge, edge + iconSize, edge + iconSize};
    int textTop = edge + (contentH - textSize.cy) / 2;
    l.text = RECT{textLeft, textTop, textLeft + textSize.cx, textTop + textSize.cy};

    int rowW = buttonCount * buttonW + (buttonCount - 1) * gap;
    l.client.cx = std::max({static_cast<int>(l.text.right + edge), rowW + 2 * edge, captionW});
    int rowTop = edge + contentH + edge;
    l.client.cy = rowTop + buttonH + edge;
    int x = (l.client.cx - rowW) / 2;
    for (int i = 0; i < buttonCount; ++i, x += buttonW + gap) l.buttons[i] = RECT{x, rowTop, x + buttonW, rowTop + buttonH};
    return l;
}

// What the box is centred over: its owner, else the screen.
RECT AreaUnder(HWND owner) {
    RECT over = host::PrimaryScreen().work;
    if (owner) GetWindowRect(owner, &over);
    return over;
}

// The frame rectangle centred over an area, moved onto the screen where it
// would stand past an edge.
RECT Place(const RECT& over, const RECT& screen, SIZE client, DWORD style) {
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    int w = Width(frame), h = Height(frame);
    int x = (over.left + over.right - w) / 2, y = (over.top + over.bottom - h) / 2;
    x = std::clamp<int>(x, screen.left, std::max<int>(screen.left, screen.right - w));
    y = std::clamp<int>(y, screen.top, std::max<int>(screen.top, screen.bottom - h));
    return RECT{x, y, x + w, y + h};
}

// ---------------------------------------------------------------- the box window

constexpr const char* kBoxClass = "MessageBox";
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

struct Box {
    const ButtonSet* set = nullptr;
    int answer = 0;
};

Box* BoxOf(HWND hwnd) { return reinterpret_cast<Box*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

LRESULT OnNcCreate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    return DefWindowProcA(hwnd, WM_NCCREATE, wParam, lParam);
}

// A button of the box answers as itself; IDCANCEL without a Cancel button is
// Escape from the dialog manager.
LRESULT OnCommand(Box& box, WPARAM wParam) {
    if (HIWORD(wParam) != BN_CLICKED) return 0;
    int id = LOWORD(wParam);
    for (const ButtonRow& b : box.set->buttons)
        if (b.id != 0 && b.id == id) {
            box.answer = id;
            return 0;
        }
    if (id == IDCANCEL) box.answer = box.set->escape;
    return 0;
}

// The close box (and Alt+F4) is Escape; the box never destroys itself.
LRESULT OnClose(Box& box) {
    box.answer = box.set->escape;
    return 0;
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) return OnNcCreate(hwnd, wParam, lParam);
    Box* box = BoxOf(hwnd);
    if (!box) return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_COMMAND: return OnCommand(*box, wParam);
    case WM_CLOSE: return OnClose(*box);
    case WM_GETACCROLE: return ACCROLE_ALERT;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

bool RegisterBoxClass() {
    WNDCLASSA existing;
    if (GetClassInfoA(nullptr, kBoxClass, &existing)) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = BoxProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kBoxClass;
    return RegisterClassA(&wc) != 0;
}

HWND AddControl(HWND box, const char* cls, const char* text, DWORD style, const RECT& r, int id) {
    HWND hwnd = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, Width(r), Height(r), box,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (hwnd) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return hwnd;
}

// The controls in dialog order: the icon, the text, the buttons (the first
// starting the group the arrows go round). Null when one could not be made.
HWND MakeControls(HWND box, const Layout& l, const std::string& text, LPCSTR icon, int defaultIndex) {
    if (icon) {
        HWND picture = AddControl(box, "STATIC", nullptr, SS_ICON, l.icon, kIconId);
        if (!picture) return nullptr;
        SendMessageA(picture, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, icon)), 0);
    }
    if (!AddControl(box, "STATIC", text.c_str(), SS_LEFT | SS_NOPREFIX, l.text, kTextId)) return nullptr;
    const ButtonSet& set = *BoxOf(box)->set;
    HWND focus = nullptr;
    for (int i = 0; i < CountOf(set); ++i) {
        DWORD style = WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND button = AddControl(box, "BUTTON", set.buttons[i].text, style, l.buttons[i], set.buttons[i].id);
        if (!button) return nullptr;
        if (i == defaultIndex) focus = button;
    }
    return focus;
}

// Until a button answers or the box is gone; a quit taken meanwhile ends it
// too (and stays for the loop outside).
void Run(Box& box, HWND hwnd) {
    ModalLoop([&] { return box.answer != 0 || !IsWindow(hwnd); },
              [&](const MSG& m) {
                  MSG copy = m;
                  return IsDialogMessageA(hwnd, &copy) != FALSE;
              });
}

// The box, hidden, over the owner's top-level window; null when it could not
// be made.
HWND MakeBox(Box& box, HWND top, const std::string& body, const std::string& title, LPCSTR icon, int defaultIndex,
             HWND* defaultButton) {
    RECT over = AreaUnder(top), screen = host::NearestScreenRect(over, true);
    Layout layout = LayOut(body, title, icon != nullptr, CountOf(*box.set), screen);
    RECT frame = Place(over, screen, layout.client, kBoxStyle);
    if (!RegisterBoxClass()) return nullptr;
    HWND hwnd = CreateWindowExA(0, kBoxClass, title.c_str(), kBoxStyle, frame.left, frame.top, Width(frame),
                                Height(frame), top, nullptr, nullptr, &box);
    if (!hwnd) return nullptr;
    *defaultButton = MakeControls(hwnd, layout, body, icon, defaultIndex);
    if (*defaultButton) return hwnd;
    DestroyWindow(hwnd);
    return nullptr;
}

MessageBoxStandIn& StandIn() {
    static MessageBoxStandIn standIn = nullptr;
    return standIn;
}

}  // namespace

void SetMessageBoxStandIn(MessageBoxStandIn standIn) { StandIn() = standIn; }

}  // namespace wm

using namespace wm;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // Modes and options nobody asks for are refused rather than ignored.
    const ButtonSet* set = FindButtonSet(type & MB_TYPEMASK);
    LPCSTR icon = nullptr;
    if (!set || !FindIcon(type & MB_ICONMASK, &icon) || (type & ~(MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (StandIn())
        if (std::optional<int> answer = StandIn()(owner, text, caption, type)) return *answer;

    std::string body = text ? text : "", title = caption ? caption : "Error";
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    int defaultIndex = static_cast<int>((type & MB_DEFMASK) >> 8);
    if (defaultIndex >= CountOf(*set)) defaultIndex = 0;
    Box box;
    box.set = set;
    HWND defaultButton = nullptr;
    HWND hwnd = MakeBox(box, top, body, title, icon, defaultIndex, &defaultButton);
    if (!hwnd) return 0;

    // The focus goes back where it was; disabling the owner takes it away.
    HWND hadFocus = GetFocus(), hadActive = GetActiveWindow();
    bool disabledOwner = top && !EnableWindow(top, FALSE);
    MessageBeep(type & MB_ICONMASK);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetFocus(defaultButton);
    Run(box, hwnd);
    // A box that ends without a choice (a quit, its owner destroyed) answers
    // as Escape would, so "Save changes?" is never taken for a No.
    int answer = box.answer ? box.answer : set->escape;

    // The owner first, so the activation can go back to it.
    if (disabledOwner && IsWindow(top)) EnableWindow(top, TRUE);
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    if (IsWindow(hadFocus)) SetFocus(hadFocus);
    else if (IsWindow(hadActive)) SetActiveWindow(hadActive);
    return answer;
}
