// The main window's settings, HTML export, help and program-information
// windows (one part of MainWindow, see main_window.h).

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

void MainWindow::CreateHelpWindows() {
    setProperty("helpKeyword", QString::fromLatin1(kHelpStartPage));
    SetToolWindowMaker(QStringLiteral("frmEinstellungen"), [this] {
        auto* settings = new TfrmEinstellungen(state_, ui_, this);
        // OK in the settings dialog applies the preset, even without a
        // change; whoever opened the dialog (the settings or the
        // wrap-position command).
        connect(settings, &QDialog::accepted, this,
                [this] { RunGuarded([this] { presetApplier_->PresetAnwenden(state_.AktPreset); }); });
        return settings;
    });
    SetToolWindowMaker(QStringLiteral("frmInfo"), [this] { return new TfrmInfo(state_, this); });
    new THelpParts(*this);

    // The text commands' wrap-position command opens this dialog on its
    // "Text" page, and their windows' help goes to the help pages.
    if (TTextCommands* text = TextCommandsOf(*this)) {
        text->SetWrapSettingsOpener([this] {
            if (TfrmEinstellungen* settings = SettingsDialog(*this)) settings->ShowPage(TfrmEinstellungen::tsText);
        });
        text->ShowHelp = [this](const QString& keyword) { OpenHelp(*this, keyword); };
    }
}

}  // namespace vor::app
