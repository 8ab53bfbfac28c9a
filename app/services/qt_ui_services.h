#pragma once
// The program's UiServices: Qt's message box for task dialogs (German button
// texts), Qt's own (non-native) file dialogs, the font and colour dialogs,
// QApplication::beep and QDesktopServices::openUrl.

#include "app/services/app_ui_services.h"

namespace vor::app {

class QtUiServices : public UiServices {
public:
    int TaskDialog(QWidget* parent, const TTaskDialogRequest& request) override;
    QStringList OpenFiles(QWidget* parent, const TFileDialogRequest& request) override;
    std::optional<QString> SaveFile(QWidget* parent, const TFileDialogRequest& request) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& folder) override;
    std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) override;
    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override;
    void Beep() override;
    bool OpenUrl(const QUrl& url) override;
    std::optional<TFontChoice> ChooseFontWithColor(QWidget* parent, const TFontChoice& initial) override;
    // Qt's print dialog on the service's QPrinter, as the printer set-up.
    bool PrinterSetup(QWidget* parent, PrinterService& printer) override;
};

}  // namespace vor::app
