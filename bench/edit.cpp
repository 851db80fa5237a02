// The edit control under the two loads that decide how it feels: a key typed
// into a large wrapped text, and a large text set and painted for the first time.
#include <benchmark/benchmark.h>
#include <platform/testing.h>

#include <string>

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

// One key: the character message, the layout it causes and the repaint, as the loop runs them.
void TypeOneCharacterIn64KiB(benchmark::State& state) {
    Fixture f;
    std::string text = SampleText();
    SendMessageA(f.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(f.edit, EM_SETSEL, 20000, 20000);
    seam::PumpUntilIdle();
    bool insert = true;
    for (auto _ : state) {
        if (insert) PostMessageA(f.edit, WM_CHAR, 'x', 1);
        else PostMessageA(f.edit, WM_CHAR, '\b', 1);
        insert = !insert;
        seam::PumpUntilIdle();
    }
}
BENCHMARK(TypeOneCharacterIn64KiB)->Unit(benchmark::kMicrosecond);

void SetText64KiBAndPaint(benchmark::State& state) {
    Fixture f;
    std::string text = SampleText();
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
BENCHMARK(SetText64KiBAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
