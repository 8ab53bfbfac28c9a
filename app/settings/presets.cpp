/*
 * Supplies the default settings, repairs stored positions and moves all settings between memory
 * and the settings file. Reading starts from a complete set of defaults, lays the stored values
 * over it and then corrects the preset index and the window positions, so the result is usable
 * even without a file. Reading and writing walk the same field lists, ForEachGlobalValue and
 * ForEachPresetField, which keeps names and order alike in both directions.
 */
#include "app/settings/presets.h"

#include <algorithm>

#include "app/settings/settings_file.h"

namespace vor {

TPresetRecord DefaultPreset(int32_t n) {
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

std::optional<TSearchDirection> StoredDirection(int32_t stored) {
    // The range is tested before the cast, so 0 or 5 gives no direction instead of an enum value
    // without a name.
    if (stored < static_cast<int32_t>(TSearchDirection::sdForward) ||
        stored > static_cast<int32_t>(TSearchDirection::sdListAll))
        return std::nullopt;
    return static_cast<TSearchDirection>(stored);
}

int32_t ClampTabWidth(int32_t tabWidth) { return std::clamp(tabWidth, kMinTabWidth, kMaxTabWidth); }

TPresetList DefaultPresets() {
    TPresetList presets;
    for (int32_t n = 0; n < kPresetCount; ++n) {
        presets[static_cast<size_t>(n)] = DefaultPreset(n);
    }
    return presets;
}

TGlobalSettings DefaultGlobalSettings(TScreenSize screen) {
    TGlobalSettings global;
    // A 1920 by 1080 screen gives 1620 by 780. A screen under 300 pixels gives a negative size,
    // which KeepMainWindowOnScreen counts as 0.
    global.Width = screen.Width - 300;
    global.Height = screen.Height - 300;
    return global;
}

void KeepPositionOnScreen(int32_t& x, int32_t& y, TScreenSize screen) {
    // One coordinate out of range moves both: on a 1920 by 1080 screen, (2000, 100) becomes (50,
    // 50).
    if (x >= screen.Width || y >= screen.Height) {
        x = 50;
        y = 50;
    }
}

void KeepMainWindowOnScreen(TGlobalSettings& global, TScreenSize screen) {
    KeepPositionOnScreen(global.Left, global.Top, screen);
    // The sums are taken in 64 bits because stored numbers can be large enough to overflow 32.
    // With Left at -800, a width of 800 puts the right edge at 0 and the window is moved; a width
    // of 801 leaves it.
    if (int64_t{global.Left} + std::max(global.Width, 0) <= 0 || int64_t{global.Top} + std::max(global.Height, 0) <= 0) {
        global.Left = 50;
        global.Top = 50;
    }
}

void KeepWindowsOnScreen(TPresetRecord& preset, TScreenSize screen) {
    KeepPositionOnScreen(preset.Suchen.PosX, preset.Suchen.PosY, screen);
    KeepPositionOnScreen(preset.Ersetzen.PosX, preset.Ersetzen.PosY, screen);
    KeepPositionOnScreen(preset.Suchliste.PosX, preset.Suchliste.PosY, screen);
    KeepPositionOnScreen(preset.Zeichentabelle.PosX, preset.Zeichentabelle.PosY, screen);
}

std::string PresetPath(int32_t n, const char* subkey) {
    // The number is the zero-based index: 1 and "Optionen" give
    // "Software/QMV/Vorlindo/Preset1/Optionen".
    return "Software/QMV/Vorlindo/Preset" + std::to_string(n) + "/" + subkey;
}

namespace {

constexpr int32_t kMaximizedState = 2;

// Global is deduced as const or not, so one list serves both reading into the fields and writing
// from them. A value missing here would be neither read nor written.
template <class Global, class Visit>
void ForEachGlobalValue(Global& g, Visit&& visit) {
    visit("WindowState", g.WindowState);
    visit("Left", g.Left);
    visit("Top", g.Top);
    visit("Width", g.Width);
    visit("Height", g.Height);
    for (size_t i = 0; i < g.ZuletztGeoeffnet.size(); ++i) {
        // The slot number is part of the name, from ZuletztGeoeffnet0 to ZuletztGeoeffnet9, so the
        // order of the list survives in the file.
        visit("ZuletztGeoeffnet" + std::to_string(i), g.ZuletztGeoeffnet[i]);
    }
    for (size_t i = 0; i < g.ZuletztGesucht.size(); ++i) {
        visit("ZuletztGesucht" + std::to_string(i), g.ZuletztGesucht[i]);
    }
    visit("Preset", g.Preset);
}

}  // namespace

TSettings ReadSettings(TScreenSize screen) {
    return ReadSettings(screen, SettingsFileName());
}

TSettings ReadSettings(TScreenSize screen, const std::string& fileName) {
    TSettings e{DefaultGlobalSettings(screen), DefaultPresets()};
    const TSettingsReader reader(fileName);
    // The generic parameter keeps each field's own type, which selects the matching Read.
    ForEachGlobalValue(e.Global, [&](const std::string& name, auto& field) {
        reader.Read(kGlobalPath, name, field);
    });
    if (e.Global.Preset < 0 || e.Global.Preset >= kPresetCount) e.Global.Preset = 0;
    // Has to follow the reading, as the rule needs the stored position together with the stored
    // size.
    KeepMainWindowOnScreen(e.Global, screen);
    for (int32_t n = 0; n < kPresetCount; ++n) {
        TPresetRecord& preset = e.Presets[static_cast<size_t>(n)];
        ForEachPresetField(preset, [&](const char* subkey, const char* name, auto& field) {
            reader.Read(PresetPath(n, subkey), name, field);
        });
        KeepWindowsOnScreen(preset, screen);
    }
    return e;
}

void WriteSettings(const TSettings& settings) {
    WriteSettings(settings, SettingsFileName());
}

void WriteSettings(const TSettings& settings, const std::string& fileName) {
    TSettingsWriter writer(fileName, false);
    // The window state is adjusted in a copy, so the caller's settings stay as they are.
    TGlobalSettings global = settings.Global;
    // A minimised window comes back in its normal state.
    if (global.WindowState != kMaximizedState) global.WindowState = 0;
    ForEachGlobalValue(global, [&](const std::string& name, const auto& field) {
        writer.Write(kGlobalPath, name, field);
    });
    for (int32_t n = 0; n < kPresetCount; ++n) {
        ForEachPresetField(settings.Presets[static_cast<size_t>(n)],
                           [&](const char* subkey, const char* name, const auto& field) {
                               writer.Write(PresetPath(n, subkey), name, field);
                           });
    }
    // Comes after both loops, so that the file put in place holds the global values and all
    // presets.
    writer.Commit();
}

}  // namespace vor
