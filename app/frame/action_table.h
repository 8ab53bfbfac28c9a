#pragma once
// Every command of the program as one entry: its typed id, action name,
// menu, caption, hint, shortcut, help anchor, image and handler. The main
// window makes a QAction of each and runs the handler when it is
// triggered; the menus, pop-up menus and tool bar show these actions.

#include <QIcon>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "app/frame/command_id.h"

namespace vor::app {

class MainWindow;

struct TActionDef {
    // Every command but the languages' highlighter commands (named by the
    // languages' descriptors).
    std::optional<CommandId> Id;
    const char* Name = "";      // objectName of the QAction ("actDateiNeu")
    const char* Category = "";  // the menu it belongs to ("Datei")
    QString Caption;
    QString Hint;               // empty: the caption (or no hint)
    const char* Shortcut = "";  // portable text of QKeySequence, "" for none
    // The shortcut belongs to the main menu's entry only (works through the
    // menu bar, not as the action's own shortcut everywhere).
    bool MenuItemShortcut = false;
    const char* HelpAnchor = "";  // "" for none
    const char* Image = "";       // icon theme name, "" for none
    bool Checkable = false;
    // What the command does, for the main window it belongs to.
    std::function<void(MainWindow&)> Run;
};

// The rows with an id at CommandIndex(id), then the languages' highlighter
// commands.
const std::vector<TActionDef>& ActionTable();
const TActionDef& Command(CommandId id);

// The help keyword of an anchor: "Hilfe/VorlindoHilfe.html#" + anchor.
QString HelpKeyword(const char* anchor);

// The image of an action from the icon theme (null for "" or a name the
// theme lacks). Outside a desktop session the theme is the one the program
// depends on; in one, that theme stands in for names the desktop's lacks.
QIcon ActionImage(const char* themeName);

// Turns an image grey: each pixel's red, green and blue become
// (0.30 R + 0.59 G) + 0.11 B on the 16-bit channels, in single precision,
// rounded to the nearest integer with ties to even; alpha stays.
QImage BitmapGrau(const QImage& source);

// A copy of the icon whose disabled images are the grey copies of its
// normal images, at every size it holds.
QIcon BilderlisteGrauKopieren(const QIcon& source);

// The same icon, made when it is first drawn or asked about (its sizes,
// pixmaps and paint as BilderlisteGrauKopieren's); null for a null source.
// The commands' images are many and most are first seen in an opened menu.
QIcon DeferredGreyCopy(const QIcon& source);

// DeferredGreyCopy of ActionImage(themeName), whose theme look-up waits too;
// null for "", and drawing nothing for a name the theme lacks. themeName
// must live as long as the icon (the action table's literals do).
QIcon DeferredActionImage(const char* themeName);

}  // namespace vor::app
