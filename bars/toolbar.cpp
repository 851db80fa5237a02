#include "bars/toolbar.h"

namespace {

constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT kHoverMs = 200;
constexpr int kStripResource = 2;
constexpr int kMargin = 2;           // left and top of the first record
constexpr int kSeparatorWidth = 16;  // a separator is a gap this wide

HBRUSH FaceBrush() { return reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1)); }

// How each state draws a button, in this order: fill with the face colour,
// copy the picture at the offset, draw the edge over it (none when 0).
struct Look {
    int state;
    bool fill;
    int offset;
    UINT edge;
    UINT flags;
};
constexpr Look kLooks[] = {
    // state            fill   offset  edge             flags
    {cToolBar::Pressed, true, 2, EDGE_SUNKEN, BF_SOFT | BF_RECT},
    {cToolBar::Normal, true, 1, 0, 0},
    {cToolBar::Hot, false, 1, BDR_RAISEDOUTER, BF_SOFT | BF_RECT},
};

const Look* LookOf(int state) {
    for (const Look& look : kLooks)
        if (look.state == state) return &look;
    return nullptr;
}

}  // namespace

cToolBar::cToolBar()
    : buttons(nullptr), buttonCount(0), cellWidth(32), cellHeight(32), hotIndex(-1), pressedIndex(-1),
      timerId(0), inCommand(0), hBitmap(nullptr), hOldBitmap(nullptr), hMemDC(nullptr) {}

cToolBar::~cToolBar() { delete[] buttons; }

const char* cToolBar::ClassName() { return "cToolBar"; }

// No CS_DBLCLKS: a quick second click arrives as another press.
void cToolBar::FillWndClass(WNDCLASSA& wc) {
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszMenuName = nullptr;
}

LRESULT cToolBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The pointer's position comes as two unsigned 16-bit halves.
    int x = LOWORD(static_cast<DWORD_PTR>(lParam));
    int y = HIWORD(static_cast<DWORD_PTR>(lParam));
    switch (msg) {
    case WM_CREATE: return OnCreate();
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_SIZE: OnSize(); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_WININICHANGE: OnSettingChange(); return DefaultProc(msg, wParam, lParam);
    case WM_TIMER: OnTimer(); return 0;
    case WM_MOUSEMOVE: OnMouseMove(x, y); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(x, y); return 0;
    case WM_LBUTTONUP: OnLButtonUp(x, y); return 0;
    case WM_GETACCROLE: return ACCROLE_TOOLBAR;
    case WM_GETACCPART: return OnGetAccPart(static_cast<int>(wParam), reinterpret_cast<ACCPART*>(lParam));
    default: return DefaultProc(msg, wParam, lParam);
    }
}

// The light and dark greys of the strip become the current 3D colours.
HBITMAP cToolBar::LoadImages() {
    return static_cast<HBITMAP>(
        LoadImageA(hInst, MAKEINTRESOURCEA(kStripResource), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
}

// ---------------------------------------------------------------- records

void cToolBar::SetButtons(const ToolButtonDef* table, int count) {
    delete[] buttons;
    if (!table || count < 0) count = 0;
    buttons = new ToolButton[static_cast<unsigned>(count)];
    for (int i = 0; i < count; ++i) {
        ToolButton& b = buttons[i];
        b.kind = table[i].kind;
        b.width = b.kind == Separator ? kSeparatorWidth : cellWidth + 2;
        b.height = cellHeight + 2;
        b.image = table[i].image;
        b.command = table[i].command;
    }
    buttonCount = count;
    LayoutButtons();
}

// Left to right with no gaps; separators make the gaps.
void cToolBar::LayoutButtons() {
    int x = kMargin;
    for (int i = 0; i < buttonCount; ++i) {
        buttons[i].x = x;
        buttons[i].y = kMargin;
        x += buttons[i].width;
    }
}

int cToolBar::HitTest(int x, int y) {
    for (int i = 0; i < buttonCount; ++i) {
        const ToolButton& b = buttons[i];
        if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return i;
    }
    return -1;
}

int cToolBar::GetHeight() { return cellHeight + 6; }

// ---------------------------------------------------------------- drawing

// An index past the records may be left in hotIndex by a smaller table.
void cToolBar::DrawButton(HDC hdc, int index, int state) {
    if (index < 0 || index >= buttonCount) return;
    const ToolButton& b = buttons[index];
    const Look* look = LookOf(state);
    if (b.kind == Separator || !look) return;
    RECT r{b.x, b.y, b.x + b.width, b.y + b.height};
    if (look->fill) FillRect(hdc, &r, FaceBrush());
    BitBlt(hdc, b.x + look->offset, b.y + look->offset, cellWidth, cellHeight, hMemDC, b.image * cellWidth, 0,
           SRCCOPY);
    if (look->edge) DrawEdge(hdc, &r, look->edge, look->flags);
}

// Straight to the window, so the change shows without waiting for a paint.
void cToolBar::RedrawButton(int index, int state) {
    HDC hdc = GetDC(hwnd);
    DrawButton(hdc, index, state);
    ReleaseDC(hwnd, hdc);
}

void cToolBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    DrawEdge(hdc, &client, EDGE_ETCHED, BF_RECT);
    for (int i = 0; i < buttonCount; ++i) {
        int state = Normal;
        if (i == hotIndex) state = i == pressedIndex ? Pressed : Hot;
        DrawButton(hdc, i, state);
    }
    EndPaint(hwnd, &ps);
}

// The class style repaints the whole bar on every size change.
void cToolBar::OnSize() {}

// ---------------------------------------------------------------- image strip

// The strip stays selected in a memory DC for the bar's life: a picture is one copy.
LRESULT cToolBar::OnCreate() {
    HDC hdc = GetDC(hwnd);
    hMemDC = CreateCompatibleDC(hdc);
    ReleaseDC(hwnd, hdc);
    hBitmap = LoadImages();
    hOldBitmap = SelectObject(hMemDC, hBitmap);
    return 0;
}

void cToolBar::OnDestroy() {
    SelectObject(hMemDC, hOldBitmap);
    DeleteDC(hMemDC);
    DeleteObject(hBitmap);
    hMemDC = nullptr;
    hBitmap = nullptr;
    hOldBitmap = nullptr;
}

// Loaded afresh so the pictures' greys follow the new 3D colours.
void cToolBar::OnSettingChange() {
    OnDestroy();
    OnCreate();
}

// ---------------------------------------------------------------- pointer tracking

void cToolBar::OnMouseMove(int x, int y) {
    int i = HitTest(x, y);
    if (i == hotIndex) return;
    if (hotIndex >= 0) RedrawButton(hotIndex, Normal);
    if (i >= 0 && i == pressedIndex) RedrawButton(i, Pressed);
    else if (i >= 0) DrawHot(i);
    hotIndex = i;
}

// Whatever is drawn hot needs the timer running, or nothing would end it
// once the pointer leaves without a move over bare bar space.
void cToolBar::DrawHot(int i) {
    RedrawButton(i, Hot);
    if (timerId == 0) timerId = static_cast<UINT>(SetTimer(hwnd, kHoverTimer, kHoverMs, nullptr));
}

// A press or release may come at a point the bar had no move for (the
// pointer jumped); the hot state catches up first, so only one record shows it.
void cToolBar::OnLButtonDown(int x, int y) {
    OnMouseMove(x, y);
    int i = HitTest(x, y);
    if (i < 0) return;  // off every record: nothing, and no capture
    RedrawButton(i, Pressed);
    hotIndex = i;
    pressedIndex = i;
    SetCapture(hwnd);
}

void cToolBar::OnLButtonUp(int x, int y) {
    OnMouseMove(x, y);
    int i = HitTest(x, y);
    ReleaseCapture();
    if (i >= 0 && i == pressedIndex) {
        // The parent may run a modal loop; inCommand keeps the timer from
        // ending the hot state meanwhile.
        inCommand = 1;
        SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(buttons[i].command, 0), reinterpret_cast<LPARAM>(hwnd));
        inCommand = 0;
        DrawHot(i);
    }
    pressedIndex = -1;
}

// Screen readers see each button, named after its command.
BOOL cToolBar::OnGetAccPart(int index, ACCPART* part) {
    int n = -1;
    for (int i = 0; i < buttonCount && part; ++i) {
        const ToolButton& b = buttons[i];
        if (b.kind == Separator || ++n != index) continue;
        part->rcPart = RECT{b.x, b.y, b.x + b.width, b.y + b.height};
        part->idCommand = static_cast<UINT>(b.command);
        return TRUE;
    }
    return FALSE;
}

// The only timer: end the hot state once the pointer has left the bar.
void cToolBar::OnTimer() {
    POINT p;
    GetCursorPos(&p);
    LRESULT hit = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    if (hit == HTCLIENT || inCommand || timerId == 0) return;
    KillTimer(hwnd, kHoverTimer);
    timerId = 0;
    RedrawButton(hotIndex, Normal);
    hotIndex = -1;
}
