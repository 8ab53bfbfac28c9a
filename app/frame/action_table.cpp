#include "app/frame/action_table.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "app/frame/highlighter_choice.h"
#include "highlight/language_descriptor.h"

namespace vor::app {

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The table with each language's command after "ohne", in the menu's order.
std::vector<TActionDef> WithLanguageCommands(std::vector<TActionDef> table) {
    std::vector<TActionDef> languages;
    for (const TVorLanguageDescriptor* language : HighlighterMenuOrder())
        languages.push_back({language->Command, "Highlighter", S(language->Caption), S(""), "", false,
                             "HighlighterHighlighter", "", true});
    auto at = std::find_if(table.begin(), table.end(),
                           [](const TActionDef& def) { return std::string_view(def.Name) == "actHighlighterOhne"; });
    if (at != table.end()) ++at;
    table.insert(at, languages.begin(), languages.end());
    return table;
}

}  // namespace

const std::vector<TActionDef>& ActionTable() {
    static const std::vector<TActionDef> table = WithLanguageCommands({
        // Datei
        {"actDateiNeu", "Datei", S("Neu"), S("Neues Textfenster öffnen"), "", false, "DateiNeu", "document-new", false},
        {"actDateiOeffnen", "Datei", S("Öffnen..."), S("Datei öffnen..."), "Ctrl+O", false, "DateiOeffnen",
         "document-open", false},
        {"actDateiSpeichern", "Datei", S("Speichern"), S("Text speichern"), "Ctrl+S", false, "DateiSpeichern",
         "document-save", false},
        {"actDateiSpeichernUnter", "Datei", S("Speichern unter..."), S("Text speichern unter..."), "Ctrl+Shift+S",
         true, "DateiSpeichernUnter", "document-save-as", false},
        {"actDateiHTMLExport", "Datei", S("Als HTML exportieren..."), S("Text alls HTML exportieren"), "", false,
         "DateiHTMLExport", "text-html", false},
        {"actDateiDrucken", "Datei", S("Drucken..."), S("Text drucken"), "Ctrl+D", false, "DateiDrucken",
         "document-print", false},
        {"actDateiSchliessen", "Datei", S("Schließen"), S("Textfenster schließen"), "Esc", false, "DateiSchliessen",
         "window-close", false},
        {"actDateiEinstellungen", "Datei", S("Einstellungen"), S(""), "", false, "DateiEinstellungen",
         "preferences-system", false},
        {"actDateiBeenden", "Datei", S("Beenden"), S(""), "", false, "DateiBeenden", "application-exit", false},
        // Bearbeiten
        {"actBearbeitenRueckgaengig", "Bearbeiten", S("Rückgängig"), S(""), "Ctrl+Z", true,
         "BearbeitenRueckgaengig", "edit-undo", false},
        {"actBearbeitenWiederherstellen", "Bearbeiten", S("Wiederherstellen"), S(""), "Ctrl+Shift+Z", true,
         "BearbeitenWiederherstellen", "edit-redo", false},
        {"actBearbeitenAllesAuswaehlen", "Bearbeiten", S("Alles auswählen"), S(""), "Ctrl+A", false,
         "BearbeitenAllesAuswaehlen", "edit-select-all", false},
        {"actBearbeitenAusschneiden", "Bearbeiten", S("Ausschneiden"), S(""), "Ctrl+X", false,
         "BearbeitenAusschneiden", "edit-cut", false},
        {"actBearbeitenKopieren", "Bearbeiten", S("Kopieren"), S(""), "Ctrl+C", false, "BearbeitenKopieren",
         "edit-copy", false},
        {"actBearbeitenEinfuegen", "Bearbeiten", S("Einfügen"), S(""), "Ctrl+V", false, "BearbeitenEinfuegen",
         "edit-paste", false},
        {"actBearbeitenEinfuegenAllesErsetzen", "Bearbeiten", S("Einfügen ersetzt alles"),
         S("Gesamten Text durch Zwischenablage ersetzen."), "", false, "BearbeitenEinfuegenErsetztAlles",
         "edit-paste", false},
        {"actBearbeitenLoeschen", "Bearbeiten", S("Löschen"), S(""), "Del", true, "BearbeitenLoeschen",
         "edit-delete", false},
        {"actBearbeitenSuchen", "Bearbeiten", S("Suchen..."), S(""), "Ctrl+F", false, "BearbeitenSuchen", "edit-find",
         false},
        {"actBearbeitenErsetzen", "Bearbeiten", S("Ersetzen..."), S(""), "Ctrl+E", false, "BearbeitenErsetzen",
         "edit-find-replace", false},
        {"actBearbeitenWeitersuchen", "Bearbeiten", S("Weitersuchen"), S(""), "F3", false,
         "BearbeitenWeitersuchen", "go-down-search", false},
        {"actBearbeitenLinkImBrowserOeffnen", "Bearbeiten", S("Link im Browser öffnen"), S(""), "", false,
         "BearbeitenLinkImBrowserOeffnen", "internet-web-browser", false},
        // Einfügen
        {"actEinfuegenZeichentabelle", "Einfügen", S("Einfügen aus Zeichentabelle..."),
         S("Einfügen aus Zeichentabelle"), "", false, "EinfuegenZeichentabelle", "accessories-character-map", false},
        {"actEinfuegenDatum", "Einfügen", S("Datum"), S("Datum einfügen"), "", false, "EinfuegenDatum",
         "x-office-calendar", false},
        {"actEinfuegenDatum1", "Einfügen", S("Tag.Monat.Jahr"), S("Datum einfügen"), "", false, "EinfuegenDatum", "",
         false},
        {"actEinfuegenDatum2", "Einfügen", S("Tag.Monat.Jahr - Uhrzeit"), S("Datum / Uhrzeit einfügen"), "", false,
         "EinfuegenDatum", "", false},
        {"actEinfuegenDatum3", "Einfügen", S("Jahr-Monat-Tag"), S("Datum einfügen"), "", false, "EinfuegenDatum", "",
         false},
        {"actEinfuegenDatum4", "Einfügen", S("Jahr-Monat-Tag - Uhrzeit"), S("Datum / Uhrzeit einfügen"), "", false,
         "EinfuegenDatum", "", false},
        {"actEinfuegenDatum5", "Einfügen", S("Uhrzeit"), S("Uhrzeit einfügen"), "", false, "EinfuegenDatum", "",
         false},
        {"actEinfuegenLinie", "Einfügen", S("Linie"), S("Linie einfügen"), "", false, "EinfuegenLinie",
         "format-text-strikethrough", false},
        {"actEinfuegenTextAusDatei", "Einfügen", S("Text aus Datei..."), S("Text aus Datei einfügen"), "", false,
         "EinfuegenTextAusDatei", "insert-text", false},
        // Text
        {"actTextGrossUmwandeln", "Text", S("In Großbuchstaben umwandeln"), S("In Großbuchstaben umwandeln"), "",
         false, "TextGrossKlein", "format-text-uppercase", false},
        {"actTextKleinUmwandeln", "Text", S("In Kleinbuchstaben umwandeln"), S("In Kleinbuchstaben umwandeln"), "",
         false, "TextGrossKlein", "format-text-lowercase", false},
        {"actTextTabsZuLeerzeichen", "Text", S("Tabs durch Leerzeichen ersetzen"),
         S("Tabs durch Leerzeichen ersetzen"), "", false, "TextTabsZuLeerzeichen", "", false},
        {"actTextEinruecken", "Text", S("Einrücken"), S("Einrücken"), "Ctrl+I", false, "TextEinAusruecken",
         "format-indent-more", false},
        {"actTextAusruecken", "Text", S("Ausrücken"), S("Ausrücken"), "Ctrl+U", false, "TextEinAusruecken",
         "format-indent-less", false},
        {"actTextUmbrechen", "Text", S("Umbrechen"), S("Umbrechen"), "", false, "TextUmbrechen",
         "format-justify-left", false},
        {"actTextUmbrechenFensterrand", "Text", S("Am Fensterrand umbrechen"), S(""), "", false, "", "", true},
        {"actTextUmbrechenNachZeichen", "Text", S("Nach x Zeichen umbrechen"), S(""), "", false, "", "", true},
        {"actTextUmbrechenEinstellen", "Text", S("Umbruchposition"), S(""), "", false, "", "", false},
        {"actTextSortAuf", "Text", S("Aufsteigend sortieren"), S("Aufsteigend sortieren"), "", false,
         "TextSortieren", "view-sort-ascending", false},
        {"actTextSortAb", "Text", S("Absteigend sortieren"), S("Absteigend sortieren"), "", false, "TextSortieren",
         "view-sort-descending", false},
        {"actTextKommentieren", "Text", S("Auswahl kommentieren"), S("Auswahl kommentieren"), "", false,
         "TextKommentieren", "comment", false},
        {"actTextEntkommentieren", "Text", S("Auswahl entkommentieren"), S("Auswahl entkommentieren"), "", false,
         "TextKommentieren", "uncomment", false},
        // Ansicht
        {"actAnsichtVor", "Ansicht", S("Vor"), S("Vor"), "", false, "", "go-next", false},
        {"actAnsichtZurueck", "Ansicht", S("Zurück"), S("Zurück"), "", false, "", "go-previous", false},
        {"actAnsichtNebeneinander", "Ansicht", S("Nebeneinander"), S("Nebeneinander"), "", false,
         "AnsichtNebeneinander", "view-split-left-right", false},
        {"actAnsichtUebereinander", "Ansicht", S("Übereinander"), S("Übereinander"), "", false,
         "AnsichtUebereinander", "view-split-top-bottom", false},
        {"actAnsichtEinzelfenster", "Ansicht", S("Einzelfenster"), S("Einzelfenster"), "", false,
         "AnsichtEinzelfenster", "view-restore", false},
        {"actAnsichtPreset0", "Ansicht", S("Preset 1"), S(""), "", false, "AnsichtPreset", "", false},
        {"actAnsichtPreset1", "Ansicht", S("Preset 2"), S(""), "", false, "AnsichtPreset", "", false},
        {"actAnsichtPreset2", "Ansicht", S("Preset 3"), S(""), "", false, "AnsichtPreset", "", false},
        // Kodierung
        {"actKodierungUTF8", "Kodierung", S("UTF-8"), S(""), "", false, "KodierungKodierung", "", false},
        {"actKodierungUTF8BOM", "Kodierung", S("UTF8BOM"), S(""), "", false, "KodierungKodierung", "", false},
        {"actKodierungANSI", "Kodierung", S("ANSI"), S(""), "", false, "KodierungKodierung", "", false},
        {"actKodierungUCS2LE", "Kodierung", S("UCS2LE Little-Endian"), S(""), "", false, "KodierungKodierung", "",
         false},
        {"actKodierungUCS2BE", "Kodierung", S("UCS2BE Big-Endian"), S(""), "", false, "KodierungKodierung", "",
         false},
        // Highlighter
        {"actHighlighterOhne", "Highlighter", S("ohne"), S(""), "", false, "HighlighterHighlighter", "", true},
        // Hilfe
        {"actHilfeInhalt", "Hilfe", S("Hilfe..."), S("Hilfe"), "", false, "", "help-contents", false},
        {"actHilfeInfo", "Hilfe", S("Programminfo..."), S(""), "", false, "", "help-about", false},
    });
    return table;
}

QString HelpKeyword(const char* anchor) {
    if (anchor == nullptr || *anchor == '\0') return {};
    return QStringLiteral("Hilfe/VorlindoHilfe.html#") + QString::fromLatin1(anchor);
}

namespace {

// Style images standing in where the icon theme has none.
const std::map<std::string, QStyle::StandardPixmap>& StyleImages() {
    static const std::map<std::string, QStyle::StandardPixmap> images = {
        {"document-new", QStyle::SP_FileIcon},
        {"document-open", QStyle::SP_DialogOpenButton},
        {"document-save", QStyle::SP_DialogSaveButton},
        {"document-save-as", QStyle::SP_DriveFDIcon},
        {"window-close", QStyle::SP_DialogCloseButton},
        {"application-exit", QStyle::SP_TitleBarCloseButton},
        {"edit-undo", QStyle::SP_ArrowBack},
        {"edit-redo", QStyle::SP_ArrowForward},
        {"edit-find", QStyle::SP_FileDialogContentsView},
        {"go-next", QStyle::SP_ArrowRight},
        {"go-previous", QStyle::SP_ArrowLeft},
        {"help-contents", QStyle::SP_DialogHelpButton},
        {"help-about", QStyle::SP_MessageBoxInformation},
        {"view-restore", QStyle::SP_TitleBarNormalButton},
        {"document-print", QStyle::SP_ComputerIcon},
        {"edit-delete", QStyle::SP_TrashIcon},
    };
    return images;
}

// A 20-pixel sign with the first letters of the caption.
QIcon DrawnImage(const QString& caption) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x30, 0x50, 0x80));
    painter.setBrush(QColor(0xE8, 0xF0, 0xFA));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    QString sign;
    for (const QChar c : caption) {
        if (c.isLetter()) sign += c;
        if (sign.size() == 2) break;
    }
    painter.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, sign);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

QIcon ActionImage(const char* themeName, const QString& caption) {
    if (themeName == nullptr || *themeName == '\0') return {};
    const QString name = QString::fromLatin1(themeName);
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    const auto found = StyleImages().find(themeName);
    if (found != StyleImages().end() && QApplication::style() != nullptr)
        return QApplication::style()->standardIcon(found->second);
    return DrawnImage(caption);
}

QImage BitmapGrau(const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_RGBA64);
    const float wr = 0.30f;
    const float wg = 0.59f;
    const float wb = 0.11f;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgba64 p = row[x];
            const float sum = (wr * static_cast<float>(p.red()) + wg * static_cast<float>(p.green())) +
                              wb * static_cast<float>(p.blue());
            const float rounded = std::nearbyint(sum);  // ties to even in the default rounding mode
            const auto v = static_cast<quint16>(std::clamp(rounded, 0.0f, 65535.0f));
            row[x] = QRgba64::fromRgba64(v, v, v, p.alpha());
        }
    }
    return image;
}

QIcon BilderlisteGrauKopieren(const QIcon& source) {
    QIcon result;
    QList<QSize> sizes = source.availableSizes();
    if (sizes.isEmpty()) sizes = {QSize(20, 20), QSize(32, 32)};
    for (const QSize& size : sizes) {
        const QPixmap normal = source.pixmap(size);
        if (normal.isNull()) continue;
        result.addPixmap(normal, QIcon::Normal);
        result.addPixmap(QPixmap::fromImage(BitmapGrau(normal.toImage())), QIcon::Disabled);
    }
    return result;
}

}  // namespace vor::app
