/*
 * Checks that the word group markup finds and frames the opening and closing keyword of the block
 * at the caret. The fixture loads Pascal text, attaches and scans a highlighter and gives it to
 * the markup, which works out the pair from the highlighter's folding. Tests then move the caret
 * and read the two words, the framed cells or the repainted lines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/markup/markup_word_group.h"
#include "display/markup_test_edit.h"
#include "highlight/pascal_highlighter.h"
#include "model/edit_caret.h"

namespace vor {
namespace {

using test::TMarkupTestEdit;

class WordGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ed.show();
        markup = new TVorEditMarkupWordGroup(&ed);
        ed.Manager().AddMarkup(markup);
    }
    // The markup lets go of the highlighter first, because hl is declared after ed and is
    // therefore destroyed before the editor and the markup in it. hl is null in a test that never
    // calls Load.
    void TearDown() override {
        markup->SetHighlighter(nullptr);
        if (hl) hl->DetachFromLines(ed.GetTextBuffer());
    }
    // The text is set and scanned before the markup receives the highlighter, so the folding is
    // ready when the markup first uses it.
    void Load(const std::vector<std::string>& text) {
        ed.SetText(text);
        hl = std::make_unique<TVorPasHighlighter>();
        hl->AttachToLines(ed.GetTextBuffer());
        hl->SetCurrentLines(ed.GetTextBuffer());
        hl->ScanRanges();
        markup->SetHighlighter(hl.get());
    }
    void Caret(int32_t x, int32_t y) { ed.GetCaret()->SetLineBytePos({x, y}); }
    // Framed cells of a row as '#'.
    std::string Framed(int32_t line, int32_t cols = 12) {
        std::string out;
        for (const auto& c : ed.PaintRow(line, cols)) out += c.Frame == clRed ? '#' : '.';
        return out;
    }
    using W = TVorMarkupWordInfo;

    TMarkupTestEdit ed;
    std::unique_ptr<TVorPasHighlighter> hl;
    TVorEditMarkupWordGroup* markup = nullptr;
};

const std::vector<std::string> kBlocks = {
    "begin",          // 1
    "  if a then",    // 2
    "  begin",        // 3
    "    x;",         // 4
    "  end;",         // 5
    "end.",           // 6
};

TEST_F(WordGroupTest, OpeningAndClosingWordsOfTheBlockAtTheCaret) {
    Load(kBlocks);
    struct TCase {
        TPoint caret;
        W open, close;
    };
    const TCase cases[] = {
        {{1, 1}, {1, 1, 6}, {6, 1, 4}},  // on "begin"
        {{6, 1}, {1, 1, 6}, {6, 1, 4}},  // directly after "begin"
        {{4, 3}, {3, 3, 8}, {5, 3, 6}},  // inside the inner "begin"
        {{3, 5}, {3, 3, 8}, {5, 3, 6}},  // on the inner "end"
        {{2, 6}, {1, 1, 6}, {6, 1, 4}},  // on the outer "end"
        {{5, 4}, {}, {}},                // no keyword
    };
    for (const TCase& c : cases) {
        Caret(1, 4);
        markup->UpdateWords();
        Caret(c.caret.x, c.caret.y);
        EXPECT_EQ(markup->WordOpen(), c.open) << c.caret.x << "," << c.caret.y;
        EXPECT_EQ(markup->WordClose(), c.close) << c.caret.x << "," << c.caret.y;
    }
}

TEST_F(WordGroupTest, TheWordsAreFramedAndRepaintedOnlyWhenTheyChange) {
    Load(kBlocks);
    Caret(3, 3);
    EXPECT_EQ(Framed(3), "..#####.....");
    EXPECT_EQ(Framed(5), "..###.......");
    EXPECT_EQ(Framed(1), "............");
    ed.Repaints.clear();
    Caret(6, 3);  // inside the marked word: nothing is recomputed
    EXPECT_TRUE(ed.Repaints.empty());
    Caret(2, 1);
    EXPECT_EQ(ed.RepaintedLines(), (std::vector<int32_t>{1, 3, 5, 6}));
}

TEST_F(WordGroupTest, WithoutAFoldHighlighterOrColoursNothingIsMarked) {
    // The text is set without Load, so the markup has no highlighter yet. A line of -1 marks a
    // word as not found.
    ed.SetText(kBlocks);
    Caret(1, 1);
    markup->UpdateWords();
    EXPECT_EQ(markup->WordOpen().Y, -1);
    Load(kBlocks);
    markup->MarkupInfo().Clear();
    markup->UpdateWords();
    EXPECT_EQ(markup->WordOpen().Y, -1);
}

TEST_F(WordGroupTest, CompareWordsOrdersByLineThenColumns) {
    EXPECT_EQ(TVorEditMarkupWordGroup::CompareWords({1, 2, 3}, {1, 2, 3}), 0);
    EXPECT_EQ(TVorEditMarkupWordGroup::CompareWords({1, 2, 3}, {2, 1, 1}), -1);
    // The first column is compared before the second: 3 against 2 decides, although 3 is less than
    // 9 in the last place.
    EXPECT_EQ(TVorEditMarkupWordGroup::CompareWords({2, 3, 3}, {2, 2, 9}), 1);
    EXPECT_EQ(TVorEditMarkupWordGroup::CompareWords({2, 2, 3}, {2, 2, 4}), -1);
}

}  // namespace
}  // namespace vor
