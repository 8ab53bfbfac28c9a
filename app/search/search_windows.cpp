#include "app/search/search_windows.h"

#include <QAction>

#include "app/frame/main_window.h"
#include "app/search/find_window.h"
#include "app/search/replace_window.h"

namespace vor::app {

TSearchWindows::TSearchWindows(MainWindow& main)
    : main_(main), suchen_(new TfrmSuchen(main)), ersetzen_(new TfrmErsetzen(main)) {
    main_.SetToolWindow(suchen_);
    main_.SetToolWindow(ersetzen_);

    auto connectAction = [this](const char* name, std::function<void()> handler) {
        QAction* action = main_.Action(QString::fromLatin1(name));
        if (action == nullptr) return;
        action->setEnabled(true);
        action->setProperty("built", true);
        QObject::connect(action, &QAction::triggered, &context_,
                         [this, handler = std::move(handler)] { main_.RunGuarded(handler); });
    };
    connectAction("actBearbeitenSuchen", [this] {
        suchen_->actBearbeitenSuchenExecute([this] {
            if (MatchListClose) MatchListClose();
            ersetzen_->close();
        });
    });
    connectAction("actBearbeitenErsetzen", [this] {
        ersetzen_->actBearbeitenErsetzenExecute([this] {
            if (MatchListClose) MatchListClose();
            suchen_->close();
        });
    });
    connectAction("actBearbeitenWeitersuchen", [this] { suchen_->actBearbeitenWeitersuchenExecute(); });
}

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
