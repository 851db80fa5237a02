// Window geometry: rectangles, coordinates, moving, sizing, showing, placement.
// A top-level window's rectangle is its frame on the desktop: the desktop's
// margins around the host window, whose top rows hold our menu bar.
#include <platform/user.h>

#include <algorithm>

#include "gdi/gdi_internal.h"
#include "host/host.h"
#include "user/wm.h"

namespace wm {
namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

WPARAM SizeKind(Window* w) {
    if (!w->IsTopLevel()) return SIZE_RESTORED;
    switch (w->showState) {
    case ShowState::Minimized: return SIZE_MINIMIZED;
    case ShowState::Maximized: return SIZE_MAXIMIZED;
    default: return SIZE_RESTORED;
    }
}

RECT InnerRect(Window* w) {
    return RECT{w->rect.left + w->margins.left, w->rect.top + w->margins.top, w->rect.right - w->margins.right,
                w->rect.bottom - w->margins.bottom};
}

// The parts of the new client area that the old one did not cover, or all of it
// when the class asks for a full redraw in the direction that changed.
void InvalidateAfterResize(Window* w, const RECT& oldClient) {
    int oldW = Width(oldClient), oldH = Height(oldClient);
    int newW = Width(w->client), newH = Height(w->client);
    UINT cs = w->cls->style;
    if ((oldW != newW && (cs & CS_HREDRAW)) || (oldH != newH && (cs & CS_VREDRAW))) {
        Invalidate(w, nullptr, true, false);
    } else {
        if (newW > oldW) {
            RECT strip{oldW, 0, newW, newH};
            Invalidate(w, &strip, true, false);
        }
        if (newH > oldH) {
            RECT strip{0, oldH, newW, newH};
            Invalidate(w, &strip, true, false);
        }
    }
    if (oldW != newW) InvalidateNonClient(w);
}

void SendSizeAndMove(Window* w, bool sized, bool moved) {
    HWND hwnd = w->handle;
    if (sized)
        SendMessageA(hwnd, WM_SIZE, SizeKind(w),
                     w->showState == ShowState::Minimized && w->IsTopLevel()
                         ? 0
                         : MAKELPARAM(Width(w->client), Height(w->client)));
    if (moved && (w = Find(hwnd)))
        SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
}

// Changes the rectangle of a window and everything that follows from it:
// client area, surface, host window, invalidation, WM_WINDOWPOSCHANGED.
// Where the desktop places windows itself, the program's move of a
// top-level window is remembered for its placement and the window stays
// where the desktop has it: our coordinates must stay the host's.
void ApplyRect(Window* w, const RECT& asked, UINT flags, bool fromHost) {
    RECT next = asked;
    if (w->IsTopLevel() && !fromHost) {
        w->askedOrigin = POINT{asked.left, asked.top};
        if (host::DesktopPlaces(w->screen)) OffsetRect(&next, w->rect.left - asked.left, w->rect.top - asked.top);
    }
    HWND hwnd = w->handle;
    RECT old = w->rect;
    RECT oldClient = w->client;
    bool moved = next.left != old.left || next.top != old.top;
    bool sized = Width(next) != Width(old) || Height(next) != Height(old);
    w->rect = next;
    RecalcClient(w);
    if (w->IsTopLevel()) {
        if (w->showState == ShowState::Normal) w->normalRect = w->rect;
        ResizeSurface(w);
        if (!fromHost) SyncHostGeometry(w);
        if (sized && !(flags & SWP_NOREDRAW)) InvalidateAfterResize(w, oldClient);
    } else if ((moved || sized) && !(flags & SWP_NOREDRAW) && w->Visible()) {
        RECT both{std::min(old.left, next.left), std::min(old.top, next.top), std::max(old.right, next.right),
                  std::max(old.bottom, next.bottom)};
        InvalidateArea(w->parent, both);
    }
    WINDOWPOS pos{hwnd, nullptr, next.left, next.top, Width(next), Height(next),
                  flags | (moved ? 0u : static_cast<UINT>(SWP_NOMOVE)) | (sized ? 0u : static_cast<UINT>(SWP_NOSIZE))};
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void Restack(Window* w, HWND after) {
    std::vector<Window*>* siblings = w->parent ? &w->parent->children : nullptr;
    if (!siblings) {
        if (after != HWND_BOTTOM) host::Activate(w->screen);
        return;
    }
    siblings->erase(std::remove(siblings->begin(), siblings->end(), w), siblings->end());
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        siblings->insert(siblings->begin(), w);
    } else if (after == HWND_BOTTOM) {
        siblings->push_back(w);
    } else {
        auto it = std::find_if(siblings->begin(), siblings->end(), [&](Window* s) { return s->handle == after; });
        siblings->insert(it == siblings->end() ? siblings->begin() : it + 1, w);
    }
    if (w->Visible()) InvalidateArea(w->parent, w->rect);
}

void SetVisible(Window* w, bool visible) {
    HWND hwnd = w->handle;
    SendMessageA(hwnd, WM_SHOWWINDOW, visible, 0);
    if (!(w = Find(hwnd))) return;
    if (visible) w->style |= WS_VISIBLE;
    else w->style &= ~WS_VISIBLE;
    if (!w->IsTopLevel()) {
        InvalidateArea(w->parent, w->rect);
        if (!visible) {
            HWND focus = GetFocus();
            if (focus == hwnd || IsChild(hwnd, focus)) SetFocus(nullptr);
        }
        return;
    }
    if (visible) {
        InvalidateAll(w);
    } else {
        host::Show(w->screen, host::ShowMode::Hide);
        if (GetActiveWindow() == hwnd) SetActiveTopLevel(Find(w->owner), false);
    }
}

// Our rectangle follows at once, so WM_SIZE tells the new size before the
// desktop does; the host window is left at the normal rectangle, so the
// desktop's own restore brings the window back there.
void SetShowState(Window* w, ShowState state) {
    if (w->showState == state) return;
    if (w->showState == ShowState::Normal) w->normalRect = w->rect;
    if (state == ShowState::Minimized) w->restoreToMaximized = w->showState == ShowState::Maximized;
    else w->restoreToMaximized = false;
    w->showState = state;
    RECT next = w->rect;
    if (state == ShowState::Maximized) next = host::NearestScreenRect(w->normalRect, true);
    else if (state == ShowState::Normal) next = w->normalRect;
    HWND hwnd = w->handle;
    bool sized = Width(next) != Width(w->rect) || Height(next) != Height(w->rect);
    if (next.left != w->rect.left || next.top != w->rect.top || sized) ApplyRect(w, next, SWP_NOZORDER, true);
    // A change of state always tells the window, even when its size stays.
    if ((w = Find(hwnd)) && !sized) SendSizeAndMove(w, true, false);
}

// The state a restore leads to: maximised again after a minimise from there.
ShowState RestoredState(Window* w) {
    return w->showState == ShowState::Minimized && w->restoreToMaximized ? ShowState::Maximized : ShowState::Normal;
}

// With the frame known, the host window is placed by its own rectangle: the
// host's idea of the frame may lag behind a change of state.
void PlaceByKnownFrame(Window* w, const RECT& frame) {
    HWND hwnd = w->handle;
    ApplyRect(w, frame, SWP_NOZORDER | SWP_NOACTIVATE, true);
    if (!(w = Find(hwnd)) || !w->screen) return;
    w->placedInner = InnerRect(w);
    w->placedMargins = w->margins;
    host::PlaceInner(w->screen, w->placedInner);
}

// A placement's rectangle is the frame's. When the desktop has given the
// window the size asked for but a frame other than the one guessed (its first
// frame, or a restore to what was asked before it had one), it is placed again.
// The desktop may tell the size and the state in either order: both ask.
void FitPlacementToFrame(Window* w) {
    if (!w->placementToFrame || w->showState != ShowState::Normal) return;
    RECT inner = InnerRect(w);
    if (EqualRect(&w->margins, &w->placedMargins) || Width(inner) != Width(w->placedInner) ||
        Height(inner) != Height(w->placedInner))
        return;
    w->placementToFrame = false;
    const RECT& pm = w->placedMargins;
    RECT asked{w->placedInner.left - pm.left, w->placedInner.top - pm.top, w->placedInner.right + pm.right,
               w->placedInner.bottom + pm.bottom};
    w->placementAsked = asked;
    w->placementChecks = 2;
    PlaceByKnownFrame(w, asked);
}

// Right after a change of state the host may still place by the frame it
// had before; a frame that lands elsewhere with the size asked for is moved
// again, a few times at most. Another size means the person has taken over.
void CheckPlacementLanded(Window* w) {
    if (w->placementChecks <= 0 || w->showState != ShowState::Normal) return;
    const RECT& asked = w->placementAsked;
    if (EqualRect(&w->rect, &asked) || Width(w->rect) != Width(asked) || Height(w->rect) != Height(asked)) {
        w->placementChecks = 0;
        return;
    }
    --w->placementChecks;
    PlaceByKnownFrame(w, asked);
}

// In 64 bits throughout: the corners may be anything an int holds.
RECT FitToWorkArea(const RECT& r) {
    using Wide = long long;
    Wide left = r.left, top = r.top, width = Wide{r.right} - left, height = Wide{r.bottom} - top;
    LONG cx = static_cast<LONG>(left + width / 2), cy = static_cast<LONG>(top + height / 2);
    RECT work = host::NearestScreenRect(RECT{cx, cy, cx, cy}, true);
    // No screen known: the largest window there can be.
    if (work.right <= work.left || work.bottom <= work.top) work = RECT{0, 0, 32767, 32767};
    Wide workW = Wide{work.right} - work.left, workH = Wide{work.bottom} - work.top;
    width = std::clamp<Wide>(width, std::min<Wide>(GetSystemMetrics(SM_CXMIN), workW), workW);
    height = std::clamp<Wide>(height, std::min<Wide>(GetSystemMetrics(SM_CYMIN), workH), workH);
    left = std::clamp<Wide>(left, work.left, work.right - width);
    top = std::clamp<Wide>(top, work.top, work.bottom - height);
    return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
                static_cast<LONG>(top + height)};
}

}  // namespace

POINT SurfaceOrigin(Window* w) {
    if (w->IsTopLevel()) return POINT{-w->margins.left, -w->margins.top};
    POINT p = SurfaceOrigin(w->parent);
    return POINT{p.x + w->parent->client.left + w->rect.left, p.y + w->parent->client.top + w->rect.top};
}

RECT ClientOnScreen(Window* w) {
    POINT origin;
    if (w->IsTopLevel()) {
        origin = POINT{w->rect.left, w->rect.top};
    } else {
        RECT parent = ClientOnScreen(w->parent);
        origin = POINT{parent.left + w->rect.left, parent.top + w->rect.top};
    }
    return RECT{origin.x + w->client.left, origin.y + w->client.top, origin.x + w->client.right,
                origin.y + w->client.bottom};
}

bool ReallyVisible(Window* w) {
    for (; w; w = w->parent)
        if (!w->Visible() || w->destroying) return false;
    return true;
}

void RecalcClient(Window* w) {
    RECT r = w->rect;
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = r;
    SendMessageA(w->handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params.rgrc[0]));
    RECT c = params.rgrc[0];
    c.left = std::clamp(c.left, r.left, r.right);
    c.right = std::clamp(c.right, c.left, r.right);
    c.top = std::clamp(c.top, r.top, r.bottom);
    c.bottom = std::clamp(c.bottom, c.top, r.bottom);
    w->client = RECT{c.left - r.left, c.top - r.top, c.right - r.left, c.bottom - r.top};
}

void SyncHostGeometry(Window* w) {
    if (!w->IsTopLevel() || !w->screen) return;
    RECT inner = InnerRect(w);
    w->placedInner = inner;
    w->placedMargins = w->margins;
    host::Place(w->screen, POINT{w->rect.left, w->rect.top}, Width(inner), Height(inner));
}

void ApplyHostGeometry(Window* w, const RECT& inner, const RECT& margins) {
    RememberMargins(margins);
    w->margins = margins;
    RECT next{inner.left - margins.left, inner.top - margins.top, inner.right + margins.right,
              inner.bottom + margins.bottom};
    HWND hwnd = w->handle;
    if (EqualRect(&next, &w->rect)) {
        RecalcClient(w);
        ResizeSurface(w);
    } else {
        ApplyRect(w, next, SWP_NOZORDER | SWP_NOACTIVATE, true);
    }
    if (!(w = Find(hwnd)) || w->showState != ShowState::Normal) return;
    // A frame as guessed needs no second placing.
    if (EqualRect(&w->margins, &w->placedMargins)) w->placementToFrame = false;
    if (w->placementToFrame) FitPlacementToFrame(w);
    else CheckPlacementLanded(w);
}

void ApplyHostState(Window* w, int state) {
    ShowState next = state == host::Event::Minimized   ? ShowState::Minimized
                     : state == host::Event::Maximized ? ShowState::Maximized
                                                       : ShowState::Normal;
    // Until the desktop confirms a state we asked for, what it reports is the
    // echo of an older request; one that never confirms is believed again later.
    if (w->hostStateAsked) {
        if (next == w->showState) w->hostStateAsked = false;
        if (next == w->showState || GetTickCount() - w->hostStateAskedAt < 2000) return;
        w->hostStateAsked = false;
    }
    if (next == w->showState) return;
    // The desktop brings a minimised window back as it was before; one that
    // was placed minimised-to-maximised is maximised here.
    if (next == ShowState::Normal && RestoredState(w) == ShowState::Maximized) {
        ShowWindow(w->handle, SW_SHOWMAXIMIZED);
        return;
    }
    if (w->showState == ShowState::Normal) w->normalRect = w->rect;
    if (next == ShowState::Minimized) w->restoreToMaximized = w->showState == ShowState::Maximized;
    w->showState = next;
    HWND hwnd = w->handle;
    SendSizeAndMove(w, true, false);  // the host's own geometry report follows
    if ((w = Find(hwnd))) FitPlacementToFrame(w);
}

}  // namespace wm

using namespace wm;

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE) {
        pos.x = w->rect.left;
        pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = w->rect.right - w->rect.left;
        pos.cy = w->rect.bottom - w->rect.top;
    }
    SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(w = Find(hwnd))) return FALSE;
    if (!(flags & SWP_NOZORDER)) Restack(w, pos.hwndInsertAfter);
    if ((flags & SWP_HIDEWINDOW) && w->Visible()) SetVisible(w, false);
    if (!(w = Find(hwnd))) return FALSE;
    RECT next{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
    ApplyRect(w, next, flags, false);
    if (!(w = Find(hwnd))) return FALSE;
    if ((flags & SWP_SHOWWINDOW) && !w->Visible()) {
        SetVisible(w, true);
        if ((w = Find(hwnd)) && w->IsTopLevel()) {
            host::Show(w->screen, host::ShowMode::Normal);
            if (!(flags & SWP_NOACTIVATE)) SetActiveTopLevel(w, false);
        }
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    BOOL wasVisible = w->Visible();
    if (cmd == SW_HIDE) {
        if (wasVisible) SetVisible(w, false);
        return wasVisible;
    }
    if (!w->IsTopLevel()) {
        if (!wasVisible) SetVisible(w, true);
        return wasVisible;
    }
    ShowState state = w->showState;
    host::ShowMode mode = host::ShowMode::Normal;
    bool activate = true;
    switch (cmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        state = ShowState::Minimized;
        activate = cmd == SW_SHOWMINIMIZED;
        break;
    case SW_SHOWMAXIMIZED: state = ShowState::Maximized; break;
    case SW_RESTORE: state = RestoredState(w); break;
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT: state = ShowState::Normal; break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: activate = false; break;
    default: break;  // SW_SHOW keeps the state
    }
    if (!wasVisible) SetVisible(w, true);
    if (!(w = Find(hwnd))) return wasVisible;
    ShowState before = w->showState;
    SetShowState(w, state);
    if (!(w = Find(hwnd))) return wasVisible;
    switch (w->showState) {
    case ShowState::Minimized: mode = host::ShowMode::Minimized; break;
    case ShowState::Maximized: mode = host::ShowMode::Maximized; break;
    default: mode = activate ? host::ShowMode::Normal : host::ShowMode::NormalNoActivate; break;
    }
    host::Show(w->screen, mode);
    if (before != w->showState) {
        w->hostStateAsked = true;
        w->hostStateAskedAt = GetTickCount();
    }
    // Once the desktop has let go of the maximised state, the normal rectangle.
    if (before != ShowState::Normal && w->showState == ShowState::Normal) SyncHostGeometry(w);
    if (activate && w->showState != ShowState::Minimized) SetActiveTopLevel(w, false);
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && ReallyVisible(w);
}

BOOL IsIconic(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->IsTopLevel() && w->showState == ShowState::Minimized;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->IsTopLevel() && w->showState == ShowState::Maximized;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->IsTopLevel()) {
        *rect = w->rect;
    } else {
        RECT parent = ClientOnScreen(w->parent);
        *rect = w->rect;
        OffsetRect(rect, parent.left, parent.top);
    }
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* w = Find(hwnd);
    if (!w || !point) return FALSE;
    RECT c = ClientOnScreen(w);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* w = Find(hwnd);
    if (!w || !point) return FALSE;
    RECT c = ClientOnScreen(w);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (from && !ClientToScreen(from, &a)) return 0;
    if (to && !ClientToScreen(to, &b)) return 0;
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!wp || wp->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    wp->flags = 0;
    wp->ptMinPosition = POINT{-1, -1};
    wp->ptMaxPosition = POINT{-1, -1};
    if (!w->IsTopLevel()) {
        wp->showCmd = w->Visible() ? SW_SHOWNORMAL : SW_HIDE;
        wp->rcNormalPosition = w->rect;
        return TRUE;
    }
    switch (w->showState) {
    case ShowState::Minimized:
        wp->showCmd = SW_SHOWMINIMIZED;
        if (w->restoreToMaximized) wp->flags = WPF_RESTORETOMAXIMIZED;
        break;
    case ShowState::Maximized: wp->showCmd = SW_SHOWMAXIMIZED; break;
    default: wp->showCmd = SW_SHOWNORMAL; break;
    }
    wp->rcNormalPosition = w->showState == ShowState::Normal ? w->rect : w->normalRect;
    // Where the desktop put it is not told there: the place asked for stands,
    // so a placement kept across runs keeps a position that means something.
    if (host::DesktopPlaces(w->screen))
        OffsetRect(&wp->rcNormalPosition, w->askedOrigin.x - wp->rcNormalPosition.left,
                   w->askedOrigin.y - wp->rcNormalPosition.top);
    return TRUE;
}

// The normal rectangle first, then the state. A placement may come from a
// file, so a top-level window's rectangle is fitted into the work area of its
// screen: no larger than that (a stored giant would cost memory in
// proportion), no smaller than a usable frame, and wholly on it.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!wp || wp->length != sizeof(WINDOWPLACEMENT) || wp->showCmd > SW_FORCEMINIMIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT r = wp->rcNormalPosition;
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    if (w->IsTopLevel()) r = FitToWorkArea(r);
    if (w->showState == ShowState::Normal) {
        SetWindowPos(hwnd, nullptr, r.left, r.top, Width(r), Height(r), SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        w->normalRect = r;
        w->askedOrigin = POINT{r.left, r.top};
    }
    if (!(w = Find(hwnd))) return FALSE;
    w->placementToFrame = w->IsTopLevel();
    int cmd = static_cast<int>(wp->showCmd);
    bool minimize = cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE || cmd == SW_FORCEMINIMIZE;
    ShowWindow(hwnd, cmd == SW_FORCEMINIMIZE ? SW_MINIMIZE : cmd);
    // Asked for, not left from the state before.
    if ((w = Find(hwnd)) && minimize) w->restoreToMaximized = (wp->flags & WPF_RESTORETOMAXIMIZED) != 0;
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    if (IsTopLevelStyle(style)) {
        RECT m = LastKnownMargins();
        rect->left -= m.left;
        rect->top -= m.top;
        rect->right += m.right;
        rect->bottom += m.bottom;
        if (menu) rect->top -= GetSystemMetrics(SM_CYMENU);
        return TRUE;
    }
    int edge = (exStyle & WS_EX_CLIENTEDGE ? 2 : 0) + (style & WS_BORDER ? 1 : 0);
    InflateRect(rect, edge, edge);
    return TRUE;
}
