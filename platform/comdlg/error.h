// What CommDlgExtendedError reports: the outcome of the last common dialog call.
#pragma once

#include <platform/types.h>

namespace comdlg {

DWORD& LastError();

}  // namespace comdlg
