// Presets in the running program: the start-up's reading of a settings file
// that holds every value and applying the stored preset (goal: under 5 ms),
// and switching between presets with 50 open documents (goal: under 50 ms).
//
// The benchmarks of this program share one QApplication: the first that
// needs it creates it (offscreen, with a private settings folder).

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/frame/main_window.h"
#include "app/settings/preset_application.h"
#include "app/settings/presets.h"
#include "bench/app/app_bench_support.h"

namespace {

using vor::app::MainWindow;
using vor::app::bench::NoDialogs;

// The one application of the process, with a private settings folder when
// this benchmark is the first to need it.
void EnsureApplication() {
    static auto* settingsFolder = new QTemporaryDir();
    vor::app::bench::EnsureApplication(settingsFolder->path());
}

vor::TScreenSize Screen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? vor::TScreenSize{screen->geometry().width(), screen->geometry().height()}
                             : vor::TScreenSize{1024, 768};
}

// Every value stored, the recent lists full, preset 1 current.
vor::TSettings FullSettings() {
    vor::TSettings e{vor::DefaultGlobalSettings(Screen()), vor::DefaultPresets()};
    for (size_t i = 0; i < e.Global.ZuletztGeoeffnet.size(); ++i) {
        e.Global.ZuletztGeoeffnet[i] = "/home/benutzer/Projekte/Datei" + std::to_string(i) + ".pas";
        e.Global.ZuletztGesucht[i] = "Suchtext " + std::to_string(i);
    }
    e.Global.Preset = 1;
    for (vor::TPresetRecord& p : e.Presets) {
        p.FontName = "DejaVu Sans Mono";
        p.StartOrdnerOeffnen = "/tmp";
    }
    return e;
}

// The start-up's share: the settings file read whole, the stored preset
// applied to the window and its first document.
void BM_StartUpReadAndApplySettings(benchmark::State& state) {
    EnsureApplication();
    vor::WriteSettings(FullSettings());
    NoDialogs ui;
    MainWindow window(ui);
    window.startUp({});
    vor::app::TWindowPresetApplier applier(window);
    for (auto _ : state) {
        const vor::TSettings stored = vor::ReadSettings(Screen());
        window.State().Presets = stored.Presets;
        applier.PresetAnwenden(stored.Global.Preset);
        benchmark::DoNotOptimize(window.State().AktPreset);
    }
}
BENCHMARK(BM_StartUpReadAndApplySettings)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preset commands with 50 documents open, alternating between two
// presets, until the pending events (the shown editor's repaint) are done.
void BM_SwitchPresetWith50Documents(benchmark::State& state) {
    EnsureApplication();
    NoDialogs ui;
    MainWindow window(ui);
    window.startUp({});
    window.resize(1000, 700);
    for (int i = 1; i < 50; ++i) window.actDateiNeuExecute();
    QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        n = 1 - n;
        window.Action(n == 0 ? QStringLiteral("actAnsichtPreset0") : QStringLiteral("actAnsichtPreset1"))->trigger();
        QCoreApplication::processEvents();
    }
    if (window.State().AktPreset != n) state.SkipWithError("preset not switched");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * window.DocumentCount());
}
BENCHMARK(BM_SwitchPresetWith50Documents)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
