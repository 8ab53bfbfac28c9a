#include "app/files/save_target.h"

#include <QFileInfo>

#include "app/files/document_file.h"
#include "text/saving/text_file.h"

namespace vor::app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::optional<std::string> ChooseSaveTarget(UiServices& ui, QWidget* parent, TFileDialogRequest request,
                                            bool againOnNo, TVorFoundFile* found) {
    for (;;) {
        const std::optional<QString> chosen = ui.SaveFile(parent, request);
        if (!chosen) return std::nullopt;
        const std::string name = QFileInfo(*chosen).absoluteFilePath().toStdString();
        // Looked at once: what the question is about is what a save may
        // write over.
        const TVorFoundFile there = FoundUnder(name);
        if (found != nullptr) *found = there;
        if (there.Type == 0) return name;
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
