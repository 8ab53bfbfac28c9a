/*
 * Lets the user pick a fixed-pitch font, its style, size and effects, and a colour, with a live
 * preview. The controls themselves hold the font and only the colour has a field of its own, so
 * Choice builds its result from them at any moment. SetChoice fills the controls, each change runs
 * UpdatePreview, and that draws whatever Choice returns.
 */
#include "app/services/font_color_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vor::app {

namespace {

// The style entries, in the order of the list.
enum TStyleEntry { seNormal, seBold, seItalic, seBoldItalic };

}  // namespace

TFontColorDialog::TFontColorDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FontDialogEinstellungen"));
    setWindowTitle(QStringLiteral("Schriftart"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    family_ = new QFontComboBox(this);
    family_->setFontFilters(QFontComboBox::MonospacedFonts);
    form->addRow(QStringLiteral("Schriftart:"), family_);
    style_ = new QComboBox(this);
    // The order has to match TStyleEntry, since SetChoice and Choice use the list index as the
    // entry.
    style_->addItems({QStringLiteral("Standard"), QStringLiteral("Fett"), QStringLiteral("Kursiv"),
                      QStringLiteral("Fett Kursiv")});
    form->addRow(QStringLiteral("Schriftschnitt:"), style_);
    size_ = new QSpinBox(this);
    size_->setRange(1, 400);
    form->addRow(QStringLiteral("Schriftgrad:"), size_);
    layout->addLayout(form);

    auto* effects = new QGroupBox(QStringLiteral("Effekte"), this);
    auto* effectsLayout = new QHBoxLayout(effects);
    underline_ = new QCheckBox(QStringLiteral("Unterstrichen"), effects);
    strikeOut_ = new QCheckBox(QStringLiteral("Durchgestrichen"), effects);
    colorButton_ = new QPushButton(QStringLiteral("Farbe..."), effects);
    effectsLayout->addWidget(underline_);
    effectsLayout->addWidget(strikeOut_);
    effectsLayout->addWidget(colorButton_);
    layout->addWidget(effects);

    preview_ = new QLabel(QStringLiteral("AaBbYyZz 0123"), this);
    preview_->setMinimumHeight(60);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(preview_);

    auto* buttons = new QDialogButtonBox(this);
    // The role, not the caption, decides whether the box emits accepted or rejected.
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(colorButton_, &QPushButton::clicked, this, [this] { ChooseColor(); });
    // Connected only after all controls exist: addItems and setRange above already change the
    // index and the value, and UpdatePreview would then meet a preview_ that is still null.
    connect(family_, &QFontComboBox::currentFontChanged, this, [this] { UpdatePreview(); });
    connect(style_, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
    connect(size_, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
    connect(underline_, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
    connect(strikeOut_, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
}

void TFontColorDialog::SetChoice(const TFontChoice& choice) {
    family_->setCurrentFont(choice.Font);
    const bool bold = choice.Font.bold();
    const bool italic = choice.Font.italic();
    // Both flags are tested together first; otherwise a bold italic font would end up as plain
    // bold.
    style_->setCurrentIndex(bold && italic ? seBoldItalic : bold ? seBold : italic ? seItalic : seNormal);
    // A font sized in pixels reports a point size of -1 and gets 10 here. The spin box clamps the
    // rest to its range, so 500 becomes 400.
    size_->setValue(choice.Font.pointSize() > 0 ? choice.Font.pointSize() : 10);
    underline_->setChecked(choice.Font.underline());
    strikeOut_->setChecked(choice.Font.strikeOut());
    color_ = choice.Color.isValid() ? choice.Color : QColor(Qt::black);
    // Needed even though the controls send signals: a control that already had its value sends
    // none, and neither does the colour.
    UpdatePreview();
}

// The font is built anew from the family name, so attributes without a control here, such as
// letter spacing, do not come back from the font given to SetChoice. Weights are reduced to normal
// or bold: a demi-bold font returns as bold.
TFontChoice TFontColorDialog::Choice() const {
    QFont font(family_->currentFont().family());
    font.setPointSize(size_->value());
    const int style = style_->currentIndex();
    font.setBold(style == seBold || style == seBoldItalic);
    font.setItalic(style == seItalic || style == seBoldItalic);
    font.setUnderline(underline_->isChecked());
    font.setStrikeOut(strikeOut_->isChecked());
    return TFontChoice{font, color_};
}

void TFontColorDialog::ChooseColor() {
    const QColor chosen = QColorDialog::getColor(color_, this, QStringLiteral("Farbe"));
    // A cancelled colour dialog returns an invalid colour, and the previous one is kept.
    if (chosen.isValid()) color_ = chosen;
    UpdatePreview();
}

void TFontColorDialog::UpdatePreview() {
    const TFontChoice choice = Choice();
    preview_->setFont(choice.Font);
    // Changes a copy of the label's own palette, so its other colour roles stay as they are; the
    // label draws its text in WindowText.
    QPalette palette = preview_->palette();
    palette.setColor(QPalette::WindowText, choice.Color);
    preview_->setPalette(palette);
    QPixmap swatch(16, 16);
    swatch.fill(choice.Color);
    colorButton_->setIcon(QIcon(swatch));
}

}  // namespace vor::app
