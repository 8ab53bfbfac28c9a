/*
 * Checks how system colours are read from the application palette and how colours convert to and
 * from QColor. InstallPaletteColorResolver puts in a resolver that ColorToRGB then uses; without
 * it, or for an index no palette role covers, a fixed table answers. Palette and resolver are
 * global to the process, so the fixture resets both after each of its tests, while the plain
 * conversion test changes neither.
 */
#include "platform/palette_colors.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace vor {
namespace {

// Restores the application palette and the colour resolver after each test.
class PaletteColors : public ::testing::Test {
protected:
    void SetUp() override { saved_ = QApplication::palette(); }
    void TearDown() override {
        QApplication::setPalette(saved_);
        SetSystemColorResolver({});
    }
    QPalette saved_;
};

TEST_F(PaletteColors, SystemColoursFollowThePaletteRoles) {
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Active, QPalette::Base, QColor(0x10, 0x20, 0x30));
    p.setColor(QPalette::Active, QPalette::Text, QColor(0x40, 0x50, 0x60));
    p.setColor(QPalette::Active, QPalette::Highlight, QColor(0x70, 0x80, 0x90));
    p.setColor(QPalette::Active, QPalette::HighlightedText, QColor(0xA0, 0xB0, 0xC0));
    // Grey text is the Text role of the Disabled group, so it must differ from clWindowText, which
    // reads the same role from the Active group.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x01, 0x02, 0x03));
    p.setColor(QPalette::Active, QPalette::Button, QColor(0x04, 0x05, 0x06));
    QApplication::setPalette(p);
    InstallPaletteColorResolver();

    const struct {
        TColor system;
        TColor rgb;
    } cases[] = {
        {clWindow, RGBColor(0x10, 0x20, 0x30)},        {clWindowText, RGBColor(0x40, 0x50, 0x60)},
        {clHighlight, RGBColor(0x70, 0x80, 0x90)},     {clHighlightText, RGBColor(0xA0, 0xB0, 0xC0)},
        {clGrayText, RGBColor(0x01, 0x02, 0x03)},      {clBtnFace, RGBColor(0x04, 0x05, 0x06)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToRGB(c.system), c.rgb) << std::hex << c.system;
        // Going through QColor resolves the system colour, so the trip back gives its RGB value
        // and not the system index.
        EXPECT_EQ(FromQColor(ToQColor(c.system)), c.rgb) << std::hex << c.system;
    }
}

TEST_F(PaletteColors, APaletteChangeIsSeenWithoutReinstalling) {
    // Installed before either palette is set: a resolver that copied the palette at this point
    // would fail below.
    InstallPaletteColorResolver();
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    QApplication::setPalette(p);
    EXPECT_EQ(ColorToRGB(clWindow), RGBColor(1, 2, 3));
    p.setColor(QPalette::Active, QPalette::Base, QColor(4, 5, 6));
    QApplication::setPalette(p);
    EXPECT_EQ(ColorToRGB(clWindow), RGBColor(4, 5, 6));
}

TEST_F(PaletteColors, IndexesWithoutARoleUseTheFixedTable) {
    InstallPaletteColorResolver();
    for (TColor c : {clSystemColor | 25u, clSystemColor | 31u, clSystemColor | 0xFFFFu}) {
        // The mask leaves the 24 colour bits, all that ColorToRGB is expected to return here.
        EXPECT_EQ(ColorToRGB(c), DefaultSystemColorToRGB(c) & 0xFFFFFFu) << std::hex << c;
    }
}

TEST_F(PaletteColors, RemovingTheResolverRestoresTheFixedTable) {
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    QApplication::setPalette(p);
    InstallPaletteColorResolver();
    SetSystemColorResolver({});
    EXPECT_EQ(ColorToRGB(clWindow), DefaultSystemColorToRGB(clWindow));
}

TEST(QtColors, ConversionOfPlainAndSpecialValues) {
    EXPECT_EQ(ToQColor(RGBColor(0x12, 0x34, 0x56)), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(FromQColor(QColor(0x12, 0x34, 0x56)), RGBColor(0x12, 0x34, 0x56));
    EXPECT_EQ(ToQColor(clNone).alpha(), 0);
    EXPECT_FALSE(ToQColor(clDefault).isValid());
    // Read back, an invalid colour is clNone, although clDefault is what converts to one.
    EXPECT_EQ(FromQColor(QColor()), clNone);
}

}  // namespace
}  // namespace vor
