#pragma once
// What the main window asks of windows and commands that are built apart
// from it: applying a preset, the two panes, choosing a highlighter, and
// the search tool windows. The main window holds one object of each
// interface; tests may put their own in place with the main window's
// setters.

#include <cstdint>
#include <string>

namespace vor::app {

class MainWindow;

// Makes a preset current and pushes it into every editor and the window.
class PresetApplier {
public:
    virtual ~PresetApplier() = default;
    virtual void PresetAnwenden(int32_t preset) = 0;
};

// The second pane: rejoining it and laying the panes out.
class PaneLayout {
public:
    virtual ~PaneLayout() = default;
    // Returns the second pane's document to the first pane (nothing in the
    // single view).
    virtual void AnsichtZusammenfuehren() = 0;
    virtual void FormResize() = 0;
    // Brings a document to the front of its pane: which editors are
    // visible and which tab is selected (the focus and the status are the
    // main window's part of showing a document).
    virtual void ShowDocument(int32_t index) = 0;
    // A document's tab in the row that holds it (the second row's one tab
    // for the second pane's document).
    virtual int32_t TabInItsRow(int32_t document) const = 0;
    // The three view commands.
    virtual void actAnsichtEinzelfensterExecute() = 0;
    virtual void actAnsichtNebeneinanderExecute() = 0;
    virtual void actAnsichtUebereinanderExecute() = 0;
};

// Chooses a document's highlighter by its file name.
class HighlighterChooser {
public:
    virtual ~HighlighterChooser() = default;
    virtual void HighlighterSetzen(int32_t document, const std::string& fileName) = 0;
    // The components' settings from the settings file at start-up, and back
    // into it at shut-down (after the other settings were written).
    virtual void ReadSettings(const std::string&) {}
    virtual void WriteSettings(const std::string&) {}
};

// The find, replace and match-list windows as the documents see them.
class SearchWindows {
public:
    virtual ~SearchWindows() = default;
    // Closes the find, replace and match-list windows (they store their
    // places into the current preset as they go).
    virtual void CloseAll() = 0;
    // A document became current (the match list searches it again).
    virtual void DocumentEntered() = 0;
    // The current editor lost the focus (the match list drops its row).
    virtual void DocumentLeft() = 0;
    // The number of documents changed (the all-documents choices).
    virtual void DocumentCountChanged(int32_t count) = 0;
    // A recent-search entry was chosen: the search boxes take its text.
    virtual void RecentSearchChosen(const std::string&) {}
    // Another preset is about to become current: the showing windows store
    // their places and choices into the one current until now. After the
    // switch they take those of the new one.
    virtual void LeavePreset() {}
    virtual void EnterPreset() {}
    // The find, replace and find-next commands.
    virtual void actBearbeitenSuchenExecute() {}
    virtual void actBearbeitenErsetzenExecute() {}
    virtual void actBearbeitenWeitersuchenExecute() {}
};

}  // namespace vor::app
