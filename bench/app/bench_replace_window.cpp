// Replace-all of a frequent word in a large text through the replace
// window (its boxes and its "Alles ersetzen" button), alone and as the whole
// job of opening the file, replacing and saving it. scripts/bench.sh runs
// vim's :%s and sed -i on the same text as whole processes beside it.
// 100 MB at full size, 1 MB with VOR_BENCH_SMALL=1.

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "app/frame/main_window.h"
#include "app/search/replace_window.h"
#include "app/search/search_box.h"
#include "app/services/app_ui_services.h"
#include "bench/app/app_bench_support.h"
#include "editor/edit.h"
#include "text/edit_lines.h"

namespace {

using vor::app::MainWindow;
using vor::app::TfrmErsetzen;

using vor::app::bench::Small;

// Messages are answered OK, questions Yes.
class AnswerOk : public vor::app::bench::NoDialogs {
public:
    int TaskDialog(QWidget*, const vor::app::TTaskDialogRequest& request) override {
        return request.DefaultButton;
    }
};

// The line the text repeats: "word" twice among other words (the same text
// scripts/bench.sh writes for the peers).
constexpr const char* kLine = "Der Wert word steht hier neben word und noch etwas mehr Text.\r\n";

struct TReplaceEnvironment {
    QTemporaryDir Dir;
    std::string File;
    size_t Bytes = 0;
    TReplaceEnvironment() {
        vor::app::bench::EnsureApplication(Dir.path());
        const size_t target = Small() ? (1u << 20) : (100u << 20);
        File = Dir.filePath(QStringLiteral("replace.txt")).toStdString();
        std::string text;
        text.reserve(target + 128);
        while (text.size() < target) text += kLine;
        std::ofstream(File, std::ios::binary) << text;
        Bytes = text.size();
    }
};

TReplaceEnvironment& Env() {
    static auto* env = new TReplaceEnvironment();
    return *env;
}

TfrmErsetzen* OpenReplaceWindow(MainWindow& window) {
    window.CommandStatesUpdate();  // as the menu does before it opens
    window.Action(QStringLiteral("actBearbeitenErsetzen"))->trigger();
    auto* replace = qobject_cast<TfrmErsetzen*>(window.ToolWindow(QStringLiteral("frmErsetzen")));
    replace->SearchBox()->setPlainText(QStringLiteral("word"));
    replace->ReplaceBox()->setPlainText(QStringLiteral("other"));
    replace->findChild<QRadioButton*>(QStringLiteral("rbAbTextanfang"))->setChecked(true);
    return replace;
}

void ClickReplaceAll(TfrmErsetzen* replace) {
    replace->findChild<QPushButton*>(QStringLiteral("btnAlleErsetzen"))->click();
}

// The replacement alone: the file is open, the window shows the texts.
void BM_ReplaceWindowReplaceAll(benchmark::State& state) {
    TReplaceEnvironment& env = Env();
    AnswerOk ui;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>(ui);
        window->startUp({});
        const int32_t index = window->DateiLaden(env.File);
        window->TextfensterAnzeigen(index);
        TfrmErsetzen* replace = OpenReplaceWindow(*window);
        state.ResumeTiming();
        ClickReplaceAll(replace);
        state.PauseTiming();
        if (window->Editor(index)->Lines()->GetString(0).find("other") == std::string::npos)
            state.SkipWithError("not replaced");
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.Bytes));
}
BENCHMARK(BM_ReplaceWindowReplaceAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole job the peers do: open the file, replace all, save it.
void BM_ReplaceWindowOpenReplaceSave(benchmark::State& state) {
    TReplaceEnvironment& env = Env();
    AnswerOk ui;
    const std::string target = env.Dir.filePath(QStringLiteral("replaced.txt")).toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>(ui);
        window->startUp({});
        state.ResumeTiming();
        const int32_t index = window->DateiLaden(env.File);
        window->TextfensterAnzeigen(index);
        ClickReplaceAll(OpenReplaceWindow(*window));
        if (!window->DateiSchreiben(index, target)) state.SkipWithError("not written");
        state.PauseTiming();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.Bytes));
}
BENCHMARK(BM_ReplaceWindowOpenReplaceSave)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
