// The settings store with many keys: a first read of a file of N keys (each
// with two values), and one value written into such a store. Both should grow
// in step with N, up to the largest file the store reads (1 MiB).
#include <benchmark/benchmark.h>
#include <platform/testing.h>
#include <platform/windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

void WriteStore(int keys) {
    std::string folder = seam::UseFreshSettingsFolder() + "/quillet";
    std::string text = "Quillet user registry 1\n";
    for (int i = 0; i < keys; ++i) {
        std::string n = std::to_string(i);
        text += "\n[M\\K" + n + "]\n\"a\"=dword:00000001\n\"N" + n + "\"=\"t\"\n";
    }
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/user.reg", std::ios::binary | std::ios::trunc) << text;
}

void BM_FirstReadOfManyKeys(benchmark::State& state) {
    WriteStore(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        seam::ForgetRegistry();
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "M\\K0", 0, KEY_READ, &key) != ERROR_SUCCESS)
            state.SkipWithError("the store did not read");
        RegCloseKey(key);
    }
    state.SetComplexityN(state.range(0));
}

void BM_OneWriteAmongManyKeys(benchmark::State& state) {
    WriteStore(static_cast<int>(state.range(0)));
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "M\\Last", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        state.SkipWithError("no key");
    DWORD v = 0;
    for (auto _ : state) {
        ++v;
        if (RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) != ERROR_SUCCESS)
            state.SkipWithError("the write failed");
    }
    RegCloseKey(key);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_FirstReadOfManyKeys)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneWriteAmongManyKeys)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
