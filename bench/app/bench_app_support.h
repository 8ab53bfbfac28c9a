#pragma once
// What the application's benchmarks share: UiServices that never show a
// dialog (every question is cancelled).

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

}  // namespace vor::app::bench
