#pragma once
// A save or an opening that waits for its file handles no events meanwhile
// (MainWindow::WaitingForFile): keys typed then wait in the queue. Where the
// save or opening goes on to show a message or ask a question, those keys
// must reach the text first, never the box: a Return or a space typed
// during the wait would close a failure message unseen.

#include <QObject>

namespace vor::app {

// Handles the events that came while the window waited, with every typed
// key given as text to the control that has the focus (no shortcut of the
// window takes it: a command run now would run inside the save). What could
// open, close or switch a document is refused where the person sees it:
// clicks and wheel turns are dropped, a dragged file is not taken, closing
// the window is refused. Timers and queued calls run as they would during
// any question.
void HandTypedKeysToTheText(QObject* mainWindow);

}  // namespace vor::app
