// Encoding conversion of a whole text, as a save and a load of a UCS-2 file
// do it: UTF-8 to UCS-2 (with the loss check) and back, the guess over valid
// UTF-8, UTF-8 to Windows-1252, and what opening a file adds to the load. A
// plain copy of the same bytes is the yardstick: a save should cost at most
// about twice a file copy plus sync, so the conversion must stay well below a
// copy's cost per byte.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "text/encoding.h"
#include "text/text_form.h"

namespace vor {
namespace {

bool SmallRun() {
    const char* v = std::getenv("VOR_BENCH_SMALL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

size_t TextSize() { return SmallRun() ? (size_t{1} << 20) : size_t{100} * 1000 * 1000; }

// German prose and code: mostly ASCII, an umlaut or sharp s every few words,
// now and then a euro sign, lines ended by CR LF. With `asciiOnly`, source
// code without any other character.
std::string MakeText(bool asciiOnly) {
    static const char* const kGerman[] = {"Größe", "und", "die", "Übersicht", "begin", "end;", "x := y + 1;",
                                          "Maß", "for", "i", "in", "Preis 5 €", "über", "the", "Straße", "{ }"};
    static const char* const kAscii[] = {"begin", "end;", "x := y + 1;", "for", "i", "in", "while", "do",
                                         "if", "then", "else", "writeln('Hallo');", "{ Kommentar }", "(*", "*)", "//"};
    const char* const* words = asciiOnly ? kAscii : kGerman;
    std::mt19937 rng(11);
    std::string s;
    const size_t size = TextSize();
    s.reserve(size + 64);
    while (s.size() < size) {
        const int count = 3 + static_cast<int>(rng() % 10);
        for (int w = 0; w < count; ++w) {
            s += words[rng() % 16];
            s += ' ';
        }
        s += "\r\n";
    }
    return s;
}

// Argument 0: German text; 1: ASCII source code.
const std::string& SampleText(int64_t kind = 0) {
    static const std::string german = MakeText(false);
    static const std::string ascii = MakeText(true);
    return kind == 0 ? german : ascii;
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
    const std::string& text = SampleText(state.range(0));
    for (auto _ : state) {
        std::string units = ConvertEncodingFromUTF8(text, "UCS2LE");
        benchmark::DoNotOptimize(units.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToUcs2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Ucs2ToUtf8(benchmark::State& state) {
    const std::string& text = SampleText(state.range(0));
    const std::string units = ConvertEncodingFromUTF8(text, "UCS2LE");
    for (auto _ : state) {
        std::string back = ConvertEncodingToUTF8(units, "ucs2le");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Ucs2ToUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

// What opening adds to a load: the line-break form of the text (UTF-8
// files), and the check that a save gives every byte back (one conversion
// back and a comparison, UCS-2 files).
void BM_ScanLineBreaks(benchmark::State& state) {
    const std::string& text = SampleText();
    for (auto _ : state) benchmark::DoNotOptimize(ScanLineBreaks(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanLineBreaks)->Unit(benchmark::kMillisecond);

void BM_Ucs2RoundTripCheck(benchmark::State& state) {
    const std::string& text = SampleText();
    const std::string units = ConvertEncodingFromUTF8(text, "UCS2LE");
    for (auto _ : state) benchmark::DoNotOptimize(FirstChangedByte(units, text, "ucs2le"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Ucs2RoundTripCheck)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
