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
constexpr TColor kLetzteSystemfarbe = 30;

TColor Farbe(TColor stored, TColor fallback) { return IstEditorFarbe(stored) ? stored : fallback; }

// A start folder as the dialogs take it (ending with '/'), or nothing when
// it is empty or names no existing folder.
std::string StartOrdner(const std::string& name) {
    if (name.empty() || !QFileInfo(QString::fromStdString(name)).isDir()) return {};
    return name.back() == '/' ? name : name + '/';
}

}  // namespace

bool IstEditorFarbe(TColor color) {
    if ((color & 0xFF000000u) == 0) return true;
    return IsSystemColor(color) && (color & 0x00FFFFFFu) <= kLetzteSystemfarbe;
}

TEditorPresetWerte EditorWerte(const TPresetRecord& p, int32_t n) {
    const TPresetRecord vorgabe = PresetVorgabe(n);
    TEditorPresetWerte v;
    v.FontName = p.FontName.empty() ? vorgabe.FontName : p.FontName;
    v.FontSize = std::clamp(p.FontSize, kKleinsteSchrift, kGroessteSchrift);
    v.FontColor = Farbe(p.FontColor, vorgabe.FontColor);
    v.ColorHG = Farbe(p.ColorHG, vorgabe.ColorHG);
    v.ColorSLeisteL = Farbe(p.ColorSLeisteL, vorgabe.ColorSLeisteL);
    v.Tabweite = TabweiteBegrenzt(p.Tabweite);
    v.Blockeinrueckung = std::clamp(p.Blockeinrueckung, 0, kGroessteEinrueckung);
    v.SLeisteL = p.SLeisteL;
    v.SLeisteR = p.SLeisteR;
    v.SynchronMarkieren = p.SynchronMarkieren;
    v.CursorXPosBehalten = p.CursorXPosBehalten;
    v.ScrollUeberZeilenende = p.ScrollUeberZeilenende;
    return v;
}

void PresetAufEditor(TVorEdit& edit, const TEditorPresetWerte& v) {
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

void TPresetAnwender::PresetAnwenden(int32_t n) {
    AppState& state = window_.State();
    // The character map stores its place into the preset current until now
    // as it closes; the search windows store theirs and stay open.
    if (TTextCommands* text = TextCommandsOf(window_)) text->CloseCharacterMap();
    window_.SearchLinks().PresetVerlassen();

    if (n < 0 || n >= kPresetAnzahl) n = 0;
    state.AktPreset = n;
    const TPresetRecord& p = state.AktuellesPreset();
    const TEditorPresetWerte values = EditorWerte(p, n);
    for (TVorEdit* edit : state.Textfenster) PresetAufEditor(*edit, values);

    if (std::string folder = StartOrdner(p.StartOrdnerOeffnen); !folder.empty()) state.OrdnerOeffnen = folder;
    if (std::string folder = StartOrdner(p.StartOrdnerSpeichern); !folder.empty()) state.OrdnerSpeichern = folder;
    if (std::string folder = StartOrdner(p.StartOrdnerImportieren); !folder.empty())
        state.OrdnerImportieren = folder;

    window_.ToolBar()->setVisible(p.Schalterleiste);
    window_.TabControl1()->StatusPanel()->setVisible(p.Statusleiste);
    window_.TabControl2()->StatusPanel()->setVisible(p.Statusleiste);
    window_.SearchLinks().PresetBetreten();
    window_.CommandStatesUpdate();
}

}  // namespace vor::app
