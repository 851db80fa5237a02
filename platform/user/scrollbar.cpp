// A child window's own scroll bars (WS_VSCROLL, WS_HSCROLL). Their state lives
// in the Window (vScroll, hScroll); WM_NCPAINT draws them; a press on one is
// tracked in a modal loop that sends WM_VSCROLL or WM_HSCROLL. The bar never
// moves its thumb by itself: the window answers by setting the position, and
// only a dragged thumb follows the pointer (trackPos) until it is let go.
// Start at TrackScrollBar; Layout is the geometry every part shares.
#include <platform/gdi.h>
#include <platform/user.h>

#include <algorithm>
#include <cstddef>

#include "user/wm.h"

namespace wm {
namespace {

constexpr int kMinThumb = 8;
constexpr UINT kFirstRepeatMs = 350;
constexpr UINT kRepeatMs = 50;
// The auto-repeat timer on the tracked window; the tracking loop takes its
// WM_TIMER, so the window never sees it.
constexpr UINT_PTR kRepeatTimer = 0x5C7011BA;

enum class Part { None, LineBack, PageBack, Thumb, PageForward, LineForward };

ScrollBar* BarOf(Window* w, int bar) {
    switch (bar) {
    case SB_VERT: return &w->vScroll;
    case SB_HORZ: return &w->hScroll;
    default: return nullptr;
    }
}

DWORD StyleOf(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// The last position the thumb can reach: a full page before the end.
long long MaxPos(const ScrollBar& s) { return static_cast<long long>(s.max) - std::max<long long>(s.page, 1) + 1; }
bool Scrollable(const ScrollBar& s) { return MaxPos(s) > s.min; }
int ClampPos(const ScrollBar& s, int pos) {
    return static_cast<int>(std::clamp<long long>(pos, s.min, std::max<long long>(s.min, MaxPos(s))));
}

void Normalize(ScrollBar& s) {
    long long range = static_cast<long long>(s.max) - s.min + 1;
    if (s.page > range) s.page = static_cast<UINT>(range);
    s.pos = ClampPos(s, s.pos);
    s.trackPos = s.tracking ? ClampPos(s, s.trackPos) : s.pos;
}

// ---------------------------------------------------------------- geometry

// A bar's parts along its length, in window coordinates.
struct Layout {
    RECT bar{0, 0, 0, 0};
    bool vertical = true;
    bool enabled = false;     // there is something to scroll
    int lineBackEnd = 0;      // the back arrow ends here
    int lineForwardStart = 0; // the forward arrow starts here
    int thumbStart = 0;       // thumbStart == thumbEnd: no thumb
    int thumbEnd = 0;
};

int Along(const Layout& l, POINT p) { return l.vertical ? p.y : p.x; }

Layout Compute(Window* w, int bar) {
    Layout l;
    l.bar = ScrollBarRect(w, bar);
    l.vertical = bar == SB_VERT;
    const ScrollBar& s = *BarOf(w, bar);
    int start = l.vertical ? l.bar.top : l.bar.left;
    int end = l.vertical ? l.bar.bottom : l.bar.right;
    int thick = l.vertical ? l.bar.right - l.bar.left : l.bar.bottom - l.bar.top;
    int arrow = std::min(thick, (end - start) / 2);  // a short bar squeezes its arrows
    l.lineBackEnd = start + arrow;
    l.lineForwardStart = end - arrow;
    l.thumbStart = l.thumbEnd = l.lineBackEnd;
    l.enabled = Scrollable(s);
    if (!l.enabled) return l;
    int track = l.lineForwardStart - l.lineBackEnd;
    long long range = static_cast<long long>(s.max) - s.min + 1;
    // Proportional to the page; without a page, a square.
    int thumb = s.page ? static_cast<int>((static_cast<long long>(track) * s.page + range / 2) / range) : thick;
    thumb = std::max(thumb, kMinThumb);
    if (thumb > track) return l;  // no room for one
    long long span = MaxPos(s) - s.min;
    long long shown = (s.tracking ? s.trackPos : s.pos) - static_cast<long long>(s.min);
    l.thumbStart = l.lineBackEnd + static_cast<int>(((track - thumb) * shown + span / 2) / span);
    l.thumbEnd = l.thumbStart + thumb;
    return l;
}

// The position whose thumb starts at `thumbStart` (along the bar).
int PosAt(const Layout& l, const ScrollBar& s, int thumbStart) {
    int room = (l.lineForwardStart - l.lineBackEnd) - (l.thumbEnd - l.thumbStart);
    if (room <= 0) return s.min;
    long long offset = std::clamp(thumbStart - l.lineBackEnd, 0, room);
    long long span = MaxPos(s) - s.min;
    return static_cast<int>(s.min + (offset * span + room / 2) / room);
}

Part PartAt(const Layout& l, POINT p) {
    if (!PtInRect(&l.bar, p)) return Part::None;
    int a = Along(l, p);
    if (a < l.lineBackEnd) return Part::LineBack;
    if (a >= l.lineForwardStart) return Part::LineForward;
    if (!l.enabled || l.thumbStart == l.thumbEnd) return Part::None;
    if (a < l.thumbStart) return Part::PageBack;
    if (a >= l.thumbEnd) return Part::PageForward;
    return Part::Thumb;
}

// A span along the bar as a rectangle across its whole thickness.
RECT Span(const Layout& l, int from, int to) {
    RECT r = l.bar;
    if (l.vertical) r.top = from, r.bottom = to;
    else r.left = from, r.right = to;
    return r;
}

RECT PartRect(const Layout& l, Part part) {
    int start = l.vertical ? l.bar.top : l.bar.left;
    int end = l.vertical ? l.bar.bottom : l.bar.right;
    switch (part) {
    case Part::LineBack: return Span(l, start, l.lineBackEnd);
    case Part::PageBack: return Span(l, l.lineBackEnd, l.thumbStart);
    case Part::Thumb: return Span(l, l.thumbStart, l.thumbEnd);
    case Part::PageForward: return Span(l, l.thumbEnd, l.lineForwardStart);
    case Part::LineForward: return Span(l, l.lineForwardStart, end);
    default: return RECT{0, 0, 0, 0};
    }
}

// ---------------------------------------------------------------- tracking state

// The one press being tracked; the drawing shows its part pressed.
struct Tracker {
    HWND hwnd = nullptr;
    int bar = SB_VERT;
    Part part = Part::None;
    bool over = false;      // the pointer is on the pressed part
    POINT pointer{0, 0};    // window coordinates
    int grab = 0;           // pointer minus thumb start, along the bar
    bool released = false;
};

Tracker& Track() {
    static auto* tracker = new Tracker;
    return *tracker;
}

Part PressedPart(Window* w, int bar) {
    const Tracker& t = Track();
    return t.hwnd == w->handle && t.bar == bar && t.over ? t.part : Part::None;
}

// ---------------------------------------------------------------- drawing

enum class Direction { Up, Down, Left, Right };

// A filled triangle pointing `dir`, centred in r: rows of 1, 3, 5, ... pixels.
void DrawTriangle(HDC dc, const RECT& r, Direction dir, COLORREF color, int shift) {
    int w = r.right - r.left, h = r.bottom - r.top;
    int depth = std::max(1, (std::min(w, h) - 4) / 3);
    HBRUSH brush = CreateSolidBrush(color);
    bool vertical = dir == Direction::Up || dir == Direction::Down;
    int cx = r.left + (w - 1) / 2 + shift, cy = r.top + (h - 1) / 2 + shift;
    int first = vertical ? r.top + (h - depth) / 2 + shift : r.left + (w - depth) / 2 + shift;
    for (int i = 0; i < depth; ++i) {
        bool backwards = dir == Direction::Down || dir == Direction::Right;
        int line = backwards ? first + depth - 1 - i : first + i;
        RECT row = vertical ? RECT{cx - i, line, cx + i + 1, line + 1} : RECT{line, cy - i, line + 1, cy + i + 1};
        FillRect(dc, &row, brush);
    }
    DeleteObject(brush);
}

void DrawArrowButton(HDC dc, RECT r, Direction dir, bool enabled, bool pressed) {
    if (IsRectEmpty(&r)) return;
    // Pressed: flat with a shadow line, the arrow one pixel down and right.
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | (pressed ? BF_FLAT : 0));
    if (enabled) {
        DrawTriangle(dc, r, dir, GetSysColor(COLOR_BTNTEXT), pressed ? 1 : 0);
    } else {
        DrawTriangle(dc, r, dir, GetSysColor(COLOR_3DHILIGHT), 1);
        DrawTriangle(dc, r, dir, GetSysColor(COLOR_3DSHADOW), 0);
    }
}

// The desktop's scroll-bar colour, darker while held down.
void DrawPageArea(HDC dc, const RECT& r, bool pressed) {
    FillRect(dc, &r, GetSysColorBrush(pressed ? COLOR_3DSHADOW : COLOR_SCROLLBAR));
}

void DrawBar(Window* w, HDC dc, int bar) {
    Layout l = Compute(w, bar);
    if (IsRectEmpty(&l.bar)) return;
    Part pressed = PressedPart(w, bar);
    DrawArrowButton(dc, PartRect(l, Part::LineBack), l.vertical ? Direction::Up : Direction::Left, l.enabled,
                    pressed == Part::LineBack);
    DrawArrowButton(dc, PartRect(l, Part::LineForward), l.vertical ? Direction::Down : Direction::Right, l.enabled,
                    pressed == Part::LineForward);
    if (l.thumbStart == l.thumbEnd) {
        DrawPageArea(dc, Span(l, l.lineBackEnd, l.lineForwardStart), false);
        return;
    }
    DrawPageArea(dc, PartRect(l, Part::PageBack), pressed == Part::PageBack);
    DrawPageArea(dc, PartRect(l, Part::PageForward), pressed == Part::PageForward);
    RECT thumb = PartRect(l, Part::Thumb);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

void Redraw(Window* w, int bar) {
    RECT r = ScrollBarRect(w, bar);
    if (IsRectEmpty(&r)) return;
    HDC dc = GetWindowDC(w->handle);
    DrawBar(w, dc, bar);
    ReleaseDC(w->handle, dc);
}

// Shows or hides a bar; the client area changes with it as after a resize.
void ShowBar(Window* w, int bar, bool show) {
    DWORD flag = StyleOf(bar);
    if (((w->style & flag) != 0) == show) return;
    if (show) w->style |= flag;
    else w->style &= ~flag;
    HWND hwnd = w->handle;
    RECT oldClient = w->client;
    RecalcClient(w);
    if (!(w = Find(hwnd))) return;
    if (w->parent) InvalidateArea(w->parent, w->rect);
    if (EqualRect(&oldClient, &w->client)) return;
    WINDOWPOS pos{hwnd, nullptr, w->rect.left, w->rect.top, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top,
                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED};
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

// ---------------------------------------------------------------- tracking

void Send(HWND hwnd, int bar, int code, int pos) {
    SendMessageA(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
}

int CodeOf(Part part) {
    switch (part) {
    case Part::LineBack: return SB_LINEUP;
    case Part::LineForward: return SB_LINEDOWN;
    case Part::PageBack: return SB_PAGEUP;
    default: return SB_PAGEDOWN;
    }
}

POINT ToWindow(Window* w, POINT screen) {
    RECT r;
    GetWindowRect(w->handle, &r);
    return POINT{screen.x - r.left, screen.y - r.top};
}

// A pointer message's point on the screen: client messages carry client
// coordinates of the window they were routed to, the others screen ones.
POINT ScreenPointOf(const MSG& m) {
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    bool client = m.message >= WM_MOUSEFIRST && m.message <= WM_MBUTTONDBLCLK;
    if (client) ClientToScreen(m.hwnd, &p);
    return p;
}

bool IsPointerMessage(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

// The pressed arrow or page area looks pressed only while the pointer is on it.
void UpdateOver(Window* w, const Layout& l) {
    Tracker& t = Track();
    bool over = PartAt(l, t.pointer) == t.part;
    if (over == t.over) return;
    t.over = over;
    Redraw(w, t.bar);
}

void DragThumb(Window* w, const Layout& l) {
    Tracker& t = Track();
    ScrollBar& s = *BarOf(w, t.bar);
    int pos = PosAt(l, s, Along(l, t.pointer) - t.grab);
    if (pos == s.trackPos) return;
    s.trackPos = pos;
    Redraw(w, t.bar);
    Send(w->handle, t.bar, SB_THUMBTRACK, pos);
}

void OnPointerMove(Window* w, POINT p) {
    Tracker& t = Track();
    t.pointer = p;
    Layout l = Compute(w, t.bar);
    if (t.part == Part::Thumb) DragThumb(w, l);
    else UpdateOver(w, l);
}

// An arrow repeats while the pointer stays on it, a page area while the
// pointer stays on that side of the thumb.
void OnRepeat(Window* w) {
    Tracker& t = Track();
    SetTimer(w->handle, kRepeatTimer, kRepeatMs, nullptr);
    UpdateOver(w, Compute(w, t.bar));
    if (t.over) Send(w->handle, t.bar, CodeOf(t.part), 0);
}

// Everything the pointer does while tracking comes here instead of to the window.
bool TakeTrackingMessage(const MSG& m) {
    Tracker& t = Track();
    Window* w = Find(t.hwnd);
    if (m.message == WM_TIMER && m.hwnd == t.hwnd && m.wParam == kRepeatTimer) {
        if (w && t.part != Part::Thumb) OnRepeat(w);
        return true;
    }
    if (!IsPointerMessage(m.message)) return false;
    if (!w) return true;
    POINT p = ToWindow(w, ScreenPointOf(m));
    switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: OnPointerMove(w, p); break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        OnPointerMove(w, p);
        Track().released = true;
        break;
    default: break;  // other buttons and the wheel do nothing meanwhile
    }
    return true;
}

bool TrackingEnds() {
    const Tracker& t = Track();
    Window* w = Find(t.hwnd);
    return t.released || !w || GetCapture() != t.hwnd || !(w->style & StyleOf(t.bar));
}

void FinishTracking(HWND hwnd, int bar) {
    Tracker t = Track();
    if (Find(hwnd)) KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd) ReleaseCapture();
    Window* w = Find(hwnd);
    if (w && t.part == Part::Thumb && t.released) Send(hwnd, bar, SB_THUMBPOSITION, BarOf(w, bar)->trackPos);
    Track() = Tracker{};
    if (!(w = Find(hwnd))) return;
    ScrollBar& s = *BarOf(w, bar);
    s.tracking = false;
    s.trackPos = s.pos;
    Send(hwnd, bar, SB_ENDSCROLL, 0);
    if ((w = Find(hwnd))) Redraw(w, bar);
}

}  // namespace

RECT ScrollBarRect(Window* w, int bar) {
    if (w->IsTopLevel() || !(w->style & StyleOf(bar))) return RECT{0, 0, 0, 0};
    const RECT& c = w->client;
    RECT r = bar == SB_VERT ? RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom}
                            : RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    RECT window{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    IntersectRect(&r, &r, &window);
    return r;
}

void PaintScrollBars(Window* w, HDC dc) {
    DrawBar(w, dc, SB_VERT);
    DrawBar(w, dc, SB_HORZ);
}

void TrackScrollBar(Window* w, int hit, POINT screen) {
    if (Track().hwnd) return;  // one press at a time
    int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    HWND hwnd = w->handle;
    Layout l = Compute(w, bar);
    POINT p = ToWindow(w, screen);
    Part part = PartAt(l, p);
    if (part == Part::None || !l.enabled) return;

    Track() = Tracker{hwnd, bar, part, true, p, Along(l, p) - l.thumbStart, false};
    ScrollBar& s = *BarOf(w, bar);
    if (part == Part::Thumb) {
        s.tracking = true;
        s.trackPos = s.pos;
    }
    SetCapture(hwnd);
    Redraw(w, bar);
    if (part != Part::Thumb) {
        SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
        Send(hwnd, bar, CodeOf(part), 0);
    }
    ModalLoop(TrackingEnds, TakeTrackingMessage);
    FinishTracking(hwnd, bar);
}

}  // namespace wm

using namespace wm;

namespace {

bool SizeFits(UINT cbSize) { return cbSize == sizeof(SCROLLINFO) || cbSize == offsetof(SCROLLINFO, nTrackPos); }

ScrollBar* Lookup(HWND hwnd, int bar, Window** window) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    ScrollBar* s = bar == SB_VERT ? &w->vScroll : bar == SB_HORZ ? &w->hScroll : nullptr;
    if (!s) SetLastError(ERROR_INVALID_PARAMETER);
    *window = w;
    return s;
}

bool HasBar(Window* w, int bar) { return (w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0; }

}  // namespace

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    Window* w;
    ScrollBar* s = Lookup(hwnd, bar, &w);
    if (!s) return 0;
    if (!info || !SizeFits(info->cbSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT mask = info->fMask;
    ScrollBar before = *s;
    if (mask & SIF_RANGE) {
        s->min = info->nMin;
        s->max = std::max(info->nMin, info->nMax);  // an inverted range is taken as empty
    }
    if (mask & SIF_PAGE) s->page = info->nPage;
    if (mask & SIF_POS) s->pos = info->nPos;
    Normalize(*s);
    // Controls set their bars after every change; an unchanged bar is not drawn again.
    bool same = before.touched && before.min == s->min && before.max == s->max && before.page == s->page &&
                before.pos == s->pos;
    s->touched = true;
    int pos = s->pos;
    // A bar with nothing to scroll goes away unless asked to stay, disabled.
    bool show = HasBar(w, bar);
    if (mask & (SIF_RANGE | SIF_PAGE)) {
        if (Scrollable(*s)) show = true;
        else if (!(mask & SIF_DISABLENOSCROLL)) show = false;
    }
    if (show != HasBar(w, bar)) ShowBar(w, bar, show);  // repaints the whole window
    else if (redraw && !same) Redraw(w, bar);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    Window* w;
    ScrollBar* s = Lookup(hwnd, bar, &w);
    if (!s) return FALSE;
    if (!info || !SizeFits(info->cbSize) || !(info->fMask & SIF_ALL) || (!HasBar(w, bar) && !s->touched)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UINT mask = info->fMask;
    if (mask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (mask & SIF_PAGE) info->nPage = s->page;
    if (mask & SIF_POS) info->nPos = s->pos;
    if ((mask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO)) info->nTrackPos = s->trackPos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    Window* w;
    ScrollBar* s = Lookup(hwnd, bar, &w);
    if (!s) return 0;
    int old = s->pos;
    s->pos = ClampPos(*s, pos);
    if (!s->tracking) s->trackPos = s->pos;
    s->touched = true;
    if (redraw) Redraw(w, bar);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    Window* w;
    ScrollBar* s = Lookup(hwnd, bar, &w);
    return s ? s->pos : 0;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (bar != SB_VERT && bar != SB_HORZ && bar != SB_BOTH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bar == SB_VERT || bar == SB_BOTH) ShowBar(w, SB_VERT, show != FALSE);
    if ((bar == SB_HORZ || bar == SB_BOTH) && (w = Find(hwnd))) ShowBar(w, SB_HORZ, show != FALSE);
    return TRUE;
}
