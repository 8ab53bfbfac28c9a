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

TfrmSuchen::TfrmSuchen(MainWindow& main) : TSuchWerkzeugfenster(main), ui_(std::make_unique<Ui::TfrmSuchen>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmSuchen"));
    setProperty("helpKeyword", HelpKeyword("BearbeitenSuchen"));
    Einrichten(ui_->memoSuchtext, ui_->rbAbTextanfang, ui_->rbInAllenDateien, ui_->tbSuchenZuletztGesucht);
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

TfrmSuchen::~TfrmSuchen() = default;

void TfrmSuchen::actBearbeitenSuchenExecute(const std::function<void()>& closeOthers) {
    BefehlAusfuehren(closeOthers);
}

void TfrmSuchen::FormShow() {
    const AppState& state = main_.State();
    TSuchMemo* memo = ui_->memoSuchtext;
    memo->SetNotFound(false);
    PresetLaden(true);
    if (!state.Suchtext.empty()) memo->SetText(state.Suchtext);
    ui_->btnSuchen->setEnabled(!memo->toPlainText().isEmpty());
    activateWindow();
    memo->setFocus();
    memo->selectAll();
    vonAnfang_ = true;
}

void TfrmSuchen::PresetLaden(bool anzeigen) {
    const TPresetRecord& preset = main_.State().AktuellesPreset();
    ui_->memoSuchtext->setFont(SuchboxSchrift(preset));
    move(preset.Suchen.PosX, preset.Suchen.PosY);
    ui_->cbGanzesWort->setChecked(preset.Suchen.GanzesWort);
    ui_->cbGrossKlein->setChecked(preset.Suchen.GrossKlein);
    ui_->cbSucheSchliessen->setChecked(preset.Suchen.Schliessen);
    // Exactly one choice stays checked: an unknown stored direction keeps
    // the form's choice.
    if (AlleDateienBleiben(anzeigen)) return;
    switch (preset.Suchen.Richtung) {
        case 1: ui_->rbVorwaertssuche->setChecked(true); break;
        case 2: ui_->rbRueckwaertssuche->setChecked(true); break;
        case 3: ui_->rbAbTextanfang->setChecked(true); break;
        case 4: ui_->rbAlleAuflisten->setChecked(true); break;
        default: break;
    }
}

void TfrmSuchen::FormDeactivate() {
    TSuchenEinstellungen& stored = main_.State().AktuellesPreset().Suchen;
    stored.PosX = pos().x();
    stored.PosY = pos().y();
    stored.GanzesWort = ui_->cbGanzesWort->isChecked();
    stored.GrossKlein = ui_->cbGrossKlein->isChecked();
    stored.Schliessen = ui_->cbSucheSchliessen->isChecked();
    if (ui_->rbVorwaertssuche->isChecked())
        stored.Richtung = 1;
    else if (ui_->rbRueckwaertssuche->isChecked())
        stored.Richtung = 2;
    else if (ui_->rbAbTextanfang->isChecked())
        stored.Richtung = 3;
    else if (ui_->rbAlleAuflisten->isChecked())
        stored.Richtung = 4;
}

void TfrmSuchen::memoSuchtextChange() {
    ui_->memoSuchtext->SetNotFound(false);
    ui_->btnSuchen->setEnabled(!ui_->memoSuchtext->toPlainText().isEmpty());
    vonAnfang_ = true;
}

void TfrmSuchen::btnSuchenClick() {
    AppState& state = main_.State();
    TSuchMemo* memo = ui_->memoSuchtext;
    state.Suchtext = memo->Text();
    main_.ZuletztGesuchtHinzufuegen(memo->FirstLine());

    state.SuchOptionen = SuchOptionenBilden(ui_->cbGanzesWort->isChecked(), memo->LineCount(),
                                            ui_->cbGrossKlein->isChecked(), ui_->rbRueckwaertssuche->isChecked(),
                                            ui_->rbAbTextanfang->isChecked(), vonAnfang_);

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
        if (!ShowMatchList) return;
        ShowMatchList(memo->FirstLine().toStdString());
        close();
        return;
    }
    if (state.AktTextfenster < 0 || state.AktTextfenster >= main_.DocumentCount()) return;
    if (ui_->rbInAllenDateien->isChecked())
        InAllenDateienSuchen();
    else
        Suchen();
    vonAnfang_ = false;
    if (ui_->cbSucheSchliessen->isChecked()) close();
}

void TfrmSuchen::Suchen() {
    AppState& state = main_.State();
    TVorEdit& edit = *main_.Editor(state.AktTextfenster);
    const TSuchErgebnis found =
        SucheAusfuehren(main_.Ui(), this, kCaption, edit, state.Suchtext, std::string(), state.SuchOptionen);
    if (found.Fehler) return;
    if (found.Anzahl == 0) {
        ui_->memoSuchtext->SetNotFound(true);
        return;
    }
    ui_->memoSuchtext->SetNotFound(false);
    ZeileZentrieren(edit);
    main_.StatusAktualisieren();
}

void TfrmSuchen::InAllenDateienSuchen() {
    const TDokumenteErgebnis result = InAllenDokumentenSuchen(main_, this, kCaption, vonAnfang_);
    if (result == TDokumenteErgebnis::deFehler) return;
    if (result == TDokumenteErgebnis::deNichtGefunden) ui_->memoSuchtext->SetNotFound(true);
    ZeileZentrieren(*main_.Editor(main_.State().AktTextfenster));
    // The status bars show where the walk ended (the caret moved after the
    // document was shown).
    main_.StatusAktualisieren();
}

void TfrmSuchen::actBearbeitenWeitersuchenExecute() {
    AppState& state = main_.State();
    if (state.Suchtext.empty()) return;
    if (state.AktTextfenster < 0 || state.AktTextfenster >= main_.DocumentCount()) return;
    state.SuchOptionen.Exclude(sroEntireScope);
    state.SuchOptionen.Exclude(sroBackwards);
    TVorEdit& edit = *main_.Editor(state.AktTextfenster);
    const TSuchErgebnis found =
        SucheAusfuehren(main_.Ui(), &main_, kCaption, edit, state.Suchtext, std::string(), state.SuchOptionen);
    if (found.Fehler) return;
    if (found.Anzahl == 0) {
        NichtGefundenMelden(main_.Ui(), &main_, kCaption, state.Suchtext);
        return;
    }
    ZeileZentrieren(edit);
}

}  // namespace vor::app
