// A recording window procedure for the platform's tests: every message any
// test window receives is logged as (hwnd, message, wParam, lParam), a test may
// answer messages itself through a hook, and the rest go to DefWindowProcA.
// Classes are registered on first use, one per background colour and style.
#pragma once

#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rec {

struct Call {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// A test's own answer to a message; nullopt leaves it to DefWindowProcA.
using Hook = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline std::vector<Call>& Log() {
    static std::vector<Call> log;
    return log;
}

inline Hook& OnMessage() {
    static Hook hook;
    return hook;
}

inline LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().push_back(Call{hwnd, msg, wParam, lParam});
    if (Hook hook = OnMessage())  // a copy: the hook may replace itself
        if (std::optional<LRESULT> answer = hook(hwnd, msg, wParam, lParam)) return *answer;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

constexpr COLORREF kBackground = RGB(200, 220, 240);

// A class of this procedure with a solid background of that colour (none for
// CLR_INVALID) and that class style.
inline const char* Class(COLORREF background = kBackground, UINT style = 0) {
    static std::map<std::pair<COLORREF, UINT>, std::string> names;
    auto [it, added] = names.try_emplace({background, style});
    if (added) {
        char name[48];
        std::snprintf(name, sizeof name, "rec-%08X-%04X", static_cast<unsigned>(background), style);
        it->second = name;
        WNDCLASSA wc{};
        wc.style = style;
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = background == CLR_INVALID ? nullptr : CreateSolidBrush(background);
        wc.lpszClassName = it->second.c_str();
        EXPECT_NE(RegisterClassA(&wc), 0) << name;
    }
    return it->second.c_str();
}

inline HWND Top(RECT r = {100, 100, 500, 400}, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                const char* cls = Class(), HWND owner = nullptr) {
    return CreateWindowExA(0, cls, "top", style, r.left, r.top, r.right - r.left, r.bottom - r.top, owner, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

inline HWND Child(HWND parent, RECT r, const char* cls = Class(), DWORD style = WS_CHILD | WS_VISIBLE,
                  DWORD exStyle = 0, int id = 0) {
    return CreateWindowExA(exStyle, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

inline std::string MessageName(UINT msg) {
    static const std::map<UINT, const char*> names = {
        {WM_CREATE, "WM_CREATE"},           {WM_DESTROY, "WM_DESTROY"},
        {WM_MOVE, "WM_MOVE"},               {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"},       {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},     {WM_PAINT, "WM_PAINT"},
        {WM_CLOSE, "WM_CLOSE"},             {WM_QUIT, "WM_QUIT"},
        {WM_ERASEBKGND, "WM_ERASEBKGND"},   {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"}, {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"},     {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
        {WM_KEYDOWN, "WM_KEYDOWN"},         {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"},               {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {WM_SYSKEYUP, "WM_SYSKEYUP"},       {WM_SYSCHAR, "WM_SYSCHAR"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},   {WM_TIMER, "WM_TIMER"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},     {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"},     {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
        {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"}, {WM_RBUTTONUP, "WM_RBUTTONUP"},
        {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
    };
    auto it = names.find(msg);
    if (it != names.end()) return it->second;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", msg);
    return hex;
}

// The logged messages of the listed kinds as "label:WM_NAME", windows named by
// the test ("?" for any other), so a failed order check reads plainly.
inline std::vector<std::string> Trace(const std::vector<std::pair<HWND, std::string>>& labels,
                                      const std::vector<UINT>& only) {
    std::vector<std::string> out;
    for (const Call& c : Log()) {
        bool wanted = false;
        for (UINT m : only) wanted = wanted || m == c.msg;
        if (!wanted) continue;
        std::string label = "?";
        for (const auto& [hwnd, name] : labels)
            if (hwnd == c.hwnd) label = name;
        out.push_back(label + ":" + MessageName(c.msg));
    }
    return out;
}

// The logged calls of one message to one window (any window for nullptr).
inline std::vector<Call> Calls(HWND hwnd, UINT msg) {
    std::vector<Call> out;
    for (const Call& c : Log())
        if (c.msg == msg && (!hwnd || c.hwnd == hwnd)) out.push_back(c);
    return out;
}

inline std::size_t Count(HWND hwnd, UINT msg) { return Calls(hwnd, msg).size(); }

// Each test starts with an empty log and leaves no window, hook, quit or
// virtual clock behind.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override { Log().clear(); }
    void TearDown() override {
        OnMessage() = nullptr;
        seam::Reset();
        seam::UseVirtualClock(false);
        Log().clear();
    }
};

}  // namespace rec
