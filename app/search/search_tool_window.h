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
#include <string>

class QRadioButton;
class QShowEvent;
class QHideEvent;
class QToolButton;

namespace vor::app {

class MainWindow;
class TSuchMemo;

class TSuchWerkzeugfenster : public QDialog {
public:
    TSuchMemo* SearchBox() const { return searchBox_; }
    // The number of documents changed (the all-documents choice needs two).
    void DokumentanzahlGeaendert(int32_t count);
    // A recent-search entry was chosen: its text goes into the search box.
    void SuchtextSetzen(const std::string& text);
    // The next search is the first one since the window was shown, its
    // text changed or a start choice was clicked.
    bool VonAnfang() const { return vonAnfang_; }

    // While the window shows: its place and choices go into the current
    // preset before another one becomes current (PresetVerlassen), and it
    // takes those of the new one after (PresetBetreten), so that nothing
    // chosen under one preset lands in another.
    void PresetVerlassen();
    void PresetBetreten();

protected:
    explicit TSuchWerkzeugfenster(MainWindow& main);

    // After the form is set up: its search box, the start choices that make
    // the next search a first one, and the recent-search button.
    void Einrichten(TSuchMemo* searchBox, QRadioButton* abTextanfang, QRadioButton* inAllenDateien,
                    QToolButton* zuletztGesucht);
    // The find or replace command (see SuchbefehlAusfuehren).
    void BefehlAusfuehren(const std::function<void()>& closeOthers);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    virtual void FormShow() = 0;
    // Place and choices from the current preset, and back into it. Shown
    // anew, the window takes every choice; on a preset switch a chosen
    // "In allen Dateien suchen", which no preset stores, stays chosen.
    virtual void PresetLaden(bool anzeigen) = 0;
    virtual void PresetSpeichern() = 0;
    // Whether the all-documents choice stays as it is while a preset's
    // direction is taken.
    bool AlleDateienBleiben(bool anzeigen) const;

    MainWindow& main_;
    bool vonAnfang_ = true;

private:
    TSuchMemo* searchBox_ = nullptr;
    QRadioButton* inAllenDateien_ = nullptr;
};

}  // namespace vor::app
