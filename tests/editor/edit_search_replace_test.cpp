// Search and replace on the editor control: the start point, every option
// bit, the replace prompt with its answers, counting, the selection and the
// caret afterwards, and replace-all as one undo step.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "editor/edit_search.h"
#include "highlight/pascal_highlighter.h"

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

TEST_F(EditSearchReplace, GrowingReplacementEndsAfterOnePass) {
    SetLinesText(edit_, {"aXa"});
    EXPECT_EQ(edit_.SearchReplace("a", "aa", O{sroReplaceAll, sroEntireScope}), 2);
    EXPECT_EQ(LinesText(edit_), (TLines{"aaXaa"}));
    // With sroSearchInReplacement the replacement matches at its own start:
    // the loop ends instead of running for ever.
    SetLinesText(edit_, {"aXa"});
    EXPECT_EQ(edit_.SearchReplace("a", "aa", O{sroReplaceAll, sroEntireScope, sroSearchInReplacement}), 1);
    EXPECT_EQ(LinesText(edit_), (TLines{"aaXa"}));
    // A replacement that does not match at its start goes on through it.
    SetLinesText(edit_, {"abab"});
    EXPECT_EQ(edit_.SearchReplace("ab", "b", O{sroReplaceAll, sroEntireScope, sroSearchInReplacement}), 2);
    EXPECT_EQ(LinesText(edit_), (TLines{"bb"}));
    // Backwards the same.
    SetLinesText(edit_, {"aXa"});
    edit_.SetLogicalCaretXY({4, 1});
    EXPECT_EQ(edit_.SearchReplace("a", "aa", O{sroReplaceAll, sroBackwards, sroSearchInReplacement}), 1);
    EXPECT_EQ(LinesText(edit_), (TLines{"aXaa"}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{3, 1}));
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
