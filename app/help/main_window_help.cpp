// The main window's settings, HTML export, help and program-information
// commands (one part of MainWindow, see main_window.h).

#include <QAction>

#include "app/commands/text_commands.h"
#include "app/frame/main_window.h"
#include "app/help/help.h"
#include "app/help/help_commands.h"
#include "app/help/info_window.h"
#include "app/settings/settings_dialog.h"

namespace vor::app {

THelpParts::THelpParts(MainWindow& window)
    : QObject(&window), htmlExport_(window), contextHelp_(new TContextHelp(window)) {
    setObjectName(QStringLiteral("HelpParts"));
}

THelpParts::~THelpParts() = default;

THelpParts* THelpParts::Of(const MainWindow& window) {
    return window.findChild<THelpParts*>(QStringLiteral("HelpParts"), Qt::FindDirectChildrenOnly);
}

TfrmEinstellungen* SettingsDialog(const MainWindow& window) {
    return qobject_cast<TfrmEinstellungen*>(window.ToolWindow(QStringLiteral("frmEinstellungen")));
}

TfrmInfo* InfoWindow(const MainWindow& window) {
    return qobject_cast<TfrmInfo*>(window.ToolWindow(QStringLiteral("frmInfo")));
}

void MainWindow::ConnectHelpCommands() {
    setProperty("helpKeyword", QString::fromLatin1(kHilfeStartseite));
    // The two windows replace the empty stand-ins under their names.
    const auto replace = [this](QDialog* dialog) {
        QPointer<QDialog>& slot = toolWindows_[dialog->objectName()];
        delete slot.data();
        slot = dialog;
    };
    auto* settings = new TfrmEinstellungen(state_, ui_, this);
    replace(settings);
    auto* info = new TfrmInfo(state_, this);
    replace(info);
    auto* parts = new THelpParts(*this);

    // OK in the settings dialog applies the preset, even without a change;
    // whoever opened the dialog (the settings or the wrap-position command).
    connect(settings, &QDialog::accepted, this,
            [this] { RunGuarded([this] { presetApplier_->PresetAnwenden(state_.AktPreset); }); });

    const auto command = [this](const char* name, std::function<void()> handler) {
        QAction* action = Action(QString::fromLatin1(name));
        action->setEnabled(true);
        action->setProperty("built", true);
        connect(action, &QAction::triggered, this, [this, handler] { RunGuarded(handler); });
    };
    command("actDateiEinstellungen", [settings] { settings->ShowPage(); });
    command("actDateiHTMLExport", [parts] { parts->HtmlExport().actDateiHTMLExportExecute(); });
    command("actHilfeInhalt", [this] { HilfeZeigen(*this, QString::fromLatin1(kHilfeStartseite)); });
    command("actHilfeInfo", [info] { info->ShowModal(); });

    // The text commands' wrap-position command opens this dialog on its
    // "Text" page, and their windows' help goes to the help pages.
    if (TTextCommands* text = TextCommandsOf(*this)) {
        text->SetWrapSettingsOpener([settings] { settings->ShowPage(TfrmEinstellungen::tsText); });
        text->ShowHelp = [this](const QString& keyword) { HilfeZeigen(*this, keyword); };
    }
}

}  // namespace vor::app
