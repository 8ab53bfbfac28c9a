#pragma once
// What the application's benchmarks share: the size switch, UiServices that
// never show a dialog (every question is cancelled) and the one
// QApplication of the process, made by whichever benchmark runs first.

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <optional>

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

}  // namespace vor::app::bench
