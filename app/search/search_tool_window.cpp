/*
 * Ties a modeless search window to the current preset and to the main window's documents. The
 * derived form hands over its controls once through BindSharedControls; loading, storing and the
 * document count work on the pointers kept then, so binding has to come before them and before the
 * first show. Showing runs FormShow and hiding runs StoreIntoPreset, and a preset switch calls the
 * same load and store hooks while the window is visible.
 */
#include "app/search/search_tool_window.h"

#include <QCheckBox>
#include <QHideEvent>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>

#include "app/frame/action_table.h"
#include "app/frame/main_window.h"
#include "app/frame/window_placement.h"
#include "app/search/chosen_tab_stop.h"
#include "app/search/drop_down_key.h"
#include "app/search/search_box.h"
#include "app/search/search_run.h"

namespace vor::app {

TSearchToolWindow::TSearchToolWindow(MainWindow& main) : QDialog(&main, Qt::Tool), main_(main) {}

// Defined here because the unique_ptr member needs the complete TChosenTabStop, which the header
// only declares.
TSearchToolWindow::~TSearchToolWindow() = default;

void TSearchToolWindow::BindSharedControls(const SharedControls& controls) {
    searchBox_ = controls.memoSuchtext;
    allDocuments_ = controls.rbInAllenDateien;
    wholeWord_ = controls.cbGanzesWort;
    matchCase_ = controls.cbGrossKlein;
    directions_ = {{TSearchDirection::sdForward, controls.rbVorwaertssuche},
                   {TSearchDirection::sdBackward, controls.rbRueckwaertssuche},
                   {TSearchDirection::sdFromTextStart, controls.rbAbTextanfang}};
    // SharedControlsOf leaves this pointer null, so a form that has the button sets it before
    // binding. Without it directions_ holds three entries, and a stored sdListAll checks none of
    // them.
    if (controls.rbAlleAuflisten) directions_.push_back({TSearchDirection::sdListAll, controls.rbAlleAuflisten});
    setModal(false);
    controls.tbZuletztGesucht->setIcon(ActionImage("document-open-recent"));
    if (QMenu* recent = main_.Menu(QStringLiteral("popZuletztGesucht"))) {
        controls.tbZuletztGesucht->setMenu(recent);
        controls.tbZuletztGesucht->setPopupMode(QToolButton::InstantPopup);
    }
    // The button takes no focus: the search box opens its list by key.
    OpenMenuByKey(*searchBox_, Qt::WidgetShortcut, DropDownKey(), *controls.tbZuletztGesucht,
                  [this](const std::function<void()>& body) { return main_.RunGuarded(body); });
    // Looked up at each call, so a preset switch takes effect without binding again.
    searchBox_->KommaTausch = [this] { return main_.State().CurrentPreset().KommaTausch; };
    // setChecked does not emit clicked, so restoring a stored direction leaves fromStart_ alone,
    // while a click on the button already chosen still starts over.
    connect(controls.rbAbTextanfang, &QRadioButton::clicked, this, [this] { fromStart_ = true; });
    connect(controls.rbInAllenDateien, &QRadioButton::clicked, this, [this] { fromStart_ = true; });
    // The directions and "In allen Dateien suchen" are one choice: Tab stops at the chosen one.
    std::vector<QRadioButton*> choices{allDocuments_};
    for (const DirectionButton& direction : directions_) choices.push_back(direction.Button);
    chosenTabStop_ = std::make_unique<TChosenTabStop>(
        choices, [this](const std::function<void()>& body) { return main_.RunGuarded(body); });
    DocumentCountChanged(main_.DocumentCount());
}

void TSearchToolWindow::DocumentCountChanged(int32_t count) { allDocuments_->setEnabled(count > 1); }

void TSearchToolWindow::SetSearchText(const std::string& text) { searchBox_->SetText(text); }

void TSearchToolWindow::ShowForCommand(const std::function<void()>& closeOthers) {
    RunSearchCommand(main_, *this, *searchBox_, closeOthers);
}

// A hidden window is skipped, as hideEvent has stored its choices already.
void TSearchToolWindow::LeavePreset() {
    if (isVisible()) StoreIntoPreset();
}

void TSearchToolWindow::EnterPreset() {
    if (isVisible()) LoadFromPreset(false);
}

void TSearchToolWindow::LoadSharedSettings(const TSearchWindowSettings& stored, bool showing) {
    PlaceWindow(*this, StoredPlace(stored));
    wholeWord_->setChecked(stored.GanzesWort);
    matchCase_->setChecked(stored.GrossKlein);
    // The radio buttons are one choice, so checking a stored direction below would take the check
    // away from this one.
    if (!showing && allDocuments_->isChecked()) return;
    for (const DirectionButton& direction : directions_)
        if (direction.Richtung == stored.Richtung) direction.Button->setChecked(true);
}

void TSearchToolWindow::StoreSharedSettings(TSearchWindowSettings& stored) const {
    stored.PosX = pos().x();
    stored.PosY = pos().y();
    stored.GanzesWort = wholeWord_->isChecked();
    stored.GrossKlein = matchCase_->isChecked();
    // With "In allen Dateien suchen" chosen no direction is checked, and stored.Richtung keeps its
    // earlier value.
    for (const DirectionButton& direction : directions_)
        if (direction.Button->isChecked()) stored.Richtung = direction.Richtung;
}

void TSearchToolWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window; loading then would overwrite choices made since the window was opened.
    if (!event->spontaneous()) main_.RunGuarded([this] { FormShow(); });
}

void TSearchToolWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) main_.RunGuarded([this] { StoreIntoPreset(); });
    QDialog::hideEvent(event);
}

}  // namespace vor::app
