// Window classes. The system control classes exist from the start for every
// module; an application class belongs to the module that registered it.
#include <platform/kernel.h>
#include <platform/user.h>

#include <memory>

#include "user/wm.h"

namespace wm {
namespace {

// The classes are held by pointer so that their addresses stay the same when the table grows;
// windows refer to them through cls. Entries are added at the end and not taken out.
std::vector<std::unique_ptr<WindowClass>>& Classes() {
    static auto* classes = new std::vector<std::unique_ptr<WindowClass>>;
    return *classes;
}

bool SameName(const std::string& a, LPCSTR b) { return lstrcmpiA(a.c_str(), b) == 0; }

// An atom is the place in the table plus 0xC000, so the third class has 0xC002. Removing or
// reordering entries would make atoms already handed out mean other classes.
ATOM AtomOf(const WindowClass* cls) {
    auto& all = Classes();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == cls) return static_cast<ATOM>(0xC000 + i);
    return 0;
}

WindowClass* Lookup(LPCSTR name, HINSTANCE instance, bool systemToo) {
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) {
        // A number below 0xC000 wraps round to a huge index and fails the bounds check. An atom
        // finds its class whatever the module, so instance and systemToo play no part.
        std::size_t index = reinterpret_cast<std::uintptr_t>(name) - 0xC000;
        return index < Classes().size() ? Classes()[index].get() : nullptr;
    }
    // The module's own classes are searched first, so one named like a system class hides it for
    // that module only.
    for (auto& cls : Classes())
        if (!cls->system && cls->instance == instance && SameName(cls->name, name)) return cls.get();
    if (systemToo)
        for (auto& cls : Classes())
            if (cls->system && SameName(cls->name, name)) return cls.get();
    return nullptr;
}

}  // namespace

void RegisterSystemClasses() {
    static bool done = false;
    // Both finding and registering a class call this first, so the system classes take places 0 to
    // 2 and BUTTON, EDIT and STATIC get the atoms 0xC000 to 0xC002.
    if (done) return;
    done = true;
    // The controls' own procedures replace these as the controls are built.
    struct Row {
        const char* name;
        UINT style;
        // A system colour plus 1 stands for that colour's brush in a window class. The 1 keeps
        // colour 0 apart from 0, which means no background.
        int background;
    };
    static constexpr Row kSystem[] = {
        {"BUTTON", CS_DBLCLKS | CS_PARENTDC, COLOR_BTNFACE + 1},
        {"EDIT", CS_DBLCLKS | CS_PARENTDC, COLOR_WINDOW + 1},
        {"STATIC", CS_DBLCLKS | CS_PARENTDC, 0},
    };
    for (const Row& row : kSystem) {
        auto cls = std::make_unique<WindowClass>();
        cls->name = row.name;
        cls->style = row.style;
        cls->proc = SystemControlProc(row.name);
        cls->cursor = LoadCursorA(nullptr, SameName(row.name, "EDIT") ? IDC_IBEAM : IDC_ARROW);
        cls->background = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(row.background));
        cls->system = true;
        Classes().push_back(std::move(cls));
    }
}

WindowClass* FindClass(LPCSTR name, HINSTANCE instance) {
    RegisterSystemClasses();
    return Lookup(name, instance, true);
}

}  // namespace wm

using namespace wm;

ATOM RegisterClassA(const WNDCLASSA* wc) {
    RegisterSystemClasses();
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // System classes are left out of this check, so a module may register its own "EDIT". The same
    // name under another module is no clash either.
    if (Lookup(wc->lpszClassName, wc->hInstance, false)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_unique<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->clsExtra = wc->cbClsExtra;
    cls->wndExtra = wc->cbWndExtra;
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    if (wc->lpszMenuName) {
        // A menu given by number arrives as a small integer in place of a pointer and must not be
        // read as text.
        if (IS_INTRESOURCE(wc->lpszMenuName)) cls->menuId = static_cast<int>(reinterpret_cast<std::uintptr_t>(wc->lpszMenuName));
        else cls->menuName = wc->lpszMenuName;
    }
    // Taken before the move, which leaves cls empty.
    WindowClass* added = cls.get();
    Classes().push_back(std::move(cls));
    return AtomOf(added);
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance) {
    // A system class is not found by its name here, so it cannot be unregistered that way.
    WindowClass* cls = Lookup(name, instance, false);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    for (Window* w : TopLevels())
        if (w->cls == cls) return FALSE;  // still in use
    // Kept in the table so atoms stay stable; only the name is given up.
    cls->name.clear();
    // With no name and an instance no module has, the entry is no longer found by name.
    // Registering the same name again adds a new entry with a new atom.
    cls->instance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(-1));
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, LPWNDCLASSA out) {
    WindowClass* cls = FindClass(name, instance);
    // An unregistered class can still be reached by its atom, and its empty name gives it away.
    if (!cls || cls->name.empty()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (out) {
        out->style = cls->style;
        out->lpfnWndProc = cls->proc;
        out->cbClsExtra = cls->clsExtra;
        out->cbWndExtra = cls->wndExtra;
        out->hInstance = cls->system ? nullptr : cls->instance;
        out->hIcon = cls->icon;
        out->hCursor = cls->cursor;
        out->hbrBackground = cls->background;
        // A menu number goes before a menu name. The name pointers lead into the class itself and
        // are not copies for the caller.
        out->lpszMenuName = cls->menuId ? MAKEINTRESOURCEA(cls->menuId) : cls->menuName.empty() ? nullptr : cls->menuName.c_str();
        out->lpszClassName = cls->name.c_str();
    }
    return TRUE;
}

// The result is 0 for a window that does not exist, for an index not handled here and for a value
// that is itself 0, so 0 alone does not tell a failure.
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (index) {
    case GCL_STYLE: return w->cls->style;
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(w->cls->background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(w->cls->cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(w->cls->icon);
    default: return 0;
    }
}

// Keeps the low 32 bits only. That is enough for the style, but handles as wide as a pointer need
// GetClassLongPtrA.
DWORD GetClassLongA(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtrA(hwnd, index)); }
