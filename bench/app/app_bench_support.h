#pragma once
// What the application's benchmarks share: the size switch, UiServices that
// never show a dialog (every question is cancelled) and the one
// QApplication of the process, made by whichever benchmark runs first.

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/services/app_ui_services.h"

namespace vor::app::bench {

// 1 MB instead of 100 MB with VOR_BENCH_SMALL=1.
inline bool Small() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

class NoDialogs : public UiServices {
public:
    int TaskDialog(QWidget*, const TTaskDialogRequest&) override { return mrCancel; }
    QStringList OpenFiles(QWidget*, const TFileDialogRequest&) override { return {}; }
    std::optional<QString> SaveFile(QWidget*, const TFileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    void Beep() override {}
    bool OpenUrl(const QUrl&) override { return false; }
    std::optional<TFontChoice> ChooseFontWithColor(QWidget*, const TFontChoice&) override { return std::nullopt; }
};

// Creates the offscreen application (unless a platform is set), with its
// settings in settingsFolder when one is given, unless one exists already.
inline void EnsureApplication(const QString& settingsFolder = QString()) {
    if (QCoreApplication::instance() != nullptr) return;
    if (!settingsFolder.isEmpty()) setenv("XDG_CONFIG_HOME", settingsFolder.toLocal8Bit().constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_app";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// User and system CPU seconds of the finished child processes so far: a
// peer's own time, whatever else the machine is doing.
inline double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a peer's shell command once per iteration (time it with UseRealTime)
// and reports its CPU time.
inline void RunPeer(::benchmark::State& state, const std::string& command) {
    const double before = ChildCpuSeconds();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
    state.counters["peer_cpu_s"] = (ChildCpuSeconds() - before) / static_cast<double>(state.iterations());
}

// The UTF-8 locale the peers run in: de_DE.UTF-8 when it is installed
// (scripts/bench.sh makes it), else C.UTF-8.
inline std::string PeerLocale() {
    static const std::string locale =
        std::system("locale -a 2>/dev/null | grep -qi '^de_DE\\.utf-\\?8$'") == 0 ? "de_DE.UTF-8" : "C.UTF-8";
    return locale;
}

}  // namespace vor::app::bench
