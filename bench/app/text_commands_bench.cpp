// The text commands as a person runs them: through the main window's
// actions on a whole document, so that reading the selection from the
// editor and writing the result back (one undo step) are counted with the
// transform itself. Upper case of a 100 MB document and sorting 1,000,000
// selected lines (1 MB and 20,000 lines with VOR_BENCH_SMALL=1); the peers
// (vim's gggUG, GNU sort -f) run in text_transforms_bench.cpp.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "app/frame/main_window.h"
#include "app/services/app_ui_services.h"
#include "bench/app/app_bench_support.h"
#include "editor/edit.h"
#include "text/edit_lines.h"

namespace {

using vor::app::MainWindow;
using vor::app::bench::NoDialogs;
using vor::app::bench::Small;

// The document's text: 1,000,000 lines of one to six words in mixed case
// with umlauts for sorting (20,000 small), else 100 MB of them (1 MB).
std::string DocumentText(bool sortLines, const char* lineEnd) {
    std::string text;
    const size_t count = Small() ? 20000 : 1000000;
    const size_t bytes = Small() ? (1u << 20) : (100u << 20);
    uint64_t seed = 4711;
    static const char* const kWords[] = {"Apfel", "birne", "Zebra", "\xC3\xA4pfel", "\xC3\x9C" "bung",
                                         "ober",  "RIVER", "stone", "stra\xC3\x9F" "e", "Gamma"};
    for (size_t i = 0; sortLines ? i < count : text.size() < bytes; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        for (uint64_t w = 0, n = 1 + (seed >> 33) % 6; w < n; ++w) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            if (w > 0) text += ' ';
            text += kWords[(seed >> 33) % 10];
        }
        text += lineEnd;
    }
    return text;
}

// A window with one document holding that text, its settings in a private
// folder.
struct TCommandWindow {
    QTemporaryDir Dir;
    NoDialogs Ui;
    std::unique_ptr<MainWindow> Window;
    size_t Bytes = 0;
    explicit TCommandWindow(bool sortLines) {
        vor::app::bench::EnsureApplication(Dir.path());
        const std::string file = Dir.filePath(QStringLiteral("text.txt")).toStdString();
        {
            const std::string text = DocumentText(sortLines, "\r\n");
            Bytes = text.size();
            std::ofstream(file, std::ios::binary) << text;
        }
        Window = std::make_unique<MainWindow>(Ui);
        Window->startUp({});
        const int32_t index = Window->DateiLaden(file);
        Window->TextfensterAnzeigen(index);
        QCoreApplication::processEvents();
    }
    vor::TVorEdit& Editor() { return *Window->Editor(Window->State().AktTextfenster); }
    // As from the menu, which brings the command states up to date first.
    void Run(const char* action) {
        Window->CommandStatesUpdate();
        Window->Action(QString::fromLatin1(action))->trigger();
    }
};

void RunCommand(benchmark::State& state, bool sortLines, const char* action) {
    TCommandWindow window(sortLines);
    for (auto _ : state) {
        window.Editor().SelectAll();
        window.Run(action);
        state.PauseTiming();
        if (!window.Editor().GetCanUndo()) {
            state.SkipWithError("nothing changed");
            break;
        }
        window.Run("actBearbeitenRueckgaengig");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(window.Bytes));
}

void BM_UpperCaseCommandWholeDocument(benchmark::State& state) { RunCommand(state, false, "actTextGrossUmwandeln"); }
BENCHMARK(BM_UpperCaseCommandWholeDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// In the German locale, as the peer below.
void BM_SortCommandAllLines(benchmark::State& state) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RunCommand(state, true, "actTextSortAuf");
    QLocale::setDefault(saved);
}
BENCHMARK(BM_SortCommandAllLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// GNU sort without regard to case on the same lines, as a whole process in
// de_DE.UTF-8 (when installed; the label tells the locale).
void BM_GnuSortSameDocument(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("peer.txt")).toStdString();
    std::ofstream(file, std::ios::binary) << DocumentText(true, "\n");
    vor::app::bench::RunPeer(state, "LC_ALL=" + vor::app::bench::PeerLocale() + " sort -f " + file + " > /dev/null");
    state.SetLabel(vor::app::bench::PeerLocale());
}
BENCHMARK(BM_GnuSortSameDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The engine's part of the upper-case command: replacing the whole selected
// text by a text of the same size, without any transform.
void BM_EngineReplaceWholeSelection(benchmark::State& state) {
    TCommandWindow window(false);
    window.Editor().SelectAll();
    const std::string text = window.Editor().GetSelText();
    for (auto _ : state) {
        window.Editor().SelectAll();
        window.Editor().SetSelText(text);
        state.PauseTiming();
        window.Editor().Undo();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(window.Bytes));
}
BENCHMARK(BM_EngineReplaceWholeSelection)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// Undoing that replacement: what a person waits for after Ctrl+Z.
void BM_EngineUndoWholeSelectionReplace(benchmark::State& state) {
    TCommandWindow window(false);
    window.Editor().SelectAll();
    const std::string text = window.Editor().GetSelText();
    for (auto _ : state) {
        state.PauseTiming();
        window.Editor().SelectAll();
        window.Editor().SetSelText(text);
        state.ResumeTiming();
        window.Editor().Undo();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(window.Bytes));
}
BENCHMARK(BM_EngineUndoWholeSelectionReplace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
