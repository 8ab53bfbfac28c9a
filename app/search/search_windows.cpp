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
    suchen_->DocumentCountChanged(count);
    ersetzen_->DocumentCountChanged(count);
}

void TSearchWindows::RecentSearchChosen(const std::string& text) {
    suchen_->SetSearchText(text);
    ersetzen_->SetSearchText(text);
    if (MatchListRecentSearch) MatchListRecentSearch(text);
}

void TSearchWindows::LeavePreset() {
    suchen_->LeavePreset();
    ersetzen_->LeavePreset();
    if (MatchListLeavePreset) MatchListLeavePreset();
}

void TSearchWindows::EnterPreset() {
    suchen_->EnterPreset();
    ersetzen_->EnterPreset();
    if (MatchListEnterPreset) MatchListEnterPreset();
}

}  // namespace vor::app
