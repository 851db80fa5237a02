// Popup menu windows: layout, placement and the classic look (see
// menupopup.h). A popup is a top-level wm window of a private class, WS_POPUP
// without a caption and WS_EX_NOACTIVATE, so the host makes it a frameless
// window that never takes the focus; it paints from the PopupView it borrows.
#include "user/menupopup.h"

#include <platform/gdi.h>

#include <algorithm>
#include <string>

#include "host/host.h"
#include "user/menu.h"
#include "user/wm.h"

namespace wm {
namespace {

// Turns a menu's items into a column of rectangles, shows them in a window and repaints single
// items as the mark moves. OpenPopupView runs Layout, then Place, then creates the window and
// links the PopupView to it through GWLP_USERDATA, where painting finds it. Painting, hit testing
// and PopupItemOnScreen all read the rectangles Layout stored, so an item's index there must equal
// its position in the menu. ClosePopupView cuts the link before it destroys the window and frees
// the view.
constexpr char kClassName[] = "platform.MenuPopup";
constexpr int kFrame = 3;            // the raised edge and one pixel of menu colour
constexpr int kCheckColumn = 17;     // room for the tick, left of the text
constexpr int kRightMargin = 17;
constexpr int kAccelGap = 12;        // between the text and its shortcut
constexpr int kSeparatorHeight = 9;
constexpr int kTickSize = 7;

// The tick of a checked item, one row a line.
constexpr const char* kTick[kTickSize] = {
    "......x",
    ".....xx",
    "x...xxx",
    "xx.xxx.",
    "xxxxx..",
    ".xxx...",
    "..x....",
};

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

bool IsSeparator(const MenuItem& item) { return (item.flags & MF_SEPARATOR) != 0; }

int TextWidth(HDC dc, const std::string& text, UINT format) {
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_SINGLELINE | DT_CALCRECT);
    return r.right - r.left;
}

void Layout(PopupView& view, const Menu& menu) {
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The floor of 16 also covers metrics that could not be read, since tm starts zeroed; a font
    // 13 high gives 17.
    int itemHeight = std::max<int>(16, tm.tmHeight + 4);
    int labels = 0, shortcuts = 0;
    for (const MenuItem& item : menu.items) {
        if (IsSeparator(item)) continue;
        ItemText text = SplitItemText(item.text);
        // The formats match those PaintItem draws with: a label's & marks its mnemonic and takes
        // no width, while a shortcut's & is an ordinary character.
        labels = std::max(labels, TextWidth(dc, text.label, 0));
        shortcuts = std::max(shortcuts, TextWidth(dc, text.shortcut, DT_NOPREFIX));
    }
    SelectObject(dc, oldFont);
    DeleteDC(dc);

    // With labels 60 wide and shortcuts 40, this is 6 + 17 + 60 + 12 + 40 + 17 = 152; with no
    // shortcuts the gap goes too, leaving 100.
    int width = 2 * kFrame + kCheckColumn + labels + (shortcuts ? kAccelGap + shortcuts : 0) + kRightMargin;
    int y = kFrame;
    view.items.clear();
    // Separators get a rectangle as well, which keeps the indexes in step with the menu's
    // positions.
    for (const MenuItem& item : menu.items) {
        int height = IsSeparator(item) ? kSeparatorHeight : itemHeight;
        view.items.push_back(RECT{kFrame, y, width - kFrame, y + height});
        y += height;
    }
    view.size = SIZE{width, y + kFrame};
}

// The top-left corner on the screen: aligned at the point, then kept on the
// screen, above `avoid` when there is no room below.
POINT Place(const Placement& where, SIZE size) {
    int x = where.at.x, y = where.at.y;
    // Left and top alignment are zero flags, so they have no branch: the point is then already the
    // corner.
    if (where.align & TPM_CENTERALIGN) x -= size.cx / 2;
    else if (where.align & TPM_RIGHTALIGN) x -= size.cx;
    if (where.align & TPM_VCENTERALIGN) y -= size.cy / 2;
    else if (where.align & TPM_BOTTOMALIGN) y -= size.cy;
    RECT screen = host::NearestScreenRect(RECT{x, y, x + size.cx, y + size.cy}, true);
    // With the screen ending at 600, a popup 150 high at y 500 would reach 650; if avoid.top is
    // 480 it moves to 330, ending where the title begins.
    if (y + size.cy > screen.bottom) y = where.avoid.top - size.cy;
    // The left and top limits are applied last, so a popup larger than the screen keeps its first
    // items in view and runs off the far side.
    x = std::max<int>(screen.left, std::min<int>(x, screen.right - size.cx));
    y = std::max<int>(screen.top, std::min<int>(y, screen.bottom - size.cy));
    return POINT{x, y};
}

// ---------------------------------------------------------------- painting

// How an item's text and tick are drawn: in one system colour, or embossed
// (a highlight copy one pixel down and right under a shadow one) when greyed.
struct Ink {
    int color;
    bool embossed;
};

// Calls draw with a pixel offset and a system colour. The highlight pass must come first, so that
// the shadow pass covers it where they overlap; ink.color is not used when embossed.
template <typename Draw>
void WithInk(Ink ink, Draw draw) {
    if (ink.embossed) {
        draw(1, COLOR_3DHILIGHT);
        draw(0, COLOR_3DSHADOW);
    } else {
        draw(0, ink.color);
    }
}

void DrawTick(HDC dc, int left, int top, Ink ink) {
    WithInk(ink, [&](int offset, int color) {
        HBRUSH brush = GetSysColorBrush(color);
        for (int y = 0; y < kTickSize; ++y)
            for (int x = 0; x < kTickSize; ++x) {
                if (kTick[y][x] != 'x') continue;
                RECT dot{left + x + offset, top + y + offset, left + x + offset + 1, top + y + offset + 1};
                FillRect(dc, &dot, brush);
            }
    });
}

void PaintItem(HDC dc, const MenuItem& item, RECT r, bool hot) {
    if (IsSeparator(item)) {
        // A two-pixel strip round the middle: a separator from 20 to 29 gets its line from 23 to
        // 25.
        RECT line{r.left, (r.top + r.bottom) / 2 - 1, r.right, (r.top + r.bottom) / 2 + 1};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    bool greyed = (item.flags & MF_GRAYED) != 0;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // A greyed item is embossed only while unmarked; on the highlight bar it is flat grey.
    Ink ink{hot ? (greyed ? COLOR_GRAYTEXT : COLOR_HIGHLIGHTTEXT) : COLOR_MENUTEXT, greyed && !hot};
    // The tick is centred in its column, (17 - 7) / 2 = 5 pixels in from the item's left edge.
    if (item.flags & MF_CHECKED)
        DrawTick(dc, r.left + (kCheckColumn - kTickSize) / 2, r.top + (r.bottom - r.top - kTickSize) / 2, ink);
    // The label from the left, its mnemonic underlined; the shortcut
    // right-aligned in the column all the items' shortcuts share, as it is.
    ItemText parts = SplitItemText(item.text);
    WithInk(ink, [&](int offset, int color) {
        RECT text{r.left + kCheckColumn + offset, r.top + offset, r.right - kRightMargin + offset, r.bottom + offset};
        SetTextColor(dc, GetSysColor(color));
        DrawTextA(dc, parts.label.c_str(), static_cast<int>(parts.label.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (!parts.shortcut.empty())
            DrawTextA(dc, parts.shortcut.c_str(), static_cast<int>(parts.shortcut.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    });
}

void Paint(const PopupView& view, HDC dc) {
    RECT all{0, 0, view.size.cx, view.size.cy};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    DrawEdge(dc, &all, EDGE_RAISED, BF_RECT);
    Menu* menu = FindMenu(view.menu);
    if (!menu) return;
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    // An opaque background would paint over the highlight bar, and the shadow pass would wipe out
    // the embossed copy beneath it.
    int oldMode = SetBkMode(dc, TRANSPARENT);
    std::size_t count = std::min(menu->items.size(), view.items.size());  // the menu may change while open
    for (std::size_t i = 0; i < count; ++i)
        PaintItem(dc, menu->items[i], view.items[i], static_cast<int>(i) == view.hot);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

// Null until OpenPopupView sets the link and again once ClosePopupView clears it, so callers must
// check.
PopupView* ViewOf(HWND hwnd) { return reinterpret_cast<PopupView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

LRESULT OnPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even without a view; otherwise the window would stay invalid and
    // WM_PAINT would keep coming.
    HDC dc = BeginPaint(hwnd, &ps);
    if (const PopupView* view = ViewOf(hwnd)) Paint(*view, dc);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: return OnPaint(hwnd);
    case WM_ERASEBKGND: return 1;  // painting covers everything
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void RegisterPopupClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = PopupProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    // Set only on success, so a failed registration is tried again at the next open.
    registered = RegisterClassA(&wc) != 0;
}

void InvalidateItem(PopupView& view, int item) {
    // Lets SetHotItem pass -1, or a mark with no rectangle, unchecked.
    if (item < 0 || static_cast<std::size_t>(item) >= view.items.size()) return;
    InvalidateRect(view.hwnd, &view.items[static_cast<std::size_t>(item)], FALSE);
}

}  // namespace

std::unique_ptr<PopupView> OpenPopupView(HMENU menu, HWND owner, const Placement& where) {
    Menu* m = FindMenu(menu);
    if (!m || !IsWindow(owner)) return nullptr;
    RegisterPopupClass();
    auto view = std::make_unique<PopupView>();
    view->menu = menu;
    Layout(*view, *m);
    POINT at = Place(where, view->size);
    // Created without WS_VISIBLE, so it is not shown before the view is linked to it.
    view->hwnd = CreateWindowExA(WS_EX_NOACTIVATE, kClassName, "", WS_POPUP, at.x, at.y,
                                 view->size.cx, view->size.cy, owner, nullptr, nullptr, nullptr);
    if (!view->hwnd) return nullptr;
    // The window keeps a bare pointer; returning the unique_ptr moves ownership but not the
    // object, so the pointer stays good until ClosePopupView.
    SetWindowLongPtrA(view->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view.get()));
    // Showing it must not activate it: menu mode ends as soon as the active window changes (Ends
    // in menuloop.cpp).
    SetWindowPos(view->hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return view;
}

void ClosePopupView(std::unique_ptr<PopupView>& view) {
    if (!view) return;
    // The window may already have gone, for instance along with its owner; the view still has to
    // be freed.
    if (IsWindow(view->hwnd)) {
        // Cleared first, so that no message sent during destruction reaches the view.
        SetWindowLongPtrA(view->hwnd, GWLP_USERDATA, 0);
        DestroyWindow(view->hwnd);
    }
    view.reset();
}

void SetHotItem(PopupView& view, int item) {
    // Pointer moves within one item arrive here repeatedly and cost no repaint.
    if (item == view.hot) return;
    InvalidateItem(view, view.hot);
    view.hot = item;
    InvalidateItem(view, item);
}

// The frame counts as inside although PopupItemAt finds no item there, so a press on it does not
// dismiss the menu.
bool PopupContains(const PopupView& view, POINT screen) {
    RECT r;
    return GetWindowRect(view.hwnd, &r) && PtInRect(&r, screen);
}

int PopupItemAt(const PopupView& view, POINT screen) {
    RECT r;
    if (!GetWindowRect(view.hwnd, &r)) return -1;
    // The window has no caption or border, so its corner is also the client origin: with the
    // window at 100,50 the point 110,60 becomes 10,10, inside a first item that starts at 3,3.
    POINT p{screen.x - r.left, screen.y - r.top};
    for (std::size_t i = 0; i < view.items.size(); ++i)
        if (PtInRect(&view.items[i], p)) return static_cast<int>(i);
    return -1;
}

RECT PopupItemOnScreen(const PopupView& view, int item) {
    RECT r{0, 0, 0, 0}, window;
    // An index with no rectangle, or a window that is gone, gives the empty rectangle.
    if (item < 0 || static_cast<std::size_t>(item) >= view.items.size() || !GetWindowRect(view.hwnd, &window)) return r;
    r = view.items[static_cast<std::size_t>(item)];
    OffsetRect(&r, window.left, window.top);
    return r;
}

bool IsPopupMenuWindow(HWND hwnd) {
    // One character more than the name and its terminator need, so a longer class name that merely
    // starts the same is not cut down to a match.
    char cls[sizeof kClassName + 1];
    return GetClassNameA(hwnd, cls, sizeof cls) && std::string(cls) == kClassName;
}

}  // namespace wm
