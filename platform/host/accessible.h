// Screen readers' view of our windows. The window manager describes its
// windows, the menu bars with their menus and items, and the buttons windows
// draw themselves, as nodes (user/accessible.cpp); the host wraps every node
// in one of Qt's accessibility interfaces, which Qt's bridge hands to the
// desktop's screen readers, and tells Qt what changed (host/accessible.cpp).
// Qt asks while the host runs its events: the node functions only read state
// or post, never run a program's code for long.
#pragma once

#include <platform/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWindow;

namespace host::a11y {

enum class Kind : std::uint8_t {
    Window,    // handle: the HWND
    MenuBar,   // handle: the top-level HWND whose bar it is
    Menu,      // handle: the HMENU of a popup menu
    MenuItem,  // handle: the HMENU holding it; index: its position
    Part,      // handle: the HWND drawing it; index: WM_GETACCPART's
};

struct Key {
    Kind kind = Kind::Window;
    std::uintptr_t handle = 0;
    int index = -1;
    bool operator==(const Key&) const = default;
};
inline Key WindowKey(HWND hwnd) { return Key{Kind::Window, reinterpret_cast<std::uintptr_t>(hwnd), -1}; }

enum class Role {
    Frame, Dialog, Alert, MenuBar, Menu, MenuItem, Separator, ToolBar, StatusBar,
    PushButton, CheckBox, RadioButton, Group, Label, Text, Pane,
};

enum State : unsigned {
    Focused = 1u << 0,
    Focusable = 1u << 1,
    Disabled = 1u << 2,
    Invisible = 1u << 3,
    Checkable = 1u << 4,
    Checked = 1u << 5,
    DefaultButton = 1u << 6,
    ReadOnly = 1u << 7,
    MultiLine = 1u << 8,
    Modal = 1u << 9,
    HasPopup = 1u << 10,
    Active = 1u << 11,
};

struct Node {
    Role role = Role::Pane;
    std::string name;      // ANSI, without & marks
    RECT rect{0, 0, 0, 0};  // screen
    char mnemonic = 0;     // the letter after &, lower case; 0 for none
    std::string shortcut;  // a menu item's, as its text shows it ("Ctrl+N")
    unsigned state = 0;
};

// An editable text's bytes and its selection, anchor to caret.
struct TextState {
    std::string text;
    std::size_t anchor = 0;
    std::size_t caret = 0;
};

// ---------------------------------------------------------------- the window manager's side

bool Exists(const Key& key);
Node Describe(const Key& key);
std::vector<Key> Children(const Key& key);
// None for a top-level window (the application is its parent).
std::optional<Key> Parent(const Key& key);
// The top-level window a node shows in.
HWND TopLevelOf(const Key& key);
// The default action: press the button, choose the item, open the menu.
bool Press(const Key& key);
bool ReadText(const Key& key, TextState* state);
void SetSelection(const Key& key, std::size_t anchor, std::size_t caret);
void ReplaceText(const Key& key, std::size_t from, std::size_t to, std::string_view text);
// Where the character at a byte offset is drawn, on the screen (empty when
// it is not an editable text), and the offset of the character at a screen point.
RECT CharacterRect(const Key& key, std::size_t byteOffset);
std::optional<std::size_t> OffsetAtPoint(const Key& key, POINT screen);
// The node that has the keyboard now (an item while a menu runs).
std::optional<Key> FocusNode();

// ---------------------------------------------------------------- the host's side

// The host window of a top-level window and back (screen_window.cpp).
QWindow* QtWindowOfHwnd(HWND hwnd);
HWND HwndOfQtWindow(QWindow* window);
// Installs the interface factory; Start calls it.
void Install();
// True while a screen reader listens (or Qt was told it always does).
bool Listening();
void NotifyFocus(const Key& key);
// A child window came into being, so its parent's children changed.
void NotifyCreated(const Key& key);
void NotifyNameChanged(const Key& key);
// Some of the State bits changed; a top-level window becoming active or
// inactive is how screen readers follow the windows.
void NotifyStateChanged(const Key& key, unsigned changed);
// The text went from `before` to `after`; the caret and the selection are
// read from the node.
void NotifyTextChanged(const Key& key, std::string_view before, std::string_view after);
void NotifyCaretMoved(const Key& key);
void NotifySelectionChanged(const Key& key);
// Interfaces of nodes that no longer exist are let go.
void ForgetDeadNodes();

// Character offsets (as screen readers count them) of byte offsets into a
// text, and back: a valid UTF-8 sequence is one character, any other byte one
// of its own; a character beyond the basic plane counts twice, as Qt's text does.
std::size_t CharOffset(std::string_view text, std::size_t byteOffset);
std::size_t ByteOffset(std::string_view text, std::size_t charOffset);

}  // namespace host::a11y
