#pragma once
// What the find and replace windows have alike: a non-modal tool window
// above the main window with a search box, a recent-search button and an
// all-documents choice. It takes its place and choices from the current
// preset as it is shown (FormShow) and writes them back as it is hidden,
// both guarded; a preset switch while it shows stores them into the preset
// they were made under and takes the new preset's. It knows whether the
// next search is the first since it was shown, its text changed or a start
// choice was clicked.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/presets.h"

class QCheckBox;
class QRadioButton;
class QShowEvent;
class QHideEvent;
class QToolButton;

namespace vor::app {

class MainWindow;
class TChosenTabStop;
class TSearchMemo;

class TSearchToolWindow : public QDialog {
public:
    // Lets the radio buttons' Tab stop go before the form's controls go.
    ~TSearchToolWindow() override;
    TSearchMemo* SearchBox() const { return searchBox_; }
    // The number of documents changed (the all-documents choice needs two).
    void DocumentCountChanged(int32_t count);
    // A recent-search entry was chosen: its text goes into the search box.
    void SetSearchText(const std::string& text);
    // The next search is the first one since the window was shown, its
    // text changed or a start choice was clicked.
    bool VonAnfang() const { return fromStart_; }

    // While the window shows: its place and choices go into the current
    // preset before another one becomes current (LeavePreset), and it
    // takes those of the new one after (EnterPreset), so that nothing
    // chosen under one preset lands in another.
    void LeavePreset();
    void EnterPreset();

protected:
    explicit TSearchToolWindow(MainWindow& main);

    // The controls both forms have, named as in the forms.
    struct SharedControls {
        TSearchMemo* memoSuchtext = nullptr;
        QToolButton* tbZuletztGesucht = nullptr;
        QCheckBox* cbGanzesWort = nullptr;
        QCheckBox* cbGrossKlein = nullptr;
        QRadioButton* rbVorwaertssuche = nullptr;
        QRadioButton* rbRueckwaertssuche = nullptr;
        QRadioButton* rbAbTextanfang = nullptr;
        QRadioButton* rbInAllenDateien = nullptr;
        QRadioButton* rbAlleAuflisten = nullptr;  // the find window's only
    };
    // Those of a form, which names them alike; the recent-search button
    // goes by another name in each.
    template <class Form>
    static SharedControls SharedControlsOf(Form& form, QToolButton* hasRecentSearch) {
        return {.memoSuchtext = form.memoSuchtext,
                .tbZuletztGesucht = hasRecentSearch,
                .cbGanzesWort = form.cbGanzesWort,
                .cbGrossKlein = form.cbGrossKlein,
                .rbVorwaertssuche = form.rbVorwaertssuche,
                .rbRueckwaertssuche = form.rbRueckwaertssuche,
                .rbAbTextanfang = form.rbAbTextanfang,
                .rbInAllenDateien = form.rbInAllenDateien};
    }
    // After the form is set up. "Ab Textanfang" and "In allen Dateien
    // suchen" make the next search a first one.
    void BindSharedControls(const SharedControls& controls);
    // Place, word and case choices and direction from a preset, and back.
    // Shown anew, the window takes every choice; on a preset switch a chosen
    // "In allen Dateien suchen", which no preset stores, stays chosen. A
    // stored direction the window does not offer keeps the form's choice.
    void LoadSharedSettings(const TSearchWindowSettings& stored, bool showing);
    void StoreSharedSettings(TSearchWindowSettings& stored) const;
    // The find or replace command (see RunSearchCommand).
    void ShowForCommand(const std::function<void()>& closeOthers);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    virtual void FormShow() = 0;
    // Place and choices from the current preset (`showing`: the window is
    // being shown anew), and back into it.
    virtual void LoadFromPreset(bool showing) = 0;
    virtual void StoreIntoPreset() = 0;

    MainWindow& main_;
    bool fromStart_ = true;

private:
    // The radio button of one direction the window offers.
    struct DirectionButton {
        TSearchDirection Richtung;
        QRadioButton* Button;
    };

    TSearchMemo* searchBox_ = nullptr;
    QRadioButton* allDocuments_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    std::vector<DirectionButton> directions_;
    std::unique_ptr<TChosenTabStop> chosenTabStop_;
};

}  // namespace vor::app
