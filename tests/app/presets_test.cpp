// Defaults of the presets and of the Global values, and the off-screen rule.

#include "app/settings/presets.h"

#include <gtest/gtest.h>

namespace vor {
namespace {

// Presets 1 and 2 are compared with preset 0 in the next test instead of being listed field by
// field. A default shared by the presets is therefore updated here, while a colour of preset 0
// must change in the table below as well.
TEST(PresetDefaults, EveryFieldOfPresetZero) {
    const TPresetRecord p = DefaultPreset(0);
    EXPECT_EQ(p.FontName, "Courier New");
    EXPECT_EQ(p.FontSize, 11);
    EXPECT_EQ(p.FontColor, 0x000000u);
    EXPECT_EQ(p.ColorHG, 0xE1FCFFu);
    EXPECT_EQ(p.ColorSLeisteL, 0xC8F2F7u);
    EXPECT_FALSE(p.KommaTausch);
    // Files come back as they were read: no tab conversion on opening or
    // saving unless the user asks for it; pasted tabs still become spaces.
    EXPECT_FALSE(p.TabZuLeerOeffnen);
    EXPECT_TRUE(p.TabZuLeerEinfuegen);
    EXPECT_FALSE(p.TabZuLeerSpeichern);
    EXPECT_TRUE(p.CursorXPosBehalten);
    EXPECT_TRUE(p.ScrollUeberZeilenende);
    EXPECT_FALSE(p.ZuletztGeoeffnetLoeschen);
    EXPECT_FALSE(p.ZuletztGesuchtLoeschen);
    EXPECT_EQ(p.Tabweite, 2);
    EXPECT_EQ(p.Blockeinrueckung, 2);
    EXPECT_EQ(p.UmbruchPos, 80);
    EXPECT_TRUE(p.UmbruchAmFensterrand);
    EXPECT_EQ(p.Standardkodierung, "UTF8");
    EXPECT_TRUE(p.Schalterleiste);
    EXPECT_TRUE(p.Statusleiste);
    EXPECT_TRUE(p.SLeisteL);
    EXPECT_TRUE(p.SLeisteR);
    EXPECT_TRUE(p.SynchronMarkieren);
    EXPECT_EQ(p.StartOrdnerOeffnen, "");
    EXPECT_EQ(p.StartOrdnerSpeichern, "");
    EXPECT_EQ(p.StartOrdnerImportieren, "");
    EXPECT_EQ(p.Linienzeichen, "-");
    EXPECT_EQ(p.LinienzeichenZahl, 80);
    EXPECT_EQ(p.DatumsFormat, "dd.mm.yyyy");
    EXPECT_EQ(p.LetzterDrucker, "");
    EXPECT_EQ(p.RandLinks, 10.0);
    EXPECT_EQ(p.RandRechts, 10.0);
    EXPECT_EQ(p.RandOben, 10.0);
    EXPECT_EQ(p.RandUnten, 15.0);
    EXPECT_EQ(p.Suchen.PosX, 0);
    EXPECT_EQ(p.Suchen.PosY, 0);
    EXPECT_EQ(p.Suchen.Richtung, TSearchDirection::sdListAll);
    EXPECT_FALSE(p.Suchen.GanzesWort);
    EXPECT_FALSE(p.Suchen.GrossKlein);
    EXPECT_FALSE(p.Suchen.Schliessen);
    EXPECT_EQ(p.Ersetzen.PosX, 0);
    EXPECT_EQ(p.Ersetzen.PosY, 0);
    EXPECT_EQ(p.Ersetzen.Richtung, TSearchDirection::sdFromTextStart);
    EXPECT_FALSE(p.Ersetzen.GanzesWort);
    EXPECT_FALSE(p.Ersetzen.GrossKlein);
    EXPECT_EQ(p.Suchliste.PosX, 10);
    EXPECT_EQ(p.Suchliste.PosY, 10);
    EXPECT_EQ(p.Suchliste.Width, 600);
    EXPECT_EQ(p.Suchliste.Height, 200);
    EXPECT_EQ(p.Zeichentabelle.PosX, 20);
    EXPECT_EQ(p.Zeichentabelle.PosY, 20);
    EXPECT_EQ(p.Zeichentabelle.Width, 565);
    EXPECT_EQ(p.Zeichentabelle.Height, 505);
    EXPECT_EQ(p.Zeichentabelle.FontSize, 10);
    EXPECT_EQ(p.Zeichentabelle.ActivePage, 0);
}

// Each preset is checked twice: its three colours against the table, then the whole record against
// preset 0 with those colours set to 0 on both sides. A preset that differs in another compared
// field fails the second check.
TEST(PresetDefaults, PresetsDifferOnlyInTheirColours) {
    struct Case {
        int32_t n;
        TColor font, background, sideBar;
    };
    const Case cases[] = {
        {0, 0x000000, 0xE1FCFF, 0xC8F2F7},
        {1, 0xFFFFFF, 0x423E38, 0x5B5648},
        {2, 0x000000, 0xFFFFFF, 0x8000000F},
    };
    const TPresetList all = DefaultPresets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        TPresetRecord p = DefaultPreset(c.n);
        // Entry n of the list must equal DefaultPreset(n). This has to run before the colours are
        // cleared below.
        EXPECT_EQ(p, all[static_cast<size_t>(c.n)]);
        EXPECT_EQ(p.FontColor, c.font);
        EXPECT_EQ(p.ColorHG, c.background);
        EXPECT_EQ(p.ColorSLeisteL, c.sideBar);
        p.FontColor = p.ColorHG = p.ColorSLeisteL = 0;
        TPresetRecord zero = DefaultPreset(0);
        zero.FontColor = zero.ColorHG = zero.ColorSLeisteL = 0;
        EXPECT_EQ(p, zero);
    }
}

// The window leaves 150 free on each side of the screen size passed in: 1920 - 2 * 150 = 1620 wide
// and 1080 - 2 * 150 = 780 high.
TEST(PresetDefaults, GlobalDefaultsFollowTheScreen) {
    const TGlobalSettings g = DefaultGlobalSettings({1920, 1080});
    EXPECT_EQ(g.Left, 150);
    EXPECT_EQ(g.Top, 150);
    EXPECT_EQ(g.Width, 1620);
    EXPECT_EQ(g.Height, 780);
    EXPECT_EQ(g.WindowState, 0);
    EXPECT_EQ(g.Preset, 0);
    // Both recent lists share one length, and an unused slot is an empty string.
    for (int i = 0; i < kRecentCount; ++i) {
        EXPECT_EQ(g.ZuletztGeoeffnet[static_cast<size_t>(i)], "");
        EXPECT_EQ(g.ZuletztGesucht[static_cast<size_t>(i)], "");
    }
}

// The paths are spelt out in full, so a change to their scheme fails here. The number follows
// "Preset" directly, and the section comes last.
TEST(PresetDefaults, KeyPaths) {
    EXPECT_STREQ(kGlobalPath, "Software/QMV/Vorlindo/Global");
    EXPECT_EQ(PresetPath(1, "Optionen"), "Software/QMV/Vorlindo/Preset1/Optionen");
    EXPECT_EQ(PresetPath(2, "Zeichentabelle"), "Software/QMV/Vorlindo/Preset2/Zeichentabelle");
}

// A coordinate counts as off screen from the screen's size upwards, so 1919 and 1079 are the last
// that stay. One such coordinate is enough to set both to 50.
TEST(OffScreenRule, PositionsComeBackOntoThePrimaryScreen) {
    struct Case {
        int32_t x, y, wantX, wantY;
    };
    const Case cases[] = {
        {3000, 10, 50, 50},     // right of the screen: both move
        {10, 1080, 50, 50},     // at the bottom edge: both move
        {1920, 0, 50, 50},      // exactly the width counts as off screen
        {1919, 1079, 1919, 1079},
        {-200, -10, -200, -10}, // negative positions stay
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // KeepPositionOnScreen changes its arguments in place, so it gets copies, and the row
        // keeps the input for the failure messages.
        int32_t x = c.x;
        int32_t y = c.y;
        KeepPositionOnScreen(x, y, {1920, 1080});
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
}

// Each window is pushed out along one axis and keeps its default on the other, so 50 in both shows
// that the pair moves together: Suchliste goes from 3000, 10 to 50, 50. The width of 4000 and the
// height of 3000 exceed the screen and must still come back unchanged.
TEST(OffScreenRule, CoversTheFourToolWindowsButNotTheirSizes) {
    TPresetRecord p = DefaultPreset(0);
    p.Suchen.PosX = 5000;
    p.Ersetzen.PosY = 2000;
    p.Suchliste.PosX = 3000;
    p.Suchliste.Width = 4000;
    p.Zeichentabelle.PosX = 1920;
    p.Zeichentabelle.Height = 3000;
    KeepWindowsOnScreen(p, {1920, 1080});
    EXPECT_EQ(p.Suchen.PosX, 50);
    EXPECT_EQ(p.Suchen.PosY, 50);
    EXPECT_EQ(p.Ersetzen.PosX, 50);
    EXPECT_EQ(p.Ersetzen.PosY, 50);
    EXPECT_EQ(p.Suchliste.PosX, 50);
    EXPECT_EQ(p.Suchliste.PosY, 50);
    EXPECT_EQ(p.Suchliste.Width, 4000);
    EXPECT_EQ(p.Zeichentabelle.PosX, 50);
    EXPECT_EQ(p.Zeichentabelle.PosY, 50);
    EXPECT_EQ(p.Zeichentabelle.Height, 3000);
}

}  // namespace
}  // namespace vor
