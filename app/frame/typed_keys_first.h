#pragma once
// A save or an opening that waits for its file handles no events meanwhile
// (MainWindow::WaitingForFile): what the person does then waits in the
// queue. None of it may act inside the action that waited: Esc would close
// the document being saved, F1 open the help, Return press a button of the
// window that has the focus by then. So what was held back is taken out of
// the queue without acting: the typed keys as text only, for the document
// whose editor had the focus when the wait began (the window inserts it
// there, before the action's first message, or once the action is over);
// every other key, click, wheel turn, drop and close request goes unused.

#include <QObject>

#include <string>
#include <vector>

class QKeyEvent;

namespace vor::app {

// What a key typed during a wait gives the text: a line break (Return or
// Enter), or one character (UTF-8, one code point: printable, or a tab).
struct TTypedText {
    bool LineBreak = false;
    std::string Character;
    // The keypad's decimal key gave it (a preset may type "." for it).
    bool KeypadDecimal = false;

    bool operator==(const TTypedText&) const = default;
};

// The text a key press gives where only typing counts, a character at a
// time: nothing for a key that is no text (Esc, F1, Backspace, arrows) or
// that is pressed as a command (with Ctrl, Alt or Super).
std::vector<TTypedText> TypedTextOf(const QKeyEvent& press);

// Handles the events that came while the window waited, with no input
// acting: key presses are taken as text (TypedTextOf) and returned in their
// order, input methods' committed text too; clicks, wheel turns, touches
// and context menus are dropped, closing the main window is refused. A file
// dragged onto the main window is refused while the action that waited
// goes on; once it is over (`actionOver`), the main window takes the drop
// (and opens the files once the keys are handed over). Timers and queued calls run, as they would during
// any question. How many keys are taken is the queue's: a round trip to the
// display, then rounds until one brings no input. The window that was in
// front, with its focused control, is in front again afterwards: a click
// held back may have made another window active.
std::vector<TTypedText> TakeKeysTypedWhileWaiting(QObject* mainWindow, bool actionOver);

}  // namespace vor::app
