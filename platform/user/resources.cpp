// Icons, cursors and menus by resource. The system's icons and cursors come
// from a null module; the program's own from the resource table.
#include <platform/kernel.h>
#include <platform/user.h>

#include <map>

#include "host/host.h"
#include "kernel/handles.h"
#include "res/resources.h"
#include "user/wm.h"

namespace wm {
namespace {

// Load turns a resource number into a handle, creating an entry on first request and returning the
// same handle afterwards. Entries describe either a system picture by number or a program resource
// by pointer, and DescribeIcon and CursorId read them back. SetCursor keeps the current cursor in
// the same shared table and passes its shape to the host window.
struct Icon {
    bool cursor = false;
    int systemId = 0;              // IDI_ or IDC_ number; 0 for the program's own
    const res::Resource* resource = nullptr;
};

struct IconTable {
    kernel::HandleTable<Icon> icons;
    std::map<std::pair<bool, std::uintptr_t>, HICON> loaded;  // shared, as the real ones are
    HCURSOR current = nullptr;
};

IconTable& Icons() {
    static auto* table = new IconTable;
    return *table;
}

HICON Load(HINSTANCE instance, LPCSTR name, bool cursor) {
    // Null also counts as an integer resource, so it needs its own test.
    if (!name || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto number = reinterpret_cast<std::uintptr_t>(name);
    const res::Resource* resource = nullptr;
    if (instance) {
        resource = res::Find(cursor ? res::Type::Cursor : res::Type::Icon, static_cast<int>(number));
        if (!resource) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
    } else if (number < 32512 || number > 32650) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Integer names stay below 0x10000, so the offset keeps program numbers apart from system
    // ones: 32512 becomes 1081088 with an instance and stays 32512 without. The flag separates an
    // icon from a cursor of equal number.
    auto key = std::make_pair(cursor, instance ? number + 0x100000 : number);
    auto it = Icons().loaded.find(key);
    if (it != Icons().loaded.end()) return it->second;
    auto icon = std::make_unique<Icon>();
    icon->cursor = cursor;
    icon->systemId = instance ? 0 : static_cast<int>(number);
    icon->resource = resource;
    auto handle = reinterpret_cast<HICON>(Icons().icons.Add(std::move(icon)));
    Icons().loaded.emplace(key, handle);
    return handle;
}

}  // namespace

// The outputs are written only on success.
bool DescribeIcon(HICON handle, bool* cursor, int* systemId, const res::Resource** resource) {
    Icon* icon = Icons().icons.Find(handle);
    if (!icon) return false;
    *cursor = icon->cursor;
    *systemId = icon->systemId;
    *resource = icon->resource;
    return true;
}

// Icons, unknown handles and the program's own cursors all give 0.
int CursorId(HCURSOR cursor) {
    Icon* icon = Icons().icons.Find(cursor);
    return icon && icon->cursor ? icon->systemId : 0;
}

}  // namespace wm

using namespace wm;

HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return Load(instance, name, false); }

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) { return Load(instance, name, true); }

BOOL DestroyIcon(HICON icon) { return Icons().icons.Find(icon) != nullptr; }  // shared icons stay

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = Icons().current;
    Icons().current = cursor;
    POINT p;
    GetCursorPos(&p);
    HWND under = WindowFromPoint(p);
    // With no window under the pointer, the capturing window's top-level gets the shape.
    Window* w = Find(under ? under : GetCapture());
    if (w) host::SetCursorShape(TopLevelOf(w)->screen, cursor ? CursorId(cursor) : 0);
    return old;
}

// A child gives null: its menu argument was stored as its id.
HMENU GetMenu(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->IsTopLevel() ? w->menu : nullptr;
}
