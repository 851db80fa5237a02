// The edit control under the two loads that decide how it feels: a key typed
// into a large wrapped text, and a large text set and painted for the first time.
#include <benchmark/benchmark.h>
#include <platform/testing.h>

#include <cstdlib>
#include <string>

#include "editor/mainwnd.h"

namespace {

std::string SampleText() {
    std::string text;
    const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"};
    int i = 0;
    while (text.size() < 65400) {
        std::string line;
        while (line.size() < 140) line += std::string(words[i++ % 8]) + ' ';
        text += line + "\r\n";
    }
    text.resize(65528 - 2);
    return text;
}

// The same size in UTF-8 of mixed scripts: accented Latin, Greek, Cyrillic,
// CJK and emoji, in words of one to four bytes a character.
std::string MixedScriptText() {
    std::string text;
    const char* words[] = {"caf\xC3\xA9", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
                           "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE5\xAD\x97",
                           "\xF0\x9F\x98\x80", "na\xC3\xAFve", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "text"};
    int i = 0;
    for (;;) {
        std::string line;
        while (line.size() < 140) line += std::string(words[i++ % 8]) + ' ';
        if (text.size() + line.size() + 2 > 65528) return text;  // whole lines: no character cut
        text += line + "\r\n";
    }
}

struct Fixture {
    HWND parent = nullptr;
    HWND edit = nullptr;
    HFONT font = nullptr;

    Fixture() {
        static bool started = (seam::StartHost(), true);
        (void)started;
        parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                 nullptr, nullptr);
        // Wrapped: no horizontal scroll bar.
        edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, 0, 0,
                               780, 560, parent, reinterpret_cast<HMENU>(1), nullptr, nullptr);
        LOGFONTA lf{};
        lf.lfHeight = -13;
        lstrcpynA(lf.lfFaceName, "Courier", LF_FACESIZE);
        font = CreateFontIndirectA(&lf);
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        SetFocus(edit);
        seam::PumpUntilIdle();
    }
    ~Fixture() {
        DestroyWindow(parent);
        DeleteObject(font);
        seam::PumpUntilIdle();
    }
};

// Makes the fixture's control anew with a horizontal scroll bar: lines unwrapped.
void Unwrap(Fixture& f) {
    LONG_PTR style = GetWindowLongPtrA(f.edit, GWL_STYLE);
    DestroyWindow(f.edit);
    f.edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", static_cast<DWORD>(style) | WS_HSCROLL, 0, 0, 780, 560,
                             f.parent, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    SendMessageA(f.edit, WM_SETFONT, reinterpret_cast<WPARAM>(f.font), 0);
    SetFocus(f.edit);
}

// One key: the character message, the layout it causes and the repaint, as the loop runs them.
void TypeOneCharacter(benchmark::State& state, const std::string& text, int at = 20000, bool wrap = true) {
    Fixture f;
    if (!wrap) Unwrap(f);
    SendMessageA(f.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(f.edit, EM_SETSEL, at, at);
    seam::PumpUntilIdle();
    bool insert = true;
    for (auto _ : state) {
        if (insert) PostMessageA(f.edit, WM_CHAR, 'x', 1);
        else PostMessageA(f.edit, WM_CHAR, '\b', 1);
        insert = !insert;
        seam::PumpUntilIdle();
    }
}
void TypeOneCharacterIn64KiB(benchmark::State& state) { TypeOneCharacter(state, SampleText()); }
BENCHMARK(TypeOneCharacterIn64KiB)->Unit(benchmark::kMicrosecond);
void TypeOneCharacterIn64KiBOfMixedScripts(benchmark::State& state) { TypeOneCharacter(state, MixedScriptText()); }
BENCHMARK(TypeOneCharacterIn64KiBOfMixedScripts)->Unit(benchmark::kMicrosecond);
// At the start every row of the text comes after the change.
void TypeOneCharacterAtTheStartOf64KiB(benchmark::State& state) { TypeOneCharacter(state, SampleText(), 0); }
BENCHMARK(TypeOneCharacterAtTheStartOf64KiB)->Unit(benchmark::kMicrosecond);
void TypeOneCharacterIn64KiBUnwrapped(benchmark::State& state) { TypeOneCharacter(state, SampleText(), 20000, false); }
BENCHMARK(TypeOneCharacterIn64KiBUnwrapped)->Unit(benchmark::kMicrosecond);

// Typing on, as a person types: every key makes its row a text not drawn
// before. The text leaves room for the keys; it is set anew, untimed, when full.
void TypeOn(benchmark::State& state, int at) {
    Fixture f;
    std::string text = SampleText();
    const std::size_t room = 4096;
    text.resize(text.size() - room);
    auto reset = [&] {
        SendMessageA(f.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(f.edit, EM_SETSEL, at, at);
        seam::PumpUntilIdle();
    };
    reset();
    std::size_t typed = 0;
    for (auto _ : state) {
        if (typed == room) {
            state.PauseTiming();
            reset();
            typed = 0;
            state.ResumeTiming();
        }
        PostMessageA(f.edit, WM_CHAR, static_cast<WPARAM>('a' + typed % 26), 1);
        ++typed;
        seam::PumpUntilIdle();
    }
}
void TypeOnAtTheStartOf64KiB(benchmark::State& state) { TypeOn(state, 0); }
BENCHMARK(TypeOnAtTheStartOf64KiB)->Unit(benchmark::kMicrosecond);
void TypeOnIn64KiB(benchmark::State& state) { TypeOn(state, 20000); }
BENCHMARK(TypeOnIn64KiB)->Unit(benchmark::kMicrosecond);

// Typing on in the editor's own window, everything it does around a key
// included (the status bar's caret place, the document's state, its timers),
// at a steady 25 keys a second of the virtual clock. The virtual clock runs
// hundreds of times faster than a person types, so the recovery copy's
// worker, which really has 1.5 s for each write, is let finish untimed
// whenever its timer fired: what is timed is the main thread's part.
class cBenchMain : public cMainWnd {
public:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_DESTROY) return 0;  // no quit for the loop
        return cMainWnd::WndProc(msg, wParam, lParam);
    }
};

void TypeOnInTheMainWindow(benchmark::State& state, bool copies) {
    static bool started = (seam::StartHost(), true);
    (void)started;
    seam::UseFreshSettingsFolder();
    // A state folder that cannot be made: the copies are due but never written.
    if (!copies) setenv("XDG_STATE_HOME", "/dev/null/state", 1);
    seam::UseVirtualClock(true);
    hInst = GetModuleHandleA(nullptr);
    auto* main = new cBenchMain;
    main->CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 800, 600);
    ShowWindow(main->hwnd, SW_SHOWNORMAL);
    std::string text = SampleText();
    const std::size_t room = 4096;
    text.resize(text.size() - room);
    auto reset = [&] {
        SendMessageA(main->editBox.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(main->editBox.hwnd, EM_SETSEL, 20000, 20000);
        SetFocus(main->editBox.hwnd);
        seam::PumpUntilIdle();
    };
    reset();
    std::size_t typed = 0;
    for (auto _ : state) {
        if (typed == room) {
            state.PauseTiming();
            reset();
            typed = 0;
            state.ResumeTiming();
        }
        PostMessageA(main->editBox.hwnd, WM_CHAR, static_cast<WPARAM>('a' + typed % 26), 1);
        ++typed;
        seam::PumpUntilIdle();
        main->TrackCaret();  // as the program's loop does once its queue is empty
        bool due = main->recoveryDue;
        seam::AdvanceClock(40);
        if (due && !main->recoveryDue) {
            state.PauseTiming();
            main->recovery.Flush();
            state.ResumeTiming();
        }
    }
    main->modified = 0;
    DestroyWindow(main->hwnd);
    seam::PumpUntilIdle();
    delete main;
    seam::UseVirtualClock(false);
}
void TypeOnInTheMainWindow64KiB(benchmark::State& state) { TypeOnInTheMainWindow(state, true); }
BENCHMARK(TypeOnInTheMainWindow64KiB)->Unit(benchmark::kMicrosecond);
void TypeOnInTheMainWindow64KiBNoCopyWritten(benchmark::State& state) { TypeOnInTheMainWindow(state, false); }
BENCHMARK(TypeOnInTheMainWindow64KiBNoCopyWritten)->Unit(benchmark::kMicrosecond);

// The worker's part of a recovery copy of 64 KiB: packing, the new file,
// its sync and the rename, as it runs every 1.5 s at most while one types.
void WriteRecoveryCopyOf64KiB(benchmark::State& state) {
    cRecovery recovery;
    RecoveryRecord record{"/home/someone/notes.txt", SampleText(), 20000, 20000, 1};
    for (auto _ : state) recovery.KeepNow(record);
    recovery.Drop();
}
BENCHMARK(WriteRecoveryCopyOf64KiB)->Unit(benchmark::kMicrosecond);

void SetTextAndPaint(benchmark::State& state, const std::string& text) {
    Fixture f;
    for (auto _ : state) {
        SendMessageA(f.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        UpdateWindow(f.edit);
        seam::PumpUntilIdle();
        state.PauseTiming();
        SendMessageA(f.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        seam::PumpUntilIdle();
        state.ResumeTiming();
    }
}
void SetText64KiBAndPaint(benchmark::State& state) { SetTextAndPaint(state, SampleText()); }
BENCHMARK(SetText64KiBAndPaint)->Unit(benchmark::kMicrosecond);
void SetText64KiBOfMixedScriptsAndPaint(benchmark::State& state) { SetTextAndPaint(state, MixedScriptText()); }
BENCHMARK(SetText64KiBOfMixedScriptsAndPaint)->Unit(benchmark::kMicrosecond);

// One hard line of 65,000 characters, unwrapped: every key lays out the whole
// line and scrolls it sideways to the caret.
void TypeOneCharacterInOneLongLine(benchmark::State& state) {
    Fixture f;
    Unwrap(f);
    std::string line;
    while (line.size() < 65000) line += "word ";
    line.resize(65000);
    SendMessageA(f.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendMessageA(f.edit, EM_SETSEL, 32000, 32000);
    seam::PumpUntilIdle();
    bool insert = true;
    for (auto _ : state) {
        PostMessageA(f.edit, WM_CHAR, insert ? 'x' : '\b', 1);
        insert = !insert;
        seam::PumpUntilIdle();
    }
}
BENCHMARK(TypeOneCharacterInOneLongLine)->Unit(benchmark::kMicrosecond);

// Word wrap is a style of the control, so turning it on or off makes the
// control anew with the text, as the main window does, and paints it.
void ToggleWordWrapOver64KiB(benchmark::State& state) {
    Fixture f;
    std::string text = SampleText();
    SendMessageA(f.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    seam::PumpUntilIdle();
    DWORD style = static_cast<DWORD>(GetWindowLongPtrA(f.edit, GWL_STYLE));
    for (auto _ : state) {
        style ^= WS_HSCROLL;
        DestroyWindow(f.edit);
        f.edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", style, 0, 0, 0, 0, f.parent,
                                 reinterpret_cast<HMENU>(1), nullptr, nullptr);
        SendMessageA(f.edit, WM_SETFONT, reinterpret_cast<WPARAM>(f.font), 0);
        SendMessageA(f.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        MoveWindow(f.edit, 0, 0, 780, 560, TRUE);
        SetFocus(f.edit);
        UpdateWindow(f.edit);
        seam::PumpUntilIdle();
    }
}
BENCHMARK(ToggleWordWrapOver64KiB)->Unit(benchmark::kMicrosecond);

}  // namespace
