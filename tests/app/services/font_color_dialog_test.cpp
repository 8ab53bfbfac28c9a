// Our font dialog with a colour, driven through its controls without
// running it modally.

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "app/services/font_color_dialog.h"

namespace vor::app::testing {
namespace {

// Sets a font and colour on the dialog, reads them back, then works its controls and reads again;
// Choice is called without the dialog ever being run, so it has to answer from the state the
// controls have at that moment.
TEST(FontColorDialogTest, ShowsAndReturnsFontStyleSizeEffectsAndColour) {
    TFontColorDialog dialog;
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(13);
    font.setItalic(true);
    font.setStrikeOut(true);
    dialog.SetChoice({font, QColor(10, 20, 30)});
    TFontChoice choice = dialog.Choice();
    EXPECT_EQ(choice.Font.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(choice.Font.pointSize(), 13);
    EXPECT_TRUE(choice.Font.italic());
    EXPECT_FALSE(choice.Font.bold());
    EXPECT_TRUE(choice.Font.strikeOut());
    EXPECT_FALSE(choice.Font.underline());
    EXPECT_EQ(choice.Color, QColor(10, 20, 30));

    // Only fixed-pitch fonts are offered.
    auto* family = dialog.findChild<QFontComboBox*>();
    // QFontComboBox is itself a QComboBox, so the loop below needs this pointer to leave the
    // family list alone.
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->fontFilters(), QFontComboBox::MonospacedFonts);
    // Changing the controls changes the choice.
    for (QComboBox* box : dialog.findChildren<QComboBox*>())
        if (box != family) box->setCurrentIndex(1);  // "Fett"
    dialog.findChild<QSpinBox*>()->setValue(9);
    // Strike-out starts on and underline off, so flipping each box swaps the two, whatever order
    // the boxes are found in.
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) box->setChecked(!box->isChecked());
    choice = dialog.Choice();
    EXPECT_TRUE(choice.Font.bold());
    EXPECT_FALSE(choice.Font.italic());
    EXPECT_EQ(choice.Font.pointSize(), 9);
    EXPECT_TRUE(choice.Font.underline());
    EXPECT_FALSE(choice.Font.strikeOut());
}

}  // namespace
}  // namespace vor::app::testing
