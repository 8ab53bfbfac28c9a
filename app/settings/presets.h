#pragma once
// The three presets of settings and the values kept beside them (window
// bounds, recent lists, the current preset), with their defaults, and the
// settings file that holds them between runs.
//
// The settings file is an INI file at $XDG_CONFIG_HOME/QMV/Vorlindo.ini. Its
// keys follow the registry-style paths the program has always used, with "/"
// between the parts: "Software/QMV/Vorlindo/Global/Left",
// "Software/QMV/Vorlindo/Preset1/Optionen/FontSize". Value kinds as stored:
// integers and colours as signed 32-bit decimals (any 32-bit pattern comes
// back), Booleans as 1 or 0 (any other integer reads as true), doubles as an
// eight-byte little-endian byte array, strings as text. A value that cannot
// be read as its kind counts as missing and yields its default.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/color.h"

namespace vor {

// The directions of the find and replace windows, numbered as the settings
// file stores them: files written before keep their meaning.
enum class TSearchDirection : int32_t { sdForward = 1, sdBackward = 2, sdFromTextStart = 3, sdListAll = 4 };

// The direction a stored number names; none for a number that names no
// direction (a damaged file), so that the reader keeps the default.
std::optional<TSearchDirection> StoredDirection(int32_t stored);

// What the find and replace windows both store, named after the stored
// values.
struct TSearchWindowSettings {
    int32_t PosX = 0;
    int32_t PosY = 0;
    TSearchDirection Richtung = TSearchDirection::sdFromTextStart;
    bool GanzesWort = false;
    bool GrossKlein = false;

    bool operator==(const TSearchWindowSettings&) const = default;
};

// The find window's values.
struct TFindSettings : TSearchWindowSettings {
    bool Schliessen = false;

    bool operator==(const TFindSettings&) const = default;
};

// The replace window's values: the shared ones only.
using TReplaceSettings = TSearchWindowSettings;

// Bounds of the match-list window.
struct TMatchListSettings {
    int32_t PosX = 10;
    int32_t PosY = 10;
    int32_t Width = 600;
    int32_t Height = 200;

    bool operator==(const TMatchListSettings&) const = default;
};

// Bounds, font size and page of the character-map window.
struct TCharacterMapSettings {
    int32_t PosX = 20;
    int32_t PosY = 20;
    int32_t Width = 565;
    int32_t Height = 505;
    int32_t FontSize = 10;
    int32_t ActivePage = 0;

    bool operator==(const TCharacterMapSettings&) const = default;
};

// One preset. The member initialisers are the defaults of preset 0; the
// colours of presets 1 and 2 differ (DefaultPreset).
struct TPresetRecord {
    // Stored under "Optionen".
    std::string FontName = "Courier New";
    int32_t FontSize = 11;
    TColor FontColor = 0x000000;
    TColor ColorHG = 0xE1FCFF;
    TColor ColorSLeisteL = 0xC8F2F7;
    bool KommaTausch = false;
    bool TabZuLeerOeffnen = false;
    bool TabZuLeerEinfuegen = true;
    bool TabZuLeerSpeichern = false;
    bool CursorXPosBehalten = true;
    bool ScrollUeberZeilenende = true;
    bool ZuletztGeoeffnetLoeschen = false;
    bool ZuletztGesuchtLoeschen = false;
    int32_t Tabweite = 2;
    int32_t Blockeinrueckung = 2;
    int32_t UmbruchPos = 80;
    bool UmbruchAmFensterrand = true;
    std::string Standardkodierung = "UTF8";
    bool Schalterleiste = true;
    bool Statusleiste = true;
    bool SLeisteL = true;
    bool SLeisteR = true;
    bool SynchronMarkieren = true;
    std::string StartOrdnerOeffnen;
    std::string StartOrdnerSpeichern;
    std::string StartOrdnerImportieren;
    std::string Linienzeichen = "-";
    int32_t LinienzeichenZahl = 80;
    std::string DatumsFormat = "dd.mm.yyyy";
    std::string LetzterDrucker;
    // Stored under "Drucken": print margins in millimetres.
    double RandLinks = 10.0;
    double RandRechts = 10.0;
    double RandOben = 10.0;
    double RandUnten = 15.0;
    // Stored under "Suchen", "Ersetzen", "Suchliste" and "Zeichentabelle".
    TFindSettings Suchen{{.Richtung = TSearchDirection::sdListAll}};
    TReplaceSettings Ersetzen{.Richtung = TSearchDirection::sdFromTextStart};
    TMatchListSettings Suchliste;
    TCharacterMapSettings Zeichentabelle;

    bool operator==(const TPresetRecord&) const = default;
};

inline constexpr int32_t kPresetCount = 3;

// The three presets, indexes 0 to 2 (shown to the user as 1 to 3).
using TPresetList = std::array<TPresetRecord, kPresetCount>;

// The record of preset `n` (0 to 2) with every field at its default: the
// three differ only in their colours (0 light on light yellow, 1 white on
// dark grey, 2 black on white with a button-face side bar). Any other `n`
// gives the defaults of preset 0.
TPresetRecord DefaultPreset(int32_t n);
// The three presets at their defaults.
TPresetList DefaultPresets();

// The tab width held to 1 to 8 columns, what the settings dialog offers: a
// damaged settings file may hold any number (0 would delete every tab, 1000
// write a thousand blanks for each). Every use of the preset's Tabweite goes
// through it.
constexpr int32_t kMinTabWidth = 1;
constexpr int32_t kMaxTabWidth = 8;
int32_t ClampTabWidth(int32_t tabWidth);

inline constexpr int32_t kRecentCount = 10;

// The values of the Global key.
struct TGlobalSettings {
    int32_t Left = 150;
    int32_t Top = 150;
    int32_t Width = 0;        // default: primary screen width minus 300
    int32_t Height = 0;       // default: primary screen height minus 300
    int32_t WindowState = 0;  // 0 normal, 2 maximised
    // Slot 0 newest; an empty string is a free slot.
    std::array<std::string, kRecentCount> ZuletztGeoeffnet;
    std::array<std::string, kRecentCount> ZuletztGesucht;
    int32_t Preset = 0;  // the current preset, 0 to 2

    bool operator==(const TGlobalSettings&) const = default;
};

// Size of the primary screen in pixels; the defaults and the off-screen
// rules depend on it.
struct TScreenSize {
    int32_t Width = 0;
    int32_t Height = 0;
};

// The Global values at their defaults for a primary screen of `screen`.
TGlobalSettings DefaultGlobalSettings(TScreenSize screen);

// Everything the settings file holds.
struct TSettings {
    TGlobalSettings Global;
    TPresetList Presets;

    bool operator==(const TSettings&) const = default;
};

// Brings a stored position back onto the primary screen: when x reaches the
// screen's width or y its height, both become 50. Negative or partly visible
// positions stay.
void KeepPositionOnScreen(int32_t& x, int32_t& y, TScreenSize screen);
// The main window's rule: as KeepPositionOnScreen, and a window that would
// lie wholly left of or above the primary screen (its right or bottom edge
// at 0 or less) comes back to (50, 50) as well, so that it never opens where
// nobody can reach it. Partly visible positions stay.
void KeepMainWindowOnScreen(TGlobalSettings& global, TScreenSize screen);
// The off-screen rule for the four tool windows of one preset (positions
// only; widths and heights stay).
void KeepWindowsOnScreen(TPresetRecord& preset, TScreenSize screen);

// Paths of the keys, with "/" between the parts.
inline constexpr const char* kGlobalPath = "Software/QMV/Vorlindo/Global";
// "Software/QMV/Vorlindo/Preset<n>/<subkey>", subkey without a slash
// ("Optionen", "Drucken", "Suchen", "Ersetzen", "Suchliste",
// "Zeichentabelle").
std::string PresetPath(int32_t n, const char* subkey);

// The settings file cannot be read as a whole (not a regular file, unreadable)
// or cannot be written; the message names the file and the reason. Nothing
// has been written then and the previous file is whole.
class ESettingsError : public std::runtime_error {
public:
    explicit ESettingsError(const std::string& message) : std::runtime_error(message) {}
};

// Where the settings file lies: $XDG_CONFIG_HOME/QMV/Vorlindo.ini (or the
// toolkit's default configuration folder when the variable is not set).
std::string SettingsFileName();
// Why settings cannot be kept (app::OwnFolderText: the settings file's folder cannot be had as the program's own,
// made where it may be), or "" where they can.
std::string SettingsCannotBeKept();

// Single values, one read or write of the settings file per call. `path` is a
// key path as above, `name` the value's name. Reading never creates a key or
// the file, and answers `fallback` when the value is missing or cannot be read
// as its kind (a damaged or unreadable file reads as empty). Writing creates
// or replaces the value, keeping every other value of the file; it throws
// ESettingsError when the file cannot be written.
std::string RegStringLesen(const std::string& path, const std::string& name, const std::string& fallback);
double RegFloatLesen(const std::string& path, const std::string& name, double fallback);
int32_t RegIntegerLesen(const std::string& path, const std::string& name, int32_t fallback);
bool RegBoolLesen(const std::string& path, const std::string& name, bool fallback);
void RegStringSchreiben(const std::string& path, const std::string& name, const std::string& value);
void RegFloatSchreiben(const std::string& path, const std::string& name, double value);
void RegIntegerSchreiben(const std::string& path, const std::string& name, int32_t value);
void RegBoolSchreiben(const std::string& path, const std::string& name, bool value);

// Start-up: the Global values and the three presets, read in one pass over
// the file. Missing or unreadable values take their defaults; a stored
// "Preset" outside 0..2 reads as 0; the off-screen rules run for the main
// window's position and for each preset's tool windows. Never throws for a
// missing, damaged or unreadable file: it reads as empty. The second form
// reads the given file instead of SettingsFileName().
TSettings ReadSettings(TScreenSize screen);
TSettings ReadSettings(TScreenSize screen, const std::string& fileName);

// Shut-down: writes every Global value and every field of the three presets
// in one pass; the file then holds exactly these values. The new file
// replaces the old one only when complete (written to a temporary file
// first); a file that cannot be written throws ESettingsError and
// leaves the previous file whole.
void WriteSettings(const TSettings& settings);
void WriteSettings(const TSettings& settings, const std::string& fileName);

// Every field of a preset with its subkey and value name, for code that
// treats all fields alike (reading, writing, comparing). `visit` is called
// as visit(subkey, name, field) with field a (const) std::string&, int32_t&,
// TColor&, bool&, double& or TSearchDirection&, in the order of the record.
template <class Record, class Visit>
void ForEachPresetField(Record& p, Visit&& visit);

template <class Record, class Visit>
void ForEachPresetField(Record& p, Visit&& visit) {
    visit("Optionen", "FontName", p.FontName);
    visit("Optionen", "FontSize", p.FontSize);
    visit("Optionen", "FontColor", p.FontColor);
    visit("Optionen", "ColorHG", p.ColorHG);
    visit("Optionen", "ColorSLeisteL", p.ColorSLeisteL);
    visit("Optionen", "KommaTausch", p.KommaTausch);
    visit("Optionen", "TabZuLeerOeffnen", p.TabZuLeerOeffnen);
    visit("Optionen", "TabZuLeerEinfuegen", p.TabZuLeerEinfuegen);
    visit("Optionen", "TabZuLeerSpeichern", p.TabZuLeerSpeichern);
    visit("Optionen", "CursorXPosBehalten", p.CursorXPosBehalten);
    visit("Optionen", "ScrollUeberZeilenende", p.ScrollUeberZeilenende);
    visit("Optionen", "ZuletztGeoeffnetLoeschen", p.ZuletztGeoeffnetLoeschen);
    visit("Optionen", "ZuletztGesuchtLoeschen", p.ZuletztGesuchtLoeschen);
    visit("Optionen", "Tabweite", p.Tabweite);
    visit("Optionen", "Blockeinrueckung", p.Blockeinrueckung);
    visit("Optionen", "UmbruchPos", p.UmbruchPos);
    visit("Optionen", "UmbruchAmFensterrand", p.UmbruchAmFensterrand);
    visit("Optionen", "Standardkodierung", p.Standardkodierung);
    visit("Optionen", "Schalterleiste", p.Schalterleiste);
    visit("Optionen", "Statusleiste", p.Statusleiste);
    visit("Optionen", "SLeisteL", p.SLeisteL);
    visit("Optionen", "SLeisteR", p.SLeisteR);
    visit("Optionen", "SynchronMarkieren", p.SynchronMarkieren);
    visit("Optionen", "StartOrdnerOeffnen", p.StartOrdnerOeffnen);
    visit("Optionen", "StartOrdnerSpeichern", p.StartOrdnerSpeichern);
    visit("Optionen", "StartOrdnerImportieren", p.StartOrdnerImportieren);
    visit("Optionen", "Linienzeichen", p.Linienzeichen);
    visit("Optionen", "LinienzeichenZahl", p.LinienzeichenZahl);
    visit("Optionen", "DatumsFormat", p.DatumsFormat);
    visit("Optionen", "LetzterDrucker", p.LetzterDrucker);
    visit("Drucken", "RandLinks", p.RandLinks);
    visit("Drucken", "RandRechts", p.RandRechts);
    visit("Drucken", "RandOben", p.RandOben);
    visit("Drucken", "RandUnten", p.RandUnten);
    visit("Suchen", "PosX", p.Suchen.PosX);
    visit("Suchen", "PosY", p.Suchen.PosY);
    visit("Suchen", "Richtung", p.Suchen.Richtung);
    visit("Suchen", "GanzesWort", p.Suchen.GanzesWort);
    visit("Suchen", "GrossKlein", p.Suchen.GrossKlein);
    visit("Suchen", "Schliessen", p.Suchen.Schliessen);
    visit("Ersetzen", "PosX", p.Ersetzen.PosX);
    visit("Ersetzen", "PosY", p.Ersetzen.PosY);
    visit("Ersetzen", "Richtung", p.Ersetzen.Richtung);
    visit("Ersetzen", "GanzesWort", p.Ersetzen.GanzesWort);
    visit("Ersetzen", "GrossKlein", p.Ersetzen.GrossKlein);
    visit("Suchliste", "PosX", p.Suchliste.PosX);
    visit("Suchliste", "PosY", p.Suchliste.PosY);
    visit("Suchliste", "Width", p.Suchliste.Width);
    visit("Suchliste", "Height", p.Suchliste.Height);
    visit("Zeichentabelle", "PosX", p.Zeichentabelle.PosX);
    visit("Zeichentabelle", "PosY", p.Zeichentabelle.PosY);
    visit("Zeichentabelle", "Width", p.Zeichentabelle.Width);
    visit("Zeichentabelle", "Height", p.Zeichentabelle.Height);
    visit("Zeichentabelle", "FontSize", p.Zeichentabelle.FontSize);
    visit("Zeichentabelle", "ActivePage", p.Zeichentabelle.ActivePage);
}

}  // namespace vor
