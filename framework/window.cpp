/*
 * Ties C++ objects to platform windows. Create and CreateEx differ in background brush and
 * extended style and meet in CreateCommon, which registers the class if needed and makes the
 * window. Messages that arrive during creation find their object through pCreating; later ones
 * find it in the window's user-data slot.
 */
#include "framework/window.h"

cWindow* pCreating = nullptr;

cWindow::cWindow() : hwnd(nullptr) {}

// A window that went with its parent leaves a stale handle here; handles are
// never reused, so asking IsWindow keeps it from reaching another window.
cWindow::~cWindow() {
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    hwnd = nullptr;
}

const char* cWindow::ClassName() { return "cWindow"; }

void cWindow::FillWndClass(WNDCLASSA&) {}

LRESULT cWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A WndProc override that goes straight to DefaultProc, as cDialogBox's does, skips this quit.
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefaultProc(msg, wParam, lParam);
}

LRESULT cWindow::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND cWindow::Create(cWindow* parent, const char* caption, DWORD style, int menuOrId, int x, int y, int width,
                     int height) {
    return CreateCommon(parent, caption, style, 0, menuOrId, x, y, width, height,
                        reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1)));
}

HWND cWindow::CreateEx(cWindow* parent, const char* caption, DWORD style, DWORD exStyle, int menuOrId, int x,
                       int y, int width, int height) {
    return CreateCommon(parent, caption, style, exStyle, menuOrId, x, y, width, height,
                        static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
}

HWND cWindow::CreateCommon(cWindow* parent, const char* caption, DWORD style, DWORD exStyle, int menuOrId, int x,
                           int y, int width, int height, HBRUSH defaultBackground) {
    // Must precede CreateWindowExA, which sends the first messages before it returns. A window
    // made inside WM_CREATE may overwrite it, since the outer window is bound by then.
    pCreating = this;
    HWND parentHandle = parent ? parent->hwnd : nullptr;
    const char* className = ClassName();
    WNDCLASSA wc{};
    // A class found here, the system's or one registered earlier, keeps its settings: FillWndClass
    // is not asked and this call's brush is ignored.
    if (!GetClassInfoA(hInst, className, &wc)) {
        wc.style = CS_DBLCLKS;
        wc.hInstance = hInst;
        wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = defaultBackground;
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = className;
        FillWndClass(wc);
        // Set after FillWndClass, so no override can replace the procedure.
        wc.lpfnWndProc = SharedWndProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 4;  // unused: the object lives in the user-data slot
        RegisterClassA(&wc);
    }
    HMENU menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(menuOrId));
    // For an own class SharedWndProc has already stored hwnd, so WM_CREATE handlers can use it;
    // for the system's controls this assignment is the first.
    hwnd = CreateWindowExA(exStyle, className, caption, style, x, y, width, height, parentHandle, menu, hInst,
                           nullptr);
    return hwnd;
}

LRESULT CALLBACK SharedWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* object = reinterpret_cast<cWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!object) {
        // The first message of a new window: it belongs to the object being created.
        object = pCreating;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        object->hwnd = hwnd;
    }
    return object->WndProc(msg, wParam, lParam);
}

const char* cButton::ClassName() { return "BUTTON"; }
const char* cStatic::ClassName() { return "STATIC"; }
const char* cEditBox::ClassName() { return "EDIT"; }
