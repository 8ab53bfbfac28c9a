// The settings dialog as a person uses it: opened through its command, the
// controls clicked and typed into, closed with "Ok" or "Abbrechen"; the
// current preset and its application checked afterwards.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <functional>

#include "app/help/help_commands.h"
#include "app/settings/preset_application.h"
#include "app/settings/settings_dialog.h"
#include "platform/palette_colors.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

// Counts the applications of a preset and passes them on.
class CountingApplier : public PresetApplier {
public:
    // The count is held by reference because the applier itself is handed over to the window; the
    // test reads its own counter afterwards.
    CountingApplier(MainWindow& window, int& count) : inner_(window), count_(count) {}
    void PresetAnwenden(int32_t preset) override {
        // Counting does not replace the real work: the call goes on to the window's applier, so an
        // "Ok" in these tests has its usual effects.
        ++count_;
        inner_.PresetAnwenden(preset);
    }

private:
    TWindowPresetApplier inner_;
    int& count_;
};

// Fixture for the dialog tests. A test writes fields through P(), opens the dialog, works its
// controls and closes it, then compares P() with a copy taken before. Controls are looked up by
// object name on each use.
class SettingsDialogTest : public AppTest {
protected:
    // Start has to come first, since W() is needed to install the applier. Whatever happens during
    // the start does not pass through the counting applier, so applied_ is still 0 when the first
    // dialog is opened.
    void StartCounting() {
        Start();
        W().SetPresetApplier(std::make_unique<CountingApplier>(W(), applied_));
    }
    TfrmEinstellungen* Dialog() { return SettingsDialog(W()); }
    template <class T>
    T* Control(const char* name) {
        // The lookup needs both the name and the type to match. A miss is reported with EXPECT
        // because ASSERT cannot be used in a function that returns a value; the caller then gets
        // null.
        T* control = Dialog()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The command returns while the dialog is still open, so the test can go on to use the
    // controls. A failed ASSERT leaves only this helper, not the test that called it.
    void Open() {
        Trigger("actDateiEinstellungen");
        ASSERT_TRUE(Dialog()->isVisible());
    }
    // Looking for QAbstractButton lets one helper serve push buttons and tool buttons alike. The
    // click lands in the middle of the button.
    void Click(const char* button) { QTest::mouseClick(Control<QAbstractButton>(button), Qt::LeftButton); }
    // Replaces a field's text by typing, as a person does (select all first).
    static void TypeInto(QWidget* widget, const QString& text) {
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        // With text to type, the first character overwrites the selection. With an empty text
        // nothing would, so Delete has to clear the field.
        if (text.isEmpty()) QTest::keyClick(widget, Qt::Key_Delete);
        for (const QChar c : text) {
            // keyClicks derives a key from each character, which works for ASCII only. Others,
            // such as "─", are sent below as key events that carry the text but no key code.
            if (c.unicode() < 128) {
                QTest::keyClicks(widget, QString(c));
                continue;
            }
            // What a keyboard layout delivers for a character without a key.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &release);
        }
    }
    // This is a reference to the live record: what is written before opening is what the dialog
    // shows, and what is read after "Ok" is what it stored. A comparison with the earlier state
    // therefore needs a copy.
    TPresetRecord& P() { return S().CurrentPreset(); }

    int applied_ = 0;
};

TEST_F(SettingsDialogTest, IsTheModalFixedDialogWithSixPagesAndItsFooterButtons) {
    StartCounting();
    TfrmEinstellungen* dialog = Dialog();
    // Names, sizes and captions are checked before the dialog is first shown, so they must be in
    // place once it exists. Modality, title and starting page are checked after opening.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("frmEinstellungen"));
    EXPECT_EQ(dialog->size(), QSize(490, 380));
    auto* pages = Control<QTabWidget>("PageControlEinstellungen");
    // ASSERT, because the loop below dereferences the page at each of the six indexes.
    ASSERT_EQ(pages->count(), 6);
    const char* names[] = {"tsAllgemein", "tsText", "tsAnsicht", "tsPresets", "tsOrdner", "tsLinie"};
    const char* captions[] = {"Allgemein", "Text", "Ansicht", "Schrift und Farbe", "Ordner", "Linie"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), QString::fromLatin1(names[i]));
        EXPECT_EQ(pages->tabText(i), QString::fromUtf8(captions[i]));
    }
    EXPECT_EQ(pages->size(), QSize(460, 300));
    EXPECT_EQ(Control<QPushButton>("btnOk")->text(), QStringLiteral("Ok"));
    EXPECT_GE(Control<QPushButton>("btnOk")->width(), 80);
    EXPECT_EQ(Control<QPushButton>("btnAbbrechen")->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(Control<QLabel>("lblStartOrdnerImportieren")->text(),
              QStringLiteral("Startordner für \"Datei importiern...\""));
    EXPECT_EQ(Control<QComboBox>("cobKodierung")->count(), 3);
    Open();
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Einstellungen - Preset 1"));
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(SettingsDialogTest, TheCaptionNamesTheCurrentPresetCountedFromOne) {
    StartCounting();
    // The index counts from zero and the caption from one, so 2 has to appear as "Preset 3".
    S().AktPreset = 2;
    Open();
    EXPECT_EQ(Dialog()->windowTitle(), QStringLiteral("Einstellungen - Preset 3"));
}

// Check boxes: each shows its field and writes the toggled value back.
TEST_F(SettingsDialogTest, EveryCheckBoxRoundTripsItsField) {
    // The pointer to member lets one loop set, read and compare a different field of the record
    // for each row.
    struct Case {
        const char* Control;
        bool TPresetRecord::*Field;
        const char* Caption;
    };
    const Case cases[] = {
        {"cbSynchronMarkieren", &TPresetRecord::SynchronMarkieren, "Text synchron markieren."},
        {"cbCursorXPosBehalten", &TPresetRecord::CursorXPosBehalten, "X-Position des Cursors beibehalten."},
        {"cbScrollUeberZeilenende", &TPresetRecord::ScrollUeberZeilenende,
         "Cursor über das Zeilenende hinaus bewegen."},
        {"cbKommaTausch", &TPresetRecord::KommaTausch, "Komma auf dem Ziffernblock gegen Punkt tauschen."},
        {"cbZuletztGeoeffnetLoeschen", &TPresetRecord::ZuletztGeoeffnetLoeschen,
         "Beim Beenden die Liste der zuletzt geöffneten Dateien leeren."},
        {"cbZuletztGesuchtLoeschen", &TPresetRecord::ZuletztGesuchtLoeschen,
         "Beim Beenden die Liste der letzten Suchtexte leeren."},
        {"cbTabZuLeerOeffnen", &TPresetRecord::TabZuLeerOeffnen, "Tab's beim Öffnen in Leerzeichen umwandeln."},
        {"cbTabZuLeerEinfuegen", &TPresetRecord::TabZuLeerEinfuegen, "Tab's beim Einfügen in Leerzeichen umwandeln."},
        {"cbTabZuLeerSpeichern", &TPresetRecord::TabZuLeerSpeichern, "Tab's beim Speichern in Leerzeichen umwandeln."},
        {"cbSchalterleiste", &TPresetRecord::Schalterleiste, "Schalterleiste anzeigen."},
        {"cbStatusleiste", &TPresetRecord::Statusleiste, "Statusleiste anzeigen."},
        {"cbSLeisteL", &TPresetRecord::SLeisteL, "Linke Seitenleiste anzeigen."},
        {"cbSLeisteR", &TPresetRecord::SLeisteR, "Rechte Seitenleiste anzeigen."},
    };
    StartCounting();
    for (const Case& c : cases) {
        // Both starting values are tried, so a box that ignored its field and always showed the
        // same state would fail in one of the two rounds.
        for (const bool value : {true, false}) {
            SCOPED_TRACE(std::string(c.Control) + (value ? " on" : " off"));
            P().*c.Field = value;
            const TPresetRecord before = P();
            Open();
            auto* box = Control<QCheckBox>(c.Control);
            EXPECT_EQ(box->text(), QString::fromUtf8(c.Caption));
            EXPECT_EQ(box->isChecked(), value);
            // The click goes to the indicator near the left edge. A check box reacts only over its
            // indicator and label, and the middle of a wide widget may lie outside them.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            Click("btnOk");
            EXPECT_FALSE(Dialog()->isVisible());
            // The expected record is the earlier copy with this one field toggled, so comparing
            // whole records also catches an "Ok" that changes a neighbouring field.
            TPresetRecord expected = before;
            expected.*c.Field = !value;
            EXPECT_EQ(P(), expected);
        }
    }
}

// Spin edits: each shows its field, a typed value goes back, and whatever is
// typed the value stays within the range.
TEST_F(SettingsDialogTest, EverySpinEditRoundTripsItsFieldWithinItsRange) {
    struct Case {
        const char* Control;
        int32_t TPresetRecord::*Field;
        int32_t Min, Max;
        int32_t Shown;
        const char* Typed;
        int32_t Stored;
    };
    // Shown differs from Stored in every row, so a field that ignored the typing could not pass.
    // In the "12" row the 1 replaces the selected 4; 12 would exceed 8, so the 2 is refused and 1
    // is stored. "5000" likewise stops at 500.
    const Case cases[] = {
        {"seBlockeinrueckung", &TPresetRecord::Blockeinrueckung, 1, 8, 3, "7", 7},
        {"seTabweite", &TPresetRecord::Tabweite, 1, 8, 5, "8", 8},
        {"seUmbruchPos", &TPresetRecord::UmbruchPos, 1, 10000, 72, "9999", 9999},
        {"seLinienzeichenZahl", &TPresetRecord::LinienzeichenZahl, 1, 500, 40, "500", 500},
        // Beyond the range: the field refuses the extra digit.
        {"seTabweite", &TPresetRecord::Tabweite, 1, 8, 4, "12", 1},
        {"seLinienzeichenZahl", &TPresetRecord::LinienzeichenZahl, 1, 500, 40, "5000", 500},
    };
    StartCounting();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Control) + " typed " + c.Typed);
        // The starting value is set before the copy is taken, so the copy differs from the
        // expected record only by what is typed.
        P().*c.Field = c.Shown;
        const TPresetRecord before = P();
        Open();
        auto* spin = Control<QSpinBox>(c.Control);
        EXPECT_EQ(spin->minimum(), c.Min);
        EXPECT_EQ(spin->maximum(), c.Max);
        EXPECT_EQ(spin->value(), c.Shown);
        TypeInto(spin, QString::fromLatin1(c.Typed));
        Click("btnOk");
        TPresetRecord expected = before;
        expected.*c.Field = c.Stored;
        EXPECT_EQ(P(), expected);
        EXPECT_GE(P().*c.Field, c.Min);
        EXPECT_LE(P().*c.Field, c.Max);
    }
}

TEST_F(SettingsDialogTest, TheEncodingFieldOffersThreeNamesAndKeepsAnUnknownStoredOne) {
    StartCounting();
    struct Case {
        const char* Stored;
        int Downs;  // key presses down in the list
        const char* Expected;
    };
    // The names stand in the order ANSI, UTF8, UTF8BOM: one step down from UTF8 gives UTF8BOM, one
    // step up gives ANSI. The rows with 0 press no key and check that "Ok" alone keeps the stored
    // name, even "cp850", which is not among the three.
    const Case cases[] = {{"ANSI", 1, "UTF8"}, {"UTF8", 1, "UTF8BOM"}, {"UTF8BOM", 0, "UTF8BOM"},
                          {"ANSI", 0, "ANSI"}, {"cp850", 0, "cp850"},  {"UTF8", -1, "ANSI"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        P().Standardkodierung = c.Stored;
        Open();
        auto* box = Control<QComboBox>("cobKodierung");
        EXPECT_EQ(box->currentText(), QString::fromLatin1(c.Stored));
        // As the box cannot be edited, an unknown name can be shown only by way of an entry in the
        // list.
        EXPECT_FALSE(box->isEditable());
        box->setFocus();
        // The sign selects the key and the amount the number of presses, so -1 is one press of the
        // up key.
        for (int i = 0; i < std::abs(c.Downs); ++i) QTest::keyClick(box, c.Downs > 0 ? Qt::Key_Down : Qt::Key_Up);
        Click("btnOk");
        EXPECT_EQ(P().Standardkodierung, c.Expected);
    }
    // The extra entry of an unknown name does not stay for the next showing.
    P().Standardkodierung = "UTF8";
    Open();
    EXPECT_EQ(Control<QComboBox>("cobKodierung")->count(), 3);
}

TEST_F(SettingsDialogTest, TheLineCharacterFieldHoldsOneCharacterAndMayBeEmptied) {
    StartCounting();
    struct Case {
        const char* Stored;
        const char* Typed;
        const char* Expected;
    };
    // For "ab" the a replaces the selected text and the length limit then refuses the b. The "─"
    // row counts as one character in the field although the stored string holds it as three UTF-8
    // bytes, so a limit counted in bytes would break it.
    const Case cases[] = {{"-", "=", "="}, {"=", "", ""}, {"*", "ab", "a"}, {"-", "─", "─"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        P().Linienzeichen = c.Stored;
        Open();
        auto* edit = Control<QLineEdit>("ediLinienzeichen");
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.Stored));
        EXPECT_EQ(edit->maxLength(), 1);
        TypeInto(edit, QString::fromUtf8(c.Typed));
        Click("btnOk");
        EXPECT_EQ(P().Linienzeichen, c.Expected);
    }
    // Several characters from the settings file: the field shows the first,
    // and they stay unless the field is typed in.
    P().Linienzeichen = "-=";
    Open();
    EXPECT_EQ(Control<QLineEdit>("ediLinienzeichen")->text(), QStringLiteral("-"));
    // Nothing was typed, so "Ok" must not write the shown text back: that would shorten "-=" to
    // "-".
    Click("btnOk");
    EXPECT_EQ(P().Linienzeichen, "-=");
}

TEST_F(SettingsDialogTest, StartFoldersAreChosenNotTypedAndOnlyExistingOnesAreStored) {
    StartCounting();
    const std::string folder = Path("");
    // The folder is really created because "Ok" stores only a folder that exists at that moment.
    QDir(QString::fromStdString(folder)).mkpath(QStringLiteral("Texte"));
    const QString texts = QString::fromStdString(Path("Texte"));
    struct Case {
        const char* Control;
        const char* Button;
        std::string TPresetRecord::*Field;
    };
    const Case cases[] = {
        {"direditStartOrdnerOeffnen", "btnStartOrdnerOeffnen", &TPresetRecord::StartOrdnerOeffnen},
        {"direditStartOrdnerSpeichern", "btnStartOrdnerSpeichern", &TPresetRecord::StartOrdnerSpeichern},
        {"direditStartOrdnerImportieren", "btnStartOrdnerImportieren", &TPresetRecord::StartOrdnerImportieren},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control);
        // The field shows the stored text as it is, so this value serves to prove that neither
        // opening nor typing alters it.
        P().*c.Field = "/alt/";
        Open();
        auto* edit = Control<QLineEdit>(c.Control);
        EXPECT_EQ(edit->text(), QStringLiteral("/alt/"));
        EXPECT_TRUE(edit->isReadOnly());
        // Typing does nothing; choosing fills the field.
        TypeInto(edit, QStringLiteral("xyz"));
        EXPECT_EQ(edit->text(), QStringLiteral("/alt/"));
        // The scripted answers stand in for the folder dialog, which would otherwise wait for a
        // person; nullopt means that the choice was cancelled.
        ui_.FolderAnswers = {texts};
        Click(c.Button);
        EXPECT_EQ(edit->text(), texts);
        Click("btnOk");
        // The field shows the folder as it was chosen; the closing delimiter is added only on the
        // way into the preset.
        EXPECT_EQ(P().*c.Field, texts.toStdString() + "/");

        // A folder that already ends in the delimiter stays as it is; a
        // cancelled choice keeps the field; a folder that is gone at OK time
        // leaves the stored value.
        Open();
        ui_.FolderAnswers = {QStringLiteral("/")};
        Click(c.Button);
        Click("btnOk");
        EXPECT_EQ(P().*c.Field, "/");
        Open();
        ui_.FolderAnswers = {std::nullopt};
        Click(c.Button);
        EXPECT_EQ(Control<QLineEdit>(c.Control)->text(), QStringLiteral("/"));
        // This folder is never created, so "Ok" finds it missing and the "/" stored in the round
        // before has to survive.
        ui_.FolderAnswers = {QString::fromStdString(Path("weg"))};
        Click(c.Button);
        Click("btnOk");
        EXPECT_EQ(P().*c.Field, "/");
    }
    // An empty list shows that the last answer was really taken: the unchanged value came from
    // refusing the missing folder, not from a button that never asked.
    EXPECT_TRUE(ui_.FolderAnswers.empty());
}

TEST_F(SettingsDialogTest, BothColourButtonsRoundTripTheirFieldAndCancelKeepsTheColour) {
    StartCounting();
    struct Case {
        const char* Button;
        TColor TPresetRecord::*Field;
    };
    const Case cases[] = {{"btnHintergrundfarbe", &TPresetRecord::ColorHG},
                          {"btnSLeisteLfarbe", &TPresetRecord::ColorSLeisteL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button);
        // Three different bytes make a swap of red and blue visible: in 0x00BBGGRR this is blue
        // 0x12, green 0x34, red 0x56.
        P().*c.Field = 0x123456;
        const TPresetRecord before = P();
        Open();
        // Requests would pile up from one button to the next; clearing them makes indexes 0 and 1
        // below belong to this button.
        ui_.ColorRequests.clear();
        ui_.ColorAnswers = {std::nullopt, QColor(1, 2, 3)};
        Click(c.Button);  // cancelled
        Click(c.Button);
        ASSERT_EQ(ui_.ColorRequests.size(), 2u);
        // The dialog starts with the preview's colour (0x00BBGGRR).
        EXPECT_EQ(ui_.ColorRequests[0], QColor(0x56, 0x34, 0x12));
        // The second request starts from the same colour, which shows that the cancelled first one
        // left the preview alone.
        EXPECT_EQ(ui_.ColorRequests[1], QColor(0x56, 0x34, 0x12));
        Click("btnOk");
        TPresetRecord expected = before;
        // Red 1, green 2 and blue 3 go back with red in the lowest byte, giving 0x030201.
        expected.*c.Field = 0x030201;
        EXPECT_EQ(P(), expected);
    }
}

TEST_F(SettingsDialogTest, TheFontButtonStoresNameSizeAndColourAndShowsTheFontPlain) {
    StartCounting();
    P().FontName = "Courier New";
    P().FontSize = 11;
    // Red sits in the lowest byte, so this has to reach the font dialog as QColor(255, 0, 0); with
    // the bytes swapped it would arrive as blue.
    P().FontColor = 0x0000FF;
    const TPresetRecord before = P();
    Open();
    auto* label = Control<QLabel>("lblSchrift");
    EXPECT_EQ(label->text(), QStringLiteral("Courier New"));
    EXPECT_EQ(label->font().pointSize(), 11);

    QFont chosen(QStringLiteral("DejaVu Sans Mono"));
    chosen.setPointSize(14);
    // Bold, italic and underline are set only to show that they are dropped: the label must stay
    // plain, and the expected record below differs just in name, size and colour.
    chosen.setBold(true);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    ui_.FontChoiceAnswers = {std::nullopt, TFontChoice{chosen, QColor(0, 128, 0)}};
    Click("btnSchrift");  // cancelled: nothing changes
    EXPECT_EQ(label->text(), QStringLiteral("Courier New"));
    Click("btnSchrift");
    ASSERT_EQ(ui_.FontChoiceRequests.size(), 2u);
    EXPECT_EQ(ui_.FontChoiceRequests[0].Font.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(ui_.FontChoiceRequests[0].Font.pointSize(), 11);
    EXPECT_EQ(ui_.FontChoiceRequests[0].Color, QColor(255, 0, 0));
    EXPECT_EQ(label->text(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_FALSE(label->font().bold());
    EXPECT_FALSE(label->font().italic());
    EXPECT_FALSE(label->font().underline());
    EXPECT_EQ(label->font().pointSize(), 14);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    Click("btnOk");
    TPresetRecord expected = before;
    expected.FontName = "DejaVu Sans Mono";
    expected.FontSize = 14;
    expected.FontColor = 0x008000;
    EXPECT_EQ(P(), expected);
}

TEST_F(SettingsDialogTest, OkWithoutAChangeKeepsThePresetAndAppliesItAgain) {
    StartCounting();
    // Values outside the dialog stay untouched as well.
    P().UmbruchAmFensterrand = false;
    P().DatumsFormat = "yyyy";
    P().RandLinks = 3.5;
    // "Ok" checks the start folder and completes its delimiter, so only an existing folder that
    // already ends in "/" can be expected back unchanged.
    P().StartOrdnerOeffnen = Path("") + "/";
    const TPresetRecord before = P();
    // A copy of a neighbouring preset, to show that "Ok" writes to the current one alone.
    const TPresetRecord other = S().Presets[1];
    for (int round = 1; round <= 2; ++round) {
        Open();
        Click("btnOk");
        EXPECT_EQ(P(), before);
        // The count grows by exactly one per round: "Ok" applies the preset even when nothing was
        // changed, and does so once.
        EXPECT_EQ(applied_, round);
    }
    EXPECT_EQ(S().Presets[1], other);
}

TEST_F(SettingsDialogTest, CancelChangesNothingAndTheNextShowingShowsThePresetAgain) {
    StartCounting();
    const TPresetRecord before = P();
    Open();
    // One control of each kind is changed, so that cancelling has a click, typed values and a
    // chosen colour to discard.
    QTest::mouseClick(Control<QCheckBox>("cbKommaTausch"), Qt::LeftButton, {}, QPoint(6, 8));
    TypeInto(Control<QSpinBox>("seTabweite"), QStringLiteral("7"));
    TypeInto(Control<QLineEdit>("ediLinienzeichen"), QStringLiteral("#"));
    ui_.ColorAnswers = {QColor(9, 9, 9)};
    Click("btnHintergrundfarbe");
    Click("btnAbbrechen");
    EXPECT_FALSE(Dialog()->isVisible());
    EXPECT_EQ(P(), before);
    EXPECT_EQ(applied_, 0);

    // The rejected entries could still be standing in the controls, so each showing has to load
    // them from the preset again.
    Open();
    EXPECT_EQ(Control<QCheckBox>("cbKommaTausch")->isChecked(), before.KommaTausch);
    EXPECT_EQ(Control<QSpinBox>("seTabweite")->value(), before.Tabweite);
    EXPECT_EQ(Control<QLineEdit>("ediLinienzeichen")->text(), QString::fromStdString(before.Linienzeichen));
    EXPECT_EQ(Dialog()->BackgroundColor(), before.ColorHG);
    // Esc cancels as well.
    TypeInto(Control<QSpinBox>("seTabweite"), QStringLiteral("6"));
    // The key goes to the dialog itself, not to the spin box that was just typed in.
    QTest::keyClick(Dialog(), Qt::Key_Escape);
    EXPECT_FALSE(Dialog()->isVisible());
    EXPECT_EQ(P(), before);
    EXPECT_EQ(applied_, 0);
}

TEST_F(SettingsDialogTest, TheTextPageEntryOpensTheTextPageAndTheDialogKeepsTheLastPage) {
    StartCounting();
    // This entry both selects the page and shows the dialog, so Open is not needed here.
    Dialog()->ShowPage(TfrmEinstellungen::tsText);
    EXPECT_TRUE(Dialog()->isVisible());
    EXPECT_EQ(Control<QTabWidget>("PageControlEinstellungen")->currentIndex(), 1);
    TypeInto(Control<QSpinBox>("seUmbruchPos"), QStringLiteral("60"));
    Click("btnOk");
    EXPECT_EQ(P().UmbruchPos, 60);
    EXPECT_EQ(applied_, 1);
    Open();
    EXPECT_EQ(Control<QTabWidget>("PageControlEinstellungen")->currentIndex(), 1);
    // The page is changed and the dialog then cancelled: unlike the preset's values, the last page
    // is kept after "Abbrechen" too, not only after "Ok".
    Control<QTabWidget>("PageControlEinstellungen")->setCurrentIndex(4);
    Click("btnAbbrechen");
    Open();
    EXPECT_EQ(Control<QTabWidget>("PageControlEinstellungen")->currentIndex(), 4);
}

}  // namespace
}  // namespace vor::app::testing
