// Last error, strings, MulDiv, module handle and ticks.
#include <platform/kernel.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "kernel/clock.h"
#include "kernel/handles.h"

namespace kernel {

// Supplies small Win32 calls on top of the C++ library, and the counter from which the handle
// tables draw their values. The counter steps by 4 before it returns, so the first handle is
// 0x10004. GetLastError and SetLastError share one variable per thread, and the string calls read
// a null source as an empty string.
std::uintptr_t NextHandleValue() {
    static std::uintptr_t next = 0x10000;
    next += 4;
    return next;
}

}  // namespace kernel

namespace {
// Each thread's own, as file calls are made from workers too.
DWORD& LastError() {
    static thread_local DWORD error = 0;
    return error;
}

// The one module: the program itself. Any stable non-null value will do.
const HINSTANCE kModule = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
}  // namespace

DWORD GetLastError() { return LastError(); }
void SetLastError(DWORD error) { LastError() = error; }

int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

// maxChars counts the closing NUL: "hello" with 4 gives "hel".
LPSTR lstrcpynA(LPSTR dest, LPCSTR src, int maxChars) {
    if (!dest || maxChars <= 0) return dest;
    int i = 0;
    if (src)
        for (; i < maxChars - 1 && src[i]; ++i) dest[i] = src[i];
    dest[i] = '\0';
    return dest;
}

LPSTR lstrcpyA(LPSTR dest, LPCSTR src) {
    if (!dest) return nullptr;
    std::strcpy(dest, src ? src : "");
    return dest;
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
    a = a ? a : "";
    b = b ? b : "";
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        // Folding to lower case decides where punctuation sorts: '_' (95) comes before 'A', which
        // compares as 97.
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // 64 bits hold the product of any two ints, at most 2^62 in size, so negating it below cannot
    // overflow.
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    std::int64_t d = denominator;
    bool negative = (product < 0) != (d < 0);
    std::uint64_t p = product < 0 ? static_cast<std::uint64_t>(-product) : static_cast<std::uint64_t>(product);
    std::uint64_t q = d < 0 ? static_cast<std::uint64_t>(-d) : static_cast<std::uint64_t>(d);
    // Adding half the divisor rounds: for -7 * 1 / 2, (7 + 1) / 2 = 4, then the sign gives -4.
    std::uint64_t result = (p + q / 2) / q;  // half away from zero
    // A negative result may be one larger in size, down to -0x80000000.
    if (result > 0x7FFFFFFFull + (negative ? 1 : 0)) return -1;
    return negative ? static_cast<int>(-static_cast<std::int64_t>(result)) : static_cast<int>(result);
}

HMODULE GetModuleHandleA(LPCSTR name) { return name ? nullptr : kModule; }

// The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(kernel::NowMs()); }

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
