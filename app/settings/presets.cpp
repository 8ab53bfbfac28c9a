#include "app/settings/presets.h"

#include <algorithm>

#include "app/settings/settings_file.h"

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

std::optional<TSuchRichtung> StoredDirection(int32_t stored) {
    if (stored < static_cast<int32_t>(TSuchRichtung::srVorwaerts) ||
        stored > static_cast<int32_t>(TSuchRichtung::srAlleAuflisten))
        return std::nullopt;
    return static_cast<TSuchRichtung>(stored);
}

int32_t TabweiteBegrenzt(int32_t tabweite) { return std::clamp(tabweite, kKleinsteTabweite, kGroessteTabweite); }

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

void HauptfensterAufBildschirm(TGlobalEinstellungen& global, TBildschirmGroesse screen) {
    PositionAufBildschirm(global.Left, global.Top, screen);
    if (int64_t{global.Left} + std::max(global.Width, 0) <= 0 || int64_t{global.Top} + std::max(global.Height, 0) <= 0) {
        global.Left = 50;
        global.Top = 50;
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

namespace {

constexpr int32_t kMaximiert = 2;

template <class Global, class Visit>
void ForEachGlobalValue(Global& g, Visit&& visit) {
    visit("WindowState", g.WindowState);
    visit("Left", g.Left);
    visit("Top", g.Top);
    visit("Width", g.Width);
    visit("Height", g.Height);
    for (size_t i = 0; i < g.ZuletztGeoeffnet.size(); ++i) {
        visit("ZuletztGeoeffnet" + std::to_string(i), g.ZuletztGeoeffnet[i]);
    }
    for (size_t i = 0; i < g.ZuletztGesucht.size(); ++i) {
        visit("ZuletztGesucht" + std::to_string(i), g.ZuletztGesucht[i]);
    }
    visit("Preset", g.Preset);
}

}  // namespace

TEinstellungen EinstellungenLesen(TBildschirmGroesse screen) {
    return EinstellungenLesen(screen, EinstellungsDateiName());
}

TEinstellungen EinstellungenLesen(TBildschirmGroesse screen, const std::string& fileName) {
    TEinstellungen e{GlobalVorgabe(screen), PresetsVorgabe()};
    const TEinstellungsLeser reader(fileName);
    ForEachGlobalValue(e.Global, [&](const std::string& name, auto& field) {
        reader.Read(kGlobalPfad, name, field);
    });
    if (e.Global.Preset < 0 || e.Global.Preset >= kPresetAnzahl) e.Global.Preset = 0;
    HauptfensterAufBildschirm(e.Global, screen);
    for (int32_t n = 0; n < kPresetAnzahl; ++n) {
        TPresetRecord& preset = e.Presets[static_cast<size_t>(n)];
        ForEachPresetField(preset, [&](const char* subkey, const char* name, auto& field) {
            reader.Read(PresetPfad(n, subkey), name, field);
        });
        FensterAufBildschirm(preset, screen);
    }
    return e;
}

void EinstellungenSchreiben(const TEinstellungen& settings) {
    EinstellungenSchreiben(settings, EinstellungsDateiName());
}

void EinstellungenSchreiben(const TEinstellungen& settings, const std::string& fileName) {
    TEinstellungsSchreiber writer(fileName, false);
    TGlobalEinstellungen global = settings.Global;
    // A minimised window comes back in its normal state.
    if (global.WindowState != kMaximiert) global.WindowState = 0;
    ForEachGlobalValue(global, [&](const std::string& name, const auto& field) {
        writer.Write(kGlobalPfad, name, field);
    });
    for (int32_t n = 0; n < kPresetAnzahl; ++n) {
        ForEachPresetField(settings.Presets[static_cast<size_t>(n)],
                           [&](const char* subkey, const char* name, const auto& field) {
                               writer.Write(PresetPfad(n, subkey), name, field);
                           });
    }
    writer.Commit();
}

}  // namespace vor
