// The match list: every occurrence of a word in a large document listed
// into the shown window, from handing the word over until the window is
// painted. 100 MB at full size (1 MB with VOR_BENCH_SMALL=1); the word
// stands in every fifth line. grep runs on the same bytes in the same
// run; with VOR_MATCH_LIST_FILE set, the text is also written there.

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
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
        std::ofstream(FileName, std::ios::binary) << Text;
        if (const char* keep = std::getenv("VOR_MATCH_LIST_FILE")) std::ofstream(keep, std::ios::binary) << Text;
    }
    std::string FileName;
};

TMatchListEnvironment& Env() {
    // Destroyed at exit, which removes the text's file.
    static TMatchListEnvironment env;
    return env;
}

// Lists the word with the options of the last find (as the find window
// hands it over) until the window is painted.
void ListUntilPainted(benchmark::State& state, vor::TVorSearchReplaceOptions options) {
    TMatchListEnvironment& env = Env();
    NoDialogs ui;
    MainWindow window(ui);
    window.startUp({});
    window.resize(1000, 700);
    vor::TVorEdit* edit = window.Editor(window.State().AktTextfenster);
    edit->Lines()->SetText(env.Text);
    vor::app::TfrmFundstellen& list = *window.MatchList();
    // The first pass over a text just assigned also lays out its lines in
    // the store; that belongs to loading, not to listing.
    window.State().SuchOptionen = options;
    list.ShowSearch(kWord);
    list.close();
    for (auto _ : state) {
        window.State().SuchOptionen = options;
        list.ShowSearch(kWord);
        list.repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (list.Model().MatchCount() != env.Matches) state.SkipWithError("wrong count");
        list.close();
        state.ResumeTiming();
    }
    state.counters["matches"] = static_cast<double>(env.Matches);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.Text.size()));
}

// Case-sensitive, as grep -n.
void BM_MatchListMatchCase(benchmark::State& state) {
    ListUntilPainted(state, vor::TVorSearchReplaceOptions{vor::sroFindContinue, vor::sroMatchCase});
}
BENCHMARK(BM_MatchListMatchCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ignoring case (Unicode case folding), as grep -in.
void BM_MatchListIgnoreCase(benchmark::State& state) {
    ListUntilPainted(state, vor::TVorSearchReplaceOptions{vor::sroFindContinue});
}
BENCHMARK(BM_MatchListIgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();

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
