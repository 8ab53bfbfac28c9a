// After a box the window that was in front is in front again, with the
// focus in the control that had it: a box hands the activation back to a
// window of its own choosing (its parent, mostly the main window), which
// the scripted box does here as the window manager does.

#include <QApplication>

#include <functional>

#include "app/search/search_box.h"
#include "tests/app/search/search_test_support.h"

namespace vor::app::testing {
namespace {

class FrontWindowTest : public SearchTest {
protected:
    // Runs what shows one box while `focus` has the focus in the window in
    // front; the box leaves `heir` active, as closing it does.
    void ExpectFrontAgainAfterBox(QWidget* focus, QWidget* heir, const std::function<void()>& showBox) {
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), focus->window());
        ASSERT_EQ(QApplication::focusWidget(), focus);
        ASSERT_NE(heir, focus->window());
        bool handedOver = false;
        ui_.OnTaskDialog = [&](const TTaskDialogRequest&) {
            heir->activateWindow();
            QCoreApplication::processEvents();
            handedOver = QApplication::activeWindow() == heir;
        };
        const size_t boxes = ui_.TaskDialogs.size();
        showBox();
        QCoreApplication::processEvents();
        ui_.OnTaskDialog = nullptr;
        ASSERT_EQ(ui_.TaskDialogs.size(), boxes + 1);
        ASSERT_TRUE(handedOver);
        EXPECT_EQ(QApplication::activeWindow(), focus->window());
        EXPECT_EQ(QApplication::focusWidget(), focus);
    }
};

TEST_F(FrontWindowTest, TheFindWindowIsInFrontAgainAfterTheBoxThatNoBrowserCouldBeStarted) {
    Documents({"eins zwei\r\n"});
    S().HelpBase = VOR_HELP_SOURCE;
    ui_.BrowserAvailable = false;
    TfrmSuchen* find = OpenFind(QStringLiteral("zwei"), "rbVorwaertssuche");
    find->SearchBox()->setFocus();
    ExpectFrontAgainAfterBox(find->SearchBox(), &W(), [&] { QTest::keyClick(find->SearchBox(), Qt::Key_F1); });
    EXPECT_EQ(ui_.TaskDialogs.back().Title, QStringLiteral("Hilfe kann nicht angezeigt werden"));
}

TEST_F(FrontWindowTest, TheReplaceWindowIsInFrontAgainAfterItsNotFoundMessage) {
    Documents({"eins zwei\r\n"});
    Trigger("actBearbeitenErsetzen");
    TfrmErsetzen* replace = Replace();
    ASSERT_TRUE(replace->isVisible());
    TypeInto(replace->SearchBox(), QStringLiteral("drei"));
    ExpectFrontAgainAfterBox(replace->SearchBox(), &W(), [&] { Enter(replace->SearchBox()); });
    EXPECT_EQ(ui_.TaskDialogs.back().Title, QStringLiteral("Info"));
    EXPECT_TRUE(replace->isVisible());
}

// The main window in front, the find window open beside it: the box of the
// main window's text hands the activation to the find window.
TEST_F(FrontWindowTest, TheMainWindowIsInFrontAgainWhenTheBoxLeftAnotherWindowActive) {
    Documents({"eins zwei\r\n"});
    S().HelpBase = VOR_HELP_SOURCE;
    ui_.BrowserAvailable = false;
    TfrmSuchen* find = OpenFind(QStringLiteral("zwei"), "rbVorwaertssuche");
    W().activateWindow();
    QCoreApplication::processEvents();
    Current()->setFocus();
    ExpectFrontAgainAfterBox(Current(), find, [&] { Key(Qt::Key_F1); });
}

}  // namespace
}  // namespace vor::app::testing
