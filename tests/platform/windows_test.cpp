// Windows: the creation and destruction sequences, stale handles, and classes.
#include <cctype>
#include <set>

#include "recorder.h"

namespace {

using rec::Trace;

// The three fixtures add nothing to rec::Fixture and only sort the tests into creation,
// destruction and class groups. A test usually clears rec::Log(), makes its Win32 calls, then
// compares the recorded messages through Trace, Calls or Count. Where it has to look inside a
// call, it installs a hook with rec::OnMessage(): the hook sees messages as they arrive and either
// answers one or returns std::nullopt to give no answer of its own.
class Creation : public rec::Fixture {};
class Destruction : public rec::Fixture {};
class Classes : public rec::Fixture {};

// Trace compares just these messages, so others that a creation may send, such as those for
// activation, do not disturb the expected lists.
const std::vector<UINT> kCreationMessages = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
                                             WM_SHOWWINDOW,    WM_SIZE,     WM_MOVE};

// One row of the creation table. The expected strings are "label:message", where the label is the
// one paired with the handle in the Trace call.
struct CreationCase {
    const char* name;
    bool child;
    bool visible;
    std::vector<std::string> expected;
};

// The rows cross top-level or child with visible or hidden. WM_GETMINMAXINFO leads only for a
// top-level window and WM_SHOWWINDOW appears only for a visible one; the other five keep the same
// order throughout.
TEST_F(Creation, SendsItsMessagesInOrder) {
    const CreationCase cases[] = {
        {"visible top-level", false, true,
         {"w:WM_GETMINMAXINFO", "w:WM_NCCREATE", "w:WM_NCCALCSIZE", "w:WM_CREATE", "w:WM_SHOWWINDOW", "w:WM_SIZE",
          "w:WM_MOVE"}},
        {"hidden top-level", false, false,
         {"w:WM_GETMINMAXINFO", "w:WM_NCCREATE", "w:WM_NCCALCSIZE", "w:WM_CREATE", "w:WM_SIZE", "w:WM_MOVE"}},
        {"visible child", true, true,
         {"w:WM_NCCREATE", "w:WM_NCCALCSIZE", "w:WM_CREATE", "w:WM_SHOWWINDOW", "w:WM_SIZE", "w:WM_MOVE"}},
        {"hidden child", true, false, {"w:WM_NCCREATE", "w:WM_NCCALCSIZE", "w:WM_CREATE", "w:WM_SIZE", "w:WM_MOVE"}},
    };
    HWND parent = rec::Top();
    ASSERT_TRUE(parent);
    for (const CreationCase& c : cases) {
        rec::Log().clear();
        HWND w = c.child ? rec::Child(parent, {10, 10, 60, 60}, rec::Class(), WS_CHILD | (c.visible ? WS_VISIBLE : 0))
                         : rec::Top({50, 50, 250, 250}, WS_OVERLAPPEDWINDOW | (c.visible ? WS_VISIBLE : 0));
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(Trace({{w, "w"}}, kCreationMessages), c.expected) << c.name;
        // This compares a BOOL with a bool, so a visible window has to report exactly 1.
        // IsWindowVisible also looks at the ancestors, so the visible child depends on rec::Top()
        // making a visible parent by default.
        EXPECT_EQ(IsWindowVisible(w), c.visible) << c.name;
    }
}

TEST_F(Creation, TheWindowIsLiveAndHiddenWhileItIsCreated) {
    struct Seen {
        // The defaults are the opposite of what is expected, so a message that never arrives fails
        // the checks below instead of passing unseen.
        HWND hwnd = nullptr;
        BOOL alive = FALSE;
        BOOL visible = TRUE;
        LPVOID param = nullptr;
    } seenNc, seenCreate;
    rec::OnMessage() = [&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        // The lParam of these two messages points to a CREATESTRUCT. For any other message s stays
        // null and the cast below is not reached.
        Seen* s = m == WM_NCCREATE ? &seenNc : m == WM_CREATE ? &seenCreate : nullptr;
        if (s) *s = Seen{h, IsWindow(h), IsWindowVisible(h), reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams};
        return std::nullopt;
    };
    int param = 0;
    // WS_VISIBLE is requested on purpose: the window must still count as hidden during both
    // messages. The address of param is a value that can only have come through lpCreateParams.
    HWND w = CreateWindowExA(0, rec::Class(), "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                             nullptr, GetModuleHandleA(nullptr), &param);
    ASSERT_TRUE(w);
    for (const Seen* s : {&seenNc, &seenCreate}) {
        EXPECT_EQ(s->hwnd, w);
        EXPECT_TRUE(s->alive);
        EXPECT_FALSE(s->visible);
        EXPECT_EQ(s->param, &param);
    }
}

TEST_F(Creation, SizeAndMoveReportTheClientArea) {
    HWND top = rec::Top();
    rec::Log().clear();
    // The window is 100 by 50 at (10, 20). WS_EX_CLIENTEDGE takes 2 pixels from each side, which
    // leaves a client area of 96 by 46 with its origin at (12, 22), and those are the numbers the
    // messages must carry.
    HWND c = rec::Child(top, {10, 20, 110, 70}, rec::Class(), WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
    ASSERT_TRUE(c);
    auto size = rec::Calls(c, WM_SIZE), move = rec::Calls(c, WM_MOVE);
    ASSERT_EQ(size.size(), 1u);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(size[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(size[0].lParam, MAKELPARAM(96, 46));
    EXPECT_EQ(move[0].lParam, MAKELPARAM(12, 22));  // the client's origin in the parent
}

// The answer is the value that refuses creation for that message: 0 for WM_NCCREATE, -1 for
// WM_CREATE.
struct FailureCase {
    const char* name;
    UINT message;
    LRESULT answer;
    bool child;
};

TEST_F(Creation, ARefusalFailsTheCallAndLeavesNoWindow) {
    const FailureCase cases[] = {
        {"WM_NCCREATE 0, top-level", WM_NCCREATE, 0, false},
        {"WM_NCCREATE 0, child", WM_NCCREATE, 0, true},
        {"WM_CREATE -1, top-level", WM_CREATE, -1, false},
        {"WM_CREATE -1, child", WM_CREATE, -1, true},
    };
    HWND parent = rec::Top();
    ASSERT_TRUE(parent);
    for (const FailureCase& c : cases) {
        rec::Log().clear();
        HWND refused = nullptr;
        rec::OnMessage() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (h == parent || m != c.message) return std::nullopt;
            // The failing call returns null, so the hook is the only place where the test can
            // learn the handle of the refused window.
            refused = h;
            return c.answer;
        };
        HWND w = c.child ? rec::Child(parent, {0, 0, 50, 50}) : rec::Top();
        // The hook refers to refused and c, which end with this pass of the loop, so it is removed
        // before they go.
        rec::OnMessage() = nullptr;
        EXPECT_EQ(w, nullptr) << c.name;
        ASSERT_TRUE(refused) << c.name;
        EXPECT_FALSE(IsWindow(refused)) << c.name;
        // Nothing of the creation goes on past the refusal, and the window is told it is gone.
        std::vector<std::string> after = Trace({{refused, "w"}}, {WM_CREATE, WM_SHOWWINDOW, WM_SIZE, WM_NCDESTROY});
        std::vector<std::string> expected = {"w:WM_NCDESTROY"};
        // The refusing WM_CREATE is itself recorded. After a refused WM_NCCREATE it must never
        // have been sent, which leaves WM_NCDESTROY alone.
        if (c.message == WM_CREATE) expected.insert(expected.begin(), "w:WM_CREATE");
        EXPECT_EQ(after, expected) << c.name;
        if (c.child) {
            EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr) << c.name << ": still listed as a child";
        } else {
            // The parent is the only window of this class that should be left at top level, so
            // finding it shows that the refused one is off the list.
            EXPECT_EQ(FindWindowA(rec::Class(), nullptr), parent) << c.name << ": still listed as a window";
        }
    }
}

// A destroyed parent and a null parent must both make the creation of a child return null.
TEST_F(Creation, AChildNeedsALiveParent) {
    HWND top = rec::Top();
    DestroyWindow(top);
    EXPECT_EQ(rec::Child(top, {0, 0, 10, 10}), nullptr);
    EXPECT_EQ(rec::Child(nullptr, {0, 0, 10, 10}), nullptr);
}

// WM_DESTROY runs from the top down: a window comes before its children, and its children come
// before the windows it owns. WM_NCDESTROY then arrives in exactly the reverse order, so top is
// first to hear the one and last to hear the other.
TEST_F(Destruction, FollowsTheTreeAndTheOwnersInOrder) {
    HWND top = rec::Top();
    HWND child = rec::Child(top, {10, 10, 110, 110});
    HWND grandchild = rec::Child(child, {5, 5, 50, 50});
    HWND owned = rec::Top({200, 200, 300, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rec::Class(), top);
    HWND ownedByOwned = rec::Top({220, 220, 320, 320}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rec::Class(), owned);
    ASSERT_TRUE(top && child && grandchild && owned && ownedByOwned);
    ASSERT_EQ(GetWindow(owned, GW_OWNER), top);
    // Focus and capture are placed inside the tree so that the end of the test can show that
    // destruction releases both.
    SetFocus(child);
    SetCapture(grandchild);
    // Runs out whatever the set-up left pending before the hook is installed and the log is
    // cleared.
    seam::PumpUntilIdle();

    struct Inside {
        BOOL alive;
        BOOL visible;
    };
    std::vector<Inside> inside;
    rec::OnMessage() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The state is sampled while the message is being handled, as afterwards the handles are
        // dead. Five windows with two messages each give the 10 entries expected below.
        if (m == WM_DESTROY || m == WM_NCDESTROY) inside.push_back({IsWindow(h), IsWindowVisible(h)});
        return std::nullopt;
    };
    rec::Log().clear();
    EXPECT_TRUE(DestroyWindow(top));

    EXPECT_EQ(Trace({{top, "top"}, {child, "child"}, {grandchild, "grandchild"}, {owned, "owned"},
                     {ownedByOwned, "ownedByOwned"}},
                    {WM_DESTROY, WM_NCDESTROY}),
              (std::vector<std::string>{"top:WM_DESTROY", "child:WM_DESTROY", "grandchild:WM_DESTROY",
                                        "owned:WM_DESTROY", "ownedByOwned:WM_DESTROY", "ownedByOwned:WM_NCDESTROY",
                                        "owned:WM_NCDESTROY", "grandchild:WM_NCDESTROY", "child:WM_NCDESTROY",
                                        "top:WM_NCDESTROY"}));
    ASSERT_EQ(inside.size(), 10u);
    for (const Inside& i : inside) {
        EXPECT_TRUE(i.alive) << "the handle stays valid until WM_NCDESTROY returns";
        EXPECT_FALSE(i.visible) << "hidden before WM_DESTROY";
    }
    for (HWND h : {top, child, grandchild, owned, ownedByOwned}) EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Destruction, AChildGoesAloneAndLeavesItsParentsList) {
    HWND top = rec::Top();
    HWND a = rec::Child(top, {0, 0, 10, 10});
    HWND b = rec::Child(top, {20, 0, 30, 10});
    // The newest child heads the list, so b comes first and a follows. Removing b has to make a
    // the head, with nothing after it.
    ASSERT_EQ(GetWindow(top, GW_CHILD), b);
    EXPECT_TRUE(DestroyWindow(b));
    EXPECT_TRUE(IsWindow(top));
    EXPECT_TRUE(IsWindow(a));
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr);
}

TEST_F(Destruction, DestroyingItselfInsideWmDestroyIsHarmless) {
    HWND top = rec::Top();
    BOOL again = FALSE;
    rec::OnMessage() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // If the inner call sent WM_DESTROY again, this hook would recurse without end. It has to
        // return success and leave the rest to the outer call, so WM_NCDESTROY still comes once.
        if (m == WM_DESTROY) again = DestroyWindow(h);
        return std::nullopt;
    };
    EXPECT_TRUE(DestroyWindow(top));
    EXPECT_TRUE(again);
    EXPECT_EQ(rec::Count(top, WM_NCDESTROY), 1u);
    EXPECT_FALSE(IsWindow(top));
}

// failed returns true when the call failed in its own way. Each row decides this itself, because
// the failure value may be FALSE, 0 or null, and SetCapture is judged by GetCapture instead.
struct StaleCall {
    const char* name;
    std::function<bool(HWND)> failed;
};

TEST_F(Destruction, CallsOnAStaleHandleFailHarmlessly) {
    HWND top = rec::Top();
    HWND child = rec::Child(top, {0, 0, 50, 50});
    // Destroying top takes child with it, which gives one handle destroyed directly and one
    // destroyed as a descendant.
    DestroyWindow(top);
    rec::Log().clear();
    // GetWindowTextA starts with a filled buffer, so the row passes only if the failing call also
    // empties it.
    const StaleCall calls[] = {
        {"IsWindow", [](HWND h) { return !IsWindow(h); }},
        {"DestroyWindow", [](HWND h) { return !DestroyWindow(h) && GetLastError() == ERROR_INVALID_WINDOW_HANDLE; }},
        {"GetWindowRect", [](HWND h) { RECT r{1, 2, 3, 4}; return !GetWindowRect(h, &r); }},
        {"GetClientRect", [](HWND h) { RECT r; return !GetClientRect(h, &r); }},
        {"SendMessageA", [](HWND h) { return SendMessageA(h, WM_GETTEXTLENGTH, 0, 0) == 0; }},
        {"PostMessageA", [](HWND h) { return !PostMessageA(h, WM_APP, 0, 0); }},
        {"SetWindowTextA", [](HWND h) { return !SetWindowTextA(h, "x"); }},
        {"GetWindowTextA", [](HWND h) { char b[8] = "junk"; return GetWindowTextA(h, b, 8) == 0 && b[0] == 0; }},
        {"ShowWindow", [](HWND h) { return !ShowWindow(h, SW_SHOW); }},
        {"SetWindowPos", [](HWND h) { return !SetWindowPos(h, nullptr, 0, 0, 9, 9, SWP_NOZORDER); }},
        {"InvalidateRect", [](HWND h) { return !InvalidateRect(h, nullptr, TRUE); }},
        {"UpdateWindow", [](HWND h) { return !UpdateWindow(h); }},
        {"GetDC", [](HWND h) { return GetDC(h) == nullptr; }},
        {"SetTimer", [](HWND h) { return SetTimer(h, 1, 100, nullptr) == 0; }},
        {"SetFocus", [](HWND h) { return SetFocus(h) == nullptr && GetFocus() != h; }},
        {"SetCapture", [](HWND h) { SetCapture(h); return GetCapture() != h; }},
        {"GetParent", [](HWND h) { return GetParent(h) == nullptr; }},
        {"IsWindowVisible", [](HWND h) { return !IsWindowVisible(h); }},
    };
    for (HWND stale : {top, child})
        for (const StaleCall& c : calls) EXPECT_TRUE(c.failed(stale)) << c.name;
    // A message or timer wrongly accepted for a stale handle would show up only once the queue
    // runs, so the log is checked after pumping.
    seam::PumpUntilIdle();
    EXPECT_TRUE(rec::Log().empty()) << "a stale handle reached a window procedure";
}

TEST_F(Destruction, HandleValuesAreNeverReused) {
    std::set<HWND> seen;
    for (int i = 0; i < 40; ++i) {
        HWND top = rec::Top({0, 0, 100, 100}, WS_OVERLAPPEDWINDOW);
        HWND child = rec::Child(top, {0, 0, 10, 10});
        ASSERT_TRUE(top && child);
        EXPECT_TRUE(seen.insert(top).second);
        EXPECT_TRUE(seen.insert(child).second);
        // Odd rounds destroy the child first and then its parent. Even rounds destroy the parent
        // with its child, and the next line then repeats the call on a stale handle.
        DestroyWindow(i % 2 ? child : top);
        DestroyWindow(top);
    }
    for (HWND h : seen) EXPECT_FALSE(IsWindow(h));
}

TEST_F(Classes, RegisteringANameTwiceFailsWhateverItsCase) {
    static int run = 0;  // classes outlive a test; a repeated run needs a new name
    std::string name = "TwiceRegistered" + std::to_string(++run);
    WNDCLASSA wc{};
    wc.lpfnWndProc = rec::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name.c_str();
    ASSERT_NE(RegisterClassA(&wc), 0);
    std::string upper = name, lower = name;
    // The cast to unsigned char is needed because toupper and tolower are undefined for negative
    // values other than EOF.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::string& spelling : {name, upper, lower}) {
        // This name hides the outer one and follows the spelling of the current pass. Each
        // spelling, the original included, must be refused as a duplicate and still find the first
        // registration.
        const char* name = spelling.c_str();
        wc.lpszClassName = name;
        // Clears the last error so that a code left over from an earlier call cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(RegisterClassA(&wc), 0) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS)) << name;
        WNDCLASSA found{};
        EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), name, &found)) << name;
        EXPECT_EQ(found.lpfnWndProc, rec::Proc) << name;
    }
}

TEST_F(Classes, TheSystemControlsAreThereBeforeAnyControlIs) {
    // With no top-level window in existence, the classes found below cannot be a by-product of
    // creating a control.
    ASSERT_EQ(FindWindowA(nullptr, nullptr), nullptr) << "a window was left behind";
    for (const char* name : {"EDIT", "BUTTON", "STATIC", "edit", "Button", "sTaTiC"}) {
        WNDCLASSA wc{};
        EXPECT_TRUE(GetClassInfoA(nullptr, name, &wc)) << name;
        EXPECT_NE(wc.lpfnWndProc, nullptr) << name;
        EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), name, &wc)) << name << " from the program's module";
    }
}

TEST_F(Classes, AnUnknownClassMakesNoWindow) {
    SetLastError(0);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    WNDCLASSA wc{};
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "NoSuchClass", &wc));
    // Two null arguments match any top-level window, so null here means that the failed creation
    // left nothing behind.
    EXPECT_EQ(FindWindowA(nullptr, nullptr), nullptr);
}

}  // namespace
