// The document around the edit control's text: the text cache, the caption,
// the save prompt, the error box and New.
#include <cstdio>
#include <cstring>
#include <new>

#include "editor/mainwnd.h"

namespace {
const char kAppName[] = "Quillet";
const char kUntitled[] = "Untitled";
constexpr std::size_t kCaptionSize = 264;
}  // namespace

void cMainWnd::FetchText() {
    if (textCache) return;  // still equal to the control's text
    int length = GetWindowTextLengthA(editBox.hwnd);
    char* block = AllocText(length);
    if (block) GetWindowTextA(editBox.hwnd, block, length + 1);
}

char* cMainWnd::AllocText(int length) {
    DropText();
    if (length < 0) length = 0;
    textCache = new (std::nothrow) char[static_cast<std::size_t>(length) + 1];
    if (!textCache) {
        ErrorBox("Not enough memory!");
        return nullptr;
    }
    textCache[0] = '\0';
    return textCache;
}

void cMainWnd::DropText() {
    delete[] textCache;
    textCache = nullptr;
}

// "name - Quillet"; a name too long for the caption is cut, never the end.
void cMainWnd::UpdateTitle() {
    char caption[kCaptionSize];
    const char* name = fileTitle[0] ? fileTitle : kUntitled;
    int room = static_cast<int>(kCaptionSize - 1 - std::strlen(" - ") - std::strlen(kAppName));
    std::snprintf(caption, sizeof caption, "%.*s - %s", room, name, kAppName);
    SetWindowTextA(hwnd, caption);
    RegisterRestart();  // the name may have changed
}

int cMainWnd::ErrorBox(const char* message) { return MessageBoxA(hwnd, message, kAppName, MB_ICONERROR | MB_OK); }

int cMainWnd::QuerySave() {
    if (!modified) return 1;
    saveAsked = true;
    int answer = MessageBoxA(hwnd, "Text was changed\nSave changes ?", kAppName, MB_ICONQUESTION | MB_YESNOCANCEL);
    saveAsked = false;
    if (answer == IDYES) {
        DoSave();
        // Only a text that was really saved may be discarded.
        return modified ? 0 : 1;
    }
    if (answer != IDNO) return 0;
    discarded = true;
    ForgetRecovery();
    return 1;
}

void cMainWnd::DoNew() {
    if (!QuerySave()) return;
    filePath[0] = '\0';
    fileTitle[0] = '\0';
    ForgetDiskVersion();
    SendMessageA(editBox.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    DropText();
    UpdateTitle();
    modified = 0;
    ForgetRecovery();
}
