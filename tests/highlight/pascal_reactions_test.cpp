// The Pascal highlighter's divider lines, the blocks that the end of the text
// closes, and keyword reactions of statements, sections and modifiers.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/range_error.h"
#include "tests/highlight/pascal_test_util.h"

namespace vor {
namespace {

using test::NodeTexts;
using test::TPasFixture;
using Texts = std::vector<std::string>;

// The kind of the n-th token (0-based) with the given text on a line.
int32_t KindOf(TPasFixture& f, int32_t line, const std::string& token, int32_t n = 0) {
    // The count drops only on tokens whose text matches, since && skips n-- otherwise. With n = 1
    // the first match is passed over and the second one is returned.
    for (const test::TPasToken& t : f.Tokens(line))
        if (t.Text == token && n-- == 0) return t.Kind;
    // ADD_FAILURE instead of a fatal check, because the fatal gtest macros return without a value
    // and so do not compile in a function that returns one.
    ADD_FAILURE() << "no token " << token;
    return -1;
}

// The innermost block (and the one below) after a whole line.
std::pair<TPasBlockType, TPasBlockType> TopsAfter(TPasFixture& f, int32_t line) {
    // Scans the line from its start and reads the block stack only at the line end, so blocks that
    // open and close within the line do not show. This is the scanner's own stack: blocks still
    // open on the last line of the text are reported as open, unlike in the fold queries.
    auto& h = f.Highlighter;
    h.SetCurrentLines(&f.Lines);
    h.StartAtLine(line);
    while (!h.GetEol()) h.Next();
    return {h.TopPasBlockType(), h.TopPasBlockType(1)};
}

// --- the range object and the range list -----------------------------------------

TEST(PasRange, CompareTakesTheOwnFieldsInOrder) {
    using R = TVorPasHighlighterRange;
    // Each row sets one field higher in a and a later field higher in b: the
    // earlier field decides.
    const std::vector<void (*)(R&, R&)> rows = {
        [](R& a, R& b) { a.TokenState = ptsCVar; b.Mode = pcmMacPas; },
        [](R& a, R& b) { a.Mode = pcmMacPas; b.NestedComments = true; },
        [](R& a, R& b) { a.NestedComments = true; b.TypeHelpers = true; },
        [](R& a, R& b) { a.TypeHelpers = true; b.BracketNestLevel = 5; },
        [](R& a, R& b) { a.BracketNestLevel = 5; b.LastLineNestFix = 0; a.LastLineNestFix = -3; },
        [](R& a, R& b) { a.LastLineNestFix = 0; b.LastLineNestFix = -1; a.LastLineFoldFix = -2; },
        [](R& a, R& b) { a.LastLineFoldFix = 0; b.LastLineFoldFix = -1; },
    };
    // In the fifth row a has bracket level 5 and nest fix -3, while b has 0 and 0. Were the nest
    // fix compared first, a would come out lower; it must come out higher. Both directions are
    // checked, so a comparison that only ever returns one sign fails.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        R a;
        R b;
        rows[i](a, b);
        EXPECT_GT(a.Compare(b), 0);
        EXPECT_LT(b.Compare(a), 0);
    }
    R a;
    R b;
    EXPECT_EQ(a.Compare(b), 0);
    // The token state alone would put a above b, as the first row shows. The fold level of the
    // base turns the result round.
    b.SetFoldLevel(1);  // the base fields come first
    a.TokenState = ptsCVar;
    EXPECT_LT(a.Compare(b), 0);
}

// Every own field gets a value other than its cleared one, so that a field missed by Assign or
// Clear shows up.
TEST(PasRange, ClearAssignAndMaximum) {
    TVorPasHighlighterRange r;
    EXPECT_EQ(r.MaxFoldLevel(), 100);
    r.Mode = pcmMacPas;
    r.NestedComments = true;
    r.TypeHelpers = true;
    r.BracketNestLevel = 2;
    r.LastLineNestFix = -1;
    r.LastLineFoldFix = -1;
    r.TokenState = ptsAbsolute;
    r.SetNestLevel(3);
    TVorPasHighlighterRange copy;
    // Compare covers the base part and the own fields together; the nest level is then read
    // separately to show that the copy holds the value itself.
    copy.Assign(&r);
    EXPECT_EQ(copy.Compare(r), 0);
    EXPECT_EQ(copy.NestLevel(), 3);
    r.Clear();
    EXPECT_EQ(r.NestLevel(), 0);
    EXPECT_EQ(r.BracketNestLevel, 0);
    EXPECT_EQ(r.LastLineNestFix, 0);
    EXPECT_EQ(r.LastLineFoldFix, 0);
    EXPECT_EQ(r.TokenState, ptsNone);
    EXPECT_EQ(r.Mode, pcmMacPas);  // the mode and its switches stay
    EXPECT_TRUE(r.NestedComments);
    EXPECT_TRUE(r.TypeHelpers);
    // Assigning null acts like Clear: the copy equals the cleared r, which also means that it kept
    // the MacPas mode and both switches.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Compare(r), 0);
}

// Reading levels outside the list gives all zeros, while writing there throws ERangeError. Callers
// may therefore ask about the line before the first one without a check of their own.
TEST(PasRange, DirectiveLevelsPerLine) {
    TVorHighlighterPasRangeList list;
    list.InsertRows(0, 2);
    const TVorPasDirectiveLevels levels{2, 1, 3, 0};
    list.SetDirectiveLevels(1, levels);
    EXPECT_EQ(list.DirectiveLevels(1), levels);
    EXPECT_EQ(list.DirectiveLevels(0), TVorPasDirectiveLevels{});
    EXPECT_EQ(list.DirectiveLevels(-1), TVorPasDirectiveLevels{});
    EXPECT_EQ(list.DirectiveLevels(2), TVorPasDirectiveLevels{});
    EXPECT_THROW(list.SetDirectiveLevels(2, levels), ERangeError);
    // A new row in front moves the old row 1 to row 2, so the checks below work on index 2 and the
    // first invalid index becomes 3.
    list.InsertRows(0, 1);  // the values move with their line
    EXPECT_EQ(list.DirectiveLevels(2), levels);
    // State and levels in one step: changed when either differs.
    const TVorPasDirectiveLevels negative{-3, -4, INT16_MIN, INT16_MAX};
    // The row still has its null state and the same levels, so nothing changes and the result is
    // false. The next two calls change only the state and then only the levels, and each must
    // return true.
    EXPECT_FALSE(list.SetRangeAndLevels(2, nullptr, levels));
    EXPECT_TRUE(list.SetRangeAndLevels(2, RangeFromInt(5), levels));
    EXPECT_TRUE(list.SetRangeAndLevels(2, RangeFromInt(5), negative));
    EXPECT_EQ(list.DirectiveLevels(2), negative);
    EXPECT_EQ(RangeToInt(list.GetRangeAt(2)), 5u);
    EXPECT_THROW(list.SetRangeAndLevels(3, nullptr, levels), ERangeError);
}

// --- fold queries ------------------------------------------------------------------

TEST(PasFoldQueries, NodeGroupsEndLinesAndLengths) {
    TPasFixture f(Texts{"{ a }", "{$ifdef A}", "begin", "{$else}", "end;", "{$endif}", "x;"});
    auto& h = f.Highlighter;
    // A one-line comment can still be hidden: it stays a fold of its line.
    EXPECT_EQ(h.FoldEndLine(0, 0), 0);
    EXPECT_EQ(h.FoldLineLength(0, 0), 0);
    EXPECT_EQ(h.FoldEndLine(0, 1), -1);
    EXPECT_EQ(h.FoldLineLength(0, 1), -1);
    EXPECT_EQ(h.FoldEndLine(1, 0), 3);
    EXPECT_EQ(h.FoldLineLength(1, 0), 1);  // the else opens again on line 3
    EXPECT_EQ(h.FoldEndLine(2, 0), 4);
    EXPECT_EQ(h.FoldLineLength(2, 0), 2);
    EXPECT_EQ(h.GetFoldTypeAtNodeIndex(2, 0, false), PasFoldGroupCode);
    EXPECT_EQ(h.GetFoldTypeAtNodeIndex(3, 0, true), PasFoldGroupIfDef);
    EXPECT_EQ(h.GetFoldTypeAtNodeIndex(3, 0, false), PasFoldGroupIfDef);
    EXPECT_EQ(h.GetFoldTypeAtNodeIndex(4, 0, true), PasFoldGroupCode);
    TVorFoldBlockType type = 0;
    EXPECT_TRUE(h.FoldBlockTypeAtLevel(3, 0, type, PasFoldGroupCode, 1));
    EXPECT_EQ(type, pbtBeginEnd);
    EXPECT_FALSE(h.FoldBlockTypeAtLevel(3, 1, type, PasFoldGroupCode, 1));
    EXPECT_FALSE(h.FoldBlockTypeAtLevel(3, 0, type, 0, 0));
}

TEST(PasFoldQueries, OutlineBitsOfOpeningNodes) {
    // Compares three action bits of the first node on a line, first with the default outline modes
    // and then with fold-only modes on three block types.
    const Texts text{"implementation", "procedure P;", "begin", "  try", "  except", "    if a then x;", "  end;",
                     "end;", "type", "  T = class", "  public", "  end;", "end."};
    struct Row {
        int32_t line;
        uint32_t bits;  // of 0x16000 on the line's first node
    };
    const Row withOutline[] = {{1, 0x12000}, {2, 0}, {3, 0}, {4, 0x4000}, {5, 0x2000}, {10, 0x4000}};
    TPasFixture f(text);
    for (const Row& r : withOutline) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(f.Highlighter.FoldNodeInfo(r.line)->ItemPointer(0)->Actions.Bits() & 0x16000u, r.bits);
    }
    // Without outlines of the routine's block, the class and the try block,
    // the procedure, class-section and except nodes get none.
    TPasFixture g(text, [](TVorPasHighlighter& h) {
        // The modes are set on the blocks around or below the checked nodes, not on the nodes' own
        // types, which shows that the three bits depend on the related block as well.
        for (TPasBlockType t : {pbtProcBeginEnd, pbtClass, pbtTry}) h.GetFoldConfig(t)->SetModes({fmFold});
    });
    for (int32_t line : {1, 4, 10}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(g.Highlighter.FoldNodeInfo(line)->ItemPointer(0)->Actions.Bits() & 0x16000u, 0u);
    }
}

// --- dividers -----------------------------------------------------------------

void DividerColours(TVorPasHighlighter& h) {
    // Gives every divider its own pair of colours, so an expected colour names both the config and
    // the kind: config 6 gets 0x601 for a top divider and 0x602 for a nested one.
    for (int32_t i = 0; i < h.GetDividerConfigCount(); ++i) {
        h.GetDividerConfig(i)->SetTopColor(0x100 * i + 1);
        h.GetDividerConfig(i)->SetNestColor(0x100 * i + 2);
    }
}

// Top and Nest repeat the formula of DividerColours; they have to change together with it.
constexpr TColor Top(int32_t config) { return 0x100 * config + 1; }
constexpr TColor Nest(int32_t config) { return 0x100 * config + 2; }

// The order of the changes matters, since each check builds on the depths set before it.
TEST(PasDividers, ProceduresAndTheUnitSection) {
    TPasFixture f(Texts{"implementation",       // 0
                        "procedure Outer;",     // 1
                        "  procedure Inner;",   // 2
                        "  begin",              // 3
                        "  end;",               // 4
                        "begin",                // 5
                        "end;",                 // 6
                        "",                     // 7: "end." closes the section for this line
                        "end."},                // 8
                  DividerColours);
    auto& h = f.Highlighter;
    const TColor expected[] = {clNone, clNone, clNone, clNone, Nest(6), clNone, Top(6), Top(0), clNone};
    for (int32_t line = 0; line < 9; ++line) EXPECT_EQ(h.GetDividerAtLine(line), expected[line]) << line;
    // The nested procedure only counts up to the maximum depth; then the
    // begin-end block under it may draw.
    h.GetDividerConfig(6)->SetMaxDrawDepth(1);
    EXPECT_EQ(h.GetDividerAtLine(4), clNone);
    EXPECT_EQ(h.GetDividerAtLine(6), Top(6));
    // Works only because config 6 is still limited to depth 1. With the procedure out of the way,
    // the begin-end block of Inner is the outermost of its own kind and so gets the top colour.
    h.GetDividerConfig(7)->SetMaxDrawDepth(1);
    EXPECT_EQ(h.GetDividerAtLine(4), Top(7));
    // A maximum depth of 0 turns the divider off altogether.
    h.GetDividerConfig(0)->SetMaxDrawDepth(0);
    EXPECT_EQ(h.GetDividerAtLine(7), clNone);
}

TEST(PasDividers, BeginEndBlocksByNestingDepth) {
    TPasFixture f(Texts{"implementation", "procedure P;", "begin", "  begin", "    begin", "    end;", "  end;", "end;",
                        "", "end."},
                  DividerColours);
    auto& h = f.Highlighter;
    struct Row {
        int32_t depth;
        TColor line5, line6;
    };
    // Line 5 ends a begin-end inside another, line 6 one directly in the
    // procedure's block.
    const Row rows[] = {{0, clNone, clNone}, {2, clNone, Nest(7)}, {3, Nest(7), Nest(7)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.depth);
        h.GetDividerConfig(7)->SetMaxDrawDepth(r.depth);
        EXPECT_EQ(h.GetDividerAtLine(5), r.line5);
        EXPECT_EQ(h.GetDividerAtLine(6), r.line6);
        EXPECT_EQ(h.GetDividerAtLine(7), Top(6));  // the procedure decides first
    }
}

TEST(PasDividers, ALineThatOpensAgainDrawsNone) {
    TPasFixture f(Texts{"implementation", "procedure P;", "begin", "  if a then begin", "  end else begin", "  end;",
                        "end;", "", "end."},
                  DividerColours);
    auto& h = f.Highlighter;
    h.GetDividerConfig(7)->SetMaxDrawDepth(2);
    EXPECT_EQ(h.GetDividerAtLine(4), clNone);
    EXPECT_EQ(h.GetDividerAtLine(5), Nest(7));
    EXPECT_EQ(h.GetDividerAtLine(6), Top(6));
}

TEST(PasDividers, ClassesRecordsAndTry) {
    TPasFixture f(Texts{"type",                 // 0
                        "  TA = class",         // 1
                        "    R: record",        // 2
                        "      X: Integer;",    // 3
                        "    end;",             // 4
                        "  end;",               // 5
                        "",                     // 6
                        "begin",                // 7
                        "  try",                // 8
                        "    x;",               // 9
                        "  finally",            // 10
                        "    y;",               // 11
                        "  end;",               // 12
                        "end."},                // 13
                  DividerColours);
    auto& h = f.Highlighter;
    EXPECT_EQ(h.GetDividerAtLine(4), clNone);  // a record in a class: nested beyond depth 1
    EXPECT_EQ(h.GetDividerAtLine(5), Top(4));
    EXPECT_EQ(h.GetDividerAtLine(10), clNone);  // finally keeps the try block open
    EXPECT_EQ(h.GetDividerAtLine(12), clNone);
    // Classes and records share config 4. The record is the second level inside the class, so it
    // needs a maximum of 2 and then gets the nested colour.
    h.GetDividerConfig(4)->SetMaxDrawDepth(2);
    EXPECT_EQ(h.GetDividerAtLine(4), Nest(4));
    // The try block draws nothing until its depth is raised from the default. The finally line
    // still draws none afterwards, since only the "end;" completes the block.
    h.GetDividerConfig(8)->SetMaxDrawDepth(1);
    EXPECT_EQ(h.GetDividerAtLine(12), Top(8));
    EXPECT_EQ(h.GetDividerAtLine(10), clNone);
}

// --- the end of the text ---------------------------------------------------------

TEST(PasFoldsAtTextEnd, OpenDirectivesAndBlocksCloseAtTheLastLine) {
    TPasFixture f(Texts{"{$ifdef A}", "{$region 'r'}", "begin", "x;"});
    auto& h = f.Highlighter;
    // Each text gives the action, the block, the columns, the fold level before and after, and
    // flags. All three closes sit at 2-2, the end of "x;", with no width. Each goes from 1 to 0,
    // as a level counts within its own group.
    EXPECT_EQ(NodeTexts(h, 3), (Texts{"close BeginEnd 2-2 f1>0 end", "close IfDef 2-2 f1>0 end",
                                      "close Region 2-2 f1>0 end"}));
    for (int32_t group = 0; group <= 3; ++group) {
        SCOPED_TRACE(group);
        EXPECT_EQ(h.FoldBlockEndLevel(3, group), 0);
        EXPECT_EQ(h.FoldBlockMinLevel(3, group), 0);
    }
    EXPECT_EQ(h.FoldBlockEndLevel(1), 2);
    EXPECT_EQ(h.FoldBlockMinLevel(1), 1);
    EXPECT_EQ(h.FoldBlockEndLevel(2), 3);
    EXPECT_EQ(h.FoldEndLine(0, 0), 3);
    EXPECT_EQ(h.FoldLineLength(0, 0), 3);
}

TEST(PasFoldsAtTextEnd, DisabledRegionsCountOnlyWithTheAllFlag) {
    TPasFixture f(Texts{"{$region}", "x;", "{$endregion}", "y;"},
                  [](TVorPasHighlighter& h) { h.GetFoldConfig(pbtRegion)->SetEnabled(false); });
    auto& h = f.Highlighter;
    // The nodes of a disabled region remain in the list, marked nofold and with levels 0>0, so
    // users of the list can still see them.
    EXPECT_EQ(NodeTexts(h, 0), (Texts{"open Region 1-8 f0>0 nofold"}));
    EXPECT_EQ(NodeTexts(h, 2), (Texts{"close Region 1-11 f0>0 nofold"}));
    EXPECT_EQ(h.FoldBlockEndLevel(1, PasFoldGroupRegion), 0);
    // The last argument 1 includes blocks that are not folded. The region then counts as 1, both
    // in its own group and in the sum over all groups.
    EXPECT_EQ(h.FoldBlockEndLevel(1, PasFoldGroupRegion, 1), 1);
    EXPECT_EQ(h.FoldBlockEndLevel(1, 0, 1), 1);
}

// --- closes for the last line after the first code token ------------------------

TEST(PasFoldsAtLastLine, ASectionClosedAfterCodeClosesOnItsOwnLine) {
    TPasFixture f(Texts{"implementation", "procedure P;", "var i: Integer; begin", "end;", "end."});
    auto& h = f.Highlighter;
    // The section ends at column 16, where "begin" starts, and not at the end of the line before,
    // because "var" stands on the same line. It opens and closes on one line, hence "one" and
    // nofold.
    EXPECT_EQ(NodeTexts(h, 2), (Texts{"open LocalSection 0-3 f2>3 one nofold",
                                      "close LocalSection 16-0 f3>2 one nofold", "open ProcBeginEnd 16-21 f2>3"}));
    // The close of the unit section is caused by "end." on the following line, which the flag
    // "next" marks. It is placed at 4-4, the end of "end;".
    EXPECT_EQ(NodeTexts(h, 3),
              (Texts{"close ProcBeginEnd 0-3 f3>2", "close Procedure 0-3 f2>1", "close UnitSection 4-4 f1>0 next"}));
    // Unit section, procedure and begin block are open at the end, which makes 3. In between, the
    // closed var section lets the level drop to 2, and the minimum keeps that.
    EXPECT_EQ(h.FoldBlockEndLevel(2), 3);
    EXPECT_EQ(h.FoldBlockMinLevel(2), 2);
}

TEST(PasFoldsAtLastLine, StatementBlocksClosedByARoutineLoseTheirMarkup) {
    TPasFixture f(Texts{"implementation", "procedure A; begin x; procedure B;", "end."});
    auto& h = f.Highlighter;
    // A routine cannot start inside a statement block, so the second "procedure" at column 22
    // first closes the begin block and procedure A. The level falls from 3 to 1 before the new
    // procedure raises it to 2.
    EXPECT_EQ(NodeTexts(h, 1),
              (Texts{"open Procedure 0-9 f1>2 one nofold", "open ProcBeginEnd 13-18 f2>3 one nofold",
                     "close ProcBeginEnd 22-0 f3>2 one nofold", "close Procedure 22-0 f2>1 one nofold",
                     "open Procedure 22-31 f1>2"}));
    TVorFoldNodeInfoList* list = h.FoldNodeInfo(1);
    // The index follows the node list above: 1 is the opening "begin", 2 and 3 are the closes that
    // "procedure" forced. Only the opening word keeps the markup.
    EXPECT_TRUE(list->ItemPointer(1)->Actions.Contains(fnaMarkup));
    EXPECT_FALSE(list->ItemPointer(2)->Actions.Contains(fnaMarkup));
    EXPECT_FALSE(list->ItemPointer(3)->Actions.Contains(fnaMarkup));
}

// --- statements ----------------------------------------------------------------

TEST(PasStatements, RepeatWhileAndIf) {
    TPasFixture f(Texts{"begin", "  repeat", "    while a do", "      if b then c;", "  until d;", "end."});
    auto& h = f.Highlighter;
    EXPECT_EQ(NodeTexts(h, 1), (Texts{"open Repeat 2-8 f1>2"}));
    // Outline-only blocks count nest levels, not fold levels.
    EXPECT_EQ(NodeTexts(h, 2),
              (Texts{"open WhileDo 4-9 f2>2 nofold", "close WhileDo 12-14 f3>3 nofold",
                     "open WhileDo 12-14 f2>2 nofold"}));
    // The while block waits for its statement across the line end. The semicolon after "c" then
    // ends both the if and the while, which leaves the repeat block on top.
    EXPECT_EQ(TopsAfter(f, 2), std::make_pair(pbtWhileDo, pbtRepeat));
    EXPECT_EQ(TopsAfter(f, 3), std::make_pair(pbtRepeat, pbtBeginEnd));
    EXPECT_EQ(NodeTexts(h, 4), (Texts{"close Repeat 2-7 f2>1"}));
    EXPECT_EQ(h.FoldBlockEndLevel(3), 2);
    EXPECT_EQ(h.FoldBlockEndLevel(3, PasFoldGroupCode, 1), 2);
    EXPECT_EQ(h.FoldBlockEndLevel(2, PasFoldGroupCode, 1), 3);
}

// An asm label named "end" never ends the asm block, wherever on the line it
// starts; a plain "end" does.
TEST(PasStatements, AsmLabelEndKeepsTheAsmBlock) {
    // The label or the "end;" goes to index 3, right after "asm", so the asm block is open when
    // the line starts and one token decides whether it stays open.
    const Texts head{"implementation", "procedure P;", "asm"};
    for (const char* label : {"@end:", "  @end:", "@@end:", "  @@end:"}) {
        SCOPED_TRACE(label);
        Texts text = head;
        text.push_back(label);
        TPasFixture f(text);
        EXPECT_EQ(TopsAfter(f, 3), std::make_pair(pbtAsm, pbtProcedure));
    }
    Texts text = head;
    text.push_back("end;");
    TPasFixture f(text);
    EXPECT_NE(TopsAfter(f, 3).first, pbtAsm);
}

TEST(PasStatements, TryExceptAndFinally) {
    TPasFixture f(Texts{"begin", "  try", "    try", "      x;", "    except", "      on E: X do y;", "    end;",
                        "  finally", "    if a then", "  end;", "end."});
    auto& h = f.Highlighter;
    // "except" opens a block inside the try block instead of replacing it. That is why one "end"
    // has to close two blocks, with levels 4 to 3 to 2 in the next check.
    EXPECT_EQ(TopsAfter(f, 4), std::make_pair(pbtExcept, pbtTry));
    EXPECT_EQ(NodeTexts(h, 6), (Texts{"close Except 4-7 f4>3", "close Try 4-7 f3>2"}));
    // "finally" opens the same block type as "except", so code that looks for pbtExcept meets
    // both.
    EXPECT_EQ(TopsAfter(f, 7), std::make_pair(pbtExcept, pbtTry));
    EXPECT_EQ(NodeTexts(h, 8),
              (Texts{"open IfThen 4-6 f3>3 nofold", "close IfThen 9-13 f4>4 nofold", "open IfThen 9-13 f3>3 nofold"}));
    EXPECT_EQ(NodeTexts(h, 9), (Texts{"close IfThen 2-2 f4>4 nofold", "close Except 2-5 f3>2", "close Try 2-5 f2>1"}));
}

TEST(PasStatements, ForWithAndOtherwiseInACase) {
    TPasFixture f(Texts{"begin", "  case x of", "    1: for i := 1 to 2 do with r do y;", "  otherwise", "    z;",
                        "  end;", "end."});
    auto& h = f.Highlighter;
    // One semicolon finishes both the "with" and the "for", nested in each other, and the case
    // block is on top again.
    EXPECT_EQ(TopsAfter(f, 2), std::make_pair(pbtCase, pbtBeginEnd));
    EXPECT_EQ(KindOf(f, 2, "to"), ptkKey);
    h.SetCurrentLines(&f.Lines);
    // Stops on the word itself, since IsCaseLabelToken and the block on top are asked for the
    // current token and would differ further on.
    h.StartAtLine(3);
    while (!h.GetEol() && h.GetToken() != "otherwise") h.Next();
    EXPECT_TRUE(h.IsCaseLabelToken());
    EXPECT_EQ(h.TopPasBlockType(), pbtCaseElse);
    // The "end" closes both the otherwise part and the case block, so the outer begin block is
    // back on top with nothing below it.
    EXPECT_EQ(TopsAfter(f, 5), std::make_pair(pbtBeginEnd, pbtNone));
}

// --- sections and declarations ----------------------------------------------------

TEST(PasSections, LabelConstAndResourcestring) {
    TPasFixture f(Texts{"implementation", "procedure P;", "label 1;", "const C = 1;", "begin", "end;",
                        "resourcestring", "  S = 'x';", "end."});
    auto& h = f.Highlighter;
    EXPECT_EQ(NodeTexts(h, 2),
              (Texts{"open LocalSection 0-5 f2>3 one nofold", "close LocalSection 8-8 f3>2 one next nofold"}));
    EXPECT_EQ(NodeTexts(h, 3),
              (Texts{"open LocalSection 0-5 f2>3 one nofold", "close LocalSection 12-12 f3>2 one next nofold"}));
    EXPECT_EQ(NodeTexts(h, 4), (Texts{"open ProcBeginEnd 0-5 f2>3"}));
    EXPECT_EQ(NodeTexts(h, 6), (Texts{"open Section 0-14 f1>2"}));
    // "end." does not close a section; the end of the text does.
    EXPECT_EQ(NodeTexts(h, 8), (Texts{"close Section 4-4 f2>1 end", "close UnitSection 4-4 f1>0 end"}));
}

TEST(PasSections, InitializationAndFinalizationCloseTheSectionBefore) {
    TPasFixture f(Texts{"unit U;", "implementation", "initialization", "  x;", "finalization", "  y;", "end."});
    auto& h = f.Highlighter;
    EXPECT_EQ(NodeTexts(h, 2), (Texts{"open UnitSection 0-14 f1>2"}));
    EXPECT_EQ(NodeTexts(h, 3), (Texts{"close UnitSection 4-4 f2>1 next"}));
    EXPECT_EQ(NodeTexts(h, 4), (Texts{"open UnitSection 0-12 f1>2"}));
    EXPECT_EQ(NodeTexts(h, 5), (Texts{"close UnitSection 4-4 f2>1 next"}));
    // With a "unit" header, "end." closes the unit on its own line and at its own word 0-3. The
    // finalization section is closed one line earlier with the flag "next".
    EXPECT_EQ(NodeTexts(h, 6), (Texts{"close Unit 0-3 f1>0"}));
    EXPECT_EQ(h.FoldBlockEndLevel(3), 1);
    EXPECT_EQ(h.FoldBlockMinLevel(3), 1);
}

TEST(PasSections, InterfaceTypesAndObjcProtocols) {
    TPasFixture f(Texts{"type", "  I = interface", "    procedure A;", "  end;"});
    // After "=" in a type section, "interface" opens a class block and not the unit's interface
    // section.
    EXPECT_EQ(TopsAfter(f, 1), std::make_pair(pbtClass, pbtSection));
    EXPECT_EQ(TopsAfter(f, 2), std::make_pair(pbtClass, pbtSection));  // a member opens no procedure
    EXPECT_EQ(TopsAfter(f, 3), std::make_pair(pbtSection, pbtNone));
    TPasFixture p(Texts{"type", "  P = objcprotocol", "  required", "    procedure A;", "  optional", "  end;"});
    EXPECT_EQ(KindOf(p, 2, "required"), ptkKey);
    EXPECT_EQ(KindOf(p, 4, "optional"), ptkKey);
    // The second section opens without closing the first.
    EXPECT_EQ(TopsAfter(p, 4), std::make_pair(pbtClassSection, pbtClassSection));
    // The same word in a plain class is an ordinary name, so "required" is a keyword only in the
    // protocol.
    TPasFixture q(Texts{"type", "  T = class", "  required", "  end;"});
    EXPECT_EQ(KindOf(q, 2, "required"), ptkIdentifier);
}

TEST(PasSections, PackageWords) {
    TPasFixture f(Texts{"package P;", "requires A;", "contains B;", "end."});
    EXPECT_EQ(KindOf(f, 0, "package"), ptkKey);
    EXPECT_EQ(KindOf(f, 1, "requires"), ptkKey);
    EXPECT_EQ(KindOf(f, 2, "contains"), ptkKey);
    EXPECT_EQ(TopsAfter(f, 2), std::make_pair(pbtPackage, pbtNone));
    EXPECT_EQ(TopsAfter(f, 3).first, pbtNone);
    // Without a package header above them both words are plain identifiers, even at the start of a
    // statement.
    TPasFixture g(Texts{"begin", "package := contains;"});
    EXPECT_EQ(KindOf(g, 1, "package"), ptkIdentifier);
    EXPECT_EQ(KindOf(g, 1, "contains"), ptkIdentifier);
}

TEST(PasSections, DeclarationWordsOpenTheirBlocks) {
    // Each row is a text that ends just after the word under test; top is the innermost open block
    // there and below is the one that contains it, with pbtNone for no block.
    struct Row {
        Texts text;
        TPasBlockType top, below;  // after the last line
    };
    const Row rows[] = {
        {{"type", "  TP = procedure of object;"}, pbtSection, pbtNone},
        {{"type", "  TO = object"}, pbtClass, pbtSection},
        {{"type", "  D = dispinterface"}, pbtClass, pbtSection},
        {{"unit U;", "interface", "type", "  I = interface"}, pbtClass, pbtSection},
        {{"program P;", "uses A;"}, pbtProgram, pbtNone},
        {{"implementation", "operator + (a, b: T): T;"}, pbtProcedure, pbtUnitSection},
        {{"type", "  R = record", "    class operator Add(a, b: R): R;"}, pbtRecord, pbtSection},
        // An operator is a member only in a class section or a record.
        {{"implementation", "type", "  T = class", "    operator X;"}, pbtProcedure, pbtClass},
        {{"implementation", "type", "  T = class", "    procedure X;"}, pbtClass, pbtSection},
        {{"implementation", "procedure P; weakexternal;"}, pbtUnitSection, pbtNone},
        {{"implementation", "procedure P;", "var x: Integer;", "asm"}, pbtAsm, pbtProcedure},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.back());
        TPasFixture f(r.text);
        // The last line has index size() - 1. The stack there still shows the open blocks, because
        // TopsAfter does not apply the closes of the text end.
        EXPECT_EQ(TopsAfter(f, static_cast<int32_t>(r.text.size()) - 1), std::make_pair(r.top, r.below));
    }
}

// --- modifiers -------------------------------------------------------------------

void NoD4(TVorPasHighlighter& h) { h.SetD4syntax(false); }

TEST(PasModifiers, WordsByPosition) {
    struct Row {
        Texts text;
        int32_t line;
        const char* word;
        int32_t kind;
        // Null means default settings; the rows with NoD4 turn the D4 syntax off to show that the
        // same word in the same place then becomes an identifier.
        void (*setup)(TVorPasHighlighter&) = nullptr;
    };
    const Texts klass{"type", "  T = class", "    procedure A; reintroduce; static; default;",
                      "    property X: IFoo read F implements IFoo dispid 1 nodefault;", "  end;"};
    // Many words come in pairs, once where they act and once where they are a name. "public" is a
    // modifier after the typed constant "C: Integer = 1;" but an identifier after the untyped "C =
    // 1;".
    const Row rows[] = {
        {{"type", "  T = Integer deprecated;"}, 1, "deprecated", ptkModifier},
        {{"var", "  deprecated: Integer;"}, 1, "deprecated", ptkIdentifier},
        {{"var", "  X: Integer absolute Y;"}, 1, "absolute", ptkModifier},
        {{"var", "  absolute: Integer;"}, 1, "absolute", ptkIdentifier},
        {{"var", "  X: Integer; cvar; public;"}, 1, "cvar", ptkModifier},
        {{"var", "  X: Integer; cvar; public;"}, 1, "public", ptkModifier},
        {{"var", "  X: Integer; external name 'x';"}, 1, "external", ptkModifier},
        {{"var", "  X: Integer; external name 'x';"}, 1, "name", ptkModifier},
        {{"const", "  C: Integer = 1; public;"}, 1, "public", ptkModifier},
        {{"const", "  C = 1; public;"}, 1, "public", ptkIdentifier},
        {{"implementation", "procedure P; forward;"}, 1, "forward", ptkModifier},
        {{"implementation", "procedure P(constref X: Integer);"}, 1, "constref", ptkKey},
        {{"begin", "constref := 1;"}, 1, "constref", ptkIdentifier},
        {klass, 2, "reintroduce", ptkModifier},
        {klass, 2, "reintroduce", ptkIdentifier, NoD4},
        {klass, 2, "static", ptkModifier},
        {klass, 2, "default", ptkModifier},
        {klass, 3, "implements", ptkKey},
        {klass, 3, "implements", ptkIdentifier, NoD4},
        {klass, 3, "dispid", ptkKey},
        {klass, 3, "nodefault", ptkModifier},
        {{"type", "  T = class sealed", "  end;"}, 1, "sealed", ptkModifier},
        {{"type", "  T = class abstract", "  end;"}, 1, "abstract", ptkModifier},
        {{"type", "  T = class", "  public", "    enumerator"}, 3, "enumerator", ptkModifier},
        {{"type", "  T = class", "    enumerator"}, 2, "enumerator", ptkIdentifier},
        {{"type", "  T = class", "    procedure A; deprecated;"}, 2, "deprecated", ptkModifier},
        {{"type", "  T = objcclass"}, 1, "objcclass", ptkKey},
        {{"{$mode objfpc}", "type", "  T = objcclass"}, 2, "objcclass", ptkIdentifier},
        {{"{$mode macpas}", "type", "  T = objcclass"}, 2, "objcclass", ptkKey},
        {{"{$mode objfpc}", "type", "  T = cppclass"}, 2, "cppclass", ptkKey},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text[static_cast<size_t>(r.line)] + " / " + r.word);
        TPasFixture f(r.text, r.setup);
        // KindOf takes the first token with this text, so a word under test must not occur earlier
        // on its line in another role.
        EXPECT_EQ(KindOf(f, r.line, r.word), r.kind);
    }
}

TEST(PasModifiers, ForwardClosesTheProcedureOnItsLine) {
    // "forward" at columns 13 to 20 stands for the missing body and closes the procedure there.
    // The unit section returns to the top at level 1, and the "end." on the next line closes it at
    // column 21, the end of this line.
    TPasFixture f(Texts{"implementation", "procedure P; forward;", "end."});
    EXPECT_EQ(NodeTexts(f.Highlighter, 1),
              (Texts{"open Procedure 0-9 f1>2 one nofold", "close Procedure 13-20 f2>1 one nofold",
                     "close UnitSection 21-21 f1>0 next"}));
}

}  // namespace
}  // namespace vor
