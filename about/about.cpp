#include "about/about.h"

#include "editor/mainwnd.h"

const char kAboutInfo[] =
    "A small, fast editor for plain text files.\r\n"
    "Open, edit, find and print texts of up to 64 KB;\r\n"
    "every byte of a file is kept as it was.";

namespace {

constexpr int kOkId = IDOK;
constexpr int kMargin = 5;
constexpr int kLabelHeight = 60;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 20;

}  // namespace

LRESULT cAboutDialog::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return OnCreate();
    case WM_SIZE: return OnSize(lParam);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndModal(LOWORD(wParam));
        return DefaultProc(msg, wParam, lParam);
    default: return DefaultProc(msg, wParam, lParam);
    }
}

// The label keeps the control's own font; the text and the button take the
// dialog font. Both are tab stops, so the keyboard can reach the text to
// select and copy it.
LRESULT cAboutDialog::OnCreate() {
    okButton.Create(this, "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kOkId, 0, 0, 0, 0);
    productLabel.Create(this, "Scrivlet 1.0", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, 0, 0, 0);
    // No scroll bars and no sideways scrolling: long lines wrap.
    infoBox.Create(this, kAboutInfo, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_READONLY | ES_MULTILINE, 0, 0, 0, 0, 0);
    WPARAM font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(infoBox.hwnd, WM_SETFONT, font, TRUE);
    SendMessageA(okButton.hwnd, WM_SETFONT, font, TRUE);
    SetFocus(okButton.hwnd);
    return 0;
}

// 5-pixel margins all round; the text ends 5 pixels above the button, which
// sits in the bottom right corner.
LRESULT cAboutDialog::OnSize(LPARAM lParam) {
    int w = LOWORD(lParam), h = HIWORD(lParam);
    MoveWindow(productLabel.hwnd, kMargin, kMargin, w - 2 * kMargin, kLabelHeight, TRUE);
    MoveWindow(infoBox.hwnd, kMargin, kMargin + kLabelHeight, w - 2 * kMargin,
               h - kLabelHeight - kButtonHeight - 3 * kMargin, TRUE);
    MoveWindow(okButton.hwnd, w - kButtonWidth - kMargin, h - kButtonHeight - kMargin, kButtonWidth, kButtonHeight,
               TRUE);
    return 0;
}

void cMainWnd::ShowAbout() {
    cAboutDialog box;
    // Without a window nothing but a quit request would end the modal loop.
    if (!box.Create(this, "About Scrivlet", kDialogStyle, 0, 0, 0, 300, 300)) return;
    CenterOver(box.hwnd, hwnd);
    box.DoModal();
    DestroyWindow(box.hwnd);
    box.hwnd = nullptr;
}
