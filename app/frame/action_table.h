#pragma once
// Every command of the program as one entry: its action name, menu,
// caption, hint, shortcut, help anchor and image. The main window makes a
// QAction of each; the menus, pop-up menus and tool bar show these actions.

#include <QIcon>
#include <QImage>
#include <QString>

#include <vector>

namespace vor::app {

struct TActionDef {
    const char* Name;      // objectName of the QAction ("actDateiNeu")
    const char* Category;  // the menu it belongs to ("Datei")
    QString Caption;
    QString Hint;          // empty: the caption (or no hint)
    const char* Shortcut;  // portable text of QKeySequence, "" for none
    // The shortcut belongs to the main menu's entry only (works through the
    // menu bar, not as the action's own shortcut everywhere).
    bool MenuItemShortcut;
    const char* HelpAnchor;  // "" for none
    const char* Image;       // icon theme name, "" for none
    bool Checkable;
};

const std::vector<TActionDef>& ActionTable();

// The help keyword of an anchor: "Hilfe/VorlindoHilfe.html#" + anchor.
QString HelpKeyword(const char* anchor);

// The image of an action: the icon theme's, else one of the style's, else
// a small drawn sign, so that every tool button shows something.
QIcon ActionImage(const char* themeName, const QString& caption);

// Turns an image grey: each pixel's red, green and blue become
// (0.30 R + 0.59 G) + 0.11 B on the 16-bit channels, in single precision,
// rounded to the nearest integer with ties to even; alpha stays.
QImage BitmapGrau(const QImage& source);

// A copy of the icon whose disabled images are the grey copies of its
// normal images, at every size it holds.
QIcon BilderlisteGrauKopieren(const QIcon& source);

}  // namespace vor::app
