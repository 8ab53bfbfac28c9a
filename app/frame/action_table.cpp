/*
 * Builds the table of the program's commands and makes the images its rows name. ActionTable fills
 * the table on its first call: the rows written out there go to the index of their id, and the
 * languages' rows, which have no id, follow behind them, so Command can index by id. A row's Run
 * is handed the window it acts on, so the table itself holds no window. The rest makes icons: a
 * theme image with a grey copy for the disabled state, built at once by BilderlisteGrauKopieren or
 * put off by an icon engine until the icon is drawn or asked about.
 */
#include "app/frame/action_table.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/commands/text_commands.h"
#include "app/commands/url_check.h"
#include "app/frame/highlighter_choice.h"
#include "app/frame/main_window.h"
#include "app/help/help.h"
#include "app/help/help_commands.h"
#include "app/help/info_window.h"
#include "app/settings/settings_dialog.h"
#include "highlight/language_descriptor.h"

namespace vor::app {

namespace {

// The captions and hints hold umlauts as UTF-8, where "ö" takes two bytes; read as Latin-1 it
// would show as two wrong characters. Theme names and help anchors are plain ASCII, which is why
// fromLatin1 does for them further down.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// A part the main window creates with itself; missing only while it is
// being built or torn down, when no command runs.
template <class T>
T& Existing(T* part) {
    // Stops the command with an exception at the lookup, rather than letting it call a method
    // through a null pointer somewhere later.
    if (part == nullptr) throw std::logic_error("Der Befehl findet seinen Teil des Hauptfensters nicht.");
    return *part;
}

// Looked up anew for each command from the window that was passed in. The table is static, so a
// reference kept in a row would tie that row to one window.
TTextCommands& Text(MainWindow& w) { return Existing(TextCommandsOf(w)); }

// The method is a template argument, not a parameter, so OnText<&TTextCommands::...> is a plain
// function that takes only the window and can stand as a row's Run. It fits methods without
// arguments; the date formats need a number and so use lambdas.
template <void (TTextCommands::*Execute)()>
void OnText(MainWindow& w) {
    (Text(w).*Execute)();
}

// The rows put at the places of their ids; an id without a row or with two
// is a fault of this file, found by the first window that is created.
std::vector<TActionDef> PlacedByIds(std::vector<TActionDef> rows) {
    // Both vectors have their full size from the start, since rows are assigned by index and may
    // come in another order than their ids. The order of the rows in ActionTable therefore has no
    // effect on the result.
    std::vector<TActionDef> table(kCommandCount);
    std::vector<bool> placed(kCommandCount, false);
    for (TActionDef& row : rows) {
        // value() throws for a row without an id, so such a row cannot slip in at some default
        // place. Rows without an id may only be added afterwards, as WithLanguageCommands does.
        const size_t index = CommandIndex(row.Id.value());
        // Without this check the second row would silently replace the first, and the command
        // meant by the other id would turn up only as a missing one. at() also throws where an
        // index lies beyond kCommandCount.
        if (placed.at(index)) throw std::logic_error(std::string("Befehl doppelt: ") + row.Name);
        placed.at(index) = true;
        // Moved last, because the message for a duplicate still reads the row's name.
        table.at(index) = std::move(row);
    }
    // Two faults end here: an id no row was given for, and a row that has no Run, which would
    // otherwise show only when a user chose the command. An empty place has no name to report, so
    // the message gives the index: if the row of index 5 is missing, it ends in "5".
    for (size_t i = 0; i < kCommandCount; ++i)
        if (!placed[i] || !table[i].Run) throw std::logic_error("Befehl ohne Zeile: " + std::to_string(i));
    return table;
}

// The table with each language's command after "ohne", in the menu's order;
// they have no id of their own: the languages' descriptors name them.
std::vector<TActionDef> WithLanguageCommands(std::vector<TActionDef> table) {
    // These rows are appended behind the first kCommandCount places. Put in front or in between,
    // they would shift the others, and Command would return the wrong row for an id.
    for (const TVorLanguageDescriptor* language : HighlighterMenuOrder()) {
        TActionDef row;
        row.Name = language->Command;
        row.Category = "Highlighter";
        row.Caption = S(language->Caption);
        row.HelpAnchor = "HighlighterHighlighter";
        row.Checkable = true;
        // The dummy file name is worked out now and kept inside the lambda by value, so running
        // the command later needs neither the loop's variable nor the descriptor.
        row.Run = [dummy = HighlighterDummyFileName(*language)](MainWindow& w) { RunHighlighterCommand(w, dummy); };
        table.push_back(std::move(row));
    }
    return table;
}

}  // namespace

// A row names only the fields that differ from their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

const std::vector<TActionDef>& ActionTable() {
    // clang-format off
    static const std::vector<TActionDef> table = WithLanguageCommands(PlacedByIds({
        // Datei
        {.Id = CommandId::DateiNeu, .Name = "actDateiNeu", .Category = "Datei", .Caption = S("Neu"),
         .Hint = S("Neues Textfenster öffnen"), .HelpAnchor = "DateiNeu", .Image = "document-new",
         .Run = [](MainWindow& w) { w.actDateiNeuExecute(); }},
        {.Id = CommandId::DateiOeffnen, .Name = "actDateiOeffnen", .Category = "Datei", .Caption = S("Öffnen..."),
         .Hint = S("Datei öffnen..."), .Shortcut = "Ctrl+O", .HelpAnchor = "DateiOeffnen", .Image = "document-open",
         .Run = [](MainWindow& w) { w.actDateiOeffnenExecute(); }},
        {.Id = CommandId::DateiSpeichern, .Name = "actDateiSpeichern", .Category = "Datei", .Caption = S("Speichern"),
         .Hint = S("Text speichern"), .Shortcut = "Ctrl+S", .HelpAnchor = "DateiSpeichern", .Image = "document-save",
         .Run = [](MainWindow& w) { w.actDateiSpeichernExecute(); }},
        {.Id = CommandId::DateiSpeichernUnter, .Name = "actDateiSpeichernUnter", .Category = "Datei",
         .Caption = S("Speichern unter..."), .Hint = S("Text speichern unter..."), .Shortcut = "Ctrl+Shift+S",
         .MenuItemShortcut = true, .HelpAnchor = "DateiSpeichernUnter", .Image = "document-save-as",
         .Run = [](MainWindow& w) { w.actDateiSpeichernUnterExecute(); }},
        {.Id = CommandId::DateiHTMLExport, .Name = "actDateiHTMLExport", .Category = "Datei",
         .Caption = S("Als HTML exportieren..."), .Hint = S("Text alls HTML exportieren"),
         .HelpAnchor = "DateiHTMLExport", .Image = "text-html",
         .Run = [](MainWindow& w) { Existing(THelpParts::Of(w)).HtmlExport().actDateiHTMLExportExecute(); }},
        {.Id = CommandId::DateiDrucken, .Name = "actDateiDrucken", .Category = "Datei", .Caption = S("Drucken..."),
         .Hint = S("Text drucken"), .Shortcut = "Ctrl+D", .HelpAnchor = "DateiDrucken", .Image = "document-print",
         .Run = [](MainWindow& w) { w.actDateiDruckenExecute(); }},
        {.Id = CommandId::DateiSchliessen, .Name = "actDateiSchliessen", .Category = "Datei", .Caption = S("Schließen"),
         .Hint = S("Textfenster schließen"), .Shortcut = "Esc", .HelpAnchor = "DateiSchliessen",
         .Image = "window-close", .Run = [](MainWindow& w) { w.actDateiSchliessenExecute(); }},
        {.Id = CommandId::DateiEinstellungen, .Name = "actDateiEinstellungen", .Category = "Datei",
         .Caption = S("Einstellungen"), .HelpAnchor = "DateiEinstellungen", .Image = "preferences-system",
         .Run = [](MainWindow& w) { Existing(SettingsDialog(w)).ShowPage(); }},
        {.Id = CommandId::DateiBeenden, .Name = "actDateiBeenden", .Category = "Datei", .Caption = S("Beenden"),
         .HelpAnchor = "DateiBeenden", .Image = "application-exit",
         .Run = [](MainWindow& w) { w.actDateiBeendenExecute(); }},
        // Bearbeiten
        {.Id = CommandId::BearbeitenRueckgaengig, .Name = "actBearbeitenRueckgaengig", .Category = "Bearbeiten",
         .Caption = S("Rückgängig"), .Shortcut = "Ctrl+Z", .MenuItemShortcut = true,
         .HelpAnchor = "BearbeitenRueckgaengig", .Image = "edit-undo",
         .Run = OnText<&TTextCommands::actBearbeitenRueckgaengigExecute>},
        {.Id = CommandId::BearbeitenWiederherstellen, .Name = "actBearbeitenWiederherstellen", .Category = "Bearbeiten",
         .Caption = S("Wiederherstellen"), .Shortcut = "Ctrl+Shift+Z", .MenuItemShortcut = true,
         .HelpAnchor = "BearbeitenWiederherstellen", .Image = "edit-redo",
         .Run = OnText<&TTextCommands::actBearbeitenWiederherstellenExecute>},
        {.Id = CommandId::BearbeitenAllesAuswaehlen, .Name = "actBearbeitenAllesAuswaehlen", .Category = "Bearbeiten",
         .Caption = S("Alles auswählen"), .Shortcut = "Ctrl+A", .HelpAnchor = "BearbeitenAllesAuswaehlen",
         .Image = "edit-select-all", .Run = OnText<&TTextCommands::actBearbeitenAllesAuswaehlenExecute>},
        {.Id = CommandId::BearbeitenAusschneiden, .Name = "actBearbeitenAusschneiden", .Category = "Bearbeiten",
         .Caption = S("Ausschneiden"), .Shortcut = "Ctrl+X", .HelpAnchor = "BearbeitenAusschneiden",
         .Image = "edit-cut", .Run = OnText<&TTextCommands::actBearbeitenAusschneidenExecute>},
        {.Id = CommandId::BearbeitenKopieren, .Name = "actBearbeitenKopieren", .Category = "Bearbeiten",
         .Caption = S("Kopieren"), .Shortcut = "Ctrl+C", .HelpAnchor = "BearbeitenKopieren", .Image = "edit-copy",
         .Run = OnText<&TTextCommands::actBearbeitenKopierenExecute>},
        {.Id = CommandId::BearbeitenEinfuegen, .Name = "actBearbeitenEinfuegen", .Category = "Bearbeiten",
         .Caption = S("Einfügen"), .Shortcut = "Ctrl+V", .HelpAnchor = "BearbeitenEinfuegen", .Image = "edit-paste",
         .Run = OnText<&TTextCommands::actBearbeitenEinfuegenExecute>},
        {.Id = CommandId::BearbeitenEinfuegenAllesErsetzen, .Name = "actBearbeitenEinfuegenAllesErsetzen",
         .Category = "Bearbeiten", .Caption = S("Einfügen ersetzt alles"),
         .Hint = S("Gesamten Text durch Zwischenablage ersetzen."), .HelpAnchor = "BearbeitenEinfuegenErsetztAlles",
         .Image = "edit-paste", .Run = OnText<&TTextCommands::actBearbeitenEinfuegenAllesErsetzenExecute>},
        {.Id = CommandId::BearbeitenLoeschen, .Name = "actBearbeitenLoeschen", .Category = "Bearbeiten",
         .Caption = S("Löschen"), .Shortcut = "Del", .MenuItemShortcut = true, .HelpAnchor = "BearbeitenLoeschen",
         .Image = "edit-delete", .Run = OnText<&TTextCommands::actBearbeitenLoeschenExecute>},
        {.Id = CommandId::BearbeitenSuchen, .Name = "actBearbeitenSuchen", .Category = "Bearbeiten",
         .Caption = S("Suchen..."), .Shortcut = "Ctrl+F", .HelpAnchor = "BearbeitenSuchen", .Image = "edit-find",
         .Run = [](MainWindow& w) { w.SearchLinks().actBearbeitenSuchenExecute(); }},
        {.Id = CommandId::BearbeitenErsetzen, .Name = "actBearbeitenErsetzen", .Category = "Bearbeiten",
         .Caption = S("Ersetzen..."), .Shortcut = "Ctrl+E", .HelpAnchor = "BearbeitenErsetzen",
         .Image = "edit-find-replace", .Run = [](MainWindow& w) { w.SearchLinks().actBearbeitenErsetzenExecute(); }},
        {.Id = CommandId::BearbeitenWeitersuchen, .Name = "actBearbeitenWeitersuchen", .Category = "Bearbeiten",
         .Caption = S("Weitersuchen"), .Shortcut = "F3", .HelpAnchor = "BearbeitenWeitersuchen",
         .Image = "go-down-search", .Run = [](MainWindow& w) { w.SearchLinks().actBearbeitenWeitersuchenExecute(); }},
        {.Id = CommandId::BearbeitenLinkImBrowserOeffnen, .Name = "actBearbeitenLinkImBrowserOeffnen",
         .Category = "Bearbeiten", .Caption = S("Link im Browser öffnen"),
         .HelpAnchor = "BearbeitenLinkImBrowserOeffnen", .Image = "internet-web-browser", .Run = OpenLinkInBrowser},
        // Einfügen
        {.Id = CommandId::EinfuegenZeichentabelle, .Name = "actEinfuegenZeichentabelle", .Category = "Einfügen",
         .Caption = S("Einfügen aus Zeichentabelle..."), .Hint = S("Einfügen aus Zeichentabelle"),
         .HelpAnchor = "EinfuegenZeichentabelle", .Image = "accessories-character-map",
         .Run = OnText<&TTextCommands::actEinfuegenZeichentabelleExecute>},
        {.Id = CommandId::EinfuegenDatum, .Name = "actEinfuegenDatum", .Category = "Einfügen", .Caption = S("Datum"),
         .Hint = S("Datum einfügen"), .HelpAnchor = "EinfuegenDatum", .Image = "x-office-calendar",
         .Run = OnText<&TTextCommands::actEinfuegenDatumExecute>},
        {.Id = CommandId::EinfuegenDatum1, .Name = "actEinfuegenDatum1", .Category = "Einfügen",
         .Caption = S("Tag.Monat.Jahr"), .Hint = S("Datum einfügen"), .HelpAnchor = "EinfuegenDatum",
         .Run = [](MainWindow& w) { Text(w).actEinfuegenDatumFormatExecute(1); }},
        {.Id = CommandId::EinfuegenDatum2, .Name = "actEinfuegenDatum2", .Category = "Einfügen",
         .Caption = S("Tag.Monat.Jahr - Uhrzeit"), .Hint = S("Datum / Uhrzeit einfügen"),
         .HelpAnchor = "EinfuegenDatum", .Run = [](MainWindow& w) { Text(w).actEinfuegenDatumFormatExecute(2); }},
        {.Id = CommandId::EinfuegenDatum3, .Name = "actEinfuegenDatum3", .Category = "Einfügen",
         .Caption = S("Jahr-Monat-Tag"), .Hint = S("Datum einfügen"), .HelpAnchor = "EinfuegenDatum",
         .Run = [](MainWindow& w) { Text(w).actEinfuegenDatumFormatExecute(3); }},
        {.Id = CommandId::EinfuegenDatum4, .Name = "actEinfuegenDatum4", .Category = "Einfügen",
         .Caption = S("Jahr-Monat-Tag - Uhrzeit"), .Hint = S("Datum / Uhrzeit einfügen"),
         .HelpAnchor = "EinfuegenDatum", .Run = [](MainWindow& w) { Text(w).actEinfuegenDatumFormatExecute(4); }},
        {.Id = CommandId::EinfuegenDatum5, .Name = "actEinfuegenDatum5", .Category = "Einfügen",
         .Caption = S("Uhrzeit"), .Hint = S("Uhrzeit einfügen"), .HelpAnchor = "EinfuegenDatum",
         .Run = [](MainWindow& w) { Text(w).actEinfuegenDatumFormatExecute(5); }},
        {.Id = CommandId::EinfuegenLinie, .Name = "actEinfuegenLinie", .Category = "Einfügen", .Caption = S("Linie"),
         .Hint = S("Linie einfügen"), .HelpAnchor = "EinfuegenLinie", .Image = "format-text-strikethrough",
         .Run = OnText<&TTextCommands::actEinfuegenLinieExecute>},
        {.Id = CommandId::EinfuegenTextAusDatei, .Name = "actEinfuegenTextAusDatei", .Category = "Einfügen",
         .Caption = S("Text aus Datei..."), .Hint = S("Text aus Datei einfügen"), .HelpAnchor = "EinfuegenTextAusDatei",
         .Image = "insert-text", .Run = OnText<&TTextCommands::actEinfuegenTextAusDateiExecute>},
        // Text
        {.Id = CommandId::TextGrossUmwandeln, .Name = "actTextGrossUmwandeln", .Category = "Text",
         .Caption = S("In Großbuchstaben umwandeln"), .Hint = S("In Großbuchstaben umwandeln"),
         .HelpAnchor = "TextGrossKlein", .Image = "format-text-uppercase",
         .Run = OnText<&TTextCommands::actTextGrossUmwandelnExecute>},
        {.Id = CommandId::TextKleinUmwandeln, .Name = "actTextKleinUmwandeln", .Category = "Text",
         .Caption = S("In Kleinbuchstaben umwandeln"), .Hint = S("In Kleinbuchstaben umwandeln"),
         .HelpAnchor = "TextGrossKlein", .Image = "format-text-lowercase",
         .Run = OnText<&TTextCommands::actTextKleinUmwandelnExecute>},
        {.Id = CommandId::TextTabsZuLeerzeichen, .Name = "actTextTabsZuLeerzeichen", .Category = "Text",
         .Caption = S("Tabs durch Leerzeichen ersetzen"), .Hint = S("Tabs durch Leerzeichen ersetzen"),
         .HelpAnchor = "TextTabsZuLeerzeichen", .Run = OnText<&TTextCommands::actTextTabsZuLeerzeichenExecute>},
        {.Id = CommandId::TextEinruecken, .Name = "actTextEinruecken", .Category = "Text", .Caption = S("Einrücken"),
         .Hint = S("Einrücken"), .Shortcut = "Ctrl+I", .HelpAnchor = "TextEinAusruecken", .Image = "format-indent-more",
         .Run = OnText<&TTextCommands::actTextEinrueckenExecute>},
        {.Id = CommandId::TextAusruecken, .Name = "actTextAusruecken", .Category = "Text", .Caption = S("Ausrücken"),
         .Hint = S("Ausrücken"), .Shortcut = "Ctrl+U", .HelpAnchor = "TextEinAusruecken", .Image = "format-indent-less",
         .Run = OnText<&TTextCommands::actTextAusrueckenExecute>},
        {.Id = CommandId::TextUmbrechen, .Name = "actTextUmbrechen", .Category = "Text", .Caption = S("Umbrechen"),
         .Hint = S("Umbrechen"), .HelpAnchor = "TextUmbrechen", .Image = "format-justify-left",
         .Run = OnText<&TTextCommands::actTextUmbrechenExecute>},
        {.Id = CommandId::TextUmbrechenFensterrand, .Name = "actTextUmbrechenFensterrand", .Category = "Text",
         .Caption = S("Am Fensterrand umbrechen"), .Checkable = true,
         .Run = OnText<&TTextCommands::actTextUmbrechenFensterrandExecute>},
        {.Id = CommandId::TextUmbrechenNachZeichen, .Name = "actTextUmbrechenNachZeichen", .Category = "Text",
         .Caption = S("Nach x Zeichen umbrechen"), .Checkable = true,
         .Run = OnText<&TTextCommands::actTextUmbrechenNachZeichenExecute>},
        {.Id = CommandId::TextUmbrechenEinstellen, .Name = "actTextUmbrechenEinstellen", .Category = "Text",
         .Caption = S("Umbruchposition"), .Run = OnText<&TTextCommands::actTextUmbrechenEinstellenExecute>},
        {.Id = CommandId::TextSortAuf, .Name = "actTextSortAuf", .Category = "Text",
         .Caption = S("Aufsteigend sortieren"), .Hint = S("Aufsteigend sortieren"), .HelpAnchor = "TextSortieren",
         .Image = "view-sort-ascending", .Run = OnText<&TTextCommands::actTextSortAufExecute>},
        {.Id = CommandId::TextSortAb, .Name = "actTextSortAb", .Category = "Text", .Caption = S("Absteigend sortieren"),
         .Hint = S("Absteigend sortieren"), .HelpAnchor = "TextSortieren", .Image = "view-sort-descending",
         .Run = OnText<&TTextCommands::actTextSortAbExecute>},
        {.Id = CommandId::TextKommentieren, .Name = "actTextKommentieren", .Category = "Text",
         .Caption = S("Auswahl kommentieren"), .Hint = S("Auswahl kommentieren"), .HelpAnchor = "TextKommentieren",
         .Image = "edit-comment", .Run = OnText<&TTextCommands::actTextKommentierenExecute>},
        {.Id = CommandId::TextEntkommentieren, .Name = "actTextEntkommentieren", .Category = "Text",
         .Caption = S("Auswahl entkommentieren"), .Hint = S("Auswahl entkommentieren"),
         .HelpAnchor = "TextKommentieren", .Image = "delete-comment",
         .Run = OnText<&TTextCommands::actTextEntkommentierenExecute>},
        // Ansicht
        {.Id = CommandId::AnsichtVor, .Name = "actAnsichtVor", .Category = "Ansicht", .Caption = S("Vor"),
         .Hint = S("Vor"), .HelpAnchor = "AnsichtVorZurueck", .Image = "go-next",
         .Run = [](MainWindow& w) { w.actAnsichtVorExecute(); }},
        {.Id = CommandId::AnsichtZurueck, .Name = "actAnsichtZurueck", .Category = "Ansicht", .Caption = S("Zurück"),
         .Hint = S("Zurück"), .HelpAnchor = "AnsichtVorZurueck", .Image = "go-previous",
         .Run = [](MainWindow& w) { w.actAnsichtZurueckExecute(); }},
        {.Id = CommandId::AnsichtNebeneinander, .Name = "actAnsichtNebeneinander", .Category = "Ansicht",
         .Caption = S("Nebeneinander"), .Hint = S("Nebeneinander"), .HelpAnchor = "AnsichtNebeneinander",
         .Image = "view-split-left-right", .Run = [](MainWindow& w) { w.Panes().actAnsichtNebeneinanderExecute(); }},
        {.Id = CommandId::AnsichtUebereinander, .Name = "actAnsichtUebereinander", .Category = "Ansicht",
         .Caption = S("Übereinander"), .Hint = S("Übereinander"), .HelpAnchor = "AnsichtUebereinander",
         .Image = "view-split-top-bottom", .Run = [](MainWindow& w) { w.Panes().actAnsichtUebereinanderExecute(); }},
        {.Id = CommandId::AnsichtEinzelfenster, .Name = "actAnsichtEinzelfenster", .Category = "Ansicht",
         .Caption = S("Einzelfenster"), .Hint = S("Einzelfenster"), .HelpAnchor = "AnsichtEinzelfenster",
         .Image = "view-restore", .Run = [](MainWindow& w) { w.Panes().actAnsichtEinzelfensterExecute(); }},
        {.Id = CommandId::AnsichtPreset0, .Name = "actAnsichtPreset0", .Category = "Ansicht", .Caption = S("Preset 1"),
         .HelpAnchor = "AnsichtPreset", .Run = [](MainWindow& w) { w.Presets().PresetAnwenden(0); }},
        {.Id = CommandId::AnsichtPreset1, .Name = "actAnsichtPreset1", .Category = "Ansicht", .Caption = S("Preset 2"),
         .HelpAnchor = "AnsichtPreset", .Run = [](MainWindow& w) { w.Presets().PresetAnwenden(1); }},
        {.Id = CommandId::AnsichtPreset2, .Name = "actAnsichtPreset2", .Category = "Ansicht", .Caption = S("Preset 3"),
         .HelpAnchor = "AnsichtPreset", .Run = [](MainWindow& w) { w.Presets().PresetAnwenden(2); }},
        // Kodierung
        {.Id = CommandId::KodierungUTF8, .Name = "actKodierungUTF8", .Category = "Kodierung", .Caption = S("UTF-8"),
         .HelpAnchor = "KodierungKodierung", .Run = [](MainWindow& w) { w.SetEncoding("UTF8"); }},
        {.Id = CommandId::KodierungUTF8BOM, .Name = "actKodierungUTF8BOM", .Category = "Kodierung",
         .Caption = S("UTF8BOM"), .HelpAnchor = "KodierungKodierung",
         .Run = [](MainWindow& w) { w.SetEncoding("UTF8BOM"); }},
        {.Id = CommandId::KodierungANSI, .Name = "actKodierungANSI", .Category = "Kodierung", .Caption = S("ANSI"),
         .HelpAnchor = "KodierungKodierung", .Run = [](MainWindow& w) { w.SetEncoding("ANSI"); }},
        {.Id = CommandId::KodierungUCS2LE, .Name = "actKodierungUCS2LE", .Category = "Kodierung",
         .Caption = S("UCS2LE Little-Endian"), .HelpAnchor = "KodierungKodierung",
         .Run = [](MainWindow& w) { w.SetEncoding("UCS2LE"); }},
        {.Id = CommandId::KodierungUCS2BE, .Name = "actKodierungUCS2BE", .Category = "Kodierung",
         .Caption = S("UCS2BE Big-Endian"), .HelpAnchor = "KodierungKodierung",
         .Run = [](MainWindow& w) { w.SetEncoding("UCS2BE"); }},
        // Hilfe
        {.Id = CommandId::HilfeInhalt, .Name = "actHilfeInhalt", .Category = "Hilfe", .Caption = S("Hilfe..."),
         .Hint = S("Hilfe"), .HelpAnchor = "HilfeMenue", .Image = "help-contents",
         .Run = [](MainWindow& w) { OpenHelp(w, QString::fromLatin1(kHelpStartPage)); }},
        {.Id = CommandId::HilfeInfo, .Name = "actHilfeInfo", .Category = "Hilfe", .Caption = S("Programminfo..."),
         .HelpAnchor = "HilfeMenue", .Image = "help-about",
         .Run = [](MainWindow& w) { Existing(InfoWindow(w)).ShowModal(); }},
        // Highlighter
        {.Id = CommandId::HighlighterOhne, .Name = "actHighlighterOhne", .Category = "Highlighter",
         .Caption = S("ohne"), .HelpAnchor = "HighlighterHighlighter", .Checkable = true,
         .Run = [](MainWindow& w) { RunHighlighterCommand(w, NoHighlighterDummyFileName()); }},
    }));
    // clang-format on
    return table;
}

#pragma GCC diagnostic pop

// Correct only as long as the rows with an id stand at their own index, which PlacedByIds checks.
// The reference stays valid until the program ends, because the table is a static constant that is
// not changed after it was built.
const TActionDef& Command(CommandId id) { return ActionTable().at(CommandIndex(id)); }

// Makes the place in the help page from a row's anchor: "DateiNeu" gives
// "Hilfe/VorlindoHilfe.html#DateiNeu". A null or empty anchor gives an empty string, not the page
// with a bare "#", so a caller can tell that there is no help for it.
QString HelpKeyword(const char* anchor) {
    if (anchor == nullptr || *anchor == '\0') return {};
    return QStringLiteral("Hilfe/VorlindoHilfe.html#") + QString::fromLatin1(anchor);
}

namespace {

// Outside a desktop session Qt knows no icon theme and looks for none in
// the system's folders; the program depends on this one and takes it then,
// and as the fallback for names a desktop's theme lacks.
constexpr const char* kIconTheme = "breeze";

// Must run before a theme image is looked up, which is why ActionImage calls it each time instead
// of relying on some start-up step.
void UseIconTheme() {
    // The theme settings belong to the whole process, so the initializer of a static does the work
    // once; later calls cost only the test whether it has run. The value itself means nothing. A
    // change of the theme name made elsewhere afterwards is not undone by the next icon.
    static const bool chosen = [] {
        QStringList paths = QIcon::themeSearchPaths();
        // Adds the "icons" folders of the system's data locations, such as /usr/share/icons. They
        // go behind the paths Qt already has, which keep their precedence, and a folder that is
        // listed already is not added twice.
        for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                               QStringLiteral("icons"), QStandardPaths::LocateDirectory))
            if (!paths.contains(folder)) paths.append(folder);
        QIcon::setThemeSearchPaths(paths);
        const QString current = QIcon::themeName();
        const QString ours = QString::fromLatin1(kIconTheme);
        // "hicolor" is the base theme that other icon themes fall back on, so finding it as the
        // current one means much the same as finding none. A theme the desktop really chose stays
        // in force and only gets the fallback set below.
        if (current.isEmpty() || current == QStringLiteral("hicolor")) QIcon::setThemeName(ours);
        QIcon::setFallbackThemeName(ours);
        return true;
    }();
    (void)chosen;
}

}  // namespace

// A null or empty name returns before the theme is touched, so a command without an image does not
// set off the search for icon folders. A name that neither the theme nor its fallback knows gives
// a null icon, so callers have to be ready for one.
QIcon ActionImage(const char* themeName) {
    if (themeName == nullptr || *themeName == '\0') return {};
    UseIconTheme();
    return QIcon::fromTheme(QString::fromLatin1(themeName));
}

// Returns a grey image of the same size and leaves the source as it was, since the pixels are
// written to a converted copy. A null source has height 0, so the loop does not run and a null
// image comes back.
QImage BitmapGrau(const QImage& source) {
    // Sixteen bits per channel keep the rounding fine, and in this format the colours are not
    // multiplied by alpha. The weighting can therefore ignore transparency; in a premultiplied
    // format the values would already be darkened by it.
    QImage image = source.convertToFormat(QImage::Format_RGBA64);
    // The weights add up to 1, so white stays white and a pixel that is grey already keeps its
    // value apart from rounding.
    const float wr = 0.30f;
    const float wg = 0.59f;
    const float wb = 0.11f;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgba64 p = row[x];
            const float sum = (wr * static_cast<float>(p.red()) + wg * static_cast<float>(p.green())) +
                              wb * static_cast<float>(p.blue());
            // Full red shows why the mode matters: 0.30f * 65535 comes to 19660.5 as a float, and
            // the tie goes to the even 19660, where rounding halves up would give 19661.
            const float rounded = std::nearbyint(sum);  // ties to even in the default rounding mode
            // Float weights can add up to slightly more than 1, and converting a float above 65535
            // to quint16 is undefined, so the value is held in range before the cast.
            const auto v = static_cast<quint16>(std::clamp(rounded, 0.0f, 65535.0f));
            // Alpha is carried over unchanged, so the grey image keeps the outline and the soft
            // edges of the coloured one.
            row[x] = QRgba64::fromRgba64(v, v, v, p.alpha());
        }
    }
    return image;
}

namespace {

// The sizes the grey copy of source holds an image for (unless the source
// gives none at one of them).
QList<QSize> CopiedSizes(const QIcon& source) {
    QList<QSize> sizes = source.availableSizes();
    // A source that lists no sizes would otherwise give a copy without images, and
    // NearestCopiedSize would have nothing to choose from. With these two entries the list is
    // never empty, which that method relies on.
    if (sizes.isEmpty()) sizes = {QSize(20, 20), QSize(32, 32)};
    return sizes;
}

// Adds the source's image at `size` and its grey copy; false when the source
// gives none there.
bool AddGreyCopyAt(QIcon& copy, const QIcon& source, const QSize& size) {
    // The image may come out in another size than asked for, for instance smaller or scaled for
    // the screen. It is added under the size it really has; CopyFor checks for this where the size
    // matters.
    const QPixmap normal = source.pixmap(size);
    if (normal.isNull()) return false;
    copy.addPixmap(normal, QIcon::Normal);
    // The disabled image is stored explicitly so that the toolkit does not make up its own from
    // the normal one. The other modes get no image here and are left to QIcon, which derives them
    // from those present.
    copy.addPixmap(QPixmap::fromImage(BitmapGrau(normal.toImage())), QIcon::Disabled);
    return true;
}

}  // namespace

// Reads the source at each of its sizes at once, which for a theme icon can mean one file per
// size; DeferredGreyCopy and DeferredActionImage put that off. A size the source gives no image
// for is left out, so a null source ends as a null icon.
QIcon BilderlisteGrauKopieren(const QIcon& source) {
    QIcon result;
    for (const QSize& size : CopiedSizes(source)) AddGreyCopyAt(result, source, size);
    return result;
}

namespace {

// Stands for the icon BilderlisteGrauKopieren makes of its source and makes
// it when it is first drawn or asked about. Every request goes to that icon
// through the toolkit's own icon calls, so each size, mode and state comes
// out as from the copy made at once.
//
// A request for an image answers from a copy that holds only the one size
// the whole copy would draw it from: its images come from the source alone,
// so a tool bar reads one file of the theme per button instead of one per
// size the theme lists.
class TDeferredGreyCopyEngine final : public QIconEngine {
public:
    // With the icon given here, source_ is set from the start and Source never consults
    // themeName_, which stays null.
    explicit TDeferredGreyCopyEngine(QIcon source) : source_(std::move(source)) {}
    // The source is the theme's image of that name, looked up when first
    // needed; the name outlives the engine (it is a literal of the table).
    explicit TDeferredGreyCopyEngine(const char* themeName) : themeName_(themeName) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The ratio of the device painted on decides, not the application's, since the two can
        // differ between screens or when painting into an image. Only a painter without a device
        // falls back on the application's. With a ratio other than 1, CopyFor answers from the
        // whole copy.
        const QPaintDevice* device = painter->device();
        const qreal scale = device != nullptr ? device->devicePixelRatio() : qApp->devicePixelRatio();
        CopyFor(rect.size(), scale).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // A copy's image is the one it gives for the size, cut to fit it.
        const QPixmap image = pixmap(size, mode, state);
        // A null pixmap would report 0 x 0; the default QSize is invalid instead, which tells "no
        // image" apart from a size.
        return image.isNull() ? QSize() : image.size();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The ratio 1.0 is passed on purpose: the overload without it would use the application's
        // ratio and could return a larger pixmap than the engine was asked for.
        return CopyFor(size, 1.0).pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // Written as a negation so that a scale that is not a number also takes the plain way
        // instead of being divided by.
        if (!(scale > 1.0)) return pixmap(size, mode, state);
        // QIcon multiplies the size by the ratio itself, so it is divided out first: 40 x 40 at
        // scale 2.0 is requested as 20 x 20 and comes back with 40 x 40 pixels. Passed on
        // undivided, it would be enlarged twice.
        return Made().pixmap(size / scale, scale, mode, state);
    }
    void addPixmap(const QPixmap& image, QIcon::Mode mode, QIcon::State state) override {
        // Building the whole copy first is what makes the addition visible: once made_ is set,
        // CopyFor uses nothing else, so the copies of single sizes, which lack the new image, are
        // no longer asked. addFile relies on the same.
        Made().addPixmap(image, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        Made().addFile(fileName, size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        // Costs the reading of every listed size, because the answer has to name the images the
        // whole copy holds and not merely what the source claims to offer.
        return Made().availableSizes(mode, state);
    }
    // Tool buttons ask while they are laid out; a theme's image that was
    // found draws at every size it lists.
    bool isNull() override { return made_ ? made_->isNull() : Source().isNull(); }
    // Called by QIcon when an icon that shares this engine has to be changed on its own; the
    // caller owns the result. Icons already made are copied along, so the clone does not read them
    // again, and QIcon's implicit sharing keeps that cheap.
    QIconEngine* clone() const override { return new TDeferredGreyCopyEngine(*this); }

private:
    QIcon& Made() {
        // Even a null result counts as made, so a source without images is not tried again with
        // each request.
        if (!made_) made_ = BilderlisteGrauKopieren(Source());
        return *made_;
    }

    const QIcon& Source() {
        // Looks the name up at most once per engine and keeps the answer, a null icon too. This
        // also delays the set-up of the icon theme until an icon is really needed.
        if (!source_) source_ = ActionImage(themeName_);
        return *source_;
    }

    // The whole copy, or one that answers a request for `size` at `scale`
    // as the whole copy does.
    QIcon& CopyFor(const QSize& size, qreal scale) {
        // The short way is open only where it gives the same as the long one. An existing whole
        // copy is free to use and may hold added images; at a ratio other than 1 the pixmaps
        // differ in size from the sizes listed; and an invalid size has no area to choose by.
        if (made_ || scale != 1.0 || qApp->devicePixelRatio() != 1.0 || !size.isValid()) return Made();
        const QSize from = NearestCopiedSize(size);
        // The key is the source's size, not the requested one, so requests that are drawn from the
        // same image share one entry: with sizes 16, 22 and 32, both 20 x 20 and 22 x 22 lead to
        // 22 x 22.
        const auto key = std::pair(from.width(), from.height());
        if (const auto found = single_.find(key); found != single_.end()) return found->second;
        // The whole copy picks among its images by their sizes; a source
        // image of another size than asked for would move that choice.
        QIcon single;
        // The order matters: AddGreyCopyAt fills `single` before its sizes are read. Where no
        // image came or its size is not `from`, `single` is dropped and the whole copy is made;
        // value(0) of an empty list gives an invalid size, not a failure.
        if (!AddGreyCopyAt(single, Source(), from) || single.availableSizes().value(0) != from) return Made();
        // A map keeps its entries in place when others are added, so the reference handed out
        // stays good while further sizes are made.
        return single_.emplace(key, std::move(single)).first->second;
    }

    // The size whose image the whole copy draws a request for `size` from:
    // the smallest that covers its area, else the largest; of two with the
    // same area the one listed later.
    QSize NearestCopiedSize(const QSize& size) {
        // Widened to 64 bits before multiplying, so large sides do not overflow an int. Only areas
        // are compared: a 40 x 10 image counts as covering a request for 20 x 20, since both come
        // to 400.
        const auto area = [](const QSize& s) { return qint64(s.width()) * s.height(); };
        const qint64 wanted = area(size);
        QSize best;
        for (const QSize& candidate : CopiedSizes(Source())) {
            if (!best.isValid()) {
                best = candidate;
                continue;
            }
            const qint64 a = area(candidate);
            const qint64 b = area(best);
            // If the smaller of the two areas covers the request it wins, else the larger one
            // does. For 20 x 20 (400) among 16, 22 and 32: 256 is too small, so 484 replaces it;
            // then 484 suffices and 1024 is passed over. For 48 x 48 (2304) none suffices and the
            // choice climbs to 32. On equal areas `chosen` equals `a`, so the later entry is
            // taken.
            const qint64 chosen = std::min(a, b) >= wanted ? std::min(a, b) : std::max(a, b);
            if (chosen == a) best = candidate;
        }
        return best;
    }

    // Only the pointer is kept, not the text. It is read just when source_ is still empty, and is
    // null in an engine that was given its icon.
    const char* themeName_ = nullptr;
    std::optional<QIcon> source_;
    // Empty until Made runs. From then on it answers every request and single_ is not read any
    // more; it is not reset, so the references Made returns stay valid as long as the engine.
    std::optional<QIcon> made_;
    // Copies of one size each, by that size.
    std::map<std::pair<int, int>, QIcon> single_;
};

}  // namespace

// The source is already at hand, so a null one can be turned away here without loading an image.
// Otherwise the returned QIcon takes ownership of the engine.
QIcon DeferredGreyCopy(const QIcon& source) {
    if (source.isNull()) return {};
    return QIcon(new TDeferredGreyCopyEngine(source));
}

// Does not look the name up, so unlike ActionImage it returns an icon with an engine even for a
// name the theme lacks; isNull on that icon then does the lookup and tells. The text of the name
// must outlive the icon and its copies, so do not pass the data of a temporary string.
QIcon DeferredActionImage(const char* themeName) {
    if (themeName == nullptr || *themeName == '\0') return {};
    return QIcon(new TDeferredGreyCopyEngine(themeName));
}

}  // namespace vor::app
