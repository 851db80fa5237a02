#include "editor/mainwnd.h"

#include "app/app.h"
#include "settings/settings.h"

UINT uFindMsg = 0;

namespace {

constexpr int kEditId = 1;
constexpr int kStatusId = 2;
constexpr int kToolbarId = 3;

// The toolbar's buttons: strip cell, command, kind (0 button, 1 separator).
const ToolButtonDef kToolButtons[] = {
    {0, 11842, 0},  // New
    {1, 11843, 0},  // Open
    {2, 11844, 0},  // Save
    {0, 0, 1},
    {3, 11848, 0},  // Print
    {0, 0, 1},
    {4, 11852, 0},  // Cut
    {5, 11853, 0},  // Copy
    {6, 11854, 0},  // Paste
};
static_assert(sizeof kToolButtons / sizeof kToolButtons[0] == 9, "the toolbar has nine rows");

}  // namespace

// The object is static, so every member not named here starts zero.
cMainWnd::cMainWnd()
    : editFont(nullptr, 10, 0, 0, 0), filePath{}, fileTitle{}, findWhat{}, replaceWith{}, textCache(nullptr),
      tabSize(0), modified(0), printSetupReady(0), hDevMode(nullptr), hDevNames(nullptr) {
    ReadSettings(*this);
}

// The members are still alive here; they go after this.
cMainWnd::~cMainWnd() { WriteSettings(*this); }

const char* cMainWnd::ClassName() { return "cMainWnd"; }

// No double clicks, the program's icon and menu, a white background.
void cMainWnd::FillWndClass(WNDCLASSA& wc) {
    wc.style = 0;
    wc.hIcon = LoadIconA(hInst, MAKEINTRESOURCEA(1));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = MAKEINTRESOURCEA(1);
}

LRESULT cMainWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The Find dialog's registered message; 0 until registered, matching nothing.
    if (uFindMsg && msg == uFindMsg) {
        OnFindMsg(reinterpret_cast<const FINDREPLACEA*>(lParam));
        return 0;
    }
    if (msg == kCheckDiskMsg) {
        CheckDiskOnActivate();
        return 0;
    }
    switch (msg) {
    case WM_CREATE: return OnCreate();
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_SIZE: LayoutChildren(LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SETFOCUS: SetFocus(editBox.hwnd); return 0;
    case WM_ACTIVATE: PostDiskCheck(wParam); return DefaultProc(msg, wParam, lParam);
    case WM_PAINT: OnPaint(); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_ERASEBKGND: return 1;  // the children cover the client area
    case WM_QUERYENDSESSION: return OnQueryEndSession(lParam);
    case WM_ENDSESSION: OnEndSession(wParam, lParam); return 0;
    case WM_TIMER:
        if (!IsRecoveryTimer(wParam)) return DefaultProc(msg, wParam, lParam);
        OnRecoveryTimer();
        return 0;
    case WM_WININICHANGE: return OnWinIniChange(wParam, lParam);
    case WM_COMMAND: return OnCommand(HIWORD(wParam), LOWORD(wParam), lParam);
    case WM_INITMENU: OnInitMenu(); return 0;
    case WM_DROPFILES: OpenDropped(reinterpret_cast<HDROP>(wParam)); return 0;
    default: return DefaultProc(msg, wParam, lParam);
    }
}

void cMainWnd::CreateEditControl() {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_NOHIDESEL;
    if (!bWrapText) style |= WS_HSCROLL;
    editBox.CreateEx(this, "", style, WS_EX_CLIENTEDGE, kEditId, 0, 0, 0, 0);
    SendMessageA(editBox.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(editFont.GetHandle()), 0);
}

LRESULT cMainWnd::OnCreate() {
    fileTitle[0] = '\0';
    filePath[0] = '\0';
    textCache = nullptr;
    hFindDlg = nullptr;
    InitFind();
    editFont.SetAttributes("Courier", 10, 0, 0, 0);
    statusBar.Create(this, "", WS_CHILD | WS_VISIBLE, kStatusId, 0, 0, 0, 0);
    toolBar.Create(this, "", WS_CHILD | WS_VISIBLE, kToolbarId, 0, 0, 0, 0);
    toolBar.SetButtons(kToolButtons, sizeof kToolButtons / sizeof kToolButtons[0]);
    CreateEditControl();
    UpdateTitle();
    uFindMsg = RegisterWindowMessageA("commdlg_FindReplace");
    tabSize = 4;
    DragAcceptFiles(hwnd, TRUE);
    return 0;
}

// A bar whose flag is off is not moved: it keeps its last place and takes no room.
void cMainWnd::LayoutChildren(int width, int height) {
    int toolbarHeight = 0, statusHeight = 0;
    if (bToolbarVisible) {
        toolbarHeight = toolBar.GetHeight();
        MoveWindow(toolBar.hwnd, 0, 0, width, toolbarHeight, TRUE);
    }
    if (bStatusVisible) {
        statusHeight = statusBar.GetHeight();
        MoveWindow(statusBar.hwnd, 0, height - statusHeight, width, statusHeight, TRUE);
    }
    MoveWindow(editBox.hwnd, 0, toolbarHeight, width, height - toolbarHeight - statusHeight, TRUE);
}

// The sunken frame just outside the edit control.
void cMainWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetWindowRect(editBox.hwnd, &r);
    POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
    ScreenToClient(hwnd, &topLeft);
    ScreenToClient(hwnd, &bottomRight);
    r = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    InflateRect(&r, 2, 2);
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    EndPaint(hwnd, &ps);
}

// Exit, the close box and the system menu all come here.
void cMainWnd::OnClose() {
    if (!QuerySave()) return;
    SavePlacement(*this);
    DestroyWindow(hwnd);
    hwnd = nullptr;
}

LRESULT cMainWnd::OnWinIniChange(WPARAM wParam, LPARAM lParam) {
    SendMessageA(toolBar.hwnd, WM_WININICHANGE, wParam, lParam);
    SendMessageA(statusBar.hwnd, WM_WININICHANGE, wParam, lParam);
    SendMessageA(editBox.hwnd, WM_WININICHANGE, wParam, lParam);
    return DefaultProc(WM_WININICHANGE, wParam, lParam);
}
