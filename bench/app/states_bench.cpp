// The command-state update, which runs at every idle moment after a change
// and before every menu opens: with 50 documents open, for a current
// document without selection, with a web address selected in one line, and
// with the whole of a 100,000-line text selected (whose text is never read
// for the states). Goal: well under 1 ms per update.

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/frame/command_states.h"
#include "app/frame/main_window.h"
#include "app/services/app_ui_services.h"
#include "bench/app/app_bench_support.h"
#include "editor/edit.h"
#include "text/edit_lines.h"

namespace {

using vor::app::MainWindow;

using vor::app::bench::NoDialogs;

// The application (offscreen, private settings) and a window with 50
// documents, one of them a 100,000-line text and one empty; made once.
struct TStatesEnvironment {
    QTemporaryDir Dir;
    NoDialogs Ui;
    std::unique_ptr<MainWindow> Window;
    int32_t Big = -1;
    int32_t Empty = -1;
    TStatesEnvironment() {
        vor::app::bench::EnsureApplication(Dir.path());
        const std::string small = Dir.filePath(QStringLiteral("klein.txt")).toStdString();
        std::ofstream(small, std::ios::binary) << "Erste Zeile www.example.com/seite\r\nZweite Zeile\r\n";
        const std::string big = Dir.filePath(QStringLiteral("gross.txt")).toStdString();
        {
            std::ofstream out(big, std::ios::binary);
            for (int i = 0; i < 100000; ++i) out << "Zeile " << i << " mit etwas Text darin\r\n";
        }
        Window = std::make_unique<MainWindow>(Ui);
        Window->startUp({});
        // The first file takes the untouched start document's place.
        for (int i = 0; i < 48; ++i) Window->DateiLaden(small);
        Big = Window->DateiLaden(big);
        Empty = Window->NeuesTextfenster();
        QCoreApplication::processEvents();
    }
};

TStatesEnvironment& Env() {
    static auto* env = new TStatesEnvironment();
    return *env;
}

void Show(TStatesEnvironment& env, int32_t index) {
    env.Window->TextfensterAnzeigen(index);
    QCoreApplication::processEvents();
}

void RunUpdates(benchmark::State& state, TStatesEnvironment& env) {
    const int64_t before = env.Window->GetCommandStates().UpdateCount();
    for (auto _ : state) env.Window->CommandStatesUpdate();
    if (env.Window->GetCommandStates().UpdateCount() - before != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the update did not run");
    state.counters["documents"] = env.Window->DocumentCount();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_CommandStatesNoSelection(benchmark::State& state) {
    TStatesEnvironment& env = Env();
    Show(env, 10);
    env.Window->Editor(10)->SetCaretXY({1, 1});
    RunUpdates(state, env);
}
BENCHMARK(BM_CommandStatesNoSelection)->Unit(benchmark::kMicrosecond);

void BM_CommandStatesWebAddressSelected(benchmark::State& state) {
    TStatesEnvironment& env = Env();
    Show(env, 20);
    vor::TVorEdit* edit = env.Window->Editor(20);
    edit->SetBlockBegin({13, 1});
    edit->SetBlockEnd({34, 1});
    if (edit->GetSelText() != "www.example.com/seite") state.SkipWithError("no address selected");
    RunUpdates(state, env);
}
BENCHMARK(BM_CommandStatesWebAddressSelected)->Unit(benchmark::kMicrosecond);

void BM_CommandStatesWholeLargeTextSelected(benchmark::State& state) {
    TStatesEnvironment& env = Env();
    Show(env, env.Big);
    env.Window->Editor(env.Big)->SelectAll();
    RunUpdates(state, env);
}
BENCHMARK(BM_CommandStatesWholeLargeTextSelected)->Unit(benchmark::kMicrosecond);

// Every update flips many states: the current document alternates between
// an empty one (one document without text, preset 1, single view) and one
// with a selected address (split view, preset 2), so that actions, menus
// and tool buttons all redraw their enabled states.
void BM_CommandStatesFlipping(benchmark::State& state) {
    TStatesEnvironment& env = Env();
    Show(env, 20);
    vor::TVorEdit* edit = env.Window->Editor(20);
    edit->SetBlockBegin({13, 1});
    edit->SetBlockEnd({34, 1});
    const int32_t empty = env.Empty;
    vor::app::AppState& s = env.Window->State();
    bool flip = false;
    const int64_t before = env.Window->GetCommandStates().UpdateCount();
    for (auto _ : state) {
        flip = !flip;
        s.AktTextfenster = flip ? empty : 20;
        s.TextLeer = flip;
        s.AktPreset = flip ? 0 : 2;
        s.Ansicht = flip ? 0 : 1;
        env.Window->CommandStatesUpdate();
    }
    if (env.Window->GetCommandStates().UpdateCount() - before != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the update did not run");
    s.AktTextfenster = 20;
    s.TextLeer = false;
    s.AktPreset = 0;
    s.Ansicht = 0;
    state.counters["documents"] = env.Window->DocumentCount();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CommandStatesFlipping)->Unit(benchmark::kMicrosecond);

}  // namespace
