// The BUTTON control: push and default push buttons, check boxes, radio
// buttons and group boxes. A button's state is its check, whether it is drawn
// pushed in and whether it has the focus. The left mouse button (with the
// capture, pushed in while the pointer is over it) or Space presses it;
// letting go over it clicks: an auto check box toggles, an auto radio button
// checks itself and unchecks the rest of its group, then the parent gets
// BN_CLICKED. Start at ButtonProc; the drawing is in button_paint.cpp.
#include <platform/user.h>

#include <memory>
#include <unordered_map>

#include "user/controls/button.h"
#include "user/dialog.h"

namespace button {
namespace {

// The map is allocated once and not deleted, so no destructor takes it away at exit while windows
// may still be receiving messages. Each state sits behind its own pointer, so its address stays
// put when the map grows.
std::unordered_map<HWND, std::unique_ptr<Button>>& Buttons() {
    static auto* buttons = new std::unordered_map<HWND, std::unique_ptr<Button>>;
    return *buttons;
}

// Null before WM_NCCREATE has registered the window and after WM_NCDESTROY has erased it.
Button* Find(HWND hwnd) {
    auto it = Buttons().find(hwnd);
    return it == Buttons().end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- state

void Redraw(const Button& b) { InvalidateRect(b.hwnd, nullptr, FALSE); }

// Returning early when nothing changes spares a repaint for each mouse move during a press.
void SetPushed(Button& b, bool pushed) {
    if (b.pushed == pushed) return;
    b.pushed = pushed;
    Redraw(b);
}

void SetCheck(Button& b, UINT check) {
    if (b.check == check) return;
    b.check = check;
    Redraw(b);
}

// SendMessage runs the parent's handler before it returns, and that handler may destroy the
// button. Callers must not touch their Button after this.
void Notify(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// Group members may be of other classes, so each is asked by message whether it is a radio button.
// BM_SETCHECK ends in OnSetCheck, which sends no BN_CLICKED, so the unchecked ones stay silent.
void CheckInGroup(Button& b) {
    SetCheck(b, BST_CHECKED);
    for (HWND other : wm::GroupOf(b.hwnd))
        if (other != b.hwnd && (SendMessageA(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
}

// A click: the auto styles update their check first, then the parent hears.
void Click(Button& b) {
    // The plain BS_CHECKBOX and BS_RADIOBUTTON styles fall to the default: their check stays as it
    // is until somebody sends BM_SETCHECK.
    switch (TypeOf(b.hwnd)) {
    case BS_AUTOCHECKBOX: SetCheck(b, b.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTORADIOBUTTON: CheckInGroup(b); break;
    default: break;
    }
    // Comes last, so a parent that asks for the check in its handler reads the new value.
    Notify(b.hwnd, BN_CLICKED);
}

// While the mouse is captured the pointer may be left of or above the control, so the coordinates
// are taken as signed. PtInRect counts the right and bottom edges as outside.
bool Inside(HWND hwnd, LPARAM lParam) {
    RECT client;
    GetClientRect(hwnd, &client);
    return PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
}

// ---------------------------------------------------------------- handlers

LRESULT OnNcCreate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    auto b = std::make_unique<Button>();
    b->hwnd = hwnd;
    // Registered before DefWindowProcA runs, so a message sent from inside it already finds the
    // state.
    Buttons()[hwnd] = std::move(b);
    return DefWindowProcA(hwnd, WM_NCCREATE, wParam, lParam);
}

LRESULT OnNcDestroy(HWND hwnd) {
    // Frees the Button, so references to it held further up the call stack are dead from here on.
    Buttons().erase(hwnd);
    return 0;
}

LRESULT OnPaint(const Button& b) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(b.hwnd, &ps);
    if (hdc) Paint(b, hdc);
    EndPaint(b.hwnd, &ps);
    return 0;
}

LRESULT OnSetText(const Button& b, LPARAM lParam) {
    LRESULT result = DefWindowProcA(b.hwnd, WM_SETTEXT, 0, lParam);
    Redraw(b);
    return result;
}

LRESULT OnSetFont(Button& b, WPARAM wParam, LPARAM lParam) {
    b.font = reinterpret_cast<HFONT>(wParam);
    // The low word of lParam is the sender's wish for an immediate redraw.
    if (LOWORD(lParam)) Redraw(b);
    return 0;
}

// CheckInGroup depends on DLGC_RADIOBUTTON being reported for both radio styles.
LRESULT OnGetDlgCode(const Button& b) {
    switch (KindOf(b.hwnd)) {
    case Kind::Push: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case Kind::DefaultPush: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case Kind::Radio: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case Kind::CheckBox: return DLGC_BUTTON;
    case Kind::GroupBox: return DLGC_STATIC;
    }
    return 0;
}

LRESULT OnSetFocus(Button& b) {
    b.focused = true;
    Redraw(b);
    return 0;
}

LRESULT OnKillFocus(Button& b) {
    b.focused = false;
    b.spaceDown = false;
    // With the mouse still down the pushed look is left to OnCaptureChanged, which ReleaseCapture
    // below sets off.
    if (!b.mouseDown) SetPushed(b, false);
    Redraw(b);
    if (b.mouseDown) ReleaseCapture();  // ends the press through WM_CAPTURECHANGED
    return 0;
}

LRESULT OnEnable(Button& b) {
    if (!IsWindowEnabled(b.hwnd)) {
        // Without this, letting go of Space after the button was disabled would still click it.
        b.spaceDown = false;
        SetPushed(b, false);
    }
    Redraw(b);
    return 0;
}

LRESULT OnButtonDown(Button& b) {
    if (KindOf(b.hwnd) == Kind::GroupBox) return 0;
    // Kept apart because b may be gone once SetFocus has run the focus handlers.
    HWND hwnd = b.hwnd;
    SetFocus(hwnd);
    Button* still = Find(hwnd);  // the focus change may have destroyed it
    if (!still) return 0;
    // The capture brings moves and the release here even when the pointer has left the button.
    SetCapture(hwnd);
    still->mouseDown = true;
    SetPushed(*still, true);
    return 0;
}

LRESULT OnMouseMove(Button& b, LPARAM lParam) {
    // Dragging off the button lets it up and dragging back pushes it in again, with the press
    // still alive.
    if (b.mouseDown) SetPushed(b, Inside(b.hwnd, lParam));
    return 0;
}

LRESULT OnButtonUp(Button& b, LPARAM lParam) {
    if (!b.mouseDown) return 0;
    bool inside = Inside(b.hwnd, lParam);
    // Cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes finds no press to cancel.
    // Click comes last because the parent may destroy the button.
    b.mouseDown = false;
    SetPushed(b, false);
    ReleaseCapture();
    if (inside) Click(b);
    return 0;
}

LRESULT OnCaptureChanged(Button& b, LPARAM lParam) {
    // Losing the capture to another window, or to none, cancels the press without a click. Being
    // given the capture again does not.
    if (b.mouseDown && reinterpret_cast<HWND>(lParam) != b.hwnd) {
        b.mouseDown = false;
        SetPushed(b, false);
    }
    return 0;
}

LRESULT OnKeyDown(Button& b, WPARAM key) {
    // Key repeat sends more key-downs while Space is held; spaceDown lets the first one through
    // and drops the rest.
    if (key != VK_SPACE || b.mouseDown || b.spaceDown || KindOf(b.hwnd) == Kind::GroupBox) return 0;
    b.spaceDown = true;
    SetPushed(b, true);
    return 0;
}

LRESULT OnKeyUp(Button& b, WPARAM key) {
    // A Space pressed in another window and released here has no spaceDown, so it does not click.
    if (key != VK_SPACE || !b.spaceDown) return 0;
    b.spaceDown = false;
    SetPushed(b, false);
    Click(b);
    return 0;
}

LRESULT OnSetCheck(Button& b, WPARAM check) {
    Kind kind = KindOf(b.hwnd);
    // Push buttons and group boxes ignore the message. Values other than BST_CHECKED,
    // BST_INDETERMINATE among them, count as unchecked.
    if (kind == Kind::CheckBox || kind == Kind::Radio) SetCheck(b, check == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED);
    return 0;
}

LRESULT OnGetState(const Button& b) {
    // A checked button that is pushed and focused gives 1 | 4 | 8 = 13.
    return static_cast<LRESULT>(b.check | (b.pushed ? BST_PUSHED : 0) | (b.focused ? BST_FOCUS : 0));
}

// The new style replaces the control's own style bits.
LRESULT OnSetStyle(Button& b, WPARAM style, LPARAM redraw) {
    DWORD old = static_cast<DWORD>(GetWindowLongA(b.hwnd, GWL_STYLE));
    // The high word holds the general window styles and is kept: 0x50010000 given style 1 becomes
    // 0x50010001.
    SetWindowLongA(b.hwnd, GWL_STYLE, static_cast<LONG>((old & 0xFFFF0000u) | (style & 0xFFFFu)));
    if (redraw) Redraw(b);
    return 0;
}

// As if the user clicked it: a press and a release over it.
LRESULT OnClick(HWND hwnd) {
    if (!IsWindowEnabled(hwnd)) return 0;
    // An lParam of 0 is the point (0, 0), which lies inside a client area that is not empty, so
    // the release counts as a click.
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
    return 0;
}

LRESULT Dispatch(Button& b, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: return OnPaint(b);
    case WM_ERASEBKGND: return 1;  // painting covers the whole button
    case WM_SETTEXT: return OnSetText(b, lParam);
    case WM_SETFONT: return OnSetFont(b, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(b.font);
    case WM_GETDLGCODE: return OnGetDlgCode(b);
    case WM_SETFOCUS: return OnSetFocus(b);
    case WM_KILLFOCUS: return OnKillFocus(b);
    case WM_ENABLE: return OnEnable(b);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(b);
    case WM_MOUSEMOVE: return OnMouseMove(b, lParam);
    case WM_LBUTTONUP: return OnButtonUp(b, lParam);
    case WM_CAPTURECHANGED: return OnCaptureChanged(b, lParam);
    case WM_KEYDOWN: return OnKeyDown(b, wParam);
    case WM_KEYUP: return OnKeyUp(b, wParam);
    case BM_GETCHECK: return static_cast<LRESULT>(b.check);
    case BM_SETCHECK: return OnSetCheck(b, wParam);
    case BM_GETSTATE: return OnGetState(b);
    // Changes the look alone: no press begins, so no click follows.
    case BM_SETSTATE: SetPushed(b, wParam != 0); return 0;
    case BM_SETSTYLE: return OnSetStyle(b, wParam, lParam);
    case BM_CLICK: return OnClick(b.hwnd);
    default: return DefWindowProcA(b.hwnd, msg, wParam, lParam);
    }
}

}  // namespace

// Read from the window on each call, so a BM_SETSTYLE takes effect at once.
UINT TypeOf(HWND hwnd) { return static_cast<UINT>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

Kind KindOf(HWND hwnd) {
    switch (TypeOf(hwnd)) {
    case BS_DEFPUSHBUTTON: return Kind::DefaultPush;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: return Kind::CheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return Kind::Radio;
    case BS_GROUPBOX: return Kind::GroupBox;
    default: return Kind::Push;
    }
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) return OnNcCreate(hwnd, wParam, lParam);
    if (msg == WM_NCDESTROY) return OnNcDestroy(hwnd);
    Button* b = Find(hwnd);
    // Messages that come before WM_NCCREATE or after WM_NCDESTROY have no state and get the
    // default handling.
    if (!b) return DefWindowProcA(hwnd, msg, wParam, lParam);
    return Dispatch(*b, msg, wParam, lParam);
}

}  // namespace button
