/*
 * Keeps menus in a handle table and builds them from menu scripts. ParseMenuScript has Scanner cut
 * the script into tokens, and ParseItems turns these into AppendMenuA calls, recursing for each
 * popup. A parent item holds its popup by handle, not by pointer, so every step down the tree goes
 * through FindMenu, and DestroyMenu on the parent takes the popups with it. The calls that read or
 * change an item by id or position share Locate.
 */
#include "user/menu.h"

#include <platform/kernel.h>

#include <cctype>
#include <cstdlib>

#include "kernel/handles.h"
#include "res/resources.h"
#include "user/wm.h"

namespace wm {
namespace {

// Allocated once and never deleted, so the table stays usable while other statics are destroyed at
// exit.
kernel::HandleTable<Menu>& Menus() {
    static auto* table = new kernel::HandleTable<Menu>;
    return *table;
}

HMENU NewMenu() { return reinterpret_cast<HMENU>(Menus().Add(std::make_unique<Menu>())); }

// The script's tokens: words, quoted texts, commas; // starts a comment.
class Scanner {
public:
    Scanner(const char* text, std::size_t size) : p_(text), end_(text + size) {}

    // Returns false at the end of the input. quoted tells a text from a bare word with the same
    // letters, so "END" in quotes does not close a popup.
    bool Next(std::string* token, bool* quoted) {
        Skip();
        if (p_ >= end_) return false;
        *quoted = false;
        token->clear();
        if (*p_ == '"') {
            *quoted = true;
            for (++p_; p_ < end_ && *p_ != '"'; ++p_) *token += Unescaped();
            if (p_ >= end_) return false;  // an unterminated text
            ++p_;
            return true;
        }
        // A comma is a token of its own even without spaces around it: "Open",101 gives three
        // tokens.
        if (*p_ == ',') {
            token->assign(1, ',');  // one character: keeps a false overlap warning away
            ++p_;
            return true;
        }
        while (p_ < end_ && !std::isspace(static_cast<unsigned char>(*p_)) && *p_ != ',' && *p_ != '"') *token += *p_++;
        return true;
    }

private:
    // The character at p_ inside a quoted text: \t is a tab, \a the
    // right-align mark, \\ a backslash; any other backslash stands for itself.
    char Unescaped() {
        // Leaves p_ on the last character used, since the loop in Next steps past it. A backslash
        // that ends the input has nothing to pair with and stands for itself.
        if (*p_ != '\\' || p_ + 1 >= end_) return *p_;
        switch (p_[1]) {
        case 't': ++p_; return '\t';
        case 'a': ++p_; return '\a';
        case '\\': ++p_; return '\\';
        default: return *p_;
        }
    }
    void Skip() {
        for (;;) {
            while (p_ < end_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_;
            // Looked for only between tokens, so // inside a quoted text or in the middle of a
            // word is kept.
            if (p_ + 1 < end_ && p_[0] == '/' && p_[1] == '/') {
                while (p_ < end_ && *p_ != '\n') ++p_;
                // Blanks or another comment may follow, so start over.
                continue;
            }
            return;
        }
    }
    const char* p_;
    const char* end_;
};

// Appends items to the menu until its END or the end of the input. nested says which of the two is
// the proper finish: a popup must be closed by END, while the top level must not meet one.
bool ParseItems(Scanner& in, HMENU into, bool nested) {
    std::string word, text;
    bool quoted;
    while (in.Next(&word, &quoted)) {
        if (quoted) return false;
        if (word == "END") return nested;
        if (word == "SEPARATOR") {
            AppendMenuA(into, MF_SEPARATOR, 0, nullptr);
        } else if (word == "POPUP") {
            if (!in.Next(&text, &quoted) || !quoted) return false;
            HMENU popup = CreatePopupMenu();
            // The recursive call consumes tokens through the popup's own END, so this loop resumes
            // with the item after it.
            if (!ParseItems(in, popup, true)) return false;
            AppendMenuA(into, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text.c_str());
        } else if (word == "MENUITEM") {
            std::string comma, id;
            if (!in.Next(&text, &quoted) || !quoted) return false;
            if (!in.Next(&comma, &quoted) || comma != "," || !in.Next(&id, &quoted) || quoted) return false;
            char* rest = nullptr;
            unsigned long number = std::strtoul(id.c_str(), &rest, 10);
            // The whole token must be a number that fits 16 bits: 101 passes, 12x stops at the x
            // and fails, 65536 is too large.
            if (!rest || *rest || number > 0xFFFF) return false;
            AppendMenuA(into, MF_STRING, number, text.c_str());
        } else {
            return false;
        }
    }
    return !nested;
}

// The item an id or position names, searching popups for an id.
MenuItem* Locate(HMENU handle, UINT item, UINT flags) {
    Menu* menu = FindMenu(handle);
    if (!menu) return nullptr;
    if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
    for (MenuItem& i : menu->items) {
        if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == item) return &i;
        if (i.flags & MF_POPUP)
            if (MenuItem* found = Locate(i.popup, item, flags)) return found;
    }
    return nullptr;
}

}  // namespace

Menu* FindMenu(HMENU menu) { return Menus().Find(menu); }

char MnemonicOf(const std::string& text) {
    // Stops one short of the end, so a trailing & marks nothing. In "Save && &Quit" the pair is
    // skipped and the result is q.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {  // a literal ampersand
            ++i;
            continue;
        }
        char c = text[i + 1];
        CharLowerBuffA(&c, 1);
        return c;
    }
    return 0;
}

ItemText SplitItemText(const std::string& text) {
    std::size_t cut = text.find_first_of("\t\a");
    if (cut == std::string::npos) return ItemText{text, {}};
    std::size_t from = cut + 1;
    // "Open\t\aF3" is cut at 4, and from moves from 5 to 6, giving "Open" and "F3".
    if (text[cut] == '\t' && from < text.size() && text[from] == '\a') ++from;
    return ItemText{text.substr(0, cut), text.substr(from)};
}

char ItemMnemonic(const std::string& text) { return MnemonicOf(SplitItemText(text).label); }

HMENU ParseMenuScript(const char* script, std::size_t size) {
    Scanner in(script, size);
    HMENU menu = CreateMenu();
    // An empty script is a valid one and yields a menu without items.
    if (!ParseItems(in, menu, false)) {
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

}  // namespace wm

using namespace wm;

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL AppendMenuA(HMENU handle, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    Menu* menu = FindMenu(handle);
    // The popup must exist before it is appended.
    if (!menu || ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(idOrPopup)))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItem item;
    // Only state and kind bits are stored; others, such as MF_BYPOSITION, are dropped.
    item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_POPUP) item.popup = reinterpret_cast<HMENU>(idOrPopup);
    else if (!(flags & MF_SEPARATOR)) item.id = static_cast<UINT>(idOrPopup);
    if (text && !(flags & MF_SEPARATOR)) item.text = text;
    menu->items.push_back(item);
    return TRUE;
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
    const res::Resource* r = nullptr;
    // Menus are found by integer id only; a name given as a string fails as not found.
    if (instance && name && IS_INTRESOURCE(name))
        r = res::Find(res::Type::Menu, static_cast<int>(reinterpret_cast<std::uintptr_t>(name)));
    if (!r) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return ParseMenuScript(reinterpret_cast<const char*>(r->data), r->size);
}

BOOL DestroyMenu(HMENU handle) {
    // The menu leaves the table first, and the local pointer keeps its items alive while their
    // popups are destroyed.
    std::unique_ptr<Menu> menu = Menus().Remove(handle);
    if (!menu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    for (MenuItem& item : menu->items)
        if (item.popup) DestroyMenu(item.popup);
    return TRUE;
}

HMENU GetSubMenu(HMENU handle, int position) {
    Menu* menu = FindMenu(handle);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->items.size()) return nullptr;
    // Null for an item that is not a popup.
    return menu->items[static_cast<std::size_t>(position)].popup;
}

int GetMenuItemCount(HMENU handle) {
    Menu* menu = FindMenu(handle);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position) {
    Menu* menu = FindMenu(handle);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->items.size()) return static_cast<UINT>(-1);
    const MenuItem& item = menu->items[static_cast<std::size_t>(position)];
    return item.flags & MF_POPUP ? static_cast<UINT>(-1) : item.id;
}

int GetMenuStringA(HMENU handle, UINT item, LPSTR buffer, int maxChars, UINT flags) {
    MenuItem* i = Locate(handle, item, flags);
    if (!i) return 0;
    // Without a buffer the result is the full length. With one it is the length copied: "Open"
    // with maxChars 3 gives "Op" and 2.
    if (!buffer || maxChars <= 0) return static_cast<int>(i->text.size());
    lstrcpynA(buffer, i->text.c_str(), maxChars);
    return lstrlenA(buffer);
}

UINT GetMenuState(HMENU handle, UINT item, UINT flags) {
    MenuItem* i = Locate(handle, item, flags);
    if (!i) return static_cast<UINT>(-1);
    if (i->flags & MF_POPUP) {
        int count = GetMenuItemCount(i->popup);
        // The item count goes above the low byte of flags: a plain popup (0x10) with 3 items gives
        // 0x310.
        return (static_cast<UINT>(count) << 8) | (i->flags & 0xFF);
    }
    return i->flags;
}

DWORD CheckMenuItem(HMENU handle, UINT item, UINT flags) {
    MenuItem* i = Locate(handle, item, flags);
    if (!i) return static_cast<DWORD>(-1);
    DWORD old = i->flags & MF_CHECKED;
    // MF_UNCHECKED is 0, so clearing the bit first makes that flag uncheck the item.
    i->flags = (i->flags & ~static_cast<UINT>(MF_CHECKED)) | (flags & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU handle, UINT item, UINT flags) {
    MenuItem* i = Locate(handle, item, flags);
    if (!i) return -1;
    BOOL old = static_cast<BOOL>(i->flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together; MF_ENABLED is 0 and clears them.
    i->flags = (i->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}
