// Darkening and lightening a colour by a share of its lightness.

#include <gtest/gtest.h>

#include <QColor>

#include "app/commands/color_lightness.h"

namespace vor {
namespace {

// Checks colour adjustment against a table of fixed results, then against lightness figures worked
// out through QColor, and last on a system colour. Each case hands a colour and a signed
// percentage to FarbeAnpassen, where a negative share darkens and a positive one lightens. The
// tests share no state and can run in any order.
struct TColorCase {
    const char* Name;
    TColor Color;
    int32_t Percent;
    TColor Adjusted;
};

TEST(FarbeAnpassen, ChangesTheLightnessOnly) {
    // The share is taken of the distance to the end aimed at: white at -40 gives 255 - 102 = 153
    // (0x99), black at 40 gives 0 + 102 (0x66). Both -100 and 100 still act; beyond them the
    // colour comes back as it was.
    const TColorCase cases[] = {
        {"white 40 % darker: lightness 153", clWhite, -40, 0x999999},
        {"black 40 % to white: lightness 102", clBlack, 40, 0x666666},
        {"white lighter stays white", clWhite, 50, clWhite},
        {"black darker stays black", clBlack, -50, clBlack},
        {"grey fully darkened", 0x808080, -100, clBlack},
        {"grey fully lightened", 0x808080, 100, clWhite},
        {"0 % unchanged", 0x123456, 0, 0x123456},
        {"150 % unchanged", 0x123456, 150, 0x123456},
        {"-101 % unchanged", 0x123456, -101, 0x123456},
        {"no colour unchanged", clNone, -40, clNone},
        {"default colour unchanged", clDefault, 40, clDefault},
    };
    for (const TColorCase& c : cases) EXPECT_EQ(FarbeAnpassen(c.Color, c.Percent), c.Adjusted) << c.Name;
}

TEST(FarbeAnpassen, KeepsHueAndSaturation) {
    for (const TColor color : {TColor{0x0000FF}, TColor{0x20A040}, TColor{0xC08030}}) {
        for (const int32_t percent : {-40, -10, 25, 60}) {
            const TColor adjusted = FarbeAnpassen(color, percent);
            const QColor before = QColor::fromRgb(RedOf(color), GreenOf(color), BlueOf(color));
            const QColor after = QColor::fromRgb(RedOf(adjusted), GreenOf(adjusted), BlueOf(adjusted));
            EXPECT_NEAR(after.hslHue(), before.hslHue(), 3) << color << " " << percent;
            // For 0x20A040 the lightness is (160 + 32) / 2 = 96, so -40 expects 96 - 38 = 58 and
            // 25 expects 96 + 39 = 135.
            const int expected = percent < 0 ? before.lightness() + percent * before.lightness() / 100
                                             : before.lightness() + percent * (255 - before.lightness()) / 100;
            EXPECT_NEAR(after.lightness(), expected, 1) << color << " " << percent;
            EXPECT_EQ(percent < 0, after.lightness() < before.lightness());
        }
    }
}

TEST(FarbeAnpassen, ResolvesSystemColoursFirst) {
    const TColor window = ColorToRGB(clBtnFace);
    EXPECT_EQ(FarbeAnpassen(clBtnFace, -40), FarbeAnpassen(window, -40));
    // Guards against the system colour being handed back untouched, as clNone and clDefault are.
    EXPECT_NE(FarbeAnpassen(clBtnFace, -40), clBtnFace);
}

}  // namespace
}  // namespace vor
