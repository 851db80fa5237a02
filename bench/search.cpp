// The search at its worst: a full text of 65,528 bytes in which the pattern
// almost matches at every position, so each candidate compares the whole
// pattern but its last byte, and nothing is found. Without match case and in
// the other case from the text, every compared pair is upper-cased. The
// argument is the pattern's length (79 is the most the Find dialog holds).
#include <benchmark/benchmark.h>

#include <string>

#include "search/search.h"

namespace {

constexpr DWORD kTextSize = 65528;

void Search(benchmark::State& state, char textLetter, DWORD flags) {
    std::string text(kTextSize, textLetter);
    std::string pattern(static_cast<std::size_t>(state.range(0)) - 1, 'a');
    pattern += 'b';
    DWORD from = (flags & FR_DOWN) ? 0 : kTextSize;  // the far end from the search's direction
    for (auto _ : state) {
        long at = FindMatch(text.c_str(), kTextSize, pattern.c_str(), from, from, flags);
        benchmark::DoNotOptimize(at);
        if (at != -1) state.SkipWithError("found what is not there");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextSize);
}

// Every pair differs in case: the upper-casing runs for each.
void BM_SearchIgnoringCaseOtherCase(benchmark::State& state) { Search(state, 'A', FR_DOWN); }
// Same case: equal bytes need no upper-casing.
void BM_SearchIgnoringCaseSameCase(benchmark::State& state) { Search(state, 'a', FR_DOWN); }
void BM_SearchMatchingCase(benchmark::State& state) { Search(state, 'a', FR_DOWN | FR_MATCHCASE); }
void BM_SearchBackwardIgnoringCase(benchmark::State& state) { Search(state, 'A', 0); }

BENCHMARK(BM_SearchIgnoringCaseOtherCase)->Arg(2)->Arg(8)->Arg(79)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchIgnoringCaseSameCase)->Arg(2)->Arg(8)->Arg(79)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchMatchingCase)->Arg(79)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchBackwardIgnoringCase)->Arg(79)->Unit(benchmark::kMicrosecond);

}  // namespace
