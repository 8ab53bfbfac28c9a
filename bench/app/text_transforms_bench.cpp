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
#include <sys/resource.h>
#include <unistd.h>

#include "app/commands/text_transforms.h"

namespace vor {
namespace {

// User and system CPU seconds of the finished child processes so far: a
// peer's own time, whatever else the machine is doing.
double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a peer's command once per iteration and reports its CPU time.
void RunPeer(benchmark::State& state, const std::string& command) {
    const double before = ChildCpuSeconds();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
    state.counters["peer_cpu_s"] = (ChildCpuSeconds() - before) / static_cast<double>(state.iterations());
}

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
        SortLocale = std::system("locale -a 2>/dev/null | grep -qi '^de_DE\\.utf-\\?8$'") == 0 ? "de_DE.UTF-8"
                                                                                               : "C.UTF-8";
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
    RunPeer(state, "LC_ALL=" + data.SortLocale + " sort -f " + data.FileName + " > /dev/null");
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
        std::string upper = GrossUmwandeln(data.Text);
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
    RunPeer(state, "LC_ALL=C.UTF-8 vim -N -u NONE -i NONE -n -es" + normal + " -c 'q!' " + data.FileName + " < /dev/null");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.Text.size()));
    state.SetLabel(state.range(0) != 0 ? "open, gggUG, quit" : "open, quit");
}
BENCHMARK(BM_VimUpperCaseSameText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vor
