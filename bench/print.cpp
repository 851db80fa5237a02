// File > Print of a 64 KiB text to a PDF file: the layout, the fonts at the
// printer's resolution, every page painted and the file written, as the
// command runs them once the Print dialog has answered.
#include <benchmark/benchmark.h>
#include <platform/testing.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/mainwnd.h"

namespace {

// Each line stops at the first word that brings it to 68 bytes, so it holds 68 to 79 before its CR
// LF. A tab follows every fifth word, starting with the first; with eight words in rotation the
// pattern repeats after 40.
std::string SampleText() {
    std::string text;
    const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"};
    int i = 0;
    while (text.size() < 65400) {
        std::string line;
        while (line.size() < 68) {
            line += std::string(words[i % 8]) + (i % 5 ? " " : "\t");
            ++i;
        }
        text += line + "\r\n";
    }
    text.resize(65528 - 2);
    return text;
}

// Keeps WM_DESTROY from the base class, whose handling would post WM_QUIT into the queue that
// later runs in this process still pump.
class cBenchMain : public cMainWnd {
public:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_DESTROY) return 0;
        return cMainWnd::WndProc(msg, wParam, lParam);
    }
};

void Print64KiBToPdf(benchmark::State& state) {
    // The library may call this function several times with different iteration counts; the static
    // starts the host just once.
    static bool started = (seam::StartHost(), true);
    (void)started;
    hInst = GetModuleHandleA(nullptr);
    cBenchMain main;
    main.CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, 20, 20, 700, 500);
    std::string text = SampleText();
    SendMessageA(main.editBox.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    std::string path = (std::filesystem::temp_directory_path() / "quillet-bench-print.pdf").string();
    seam::PumpUntilIdle();
    main.EnsurePrintSetup();
    for (auto _ : state) {
        seam::PrintAnswer answer;
        answer.pdfFile = path;
        seam::ScriptPrintDialog(answer);
        // SendMessageA returns only after the command has been handled, so the whole print falls
        // inside the timed iteration.
        SendMessageA(main.hwnd, WM_COMMAND, 11848, 0);
    }
    if (!seam::MessageBoxCalls().empty()) state.SkipWithError(seam::MessageBoxCalls().front().text.c_str());
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // Stays 0 when the file cannot be opened, so a missing PDF and an empty one fail alike.
    long size = 0;
    if (f) {
        std::fseek(f, 0, SEEK_END);
        size = std::ftell(f);
        std::fclose(f);
    }
    if (size <= 0) state.SkipWithError("no PDF was written");
    state.counters["pdf_bytes"] = static_cast<double>(size);
    // Removed so that a later run cannot measure this run's file.
    std::remove(path.c_str());
    DestroyWindow(main.hwnd);
    main.DropText();
    seam::ClearScripts();
}
BENCHMARK(Print64KiBToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
