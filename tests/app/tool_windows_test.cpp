// The other windows: where they open (over the main window the first time,
// then where they were left, with the title bar always within reach on a
// screen), and captions that fit.

#include <QGuiApplication>
#include <QAbstractButton>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <map>
#include <optional>

#include "app/commands/character_map.h"
#include "app/commands/text_commands.h"
#include "app/frame/window_placement.h"
#include "app/search/match_list_window.h"
#include "app/settings/presets.h"
#include "tests/app/search/search_test_support.h"

namespace vor::app::testing {
namespace {

// The cases are checked at two levels. Plain value tests run PlacedPosition and StoredPlace on
// hand-written rectangles and settings, where each row of this struct holds one input and the
// top-left corner expected from it. The fixture tests then open real windows by name through Open,
// and compare their frames with the main window, the screen or the presets. Both levels share one
// order: a stored place, if there is one, is the starting point, otherwise the centre of the main
// window, and the screens correct the result.
struct TPlacementCase {
    const char* Name;
    std::optional<QPoint> Stored;
    QSize Size;
    QRect MainFrame;
    QList<QRect> Screens;
    QPoint Expected;
};

// A 1920 x 1080 screen with a panel of 30 pixels at the bottom, and a
// second screen right of it.
const QRect kFirstScreen(0, 0, 1920, 1050);
// It touches the first screen at x = 1920 but ends 26 pixels higher. A title bar at y = 1010
// reaches down to 1034, which would fit above 1050 but not above 1024, so that row shows which
// screen's bottom counts.
const QRect kSecondScreen(1920, 0, 1280, 1024);
// Centring a 400 x 300 window over this frame gives x = 100 + 600 - 200 = 500 and y = 100 + 400 -
// 150 = 350, the expected point of the first row.
const QRect kMainFrame(100, 100, 1200, 800);
const QSize kWindowSize(400, 300);

TEST(WindowPlacementTest, StoredPlacesStayWhileTheTitleBarCanBeGrabbed) {
    // Correction works per axis and only when needed. At x = -300, 100 of the 400 pixels are still
    // on the screen and the window stays; at -350 only 50 are left and x becomes 0. At y = 1040 a
    // title bar of 24 ends at 1064, below 1050, so y becomes 1050 - 300 = 750. Beyond the right
    // edge x becomes 1920 - 400 = 1520.
    const TPlacementCase cases[] = {
        {"first time centred over the main window", std::nullopt, kWindowSize, kMainFrame, {kFirstScreen}, {500, 350}},
        {"centred over a main window beyond the right edge: back on the screen", std::nullopt, kWindowSize,
         QRect(1700, 100, 1200, 800), {kFirstScreen}, {1520, 350}},
        {"on the screen: stays", QPoint(700, 600), kWindowSize, kMainFrame, {kFirstScreen}, {700, 600}},
        {"partly left of the screen, a grip of the title bar on it: stays", QPoint(-300, 200), kWindowSize, kMainFrame,
         {kFirstScreen}, {-300, 200}},
        {"too little of the title bar on the screen: the left edge comes in", QPoint(-350, 200), kWindowSize, kMainFrame,
         {kFirstScreen}, {0, 200}},
        {"title bar above the screen", QPoint(500, -10), kWindowSize, kMainFrame, {kFirstScreen}, {500, 0}},
        {"title bar under a panel at the top", QPoint(500, 10), kWindowSize, kMainFrame, {QRect(0, 30, 1920, 1050)},
         {500, 30}},
        {"title bar below the available area: the whole window comes up", QPoint(500, 1040), kWindowSize, kMainFrame,
         {kFirstScreen}, {500, 750}},
        {"beyond the right edge", QPoint(1900, 200), kWindowSize, kMainFrame, {kFirstScreen}, {1520, 200}},
        {"beyond the bottom of the screen", QPoint(500, 3000), kWindowSize, kMainFrame, {kFirstScreen}, {500, 750}},
        {"on the second screen: stays", QPoint(2500, 300), kWindowSize, kMainFrame, {kFirstScreen, kSecondScreen}, {2500, 300}},
        {"across both screens: stays", QPoint(1800, 300), kWindowSize, kMainFrame, {kFirstScreen, kSecondScreen}, {1800, 300}},
        {"on a screen that is gone: onto the main window's", QPoint(2500, 300), kWindowSize, kMainFrame, {kFirstScreen},
         {1520, 300}},
        {"mostly on the second screen, title bar below its bottom", QPoint(2000, 1010), kWindowSize, kMainFrame,
         {kFirstScreen, kSecondScreen}, {2000, 724}},
        {"larger than the screen: its top-left corner", QPoint(-500, -50), QSize(2000, 1200), kMainFrame, {kFirstScreen},
         {0, 0}},
        {"larger than the screen but within reach: stays", QPoint(-40, 20), QSize(2000, 1200), kMainFrame, {kFirstScreen},
         {-40, 20}},
        {"no screen known: stays", QPoint(5000, 5000), kWindowSize, kMainFrame, {}, {5000, 5000}},
    };
    for (const TPlacementCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlacementInput placement;
        placement.Stored = c.Stored;
        placement.Size = c.Size;
        placement.MainFrame = c.MainFrame;
        // The bottom rows depend on this height: a smaller one could let a title bar at 1040 or
        // 1010 still fit.
        placement.TitleBarHeight = 24;
        placement.Screens = c.Screens;
        EXPECT_EQ(PlacedPosition(placement), c.Expected);
    }
}

TEST(WindowPlacementTest, ADefaultPlaceIsNoStoredPlace) {
    EXPECT_EQ(StoredPlace(TFindSettings{}), std::nullopt);
    EXPECT_EQ(StoredPlace(TReplaceSettings{}), std::nullopt);
    EXPECT_EQ(StoredPlace(TMatchListSettings{}), std::nullopt);
    EXPECT_EQ(StoredPlace(TCharacterMapSettings{}), std::nullopt);
    // One changed coordinate is enough to make a stored place; the untouched one comes out as 0.
    TFindSettings moved;
    moved.PosY = 5;
    EXPECT_EQ(StoredPlace(moved), QPoint(0, 5));
    // For the match list the screen's corner is a real place, so its "nothing stored" default has
    // to be something other than 0, 0.
    TMatchListSettings list;
    list.PosX = 0;
    list.PosY = 0;
    EXPECT_EQ(StoredPlace(list), QPoint(0, 0));
}

class ToolWindowPlacementTest : public SearchTest {
protected:
    // Opens the window as a person does and returns it.
    QWidget* Open(const QString& name) {
        // The match list is reached through a search that lists all hits, so the document should
        // contain an "a". The find window opened on the way is not closed here.
        if (name == QStringLiteral("frmFundstellen")) {
            TfrmSuchen* f = OpenFind(QStringLiteral("a"), "rbAlleAuflisten");
            Control<QPushButton>(f, "btnSuchen")->click();
            return W().MatchList();
        }
        // The character map is fetched from the text commands, not through ToolWindow.
        if (name == QStringLiteral("frmZeichentabelle")) {
            Trigger("actEinfuegenZeichentabelle");
            return TextCommandsOf(W())->CharacterMap();
        }
        static const std::map<QString, const char*> commands = {
            {QStringLiteral("frmSuchen"), "actBearbeitenSuchen"},
            {QStringLiteral("frmErsetzen"), "actBearbeitenErsetzen"},
            {QStringLiteral("frmDrucken"), "actDateiDrucken"},
            {QStringLiteral("frmEinstellungen"), "actDateiEinstellungen"},
        };
        // at() throws for a name without an entry, so a window added to kWindows needs a row in
        // this map or a branch of its own above.
        Trigger(commands.at(name));
        return W().ToolWindow(name);
    }
    const QStringList kWindows{QStringLiteral("frmSuchen"),        QStringLiteral("frmErsetzen"),
                               QStringLiteral("frmFundstellen"),   QStringLiteral("frmZeichentabelle"),
                               QStringLiteral("frmDrucken"),       QStringLiteral("frmEinstellungen")};
};

TEST_F(ToolWindowPlacementTest, EveryToolWindowOpensCentredOverTheMainWindowTheFirstTime) {
    Documents({"a b a\r\n"});
    W().setGeometry(120, 80, 640, 480);
    for (const QString& name : kWindows) {
        SCOPED_TRACE(name.toStdString());
        QWidget* window = Open(name);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        const QPoint offset = window->frameGeometry().center() - W().frameGeometry().center();
        // Centres are whole pixels, so odd and even sizes can differ by one on each axis. The
        // length adds both: an offset of (1, -1) gives 2 and passes, (2, 1) gives 3 and fails.
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
        window->close();
    }
}

TEST_F(ToolWindowPlacementTest, AStoredPlaceOffTheScreenComesBackOntoItAndOneOnItStays) {
    Documents({"a b a\r\n"});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A reference, so that the places land in the settings themselves. They are set before the
    // first Open, which reads them.
    TPresetRecord& preset = S().CurrentPreset();
    // Above the screen: the title bar could not be grabbed.
    preset.Suchen.PosX = 40;
    preset.Suchen.PosY = -100;
    // right() is the last column inside the screen, so only 11 columns of the window would show,
    // too few to grab.
    preset.Ersetzen.PosX = screen.right() - 10;
    preset.Ersetzen.PosY = 30;
    preset.Suchliste.PosX = 25;
    preset.Suchliste.PosY = 35;
    preset.Zeichentabelle.PosX = 45;
    preset.Zeichentabelle.PosY = 15;
    EXPECT_EQ(Open(QStringLiteral("frmSuchen"))->pos(), QPoint(40, screen.top()));
    QWidget* replace = Open(QStringLiteral("frmErsetzen"));
    // The + 1 turns the last column into the edge behind it; the window's frame then ends exactly
    // at the screen's right side.
    EXPECT_EQ(replace->pos(), QPoint(screen.right() + 1 - replace->frameGeometry().width(), 30));
    replace->close();
    // The match list keeps the place of its inside.
    EXPECT_EQ(Open(QStringLiteral("frmFundstellen"))->geometry().topLeft(), QPoint(25, 35));
    EXPECT_EQ(Open(QStringLiteral("frmZeichentabelle"))->pos(), QPoint(45, 15));
}

TEST_F(ToolWindowPlacementTest, EveryButtonShowsItsWholeCaption) {
    Documents({"a b a\r\n"});
    for (const QString& name : kWindows) {
        SCOPED_TRACE(name.toStdString());
        QWidget* window = Open(name);
        ASSERT_NE(window, nullptr);
        // Pending layout work has to run before widths are read.
        QCoreApplication::processEvents();
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            // isVisibleTo leaves out buttons on hidden pages, which may not have been laid out;
            // buttons without text have no caption to cut.
            if (!button->isVisibleTo(window) || button->text().isEmpty()) continue;
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
        window->close();
    }
}

TEST_F(ToolWindowPlacementTest, ModalDialogsOpenAgainWhereTheyWereLeft) {
    Documents({"a\r\n"});
    for (const QString& name : {QStringLiteral("frmEinstellungen"), QStringLiteral("frmDrucken")}) {
        SCOPED_TRACE(name.toStdString());
        QWidget* dialog = Open(name);
        // Moved by the window system, as a person drags it.
        dialog->windowHandle()->setFramePosition(QPoint(123, 97));
        // pos() follows only once the move has been delivered as an event.
        QCoreApplication::processEvents();
        // Without this check, a move that never arrived would make the comparison after reopening
        // meaningless.
        ASSERT_EQ(dialog->pos(), QPoint(123, 97));
        QTest::keyClick(dialog, Qt::Key_Escape);
        ASSERT_FALSE(dialog->isVisible());
        Open(name);
        // The old pointer is still the right one because the dialog is hidden on closing and shown
        // again, not made anew.
        EXPECT_EQ(dialog->pos(), QPoint(123, 97));
        dialog->close();
    }
}

// The dialogs and the match list, which most sessions never open, are made
// when first opened, once; the start makes none of them.
TEST_F(ToolWindowPlacementTest, DialogsAreMadeWhenFirstOpenedAndKeptForTheNextTime) {
    Documents({"a\r\n"});
    // This has to come before any Open, since opening creates the dialogs.
    for (const char* name : {"frmDrucken", "frmEinstellungen", "frmInfo", "frmFundstellen"})
        EXPECT_EQ(W().findChild<QDialog*>(QString::fromLatin1(name)), nullptr) << name;
    for (const QString& name :
         {QStringLiteral("frmEinstellungen"), QStringLiteral("frmDrucken"), QStringLiteral("frmFundstellen")}) {
        SCOPED_TRACE(name.toStdString());
        QWidget* dialog = Open(name);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(W().findChildren<QDialog*>(name).size(), 1);
        dialog->close();
        EXPECT_EQ(Open(name), dialog);
        // The same pointer alone would not rule out a second dialog made beside the first; the
        // count does.
        EXPECT_EQ(W().findChildren<QDialog*>(name).size(), 1);
        dialog->close();
    }
    // No command is triggered here: asking ToolWindow for the window is enough to get it.
    EXPECT_NE(W().ToolWindow(QStringLiteral("frmInfo")), nullptr);
    EXPECT_EQ(W().findChildren<QDialog*>(QStringLiteral("frmInfo")).size(), 1);
}

}  // namespace
}  // namespace vor::app::testing
