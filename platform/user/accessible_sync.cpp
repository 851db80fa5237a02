// What screen readers are told of changes. SyncAccessibility runs whenever
// the screens are brought up to date: it compares what a screen reader was
// last told (the active window, the focus, the windows' names (captions,
// labels, the status bar's text), which child windows exist, the EDIT
// controls' texts and carets) with what is there now, and
// tells the differences (host/accessible.h).
#include <platform/user.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "host/accessible.h"
#include "user/accessible.h"
#include "user/controls/edit_access.h"
#include "user/controls/edit_view.h"
#include "user/menupopup.h"
#include "user/wm.h"

namespace wm {
namespace {

// What a screen reader was last told of an EDIT control.
struct TextSeen {
    std::uint64_t version = 0;
    std::string text;
    std::size_t anchor = 0;
    std::size_t caret = 0;
};

struct Told {
    std::optional<host::a11y::Key> focus;
    HWND active = nullptr;
    bool started = false;
    std::set<HWND> children;  // the child windows shown to screen readers
    std::map<HWND, std::string> names;  // an EDIT control's text is its value instead
    std::map<HWND, TextSeen> texts;
};

Told& T() {
    static auto* told = new Told;
    return *told;
}

void SyncText(HWND hwnd, const edit::View& v) {
    using namespace host::a11y;
    auto [it, fresh] = T().texts.try_emplace(hwnd);
    TextSeen& seen = it->second;
    bool changed = !fresh && seen.version != v.doc.Version();
    bool moved = !fresh && seen.caret != v.caret;
    bool selected = !fresh && (seen.anchor != v.anchor || moved) && (v.anchor != v.caret || seen.anchor != seen.caret);
    if (changed) NotifyTextChanged(WindowKey(hwnd), seen.text, v.doc.Text());
    if (changed || fresh) seen.text = v.doc.Text();
    seen.version = v.doc.Version();
    seen.anchor = v.anchor;
    seen.caret = v.caret;
    if (moved || changed) NotifyCaretMoved(WindowKey(hwnd));
    if (selected) NotifySelectionChanged(WindowKey(hwnd));
}

void SyncName(Window* w) {
    auto [it, fresh] = T().names.try_emplace(w->handle, w->text);
    if (!fresh && it->second != w->text) {
        it->second = w->text;
        host::a11y::NotifyNameChanged(host::a11y::WindowKey(w->handle));
    }
}

void SyncWindow(Window* w, std::set<HWND>& children) {
    if (w->destroying) return;
    if (!w->IsTopLevel() && w->Visible()) children.insert(w->handle);
    if (const edit::View* v = edit::ViewOf(w->handle)) SyncText(w->handle, *v);
    else SyncName(w);
    for (Window* c : w->children) SyncWindow(c, children);
}

template <typename Map>
void ForgetDead(Map& map) {
    for (auto it = map.begin(); it != map.end();) it = IsWindow(it->first) ? std::next(it) : map.erase(it);
}

}  // namespace

void SyncAccessibility() {
    using namespace host::a11y;
    if (!Listening()) return;
    ForgetDeadNodes();
    ForgetDead(T().names);
    ForgetDead(T().texts);
    std::set<HWND> children;
    for (Window* top : TopLevels()) {
        if (top->destroying || IsPopupMenuWindow(top->handle)) continue;
        SyncWindow(top, children);
    }
    // Top-level windows come and go with their host windows, which Qt tells.
    for (HWND child : children)
        if (T().started && !T().children.count(child)) NotifyCreated(WindowKey(child));
    T().children = std::move(children);
    T().started = true;
    HWND active = GetActiveWindow();
    if (active != T().active) {
        if (IsWindow(T().active)) NotifyStateChanged(WindowKey(T().active), Active);
        T().active = active;
        if (active) NotifyStateChanged(WindowKey(active), Active);
    }
    std::optional<Key> focus = FocusNode();
    if (focus != T().focus) {
        T().focus = focus;
        if (focus) NotifyFocus(*focus);
    }
}

}  // namespace wm
