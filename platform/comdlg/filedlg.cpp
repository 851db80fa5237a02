// GetOpenFileNameA and GetSaveFileNameA. The record becomes a request for the
// host's file chooser (host/filedialog.cpp), which is shown while the owner's
// top-level window is disabled and the one modal loop serves every window.
// The answer is written back only when both buffers can hold it, so a failed
// call leaves them as they were. Start at RunFileDialog at the bottom.
#include "comdlg/filedlg.h"

#include <platform/user.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "comdlg/error.h"
#include "host/host.h"
#include "kernel/codepage.h"
#include "user/wm.h"

namespace comdlg {
namespace {

FileDialogStandIn& StandIn() {
    static FileDialogStandIn standIn = nullptr;
    return standIn;
}

// ---------------------------------------------------------------- the request

// "Text files (*.txt)" "*.txt;*.text" becomes "Text files (*.txt *.text)": Qt
// reads the patterns from the parentheses, so the record's own are replaced.
// "*.*" is every file, those without a dot too, which is Qt's "*".
std::string QtNameFilter(std::string name, const std::string& patterns) {
    if (!name.empty() && name.back() == ')') {
        std::size_t open = name.rfind('(');
        if (open != std::string::npos) name.erase(open);
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string qt;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string p = patterns.substr(start, end - start);
        while (!p.empty() && p.front() == ' ') p.erase(0, 1);
        while (!p.empty() && p.back() == ' ') p.pop_back();
        if (p == "*.*") p = "*";
        if (!p.empty()) qt += (qt.empty() ? "" : " ") + p;
        start = end + 1;
    }
    if (qt.empty()) qt = "*";
    return name.empty() ? qt : name + " (" + qt + ")";
}

// The pairs of a filter: name, patterns, ... ending with an empty name.
std::vector<std::string> QtNameFilters(LPCSTR filter) {
    std::vector<std::string> filters;
    if (!filter) return filters;
    while (*filter) {
        std::string name = filter;
        filter += name.size() + 1;
        std::string patterns = filter;
        if (patterns.empty()) break;  // a name without patterns ends a broken list
        filter += patterns.size() + 1;
        filters.push_back(QtNameFilter(name, patterns));
    }
    return filters;
}

// lpstrFile as a full path gives the folder and the preselected name; a bare
// name starts in lpstrInitialDir, else the current folder.
void StartingPoint(const OPENFILENAMEA& ofn, host::FileChooserRequest* r) {
    std::string file = ofn.lpstrFile ? ofn.lpstrFile : "";
    std::size_t slash = file.rfind('/');
    if (slash != std::string::npos) {
        r->folder = slash == 0 ? "/" : file.substr(0, slash);
        r->name = file.substr(slash + 1);
        return;
    }
    r->name = file;
    std::error_code ec;
    if (ofn.lpstrInitialDir && *ofn.lpstrInitialDir) r->folder = ofn.lpstrInitialDir;
    else r->folder = std::filesystem::current_path(ec).string();
}

host::FileChooserRequest MakeRequest(FileDialogKind kind, const OPENFILENAMEA& ofn) {
    host::FileChooserRequest r;
    bool save = kind == FileDialogKind::Save;
    r.mode = save ? host::FileChooserRequest::Mode::Save : host::FileChooserRequest::Mode::Open;
    r.title = ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open");
    r.nameFilters = QtNameFilters(ofn.lpstrFilter);
    r.filterIndex = ofn.nFilterIndex > 0 ? ofn.nFilterIndex - 1 : 0;
    StartingPoint(ofn, &r);
    r.mustExist = (ofn.Flags & OFN_FILEMUSTEXIST) != 0;
    r.confirmOverwrite = (ofn.Flags & OFN_OVERWRITEPROMPT) != 0;
    if (ofn.lpstrDefExt) r.defaultSuffix = ofn.lpstrDefExt[0] == '.' ? ofn.lpstrDefExt + 1 : ofn.lpstrDefExt;
    return r;
}

// ---------------------------------------------------------------- the answer

// 0, or the error that leaves both buffers untouched.
DWORD WriteAnswer(OPENFILENAMEA& ofn, const std::string& path) {
    if (path.empty()) return FNERR_INVALIDFILENAME;
    std::size_t nameAt = path.rfind('/');
    nameAt = nameAt == std::string::npos ? 0 : nameAt + 1;
    std::string name = path.substr(nameAt);
    if (path.size() + 1 > ofn.nMaxFile || path.size() > 0xFFFF) return FNERR_BUFFERTOOSMALL;
    if (ofn.lpstrFileTitle && name.size() + 1 > ofn.nMaxFileTitle) return FNERR_BUFFERTOOSMALL;
    std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
    if (ofn.lpstrFileTitle) std::memcpy(ofn.lpstrFileTitle, name.c_str(), name.size() + 1);
    // The extension's offset: the terminator without one, 0 after a final dot.
    std::size_t dot = name.rfind('.');
    ofn.nFileOffset = static_cast<WORD>(nameAt);
    if (dot == std::string::npos) ofn.nFileExtension = static_cast<WORD>(path.size());
    else ofn.nFileExtension = static_cast<WORD>(dot + 1 == name.size() ? 0 : nameAt + dot + 1);
    return 0;
}

struct Outcome {
    bool ok = false;
    DWORD error = 0;
};

Outcome Apply(OPENFILENAMEA& ofn, const FileDialogAnswer& answer) {
    switch (answer.kind) {
    case FileDialogAnswer::Kind::Ok: {
        DWORD error = WriteAnswer(ofn, answer.path);
        return Outcome{error == 0, error};
    }
    case FileDialogAnswer::Kind::Cancel: return Outcome{false, 0};
    case FileDialogAnswer::Kind::Failure: return Outcome{false, answer.error};
    }
    return Outcome{false, CDERR_DIALOGFAILURE};
}

// The path as UTF-8, the bytes the file system knows it by. A name that was
// not UTF-8 on disk reaches us with U+FFFD in it and would name another file:
// refused.
FileDialogAnswer ToAnswer(const host::FileChoice& choice) {
    if (!choice.accepted) return FileDialogAnswer{};
    if (choice.path.find(U'\uFFFD') != std::u32string::npos)
        return FileDialogAnswer{FileDialogAnswer::Kind::Failure, {}, FNERR_INVALIDFILENAME};
    return FileDialogAnswer{FileDialogAnswer::Kind::Ok, kernel::Utf32ToAnsi(choice.path), 0};
}

// The chooser over the disabled owner, until it has finished or a quit ends
// it as a cancel (the quit stays for the loop outside).
FileDialogAnswer ShowChooser(FileDialogKind kind, OPENFILENAMEA& ofn, DWORD* filterIndex) {
    HWND top = ofn.hwndOwner ? GetAncestor(ofn.hwndOwner, GA_ROOT) : nullptr;
    wm::Window* w = wm::Find(top);
    host::FileChooser* chooser = host::OpenFileChooser(MakeRequest(kind, ofn), w ? w->screen : nullptr);
    if (!chooser) return FileDialogAnswer{FileDialogAnswer::Kind::Failure, {}, CDERR_INITIALIZATION};

    // The focus goes back where it was; disabling the owner takes it away.
    HWND hadFocus = GetFocus(), hadActive = GetActiveWindow();
    bool disabledOwner = top && !EnableWindow(top, FALSE);
    wm::ModalLoop([&] { return host::FileChooserFinished(chooser); });
    host::FileChoice choice = host::CloseFileChooser(chooser);

    if (disabledOwner && IsWindow(top)) EnableWindow(top, TRUE);
    if (IsWindow(hadFocus)) SetFocus(hadFocus);
    else if (IsWindow(hadActive)) SetActiveWindow(hadActive);
    if (choice.accepted) *filterIndex = static_cast<DWORD>(choice.filterIndex + 1);
    return ToAnswer(choice);
}

BOOL RunFileDialog(FileDialogKind kind, LPOPENFILENAMEA ofn) {
    LastError() = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        LastError() = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        LastError() = CDERR_INITIALIZATION;
        return FALSE;
    }
    if (ofn->hwndOwner && !IsWindow(ofn->hwndOwner)) {
        LastError() = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    DWORD filterIndex = ofn->nFilterIndex;
    std::optional<FileDialogAnswer> answer;
    if (StandIn()) answer = StandIn()(kind, *ofn);
    if (!answer) answer = ShowChooser(kind, *ofn, &filterIndex);
    Outcome outcome = Apply(*ofn, *answer);
    if (outcome.ok && ofn->lpstrFilter) ofn->nFilterIndex = filterIndex;
    LastError() = outcome.error;
    return outcome.ok ? TRUE : FALSE;
}

}  // namespace

void SetFileDialogStandIn(FileDialogStandIn standIn) { StandIn() = standIn; }

}  // namespace comdlg

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return comdlg::RunFileDialog(comdlg::FileDialogKind::Open, ofn); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return comdlg::RunFileDialog(comdlg::FileDialogKind::Save, ofn); }
