#pragma once
// Making a preset current and pushing it into every open editor and into the
// main window; the same editor settings serve a new editor.
//
// A preset holds what the user (or a settings file) stored. Values the
// editor cannot work with (a font size of 0, a tab width of 100000, a
// negative block indent, no font name, a colour that is neither a plain nor
// a known system colour) are brought into range when they are applied; the
// preset keeps its stored value, so that the settings file gets back what it
// held.

#include <cstdint>
#include <string>

#include "app/frame/window_links.h"
#include "app/settings/presets.h"

namespace vor {
class TVorEdit;
}

namespace vor::app {

// What an editor takes from a preset, each value in the range the editor
// accepts.
struct TEditorPresetValues {
    std::string FontName;
    int32_t FontSize = 0;
    TColor FontColor = 0;
    TColor ColorHG = 0;
    TColor ColorSLeisteL = 0;
    int32_t Tabweite = 0;
    int32_t Blockeinrueckung = 0;
    bool SLeisteL = true;
    bool SLeisteR = true;
    bool SynchronMarkieren = true;
    bool CursorXPosBehalten = true;
    bool ScrollUeberZeilenende = true;
};

// Limits of the values an editor takes from a preset.
inline constexpr int32_t kMinFontSize = 4;
inline constexpr int32_t kMaxFontSize = 256;
inline constexpr int32_t kMaxIndent = 127;

// A colour the editor can draw: a plain 0x00BBGGRR colour or one of the
// system colours the toolkit resolves. clNone, clDefault and other patterns
// are not.
bool IsEditorColor(TColor color);

// The editor's values of preset `p`; `n` (0 to 2) names the preset whose
// default colours stand in for colours the editor cannot draw.
TEditorPresetValues EditorPresetValues(const TPresetRecord& p, int32_t n);

// The preset's colours, font, tab width, block indent, side bars, the
// highlight of the word at the caret and the two caret options, applied to
// one editor (the editor's other options stay as they are).
void ApplyPresetToEditor(TVorEdit& edit, const TEditorPresetValues& values);

// The full preset applier of the main window.
class TWindowPresetApplier : public PresetApplier {
public:
    explicit TWindowPresetApplier(MainWindow& window) : window_(window) {}

    // Closes the character map (it stores its place into the preset that
    // is current until now; the showing search windows store theirs),
    // makes preset n current (a number outside 0..2 counts as 0), applies
    // it to every editor in list order, takes the start folders that
    // exist, shows or hides the tool bar and both status panels, and lets
    // the showing search windows take the new preset's places and choices.
    void PresetAnwenden(int32_t n) override;

private:
    MainWindow& window_;
};

}  // namespace vor::app
