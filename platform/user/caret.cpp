// The caret: one for the thread, owned by a window, drawn by inverting its
// rectangle in the owner's client area, so drawing it a second time erases it.
// It is created hidden; HideCaret and ShowCaret count. While shown it blinks
// on an internal timer, and BeginPaint takes it off the window it paints
// until EndPaint, so painting never leaves half a caret behind.
#include <platform/user.h>

#include "gdi/fills.h"
#include "host/host.h"
#include "user/wm.h"

namespace wm {
namespace {

constexpr UINT kDefaultBlinkMs = 530;
constexpr UINT kNoBlink = 0xFFFFFFFF;

struct Caret {
    HWND owner = nullptr;   // no caret without one
    int width = 1;
    int height = 1;
    POINT pos{0, 0};        // owner's client coordinates
    int hideCount = 1;
    int paintDepth = 0;     // BeginPaint calls on the owner not yet ended
    bool on = false;        // its pixels are inverted on the surface now
    bool showAfterPaint = false;
};

Caret& C() {
    static auto* caret = new Caret;
    return *caret;
}

bool Owns(HWND hwnd) { return C().owner && Find(C().owner) && (!hwnd || hwnd == C().owner); }

// False when none of it is visible, so nothing was inverted.
bool Invert() {
    Caret& c = C();
    HDC dc = GetDC(c.owner);
    if (!dc) return false;
    bool inverted = gdi::InvertRect(dc, RECT{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height});
    ReleaseDC(c.owner, dc);
    return inverted;
}

void DrawOn() {
    Caret& c = C();
    if (!c.on && c.hideCount == 0 && c.paintDepth == 0 && Owns(nullptr)) c.on = Invert();
}

void DrawOff() {
    Caret& c = C();
    if (!c.on) return;
    if (Owns(nullptr)) Invert();
    c.on = false;
}

void Blink() {
    Caret& c = C();
    if (c.paintDepth > 0) return;
    if (c.on) DrawOff();
    else DrawOn();
}

// Shown at once, then blinking from now: a caret that moves stays in sight.
void ShowAndBlink() {
    if (C().paintDepth > 0) C().showAfterPaint = true;
    DrawOn();
    UINT ms = GetCaretBlinkTime();
    if (ms == kNoBlink) KillInternalTimer(InternalTimer::CaretBlink);
    else SetInternalTimer(InternalTimer::CaretBlink, ms, Blink);
}

// The input method follows the caret: its candidate window and the text it
// composes stand where typing goes.
void TellHost(bool shown) {
    Caret& c = C();
    Window* w = Find(c.owner);
    Window* top = w ? TopLevelOf(w) : nullptr;
    if (!top || !top->screen) return;
    POINT at = c.pos;
    ClientToScreen(c.owner, &at);
    host::SetTextCaret(top->screen, shown, RECT{at.x, at.y, at.x + c.width, at.y + c.height});
}

void Drop() {
    KillInternalTimer(InternalTimer::CaretBlink);
    TellHost(false);
    C() = Caret{};
}

}  // namespace

void HideCaretForPaint(Window* w) {
    Caret& c = C();
    if (c.owner != w->handle || c.paintDepth++ > 0) return;
    c.showAfterPaint = c.on;
    DrawOff();
}

void RestoreCaretAfterPaint(HWND hwnd) {
    Caret& c = C();
    if (c.owner != hwnd || c.paintDepth == 0) return;
    if (--c.paintDepth == 0 && c.showAfterPaint) DrawOn();
}

// The window is on its way out and repainted by what lies under it; its pixels
// need no erasing.
void ForgetCaret(HWND hwnd) {
    if (C().owner == hwnd) Drop();
}

}  // namespace wm

using namespace wm;

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (bitmap) {  // only the solid caret is drawn
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DestroyCaret();
    Caret& c = C();
    c.owner = hwnd;
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    TellHost(true);
    return TRUE;
}

BOOL DestroyCaret() {
    if (!C().owner) return FALSE;
    DrawOff();
    Drop();
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    if (!Owns(hwnd)) return FALSE;
    Caret& c = C();
    if (c.hideCount > 0 && --c.hideCount == 0) ShowAndBlink();
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    if (!Owns(hwnd)) return FALSE;
    ++C().hideCount;
    C().showAfterPaint = false;
    DrawOff();
    KillInternalTimer(InternalTimer::CaretBlink);
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!Owns(nullptr)) return FALSE;
    Caret& c = C();
    DrawOff();
    c.pos = POINT{x, y};
    TellHost(true);
    if (c.hideCount == 0) ShowAndBlink();
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
    if (!point || !Owns(nullptr)) return FALSE;
    *point = C().pos;
    return TRUE;
}

UINT GetCaretBlinkTime() {
    // Asked on every caret move, and the desktop is slow to answer: its
    // answer is kept for a second.
    static int cycle = -1;
    static DWORD askedAt = 0;
    DWORD now = GetTickCount();
    if (cycle < 0 || now - askedAt >= 1000) {
        cycle = host::CursorFlashTimeMs();
        askedAt = now;
    }
    // The desktop gives a whole on-and-off cycle; 0 there means no blinking.
    if (cycle < 0) return kDefaultBlinkMs;
    if (cycle == 0) return kNoBlink;
    return static_cast<UINT>(cycle / 2);
}
