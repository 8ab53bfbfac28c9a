// The match list: every occurrence of a word in a large document listed
// into the shown window, from handing the word over until the window is
// painted. 100 MB at full size (1 MB with VOR_BENCH_SMALL=1); the word
// stands in every fifth line. grep runs on the same bytes in the same
// run; with VOR_MATCH_LIST_FILE set, the text is also written there.
// The first list of a process is measured apart, each time in a fresh
// child process of this program: there every byte the list keeps lands in
// memory never touched before, which a list built again in a warm process
// does not see.

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/frame/main_window.h"
#include "bench/app/app_bench_support.h"
#include "app/search/match_list_window.h"
#include "app/services/app_ui_services.h"
#include "editor/edit.h"
#include "editor/search_replace_options.h"
#include "text/edit_lines.h"

namespace {

using vor::app::MainWindow;

using vor::app::bench::NoDialogs;
using vor::app::bench::Small;

constexpr const char* kWord = "Fundstelle";
// Set in the child process that lists once: the file its time goes to.
constexpr const char* kFirstListOut = "VOR_MATCH_LIST_FIRST_OUT";

bool InFirstListChild() { return std::getenv(kFirstListOut) != nullptr; }

// The application (offscreen), a private settings folder and the text.
struct TMatchListEnvironment {
    QTemporaryDir Dir;
    std::string Text;
    int64_t Matches = 0;
    TMatchListEnvironment() {
        setenv("XDG_CONFIG_HOME", Dir.path().toLocal8Bit().constData(), 1);
        vor::app::bench::EnsureApplication();
        const size_t bytes = Small() ? (1u << 20) : (100u << 20);
        const std::string plain = "Zeile mit Umlauten \xC3\xA4\xC3\xB6\xC3\xBC und Text, der die Breite f\xC3\xBCllt.\n";
        const std::string found = "\tEine Fundstelle mit Tab und \xE4\xB8\xAD, die gelistet wird.\n";
        Text.reserve(bytes + found.size());
        for (int64_t i = 0; Text.size() < bytes; ++i) {
            if (i % 5 == 4) {
                Text += found;
                ++Matches;
            } else {
                Text += plain;
            }
        }
        FileName = Dir.filePath(QStringLiteral("match_list.txt")).toStdString();
        // The child that lists once needs no file for grep.
        if (!InFirstListChild()) std::ofstream(FileName, std::ios::binary) << Text;
        if (const char* keep = std::getenv("VOR_MATCH_LIST_FILE")) std::ofstream(keep, std::ios::binary) << Text;
    }
    std::string FileName;
};

TMatchListEnvironment& Env() {
    // Destroyed at exit, which removes the text's file.
    static TMatchListEnvironment env;
    return env;
}

// The main window with the text loaded and walked once: the first pass
// over a text just assigned also lays out its lines in the store, which
// belongs to loading, not to listing. The walk is a search for a word the
// text lacks, so that the list itself has built nothing yet.
struct TLoadedWindow {
    NoDialogs Ui;
    MainWindow Window{Ui};
    explicit TLoadedWindow(TMatchListEnvironment& env) {
        Window.startUp({});
        Window.resize(1000, 700);
        vor::TVorEdit* edit = Window.Editor(Window.State().AktTextfenster);
        edit->Lines()->SetText(env.Text);
        edit->ForEachMatch("Nirgendwo", vor::TVorSearchReplaceOptions{vor::sroMatchCase},
                           [](const vor::TVorMatch&) { return true; });
    }
    vor::app::TfrmFundstellen& List() { return *Window.MatchList(); }
    // Lists the word with the options of the last find (as the find window
    // hands it over) until the window is painted.
    void ListUntilPainted(vor::TVorSearchReplaceOptions options) {
        Window.State().SuchOptionen = options;
        List().ShowSearch(kWord);
        List().repaint();
        QCoreApplication::processEvents();
    }
};

vor::TVorSearchReplaceOptions OptionsOf(bool matchCase) {
    return matchCase ? vor::TVorSearchReplaceOptions{vor::sroFindContinue, vor::sroMatchCase}
                     : vor::TVorSearchReplaceOptions{vor::sroFindContinue};
}

void CountProcessed(benchmark::State& state, const TMatchListEnvironment& env) {
    state.counters["matches"] = static_cast<double>(env.Matches);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.Text.size()));
}

// The list built again and again in one process.
void ListUntilPainted(benchmark::State& state, vor::TVorSearchReplaceOptions options) {
    TMatchListEnvironment& env = Env();
    TLoadedWindow loaded(env);
    // Warm: the first list (memory fresh to the process) is measured apart.
    loaded.ListUntilPainted(options);
    loaded.List().close();
    for (auto _ : state) {
        loaded.ListUntilPainted(options);
        state.PauseTiming();
        if (loaded.List().Model().MatchCount() != env.Matches) state.SkipWithError("wrong count");
        loaded.List().close();
        state.ResumeTiming();
    }
    CountProcessed(state, env);
}

// Case-sensitive, as grep -n.
void BM_MatchListMatchCase(benchmark::State& state) {
    ListUntilPainted(state, OptionsOf(true));
}
BENCHMARK(BM_MatchListMatchCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ignoring case (Unicode case folding), as grep -in.
void BM_MatchListIgnoreCase(benchmark::State& state) {
    ListUntilPainted(state, OptionsOf(false));
}
BENCHMARK(BM_MatchListIgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first list of a process: each iteration starts this program anew for
// BM_MatchListFirstListChild alone and takes the time it measured. Arg(0)
// case-sensitive, Arg(1) ignoring case.
void BM_MatchListFirstList(benchmark::State& state) {
    TMatchListEnvironment& env = Env();
    const std::string out = env.Dir.filePath(QStringLiteral("first_list.time")).toStdString();
    const std::string command = std::string(kFirstListOut) + "=" + out + " VOR_MATCH_LIST_CASE=" +
                                (state.range(0) != 0 ? "ignore" : "match") +
                                " " + std::filesystem::read_symlink("/proc/self/exe").string() +
                                " --benchmark_filter='^BM_MatchListFirstListChild/' > /dev/null";
    for (auto _ : state) {
        std::remove(out.c_str());
        double seconds = 0;
        if (std::system(command.c_str()) != 0 || !(std::ifstream(out) >> seconds)) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel(state.range(0) != 0 ? "ignoring case, fresh process" : "case-sensitive, fresh process");
    CountProcessed(state, env);
}
BENCHMARK(BM_MatchListFirstList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The child of BM_MatchListFirstList: loads the text, lists once and writes
// the seconds of that list to the file it was given. It exists only in the
// child process.
void BM_MatchListFirstListChild(benchmark::State& state) {
    const char* mode = std::getenv("VOR_MATCH_LIST_CASE");
    const bool matchCase = mode == nullptr || std::strcmp(mode, "ignore") != 0;
    TMatchListEnvironment& env = Env();
    TLoadedWindow loaded(env);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        loaded.ListUntilPainted(OptionsOf(matchCase));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (loaded.List().Model().MatchCount() != env.Matches) state.SkipWithError("wrong count");
        std::ofstream(std::getenv(kFirstListOut)) << took.count() << '\n';
    }
}
[[maybe_unused]] const auto* const kFirstListChild =
    InFirstListChild()
        ? benchmark::RegisterBenchmark("BM_MatchListFirstListChild", BM_MatchListFirstListChild)->Iterations(1)
        : nullptr;

// grep on the same bytes as a whole process, its numbered lines written to
// a file: Arg(0) grep -n, Arg(1) grep -in, in de_DE.UTF-8 (when installed;
// the label tells the locale), whose case folding is Unicode's as ours.
void BM_GrepSameText(benchmark::State& state) {
    TMatchListEnvironment& env = Env();
    const std::string out = env.Dir.filePath(QStringLiteral("grep.out")).toStdString();
    const std::string locale = vor::app::bench::PeerLocale();
    vor::app::bench::RunPeer(state, "LC_ALL=" + locale + " grep " + (state.range(0) != 0 ? "-in " : "-n ") + kWord +
                                        " " + env.FileName + " > " + out);
    state.SetLabel((state.range(0) != 0 ? "grep -in, " : "grep -n, ") + locale);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.Text.size()));
}
BENCHMARK(BM_GrepSameText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
