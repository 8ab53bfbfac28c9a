#pragma once
// The highlighter choice: the sixteen highlighter components of the main
// window (one per language, each shared by every editor that shows its
// language), the choice of a document's highlighter by its file name, the
// fold column that follows the choice, and the seventeen commands of the
// "Highlighter" menu.
//
// A document gets the last component, in the order of their names, whose
// default filter lists the file's extension (lower-cased): ".inc" is listed
// by Pascal and by PHP, and PHP wins. Names without a listed extension get
// no highlighter. The commands choose through a dummy file name, so the same
// rule (fold column included) applies.
//
// Each language's descriptor gives its component's name, the colours,
// styles and filter it ships with, and its command; a settings file may
// override colours and filters (see
// app/settings/highlighter_settings.h), read at start-up and written back at
// shut-down.

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/window_links.h"
#include "app/settings/highlighter_settings.h"

namespace vor {
class TVorCustomHighlighter;
class TVorEdit;
struct TVorLanguageDescriptor;
}  // namespace vor

namespace vor::app {

class MainWindow;

// The mask of a file name: "*" followed by its extension in lower case
// ("*.pas" for "/src/UNIT1.PAS"). The extension runs from the last "." of
// the name part (after the last "/"), dot included; it is empty when there
// is no such dot or when the name part starts with it (".bashrc" gives "*").
std::string HighlighterMask(const std::string& fileName);

// Whether the filter text lists the mask: the part after the last "|" (all
// of it without a "|") split at ";" holds a pattern equal to the mask. The
// comparison is plain text: letter case counts, "*" is no wildcard.
bool FilterPasst(const std::string& mask, const std::string& filter);

// The languages (highlight/languages/register_languages.h) in the order the
// choice tries their components: the components' names in alphabetical
// order, letter case ignored.
const std::vector<const TVorLanguageDescriptor*>& HighlighterChoiceOrder();

// The languages in the order of their commands in the "Highlighter" menu,
// after "ohne": the commands' names in alphabetical order, letter case
// ignored.
const std::vector<const TVorLanguageDescriptor*>& HighlighterMenuOrder();

// The file name a language's command chooses by: "X" and the extension of
// the first pattern of the component's filter ("X.java").
std::string HighlighterDummyFileName(const TVorLanguageDescriptor& language);

// The component name of the highlighter editor E uses ("" for none).
std::string HighlighterComponent(const TVorEdit& edit);

// The command whose check mark stands for editor E's highlighter:
// "actHighlighterOhne" for none, else the component's command ("" for a
// highlighter that is none of the sixteen).
QString HighlighterCommand(const TVorEdit& edit);

class THighlighterChoice : public HighlighterChooser {
public:
    // Creates the sixteen components with the shipped settings.
    explicit THighlighterChoice(MainWindow& window);
    ~THighlighterChoice() override;

    // Chooses the document's highlighter by the file name's extension and
    // shows the fold column exactly for highlighters with fold blocks. The
    // check marks follow when the document is the current one.
    void HighlighterSetzen(int32_t document, const std::string& fileName) override;
    void ReadSettings(const std::string& settingsFile) override;
    void WriteSettings(const std::string& settingsFile) override;

    // The components in the choice's order; nullptr for an unknown name.
    const std::vector<std::unique_ptr<TVorCustomHighlighter>>& Components() const { return components_; }
    TVorCustomHighlighter* ComponentNamed(const std::string& name) const;

private:
    // Records the shipped settings: only values that differ from them are
    // written to the settings file.
    void TakeSnapshot();

    MainWindow& window_;
    std::vector<std::unique_ptr<TVorCustomHighlighter>> components_;
    std::vector<THighlighterState> shipped_;
};

// A highlighter command: chooses for the current document through the
// command's dummy name.
void RunHighlighterCommand(MainWindow& window, const std::string& dummyName);
// The dummy name of "ohne", which no filter lists.
std::string NoHighlighterDummyFileName();

}  // namespace vor::app
