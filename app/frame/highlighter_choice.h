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
// The components carry the colours, styles and filters the program ships
// with; a settings file may override them (see
// app/settings/highlighter_settings.h), read at start-up and written back at
// shut-down.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/frame/command_id.h"
#include "app/frame/window_links.h"
#include "app/settings/highlighter_settings.h"

namespace vor {
class TVorCustomHighlighter;
class TVorEdit;
}  // namespace vor

namespace vor::app {

class MainWindow;

// The mask of a file name: "*" followed by its extension in lower case
// ("*.pas" for "/src/UNIT1.PAS"). The extension runs from the last "." of
// the name part (after the last "/"), dot included; it is empty when there
// is no such dot or when the name part starts with it (".bashrc" gives "*").
std::string HighlighterMaske(const std::string& fileName);

// Whether the filter text lists the mask: the part after the last "|" (all
// of it without a "|") split at ";" holds a pattern equal to the mask. The
// comparison is plain text: letter case counts, "*" is no wildcard.
bool FilterPasst(const std::string& mask, const std::string& filter);

// One entry of the choice: component, its command and the command's dummy
// file name.
struct THighlighterEintrag {
    const char* Komponente;  // component name, e.g. "VorPasHighlighter"
    CommandId Aktion;        // e.g. CommandId::HighlighterPascal
    const char* Dummyname;   // e.g. "X.pas"
};

// The sixteen components in the order the choice tries them (their names'
// alphabetical order).
std::span<const THighlighterEintrag> HighlighterEintraege();

// The component name of the highlighter editor E uses ("" for none).
std::string HighlighterKomponente(const TVorEdit& edit);

// The command whose check mark stands for editor E's highlighter:
// HighlighterOhne for none, else the component's command (nothing for a
// highlighter that is none of the sixteen).
std::optional<CommandId> HighlighterAktion(const TVorEdit& edit);

class THighlighterWahl : public HighlighterChooser {
public:
    // Creates the sixteen components with the shipped settings.
    explicit THighlighterWahl(MainWindow& window);
    ~THighlighterWahl() override;

    // Chooses the document's highlighter by the file name's extension and
    // shows the fold column exactly for highlighters with fold blocks. The
    // check marks follow when the document is the current one.
    void HighlighterSetzen(int32_t document, const std::string& fileName) override;
    void EinstellungenLesen(const std::string& settingsFile) override;
    void EinstellungenSchreiben(const std::string& settingsFile) override;

    // The components in the choice's order; nullptr for an unknown name.
    const std::vector<std::unique_ptr<TVorCustomHighlighter>>& Komponenten() const { return komponenten_; }
    TVorCustomHighlighter* Komponente(const std::string& name) const;

private:
    // Records the shipped settings: only values that differ from them are
    // written to the settings file.
    void SchnappschussNehmen();

    MainWindow& window_;
    std::vector<std::unique_ptr<TVorCustomHighlighter>> komponenten_;
    std::vector<THighlighterStand> ausgeliefert_;
};

// A highlighter command: chooses for the current document through the
// command's dummy name.
void RunHighlighterCommand(MainWindow& window, CommandId command);

}  // namespace vor::app
