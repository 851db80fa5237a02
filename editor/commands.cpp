// Commands from the menu and the toolbar, routed by id; the menu's ticks and
// greying, set afresh each time the menu is entered; the view switches.
#include "editor/mainwnd.h"

namespace {

// Command ids, shared by the menu and the toolbar.
enum : WORD {
    kEditControl = 1,
    kNew = 11842,
    kOpen = 11843,
    kSave = 11844,
    kSaveAs = 11845,
    kPageSetup = 11847,
    kPrint = 11848,
    kExit = 11849,
    kUndo = 11850,
    kFind = 11851,
    kCut = 11852,
    kCopy = 11853,
    kPaste = 11854,
    kAbout = 11856,
    kFindNext = 11857,
    kToolBar = 11858,
    kStatusBar = 11859,
    kWrapText = 11860,
    kRedo = 11861,
    kSelectAll = 11862,
    kFindPrevious = 11863,
};

// id           handler
struct Route {
    WORD id;
    void (cMainWnd::*handler)();
};
const Route kRoutes[] = {
    {kNew, &cMainWnd::DoNew},
    {kOpen, &cMainWnd::DoOpen},
    {kSave, &cMainWnd::DoSave},
    {kSaveAs, &cMainWnd::DoSaveAs},
    {kPageSetup, &cMainWnd::DoPageSetup},
    {kPrint, &cMainWnd::DoPrint},
    {kUndo, &cMainWnd::DoUndo},
    {kRedo, &cMainWnd::DoRedo},
    {kCut, &cMainWnd::DoCut},
    {kCopy, &cMainWnd::DoCopy},
    {kPaste, &cMainWnd::DoPaste},
    {kFind, &cMainWnd::ShowFind},
    {kFindNext, &cMainWnd::FindNext},
    {kFindPrevious, &cMainWnd::FindPrevious},
    {kSelectAll, &cMainWnd::DoSelectAll},
    {kToolBar, &cMainWnd::ToggleToolBar},
    {kStatusBar, &cMainWnd::ToggleStatusBar},
    {kWrapText, &cMainWnd::RecreateEditBox},
    {kAbout, &cMainWnd::ShowAbout},
};

UINT Checked(int flag) { return MF_BYCOMMAND | (flag ? MF_CHECKED : MF_UNCHECKED); }
UINT Enabled(bool on) { return MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED); }

}  // namespace

LRESULT cMainWnd::OnCommand(WORD code, WORD id, LPARAM lParam) {
    if (id == kEditControl) {
        OnEditNotify(code);
    } else if (id == kExit) {
        PostMessageA(hwnd, WM_CLOSE, 0, 0);  // closes through OnClose, prompt included
    } else {
        for (const Route& route : kRoutes)
            if (route.id == id) (this->*route.handler)();
    }
    return DefaultProc(WM_COMMAND, MAKEWPARAM(id, code), lParam);
}

void cMainWnd::OnEditNotify(WORD code) {
    if (code != EN_CHANGE) return;
    modified = 1;
    DropText();  // the cache no longer matches the control
    caretSeen.stale = true;
    RecoveryDue();
}

void cMainWnd::OnInitMenu() {
    HMENU menu = GetMenu(hwnd);
    BOOL pasteAvailable = IsClipboardFormatAvailable(CF_TEXT);
    LRESULT canUndo = SendMessageA(editBox.hwnd, EM_CANUNDO, 0, 0);
    LRESULT canRedo = SendMessageA(editBox.hwnd, EM_CANREDO, 0, 0);
    DWORD start = 0, end = 0;
    SendMessageA(editBox.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    CheckMenuItem(menu, kToolBar, Checked(bToolbarVisible));
    CheckMenuItem(menu, kStatusBar, Checked(bStatusVisible));
    CheckMenuItem(menu, kWrapText, Checked(bWrapText));
    EnableMenuItem(menu, kPaste, Enabled(pasteAvailable != 0));
    EnableMenuItem(menu, kUndo, Enabled(canUndo != 0));
    EnableMenuItem(menu, kRedo, Enabled(canRedo != 0));
    EnableMenuItem(menu, kCut, Enabled(start != end));
    EnableMenuItem(menu, kCopy, Enabled(start != end));
    // As in the edit control's own menu: nothing to select, or all of it already.
    auto length = static_cast<DWORD>(GetWindowTextLengthA(editBox.hwnd));
    EnableMenuItem(menu, kSelectAll, Enabled(length > 0 && !(start == 0 && end == length)));
}

void cMainWnd::DoUndo() { SendMessageA(editBox.hwnd, WM_UNDO, 0, 0); }
void cMainWnd::DoRedo() { SendMessageA(editBox.hwnd, EM_REDO, 0, 0); }
void cMainWnd::DoCut() { SendMessageA(editBox.hwnd, WM_CUT, 0, 0); }
void cMainWnd::DoCopy() { SendMessageA(editBox.hwnd, WM_COPY, 0, 0); }
void cMainWnd::DoPaste() { SendMessageA(editBox.hwnd, WM_PASTE, 0, 0); }
void cMainWnd::DoSelectAll() { SendMessageA(editBox.hwnd, EM_SETSEL, 0, -1); }

void cMainWnd::ToggleBar(int& flag, HWND bar) {
    RECT client;
    GetClientRect(hwnd, &client);
    flag = flag ? 0 : 1;
    ShowWindow(bar, flag ? SW_SHOW : SW_HIDE);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    InvalidateRect(hwnd, nullptr, FALSE);  // the frame around the text moves
}

void cMainWnd::ToggleToolBar() { ToggleBar(bToolbarVisible, toolBar.hwnd); }
void cMainWnd::ToggleStatusBar() {
    ToggleBar(bStatusVisible, statusBar.hwnd);
    caretSeen.stale = true;  // it was not kept up to date while hidden
}

// Word wrap is a style of the edit control, so the control is made anew with
// the text; the selection, scroll position and undo steps go with the old one.
void cMainWnd::RecreateEditBox() {
    RECT client;
    GetClientRect(hwnd, &client);
    FetchText();
    if (!textCache) return;  // no memory for the copy: keep the control as it is
    bWrapText = bWrapText ? 0 : 1;
    bool hadFocus = GetFocus() == editBox.hwnd;
    DestroyWindow(editBox.hwnd);
    editBox.hwnd = nullptr;
    CreateEditControl();
    SendMessageA(editBox.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(textCache));
    caretSeen.stale = true;  // a new control
    LayoutChildren(client.right, client.bottom);
    // Typing goes on in the new control, not into nothing.
    if (hadFocus) SetFocus(editBox.hwnd);
}
