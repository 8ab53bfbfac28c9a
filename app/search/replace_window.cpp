/*
 * Runs find and replace over the current document or all open ones. The find and replace handlers
 * copy the box texts into the shared application state, build an option set from the window's
 * choices and pass both to RunSearch, which has already reported the error when it returns Failed.
 * fromStart_ links the handlers: showing the window or editing a box sets it and a find clears it,
 * so that the next find continues instead of starting over. A single replace ends in a find for
 * the next match. A replace over all documents remembers which ones it changed, so that it can
 * undo them together.
 */
#include "app/search/replace_window.h"

#include <QApplication>
#include <QMenu>
#include <QRadioButton>

#include <vector>

#include "app/frame/action_table.h"
#include "app/frame/main_window.h"
#include "app/search/search_box.h"
#include "app/search/search_run.h"
#include "app/services/app_ui_services.h"
#include "editor/edit.h"
#include "text/line_limit.h"
#include "ui_replace_window.h"

namespace vor::app {

namespace {

const QString kCaption = QStringLiteral("Ersetzen");

}  // namespace

TfrmErsetzen::TfrmErsetzen(MainWindow& main) : TSearchToolWindow(main), ui_(std::make_unique<Ui::TfrmErsetzen>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmErsetzen"));
    setProperty("helpKeyword", HelpKeyword("BearbeitenErsetzen"));
    // The designed size, widened where the captions of the buttons need more
    // room at the font in use.
    setFixedSize(size().expandedTo(sizeHint()));
    BindSharedControls(SharedControlsOf(*ui_, ui_->tbErsetzenSuchenZuletztGesucht));
    const QIcon paste = ActionImage("edit-paste");
    const QIcon clear = ActionImage("edit-clear");
    ui_->tbErsetzenSuchenEinfuegen->setIcon(paste);
    ui_->tbErsetzenErsetzenEinfuegen->setIcon(paste);
    ui_->tbErsetzenSuchenLoescheSuchtext->setIcon(clear);
    // This copies the function once, so a different one assigned to the search box later would not
    // reach the replacement box.
    ui_->tbErsetzenErsetzenLoescheSuchtext->setIcon(clear);
    // One decimal-key state serves both boxes: each box keeps the last key
    // it saw, and a key goes to the box that has the focus.
    ui_->memoErsetzenText->KommaTausch = ui_->memoSuchtext->KommaTausch;

    // Wraps a slot body so that it runs inside main_.RunGuarded; the EVorLineTooLong rethrown by
    // btnAlleErsetzenClick leaves the slot that way. The body is captured by value because the
    // connections outlive this constructor.
    auto guarded = [this](auto body) { return [this, body] { main_.RunGuarded(body); }; };
    connect(ui_->memoSuchtext, &QPlainTextEdit::textChanged, this, guarded([this] { memoSuchtextChange(); }));
    // A new replacement text also makes the next find start over, so both boxes share one handler.
    connect(ui_->memoErsetzenText, &QPlainTextEdit::textChanged, this, guarded([this] { memoSuchtextChange(); }));
    connect(ui_->btnSuchen, &QPushButton::clicked, this, guarded([this] { btnSuchenClick(); }));
    connect(ui_->btnErsetzen, &QPushButton::clicked, this, guarded([this] { btnErsetzenClick(); }));
    connect(ui_->btnAlleErsetzen, &QPushButton::clicked, this, guarded([this] { btnAlleErsetzenClick(); }));
    connect(ui_->btnAbbrechen, &QPushButton::clicked, this, [this] { close(); });
    auto pasteInto = [guarded](TSearchMemo* box) {
        return guarded([box] {
            // Clearing first makes the paste replace the whole content instead of inserting at the
            // caret. With no text on the clipboard the box stays empty.
            box->clear();
            box->paste();
            box->setFocus();
        });
    };
    auto clearBox = [guarded](TSearchMemo* box) {
        return guarded([box] {
            box->clear();
            box->setFocus();
        });
    };
    connect(ui_->tbErsetzenSuchenEinfuegen, &QToolButton::clicked, this, pasteInto(ui_->memoSuchtext));
    connect(ui_->tbErsetzenErsetzenEinfuegen, &QToolButton::clicked, this, pasteInto(ui_->memoErsetzenText));
    connect(ui_->tbErsetzenSuchenLoescheSuchtext, &QToolButton::clicked, this, clearBox(ui_->memoSuchtext));
    connect(ui_->tbErsetzenErsetzenLoescheSuchtext, &QToolButton::clicked, this, clearBox(ui_->memoErsetzenText));
}

// Defined here because the header only forward-declares Ui::TfrmErsetzen, and unique_ptr needs the
// complete type to delete it.
TfrmErsetzen::~TfrmErsetzen() = default;

TSearchMemo* TfrmErsetzen::ReplaceBox() const { return ui_->memoErsetzenText; }

void TfrmErsetzen::actBearbeitenErsetzenExecute(const std::function<void()>& closeOthers) {
    ShowForCommand(closeOthers);
}

void TfrmErsetzen::FormShow() {
    const AppState& state = main_.State();
    LoadFromPreset(true);
    // An empty stored text does not overwrite the box. No change signal comes from here in that
    // case, which is why the button state and fromStart_ are also set explicitly below.
    if (!state.Suchtext.empty()) ui_->memoSuchtext->SetText(state.Suchtext);
    ui_->btnSuchen->setEnabled(!ui_->memoSuchtext->toPlainText().isEmpty());
    activateWindow();
    ui_->memoSuchtext->setFocus();
    ui_->memoSuchtext->selectAll();
    fromStart_ = true;
}

void TfrmErsetzen::LoadFromPreset(bool showing) {
    const TPresetRecord& preset = main_.State().CurrentPreset();
    ui_->memoSuchtext->setFont(SearchBoxFont(preset));
    ui_->memoErsetzenText->setFont(SearchBoxFont(preset));
    LoadSharedSettings(preset.Ersetzen, showing);
}

void TfrmErsetzen::FormCloseQuery() { StoreSharedSettings(main_.State().CurrentPreset().Ersetzen); }

// Without a search text neither a find nor a replace-all can be started. The button for a single
// replace is not touched here; btnSuchenClick enables it.
void TfrmErsetzen::memoSuchtextChange() {
    const bool any = !ui_->memoSuchtext->toPlainText().isEmpty();
    ui_->btnSuchen->setEnabled(any);
    ui_->btnAlleErsetzen->setEnabled(any);
    fromStart_ = true;
}

void TfrmErsetzen::btnSuchenClick() {
    AppState& state = main_.State();
    TSearchMemo* memo = ui_->memoSuchtext;
    state.Suchtext = memo->Text();
    // Only the first line goes into the recent searches, while state.Suchtext keeps all lines.
    main_.ZuletztGesuchtHinzufuegen(memo->FirstLine());

    // With "from text start" chosen, the first click searches from the beginning. The same click
    // again has fromStart_ false, so the option is left out and the search moves on to the next
    // match.
    state.SuchOptionen = BuildSearchOptions(ui_->cbGanzesWort->isChecked(), memo->LineCount(),
                                            ui_->cbGrossKlein->isChecked(), ui_->rbRueckwaertssuche->isChecked(),
                                            ui_->rbAbTextanfang->isChecked(), fromStart_);
    // The texts and options are stored even when no document is open; fromStart_ then stays set
    // for the first real search.
    if (state.AktTextfenster < 0 || state.AktTextfenster >= main_.DocumentCount()) return;

    if (!ui_->rbInAllenDateien->isChecked()) {
        TVorEdit& edit = *main_.Editor(state.AktTextfenster);
        const TSearchResult found =
            RunSearch(main_.Ui(), this, kCaption, edit, state.Suchtext, std::string(), state.SuchOptionen);
        if (!found.Failed) {
            if (found.Count == 0) {
                ReportNotFound(main_.Ui(), this, kCaption, state.Suchtext);
            } else {
                ui_->btnErsetzen->setEnabled(true);
                ui_->btnAlleErsetzen->setEnabled(true);
                CenterCaretLine(edit);
                main_.StatusAktualisieren();
            }
        }
    } else {
        // May change the current document, so state.AktTextfenster has to be read again
        // afterwards, as the centring below does.
        const TDocumentsResult result = SearchAllDocuments(main_, this, kCaption, fromStart_);
        if (result == TDocumentsResult::drNotFound)
            ReportNotFound(main_.Ui(), this, kCaption, state.Suchtext);
        // A run without a match has still moved on to the last document, so the view and the
        // status are refreshed for it as well.
        if (result != TDocumentsResult::drFailed) {
            ui_->btnErsetzen->setEnabled(true);
            ui_->btnAlleErsetzen->setEnabled(true);
            CenterCaretLine(*main_.Editor(state.AktTextfenster));
            main_.StatusAktualisieren();
        }
    }
    fromStart_ = false;
}

void TfrmErsetzen::btnErsetzenClick() {
    AppState& state = main_.State();
    if (!TakeTexts()) return;
    // The match inside the selection (the one "Suchen" selected), or the
    // first after the caret.
    const TVorSearchReplaceOptions options =
        BuildReplaceOptions(false, ui_->cbGanzesWort->isChecked(), ui_->cbGrossKlein->isChecked());
    TVorEdit& edit = *main_.Editor(state.AktTextfenster);
    const TSearchResult replaced =
        RunSearch(main_.Ui(), this, kCaption, edit, state.Suchtext, state.Ersetzentext, options);
    if (replaced.Failed) return;
    // Only a replace that found nothing closes the window; after a failed search it stays open.
    if (replaced.Count == 0) {
        ReportNotFound(main_.Ui(), this, kCaption, state.Suchtext);
        close();
        return;
    }
    // Selects the next match, so that repeated clicks step through the text. This find follows the
    // chosen direction and, with "all documents" chosen, goes on into the next document.
    btnSuchenClick();
}

void TfrmErsetzen::btnAlleErsetzenClick() {
    AppState& state = main_.State();
    if (!TakeTexts()) return;
    // Every match of the whole text, whatever the caret and the direction.
    const TVorSearchReplaceOptions options =
        BuildReplaceOptions(true, ui_->cbGanzesWort->isChecked(), ui_->cbGrossKlein->isChecked());

    if (ui_->rbInAllenDateien->isChecked()) {
        TTaskDialogRequest request;
        request.Caption = kCaption;
        request.Title = QStringLiteral("Ersetzen");
        request.Text = QStringLiteral("Soll der Suchtext in allen Dateien ersetzt werden?");
        request.Icon = TTaskDialogIcon::tdiQuestion;
        request.Buttons = {mrYes, mrNo};
        request.DefaultButton = mrYes;
        if (main_.Ui().TaskDialog(this, request) == mrNo) return;
        int32_t total = 0;
        // The documents this run changed, so that an engine failure or a
        // refusal part-way can take every one of them back (one undo step
        // each).
        std::vector<int32_t> changed;
        // Relies on each replace-all being exactly one undo step. All documents are undone before
        // any is shown, and the last one changed ends up current.
        const auto giveBack = [&] {
            for (const int32_t done : changed) main_.Editor(done)->Undo();
            for (const int32_t done : changed) {
                main_.TextfensterAnzeigen(done);
            }
        };
        for (int32_t i = 0; i < main_.DocumentCount(); ++i) {
            TVorEdit& edit = *main_.Editor(i);
            TSearchResult replaced;
            try {
                replaced = RunSearch(main_.Ui(), this, kCaption, edit, state.Suchtext, state.Ersetzentext, options);
            } catch (const EVorLineTooLong&) {
                // The document refused its replacements whole (a line would
                // become too long): the documents before it give theirs back
                // too, and the refusal is reported as any other.
                giveBack();
                throw;
            }
            if (replaced.Failed) {
                giveBack();
                return;
            }
            total += replaced.Count;
            // A document without a match stays off the list, because undoing it would take back an
            // earlier edit of the user. With 3 matches in document 0, none in 1 and a failure in
            // 2, the list is {0}; RunSearch has already restored document 2 itself.
            if (replaced.Count > 0) changed.push_back(i);
            // Showing the document makes it current and brings its tab and
            // status up to date with its own modified state.
            main_.TextfensterAnzeigen(i);
        }
        FinishReplaceAll(total);
        return;
    }

    TVorEdit& edit = *main_.Editor(state.AktTextfenster);
    const TSearchResult replaced =
        RunSearch(main_.Ui(), this, kCaption, edit, state.Suchtext, state.Ersetzentext, options);
    if (replaced.Failed) return;
    main_.StatusAktualisieren();
    FinishReplaceAll(replaced.Count);
}

// The texts are stored before the range check, so they are kept even when the result is false.
// Callers must stop on false, since they use AktTextfenster as an index right after.
bool TfrmErsetzen::TakeTexts() {
    AppState& state = main_.State();
    state.Suchtext = ui_->memoSuchtext->Text();
    main_.ZuletztGesuchtHinzufuegen(ui_->memoSuchtext->FirstLine());
    state.Ersetzentext = ui_->memoErsetzenText->Text();
    return state.AktTextfenster >= 0 && state.AktTextfenster < main_.DocumentCount();
}

// Not reached after a failed search, so the window then stays open with its texts. After a run
// over all documents the current one is the last, and its caret line is the one centred.
void TfrmErsetzen::FinishReplaceAll(int32_t count) {
    if (count == 0) {
        ReportNotFound(main_.Ui(), this, kCaption, main_.State().Suchtext);
    } else {
        CenterCaretLine(*main_.Editor(main_.State().AktTextfenster));
        ReportReplacedCount(count);
    }
    close();
}

// Takes both texts from the state, so they must still be the ones TakeTexts stored for this run.
void TfrmErsetzen::ReportReplacedCount(int32_t count) {
    const AppState& state = main_.State();
    TTaskDialogRequest request;
    request.Caption = kCaption;
    request.Title = QStringLiteral("Info");
    request.Text = QStringLiteral("Die Zeichenkette:\r\n\r\n") + QString::fromStdString(state.Suchtext) +
                   QStringLiteral("\r\n\r\nwurde ") + QString::number(count) +
                   QStringLiteral(" mal, durch die Zeichenkette:\r\n\r\n") +
                   QString::fromStdString(state.Ersetzentext) + QStringLiteral("\r\n\r\nersetzt.");
    request.Icon = TTaskDialogIcon::tdiInformation;
    request.Buttons = {mrOk};
    request.DefaultButton = mrOk;
    main_.Ui().TaskDialog(this, request);
}

}  // namespace vor::app
