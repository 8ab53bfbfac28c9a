#pragma once
// The main window's parts for the settings, HTML export, help and program
// information commands: the HTML exporter with its settings and the context
// help. Created once with the main window (its child) by
// MainWindow::CreateHelpWindows; the action table runs the commands.

#include <QObject>

#include <memory>

#include "app/help/html_export.h"

namespace vor::app {

class MainWindow;
class TContextHelp;
class TfrmEinstellungen;
class TfrmInfo;

class THelpParts : public QObject {
    Q_OBJECT
public:
    explicit THelpParts(MainWindow& window);
    ~THelpParts() override;

    THtmlExport& HtmlExport() { return htmlExport_; }

    // The parts of a main window (nullptr while the window is being
    // created).
    static THelpParts* Of(const MainWindow& window);

private:
    THtmlExport htmlExport_;
    TContextHelp* contextHelp_ = nullptr;
};

// The settings dialog and the program-information window of a main window.
TfrmEinstellungen* SettingsDialog(const MainWindow& window);
TfrmInfo* InfoWindow(const MainWindow& window);

}  // namespace vor::app
