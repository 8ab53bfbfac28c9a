#pragma once
// The typed name of every command: it indexes the action table, the main
// window's actions and the command states, so that a mistyped command is a
// compile error rather than a missing action at start-up.

#include <cstddef>
#include <cstdint>

namespace vor::app {

enum class CommandId : uint8_t {
    // Datei
    DateiNeu,
    DateiOeffnen,
    DateiSpeichern,
    DateiSpeichernUnter,
    DateiHTMLExport,
    DateiDrucken,
    DateiSchliessen,
    DateiEinstellungen,
    DateiBeenden,
    // Bearbeiten
    BearbeitenRueckgaengig,
    BearbeitenWiederherstellen,
    BearbeitenAllesAuswaehlen,
    BearbeitenAusschneiden,
    BearbeitenKopieren,
    BearbeitenEinfuegen,
    BearbeitenEinfuegenAllesErsetzen,
    BearbeitenLoeschen,
    BearbeitenSuchen,
    BearbeitenErsetzen,
    BearbeitenWeitersuchen,
    BearbeitenLinkImBrowserOeffnen,
    // Einfügen
    EinfuegenZeichentabelle,
    EinfuegenDatum,
    EinfuegenDatum1,
    EinfuegenDatum2,
    EinfuegenDatum3,
    EinfuegenDatum4,
    EinfuegenDatum5,
    EinfuegenLinie,
    EinfuegenTextAusDatei,
    // Text
    TextGrossUmwandeln,
    TextKleinUmwandeln,
    TextTabsZuLeerzeichen,
    TextEinruecken,
    TextAusruecken,
    TextUmbrechen,
    TextUmbrechenFensterrand,
    TextUmbrechenNachZeichen,
    TextUmbrechenEinstellen,
    TextSortAuf,
    TextSortAb,
    TextKommentieren,
    TextEntkommentieren,
    // Ansicht
    AnsichtVor,
    AnsichtZurueck,
    AnsichtNebeneinander,
    AnsichtUebereinander,
    AnsichtEinzelfenster,
    AnsichtPreset0,
    AnsichtPreset1,
    AnsichtPreset2,
    // Kodierung
    KodierungUTF8,
    KodierungUTF8BOM,
    KodierungANSI,
    KodierungUCS2LE,
    KodierungUCS2BE,
    // Hilfe
    HilfeInhalt,
    HilfeInfo,
    // "ohne" closes the list: the languages' own highlighter commands come
    // from their descriptors and follow it in the table and the menu.
    HighlighterOhne,
};

inline constexpr size_t kCommandCount = static_cast<size_t>(CommandId::HighlighterOhne) + 1;

constexpr size_t CommandIndex(CommandId id) { return static_cast<size_t>(id); }

}  // namespace vor::app
