#pragma once
// Where the program's other windows open: over the main window the first
// time, afterwards where the person left them, and never with the title bar
// where nobody can grab it (beyond a screen edge, under a panel, on a screen
// that is gone). The main window's own stored bounds keep the simpler rule
// of the settings file (KeepPositionOnScreen).

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace vor::app {

// What decides a window's place as it is shown. Positions and sizes are
// those of the frame (title bar and borders included).
struct TFensterLage {
    // Where the window was left; none while no place was ever chosen.
    std::optional<QPoint> Gespeichert;
    QSize Groesse;
    // The main window, over which a window opens the first time.
    QRect Hauptfenster;
    // Height of the title bar at the top of the frame.
    int Titelleiste = 0;
    // The available area (without panels) of every screen.
    QList<QRect> Bildschirme;
};

// The top-left corner of the frame: the stored place, or centred over the
// main window. A place whose title bar does not lie wholly within the height
// of one screen's available area with a grip's width across is moved onto
// the screen it overlaps most (else the main window's, else the first) by
// the least distance that brings the whole window into that area; a window
// larger than the area starts at its top-left corner. Without screens the
// place stays.
QPoint FensterPosition(const TFensterLage& lage);

// Which corner a stored place names: the frame's (as the find window keeps
// its place) or the inside's (as the match list keeps its bounds).
enum class TPlatzBezug { Rahmen, Innen };

// Moves a window that is about to be shown to FensterPosition over the
// window of its parent, with the screens of the system. Before the window
// was ever shown its frame is not known yet: the parent's frame stands in.
void FensterPlatzieren(QWidget& window, std::optional<QPoint> gespeichert,
                       TPlatzBezug bezug = TPlatzBezug::Rahmen);

// A stored place of a tool window's settings group, or none while it still
// holds the group's default place, which no person chose.
template <class Gruppe>
std::optional<QPoint> GespeicherterPlatz(const Gruppe& gruppe) {
    const Gruppe vorgabe{};
    if (gruppe.PosX == vorgabe.PosX && gruppe.PosY == vorgabe.PosY) return std::nullopt;
    return QPoint(gruppe.PosX, gruppe.PosY);
}

// For a window without a stored place: every showing puts it where it was
// hidden last (over the main window the first time) by FensterPlatzieren.
// Left to the toolkit, a dialog shown again is centred anew from estimated
// frame sizes and creeps down by the height of its title bar.
void FensterPlatzHalten(QWidget& window);

}  // namespace vor::app
