#include "app/files/save_target.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include "app/files/document_file.h"

namespace vor::app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool FileExists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(name, error);
}

}  // namespace

std::optional<std::string> ChooseSaveTarget(UiServices& ui, QWidget* parent, TFileDialogRequest request,
                                            bool againOnNo) {
    for (;;) {
        const std::optional<QString> chosen = ui.SaveFile(parent, request);
        if (!chosen) return std::nullopt;
        const std::string name = QFileInfo(*chosen).absoluteFilePath().toStdString();
        if (!FileExists(name)) return name;
        TTaskDialogRequest question;
        question.Caption = QStringLiteral("Datei speichern");
        question.Title = QStringLiteral("Überschreiben");
        question.Text = QStringLiteral("Eine Datei mit dem Namen ") + Q(name) +
                        QStringLiteral(" ist bereits vorhanden.\r\n\r\nSoll die Datei überschrieben werden?");
        question.Icon = TTaskDialogIcon::tdiQuestion;
        question.Buttons = {mrYes, mrNo, mrCancel};
        question.DefaultButton = mrNo;
        const int answer = ui.TaskDialog(parent, question);
        if (answer == mrYes) return name;
        if (answer != mrNo || !againOnNo) return std::nullopt;
        // No: the dialog again.
        request.Folder = Q(ExtractFilePath(name));
        request.FileName = Q(ExtractFileName(name));
    }
}

}  // namespace vor::app
