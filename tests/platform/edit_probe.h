// Reading an edit control back as a program would: its whole text and its
// selection, for the edit control tests.
#pragma once

#include <platform/user.h>

#include <string>
#include <utility>

inline std::string EditText(HWND edit) {
    std::string s(static_cast<std::size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    GetWindowTextA(edit, s.data(), static_cast<int>(s.size()));
    s.resize(s.size() - 1);
    return s;
}

inline std::pair<DWORD, DWORD> EditSelection(HWND edit) {
    DWORD a = 0, b = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
}
