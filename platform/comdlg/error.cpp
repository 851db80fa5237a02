// The common dialogs' last error, shared by every dialog of the library.
#include "comdlg/error.h"

#include <platform/comdlg.h>

namespace comdlg {

DWORD& LastError() {
    static DWORD error = 0;
    return error;
}

}  // namespace comdlg

DWORD CommDlgExtendedError() { return comdlg::LastError(); }
