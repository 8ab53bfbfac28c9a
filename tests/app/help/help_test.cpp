// The help pages and how they are reached: every anchor an action or window
// names exists in the shipped pages, the pages parse cleanly, the address
// handed to the browser survives awkward folder names, F1 finds the
// keyword of the focused control; and the program-information window.

#include <QDesktopServices>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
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
#include "app/frame/action_table.h"
#include "app/frame/version_info.h"
#include "app/help/help.h"
#include "app/help/help_commands.h"
#include "app/help/info_window.h"
#include "app/services/qt_ui_services.h"
#include "app/settings/settings_dialog.h"
#include "tests/app/app_test_support.h"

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

// A shortcut as the menus show it on a German desktop ("Ctrl+Shift+S" is
// "Strg+Umschalt+S"): the key names the help page uses.
std::string GermanKeys(const char* portable) {
    static const std::map<std::string, std::string> german{{"Ctrl", "Strg"}, {"Shift", "Umschalt"}, {"Del", "Entf"}};
    std::string result;
    for (const QString& part : QString::fromLatin1(portable).split(QLatin1Char('+'))) {
        if (!result.empty()) result += "+";
        const auto found = german.find(part.toStdString());
        result += found != german.end() ? found->second : part.toStdString();
    }
    return result;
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

// Every shortcut of the action table is in the page's table of keys, in a
// row with its command's caption, under the key names the menus show.
TEST_F(HelpTest, EveryShortcutOfTheCommandsIsInTheTableOfKeys) {
    const TPageText page = ReadPageText(kHelpSource + QStringLiteral("/VorlindoHilfe.html"));
    int shortcuts = 0;
    for (const TActionDef& def : ActionTable()) {
        if (*def.Shortcut == '\0') continue;
        ++shortcuts;
        const std::string keys = GermanKeys(def.Shortcut);
        const std::string caption = def.Caption.toStdString();
        SCOPED_TRACE(keys + " " + caption);
        const bool listed = std::any_of(page.Rows.begin(), page.Rows.end(), [&](const std::vector<std::string>& row) {
            return row.size() >= 2 && row[0] == keys && row[1].starts_with(caption);
        });
        EXPECT_TRUE(listed);
    }
    EXPECT_GE(shortcuts, 17);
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
