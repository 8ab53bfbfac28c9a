// The application's own costs: opening a large UTF-8 file through the
// program's read path until the window is painted, beside the engine's own
// load of the same file; start-up to the first painted window; saving a
// large text in UTF-8 and in UCS-2, beside copying the file and syncing it.
// 100 MB at full size, 1 MB with VOR_BENCH_SMALL=1. The settings folder is
// a private temporary one, so the benchmarks never read the user's.

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "app/frame/main_window.h"
#include "bench/app/app_bench_support.h"
#include "app/services/app_ui_services.h"
#include "bench/app/app_bench_support.h"
#include "editor/edit.h"
#include "text/edit_lines.h"
#include "text/encoding.h"

namespace {

using vor::app::MainWindow;
using vor::app::bench::NoDialogs;
using vor::app::bench::Small;

// The application (offscreen) and a private settings folder, made once.
struct TBenchEnvironment {
    QTemporaryDir Dir;
    std::string BigFile;
    size_t Bytes = 0;
    TBenchEnvironment() {
        vor::app::bench::EnsureApplication(Dir.path());
        // UTF-8 text of lines of about 64 bytes with some non-ASCII letters.
        Bytes = Small() ? (1u << 20) : (100u << 20);
        BigFile = Dir.filePath(QStringLiteral("big.txt")).toStdString();
        std::string line = "Zeile mit Umlauten \xC3\xA4\xC3\xB6\xC3\xBC und Text, der die Breite f\xC3\xBCllt.\r\n";
        std::string text;
        text.reserve(Bytes + line.size());
        while (text.size() < Bytes) text += line;
        std::ofstream(BigFile, std::ios::binary) << text;
        Bytes = text.size();
    }
};

TBenchEnvironment& Env() {
    static auto* env = new TBenchEnvironment();
    return *env;
}

void Paint(QWidget& window) {
    window.repaint();
    QCoreApplication::processEvents();
}

void BM_OpenLargeFileUntilPainted(benchmark::State& state) {
    TBenchEnvironment& env = Env();
    NoDialogs ui;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>(ui);
        window->startUp({});
        window->resize(1000, 700);
        Paint(*window);
        state.ResumeTiming();
        const int32_t index = window->DateiLaden(env.BigFile);
        window->TextfensterAnzeigen(index);
        Paint(*window);
        state.PauseTiming();
        if (window->Editor(index)->Lines()->GetCount() < 2) state.SkipWithError("not loaded");
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.Bytes));
}
BENCHMARK(BM_OpenLargeFileUntilPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine alone: the editor's own load of the same file.
void BM_EngineLoadSameFile(benchmark::State& state) {
    TBenchEnvironment& env = Env();
    for (auto _ : state) {
        state.PauseTiming();
        auto edit = std::make_unique<vor::TVorEdit>();
        state.ResumeTiming();
        edit->Lines()->LoadFromFile(env.BigFile);
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.Bytes));
}
BENCHMARK(BM_EngineLoadSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's load into a shown editor of the same size, until painted:
// what the window adds to a load (line layout, widths, right-to-left runs)
// without anything of the application.
void BM_EngineLoadSameFileShownUntilPainted(benchmark::State& state) {
    TBenchEnvironment& env = Env();
    for (auto _ : state) {
        state.PauseTiming();
        auto edit = std::make_unique<vor::TVorEdit>();
        edit->resize(1000, 650);
        edit->show();
        Paint(*edit);
        state.ResumeTiming();
        edit->Lines()->LoadFromFile(env.BigFile);
        Paint(*edit);
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.Bytes));
}
BENCHMARK(BM_EngineLoadSameFileShownUntilPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartUpUntilPainted(benchmark::State& state) {
    Env();
    NoDialogs ui;
    for (auto _ : state) {
        auto window = std::make_unique<MainWindow>(ui);
        window->startUp({});
        Paint(*window);
        state.PauseTiming();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpUntilPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

void SaveIn(benchmark::State& state, const char* encoding) {
    TBenchEnvironment& env = Env();
    NoDialogs ui;
    MainWindow window(ui);
    window.startUp({});
    const int32_t index = window.DateiLaden(env.BigFile);
    window.Document(index).Encoding = encoding;
    const std::string target = env.Dir.filePath(QStringLiteral("saved.txt")).toStdString();
    for (auto _ : state) {
        if (!window.DateiSchreiben(index, target)) state.SkipWithError("not written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.Bytes));
}

void BM_SaveUtf8(benchmark::State& state) { SaveIn(state, "UTF8"); }
BENCHMARK(BM_SaveUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveUcs2(benchmark::State& state) { SaveIn(state, "UCS2LE"); }
BENCHMARK(BM_SaveUcs2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick of a save: cp of a file, then sync; of the 100 MB UTF-8
// file, and of the same text in UCS-2 (twice the bytes a UCS-2 save writes).
void CopyAndSync(benchmark::State& state, const std::string& source, size_t bytes) {
    const std::string target = Env().Dir.filePath(QStringLiteral("copy.txt")).toStdString();
    for (auto _ : state) {
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        const int fd = ::open(target.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        ::sync();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_CopyAndSync(benchmark::State& state) { CopyAndSync(state, Env().BigFile, Env().Bytes); }

void BM_CopyAndSyncUcs2File(benchmark::State& state) {
    TBenchEnvironment& env = Env();
    const std::string ucs2 = env.Dir.filePath(QStringLiteral("big-ucs2.txt")).toStdString();
    if (!std::filesystem::exists(ucs2)) {
        std::ifstream in(env.BigFile, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(ucs2, std::ios::binary) << vor::ConvertEncodingFromUTF8(text, "UCS2LE");
    }
    CopyAndSync(state, ucs2, env.Bytes);
}
BENCHMARK(BM_CopyAndSyncUcs2File)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_CopyAndSync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
