// System metrics and rectangle arithmetic.
#include <platform/user.h>

#include <algorithm>

#include "host/host.h"
#include "user/wm.h"

// Answers metric queries from the host's primary screen, the margins last known to the window
// manager and fixed classic sizes, and supplies the beep and the rectangle functions. An index
// without a case gives 0. Rectangles include their left and top edges but not their right and
// bottom ones, and the functions here check for null pointers before reading or writing.
int GetSystemMetrics(int index) {
    host::ScreenInfo screen = host::PrimaryScreen();
    RECT margins = wm::LastKnownMargins();
    switch (index) {
    case SM_CXSCREEN: return screen.width;
    case SM_CYSCREEN: return screen.height;
    case SM_CXFULLSCREEN: return screen.work.right - screen.work.left;
    case SM_CYFULLSCREEN: return screen.work.bottom - screen.work.top;
    case SM_CXMAXIMIZED: return screen.work.right - screen.work.left;
    case SM_CYMAXIMIZED: return screen.work.bottom - screen.work.top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    // The top margin less the bottom one leaves the caption alone: 31 and 8 give 23. Margins still
    // at zero give the minimum of 18.
    case SM_CYCAPTION: return std::max<int>(margins.top - margins.bottom, 18);
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return std::max<int>(margins.left, 4);
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return wm::MenuBarRowHeight();
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

// The kind of beep is ignored; each call makes the same host sound.
BOOL MessageBeep(UINT) {
    host::Beep();
    return TRUE;
}

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dest, const RECT* src) {
    if (!dest || !src) return FALSE;
    *dest = *src;
    return TRUE;
}

// Negative amounts shrink, with no stop at zero: 0 to 10 with dx -6 becomes 6 to 4, which
// IsRectEmpty reports as empty.
BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx;
    r->top -= dy;
    r->right += dx;
    r->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

// Null and inverted rectangles count as empty too.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// In a rectangle from 0 to 10, 0 is inside and 10 is not, so neighbours sharing an edge never both
// claim a point.
BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    // Built in a local, so dest may be a or b. Rectangles that only touch, 0 to 10 and 10 to 20,
    // meet in 10 to 10 and count as not intersecting.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dest);
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    // An empty rectangle adds nothing, wherever it lies; its corner must not stretch the union.
    if (IsRectEmpty(a)) {
        *dest = *b;
    } else if (IsRectEmpty(b)) {
        *dest = *a;
    } else {
        *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                     std::max(a->bottom, b->bottom)};
    }
    // Reached with an empty result when both inputs are empty; dest is then set to zeros.
    if (IsRectEmpty(dest)) {
        SetRectEmpty(dest);
        return FALSE;
    }
    return TRUE;
}

// Compares coordinates only, so two empty rectangles at different places differ. Null equals
// nothing, not even null.
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
