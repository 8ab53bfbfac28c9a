// "Alle ersetzen" in the replace window hands each line's replacements down
// as one change: two documents with the same text, one replaced that way and
// one match by match, must look the same afterwards, after undo and after
// redo (text, caret, selection, modified mark, reported count).

#include "tests/app/search/search_test_support.h"

namespace vor::app::testing {
namespace {

class ReplaceAllBulkTest : public SearchTest {
protected:
    struct TView {
        std::string text;
        TPoint caret;
        TPoint blockBegin;
        TPoint blockEnd;
        bool modified;
        bool operator==(const TView&) const = default;
    };
    TView ViewOf(int32_t doc) {
        TVorEdit* edit = W().Editor(doc);
        return {Text(doc), edit->GetLogicalCaretXY(), edit->GetBlockBegin(), edit->GetBlockEnd(), edit->GetModified()};
    }
    // Replaces all in the shown document through the window, as a person does.
    void ReplaceAllIn(int32_t doc, bool bulk, const QString& search, const QString& replacement, bool wholeWord,
                      bool matchCase) {
        W().TextfensterAnzeigen(doc);
        Current()->SetReplaceAllInBulk(bulk);
        Current()->SetLogicalCaretXY({2, 1});
        Trigger("actBearbeitenErsetzen");
        TfrmErsetzen* r = Replace();
        TypeInto(r->SearchBox(), search);
        TypeInto(r->ReplaceBox(), replacement);
        Control<QRadioButton>(r, "rbAbTextanfang")->click();
        Control<QCheckBox>(r, "cbGanzesWort")->setChecked(wholeWord);
        Control<QCheckBox>(r, "cbGrossKlein")->setChecked(matchCase);
        Control<QPushButton>(r, "btnAlleErsetzen")->click();
    }
};

TEST_F(ReplaceAllBulkTest, ReplaceAllGivesWhatReplacingMatchByMatchGives) {
    struct TCase {
        const char* name;
        std::string text;
        QString search;
        QString replacement;
        bool wholeWord;
        bool matchCase;
    } cases[] = {
        {"several per line", "Stein und stein\r\nkein\r\nsteinstein stein\r\n", "stein", "Fels", false, false},
        {"matching case", "Stein und stein\r\nSTEIN stein\r\n", "stein", "Fels", false, true},
        {"whole words", "ab abab ab-ab\r\nxab ab\r\n", "ab", "cd", true, false},
        {"whole words, deleting", "ab ab\r\nab-ab ab\r\n", "ab", "", true, false},
        {"trailing blanks", "ab  \r\nx ab\r\nab ab\r\n", "ab", "c ", false, true},
        {"umlauts", "äö stein ü stein\r\n€stein\r\n", "stein", "ß", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (window_) TearDown();
        ui_.TaskDialogs.clear();
        Documents({c.text, c.text});
        ReplaceAllIn(0, true, c.search, c.replacement, c.wholeWord, c.matchCase);
        ReplaceAllIn(1, false, c.search, c.replacement, c.wholeWord, c.matchCase);
        ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
        EXPECT_EQ(ui_.TaskDialogs[0].Text, ui_.TaskDialogs[1].Text);
        EXPECT_TRUE(ViewOf(0) == ViewOf(1)) << Text(0) << " / " << Text(1);
        EXPECT_NE(Text(0), c.text);
        W().Editor(0)->Undo();
        W().Editor(1)->Undo();
        EXPECT_TRUE(ViewOf(0) == ViewOf(1)) << Text(0) << " / " << Text(1);
        EXPECT_EQ(Text(0), c.text);
        W().Editor(0)->Redo();
        W().Editor(1)->Redo();
        EXPECT_TRUE(ViewOf(0) == ViewOf(1)) << Text(0) << " / " << Text(1);
    }
}

}  // namespace
}  // namespace vor::app::testing
