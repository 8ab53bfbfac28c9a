// The find window and find next through their own controls and the menu
// commands: the search text from the selection, Enter on the default
// button, the options, the start choices, the not-found colour, the
// all-documents walk, the match list hand-over, the decimal-key swap, Tab
// past the tool buttons, the stored place and choices, and the engine's
// failures.

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>

#include "app/files/recent_menu.h"
#include "support/keyboard_layout.h"
#include "tests/app/search/search_test_support.h"

namespace vor::app::testing {
namespace {

std::string ManyLines(int count, int wordLine, const std::string& word) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += (i == wordLine ? "vorher " + word + " danach" : "zeile " + std::to_string(i)) + "\r\n";
    return text;
}

// Adds nothing to SearchTest; it gives the find window's tests their own group name while the
// helpers and the fixture state stay in the base.
class FindWindowTest : public SearchTest {};

// One selection and the search text it must give. `To` is exclusive: {3, 1} to {7, 1} in "x abc "
// covers columns 3 to 6, which is "abc " with its space.
struct TSelectionCase {
    const char* Name;
    std::string Text;
    TPoint From;  // byte column, line
    TPoint To;
    std::string Expected;
};

TEST_F(FindWindowTest, TheSelectionBecomesTheSearchText) {
    // The first three cases share the same selection and differ in what follows column 7. In "x
    // abc " that column lies just past the line's end, so the space is cut; in "x abc z" it holds
    // the last character, so a comparison off by one would cut there too. The multi-byte line has
    // 2 + 3 + 1 + 1 = 7 bytes but four characters, so its end is column 8 only when counted in
    // bytes.
    const TSelectionCase cases[] = {
        {"ends at its line end: trailing space cut", "x abc \r\nnext\r\n", {3, 1}, {7, 1}, "abc"},
        {"in the middle of a line: kept", "x abc yz\r\n", {3, 1}, {7, 1}, "abc "},
        {"ends right before the line's last character: kept", "x abc z\r\n", {3, 1}, {7, 1}, "abc "},
        {"runs on to column 1 of the next line: break kept", "abc\r\nnext\r\n", {1, 1}, {1, 2}, "abc\r\n"},
        {"multi-byte characters before the end", "\xC3\xA4\xE6\xBC\xA2 \t\r\n", {1, 1}, {8, 1}, "\xC3\xA4\xE6\xBC\xA2"},
    };
    for (const TSelectionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Documents({c.Text});
        Current()->SetBlockBegin(c.From);
        Current()->SetBlockEnd(c.To);
        Trigger("actBearbeitenSuchen");
        EXPECT_EQ(S().Suchtext, c.Expected);
        EXPECT_EQ(Find()->SearchBox()->Text(), c.Expected);
        Find()->close();
        // Releases the object before the next round, so that a case does not go on with the window
        // and search text of the one before.
        window_.reset();
    }
}

TEST_F(FindWindowTest, WithoutSelectionTheSearchTextStaysAndAShowingWindowTakesANewOne) {
    Documents({"eins zwei\r\n"});
    // Put straight into the settings, since the document has no selection to take a text from;
    // opening the window must show this value unchanged.
    S().Suchtext = "zwei";
    Trigger("actBearbeitenSuchen");
    TfrmSuchen* f = Find();
    EXPECT_EQ(f->SearchBox()->Text(), "zwei");
    EXPECT_TRUE(Control<QPushButton>(f, "btnSuchen")->isEnabled());
    // All of the box is selected, so typing replaces it.
    EXPECT_EQ(f->SearchBox()->textCursor().selectedText(), QStringLiteral("zwei"));
    // Columns 1 to 4 hold "eins". The window is still open when the command comes again, so this
    // covers the refresh of a showing window and not just the filling on opening.
    Current()->SetBlockBegin({1, 1});
    Current()->SetBlockEnd({5, 1});
    Trigger("actBearbeitenSuchen");
    EXPECT_EQ(f->SearchBox()->Text(), "eins");
}

TEST_F(FindWindowTest, EnterInTheBoxSearchesSelectsAndCentres) {
    // The match lies 150 lines before the end and far below the start, so neither end of the text
    // limits how far the view can scroll to centre it.
    Documents({ManyLines(400, 250, "ziel")});
    TfrmSuchen* f = OpenFind(QStringLiteral("ziel"), "rbVorwaertssuche");
    Enter(f->SearchBox());
    EXPECT_EQ(Current()->GetSelText(), "ziel");
    EXPECT_EQ(Spot(), (TSpot{0, 250, 8}));
    // In a view of one or two lines nearly any position would count as centred, so the next check
    // needs a taller one to mean something.
    EXPECT_GT(Current()->GetLinesInWindow(), 2);
    EXPECT_TRUE(Centred(Current()));
    EXPECT_FALSE(f->SearchBox()->IsNotFound());
    // The box's first line entered the recent searches.
    EXPECT_EQ(W().RecentSearches()->Caption(0), QStringLiteral("ziel"));
    EXPECT_TRUE(f->isVisible());
}

TEST_F(FindWindowTest, NotFoundColoursTheBoxAndATextChangeResetsIt) {
    Documents({"alpha beta\r\n"});
    TfrmSuchen* f = OpenFind(QStringLiteral("gamma"), "rbVorwaertssuche");
    Enter(f->SearchBox());
    EXPECT_TRUE(f->SearchBox()->IsNotFound());
    EXPECT_EQ(f->SearchBox()->palette().color(QPalette::Base), QColor(255, 125, 125));
    // A search from the window reports a miss by colour alone; the message dialog belongs to the
    // find next command, as FindNextGoesForwardsAndTheWindowRebuildsItsOptions shows.
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    EXPECT_FALSE(Current()->SelAvail());
    QTest::keyClick(f->SearchBox(), Qt::Key_A);
    EXPECT_FALSE(f->SearchBox()->IsNotFound());
    // An empty box cannot be searched.
    TypeInto(f->SearchBox(), QString());
    EXPECT_FALSE(Control<QPushButton>(f, "btnSuchen")->isEnabled());
}

TEST_F(FindWindowTest, TwoLinesAreSearchedWithoutWholeWords) {
    Documents({"xab\r\ncd\r\n"});
    TfrmSuchen* f = OpenFind(QString(), "rbAbTextanfang");
    f->SearchBox()->SetText("ab\r\ncd");
    // "ab" is only the tail of "xab", so the text could not be found if the whole-word option were
    // kept. The match therefore proves that the line break in the search text overrides the
    // checked box.
    Control<QCheckBox>(f, "cbGanzesWort")->setChecked(true);
    Enter(f->SearchBox());
    // Checked after the search because Enter is what builds the options from the controls; the
    // checkbox itself is not asserted to change.
    EXPECT_FALSE(S().SuchOptionen.Contains(sroWholeWord));
    EXPECT_EQ(Current()->GetSelText(), "ab\r\ncd");
    EXPECT_EQ(W().RecentSearches()->Caption(0), QStringLiteral("ab"));
}

TEST_F(FindWindowTest, FromTheStartFindsTheFirstThenWalksAndATextChangeStartsOver) {
    Documents({"a x\r\nb x\r\nc x\r\n"});
    Current()->SetLogicalCaretXY({1, 3});
    TfrmSuchen* f = OpenFind(QStringLiteral("x"), "rbAbTextanfang");
    std::vector<int32_t> lines;
    for (int i = 0; i < 3; ++i) {
        Enter(f->SearchBox());
        lines.push_back(Current()->GetBlockBegin().y);
    }
    EXPECT_EQ(lines, (std::vector<int32_t>{1, 2, 3}));
    TypeInto(f->SearchBox(), QStringLiteral("x"));
    Enter(f->SearchBox());
    EXPECT_EQ(Current()->GetBlockBegin().y, 1);
}

TEST_F(FindWindowTest, ListingAsksForMultiLineTextsAndHandsTheFirstLineOver) {
    Documents({"abc\r\n"});
    std::vector<std::string> listed;
    TfrmSuchen* f = OpenFind(QString(), "rbAlleAuflisten");
    // Takes the place of the real hand-over and records the texts, so the test sees what would be
    // listed without a match list being involved.
    f->ShowMatchList = [&](const std::string& text) { listed.push_back(text); };
    f->SearchBox()->SetText("abc\r\ndef");
    Control<QCheckBox>(f, "cbGrossKlein")->setChecked(true);
    // Answers are queued before the Enter that raises the question. With No, nothing is handed
    // over and the window stays open; the second Enter asks again and gets Yes.
    ui_.TaskAnswers.push_back(mrNo);
    Enter(f->SearchBox());
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Caption, QStringLiteral("Suchen"));
    EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Der Suchtext ist mehrzeilig."));
    EXPECT_EQ(ui_.TaskDialogs[0].Text, QStringLiteral("Möchten Sie die Suche mit der ersten Zeile durchführen?"));
    EXPECT_EQ(ui_.TaskDialogs[0].DefaultButton, mrYes);
    EXPECT_TRUE(listed.empty());
    EXPECT_TRUE(f->isVisible());
    ui_.TaskAnswers.push_back(mrYes);
    Enter(f->SearchBox());
    EXPECT_EQ(listed, std::vector<std::string>{"abc"});
    EXPECT_FALSE(f->isVisible());
    // The list keeps its own set of options, which must equal those just built from the
    // checkboxes, the case option included.
    EXPECT_EQ(S().ListenSuchOptionen, S().SuchOptionen);
    EXPECT_TRUE(S().ListenSuchOptionen.Contains(sroMatchCase));
    EXPECT_FALSE(Current()->SelAvail());
}

TEST_F(FindWindowTest, FindNextGoesForwardsAndTheWindowRebuildsItsOptions) {
    Documents({"x1 x2 x3 x4\r\n"});
    // The matches start at columns 1, 4, 7 and 10, and column 12 is the end of the line, so a
    // backward search meets column 10 first and then 7.
    Current()->SetLogicalCaretXY({12, 1});
    TfrmSuchen* f = OpenFind(QStringLiteral("x"), "rbRueckwaertssuche");
    Enter(f->SearchBox());
    EXPECT_EQ(Spot().Col, 10);
    Enter(f->SearchBox());
    EXPECT_EQ(Spot().Col, 7);
    EXPECT_TRUE(S().SuchOptionen.Contains(sroBackwards));
    // Find next shares SuchOptionen with the window but drops the backward option, so from column
    // 7 it returns to 10.
    Trigger("actBearbeitenWeitersuchen");
    EXPECT_EQ(Spot().Col, 10);
    EXPECT_FALSE(S().SuchOptionen.Contains(sroBackwards));
    // The radio button still says backwards. Going to 7 again shows that the window builds its
    // options from its controls on each search and does not reuse what find next left behind.
    Enter(f->SearchBox());
    EXPECT_EQ(Spot().Col, 7);
    // Past the last match, find next reports in the main window's dialog.
    Trigger("actBearbeitenWeitersuchen");
    EXPECT_EQ(Spot().Col, 10);
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    Trigger("actBearbeitenWeitersuchen");
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    const TTaskDialogRequest& r = ui_.TaskDialogs[0];
    EXPECT_EQ(r.Caption, QStringLiteral("Suchen"));
    EXPECT_EQ(r.Title, QStringLiteral("Info"));
    EXPECT_EQ(r.Icon, TTaskDialogIcon::tdiInformation);
    EXPECT_EQ(r.Text, QStringLiteral("Die Zeichenkette:\r\n\r\nx\r\n\r\nwurde nicht gefunden."));
    // A failed find next leaves the last match selected.
    EXPECT_EQ(Spot().Col, 10);
}

TEST_F(FindWindowTest, FindNextCentresAndNeverAddsToTheRecentSearches) {
    Documents({ManyLines(300, 20, "w") + ManyLines(300, 280, "w")});
    // Text and options go directly into the settings, as find next works from these and needs no
    // open find window.
    S().Suchtext = "w";
    S().SuchOptionen = TVorSearchReplaceOptions{};
    S().SuchOptionen.Include(sroWholeWord);
    Trigger("actBearbeitenWeitersuchen");
    Trigger("actBearbeitenWeitersuchen");
    EXPECT_EQ(Spot(), (TSpot{0, 580, 8}));
    EXPECT_TRUE(Centred(Current()));
    EXPECT_TRUE(W().RecentSearches()->Caption(0).isEmpty());
}

// Repeated searches with "In allen Dateien suchen": where each click lands.
struct TAllDocumentsCase {
    const char* Name;
    std::vector<std::string> Docs;
    int32_t CurrentDoc;
    // Applies to the document `CurrentDoc`; the other documents keep the caret they were opened
    // with.
    TPoint Caret;
    const char* Choice;  // the radio button chosen before the first click
    // The number of Enter presses, which has to equal the number of entries in `Expected`, since
    // each press adds one spot to the compared list.
    int Clicks;
    // Each click's selection start; doc -1: not found (box coloured).
    std::vector<TSpot> Expected;
};

TEST_F(FindWindowTest, AllDocumentsWalkFromTheFirstDocumentAndStopAfterTheLast) {
    const TAllDocumentsCase cases[] = {
        {"only match in the third", {"a\r\n", "b\r\n", "c ziel\r\n"}, 1, {1, 1}, "rbInAllenDateien", 2,
         {{2, 1, 3}, {-1, 0, 0}}},
        {"first search starts at document 0 whatever is current",
         {"ziel ziel\r\n", "nichts\r\n", "x\r\nziel\r\n"}, 2, {1, 2}, "rbInAllenDateien", 5,
         {{0, 1, 1}, {0, 1, 6}, {2, 2, 1}, {-1, 0, 0}, {-1, 0, 0}}},
        {"no match anywhere", {"a\r\n", "b\r\n"}, 0, {1, 1}, "rbInAllenDateien", 1, {{-1, 0, 0}}},
        {"a following document is searched from its start, not from its caret",
         {"ziel\r\n", "a\r\n", "ziel\r\nb\r\n"}, 2, {1, 2}, "rbInAllenDateien", 2, {{0, 1, 1}, {2, 1, 1}}},
        {"whole words only", {"zielx\r\n", "ziel\r\n"}, 0, {1, 1}, "rbInAllenDateien", 2, {{1, 1, 1}, {-1, 0, 0}}},
    };
    for (const TAllDocumentsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Documents(c.Docs);
        // The document has to be shown before the caret is set, because Current() stands for the
        // one being shown.
        W().TextfensterAnzeigen(c.CurrentDoc);
        Current()->SetLogicalCaretXY(c.Caret);
        TfrmSuchen* f = OpenFind(QStringLiteral("ziel"), c.Choice);
        // The option depends on the case's exact name, so the name in the table and this string
        // must be changed together. Without it "zielx" in document 0 would be the first hit.
        Control<QCheckBox>(f, "cbGanzesWort")->setChecked(std::string(c.Name) == "whole words only");
        std::vector<TSpot> got;
        for (int i = 0; i < c.Clicks; ++i) {
            Enter(f->SearchBox());
            if (f->SearchBox()->IsNotFound()) {
                // A miss gets a marker of its own because Spot() would report whatever place the
                // editor is at, which could pass for a match.
                got.push_back({-1, 0, 0});
                // The last document stays current; its caret line centred.
                EXPECT_EQ(S().AktTextfenster, W().DocumentCount() - 1);
                EXPECT_TRUE(W().Editor(W().DocumentCount() - 1)->isVisible());
            } else {
                got.push_back(Spot());
                EXPECT_EQ(Current()->GetSelText(), "ziel");
            }
        }
        EXPECT_EQ(got, c.Expected);
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        f->close();
        window_.reset();
    }
}

TEST_F(FindWindowTest, AllDocumentsLaterSearchesStartAtTheCurrentCaret) {
    Documents({"ziel\r\n", "ziel eins\r\nziel zwei\r\n", "ziel\r\n"});
    TfrmSuchen* f = OpenFind(QStringLiteral("ziel"), "rbInAllenDateien");
    Enter(f->SearchBox());
    EXPECT_EQ(Spot(), (TSpot{0, 1, 1}));
    // The person moves to the second document's second line.
    W().TextfensterAnzeigen(1);
    Current()->SetLogicalCaretXY({3, 2});
    Enter(f->SearchBox());
    EXPECT_EQ(Spot(), (TSpot{2, 1, 1}));
    // Clicking the choice again starts over at the first document.
    Control<QRadioButton>(f, "rbInAllenDateien")->click();
    Enter(f->SearchBox());
    EXPECT_EQ(Spot(), (TSpot{0, 1, 1}));
}

TEST_F(FindWindowTest, TheAllDocumentsChoiceNeedsTwoDocuments) {
    Documents({"a\r\n"});
    Trigger("actBearbeitenSuchen");
    EXPECT_FALSE(Control<QRadioButton>(Find(), "rbInAllenDateien")->isEnabled());
    // The window stays open while the number of documents changes, so the button has to follow the
    // change without the window being reopened.
    Trigger("actDateiNeu");
    QRadioButton* allDocuments = Control<QRadioButton>(Find(), "rbInAllenDateien");
    EXPECT_TRUE(allDocuments->isEnabled());
    // Chosen, then out of reach with the second document closed: Tab, which stops only at the chosen direction,
    // still reaches the choices, each of them again.
    allDocuments->click();
    Trigger("actDateiSchliessen");
    // Both conditions are needed for the Tab step below: a button that is checked but disabled
    // cannot take the focus itself, though it is the chosen one of its group.
    ASSERT_FALSE(allDocuments->isEnabled());
    ASSERT_TRUE(allDocuments->isChecked());
    QCheckBox* matchCase = Control<QCheckBox>(Find(), "cbGrossKlein");
    ASSERT_TRUE(test::TakeKeyboardFocus(*Find(), *matchCase));
    QTest::keyClick(matchCase, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "rbAlleAuflisten");
}

TEST_F(FindWindowTest, AutomaticCloseAfterASearch) {
    Documents({"abc\r\n"});
    TfrmSuchen* f = OpenFind(QStringLiteral("b"), "rbVorwaertssuche");
    // Closing comes after the search and not instead of it: the window is gone, yet the match is
    // selected in the document.
    Control<QCheckBox>(f, "cbSucheSchliessen")->setChecked(true);
    Enter(f->SearchBox());
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(Current()->GetSelText(), "b");
}

TEST_F(FindWindowTest, KeypadDecimalKeyTypesAPointWithTheSwap) {
    Documents({"a\r\n"});
    TfrmSuchen* f = OpenFind(QString(), "rbVorwaertssuche");
    TSearchMemo* box = f->SearchBox();
    TypeInto(box, QString());
    // Both presses carry the same key code; the keypad modifier alone tells them apart. Without
    // the swap they both type a comma.
    QTest::keyClick(box, Qt::Key_Comma, Qt::KeypadModifier);
    QTest::keyClick(box, Qt::Key_Comma);
    EXPECT_EQ(box->toPlainText(), QStringLiteral(",,"));
    // Changed while the window is open, so the box has to look at the current preset's setting
    // when a key arrives. Of the same two presses only the keypad one now gives a point.
    S().CurrentPreset().KommaTausch = true;
    TypeInto(box, QString());
    QTest::keyClick(box, Qt::Key_Comma, Qt::KeypadModifier);
    QTest::keyClick(box, Qt::Key_Comma);
    EXPECT_EQ(box->toPlainText(), QStringLiteral(".,"));
}

TEST_F(FindWindowTest, ThePlaceAndChoicesComeFromThePresetAndGoBackOnHiding) {
    Documents({"a\r\n", "b\r\n"});
    // A reference into the preset, not a copy, so the later checks read what the window wrote back
    // on hiding.
    TFindSettings& stored = S().CurrentPreset().Suchen;
    stored.Richtung = TSearchDirection::sdBackward;
    stored.GrossKlein = true;
    stored.PosX = 40;
    stored.PosY = 50;
    Trigger("actBearbeitenSuchen");
    TfrmSuchen* f = Find();
    EXPECT_TRUE(Control<QRadioButton>(f, "rbRueckwaertssuche")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(f, "cbGrossKlein")->isChecked());
    EXPECT_EQ(f->pos(), QPoint(40, 50));
    f->move(70, 80);
    Control<QRadioButton>(f, "rbAbTextanfang")->click();
    Control<QCheckBox>(f, "cbSucheSchliessen")->setChecked(true);
    // Esc is one of the two ways of hiding tried here; the Cancel button further down has to store
    // the choices as well.
    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(stored.Richtung, TSearchDirection::sdFromTextStart);
    EXPECT_TRUE(stored.Schliessen);
    EXPECT_EQ(stored.PosX, 70);
    EXPECT_EQ(stored.PosY, 80);
    // With all documents chosen the stored direction stays.
    Trigger("actBearbeitenSuchen");
    Control<QRadioButton>(f, "rbInAllenDateien")->click();
    Control<QPushButton>(f, "btnAbbrechen")->click();
    EXPECT_EQ(stored.Richtung, TSearchDirection::sdFromTextStart);
}

TEST_F(FindWindowTest, EachDirectionChosenComesBackAsChosen) {
    Documents({"a\r\n"});
    // Every round starts from the direction stored by the one before. Forward and backward come
    // again after "list all", so they must also replace another stored choice and cannot pass
    // merely by being what a new window shows.
    const struct {
        const char* Choice;
        TSearchDirection Stored;
    } cases[] = {
        {"rbVorwaertssuche", TSearchDirection::sdForward},       {"rbRueckwaertssuche", TSearchDirection::sdBackward},
        {"rbAbTextanfang", TSearchDirection::sdFromTextStart},      {"rbAlleAuflisten", TSearchDirection::sdListAll},
        {"rbVorwaertssuche", TSearchDirection::sdForward},       {"rbRueckwaertssuche", TSearchDirection::sdBackward},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Choice);
        OpenFind(QString(), c.Choice);
        // Cancel stores the direction without any search having run; the command after it has to
        // restore the button from the preset.
        Control<QPushButton>(Find(), "btnAbbrechen")->click();
        EXPECT_EQ(S().CurrentPreset().Suchen.Richtung, c.Stored);
        Trigger("actBearbeitenSuchen");
        EXPECT_TRUE(Control<QRadioButton>(Find(), c.Choice)->isChecked());
        Find()->close();
    }
}

TEST_F(FindWindowTest, ChoicesStayWithThePresetTheyWereMadeUnder) {
    Documents({"a\r\n", "b\r\n"});
    // Presets count from 0 here and in the action names, so actAnsichtPreset1 switches to
    // `second`.
    TFindSettings& first = S().Presets[0].Suchen;
    TFindSettings& second = S().Presets[1].Suchen;
    second.PosX = 20;
    second.PosY = 30;
    // The second preset is given choices that differ from those made under the first, so that a
    // value carried over by mistake shows up.
    second.GrossKlein = true;
    second.Richtung = TSearchDirection::sdBackward;
    TfrmSuchen* f = OpenFind(QString(), "rbVorwaertssuche");
    Control<QCheckBox>(f, "cbGanzesWort")->setChecked(true);
    f->move(70, 80);
    // "Preset 2" with the window open: what was chosen goes into preset 1,
    // and the window shows preset 2's choices.
    Trigger("actAnsichtPreset1");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(first.Richtung, TSearchDirection::sdForward);
    EXPECT_TRUE(first.GanzesWort);
    EXPECT_EQ(first.PosX, 70);
    EXPECT_EQ(first.PosY, 80);
    EXPECT_EQ(f->pos(), QPoint(20, 30));
    EXPECT_TRUE(Control<QRadioButton>(f, "rbRueckwaertssuche")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(f, "cbGrossKlein")->isChecked());
    // Checked under the first preset and unset in the second, so a switch that only added choices
    // would leave it checked.
    EXPECT_FALSE(Control<QCheckBox>(f, "cbGanzesWort")->isChecked());
    // Closed under preset 2, the window leaves preset 1 as it was and
    // preset 2 with what it showed.
    Control<QCheckBox>(f, "cbSucheSchliessen")->setChecked(true);
    // Closing writes to the preset current at that moment: `Schliessen` reaches the second and
    // must not reach the first.
    Control<QPushButton>(f, "btnAbbrechen")->click();
    EXPECT_EQ(first.Richtung, TSearchDirection::sdForward);
    EXPECT_FALSE(first.Schliessen);
    EXPECT_TRUE(second.Schliessen);
    EXPECT_FALSE(second.GanzesWort);
    EXPECT_EQ(second.Richtung, TSearchDirection::sdBackward);
    EXPECT_EQ(second.PosX, 20);
    // A preset switch keeps "In allen Dateien suchen", which no preset
    // stores.
    Trigger("actBearbeitenSuchen");
    Control<QRadioButton>(f, "rbInAllenDateien")->click();
    Trigger("actAnsichtPreset0");
    EXPECT_TRUE(Control<QRadioButton>(f, "rbInAllenDateien")->isChecked());
    // Leaving the second preset stores the window's choices, but "all documents" has no stored
    // direction, so the backward one from before remains.
    EXPECT_EQ(second.Richtung, TSearchDirection::sdBackward);
}

TEST_F(FindWindowTest, ToolButtonsPasteAndClearTheBox) {
    Documents({"a\r\n"});
    TfrmSuchen* f = OpenFind(QStringLiteral("alt"), "rbVorwaertssuche");
    QApplication::clipboard()->setText(QStringLiteral("neu"));
    ClickTool(f, "tbSuchenEinfuegen");
    EXPECT_EQ(f->SearchBox()->toPlainText(), QStringLiteral("neu"));
    ClickTool(f, "tbSuchenLoescheSuchtext");
    EXPECT_TRUE(f->SearchBox()->toPlainText().isEmpty());
    // The pointers are compared: the button opens the main window's own popup, so entries added
    // there appear here too.
    EXPECT_EQ(Control<QToolButton>(f, "tbSuchenZuletztGesucht")->menu(), W().Menu(QStringLiteral("popZuletztGesucht")));
}

// Tab and Shift+Tab from the search text reach the next field, never a tool
// button beside a field: a space typed on a focused clear button would wipe
// the text it clears.
TEST_F(FindWindowTest, TabFromTheSearchTextPassesTheToolButtonsBy) {
    // One Tab or Shift+Tab step, from the search box of the window that the command opens.
    struct Case {
        const char* Command;
        const char* Window;
        Qt::Key Key;
        const char* Next;  // nullptr: any control but a tool button
    };
    const Case cases[] = {
        {"actBearbeitenSuchen", "frmSuchen", Qt::Key_Tab, "cbGanzesWort"},
        {"actBearbeitenSuchen", "frmSuchen", Qt::Key_Backtab, nullptr},
        {"actBearbeitenErsetzen", "frmErsetzen", Qt::Key_Tab, "memoErsetzenText"},
        {"actBearbeitenErsetzen", "frmErsetzen", Qt::Key_Backtab, nullptr},
    };
    Documents({"a\r\n"});
    for (const Case& c : cases) {
        // The leading :: is needed: inside vor::app::testing a plain `testing` would name that
        // namespace and not the one of GoogleTest.
        SCOPED_TRACE(::testing::Message() << c.Window << (c.Key == Qt::Key_Tab ? ", Tab" : ", Shift+Tab"));
        Trigger(c.Command);
        auto* window = dynamic_cast<TSearchToolWindow*>(W().ToolWindow(QString::fromLatin1(c.Window)));
        ASSERT_NE(window, nullptr);
        // Filled for the find window's cases as well, so that the check at the end of each round
        // has a text that could be lost.
        TypeInto(Replace()->ReplaceBox(), QStringLiteral("neu"));
        TypeInto(window->SearchBox(), QStringLiteral("alt"));
        QTest::keyClick(window->SearchBox(), c.Key);
        // Asks the window for its own focus child, which it knows even while it is not the active
        // window; the application's focus widget would depend on activation.
        QWidget* next = window->focusWidget();
        ASSERT_NE(next, nullptr);
        // If the focus had not moved, the space below would go into the search text and the
        // failure would point at the wrong cause.
        ASSERT_NE(next, window->SearchBox());
        EXPECT_EQ(qobject_cast<QToolButton*>(next), nullptr) << next->objectName().toStdString();
        if (c.Next != nullptr) {
            EXPECT_EQ(next->objectName(), QString::fromLatin1(c.Next));
        }
        // Presses whatever has the focus: a clear button would empty its field, a checkbox merely
        // toggles, and a text box takes the space as input.
        QTest::keyClick(next, Qt::Key_Space);
        EXPECT_EQ(window->SearchBox()->toPlainText(), QStringLiteral("alt"));
        // Tested with `contains` because the replace box can itself be the next control, in which
        // case the space has become part of its text or replaced none of it.
        EXPECT_TRUE(Replace()->ReplaceBox()->toPlainText().contains(QStringLiteral("neu")));
        window->close();
    }
}

TEST_F(FindWindowTest, ARecentSearchEntryFillsTheBoxesAndSetsTheSearchText) {
    Documents({"a\r\n"});
    W().ZuletztGesuchtHinzufuegen(QStringLiteral("gesucht"));
    TfrmSuchen* f = OpenFind(QStringLiteral("x"), "rbVorwaertssuche");
    W().RecentSearches()->Item(0, 0)->trigger();
    EXPECT_EQ(S().Suchtext, "gesucht");
    EXPECT_EQ(f->SearchBox()->toPlainText(), QStringLiteral("gesucht"));
    // The replace window was not opened in this test, yet its box must take the entry too.
    EXPECT_EQ(Replace()->SearchBox()->toPlainText(), QStringLiteral("gesucht"));
    EXPECT_TRUE(f->VonAnfang());
}

TEST_F(FindWindowTest, MatchesAfterTabsWideAndMultiByteCharactersAreSelectedExactly) {
    // Counted in bytes: tab 1, two-byte character 2 to 3, three-byte character 4 to 6, space 7, so
    // the first "ziel" starts at 8. After a space at 12 and three more bytes the second starts at
    // 16 and ends before 20. Screen columns would give other numbers.
    const std::string line = "\t\xC3\xA4\xE6\xBC\xA2 ziel \xE6\xBC\xA2ziel";
    Documents({line + "\r\n"});
    TfrmSuchen* f = OpenFind(QStringLiteral("ziel"), "rbVorwaertssuche");
    Enter(f->SearchBox());
    EXPECT_EQ(Spot(), (TSpot{0, 1, 8}));
    EXPECT_EQ(Current()->GetSelText(), "ziel");
    Enter(f->SearchBox());
    EXPECT_EQ(Spot(), (TSpot{0, 1, 16}));
    EXPECT_EQ(Current()->GetBlockEnd(), (TPoint{20, 1}));
}

// The engine's failures reach the person as its message; nothing changes.
// "(a*)*b" is answered at once (the engine knows the line holds no "b");
// "(a*)*[bc]" runs into the engine's match limit; "(" does not compile.
TEST_F(FindWindowTest, EngineFailuresAreReportedAndChangeNothing) {
    Documents({"zweite\r\n" + std::string(200000, 'a') + "\r\n"});
    // Selects "zw". The selection is not set again inside the loop, so each case also relies on
    // the one before having left it alone.
    Current()->SetBlockBegin({1, 1});
    Current()->SetBlockEnd({3, 1});
    const std::string before = Text(0);
    struct TCase {
        const char* Pattern;
        TTaskDialogIcon Icon;
        const char* MessagePart;
    };
    // A plain miss is information, while the two failures are errors. Only a part of each message
    // is compared, as the rest is not what this test is about.
    const TCase cases[] = {
        {"(a*)*b", TTaskDialogIcon::tdiInformation, "wurde nicht gefunden."},
        {"(a*)*[bc]", TTaskDialogIcon::tdiError, "zu aufwendig"},
        {"(", TTaskDialogIcon::tdiError, "offset"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pattern);
        // Empties the record so that the count of one below means this case's dialog alone.
        ui_.TaskDialogs.clear();
        S().Suchtext = c.Pattern;
        S().SuchOptionen = TVorSearchReplaceOptions{};
        S().SuchOptionen.Include(sroRegExpr);
        QElapsedTimer timer;
        timer.start();
        Trigger("actBearbeitenWeitersuchen");
        // A generous bound in milliseconds: it does not measure speed but catches a search that
        // keeps backtracking over the 200000 letters instead of giving up.
        EXPECT_LT(timer.elapsed(), 5000);
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        EXPECT_EQ(ui_.TaskDialogs[0].Icon, c.Icon);
        EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QString::fromUtf8(c.MessagePart)))
            << ui_.TaskDialogs[0].Text.toStdString();
        EXPECT_EQ(Text(0), before);
        EXPECT_EQ(Current()->GetSelText(), "zw");
        EXPECT_FALSE(Current()->GetModified());
    }
}

}  // namespace
}  // namespace vor::app::testing
