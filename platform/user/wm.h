// The window manager's state. Windows form a tree under the desktop: top-level
// windows (no WS_CHILD, or WS_POPUP) each own a host screen window and a
// surface; children are rectangles that paint into their top-level window's
// surface. Start reading at Window, then windows.cpp (creation, destruction,
// geometry), queue.cpp (the message queue), input.cpp and paint.cpp.
#pragma once

#include <platform/kernel.h>
#include <platform/user.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdi/region.h"

namespace gdi {
struct Surface;
}
namespace host {
class ScreenWindow;
struct Event;
}
namespace res {
struct Resource;
}

namespace wm {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;   // by name, or
    int menuId = 0;         // by number
    bool system = false;    // exists from the start for every module
};

enum class ShowState { Normal, Minimized, Maximized };

// One of a window's own scroll bars. A window created with WS_VSCROLL or
// WS_HSCROLL starts with the range 0 to 100.
struct ScrollBar {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;   // where the thumb is dragged to, while it is
    bool tracking = false;
    bool touched = false;  // set by the program at least once
};

struct Window {
    HWND handle = nullptr;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    Window* parent = nullptr;           // children only
    HWND owner = nullptr;               // top-level only
    std::vector<Window*> children;      // z-order, topmost first
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{0, 0, 0, 0};              // window rectangle: parent client coords, or screen
    RECT client{0, 0, 0, 0};            // client rectangle in window coordinates
    std::string text;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;                    // child id
    HMENU menu = nullptr;               // top-level menu bar
    HINSTANCE instance = nullptr;
    std::vector<unsigned char> extra;

    gdi::Region update;                 // client coordinates
    bool erasePending = false;
    bool ncPaintPending = false;
    bool created = false;               // WM_NCCREATE done: destruction sends messages
    bool destroying = false;

    // top-level only
    host::ScreenWindow* screen = nullptr;
    std::shared_ptr<gdi::Surface> surface;
    RECT margins{0, 0, 0, 0};           // the desktop's frame around the host window
    ShowState showState = ShowState::Normal;
    RECT normalRect{0, 0, 0, 0};        // placement: the restored window rectangle
    POINT askedOrigin{0, 0};            // where the program last put the frame
    bool restoreToMaximized = false;    // minimised: restoring maximises
    RECT placedInner{0, 0, 0, 0};       // the host window's rectangle as last asked for
    RECT placedMargins{0, 0, 0, 0};     // and the frame it was thought to have then
    bool placementToFrame = false;      // SetWindowPlacement's rectangle awaits the desktop's frame
    RECT placementAsked{0, 0, 0, 0};    // once placed again: where the frame must end up
    int placementChecks = 0;            // host reports still to check against it
    bool hostStateAsked = false;        // the desktop has yet to confirm showState
    DWORD hostStateAskedAt = 0;         // tick of that request
    HWND lastFocus = nullptr;           // restored on activation

    ScrollBar vScroll;                  // WS_VSCROLL, SB_VERT
    ScrollBar hScroll;                  // WS_HSCROLL, SB_HORZ

    bool IsTopLevel() const { return parent == nullptr; }
    bool Visible() const { return (style & WS_VISIBLE) != 0; }
};

// ---------------------------------------------------------------- lookup

Window* Find(HWND hwnd);             // live windows only
Window* FindAny(HWND hwnd);          // also windows being destroyed
Window* TopLevelOf(Window* w);
std::vector<Window*> TopLevels();    // creation order
bool IsTopLevelStyle(DWORD style);
RECT LastKnownMargins();
void RememberMargins(const RECT& margins);

WindowClass* FindClass(LPCSTR name, HINSTANCE instance);
void RegisterSystemClasses();
// The window procedure of a system control class.
WNDPROC SystemControlProc(const char* className);

// ---------------------------------------------------------------- geometry

// Offset of the window's top-left corner on its top-level surface.
POINT SurfaceOrigin(Window* w);
// The window's client rectangle in screen coordinates.
RECT ClientOnScreen(Window* w);
bool ReallyVisible(Window* w);       // it and every ancestor visible
int MenuBarHeight(Window* w);
int MenuBarRowHeight();
std::vector<RECT> MenuBarItemRects(Window* w);  // window coordinates
void PaintMenuBar(Window* w);
// Computes the client rectangle from the window rectangle and styles.
void RecalcClient(Window* w);
// Window rectangle update from the host (resize, move, frame change).
void ApplyHostGeometry(Window* w, const RECT& inner, const RECT& margins);
void ApplyHostState(Window* w, int hostState);
void SyncHostGeometry(Window* w);

// ---------------------------------------------------------------- painting

void Invalidate(Window* w, const RECT* clientRect, bool erase, bool children);
void InvalidateNonClient(Window* w);
// Invalidates the area of parent's client rect (parent coordinates) for the
// parent and every child under it.
void InvalidateArea(Window* parent, const RECT& area);
void InvalidateAll(Window* topLevel);
Window* NextWindowToPaint();
void PresentAll();
void ResizeSurface(Window* topLevel);
gdi::Region VisibleRegion(Window* w, bool clientOnly);  // surface coordinates

// ---------------------------------------------------------------- scroll bars and caret

// A scroll bar's rectangle in window coordinates; empty when it has none.
RECT ScrollBarRect(Window* w, int bar);
// Draws the window's scroll bars with a DC of its whole window (WM_NCPAINT).
void PaintScrollBars(Window* w, HDC windowDC);
// A press on a scroll bar (HTVSCROLL or HTHSCROLL at a screen point): tracks
// the pointer in a modal loop, sending WM_VSCROLL or WM_HSCROLL, until release.
void TrackScrollBar(Window* w, int hit, POINT screen);

// BeginPaint takes the caret off the window it paints, EndPaint puts it back.
void HideCaretForPaint(Window* w);
void RestoreCaretAfterPaint(HWND hwnd);
// The caret goes with its window.
void ForgetCaret(HWND hwnd);

// Timers of the platform's own: the queue runs a due one's callback while it
// fetches, and it never turns into a WM_TIMER. Setting one again restarts it.
enum class InternalTimer { CaretBlink };
void SetInternalTimer(InternalTimer id, UINT elapseMs, void (*callback)());
void KillInternalTimer(InternalTimer id);
void RunDueInternalTimers();
int MsUntilInternalTimer();  // -1 when none runs

// ---------------------------------------------------------------- input

void HandleHostEvents();
// The deepest visible, enabled window of top under a screen point (top itself at least).
Window* WindowAt(Window* top, POINT screen);
void ForgetWindow(Window* w);        // focus, capture, hover, active
void SetActiveTopLevel(Window* w, bool byClick);
void UpdateKeyStateFromMessage(const MSG& msg);
// The virtual key of the last key pressed, 0 when a button was pressed since.
int LastKeyPressed();
// The characters TranslateMessage posts for a key message it takes.
std::string TakeKeyText(const MSG& msg);

// ---------------------------------------------------------------- session end

// The desktop session's end reaching the windows (host::SessionHandlers):
// WM_QUERYENDSESSION to every top-level window, false when one refuses; and
// WM_ENDSESSION to each, after which an ending session ends the process
// with the event's exit code, static objects destroyed as at any exit.
bool QueryEndSession(bool critical);
void EndSession(const host::Event& ev);
// Connects both to the host.
void ConnectSession();
// How the process ends: std::exit unless a test takes the call instead.
void SetProcessEnd(void (*end)(int exitCode));

// ---------------------------------------------------------------- resources

// What an icon or cursor handle stands for; false for a handle that is none.
bool DescribeIcon(HICON icon, bool* cursor, int* systemId, const res::Resource** resource);

// ---------------------------------------------------------------- queue

void PostInput(const MSG& msg, std::string keyText = {});
// One turn of fetching: what GetMessageA and PeekMessageA share.
bool FetchMessage(MSG* msg, HWND filter, UINT first, UINT last, bool remove);
// Milliseconds until the next timer is due; -1 when there is none.
int MsUntilNextTimer();
// The one kind of nested loop every modal piece of the platform runs: it
// fetches and dispatches the messages of every window of the thread until
// done() holds. A WM_QUIT it takes ends it and is posted again for the loop
// outside; it then returns false. take, when given, sees every other message
// first; one it takes is not dispatched (a tracking loop's own pointer input).
bool WaitForMessage(MSG* msg, HWND hwnd, UINT first, UINT last, const std::function<bool()>& stop);
bool ModalLoop(const std::function<bool()>& done, const std::function<bool(const MSG&)>& take = {});
void KillTimersOf(HWND hwnd);
void RemoveMessagesOf(HWND hwnd);
DWORD MessageTime();
POINT LastMessagePos();

}  // namespace wm
