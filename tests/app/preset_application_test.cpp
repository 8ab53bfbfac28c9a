// Applying a preset: what the three preset commands change in every open
// editor and in the main window (and what they leave), values that would
// break the editor, the start folders, the character map, and the presets,
// window geometry and settings file across a close and a new start.

#include <QDialog>
#include <QFile>
#include <QTabBar>
#include <QToolBar>

#include <sys/stat.h>

#include "app/commands/character_map.h"
#include "app/commands/color_lightness.h"
#include "app/commands/text_commands.h"
#include "app/files/document_file.h"
#include "app/frame/tab_row.h"
#include "app/settings/preset_application.h"
#include "app/settings/settings_file.h"
#include "display/gutter/gutter.h"
#include "display/markup/markup_highlight_all.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

// Looks the markup up by its class in the editor's markup manager. The callers use the result
// without a null check, so the editor must already have this markup.
TVorEditMarkupHighlightAllCaret* HighlightAll(TVorEdit* edit) {
    return edit->GetMarkupManager()->MarkupByClass<TVorEditMarkupHighlightAllCaret>();
}

// Turns a point size into the negative pixel height that Font().Height holds. Adding 36, half of
// 72, before the division rounds to the nearest pixel: 11 points at 96 dpi give (1056 + 36) / 72 =
// 15, where plain division would give 14.
int32_t PixelHeight(TVorEdit* edit, int32_t points) {
    const int dpi = edit->logicalDpiY() > 0 ? edit->logicalDpiY() : 96;
    return -((points * dpi + 36) / 72);
}

// What a preset must not touch in an editor.
struct TUntouched {
    // The editor options without the two caret options, which a preset does set.
    uint32_t OtherOptions = 0;
    uint32_t Options2 = 0;
    uint32_t MouseOptions = 0;
    bool InsertMode = false;
    // One flag for each part of the left gutter. Whether the gutter as a whole is shown belongs to
    // the preset and is left out.
    std::vector<bool> LeftParts;
    int32_t RightParts = 0;
    int32_t LeftOffset = 0;
    TColor SeparatorForeground = 0;
    TColor HighlightBackground = 0;
    std::string Text;

    static TUntouched Of(TVorEdit* edit) {
        TUntouched u;
        TVorEditorOptions options = edit->Options();
        // Both caret options are taken out of the local set before its bits are stored. A preset
        // that changes them would otherwise make the snapshots before and after differ.
        options.Exclude(eoKeepCaretX);
        options.Exclude(eoScrollPastEol);
        u.OtherOptions = options.Bits();
        u.Options2 = edit->Options2().Bits();
        u.MouseOptions = edit->MouseOptions().Bits();
        u.InsertMode = edit->InsertMode();
        for (int32_t i = 0; i < edit->Gutter()->PartCount(); ++i) u.LeftParts.push_back(edit->Gutter()->Part(i)->Visible());
        u.RightParts = edit->RightGutter()->PartCount();
        u.LeftOffset = edit->Gutter()->LeftOffset();
        // Part 3 is split between the two checks: its foreground has to survive a switch, while
        // its background follows the side bar colour and is compared in ExpectEditorHas.
        u.SeparatorForeground = edit->Gutter()->Part(3)->MarkupInfo().Foreground();
        // The same split holds here: a preset turns this highlight on or off but leaves its
        // colour.
        u.HighlightBackground = HighlightAll(edit)->MarkupInfo().Background();
        u.Text = edit->Lines()->GetText();
        return u;
    }
    // Compares member by member, so a field added to the struct is covered as soon as Of fills it.
    bool operator==(const TUntouched&) const = default;
};

class PresetTest : public AppTest {
protected:
    // Preset 1 with every value an editor takes changed.
    static void Change(TPresetRecord& p) {
        p.FontName = "DejaVu Sans Mono";
        p.FontSize = 15;
        // The three bytes differ, so a mix-up of the colour channels would show in the comparison.
        p.FontColor = 0x123456;
        p.ColorHG = 0x00FF00;
        p.ColorSLeisteL = 0x808080;
        p.Tabweite = 5;
        p.Blockeinrueckung = 3;
        p.SLeisteL = false;
        p.SLeisteR = false;
        p.SynchronMarkieren = false;
        p.CursorXPosBehalten = false;
        p.ScrollUeberZeilenende = true;
        // This setting and the next belong to the main window. ExpectEditorHas does not look at
        // them; the test checks the tool bar and the status panels itself.
        p.Schalterleiste = false;
        p.Statusleiste = false;
    }
    // Compares the editor with the raw values of the record. It therefore suits records whose
    // values are within the editor's range; a value corrected on applying would fail here.
    void ExpectEditorHas(TVorEdit* edit, const TPresetRecord& p) {
        EXPECT_EQ(edit->Color(), p.ColorHG);
        EXPECT_EQ(edit->Gutter()->Color(), p.ColorSLeisteL);
        EXPECT_EQ(edit->Gutter()->Part(1)->MarkupInfo().Background(), p.ColorSLeisteL);
        // The separator has no colour of its own in the preset: its background is the side bar
        // colour passed through FarbeAnpassen with -40.
        EXPECT_EQ(edit->Gutter()->Part(3)->MarkupInfo().Background(), FarbeAnpassen(p.ColorSLeisteL, -40));
        EXPECT_EQ(edit->Font().Name, p.FontName);
        // The record holds points and the font holds pixels, hence the conversion with this
        // editor's own resolution.
        EXPECT_EQ(edit->Font().Height, PixelHeight(edit, p.FontSize));
        EXPECT_EQ(edit->Font().Color, p.FontColor);
        EXPECT_EQ(edit->TabWidth(), p.Tabweite);
        EXPECT_EQ(edit->BlockIndent(), p.Blockeinrueckung);
        EXPECT_EQ(edit->Gutter()->Visible(), p.SLeisteL);
        EXPECT_EQ(edit->RightGutter()->Visible(), p.SLeisteR);
        EXPECT_EQ(HighlightAll(edit)->GetEnabled(), p.SynchronMarkieren);
        EXPECT_EQ(edit->Options().Contains(eoKeepCaretX), p.CursorXPosBehalten);
        EXPECT_EQ(edit->Options().Contains(eoScrollPastEol), p.ScrollUeberZeilenende);
    }
};

TEST_F(PresetTest, SwitchingChangesExactlyTheNamedSettingsOfEveryEditor) {
    Start();
    Trigger("actDateiNeu");
    // The editors differ in what the preset does not set.
    Type(QStringLiteral("zwei"));
    TVorEdit* first = W().Editor(0);
    TVorEditorOptions options = first->Options();
    // These two options are changed in the first editor alone. A switch that copied one editor's
    // options to the other, or reset them to defaults, would show in the snapshots.
    options.Exclude(eoAutoIndent);
    options.Include(eoShowSpecialChars);
    first->SetOptions(options);
    first->SetInsertMode(false);
    // Taken after the changes by hand and before the switch, so that the switch is what lies
    // between the two comparisons.
    const TUntouched before0 = TUntouched::Of(W().Editor(0));
    const TUntouched before1 = TUntouched::Of(W().Editor(1));
    // A copy, not a reference: it has to show later that preset 0 was left as it was.
    const TPresetRecord preset0 = S().Presets[0];
    // Changing the record does not reach the editors by itself. It has to happen before the
    // command below, which applies it.
    Change(S().Presets[1]);

    Trigger("actAnsichtPreset1");
    EXPECT_EQ(S().AktPreset, 1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ExpectEditorHas(W().Editor(i), S().Presets[1]);
    }
    EXPECT_EQ(TUntouched::Of(W().Editor(0)), before0);
    EXPECT_EQ(TUntouched::Of(W().Editor(1)), before1);
    EXPECT_TRUE(W().ToolBar()->isHidden());
    EXPECT_TRUE(W().TabControl1()->StatusPanel()->isHidden());
    EXPECT_TRUE(W().TabControl2()->StatusPanel()->isHidden());
    // A new editor takes the current preset's settings.
    Trigger("actDateiNeu");
    // The third editor was opened after the switch, so its values come from the path that creates
    // an editor, not from the preset command.
    ExpectEditorHas(W().Editor(2), S().Presets[1]);

    // Back: the previous preset kept its values.
    Trigger("actAnsichtPreset0");
    EXPECT_EQ(S().AktPreset, 0);
    EXPECT_EQ(S().Presets[0], preset0);
    // Includes the editor created under preset 1, which now has to take over preset 0 like the
    // older two.
    for (int i = 0; i < 3; ++i) ExpectEditorHas(W().Editor(i), preset0);
    EXPECT_FALSE(W().ToolBar()->isHidden());
    EXPECT_FALSE(W().TabControl1()->StatusPanel()->isHidden());
    // Preset 2 has its own colours.
    Trigger("actAnsichtPreset2");
    EXPECT_EQ(Current()->Color(), static_cast<TColor>(0xFFFFFF));
    EXPECT_EQ(Current()->Gutter()->Color(), clBtnFace);
}

TEST_F(PresetTest, CaretOptionsAreAddedAndRemovedEachOnItsOwn) {
    Start();
    const uint32_t caretOptions = TVorEditorOptions{eoKeepCaretX, eoScrollPastEol}.Bits();
    // Everything outside the two caret bits, kept as the reference for all four combinations.
    const uint32_t others = Current()->Options().Bits() & ~caretOptions;
    for (const bool keep : {false, true}) {
        for (const bool past : {false, true}) {
            S().Presets[1].CursorXPosBehalten = keep;
            S().Presets[1].ScrollUeberZeilenende = past;
            // From the second round on, preset 1 is already current, and QAction::trigger() does
            // nothing on a disabled action. Enabling it first makes each round apply the changed
            // record again.
            W().Action(QStringLiteral("actAnsichtPreset1"))->setEnabled(true);
            W().Action(QStringLiteral("actAnsichtPreset1"))->trigger();
            EXPECT_EQ(Current()->Options().Contains(eoKeepCaretX), keep);
            EXPECT_EQ(Current()->Options().Contains(eoScrollPastEol), past);
            // Catches an implementation that assigns a whole new option set instead of including
            // or excluding the two.
            EXPECT_EQ(Current()->Options().Bits() & ~caretOptions, others);
        }
    }
}

// Values that would break the editor are brought into range when applied,
// in a new editor too; the preset keeps what it holds.
TEST_F(PresetTest, ValuesOutsideTheEditorsRangeAreAppliedInRange) {
    // The lambdas below capture nothing, so they convert to plain function pointers. A case that
    // needed a captured local would not compile here.
    struct Case {
        const char* what;
        void (*set)(TPresetRecord&);
        void (*check)(TVorEdit*);
    };
    // Numbers are moved to the nearest limit: tab width 0 becomes 1 and 100000 becomes
    // kMaxTabWidth. A colour has no nearest value, so an unusable one is replaced by a fixed
    // colour for its place, such as 0x5B5648 for the side bar.
    const Case cases[] = {
        {"font size 0", [](TPresetRecord& p) { p.FontSize = 0; },
         [](TVorEdit* e) { EXPECT_EQ(e->Font().Height, PixelHeight(e, kMinFontSize)); }},
        {"font size 10000", [](TPresetRecord& p) { p.FontSize = 10000; },
         [](TVorEdit* e) { EXPECT_EQ(e->Font().Height, PixelHeight(e, kMaxFontSize)); }},
        {"tab width 0", [](TPresetRecord& p) { p.Tabweite = 0; }, [](TVorEdit* e) { EXPECT_EQ(e->TabWidth(), 1); }},
        {"tab width 100000", [](TPresetRecord& p) { p.Tabweite = 100000; },
         [](TVorEdit* e) { EXPECT_EQ(e->TabWidth(), kMaxTabWidth); }},
        {"negative block indent", [](TPresetRecord& p) { p.Blockeinrueckung = -4; },
         [](TVorEdit* e) { EXPECT_EQ(e->BlockIndent(), 0); }},
        {"huge block indent", [](TPresetRecord& p) { p.Blockeinrueckung = 1 << 30; },
         [](TVorEdit* e) { EXPECT_EQ(e->BlockIndent(), kMaxIndent); }},
        {"empty font name", [](TPresetRecord& p) { p.FontName.clear(); },
         [](TVorEdit* e) { EXPECT_EQ(e->Font().Name, "Courier New"); }},
        {"unknown background pattern", [](TPresetRecord& p) { p.ColorHG = 0x7F123456; },
         [](TVorEdit* e) { EXPECT_EQ(e->Color(), static_cast<TColor>(0x423E38)); }},
        {"no colour as text colour", [](TPresetRecord& p) { p.FontColor = clNone; },
         [](TVorEdit* e) { EXPECT_EQ(e->Font().Color, static_cast<TColor>(0xFFFFFF)); }},
        {"system colour beyond the palette", [](TPresetRecord& p) { p.ColorSLeisteL = 0x800000FF; },
         [](TVorEdit* e) { EXPECT_EQ(e->Gutter()->Color(), static_cast<TColor>(0x5B5648)); }},
        {"system colour with stray bits", [](TPresetRecord& p) { p.ColorSLeisteL = 0x8012000F; },
         [](TVorEdit* e) { EXPECT_EQ(e->Gutter()->Color(), static_cast<TColor>(0x5B5648)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        c.set(S().Presets[1]);
        // Copied after the bad value is set, so the comparison below shows that the correction
        // reaches the editor and not the record.
        const TPresetRecord stored = S().Presets[1];
        Trigger("actAnsichtPreset1");
        c.check(Current());
        Trigger("actDateiNeu");
        // Current() is now the new editor, so the same check covers creation as well as switching.
        c.check(Current());
        EXPECT_EQ(S().Presets[1], stored);
        window_.reset();
    }
    // A plain colour and the known system colours are taken as they are.
    EXPECT_TRUE(IsEditorColor(0xFFFFFF));
    EXPECT_TRUE(IsEditorColor(clBtnFace));
    EXPECT_TRUE(IsEditorColor(clMenuBar));
    EXPECT_FALSE(IsEditorColor(clDefault));
    // The lowest value with a bit above the 24 bits of a plain colour; 0xFFFFFF above is the
    // highest plain one.
    EXPECT_FALSE(IsEditorColor(0x01000000));
}

TEST_F(PresetTest, StartFoldersThatExistAreTaken) {
    const std::string folder = Path("start");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    Start();
    const std::string before = S().OrdnerSpeichern;
    // Given without a closing slash, while the import folder below has one. Both must come out
    // with exactly one.
    S().Presets[1].StartOrdnerOeffnen = folder;
    // This folder is never created, so the folder for saving has to stay what it was before the
    // switch.
    S().Presets[1].StartOrdnerSpeichern = Path("geloescht");
    S().Presets[1].StartOrdnerImportieren = folder + "/";
    Trigger("actAnsichtPreset1");
    EXPECT_EQ(S().OrdnerOeffnen, folder + "/");
    EXPECT_EQ(S().OrdnerSpeichern, before);
    EXPECT_EQ(S().OrdnerImportieren, folder + "/");
    // The open dialog starts there.
    ui_.OpenAnswers.push_back({});
    // The dialog is scripted: an answer is queued first, then the command records its request in
    // OpenRequests.
    Trigger("actDateiOeffnen");
    ASSERT_EQ(ui_.OpenRequests.size(), 1u);
    EXPECT_EQ(ui_.OpenRequests[0].Folder, QString::fromStdString(folder + "/"));
    // A folder deleted since keeps the last folder used; the preset keeps
    // its text.
    const std::string last = MakeFile("zuletzt.txt", "x\r\n");
    ui_.OpenAnswers.push_back({QString::fromStdString(last)});
    // Opening this file makes its folder the last one used, which differs from the start folder.
    Trigger("actDateiOeffnen");
    ASSERT_TRUE(QDir(QString::fromStdString(folder)).removeRecursively());
    // Goes away and back so that preset 1 is applied again, this time with its start folder gone.
    Trigger("actAnsichtPreset0");
    Trigger("actAnsichtPreset1");
    ui_.OpenAnswers.push_back({});
    Trigger("actDateiOeffnen");
    EXPECT_EQ(ui_.OpenRequests.back().Folder, QString::fromStdString(ExtractFilePath(last)));
    EXPECT_EQ(S().Presets[1].StartOrdnerOeffnen, folder);
}

TEST_F(PresetTest, SwitchingClosesTheCharacterMapWhichStoresIntoTheOldPreset) {
    Start();
    Trigger("actEinfuegenZeichentabelle");
    TCharacterMapForm* map = TextCommandsOf(W())->CharacterMap();
    // The pointer is used directly afterwards, so a missing form has to end the test here.
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->isVisible());
    // 77 differs from the 20 that preset 1 holds, so it shows which record receives the position.
    map->move(77, 60);
    Trigger("actAnsichtPreset1");
    EXPECT_FALSE(map->isVisible());
    // The map was opened under preset 0, so its position belongs there. It must be stored before
    // the current preset changes; otherwise 77 would land in preset 1.
    EXPECT_EQ(S().Presets[0].Zeichentabelle.PosX, 77);
    EXPECT_EQ(S().Presets[1].Zeichentabelle.PosX, 20);
}

// The main window comes back onto the screen when it would lie beyond the
// right or bottom edge, or wholly left of or above the screen; a partly
// visible window stays where it was.
TEST(MainWindowOffScreenRule, TheWindowNeverOpensWhereNobodySeesIt) {
    struct Case {
        int32_t left, top, width, height, wantLeft, wantTop;
    };
    // Covers the edges to the pixel on a 1920 by 1080 screen. Top -599 with height 600 leaves one
    // row visible and stays; -600 leaves none and moves. Moving sets both coordinates to 50 even
    // if one was fine. The smallest left plus the largest width is -1, so the window still lies
    // off the screen.
    const Case cases[] = {
        {5000, 100, 800, 600, 50, 50},      {100, 1080, 800, 600, 50, 50},
        {-200, 100, 800, 600, -200, 100},   {-800, 100, 800, 600, 50, 50},
        {100, -599, 800, 600, 100, -599},   {100, -600, 800, 600, 50, 50},
        {-2147483647 - 1, 0, 2147483647, 600, 50, 50},
        {0, 0, -5, 600, 50, 50},
    };
    for (const Case& c : cases) {
        TGlobalSettings g = DefaultGlobalSettings({1920, 1080});
        g.Left = c.left;
        g.Top = c.top;
        g.Width = c.width;
        g.Height = c.height;
        KeepMainWindowOnScreen(g, {1920, 1080});
        EXPECT_EQ(g.Left, c.wantLeft) << c.left << "," << c.top;
        EXPECT_EQ(g.Top, c.wantTop) << c.left << "," << c.top;
        // Moving changes the position and not the width, even for the width of -5.
        EXPECT_EQ(g.Width, c.width);
    }
}

// ---- across a close and a new start

class SavedSettingsTest : public AppTest {
protected:
    // sendEvent delivers the event at once, and its accepted flag tells whether the window agreed
    // to close. The window object lives on until Restart or the fixture drops it.
    bool CloseWindow() {
        QCloseEvent event;
        QCoreApplication::sendEvent(&W(), &event);
        return event.isAccepted();
    }
    MainWindow& Restart() {
        window_.reset();
        // Objects handed to deleteLater are destroyed here rather than at some later event loop,
        // so nothing of the old window is left when the new one starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Start({}, false);
    }
};

// Every field of every preset changed, preset 2 current, a window moved and
// sized: all of it is back after a close and a new start.
TEST_F(SavedSettingsTest, EveryValueComesBackAfterACloseAndANewStart) {
    Start();
    int32_t k = 1;
    for (int32_t n = 0; n < kPresetCount; ++n) {
        ForEachPresetField(S().Presets[static_cast<size_t>(n)], [&](const char*, const char*, auto& field) {
            using T = std::decay_t<decltype(field)>;
            // Counts on across fields and presets, so numbers and strings do not repeat and a
            // value stored under the wrong name or preset shows. The first field gets k = 2: "Wert
            // 2" as a string, 2.25 as a double, 7 as an integer.
            ++k;
            if constexpr (std::is_same_v<T, std::string>)
                field = "Wert " + std::to_string(k);
            else if constexpr (std::is_same_v<T, bool>)
                field = !field;
            else if constexpr (std::is_same_v<T, double>)
                field = k + 0.25;
            else if constexpr (std::is_same_v<T, TSearchDirection>)
                field = TSearchDirection::sdBackward;
            else
                field = static_cast<T>(k * 3 + 1);
        });
    }
    const TPresetList changed = S().Presets;
    // If a preset still equalled its default, a start that lost the stored values could pass
    // unnoticed.
    for (size_t n = 0; n < changed.size(); ++n) EXPECT_NE(changed[n], DefaultPreset(static_cast<int32_t>(n)));
    Trigger("actAnsichtPreset2");
    // The split view is not kept: the next start shows one pane.
    Trigger("actDateiNeu");
    Trigger("actAnsichtNebeneinander");
    // Without the split view really being on, finding 0 after the restart would prove nothing.
    ASSERT_EQ(S().Ansicht, 1);
    W().setGeometry(120, 90, 640, 480);
    QCoreApplication::processEvents();
    // Read back after the events have run, since the window system may give the window other
    // bounds than those asked for.
    const QRect bounds = W().geometry();
    ASSERT_TRUE(CloseWindow());

    Restart();
    EXPECT_EQ(S().AktPreset, 2);
    EXPECT_EQ(S().Presets, changed);
    EXPECT_EQ(S().Ansicht, 0);
    EXPECT_EQ(W().geometry(), bounds);
    // Shows that the stored preset also reaches the editor, not just the settings record.
    EXPECT_EQ(Current()->Color(), changed[2].ColorHG);
}

// A stored "Preset" outside 0 to 2 starts with preset 0.
TEST_F(SavedSettingsTest, StoredPresetNumberOutsideTheRangeStartsWithPresetZero) {
    // The 2 is the counter-check: a valid number has to be kept, so a program that started with
    // preset 0 whatever was stored would fail.
    for (const int32_t stored : {-1, 3, 7, 2}) {
        SCOPED_TRACE(stored);
        RegIntegerSchreiben(kGlobalPath, "Preset", stored);
        Start({}, false);
        EXPECT_EQ(S().AktPreset, stored == 2 ? 2 : 0);
        EXPECT_EQ(Current()->Color(), DefaultPreset(S().AktPreset).ColorHG);
        window_.reset();
    }
}

// Values of the wrong kind count as missing: the program starts with their
// defaults.
TEST_F(SavedSettingsTest, WrongKindsStartWithDefaults) {
    RegStringSchreiben(PresetPath(0, "Optionen"), "FontSize", "groß");
    RegStringSchreiben(PresetPath(0, "Optionen"), "Tabweite", "4.5");
    // The text reads as a number, but the entry is a string where a double belongs. The default of
    // 10.0 expected below shows that the kind of the entry decides, not its content.
    RegStringSchreiben(PresetPath(0, "Drucken"), "RandLinks", "3.5");
    RegStringSchreiben(kGlobalPath, "Preset", "eins");
    Start({}, false);
    EXPECT_EQ(S().AktPreset, 0);
    EXPECT_EQ(S().Presets[0].FontSize, 11);
    EXPECT_EQ(S().Presets[0].Tabweite, 2);
    EXPECT_EQ(S().Presets[0].RandLinks, 10.0);
    EXPECT_EQ(Current()->TabWidth(), 2);
}

// A settings file that cannot be written at shut-down is reported once; the
// program still ends and the previous file stays whole.
TEST_F(SavedSettingsTest, AnUnwritableSettingsFileIsReportedOnceAndTheProgramEnds) {
    Start();
    const std::string file = SettingsFileName();
    // The bytes are kept for the comparison at the end; an empty file would make that comparison
    // worthless.
    const std::string before = ReadBytes(file);
    ASSERT_FALSE(before.empty());
    // Takes away write permission, which does not hold back a process running as root, so the test
    // needs an ordinary user.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    Trigger("actAnsichtPreset1");
    EXPECT_TRUE(CloseWindow());
    // Made writable again before the assertions, so that a failing one cannot leave a read-only
    // file behind.
    chmod(file.c_str(), 0644);
    // Has to stop the test if it fails, because the next lines read the first entry.
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Icon, TTaskDialogIcon::tdiError);
    EXPECT_NE(ui_.TaskDialogs[0].Text.toStdString().find(file), std::string::npos);
    EXPECT_EQ(ReadBytes(file), before);
}

}  // namespace
}  // namespace vor::app::testing
