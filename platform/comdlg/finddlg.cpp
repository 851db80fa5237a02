// FindTextA: a modeless dialog of our own, made of STATIC, EDIT and BUTTON
// controls laid out from a table in dialog units. The program's main loop
// gives it the keyboard interface through IsDialogMessageA. It reads the text
// and the options from the caller's record when it opens, writes them back
// whenever it reports, and reports to its owner with the registered
// "commdlg_FindReplace" message: FR_FINDNEXT for Find Next, FR_DIALOGTERM
// once its window is gone. The first dialog of the run is centred over its
// owner; later ones open where the last one was left. Start at FindTextA at
// the bottom; the controls are the table kControls.
#include "comdlg/finddlg.h"

#include <platform/gdi.h>
#include <platform/kernel.h>
#include <platform/user.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "comdlg/error.h"
#include "host/host.h"

namespace comdlg {
namespace {

// ---------------------------------------------------------------- the controls

struct ControlRow {
    int id;
    const char* cls;
    const char* text;
    DWORD style;
    DWORD exStyle;
    RECT dlu;  // left, top, right, bottom in dialog units
};

// In dialog order, which is the Tab order.
// id                cls       text                       style                                                  ex style          left top right bottom
constexpr ControlRow kControls[] = {
    {kFindLabelId,   "STATIC", "Fi&nd what:",             SS_LEFT,                                               0,                {4, 8, 46, 16}},
    {kFindTextId,    "EDIT",   "",                        ES_LEFT | ES_AUTOHSCROLL | WS_GROUP | WS_TABSTOP,      WS_EX_CLIENTEDGE, {47, 7, 175, 19}},
    {kWholeWordId,   "BUTTON", "Match &whole word only",  BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP,               0,                {4, 26, 104, 38}},
    {kMatchCaseId,   "BUTTON", "Match &case",             BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP,               0,                {4, 42, 68, 54}},
    {kDirectionId,   "BUTTON", "Direction",               BS_GROUPBOX | WS_GROUP,                                0,                {107, 26, 175, 54}},
    {kUpId,          "BUTTON", "&Up",                     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,            0,                {111, 38, 136, 50}},
    {kDownId,        "BUTTON", "&Down",                   BS_AUTORADIOBUTTON,                                    0,                {138, 38, 173, 50}},
    {IDOK,           "BUTTON", "&Find Next",              BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP,              0,                {182, 5, 232, 19}},
    {IDCANCEL,       "BUTTON", "Cancel",                  BS_PUSHBUTTON | WS_TABSTOP,                            0,                {182, 23, 232, 37}},
};
constexpr SIZE kDialogDlu{236, 62};

// The options the dialog shows and writes back; the event bits it sets.
constexpr DWORD kOptions = FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE;
constexpr DWORD kEvents = FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM;
// What a caller may pass: the options, and the events a reused record still holds.
constexpr DWORD kAccepted = kOptions | kEvents;

// ---------------------------------------------------------------- layout

// Dialog units of the desktop's UI font: a quarter of its average character
// width across, an eighth of its height down.
struct DialogUnits {
    int baseX = 6;
    int baseY = 13;
    int X(int dlu) const { return MulDiv(dlu, baseX, 4); }
    int Y(int dlu) const { return MulDiv(dlu, baseY, 8); }
    RECT Rect(const RECT& r) const { return RECT{X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }
};

DialogUnits UnitsOf(HFONT font) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    DialogUnits units;
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    SIZE extent{0, 0};
    if (GetTextMetricsA(dc, &tm) && tm.tmHeight > 0) units.baseY = tm.tmHeight;
    if (GetTextExtentPoint32A(dc, kAlphabet, 52, &extent) && extent.cx > 0) units.baseX = (extent.cx / 26 + 1) / 2;
    SelectObject(dc, old);
    DeleteDC(dc);
    return units;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Where the last dialog of the run stood; none before the first.
std::optional<POINT>& LastPlace() {
    static std::optional<POINT> place;
    return place;
}

// The frame centred over the owner the first time, where the last one was
// left later; on the owner's screen either way.
RECT Place(HWND owner, SIZE client, DWORD style, DWORD exStyle) {
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int w = Width(frame), h = Height(frame);
    RECT over;
    GetWindowRect(owner, &over);
    RECT screen = host::NearestScreenRect(over, true);
    POINT at{(over.left + over.right - w) / 2, (over.top + over.bottom - h) / 2};
    if (LastPlace()) at = *LastPlace();
    at.x = std::clamp<int>(at.x, screen.left, std::max<int>(screen.left, screen.right - w));
    at.y = std::clamp<int>(at.y, screen.top, std::max<int>(screen.top, screen.bottom - h));
    return RECT{at.x, at.y, at.x + w, at.y + h};
}

// ---------------------------------------------------------------- the dialog window

constexpr const char* kDialogClass = "FindDialog";
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

struct FindDialog {
    LPFINDREPLACEA fr = nullptr;
    UINT message = 0;
    HWND owner = nullptr;
    bool adopted = false;  // the window owns the state once its creation succeeded
    bool closed = false;   // by the person: Close reports the end itself
};

FindDialog* DialogOf(HWND hwnd) { return reinterpret_cast<FindDialog*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

bool Checked(HWND dialog, int id) { return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Check(HWND dialog, int id, bool on) {
    SendMessageA(GetDlgItem(dialog, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The dialog's text and options go into the record, with the event.
void WriteBack(HWND dialog, FINDREPLACEA& fr, DWORD event) {
    GetWindowTextA(GetDlgItem(dialog, kFindTextId), fr.lpstrFindWhat, fr.wFindWhatLen);
    DWORD flags = fr.Flags & ~(kOptions | kEvents);
    if (Checked(dialog, kDownId)) flags |= FR_DOWN;
    if (Checked(dialog, kWholeWordId)) flags |= FR_WHOLEWORD;
    if (Checked(dialog, kMatchCaseId)) flags |= FR_MATCHCASE;
    fr.Flags = flags | event;
}

void Report(const FindDialog& d) { SendMessageA(d.owner, d.message, 0, reinterpret_cast<LPARAM>(d.fr)); }

// Find Next may be pressed only with something to find.
void OnTextChanged(HWND dialog) {
    EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, kFindTextId)) > 0);
}

// The end goes into the record and out to the owner.
void ReportEnd(const FindDialog& d) {
    d.fr->Flags = (d.fr->Flags & ~kEvents) | FR_DIALOGTERM;
    if (IsWindow(d.owner)) Report(d);
}

// Cancel, Escape and the close box. The text and options typed stay for the
// next search; the owner hears of the end once the handle is dead.
void Close(HWND dialog, FindDialog& d) {
    WriteBack(dialog, *d.fr, 0);
    FindDialog copy = d;
    d.closed = true;
    DestroyWindow(dialog);
    ReportEnd(copy);
}

LRESULT OnCommand(HWND dialog, FindDialog& d, WPARAM wParam) {
    int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kFindTextId && code == EN_CHANGE) OnTextChanged(dialog);
    if (code != BN_CLICKED) return 0;
    if (id == IDOK && IsWindowEnabled(GetDlgItem(dialog, IDOK))) {
        WriteBack(dialog, *d.fr, FR_FINDNEXT);
        Report(d);
    } else if (id == IDCANCEL) {
        Close(dialog, d);
    }
    return 0;
}

// Destroyed some other way (with its owner, say): the owner hears of it
// now, while the handle is still good, or never.
void OnNcDestroy(HWND dialog) {
    FindDialog* state = DialogOf(dialog);
    SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
    if (!state || !state->adopted) return;  // a failed creation: the maker still owns it
    std::unique_ptr<FindDialog> d(state);
    RECT r;
    if (GetWindowRect(dialog, &r)) LastPlace() = POINT{r.left, r.top};
    if (!d->closed) ReportEnd(*d);
}

LRESULT OnNcCreate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    return DefWindowProcA(hwnd, WM_NCCREATE, wParam, lParam);
}

LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) return OnNcCreate(hwnd, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        OnNcDestroy(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    FindDialog* d = DialogOf(hwnd);
    if (!d) return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_COMMAND: return OnCommand(hwnd, *d, wParam);
    case WM_CLOSE: Close(hwnd, *d); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

bool RegisterDialogClass() {
    WNDCLASSA existing;
    if (GetClassInfoA(nullptr, kDialogClass, &existing)) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DialogProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kDialogClass;
    return RegisterClassA(&wc) != 0;
}

bool MakeControls(HWND dialog, const DialogUnits& units, HFONT font) {
    for (const ControlRow& row : kControls) {
        RECT r = units.Rect(row.dlu);
        HWND hwnd = CreateWindowExA(row.exStyle, row.cls, row.text, WS_CHILD | WS_VISIBLE | row.style, r.left, r.top,
                                    Width(r), Height(r), dialog,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), nullptr, nullptr);
        if (!hwnd) return false;
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return true;
}

// The record's text (cut to what the box may hold) and options.
void ReadRecord(HWND dialog, const FINDREPLACEA& fr) {
    HWND edit = GetDlgItem(dialog, kFindTextId);
    SendMessageA(edit, EM_LIMITTEXT, fr.wFindWhatLen - 1u, 0);
    std::string text(fr.lpstrFindWhat, strnlen(fr.lpstrFindWhat, fr.wFindWhatLen - 1u));
    SetWindowTextA(edit, text.c_str());
    Check(dialog, kWholeWordId, fr.Flags & FR_WHOLEWORD);
    Check(dialog, kMatchCaseId, fr.Flags & FR_MATCHCASE);
    Check(dialog, kUpId, !(fr.Flags & FR_DOWN));
    Check(dialog, kDownId, fr.Flags & FR_DOWN);
    OnTextChanged(dialog);
}

HWND MakeDialog(LPFINDREPLACEA fr, UINT message) {
    if (!RegisterDialogClass()) return nullptr;
    auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    DialogUnits units = UnitsOf(font);
    SIZE client{units.X(kDialogDlu.cx), units.Y(kDialogDlu.cy)};
    RECT frame = Place(fr->hwndOwner, client, kDialogStyle, 0);
    auto d = std::make_unique<FindDialog>();
    d->fr = fr;
    d->message = message;
    d->owner = fr->hwndOwner;
    HWND dialog = CreateWindowExA(0, kDialogClass, "Find", kDialogStyle, frame.left, frame.top, Width(frame),
                                  Height(frame), fr->hwndOwner, nullptr, nullptr, d.get());
    if (!dialog) return nullptr;
    // From here the window owns the state and frees it with itself.
    d.release()->adopted = true;
    if (!MakeControls(dialog, units, font)) {
        // Not a dialog the owner ever saw: it hears nothing of its end.
        DialogOf(dialog)->closed = true;
        DestroyWindow(dialog);
        return nullptr;
    }
    ReadRecord(dialog, *fr);
    return dialog;
}

}  // namespace

void ForgetFindDialogPlace() { LastPlace().reset(); }

}  // namespace comdlg

HWND FindTextA(LPFINDREPLACEA fr) {
    using namespace comdlg;
    LastError() = 0;
    if (!fr || fr->lStructSize != sizeof(FINDREPLACEA)) {
        LastError() = CDERR_STRUCTSIZE;
        return nullptr;
    }
    // No hooks, templates, help or hidden options: nobody asks for them.
    if (!IsWindow(fr->hwndOwner) || !fr->lpstrFindWhat || (fr->Flags & ~kAccepted)) {
        LastError() = CDERR_INITIALIZATION;
        return nullptr;
    }
    if (fr->wFindWhatLen == 0) {
        LastError() = FRERR_BUFFERLENGTHZERO;
        return nullptr;
    }
    UINT message = RegisterWindowMessageA(FINDMSGSTRINGA);
    HWND dialog = message ? MakeDialog(fr, message) : nullptr;
    if (!dialog) {
        LastError() = CDERR_DIALOGFAILURE;
        return nullptr;
    }
    ShowWindow(dialog, SW_SHOWNORMAL);
    HWND edit = GetDlgItem(dialog, kFindTextId);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    return dialog;
}
