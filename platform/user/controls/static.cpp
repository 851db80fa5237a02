// The STATIC control: a label (left, centred or right, wrapped at words, with
// & marking the mnemonic unless SS_NOPREFIX) or, with SS_ICON, an icon. It
// takes no input and sends no notifications; the dialog manager reads its
// mnemonic. Start at StaticProc.
#include <platform/gdi.h>
#include <platform/user.h>

#include <memory>
#include <unordered_map>

#include "user/controls/look.h"

namespace statics {
namespace {

struct Static {
    HWND hwnd = nullptr;
    HFONT font = nullptr;  // null: the system font
    HICON icon = nullptr;  // SS_ICON
};

std::unordered_map<HWND, std::unique_ptr<Static>>& Statics() {
    static auto* statics = new std::unordered_map<HWND, std::unique_ptr<Static>>;
    return *statics;
}

Static* Find(HWND hwnd) {
    auto it = Statics().find(hwnd);
    return it == Statics().end() ? nullptr : it->second.get();
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

bool IsIcon(HWND hwnd) { return (StyleOf(hwnd) & SS_TYPEMASK) == SS_ICON; }

// The DrawTextA format of a text style; any other type is drawn as left text.
UINT TextFormat(DWORD style) {
    UINT format = DT_WORDBREAK | DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER; break;
    case SS_RIGHT: format |= DT_RIGHT; break;
    default: break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    return format;
}

void Redraw(const Static& s) { InvalidateRect(s.hwnd, nullptr, TRUE); }

void Paint(const Static& s, HDC hdc) {
    RECT client;
    GetClientRect(s.hwnd, &client);
    HGDIOBJ oldFont = s.font ? SelectObject(hdc, s.font) : nullptr;
    HBRUSH ground = controls::AskColours(s.hwnd, hdc, WM_CTLCOLORSTATIC);
    if (ground) FillRect(hdc, &client, ground);
    if (IsIcon(s.hwnd)) {
        if (s.icon) DrawIcon(hdc, 0, 0, s.icon);
    } else {
        controls::DrawLabel(hdc, controls::TextOf(s.hwnd), client, TextFormat(StyleOf(s.hwnd)),
                            controls::InkOf(s.hwnd));
    }
    if (oldFont) SelectObject(hdc, oldFont);
}

LRESULT OnNcCreate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    auto s = std::make_unique<Static>();
    s->hwnd = hwnd;
    Statics()[hwnd] = std::move(s);
    return DefWindowProcA(hwnd, WM_NCCREATE, wParam, lParam);
}

LRESULT OnNcDestroy(HWND hwnd) {
    Statics().erase(hwnd);
    return 0;
}

LRESULT OnPaint(const Static& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(s.hwnd, &ps);
    if (hdc) Paint(s, hdc);
    EndPaint(s.hwnd, &ps);
    return 0;
}

LRESULT OnSetText(const Static& s, LPARAM lParam) {
    LRESULT result = DefWindowProcA(s.hwnd, WM_SETTEXT, 0, lParam);
    Redraw(s);
    return result;
}

LRESULT OnSetFont(Static& s, WPARAM wParam, LPARAM lParam) {
    s.font = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam)) Redraw(s);
    return 0;
}

// An icon static takes the icon's size, as the real one does.
LRESULT OnSetIcon(Static& s, WPARAM wParam) {
    HICON old = s.icon;
    s.icon = reinterpret_cast<HICON>(wParam);
    if (IsIcon(s.hwnd) && s.icon)
        SetWindowPos(s.hwnd, nullptr, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Redraw(s);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT Dispatch(Static& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: return OnPaint(s);
    case WM_ERASEBKGND: return 1;  // painting fills the background from WM_CTLCOLORSTATIC
    case WM_SETTEXT: return OnSetText(s, lParam);
    case WM_SETFONT: return OnSetFont(s, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_ENABLE: Redraw(s); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETICON: return OnSetIcon(s, wParam);
    case STM_GETICON: return reinterpret_cast<LRESULT>(s.icon);
    default: return DefWindowProcA(s.hwnd, msg, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) return OnNcCreate(hwnd, wParam, lParam);
    if (msg == WM_NCDESTROY) return OnNcDestroy(hwnd);
    Static* s = Find(hwnd);
    if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
    return Dispatch(*s, msg, wParam, lParam);
}

}  // namespace statics
