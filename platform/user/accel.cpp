// Accelerator tables: the script an ACCELERATORS resource holds, the tables,
// and TranslateAcceleratorA, which turns a key into its command. Start at
// TranslateAcceleratorA at the bottom.
#include "user/accel.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

#include "kernel/handles.h"
#include "res/resources.h"
#include "user/menu.h"
#include "user/wm.h"

namespace wm {
namespace {

struct Table {
    std::vector<ACCEL> entries;
    bool loaded = false;  // from a resource: shared, and kept until the end
};

struct Tables {
    kernel::HandleTable<Table> tables;
    std::map<int, HACCEL> loaded;
};

Tables& All() {
    static auto* all = new Tables;
    return *all;
}

HACCEL NewTable(std::vector<ACCEL> entries, bool loaded) {
    auto table = std::make_unique<Table>();
    table->entries = std::move(entries);
    table->loaded = loaded;
    return reinterpret_cast<HACCEL>(All().tables.Add(std::move(table)));
}

// ---------------------------------------------------------------- the script

// Words, quoted texts and commas; // starts a comment.
class Tokens {
public:
    explicit Tokens(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    enum class Kind { End, Word, Quoted, Comma, Bad };

    Kind Next(std::string* token) {
        Skip();
        token->clear();
        if (p_ >= end_) return Kind::End;
        if (*p_ == ',') {
            ++p_;
            return Kind::Comma;
        }
        if (*p_ == '"') {
            for (++p_; p_ < end_ && *p_ != '"' && *p_ != '\n'; ++p_) *token += *p_;
            if (p_ >= end_ || *p_ != '"') return Kind::Bad;  // an unterminated text
            ++p_;
            return Kind::Quoted;
        }
        while (p_ < end_ && !std::isspace(static_cast<unsigned char>(*p_)) && *p_ != ',' && *p_ != '"' &&
               !(p_ + 1 < end_ && p_[0] == '/' && p_[1] == '/'))
            *token += *p_++;
        return Kind::Word;
    }

    Kind Peek(std::string* token) {
        const char* at = p_;
        Kind kind = Next(token);
        p_ = at;
        return kind;
    }

private:
    void Skip() {
        for (;;) {
            while (p_ < end_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_;
            if (p_ + 1 < end_ && p_[0] == '/' && p_[1] == '/') {
                while (p_ < end_ && *p_ != '\n') ++p_;
                continue;
            }
            return;
        }
    }
    const char* p_;
    const char* end_;
};

bool Number(const std::string& word, unsigned long* value) {
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return false;
    char* rest = nullptr;
    *value = std::strtoul(word.c_str(), &rest, 0);
    return rest && !*rest && *value <= 0xFFFF;
}

int VirtualKeyNamed(const std::string& name) {
    struct Row {
        const char* name;
        int vk;
    };
    static constexpr Row kNames[] = {
        {"BACK", VK_BACK},         {"TAB", VK_TAB},           {"CLEAR", VK_CLEAR},       {"RETURN", VK_RETURN},
        {"PAUSE", VK_PAUSE},       {"ESCAPE", VK_ESCAPE},     {"SPACE", VK_SPACE},       {"PRIOR", VK_PRIOR},
        {"NEXT", VK_NEXT},         {"END", VK_END},           {"HOME", VK_HOME},         {"LEFT", VK_LEFT},
        {"UP", VK_UP},             {"RIGHT", VK_RIGHT},       {"DOWN", VK_DOWN},         {"INSERT", VK_INSERT},
        {"DELETE", VK_DELETE},     {"HELP", VK_HELP},         {"APPS", VK_APPS},         {"MULTIPLY", VK_MULTIPLY},
        {"ADD", VK_ADD},           {"SUBTRACT", VK_SUBTRACT}, {"DECIMAL", VK_DECIMAL},   {"DIVIDE", VK_DIVIDE},
        {"OEM_1", VK_OEM_1},       {"OEM_PLUS", VK_OEM_PLUS}, {"OEM_COMMA", VK_OEM_COMMA}, {"OEM_MINUS", VK_OEM_MINUS},
        {"OEM_PERIOD", VK_OEM_PERIOD}, {"OEM_2", VK_OEM_2},   {"OEM_3", VK_OEM_3},       {"OEM_4", VK_OEM_4},
        {"OEM_5", VK_OEM_5},       {"OEM_6", VK_OEM_6},       {"OEM_7", VK_OEM_7},
    };
    if (name.rfind("VK_", 0) != 0) return 0;
    std::string rest = name.substr(3);
    for (const Row& row : kNames)
        if (rest == row.name) return row.vk;
    char* end = nullptr;
    if (rest.size() >= 2 && rest[0] == 'F' && std::isdigit(static_cast<unsigned char>(rest[1]))) {
        long n = std::strtol(rest.c_str() + 1, &end, 10);
        if (!*end && n >= 1 && n <= 24) return VK_F1 + static_cast<int>(n) - 1;
    }
    if (rest.size() == 7 && rest.rfind("NUMPAD", 0) == 0 && std::isdigit(static_cast<unsigned char>(rest[6])))
        return VK_NUMPAD0 + (rest[6] - '0');
    return 0;
}

// What an entry's first field names, before its options say how to take it.
struct Event {
    enum class Form { Character, ControlCharacter, Code, VirtualKeyName } form;
    int value;
};

bool ParseEvent(Tokens::Kind kind, const std::string& token, Event* event) {
    unsigned long n;
    if (kind == Tokens::Kind::Quoted) {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(token[i]); };
        if (token.size() == 1) {
            *event = {Event::Form::Character, byte(0)};
            return true;
        }
        if (token.size() == 2 && token[0] == '^' && std::isalpha(byte(1))) {
            *event = {Event::Form::ControlCharacter, std::toupper(byte(1)) - 'A' + 1};
            return true;
        }
        return false;
    }
    if (kind != Tokens::Kind::Word) return false;
    if (Number(token, &n)) {
        *event = {Event::Form::Code, static_cast<int>(n)};
        return true;
    }
    if (int vk = VirtualKeyNamed(token)) {
        *event = {Event::Form::VirtualKeyName, vk};
        return true;
    }
    return false;
}

// The key an entry matches once its type is known; -1 when the two do not go together.
int KeyOf(const Event& event, bool virtualKey) {
    switch (event.form) {
    case Event::Form::Character:
        if (!virtualKey) return event.value;
        if (std::isalpha(event.value)) return std::toupper(event.value);  // the key's own name is its capital
        return std::isdigit(event.value) ? event.value : -1;
    case Event::Form::ControlCharacter: return virtualKey ? -1 : event.value;
    case Event::Form::Code: return event.value;
    case Event::Form::VirtualKeyName: return virtualKey ? event.value : -1;
    }
    return -1;
}

// One entry: event, id, then the options, each after a comma.
bool ParseEntry(Tokens& in, Tokens::Kind kind, const std::string& first, ACCEL* entry) {
    Event event;
    std::string token;
    unsigned long id;
    if (!ParseEvent(kind, first, &event)) return false;
    if (in.Next(&token) != Tokens::Kind::Comma || in.Next(&token) != Tokens::Kind::Word || !Number(token, &id))
        return false;
    bool virtualKey = false, ascii = false;
    BYTE flags = 0;
    while (in.Peek(&token) == Tokens::Kind::Comma) {
        in.Next(&token);
        if (in.Next(&token) != Tokens::Kind::Word) return false;
        if (token == "VIRTKEY") virtualKey = true;
        else if (token == "ASCII") ascii = true;
        else if (token == "NOINVERT") flags |= FNOINVERT;
        else if (token == "SHIFT") flags |= FSHIFT;
        else if (token == "CONTROL") flags |= FCONTROL;
        else if (token == "ALT") flags |= FALT;
        else return false;
    }
    // Shift and Ctrl change the character a key makes: only a key can be held with them.
    if ((virtualKey && ascii) || (!virtualKey && (flags & (FSHIFT | FCONTROL)))) return false;
    int key = KeyOf(event, virtualKey);
    if (key < 0) return false;
    *entry = ACCEL{static_cast<BYTE>(flags | (virtualKey ? FVIRTKEY : 0)), static_cast<WORD>(key),
                   static_cast<WORD>(id)};
    return true;
}

// ---------------------------------------------------------------- translating

bool Held(int vk) { return GetKeyState(vk) < 0; }

const ACCEL* Match(const Table& table, const MSG& msg) {
    bool shift = Held(VK_SHIFT), control = Held(VK_CONTROL), alt = Held(VK_MENU);
    for (const ACCEL& a : table.entries) {
        bool virtualKey = (a.fVirt & FVIRTKEY) != 0;
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (virtualKey && a.key == msg.wParam && shift == ((a.fVirt & FSHIFT) != 0) &&
                control == ((a.fVirt & FCONTROL) != 0) && alt == ((a.fVirt & FALT) != 0))
                return &a;
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (!virtualKey && a.key == msg.wParam && ((a.fVirt & FALT) != 0) == (msg.message == WM_SYSCHAR))
                return &a;
            break;
        default: return nullptr;
        }
    }
    return nullptr;
}

// The window menu is the desktop's, on the frame; its commands are these.
bool OnWindowMenu(HWND hwnd, UINT command) {
    if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_SYSMENU)) return false;
    switch (command) {
    case SC_RESTORE:
    case SC_MOVE:
    case SC_SIZE:
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_CLOSE: return true;
    default: return false;
    }
}

// The popups from the bar down to the one holding the command, each with its
// position in the menu above it; false when no item of the menu has it.
bool PathTo(HMENU menu, UINT command, std::vector<std::pair<HMENU, int>>* path) {
    Menu* m = FindMenu(menu);
    if (!m) return false;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& item = m->items[i];
        if (item.flags & MF_POPUP) {
            path->emplace_back(item.popup, static_cast<int>(i));
            if (PathTo(item.popup, command, path)) return true;
            path->pop_back();
        } else if (!(item.flags & MF_SEPARATOR) && item.id == command) {
            return true;
        }
    }
    return false;
}

// A command of the window's menu goes as a choice of the menu would: the
// menu is readied as if opened (not while the pointer is captured), and a
// greyed item, or any item of a minimised window, sends nothing.
void SendCommand(HWND hwnd, UINT command) {
    if (OnWindowMenu(hwnd, command)) {
        SendMessageA(hwnd, WM_SYSCOMMAND, MAKEWPARAM(command, 1), 0);
        return;
    }
    HMENU bar = GetMenu(hwnd);
    std::vector<std::pair<HMENU, int>> path;
    if (bar && PathTo(bar, command, &path)) {
        if (IsIconic(hwnd)) return;
        if (!GetCapture()) {
            SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
            for (auto [popup, position] : path) {
                if (!IsWindow(hwnd)) return;
                SendMessageA(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, FALSE));
            }
            if (!IsWindow(hwnd)) return;
        }
        // What the handlers left: the item may have gone with the menu it was on.
        UINT state = GetMenuState(GetMenu(hwnd), command, MF_BYCOMMAND);
        if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return;
    }
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
}

}  // namespace

bool ParseAcceleratorScript(std::string_view script, std::vector<ACCEL>* entries) {
    Tokens in(script);
    std::string token;
    for (;;) {
        Tokens::Kind kind = in.Next(&token);
        if (kind == Tokens::Kind::End) return true;
        ACCEL entry;
        if (!ParseEntry(in, kind, token, &entry)) return false;
        entries->push_back(entry);
    }
}

}  // namespace wm

using namespace wm;

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    const res::Resource* r = nullptr;
    int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    if (instance && name && IS_INTRESOURCE(name)) r = res::Find(res::Type::Accelerators, id);
    if (!r) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto it = All().loaded.find(id);
    if (it != All().loaded.end()) return it->second;
    std::vector<ACCEL> entries;
    if (!ParseAcceleratorScript(std::string_view(reinterpret_cast<const char*>(r->data), r->size), &entries)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HACCEL table = NewTable(std::move(entries), true);
    All().loaded.emplace(id, table);
    return table;
}

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count) {
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewTable(std::vector<ACCEL>(entries, entries + count), false);
}

int CopyAcceleratorTableA(HACCEL handle, LPACCEL entries, int count) {
    Table* table = All().tables.Find(handle);
    if (!table) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    int size = static_cast<int>(table->entries.size());
    if (!entries) return size;
    int n = std::min(size, count);
    for (int i = 0; i < n; ++i) entries[i] = table->entries[static_cast<std::size_t>(i)];
    return n;
}

BOOL DestroyAcceleratorTable(HACCEL handle) {
    Table* table = All().tables.Find(handle);
    if (!table) return FALSE;
    if (!table->loaded) All().tables.Remove(handle);  // a loaded one is shared, as its handle is
    return TRUE;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL handle, LPMSG msg) {
    Table* table = All().tables.Find(handle);
    if (!table || !msg) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // An open menu has the keys; a disabled window (a modal one's owner)
    // leaves them to the window that holds it.
    HWND menuOwner;
    HMENU marked;
    int position;
    if (MenuModeMark(&menuOwner, &marked, &position)) return 0;
    const ACCEL* hit = Match(*table, *msg);
    if (!hit || !IsWindowEnabled(hwnd)) return 0;
    SendCommand(hwnd, hit->cmd);
    return 1;
}
