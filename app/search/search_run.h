#pragma once
// What the find and replace windows and find next share: the search text
// taken from a selection, centring the caret line, the not-found message,
// and one search-and-replace call that reports an error of the search
// engine (a pattern it cannot compile, a search it gives up on) in the
// window's task dialog instead of letting it escape, changing nothing.

#include <QString>

#include <QFont>

#include <cstdint>
#include <functional>
#include <string>

#include "app/settings/presets.h"
#include "editor/search_replace_options.h"

class QDialog;
class QWidget;

namespace vor {
class TVorEdit;
}

namespace vor::app {

class MainWindow;
class TSearchMemo;
class UiServices;

// The selected text as a search text: when the selection ends after the
// last character of its line, trailing characters below code 33 (spaces,
// tabs, line breaks) are cut; otherwise the text is taken as it is. The
// line length is counted in bytes, as the selection's end column is, so
// lines with multi-byte characters follow the same rule.
std::string SearchTextFromSelection(TVorEdit& edit);

// The caret line stands in the middle of the window:
// first visible line := caret line - trunc(lines in window * 0.5).
void CenterCaretLine(TVorEdit& edit);

// "Die Zeichenkette:", CR LF, CR LF, the text, CR LF, CR LF,
// "wurde nicht gefunden."
QString NotFoundText(const std::string& searchText);
// The information dialog with that text under the given caption.
void ReportNotFound(UiServices& ui, QWidget* parent, const QString& caption, const std::string& searchText);

struct TSearchResult {
    // Matches found or replaced.
    int32_t Count = 0;
    // The engine failed; its message was shown and the text is as before.
    bool Failed = false;
};

// SearchReplace on the editor. An engine error or an exhausted match limit
// shows the engine's message (caption, error icon) and undoes what this
// call replaced before it gave up.
TSearchResult RunSearch(UiServices& ui, QWidget* parent, const QString& caption, TVorEdit& edit,
                              const std::string& search, const std::string& replace,
                              TVorSearchReplaceOptions options);

// The find and replace commands: closeOthers closes the other search
// windows; a selection becomes the search text; a showing window's box
// takes the search text, a hidden window is shown (and fills its box as it
// shows).
void RunSearchCommand(MainWindow& main, QDialog& window, TSearchMemo& box,
                          const std::function<void()>& closeOthers);

// The search boxes' font: the preset's font name at the menu font's size.
QFont SearchBoxFont(const TPresetRecord& preset);

// The option bits of a search from the find or replace window: go on after
// the selection; whole words only for a one-line text; the start of the
// text only for the first search since the window was shown or changed.
TVorSearchReplaceOptions BuildSearchOptions(bool wholeWord, int lineCount, bool matchCase, bool backward,
                                            bool fromTextStart, bool fromStart);

// The option bits of "Ersetzen" and "Alles ersetzen": the direction choices
// do not apply, whole words whatever the number of lines.
TVorSearchReplaceOptions BuildReplaceOptions(bool all, bool wholeWord, bool matchCase);

enum class TDocumentsResult { drFound, drNotFound, drFailed };

// The search through all documents with Suchtext and SuchOptionen: the first
// search of a window (fromStart) starts at the first document's text start,
// a later one at the current document's caret or selection; then each
// following document from its text start until a match. No wrapping round:
// without a match the last document stays current.
TDocumentsResult SearchAllDocuments(MainWindow& main, QWidget* parent, const QString& caption,
                                           bool fromStart);

}  // namespace vor::app
