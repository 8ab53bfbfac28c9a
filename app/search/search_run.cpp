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
    if (end.x > lineLength) {
        while (!text.empty() && static_cast<unsigned char>(text.back()) < 33) text.pop_back();
    }
    return text;
}

void CenterCaretLine(TVorEdit& edit) {
    const auto half = static_cast<int32_t>(std::trunc(edit.GetLinesInWindow() * 0.5));
    edit.SetTopLine(edit.GetCaretY() - half);
}

QString NotFoundText(const std::string& suchtext) {
    return QStringLiteral("Die Zeichenkette:\r\n\r\n") + QString::fromStdString(suchtext) +
           QStringLiteral("\r\n\r\nwurde nicht gefunden.");
}

void ReportNotFound(UiServices& ui, QWidget* parent, const QString& caption, const std::string& suchtext) {
    TTaskDialogRequest request;
    request.Caption = caption;
    request.Title = QStringLiteral("Info");
    request.Text = NotFoundText(suchtext);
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

TSuchErgebnis RunSearch(UiServices& ui, QWidget* parent, const QString& caption, TVorEdit& edit,
                              const std::string& search, const std::string& replace,
                              TVorSearchReplaceOptions options) {
    TSuchErgebnis result;
    try {
        result.Anzahl = edit.SearchReplace(search, replace, options);
    } catch (const EVorRegExprError& e) {
        // Compiling comes before the first match: nothing was changed.
        ReportSearchError(ui, parent, caption, e.what());
        result.Fehler = true;
        return result;
    } catch (const EVorSearchError& e) {
        ReportSearchError(ui, parent, caption, e.what());
        result.Fehler = true;
        return result;
    }
    TVorEditSearch& engine = edit.SearchEngine();
    if (!search.empty() && engine.GetLastStatus() != TVorSearchStatus::ssOk) {
        // The engine gave up part-way: what this call replaced before is
        // one undo step of its own, taken back so the text is as it was.
        const bool replacing = options.Contains(sroReplace) || options.Contains(sroReplaceAll);
        if (replacing && result.Anzahl > 0) edit.Undo();
        ReportSearchError(ui, parent, caption, engine.GetLastStatusText());
        result.Anzahl = 0;
        result.Fehler = true;
    }
    return result;
}

void RunSearchCommand(MainWindow& main, QDialog& window, TSuchMemo& box,
                          const std::function<void()>& closeOthers) {
    if (closeOthers) closeOthers();
    AppState& state = main.State();
    if (state.AktTextfenster >= 0 && state.AktTextfenster < main.DocumentCount()) {
        const std::string selected = SearchTextFromSelection(*main.Editor(state.AktTextfenster));
        if (!selected.empty()) state.Suchtext = selected;
    }
    if (window.isVisible()) {
        box.SetText(state.Suchtext);
        return;
    }
    window.show();
}

QFont SearchBoxFont(const TPresetRecord& preset) {
    QFont font(QString::fromStdString(preset.FontName));
    font.setPointSizeF(QApplication::font("QMenu").pointSizeF());
    return font;
}

TVorSearchReplaceOptions BuildSearchOptions(bool ganzesWort, int lineCount, bool grossKlein, bool rueckwaerts,
                                            bool abTextanfang, bool vonAnfang) {
    TVorSearchReplaceOptions options;
    options.Include(sroFindContinue);
    if (ganzesWort && lineCount == 1) options.Include(sroWholeWord);
    if (grossKlein) options.Include(sroMatchCase);
    if (rueckwaerts) options.Include(sroBackwards);
    if (abTextanfang && vonAnfang) options.Include(sroEntireScope);
    return options;
}

TVorSearchReplaceOptions BuildReplaceOptions(bool alle, bool ganzesWort, bool grossKlein) {
    TVorSearchReplaceOptions options;
    if (alle) {
        options.Include(sroEntireScope);
        options.Include(sroReplaceAll);
    } else {
        options.Include(sroSelectedOnly);
        options.Include(sroReplace);
    }
    if (ganzesWort) options.Include(sroWholeWord);
    if (grossKlein) options.Include(sroMatchCase);
    return options;
}

TDokumenteErgebnis SearchAllDocuments(MainWindow& main, QWidget* parent, const QString& caption,
                                           bool vonAnfang) {
    AppState& state = main.State();
    if (vonAnfang) {
        state.SuchOptionen.Include(sroEntireScope);
        state.AktTextfenster = 0;
        main.TextfensterAnzeigen(0);
    }
    for (;;) {
        TVorEdit& edit = *main.Editor(state.AktTextfenster);
        const TSuchErgebnis found =
            RunSearch(main.Ui(), parent, caption, edit, state.Suchtext, std::string(), state.SuchOptionen);
        if (found.Fehler) return TDokumenteErgebnis::deFehler;
        if (found.Anzahl > 0) return TDokumenteErgebnis::deGefunden;
        if (state.AktTextfenster >= main.DocumentCount() - 1) return TDokumenteErgebnis::deNichtGefunden;
        state.SuchOptionen.Include(sroEntireScope);
        main.TextfensterAnzeigen(state.AktTextfenster + 1);
    }
}

}  // namespace vor::app
