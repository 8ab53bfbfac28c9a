// Encoding conversion of a whole text, as a save and a load of a UCS-2 file
// do it: UTF-8 to UCS-2 (with the loss check) and back, the guess over valid
// UTF-8, and UTF-8 to Windows-1252. A plain copy of the same bytes is the
// yardstick: a save should cost at most about twice a file copy plus sync,
// so the conversion must stay well below a copy's cost per byte.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "text/encoding.h"

namespace vor {
namespace {

bool SmallRun() {
    const char* v = std::getenv("VOR_BENCH_SMALL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

size_t TextSize() { return SmallRun() ? (size_t{1} << 20) : size_t{100} * 1000 * 1000; }

// German prose and code: mostly ASCII, an umlaut or sharp s every few words,
// now and then a euro sign, lines ended by CR LF.
const std::string& SampleText() {
    static const std::string text = [] {
        static const char* const kWords[] = {"Größe", "und", "die", "Übersicht", "begin", "end;", "x := y + 1;",
                                             "Maß", "for", "i", "in", "Preis 5 €", "über", "the", "Straße", "{ }"};
        std::mt19937 rng(11);
        std::string s;
        const size_t size = TextSize();
        s.reserve(size + 64);
        while (s.size() < size) {
            const int words = 3 + static_cast<int>(rng() % 10);
            for (int w = 0; w < words; ++w) {
                s += kWords[rng() % std::size(kWords)];
                s += ' ';
            }
            s += "\r\n";
        }
        return s;
    }();
    return text;
}

void BM_CopyYardstick(benchmark::State& state) {
    const std::string& text = SampleText();
    for (auto _ : state) {
        std::string copy(text);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CopyYardstick)->Unit(benchmark::kMillisecond);

void BM_Utf8ToUcs2(benchmark::State& state) {
    const std::string& text = SampleText();
    for (auto _ : state) {
        std::string units = ConvertEncodingFromUTF8(text, "UCS2LE");
        benchmark::DoNotOptimize(units.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToUcs2)->Unit(benchmark::kMillisecond);

void BM_Ucs2ToUtf8(benchmark::State& state) {
    const std::string units = ConvertEncodingFromUTF8(SampleText(), "UCS2LE");
    for (auto _ : state) {
        std::string text = ConvertEncodingToUTF8(units, "ucs2le");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SampleText().size()));
}
BENCHMARK(BM_Ucs2ToUtf8)->Unit(benchmark::kMillisecond);

void BM_GuessValidUtf8(benchmark::State& state) {
    const std::string& text = SampleText();
    for (auto _ : state) benchmark::DoNotOptimize(GuessEncoding(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GuessValidUtf8)->Unit(benchmark::kMillisecond);

void BM_Utf8ToAnsi(benchmark::State& state) {
    const std::string& text = SampleText();
    for (auto _ : state) {
        std::string bytes = ConvertEncodingFromUTF8(text, "ANSI");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToAnsi)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
