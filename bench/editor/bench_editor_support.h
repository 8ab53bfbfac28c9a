#pragma once
// What the editor benchmarks share: the reduced size for CI, the offscreen
// application the widgets need, and a generated Pascal text of a given
// number of lines.

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/highlight/pascal_source_gen.h"
#include "editor/edit.h"
#include "highlight/highlighter_base.h"
#include "text/edit_lines.h"

namespace vor::bench {

// VOR_BENCH_SMALL=1 asks for the reduced size.
inline bool SmallText() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

// The widgets need an application; the benchmarks run it offscreen. It
// lives until the process ends: Qt's own devices must not be torn down
// among the exit handlers.
inline void EnsureApplication() {
    if (QApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_editor";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The generated Pascal source cut to `lines` lines.
inline std::string PascalLines(int32_t lines) {
    // The generator writes about 30 bytes per line.
    std::string text = GeneratePascalSource(static_cast<size_t>(lines) * 30);
    size_t pos = 0;
    for (int32_t i = 0; i < lines && pos != std::string::npos; ++i) {
        pos = text.find('\n', pos);
        if (pos != std::string::npos) ++pos;
    }
    if (pos != std::string::npos) text.resize(pos);
    return text;
}

// Fills the editor with `lines` lines of generated Pascal, attaches the
// highlighter and shows it (1000 x 800) with its first scan and paint done,
// so that a benchmark measures only what comes after.
inline void ShowPascal(TVorEdit& edit, TVorCustomHighlighter& highlighter, int32_t lines) {
    edit.resize(1000, 800);
    edit.Lines()->SetText(PascalLines(lines));
    edit.ClearUndo();
    edit.SetHighlighter(&highlighter);
    edit.show();
    QApplication::processEvents();
    edit.Update();
}

}  // namespace vor::bench
