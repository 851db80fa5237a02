// What other parts of the platform may do with an EDIT control beyond its
// messages: read its view (screen readers) and take a drop of text.
#pragma once

#include <platform/types.h>

#include <string>

namespace edit {

struct View;

// Null when the window is no EDIT control.
const View* ViewOf(HWND hwnd);
// Text dropped at a point of the client area goes in there, as a paste.
void InsertAt(HWND hwnd, POINT client, const std::string& text);

}  // namespace edit
