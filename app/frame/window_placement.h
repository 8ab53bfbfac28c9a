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
struct TPlacementInput {
    // Where the window was left; none while no place was ever chosen.
    std::optional<QPoint> Stored;
    QSize Size;
    // The main window, over which a window opens the first time.
    QRect MainFrame;
    // Height of the title bar at the top of the frame.
    int TitleBarHeight = 0;
    // The available area (without panels) of every screen.
    QList<QRect> Screens;
};

// The top-left corner of the frame: the stored place, or centred over the
// main window. A place whose title bar does not lie wholly within the height
// of one screen's available area with a grip's width across is moved onto
// the screen it overlaps most (else the main window's, else the first) by
// the least distance that brings the whole window into that area; a window
// larger than the area starts at its top-left corner. Without screens the
// place stays.
QPoint PlacedPosition(const TPlacementInput& placement);

// Which corner a stored place names: the frame's (as the find window keeps
// its place) or the inside's (as the match list keeps its bounds).
enum class TPlaceAnchor { Frame, Inside };

// Moves a window that is about to be shown to PlacedPosition over the
// window of its parent, with the screens of the system. Before the window
// was ever shown its frame is not known yet: the parent's frame stands in.
void PlaceWindow(QWidget& window, std::optional<QPoint> stored,
                       TPlaceAnchor anchor = TPlaceAnchor::Frame);

// A stored place of a tool window's settings group, or none while it still
// holds the group's default place, which no person chose.
template <class Group>
std::optional<QPoint> StoredPlace(const Group& group) {
    const Group defaults{};
    if (group.PosX == defaults.PosX && group.PosY == defaults.PosY) return std::nullopt;
    return QPoint(group.PosX, group.PosY);
}

// For a window without a stored place: every showing puts it where it was
// hidden last (over the main window the first time) by PlaceWindow.
// Left to the toolkit, a dialog shown again is centred anew from estimated
// frame sizes and creeps down by the height of its title bar.
void KeepWindowPlace(QWidget& window);

}  // namespace vor::app
