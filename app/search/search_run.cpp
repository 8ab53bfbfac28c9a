/*
 * Holds the search steps that do not depend on a particular window: taking the search text from a
 * selection, building option sets, running the engine and reporting its outcome. RunSearch is the
 * single way into the engine here and turns its errors into a message plus a Failed result.
 * SearchAllDocuments repeats it document by document, working directly on the shared state's
 * options and current document index.
 */
#include "app/search/search_run.h"

#include <QApplication>
#include <QDialog>

#include <cmath>

#include "app/frame/main_window.h"
#include "app/search/search_box.h"
#include "app/services/app_ui_services.h"
#include "editor/edit.h"
#include "editor/edit_search.h"
#include "editor/regex_engine.h"
#include "text/edit_lines.h"

namespace vor::app {

std::string SearchTextFromSelection(TVorEdit& edit) {
    std::string text = edit.GetSelText();
    if (text.empty()) return text;
    const TPoint end = edit.GetBlockEnd();
    TVorEditLines* lines = edit.Lines();
    if (end.y < 1 || end.y > lines->GetCount()) return text;
    const auto lineLength = static_cast<int32_t>(lines->GetString(end.y - 1).size());
    // A selection reaching past the end of its last line loses trailing blanks and control
    // characters, line breaks included. On a line of 4 bytes a block ending at column 5 is
    // trimmed, one ending at column 4 is not. A selection of blanks alone can become empty.
    if (end.x > lineLength) {
        while (!text.empty() && static_cast<unsigned char>(text.back()) < 33) text.pop_back();
    }
    return text;
}

void CenterCaretLine(TVorEdit& edit) {
    const auto half = static_cast<int32_t>(std::trunc(edit.GetLinesInWindow() * 0.5));
    edit.SetTopLine(edit.GetCaretY() - half);
}

QString NotFoundText(const std::string& searchText) {
    return QStringLiteral("Die Zeichenkette:\r\n\r\n") + QString::fromStdString(searchText) +
           QStringLiteral("\r\n\r\nwurde nicht gefunden.");
}

void ReportNotFound(UiServices& ui, QWidget* parent, const QString& caption, const std::string& searchText) {
    TTaskDialogRequest request;
    request.Caption = caption;
    request.Title = QStringLiteral("Info");
    request.Text = NotFoundText(searchText);
    request.Icon = TTaskDialogIcon::tdiInformation;
    request.Buttons = {mrOk};
    request.DefaultButton = mrOk;
    ui.TaskDialog(parent, request);
}

namespace {

void ReportSearchError(UiServices& ui, QWidget* parent, const QString& caption, const std::string& message) {
    TTaskDialogRequest request;
    request.Caption = caption;
    request.Title = QStringLiteral("Fehler");
    request.Text = QString::fromStdString(message);
    request.Icon = TTaskDialogIcon::tdiError;
    request.Buttons = {mrOk};
    request.DefaultButton = mrOk;
    ui.TaskDialog(parent, request);
}

}  // namespace

// Only the two search errors are handled here. Others, such as EVorLineTooLong, pass through to
// the caller, which must undo its earlier documents itself.
TSearchResult RunSearch(UiServices& ui, QWidget* parent, const QString& caption, TVorEdit& edit,
                              const std::string& search, const std::string& replace,
                              TVorSearchReplaceOptions options) {
    TSearchResult result;
    try {
        result.Count = edit.SearchReplace(search, replace, options);
    } catch (const EVorRegExprError& e) {
        // Compiling comes before the first match: nothing was changed.
        ReportSearchError(ui, parent, caption, e.what());
        result.Failed = true;
        return result;
    } catch (const EVorSearchError& e) {
        ReportSearchError(ui, parent, caption, e.what());
        result.Failed = true;
        return result;
    }
    TVorEditSearch& engine = edit.SearchEngine();
    if (!search.empty() && engine.GetLastStatus() != TVorSearchStatus::ssOk) {
        // The engine gave up part-way: what this call replaced before is
        // one undo step of its own, taken back so the text is as it was.
        const bool replacing = options.Contains(sroReplace) || options.Contains(sroReplaceAll);
        // With a count of 0 there is no step from this call, and Undo would take back an earlier
        // edit.
        if (replacing && result.Count > 0) edit.Undo();
        ReportSearchError(ui, parent, caption, engine.GetLastStatusText());
        result.Count = 0;
        result.Failed = true;
    }
    return result;
}

void RunSearchCommand(MainWindow& main, QDialog& window, TSearchMemo& box,
                          const std::function<void()>& closeOthers) {
    if (closeOthers) closeOthers();
    AppState& state = main.State();
    if (state.AktTextfenster >= 0 && state.AktTextfenster < main.DocumentCount()) {
        const std::string selected = SearchTextFromSelection(*main.Editor(state.AktTextfenster));
        // An empty selection leaves the previous search text in place.
        if (!selected.empty()) state.Suchtext = selected;
    }
    // A visible window gets no new show event, so its box is filled directly.
    if (window.isVisible()) {
        box.SetText(state.Suchtext);
        return;
    }
    window.show();
}

// Takes only the font's name from the preset; the size follows the menu font.
QFont SearchBoxFont(const TPresetRecord& preset) {
    QFont font(QString::fromStdString(preset.FontName));
    font.setPointSizeF(QApplication::font("QMenu").pointSizeF());
    return font;
}

TVorSearchReplaceOptions BuildSearchOptions(bool wholeWord, int lineCount, bool matchCase, bool backward,
                                            bool fromTextStart, bool fromStart) {
    TVorSearchReplaceOptions options;
    options.Include(sroFindContinue);
    // Whole-word search applies only to a text of one line.
    if (wholeWord && lineCount == 1) options.Include(sroWholeWord);
    if (matchCase) options.Include(sroMatchCase);
    if (backward) options.Include(sroBackwards);
    if (fromTextStart && fromStart) options.Include(sroEntireScope);
    return options;
}

TVorSearchReplaceOptions BuildReplaceOptions(bool all, bool wholeWord, bool matchCase) {
    TVorSearchReplaceOptions options;
    if (all) {
        options.Include(sroEntireScope);
        options.Include(sroReplaceAll);
    } else {
        options.Include(sroSelectedOnly);
        options.Include(sroReplace);
    }
    if (wholeWord) options.Include(sroWholeWord);
    if (matchCase) options.Include(sroMatchCase);
    return options;
}

// Needs a valid current document; btnSuchenClick checks this before calling. Without fromStart it
// begins in the current document and does not wrap round to the first.
TDocumentsResult SearchAllDocuments(MainWindow& main, QWidget* parent, const QString& caption,
                                           bool fromStart) {
    AppState& state = main.State();
    if (fromStart) {
        state.SuchOptionen.Include(sroEntireScope);
        state.AktTextfenster = 0;
        main.TextfensterAnzeigen(0);
    }
    for (;;) {
        TVorEdit& edit = *main.Editor(state.AktTextfenster);
        const TSearchResult found =
            RunSearch(main.Ui(), parent, caption, edit, state.Suchtext, std::string(), state.SuchOptionen);
        if (found.Failed) return TDocumentsResult::drFailed;
        if (found.Count > 0) return TDocumentsResult::drFound;
        // With three documents the search ends at index 2.
        if (state.AktTextfenster >= main.DocumentCount() - 1) return TDocumentsResult::drNotFound;
        // Later documents are searched whole, since their carets may stand behind a match. The
        // option stays in the state until the options are built again.
        state.SuchOptionen.Include(sroEntireScope);
        // Showing the next document also makes it current, which is what moves the loop forward.
        main.TextfensterAnzeigen(state.AktTextfenster + 1);
    }
}

}  // namespace vor::app
