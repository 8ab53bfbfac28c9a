// The replace window through its own controls: find then replace one by
// one, replace all in the current document and in every document (asked
// once, one undo step and its own modified mark per document), the count
// and not-found messages, and what the window stores.

#include <QApplication>
#include <QClipboard>

#include "app/files/recent_menu.h"
#include "tests/app/search/search_test_support.h"
#include "tests/editor/edit_test_support.h"
#include "text/line_limit.h"

namespace vor::app::testing {
namespace {

class ReplaceWindowTest : public SearchTest {
protected:
    TfrmErsetzen* OpenReplace(const QString& search, const QString& replacement, const char* choice) {
        Trigger("actBearbeitenErsetzen");
        TfrmErsetzen* r = Replace();
        EXPECT_TRUE(r->isVisible());
        TypeInto(r->SearchBox(), search);
        TypeInto(r->ReplaceBox(), replacement);
        Control<QRadioButton>(r, choice)->click();
        return r;
    }
    void Click(const char* button) { Control<QPushButton>(Replace(), button)->click(); }
};

QString CountText(const QString& search, int count, const QString& replacement) {
    return QStringLiteral("Die Zeichenkette:\r\n\r\n") + search + QStringLiteral("\r\n\r\nwurde ") +
           QString::number(count) + QStringLiteral(" mal, durch die Zeichenkette:\r\n\r\n") + replacement +
           QStringLiteral("\r\n\r\nersetzt.");
}

TEST_F(ReplaceWindowTest, SearchThenReplaceWalksThroughTheDocument) {
    Documents({"ab ab\r\nab\r\n"});
    TfrmErsetzen* r = OpenReplace(QStringLiteral("ab"), QStringLiteral("X"), "rbAbTextanfang");
    EXPECT_FALSE(Control<QPushButton>(r, "btnErsetzen")->isEnabled());
    Enter(r->SearchBox());
    EXPECT_EQ(Spot(), (TSpot{0, 1, 1}));
    EXPECT_TRUE(Control<QPushButton>(r, "btnErsetzen")->isEnabled());
    Click("btnErsetzen");
    EXPECT_EQ(Text(0), "X ab\r\nab\r\n");
    EXPECT_EQ(Spot(), (TSpot{0, 1, 3}));
    Click("btnErsetzen");
    EXPECT_EQ(Spot(), (TSpot{0, 2, 1}));
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    // The click that replaces the last match ends with the not-found message
    // of its search; the window stays open with the replacement selected.
    Click("btnErsetzen");
    EXPECT_EQ(Text(0), "X X\r\nX\r\n");
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Caption, QStringLiteral("Ersetzen"));
    EXPECT_EQ(ui_.TaskDialogs[0].Text, QStringLiteral("Die Zeichenkette:\r\n\r\nab\r\n\r\nwurde nicht gefunden."));
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(Current()->GetSelText(), "X");
    // One more replaces nothing, reports and closes.
    Click("btnErsetzen");
    EXPECT_EQ(ui_.TaskDialogs.size(), 2u);
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(Text(0), "X X\r\nX\r\n");
    // The button stays enabled for the rest of the run.
    Trigger("actBearbeitenErsetzen");
    EXPECT_TRUE(Control<QPushButton>(r, "btnErsetzen")->isEnabled());
}

TEST_F(ReplaceWindowTest, ReplaceUsesWholeWordsForTwoLinesWhereSearchDoesNot) {
    Documents({"xab\r\ncd ab\r\ncd\r\n"});
    TfrmErsetzen* r = OpenReplace(QString(), QStringLiteral("Z"), "rbAbTextanfang");
    r->SearchBox()->SetText("ab\r\ncd");
    Control<QCheckBox>(r, "cbGanzesWort")->setChecked(true);
    Enter(r->SearchBox());
    EXPECT_FALSE(S().SuchOptionen.Contains(sroWholeWord));
    EXPECT_EQ(Spot(), (TSpot{0, 1, 2}));
    // Inside the selection "xab" is no whole word: nothing is replaced,
    // the not-found message follows and the window closes.
    Click("btnErsetzen");
    EXPECT_EQ(Text(0), "xab\r\ncd ab\r\ncd\r\n");
    EXPECT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_FALSE(r->isVisible());
    // Without whole words the same selection is replaced.
    Trigger("actBearbeitenErsetzen");
    Control<QCheckBox>(r, "cbGanzesWort")->setChecked(false);
    Current()->SetBlockBegin({2, 1});
    Current()->SetBlockEnd({3, 2});
    Click("btnErsetzen");
    EXPECT_EQ(Text(0), "xZ ab\r\ncd\r\n");
}

TEST_F(ReplaceWindowTest, ReplaceAllInTheDocumentIgnoresDirectionAndCaretAndReportsTheCount) {
    Documents({"aaaa aaaa\r\naaaa\r\n"});
    Current()->SetLogicalCaretXY({3, 2});
    TfrmErsetzen* r = OpenReplace(QStringLiteral("a"), QStringLiteral("b"), "rbRueckwaertssuche");
    Click("btnAlleErsetzen");
    EXPECT_EQ(Text(0), "bbbb bbbb\r\nbbbb\r\n");
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Info"));
    EXPECT_EQ(ui_.TaskDialogs[0].Text, CountText(QStringLiteral("a"), 12, QStringLiteral("b")));
    EXPECT_EQ(ui_.TaskDialogs[0].Text.split(QStringLiteral("\r\n")),
              (QStringList{"Die Zeichenkette:", "", "a", "", "wurde 12 mal, durch die Zeichenkette:", "", "b", "",
                           "ersetzt."}));
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(W().RecentSearches()->Caption(0), QStringLiteral("a"));
    EXPECT_EQ(S().Ersetzentext, "b");
    // One undo step takes all of it back.
    Current()->Undo();
    EXPECT_EQ(Text(0), "aaaa aaaa\r\naaaa\r\n");
}

TEST_F(ReplaceWindowTest, ReplaceAllWithoutMatchReportsAndCloses) {
    Documents({"abc\r\n"});
    TfrmErsetzen* r = OpenReplace(QStringLiteral("zz"), QStringLiteral("y"), "rbAbTextanfang");
    Click("btnAlleErsetzen");
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.endsWith(QStringLiteral("wurde nicht gefunden.")));
    EXPECT_FALSE(r->isVisible());
    EXPECT_FALSE(Current()->GetModified());
}

TEST_F(ReplaceWindowTest, ReplaceAllInAllDocumentsAsksOnceAndEachDocumentKeepsItsOwnStep) {
    Documents({"eins foo foo\r\n", "zwei\r\n", "drei foo\r\n"});
    // The first document was edited before; the others are as read.
    W().TextfensterAnzeigen(0);
    Current()->SetLogicalCaretXY({1, 1});
    QTest::keyClicks(Current(), QStringLiteral("> "));
    const std::string edited = Text(0);
    ASSERT_EQ(edited, "> eins foo foo\r\n");
    ASSERT_TRUE(W().Editor(0)->GetModified());
    TfrmErsetzen* r = OpenReplace(QStringLiteral("foo"), QStringLiteral("bar"), "rbInAllenDateien");

    // No changes nothing and keeps the window.
    ui_.TaskAnswers.push_back(mrNo);
    Click("btnAlleErsetzen");
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Text, QStringLiteral("Soll der Suchtext in allen Dateien ersetzt werden?"));
    EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Ersetzen"));
    EXPECT_EQ(ui_.TaskDialogs[0].Icon, TTaskDialogIcon::tdiQuestion);
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(Text(0), edited);
    EXPECT_EQ(Text(2), "drei foo\r\n");

    ui_.TaskAnswers.push_back(mrYes);
    Click("btnAlleErsetzen");
    ASSERT_EQ(ui_.TaskDialogs.size(), 3u);
    EXPECT_EQ(ui_.TaskDialogs[2].Text, CountText(QStringLiteral("foo"), 3, QStringLiteral("bar")));
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(Text(0), "> eins bar bar\r\n");
    EXPECT_EQ(Text(1), "zwei\r\n");
    EXPECT_EQ(Text(2), "drei bar\r\n");
    // Each document was shown in turn; the last one is current.
    EXPECT_EQ(S().AktTextfenster, 2);
    // Modified state and tab mark per document.
    EXPECT_TRUE(W().Editor(0)->GetModified());
    EXPECT_FALSE(W().Editor(1)->GetModified());
    EXPECT_TRUE(W().Editor(2)->GetModified());
    EXPECT_EQ(TabText(0), QStringLiteral("*doc0.txt"));
    EXPECT_EQ(TabText(1), QStringLiteral("doc1.txt"));
    EXPECT_EQ(TabText(2), QStringLiteral("*doc2.txt"));

    // One undo step in each document takes its replacements back.
    W().Editor(2)->Undo();
    EXPECT_EQ(Text(2), "drei foo\r\n");
    EXPECT_FALSE(W().Editor(2)->GetCanUndo());
    EXPECT_FALSE(W().Editor(2)->GetModified());
    W().StatusAktualisieren();
    EXPECT_EQ(TabText(2), QStringLiteral("doc2.txt"));
    W().Editor(0)->Undo();
    EXPECT_EQ(Text(0), edited);
    EXPECT_TRUE(W().Editor(0)->GetModified());
    EXPECT_EQ(Text(1), "zwei\r\n");
}

// A replacement that would make a line longer than the editor's limit is
// refused with the reason opening such a file gives, reported as a refused
// paste is: no document changes or counts as modified (a document replaced
// before the refusing one gives its replacements back), and the window
// stays open.
TEST_F(ReplaceWindowTest, AReplacementThatWouldMakeALineTooLongIsRefusedWithItsReason) {
    Documents({"ab\r\n", "abcdefgh\r\n"});
    struct Case {
        const char* Name;
        const char* Choice;
        const char* Button;
        bool FindFirst;  // "Suchen" selects the match first
        bool AllDocuments;
    };
    const Case cases[] = {
        {"one replacement after finding it", "rbAbTextanfang", "btnErsetzen", true, false},
        {"every replacement in the document", "rbAbTextanfang", "btnAlleErsetzen", false, false},
        // The first document's line fits; the second's does not.
        {"every replacement in every document", "rbInAllenDateien", "btnAlleErsetzen", false, true},
    };
    const std::vector<std::vector<std::string>> texts = {{"ab"}, {"abcdefgh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int32_t i = 0; i < 2; ++i) {
            TVorEdit& edit = *W().Editor(i);
            vor::test::SetLinesText(edit, texts[static_cast<size_t>(i)]);
            edit.SetModified(false);
            edit.SetMaxLineBytes(10);
        }
        W().TextfensterAnzeigen(1);
        // "ab" by "12345" makes "12345cdefgh", 11 bytes.
        TfrmErsetzen* r = OpenReplace(QStringLiteral("ab"), QStringLiteral("12345"), c.Choice);
        if (c.FindFirst) Enter(r->SearchBox());
        if (c.AllDocuments) ui_.TaskAnswers.push_back(mrYes);
        ui_.TaskDialogs.clear();
        Click(c.Button);
        ASSERT_EQ(ui_.TaskDialogs.size(), c.AllDocuments ? 2u : 1u);
        const TTaskDialogRequest& report = ui_.TaskDialogs.back();
        EXPECT_EQ(report.Text, QString::fromStdString(LineTooLongReason()));
        EXPECT_EQ(report.Icon, TTaskDialogIcon::tdiError);
        EXPECT_TRUE(r->isVisible());
        for (int32_t i = 0; i < 2; ++i) {
            TVorEdit& edit = *W().Editor(i);
            EXPECT_EQ(vor::test::LinesText(edit), texts[static_cast<size_t>(i)]) << i;
            EXPECT_FALSE(edit.GetCanUndo()) << i;
            EXPECT_FALSE(edit.GetModified()) << i;
            EXPECT_EQ(TabText(i), QStringLiteral("doc%1.txt").arg(i));
        }
        r->close();
    }
}

TEST_F(ReplaceWindowTest, SearchInAllDocumentsWalksOnAndEnablesTheReplaceButtons) {
    Documents({"a\r\n", "b x\r\n", "x\r\n"});
    TfrmErsetzen* r = OpenReplace(QStringLiteral("x"), QStringLiteral("y"), "rbInAllenDateien");
    std::vector<TSpot> got;
    for (int i = 0; i < 3; ++i) {
        Enter(r->SearchBox());
        got.push_back(Spot());
    }
    EXPECT_EQ(got, (std::vector<TSpot>{{1, 1, 3}, {2, 1, 1}, {2, 1, 1}}));
    // Only the last click found nothing: one not-found message.
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_TRUE(Control<QPushButton>(r, "btnErsetzen")->isEnabled());
    EXPECT_TRUE(r->isVisible());
}

TEST_F(ReplaceWindowTest, TypingTheReplacementStartsOverAtTheTextStart) {
    Documents({"x x\r\n"});
    TfrmErsetzen* r = OpenReplace(QStringLiteral("x"), QStringLiteral("y"), "rbAbTextanfang");
    Enter(r->SearchBox());
    Enter(r->SearchBox());
    EXPECT_EQ(Spot().Col, 3);
    EXPECT_FALSE(r->VonAnfang());
    QTest::keyClicks(r->ReplaceBox(), QStringLiteral("z"));
    EXPECT_TRUE(r->VonAnfang());
    Enter(r->SearchBox());
    EXPECT_EQ(Spot().Col, 1);
}

TEST_F(ReplaceWindowTest, BoxesPasteClearAndTakeTabsInTheReplacement) {
    Documents({"a\r\n"});
    TfrmErsetzen* r = OpenReplace(QStringLiteral("s"), QStringLiteral("e"), "rbAbTextanfang");
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    ClickTool(r, "tbErsetzenErsetzenEinfuegen");
    EXPECT_EQ(r->ReplaceBox()->toPlainText(), QStringLiteral("clip"));
    ClickTool(r, "tbErsetzenSuchenEinfuegen");
    EXPECT_EQ(r->SearchBox()->toPlainText(), QStringLiteral("clip"));
    ClickTool(r, "tbErsetzenErsetzenLoescheSuchtext");
    EXPECT_TRUE(r->ReplaceBox()->toPlainText().isEmpty());
    QTest::keyClick(r->ReplaceBox(), Qt::Key_Tab);
    EXPECT_EQ(r->ReplaceBox()->toPlainText(), QStringLiteral("\t"));
    ClickTool(r, "tbErsetzenSuchenLoescheSuchtext");
    EXPECT_TRUE(r->SearchBox()->toPlainText().isEmpty());
    EXPECT_FALSE(Control<QPushButton>(r, "btnSuchen")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(r, "btnAlleErsetzen")->isEnabled());
    // The keypad's decimal key in the replacement box, with the swap.
    S().CurrentPreset().KommaTausch = true;
    QTest::keyClick(r->ReplaceBox(), Qt::Key_Comma, Qt::KeypadModifier);
    EXPECT_EQ(r->ReplaceBox()->toPlainText(), QStringLiteral("\t."));
}

TEST_F(ReplaceWindowTest, AnEmptySearchTextNeverEntersTheRecentSearches) {
    Documents({"ab\r\n"});
    TfrmErsetzen* r = OpenReplace(QStringLiteral("ab"), QStringLiteral("c"), "rbAbTextanfang");
    Enter(r->SearchBox());
    ASSERT_EQ(W().RecentSearches()->Caption(0), QStringLiteral("ab"));
    // "Ersetzen" stays enabled from the search; with an empty box it finds
    // nothing and says so, and the empty text is no entry.
    TypeInto(r->SearchBox(), QString());
    Click("btnErsetzen");
    EXPECT_EQ(W().RecentSearches()->Caption(0), QStringLiteral("ab"));
    EXPECT_TRUE(W().RecentSearches()->Caption(1).isEmpty());
    EXPECT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(Text(0), "ab\r\n");
}

TEST_F(ReplaceWindowTest, ThePlaceAndChoicesGoBackToThePresetOnClosing) {
    Documents({"a\r\n", "b\r\n"});
    TReplaceSettings& stored = S().CurrentPreset().Ersetzen;
    stored.PosX = 30;
    stored.PosY = 35;
    stored.Richtung = TSearchDirection::sdForward;
    Trigger("actBearbeitenErsetzen");
    TfrmErsetzen* r = Replace();
    EXPECT_EQ(r->pos(), QPoint(30, 35));
    EXPECT_TRUE(Control<QRadioButton>(r, "rbVorwaertssuche")->isChecked());
    r->move(60, 65);
    Control<QRadioButton>(r, "rbRueckwaertssuche")->click();
    Control<QCheckBox>(r, "cbGanzesWort")->setChecked(true);
    QTest::keyClick(r, Qt::Key_Escape);
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(stored.PosX, 60);
    EXPECT_EQ(stored.PosY, 65);
    EXPECT_EQ(stored.Richtung, TSearchDirection::sdBackward);
    EXPECT_TRUE(stored.GanzesWort);
    // The find command closes the replace window (and stores it again).
    Trigger("actBearbeitenErsetzen");
    Control<QRadioButton>(r, "rbInAllenDateien")->click();
    Trigger("actBearbeitenSuchen");
    EXPECT_FALSE(r->isVisible());
    EXPECT_TRUE(Find()->isVisible());
    EXPECT_EQ(stored.Richtung, TSearchDirection::sdBackward);
    // The replacement box keeps its text.
    Trigger("actBearbeitenErsetzen");
    EXPECT_FALSE(Find()->isVisible());
    EXPECT_EQ(r->ReplaceBox()->toPlainText(), QString());
}

TEST_F(ReplaceWindowTest, ChoicesStayWithThePresetTheyWereMadeUnder) {
    Documents({"a\r\n"});
    TReplaceSettings& first = S().Presets[0].Ersetzen;
    TReplaceSettings& second = S().Presets[1].Ersetzen;
    second = TReplaceSettings{};
    second.PosX = 20;
    second.PosY = 25;
    TfrmErsetzen* r = OpenReplace(QString(), QString(), "rbRueckwaertssuche");
    Control<QCheckBox>(r, "cbGrossKlein")->setChecked(true);
    Trigger("actAnsichtPreset1");
    EXPECT_EQ(first.Richtung, TSearchDirection::sdBackward);
    EXPECT_TRUE(first.GrossKlein);
    EXPECT_EQ(r->pos(), QPoint(20, 25));
    EXPECT_FALSE(Control<QCheckBox>(r, "cbGrossKlein")->isChecked());
    QTest::keyClick(r, Qt::Key_Escape);
    EXPECT_FALSE(second.GrossKlein);
    EXPECT_EQ(second.Richtung, TReplaceSettings{}.Richtung);
}

}  // namespace
}  // namespace vor::app::testing
