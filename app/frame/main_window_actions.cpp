#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "app/commands/text_commands.h"
#include "app/commands/url_check.h"
#include "app/files/recent_menu.h"
#include "app/frame/command_states.h"
#include "app/frame/action_table.h"
#include "app/frame/highlighter_choice.h"
#include "app/frame/main_window.h"
#include "editor/edit.h"

namespace vor::app {

namespace {

QString Str(const char* s) { return QString::fromUtf8(s); }

}  // namespace

QAction* MainWindow::Action(const QString& name) const {
    const auto found = actions_.find(name);
    return found == actions_.end() ? nullptr : found->second;
}

QMenu* MainWindow::Menu(const QString& objectName) const {
    const auto found = menus_.find(objectName);
    return found == menus_.end() ? nullptr : found->second;
}

void MainWindow::CreateActions() {
    for (const TActionDef& def : ActionTable()) {
        auto* action = new QAction(this);
        action->setObjectName(Str(def.Name));
        action->setText(def.Caption);
        // The tool tip of a tool button is the hint, or the caption.
        const QString hint = def.Hint.isEmpty() ? def.Caption : def.Hint;
        action->setToolTip(hint);
        action->setStatusTip(def.Hint);
        action->setProperty("category", Str(def.Category));
        action->setProperty("helpKeyword", HelpKeyword(def.HelpAnchor));
        action->setIcon(BilderlisteGrauKopieren(ActionImage(def.Image, def.Caption)));
        action->setCheckable(def.Checkable);
        if (*def.Shortcut != '\0') {
            const QKeySequence keys(QString::fromLatin1(def.Shortcut));
            action->setShortcut(keys);
            // Main-menu shortcuts work anywhere in the window; a disabled
            // action leaves its key to the editor.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // Every command starts enabled, as in the stored form; the command
        // states take over once there is a document.
        action->setEnabled(true);
        addAction(action);
        actions_[action->objectName()] = action;
    }
    // The highlighter entries and the two wrap modes are radio groups.
    auto* highlighters = new QActionGroup(this);
    auto* wrapModes = new QActionGroup(this);
    for (const TActionDef& def : ActionTable()) {
        const QString name = Str(def.Name);
        if (name.startsWith(QStringLiteral("actHighlighter"))) highlighters->addAction(Action(name));
        if (name == QStringLiteral("actTextUmbrechenFensterrand") ||
            name == QStringLiteral("actTextUmbrechenNachZeichen"))
            wrapModes->addAction(Action(name));
    }
    Action(QStringLiteral("actHighlighterOhne"))->setChecked(true);
    // Esc closes the current document from the editor's own key handling
    // (never the last one); the shortcut is shown in the menu only.
    Action(QStringLiteral("actDateiSchliessen"))->setShortcutContext(Qt::WidgetShortcut);
}

void MainWindow::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    auto menu = [this](QWidget* parent, const char* name, const char* caption) {
        auto* m = new QMenu(Str(caption), parent);
        m->setObjectName(Str(name));
        menus_[m->objectName()] = m;
        // The command states are fresh whenever a menu opens.
        connect(m, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { CommandStatesUpdate(); }); });
        return m;
    };
    auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (n[0] == '-')
                m->addSeparator();
            else
                m->addAction(Action(Str(n)));
        }
    };

    QMenu* datei = menu(bar, "menDatei", "&Datei");
    add(datei, {"actDateiNeu", "-", "actDateiOeffnen"});
    QMenu* recent = menu(datei, "menDateiZuletztGeoeffnet", "Zuletzt geöffnet...");
    datei->addMenu(recent);
    add(datei, {"-", "actDateiSpeichern", "actDateiSpeichernUnter", "actDateiHTMLExport", "-", "actDateiDrucken",
                "-", "actDateiSchliessen", "-"});
    // Settings appear as "Einstellungen..." in the menu.
    QAction* settings = Action(QStringLiteral("actDateiEinstellungen"));
    auto* settingsItem = new QAction(settings->icon(), Str("Einstellungen..."), datei);
    settingsItem->setObjectName(QStringLiteral("menDateiEinstellungen"));
    settingsItem->setStatusTip(Str("Einstellungen..."));
    settingsItem->setEnabled(settings->isEnabled());
    connect(settingsItem, &QAction::triggered, settings, &QAction::trigger);
    connect(settings, &QAction::enabledChanged, settingsItem, &QAction::setEnabled);
    datei->addAction(settingsItem);
    add(datei, {"actDateiBeenden"});
    bar->addMenu(datei);

    QMenu* bearbeiten = menu(bar, "menBearbeiten", "&Bearbeiten");
    add(bearbeiten, {"actBearbeitenRueckgaengig", "actBearbeitenWiederherstellen", "-",
                     "actBearbeitenAllesAuswaehlen", "actBearbeitenAusschneiden", "actBearbeitenKopieren",
                     "actBearbeitenEinfuegen", "actBearbeitenEinfuegenAllesErsetzen", "actBearbeitenLoeschen", "-",
                     "actBearbeitenSuchen", "actBearbeitenErsetzen", "actBearbeitenWeitersuchen", "-",
                     "actBearbeitenLinkImBrowserOeffnen"});
    bar->addMenu(bearbeiten);

    QMenu* einfuegen = menu(bar, "menEinfuegen", "&Einfügen");
    add(einfuegen, {"actEinfuegenZeichentabelle"});
    QMenu* datum = menu(einfuegen, "menEinfuegenDatum", "Datum");
    datum->setStatusTip(Str("Datum einfügen"));
    add(datum, {"actEinfuegenDatum1", "actEinfuegenDatum2", "actEinfuegenDatum3", "actEinfuegenDatum4",
                "actEinfuegenDatum5"});
    einfuegen->addMenu(datum);
    add(einfuegen, {"actEinfuegenLinie", "actEinfuegenTextAusDatei"});
    bar->addMenu(einfuegen);

    QMenu* text = menu(bar, "menText", "&Text");
    add(text, {"actTextGrossUmwandeln", "actTextKleinUmwandeln", "actTextTabsZuLeerzeichen", "-",
               "actTextEinruecken", "actTextAusruecken", "-"});
    QMenu* umbrechen = menu(text, "menTextUmbrechen", "Umbrechen");
    add(umbrechen, {"actTextUmbrechenFensterrand", "actTextUmbrechenNachZeichen", "-", "actTextUmbrechenEinstellen"});
    text->addMenu(umbrechen);
    add(text, {"-", "actTextSortAuf", "actTextSortAb", "-", "actTextKommentieren", "actTextEntkommentieren"});
    bar->addMenu(text);

    QMenu* ansicht = menu(bar, "menAnsicht", "&Ansicht");
    add(ansicht, {"actAnsichtVor", "actAnsichtZurueck", "-", "actAnsichtNebeneinander", "actAnsichtUebereinander",
                  "actAnsichtEinzelfenster", "-", "actAnsichtPreset0", "actAnsichtPreset1", "actAnsichtPreset2"});
    bar->addMenu(ansicht);

    QMenu* kodierung = menu(bar, "menKodierung", "&Kodierung");
    add(kodierung, {"actKodierungUTF8", "actKodierungUTF8BOM", "actKodierungANSI", "actKodierungUCS2LE",
                    "actKodierungUCS2BE"});
    bar->addMenu(kodierung);

    QMenu* highlighter = menu(bar, "menHighlighter", "&Highlighter");
    for (const TActionDef& def : ActionTable())
        if (Str(def.Name).startsWith(QStringLiteral("actHighlighter"))) highlighter->addAction(Action(Str(def.Name)));
    bar->addMenu(highlighter);

    QMenu* hilfe = menu(bar, "menHilfe", "&Hilfe");
    add(hilfe, {"actHilfeInhalt", "actHilfeInfo"});
    bar->addMenu(hilfe);

    // Pop-up menus.
    QMenu* popSyn = menu(this, "popSyn", "");
    add(popSyn, {"actBearbeitenAusschneiden", "actBearbeitenKopieren", "actBearbeitenEinfuegen",
                 "actBearbeitenEinfuegenAllesErsetzen", "actBearbeitenAllesAuswaehlen", "actBearbeitenLoeschen", "-",
                 "actDateiOeffnen", "actDateiSpeichern", "actDateiSpeichernUnter", "-",
                 "actBearbeitenLinkImBrowserOeffnen", "actTextKommentieren", "actTextEntkommentieren"});
    QMenu* popEinf = menu(this, "popEinf", "");
    add(popEinf, {"actBearbeitenEinfuegenAllesErsetzen"});
    QMenu* popDatum = menu(this, "popDatum", "");
    add(popDatum, {"actEinfuegenDatum1", "actEinfuegenDatum2", "actEinfuegenDatum3", "actEinfuegenDatum4",
                   "actEinfuegenDatum5"});
    QMenu* popUmbrechen = menu(this, "popUmbrechen", "");
    add(popUmbrechen, {"actTextUmbrechenFensterrand", "actTextUmbrechenNachZeichen", "-", "actTextUmbrechenEinstellen"});
    QMenu* popTabs = menu(this, "popTabs", "");
    add(popTabs, {"actDateiSchliessen", "actDateiDrucken"});
    QMenu* popZuletztGeoeffnet = menu(this, "popZuletztGeoeffnet", "");
    QMenu* popZuletztGesucht = menu(this, "popZuletztGesucht", "");

    const QIcon recentImage = ActionImage("document-open-recent", Str("Zuletzt"));
    recentFiles_ = std::make_unique<TRecentMenu>(std::vector<QMenu*>{popZuletztGeoeffnet, recent}, recentImage);
    recentFiles_->OnClick = [this](QAction* item) { RunGuarded([&] { ZuletztGeoeffnetClick(item); }); };
    recent->setEnabled(false);
    const QIcon searchImage = ActionImage("edit-find", Str("Suchtext"));
    recentSearches_ = std::make_unique<TRecentMenu>(std::vector<QMenu*>{popZuletztGesucht}, searchImage);
    recentSearches_->OnClick = [this](QAction* item) { RunGuarded([&] { ZuletztGesuchtClick(item); }); };
}

void MainWindow::CreateToolBar() {
    toolBar_ = addToolBar(QStringLiteral("ToolBar"));
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(20, 20));
    auto add = [this](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (n[0] == '|') {
                toolBar_->addSeparator();
                continue;
            }
            toolBar_->addAction(Action(Str(n)));
        }
    };
    auto withMenu = [this](const char* action, const char* menuName) {
        toolBar_->addAction(Action(Str(action)));
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(Action(Str(action))))) {
            button->setMenu(Menu(Str(menuName)));
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    };
    add({"actDateiBeenden", "actDateiSchliessen", "|", "actDateiNeu"});
    withMenu("actDateiOeffnen", "popZuletztGeoeffnet");
    add({"actDateiSpeichernUnter", "actDateiSpeichern", "actDateiDrucken", "|", "actBearbeitenRueckgaengig",
         "actBearbeitenWiederherstellen", "|", "actBearbeitenAusschneiden", "actBearbeitenKopieren"});
    withMenu("actBearbeitenEinfuegen", "popEinf");
    add({"|", "actBearbeitenSuchen", "actBearbeitenErsetzen", "|", "actEinfuegenZeichentabelle"});
    withMenu("actEinfuegenDatum", "popDatum");
    add({"actEinfuegenLinie", "actEinfuegenTextAusDatei", "|", "actTextEinruecken", "actTextAusruecken",
         "actTextSortAuf", "actTextSortAb"});
    withMenu("actTextUmbrechen", "popUmbrechen");
    add({"actTextKommentieren", "actTextEntkommentieren", "|", "actAnsichtNebeneinander", "actAnsichtUebereinander",
         "actAnsichtEinzelfenster", "actAnsichtZurueck", "actAnsichtVor"});
    for (QAction* action : toolBar_->actions())
        if (QWidget* button = toolBar_->widgetForAction(action)) button->setMinimumSize(32, 32);
}

void MainWindow::Connect(const char* name, void (MainWindow::*handler)()) {
    QAction* action = Action(Str(name));
    action->setEnabled(true);
    action->setProperty("built", true);
    connect(action, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
}

void MainWindow::ConnectBuiltCommands() {
    Connect("actDateiNeu", &MainWindow::actDateiNeuExecute);
    Connect("actDateiOeffnen", &MainWindow::actDateiOeffnenExecute);
    Connect("actDateiSpeichern", &MainWindow::actDateiSpeichernExecute);
    Connect("actDateiSpeichernUnter", &MainWindow::actDateiSpeichernUnterExecute);
    Connect("actDateiSchliessen", &MainWindow::actDateiSchliessenExecute);
    Connect("actDateiBeenden", &MainWindow::actDateiBeendenExecute);
    Connect("actAnsichtVor", &MainWindow::actAnsichtVorExecute);
    Connect("actAnsichtZurueck", &MainWindow::actAnsichtZurueckExecute);
    struct TEncodingCommand {
        const char* Action;
        const char* Name;
    };
    static const TEncodingCommand encodings[] = {{"actKodierungUTF8", "UTF8"},
                                                 {"actKodierungANSI", "ANSI"},
                                                 {"actKodierungUTF8BOM", "UTF8BOM"},
                                                 {"actKodierungUCS2LE", "UCS2LE"},
                                                 {"actKodierungUCS2BE", "UCS2BE"}};
    for (const TEncodingCommand& command : encodings) {
        QAction* action = Action(Str(command.Action));
        action->setEnabled(true);
        action->setProperty("built", true);
        const std::string name = command.Name;
        connect(action, &QAction::triggered, this, [this, name] { RunGuarded([&] { KodierungSetzen(name); }); });
    }
    ConnectLinkCommand(*this);
    ConnectTextCommands(*this);
    ConnectHelpCommands();
    ConnectPanesAndPresets();
    ConnectPrintCommands();
    ConnectHighlighterCommands(*this);
}

void MainWindow::ArmCommandStates() { commandStatesTimer_.start(); }

void MainWindow::CommandStatesUpdate() { commandStates_->update(); }

}  // namespace vor::app
