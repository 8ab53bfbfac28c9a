// The match list as a person uses it: the search box, the tool buttons,
// Enter and Esc, the options menu and the rows of the list, against the
// current document of a started main window.

#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/files/recent_menu.h"
#include "app/search/match_list_window.h"
#include "editor/edit_search.h"
#include "app/app_test_support.h"

namespace vor::app::testing {
namespace {

// Hands the documents' focus notices to the match list, as the search
// windows of the main window do.
class MatchListLinks : public SearchWindows {
public:
    explicit MatchListLinks(TfrmFundstellen& list) : list_(list) {}
    void CloseAll() override { list_.close(); }
    void DocumentEntered() override { list_.DocumentEntered(); }
    void DocumentLeft() override { list_.DocumentLeft(); }
    void DocumentCountChanged(int32_t) override {}

private:
    TfrmFundstellen& list_;
};

struct TRowSeen {
    std::string Line;
    std::string Column;
    std::string Text;
    friend bool operator==(const TRowSeen&, const TRowSeen&) = default;
};

void PrintTo(const TRowSeen& r, std::ostream* os) { *os << "{" << r.Line << ", " << r.Column << ", " << r.Text << "}"; }

class MatchListTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
        ASSERT_NE(W().MatchList(), nullptr);
    }

    TfrmFundstellen& L() { return *W().MatchList(); }
    QLineEdit* Box() { return L().Suchtext(); }
    QTableView* View() { return L().List(); }

    void Fill(TVorEdit* edit, const std::string& text) { edit->Lines()->SetText(text); }
    void Fill(const std::string& text) { Fill(Current(), text); }

    // Shows the window as the find window does before it hands a text over.
    void Show() {
        L().show();
        QCoreApplication::processEvents();
    }
    // Types a new search text into the box and clicks "Suchen".
    // An empty box leaves "Suchen" disabled; Enter in the box still runs
    // the search.
    void Search(const QString& text) {
        Box()->clear();
        QTest::keyClicks(Box(), text);
        if (text.isEmpty())
            QTest::keyClick(Box(), Qt::Key_Return);
        else
            Click("tbToolBarListSucheSuchen");
    }
    // Clicks a tool button as a person does: after the idle moment in which
    // the command states have enabled it.
    void Click(const char* button) {
        QCoreApplication::processEvents();
        QToolButton* b = L().Button(button);
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Clicks row `row` of the list.
    void ChooseRow(int row) {
        View()->clearSelection();
        const QRect cell = View()->visualRect(View()->model()->index(row, 0));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    QAction* Option(const char* name) { return L().Optionen()->findChild<QAction*>(QString::fromLatin1(name)); }

    std::vector<TRowSeen> Rows() {
        std::vector<TRowSeen> rows;
        const QAbstractItemModel* model = View()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            auto cell = [&](int c) { return model->index(r, c).data().toString().toStdString(); };
            rows.push_back({cell(0), cell(1), cell(2)});
        }
        return rows;
    }
    std::string Selected() { return Current()->GetSelText(); }
    QColor BoxColour() { return Box()->palette().color(QPalette::Base); }
};

TEST_F(MatchListTest, CaptionCountsMatchesAndLines) {
    struct TCase {
        const char* Text;
        const char* Search;
        const char* Caption;
        int Rows;
    };
    const TCase cases[] = {
        {"abc abc abc", "abc", "Suchtext 3 mal gefunden.", 3},
        {"abc x abc\r\n\r\nyy abc", "abc", "Suchtext 3 mal in 2 Zeilen gefunden.", 3},
        {"one abc", "abc", "Suchtext 1 mal gefunden.", 1},
        {"abc abc abc", "xyz", "Suchtext nicht gefunden.", 0},
        {"abc abc abc", "", "Suchtext nicht gefunden.", 0},
    };
    Show();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Search);
        Fill(c.Text);
        Search(QString::fromUtf8(c.Search));
        EXPECT_EQ(L().windowTitle().toStdString(), c.Caption);
        EXPECT_EQ(View()->model()->rowCount(), c.Rows);
        if (c.Rows > 0)
            EXPECT_NE(BoxColour(), TfrmFundstellen::NotFoundColor());
        else
            EXPECT_EQ(BoxColour(), TfrmFundstellen::NotFoundColor());
    }
    // Typing into the box takes the colour back.
    QTest::keyClicks(Box(), QStringLiteral("a"));
    EXPECT_NE(BoxColour(), TfrmFundstellen::NotFoundColor());
}

TEST_F(MatchListTest, RowsHoldLineColumnAndLineTextInTextOrder) {
    Fill("x\r\nab\r\n\r\n\r\nabc at the start\r\nthen abc and ABC");
    Show();
    Search(QStringLiteral("abc"));
    EXPECT_EQ(Rows(), (std::vector<TRowSeen>{{"5", "1", "abc at the start"},
                                             {"6", "6", "then abc and ABC"},
                                             {"6", "14", "then abc and ABC"}}));
    EXPECT_EQ(View()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Zeile"));
    EXPECT_EQ(View()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Spalte"));
    EXPECT_EQ(View()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Text"));
    // The search of the tool button chose the first row: the caret went to
    // the first occurrence, which is selected.
    EXPECT_EQ(View()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(View()->selectionModel()->selectedRows().front().row(), 0);
    EXPECT_EQ(Current()->GetBlockBegin(), (TPoint{1, 5}));
    EXPECT_EQ(Current()->GetBlockEnd(), (TPoint{4, 5}));
    EXPECT_EQ(Current()->GetCaretXY(), (TPoint{1, 5}));
    // The list view has the focus (as the window's focus widget).
    EXPECT_EQ(L().focusWidget(), View());
    // Another row selects its own occurrence.
    ChooseRow(2);
    EXPECT_EQ(Current()->GetBlockBegin(), (TPoint{14, 6}));
    EXPECT_EQ(Selected(), "ABC");
}

// The list keeps the texts of many lines, more than one block of them,
// and of a line longer than a block, each whole and as it was listed.
TEST_F(MatchListTest, RowsKeepTheWholeTextOfEveryLineHoweverMany) {
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) lines.push_back(std::to_string(i) + " abc " + std::string(500, 'x'));
    lines.insert(lines.begin() + 1500, "abc " + std::string(1200000, 'y') + " abc");
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    Fill(text);
    Show();
    Search(QStringLiteral("abc"));
    const TMatchListModel& model = L().Model();
    ASSERT_EQ(model.MatchCount(), 3002);
    for (int32_t row = 0; row < model.MatchCount(); ++row) {
        const size_t line = static_cast<size_t>(model.Row(row).Line);
        ASSERT_EQ(model.LineText(row), lines[line - 1]) << "row " << row;
    }
    // The second match in the long line selects its own occurrence.
    View()->scrollTo(View()->model()->index(1501, 0));
    ChooseRow(1501);
    EXPECT_EQ(Current()->GetBlockBegin(), (TPoint{1200006, 1501}));
    EXPECT_EQ(Selected(), "abc");
}

// A list longer than a block of rows, with lines longer than a block of
// texts between short ones, keeps every text whole and as it was listed,
// also after the document's text was replaced.
TEST_F(MatchListTest, RowsOfManyBlocksKeepTheirTextsAfterTheTextChanged) {
    std::vector<std::string> lines;
    for (int i = 0; i < 70000; ++i) lines.push_back(std::to_string(i) + " abc " + std::string(40, 'x'));
    lines.insert(lines.begin() + 30000, "abc " + std::string(3u << 20, 'y') + " abc");
    lines.insert(lines.begin() + 30002, std::string(1u << 20, 'z') + "abc");
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    Fill(text);
    Show();
    Search(QStringLiteral("abc"));
    Fill("abc");
    const TMatchListModel& model = L().Model();
    ASSERT_EQ(model.MatchCount(), 70003);
    EXPECT_EQ(model.LineCount(), 70002);
    for (int32_t row = 0; row < model.MatchCount(); ++row) {
        const size_t line = static_cast<size_t>(model.Row(row).Line);
        ASSERT_EQ(model.LineText(row), lines[line - 1]) << "row " << row;
    }
    EXPECT_EQ(model.MatchText(30001), "abc");
    EXPECT_THROW(model.Row(70003), std::out_of_range);
    EXPECT_THROW(model.Row(-1), std::out_of_range);
}

TEST_F(MatchListTest, ListingAloneLeavesCaretSelectionAndViewAsTheyWere) {
    std::string text;
    for (int i = 1; i <= 200; ++i) text += (i % 50 == 0 ? "word " : "line ") + std::to_string(i) + "\r\n";
    Fill(text);
    Current()->SetTopLine(120);
    Current()->PlaceCaretAndSelection(TPoint{3, 130}, TPoint{1, 130}, TPoint{3, 130});
    const int32_t top = Current()->GetTopLine();
    Show();
    Box()->setText(QStringLiteral("word"));
    ASSERT_TRUE(L().SucheFundstellen());
    EXPECT_EQ(View()->model()->rowCount(), 4);
    EXPECT_EQ(Current()->GetTopLine(), top);
    EXPECT_EQ(Current()->GetCaretXY(), (TPoint{3, 130}));
    EXPECT_EQ(Current()->GetBlockBegin(), (TPoint{1, 130}));
    EXPECT_EQ(Current()->GetBlockEnd(), (TPoint{3, 130}));
    EXPECT_TRUE(View()->selectionModel()->selectedRows().isEmpty());
    // Choosing a row then centres its line.
    ChooseRow(2);
    EXPECT_EQ(Current()->GetCaretY(), 150);
    EXPECT_EQ(Current()->GetTopLine(), 150 - Current()->GetLinesInWindow() / 2);
}

TEST_F(MatchListTest, CaseOptionFiltersAndTheRecheckIgnoresCase) {
    Fill("Abc abc ABC Abc");
    Show();
    Option("menSuchOptGrossKlein")->trigger();
    Search(QStringLiteral("Abc"));
    EXPECT_EQ(Rows(), (std::vector<TRowSeen>{{"1", "1", "Abc abc ABC Abc"}, {"1", "13", "Abc abc ABC Abc"}}));
    EXPECT_TRUE(S().ListenSuchOptionen.Contains(sroMatchCase));
    // The second occurrence now written in capitals is still chosen.
    Current()->SetTextBetweenPoints({13, 1}, {16, 1}, "ABC");
    ChooseRow(1);
    EXPECT_EQ(Selected(), "ABC");
    EXPECT_EQ(Current()->GetBlockBegin(), (TPoint{13, 1}));
    // Whole words.
    Fill("abc abcd xabc abc");
    Option("menSuchOptGrossKlein")->trigger();
    Option("menSuchOptGanzesWort")->trigger();
    Search(QStringLiteral("abc"));
    EXPECT_EQ(Rows(), (std::vector<TRowSeen>{{"1", "1", "abc abcd xabc abc"}, {"1", "15", "abc abcd xabc abc"}}));
}

TEST_F(MatchListTest, RowChosenAfterTheTextChangedSelectsNothing) {
    Fill("first abc\r\nsecond abc");
    Show();
    Search(QStringLiteral("abc"));
    ASSERT_EQ(View()->model()->rowCount(), 2);
    // Text inserted before the second occurrence moves it away from its
    // listed column; the list shows the old state.
    Current()->SetTextBetweenPoints({1, 2}, {1, 2}, "new ");
    Current()->PlaceCaretAndSelection(TPoint{2, 1}, TPoint{2, 1}, TPoint{2, 1});
    ChooseRow(1);
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(Current()->GetCaretXY(), (TPoint{2, 1}));
    EXPECT_EQ(Rows()[1], (TRowSeen{"2", "8", "second abc"}));
    // A line that no longer exists.
    Fill("first abc");
    ChooseRow(1);
    EXPECT_EQ(Selected(), "");
    // The first one is unchanged and still chosen.
    ChooseRow(0);
    EXPECT_EQ(Selected(), "abc");
}

TEST_F(MatchListTest, ColumnIsTheScreenColumnAndTheRowSelectsExactlyThatMatch) {
    const int32_t tab = Current()->TabWidth();
    // A tab, a double-width character and a two-byte character before the
    // match, and a match in a line without them.
    Fill("\tx\xE4\xB8\xAD\xC3\xA4 abc \xE4\xB8\xAD" "abc\r\nabc\tabc");
    Show();
    Search(QStringLiteral("abc"));
    const std::string line1 = "\tx\xE4\xB8\xAD\xC3\xA4 abc \xE4\xB8\xAD" "abc";
    EXPECT_EQ(Rows(), (std::vector<TRowSeen>{{"1", std::to_string(tab + 6), line1},
                                             {"1", std::to_string(tab + 12), line1},
                                             {"2", "1", "abc\tabc"},
                                             {"2", std::to_string(((3 / tab) + 1) * tab + 1), "abc\tabc"}}));
    ChooseRow(0);
    EXPECT_EQ(Current()->GetBlockBegin(), (TPoint{9, 1}));
    EXPECT_EQ(Current()->GetBlockEnd(), (TPoint{12, 1}));
    ChooseRow(1);
    EXPECT_EQ(Current()->GetBlockBegin(), (TPoint{16, 1}));
    EXPECT_EQ(Selected(), "abc");
    ChooseRow(3);
    EXPECT_EQ(Current()->GetBlockBegin(), (TPoint{5, 2}));
    EXPECT_EQ(Selected(), "abc");
}

TEST_F(MatchListTest, AnEditorGettingTheFocusRebuildsTheList) {
    W().SetSearchWindows(std::make_unique<MatchListLinks>(L()));
    Fill("abc abc");
    const int32_t second = W().NeuesTextfenster();
    Fill(W().Editor(second), "abc\r\nabc\r\nabc");
    W().Editor(second)->PlaceCaretAndSelection(TPoint{2, 2}, TPoint{2, 2}, TPoint{2, 2});
    W().TextfensterAnzeigen(0);
    Show();
    Search(QStringLiteral("abc"));
    EXPECT_EQ(L().windowTitle(), QStringLiteral("Suchtext 2 mal gefunden."));
    ASSERT_FALSE(View()->selectionModel()->selectedRows().isEmpty());

    // Leaving the editor drops the chosen row.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(W().Editor(0), &out);
    EXPECT_TRUE(View()->selectionModel()->selectedRows().isEmpty());

    // The second document's editor gets the focus: the list is that of the
    // second document, whose caret stays where it was.
    W().TextfensterAnzeigen(second);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(W().Editor(second), &in);
    EXPECT_EQ(S().AktTextfenster, second);
    EXPECT_EQ(L().windowTitle(), QStringLiteral("Suchtext 3 mal in 3 Zeilen gefunden."));
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(W().Editor(second)->GetCaretXY(), (TPoint{2, 2}));
    EXPECT_EQ(W().Editor(second)->GetSelText(), "");

    // Hidden, the list is left alone.
    L().close();
    Fill(W().Editor(0), "nothing");
    W().TextfensterAnzeigen(0);
    QCoreApplication::sendEvent(W().Editor(0), &in);
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(MatchListTest, EmptyTextsNeverEnterTheRecentSearches) {
    Fill("abc");
    Show();
    Search(QString());
    EXPECT_EQ(W().RecentSearches()->Caption(0), QString());
    Search(QStringLiteral("abc"));
    Search(QString());
    EXPECT_EQ(W().RecentSearches()->Caption(0), QStringLiteral("abc"));
    EXPECT_EQ(W().RecentSearches()->Caption(1), QString());
    EXPECT_EQ(S().ListenSuchtext, "");
}

TEST_F(MatchListTest, EngineFailuresAreReportedAndChangeNothing) {
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Pattern;
        bool Limit;
    };
    const TCase cases[] = {
        {"invalid pattern", "abc (abc", "a(", false},
        {"pathological pattern", std::string(30, 'a') + "b", "(a+)+$", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fill(c.Text + "\r\nlisted");
        L().close();
        S().SuchOptionen = TVorSearchReplaceOptions{sroFindContinue};
        L().ShowSearch("listed");
        ASSERT_EQ(Rows().size(), 1u);
        Current()->PlaceCaretAndSelection(TPoint{2, 1}, TPoint{1, 1}, TPoint{2, 1});
        const size_t before = ui_.TaskDialogs.size();

        // The find window hands over a regular expression.
        S().SuchOptionen = TVorSearchReplaceOptions{sroFindContinue, sroRegExpr};
        L().ShowSearch(c.Pattern);
        ASSERT_EQ(ui_.TaskDialogs.size(), before + 1);
        const TTaskDialogRequest& report = ui_.TaskDialogs.back();
        EXPECT_EQ(report.Icon, TTaskDialogIcon::tdiError);
        EXPECT_FALSE(report.Text.isEmpty());
        // The list, its caption, the text and the editor's caret stay.
        EXPECT_EQ(Rows(), (std::vector<TRowSeen>{{"2", "1", "listed"}}));
        EXPECT_EQ(L().windowTitle(), QStringLiteral("Suchtext 1 mal gefunden."));
        EXPECT_EQ(Current()->Lines()->GetString(0), c.Text);
        EXPECT_EQ(Selected(), "a");
        EXPECT_EQ(Current()->GetCaretXY(), (TPoint{2, 1}));
        // The window still searches.
        Search(QStringLiteral("listed"));
        EXPECT_EQ(ui_.TaskDialogs.size(), before + 1);
        if (c.Limit) {
            // The report is the engine's own sentence.
            EXPECT_EQ(Current()->SearchReplace(c.Pattern, "", TVorSearchReplaceOptions{sroRegExpr, sroEntireScope}), 0);
            EXPECT_EQ(ui_.TaskDialogs.back().Text.toStdString(), Current()->SearchEngine().GetLastStatusText());
        }
    }
}

TEST_F(MatchListTest, EnterSearchesEscClosesAndTheBoxKeepsItsClipboardKeys) {
    Fill("key key");
    Show();
    QTest::keyClicks(Box(), QStringLiteral("key"));
    QTest::keyClick(Box(), Qt::Key_Return);
    EXPECT_EQ(L().windowTitle(), QStringLiteral("Suchtext 2 mal gefunden."));
    // Enter on the list searches again.
    QTest::keyClick(View(), Qt::Key_Enter);
    EXPECT_EQ(View()->model()->rowCount(), 2);

    Box()->selectAll();
    QTest::keyClick(Box(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(Box(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Box()->text(), QString());
    QTest::keyClick(Box(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(Box(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Box()->text(), QStringLiteral("keykey"));

    Click("tbToolBarListSucheLoechen");
    EXPECT_EQ(Box()->text(), QString());

    QTest::keyClick(Box(), Qt::Key_Escape);
    EXPECT_FALSE(L().isVisible());
    Show();
    Click("tbToolBarListSucheSchliessen");
    EXPECT_FALSE(L().isVisible());
}

TEST_F(MatchListTest, ShowingTakesBoundsAndOptionsHidingStoresBounds) {
    TMatchListSettings& bounds = S().CurrentPreset().Suchliste;
    bounds = TMatchListSettings{30, 40, 500, 250};
    S().SuchOptionen = TVorSearchReplaceOptions{sroFindContinue, sroWholeWord};
    Show();
    EXPECT_EQ(L().geometry(), QRect(30, 40, 500, 250));
    EXPECT_TRUE(Option("menSuchOptGanzesWort")->isChecked());
    EXPECT_FALSE(Option("menSuchOptGrossKlein")->isChecked());
    EXPECT_EQ(S().ListenSuchOptionen, S().SuchOptionen);
    // A menu choice lasts until the window is shown again.
    Option("menSuchOptGrossKlein")->trigger();
    L().setGeometry(60, 70, 450, 220);
    L().close();
    EXPECT_EQ(bounds, (TMatchListSettings{60, 70, 450, 220}));
    Show();
    EXPECT_FALSE(Option("menSuchOptGrossKlein")->isChecked());
    EXPECT_EQ(L().geometry(), QRect(60, 70, 450, 220));
    // The column captions fit.
    const QFontMetrics metrics(View()->font());
    EXPECT_GE(View()->horizontalHeader()->sectionSize(0), metrics.horizontalAdvance(QStringLiteral("Zeile")));
    EXPECT_GE(View()->horizontalHeader()->sectionSize(1), metrics.horizontalAdvance(QStringLiteral("Spalte")));
}

TEST_F(MatchListTest, BoundsStayWithThePresetTheyWereChosenUnder) {
    S().Presets[0].Suchliste = TMatchListSettings{30, 40, 500, 250};
    S().Presets[2].Suchliste = TMatchListSettings{90, 100, 420, 210};
    Show();
    L().setGeometry(60, 70, 450, 220);
    // "Preset 3" with the list open: its bounds go into preset 1, and it
    // takes preset 3's.
    Trigger("actAnsichtPreset2");
    EXPECT_TRUE(L().isVisible());
    EXPECT_EQ(S().Presets[0].Suchliste, (TMatchListSettings{60, 70, 450, 220}));
    EXPECT_EQ(L().geometry(), QRect(90, 100, 420, 210));
    L().setGeometry(95, 105, 430, 215);
    L().close();
    EXPECT_EQ(S().Presets[2].Suchliste, (TMatchListSettings{95, 105, 430, 215}));
    EXPECT_EQ(S().Presets[0].Suchliste, (TMatchListSettings{60, 70, 450, 220}));
}

TEST_F(MatchListTest, HandingOverShowsListsAndTakesTheFirstLine) {
    Fill("one two\r\ntwo");
    S().SuchOptionen = TVorSearchReplaceOptions{sroFindContinue, sroBackwards, sroMatchCase};
    L().ShowSearch("two\r\nlines");
    EXPECT_TRUE(L().isVisible());
    EXPECT_EQ(Box()->text(), QStringLiteral("two"));
    EXPECT_EQ(S().ListenSuchtext, "two");
    EXPECT_EQ(W().RecentSearches()->Caption(0), QStringLiteral("two"));
    // Forwards through the whole text, a backward last search notwithstanding.
    EXPECT_EQ(Rows(), (std::vector<TRowSeen>{{"1", "5", "one two"}, {"2", "1", "two"}}));
    EXPECT_EQ(Current()->GetBlockBegin(), (TPoint{5, 1}));
    // A recent-search entry while showing lists its text.
    L().SetSearchText("one");
    EXPECT_EQ(Rows(), (std::vector<TRowSeen>{{"1", "1", "one two"}}));
    L().close();
    L().SetSearchText("two");
    EXPECT_EQ(Box()->text(), QStringLiteral("two"));
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(MatchListTest, AVeryLongLineIsShownCutAndItsMatchesStillChosen) {
    const std::string line = std::string(5000, 'x') + "\xC3\xA4" "abc";
    Fill(line);
    Show();
    Search(QStringLiteral("abc"));
    ASSERT_EQ(Rows().size(), 1u);
    const QString shown = View()->model()->index(0, 2).data().toString();
    EXPECT_LT(shown.size(), 5000);
    EXPECT_TRUE(line.rfind(shown.chopped(1).toStdString(), 0) == 0);
    EXPECT_EQ(Rows()[0].Column, "5002");
    EXPECT_EQ(Selected(), "abc");
    EXPECT_EQ(Current()->GetBlockBegin(), (TPoint{5003, 1}));
}

}  // namespace
}  // namespace vor::app::testing
