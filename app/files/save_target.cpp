#include "app/files/save_target.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "app/files/document_file.h"
#include "app/files/file_error_text.h"
#include "app/frame/q_string.h"

namespace vor::app {

TChosenName AskAboutChosenName(UiServices& ui, QWidget* parent, const QString& caption, const std::string& name,
                               const TVorFoundFile& there) {
    if (there.SharedFolderOwner) {
        TTaskDialogRequest refused;
        refused.Caption = caption;
        refused.Title = there.Type == S_IFLNK ? QStringLiteral("Verknüpfung eines anderen Benutzers")
                                              : QStringLiteral("Datei eines anderen Benutzers");
        refused.Text = Q(ForeignText(there)) + QStringLiteral("\r\n\r\n") + QString::fromUtf8(kFreeNameHint);
        refused.Icon = TTaskDialogIcon::tdiWarning;
        refused.Buttons = {mrOk};
        refused.DefaultButton = mrOk;
        ui.TaskDialog(parent, refused);
        return TChosenName::cnAgain;
    }
    if (there.Type == 0) return TChosenName::cnWrite;
    // A file that may not be written: a Ja to the overwrite question could
    // only meet the writer's read-only refusal, so that refusal comes in its
    // place, and another name is asked for.
    if (there.Type == S_IFREG && IsFileReadOnly(name)) {
        TTaskDialogRequest refused;
        refused.Caption = caption;
        refused.Title = QStringLiteral("Schreibgeschützt");
        refused.Text = QStringLiteral("Die Datei ") + Q(name) +
                       QStringLiteral(" kann nicht überschrieben werden: sie ist schreibgeschützt, oder Sie dürfen "
                                      "sie nicht schreiben.\r\n\r\nBitte verwenden Sie einen anderen Dateinamen.");
        refused.Icon = TTaskDialogIcon::tdiWarning;
        refused.Buttons = {mrOk};
        refused.DefaultButton = mrOk;
        ui.TaskDialog(parent, refused);
        return TChosenName::cnAgain;
    }
    TTaskDialogRequest question;
    question.Caption = caption;
    question.Title = QStringLiteral("Überschreiben");
    question.Text = QStringLiteral("Eine Datei mit dem Namen ") + Q(name) + QStringLiteral(" ist bereits vorhanden.");
    // Said as "Datei geändert" says it: what the Ja would write.
    if (!there.Target.empty() && there.Target != name)
        question.Text += QStringLiteral(" Der Name ist eine symbolische Verknüpfung und führt zu ") + Q(there.Target) +
                         QStringLiteral(".");
    if (there.Type == S_IFREG && there.Owner != ::geteuid())
        question.Text += QStringLiteral(" Die Datei gehört einem anderen Benutzer (") + Q(UserName(there.Owner)) +
                         QStringLiteral(").");
    question.Text += QStringLiteral("\r\n\r\nSoll die Datei überschrieben werden?");
    question.Icon = TTaskDialogIcon::tdiQuestion;
    question.Buttons = {mrYes, mrNo, mrCancel};
    question.DefaultButton = mrNo;
    const int answer = ui.TaskDialog(parent, question);
    return answer == mrYes ? TChosenName::cnWrite : answer == mrNo ? TChosenName::cnAgain : TChosenName::cnStop;
}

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
        const TChosenName answer = AskAboutChosenName(ui, parent, QStringLiteral("Datei speichern"), name, there);
        if (answer == TChosenName::cnWrite) return name;
        // What the rule of shared folders refuses asks for another name
        // whatever againOnNo says.
        if (answer == TChosenName::cnStop || (!againOnNo && !there.SharedFolderOwner)) return std::nullopt;
        // The dialog again, at the chosen name.
        request.Folder = Q(ExtractFilePath(name));
        request.FileName = Q(ExtractFileName(name));
    }
}

TVorWriteOptions WriteOptionsFor(const TVorFoundFile& chosen) {
    TVorWriteOptions options;
    if (!chosen.Target.empty() && (chosen.Type == 0 || chosen.Type == S_IFREG)) options.Known = chosen.Known(std::nullopt);
    if (chosen.Type == S_IFREG) options.Expected = chosen.Stamp;
    return options;
}

}  // namespace vor::app
