#pragma once
// The settings dialog: the current preset's general behaviour, text and tab
// handling, what is shown, font and colours, start folders and the
// insert-line command on six pages. Created once and reused: showing it
// fills the controls from the current preset, OK writes them back (the
// caller then applies the preset), Cancel leaves the preset alone. It opens
// on the page that was shown when it was last closed.

#include <QDialog>
#include <QFont>

#include <cstdint>
#include <memory>
#include <string>

#include "base/color.h"

class QLineEdit;

namespace Ui {
class TfrmEinstellungen;
}

namespace vor::app {

struct AppState;
class UiServices;

class TfrmEinstellungen : public QDialog {
    Q_OBJECT
public:
    // The pages, in the order of their tabs.
    enum TPage : int32_t { tsAllgemein = 0, tsText, tsAnsicht, tsPresets, tsOrdner, tsLinie };

    TfrmEinstellungen(AppState& state, UiServices& ui, QWidget* parent = nullptr);
    ~TfrmEinstellungen() override;

    // Shows the dialog (application-modal) on the given page, or on the page
    // last shown for a negative one. Returns at once; closing with OK emits
    // accepted() after the controls went into the current preset.
    void ShowPage(int32_t page = -1);

    // The preview's fills and the font dialog's working font, as they stand.
    TColor BackgroundColor() const { return colorHG_; }
    TColor SideBarColor() const { return colorSLeisteL_; }
    const QFont& DialogFont() const { return dialogFont_; }
    TColor DialogFontColor() const { return dialogFontColor_; }

    // The handlers of the dialog, as the buttons call them.
    void FormShow();
    void btnOkClick();
    void btnSchriftClick();
    void btnSLeisteLfarbeClick();
    void btnHintergrundfarbeClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowColors();
    void ChooseFolder(QLineEdit* edit);

    std::unique_ptr<Ui::TfrmEinstellungen> form_;
    AppState& state_;
    UiServices& ui_;
    TColor colorHG_ = 0;
    TColor colorSLeisteL_ = 0;
    QFont dialogFont_;
    TColor dialogFontColor_ = 0;
};

}  // namespace vor::app
