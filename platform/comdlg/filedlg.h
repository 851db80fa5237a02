// The testing seam's way into the Open and Save As dialogs: a stand-in asked
// before any chooser is shown. Only the seam installs one; the program never does.
#pragma once

#include <platform/comdlg.h>

#include <optional>
#include <string>

namespace comdlg {

enum class FileDialogKind { Open, Save };

struct FileDialogAnswer {
    enum class Kind { Ok, Cancel, Failure };
    Kind kind = Kind::Cancel;
    std::string path;  // Ok: the full path the chooser returns, ANSI
    DWORD error = 0;   // Failure: what CommDlgExtendedError then says
};

// Sees every valid call; an answer it gives is applied as the person's
// answer would be, and nothing is shown.
using FileDialogStandIn = std::optional<FileDialogAnswer> (*)(FileDialogKind kind, const OPENFILENAMEA& ofn);
void SetFileDialogStandIn(FileDialogStandIn standIn);

}  // namespace comdlg
