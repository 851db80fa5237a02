// Input routing, focus, activation, capture and the key state. Host events are
// drained here into queued input messages; PickMouseTarget is the one place
// that decides which window a pointer message goes to.
#include <platform/kernel.h>
#include <platform/user.h>

#include <array>
#include <cstdlib>
#include <utility>

#include "host/host.h"
#include "host/keys.h"
#include "kernel/clock.h"
#include "user/dragdrop.h"
#include "user/wm.h"

namespace wm {
namespace {

// Windows are kept here as handles, not pointers, so a window that has gone shows up as a failed
// Find instead of a dangling pointer. ForgetWindow clears the handles of a window being dropped.
struct InputState {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    POINT cursor{0, 0};
    bool cursorKnown = false;
    // Changed only by UpdateKeyStateFromMessage, so GetKeyState follows the messages passed there
    // and not the host events as they arrive.
    std::array<BYTE, 256> keys{};  // 0x80 down, 0x01 toggled
    // The last button press, for double clicks.
    HWND lastDownWindow = nullptr;
    int lastDownButton = 0;
    std::uint64_t lastDownTime = 0;
    POINT lastDownPos{0, 0};
    // The desktop itself activated the window being activated now.
    bool activatedByHost = false;
    // The key pressed last, taken from the queue; a button press or a change
    // of the active window clears it. Alt or F10 released alone enter the menu.
    int lastKeyDown = 0;
};

// Made on first use and never deleted, so calls made during program exit still find it.
InputState& I() {
    static auto* state = new InputState;
    return *state;
}

constexpr POINT kOutside{-32000, -32000};

// Right and bottom edges are outside: with left 0 and right 10, x = 9 is in and x = 10 is not, so
// two touching rectangles never both claim a point.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The deepest visible, enabled window under a screen point, starting at w.
Window* DeepestAt(Window* w, POINT p) {
    RECT client = ClientOnScreen(w);
    // A point on the frame, or anywhere else off the client area, belongs to w itself, and its
    // children are not searched.
    if (!Contains(client, p)) return w;
    // The front of the list is the top of the z-order (see Restack), so the first hit wins. A
    // disabled child is passed over, and the point falls to a sibling below it or to w.
    for (Window* c : w->children) {
        if (!c->Visible() || c->destroying || (c->style & WS_DISABLED)) continue;
        RECT r;
        GetWindowRect(c->handle, &r);
        if (Contains(r, p)) return DeepestAt(c, p);
    }
    return w;
}

Window* TopLevelAt(POINT p) {
    // Where top-levels overlap, the active one wins; the others are tried from the end of
    // TopLevels().
    Window* active = Find(I().active);
    auto hits = [&](Window* w) { return w && w->Visible() && !w->destroying && Contains(w->rect, p); };
    if (hits(active)) return active;
    auto tops = TopLevels();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (hits(*it)) return *it;
    return nullptr;
}

Window* EnabledOwnedWindow(Window* owner) {
    for (Window* w : TopLevels())
        if (w->owner == owner->handle && w->Visible() && !(w->style & WS_DISABLED)) return w;
    return nullptr;
}

// A disabled window hands an activation to what holds it modal: a window of
// ours it owns, else a desktop dialog over it (the file chooser). False when
// nothing does.
bool ActivateModalOf(Window* w) {
    if (Window* modal = EnabledOwnedWindow(w)) {
        // Still active to us, but the desktop moved on: ask it back.
        if (I().active == modal->handle) host::Activate(modal->screen);
        else SetActiveTopLevel(modal, false);
        return true;
    }
    return host::ActivateModalOver(w->screen);
}

WPARAM MouseKeys(const host::Event& ev) {
    WPARAM keys = 0;
    if (ev.buttons & host::Event::Left) keys |= MK_LBUTTON;
    if (ev.buttons & host::Event::Right) keys |= MK_RBUTTON;
    if (ev.buttons & host::Event::Middle) keys |= MK_MBUTTON;
    if (ev.modifiers & host::Event::Shift) keys |= MK_SHIFT;
    if (ev.modifiers & host::Event::Control) keys |= MK_CONTROL;
    return keys;
}

// Message numbers per button: down, up, double click, relative to the left ones.
int ButtonOffset(int button) {
    // The three buttons' messages are evenly spaced, 3 for right and 6 for middle, and the
    // non-client messages have the same spacing, so one offset serves both families.
    switch (button) {
    case host::Event::Right: return WM_RBUTTONDOWN - WM_LBUTTONDOWN;
    case host::Event::Middle: return WM_MBUTTONDOWN - WM_LBUTTONDOWN;
    default: return 0;
    }
}

// Not a plain query: it records the press or uses up the recorded one, so it must run exactly once
// per button press.
bool IsDoubleClick(Window* target, const host::Event& ev) {
    InputState& s = I();
    std::uint64_t now = kernel::NowMs();
    // The double-click size is the full width of a box centred on the first press, hence the
    // halves: a width of 4 allows 2 pixels either way.
    bool dbl = s.lastDownWindow == target->handle && s.lastDownButton == ev.button &&
               now - s.lastDownTime <= static_cast<std::uint64_t>(GetDoubleClickTime()) &&
               std::abs(ev.pos.x - s.lastDownPos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(ev.pos.y - s.lastDownPos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl) {
        s.lastDownWindow = nullptr;  // a third press starts over
    } else {
        s.lastDownWindow = target->handle;
        s.lastDownButton = ev.button;
        s.lastDownTime = now;
        s.lastDownPos = ev.pos;
    }
    // A class without CS_DBLCLKS gets an ordinary press, yet the pair has been used up above all
    // the same.
    return dbl && (target->cls->style & CS_DBLCLKS);
}

Window* PickMouseTarget(const host::Event& ev, bool* viaCapture) {
    *viaCapture = false;
    if (Window* c = Find(I().capture)) {
        *viaCapture = true;
        return c;
    }
    // Where the desktop places windows and tells nobody where, ours may all
    // think they are at one place: only the desktop knows which is under the
    // pointer, and it gave the event to that one.
    Window* top = host::DesktopPlacesWindows() ? nullptr : TopLevelAt(ev.pos);
    if (!top) top = Find(ev.hwnd);
    if (!top) return nullptr;
    if (top->style & WS_DISABLED) {
        if (ev.type == host::Event::Type::MouseDown) ActivateModalOf(top);
        return nullptr;
    }
    return DeepestAt(top, ev.pos);
}

void RouteMouse(const host::Event& ev) {
    // Stored before a target is sought, so GetCursorPos is right even when no window takes the
    // event.
    I().cursor = ev.pos;
    I().cursorKnown = true;
    bool viaCapture;
    Window* target = PickMouseTarget(ev, &viaCapture);
    if (!target) return;
    HWND hwnd = target->handle;
    // A capturing window is not hit-tested: it gets client messages even while the pointer is over
    // its frame or outside it.
    LRESULT hit = viaCapture ? HTCLIENT : SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(ev.pos.x, ev.pos.y));
    // The handler of a sent message may destroy the window, so the pointer is looked up again from
    // the handle.
    if (!(target = Find(hwnd))) return;
    WPARAM keys = MouseKeys(ev);
    POINT local = ev.pos;
    ScreenToClient(hwnd, &local);
    // Each coordinate keeps 16 bits. Under capture it can be negative, and -5 travels as 0xFFFB,
    // so receivers must read the halves as signed.
    LPARAM clientPos = MAKELPARAM(local.x, local.y);
    LPARAM screenPos = MAKELPARAM(ev.pos.x, ev.pos.y);
    bool client = hit == HTCLIENT;
    MSG m{hwnd, 0, 0, 0, GetTickCount(), ev.pos};

    switch (ev.type) {
    case host::Event::Type::MouseMove:
        if (!viaCapture) SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(hit, WM_MOUSEMOVE));
        m.message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
        break;
    case host::Event::Type::MouseDown: {
        Window* top = TopLevelOf(target);
        // Activation messages are sent now while the press is only queued, so the window is active
        // before it sees the click.
        if (I().active != top->handle && !(top->exStyle & WS_EX_NOACTIVATE)) SetActiveTopLevel(top, true);
        if (!Find(hwnd)) return;
        bool dbl = IsDoubleClick(target, ev);
        // The double click lies 2 above the press: a right double click in the client area is
        // 0x201 + 3 + 2 = 0x206, WM_RBUTTONDBLCLK.
        int base = (client ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN) + ButtonOffset(ev.button);
        m.message = static_cast<UINT>(base + (dbl ? 2 : 0));
        break;
    }
    case host::Event::Type::MouseUp:
        m.message = static_cast<UINT>((client ? WM_LBUTTONUP : WM_NCLBUTTONUP) + ButtonOffset(ev.button));
        break;
    case host::Event::Type::MouseWheel: {
        // The wheel goes to the focus, not to the window under the pointer, and carries screen
        // coordinates.
        HWND to = I().focus ? I().focus : hwnd;
        m.hwnd = to;
        m.message = WM_MOUSEWHEEL;
        m.wParam = MAKEWPARAM(static_cast<int>(keys), ev.delta);
        m.lParam = screenPos;
        PostInput(m);
        return;
    }
    default: return;
    }
    // Non-client messages carry the hit-test code where client ones carry the key flags, and
    // screen instead of client coordinates.
    m.wParam = client ? keys : static_cast<WPARAM>(hit);
    m.lParam = client ? clientPos : screenPos;
    PostInput(m);
}

// Where the desktop places windows it also alone decides which has the
// keyboard, and may keep it from a window clicked (weston keeps it with a
// dialog over its owner): a key belongs to the window it was given to, as
// the desktop's frames show, or a click on the dialog's frame would leave
// its keys going to the owner.
void FollowDesktopKeyboard(const host::Event& ev) {
    Window* given = Find(ev.hwnd);
    if (!given || !given->IsTopLevel() || I().active == given->handle || !given->Visible() || given->destroying ||
        (given->style & WS_DISABLED) || (given->exStyle & WS_EX_NOACTIVATE))
        return;
    I().activatedByHost = true;  // it has the keyboard already: nothing to ask
    SetActiveTopLevel(given, false);
    I().activatedByHost = false;
}

void RouteKey(const host::Event& ev) {
    if (host::DesktopPlacesWindows()) FollowDesktopKeyboard(ev);
    HWND target = I().focus ? I().focus : I().active;
    Window* w = Find(target);
    if (!w || (TopLevelOf(w)->style & WS_DISABLED)) return;
    bool alt = (ev.modifiers & host::Event::Alt) != 0;
    bool control = (ev.modifiers & host::Event::Control) != 0;
    bool up = ev.type == host::Event::Type::KeyUp;
    bool sys = (alt && !control) || ev.vk == VK_F10 || (ev.vk == VK_MENU && !control) || !I().focus;
    LPARAM lParam = 1 | (static_cast<LPARAM>(ev.scanCode & 0xFF) << 16);
    if (alt) lParam |= static_cast<LPARAM>(1) << 29;
    if (up || ev.autoRepeat) lParam |= static_cast<LPARAM>(1) << 30;
    if (up) lParam |= static_cast<LPARAM>(1) << 31;
    UINT message = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
    MSG m{target, message, static_cast<WPARAM>(ev.vk), lParam, GetTickCount(), I().cursor};
    if (ev.vk) {
        PostInput(m, up ? std::string() : ev.text);
        return;
    }
    // A key of no virtual key of ours (a symbol of another layout) makes no
    // character with Control, as the classic keyboard's keys do not.
    if (control && !alt && ev.type == host::Event::Type::KeyDown) return;
    for (char c : ev.text) PostInput(MSG{target, WM_CHAR, static_cast<unsigned char>(c), 1, m.time, m.pt});
}

// The focus belongs to its window across a deactivation: a window whose own
// handling of WM_ACTIVATE set none (a dialog that skips the default) gets back
// the child that had it, so its keys still reach that control.
void KeepFocusOf(Window* w) {
    HWND back = w->lastFocus;
    // The remembered handle counts only while it is still a descendant of w, and a minimised
    // window gets no focus back.
    if (w->showState == ShowState::Minimized || !back || !IsChild(w->handle, back)) return;
    if (IsWindowVisible(back) && IsWindowEnabled(back)) SetFocus(back);
}

// A modifier let go while the keyboard was elsewhere (a file chooser of the
// desktop's that Ctrl+S opened, another program) sent us no release: held
// down for ever, it would turn the next letters into control codes.
void ForgetLostReleases() {
    int held = host::HeldModifiers();
    const std::pair<int, int> kModifiers[] = {
        {host::Event::Shift, VK_SHIFT}, {host::Event::Control, VK_CONTROL}, {host::Event::Alt, VK_MENU}};
    for (auto [modifier, vk] : kModifiers)
        if (!(held & modifier)) I().keys[static_cast<std::size_t>(vk)] &= 0x01;  // up; a toggle stays
}

void Broadcast(UINT message) {
    // Handles, not pointers: a handler may destroy another window meanwhile.
    std::vector<HWND> tops;
    for (Window* w : TopLevels()) tops.push_back(w->handle);
    // Every window hears the message before the first one is invalidated, so repainting starts
    // only after all handlers have run.
    for (HWND h : tops)
        if (Find(h)) SendMessageA(h, message, 0, 0);
    for (HWND h : tops)
        if (Window* w = Find(h)) InvalidateAll(w);
}

}  // namespace

Window* WindowAt(Window* top, POINT screen) { return DeepestAt(top, screen); }

void HandleHostEvents() {
    auto& events = host::PendingEvents();
    bool palette = false, fonts = false;
    while (!events.empty()) {
        host::Event ev = std::move(events.front());
        events.pop_front();
        Window* w = Find(ev.hwnd);
        switch (ev.type) {
        case host::Event::Type::Close:
            if (!w) break;
            if (w->style & WS_DISABLED) {
                if (Window* modal = EnabledOwnedWindow(w)) SetActiveTopLevel(modal, false);
                break;
            }
            PostMessageA(ev.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case host::Event::Type::Geometry:
            if (w) ApplyHostGeometry(w, ev.inner, ev.margins);
            break;
        case host::Event::Type::State:
            if (w) ApplyHostState(w, ev.state);
            break;
        case host::Event::Type::Activate:
            ForgetLostReleases();
            if (w && (w->style & WS_DISABLED) && ActivateModalOf(w)) break;
            if (w && w->Visible() && !(w->exStyle & WS_EX_NOACTIVATE)) {
                I().activatedByHost = true;
                SetActiveTopLevel(w, false);
                I().activatedByHost = false;
            }
            break;
        case host::Event::Type::Deactivate:
            if (w && I().active == ev.hwnd) SetActiveTopLevel(nullptr, false);
            break;
        case host::Event::Type::MouseLeave:
            if (!I().capture) I().cursor = kOutside;
            break;
        case host::Event::Type::MouseDown:
        case host::Event::Type::MouseUp:
        case host::Event::Type::MouseMove:
        case host::Event::Type::MouseWheel: RouteMouse(ev); break;
        case host::Event::Type::KeyDown:
        case host::Event::Type::KeyUp:
        case host::Event::Type::Chars: RouteKey(ev); break;
        case host::Event::Type::PaletteChange: palette = true; break;
        case host::Event::Type::FontChange: fonts = true; break;
        case host::Event::Type::Expose: break;
        case host::Event::Type::Drop: TakeDrop(ev.hwnd, ev.pos, ev.files, ev.text); break;
        case host::Event::Type::EndSession: EndSession(ev); break;
        }
    }
    if (palette) Broadcast(WM_SYSCOLORCHANGE);
    if (fonts) Broadcast(WM_WININICHANGE);
}

// Clears the handles without sending WM_KILLFOCUS or WM_CAPTURECHANGED. It must run while w is
// still linked to its parent, since TopLevelOf has to find the host window whose grab is released.
void ForgetWindow(Window* w) {
    InputState& s = I();
    if (s.focus == w->handle) s.focus = nullptr;
    if (s.active == w->handle) s.active = nullptr;
    if (s.capture == w->handle) {
        s.capture = nullptr;
        host::GrabMouse(TopLevelOf(w)->screen, false);
    }
    if (s.lastDownWindow == w->handle) s.lastDownWindow = nullptr;
}

// Order matters: the old window loses focus and activation, the new one is recorded and told, and
// the host is asked last. A null w leaves no window active. Handlers run at each step, so windows
// are looked up again after the messages.
void SetActiveTopLevel(Window* w, bool byClick) {
    InputState& s = I();
    // Asking the desktop for an activation it reported would come back as one
    // more report; two windows would take turns for ever.
    bool askHost = !s.activatedByHost;
    // Cleared before any message goes out, so an activation made by a handler during this call
    // does ask the desktop.
    s.activatedByHost = false;
    HWND next = w ? w->handle : nullptr;
    if (s.active == next) return;
    HWND previous = s.active;
    s.lastKeyDown = 0;
    if (Window* old = Find(previous)) {
        if (s.focus && (s.focus == previous || IsChild(previous, s.focus))) {
            // Saved for KeepFocusOf before WM_KILLFOCUS is sent; the focus is cleared first too,
            // so a handler asking GetFocus sees none.
            old->lastFocus = s.focus;
            HWND lost = s.focus;
            s.focus = nullptr;
            SendMessageA(lost, WM_KILLFOCUS, 0, 0);
        }
        s.active = nullptr;
        SendMessageA(previous, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(next));
    }
    // Set before WM_ACTIVATE, so a handler that calls SetFocus finds its window already active and
    // does not start another activation.
    s.active = next;
    if (!(w = Find(next))) return;
    SendMessageA(next, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(next, WM_ACTIVATE, byClick ? WA_CLICKACTIVE : WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    // Only when the handlers left no focus and did not activate another window.
    if ((w = Find(next)) && s.active == next && !Find(s.focus)) KeepFocusOf(w);
    if ((w = Find(next)) && askHost) host::Activate(w->screen);
}

void UpdateKeyStateFromMessage(const MSG& m) {
    auto& keys = I().keys;
    auto set = [&](int vk, bool down) {
        if (down && !(keys[vk] & 0x80)) keys[vk] ^= 0x01;
        keys[vk] = static_cast<BYTE>((keys[vk] & 0x01) | (down ? 0x80 : 0));
    };
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        set(static_cast<int>(m.wParam & 0xFF), true);
        I().lastKeyDown = static_cast<int>(m.wParam & 0xFF);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set(static_cast<int>(m.wParam & 0xFF), false); break;
    case WM_CHAR:
        // Typed with no key message of its own (AltGr+E, say): it was a key
        // all the same, so AltGr's release is no Alt alone.
        I().lastKeyDown = 0;
        break;
    default:
        if ((m.message > WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK) ||
            (m.message > WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK))
            I().lastKeyDown = 0;
        if (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK) {
            set(VK_LBUTTON, m.wParam & MK_LBUTTON);
            set(VK_RBUTTON, m.wParam & MK_RBUTTON);
            set(VK_MBUTTON, m.wParam & MK_MBUTTON);
        }
        break;
    }
}

int LastKeyPressed() { return I().lastKeyDown; }

}  // namespace wm

using namespace wm;

HWND SetFocus(HWND hwnd) {
    InputState& s = I();
    HWND old = s.focus;
    if (!hwnd) {
        s.focus = nullptr;
        if (Find(old)) SendMessageA(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    Window* w = Find(hwnd);
    if (!w || w->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    Window* top = TopLevelOf(w);
    // The focus lives in the active top-level, so that is activated first. Its handlers may move
    // the focus or destroy hwnd, so both are read again.
    if (s.active != top->handle) {
        SetActiveTopLevel(top, false);
        old = s.focus;
        if (!(w = Find(hwnd))) return nullptr;
    }
    // The activation may already have put the focus here through KeepFocusOf; a second WM_SETFOCUS
    // would be one too many.
    if (s.focus == hwnd) return old;
    s.focus = hwnd;
    TopLevelOf(w)->lastFocus = hwnd;
    if (Find(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus on, and then hwnd must not be told that it
    // has it.
    if (s.focus == hwnd) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return Find(I().focus) ? I().focus : nullptr; }

HWND GetActiveWindow() { return Find(I().active) ? I().active : nullptr; }

HWND SetActiveWindow(HWND hwnd) {
    HWND old = GetActiveWindow();
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    SetActiveTopLevel(TopLevelOf(w), false);
    return old;
}

// SetActiveWindow returns the previous window, which is null on success when none was active, so
// the result is checked as well.
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) != nullptr || GetActiveWindow() == hwnd; }
HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hwnd) {
    InputState& s = I();
    HWND old = GetCapture();
    Window* w = Find(hwnd);
    // An invalid handle leaves the present capture alone; giving it up takes ReleaseCapture.
    if (!w) return old;
    s.capture = hwnd;
    host::GrabMouse(TopLevelOf(w)->screen, true);
    if (old && old != hwnd) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    InputState& s = I();
    HWND old = GetCapture();
    // Cleared before WM_CAPTURECHANGED, so a handler that calls ReleaseCapture again finds no
    // capture and sends nothing more.
    s.capture = nullptr;
    if (Window* w = Find(old)) {
        host::GrabMouse(TopLevelOf(w)->screen, false);
        SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() { return Find(I().capture) ? I().capture : nullptr; }

HWND WindowFromPoint(POINT p) {
    Window* top = TopLevelAt(p);
    return top ? DeepestAt(top, p)->handle : nullptr;
}

// Takes p in the parent's client coordinates, as the children's rectangles are. Only direct
// children are searched, hidden and disabled ones included, and a point on none of them gives the
// parent itself.
HWND ChildWindowFromPoint(HWND parentHandle, POINT p) {
    Window* parent = Find(parentHandle);
    if (!parent) return nullptr;
    RECT client;
    GetClientRect(parentHandle, &client);
    if (!PtInRect(&client, p)) return nullptr;
    for (Window* c : parent->children)
        if (PtInRect(&c->rect, p)) return c->handle;
    return parentHandle;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    // The host is asked only until the first mouse event; from then on the answer is the last
    // event's position, or kOutside after the pointer has left.
    if (!I().cursorKnown) {
        I().cursor = host::CursorPos();
        I().cursorKnown = true;
    }
    *point = I().cursor;
    return TRUE;
}

SHORT GetKeyState(int vk) {
    BYTE k = I().keys[static_cast<std::size_t>(vk & 0xFF)];
    // Bit 15 makes the SHORT negative while the key is down, so callers can test for a value below
    // zero; bit 0 is the toggle.
    return static_cast<SHORT>((k & 0x80 ? 0x8000 : 0) | (k & 0x01));
}

// Reads the same message-driven state as GetKeyState, without the toggle bit.
SHORT GetAsyncKeyState(int vk) { return static_cast<SHORT>(GetKeyState(vk) & 0x8000); }

UINT GetDoubleClickTime() { return static_cast<UINT>(host::DoubleClickTimeMs()); }
