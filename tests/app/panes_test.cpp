// Tabs, panes and status: the tab rows' contents in the single and the split
// view, showing documents, splitting and rejoining through the view
// commands, the layout of the halves, the mouse on the tab rows and the
// status panels with their two clickable items.

#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>

#include "app/frame/tab_row.h"
#include "display/gutter/gutter.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

class PanesTest : public AppTest {
protected:
    // A started window of 800 by 600 with `count` untitled documents, the
    // document `current` shown.
    void Documents(int count, int current) {
        Start();
        W().resize(800, 600);
        for (int i = 1; i < count; ++i) Trigger("actDateiNeu");
        W().TextfensterAnzeigen(current);
        QCoreApplication::processEvents();
    }
    TTabRow* Row1() { return W().TabControl1(); }
    TTabRow* Row2() { return W().TabControl2(); }
    QString Label(TTabRow* row, int n) { return row->StatusLabel(n)->text(); }
    // The documents whose editors are shown, in index order.
    std::vector<int> Shown() {
        std::vector<int> shown;
        for (int i = 0; i < W().DocumentCount(); ++i)
            if (!W().Editor(i)->isHidden()) shown.push_back(i);
        return shown;
    }
    void Click(TTabRow* row, int tab, Qt::MouseButton button) {
        QTabBar* tabs = row->Tabs();
        QTest::mouseClick(tabs, button, Qt::NoModifier, tabs->tabRect(tab).center());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A click on the row beside its last tab.
    void ClickBeside(TTabRow* row, Qt::MouseButton button) {
        QTabBar* tabs = row->Tabs();
        const QRect last = tabs->tabRect(tabs->count() - 1);
        ASSERT_LT(last.right() + 10, tabs->width());
        QTest::mouseClick(tabs, button, Qt::NoModifier, QPoint(tabs->width() - 5, last.center().y()));
    }
};

TEST_F(PanesTest, SplittingPutsTheFollowingOrTheNextToLastDocumentIntoTheFirstPane) {
    struct Case {
        int current;
        int first;
        QStringList row1;
    };
    const Case cases[] = {
        {3, 2, {"Unbenannt1", "Unbenannt2", "Unbenannt3"}},
        {1, 2, {"Unbenannt1", "Unbenannt3", "Unbenannt4"}},
        {0, 1, {"Unbenannt2", "Unbenannt3", "Unbenannt4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Documents(4, c.current);
        Trigger("actAnsichtNebeneinander");
        EXPECT_EQ(S().Ansicht, 1);
        EXPECT_EQ(S().ZweitesTextfenster, c.current);
        EXPECT_EQ(S().ErstesTextfensterGeteilt, c.first);
        // The split document stays current, in the second row.
        EXPECT_EQ(S().AktTextfenster, c.current);
        EXPECT_EQ(Names(Row1()->Tabs()), c.row1);
        EXPECT_EQ(Names(Row2()->Tabs()), QStringList{QStringLiteral("Unbenannt%1").arg(c.current + 1)});
        EXPECT_TRUE(Row2()->isVisible());
        EXPECT_EQ(W().Editor(c.current)->parentWidget(), Row2()->Client());
        EXPECT_EQ(Shown(), (c.current < c.first ? std::vector<int>{c.current, c.first}
                                                : std::vector<int>{c.first, c.current}));
        EXPECT_EQ(Row1()->SelectedTab(), c.first < c.current ? c.first : c.first - 1);
        // The status of the second pane shows the current document.
        EXPECT_EQ(Label(Row2(), 1), QStringLiteral("Text %1 von 4").arg(c.current + 1));
        window_.reset();
    }
}

TEST_F(PanesTest, NextAndPreviousVisitEveryDocumentIncludingTheSecondPanes) {
    Documents(4, 1);
    Trigger("actAnsichtUebereinander");
    ASSERT_EQ(S().ErstesTextfensterGeteilt, 2);
    std::vector<int> visited;
    for (int i = 0; i < 4; ++i) {
        Trigger("actAnsichtVor");
        visited.push_back(S().AktTextfenster);
    }
    EXPECT_EQ(visited, (std::vector<int>{2, 3, 0, 1}));
    // Back at Z after the first pane showed document 0: the first pane
    // shows the document of the split again, with its tab selected.
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Row1()->SelectedTab(), 1);
    EXPECT_EQ(Row1()->Tabs()->tabText(1), QStringLiteral("Unbenannt3"));
    visited.clear();
    for (int i = 0; i < 4; ++i) {
        Trigger("actAnsichtZurueck");
        visited.push_back(S().AktTextfenster);
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 3, 2, 1}));
}

TEST_F(PanesTest, InTheSingleViewALeftClickShowsTheTabsDocument) {
    Documents(3, 0);
    Click(Row1(), 2, Qt::LeftButton);
    EXPECT_EQ(S().AktTextfenster, 2);
    EXPECT_EQ(Shown(), std::vector<int>{2});
    EXPECT_EQ(Label(Row1(), 1), QStringLiteral("Text 3 von 3"));
    // Beside the tabs nothing changes.
    ClickBeside(Row1(), Qt::LeftButton);
    EXPECT_EQ(Row1()->SelectedTab(), 2);
    EXPECT_EQ(S().AktTextfenster, 2);
}

TEST_F(PanesTest, LeftClicksOnTheFirstRowWhileSplit) {
    Documents(3, 0);
    Trigger("actAnsichtNebeneinander");
    ASSERT_EQ(Names(Row1()->Tabs()), (QStringList{"Unbenannt2", "Unbenannt3"}));
    // A click on a tab shows its document in the first pane.
    Click(Row1(), 1, Qt::LeftButton);
    EXPECT_EQ(S().AktTextfenster, 2);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 2}));
    EXPECT_EQ(Label(Row1(), 1), QStringLiteral("Text 3 von 3"));
    // The second pane is current again; a click on the selected tab brings
    // the first pane's document back.
    Click(Row2(), 0, Qt::LeftButton);
    EXPECT_EQ(S().AktTextfenster, 0);
    Click(Row1(), 1, Qt::LeftButton);
    EXPECT_EQ(S().AktTextfenster, 2);
    // Beside the tabs: no selection, nothing shown, the pane's status stays
    // until a tab is selected again.
    ClickBeside(Row1(), Qt::LeftButton);
    EXPECT_EQ(Row1()->SelectedTab(), -1);
    EXPECT_EQ(S().AktTextfenster, 2);
    Type(QStringLiteral("abc"));
    EXPECT_EQ(Label(Row1(), 2), QStringLiteral("Zeile: 1 - Spalte: 1"));
    EXPECT_EQ(Label(Row1(), 4), QStringLiteral("Unverändert"));
    EXPECT_EQ(Row1()->Tabs()->tabText(1), QStringLiteral("Unbenannt3"));
    Click(Row1(), 1, Qt::LeftButton);
    EXPECT_EQ(Label(Row1(), 2), QStringLiteral("Zeile: 1 - Spalte: 4"));
    EXPECT_EQ(Label(Row1(), 4), QStringLiteral("Geändert"));
    EXPECT_EQ(Row1()->Tabs()->tabText(1), QStringLiteral("*Unbenannt3"));
}

TEST_F(PanesTest, MiddleClicks) {
    // With a single document a middle click selects its tab and closes
    // nothing; beside the tabs it does nothing at all.
    Documents(1, 0);
    Click(Row1(), 0, Qt::MiddleButton);
    EXPECT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(Row1()->SelectedTab(), 0);
    window_.reset();

    Documents(3, 0);
    ClickBeside(Row1(), Qt::MiddleButton);
    EXPECT_EQ(W().DocumentCount(), 3);
    EXPECT_EQ(S().AktTextfenster, 0);
    // On another tab: that document is shown, then closed.
    Click(Row1(), 1, Qt::MiddleButton);
    EXPECT_EQ(W().DocumentCount(), 2);
    EXPECT_EQ(Names(Row1()->Tabs()), (QStringList{"Unbenannt1", "Unbenannt3"}));
    EXPECT_EQ(S().AktTextfenster, 1);
    // On the second row anywhere: the second pane's document is closed
    // after the panes were joined.
    W().TextfensterAnzeigen(0);
    Trigger("actAnsichtNebeneinander");
    QTest::mouseClick(Row2()->Tabs(), Qt::MiddleButton, Qt::NoModifier, QPoint(Row2()->Tabs()->width() - 3, 5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(S().Ansicht, 0);
    EXPECT_TRUE(Row2()->isHidden());
    EXPECT_EQ(Names(Row1()->Tabs()), QStringList{"Unbenannt3"});
}

TEST_F(PanesTest, RightClickOpensTheTabMenuOnTheClickedDocument) {
    Documents(3, 0);
    QMenu* menu = W().Menu(QStringLiteral("popTabs"));
    ASSERT_NE(menu, nullptr);
    ClickBeside(Row1(), Qt::RightButton);
    EXPECT_FALSE(menu->isVisible());
    Click(Row1(), 2, Qt::RightButton);
    EXPECT_EQ(S().AktTextfenster, 2);
    EXPECT_TRUE(menu->isVisible());
    // At the mouse pointer.
    const QPoint clicked = Row1()->Tabs()->mapToGlobal(Row1()->Tabs()->tabRect(2).center());
    EXPECT_LT((menu->pos() - clicked).manhattanLength(), 3);
    menu->hide();
    Trigger("actAnsichtNebeneinander");
    W().TextfensterAnzeigen(0);
    QTest::mouseClick(Row2()->Tabs(), Qt::RightButton, Qt::NoModifier, QPoint(Row2()->Tabs()->width() - 3, 5));
    EXPECT_EQ(S().AktTextfenster, 2);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST_F(PanesTest, RejoiningPutsTheTabBackWithoutItsMarkUntilCurrent) {
    Documents(3, 1);
    Type(QStringLiteral("x"));
    Trigger("actAnsichtNebeneinander");
    EXPECT_EQ(Row2()->Tabs()->tabText(0), QStringLiteral("*Unbenannt2"));
    Click(Row1(), 1, Qt::LeftButton);
    ASSERT_EQ(S().AktTextfenster, 2);
    Trigger("actAnsichtEinzelfenster");
    EXPECT_EQ(S().Ansicht, 0);
    EXPECT_EQ(S().ZweitesTextfenster, 0);
    EXPECT_TRUE(Row2()->isHidden());
    EXPECT_EQ(Names(Row1()->Tabs()), (QStringList{"Unbenannt1", "Unbenannt2", "Unbenannt3"}));
    EXPECT_EQ(Shown(), std::vector<int>{2});
    EXPECT_EQ(Row1()->SelectedTab(), 2);
    Trigger("actAnsichtZurueck");
    EXPECT_EQ(Row1()->Tabs()->tabText(1), QStringLiteral("*Unbenannt2"));
    EXPECT_EQ(Label(Row1(), 4), QStringLiteral("Geändert"));
}

TEST_F(PanesTest, SwitchingBetweenTheSplitModesSplitsTheCurrentDocumentAgain) {
    Documents(3, 0);
    Trigger("actAnsichtNebeneinander");
    Click(Row1(), 1, Qt::LeftButton);
    ASSERT_EQ(S().AktTextfenster, 2);
    Trigger("actAnsichtUebereinander");
    EXPECT_EQ(S().Ansicht, 2);
    EXPECT_EQ(S().ZweitesTextfenster, 2);
    EXPECT_EQ(S().ErstesTextfensterGeteilt, 1);
    EXPECT_EQ(Names(Row1()->Tabs()), (QStringList{"Unbenannt1", "Unbenannt2"}));
    EXPECT_EQ(Names(Row2()->Tabs()), QStringList{"Unbenannt3"});
}

TEST_F(PanesTest, TheHalvesFollowTheWindowAndTheSecondPaneGetsTheOddPixel) {
    Documents(2, 0);
    QWidget* client = Row1()->parentWidget();
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        Trigger(mode == 1 ? "actAnsichtNebeneinander" : "actAnsichtUebereinander");
        for (const QSize size : {QSize(801, 601), QSize(640, 480), QSize(333, 347)}) {
            W().resize(size);
            QCoreApplication::processEvents();
            const QRect all = client->rect();
            const QRect first = Row1()->geometry();
            const QRect second = Row2()->geometry();
            if (mode == 1) {
                EXPECT_EQ(first.width(), all.width() / 2);
                EXPECT_EQ(second.width(), all.width() - all.width() / 2);
                EXPECT_EQ(second.left(), 0);
                EXPECT_EQ(first.left(), second.right() + 1);
                EXPECT_EQ(first.height(), all.height());
            } else {
                EXPECT_EQ(first.height(), all.height() / 2);
                EXPECT_EQ(second.height(), all.height() - all.height() / 2);
                EXPECT_EQ(second.top(), 0);
                EXPECT_EQ(first.top(), second.bottom() + 1);
                EXPECT_EQ(first.width(), all.width());
            }
        }
        Trigger("actAnsichtEinzelfenster");
        EXPECT_EQ(Row1()->geometry(), client->rect());
    }
}

TEST_F(PanesTest, StatusLabelsOfTheCurrentPaneOnly) {
    const std::string file = MakeFile("daten.txt", "eins\r\nzwei\r\n");
    Start({QString::fromStdString(file)});
    W().resize(800, 600);
    Trigger("actDateiNeu");
    W().Document(1).Encoding = "ucs2le";
    W().TextfensterAnzeigen(0);
    Key(Qt::Key_Down);
    Key(Qt::Key_End);
    EXPECT_EQ(Label(Row1(), 1), QStringLiteral("Text 1 von 2"));
    EXPECT_EQ(Label(Row1(), 2), QStringLiteral("Zeile: 2 - Spalte: 5"));
    EXPECT_EQ(Label(Row1(), 3), QStringLiteral("Einfügen"));
    EXPECT_EQ(Label(Row1(), 4), QStringLiteral("Unverändert"));
    EXPECT_EQ(Label(Row1(), 5), QStringLiteral("UTF8"));
    EXPECT_EQ(Label(Row1(), 6), QString::fromStdString(file));
    Trigger("actAnsichtNebeneinander");
    // The second pane's panel shows document 0; the first pane's panel
    // kept what it showed of document 1 while that was shown.
    EXPECT_EQ(Label(Row2(), 6), QString::fromStdString(file));
    EXPECT_EQ(Label(Row1(), 1), QStringLiteral("Text 2 von 2"));
    EXPECT_EQ(Label(Row1(), 5), QStringLiteral("UCS2LE"));
    EXPECT_EQ(Label(Row1(), 6), QStringLiteral("Unbenannt2"));
    Type(QStringLiteral("x"));
    EXPECT_EQ(Label(Row2(), 4), QStringLiteral("Geändert"));
    EXPECT_EQ(Label(Row1(), 4), QStringLiteral("Unverändert"));
}

TEST_F(PanesTest, OneEmptyLineAlwaysShowsUnveraendert) {
    Documents(2, 1);
    Type(QStringLiteral("ab"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Label(Row1(), 4), QStringLiteral("Geändert"));
    EXPECT_EQ(Row1()->Tabs()->tabText(1), QStringLiteral("*Unbenannt2"));
    Current()->SelectAll();
    Key(Qt::Key_Delete);
    EXPECT_EQ(Text(1), "\r\n");
    EXPECT_TRUE(S().TextLeer);
    EXPECT_EQ(Label(Row1(), 4), QStringLiteral("Unverändert"));
    EXPECT_EQ(Row1()->Tabs()->tabText(1), QStringLiteral("Unbenannt2"));
}

TEST_F(PanesTest, InsertModeLabelsAndSideBarButtons) {
    Documents(3, 1);
    Trigger("actAnsichtNebeneinander");
    ASSERT_EQ(Shown(), (std::vector<int>{1, 2}));
    // Label 3 of the first pane: its document becomes current, overwrite.
    QTest::mouseClick(Row1()->StatusLabel(3), Qt::LeftButton);
    EXPECT_EQ(S().AktTextfenster, 2);
    EXPECT_FALSE(W().Editor(2)->InsertMode());
    EXPECT_EQ(Label(Row1(), 3), QStringLiteral("Überschreiben"));
    EXPECT_TRUE(W().Editor(1)->InsertMode());
    QTest::mouseClick(Row2()->StatusLabel(3), Qt::LeftButton);
    EXPECT_EQ(S().AktTextfenster, 1);
    EXPECT_FALSE(W().Editor(1)->InsertMode());
    EXPECT_EQ(Label(Row2(), 3), QStringLiteral("Überschreiben"));
    // The side-bar buttons: the pane's document only, not the preset.
    QTest::mouseClick(Row1()->SideBarButton(), Qt::LeftButton);
    EXPECT_EQ(S().AktTextfenster, 2);
    EXPECT_FALSE(W().Editor(2)->Gutter()->Visible());
    EXPECT_TRUE(W().Editor(1)->Gutter()->Visible());
    QTest::mouseClick(Row2()->SideBarButton(), Qt::LeftButton);
    EXPECT_EQ(S().AktTextfenster, 1);
    EXPECT_FALSE(W().Editor(1)->Gutter()->Visible());
    QTest::mouseClick(Row2()->SideBarButton(), Qt::LeftButton);
    EXPECT_TRUE(W().Editor(1)->Gutter()->Visible());
    EXPECT_TRUE(S().CurrentPreset().SLeisteL);
    // Applying a preset sets the side bars from the preset again.
    Trigger("actAnsichtPreset1");
    EXPECT_TRUE(W().Editor(2)->Gutter()->Visible());
}

TEST_F(PanesTest, ClosingWhileSplitJoinsFirst) {
    Documents(3, 2);
    Trigger("actAnsichtNebeneinander");
    Trigger("actDateiSchliessen");
    EXPECT_EQ(S().Ansicht, 0);
    EXPECT_EQ(W().DocumentCount(), 2);
    EXPECT_EQ(S().AktTextfenster, 1);
    EXPECT_EQ(Names(Row1()->Tabs()), (QStringList{"Unbenannt1", "Unbenannt2"}));
    EXPECT_EQ(Shown(), std::vector<int>{1});
    // New joins as well, and the new document is shown alone.
    Trigger("actAnsichtUebereinander");
    Trigger("actDateiNeu");
    EXPECT_EQ(S().Ansicht, 0);
    EXPECT_EQ(Names(Row1()->Tabs()), (QStringList{"Unbenannt1", "Unbenannt2", "Unbenannt3"}));
    EXPECT_EQ(Shown(), std::vector<int>{2});
}

}  // namespace
}  // namespace vor::app::testing
