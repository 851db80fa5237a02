// The user's folders (shlobj.h), from the desktop's base directories.
#include <platform/shlobj.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Resolves one folder id, the local app data folder, to a path under the user's state directory.
// SHGetFolderPathA is the same call without a subfolder. The path is built from StateHome and the
// subfolder, made on disk by MakeFolders if the create flag is set, and copied out last.
constexpr std::size_t kMaxPath = 260;

// An unset, empty or relative $XDG_STATE_HOME counts as not set.
std::string StateHome() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return state;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/.local/state";
}

// Each missing folder on the way, mode 0700.
bool MakeFolders(const std::string& path) {
    // Runs one step past the last character so the final part is made too: "/a/b" makes "/a", then
    // "/a/b".
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes back for a plain file, so the end result is checked.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

HRESULT SHGetFolderPathAndSubDirA(HWND, int csidl, HANDLE, DWORD, LPCSTR subDir, LPSTR path) {
    if (!path) return E_INVALIDARG;
    path[0] = '\0';
    if ((csidl & ~CSIDL_FLAG_CREATE) != CSIDL_LOCAL_APPDATA) return E_INVALIDARG;
    if (subDir && subDir[0] == '/') return E_INVALIDARG;
    std::string folder = StateHome();
    if (folder.empty()) return E_FAIL;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (subDir && subDir[0]) folder += "/" + std::string(subDir);
    // The NUL needs a place: 259 characters pass, 260 fail. The caller's buffer must hold 260
    // bytes.
    if (folder.size() >= kMaxPath) return E_FAIL;
    if ((csidl & CSIDL_FLAG_CREATE) && !MakeFolders(folder)) return E_FAIL;
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return S_OK;
}

HRESULT SHGetFolderPathA(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPSTR path) {
    return SHGetFolderPathAndSubDirA(hwnd, csidl, token, flags, nullptr, path);
}
