/*
 * Turns the choices in the search window into a search of the current document, a search of all
 * documents or a list of matches. A click first writes text and options into the shared AppState,
 * from which a later repeat can run without the window's controls. Showing the window loads the
 * preset first and the text after it. The flag fromStart_ is set by showing or by a change of the
 * text, and cleared once a search in the documents has run.
 */
#include "app/search/find_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QRadioButton>

#include "app/files/recent_menu.h"
#include "app/frame/action_table.h"
#include "app/frame/main_window.h"
#include "app/search/search_box.h"
#include "app/search/search_run.h"
#include "app/services/app_ui_services.h"
#include "editor/edit.h"
#include "ui_find_window.h"

namespace vor::app {

namespace {

const QString kCaption = QStringLiteral("Suchen");

}  // namespace

TfrmSuchen::TfrmSuchen(MainWindow& main) : TSearchToolWindow(main), ui_(std::make_unique<Ui::TfrmSuchen>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmSuchen"));
    setProperty("helpKeyword", HelpKeyword("BearbeitenSuchen"));
    SharedControls controls = SharedControlsOf(*ui_, ui_->tbSuchenZuletztGesucht);
    controls.rbAlleAuflisten = ui_->rbAlleAuflisten;
    BindSharedControls(controls);
    ui_->tbSuchenEinfuegen->setIcon(ActionImage("edit-paste"));
    ui_->tbSuchenLoescheSuchtext->setIcon(ActionImage("edit-clear"));

    auto guarded = [this](auto body) { return [this, body] { main_.RunGuarded(body); }; };
    connect(ui_->memoSuchtext, &QPlainTextEdit::textChanged, this, guarded([this] { memoSuchtextChange(); }));
    connect(ui_->btnSuchen, &QPushButton::clicked, this, guarded([this] { btnSuchenClick(); }));
    connect(ui_->btnAbbrechen, &QPushButton::clicked, this, [this] { close(); });
    connect(ui_->tbSuchenEinfuegen, &QToolButton::clicked, this, guarded([this] {
                ui_->memoSuchtext->clear();
                ui_->memoSuchtext->paste();
                ui_->memoSuchtext->setFocus();
            }));
    connect(ui_->tbSuchenLoescheSuchtext, &QToolButton::clicked, this, guarded([this] {
                ui_->memoSuchtext->clear();
                ui_->memoSuchtext->setFocus();
            }));
}

// Defined here because ui_ can delete Ui::TfrmSuchen only where that class is complete; the header
// merely declares it.
TfrmSuchen::~TfrmSuchen() = default;

void TfrmSuchen::actBearbeitenSuchenExecute(const std::function<void()>& closeOthers) {
    ShowForCommand(closeOthers);
}

void TfrmSuchen::FormShow() {
    const AppState& state = main_.State();
    TSearchMemo* memo = ui_->memoSuchtext;
    memo->SetNotFound(false);
    LoadFromPreset(true);
    if (!state.Suchtext.empty()) memo->SetText(state.Suchtext);
    // Set by hand, since with an empty Suchtext the box keeps its text and no change signal sets
    // the button.
    ui_->btnSuchen->setEnabled(!memo->toPlainText().isEmpty());
    activateWindow();
    memo->setFocus();
    memo->selectAll();
    fromStart_ = true;
}

void TfrmSuchen::LoadFromPreset(bool showing) {
    const TPresetRecord& preset = main_.State().CurrentPreset();
    ui_->memoSuchtext->setFont(SearchBoxFont(preset));
    LoadSharedSettings(preset.Suchen, showing);
    ui_->cbSucheSchliessen->setChecked(preset.Suchen.Schliessen);
}

void TfrmSuchen::FormDeactivate() {
    TFindSettings& stored = main_.State().CurrentPreset().Suchen;
    StoreSharedSettings(stored);
    stored.Schliessen = ui_->cbSucheSchliessen->isChecked();
}

void TfrmSuchen::memoSuchtextChange() {
    ui_->memoSuchtext->SetNotFound(false);
    ui_->btnSuchen->setEnabled(!ui_->memoSuchtext->toPlainText().isEmpty());
    // A changed text is a new search, so the next click passes fromStart_ as true to
    // BuildSearchOptions again.
    fromStart_ = true;
}

void TfrmSuchen::btnSuchenClick() {
    AppState& state = main_.State();
    TSearchMemo* memo = ui_->memoSuchtext;
    // Text and options are stored before the question and the checks below, so they stay in the
    // state even when the person answers no or no document is open. The recent searches get the
    // first line only.
    state.Suchtext = memo->Text();
    main_.ZuletztGesuchtHinzufuegen(memo->FirstLine());

    state.SuchOptionen = BuildSearchOptions(ui_->cbGanzesWort->isChecked(), memo->LineCount(),
                                            ui_->cbGrossKlein->isChecked(), ui_->rbRueckwaertssuche->isChecked(),
                                            ui_->rbAbTextanfang->isChecked(), fromStart_);

    if (ui_->rbAlleAuflisten->isChecked()) {
        if (memo->LineCount() > 1) {
            TTaskDialogRequest request;
            request.Caption = kCaption;
            request.Title = QStringLiteral("Der Suchtext ist mehrzeilig.");
            request.Text = QStringLiteral("Möchten Sie die Suche mit der ersten Zeile durchführen?");
            request.Icon = TTaskDialogIcon::tdiQuestion;
            request.Buttons = {mrYes, mrNo};
            request.DefaultButton = mrYes;
            if (main_.Ui().TaskDialog(this, request) == mrNo) return;
        }
        state.ListenSuchOptionen = state.SuchOptionen;
        // This path closes the window whatever cbSucheSchliessen says and leaves fromStart_ as it
        // was; with no ShowMatchList set, the window stays open.
        if (!ShowMatchList) return;
        ShowMatchList(memo->FirstLine().toStdString());
        close();
        return;
    }
    // With 3 documents only 0 to 2 pass; both searches below dereference the editor at the current
    // index without a check of their own.
    if (state.AktTextfenster < 0 || state.AktTextfenster >= main_.DocumentCount()) return;
    if (ui_->rbInAllenDateien->isChecked())
        FindInAllDocuments();
    else
        Suchen();
    fromStart_ = false;
    if (ui_->cbSucheSchliessen->isChecked()) close();
}

void TfrmSuchen::Suchen() {
    AppState& state = main_.State();
    TVorEdit& edit = *main_.Editor(state.AktTextfenster);
    const TSearchResult found =
        RunSearch(main_.Ui(), this, kCaption, edit, state.Suchtext, std::string(), state.SuchOptionen);
    // A failed search is not one without a match: the box keeps the mark it had.
    if (found.Failed) return;
    if (found.Count == 0) {
        ui_->memoSuchtext->SetNotFound(true);
        return;
    }
    ui_->memoSuchtext->SetNotFound(false);
    CenterCaretLine(edit);
    main_.StatusAktualisieren();
}

void TfrmSuchen::FindInAllDocuments() {
    const TDocumentsResult result = SearchAllDocuments(main_, this, kCaption, fromStart_);
    if (result == TDocumentsResult::drFailed) return;
    if (result == TDocumentsResult::drNotFound) ui_->memoSuchtext->SetNotFound(true);
    // The index is read from the state only now, because the walk may have ended in another
    // document than it began in.
    CenterCaretLine(*main_.Editor(main_.State().AktTextfenster));
    // The status bars show where the walk ended (the caret moved after the
    // document was shown).
    main_.StatusAktualisieren();
}

void TfrmSuchen::actBearbeitenWeitersuchenExecute() {
    AppState& state = main_.State();
    if (state.Suchtext.empty()) return;
    if (state.AktTextfenster < 0 || state.AktTextfenster >= main_.DocumentCount()) return;
    // The bits are removed in the shared state itself, not in a copy, so later readers of
    // SuchOptionen find them gone too. The other options of the last search stay in force.
    state.SuchOptionen.Exclude(sroEntireScope);
    state.SuchOptionen.Exclude(sroBackwards);
    TVorEdit& edit = *main_.Editor(state.AktTextfenster);
    // Dialogs get the main window as parent, since the find window may be hidden here; a missing
    // match is likewise reported by a message instead of a mark in the box.
    const TSearchResult found =
        RunSearch(main_.Ui(), &main_, kCaption, edit, state.Suchtext, std::string(), state.SuchOptionen);
    if (found.Failed) return;
    if (found.Count == 0) {
        ReportNotFound(main_.Ui(), &main_, kCaption, state.Suchtext);
        return;
    }
    CenterCaretLine(edit);
}

}  // namespace vor::app
