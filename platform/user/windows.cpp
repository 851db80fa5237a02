// Windows: creation, destruction, the tree, text, styles and user data.
// Geometry and showing live in geometry.cpp.
#include <platform/kernel.h>
#include <platform/user.h>

#include <algorithm>
#include <cstring>

#include "gdi/gdi_internal.h"
#include "host/host.h"
#include "kernel/handles.h"
#include "user/wm.h"

namespace wm {
namespace {

// The handle table owns each Window, while topLevels and the parent and children links hold bare
// pointers. A window therefore has to leave its list before its table entry is removed, which is
// the order Free keeps.
struct WindowTable {
    kernel::HandleTable<Window> windows;
    std::vector<Window*> topLevels;
    int cascade = 0;
    RECT lastMargins{0, 0, 0, 0};  // the best guess for a window not yet framed
};

// Made on first use and never deleted, so leaving through std::exit runs no destructor over
// windows that still exist.
WindowTable& T() {
    static auto* table = new WindowTable;
    return *table;
}

void SendCreateFailureCleanup(Window* w);

// Default position and size: cascaded, about two thirds of the work area.
void PlaceDefault(Window* w, int& x, int& y, int& width, int& height) {
    RECT work = host::PrimaryScreen().work;
    int workW = work.right - work.left, workH = work.bottom - work.top;
    if (width == CW_USEDEFAULT) {
        // A default width replaces the height too, whatever the caller passed for it. A work area
        // of 1200 by 900 gives 800 by 600.
        width = workW * 2 / 3;
        height = workH * 2 / 3;
    }
    if (x == CW_USEDEFAULT) {
        int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        // Counts the steps that fit before the window would leave the work area. With 1200 by 900,
        // a window of 800 by 600 and a step of 30, that is min(13, 10) = 10, so the eleventh
        // window starts again at the first place. The lower bound of 1 keeps the modulo below from
        // dividing by zero when the window fills the area.
        int cells = std::max(1, std::min((workW - width) / step, (workH - height) / step));
        int n = T().cascade++ % cells;
        // The half step keeps the first window off the corner: with a step of 30 the offsets run
        // 15, 45, 75. A default x overrides y as well.
        x = work.left + step * n + step / 2;
        y = work.top + step * n + step / 2;
    }
    (void)w;
}

host::WindowLook LookFor(DWORD style, DWORD exStyle) {
    host::WindowLook look;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a
    // plain border must not count as a caption.
    look.caption = (style & WS_CAPTION) == WS_CAPTION;
    look.sysMenu = (style & WS_SYSMENU) != 0;
    look.minimizeBox = (style & WS_MINIMIZEBOX) != 0 && look.caption;
    look.maximizeBox = (style & WS_MAXIMIZEBOX) != 0 && look.caption;
    look.thickFrame = (style & WS_THICKFRAME) != 0;
    // A pop-up with a caption is framed like an ordinary window; only one without a caption gets
    // the bare look.
    look.popup = (style & WS_POPUP) != 0 && !look.caption;
    look.noActivate = (exStyle & WS_EX_NOACTIVATE) != 0;
    return look;
}

// Takes the pointer out of the one list that holds it, the parent's children or the top levels. It
// frees nothing.
void Unlink(Window* w) {
    if (w->parent) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    } else {
        auto& tops = T().topLevels;
        tops.erase(std::remove(tops.begin(), tops.end(), w), tops.end());
    }
}

// Flags the whole subtree before any message goes out, so a handler that calls DestroyWindow on
// one of these windows returns at once instead of starting a second teardown.
void MarkDestroying(Window* w) {
    w->destroying = true;
    for (Window* c : w->children) MarkDestroying(c);
}

// Parent first, then children, the reverse of SendNcDestroy. The handles are gathered after the
// parent's handler has run, and each is looked up again just before use.
void SendDestroy(Window* w) {
    SendMessageA(w->handle, WM_DESTROY, 0, 0);
    // A child may have gone while its parent handled WM_DESTROY; copy first.
    std::vector<HWND> kids;
    for (Window* c : w->children) kids.push_back(c->handle);
    for (HWND h : kids)
        if (Window* c = Find(h)) SendDestroy(c);
}

// Children get their message before the window itself, so WM_NCDESTROY reaches a parent after its
// whole subtree has had it.
void SendNcDestroy(Window* w) {
    std::vector<HWND> kids;
    for (Window* c : w->children) kids.push_back(c->handle);
    for (HWND h : kids)
        if (Window* c = Find(h)) SendNcDestroy(c);
    SendMessageA(w->handle, WM_NCDESTROY, 0, 0);
}

// Drops what the rest of the window system keeps for this subtree, children first. The Window
// objects and handles stay in the table, since WM_NCDESTROY still has to be sent to them.
void Release(Window* w) {
    for (Window* c : std::vector<Window*>(w->children)) Release(c);
    ForgetWindow(w);
    ForgetCaret(w->handle);
    KillTimersOf(w->handle);
    RemoveMessagesOf(w->handle);
}

// Last step of a teardown: afterwards w and its handle are dead. The loop runs over a copy because
// each child's Free unlinks it from w->children.
void Free(Window* w) {
    for (Window* c : std::vector<Window*>(w->children)) Free(c);
    if (w->screen) {
        host::DestroyScreenWindow(w->screen);
        w->screen = nullptr;
    }
    if (w->IsTopLevel() && w->menu) DestroyMenu(w->menu);  // a window's menu goes with it
    Unlink(w);
    T().windows.Remove(w->handle);
}

// Ends a window whose creation was refused, in the order DestroyWindow finishes with: Release,
// WM_NCDESTROY, Free. WM_DESTROY is not sent on this path.
void SendCreateFailureCleanup(Window* w) {
    if (w->created) {
        MarkDestroying(w);
        Release(w);
        SendNcDestroy(w);
    }
    Free(w);
}

}  // namespace

Window* Find(HWND hwnd) { return hwnd ? T().windows.Find(hwnd) : nullptr; }

// Follows parent links only, never owners, so a dialog is its own top level. Null gives null.
Window* TopLevelOf(Window* w) {
    while (w && w->parent) w = w->parent;
    return w;
}

// Returns a copy, so the list may change while a caller loops. The pointers in it can still die,
// so a caller that sends messages should collect handles first.
std::vector<Window*> TopLevels() { return T().topLevels; }

// WS_POPUP wins over WS_CHILD: a style with both makes a top-level window.
bool IsTopLevelStyle(DWORD style) { return !(style & WS_CHILD) || (style & WS_POPUP); }

RECT LastKnownMargins() { return T().lastMargins; }
void RememberMargins(const RECT& m) {
    // All-zero margins are ignored, so a frameless window does not wipe out the guess used for the
    // next framed one.
    if (m.left || m.top || m.right || m.bottom) T().lastMargins = m;
}

}  // namespace wm

using namespace wm;

// Builds the window, links it, then sends WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW if visible,
// WM_SIZE and WM_MOVE. Any handler may destroy the window, so w is fetched again by handle after
// these messages and creation returns null if it is gone.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param) {
    WindowClass* cls = FindClass(className, instance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    bool topLevel = IsTopLevelStyle(style);
    Window* parent = Find(parentHandle);
    if (parentHandle && !parent) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (!topLevel && !parent) {
        SetLastError(1406);  // a child window needs a parent
        return nullptr;
    }

    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->cls = cls;
    w->proc = cls->proc;
    // WS_VISIBLE is held back until WM_CREATE has succeeded, so the window does not count as
    // visible while it is being set up.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->text = windowName ? windowName : "";
    w->instance = instance;
    w->extra.assign(static_cast<std::size_t>(std::max(0, cls->wndExtra)), 0);
    if (topLevel) {
        // The owner is always a top-level window: given a button as parent, a dialog is owned by
        // the window that contains the button.
        w->owner = parent ? TopLevelOf(parent)->handle : nullptr;
        w->menu = menu;
        // The class menu is loaded only when the caller gave none, and a numeric id goes before a
        // name.
        if (!w->menu && (cls->menuId || !cls->menuName.empty()))
            w->menu = LoadMenuA(cls->instance,
                                cls->menuId ? MAKEINTRESOURCEA(cls->menuId) : cls->menuName.c_str());
        if (!LookFor(style, exStyle).popup) w->margins = LastKnownMargins();  // a pop-up has no frame
        PlaceDefault(w, x, y, width, height);
    } else {
        w->parent = parent;
        // For a child the menu argument carries its control id, which GetDlgItem later matches.
        w->id = reinterpret_cast<LONG_PTR>(menu);
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    }
    // Negative sizes become empty: x = 10 with width = -5 gives left and right both 10.
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->normalRect = w->rect;
    w->askedOrigin = POINT{w->rect.left, w->rect.top};
    w->handle = reinterpret_cast<HWND>(T().windows.Add(std::move(owned)));
    if (topLevel) {
        T().topLevels.push_back(w);
        w->surface = std::make_shared<gdi::Surface>();
        w->screen = host::CreateScreenWindow(w->handle, LookFor(style, exStyle), w->owner, w->surface);
        host::SetWindowIcon(w->screen, cls->icon);
    } else {
        // New children go to the front, so GW_CHILD finds the newest first, whereas new top-level
        // windows are appended.
        parent->children.insert(parent->children.begin(), w);
    }
    HWND hwnd = w->handle;

    // The structure lists height before width and y before x. Defaults are already resolved here,
    // while style still carries WS_VISIBLE as the caller passed it.
    CREATESTRUCTA cs{param, instance, menu, parentHandle, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    if (topLevel) {
        MINMAXINFO mmi{};
        RECT work = host::PrimaryScreen().work;
        mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
        mmi.ptMaxPosition = POINT{work.left, work.top};
        mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
        mmi.ptMaxTrackSize = POINT{32767, 32767};
        // Arrives before WM_NCCREATE, so a window procedure cannot count on state it sets up
        // there.
        SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    }
    w->created = true;
    if (!Find(hwnd)) return nullptr;
    // Zero from WM_NCCREATE refuses the window; for WM_CREATE below only -1 does.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if ((w = Find(hwnd))) SendCreateFailureCleanup(w);
        return nullptr;
    }
    if (!(w = Find(hwnd))) return nullptr;
    RecalcClient(w);
    if (topLevel) ResizeSurface(w);
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if ((w = Find(hwnd))) SendCreateFailureCleanup(w);
        return nullptr;
    }
    if (!(w = Find(hwnd))) return nullptr;
    SyncHostGeometry(w);

    RECT c = w->client;
    if (style & WS_VISIBLE) {
        SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = Find(hwnd))) return nullptr;
        // Set after WM_SHOWWINDOW, so its handler still sees the window as hidden.
        w->style |= WS_VISIBLE;
        if (w->parent) InvalidateArea(w->parent, w->rect);
        else InvalidateAll(w);
    }
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    if (!(w = Find(hwnd))) return nullptr;
    // WM_MOVE reports the client area's corner, not the frame's: a window at 100 with a client
    // offset of 4 reports 104.
    POINT origin{w->rect.left + w->client.left, w->rect.top + w->client.top};
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if (!(w = Find(hwnd))) return nullptr;
    // Asks the window rather than the style argument, as a handler may have hidden it meanwhile.
    if (topLevel && w->Visible()) {
        host::Show(w->screen, host::ShowMode::Normal);
        SetActiveTopLevel(w, false);
    }
    return Find(hwnd) ? hwnd : nullptr;
}

// Hides the window, passes on activation, sends WM_DESTROY down the tree, destroys owned windows,
// then releases, sends WM_NCDESTROY and frees. Owned windows are thus gone before their owner gets
// WM_NCDESTROY.
BOOL DestroyWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->destroying) return TRUE;  // already on its way out
    MarkDestroying(w);

    // Hidden first, so nothing paints it or sends it input any more.
    if (w->Visible()) {
        w->style &= ~WS_VISIBLE;
        if (w->parent) InvalidateArea(w->parent, w->rect);
        else host::Show(w->screen, host::ShowMode::Hide);
    }
    if (w->IsTopLevel() && GetActiveWindow() == hwnd) {
        // The activation goes back to the owner, as after a dialog.
        Window* owner = Find(w->owner);
        // An owner that is hidden, disabled or itself being destroyed cannot take the activation;
        // then no window is active.
        bool ownerTakesIt = owner && !owner->destroying && owner->Visible() && !(owner->style & WS_DISABLED);
        SetActiveTopLevel(ownerTakesIt ? TopLevelOf(owner) : nullptr, false);
    }

    SendDestroy(w);

    // Owned top-level windows go with their owner. By handle: destroying one may
    // free others of the list (the windows it owns in turn).
    std::vector<HWND> owned;
    for (Window* other : TopLevels())
        if (other->owner == hwnd) owned.push_back(other->handle);
    for (HWND h : owned)
        if (Find(h)) DestroyWindow(h);

    // Looked up before each step, as handlers run in between. Free must come last because it ends
    // the handle.
    if ((w = Find(hwnd))) Release(w);
    if ((w = Find(hwnd))) SendNcDestroy(w);
    if ((w = Find(hwnd))) Free(w);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

// True at any depth, but a window is not its own child and ownership does not count.
BOOL IsChild(HWND parentHandle, HWND hwnd) {
    Window* w = Find(hwnd);
    for (Window* p = w ? w->parent : nullptr; p; p = p->parent)
        if (p->handle == parentHandle) return TRUE;
    return FALSE;
}

// A top-level window reports its owner here, unlike GA_PARENT in GetAncestor. Null sets an error
// only for an unknown handle.
HWND GetParent(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return w->parent ? w->parent->handle : w->owner;
}

// There is no desktop window object. Passed to CreateWindowExA as parent, the null simply means no
// parent.
HWND GetDesktopWindow() { return nullptr; }

HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    if (relation == GW_OWNER) return w->owner;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
    // Top-level windows count as siblings of each other, in order of creation.
    const std::vector<Window*>& siblings = w->parent ? w->parent->children : T().topLevels;
    auto it = std::find(siblings.begin(), siblings.end(), w);
    if (it == siblings.end()) return nullptr;
    switch (relation) {
    case GW_HWNDFIRST: return siblings.front()->handle;
    case GW_HWNDLAST: return siblings.back()->handle;
    case GW_HWNDNEXT: return it + 1 == siblings.end() ? nullptr : (*(it + 1))->handle;
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : (*(it - 1))->handle;
    default: return nullptr;
    }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    switch (flags) {
    case GA_PARENT: return w->parent ? w->parent->handle : nullptr;
    case GA_ROOT: return TopLevelOf(w)->handle;
    case GA_ROOTOWNER: {
        // Climbs from owner to owner until one has none or its handle no longer resolves.
        Window* top = TopLevelOf(w);
        while (Window* o = Find(top->owner)) top = o;
        return top->handle;
    }
    default: return nullptr;
    }
}

// Searches direct children only, and the first in the list wins when ids repeat.
HWND GetDlgItem(HWND parentHandle, int id) {
    Window* p = Find(parentHandle);
    if (!p) return nullptr;
    for (Window* c : p->children)
        if (c->id == id) return c->handle;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->parent ? static_cast<int>(w->id) : 0;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    for (Window* w : TopLevels()) {
        // Class names match without regard to case, titles must match exactly, and a null argument
        // matches everything.
        if (className && lstrcmpiA(w->cls->name.c_str(), className) != 0) continue;
        if (windowName && w->text != windowName) continue;
        return w->handle;
    }
    return nullptr;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int maxChars) {
    Window* w = Find(hwnd);
    if (!w || !buffer || maxChars <= 0) return 0;
    // Cuts the name to fit with its terminator: a buffer of 4 gets "But" for "Button", and 3 is
    // returned.
    lstrcpynA(buffer, w->cls->name.c_str(), maxChars);
    return lstrlenA(buffer);
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_USERDATA: return w->userData;
    // Going through LONG extends the sign, so a style with the top bit set, such as WS_POPUP,
    // comes back negative in a 64-bit value.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_ID: return w->id;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->handle : w->owner);
    default:
        // Non-negative indexes are byte offsets into the extra bytes, and the whole value must
        // fit. With 8 extra bytes and 8-byte values, 0 is accepted and 4 is not. The copy allows
        // for unaligned offsets.
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            LONG_PTR v;
            std::memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Read before the switch overwrites it. The instance and the parent can be read but not set:
    // they end in the default case with an error.
    LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWLP_USERDATA: w->userData = value; break;
    case GWL_STYLE: w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_ID: w->id = value; break;
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    default:
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            std::memcpy(w->extra.data() + index, &value, sizeof value);
            break;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return old;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    // Serves a LONG at the tail, where a LONG_PTR would not fit. With 12 extra bytes on a 64-bit
    // build, index 8 is read here because 8 + 4 fits and 8 + 8 does not.
    if (w && index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG) <= w->extra.size() &&
        static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    Window* w = Find(hwnd);
    if (w && index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG) <= w->extra.size() &&
        static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Sent as a message so the window's own procedure handles the text and decides the result.
    // Null becomes an empty string.
    return static_cast<BOOL>(SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxChars) {
    if (!buffer || maxChars <= 0) return 0;
    // Cleared first, so the caller has a valid string even for an unknown handle.
    buffer[0] = '\0';
    if (!Find(hwnd)) return 0;
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxChars), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) {
    if (!Find(hwnd)) return 0;
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Returns whether the window was disabled before, not whether the call worked. WM_ENABLE is sent
// only when the state really changes.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessageA(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // Set before focus and capture are given up, so handlers run by those calls already find
        // the window disabled.
        w->style |= WS_DISABLED;
        if (Window* focus = Find(GetFocus()); focus && (focus == w || IsChild(hwnd, focus->handle)))
            SetFocus(nullptr);
        if (GetCapture() == hwnd) ReleaseCapture();
        SendMessageA(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

// Looks at the window's own bit only; a disabled parent does not make its children report
// disabled.
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED);
}
