// Drag and drop from other programs. The host asks, while something is dragged
// over one of our windows, whether a drop there would be taken (DropWanted);
// the drop itself comes as a host event (TakeDrop). Files go, as WM_DROPFILES,
// to the window under the pointer or its nearest parent that accepts files;
// text goes into an EDIT control at the drop point, as a paste would.
#include <platform/kernel.h>
#include <platform/shellapi.h>
#include <platform/user.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kernel/handles.h"
#include "user/controls/edit_access.h"
#include "user/controls/edit_view.h"
#include "user/dragdrop.h"
#include "user/wm.h"

namespace wm {
namespace {

struct Drop {
    std::vector<std::string> files;
    POINT point{0, 0};  // client coordinates of the receiver
    bool inClient = false;
};

kernel::HandleTable<Drop>& Drops() {
    static auto* drops = new kernel::HandleTable<Drop>;
    return *drops;
}

bool Enabled(HWND hwnd) { return IsWindowEnabled(GetAncestor(hwnd, GA_ROOT)) && IsWindowEnabled(hwnd); }

// The window a drop at a screen point on top-level `top` is aimed at.
Window* Under(HWND top, POINT screen) {
    Window* w = Find(top);
    return w ? WindowAt(w, screen) : nullptr;
}

Window* FileReceiver(Window* w) {
    for (; w; w = w->parent)
        if (w->exStyle & WS_EX_ACCEPTFILES) return w;
    return nullptr;
}

bool IsTextReceiver(Window* w) {
    const edit::View* v = w ? edit::ViewOf(w->handle) : nullptr;
    return v && !v->readOnly;
}

void PostFiles(Window* receiver, const std::vector<std::string>& files, POINT screen) {
    auto drop = std::make_unique<Drop>();
    drop->files = files;
    RECT client;
    GetClientRect(receiver->handle, &client);
    drop->point = screen;
    ScreenToClient(receiver->handle, &drop->point);
    drop->inClient = PtInRect(&client, drop->point) != FALSE;
    auto handle = Drops().Add(std::move(drop));
    PostMessageA(receiver->handle, WM_DROPFILES, static_cast<WPARAM>(handle), 0);
}

}  // namespace

bool DropWanted(HWND top, POINT screen, DropKind kind) {
    Window* w = Under(top, screen);
    if (!w || !Enabled(w->handle)) return false;
    return kind == DropKind::Files ? FileReceiver(w) != nullptr : IsTextReceiver(w);
}

void TakeDrop(HWND top, POINT screen, const std::vector<std::string>& files, const std::string& text) {
    Window* w = Under(top, screen);
    if (!w || !Enabled(w->handle)) return;
    if (!files.empty()) {
        if (Window* receiver = FileReceiver(w)) PostFiles(receiver, files, screen);
        return;
    }
    if (!text.empty() && IsTextReceiver(w)) {
        POINT client = screen;
        ScreenToClient(w->handle, &client);
        edit::InsertAt(w->handle, client, text);
    }
}

}  // namespace wm

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    LONG ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
    SetWindowLongA(hwnd, GWL_EXSTYLE, accept ? ex | WS_EX_ACCEPTFILES : ex & ~WS_EX_ACCEPTFILES);
}

UINT DragQueryFileA(HDROP handle, UINT file, LPSTR buffer, UINT size) {
    const wm::Drop* drop = wm::Drops().Find(handle);
    if (!drop) return 0;
    if (file == 0xFFFFFFFF) return static_cast<UINT>(drop->files.size());
    if (file >= drop->files.size()) return 0;
    const std::string& name = drop->files[file];
    if (!buffer) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    std::size_t n = std::min<std::size_t>(name.size(), size - 1);
    name.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP handle, LPPOINT point) {
    const wm::Drop* drop = wm::Drops().Find(handle);
    if (!drop || !point) return FALSE;
    *point = drop->point;
    return drop->inClient;
}

void DragFinish(HDROP handle) { wm::Drops().Remove(handle); }
