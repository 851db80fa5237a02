// The entry routine: creates the main window hidden, shows it, and runs the
// one message loop until the main window's destruction posts WM_QUIT.
#include "app/app.h"
#include "files/cmdline.h"
#include "settings/settings.h"

cMainWnd theMainWnd;
HINSTANCE hInst = nullptr;
HWND hFindDlg = nullptr;

void HandleMessage(HWND mainWindow, MSG& msg) {
    static HACCEL mainKeys = LoadAcceleratorsA(hInst, MAKEINTRESOURCEA(1));
    static HACCEL findKeys = LoadAcceleratorsA(hInst, MAKEINTRESOURCEA(2));
    bool inFind = hFindDlg && (msg.hwnd == hFindDlg || IsChild(hFindDlg, msg.hwnd));
    if (TranslateAcceleratorA(mainWindow, inFind ? findKeys : mainKeys, &msg)) return;
    if (IsDialogMessageA(hFindDlg, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

bool WINAPI AnswerWithoutWindow(LPCSTR cmdLine) { return AnswerInfoRequest(cmdLine); }

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int) {
    hInst = hInstance;
    theMainWnd.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT);
    // Without a main window nothing would ever post the quit message.
    if (!theMainWnd.hwnd) return 1;
    // Loaded before the window is first shown; print mode ends with no window.
    if (lpCmdLine[0]) theMainWnd.OpenFromCommandLine(lpCmdLine);
    theMainWnd.TrackCaret();  // the status bar has the caret's place from the first paint
    RestorePlacement(theMainWnd);
    UpdateWindow(theMainWnd.hwnd);
    // Over the window, as it shows: a text a lost instance left.
    if (theMainWnd.hwnd) theMainWnd.OfferRecovery(lpCmdLine);

    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        HandleMessage(theMainWnd.hwnd, msg);
        // Once nothing waits, the drawing is on the screen: the status bar
        // follows it there, off the key's way.
        MSG next;
        if (!PeekMessageA(&next, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD)) theMainWnd.TrackCaret();
    }
    return static_cast<int>(msg.wParam);
}
