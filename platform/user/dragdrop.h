// What the host needs of the window manager for drops from other programs
// (dragdrop.cpp).
#pragma once

#include <platform/types.h>

#include <string>
#include <vector>

namespace wm {

enum class DropKind { Files, Text };

// Whether a drop of that kind at a screen point on top-level `top` would be taken.
bool DropWanted(HWND top, POINT screen, DropKind kind);
// Delivers a drop: files (names as bytes) when there are any, else the text.
void TakeDrop(HWND top, POINT screen, const std::vector<std::string>& files, const std::string& text);

}  // namespace wm
