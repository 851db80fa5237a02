// Open, Save and Save As, and the two routines that move the text between a
// file and the editor. A document file is the text's raw bytes: no header, no
// conversion, at most 65,528 bytes on loading.
#include <cstring>
#include <string>

#include "editor/mainwnd.h"

namespace {

constexpr DWORD kMaxFileSize = 65528;
const char kFilter[] = "Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";

OPENFILENAMEA DialogRecord(cMainWnd& w, const char* title, DWORD flags, const char* defaultExtension) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = w.hwnd;
    ofn.hInstance = hInst;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = w.filePath;
    ofn.nMaxFile = sizeof w.filePath;
    ofn.lpstrFileTitle = w.fileTitle;
    ofn.nMaxFileTitle = sizeof w.fileTitle;
    ofn.lpstrTitle = title;
    ofn.Flags = flags;
    ofn.lpstrDefExt = defaultExtension;
    return ofn;
}

void DialogFailed(cMainWnd& w) {
    if (CommDlgExtendedError() != 0) w.ErrorBox("Common Dialogs Error!");
}

}  // namespace

void cMainWnd::DoOpen() {
    if (!QuerySave()) return;
    OpenNamed(nullptr);
}

// A file dropped onto the window opens as Open would, without the dialog;
// the first of several names is taken. A name longer than the document's
// path can hold is refused before anything is asked.
void cMainWnd::OpenDropped(HDROP drop) {
    char path[sizeof filePath];
    UINT length = DragQueryFileA(drop, 0, nullptr, 0);
    bool fits = length > 0 && length < sizeof path && DragQueryFileA(drop, 0, path, sizeof path) == length;
    DragFinish(drop);
    if (!fits) {
        if (length > 0) ErrorBox("Can't open file!");
        return;
    }
    if (QuerySave()) OpenNamed(path);
}

// The name comes from the Open dialog (path null) or is given.
void cMainWnd::OpenNamed(const char* path) {
    // The new name goes into the document's own; keep the old one for a file
    // that then cannot be loaded.
    char oldPath[sizeof filePath], oldTitle[sizeof fileTitle];
    std::memcpy(oldPath, filePath, sizeof filePath);
    std::memcpy(oldTitle, fileTitle, sizeof fileTitle);
    if (path) {
        const char* slash = std::strrchr(path, '/');
        lstrcpynA(filePath, path, sizeof filePath);
        lstrcpynA(fileTitle, slash ? slash + 1 : path, sizeof fileTitle);
    } else {
        OPENFILENAMEA ofn = DialogRecord(*this, "OpenFile", OFN_EXPLORER | OFN_FILEMUSTEXIST, "cpp");
        if (!GetOpenFileNameA(&ofn)) {
            DialogFailed(*this);
            return;
        }
    }
    LoadResult loaded = LoadFile();
    if (loaded == LoadResult::Refused) {
        std::memcpy(filePath, oldPath, sizeof filePath);
        std::memcpy(fileTitle, oldTitle, sizeof fileTitle);
    }
    UpdateTitle();
    // A text of this file that a lost instance left, a save it was killed
    // in among them, is offered now as it is at a start.
    if (loaded == LoadResult::Loaded && fileTitle[0]) OfferRecoveryOf(AbsolutePath(filePath));
}

void cMainWnd::DoSave() {
    if (!fileTitle[0]) DoSaveAs();
    else if (MayReplaceOnDisk()) SaveFile();
}

void cMainWnd::DoSaveAs() {
    OPENFILENAMEA ofn = DialogRecord(*this, "Save File As", OFN_EXPLORER, "txt");
    std::string before = filePath;
    if (!GetSaveFileNameA(&ofn)) {
        DialogFailed(*this);
        return;
    }
    // Another name is another file; the document's own is asked about as Save does.
    if (before != filePath) ForgetDiskVersion();
    else if (!MayReplaceOnDisk()) return;
    // A refused name stays the document's, for Save to try again; the
    // caption says so.
    if (!SaveFile()) UpdateTitle();
}

// A file that loads only in part (a NUL byte, a short read) leaves the
// document untitled, so a later Save cannot cut the original file short.
// One that exists but cannot be read says so; a missing one says nothing.
cMainWnd::LoadResult cMainWnd::LoadFile() {
    HANDLE file = CreateFileA(filePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            NoteAbsent();
            return LoadResult::Missing;
        }
        ErrorBox("Can't open file!");
        return LoadResult::Refused;
    }
    // The whole size: the high part counts too, or a huge file would pass
    // as its remainder.
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        CloseHandle(file);
        ErrorBox("Can't open file!");
        return LoadResult::Refused;
    }
    if (high != 0 || size > kMaxFileSize) {
        CloseHandle(file);
        ErrorBox("File too long!");
        return LoadResult::Refused;
    }
    char* text = AllocText(static_cast<int>(size));
    if (!text) {
        CloseHandle(file);
        return LoadResult::Refused;
    }
    DWORD got = 0;
    if (!ReadFile(file, text, size, &got, nullptr)) got = 0;
    text[got] = '\0';
    SendMessageA(editBox.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    bool whole = got == size && std::memchr(text, '\0', got) == nullptr;
    if (whole) NoteLoaded(file, text, got);
    else ForgetDiskVersion();
    CloseHandle(file);
    if (!whole) {
        filePath[0] = '\0';
        fileTitle[0] = '\0';
    }
    UpdateTitle();
    modified = 0;
    ForgetRecovery();
    return LoadResult::Loaded;
}

// True when every byte reached the file; a failed write keeps the document
// modified and the old file as it was.
bool cMainWnd::SaveFile() {
    int length = GetWindowTextLengthA(editBox.hwnd);
    FetchText();
    if (!textCache) return false;
    // A file with other links, or in a folder we may not write, is rewritten
    // in place, where a kill can leave neither version: first the whole new
    // text goes to the recovery copy, synced, to be offered at the next start
    // until the save is complete.
    recovery.KeepNow(RecoverySnapshot());
    HANDLE file = CreateFileA(filePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (!modified) ForgetRecovery();
        ErrorBox("Can't open file!");
        return false;
    }
    GetWindowTextA(editBox.hwnd, textCache, length + 1);
    DWORD want = static_cast<DWORD>(lstrlenA(textCache)), wrote = 0;
    bool written = WriteFile(file, textCache, want, &wrote, nullptr) && wrote == want;
    bool closed = CloseHandle(file) != FALSE;
    if (!written || !closed) {
        if (!modified) ForgetRecovery();
        ErrorBox("Can't write file!");
        return false;
    }
    NoteSaved(textCache, want);
    UpdateTitle();
    modified = 0;
    ForgetRecovery();
    // What is saved is where an undo stops, not in the middle of a run of typing.
    SendMessageA(editBox.hwnd, EM_SETMODIFY, FALSE, 0);
    return true;
}
