#include "app/settings/presets.h"

namespace vor {

TPresetRecord PresetVorgabe(int32_t n) {
    TPresetRecord preset;
    switch (n) {
    case 1:  // dark: white text on dark grey
        preset.FontColor = 0xFFFFFF;
        preset.ColorHG = 0x423E38;
        preset.ColorSLeisteL = 0x5B5648;
        break;
    case 2:  // black on white, side bar in the button-face colour
        preset.FontColor = 0x000000;
        preset.ColorHG = 0xFFFFFF;
        preset.ColorSLeisteL = 0x8000000F;
        break;
    default:  // the member initialisers: black on light yellow
        break;
    }
    return preset;
}

TPresetListe PresetsVorgabe() {
    TPresetListe presets;
    for (int32_t n = 0; n < kPresetAnzahl; ++n) {
        presets[static_cast<size_t>(n)] = PresetVorgabe(n);
    }
    return presets;
}

TGlobalEinstellungen GlobalVorgabe(TBildschirmGroesse screen) {
    TGlobalEinstellungen global;
    global.Width = screen.Breite - 300;
    global.Height = screen.Hoehe - 300;
    return global;
}

void PositionAufBildschirm(int32_t& x, int32_t& y, TBildschirmGroesse screen) {
    if (x >= screen.Breite || y >= screen.Hoehe) {
        x = 50;
        y = 50;
    }
}

void FensterAufBildschirm(TPresetRecord& preset, TBildschirmGroesse screen) {
    PositionAufBildschirm(preset.Suchen.PosX, preset.Suchen.PosY, screen);
    PositionAufBildschirm(preset.Ersetzen.PosX, preset.Ersetzen.PosY, screen);
    PositionAufBildschirm(preset.Suchliste.PosX, preset.Suchliste.PosY, screen);
    PositionAufBildschirm(preset.Zeichentabelle.PosX, preset.Zeichentabelle.PosY, screen);
}

std::string PresetPfad(int32_t n, const char* subkey) {
    return "Software/QMV/Vorlindo/Preset" + std::to_string(n) + "/" + subkey;
}

}  // namespace vor
