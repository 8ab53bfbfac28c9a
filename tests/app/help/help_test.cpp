// The help pages and how they are reached: every anchor an action or window
// names exists in the shipped pages, the pages parse cleanly, the address
// handed to the browser survives awkward folder names, F1 finds the
// keyword of the focused control; and the program-information window.

#include <QDesktopServices>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "app/commands/character_map.h"
#include "app/commands/text_commands.h"
#include "app/commands/wrapping_tool_bar.h"
#include "app/files/status_notices.h"
#include "app/frame/action_table.h"
#include "app/frame/version_info.h"
#include "app/help/help.h"
#include "app/help/help_commands.h"
#include "app/help/info_window.h"
#include "app/services/qt_ui_services.h"
#include "app/settings/settings_dialog.h"
#include "base/virtual_keys.h"
#include "model/editor_commands.h"
#include "model/key_strokes.h"
#include "tests/app/app_test_support.h"
#include "text/saving/file_io.h"

namespace vor::app::testing {

// Receives the addresses QDesktopServices would hand to the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls.push_back(url); }
};

namespace {

const QString kHelpSource = QStringLiteral(VOR_HELP_SOURCE);

// libxml2's messages while one page is parsed.
void CollectError(void* context, const xmlError* error) {
    auto* messages = static_cast<std::vector<std::string>*>(context);
    messages->push_back(std::to_string(error->line) + ": " + (error->message != nullptr ? error->message : ""));
}

struct TParsedPage {
    std::vector<std::string> Errors;
    std::vector<std::string> Ids;
};

void CollectIds(xmlNode* node, std::vector<std::string>& ids) {
    for (xmlNode* n = node; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlChar* id = xmlGetProp(n, reinterpret_cast<const xmlChar*>("id"))) {
            ids.emplace_back(reinterpret_cast<const char*>(id));
            xmlFree(id);
        }
        CollectIds(n->children, ids);
    }
}

TParsedPage ParsePage(const QString& file) {
    TParsedPage page;
    const std::string bytes = ReadBytes(file.toStdString());
    if (bytes.empty()) {
        page.Errors.push_back("missing or empty");
        return page;
    }
    xmlSetStructuredErrorFunc(&page.Errors, reinterpret_cast<xmlStructuredErrorFunc>(&CollectError));
    htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8", HTML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (doc == nullptr) {
        page.Errors.push_back("not parsed");
        return page;
    }
    CollectIds(xmlDocGetRootElement(doc), page.Ids);
    xmlFreeDoc(doc);
    return page;
}

// What a page says, for checking its statements against the program: the
// text of every element (whitespace runs as one blank, trimmed), keyed by
// the id of the section that holds it ("" outside any), and each table
// row's cells.
struct TPageText {
    std::map<std::string, std::vector<std::string>> ElementsBySection;
    std::vector<std::vector<std::string>> Rows;
};

std::string Simplified(const xmlChar* text) {
    if (text == nullptr) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(text)).simplified().toStdString();
}

std::string ElementText(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = Simplified(content);
    xmlFree(content);
    return text;
}

void CollectText(xmlNode* node, const std::string& section, TPageText& page) {
    for (xmlNode* n = node; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        std::string inside = section;
        if (xmlChar* id = xmlGetProp(n, reinterpret_cast<const xmlChar*>("id"))) {
            inside = reinterpret_cast<const char*>(id);
            xmlFree(id);
        }
        page.ElementsBySection[inside].push_back(ElementText(n));
        if (xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>("tr")) == 0) {
            std::vector<std::string> cells;
            for (xmlNode* c = n->children; c != nullptr; c = c->next)
                if (c->type == XML_ELEMENT_NODE) cells.push_back(ElementText(c));
            page.Rows.push_back(std::move(cells));
        }
        CollectText(n->children, inside, page);
    }
}

TPageText ReadPageText(const QString& file) {
    TPageText page;
    const std::string bytes = ReadBytes(file.toStdString());
    htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                    HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    if (doc == nullptr) return page;
    CollectText(xmlDocGetRootElement(doc), std::string(), page);
    xmlFreeDoc(doc);
    return page;
}

// Whether a section (or, for "", the whole page) names a caption as the
// program shows it: in German quotation marks, or as the whole text of an
// element (a heading, a table cell).
bool Names(const TPageText& page, const std::string& section, const std::string& caption) {
    const std::string quoted = "\u201E" + caption + "\u201C";
    for (const auto& [id, elements] : page.ElementsBySection) {
        if (!section.empty() && id != section) continue;
        for (const std::string& text : elements)
            if (text == caption || text.find(quoted) != std::string::npos) return true;
    }
    return false;
}

// A menu entry's text without its accelerator mark (no caption holds a
// "&" of its own).
std::string MenuText(const QAction* action) { return action->text().remove(QLatin1Char('&')).toStdString(); }

class HelpTest : public AppTest {
protected:
    void StartWithHelp(const QString& folder = kHelpSource) {
        Start();
        S().HelpBase = folder.toStdString();
    }
    // The page and anchor of the last address handed to the browser.
    std::pair<QString, QString> LastHelp() const {
        if (ui_.OpenedUrls.empty()) return {};
        const QUrl& url = ui_.OpenedUrls.back();
        return {QFileInfo(url.toLocalFile()).fileName(), url.fragment()};
    }
};

TEST_F(HelpTest, ThePagesParseWithoutErrorsAndHaveUniqueIds) {
    QDirIterator pages(kHelpSource, {QStringLiteral("*.html")}, QDir::Files);
    int count = 0;
    while (pages.hasNext()) {
        const QString file = pages.next();
        SCOPED_TRACE(file.toStdString());
        ++count;
        const TParsedPage page = ParsePage(file);
        EXPECT_TRUE(page.Errors.empty()) << page.Errors.front();
        const std::set<std::string> unique(page.Ids.begin(), page.Ids.end());
        EXPECT_EQ(unique.size(), page.Ids.size());
    }
    EXPECT_GE(count, 1);
}

TEST_F(HelpTest, EveryAnchorThatAnActionOrWindowNamesExistsInTheShippedPages) {
    StartWithHelp();
    std::set<QString> keywords;
    for (const TActionDef& def : ActionTable())
        if (*def.HelpAnchor != '\0') keywords.insert(HelpKeyword(def.HelpAnchor));
    // The windows, their controls and the actions as the main window holds
    // them (tool windows built elsewhere carry theirs too).
    const auto collect = [&](const QObject* object) {
        const QString keyword = object->property("helpKeyword").toString();
        if (!keyword.isEmpty()) keywords.insert(keyword);
    };
    collect(&W());
    for (const QObject* child : W().findChildren<QObject*>()) collect(child);
    // The find, replace, print and character-map windows name these.
    for (const char* anchor : {"BearbeitenSuchen", "BearbeitenErsetzen", "DateiDrucken", "EinfuegenZeichentabelle",
                               "DateiEinstellungen", "DateiZuletztGeoeffnet", "BearbeitenEinfuegenErsetztAlles"})
        keywords.insert(HelpKeyword(anchor));
    ASSERT_GE(keywords.size(), 38u);

    std::map<QString, std::set<std::string>> idsOfPage;
    for (const QString& keyword : keywords) {
        SCOPED_TRACE(keyword.toStdString());
        const std::optional<QUrl> url = HilfeUrl(kHelpSource, keyword);
        ASSERT_TRUE(url.has_value());
        const QString page = url->toLocalFile();
        if (!idsOfPage.contains(page)) {
            const TParsedPage parsed = ParsePage(page);
            EXPECT_TRUE(parsed.Errors.empty());
            idsOfPage[page] = std::set<std::string>(parsed.Ids.begin(), parsed.Ids.end());
        }
        if (url->hasFragment()) {
            EXPECT_TRUE(idsOfPage[page].contains(url->fragment().toStdString()));
        }
    }
}

// The page tells each menu entry by the caption the menu shows: a command
// with a help anchor in its own section (F1 on the entry leads there), the
// menus, submenus and the other entries somewhere on the page. A caption
// changed in the program, or a section that names a command otherwise,
// fails here.
TEST_F(HelpTest, EveryMenuEntryIsNamedByItsCaptionWhereItsHelpLeads) {
    StartWithHelp();
    W().CommandStatesUpdate();
    const TPageText page = ReadPageText(kHelpSource + QStringLiteral("/VorlindoHilfe.html"));
    ASSERT_FALSE(page.ElementsBySection.empty());
    int entries = 0;
    std::function<void(const QMenu&)> walk = [&](const QMenu& menu) {
        for (const QAction* action : menu.actions()) {
            if (action->isSeparator() || !action->isVisible()) continue;
            const std::string caption = MenuText(action);
            const std::optional<QUrl> url = HilfeUrl(kHelpSource, action->property("helpKeyword").toString());
            const std::string section = url ? url->fragment().toStdString() : std::string();
            SCOPED_TRACE(caption + " in #" + section);
            EXPECT_TRUE(Names(page, section, caption));
            ++entries;
            if (action->menu() != nullptr) walk(*action->menu());
        }
    };
    for (const QAction* top : W().menuBar()->actions()) {
        ASSERT_NE(top->menu(), nullptr);
        SCOPED_TRACE(MenuText(top));
        EXPECT_TRUE(Names(page, "", MenuText(top)));
        walk(*top->menu());
    }
    EXPECT_GE(entries, 70);
}

// The keys a row of the page's tables of keys names in its first cell:
// "Strg+Y", "Pos1, Ende", and ranges of digits, "Strg+0 bis Strg+9".
std::vector<std::string> KeysOfCell(const std::string& cell) {
    std::vector<std::string> keys;
    for (const QString& part : QString::fromStdString(cell).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QStringList range = part.split(QStringLiteral(" bis "));
        if (range.size() != 2) {
            keys.push_back(part.toStdString());
            continue;
        }
        const QString first = range[0];
        const QString last = range[1];
        const QString prefix = first.chopped(1);
        if (first.isEmpty() || last.size() != first.size() || !last.startsWith(prefix) || !first.back().isDigit() ||
            !last.back().isDigit() || last.back() < first.back()) {
            keys.push_back(part.toStdString());  // not a range: named as it stands, and found nowhere
            continue;
        }
        for (char16_t digit = first.back().unicode(); digit <= last.back().unicode(); ++digit)
            keys.push_back((prefix + QChar(digit)).toStdString());
    }
    return keys;
}

// Strg, Umschalt and Alt, in the order the page writes them; empty for a
// modifier the page has no name for.
std::optional<std::string> GermanModifiers(bool ctrl, bool shift, bool alt, bool other) {
    if (other) return std::nullopt;
    std::string text;
    if (ctrl) text += "Strg+";
    if (shift) text += "Umschalt+";
    if (alt) text += "Alt+";
    return text;
}

// A key of the key map by the name on German keyboards; empty for a key the
// page would have no name for.
std::optional<std::string> GermanKeyName(uint16_t key) {
    if ((key >= VK_A && key <= VK_Z) || (key >= VK_0 && key <= VK_9)) return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key < VK_F1 + 24) return "F" + std::to_string(key - VK_F1 + 1);
    static const std::map<uint16_t, std::string> names{
        {VK_UP, "Pfeil oben"},   {VK_DOWN, "Pfeil unten"}, {VK_LEFT, "Pfeil links"}, {VK_RIGHT, "Pfeil rechts"},
        {VK_PRIOR, "Bild auf"},  {VK_NEXT, "Bild ab"},     {VK_HOME, "Pos1"},        {VK_END, "Ende"},
        {VK_INSERT, "Einfg"},    {VK_DELETE, "Entf"},      {VK_BACK, "Rück"},        {VK_RETURN, "Eingabe"},
        {VK_TAB, "Tab"},         {VK_ESCAPE, "Esc"},       {VK_EXECUTE, "Plus"},
    };
    const auto found = names.find(key);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> GermanChord(uint16_t key, TShiftState shift) {
    const std::optional<std::string> modifiers =
        GermanModifiers(shift.Contains(ssCtrl), shift.Contains(ssShift), shift.Contains(ssAlt),
                        (shift - TShiftState{ssCtrl, ssShift, ssAlt}) != TShiftState{});
    const std::optional<std::string> name = GermanKeyName(key);
    if (!modifiers || !name) return std::nullopt;
    return *modifiers + *name;
}

// A shortcut of the window's commands as the key map would name its key.
std::optional<std::string> GermanShortcut(const QKeySequence& keys) {
    if (keys.count() != 1) return std::nullopt;
    const QKeyCombination chord = keys[0];
    const Qt::KeyboardModifiers modifiers = chord.keyboardModifiers();
    const std::optional<std::string> prefix =
        GermanModifiers(modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier),
                        modifiers.testFlag(Qt::AltModifier),
                        (modifiers & ~(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) != 0);
    const int key = chord.key();
    std::optional<std::string> name;
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        name = std::string(1, static_cast<char>(key));
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        name = "F" + std::to_string(key - Qt::Key_F1 + 1);
    else {
        static const std::map<int, uint16_t> keysOfTheMap{
            {Qt::Key_Up, VK_UP},         {Qt::Key_Down, VK_DOWN},     {Qt::Key_Left, VK_LEFT},
            {Qt::Key_Right, VK_RIGHT},   {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
            {Qt::Key_Home, VK_HOME},     {Qt::Key_End, VK_END},       {Qt::Key_Insert, VK_INSERT},
            {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Return, VK_RETURN},
            {Qt::Key_Tab, VK_TAB},       {Qt::Key_Escape, VK_ESCAPE},
        };
        const auto found = keysOfTheMap.find(key);
        if (found != keysOfTheMap.end()) name = GermanKeyName(found->second);
    }
    if (!prefix || !name) return std::nullopt;
    return *prefix + *name;
}

// What a row of the list of keys must say of the editor command its key
// runs: every one of Words; where Side is set, that word too, and in a row
// of two keys that says "A bzw. B", in the half of the key's place (the
// first key A, the second B); where Base is set, the row says the key acts
// as the same key without the modifiers Without, and the key map binds that
// key to Base; where Digit is set, the key is that digit key (a row "Strg+0
// bis Strg+9" says that the digit is the bookmark's number).
struct TRowWords {
    std::vector<std::string> Words;
    const char* Side = nullptr;
    std::optional<TVorEditorCommand> Base;
    TShiftState Without;
    int Digit = -1;
};

// An entry names only the fields that differ from their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

const std::map<TVorEditorCommand, TRowWords>& WordsOfCommands() {
    static const std::map<TVorEditorCommand, TRowWords> table = [] {
        std::map<TVorEditorCommand, TRowWords> words{
            {ecUp, {.Words = {"Cursor", "eine Zeile nach"}, .Side = "oben"}},
            {ecDown, {.Words = {"Cursor", "eine Zeile nach"}, .Side = "unten"}},
            {ecLeft, {.Words = {"Cursor", "ein Zeichen nach"}, .Side = "links"}},
            {ecRight, {.Words = {"Cursor", "ein Zeichen nach"}, .Side = "rechts"}},
            {ecWordLeft, {.Words = {"ein Wort nach"}, .Side = "links"}},
            {ecWordRight, {.Words = {"ein Wort nach"}, .Side = "rechts"}},
            {ecScrollUp, {.Words = {"rollt den Text"}}},
            {ecScrollDown, {.Words = {"rollt den Text"}}},
            {ecLineStart, {.Words = {"an den Anfang der Zeile", "Einrückung"}}},
            {ecLineEnd, {.Words = {"an das Ende der Zeile"}}},
            {ecPageUp, {.Words = {"eine Fensterhöhe"}, .Side = "oben"}},
            {ecPageDown, {.Words = {"eine Fensterhöhe"}, .Side = "unten"}},
            {ecPageTop, {.Words = {"Zeile des Fensters"}, .Side = "oberste"}},
            {ecPageBottom, {.Words = {"Zeile des Fensters"}, .Side = "unterste"}},
            {ecEditorTop, {.Words = {"des Textes"}, .Side = "Anfang"}},
            {ecEditorBottom, {.Words = {"des Textes"}, .Side = "Ende"}},
            {ecNormalSelect, {.Words = {"wie danach markiert wird", "Zeichen für Zeichen (N"}}},
            {ecColumnSelect, {.Words = {"wie danach markiert wird", "rechteckiger Block (C)"}}},
            {ecLineSelect, {.Words = {"wie danach markiert wird", "ganzen Zeilen (L)"}}},
            {ecMatchBracket, {.Words = {"springt zur passenden Klammer"}}},
            {ecToggleMode, {.Words = {"wechselt zwischen „Einfügen“ und „Überschreiben“"}}},
            {ecCopy, {.Words = {"Kopieren"}}},
            {ecPaste, {.Words = {"Einfügen"}}},
            {ecCut, {.Words = {"Ausschneiden"}}},
            {ecSelectAll, {.Words = {"Alles auswählen"}}},
            {ecUndo, {.Words = {"Rückgängig"}}},
            {ecRedo, {.Words = {"Wiederherstellen"}}},
            {ecBlockIndent, {.Words = {"Einrücken"}}},
            {ecBlockUnindent, {.Words = {"Ausrücken"}}},
            // The menu's "Löschen" is Entf's command in the text too.
            {ecDeleteChar, {.Words = {"Löschen"}}},
            {ecDeleteLastChar, {.Words = {"löscht das Zeichen links vom Cursor"}}},
            {ecDeleteLastWord, {.Words = {"löscht das Wort links vom Cursor"}}},
            {ecDeleteWord, {.Words = {"löscht rechts vom Cursor bis zum Ende des Wortes"}}},
            {ecDeleteLine, {.Words = {"löscht die Zeile des Cursors"}}},
            {ecDeleteEOL, {.Words = {"löscht bis zum Zeilenende"}}},
            {ecLineBreak, {.Words = {"beginnt eine neue Zeile"}}},
            {ecInsertLine, {.Words = {"fügt einen Zeilenumbruch ein", "bleibt vor ihm"}}},
            {ecTab, {.Words = {"fügt Leerzeichen bis zum nächsten Tabstopp ein"}}},
            {ecShiftTab, {.Words = {"ändert aber nichts"}}},
            {EcFoldLevel0, {.Words = {"klappt alle Blöcke auf"}, .Digit = 0}},
            {EcFoldCurrent, {.Words = {"klappt den Block zu, in dem der Cursor steht"}}},
            {EcUnFoldCurrent, {.Words = {"klappt den Block in der Zeile des Cursors auf", "die Taste mit „+“"}}},
            {EcToggleMarkupWord, {.Words = {"hält die graue Markierung", "Alt+M auf demselben Wort löst sie"}}},
        };
        const TShiftState shift{ssShift};
        const TShiftState shiftAlt{ssShift, ssAlt};
        const std::pair<TVorEditorCommand, TVorEditorCommand> selecting[] = {
            {ecSelUp, ecUp},
            {ecSelDown, ecDown},
            {ecSelLeft, ecLeft},
            {ecSelRight, ecRight},
            {ecSelWordLeft, ecWordLeft},
            {ecSelWordRight, ecWordRight},
            {ecSelPageUp, ecPageUp},
            {ecSelPageDown, ecPageDown},
            {ecSelPageTop, ecPageTop},
            {ecSelPageBottom, ecPageBottom},
            {ecSelLineStart, ecLineStart},
            {ecSelLineEnd, ecLineEnd},
            {ecSelEditorTop, ecEditorTop},
            {ecSelEditorBottom, ecEditorBottom},
        };
        for (const auto& [command, base] : selecting)
            words[command] = {.Words = {"wie dieselbe Taste ohne Umschalt und markiert"}, .Base = base, .Without = shift};
        const std::pair<TVorEditorCommand, TVorEditorCommand> columns[] = {
            {ecColSelUp, ecUp},
            {ecColSelDown, ecDown},
            {ecColSelLeft, ecLeft},
            {ecColSelRight, ecRight},
            {ecColSelPageUp, ecPageUp},
            {ecColSelPageDown, ecPageDown},
            {ecColSelPageTop, ecPageTop},
            {ecColSelPageBottom, ecPageBottom},
            {ecColSelLineStart, ecLineStart},
            {ecColSelLineEnd, ecLineEnd},
        };
        for (const auto& [command, base] : columns)
            words[command] = {.Words = {"wie dieselbe Taste ohne Umschalt und Alt", "rechteckigen Block"},
                              .Base = base,
                              .Without = shiftAlt};
        // To the text's first or last line these keep the column, where Strg+Pos1 and Strg+Ende go to the text's
        // start and end (TheColumnKeysToTheTextsFirstAndLastLineKeepTheColumn).
        words[ecColSelEditorTop] = {.Words = {"in seiner Spalte", "rechteckigen Block"}, .Side = "erste"};
        words[ecColSelEditorBottom] = {.Words = {"in seiner Spalte", "rechteckigen Block"}, .Side = "letzte"};
        for (int digit = 0; digit <= 9; ++digit) {
            words[ecGotoMarker0 + digit] = {.Words = {"springt zum Lesezeichen 0 bis 9"}, .Digit = digit};
            words[ecSetMarker0 + digit] = {.Words = {"setzt das Lesezeichen 0 bis 9"}, .Digit = digit};
        }
        for (int level = 1; level <= 9; ++level)
            words[EcFoldLevel1 + level - 1] = {.Words = {"klappt Blöcke zu", "Umschalt+Alt+1 alle"}, .Digit = level};
        return words;
    }();
    return table;
}

#pragma GCC diagnostic pop

// Whether a row says what `words` ask of the key at `place` among the row's
// `keys` keys; "" when it does, else what it lacks.
std::string RowLacks(const std::vector<std::string>& row, size_t place, size_t keys, const TRowWords& words) {
    const std::string& says = row[1];
    for (const std::string& word : words.Words)
        if (says.find(word) == std::string::npos) return "\"" + word + "\"";
    if (words.Side == nullptr) return {};
    const size_t either = says.find(" bzw. ");
    std::string half = says;
    if (either != std::string::npos && keys == 2) half = place == 0 ? says.substr(0, either) : says.substr(either + 6);
    if (half.find(words.Side) == std::string::npos) return "\"" + std::string(words.Side) + "\" in \"" + half + "\"";
    return {};
}

// The page's list of keys names every key of the text's key map (in a row
// that says what the key's command does, by WordsOfCommands), every
// shortcut of the window's commands (in a row that begins with the
// command's caption) and every menu letter of the bar (in a row that names
// the menu), and no key that does none of these: a binding added to the
// key map or a command's shortcut added without its line here fails, so
// does a row that tells another command than its key's, and so does a line
// left behind by a key taken away.
TEST_F(HelpTest, TheListOfKeysNamesEveryBindingAndShortcutAndNoOtherKey) {
    StartWithHelp();
    const TPageText page = ReadPageText(kHelpSource + QStringLiteral("/VorlindoHilfe.html"));
    // Each key the page lists, with the rows that list it.
    std::map<std::string, std::vector<const std::vector<std::string>*>> listed;
    for (const std::vector<std::string>& row : page.Rows)
        if (row.size() >= 2)
            for (const std::string& key : KeysOfCell(row[0])) listed[key].push_back(&row);
    const auto rowsOf = [&](const std::string& key) {
        const auto found = listed.find(key);
        return found != listed.end() ? found->second : std::vector<const std::vector<std::string>*>{};
    };
    std::set<std::string> known;

    // The key map of the text, as the editor holds it; each row that lists
    // a key says what its command does.
    const TVorEditKeyStrokes& keyMap = *Current()->Keystrokes();
    ASSERT_GE(keyMap.Count(), 100);
    const auto commandOf = [&](uint16_t key, TShiftState shift) -> std::optional<TVorEditorCommand> {
        for (int i = 0; i < keyMap.Count(); ++i)
            if (keyMap.Items(i).Key() == key && keyMap.Items(i).Shift() == shift && keyMap.Items(i).Key2() == 0)
                return keyMap.Items(i).Command();
        return std::nullopt;
    };
    for (int i = 0; i < keyMap.Count(); ++i) {
        const TVorEditKeyStroke& binding = keyMap.Items(i);
        SCOPED_TRACE(binding.GetDisplayName());
        ASSERT_EQ(binding.Key2(), 0) << "a binding of two keys: the page has no form for it yet";
        const std::optional<std::string> chord = GermanChord(binding.Key(), binding.Shift());
        ASSERT_TRUE(chord.has_value()) << "no German name for key " << binding.Key();
        known.insert(*chord);
        const auto rows = rowsOf(*chord);
        EXPECT_FALSE(rows.empty()) << *chord;
        const auto words = WordsOfCommands().find(binding.Command());
        ASSERT_NE(words, WordsOfCommands().end()) << "no words for command " << binding.Command();
        for (const std::vector<std::string>* row : rows) {
            const std::vector<std::string> keys = KeysOfCell((*row)[0]);
            const size_t place = static_cast<size_t>(std::find(keys.begin(), keys.end(), *chord) - keys.begin());
            EXPECT_EQ(RowLacks(*row, place, keys.size(), words->second), "") << *chord << ": " << (*row)[1];
        }
        if (words->second.Base) {
            EXPECT_EQ(commandOf(binding.Key(), binding.Shift() - words->second.Without), words->second.Base) << *chord;
        }
        if (words->second.Digit >= 0) {
            EXPECT_EQ(binding.Key(), VK_0 + words->second.Digit) << *chord;
        }
    }

    // The shortcuts of the window's commands, with the captions they show.
    int shortcuts = 0;
    for (const QAction* action : W().findChildren<QAction*>()) {
        for (const QKeySequence& keys : action->shortcuts()) {
            const std::string caption = MenuText(action);
            const std::optional<std::string> chord = GermanShortcut(keys);
            SCOPED_TRACE(keys.toString().toStdString() + " " + caption);
            ASSERT_TRUE(chord.has_value());
            ++shortcuts;
            known.insert(*chord);
            const auto rows = rowsOf(*chord);
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::vector<std::string>* row) {
                return (*row)[1].starts_with(caption);
            })) << *chord;
        }
    }
    EXPECT_GE(shortcuts, 17);

    // The menus of the bar open with Alt and their letter.
    for (const QAction* top : W().menuBar()->actions()) {
        const QKeySequence letter = QKeySequence::mnemonic(top->text());
        ASSERT_EQ(letter.count(), 1);
        const std::optional<std::string> chord = GermanShortcut(QKeySequence(letter[0].key() | Qt::AltModifier));
        ASSERT_TRUE(chord.has_value());
        SCOPED_TRACE(*chord);
        known.insert(*chord);
        const auto rows = rowsOf(*chord);
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::vector<std::string>* row) {
            return (*row)[1].find("\u201E" + MenuText(top) + "\u201C") != std::string::npos;
        }));
    }

    // The keys of the search windows that open a tool button's drop-down:
    // each in a row that names the button's caption.
    int dropDowns = 0;
    for (const char* name : {"frmSuchen", "frmErsetzen", "frmFundstellen"}) {
        const QDialog* window = W().ToolWindow(QString::fromLatin1(name));
        ASSERT_NE(window, nullptr) << name;
        for (const QShortcut* key : window->findChildren<QShortcut*>()) {
            const auto* button = qobject_cast<const QToolButton*>(key->property("dropDownButton").value<QObject*>());
            if (button == nullptr) continue;
            const std::optional<std::string> chord = GermanShortcut(key->key());
            SCOPED_TRACE(std::string(name) + " " + key->key().toString().toStdString());
            ASSERT_TRUE(chord.has_value());
            ++dropDowns;
            known.insert(*chord);
            const std::string caption = "\u201E" + button->toolTip().toStdString() + "\u201C";
            const auto rows = rowsOf(*chord);
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::vector<std::string>* row) {
                return (*row)[1].find(caption) != std::string::npos;
            })) << *chord << " opens " << caption;
        }
    }
    EXPECT_EQ(dropDowns, 4);

    // F1 is the context help's own key, no command's.
    known.insert("F1");
    for (const auto& [key, rows] : listed) {
        // The tables' heads.
        if (key == "Taste") continue;
        EXPECT_TRUE(known.contains(key)) << "the page lists " << key << ", which does nothing of its own";
    }
}

// What the list of keys says of Strg+Umschalt+Alt+Pos1 and Ende, through the keys: the caret goes to the text's first
// or last line and keeps its column, selecting a block.
TEST_F(HelpTest, TheColumnKeysToTheTextsFirstAndLastLineKeepTheColumn) {
    Start({QString::fromStdString(MakeFile("spalten.txt", "abcdefgh\nabcdefgh\nabcdefgh\nabcdefgh"))});
    Current()->SetCaretXY({4, 2});
    const Qt::KeyboardModifiers column = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    Key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    Key(Qt::Key_Home, column);
    EXPECT_EQ(Current()->GetCaretXY(), (TPoint{5, 1}));
    EXPECT_EQ(Current()->SelectionMode(), smColumn);
    EXPECT_EQ(Current()->GetSelText(), "d\r\nd");
    Key(Qt::Key_End, column);
    EXPECT_EQ(Current()->GetCaretXY(), (TPoint{5, 4}));
    EXPECT_EQ(Current()->GetSelText(), "d\r\nd\r\nd");
    // The keys without Umschalt and Alt go to the text's start and end.
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Current()->GetCaretXY(), (TPoint{1, 1}));
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Current()->GetCaretXY(), (TPoint{9, 4}));
}

// What "Umbrechen" says of tabs and of where a line breaks, through the command: a line that is too long only with its
// tabs widened stays with its tabs; once a line is too long, every tab becomes spaces, and a line with no blank within
// the width breaks after as many characters, the blank after them beginning the next line.
TEST_F(HelpTest, WrappingDecidesWithATabAsOneCharacterAndBreaksWhereItsSectionSays) {
    struct Case {
        const char* Name;
        const char* Text;
        std::vector<std::string> Wrapped;
    };
    const Case cases[] = {
        {"no line longer with a tab as one", "ab\tcd\nxy", {"ab\tcd", "xy"}},
        {"one line too long: every tab goes", "abcde fgh\na\tb", {"abcde", " fgh", "a  b"}},
        {"at the last blank within the width, which goes", "abcd efgh ij", {"abcd", "efgh", "ij"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Start({QString::fromStdString(MakeFile("umbruch.txt", c.Text))});
        S().CurrentPreset().UmbruchPos = 5;
        S().CurrentPreset().Tabweite = 2;
        Trigger("actTextUmbrechenNachZeichen");
        std::vector<std::string> lines;
        for (int32_t i = 0; i < Current()->Lines()->GetCount(); ++i) lines.push_back(Current()->Lines()->GetString(i));
        EXPECT_EQ(lines, c.Wrapped);
        window_.reset();
    }
}

// The waiting paragraph and the status bar's section quote what the status bar says.
TEST_F(HelpTest, TheSaveSectionsQuoteTheStatusBarsNotices) {
    const TPageText page = ReadPageText(kHelpSource + QStringLiteral("/VorlindoHilfe.html"));
    ASSERT_FALSE(page.ElementsBySection.empty());
    EXPECT_TRUE(Names(page, "DateiSpeichernFragen", MakeNotice(TNoticeKind::nkRunning).Words.toStdString()));
    EXPECT_TRUE(Names(page, "Statusleiste", MakeNotice(TNoticeKind::nkWaiting).Words.toStdString()));
}

// "Speichern unter" for an unnamed document starts where "Speichern unter" last chose a name ("Speichern" of an
// unnamed document is one): neither Strg+S of a named document nor a save of an unnamed one on closing moves it.
TEST_F(HelpTest, SaveAsOfAnUnnamedDocumentStartsWhereSaveAsLastChoseAName) {
    for (const char* folder : {"eins", "zwei", "drei"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path(folder))));
    Start({QString::fromStdString(MakeFile("zwei/b.txt", "b\n"))});
    Trigger("actDateiNeu");
    Type(QStringLiteral("a"));
    ui_.SaveAnswers = {QString::fromStdString(Path("eins/a.txt"))};
    Trigger("actDateiSpeichern");
    ASSERT_EQ(ReadBytes(Path("eins/a.txt")), "a\n");
    // Strg+S of the named document in another folder.
    W().TextfensterAnzeigen(0);
    Type(QStringLiteral("+"));
    Trigger("actDateiSpeichern");
    ASSERT_EQ(ReadBytes(Path("zwei/b.txt")), "+b\n");
    // An unnamed document saved on closing, in a third folder.
    Trigger("actDateiNeu");
    Type(QStringLiteral("c"));
    ui_.TaskAnswers = {mrYes};
    ui_.SaveAnswers = {QString::fromStdString(Path("drei/c.txt"))};
    Trigger("actDateiSchliessen");
    ASSERT_EQ(ReadBytes(Path("drei/c.txt")), "c\n");
    Trigger("actDateiNeu");
    Type(QStringLiteral("d"));
    ui_.SaveAnswers = {std::nullopt};
    Trigger("actDateiSpeichernUnter");
    ASSERT_EQ(ui_.SaveRequests.size(), 3u);
    EXPECT_EQ(QFileInfo(ui_.SaveRequests.back().Folder).canonicalFilePath(),
              QFileInfo(QString::fromStdString(Path("eins"))).canonicalFilePath());
    EXPECT_EQ(ui_.SaveRequests.back().FileName, QStringLiteral("Noname.txt"));
}

// "Alle speichern" spares only the question whether to save: an unnamed document still asks for its name, and a file
// changed meanwhile still asks "Datei geändert".
TEST_F(HelpTest, AlleSpeichernStillAsksForANameAndTheSaveQuestions) {
    const TPageText page = ReadPageText(kHelpSource + QStringLiteral("/VorlindoHilfe.html"));
    EXPECT_TRUE(Names(page, "DateiBeenden", "Datei geändert"));
    const std::string file = MakeFile("f.txt", "alt\n");
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("+"));
    Trigger("actDateiNeu");
    Type(QStringLiteral("neu"));
    WriteBytes(file, "anders geschrieben\n");
    ui_.TaskAnswers = {mrSaveAll, mrYes};
    ui_.SaveAnswers = {QString::fromStdString(Path("neu.txt"))};
    QCloseEvent event;
    QCoreApplication::sendEvent(&W(), &event);
    EXPECT_TRUE(event.isAccepted());
    ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
    EXPECT_EQ(ui_.TaskDialogs[0].CustomButtons.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[1].Title, QStringLiteral("Datei geändert"));
    ASSERT_EQ(ui_.SaveRequests.size(), 1u);
    EXPECT_EQ(ui_.SaveRequests[0].FileName, QStringLiteral("Noname.txt"));
    EXPECT_EQ(ReadBytes(file), "+alt\n");
    EXPECT_EQ(ReadBytes(Path("neu.txt")), "neu\n");
}

// The character map's section says that Return on a character inserts it. The key goes to the grid as a person's
// does; the dialog must not also press a button with it (its help button opened this page at every Return).
TEST_F(HelpTest, ReturnOnACharacterOfTheCharacterMapInsertsItAndOpensNoPage) {
    StartWithHelp();
    Type(QStringLiteral("ab"));
    Current()->SetCaretXY({2, 1});
    Trigger("actEinfuegenZeichentabelle");
    TCharacterMapForm* map = TextCommandsOf(W())->CharacterMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->isVisible());
    map->BlockList()->setCurrentIndex(map->BlockList()->findText(QStringLiteral("Latin-1 Supplement")));
    QTableView* grid = map->UnicodeGrid();
    const QModelIndex index = grid->model()->index(6, 4);
    ASSERT_EQ(grid->model()->data(index).toString(), QStringLiteral("ä"));
    grid->setCurrentIndex(index);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(Current()->Lines()->GetString(0), "aääb");
    EXPECT_TRUE(ui_.OpenedUrls.empty());
    EXPECT_TRUE(catcher.Urls.empty());
    EXPECT_TRUE(map->isVisible());
    // The button itself still opens the section.
    auto* help = map->findChild<QPushButton*>(QStringLiteral("btnHilfe"));
    ASSERT_NE(help, nullptr);
    help->click();
    ASSERT_EQ(ui_.OpenedUrls.size(), 1u);
    EXPECT_EQ(LastHelp(),
              std::make_pair(QStringLiteral("VorlindoHilfe.html"), QStringLiteral("EinfuegenZeichentabelle")));
}

// F1 on an entry of an open menu, highlighted with the arrow keys as a
// person does, opens that entry's section: the command's own, and for an
// entry of a sub-menu without one, the sub-menu's. "Einstellungen..." is an
// entry of its own that stands for the settings command.
TEST_F(HelpTest, F1OnAMenuEntryOpensItsSection) {
    StartWithHelp();
    W().resize(800, 600);
    Type(QStringLiteral("Zeile eins"));
    // A second document with text: "Vor" and "Zurück" are enabled.
    Trigger("actDateiNeu");
    Type(QStringLiteral("Zeile zwei"));
    struct Case {
        Qt::Key MenuLetter;
        std::vector<const char*> Path;
        const char* Anchor;
    };
    const Case cases[] = {
        {Qt::Key_D, {"Einstellungen..."}, "DateiEinstellungen"},
        {Qt::Key_D, {"Speichern unter..."}, "DateiSpeichernUnter"},
        {Qt::Key_D, {"Beenden"}, "DateiBeenden"},
        {Qt::Key_E, {"Datum"}, "EinfuegenDatum"},
        {Qt::Key_E, {"Datum", "Uhrzeit"}, "EinfuegenDatum"},
        {Qt::Key_T, {"Umbrechen", "Umbruchposition"}, "TextUmbrechen"},
        {Qt::Key_K, {"ANSI"}, "KodierungKodierung"},
        {Qt::Key_A, {"Vor"}, "AnsichtVorZurueck"},
        {Qt::Key_A, {"Zurück"}, "AnsichtVorZurueck"},
        {Qt::Key_H, {"Hilfe..."}, "HilfeMenue"},
        {Qt::Key_H, {"Programminfo..."}, "HilfeMenue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Path.back()) + " -> " + c.Anchor);
        ui_.OpenedUrls.clear();
        QTest::keyClick(Current(), c.MenuLetter, Qt::AltModifier);
        QCoreApplication::processEvents();
        for (size_t step = 0; step < c.Path.size(); ++step) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            const std::string wanted = c.Path[step];
            for (int press = 0; press < 30; ++press) {
                if (menu->activeAction() != nullptr && MenuText(menu->activeAction()) == wanted) break;
                QTest::keyClick(menu, Qt::Key_Down);
            }
            ASSERT_NE(menu->activeAction(), nullptr);
            ASSERT_EQ(MenuText(menu->activeAction()), wanted);
            if (step + 1 < c.Path.size()) {
                QTest::keyClick(menu, Qt::Key_Right);
                QCoreApplication::processEvents();
                ASSERT_NE(QApplication::activePopupWidget(), menu);
            }
        }
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_F1);
        ASSERT_EQ(ui_.OpenedUrls.size(), 1u);
        EXPECT_EQ(LastHelp(), std::make_pair(QStringLiteral("VorlindoHilfe.html"), QString::fromLatin1(c.Anchor)));
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(HelpTest, AddressesAreFileUrlsWithTheAnchorAsFragment) {
    const QString folder = QStringLiteral("/opt/Pro gramm #1 ü/Hilfe");
    struct Case {
        const char* Keyword;
        bool Valid;
        const char* Fragment;
    };
    const Case cases[] = {
        {"Hilfe/VorlindoHilfe.html#DateiNeu", true, "DateiNeu"},
        {"Hilfe/VorlindoHilfe.html", true, ""},
        {"Hilfe/VorlindoHilfe.html#", true, ""},
        {"VorlindoHilfe.html#DateiNeu", false, ""},
        {"Hilfe/../geheim.html", false, ""},
        {"Hilfe/#DateiNeu", false, ""},
        {"Hilfe/sub/seite.html", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keyword);
        const std::optional<QUrl> url = HilfeUrl(folder, QString::fromUtf8(c.Keyword));
        ASSERT_EQ(url.has_value(), c.Valid);
        if (!url) continue;
        EXPECT_TRUE(url->isLocalFile());
        EXPECT_EQ(url->toLocalFile(), folder + QStringLiteral("/VorlindoHilfe.html"));
        EXPECT_EQ(url->fragment(), QString::fromUtf8(c.Fragment));
    }
}

// The real browser path: QtUiServices hands the address to QDesktopServices;
// the page of a program folder whose name holds a blank, "#" and "ü" is
// found by the address alone.
TEST_F(HelpTest, TheBrowserGetsTheRightAddressForAnAwkwardProgramFolder) {
    const QString program = dir_.path() + QStringLiteral("/Pro gramm #1 ü");
    const QString folder = program + QStringLiteral("/Hilfe");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(kHelpSource + QStringLiteral("/VorlindoHilfe.html"), folder + QStringLiteral("/VorlindoHilfe.html")));
    EXPECT_EQ(FindHelpFolder(program), folder);

    StartWithHelp(FindHelpFolder(program));
    Trigger("actHilfeInhalt");
    QAction* newAction = W().Action(QStringLiteral("actDateiNeu"));
    QTest::keyClick(TextCommandsOf(W())->ToolBarButtons()->ButtonFor(newAction), Qt::Key_F1);
    ASSERT_EQ(ui_.OpenedUrls.size(), 2u);

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    QtUiServices browser;
    for (const QUrl& url : ui_.OpenedUrls) browser.OpenUrl(url);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    ASSERT_EQ(catcher.Urls.size(), 2u);
    for (const QUrl& url : catcher.Urls) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.toLocalFile(), folder + QStringLiteral("/VorlindoHilfe.html"));
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile());
        // The "#" of the folder is part of the path, not the fragment.
        EXPECT_TRUE(url.toEncoded().contains("%231"));
        // The encoded address reads back as the same address.
        EXPECT_EQ(QUrl::fromEncoded(url.toEncoded()), url);
    }
    EXPECT_EQ(catcher.Urls[0].fragment(), QString());
    EXPECT_EQ(catcher.Urls[1].fragment(), QStringLiteral("DateiNeu"));
}

TEST_F(HelpTest, F1ShowsTheKeywordOfTheFocusedControlOrOfItsWindow) {
    StartWithHelp();
    // The editor has none of its own: the main window's page.
    QTest::keyClick(Current(), Qt::Key_F1);
    EXPECT_EQ(LastHelp(), std::make_pair(QStringLiteral("VorlindoHilfe.html"), QString()));
    // A control of the settings dialog: the dialog's anchor.
    Trigger("actDateiEinstellungen");
    QWidget* box = SettingsDialog(W())->findChild<QWidget*>(QStringLiteral("cbKommaTausch"));
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_F1);
    EXPECT_EQ(LastHelp(), std::make_pair(QStringLiteral("VorlindoHilfe.html"), QStringLiteral("DateiEinstellungen")));
    // A tool button: its action's anchor.
    QTest::keyClick(TextCommandsOf(W())->ToolBarButtons()->ButtonFor(W().Action(QStringLiteral("actDateiSpeichern"))),
                    Qt::Key_F1);
    EXPECT_EQ(LastHelp().second, QStringLiteral("DateiSpeichern"));
    EXPECT_EQ(ui_.OpenedUrls.size(), 3u);
    // F1 with a modifier is no help key.
    QTest::keyClick(Current(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(ui_.OpenedUrls.size(), 3u);
}

TEST_F(HelpTest, HelpContentsOpensTheStartPage) {
    StartWithHelp();
    Trigger("actHilfeInhalt");
    ASSERT_EQ(ui_.OpenedUrls.size(), 1u);
    EXPECT_EQ(ui_.OpenedUrls[0].toLocalFile(), kHelpSource + QStringLiteral("/VorlindoHilfe.html"));
    EXPECT_FALSE(ui_.OpenedUrls[0].hasFragment());
    EXPECT_TRUE(ui_.TaskDialogs.empty());
}

TEST_F(HelpTest, AMissingHelpFolderOrPageIsReportedNotIgnored) {
    StartWithHelp(QString::fromStdString(Path("fehlt/Hilfe")));
    Trigger("actHilfeInhalt");
    EXPECT_TRUE(ui_.OpenedUrls.empty());
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Icon, TTaskDialogIcon::tdiWarning);
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QString::fromStdString(Path("fehlt/Hilfe"))));

    // The folder exists, the page does not.
    S().HelpBase = Path("");
    QTest::keyClick(Current(), Qt::Key_F1);
    EXPECT_TRUE(ui_.OpenedUrls.empty());
    ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
    EXPECT_TRUE(ui_.TaskDialogs[1].Text.contains(QStringLiteral("Hilfe/VorlindoHilfe.html")));
}

TEST_F(HelpTest, APageNoBrowserCanShowIsReportedWithItsAddress) {
    StartWithHelp();
    ui_.BrowserAvailable = false;
    // The contents command and the character map's help button alike.
    Trigger("actHilfeInhalt");
    Trigger("actEinfuegenZeichentabelle");
    auto* button = TextCommandsOf(W())->CharacterMap()->findChild<QPushButton*>(QStringLiteral("btnHilfe"));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(ui_.OpenedUrls.size(), 2u);
    ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const TTaskDialogRequest& report = ui_.TaskDialogs[i];
        EXPECT_EQ(report.Caption, QStringLiteral("Hilfe"));
        EXPECT_EQ(report.Title, QStringLiteral("Hilfe kann nicht angezeigt werden"));
        EXPECT_EQ(report.Icon, TTaskDialogIcon::tdiWarning);
        EXPECT_EQ((report.Buttons), (std::vector<int>{mrOk}));
        EXPECT_TRUE(report.Text.contains(ui_.OpenedUrls[i].toDisplayString())) << report.Text.toStdString();
    }
    EXPECT_TRUE(ui_.TaskDialogs[1].Text.contains(QStringLiteral("VorlindoHilfe.html#EinfuegenZeichentabelle")));
}

TEST_F(HelpTest, ProgramInformationShowsTheVersionAndCopyrightModally) {
    Start();
    Trigger("actHilfeInfo");
    TfrmInfo* info = InfoWindow(W());
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(info->isModal());
    EXPECT_EQ(info->size(), QSize(760, 410));
    EXPECT_TRUE(info->windowFlags().testFlag(Qt::FramelessWindowHint));
    const QString expected = QStringLiteral("Version ") + QString::fromStdString(VersionsnummerLesen(4)) +
                             QStringLiteral(" - Copyright ") + QString::fromStdString(S().CopyrightText);
    // Four fields.
    EXPECT_EQ(QString::fromStdString(VersionsnummerLesen(4)).count(QLatin1Char('.')), 3);
    const QStringList lines = info->CopyrightText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], expected);
    EXPECT_FALSE(S().CopyrightText.empty());
    auto* label = info->findChild<QLabel*>(QStringLiteral("lblCopyright"));
    auto* band = info->findChild<QWidget*>(QStringLiteral("shpFussleiste"));
    ASSERT_TRUE(label != nullptr && band != nullptr);
    EXPECT_EQ(label->geometry().bottom() + 1, band->y() - 8);
    EXPECT_EQ(band->geometry(), QRect(0, 335, 760, 75));
    QTest::mouseClick(info->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
    EXPECT_FALSE(info->isVisible());
}

}  // namespace
}  // namespace vor::app::testing

#include "help_test.moc"

namespace vor::app::testing {
namespace {

// The paragraph on waiting says what the waits do (tests/app/save_lease_test.cpp, save_wait_events_test.cpp and
// save_wait_keys_test.cpp show it): at most the program's 10 s in all, told in the status bar; nothing typed or clicked
// meanwhile acts, and the next message or the status bar says so; and an opening never waits for another window's
// save (it leaves a running save alone), only for another program that holds the file.
TEST_F(HelpTest, TheParagraphOnWaitingSaysWhatTheWaitsDo) {
    const TPageText page = ReadPageText(kHelpSource + QStringLiteral("/VorlindoHilfe.html"));
    std::string paragraph;
    for (const auto& [id, elements] : page.ElementsBySection)
        for (const std::string& text : elements)
            if (text.rfind("Warten.", 0) == 0 && text.size() > paragraph.size()) paragraph = text;
    ASSERT_FALSE(paragraph.empty()) << "no paragraph on waiting";
    const std::string seconds = std::to_string(fileio::kLeaseWaitMilliseconds / 1000) + " Sekunden";
    EXPECT_NE(paragraph.find("insgesamt höchstens " + seconds), std::string::npos) << paragraph;
    EXPECT_NE(paragraph.find("Statusleiste"), std::string::npos) << paragraph;
    EXPECT_NE(paragraph.find("Eingaben werden bis zum Ende des Wartens nicht angenommen"), std::string::npos) << paragraph;
    EXPECT_NE(paragraph.find("bleibt ganz ohne Wirkung, kein Buchstabe davon kommt in ein Dokument"), std::string::npos)
        << paragraph;
    EXPECT_NE(paragraph.find("Esc, F1, Rücktaste, Tabulator"), std::string::npos) << paragraph;
    EXPECT_NE(paragraph.find(DroppedInputSentence().toStdString()), std::string::npos) << paragraph;
    EXPECT_NE(paragraph.find("wird nicht angenommen: ziehen Sie sie danach noch einmal"), std::string::npos) << paragraph;
    // The sentence about another window's save names only the save as waiting.
    const size_t otherWindow = paragraph.find("anderes Vorlindo-Fenster");
    ASSERT_NE(otherWindow, std::string::npos) << paragraph;
    const std::string clause = paragraph.substr(otherWindow, paragraph.find(';', otherWindow) - otherWindow);
    EXPECT_EQ(clause.find("Öffnen"), std::string::npos) << clause;
    EXPECT_NE(clause.find("wartet ein Speichern"), std::string::npos) << clause;
}

// The paragraph after it says what acts during a wait all the same (what the X server and the window manager do
// themselves), and what the status bar and the messages say once the wait is over, in the program's own words.
TEST_F(HelpTest, TheParagraphAfterTheWaitSaysWhatActsAndWhatIsTold) {
    const TPageText page = ReadPageText(kHelpSource + QStringLiteral("/VorlindoHilfe.html"));
    std::string paragraph;
    for (const auto& [id, elements] : page.ElementsBySection)
        for (const std::string& text : elements)
            if (text.rfind("Während und nach dem Warten.", 0) == 0 && text.size() > paragraph.size()) paragraph = text;
    ASSERT_FALSE(paragraph.empty()) << "no paragraph on what acts during a wait";
    for (const std::string& said : {std::string("Feststelltaste"), std::string("Num-Taste"),
                                    std::string("Tastaturbelegung"), std::string("Fensterverwaltung"),
                                    "„" + MakeNotice(TNoticeKind::nkSavedAfterWait).Words.toStdString() + "“",
                                    "„" + MakeNotice(TNoticeKind::nkOpenedAfterWait).Words.toStdString() + "“",
                                    std::string("beim Öffnen wie beim Speichern „Datei belegt“")})
        EXPECT_NE(paragraph.find(said), std::string::npos) << said << " in: " << paragraph;
}

}  // namespace
}  // namespace vor::app::testing
