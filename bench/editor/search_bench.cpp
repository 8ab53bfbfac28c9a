// The search engine over a large text (100 MB, about 1.7 million lines;
// 1 MB with VOR_BENCH_SMALL=1), generated at run time: every match of a
// literal word, of the regular expression \bfoo\w*, of a literal without
// regard to case, of a multi-line regular expression; and replacing 100,000
// matches through the editor control in one undo step, then undoing it.
// Beside them, for comparison on the same file: `grep -c` for the
// literal, and `sed -i 's/needle/pin/g'` on a copy for the replacement.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include <QApplication>

#include "bench/editor/bench_editor_support.h"
#include "editor/edit.h"
#include "editor/edit_search.h"
#include "text/edit_lines.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

// Lines of words; every 16th line holds "needle" (100,000 of them in the full
// text), and words beginning with "foo" are spread through it.
std::string MakeText(size_t bytes) {
    static const char* const kWords[] = {"alpha",  "beta",   "gamma",  "delta", "epsilon", "zeta",   "theta",
                                         "lambda", "sigma",  "omega",  "foo",   "foobar",  "food",   "afoo",
                                         "river",  "stone",  "Needle", "tree",  "cloud",   "wander", "quiet"};
    constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    std::string text;
    text.reserve(bytes + 128);
    uint64_t seed = 12345;
    size_t line = 0;
    while (text.size() < bytes) {
        std::string row;
        if (line % 16 == 7) row += "the needle ";
        while (row.size() < 56) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            row += kWords[(seed >> 33) % kWordCount];
            row += ' ';
        }
        text += row;
        text += "\r\n";
        ++line;
    }
    return text;
}

struct TBigText {
    std::string Text;
    std::string FileName;
    TVorEditStringList Lines;
    TBigText() {
        Text = MakeText(bench::SmallText() ? (1u << 20) : 100u * (1u << 20));
        char name[] = "/tmp/vor_search_benchXXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
            FileName = name;
            std::ofstream(FileName, std::ios::binary) << Text;
        }
        Lines.SetText(Text);
    }
    ~TBigText() {
        if (!FileName.empty()) std::remove(FileName.c_str());
    }
};

TBigText& BigText() {
    static TBigText text;
    return text;
}

// Every match from the text's start to its end, each search starting where
// the last match ended.
int64_t FindAll(TVorEditSearch& search, TVorEditStrings& lines, bool unicode) {
    int64_t found = 0;
    TPoint pos{1, 1};
    const TPoint end{1 << 30, 1 << 30};
    TPoint fs;
    TPoint fe;
    while (search.FindNextMatch(lines, pos, end, fs, fe, unicode)) {
        ++found;
        pos = fe == fs ? TPoint{fe.x + 1, fe.y} : fe;
    }
    return found;
}

void Report(benchmark::State& state, int64_t found) {
    TBigText& t = BigText();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(t.Text.size()));
    state.counters["matches"] = static_cast<double>(found);
    state.counters["MB"] = static_cast<double>(t.Text.size()) / (1 << 20);
}

void BM_FindAllLiteral(benchmark::State& state) {
    TBigText& t = BigText();
    TVorEditSearch search;
    search.SetPattern("needle");
    search.SetSensitive(true);
    int64_t found = 0;
    for (auto _ : state) found = FindAll(search, t.Lines, true);
    Report(state, found);
}
BENCHMARK(BM_FindAllLiteral)->Unit(benchmark::kMillisecond);

// The same count by grep, over the same text written to a file.
void BM_GrepCountSameFile(benchmark::State& state) {
    TBigText& t = BigText();
    const std::string command = "grep -c needle " + t.FileName + " > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("grep failed");
    Report(state, 0);
}
BENCHMARK(BM_GrepCountSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindAllRegexWordPrefix(benchmark::State& state) {
    TBigText& t = BigText();
    TVorEditSearch search;
    search.SetPattern("\\bfoo\\w*");
    search.SetSensitive(true);
    search.SetRegularExpressions(true);
    int64_t found = 0;
    for (auto _ : state) found = FindAll(search, t.Lines, true);
    Report(state, found);
}
BENCHMARK(BM_FindAllRegexWordPrefix)->Unit(benchmark::kMillisecond);

// A multi-line regular expression: each search joins only the lines it needs.
void BM_FindAllRegexMultiLine(benchmark::State& state) {
    TBigText& t = BigText();
    TVorEditSearch search;
    search.SetPattern("needle[^\\r\\n]*\\R\\w+");
    search.SetSensitive(true);
    search.SetRegularExpressions(true);
    search.SetRegExprMultiLine(true);
    int64_t found = 0;
    for (auto _ : state) found = FindAll(search, t.Lines, true);
    Report(state, found);
}
BENCHMARK(BM_FindAllRegexMultiLine)->Unit(benchmark::kMillisecond);

// Without regard to case: the editor's way (Unicode folding, the text being
// ASCII) and the byte-table way.
void BM_FindAllLiteralIgnoreCase(benchmark::State& state) {
    TBigText& t = BigText();
    TVorEditSearch search;
    search.SetPattern("NEEDLE");
    search.SetSensitive(false);
    const bool unicode = state.range(0) != 0;
    int64_t found = 0;
    for (auto _ : state) found = FindAll(search, t.Lines, unicode);
    Report(state, found);
}
BENCHMARK(BM_FindAllLiteralIgnoreCase)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Replacing every "needle" (100,000 in the full text) by "pin" through the
// editor control: SearchReplace with sroReplaceAll over the whole text (one
// undo step, selection and caret as the user gets them), then Undo.
void BM_EditorReplaceAllWithUndo(benchmark::State& state) {
    TBigText& t = BigText();
    // The one application of the process, which the other editor
    // benchmarks share (a second one, torn down among the exit handlers,
    // would pull Qt away under the first).
    bench::EnsureApplication();
    TVorEdit edit;
    edit.Lines()->SetText(t.Text);
    edit.ClearUndo();
    const TVorSearchReplaceOptions options{sroReplaceAll, sroEntireScope, sroMatchCase};
    double replaceSeconds = 0;
    double undoSeconds = 0;
    int32_t replaced = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        replaced = edit.SearchReplace("needle", "pin", options);
        const auto middle = std::chrono::steady_clock::now();
        edit.Undo();
        const auto stop = std::chrono::steady_clock::now();
        replaceSeconds += std::chrono::duration<double>(middle - start).count();
        undoSeconds += std::chrono::duration<double>(stop - middle).count();
    }
    if (edit.GetTextBuffer()->GetString(7).rfind("the needle ", 0) != 0)
        state.SkipWithError("the undo did not restore the text");
    const auto n = static_cast<double>(state.iterations());
    state.counters["replaced"] = replaced;
    state.counters["replace_s"] = replaceSeconds / n;
    state.counters["undo_s"] = undoSeconds / n;
}
BENCHMARK(BM_EditorReplaceAllWithUndo)->Unit(benchmark::kMillisecond);

// The command-line editor's substitute on a copy of the same file.
void BM_SedSubstituteSameFile(benchmark::State& state) {
    TBigText& t = BigText();
    const std::string copy = t.FileName + ".sed";
    const std::string prepare = "cp " + t.FileName + " " + copy;
    const std::string command = "sed -i 's/needle/pin/g' " + copy;
    for (auto _ : state) {
        state.PauseTiming();
        if (std::system(prepare.c_str()) != 0) state.SkipWithError("cp failed");
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("sed failed");
    }
    std::remove(copy.c_str());
    Report(state, 0);
}
BENCHMARK(BM_SedSubstituteSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vor
