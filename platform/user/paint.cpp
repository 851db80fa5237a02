// Update regions and window DCs. A window paints only where it is visible:
// inside its parent's client area, outside the siblings above it and outside
// its own children. Painting goes into the top-level window's surface, which
// the host shows after each dispatched message and before waiting.
#include <platform/user.h>

#include "gdi/gdi_internal.h"
#include "host/host.h"
#include "user/accessible.h"
#include "user/wm.h"

namespace wm {
namespace {

RECT Offset(RECT r, POINT by) {
    OffsetRect(&r, by.x, by.y);
    return r;
}

RECT ClientSize(const Window* w) { return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}; }

// Decides whether a WM_NCPAINT would have anything to draw, so ncPaintPending is set only for such
// windows. A top-level window counts only for its menu; a child for a border, scroll bars or a
// client edge.
bool HasNonClient(const Window* w) {
    if (w->IsTopLevel()) return w->menu != nullptr;
    return (w->style & (WS_BORDER | WS_VSCROLL | WS_HSCROLL)) || (w->exStyle & WS_EX_CLIENTEDGE);
}

// Surface rectangle of a window's client area.
RECT SurfaceClient(Window* w) {
    POINT o = SurfaceOrigin(w);
    return Offset(w->client, o);
}

// Only the size comes from rect; the position comes from SurfaceOrigin, because rect is not in
// surface coordinates.
RECT SurfaceWindow(Window* w) {
    POINT o = SurfaceOrigin(w);
    return RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
}

// Depth first, a window before its children. A hidden or dying window cuts off its whole subtree.
Window* FirstToPaint(Window* w) {
    if (!w->Visible() || w->destroying) return nullptr;
    if (!w->update.IsEmpty() || w->ncPaintPending) return w;
    for (Window* c : w->children)
        if (Window* found = FirstToPaint(c)) return found;
    return nullptr;
}

void InvalidateTree(Window* w) {
    if (HasNonClient(w)) w->ncPaintPending = true;
    // The children flag stays false because the loop below descends itself, marking frames as
    // well, which Invalidate does not do.
    Invalidate(w, nullptr, true, false);
    for (Window* c : w->children)
        if (c->Visible()) InvalidateTree(c);
}

// The clip and the optional limit are both in surface coordinates, while the DC's origin is the
// area's corner. An invisible window still gets a DC, with an empty clip.
HDC MakeDC(Window* w, bool clientOnly, const gdi::Region* limit) {
    if (!w) return nullptr;
    Window* top = TopLevelOf(w);
    gdi::Region clip = VisibleRegion(w, clientOnly);
    if (limit) clip.Intersect(*limit);
    RECT area = clientOnly ? SurfaceClient(w) : SurfaceWindow(w);
    return gdi::CreateWindowDC(top->surface, POINT{area.left, area.top}, clip, w->handle);
}

}  // namespace

// The result is in surface coordinates, and is empty when the window cannot be seen or has no
// surface yet.
gdi::Region VisibleRegion(Window* w, bool clientOnly) {
    gdi::Region region;
    if (!ReallyVisible(w)) return region;
    Window* top = TopLevelOf(w);
    if (!top->surface) return region;
    region.Unite(clientOnly ? SurfaceClient(w) : SurfaceWindow(w));
    region.Intersect(RECT{0, 0, top->surface->Width(), top->surface->Height()});
    // Each ancestor can hide part of w, so every level clips to the parent's client area and
    // removes the siblings listed earlier, which lie above.
    for (Window* a = w; a->parent; a = a->parent) {
        region.Intersect(SurfaceClient(a->parent));
        for (Window* sibling : a->parent->children) {
            if (sibling == a) break;  // the rest lie below
            if (sibling->Visible() && !sibling->destroying) region.Subtract(SurfaceWindow(sibling));
        }
    }
    for (Window* c : w->children)
        if (c->Visible() && !c->destroying) region.Subtract(SurfaceWindow(c));
    return region;
}

// A null clientRect means the whole client area. The erase flag is only ever switched on here, so
// a later call without erase cannot cancel an earlier request.
void Invalidate(Window* w, const RECT* clientRect, bool erase, bool children) {
    if (!ReallyVisible(w)) return;
    RECT all = ClientSize(w);
    RECT r = all;
    if (clientRect) IntersectRect(&r, clientRect, &all);
    if (!IsRectEmpty(&r)) {
        w->update.Unite(r);
        if (erase) w->erasePending = true;
    }
    if (!children) return;
    for (Window* c : w->children) {
        if (!c->Visible()) continue;
        RECT inChild = r;
        // A child's rect is in its parent's client coordinates and its client area is relative to
        // its own corner. With rect.left 20 and client.left 2, parent x 30 becomes child x 8.
        OffsetRect(&inChild, -c->rect.left - c->client.left, -c->rect.top - c->client.top);
        Invalidate(c, &inChild, erase, true);
    }
}

void InvalidateNonClient(Window* w) {
    if (HasNonClient(w) && ReallyVisible(w)) w->ncPaintPending = true;
}

// Unlike Invalidate with children, this also marks the frames it touches and always asks for
// erasing.
void InvalidateArea(Window* parent, const RECT& area) {
    if (!ReallyVisible(parent)) return;
    Invalidate(parent, &area, true, false);
    for (Window* c : parent->children) {
        if (!c->Visible()) continue;
        RECT hit;
        // Tested against the whole window rectangle, so an area that touches only the border still
        // repaints the frame.
        if (!IntersectRect(&hit, &area, &c->rect)) continue;
        if (HasNonClient(c)) c->ncPaintPending = true;
        RECT inChild = area;  // in the child's client coordinates
        OffsetRect(&inChild, -c->rect.left - c->client.left, -c->rect.top - c->client.top);
        InvalidateArea(c, inChild);
    }
}

void InvalidateAll(Window* top) {
    if (ReallyVisible(top)) InvalidateTree(top);
}

// Nothing is cleared here, so the same window keeps coming back until its update region is
// emptied, as BeginPaint and ValidateRect do.
Window* NextWindowToPaint() {
    for (Window* top : TopLevels())
        if (Window* w = FirstToPaint(top)) return w;
    return nullptr;
}

void PresentAll() {
    for (Window* top : TopLevels())
        if (top->screen) host::Present(top->screen);  // the host also tells the input method where the caret went
    SyncAccessibility();  // what the screen shows, screen readers hear
}

void ResizeSurface(Window* top) {
    if (!top->surface) return;
    // The surface leaves out the margins: a 400 wide window with margins of 8 on both sides gets
    // 384.
    int width = (top->rect.right - top->rect.left) - top->margins.left - top->margins.right;
    int height = (top->rect.bottom - top->rect.top) - top->margins.top - top->margins.bottom;
    top->surface->Resize(width, height, host::DevicePixelRatio(top->screen));
}

}  // namespace wm

using namespace wm;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    Window* w = Find(hwnd);
    if (!w || !ps) return nullptr;
    HideCaretForPaint(w);
    *ps = PAINTSTRUCT{};
    // Copied and cleared before WM_ERASEBKGND is sent, so anything the handler invalidates is kept
    // for the next paint.
    gdi::Region update = w->update;
    bool erase = w->erasePending;
    w->update.Clear();
    w->erasePending = false;
    // Taken before the offset below, so rcPaint is in client coordinates while the clip is in
    // surface ones.
    ps->rcPaint = update.Bounds();
    POINT origin = SurfaceOrigin(w);
    update.Offset(origin.x + w->client.left, origin.y + w->client.top);
    HDC hdc = MakeDC(w, true, &update);
    ps->hdc = hdc;
    // A zero answer means the background was not erased, and fErase then tells the painter to do
    // it.
    if (erase) ps->fErase = !SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) gdi::DestroyWindowDC(ps->hdc);
    RestoreCaretAfterPaint(hwnd);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        // Without a window, everything is invalidated with frames, children and erasing, whatever
        // rect and erase say.
        for (Window* top : TopLevels()) InvalidateAll(top);
        return TRUE;
    }
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Invalidate(w, rect, erase != FALSE, false);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (rect) w->update.Subtract(*rect);
    else w->update.Clear();
    // With nothing left to paint, a pending erase would otherwise carry over to an unrelated later
    // update.
    if (w->update.IsEmpty()) w->erasePending = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (rect) *rect = w->update.Bounds();
    if (erase && w->erasePending && !w->update.IsEmpty()) {
        HDC hdc = GetDC(hwnd);
        w->erasePending = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
        ReleaseDC(hwnd, hdc);
        // The handler may have destroyed the window, so the old pointer must not be used.
        if (!(w = Find(hwnd))) return FALSE;
    }
    return !w->update.IsEmpty();
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (w->ncPaintPending) {
        // Cleared before sending, so a frame invalidated by the handler stays pending.
        w->ncPaintPending = false;
        SendMessageA(hwnd, WM_NCPAINT, 1, 0);
        if (!(w = Find(hwnd))) return FALSE;
    }
    if (!w->update.IsEmpty()) SendMessageA(hwnd, WM_PAINT, 0, 0);
    PresentAll();
    return TRUE;
}

// The region argument is ignored. Invalidating comes first, then validating, then painting, and
// RDW_FRAME counts only together with RDW_INVALIDATE.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    bool children = flags & RDW_ALLCHILDREN;
    if (flags & RDW_INVALIDATE) {
        Invalidate(w, rect, (flags & RDW_ERASE) != 0, children);
        if (flags & RDW_FRAME) InvalidateNonClient(w);
    }
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
    if (flags & RDW_UPDATENOW) {
        UpdateWindow(hwnd);
        if (children) {
            // Handles are copied first because paint handlers may create or destroy children while
            // the loop runs.
            std::vector<HWND> kids;
            if ((w = Find(hwnd)))
                for (Window* c : w->children) kids.push_back(c->handle);
            for (HWND c : kids) RedrawWindow(c, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
    }
    return TRUE;
}

HDC GetDC(HWND hwnd) { return MakeDC(Find(hwnd), true, nullptr); }

HDC GetWindowDC(HWND hwnd) { return MakeDC(Find(hwnd), false, nullptr); }

// Only window DCs are released; any other handle returns 0 and is left alone.
int ReleaseDC(HWND, HDC hdc) {
    gdi::DC* dc = gdi::FindDC(hdc);
    if (!dc || dc->kind != gdi::DCKind::Window) return 0;
    gdi::DestroyWindowDC(hdc);
    return 1;
}

HWND WindowFromDC(HDC hdc) {
    gdi::DC* dc = gdi::FindDC(hdc);
    return dc ? dc->hwnd : nullptr;
}
