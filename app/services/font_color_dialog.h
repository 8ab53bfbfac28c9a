#pragma once
// The font dialog with a colour: Qt's own font dialog has no colour, and the
// settings ask for the font's colour beside its name and size. Offers only
// fixed-pitch fonts and shows the effects section (colour, underline,
// strike-out) with a preview.

#include <QDialog>

#include "app/services/app_ui_services.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace vor::app {

class TFontColorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFontColorDialog(QWidget* parent = nullptr);

    void SetChoice(const TFontChoice& choice);
    TFontChoice Choice() const;

private:
    void UpdatePreview();
    void ChooseColor();

    QFontComboBox* family_ = nullptr;
    QComboBox* style_ = nullptr;
    QSpinBox* size_ = nullptr;
    QCheckBox* underline_ = nullptr;
    QCheckBox* strikeOut_ = nullptr;
    QPushButton* colorButton_ = nullptr;
    QLabel* preview_ = nullptr;
    QColor color_ = Qt::black;
};

}  // namespace vor::app
