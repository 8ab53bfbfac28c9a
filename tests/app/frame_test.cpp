// The frame: every command as an action with its caption, shortcut and
// help keyword; the grey tool-bar images; the version; the gutters' mouse
// actions reachable through the mouse; the default error report.

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <stdexcept>

#include "app/commands/color_lightness.h"
#include "app/frame/action_table.h"
#include "app/frame/guarded.h"
#include "app/frame/version_info.h"
#include "app/services/app_ui_services.h"
#include "display/gutter/gutter.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

// Checks the application through its actions, menus, images and editors, comparing what they give
// either with literal values or with a second way of computing the same result. Each test on the
// fixture calls Start() before anything else; the two plain tests call free functions and need no
// fixture. ActionTable() is shared by several loops, so a new row in it is tested for its handler,
// its lookup and its image without an edit here. Errors are read back from the requests collected
// in TaskDialogs.
class FrameTest : public AppTest {};

TEST_F(FrameTest, EveryCommandIsAnActionWithItsCaptionShortcutAndHelpKeyword) {
    Start();
    struct Case {
        const char* Name;
        const char* Caption;
        const char* Shortcut;
        const char* Help;
        bool Enabled;  // in this state (one empty document)
    };
    // Only a sample of the table, checked in depth; the loop after it visits every row but looks
    // at less. An empty Shortcut or Help is a demand too: the strings are compared for equality,
    // so that action must have none.
    const Case cases[] = {
        {"actDateiNeu", "Neu", "", "Hilfe/VorlindoHilfe.html#DateiNeu", true},
        {"actDateiOeffnen", "Öffnen...", "Ctrl+O", "Hilfe/VorlindoHilfe.html#DateiOeffnen", true},
        {"actDateiSpeichern", "Speichern", "Ctrl+S", "Hilfe/VorlindoHilfe.html#DateiSpeichern", false},
        {"actDateiSpeichernUnter", "Speichern unter...", "Ctrl+Shift+S",
         "Hilfe/VorlindoHilfe.html#DateiSpeichernUnter", false},
        {"actDateiSchliessen", "Schließen", "Esc", "Hilfe/VorlindoHilfe.html#DateiSchliessen", false},
        {"actDateiBeenden", "Beenden", "", "Hilfe/VorlindoHilfe.html#DateiBeenden", true},
        {"actDateiDrucken", "Drucken...", "Ctrl+D", "Hilfe/VorlindoHilfe.html#DateiDrucken", false},
        {"actBearbeitenSuchen", "Suchen...", "Ctrl+F", "Hilfe/VorlindoHilfe.html#BearbeitenSuchen", false},
        {"actBearbeitenEinfuegenAllesErsetzen", "Einfügen ersetzt alles", "",
         "Hilfe/VorlindoHilfe.html#BearbeitenEinfuegenErsetztAlles", false},
        {"actTextUmbrechenFensterrand", "Am Fensterrand umbrechen", "", "", true},
        {"actKodierungUCS2BE", "UCS2BE Big-Endian", "", "Hilfe/VorlindoHilfe.html#KodierungKodierung", true},
        {"actHighlighterCPP", "C++-Quelltexte", "", "Hilfe/VorlindoHilfe.html#HighlighterHighlighter", true},
        {"actHilfeInfo", "Programminfo...", "", "Hilfe/VorlindoHilfe.html#HilfeMenue", true},
        {"actAnsichtVor", "Vor", "", "Hilfe/VorlindoHilfe.html#AnsichtVorZurueck", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QAction* a = W().Action(QString::fromLatin1(c.Name));
        // Stops the test instead of going on, since the lines below dereference the pointer.
        ASSERT_NE(a, nullptr);
        // The states are refreshed first, so the check of Enabled does not depend on when they
        // were last updated.
        W().CommandStatesUpdate();
        // Captions hold letters outside ASCII, such as the one that opens "Öffnen...", and are
        // therefore decoded as UTF-8; read as Latin-1 that letter would become two characters.
        EXPECT_EQ(a->text(), QString::fromUtf8(c.Caption));
        // PortableText spells keys the same on every platform and in every language, so "Ctrl+O"
        // can be compared literally.
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(c.Shortcut));
        EXPECT_EQ(a->property("helpKeyword").toString(), QString::fromLatin1(c.Help));
        EXPECT_EQ(a->isEnabled(), c.Enabled);
    }
    // Every command has its action under its id and its name, and a
    // handler: none is left in the menus doing nothing.
    for (size_t i = 0; i < ActionTable().size(); ++i) {
        const TActionDef& def = ActionTable()[i];
        const QAction* action = W().Action(QString::fromLatin1(def.Name));
        ASSERT_NE(action, nullptr) << def.Name;
        EXPECT_TRUE(def.Run) << def.Name;
        // Rows from kCommandCount on need a name and a handler but no Id. The rows before it must
        // stand in the order of their ids: row 5 has to hold the id whose CommandIndex is 5, so a
        // row put in the wrong place fails here.
        if (i >= kCommandCount) continue;
        ASSERT_TRUE(def.Id.has_value()) << def.Name;
        EXPECT_EQ(CommandIndex(*def.Id), i) << def.Name;
        EXPECT_EQ(W().Action(*def.Id), action);
    }
    QStringList menus;
    for (QAction* a : W().menuBar()->actions()) menus << a->text();
    // The order counts as well as the ampersands. "High&lighter" is marked at its l because
    // "&Hilfe" already takes the H.
    EXPECT_EQ(menus, (QStringList{"&Datei", "&Bearbeiten", "&Einfügen", "&Text", "&Ansicht", "&Kodierung",
                                  "High&lighter", "&Hilfe"}));
    EXPECT_TRUE(W().Action("actHighlighterOhne")->isChecked());
    for (const char* name : {"frmEinstellungen", "frmErsetzen", "frmSuchen", "frmInfo", "frmDrucken", "frmFundstellen"})
        EXPECT_NE(W().ToolWindow(QString::fromLatin1(name)), nullptr) << name;
}

// Every menu of the bar opens with a letter that no other menu of the bar
// has, pressed with Alt while the text has the keys; Alt+H opens "Hilfe",
// every time.
TEST_F(FrameTest, EveryMenuOfTheBarOpensWithALetterOfItsOwn) {
    Start();
    W().resize(800, 600);
    QCoreApplication::processEvents();
    std::map<QString, QString> captions;  // letter -> caption
    for (QAction* a : W().menuBar()->actions()) {
        // "&Datei" gives Alt+D. A caption without an ampersand gives an empty sequence, whose
        // count of 0 fails the next line.
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        ASSERT_EQ(key.count(), 1) << a->text().toStdString();
        // On a letter already present, emplace changes nothing and returns the earlier entry,
        // which lets the message name both captions.
        const auto [other, added] = captions.emplace(key.toString(QKeySequence::PortableText), a->text());
        EXPECT_TRUE(added) << a->text().toStdString() << " and " << other->second.toStdString();
    }
    EXPECT_EQ(captions.size(), static_cast<size_t>(W().menuBar()->actions().size()));
    // The menu that a key opens: the pop-up shown after it, closed again.
    const auto opened = [this](QKeyCombination key) -> std::string {
        // The key is sent to the editor and not to the menu bar, so the test also fails if the
        // editor keeps the key for itself.
        QTest::keyClick(Current(), key.key(), key.keyboardModifiers());
        QCoreApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        // With no pop-up the result is an empty string, which then fails the comparison with the
        // menu's object name.
        if (popup == nullptr) return std::string();
        const std::string name = popup->objectName().toStdString();
        // Left open, the pop-up would take the next key press, and the following letter would be
        // tried inside this menu instead of from the text.
        popup->close();
        QCoreApplication::processEvents();
        return name;
    };
    for (QAction* a : W().menuBar()->actions()) {
        SCOPED_TRACE(a->text().toStdString());
        // Taking the first key of the sequence is valid because the loop above has asserted that
        // each caption yields exactly one.
        EXPECT_EQ(opened(QKeySequence::mnemonic(a->text())[0]), a->menu()->objectName().toStdString());
    }
    for (int i = 0; i < 2; ++i) EXPECT_EQ(opened(QKeyCombination(Qt::AltModifier, Qt::Key_H)), "menHilfe");
    EXPECT_EQ(opened(QKeyCombination(Qt::AltModifier, Qt::Key_L)), "menHighlighter");
}

// The images come from the installed icon theme, also offscreen where no
// desktop names one; a drawn pixmap proves the theme's format is readable.
TEST_F(FrameTest, CommandsWithAnImageAndTheToolWindowsButtonsShowTheThemesIcons) {
    Start();
    int withImage = 0;
    for (const TActionDef& def : ActionTable()) {
        // An action without an image has an empty string here, not a null pointer; the first
        // character is read without a check.
        if (*def.Image == '\0') continue;
        SCOPED_TRACE(def.Name);
        ++withImage;
        EXPECT_TRUE(QIcon::hasThemeIcon(QString::fromLatin1(def.Image))) << def.Image;
        EXPECT_FALSE(W().Action(QString::fromLatin1(def.Name))->icon().pixmap(QSize(20, 20)).isNull());
    }
    // Without this the test would pass if every row were skipped.
    EXPECT_GT(withImage, 0);
    for (const char* name : {"frmSuchen", "frmErsetzen", "frmFundstellen"}) {
        QDialog* window = W().ToolWindow(QString::fromLatin1(name));
        ASSERT_NE(window, nullptr) << name;
        // Only buttons whose object name starts with "tb" are held to having an icon; a button
        // named otherwise goes unnoticed.
        const QList<QToolButton*> buttons = window->findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^tb")));
        EXPECT_FALSE(buttons.isEmpty()) << name;
        for (const QToolButton* button : buttons)
            EXPECT_FALSE(button->icon().pixmap(QSize(20, 20)).isNull()) << name << " " << button->objectName().toStdString();
    }
}

// The commands' icons are made when first drawn: what they give is what
// the grey copy made at once gives, for every size, mode and way of drawing.
TEST_F(FrameTest, CommandImagesAreTheirGreyCopies) {
    Start();
    const auto painted = [](const QIcon& icon, QIcon::Mode mode) {
        QImage image(26, 26, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so without the fill two equal drawings could still
        // compare as different.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The rectangle is neither square nor at the origin, and leaves a margin inside the 26 by
        // 26 image. An icon drawn off centre, stretched or beyond its rectangle therefore changes
        // the result.
        icon.paint(&painter, QRect(1, 2, 24, 22), Qt::AlignCenter, mode);
        return image;
    };
    for (const TActionDef& def : ActionTable()) {
        if (*def.Image == '\0') continue;
        SCOPED_TRACE(def.Name);
        const QIcon shown = W().Action(QString::fromLatin1(def.Name))->icon();
        // This side is built at once from the source image and serves as the reference for the
        // icon that the action carries.
        const QIcon made = BilderlisteGrauKopieren(ActionImage(def.Image));
        EXPECT_EQ(shown.isNull(), made.isNull());
        EXPECT_EQ(shown.availableSizes(), made.availableSizes());
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            for (const QSize size : {QSize(16, 16), QSize(20, 20), QSize(40, 40)}) {
                EXPECT_EQ(shown.actualSize(size, mode), made.actualSize(size, mode)) << size.width();
                EXPECT_EQ(shown.pixmap(size, mode).toImage(), made.pixmap(size, mode).toImage()) << size.width();
            }
            EXPECT_EQ(painted(shown, mode), painted(made, mode));
        }
    }
    // An icon with nothing behind it must stay null although its making is put off: a caller
    // asking isNull() gets the true answer before anything is drawn.
    EXPECT_TRUE(DeferredGreyCopy(QIcon()).isNull());
    EXPECT_TRUE(DeferredActionImage("").isNull());
    EXPECT_TRUE(DeferredActionImage("no-such-image-in-any-theme").isNull());
    EXPECT_TRUE(DeferredActionImage("no-such-image-in-any-theme").pixmap(QSize(20, 20)).isNull());
}

// A copy first asked for one image makes only what that image needs; what
// it gives is still what the whole copy gives, at sizes between and beyond
// the theme's, in every mode, one size after another on the same copy too.
TEST_F(FrameTest, CommandImagesFirstDrawnAtOneSizeAreTheirGreyCopies) {
    Start();
    // The last size is not square, so width and height cannot be mixed up unnoticed.
    const QList<QSize> sizes = {QSize(16, 16), QSize(20, 20), QSize(22, 22), QSize(24, 24),
                                QSize(32, 32), QSize(40, 40), QSize(64, 64), QSize(20, 30)};
    for (const TActionDef& def : ActionTable()) {
        if (*def.Image == '\0') continue;
        SCOPED_TRACE(def.Name);
        const QIcon source = ActionImage(def.Image);
        const QIcon made = BilderlisteGrauKopieren(source);
        // Kept across all modes and sizes of this row, so whatever earlier requests left in it
        // must not alter later ones. The copies built inside the loop are the opposite case: each
        // gets its first request there.
        const QIcon reused = DeferredGreyCopy(source);
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            for (const QSize size : sizes) {
                SCOPED_TRACE(size.width());
                const QImage expected = made.pixmap(size, mode).toImage();
                EXPECT_EQ(DeferredGreyCopy(source).pixmap(size, mode).toImage(), expected);
                EXPECT_EQ(DeferredActionImage(def.Image).actualSize(size, mode), made.actualSize(size, mode));
                EXPECT_EQ(DeferredActionImage(def.Image).pixmap(size, mode).toImage(), expected);
                EXPECT_EQ(reused.pixmap(size, mode).toImage(), expected);
                QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
                QImage wanted(size, QImage::Format_ARGB32_Premultiplied);
                drawn.fill(Qt::transparent);
                wanted.fill(Qt::transparent);
                {
                    // The inner block ends both painters before the images are compared.
                    QPainter onDrawn(&drawn);
                    // Again a fresh copy, so that painting, and not a call to pixmap(), is the
                    // first thing asked of it.
                    DeferredGreyCopy(source).paint(&onDrawn, QRect(QPoint(0, 0), size), Qt::AlignCenter, mode);
                    QPainter onWanted(&wanted);
                    made.paint(&onWanted, QRect(QPoint(0, 0), size), Qt::AlignCenter, mode);
                }
                EXPECT_EQ(drawn, wanted);
            }
        }
        // Asked last on purpose: the list of sizes must still be complete after the copy has
        // served single images.
        EXPECT_EQ(reused.availableSizes(), made.availableSizes());
    }
}

TEST(BitmapGrauTest, WeightsOnSixteenBitChannelsRoundedTiesToEven) {
    // This format keeps 16 bits a channel and does not premultiply, so the low alpha of the second
    // pixel does not scale its colours.
    QImage image(3, 1, QImage::Format_RGBA64);
    image.setPixelColor(0, 0, QColor::fromRgba64(65535, 0, 0, 65535));
    // Unequal channels show each weight by itself: 0.30 * 100 = 30, 0.59 * 200 = 118 and 0.11 *
    // 300 = 33.
    image.setPixelColor(1, 0, QColor::fromRgba64(100, 200, 300, 1234));
    image.setPixelColor(2, 0, QColor::fromRgba64(0, 0, 65535, 0));
    const QImage grey = BitmapGrau(image);
    const auto px = [&](int x) { return grey.pixelColor(x, 0).rgba64(); };
    // 0.30 * 65535 = 19660.5 -> 19660 (ties to even).
    EXPECT_EQ(px(0).red(), 19660);
    EXPECT_EQ(px(0).green(), 19660);
    EXPECT_EQ(px(0).blue(), 19660);
    EXPECT_EQ(px(0).alpha(), 65535);
    // 30 + 118 + 33 = 181.
    EXPECT_EQ(px(1).red(), 181);
    EXPECT_EQ(px(1).alpha(), 1234);
    EXPECT_EQ(px(2).alpha(), 0);
}

TEST(VersionTest, FieldsAndNamedStrings) {
    // The argument is the number of leading fields to join with dots; 0 gives an empty string. An
    // unknown name further down gives an empty string too, not an error.
    EXPECT_EQ(VersionsnummerLesen(2), "0.1");
    EXPECT_EQ(VersionsnummerLesen(4), "0.1.0.0");
    EXPECT_EQ(VersionsnummerLesen(0), "");
    EXPECT_EQ(VersionsinfoLesen("ProductName"), "Vorlindo");
    EXPECT_EQ(VersionsinfoLesen("CompanyName"), "QMV");
    EXPECT_EQ(VersionsinfoLesen("Unknown"), "");
}

TEST_F(FrameTest, AFailingCommandBecomesTheDefaultErrorReport) {
    Start();
    // The exception must not leave RunGuarded: the caller sees only false, and the text of what()
    // becomes the Text of the request.
    EXPECT_FALSE(W().RunGuarded([] { throw std::runtime_error("kaputt"); }));
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Caption, QStringLiteral("Vorlindo"));
    EXPECT_EQ(ui_.TaskDialogs[0].Icon, TTaskDialogIcon::tdiError);
    EXPECT_EQ(ui_.TaskDialogs[0].Text, QStringLiteral("kaputt"));
}

TEST_F(FrameTest, NewEditorsTakeThePresetsSettings) {
    Start();
    TVorEdit* edit = Current();
    // The mask takes bits 0x1000 and 0x40 out of the comparison, so this line accepts them set or
    // clear; all other bits must match exactly.
    EXPECT_EQ(edit->Options().Bits() & ~0x1040u, 0x100C000Bu);
    EXPECT_TRUE(edit->Options().Contains(eoKeepCaretX));
    EXPECT_TRUE(edit->Options().Contains(eoScrollPastEol));
    EXPECT_EQ(edit->Options2().Bits(), 0x10A0u);
    EXPECT_EQ(edit->TabWidth(), 2);
    EXPECT_EQ(edit->BlockIndent(), 2);
    EXPECT_EQ(edit->Color(), static_cast<TColor>(0xE1FCFF));
    // Parts are fetched by position, so inserting or moving a gutter part shifts what these checks
    // look at.
    EXPECT_FALSE(edit->Gutter()->Part(0)->Visible());
    EXPECT_TRUE(edit->Gutter()->Part(1)->Visible());
    EXPECT_FALSE(edit->Gutter()->Part(4)->Visible());
    // The expected colour comes from the same FarbeAnpassen, so this checks the base colour and
    // the amount, not the function's arithmetic.
    EXPECT_EQ(edit->Gutter()->Part(3)->MarkupInfo().Background(), FarbeAnpassen(0xC8F2F7, -40));
    EXPECT_EQ(edit->RightGutter()->PartCount(), 1);
    EXPECT_EQ(edit->Font().Name, "Courier New");
}

TEST_F(FrameTest, ClickingTheOverviewColumnScrollsThere) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
    Start({QString::fromStdString(MakeFile("long.txt", text))});
    W().resize(800, 600);
    // The layout has to settle before the click position is computed from the viewport's size.
    QCoreApplication::processEvents();
    TVorEdit* edit = Current();
    ASSERT_EQ(edit->GetTopLine(), 1);
    QWidget* viewport = edit->viewport();
    // The middle of the right gutter, counted from the viewport's right edge: with a width of 780
    // and a gutter of 20 this gives 780 - 10 - 1 = 769.
    const int x = viewport->width() - edit->RightGutter()->Width() / 2 - 1;
    // Multiplying first matters in integers: 500 * 9 / 10 is 450, whereas 9 / 10 alone would be 0.
    const QPoint bottom(x, viewport->height() * 9 / 10);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, bottom);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, bottom);
    EXPECT_GT(edit->GetTopLine(), 1000);
    // The gutters' own actions last until the next mouse move.
    EXPECT_TRUE(edit->MouseOptions().Contains(emUseMouseActions));
    QTest::mouseMove(viewport, QPoint(20, 20));
    EXPECT_FALSE(edit->MouseOptions().Contains(emUseMouseActions));
}

// A handler of an editor that fails inside a Qt event reaches neither Qt
// nor the void: the main window shows it in its error dialog.
TEST_F(FrameTest, AFailingEditorHandlerIsShownInTheErrorDialog) {
    Start();
    W().resize(600, 400);
    // Qt does not paint a hidden widget, so without this the handler below would never run.
    W().show();
    QCoreApplication::processEvents();
    TVorEdit* edit = Current();
    // Set only after the first events are processed, so the paints caused by showing the window do
    // not fail.
    edit->OnPaint = [](TVorObject*, TVorCanvas&) { throw std::runtime_error("Malen fehlgeschlagen"); };
    const size_t before = ui_.TaskDialogs.size();
    edit->Invalidate();
    // repaint() paints before it returns, unlike update(), so the handler has already thrown when
    // the next line removes it.
    edit->viewport()->repaint();
    // Any later paint, for instance while the window is closing, would otherwise throw again.
    edit->OnPaint = nullptr;
    // Asks for more than before, not for exactly one more, as the handler may run more than once.
    // It also guarantees that back() has an element to return.
    ASSERT_GT(ui_.TaskDialogs.size(), before);
    const TTaskDialogRequest& shown = ui_.TaskDialogs.back();
    EXPECT_EQ(shown.Text.toStdString(), "Malen fehlgeschlagen");
    EXPECT_EQ(shown.Icon, TTaskDialogIcon::tdiError);
    EXPECT_EQ(shown.Caption.toStdString(), "Vorlindo");
}

}  // namespace
}  // namespace vor::app::testing
