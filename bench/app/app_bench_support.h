#pragma once
// What the application's benchmarks share: UiServices that never show a
// dialog (every question is cancelled) and the one QApplication of the
// process, made by whichever benchmark runs first.

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <optional>

#include "app/services/app_ui_services.h"

namespace vor::app::bench {

class NoDialogs : public UiServices {
public:
    int TaskDialog(QWidget*, const TTaskDialogRequest&) override { return mrCancel; }
    QStringList OpenFiles(QWidget*, const TFileDialogRequest&) override { return {}; }
    std::optional<QString> SaveFile(QWidget*, const TFileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    void Beep() override {}
    void OpenUrl(const QUrl&) override {}
};

// Creates the offscreen application with its settings in settingsFolder,
// unless one exists already.
inline void EnsureApplication(const QString& settingsFolder) {
    if (QApplication::instance() != nullptr) return;
    setenv("XDG_CONFIG_HOME", settingsFolder.toLocal8Bit().constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_app";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace vor::app::bench
