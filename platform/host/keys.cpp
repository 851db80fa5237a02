/*
 * Translates keys between Qt's numbering and the virtual-key codes that host events carry. A key
 * event is looked up by its Qt code first; on X11 and Wayland, when that gives 0,
 * ScreenWindow::PostKey tries the key's physical place instead. Both lookups use constant tables
 * and keep no state between calls, and 0 means no match in either. The modifier query stands apart
 * from them and asks the platform directly.
 */
#include "host/keys.h"

#include <platform/user.h>

#include <QGuiApplication>

#include <cstring>

#include "host/host.h"

namespace host {

// Runs from the general to the particular: contiguous ranges by arithmetic, then keypad operators,
// then the table.
int VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // The keypad's 5 becomes VK_NUMPAD0 + 5, while the 5 of the main row becomes the character
        // '5'.
        if (modifiers & Qt::KeypadModifier) return VK_NUMPAD0 + (key - Qt::Key_0);
        return '0' + (key - Qt::Key_0);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    struct Row {
        int qt;
        int vk;
    };
    // Qt key            virtual key
    static constexpr Row kRows[] = {
        {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},          {Qt::Key_Backtab, VK_TAB},
        {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},     {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},         {Qt::Key_AltGr, VK_MENU},
        {Qt::Key_Pause, VK_PAUSE},      {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},
        {Qt::Key_Space, VK_SPACE},      {Qt::Key_PageUp, VK_PRIOR},     {Qt::Key_PageDown, VK_NEXT},
        {Qt::Key_End, VK_END},          {Qt::Key_Home, VK_HOME},        {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP},            {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},
        {Qt::Key_Print, VK_SNAPSHOT},   {Qt::Key_Insert, VK_INSERT},    {Qt::Key_Delete, VK_DELETE},
        {Qt::Key_Help, VK_HELP},        {Qt::Key_Super_L, VK_LWIN},     {Qt::Key_Super_R, VK_RWIN},
        {Qt::Key_Menu, VK_APPS},        {Qt::Key_NumLock, VK_NUMLOCK},  {Qt::Key_ScrollLock, VK_SCROLL},
        {Qt::Key_Asterisk, VK_MULTIPLY},{Qt::Key_Plus, VK_OEM_PLUS},    {Qt::Key_Comma, VK_OEM_COMMA},
        {Qt::Key_Minus, VK_OEM_MINUS},  {Qt::Key_Period, VK_OEM_PERIOD},{Qt::Key_Slash, VK_OEM_2},
        {Qt::Key_Semicolon, VK_OEM_1},  {Qt::Key_Equal, VK_OEM_PLUS},   {Qt::Key_QuoteLeft, VK_OEM_3},
        {Qt::Key_BracketLeft, VK_OEM_4},{Qt::Key_Backslash, VK_OEM_5},  {Qt::Key_BracketRight, VK_OEM_6},
        {Qt::Key_Apostrophe, VK_OEM_7}, {Qt::Key_Clear, VK_CLEAR},
        // Qt names a key by what it types, Shift included; the classic keys
        // are the key's own, so a shifted symbol is the key that carries it on
        // the US layout (Ctrl+Shift+6 must be the 6 key to make its character).
        {Qt::Key_Exclam, '1'},          {Qt::Key_At, '2'},              {Qt::Key_NumberSign, '3'},
        {Qt::Key_Dollar, '4'},          {Qt::Key_Percent, '5'},         {Qt::Key_AsciiCircum, '6'},
        {Qt::Key_Ampersand, '7'},       {Qt::Key_ParenLeft, '9'},       {Qt::Key_ParenRight, '0'},
        {Qt::Key_Underscore, VK_OEM_MINUS}, {Qt::Key_Colon, VK_OEM_1},  {Qt::Key_Less, VK_OEM_COMMA},
        {Qt::Key_Greater, VK_OEM_PERIOD},   {Qt::Key_Question, VK_OEM_2}, {Qt::Key_AsciiTilde, VK_OEM_3},
        {Qt::Key_BraceLeft, VK_OEM_4},  {Qt::Key_Bar, VK_OEM_5},        {Qt::Key_BraceRight, VK_OEM_6},
        {Qt::Key_QuoteDbl, VK_OEM_7},
    };
    // Must come before the table, which knows these keys by their main-row codes: a keypad minus
    // would otherwise come out as VK_OEM_MINUS. Other keypad keys, such as Enter and the arrows,
    // fall through to the table.
    if (modifiers & Qt::KeypadModifier) {
        switch (key) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        default: break;
        }
    }
    for (const Row& row : kRows)
        if (row.qt == key) return row.vk;
    // PostKey still posts a key press with code 0 if it carries text; with neither, the event is
    // dropped.
    return 0;
}

// Keycode 39 is evdev 31, one past the start of the second row, so it gives 'S'.
int LetterKeyAt(unsigned keycode) {
    // The letter rows by their evdev codes (xkb keycodes are those plus 8).
    static constexpr struct {
        unsigned first;
        const char* letters;
    } kRows[] = {{16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};
    // The subtraction below is unsigned and would wrap round to a huge code.
    if (keycode < 8) return 0;
    unsigned code = keycode - 8;
    for (const auto& row : kRows) {
        unsigned length = static_cast<unsigned>(std::strlen(row.letters));
        // Codes between the rows, such as 26 just after P, match none and end at 0.
        if (code >= row.first && code < row.first + length) return row.letters[code - row.first];
    }
    return 0;
}

int HeldModifiers() {
    // Without an application object there is no platform to ask, so nothing counts as held.
    if (!QGuiApplication::instance()) return 0;
    Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    // The same mapping as ScreenWindow::Modifiers; the two must agree, or queried and posted
    // modifiers would differ.
    return (m & Qt::ShiftModifier ? Event::Shift : 0) | (m & Qt::ControlModifier ? Event::Control : 0) |
           (m & Qt::AltModifier ? Event::Alt : 0);
}

}  // namespace host
