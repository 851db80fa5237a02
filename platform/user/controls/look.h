// What BUTTON and STATIC share in drawing: the colours a control asks of its
// parent, and labels with mnemonics, embossed grey while the control is disabled.
#pragma once

#include <platform/user.h>

#include <string>

namespace controls {

// Sends a WM_CTLCOLOR... message to the control's parent with the DC; the
// parent sets the DC's colours and answers the background brush, or null to
// leave the background alone.
HBRUSH AskColours(HWND control, HDC hdc, UINT message);

enum class Ink { Normal, Disabled };
Ink InkOf(HWND control);

// DrawTextA in the DC's colours, or embossed for a disabled control.
void DrawLabel(HDC hdc, const std::string& text, RECT rect, UINT format, Ink ink);

std::string TextOf(HWND hwnd);

}  // namespace controls
