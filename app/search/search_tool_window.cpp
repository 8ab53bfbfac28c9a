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
#include "app/search/search_box.h"
#include "app/search/search_run.h"

namespace vor::app {

TSuchWerkzeugfenster::TSuchWerkzeugfenster(MainWindow& main) : QDialog(&main, Qt::Tool), main_(main) {}

void TSuchWerkzeugfenster::BindSharedControls(const SharedControls& controls) {
    searchBox_ = controls.memoSuchtext;
    inAllenDateien_ = controls.rbInAllenDateien;
    ganzesWort_ = controls.cbGanzesWort;
    grossKlein_ = controls.cbGrossKlein;
    directions_ = {{TSuchRichtung::srVorwaerts, controls.rbVorwaertssuche},
                   {TSuchRichtung::srRueckwaerts, controls.rbRueckwaertssuche},
                   {TSuchRichtung::srAbTextanfang, controls.rbAbTextanfang}};
    if (controls.rbAlleAuflisten) directions_.push_back({TSuchRichtung::srAlleAuflisten, controls.rbAlleAuflisten});
    setModal(false);
    controls.tbZuletztGesucht->setIcon(ActionImage("document-open-recent"));
    if (QMenu* recent = main_.Menu(QStringLiteral("popZuletztGesucht"))) {
        controls.tbZuletztGesucht->setMenu(recent);
        controls.tbZuletztGesucht->setPopupMode(QToolButton::InstantPopup);
    }
    searchBox_->KommaTausch = [this] { return main_.State().CurrentPreset().KommaTausch; };
    connect(controls.rbAbTextanfang, &QRadioButton::clicked, this, [this] { vonAnfang_ = true; });
    connect(controls.rbInAllenDateien, &QRadioButton::clicked, this, [this] { vonAnfang_ = true; });
    DocumentCountChanged(main_.DocumentCount());
}

void TSuchWerkzeugfenster::DocumentCountChanged(int32_t count) { inAllenDateien_->setEnabled(count > 1); }

void TSuchWerkzeugfenster::SetSearchText(const std::string& text) { searchBox_->SetText(text); }

void TSuchWerkzeugfenster::ShowForCommand(const std::function<void()>& closeOthers) {
    RunSearchCommand(main_, *this, *searchBox_, closeOthers);
}

void TSuchWerkzeugfenster::LeavePreset() {
    if (isVisible()) StoreIntoPreset();
}

void TSuchWerkzeugfenster::EnterPreset() {
    if (isVisible()) LoadFromPreset(false);
}

void TSuchWerkzeugfenster::LoadSharedSettings(const TSearchWindowSettings& stored, bool anzeigen) {
    PlaceWindow(*this, StoredPlace(stored));
    ganzesWort_->setChecked(stored.GanzesWort);
    grossKlein_->setChecked(stored.GrossKlein);
    if (!anzeigen && inAllenDateien_->isChecked()) return;
    for (const DirectionButton& direction : directions_)
        if (direction.Richtung == stored.Richtung) direction.Button->setChecked(true);
}

void TSuchWerkzeugfenster::StoreSharedSettings(TSearchWindowSettings& stored) const {
    stored.PosX = pos().x();
    stored.PosY = pos().y();
    stored.GanzesWort = ganzesWort_->isChecked();
    stored.GrossKlein = grossKlein_->isChecked();
    for (const DirectionButton& direction : directions_)
        if (direction.Button->isChecked()) stored.Richtung = direction.Richtung;
}

void TSuchWerkzeugfenster::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) main_.RunGuarded([this] { FormShow(); });
}

void TSuchWerkzeugfenster::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) main_.RunGuarded([this] { StoreIntoPreset(); });
    QDialog::hideEvent(event);
}

}  // namespace vor::app
