#include "app/help/html_export.h"

#include <optional>

#include "app/files/document_file.h"
#include "app/files/file_error_text.h"
#include "app/files/save_target.h"
#include "app/files/status_notices.h"
#include "app/frame/busy_cursor.h"
#include "app/frame/guarded.h"
#include "app/frame/main_window.h"
#include "app/frame/q_string.h"
#include "app/services/app_ui_services.h"
#include "editor/edit.h"
#include "highlight/languages/html_highlighter.h"
#include "text/saving/wait_bound.h"

namespace vor::app {

namespace {

const QString kCaption = QStringLiteral("Als HTML exportieren");

// Writes the export of the document `fileName` shown in `edit` into
// `target`: only the file the question was about (`found`), or a name still
// free. The report of its failure, where it failed; the safe writer left an
// existing file as it was.
std::optional<TTaskDialogRequest> ExportInto(TVorExporterHTML& exporter, TVorEdit& edit, const std::string& fileName,
                                             const std::string& target, const TVorFoundFile& found) {
    try {
        TBusyCursor busy;
        const TVorWaitAllowance named(target);
        exporter.SetTitle(ExtractFileName(fileName));
        exporter.SetHighlighter(edit.GetHighlighter());
        exporter.SetExportAsText(true);
        exporter.ExportAllToFile(edit.GetLines(), target, WriteOptionsFor(found));
        return std::nullopt;
    } catch (const std::exception& e) {
        TTaskDialogRequest report;
        report.Caption = kCaption;
        report.Title = Q(FailureTitle(e));
        report.Text = Q(CannotWriteText(target, e));
        report.Icon = TTaskDialogIcon::tdiError;
        return report;
    }
}

}  // namespace

std::string HtmlExportName(const std::string& documentFileName) {
    if (IsUntitled(documentFileName)) return "Noname.html";
    std::string name = ExtractFileName(documentFileName);
    // The extension is what follows the last dot of the name part; a name
    // that is only a leading dot (".profile") has none.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name + ".html";
}

bool HtmlExportOffered(const MainWindow& window, int32_t document) {
    if (document < 0 || document >= window.DocumentCount()) return false;
    if (window.IsEmptyText(document)) return false;
    TVorEdit* edit = window.Editor(document);
    TVorCustomHighlighter* highlighter = edit != nullptr ? edit->GetHighlighter() : nullptr;
    return highlighter != nullptr && dynamic_cast<TVorHTMLHighlighter*>(highlighter) == nullptr;
}

THtmlExport::THtmlExport(MainWindow& window) : window_(window) {
    // The settings the program has always given its exporter.
    exporter_.SetColor(clWindow);
    exporter_.SetDefaultFilter("HTML-Dokumente (*.htm,*.html)|*.htm;*.html");
    TVorExportFont font;
    font.Name = "Courier New";
    font.Size = 10;  // 13 pixels at 96 dots per inch
    font.Color = clBlack;
    exporter_.SetFont(font);
    exporter_.SetHTMLFontSize(fs03);
    exporter_.SetTitle("Unbenannt");
    exporter_.SetUseBackground(false);
}

void THtmlExport::actDateiHTMLExportExecute() {
    AppState& state = window_.State();
    const int32_t c = state.AktTextfenster;
    // The command state may lag behind a change: check again.
    if (!HtmlExportOffered(window_, c)) return;
    // The document is known by its editor and its name by a copy: the
    // dialog and its questions come between.
    TVorEdit* edit = window_.Editor(c);
    const std::string fileName = window_.Document(c).FileName;
    UiServices& ui = window_.Ui();

    TFileDialogRequest request;
    request.Title = kCaption;
    request.Folder = Q(IsUntitled(fileName) ? state.OrdnerSpeichern : ExtractFilePath(fileName));
    request.FileName = Q(HtmlExportName(fileName));
    request.Filter = QStringLiteral("Alle Dateien|*.*|Textdateien (*.html)|*.html");
    TVorFoundFile found;
    // The look at the chosen file and its writing share one allowance of
    // waits, as a save's do.
    const TVorWaitAllowance waits(std::string{});
    const int waitsBefore = window_.WaitsTold();
    const std::optional<std::string> chosen = ChooseSaveTarget(ui, &window_, request, true, &found);
    window_.EndWaitingNotice();
    if (!chosen || window_.IndexOfEditor(edit) < 0) return;
    const std::string& target = *chosen;

    const std::optional<TTaskDialogRequest> failure = ExportInto(exporter_, *edit, fileName, target, found);
    // The writing's waits are over however it ended: the notice goes before
    // a report of its failure.
    window_.EndWaitingNotice();
    // The exporter keeps no reference to the editor's highlighter between
    // exports; the buffer is not needed any more.
    exporter_.SetHighlighter(nullptr);
    if (failure) {
        ui.TaskDialog(&window_, *failure);
        return;
    }
    // Seen waiting: the export went on, into a file that is not the document's.
    window_.TellDoneAfterWait(waitsBefore, window_.IndexOfEditor(edit),
                              MakeNotice(TNoticeKind::nkSavedAfterWait, QStringLiteral(" (") + Q(target) + QStringLiteral(")")));
}

}  // namespace vor::app
