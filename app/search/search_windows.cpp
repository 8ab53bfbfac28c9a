#include "app/search/search_windows.h"

#include "app/frame/main_window.h"
#include "app/search/find_window.h"
#include "app/search/replace_window.h"

namespace vor::app {

TSearchWindows::TSearchWindows(MainWindow& main)
    : main_(main), suchen_(new TfrmSuchen(main)), ersetzen_(new TfrmErsetzen(main)) {
    main_.SetToolWindow(suchen_);
    main_.SetToolWindow(ersetzen_);
}

void TSearchWindows::actBearbeitenSuchenExecute() {
    suchen_->actBearbeitenSuchenExecute([this] {
        if (MatchListClose) MatchListClose();
        ersetzen_->close();
    });
}

void TSearchWindows::actBearbeitenErsetzenExecute() {
    ersetzen_->actBearbeitenErsetzenExecute([this] {
        if (MatchListClose) MatchListClose();
        suchen_->close();
    });
}

void TSearchWindows::actBearbeitenWeitersuchenExecute() { suchen_->actBearbeitenWeitersuchenExecute(); }

void TSearchWindows::CloseAll() {
    suchen_->close();
    ersetzen_->close();
    if (MatchListClose)
        MatchListClose();
    else if (QDialog* list = main_.ToolWindow(QStringLiteral("frmFundstellen")))
        list->close();
}

void TSearchWindows::DocumentEntered() {
    if (MatchListDocumentEntered) MatchListDocumentEntered();
}

void TSearchWindows::DocumentLeft() {
    if (MatchListDocumentLeft) MatchListDocumentLeft();
}

void TSearchWindows::DocumentCountChanged(int32_t count) {
    suchen_->DokumentanzahlGeaendert(count);
    ersetzen_->DokumentanzahlGeaendert(count);
}

void TSearchWindows::RecentSearchChosen(const std::string& text) {
    suchen_->SuchtextSetzen(text);
    ersetzen_->SuchtextSetzen(text);
    if (MatchListRecentSearch) MatchListRecentSearch(text);
}

void TSearchWindows::PresetVerlassen() {
    suchen_->PresetVerlassen();
    ersetzen_->PresetVerlassen();
    if (MatchListPresetVerlassen) MatchListPresetVerlassen();
}

void TSearchWindows::PresetBetreten() {
    suchen_->PresetBetreten();
    ersetzen_->PresetBetreten();
    if (MatchListPresetBetreten) MatchListPresetBetreten();
}

}  // namespace vor::app
