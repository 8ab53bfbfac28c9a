/*
 * Makes one of the presets current and carries its values into the open editors and the main
 * window. PresetAnwenden directs the work: it lets the tool windows store into the old preset,
 * switches the index in the shared AppState, then turns the stored record into values an editor
 * accepts and applies them to the editors in the list. The stored record is only read here, so
 * corrections reach the editors but not the preset.
 */
#include "app/settings/preset_application.h"

#include <QDialog>
#include <QFileInfo>
#include <QToolBar>

#include <algorithm>

#include "app/commands/color_lightness.h"
#include "app/commands/text_commands.h"
#include "app/frame/main_window.h"
#include "app/frame/tab_row.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_line_number.h"
#include "display/gutter/gutter_separator.h"
#include "display/markup/markup_highlight_all.h"
#include "editor/edit.h"

namespace vor::app {

namespace {

// The highest system colour index the toolkit resolves.
constexpr TColor kLastSystemColor = 30;

TColor EditorColorOr(TColor stored, TColor fallback) { return IsEditorColor(stored) ? stored : fallback; }

// A start folder as the dialogs take it (ending with '/'), or nothing when
// it is empty or names no existing folder.
std::string StartFolder(const std::string& name) {
    // The empty test also protects back() in the next line, which needs at least one character.
    // "/home/texts" comes back as "/home/texts/".
    if (name.empty() || !QFileInfo(QString::fromStdString(name)).isDir()) return {};
    return name.back() == '/' ? name : name + '/';
}

}  // namespace

bool IsEditorColor(TColor color) {
    if ((color & 0xFF000000u) == 0) return true;
    // The low 24 bits are the system colour's index: 0x8000000F gives 15 and passes the limit,
    // 0x80000020 would give 32 and fail.
    return IsSystemColor(color) && (color & 0x00FFFFFFu) <= kLastSystemColor;
}

TEditorPresetValues EditorPresetValues(const TPresetRecord& p, int32_t n) {
    const TPresetRecord defaults = DefaultPreset(n);
    TEditorPresetValues v;
    // An empty font name and undrawable colours come from preset n's defaults, while numbers move
    // to the nearest limit: a font size of 0 becomes 4, an indent of -3 becomes 0.
    v.FontName = p.FontName.empty() ? defaults.FontName : p.FontName;
    v.FontSize = std::clamp(p.FontSize, kMinFontSize, kMaxFontSize);
    v.FontColor = EditorColorOr(p.FontColor, defaults.FontColor);
    v.ColorHG = EditorColorOr(p.ColorHG, defaults.ColorHG);
    v.ColorSLeisteL = EditorColorOr(p.ColorSLeisteL, defaults.ColorSLeisteL);
    v.Tabweite = ClampTabWidth(p.Tabweite);
    v.Blockeinrueckung = std::clamp(p.Blockeinrueckung, 0, kMaxIndent);
    v.SLeisteL = p.SLeisteL;
    v.SLeisteR = p.SLeisteR;
    v.SynchronMarkieren = p.SynchronMarkieren;
    v.CursorXPosBehalten = p.CursorXPosBehalten;
    v.ScrollUeberZeilenende = p.ScrollUeberZeilenende;
    return v;
}

// Passes the values on without checking them, so they should come from EditorPresetValues.
void ApplyPresetToEditor(TVorEdit& edit, const TEditorPresetValues& v) {
    edit.SetColor(v.ColorHG);
    TVorGutter* gutter = edit.Gutter();
    gutter->SetColor(v.ColorSLeisteL);
    // The separator is the side-bar colour darkened.
    gutter->LineNumberPart()->MarkupInfo().SetBackground(v.ColorSLeisteL);
    gutter->SeparatorPart()->MarkupInfo().SetBackground(FarbeAnpassen(v.ColorSLeisteL, -40));
    edit.SetFont(v.FontName, v.FontSize, v.FontColor);
    edit.SetTabWidth(v.Tabweite);
    edit.SetBlockIndent(v.Blockeinrueckung);
    gutter->SetVisible(v.SLeisteL);
    edit.RightGutter()->SetVisible(v.SLeisteR);
    if (auto* markup = edit.GetMarkupManager()->MarkupByClass<TVorEditMarkupHighlightAllCaret>())
        markup->SetEnabled(v.SynchronMarkieren);
    // Working on a copy of the current options and setting it back keeps the options not named
    // here.
    TVorEditorOptions options = edit.Options();
    if (v.CursorXPosBehalten)
        options.Include(eoKeepCaretX);
    else
        options.Exclude(eoKeepCaretX);
    if (v.ScrollUeberZeilenende)
        options.Include(eoScrollPastEol);
    else
        options.Exclude(eoScrollPastEol);
    edit.SetOptions(options);
}

void TWindowPresetApplier::PresetAnwenden(int32_t n) {
    AppState& state = window_.State();
    // The character map stores its place into the preset current until now
    // as it closes; the search windows store theirs and stay open.
    if (TTextCommands* text = TextCommandsOf(window_)) text->CloseCharacterMap();
    // Must run before AktPreset changes, or the places would be stored into the new preset.
    window_.SearchLinks().LeavePreset();

    if (n < 0 || n >= kPresetCount) n = 0;
    state.AktPreset = n;
    const TPresetRecord& p = state.CurrentPreset();
    // Computed once, as the values are the same for every editor.
    const TEditorPresetValues values = EditorPresetValues(p, n);
    for (TVorEdit* edit : state.Textfenster) ApplyPresetToEditor(*edit, values);

    // An empty or vanished folder leaves the one in use unchanged.
    if (std::string folder = StartFolder(p.StartOrdnerOeffnen); !folder.empty()) state.OrdnerOeffnen = folder;
    if (std::string folder = StartFolder(p.StartOrdnerSpeichern); !folder.empty()) state.OrdnerSpeichern = folder;
    if (std::string folder = StartFolder(p.StartOrdnerImportieren); !folder.empty())
        state.OrdnerImportieren = folder;

    window_.ToolBar()->setVisible(p.Schalterleiste);
    window_.TabControl1()->StatusPanel()->setVisible(p.Statusleiste);
    window_.TabControl2()->StatusPanel()->setVisible(p.Statusleiste);
    // Needs the new AktPreset, the counterpart of LeavePreset above.
    window_.SearchLinks().EnterPreset();
    window_.CommandStatesUpdate();
}

}  // namespace vor::app
