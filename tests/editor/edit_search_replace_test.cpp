// Search and replace on the editor control: the start point, every option
// bit, the replace prompt with its answers, counting, the selection and the
// caret afterwards, and replace-all as one undo step.

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "edit_test_support.h"
#include "editor/edit_search.h"
#include "highlight/pascal_highlighter.h"
#include "line_limit_test_support.h"
#include "text/line_limit.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;
using O = TVorSearchReplaceOptions;

class EditSearchReplace : public ::testing::Test {
protected:
    TVorEdit edit_;

    struct TPrompt {
        std::string search;
        std::string replace;
        int32_t line;
        int32_t column;
        TPoint blockBegin;
        TPoint blockEnd;
    };
    std::vector<TPrompt> prompts_;

    // Answers the prompt from `answers`, one per question.
    void AnswerWith(std::vector<TVorReplaceAction> answers) {
        edit_.OnReplaceText = [this, answers](TVorObject*, const std::string& search, const std::string& replace,
                                              int32_t line, int32_t column, TVorReplaceAction& action) {
            prompts_.push_back({search, replace, line, column, edit_.GetBlockBegin(), edit_.GetBlockEnd()});
            action = prompts_.size() <= answers.size() ? answers[prompts_.size() - 1] : raCancel;
        };
    }
    // Bounds a run by the prompt: it answers "replace" for `cap_` matches
    // and then cancels, so a replace-all that would not end stops (and its
    // test fails on answered_ > cap_) instead of hanging.
    int32_t answered_ = 0;
    int32_t cap_ = 0;
    void BoundByPrompt() {
        edit_.OnReplaceText = [this](TVorObject*, const std::string&, const std::string&, int32_t, int32_t,
                                     TVorReplaceAction& action) { action = ++answered_ > cap_ ? raCancel : raReplace; };
    }
    void Select(TPoint from, TPoint to, TVorSelectionMode mode = smNormal) {
        edit_.SetBlockBegin(from);
        edit_.SetBlockEnd(to);
        edit_.GetTextViewsManager();
        edit_.SetSelectionMode(mode);
    }
};

TEST_F(EditSearchReplace, SearchOnlyTakesOneMatchAndSelectsIt) {
    SetLinesText(edit_, {"one two", "two three two"});
    edit_.SetLogicalCaretXY({1, 1});
    EXPECT_EQ(edit_.SearchReplace("two", "", O{}), 1);
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{5, 1}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{8, 1}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{8, 1}));
    // Backwards from the line end: the caret before the match.
    edit_.SetLogicalCaretXY({14, 2});
    EXPECT_EQ(edit_.SearchReplace("two", "", O{sroBackwards}), 1);
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{11, 2}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{14, 2}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{11, 2}));
    EXPECT_EQ(LinesText(edit_), (TLines{"one two", "two three two"}));
}

TEST_F(EditSearchReplace, NothingFoundOrEmptySearchChangesNothing) {
    SetLinesText(edit_, {"abc"});
    edit_.SetLogicalCaretXY({2, 1});
    EXPECT_EQ(edit_.SearchReplace("zz", "y", O{sroReplaceAll}), 0);
    EXPECT_EQ(edit_.SearchReplace("", "y", O{sroReplaceAll}), 0);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{2, 1}));
    EXPECT_FALSE(edit_.SelAvail());
    EXPECT_FALSE(edit_.GetCanUndo());
}

TEST_F(EditSearchReplace, ReplaceTakesTheFirstMatchFromTheCaret) {
    SetLinesText(edit_, {"ab ab ab"});
    edit_.SetLogicalCaretXY({2, 1});
    EXPECT_EQ(edit_.SearchReplace("ab", "XYZ", O{sroReplace}), 1);
    EXPECT_EQ(LinesText(edit_), (TLines{"ab XYZ ab"}));
    // The inserted text is selected, the caret after it.
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{4, 1}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{7, 1}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{7, 1}));
    // From the start of the text with sroEntireScope.
    EXPECT_EQ(edit_.SearchReplace("ab", "Q", O{sroReplace, sroEntireScope}), 1);
    EXPECT_EQ(LinesText(edit_), (TLines{"Q XYZ ab"}));
}

TEST_F(EditSearchReplace, ReplaceAllCountsAndIsOneUndoStep) {
    SetLinesText(edit_, {"a-a", "", "a"});
    EXPECT_EQ(edit_.SearchReplace("a", "bb", O{sroReplaceAll, sroEntireScope}), 3);
    EXPECT_EQ(LinesText(edit_), (TLines{"bb-bb", "", "bb"}));
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{1, 3}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{3, 3}));
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (TLines{"a-a", "", "a"}));
    EXPECT_FALSE(edit_.GetCanUndo());
}

// A replacement that would make a line longer than the editor's limit
// refuses the whole call: a replace-all takes back the replacements it made
// before, so that the text, caret, selection, undo lists and modified mark
// are as they were. Line by line and one by one alike.
TEST_F(EditSearchReplace, AReplacementThatWouldMakeALineTooLongRefusesTheCall) {
    const O one{sroReplace};
    const O all{sroReplaceAll, sroEntireScope};
    const O regexAll{sroReplaceAll, sroEntireScope, sroRegExpr, sroRegExprMultiLine};
    struct TCase {
        const char* name;
        TLines lines;
        std::string search;
        std::string replace;
        O options;
        TLines replaced;  // empty: refused
    };
    const TCase cases[] = {
        {"one replacement that just fits", {"abcdefgh"}, "cd", "1234", one, {"ab1234efgh"}},
        {"one replacement a byte too long", {"abcdefgh"}, "cd", "12345", one, {}},
        {"a replacement with a line break: each line counts", {"abcdefgh"}, "cd", "1\r\n23456789", one, {}},
        {"all of a line's replacements count", {"aaaaaaaa"}, "a", "bb", all, {}},
        {"a later line too long refuses the earlier ones", {"ab", "ab", "abababab"}, "a", "xx", all, {}},
        {"replacements that all fit", {"ab", "abab"}, "a", "xx", all, {"xxb", "xxbxxb"}},
        // The second join makes "abcdefghijk".
        {"a regular expression joining lines", {"ab", "cdefgh", "ijk"}, "\\R", "", regexAll, {}},
        {"a regular expression joining lines that fit", {"ab", "cdefgh", "ij"}, "\\R", "", regexAll,
         {"abcdefghij"}},
    };
    for (const bool bulk : {true, false}) {
        edit_.SetReplaceAllInBulk(bulk);
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bulk ? " (line by line)" : " (one by one)"));
            PrepareLimitedText(edit_, c.lines);
            edit_.SetLogicalCaretXY({2, 1});
            if (!c.replaced.empty()) {
                edit_.SearchReplace(c.search, c.replace, c.options);
                EXPECT_EQ(LinesText(edit_), c.replaced);
                continue;
            }
            const TUnchangedByRefusal unchanged(edit_);
            EXPECT_THROW(edit_.SearchReplace(c.search, c.replace, c.options), EVorLineTooLong);
            unchanged.Expect();
            EXPECT_EQ(edit_.UpdateCount(), 0);
        }
    }
}

// With the prompt, each answered replacement is a step of its own: a
// refusal takes back only what followed the last question.
TEST_F(EditSearchReplace, ARefusalAfterThePromptKeepsTheStepsAnsweredBefore) {
    PrepareLimitedText(edit_, {"aaaaaaaa"});
    // The first replacement alone; the rest without questions, of which
    // the second fits and the third would make 11 bytes.
    AnswerWith({raReplace, raReplaceAll});
    EXPECT_THROW(edit_.SearchReplace("a", "bb", O{sroReplaceAll, sroPrompt, sroEntireScope}), EVorLineTooLong);
    EXPECT_EQ(LinesText(edit_), (TLines{"bbaaaaaaa"}));
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (TLines{"aaaaaaaa"}));
    EXPECT_FALSE(edit_.GetCanUndo());
}

TEST_F(EditSearchReplace, GrowingReplacementEndsAfterOnePass) {
    SetLinesText(edit_, {"aXa"});
    EXPECT_EQ(edit_.SearchReplace("a", "aa", O{sroReplaceAll, sroEntireScope}), 2);
    EXPECT_EQ(LinesText(edit_), (TLines{"aaXaa"}));
}

// With sroSearchInReplacement the replaced text is searched again: a match
// lying wholly inside the text just inserted is not taken (the replacement
// made it), every other match is.
TEST_F(EditSearchReplace, SearchInReplacementEndsAndKeepsItsUse) {
    struct Case {
        const char* name;
        std::string text;
        std::string search;
        std::string replace;
        bool backwards;
        bool regex;
        std::string expected;
        int32_t count;
    } cases[] = {
        {"collapse of three", "aaa", "aa", "a", false, false, "a", 2},
        {"collapse of four", "aaaa", "aa", "a", false, false, "a", 3},
        {"collapse backwards", "aaaa", "aa", "a", true, false, "a", 3},
        {"blank runs collapse", "  a    b", "  ", " ", false, false, " a b", 4},
        {"shrinking through the text", "abab", "ab", "b", false, false, "bb", 2},
        {"grows at its end", "xab", "ab", "aab", false, false, "xaab", 1},
        {"grows at its start, backwards", "xba", "ba", "baa", true, false, "xbaa", 1},
        {"regular expression around its match", "ab", "a(b)", "a$0", false, true, "aab", 1},
        {"matches at its own start", "aXa", "a", "aa", false, false, "aaXaa", 2},
        {"matches at its own start, backwards", "aXa", "a", "aa", true, false, "aaXaa", 2},
        {"later matches still taken", "xab yab", "ab", "aab", false, false, "xaab yaab", 2},
        {"empty regex match at its end", "ab", "b*", "b", false, true, "bab", 2},
    };
    BoundByPrompt();
    cap_ = 20;
    for (const Case& c : cases) {
        SetLinesText(edit_, {c.text});
        answered_ = 0;
        O options{sroReplaceAll, sroEntireScope, sroSearchInReplacement, sroPrompt};
        if (c.backwards) options.Include(sroBackwards);
        if (c.regex) options.Include(sroRegExpr);
        EXPECT_EQ(edit_.SearchReplace(c.search, c.replace, options), c.count) << c.name;
        EXPECT_LE(answered_, cap_) << c.name << ": did not end";
        EXPECT_EQ(LinesText(edit_), (TLines{c.expected})) << c.name;
        // Without the prompt the same run is one undo step.
        while (edit_.GetCanUndo()) edit_.Undo();
        options.Exclude(sroPrompt);
        EXPECT_EQ(edit_.SearchReplace(c.search, c.replace, options), c.count) << c.name;
        edit_.Undo();
        EXPECT_EQ(LinesText(edit_), (TLines{c.text})) << c.name << ": one undo step";
    }
}

// Plain replace-all against a model on a string, on random short texts of
// two letters, forwards and backwards, with and without searching in the
// replacement. The run is bounded by the prompt: it answers "replace" for as
// many matches as the text could ever give and then cancels, so a loop that
// would not end fails here instead of hanging.
namespace {

struct TModelResult {
    std::string text;
    int32_t count = 0;
};

TModelResult ModelReplaceAll(std::string text, const std::string& search, const std::string& replace, bool backwards,
                             bool inReplacement) {
    TModelResult r;
    bool haveInserted = false;
    size_t insStart = 0;
    size_t insEnd = 0;
    size_t pos = 0;                // forwards: the search starts here
    size_t endPos = text.size();  // backwards: matches end at or before here
    for (;;) {
        size_t m;
        if (!backwards) {
            m = text.find(search, pos);
        } else {
            if (endPos < search.size()) break;
            m = text.rfind(search, endPos - search.size());
        }
        if (m == std::string::npos) break;
        if (haveInserted && m >= insStart && m + search.size() <= insEnd) {
            if (!backwards)
                pos = insEnd;
            else
                endPos = insStart;
            continue;
        }
        text.replace(m, search.size(), replace);
        ++r.count;
        haveInserted = inReplacement;
        insStart = m;
        insEnd = m + replace.size();
        if (!backwards)
            pos = inReplacement ? insStart : insEnd;
        else
            endPos = inReplacement ? insEnd : insStart;
    }
    r.text = text;
    return r;
}

std::string RandomWord(std::mt19937& rng, int minLen, int maxLen) {
    std::uniform_int_distribution<int> len(minLen, maxLen);
    std::uniform_int_distribution<int> letter(0, 1);
    std::string s;
    for (int n = len(rng); n > 0; --n) s += letter(rng) != 0 ? 'a' : 'b';
    return s;
}

}  // namespace

TEST_F(EditSearchReplace, RandomReplaceAllEndsAndMatchesTheModel) {
    std::mt19937 rng(20261213);
    BoundByPrompt();
    for (int run = 0; run < 400; ++run) {
        const std::string text = RandomWord(rng, 0, 12);
        const std::string search = RandomWord(rng, 1, 3);
        const std::string replace = RandomWord(rng, 0, 4);
        const bool backwards = (run & 1) != 0;
        const bool inReplacement = (run & 2) != 0;
        const TModelResult expected = ModelReplaceAll(text, search, replace, backwards, inReplacement);
        SetLinesText(edit_, {text});
        edit_.SetLogicalCaretXY({1, 1});
        O options{sroReplaceAll, sroEntireScope, sroPrompt, sroMatchCase};
        if (backwards) options.Include(sroBackwards);
        if (inReplacement) options.Include(sroSearchInReplacement);
        answered_ = 0;
        // Every match taken consumes a byte not yet replaced.
        cap_ = static_cast<int32_t>(text.size()) + 1;
        const std::string what = "'" + text + "' '" + search + "' -> '" + replace + "'" +
                                 (backwards ? " backwards" : "") + (inReplacement ? " in replacement" : "");
        const int32_t count = edit_.SearchReplace(search, replace, options);
        ASSERT_LE(answered_, cap_) << what << ": did not end";
        EXPECT_EQ(count, expected.count) << what;
        EXPECT_EQ(LinesText(edit_), (TLines{expected.text})) << what;
    }
}

TEST_F(EditSearchReplace, RandomRegexReplaceAllEnds) {
    // Patterns that can match empty strings, grow or look around, bounded
    // by the prompt as above; the loop must end without the cap.
    const char* patterns[] = {"a*", "b?", "(a)(b)?", "^", "$", "a|", "(?<=a)", "\\b", "ab*", ".", "a(?=b)"};
    const char* replacements[] = {"", "a", "$0$0", "b$0", "x", "$1a"};
    std::mt19937 rng(7);
    BoundByPrompt();
    for (int run = 0; run < 300; ++run) {
        const std::string text = RandomWord(rng, 0, 8);
        const char* pattern = patterns[rng() % std::size(patterns)];
        const char* replacement = replacements[rng() % std::size(replacements)];
        SetLinesText(edit_, {text, RandomWord(rng, 0, 3)});
        edit_.SetLogicalCaretXY({1, 1});
        O options{sroReplaceAll, sroEntireScope, sroPrompt, sroRegExpr};
        if ((run & 1) != 0) options.Include(sroSearchInReplacement);
        if ((run & 2) != 0) options.Include(sroBackwards);
        answered_ = 0;
        // At most one match per byte and one empty match per position.
        cap_ = 2 * (static_cast<int32_t>(text.size()) + 3) + 2;
        edit_.SearchReplace(pattern, replacement, options);
        EXPECT_LE(answered_, cap_) << "'" << text << "' /" << pattern << "/ -> '" << replacement << "' options "
                                 << options.Bits();
    }
}

TEST_F(EditSearchReplace, BackwardsReplaceAllFromTheCaret) {
    SetLinesText(edit_, {"x1 x2", "x3 x4"});
    edit_.SetLogicalCaretXY({3, 2});
    EXPECT_EQ(edit_.SearchReplace("x", "yy", O{sroReplaceAll, sroBackwards}), 3);
    EXPECT_EQ(LinesText(edit_), (TLines{"yy1 yy2", "yy3 x4"}));
    // The last match taken is the first in the text; the caret at its start.
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{3, 1}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{1, 1}));
}

TEST_F(EditSearchReplace, PromptAnswers) {
    SetLinesText(edit_, {"a a", "a a"});
    // Skip, then replace, then all the rest without more questions.
    AnswerWith({raSkip, raReplace, raReplaceAll});
    EXPECT_EQ(edit_.SearchReplace("a", "b", O{sroReplaceAll, sroPrompt, sroEntireScope}), 4);
    EXPECT_EQ(LinesText(edit_), (TLines{"a b", "b b"}));
    ASSERT_EQ(prompts_.size(), 3u);
    EXPECT_EQ(prompts_[0].search, "a");
    EXPECT_EQ(prompts_[0].replace, "b");
    EXPECT_EQ(prompts_[0].line, 1);
    EXPECT_EQ(prompts_[0].column, 1);
    // The match is selected while the question is asked.
    EXPECT_EQ(prompts_[0].blockBegin, (TPoint{1, 1}));
    EXPECT_EQ(prompts_[0].blockEnd, (TPoint{2, 1}));
    EXPECT_EQ(prompts_[1].column, 3);
    EXPECT_EQ(prompts_[2].line, 2);
    EXPECT_EQ(prompts_[2].column, 1);
    // Each answered replacement is its own undo step.
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (TLines{"a b", "a a"}));
}

TEST_F(EditSearchReplace, CancelCountsTheShownMatchAndKeepsWhatWasReplaced) {
    SetLinesText(edit_, {"a a a a"});
    AnswerWith({raReplace, raReplace, raCancel});
    EXPECT_EQ(edit_.SearchReplace("a", "b", O{sroReplaceAll, sroPrompt, sroEntireScope}), 3);
    EXPECT_EQ(LinesText(edit_), (TLines{"b b a a"}));
    // The shown match stays selected.
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{5, 1}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{6, 1}));
}

TEST_F(EditSearchReplace, ExceptionFromThePromptLeavesTheEditorUsable) {
    SetLinesText(edit_, {"a a"});
    int asked = 0;
    edit_.OnReplaceText = [&](TVorObject*, const std::string&, const std::string&, int32_t, int32_t,
                              TVorReplaceAction& action) {
        if (++asked == 2) throw std::runtime_error("prompt failed");
        action = raReplace;
    };
    EXPECT_THROW(edit_.SearchReplace("a", "b", O{sroReplaceAll, sroPrompt, sroEntireScope}), std::runtime_error);
    EXPECT_EQ(LinesText(edit_), (TLines{"b a"}));
    EXPECT_EQ(edit_.UpdateCount(), 0);
    // The selection shows the last match taken; undo takes back the one replacement.
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{3, 1}));
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (TLines{"a a"}));
}

TEST_F(EditSearchReplace, WithoutAnAssignedPromptEveryMatchIsReplaced) {
    SetLinesText(edit_, {"a a"});
    EXPECT_EQ(edit_.SearchReplace("a", "b", O{sroReplaceAll, sroPrompt, sroEntireScope}), 2);
    EXPECT_EQ(LinesText(edit_), (TLines{"b b"}));
}

TEST_F(EditSearchReplace, SelectedOnly) {
    SetLinesText(edit_, {"ab ab", "ab ab"});
    // Without a selection: from the start point.
    edit_.SetLogicalCaretXY({3, 1});
    EXPECT_EQ(edit_.SearchReplace("ab", "X", O{sroReplaceAll, sroSelectedOnly}), 3);
    EXPECT_EQ(LinesText(edit_), (TLines{"ab X", "X X"}));
    // Inside a normal selection only.
    SetLinesText(edit_, {"ab ab", "ab ab"});
    Select({2, 1}, {3, 2});
    EXPECT_EQ(edit_.SearchReplace("ab", "X", O{sroReplaceAll, sroSelectedOnly}), 2);
    EXPECT_EQ(LinesText(edit_), (TLines{"ab X", "X ab"}));
}

TEST_F(EditSearchReplace, LineSelectionCoversWholeLines) {
    SetLinesText(edit_, {"ab ab", "ab ab", "ab"});
    Select({4, 1}, {2, 2}, smLine);
    EXPECT_EQ(edit_.SearchReplace("ab", "X", O{sroReplaceAll, sroSelectedOnly}), 4);
    EXPECT_EQ(LinesText(edit_), (TLines{"X X", "X X", "ab"}));
}

TEST_F(EditSearchReplace, ColumnSelectionTakesMatchesInsideItsColumnsOnly) {
    SetLinesText(edit_, {"xabcab", "abcabc", "xxabcx"});
    Select({3, 1}, {6, 3}, smColumn);
    EXPECT_EQ(edit_.SearchReplace("ab", "Y", O{sroReplaceAll, sroSelectedOnly}), 2);
    // Columns 3-5: "ab" at column 2 of line 1 and at column 1 of line 2 stay,
    // and so does the one at columns 5-6 of line 1, which ends beyond them.
    EXPECT_EQ(LinesText(edit_), (TLines{"xabcab", "abcYc", "xxYcx"}));
}

// Replace-all inside a column block of columns 3-6 (x = 3 .. 7) on lines
// 1-2 of three: each line's bounds follow the replacements made in it, so
// every match inside the block is replaced once and the text outside it is
// never touched.
TEST_F(EditSearchReplace, ColumnSelectionReplaceAllStaysInsideTheBlock) {
    struct Case {
        const char* name;
        std::string search;
        std::string replace;
        bool backwards;
        std::string expectedBlockLine;  // lines 1 and 2 after the replace-all
        int32_t count;
    } cases[] = {
        {"empty replacement", "a", "", false, "xy" "" "aaaaz", 8},
        {"longer replacement", "a", "bb", false, "xy" "bbbbbbbb" "aaaaz", 8},
        {"same length", "a", "b", false, "xy" "bbbb" "aaaaz", 8},
        {"two into one", "aa", "c", false, "xy" "cc" "aaaaz", 4},
        {"one into three", "aa", "ddd", false, "xy" "dddddd" "aaaaz", 4},
        {"empty replacement backwards", "a", "", true, "xy" "" "aaaaz", 8},
        {"longer replacement backwards", "a", "bb", true, "xy" "bbbbbbbb" "aaaaz", 8},
        {"two into one backwards", "aa", "c", true, "xy" "cc" "aaaaz", 4},
    };
    for (const Case& c : cases) {
        SetLinesText(edit_, {"xyaaaaaaaaz", "xyaaaaaaaaz", "xyaaaaaaaaz"});
        Select({3, 1}, {7, 2}, smColumn);
        O options{sroReplaceAll, sroSelectedOnly};
        if (c.backwards) options.Include(sroBackwards);
        EXPECT_EQ(edit_.SearchReplace(c.search, c.replace, options), c.count) << c.name;
        EXPECT_EQ(LinesText(edit_), (TLines{c.expectedBlockLine, c.expectedBlockLine, "xyaaaaaaaaz"})) << c.name;
    }
}

TEST_F(EditSearchReplace, ColumnSelectionWithALineBreakInTheReplacement) {
    SetLinesText(edit_, {"xaaaay", "xaaaay"});
    Select({2, 1}, {4, 2}, smColumn);  // columns 2-3
    EXPECT_EQ(edit_.SearchReplace("a", "-\n", O{sroReplaceAll, sroSelectedOnly}), 4);
    EXPECT_EQ(LinesText(edit_), (TLines{"x-", "-", "aay", "x-", "-", "aay"}));
}

TEST_F(EditSearchReplace, FindContinueStartsAfterTheSelection) {
    SetLinesText(edit_, {"abc abc abc"});
    Select({5, 1}, {8, 1});
    edit_.SetLogicalCaretXY({5, 1});
    EXPECT_EQ(edit_.SearchReplace("abc", "", O{sroFindContinue}), 1);
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{9, 1}));
    // Backwards it starts at the selection's start.
    EXPECT_EQ(edit_.SearchReplace("abc", "", O{sroFindContinue, sroBackwards}), 1);
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{5, 1}));
    // Without a selection, an empty match at the start point is not taken.
    SetLinesText(edit_, {"ab", "cd"});
    edit_.SetLogicalCaretXY({1, 1});
    EXPECT_EQ(edit_.SearchReplace("^", "", O{sroFindContinue, sroRegExpr}), 1);
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{1, 2}));
}

TEST_F(EditSearchReplace, EmptyRegexMatchesAreTakenOncePerPlace) {
    SetLinesText(edit_, {"ab", "", "cd"});
    EXPECT_EQ(edit_.SearchReplace("^", ">", O{sroReplaceAll, sroRegExpr, sroEntireScope}), 3);
    EXPECT_EQ(LinesText(edit_), (TLines{">ab", ">", ">cd"}));
    // Between characters, also multi-byte ones.
    SetLinesText(edit_, {"äb"});
    EXPECT_EQ(edit_.SearchReplace("x*", "-", O{sroReplaceAll, sroRegExpr, sroEntireScope}), 3);
    EXPECT_EQ(LinesText(edit_), (TLines{"-ä-b-"}));
    // Backwards the same, from the end.
    SetLinesText(edit_, {"äb", "c"});
    edit_.SetLogicalCaretXY({2, 2});
    EXPECT_EQ(edit_.SearchReplace("x*", "-", O{sroReplaceAll, sroRegExpr, sroBackwards}), 5);
    EXPECT_EQ(LinesText(edit_), (TLines{"-ä-b-", "-c-"}));
}

TEST_F(EditSearchReplace, RegexReplacementWithGroupsAndLineBreaks) {
    SetLinesText(edit_, {"k=v; a=b"});
    EXPECT_EQ(edit_.SearchReplace("(\\w)=(\\w)", "$2:\\n$1", O{sroReplaceAll, sroRegExpr, sroEntireScope}), 2);
    EXPECT_EQ(LinesText(edit_), (TLines{"v:", "k; b:", "a"}));
    // The last inserted text is selected: from its start to the end of its
    // last line, measured on the expanded text.
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{4, 2}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{2, 3}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{2, 3}));
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (TLines{"k=v; a=b"}));
}

TEST_F(EditSearchReplace, OneReplacementAtATimeSelectsTheInsertedText) {
    SetLinesText(edit_, {"a1 b22 c3"});
    edit_.SetLogicalCaretXY({1, 1});
    const O options{sroReplace, sroRegExpr};
    struct TStep {
        TLines text;
        TPoint begin;
        TPoint end;
    };
    // Each call goes on from the caret, which stands after the text the call
    // before inserted; the replacement's measures are the expanded text's.
    const TStep steps[] = {
        {{"[1]", "a b22 c3"}, {1, 1}, {2, 2}},
        {{"[1]", "a [22]", "b c3"}, {3, 2}, {2, 3}},
        {{"[1]", "a [22]", "b [3]", "c"}, {3, 3}, {2, 4}},
    };
    for (const TStep& step : steps) {
        EXPECT_EQ(edit_.SearchReplace("([a-c])(\\d+)", "[$2]\\r\\n$1", options), 1);
        EXPECT_EQ(LinesText(edit_), step.text);
        EXPECT_EQ(edit_.GetBlockBegin(), step.begin);
        EXPECT_EQ(edit_.GetBlockEnd(), step.end);
        EXPECT_EQ(edit_.GetLogicalCaretXY(), step.end);
    }
    EXPECT_EQ(edit_.SearchReplace("([a-c])(\\d+)", "[$2]\\r\\n$1", options), 0);
    // Backwards the caret stands before the inserted text.
    edit_.SetLogicalCaretXY({5, 3});
    EXPECT_EQ(edit_.SearchReplace("\\d+", "<$0$0>", O{sroReplace, sroRegExpr, sroBackwards}), 1);
    EXPECT_EQ(LinesText(edit_), (TLines{"[1]", "a [22]", "b [<33>]", "c"}));
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{4, 3}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{8, 3}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{4, 3}));
}

TEST_F(EditSearchReplace, ReplaceAllOfLineBreaksTakesEveryOne) {
    SetLinesText(edit_, {"a", "", "", "b"});
    EXPECT_EQ(edit_.SearchReplace("\r\n", "|", O{sroReplaceAll, sroEntireScope}), 3);
    EXPECT_EQ(LinesText(edit_), (TLines{"a|||b"}));
    SetLinesText(edit_, {"a", "", "", "b"});
    EXPECT_EQ(edit_.SearchReplace("\\R", "|", O{sroReplaceAll, sroEntireScope, sroRegExpr, sroRegExprMultiLine}), 3);
    EXPECT_EQ(LinesText(edit_), (TLines{"a|||b"}));
}

TEST_F(EditSearchReplace, WholeWordsFollowTheEngineWordCharacters) {
    SetLinesText(edit_, {"ab abc ab_ x_ab"});
    EXPECT_EQ(edit_.SearchReplace("ab", "Z", O{sroReplaceAll, sroEntireScope, sroWholeWord}), 3);
    EXPECT_EQ(LinesText(edit_), (TLines{"Z abc Z_ x_Z"}));
}

TEST(EditSearchReplaceHighlighter, WholeWordsUseTheHighlighterIdentifierCharacters) {
    TVorPasHighlighter highlighter;
    TVorEdit edit;
    edit.SetHighlighter(&highlighter);
    SetLinesText(edit, {"ab_ ab"});
    // The highlighter's identifier characters include '_'.
    EXPECT_EQ(edit.SearchReplace("ab", "Z", O{sroReplaceAll, sroEntireScope, sroWholeWord}), 1);
    EXPECT_EQ(LinesText(edit), (TLines{"ab_ Z"}));
    // Without a highlighter the default set is back, in which '_' is no word character.
    edit.SetHighlighter(nullptr);
    SetLinesText(edit, {"ab_ ab"});
    EXPECT_EQ(edit.SearchReplace("ab", "Z", O{sroReplaceAll, sroEntireScope, sroWholeWord}), 2);
    EXPECT_EQ(LinesText(edit), (TLines{"Z_ Z"}));
}

TEST_F(EditSearchReplace, CaseFoldingIsUnicode) {
    SetLinesText(edit_, {"ÄRGER ärger"});
    EXPECT_EQ(edit_.SearchReplace("äRGER", "x", O{sroReplaceAll, sroEntireScope}), 2);
    EXPECT_EQ(LinesText(edit_), (TLines{"x x"}));
    SetLinesText(edit_, {"ÄRGER ärger"});
    EXPECT_EQ(edit_.SearchReplace("ärger", "x", O{sroReplaceAll, sroEntireScope, sroMatchCase}), 1);
    EXPECT_EQ(LinesText(edit_), (TLines{"ÄRGER x"}));
}

// The match iteration: every match of the whole text once, in text order,
// whatever the caret, the selection and the bits that only say where a
// search starts or what it does with a match.
TEST_F(EditSearchReplace, ForEachMatchTellsEveryMatchOnceInTextOrder) {
    struct TCase {
        const char* Pattern;
        O Options;
        std::vector<std::pair<TPoint, TPoint>> Matches;
    };
    const TCase cases[] = {
        {"ab", O{}, {{{1, 1}, {3, 1}}, {{4, 1}, {6, 1}}, {{3, 3}, {5, 3}}}},
        {"ab", O{sroMatchCase, sroBackwards, sroSelectedOnly, sroFindContinue}, {{{1, 1}, {3, 1}}, {{3, 3}, {5, 3}}}},
        // The bytes of 'ä' are no word characters.
        {"ab", O{sroWholeWord, sroReplaceAll}, {{{1, 1}, {3, 1}}, {{4, 1}, {6, 1}}, {{3, 3}, {5, 3}}}},
        {"^", O{sroRegExpr}, {{{1, 1}, {1, 1}}, {{1, 2}, {1, 2}}, {{1, 3}, {1, 3}}}},
        {"b*", O{sroRegExpr}, {{{1, 1}, {1, 1}}, {{2, 1}, {3, 1}}, {{3, 1}, {3, 1}}, {{4, 1}, {4, 1}},
                               {{5, 1}, {6, 1}}, {{6, 1}, {6, 1}}, {{1, 2}, {1, 2}}, {{1, 3}, {1, 3}},
                               {{3, 3}, {3, 3}}, {{4, 3}, {5, 3}}, {{5, 3}, {5, 3}}}},
        {"zz", O{}, {}},
        {"", O{}, {}},
    };
    const TLines text{"ab Ab", "", "\xC3\xA4" "ab"};
    for (const TCase& c : cases) {
        SetLinesText(edit_, text);
        Select({2, 1}, {3, 3});
        std::vector<std::pair<TPoint, TPoint>> told;
        EXPECT_EQ(edit_.ForEachMatch(c.Pattern, c.Options,
                                     [&](const TVorMatch& m) {
                                         EXPECT_EQ(m.Line, text[static_cast<size_t>(m.Start.y) - 1]);
                                         told.emplace_back(m.Start, m.End);
                                         return true;
                                     }),
                  TVorSearchStatus::ssOk);
        EXPECT_EQ(told, c.Matches) << c.Pattern;
        EXPECT_EQ(LinesText(edit_), text);
        EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{2, 1}));
        EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{3, 3}));
    }
    // The handler ends the iteration.
    int32_t calls = 0;
    edit_.ForEachMatch("ab", O{}, [&](const TVorMatch&) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
    // A pathological pattern ends it with the engine's status.
    SetLinesText(edit_, {std::string(30, 'a') + "b"});
    EXPECT_EQ(edit_.ForEachMatch("(a+)+$", O{sroRegExpr}, [](const TVorMatch&) { return true; }),
              TVorSearchStatus::ssLimit);
    EXPECT_THROW(edit_.ForEachMatch("a(", O{sroRegExpr}, [](const TVorMatch&) { return true; }), EVorRegExprError);
}

TEST_F(EditSearchReplace, EngineFailuresReachTheCaller) {
    SetLinesText(edit_, {std::string(30, 'a') + "b"});
    // A pathological pattern: no match, with the engine's status.
    EXPECT_EQ(edit_.SearchReplace("(a+)+$", "", O{sroRegExpr, sroEntireScope}), 0);
    EXPECT_EQ(edit_.SearchEngine().GetLastStatus(), TVorSearchStatus::ssLimit);
    // A pattern that does not compile, and backwards multi-line: exceptions,
    // after which the editor is unlocked.
    EXPECT_THROW(edit_.SearchReplace("a(", "", O{sroRegExpr}), EVorRegExprError);
    EXPECT_THROW(edit_.SearchReplace("a\\Rb", "", O{sroRegExpr, sroRegExprMultiLine, sroBackwards}),
                 EVorSearchError);
    EXPECT_EQ(edit_.UpdateCount(), 0);
}

}  // namespace
}  // namespace vor::test
