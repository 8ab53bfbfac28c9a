#include "app/search/search_tool_window.h"

#include <QHideEvent>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>

#include "app/frame/action_table.h"
#include "app/frame/main_window.h"
#include "app/search/search_box.h"
#include "app/search/search_run.h"

namespace vor::app {

TSuchWerkzeugfenster::TSuchWerkzeugfenster(MainWindow& main) : QDialog(&main, Qt::Tool), main_(main) {}

void TSuchWerkzeugfenster::Einrichten(TSuchMemo* searchBox, QRadioButton* abTextanfang, QRadioButton* inAllenDateien,
                                      QToolButton* zuletztGesucht) {
    searchBox_ = searchBox;
    inAllenDateien_ = inAllenDateien;
    setModal(false);
    zuletztGesucht->setIcon(ActionImage("document-open-recent"));
    if (QMenu* recent = main_.Menu(QStringLiteral("popZuletztGesucht"))) {
        zuletztGesucht->setMenu(recent);
        zuletztGesucht->setPopupMode(QToolButton::InstantPopup);
    }
    searchBox_->KommaTausch = [this] { return main_.State().AktuellesPreset().KommaTausch; };
    connect(abTextanfang, &QRadioButton::clicked, this, [this] { vonAnfang_ = true; });
    connect(inAllenDateien, &QRadioButton::clicked, this, [this] { vonAnfang_ = true; });
    DokumentanzahlGeaendert(main_.DocumentCount());
}

void TSuchWerkzeugfenster::DokumentanzahlGeaendert(int32_t count) { inAllenDateien_->setEnabled(count > 1); }

void TSuchWerkzeugfenster::SuchtextSetzen(const std::string& text) { searchBox_->SetText(text); }

void TSuchWerkzeugfenster::BefehlAusfuehren(const std::function<void()>& closeOthers) {
    SuchbefehlAusfuehren(main_, *this, *searchBox_, closeOthers);
}

void TSuchWerkzeugfenster::PresetVerlassen() {
    if (isVisible()) PresetSpeichern();
}

void TSuchWerkzeugfenster::PresetBetreten() {
    if (isVisible()) PresetLaden(false);
}

bool TSuchWerkzeugfenster::AlleDateienBleiben(bool anzeigen) const {
    return !anzeigen && inAllenDateien_->isChecked();
}

void TSuchWerkzeugfenster::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) main_.RunGuarded([this] { FormShow(); });
}

void TSuchWerkzeugfenster::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) main_.RunGuarded([this] { PresetSpeichern(); });
    QDialog::hideEvent(event);
}

}  // namespace vor::app
