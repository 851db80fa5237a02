// The testing seam's way into MessageBoxA: a stand-in asked before any box is
// made. Only the seam installs one; the program never does.
#pragma once

#include <platform/types.h>

#include <optional>

namespace wm {

// Sees every valid MessageBoxA call; an answer it gives is returned at once
// and no box is shown.
using MessageBoxStandIn = std::optional<int> (*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void SetMessageBoxStandIn(MessageBoxStandIn standIn);

}  // namespace wm
