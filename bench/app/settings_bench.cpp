// The settings file at start-up and shut-down: reading the Global values and
// the three presets from a file that holds every value, and writing them all
// back. Start-up reading and applying should cost under 5 ms.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <string>

#include "app/settings/presets.h"

namespace vor {
namespace {

constexpr TScreenSize kScreen{1920, 1080};

TSettings FullSettings() {
    TSettings e{DefaultGlobalSettings(kScreen), DefaultPresets()};
    for (size_t i = 0; i < e.Global.ZuletztGeoeffnet.size(); ++i) {
        e.Global.ZuletztGeoeffnet[i] = "/home/benutzer/Projekte/Datei" + std::to_string(i) + ".pas";
        e.Global.ZuletztGesucht[i] = "Suchtext " + std::to_string(i);
    }
    return e;
}

void BM_SettingsRead(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string fileName = dir.filePath("QMV/Vorlindo.ini").toStdString();
    WriteSettings(FullSettings(), fileName);
    for (auto _ : state) {
        TSettings e = ReadSettings(kScreen, fileName);
        benchmark::DoNotOptimize(e.Global.Preset);
    }
}
BENCHMARK(BM_SettingsRead)->Unit(benchmark::kMillisecond);

void BM_SettingsWrite(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string fileName = dir.filePath("QMV/Vorlindo.ini").toStdString();
    const TSettings e = FullSettings();
    for (auto _ : state) WriteSettings(e, fileName);
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
