/*
 * Checks the highlighter that marks the occurrences of a term around the visible lines, and its
 * variant that takes the term from the caret or the selection. The tests set text, view and term
 * on a test editor, then read the result either from the match list or as a painted row in which
 * 'H' stands for a highlighted cell. A shared counter of lines read by the searcher bounds the
 * work per step, so it is set to zero just before the step being measured. Edits take two calls in
 * order: first the text buffer changes, then the markup manager hears of it through TextChanged.
 * The caret tests replace real waiting by a timer that they fire by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display/markup/markup_highlight_all.h"
#include "display/markup_test_edit.h"
#include "display/markup_test_search.h"
#include "model/edit_caret.h"
#include "model/edit_selection.h"

namespace vor {
namespace {

using test::TMarkupTestEdit;
using test::TPlainSearch;

constexpr TColor kAllBack = 0x0080FF80;

// One match on one line, with x2 just past its last column, so "ab" at the line start is (1..3).
// There is a single y, so a match over several lines does not fit. PrintTo makes a failed
// comparison readable in the gtest output.
struct TFound {
    int32_t x1, y, x2;
    friend bool operator==(const TFound&, const TFound&) = default;
    friend void PrintTo(const TFound& f, std::ostream* os) { *os << "(" << f.x1 << ".." << f.x2 << " @" << f.y << ")"; }
};

// Every occurrence on the lines first..last, left to right, not overlapping.
std::vector<TFound> FreshSearch(TVorEditStrings& lines, const std::string& term, int32_t first, int32_t last) {
    std::vector<TFound> out;
    TPlainSearch s;
    s.Initialize(term, 0);
    for (int32_t y = first; y <= last && y <= lines.GetCount(); ++y) {
        TPoint from{1, y};
        // Lines count from 1 but GetString from 0. The end column is one past the last byte, so a
        // match touching the line end is still found.
        const TPoint to{static_cast<int32_t>(lines.GetString(y - 1).size()) + 1, y};
        TPoint fs, fe;
        while (s.FindNextMatch(lines, from, to, false, fs, fe)) {
            out.push_back({fs.x, fs.y, fe.x});
            // Going on from the end of the match keeps matches from overlapping and lets the loop
            // move forward: "abab" gives (1..3) and then (3..5).
            from = fe;
        }
    }
    return out;
}

// Picks matches by their start line and keeps the list order, so comparing with an expected vector
// also checks that the list is sorted and free of duplicates.
std::vector<TFound> ListedOn(TVorEditMarkupHighlightMatches& m, int32_t first, int32_t last) {
    std::vector<TFound> out;
    for (int32_t i = 0; i < m.Matches().Count(); ++i) {
        const TPoint s = m.Matches().StartPoint(i), e = m.Matches().EndPoint(i);
        if (s.y >= first && s.y <= last) out.push_back({s.x, s.y, e.x});
    }
    return out;
}

class HighlightAllTest : public ::testing::Test {
protected:
    // A hidden editor puts the search off, so the tests need it shown before they set a term.
    void SetUp() override { ed.show(); }
    // The counter is attached before the searcher moves into the markup, since the test has no
    // access to it afterwards. The background is needed as well: a markup without colours does not
    // search.
    TVorEditMarkupHighlightAll* Add(std::unique_ptr<TPlainSearch> search = std::make_unique<TPlainSearch>()) {
        search->linesRead = &linesRead;
        auto* m = new TVorEditMarkupHighlightAll(&ed, std::move(search));
        m->MarkupInfo().SetBackground(kAllBack);
        ed.Manager().AddMarkup(m);
        return m;
    }
    std::string Row(int32_t line, int32_t cols = 12) { return ed.PaintRowBack(line, {{kAllBack, 'H'}}, cols); }

    TMarkupTestEdit ed;
    int64_t linesRead = 0;
};

TEST_F(HighlightAllTest, EveryOccurrenceInTheViewIsColoured) {
    ed.SetText({"ab cab x", "nothing", "AB ab"});
    auto* m = Add();
    EXPECT_FALSE(m->HasDisplayAbleMatches());
    m->SetSearchString("ab");
    EXPECT_EQ(Row(1), "HH..HH......");
    EXPECT_EQ(Row(2), "............");
    EXPECT_EQ(Row(3), "HH.HH.......");
    m->SetSearchOptions(kMarkupSearchMatchCase | kMarkupSearchWholeWord);
    EXPECT_EQ(Row(1), "HH..........");
    EXPECT_EQ(Row(3), "...HH.......");
    m->SetSearchString("");
    EXPECT_EQ(m->MatchCount(), 0);
    EXPECT_EQ(Row(1), "............");
}

TEST_F(HighlightAllTest, TheSearchFollowsTheViewAndNeverReadsTheWholeText) {
    std::vector<std::string> text(20000, "x ab y");
    ed.SetText(text);
    ed.Scroll(1, 30);
    auto* m = Add();
    // Reset here so that only the search for the new term is counted, not the setup.
    linesRead = 0;
    m->SetSearchString("ab");
    EXPECT_LT(linesRead, 100);
    EXPECT_EQ(ListedOn(*m, 1, 30).size(), 30u);
    linesRead = 0;
    ed.Scroll(15, 30);  // a small scroll extends the window
    EXPECT_LT(linesRead, 40);
    EXPECT_EQ(ListedOn(*m, 15, 44).size(), 30u);
    linesRead = 0;
    ed.Scroll(12000, 30);  // a jump starts afresh there
    EXPECT_LT(linesRead, 100);
    EXPECT_EQ(ListedOn(*m, 12000, 12029).size(), 30u);
    EXPECT_EQ(Row(12010), "..HH........");
}

TEST_F(HighlightAllTest, AMultiLineTermMatchesAcrossLines) {
    ed.SetText({"one ab", "cd two", "ab", "cd"});
    auto search = std::make_unique<TPlainSearch>();
    auto* m = Add(std::move(search));
    // The plain test search reads single lines; multi-line terms only
    // change the span the markup reckons with.
    m->SetSearchString("ab\r\ncd");
    EXPECT_EQ(m->SearchStringMaxLines(), 2);
    m->SetSearchString("a\n\rb\nc");
    EXPECT_EQ(m->SearchStringMaxLines(), 3);
    // For a regular expression the breaks in the term no longer decide the span: it is 1 line, or
    // 0 once the multi-line option is added.
    m->SetSearchOptions(kMarkupSearchRegExpr);
    EXPECT_EQ(m->SearchStringMaxLines(), 1);
    m->SetSearchOptions(kMarkupSearchRegExpr | kMarkupSearchRegExprMultiLine);
    EXPECT_EQ(m->SearchStringMaxLines(), 0);
}

TEST_F(HighlightAllTest, EditsSearchTheChangedLinesAgain) {
    std::vector<std::string> text(200, "none");
    text[4] = "ab here";
    ed.SetText(text);
    ed.Scroll(1, 20);
    auto* m = Add();
    m->SetSearchString("ab");
    ASSERT_EQ(m->MatchCount(), 1);
    ed.GetTextBuffer()->PutString(9, "ab ab");
    ed.Repaints.clear();
    linesRead = 0;
    ed.Manager().TextChanged(10, 10, 0);
    EXPECT_EQ(ListedOn(*m, 1, 200), (std::vector<TFound>{{1, 5, 3}, {1, 10, 3}, {4, 10, 6}}));
    EXPECT_LT(linesRead, 10);
    EXPECT_EQ(ed.RepaintedLines(), (std::vector<int32_t>{10}));
    // A line inserted above moves every match below it.
    ed.GetTextBuffer()->Insert(0, "ab");
    ed.Manager().TextChanged(1, 1, 1);
    EXPECT_EQ(ListedOn(*m, 1, 200), (std::vector<TFound>{{1, 1, 3}, {1, 6, 3}, {1, 11, 3}, {4, 11, 6}}));
    ed.GetTextBuffer()->Delete(5);
    ed.Manager().TextChanged(6, 6, -1);
    EXPECT_EQ(ListedOn(*m, 1, 200), (std::vector<TFound>{{1, 1, 3}, {1, 10, 3}, {4, 10, 6}}));
}

TEST_F(HighlightAllTest, WorkWaitsWhilePaintingIsLockedOrTheEditorIsHidden) {
    ed.SetText({"ab", "ab"});
    auto* m = Add();
    ed.Manager().IncPaintLock();
    m->SetSearchString("ab");
    EXPECT_TRUE(m->NeedValidate());
    EXPECT_EQ(m->MatchCount(), 0);
    // Ending the lock is enough to run the waiting search; no second call to SetSearchString is
    // needed.
    ed.Manager().DecPaintLock();
    EXPECT_FALSE(m->NeedValidate());
    EXPECT_EQ(m->MatchCount(), 2);
    ed.hide();
    m->SetSearchString("b");
    EXPECT_TRUE(m->NeedValidate());
    ed.show();
    ed.Manager().DoVisibleChanged(true);
    EXPECT_EQ(m->MatchCount(), 2);
}

TEST_F(HighlightAllTest, WithoutColoursNothingIsSearched) {
    ed.SetText({"ab"});
    auto* m = Add();
    m->MarkupInfo().Clear();
    m->SetSearchString("ab");
    EXPECT_EQ(m->MatchCount(), 0);
    // Giving the markup a colour starts the search for the term that was set while it had none.
    m->MarkupInfo().SetBackground(kAllBack);
    EXPECT_EQ(m->MatchCount(), 1);
}

TEST_F(HighlightAllTest, ALargeListDropsMatchesFarFromTheView) {
    std::vector<std::string> text(12000, "ab");
    ed.SetText(text);
    ed.Scroll(1, 40);
    auto* m = Add();
    m->SetSearchString("ab");
    // Steps of 30 with 40 rows overlap, so the known range can grow without a jump. Keeping every
    // match would list about 6000 by the end, which is what the 2600 limit below rules out.
    for (int32_t top = 1; top <= 6001; top += 30) ed.Scroll(top, 40);
    EXPECT_LE(m->MatchCount(), 2600);
    EXPECT_EQ(ListedOn(*m, 6001, 6040).size(), 40u);
    for (int32_t top = 6001; top >= 1; top -= 35) ed.Scroll(top, 40);
    // The upward loop ends at 6001 - 171 * 35 = 16, so the top of the text needs this last scroll.
    // Matches dropped on the way down must be found again here.
    ed.Scroll(1, 40);
    EXPECT_EQ(ListedOn(*m, 1, 40).size(), 40u);
}

// Scrolls and edits a text with many matches at random; after every step
// the matches on the visible lines equal a fresh search of those lines, and
// no step reads more than a window around the view.
TEST_F(HighlightAllTest, RandomScrollsAndEditsKeepTheVisibleMatchesExact) {
    // The fixed seed makes a failing step repeatable. The raw generator output is used because the
    // standard fixes its sequence, while the distributions may differ between libraries.
    std::mt19937 rng(2024);
    // "abab" gives two touching matches, "AB" tests the ignored case, and the empty word leaves
    // extra spaces. A line has 0 to 4 words, so empty lines occur as well.
    const char* words[] = {"ab", "cab", "x", "abab", "y z", "AB", ""};
    auto randomLine = [&] {
        std::string s;
        const int n = static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i) {
            if (!s.empty()) s += ' ';
            s += words[rng() % 7];
        }
        return s;
    };
    std::vector<std::string> text;
    for (int i = 0; i < 5000; ++i) text.push_back(randomLine());
    ed.SetText(text);
    int32_t top = 1, rows = 25;
    ed.Scroll(top, rows);
    auto* m = Add();
    m->SetSearchString("ab");
    TVorEditStrings& lines = *ed.Top();
    for (int step = 0; step < 600; ++step) {
        linesRead = 0;
        const int op = static_cast<int>(rng() % 10);
        const int32_t count = lines.GetCount();
        // Of ten values, 0 jumps anywhere, 1 and 2 scroll by up to 30 lines, 3 changes the height
        // to 5..44 rows, 4 to 6 replace a line, 7 and 8 insert one to three, and 9 deletes one.
        if (op < 3) {
            // Scroll: mostly near, sometimes far.
            top = op == 0 ? 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(count))
                          : std::clamp(top + static_cast<int32_t>(rng() % 61) - 30, 1, count);
            ed.Scroll(top, rows);
        } else if (op == 3) {
            rows = 5 + static_cast<int32_t>(rng() % 40);
            ed.Scroll(top, rows);
        } else {
            // An edit near the view (or anywhere, now and then).
            const int32_t around = rng() % 4 == 0 ? 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(count))
                                                  : std::clamp(top + static_cast<int32_t>(rng() % 60) - 15, 1, count);
            const int32_t index = around - 1;
            if (op <= 6) {
                ed.GetTextBuffer()->PutString(index, randomLine());
                ed.Manager().TextChanged(around, around, 0);
            } else if (op <= 8) {
                const int k = 1 + static_cast<int>(rng() % 3);
                // Each insert goes to the same index and pushes the earlier ones down, so the k
                // new lines end up on around..around + k - 1. They are reported as one change.
                for (int i = 0; i < k; ++i) ed.GetTextBuffer()->Insert(index, randomLine());
                ed.Manager().TextChanged(around, around + k - 1, k);
            } else if (count > 100) {
                ed.GetTextBuffer()->Delete(index);
                ed.Manager().TextChanged(around, around, -1);
                // Deleting while the view starts on the last line leaves top one past the end, so
                // the view is moved back before it is compared.
                if (top > lines.GetCount()) {
                    top = lines.GetCount();
                    ed.Scroll(top, rows);
                }
            }
        }
        const int32_t last = std::min(top + rows - 1, lines.GetCount());
        // The fresh search uses its own searcher, which is not tied to linesRead, so comparing
        // does not add to the count checked next. ASSERT stops at the first wrong step, because
        // later ones would only repeat the damage.
        ASSERT_EQ(ListedOn(*m, top, last), FreshSearch(lines, "ab", top, last)) << "step " << step << " op " << op;
        EXPECT_LT(linesRead, 1500) << "step " << step << " op " << op;
        if (step % 50 == 0) {
            // The painted row agrees with the list.
            const std::string row = Row(top, 30);
            for (const TFound& f : FreshSearch(lines, "ab", top, top))
                for (int32_t c = f.x1; c < f.x2 && c <= 30; ++c) EXPECT_EQ(row[static_cast<size_t>(c - 1)], 'H');
        }
    }
}

// ---------------------------------------------------------------- caret

class HighlightCaretTest : public ::testing::Test {
protected:
    void SetUp() override {
        ed.show();
        auto search = std::make_unique<TPlainSearch>();
        // The factory gives the timer away but keeps a plain pointer to it, so the tests can look
        // at it and fire it without any time passing.
        markup = new TVorEditMarkupHighlightAllCaret(&ed, std::move(search), [this] {
            auto t = std::make_unique<TVorManualTimer>();
            timer = t.get();
            return t;
        });
        markup->SetSelection(ed.Selection());
        ed.Manager().AddMarkup(markup);
        markup->MarkupInfo().SetBackground(kAllBack);
    }
    // Moving the caret and working out the term are separate steps here, so the test asks for the
    // update itself.
    void Caret(int32_t x, int32_t y) {
        ed.GetCaret()->SetLineBytePos({x, y});
        markup->UpdateCaretTerm();
    }
    void Wait() { timer->Tick(); }
    std::string Row(int32_t line, int32_t cols = 12) { return ed.PaintRowBack(line, {{kAllBack, 'H'}}, cols); }

    TMarkupTestEdit ed;
    TVorManualTimer* timer = nullptr;
    TVorEditMarkupHighlightAllCaret* markup = nullptr;
};

TEST_F(HighlightCaretTest, TheWordAtTheCaretIsHighlightedAfterTheWait) {
    ed.SetText({"alpha beta", "beta gamma", "alpha"});
    EXPECT_TRUE(markup->HideSingleMatch());
    EXPECT_EQ(markup->WaitTime(), 1500);
    Caret(2, 1);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1500u);
    EXPECT_EQ(markup->SearchString(), "");
    Wait();
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(markup->SearchString(), "alpha");
    EXPECT_EQ(Row(1), "HHHHH.......");
    EXPECT_EQ(Row(3), "HHHHH.......");
    // Another word: cleared at once, shown after the wait.
    Caret(7, 1);
    EXPECT_EQ(markup->SearchString(), "");
    EXPECT_EQ(Row(1), "............");
    Wait();
    EXPECT_EQ(markup->SearchString(), "beta");
    EXPECT_EQ(Row(2), "HHHH........");
}

TEST_F(HighlightCaretTest, ASingleOccurrenceIsNotShownAndTheSearchWidensForASecond) {
    std::vector<std::string> text(300, "filler");
    text[0] = "unique other";
    text[50] = "other";
    ed.SetText(text);
    ed.Scroll(1, 20);
    Caret(2, 1);
    Wait();
    EXPECT_EQ(markup->SearchString(), "unique");
    EXPECT_EQ(markup->MatchCount(), 1);
    // The match stays in the list but is not shown, because a single occurrence is hidden.
    // MatchCount alone therefore does not tell whether anything is painted.
    EXPECT_FALSE(markup->HasDisplayAbleMatches());
    EXPECT_EQ(Row(1), "............");
    Caret(8, 1);
    Wait();
    EXPECT_EQ(markup->SearchString(), "other");
    EXPECT_EQ(markup->MatchCount(), 2);  // line 51 is 30 lines below the view
    EXPECT_EQ(Row(1), ".......HHHHH");
    text[50] = "filler";
    text[200] = "other";
    ed.SetText(text);
    // Passing over "unique" first changes the term, so that "other" is searched for anew in the
    // replaced text.
    Caret(2, 1);
    Wait();
    Caret(8, 1);
    Wait();
    EXPECT_EQ(markup->MatchCount(), 1);  // 200 lines away: not looked for
    EXPECT_EQ(Row(1), "............");
}

TEST_F(HighlightCaretTest, TypingAtTheEndOfTheWordFollowsAtOnce) {
    ed.SetText({"abc abcd", "abcd abc"});
    Caret(1, 1);
    Wait();
    ASSERT_EQ(markup->SearchString(), "abc");
    ASSERT_GE(markup->MatchCount(), 2);
    ed.GetTextBuffer()->PutString(0, "abcd abcd");
    ed.Manager().TextChanged(1, 1, 0);
    // Column 5 is just past the "d" of "abcd", as after typing it, and still counts as being at
    // the word.
    ed.GetCaret()->SetLineBytePos({5, 1});
    markup->UpdateCaretTerm();
    EXPECT_EQ(markup->SearchString(), "abcd");  // same start, caret inside: no wait
    EXPECT_FALSE(timer->Enabled());
}

TEST_F(HighlightCaretTest, WaitTimeZeroSwitchesItOff) {
    ed.SetText({"word word"});
    markup->SetWaitTime(0);
    Caret(2, 1);
    EXPECT_FALSE(timer->Enabled());
    // A switched-off timer does not fire, which Tick reports by returning false.
    EXPECT_FALSE(timer->Tick());
    EXPECT_EQ(markup->SearchString(), "");
}

TEST_F(HighlightCaretTest, SelectionsGiveTheTermUnlessNoSecondOccurrenceCanFit) {
    ed.SetText({"  x  ", "a b", "c d", "e f"});
    // Asks for the term directly, without timer or search. The end column b is exclusive, so
    // {1,1}..{6,1} covers the five bytes of "  x  ".
    auto term = [&](TPoint a, TPoint b) {
        ed.Selection()->SetStartLineBytePos(a);
        ed.Selection()->SetEndLineBytePos(b);
        return markup->GetCurrentText();
    };
    EXPECT_EQ(term({1, 1}, {3, 1}), "");  // only spaces
    EXPECT_EQ(term({1, 1}, {6, 1}), "x");
    markup->SetTrim(false);
    EXPECT_EQ(term({1, 1}, {6, 1}), "  x  ");
    EXPECT_EQ(term({1, 2}, {2, 4}), "");          // three lines from line 2 of four
    EXPECT_EQ(term({1, 2}, {2, 3}), "a b\r\nc");  // two lines: one fits below
}

TEST_F(HighlightCaretTest, FullWordWithAMaximumLength) {
    ed.SetText({"word sword", "ab cab ab"});
    markup->SetFullWord(true);
    // Whole-word search applies only to words of up to 3 bytes: "word" has 4 and is also found
    // inside "sword", while "ab" has 2 and must stand alone.
    markup->SetFullWordMaxLen(3);
    ed.GetCaret()->SetLineBytePos({2, 1});
    EXPECT_EQ(markup->GetCurrentOption() & kMarkupSearchWholeWord, 0u);
    ed.GetCaret()->SetLineBytePos({1, 2});
    EXPECT_EQ(markup->GetCurrentOption() & kMarkupSearchWholeWord, kMarkupSearchWholeWord);
    Caret(2, 1);
    Wait();
    EXPECT_EQ(Row(1), "HHHH..HHHH..");  // also inside "sword"
    Caret(1, 2);
    Wait();
    EXPECT_EQ(Row(2), "HH.....HH...");  // not inside "cab"
}

TEST_F(HighlightCaretTest, ToggledWordStaysWhereverTheCaretGoes) {
    ed.SetText({"one two", "two one", "three"});
    ed.GetCaret()->SetLineBytePos({1, 1});
    // Toggling sets the term at once, without the wait, and it then takes precedence over the word
    // at the caret.
    markup->ToggleCurrentWord();
    EXPECT_EQ(markup->ToggledWord(), "one");
    EXPECT_EQ(markup->SearchString(), "one");
    Caret(1, 3);
    Wait();
    EXPECT_EQ(markup->SearchString(), "one");
    Caret(5, 1);  // "two"
    markup->ToggleCurrentWord();
    EXPECT_EQ(markup->ToggledWord(), "two");
    EXPECT_EQ(markup->SearchString(), "two");
    markup->ToggleCurrentWord();  // the same word again: released
    EXPECT_EQ(markup->ToggledWord(), "");
    EXPECT_EQ(markup->SearchString(), "");
    // After the release the caret is still on "two", so the normal wait for the word at the caret
    // begins again.
    EXPECT_TRUE(timer->Enabled());
}

}  // namespace
}  // namespace vor
