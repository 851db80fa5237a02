// The thread's message queue. Fetch order: posted messages, the quit request,
// input, WM_PAINT for a window with something to paint, and last WM_TIMER for a
// timer that is due. Sent messages are plain nested calls.
#include <platform/kernel.h>
#include <platform/user.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>

#include "host/host.h"
#include "kernel/clock.h"
#include "kernel/handles.h"
#include "user/wm.h"

namespace wm {
namespace {

struct QueuedInput {
    MSG msg;
    std::string keyText;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    std::uint64_t due;
};

struct Queue {
    std::deque<MSG> posted;
    std::deque<QueuedInput> input;
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimerId = 1;
    std::map<std::string, UINT> registered;
    UINT nextRegistered = 0xC000;
    int sendDepth = 0;
    DWORD lastTime = 0;
    POINT lastPos{0, 0};
    // The key message TranslateMessage may be given next, and its characters.
    MSG lastKey{};
    std::string lastKeyText;
};

Queue& Q() {
    static auto* queue = new Queue;
    return *queue;
}

constexpr UINT kMinimumTimerMs = 10;

bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
    if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

MSG Stamp(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{hwnd, message, wParam, lParam, GetTickCount(), {0, 0}};
    GetCursorPos(&m.pt);
    return m;
}

void Took(const MSG& m) {
    Q().lastTime = m.time;
    Q().lastPos = m.pt;
}

bool FetchPosted(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    auto& posted = Q().posted;
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (!Matches(*it, filter, first, last)) continue;
        *out = *it;
        if (remove) posted.erase(it);
        return true;
    }
    return false;
}

bool FetchInput(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    auto& input = Q().input;
    for (auto it = input.begin(); it != input.end(); ++it) {
        if (!Matches(it->msg, filter, first, last)) continue;
        *out = it->msg;
        if (remove) {
            if (out->message == WM_KEYDOWN || out->message == WM_SYSKEYDOWN) {
                Q().lastKey = *out;
                Q().lastKeyText = it->keyText;
            }
            UpdateKeyStateFromMessage(*out);
            input.erase(it);
        }
        return true;
    }
    return false;
}

bool FetchPaint(MSG* out, HWND filter, UINT first, UINT last) {
    Window* w = NextWindowToPaint();
    for (; w; w = nullptr) {
        MSG m = Stamp(w->handle, WM_PAINT, 0, 0);
        if (!Matches(m, filter, first, last)) return false;
        *out = m;
        return true;
    }
    return false;
}

bool FetchTimer(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    std::uint64_t now = kernel::NowMs();
    Timer* best = nullptr;
    for (Timer& t : Q().timers) {
        if (t.due > now) continue;
        MSG m = Stamp(t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
        if (!Matches(m, filter, first, last)) continue;
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return false;
    *out = Stamp(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
    // One WM_TIMER however late: the next one is an interval after this one is taken.
    if (remove) best->due = now + best->elapse;
    return true;
}

}  // namespace

void PostInput(const MSG& msg, std::string keyText) { Q().input.push_back(QueuedInput{msg, std::move(keyText)}); }

bool FetchMessage(MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
    HandleHostEvents();
    RunDueInternalTimers();
    if (FetchPosted(msg, filter, first, last, remove)) return Took(*msg), true;
    if (Q().quitPosted) {
        *msg = Stamp(nullptr, WM_QUIT, static_cast<WPARAM>(Q().quitCode), 0);
        if (remove) Q().quitPosted = false;
        return true;
    }
    if (FetchInput(msg, filter, first, last, remove)) return Took(*msg), true;
    if (FetchPaint(msg, filter, first, last)) return true;
    if (FetchTimer(msg, filter, first, last, remove)) return Took(*msg), true;
    return false;
}

int MsUntilNextTimer() {
    int internal = MsUntilInternalTimer();
    if (Q().timers.empty()) return internal;
    std::uint64_t now = kernel::NowMs(), next = UINT64_MAX;
    for (const Timer& t : Q().timers) next = std::min(next, t.due);
    int ms = next <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(next - now, 0x7FFFFFFF));
    return internal >= 0 ? std::min(ms, internal) : ms;
}

void KillTimersOf(HWND hwnd) {
    auto& timers = Q().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

void RemoveMessagesOf(HWND hwnd) {
    auto& posted = Q().posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                 posted.end());
    auto& input = Q().input;
    input.erase(std::remove_if(input.begin(), input.end(), [&](const QueuedInput& q) { return q.msg.hwnd == hwnd; }),
                input.end());
}

// Fetches the next message, waiting for one; false when the wait was given up
// because stop() came to hold (checked whenever the host's events were run,
// so a modal piece finished by a Qt signal ends without a message of ours).
bool WaitForMessage(MSG* msg, HWND hwnd, UINT first, UINT last, const std::function<bool()>& stop) {
    for (;;) {
        if (FetchMessage(msg, hwnd, first, last, true)) return true;
        PresentAll();
        if (stop && stop()) return false;
        if (!host::IsRunning() && MsUntilNextTimer() < 0) {
            // Nothing can ever arrive: no host to wake us and no timer to wait for.
            msg->message = WM_QUIT;
            return true;
        }
        host::ProcessEvents(kernel::IsVirtualClock() ? 0 : MsUntilNextTimer());
        if (kernel::IsVirtualClock()) {
            // Waiting on the virtual clock is the clock moving on to the next
            // timer, so a modal loop under test sees its timers fire.
            if (MsUntilNextTimer() > 0 && host::PendingEvents().empty())
                kernel::AdvanceVirtualClock(static_cast<std::uint64_t>(MsUntilNextTimer()));
        } else if (!host::IsRunning() && MsUntilNextTimer() > 0) {
            Sleep(static_cast<DWORD>(MsUntilNextTimer()));
        }
        if (stop && stop()) return false;
    }
}

bool ModalLoop(const std::function<bool()>& done, const std::function<bool(const MSG&)>& take) {
    MSG msg;
    while (!done()) {
        if (!WaitForMessage(&msg, nullptr, 0, 0, done)) break;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        if (take && take(msg)) {
            PresentAll();
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

DWORD MessageTime() { return Q().lastTime; }
POINT LastMessagePos() { return Q().lastPos; }

std::string TakeKeyText(const MSG& msg) {
    const MSG& k = Q().lastKey;
    if (k.hwnd != msg.hwnd || k.message != msg.message || k.wParam != msg.wParam || k.lParam != msg.lParam ||
        k.time != msg.time)
        return {};
    std::string text = std::move(Q().lastKeyText);
    Q().lastKeyText.clear();
    Q().lastKey = MSG{};
    return text;
}

}  // namespace wm

using namespace wm;

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w || !w->proc) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ++Q().sendDepth;
    LRESULT result = w->proc(hwnd, message, wParam, lParam);
    --Q().sendDepth;
    return result;
}

BOOL InSendMessage() { return Q().sendDepth > 0; }

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Q().posted.push_back(Stamp(hwnd, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    Q().quitPosted = true;
    Q().quitCode = exitCode;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    if (!msg) return -1;
    return wm::WaitForMessage(msg, hwnd, first, last, nullptr) ? msg->message != WM_QUIT : FALSE;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT flags) {
    if (!msg) return FALSE;
    // Without yielding, only what is in the queue already: no turn of the
    // host's loop, which costs a key its time when asked after every message.
    if (!(flags & PM_NOYIELD)) host::ProcessEvents(0);
    if (FetchMessage(msg, hwnd, first, last, (flags & PM_REMOVE) != 0)) return TRUE;
    PresentAll();  // a loop of its own shows its drawing whenever it finds nothing
    return FALSE;
}

BOOL WaitMessage() {
    MSG m;
    if (FetchMessage(&m, nullptr, 0, 0, false)) return TRUE;
    PresentAll();
    host::ProcessEvents(MsUntilNextTimer());
    return TRUE;
}

namespace {

// The character a key produces when the host did not say: tests that post key
// messages themselves, or keys with no text of their own.
std::string FallbackKeyText(int vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z') return std::string(1, static_cast<char>(shift ? vk : std::tolower(vk)));
    if (vk >= '0' && vk <= '9' && !shift) return std::string(1, static_cast<char>(vk));
    switch (vk) {
    case VK_BACK: return "\b";
    case VK_TAB: return "\t";
    case VK_RETURN: return "\r";
    case VK_ESCAPE: return "\x1b";
    case VK_SPACE: return " ";
    default: return {};
    }
}

// With Control (and no Alt) the classic keyboard makes a character of only
// these keys, whatever the layout's text for them: Ctrl+= or Ctrl+1 types
// nothing, and Ctrl+Return is LF. Its Ctrl+Space space is left out: a
// desktop editor types nothing there.
std::string ControlKeyText(int vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z') return std::string(1, static_cast<char>(vk - 'A' + 1));
    int code = 0;
    switch (vk) {
    case VK_OEM_4: code = shift ? 0 : 0x1B; break;       // [
    case VK_OEM_5: code = shift ? 0 : 0x1C; break;       // backslash
    case VK_OEM_6: code = shift ? 0 : 0x1D; break;       // ]
    case '6': code = shift ? 0x1E : 0; break;            // ^
    case VK_OEM_MINUS: code = shift ? 0x1F : 0; break;   // _
    case VK_BACK: code = 0x7F; break;
    case VK_RETURN: code = '\n'; break;
    default: break;
    }
    return code ? std::string(1, static_cast<char>(code)) : std::string();
}

// The classic keyboard's characters from the desktop's text for a key: keys
// that make no character (Delete, arrows, Home, function keys) make none
// whatever control code the desktop gives them, and Backspace is 0x08. With
// Control and Alt (AltGr) the layout's characters stand, its control codes not.
std::string ClassicKeyText(int vk, bool controlAlt, std::string text) {
    if (vk == VK_BACK) return controlAlt ? "" : "\b";
    bool noCharacter = (vk >= VK_PRIOR && vk <= VK_HELP) || (vk >= VK_F1 && vk <= VK_F1 + 23) || vk == VK_CLEAR ||
                       vk == VK_PAUSE || vk == VK_APPS || vk == VK_LWIN || vk == VK_RWIN;
    if (noCharacter || text == "\x7f") return {};
    if (controlAlt) std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < ' ' || c == 0x7F; });
    return text;
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    }
    int vk = static_cast<int>(msg->wParam);
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
    std::string text = TakeKeyText(*msg);
    if (control && !alt) {
        text = ControlKeyText(vk, shift);
    } else {
        if (text.empty()) text = FallbackKeyText(vk, shift);
        text = ClassicKeyText(vk, control, std::move(text));
    }
    UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    for (char c : text) {
        MSG m = *msg;
        m.message = charMessage;
        m.wParam = static_cast<unsigned char>(c);
        Q().posted.push_back(m);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    Window* w = Find(msg->hwnd);
    if (!w || !w->proc) return 0;
    if (msg->message == WM_PAINT && w->ncPaintPending) {
        w->ncPaintPending = false;
        SendMessageA(msg->hwnd, WM_NCPAINT, 1, 0);
        if (!(w = Find(msg->hwnd))) return 0;
    }
    // Shown once the queue runs dry (WaitForMessage, PeekMessage), not per
    // message: a key's down, char and paint then reach the screen in one put.
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto [it, added] = Q().registered.try_emplace(key, Q().nextRegistered);
    if (added) {
        if (Q().nextRegistered == 0xFFFF) return 0;
        ++Q().nextRegistered;
    }
    return it->second;
}

DWORD GetMessageTime() { return MessageTime(); }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (hwnd && !Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    elapse = std::max(elapse, kMinimumTimerMs);
    std::uint64_t due = kernel::NowMs() + elapse;
    if (!hwnd) id = Q().nextThreadTimerId++;
    for (Timer& t : Q().timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = due;
            return hwnd ? 1 : id;
        }
    }
    Q().timers.push_back(Timer{hwnd, id, elapse, proc, due});
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& timers = Q().timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end()) return FALSE;
    timers.erase(it);
    return TRUE;
}
