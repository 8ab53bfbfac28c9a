// The line and text transforms on large texts, each beside a peer measured in
// the same run on the same data:
// - sorting 1,000,000 lines ascending without regard to case (20,000 with
//   VOR_BENCH_SMALL=1) by the German and by the C locale's collation, beside
//   GNU `sort -f` on a file of the same lines in a UTF-8 locale (de_DE.UTF-8
//   when it is installed, else C.UTF-8; the locale used is reported);
// - upper-casing a whole 100 MB text (1 MB), beside vim's `gggUG` on a file of
//   the same text: vim is timed once opening and quitting and once with the
//   conversion, so that its conversion alone is the difference. The vim
//   benchmarks are skipped when vim is not installed (scripts/bench.sh
//   installs it).

#include <benchmark/benchmark.h>

#include <QLocale>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/commands/text_transforms.h"
#include "bench/app/app_bench_support.h"

namespace vor {
namespace {

bool SmallText() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

uint64_t NextRandom(uint64_t& seed) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 33;
}

// Lines of one to six words in mixed letter case, some with umlauts.
std::string RandomLine(uint64_t& seed) {
    static const char* const kWords[] = {"Apfel", "birne",  "Zebra",  "äpfel", "Übung",   "ober",  "quelle",
                                         "RIVER", "stone",  "tree",   "Öl",    "straße",  "Alpha", "omega",
                                         "delta", "Gamma",  "zeder",  "ähre",  "Konto",   "kante", "Wald",
                                         "welt",  "Brücke", "brunnen", "Mond", "MORGEN", "nacht", "x42"};
    constexpr uint64_t kCount = sizeof(kWords) / sizeof(kWords[0]);
    std::string line;
    const uint64_t words = 1 + NextRandom(seed) % 6;
    for (uint64_t w = 0; w < words; ++w) {
        if (w > 0) line += ' ';
        line += kWords[NextRandom(seed) % kCount];
        if (NextRandom(seed) % 3 == 0) line += std::to_string(NextRandom(seed) % 1000);
    }
    return line;
}

std::string TempFile(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vorlindo_bench_" +
           std::to_string(getpid()) + "_" + name;
}

struct TSortData {
    TLineList Lines;
    std::string FileName;
    std::string SortLocale;
    TSortData() {
        const int32_t count = SmallText() ? 20000 : 1000000;
        uint64_t seed = 4711;
        Lines.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) Lines.push_back(RandomLine(seed));
        FileName = TempFile("sort.txt");
        std::ofstream out(FileName, std::ios::binary);
        for (const std::string& line : Lines) out << line << '\n';
        SortLocale = app::bench::PeerLocale();
    }
    ~TSortData() { std::remove(FileName.c_str()); }
};

TSortData& SortData() {
    static TSortData data;
    return data;
}

void BM_SortLinesAscending(benchmark::State& state) {
    TSortData& data = SortData();
    const QLocale locale = state.range(0) != 0 ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
    for (auto _ : state) {
        state.PauseTiming();
        TLineList lines = data.Lines;
        state.ResumeTiming();
        SortLines(lines, false, locale);
        benchmark::DoNotOptimize(lines.data());
        state.PauseTiming();
        lines = TLineList();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(data.Lines.size()));
    state.SetLabel(state.range(0) != 0 ? "de_DE" : "C");
}
BENCHMARK(BM_SortLinesAscending)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// GNU sort without regard to case, as a whole process on the same lines.
void BM_GnuSortIgnoreCaseSameLines(benchmark::State& state) {
    TSortData& data = SortData();
    app::bench::RunPeer(state, "LC_ALL=" + data.SortLocale + " sort -f " + data.FileName + " > /dev/null");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(data.Lines.size()));
    state.SetLabel(data.SortLocale);
}
BENCHMARK(BM_GnuSortIgnoreCaseSameLines)->Unit(benchmark::kMillisecond)->UseRealTime();

struct TCaseData {
    std::string Text;
    std::string FileName;
    TCaseData() {
        const size_t bytes = SmallText() ? (1u << 20) : 100u * (1u << 20);
        uint64_t seed = 815;
        Text.reserve(bytes + 256);
        while (Text.size() < bytes) {
            Text += RandomLine(seed);
            Text += "\r\n";
        }
        FileName = TempFile("case.txt");
        std::ofstream out(FileName, std::ios::binary);
        out << Text;
    }
    ~TCaseData() { std::remove(FileName.c_str()); }
};

TCaseData& CaseData() {
    static TCaseData data;
    return data;
}

void BM_UpperCaseWholeText(benchmark::State& state) {
    TCaseData& data = CaseData();
    for (auto _ : state) {
        std::string upper = ToUpperCase(data.Text);
        benchmark::DoNotOptimize(upper.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.Text.size()));
}
BENCHMARK(BM_UpperCaseWholeText)->Unit(benchmark::kMillisecond);

bool HaveVim() { return std::system("command -v vim > /dev/null 2>&1") == 0; }

// vim on the same file: Arg(0) opens and quits, Arg(1) also runs gggUG.
void BM_VimUpperCaseSameText(benchmark::State& state) {
    TCaseData& data = CaseData();
    if (!HaveVim()) {
        state.SkipWithError("vim is not installed (scripts/bench.sh installs it)");
        return;
    }
    const std::string normal = state.range(0) != 0 ? " -c 'normal gggUG'" : "";
    app::bench::RunPeer(state, "LC_ALL=C.UTF-8 vim -N -u NONE -i NONE -n -es" + normal + " -c 'q!' " + data.FileName + " < /dev/null");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.Text.size()));
    state.SetLabel(state.range(0) != 0 ? "open, gggUG, quit" : "open, quit");
}
BENCHMARK(BM_VimUpperCaseSameText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vor
