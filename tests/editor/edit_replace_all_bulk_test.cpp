// Replace-all without a prompt hands each line's replacements down as one
// change: every result a person can see must be the one that replacing the
// matches one by one gives. Each case runs both ways through SearchReplace
// and compares the text, the count, caret, selection and its mode, the
// modified state, the lines' change flags and the marks, after the
// replacement and after undo and redo (also around a save).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "model/edit_marks.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;
using O = TVorSearchReplaceOptions;

// Place of one mark before the run. Both numbers count from 1, so a column one past the last byte
// is a valid place: {1, 15} stands just after the 14 bytes of "ab cd ab cd ab".
struct TMarkAt {
    int32_t line;
    int32_t column;
};

// One row of the table below. The rows fill it by position, so a new field belongs at the end with
// a default; put in earlier, it would shift the values of the rows that reach past it.
struct TCase {
    const char* name;
    TLines text;
    std::string search;
    std::string replace;
    O options;
    TPoint caret{1, 1};
    // A selection before the run (none when selEnd.y is 0).
    TPoint selBegin{0, 0};
    TPoint selEnd{0, 0};
    // Applied only together with a selection; with selEnd.y at 0 the mode given here has no
    // effect.
    TVorSelectionMode selMode = smNormal;
    std::vector<TMarkAt> marks{};
    bool trim = true;
    // An edit of line 1 and a save before the run, and a save after it.
    bool saves = false;
};

// What is compared between the two ways after each step. A field added here takes part in the
// comparison by itself, but it says something only once Snapshot fills it, and a failure shows it
// only once Describe prints it.
struct TState {
    TLines text;
    TPoint caret;
    TPoint blockBegin;
    TPoint blockEnd;
    int mode = 0;
    bool selAvail = false;
    std::string selText;
    bool modified = false;
    // The raw flag bits of each line in the text store, in line order, so the list is as long as
    // the store has lines.
    std::vector<uint32_t> flags;
    std::vector<std::pair<int32_t, int32_t>> marks;
    bool canUndo = false;
    bool canRedo = false;

    // Compares member by member, the lists with their lengths, so one differing line flag or mark
    // column makes two states unequal.
    bool operator==(const TState&) const = default;
};

// Puts a state on one line for the failure message. Texts stand in brackets so that trailing
// blanks and empty lines can be seen.
std::string Describe(const TState& s) {
    std::string out = "text:";
    for (const std::string& l : s.text) out += " [" + l + "]";
    out += " caret " + std::to_string(s.caret.x) + "," + std::to_string(s.caret.y);
    out += " block " + std::to_string(s.blockBegin.x) + "," + std::to_string(s.blockBegin.y) + "-" +
           std::to_string(s.blockEnd.x) + "," + std::to_string(s.blockEnd.y);
    out += " seltext [" + s.selText + "]";
    out += " mode " + std::to_string(s.mode) + (s.selAvail ? " sel" : " nosel") + (s.modified ? " modified" : "");
    out += " flags";
    for (uint32_t f : s.flags) out += " " + std::to_string(f);
    out += " marks";
    for (const auto& m : s.marks) out += " " + std::to_string(m.first) + ":" + std::to_string(m.second);
    out += std::string(" undo ") + (s.canUndo ? "1" : "0") + " redo " + (s.canRedo ? "1" : "0");
    return out;
}

// The index into states is the number a failure prints. Without saves there are six: 0 after the
// run, 1 to 4 for undo, redo, undo, redo, and 5 after the two closing undos. With saves the state
// after the second save comes in at 1 and the later ones move up by one, which makes seven.
struct TOutcome {
    int32_t count = 0;
    std::vector<TState> states;  // after the run, undo, redo, undo, redo
};

// The marks are read through the pointers RunCase kept, in the order of the case, not from the
// editor's own mark list. A mark therefore keeps its position in the snapshot wherever the
// replacement moves it.
TState Snapshot(TVorEdit& edit, const std::vector<TVorEditMark*>& marks) {
    TState s;
    s.text = LinesText(edit);
    s.caret = edit.GetLogicalCaretXY();
    s.blockBegin = edit.GetBlockBegin();
    s.blockEnd = edit.GetBlockEnd();
    s.mode = static_cast<int>(edit.SelectionMode());
    s.selText = edit.GetSelText();
    s.selAvail = edit.SelAvail();
    s.modified = edit.GetModified();
    TVorEditStringList* store = edit.GetTextBuffer();
    for (int32_t i = 0; i < store->GetCount(); ++i) s.flags.push_back(store->GetLineFlags(i).Bits());
    for (TVorEditMark* m : marks) s.marks.emplace_back(m->Line(), m->Column());
    s.canUndo = edit.GetCanUndo();
    s.canRedo = edit.GetCanRedo();
    return s;
}

// Plays one case from a new editor to the last undo. The bulk switch is the only thing that
// differs between the two calls for a case, so a difference in the outcome comes from the way of
// replacing.
TOutcome RunCase(const TCase& c, bool bulk) {
    TVorEdit edit;
    TVorEditorOptions options = edit.Options();
    // Set or cleared explicitly, so that a case does not depend on the editor's default, and
    // before the text goes in, so that all later steps run under it.
    if (c.trim)
        options.Include(eoTrimTrailingSpaces);
    else
        options.Exclude(eoTrimTrailingSpaces);
    edit.SetOptions(options);
    SetLinesText(edit, c.text);
    edit.SetReplaceAllInBulk(bulk);
    if (c.saves) {
        // An insertion at an empty range: "ab ab" becomes "sab ab". It gives the undo list a step
        // older than the save, which the closing undos can go back past.
        edit.SetTextBetweenPoints({1, 1}, {1, 1}, "s");
        // The line store and the editor are each told of the save; the snapshots read the line
        // flags from the one and the modified state from the other.
        edit.GetTextBuffer()->MarkSaved();
        edit.SetModified(false);
    }
    std::vector<TVorEditMark*> marks;
    for (const TMarkAt& at : c.marks) {
        auto* mark = new TVorEditMark(&edit);
        mark->SetLine(at.line);
        mark->SetColumn(at.column);
        edit.GetMarks()->Add(mark);
        marks.push_back(mark);
    }
    edit.SetLogicalCaretXY(c.caret);
    // Lines count from 1, so a y of 0 cannot be the end of a real selection and can stand for
    // none.
    if (c.selEnd.y != 0) {
        edit.SetBlockBegin(c.selBegin);
        edit.SetBlockEnd(c.selEnd);
        edit.SetSelectionMode(c.selMode);
    }
    TOutcome out;
    out.count = edit.SearchReplace(c.search, c.replace, c.options);
    out.states.push_back(Snapshot(edit, marks));
    // Saving after the run means that the undos below leave a saved state and the redos come back
    // to it, which the modified state and the line flags have to follow alike both ways.
    if (c.saves) {
        edit.GetTextBuffer()->MarkSaved();
        edit.SetModified(false);
        out.states.push_back(Snapshot(edit, marks));
    }
    // The second round undoes what a redo has put back, so it also checks the undo information
    // that the redo itself recorded.
    for (int i = 0; i < 2; ++i) {
        edit.Undo();
        out.states.push_back(Snapshot(edit, marks));
        edit.Redo();
        out.states.push_back(Snapshot(edit, marks));
    }
    // Undone twice more: past the run (and the edit before it).
    edit.Undo();
    edit.Undo();
    out.states.push_back(Snapshot(edit, marks));
    return out;
}

// Repeats a pattern of three lines with two, no and one match, so every three lines hold three
// matches: 9000 lines give 9000, and lines without a match lie between the changed ones.
TLines ManyLines(int32_t count) {
    TLines lines;
    for (int32_t i = 0; i < count; ++i)
        lines.push_back(i % 3 == 0 ? "stone and stone" : i % 3 == 1 ? "nothing here" : "a stone");
    return lines;
}

// The table lists no expected results: the run that replaces one by one is the reference for the
// bulk run.
TEST(EditReplaceAllBulk, GivesWhatReplacingMatchByMatchGives) {
    // Without sroMatchCase the search ignores case: "AB" is meant to find all four words of "ab Ab
    // aB AB".
    const O all{sroReplaceAll, sroEntireScope};
    const O allCase{sroReplaceAll, sroEntireScope, sroMatchCase};
    // Rows that need a later field pass {1, 1}, {}, {}, smNormal to get there without asking for a
    // selection.
    const TCase cases[] = {
        {"several per line", {"stone x stone", "none", "stonestone"}, "stone", "rock", allCase},
        {"marks between and after matches", {"ab cd ab cd ab", "cd ab"}, "ab", "xyz", allCase, {1, 1}, {}, {}, smNormal,
         {{1, 4}, {1, 8}, {1, 15}, {2, 1}, {2, 4}}},
        {"growing over adjacent matches", {"aaa", "a-a"}, "a", "bbb", allCase},
        {"deleting", {"xabyab", "ab", "abab"}, "ab", "", allCase, {1, 1}, {}, {}, smNormal, {{1, 4}, {3, 3}}},
        {"ignoring case", {"ab Ab aB AB"}, "AB", "q", all},
        {"whole words, word for word", {"ab abab ab-ab xab ab"}, "ab", "zz", O{sroReplaceAll, sroEntireScope, sroWholeWord}},
        {"whole words, word for non-word", {"ab ab ab", "x ab-ab", "ab"}, "ab", "--",
         O{sroReplaceAll, sroEntireScope, sroWholeWord}},
        {"whole words of non-word bytes", {"a--b --", "-- -", "x-"}, "-", "x", O{sroReplaceAll, sroEntireScope, sroWholeWord}},
        {"whole words of non-word bytes, deleting", {"a --", "-- -"}, "-", "", O{sroReplaceAll, sroEntireScope, sroWholeWord}},
        {"whole words, deleting", {"ab ab", "ab-ab ab"}, "ab", "", O{sroReplaceAll, sroEntireScope, sroWholeWord}},
        {"from the caret", {"ab ab ab", "ab"}, "ab", "c", O{sroReplaceAll}, {4, 1}},
        {"selected text only", {"ab ab ab", "ab ab ab", "ab ab"}, "ab", "Q", O{sroReplaceAll, sroSelectedOnly},
         {1, 1}, {4, 1}, {5, 2}},
        {"selected lines only", {"ab", "ab ab", "ab", "ab"}, "ab", "Q", O{sroReplaceAll, sroSelectedOnly}, {1, 1},
         {2, 2}, {1, 3}, smLine},
        {"selected column only", {"ab ab ab", "ab ab ab"}, "ab", "Q", O{sroReplaceAll, sroSelectedOnly}, {1, 1},
         {3, 1}, {7, 2}, smColumn},
        {"line selection elsewhere becomes normal", {"ab", "cd ab"}, "ab", "x", all, {1, 1}, {1, 2}, {3, 2}, smLine},
        {"backwards", {"aaaa", "aa"}, "aa", "b", O{sroReplaceAll, sroEntireScope, sroBackwards}},
        {"regular expression with back-references", {"ab ab", "xaby"}, "(a)(b)", "$2$1",
         O{sroReplaceAll, sroEntireScope, sroRegExpr}},
        {"empty regular-expression matches", {"xax", "b"}, "x*", "-", O{sroReplaceAll, sroEntireScope, sroRegExpr}},
        {"multi-line regular expression", {"ab", "cd", "ab", "cd"}, "b\\ncd", "B", O{sroReplaceAll, sroEntireScope,
                                                                                      sroRegExpr, sroRegExprMultiLine}},
        {"line break in the search", {"ab", "cd ab", "cd"}, "b\r\nc", "X", allCase},
        {"line break in the replacement", {"ab ab", "ab"}, "b", "1\r\n2", allCase, {1, 1}, {}, {}, smNormal, {{1, 5}}},
        {"searching in the replacement", {"aaaa", "aa"}, "aa", "a", O{sroReplaceAll, sroEntireScope, sroSearchInReplacement}},
        {"replacement equal to the match", {"ab ab"}, "ab", "ab", allCase},
        {"prompt without a handler", {"ab ab", "ab"}, "ab", "c", O{sroReplaceAll, sroEntireScope, sroPrompt}},
        {"continuing after the selection", {"ab ab ab"}, "ab", "c", O{sroReplaceAll, sroFindContinue}, {1, 1},
         {1, 1}, {3, 1}},
        {"multi-byte characters", {"äö stone ü stone €", "€stone"}, "stone", "ß", allCase, {1, 1}, {}, {}, smNormal,
         {{1, 6}, {1, 13}, {1, 20}, {2, 4}}},
        {"trailing blanks kept and replaced", {"ab  ", "x ab", "ab\t", "ab ab"}, "ab", "c ", allCase, {3, 2}},
        {"replacement ending at a trailing blank", {"x ab", "ab ab  "}, "ab", "cd", allCase, {5, 2}},
        {"trailing blanks, no trimming", {"ab  ", "x ab", "ab ab"}, "ab", "c ", allCase, {1, 1}, {}, {}, smNormal, {},
         false},
        {"around a save", {"ab ab", "cd", "ab", "ab x ab"}, "ab", "Z", allCase, {1, 1}, {}, {}, smNormal, {}, true,
         true},
        {"many lines in several batches", ManyLines(9000), "stone", "rock", allCase, {1, 1}, {}, {}, smNormal,
         {{1, 8}, {4500, 3}, {8999, 9}}},
        {"many lines around a save", ManyLines(5000), "stone", "pebble", allCase, {1, 1}, {}, {}, smNormal, {}, true,
         true},
    };
    for (const TCase& c : cases) {
        const TOutcome bulk = RunCase(c, true);
        const TOutcome single = RunCase(c, false);
        EXPECT_EQ(bulk.count, single.count) << c.name;
        // Stops the test here, because the loop below indexes both lists by the length of the
        // first.
        ASSERT_EQ(bulk.states.size(), single.states.size()) << c.name;
        // The states are compared inside EXPECT_TRUE so that the message shows the text of
        // Describe for both ways.
        for (size_t i = 0; i < bulk.states.size(); ++i)
            EXPECT_TRUE(bulk.states[i] == single.states[i])
                << c.name << ", state " << i << "\n  bulk:   " << Describe(bulk.states[i])
                << "\n  single: " << Describe(single.states[i]);
    }
}

// The switch only chooses the way: both ways give the figures the caller
// expects of a plain run.
TEST(EditReplaceAllBulk, ReplacesCountsAndUndoesInOneStep) {
    TVorEdit edit;
    SetLinesText(edit, {"stone stone", "x", "stone"});
    // The caret stands below the first two matches; sroEntireScope makes the run start at the top
    // all the same, hence 2 + 0 + 1 = 3 replacements.
    edit.SetLogicalCaretXY({1, 2});
    EXPECT_EQ(edit.SearchReplace("stone", "rock", O{sroReplaceAll, sroEntireScope}), 3);
    EXPECT_EQ(LinesText(edit), (TLines{"rock rock", "x", "rock"}));
    EXPECT_EQ(edit.GetBlockBegin(), (TPoint{1, 3}));
    EXPECT_EQ(edit.GetBlockEnd(), (TPoint{5, 3}));
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{5, 3}));
    EXPECT_TRUE(edit.GetModified());
    edit.Undo();
    EXPECT_EQ(LinesText(edit), (TLines{"stone stone", "x", "stone"}));
    EXPECT_FALSE(edit.GetModified());
    // One undo has to use up the whole list: the three replacements are a single step, and filling
    // the editor left none before it.
    EXPECT_FALSE(edit.GetCanUndo());
    edit.Redo();
    EXPECT_EQ(LinesText(edit), (TLines{"rock rock", "x", "rock"}));
}

}  // namespace
}  // namespace vor::test
