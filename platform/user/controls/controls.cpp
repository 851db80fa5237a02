// The system control classes' procedures.
#include <platform/kernel.h>
#include <platform/user.h>

#include "user/wm.h"

namespace button {
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}
namespace edit {
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}
namespace statics {
LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}

namespace wm {

// The comparison ignores case, so "Button" finds the BUTTON row. A name not in the table gets
// DefWindowProcA, so the result is never null.
WNDPROC SystemControlProc(const char* className) {
    // class     procedure
    struct Row {
        const char* name;
        WNDPROC proc;
    };
    // A new system class needs a row here and a declaration of its procedure above, with the same
    // signature as the others.
    static constexpr Row kControls[] = {
        {"BUTTON", button::ButtonProc},
        {"EDIT", edit::EditProc},
        {"STATIC", statics::StaticProc},
    };
    for (const Row& row : kControls)
        if (lstrcmpiA(row.name, className) == 0) return row.proc;
    return DefWindowProcA;
}

}  // namespace wm
