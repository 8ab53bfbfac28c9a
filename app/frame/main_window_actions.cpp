/*
 * Turns the rows of the action table into QAction objects and hands those same objects to the menu
 * bar, the pop-up menus and the tool bar, so enabling or checking a command shows wherever it
 * appears. CreateActions has to run first, because the menus and the tool bar look their actions
 * up by command id. CreateMenus has to come before CreateToolBar, which fetches its drop-down
 * menus by object name. A triggered action runs its table row inside RunGuarded. Command states
 * are refreshed when a menu opens, or through a timer whose pending run can be brought forward.
 */
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <optional>

#include "app/files/recent_menu.h"
#include "app/frame/command_states.h"
#include "app/frame/action_table.h"
#include "app/frame/main_window.h"
#include "editor/edit.h"

namespace vor::app {

namespace {

// The captions below hold umlauts ("Zuletzt geöffnet..."), so the literals are decoded as UTF-8;
// Latin-1 would garble them.
QString Str(const char* s) { return QString::fromUtf8(s); }

// A sub-menu's help: its entry in the menu above names the section, and so
// do its own entries that have no section of their own (the recent files,
// the wrap modes), through the menu that holds them.
void SetMenuHelp(QMenu* menu, const char* anchor) {
    const QString keyword = HelpKeyword(anchor);
    menu->setProperty("helpKeyword", keyword);
    // The entry shown in the menu above is the menu's own QAction, a separate object, so it needs
    // the keyword as well.
    menu->menuAction()->setProperty("helpKeyword", keyword);
}

}  // namespace

// Matches the exact, case-sensitive object name. The map is filled by CreateActions, so before
// that each name gives nullptr.
QAction* MainWindow::Action(const QString& name) const {
    const auto found = actions_.find(name);
    return found == actions_.end() ? nullptr : found->second;
}

// Finds the menus registered by CreateMenus, the pop-ups included. The map does not own them: each
// menu belongs to its Qt parent.
QMenu* MainWindow::Menu(const QString& objectName) const {
    const auto found = menus_.find(objectName);
    return found == menus_.end() ? nullptr : found->second;
}

// Makes one action per table row, as a child of the window, and files it by name and, where the
// row has an id, by command. The radio groups come after the loop because they fetch finished
// actions.
void MainWindow::CreateActions() {
    const std::vector<TActionDef>& table = ActionTable();
    for (size_t row = 0; row < table.size(); ++row) {
        const TActionDef& def = table[row];
        auto* action = new QAction(this);
        action->setObjectName(Str(def.Name));
        action->setText(def.Caption);
        // The tool tip of a tool button is the hint, or the caption.
        const QString hint = def.Hint.isEmpty() ? def.Caption : def.Hint;
        action->setToolTip(hint);
        // Unlike the tool tip, the status tip does not fall back to the caption: a row without a
        // hint has an empty one.
        action->setStatusTip(def.Hint);
        action->setProperty("category", Str(def.Category));
        action->setProperty("helpKeyword", HelpKeyword(def.HelpAnchor));
        action->setIcon(DeferredActionImage(def.Image));
        action->setCheckable(def.Checkable);
        // An empty string means no shortcut; the pointer is dereferenced, so a row must not hold
        // null here.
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
        // Captures the row number rather than the loop's reference and looks the row up again at
        // each trigger, so the table must keep its order while the window lives.
        connect(action, &QAction::triggered, this,
                [this, row] { RunGuarded([this, row] { ActionTable().at(row).Run(*this); }); });
        // A shortcut works only for an action attached to a widget. Adding it to the window keeps
        // the key working for commands that stand in no menu or tool bar.
        addAction(action);
        actions_[action->objectName()] = action;
        // A row without an id can be reached by name only. The Action(CommandId) lookup gives
        // nullptr for an id that no row carries.
        if (def.Id) commandActions_.at(CommandIndex(*def.Id)) = action;
    }
    // The highlighter entries and the two wrap modes are radio groups.
    auto* highlighters = new QActionGroup(this);
    // QActionGroup is exclusive by default, so checking one highlighter unchecks the one before
    // it.
    for (QAction* action : HighlighterActions()) highlighters->addAction(action);
    auto* wrapModes = new QActionGroup(this);
    wrapModes->addAction(Action(CommandId::TextUmbrechenFensterrand));
    wrapModes->addAction(Action(CommandId::TextUmbrechenNachZeichen));
    // Gives the highlighter group a checked entry from the start. setChecked does not emit
    // triggered, so the command itself is not run.
    Action(CommandId::HighlighterOhne)->setChecked(true);
    // Esc closes the current document from the editor's own key handling
    // (never the last one); the shortcut is shown in the menu only.
    Action(CommandId::DateiSchliessen)->setShortcutContext(Qt::WidgetShortcut);
}

namespace {

// A separator in the lists of menu and tool-bar entries below.
constexpr std::optional<CommandId> kSeparator{};

}  // namespace

void MainWindow::CreateMenus() {
    using enum CommandId;
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // Creates a menu, registers it under its name and hooks up the state refresh. It does not
    // insert the menu anywhere: the caller does that with addMenu, or leaves it out for a pop-up.
    auto menu = [this](QWidget* parent, const char* name, const char* caption) {
        auto* m = new QMenu(Str(caption), parent);
        m->setObjectName(Str(name));
        menus_[m->objectName()] = m;
        // The command states are fresh whenever a menu opens.
        connect(m, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { CommandStatesUpdate(); }); });
        return m;
    };
    // Appends entries in the order given, an empty optional becoming a separator. Where a sub-menu
    // belongs in the middle, the list is split into two calls around addMenu.
    auto add = [this](QMenu* m, std::initializer_list<std::optional<CommandId>> entries) {
        for (const std::optional<CommandId> entry : entries) {
            if (entry)
                m->addAction(Action(*entry));
            else
                m->addSeparator();
        }
    };

    QMenu* fileMenu = menu(bar, "menDatei", "&Datei");
    add(fileMenu, {DateiNeu, kSeparator, DateiOeffnen});
    QMenu* recent = menu(fileMenu, "menDateiZuletztGeoeffnet", "Zuletzt geöffnet...");
    fileMenu->addMenu(recent);
    SetMenuHelp(recent, "DateiZuletztGeoeffnet");
    add(fileMenu, {kSeparator, DateiSpeichern, DateiSpeichernUnter, DateiHTMLExport, kSeparator, DateiDrucken, kSeparator,
                DateiSchliessen, kSeparator});
    // Settings appear as "Einstellungen..." in the menu: an entry of its
    // own that stands for the command, so it carries the command's help
    // keyword too (F1 on the entry reads the entry, not the command).
    QAction* settings = Action(DateiEinstellungen);
    auto* settingsItem = new QAction(settings->icon(), Str("Einstellungen..."), fileMenu);
    settingsItem->setObjectName(QStringLiteral("menDateiEinstellungen"));
    settingsItem->setStatusTip(Str("Einstellungen..."));
    settingsItem->setProperty("helpKeyword", settings->property("helpKeyword"));
    // enabledChanged reports later changes only, so the present state is copied once before the
    // connection takes over. Clicks are forwarded to the command's trigger and so take its guarded
    // path.
    settingsItem->setEnabled(settings->isEnabled());
    connect(settingsItem, &QAction::triggered, settings, &QAction::trigger);
    connect(settings, &QAction::enabledChanged, settingsItem, &QAction::setEnabled);
    fileMenu->addAction(settingsItem);
    add(fileMenu, {DateiBeenden});
    bar->addMenu(fileMenu);

    QMenu* editMenu = menu(bar, "menBearbeiten", "&Bearbeiten");
    add(editMenu, {BearbeitenRueckgaengig, BearbeitenWiederherstellen, kSeparator, BearbeitenAllesAuswaehlen,
                     BearbeitenAusschneiden, BearbeitenKopieren, BearbeitenEinfuegen, BearbeitenEinfuegenAllesErsetzen,
                     BearbeitenLoeschen, kSeparator, BearbeitenSuchen, BearbeitenErsetzen, BearbeitenWeitersuchen,
                     kSeparator, BearbeitenLinkImBrowserOeffnen});
    bar->addMenu(editMenu);

    QMenu* insertMenu = menu(bar, "menEinfuegen", "&Einfügen");
    add(insertMenu, {EinfuegenZeichentabelle});
    QMenu* dateMenu = menu(insertMenu, "menEinfuegenDatum", "Datum");
    dateMenu->setStatusTip(Str("Datum einfügen"));
    add(dateMenu, {EinfuegenDatum1, EinfuegenDatum2, EinfuegenDatum3, EinfuegenDatum4, EinfuegenDatum5});
    insertMenu->addMenu(dateMenu);
    SetMenuHelp(dateMenu, "EinfuegenDatum");
    add(insertMenu, {EinfuegenLinie, EinfuegenTextAusDatei});
    bar->addMenu(insertMenu);

    QMenu* text = menu(bar, "menText", "&Text");
    add(text, {TextGrossUmwandeln, TextKleinUmwandeln, TextTabsZuLeerzeichen, kSeparator, TextEinruecken,
               TextAusruecken, kSeparator});
    QMenu* wrapMenu = menu(text, "menTextUmbrechen", "Umbrechen");
    add(wrapMenu, {TextUmbrechenFensterrand, TextUmbrechenNachZeichen, kSeparator, TextUmbrechenEinstellen});
    text->addMenu(wrapMenu);
    SetMenuHelp(wrapMenu, "TextUmbrechen");
    add(text, {kSeparator, TextSortAuf, TextSortAb, kSeparator, TextKommentieren, TextEntkommentieren});
    bar->addMenu(text);

    QMenu* viewMenu = menu(bar, "menAnsicht", "&Ansicht");
    add(viewMenu, {AnsichtVor, AnsichtZurueck, kSeparator, AnsichtNebeneinander, AnsichtUebereinander,
                  AnsichtEinzelfenster, kSeparator, AnsichtPreset0, AnsichtPreset1, AnsichtPreset2});
    bar->addMenu(viewMenu);

    QMenu* encodingMenu = menu(bar, "menKodierung", "&Kodierung");
    add(encodingMenu, {KodierungUTF8, KodierungUTF8BOM, KodierungANSI, KodierungUCS2LE, KodierungUCS2BE});
    bar->addMenu(encodingMenu);

    // Each menu of the bar opens with a letter of its own: Alt+H is "Hilfe"'s,
    // as in German programs, so "Highlighter" takes its L.
    QMenu* highlighter = menu(bar, "menHighlighter", "High&lighter");
    for (QAction* action : HighlighterActions()) highlighter->addAction(action);
    bar->addMenu(highlighter);

    QMenu* helpMenu = menu(bar, "menHilfe", "&Hilfe");
    add(helpMenu, {HilfeInhalt, HilfeInfo});
    bar->addMenu(helpMenu);

    // Pop-up menus.
    QMenu* popSyn = menu(this, "popSyn", "");
    // The pop-ups from here on have the window as parent and are not added to the menu bar; other
    // code gets them through Menu() by object name.
    add(popSyn, {BearbeitenAusschneiden, BearbeitenKopieren, BearbeitenEinfuegen, BearbeitenEinfuegenAllesErsetzen,
                 BearbeitenAllesAuswaehlen, BearbeitenLoeschen, kSeparator, DateiOeffnen, DateiSpeichern,
                 DateiSpeichernUnter, kSeparator, BearbeitenLinkImBrowserOeffnen, TextKommentieren,
                 TextEntkommentieren});
    QMenu* popEinf = menu(this, "popEinf", "");
    add(popEinf, {BearbeitenEinfuegenAllesErsetzen});
    QMenu* popDatum = menu(this, "popDatum", "");
    add(popDatum, {EinfuegenDatum1, EinfuegenDatum2, EinfuegenDatum3, EinfuegenDatum4, EinfuegenDatum5});
    QMenu* popUmbrechen = menu(this, "popUmbrechen", "");
    add(popUmbrechen, {TextUmbrechenFensterrand, TextUmbrechenNachZeichen, kSeparator, TextUmbrechenEinstellen});
    QMenu* popTabs = menu(this, "popTabs", "");
    add(popTabs, {DateiSchliessen, DateiDrucken});
    QMenu* popZuletztGeoeffnet = menu(this, "popZuletztGeoeffnet", "");
    SetMenuHelp(popZuletztGeoeffnet, "DateiZuletztGeoeffnet");
    SetMenuHelp(popUmbrechen, "TextUmbrechen");
    SetMenuHelp(popDatum, "EinfuegenDatum");
    QMenu* popZuletztGesucht = menu(this, "popZuletztGesucht", "");

    const QIcon recentImage = ActionImage("document-open-recent");
    // One TRecentMenu serves both places, the pop-up of the tool button and the sub-menu of
    // "Datei", so both are handed over together.
    recentFiles_ = std::make_unique<TRecentMenu>(std::vector<QMenu*>{popZuletztGeoeffnet, recent}, recentImage);
    recentFiles_->OnClick = [this](QAction* item) { RunGuarded([&] { ZuletztGeoeffnetClick(item); }); };
    // No file has been added to the list at this point, so the sub-menu starts disabled.
    recent->setEnabled(false);
    const QIcon searchImage = ActionImage("edit-find");
    recentSearches_ = std::make_unique<TRecentMenu>(std::vector<QMenu*>{popZuletztGesucht}, searchImage);
    recentSearches_->OnClick = [this](QAction* item) { RunGuarded([&] { ZuletztGesuchtClick(item); }); };
}

// Needs the actions and the pop-up menus to exist: a name that Menu() does not find gives nullptr,
// and the button would get no drop-down list.
void MainWindow::CreateToolBar() {
    using enum CommandId;
    toolBar_ = addToolBar(QStringLiteral("ToolBar"));
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(20, 20));
    auto add = [this](std::initializer_list<std::optional<CommandId>> entries) {
        for (const std::optional<CommandId> entry : entries) {
            if (entry)
                toolBar_->addAction(Action(*entry));
            else
                toolBar_->addSeparator();
        }
    };
    // Adds a split button: its main part runs the command, its arrow opens the menu. For
    // DateiOeffnen, a click opens a file and the arrow shows the recent ones. The action is added
    // first because the tool bar creates the button at that moment.
    auto withMenu = [this](CommandId command, const char* menuName) {
        toolBar_->addAction(Action(command));
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(Action(command)))) {
            button->setMenu(Menu(Str(menuName)));
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    };
    add({DateiBeenden, DateiSchliessen, kSeparator, DateiNeu});
    withMenu(DateiOeffnen, "popZuletztGeoeffnet");
    add({DateiSpeichernUnter, DateiSpeichern, DateiDrucken, kSeparator, BearbeitenRueckgaengig,
         BearbeitenWiederherstellen, kSeparator, BearbeitenAusschneiden, BearbeitenKopieren});
    withMenu(BearbeitenEinfuegen, "popEinf");
    add({kSeparator, BearbeitenSuchen, BearbeitenErsetzen, kSeparator, EinfuegenZeichentabelle});
    withMenu(EinfuegenDatum, "popDatum");
    add({EinfuegenLinie, EinfuegenTextAusDatei, kSeparator, TextEinruecken, TextAusruecken, TextSortAuf, TextSortAb});
    withMenu(TextUmbrechen, "popUmbrechen");
    add({TextKommentieren, TextEntkommentieren, kSeparator, AnsichtNebeneinander, AnsichtUebereinander,
         AnsichtEinzelfenster, AnsichtZurueck, AnsichtVor});
    // Runs last so that it reaches the entries of all the calls above. With 20 pixel icons, a 32
    // pixel button leaves 6 pixels on each side.
    for (QAction* action : toolBar_->actions())
        if (QWidget* button = toolBar_->widgetForAction(action)) button->setMinimumSize(32, 32);
}

std::vector<QAction*> MainWindow::HighlighterActions() const {
    // "ohne" and the languages' commands close the table.
    std::vector<QAction*> actions;
    const std::vector<TActionDef>& table = ActionTable();
    // Takes each row from HighlighterOhne to the end, so that command's index must equal its row
    // number, and a row appended to the table joins the highlighter menu and radio group. If its
    // index were 60 in a table of 75 rows, rows 60 to 74 would give 15 actions. The lookup goes by
    // name because a row may have no id.
    for (size_t row = CommandIndex(CommandId::HighlighterOhne); row < table.size(); ++row)
        actions.push_back(Action(QString::fromLatin1(table[row].Name)));
    return actions;
}

// Starting a running QTimer restarts it, so several requests in quick succession end in one
// pending update.
void MainWindow::ArmCommandStates() { commandStatesTimer_.start(); }

// Updates at once and leaves a pending timer alone, so that run may still follow.
void MainWindow::CommandStatesUpdate() { commandStates_->update(); }

// Does nothing when no update is pending. The timer is stopped before the update runs, so the same
// request is not served twice, while one armed during the update stays pending.
void MainWindow::CommandStatesNow() {
    if (!commandStatesTimer_.isActive()) return;
    commandStatesTimer_.stop();
    RunGuarded([this] { CommandStatesUpdate(); });
}

}  // namespace vor::app
