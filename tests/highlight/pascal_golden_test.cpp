// Golden fixtures of the Pascal highlighter: small texts with their token
// streams (text and kind) and, per line, the fold nodes and levels.
//
// Tokens are written as test::ParseTokens reads them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/highlight/pascal_test_util.h"

namespace vor {
namespace {

using test::ParseTokens;
using test::TPasFixture;
using test::TPasToken;

// Checks small Pascal texts against tables that spell out, line by line, the expected tokens, fold
// nodes and fold levels. A test hands a Fixture to Check, which joins the Text fields into one
// document, scans it once and then compares each line with its row. Rows depend on those around
// them: a block opened in one row raises the levels of the next, and some blocks close on a line
// because of the word that starts the line after it.
struct Line {
    std::string Text;
    // Tokens are separated by '|' and the first character of each is its kind, as in "Kunit|_
    // |IU1|Y;": a key, a space, an identifier and a symbol. The token texts joined together give
    // Text again, blanks included.
    std::string Tokens;
    // A node reads as action, block, columns and level before and after. In "uses A, B;" the node
    // "close Uses 9-10 f3>2 one nofold" is the ';' at column 9, with the end column exclusive;
    // "one" marks a block that opens and closes on the line. "next" goes with a zero-width close
    // at the line's end, caused by the following line.
    std::vector<std::string> Nodes;
    int32_t EndLevel;  // code group
    // The lowest level touched on the line, including the one it starts from: "interface" goes
    // from 1 to 2, so it has an end level of 2 and a minimum of 1.
    int32_t MinLevel;
};

struct Fixture {
    const char* Name;
    // May be nullptr, which leaves the highlighter at its defaults.
    void (*Setup)(TVorPasHighlighter&);
    std::vector<Line> Lines;
};

// The whole text is scanned before the first comparison. The checks are EXPECTs, so one wrong line
// does not hide the others, and the traces name the fixture and the line.
void Check(const Fixture& fx) {
    SCOPED_TRACE(fx.Name);
    std::vector<std::string> text;
    for (const Line& l : fx.Lines) text.push_back(l.Text);
    TPasFixture f(text, fx.Setup);
    for (size_t i = 0; i < fx.Lines.size(); ++i) {
        const Line& l = fx.Lines[i];
        const auto line = static_cast<int32_t>(i);
        SCOPED_TRACE("line " + std::to_string(i) + ": " + l.Text);
        EXPECT_EQ(f.Tokens(line), ParseTokens(l.Tokens));
        EXPECT_EQ(test::NodeTexts(f.Highlighter, line), l.Nodes);
        EXPECT_EQ(f.Highlighter.FoldBlockEndLevel(line, PasFoldGroupCode), l.EndLevel);
        EXPECT_EQ(f.Highlighter.FoldBlockMinLevel(line, PasFoldGroupCode), l.MinLevel);
    }
}

// Two ways for a section to end: the interface section closes at column 10, the end of the uses
// line, because "implementation" follows, and the implementation section opens and closes on its
// own line because "end." follows.
TEST(PasGolden, UnitWithInterfaceAndImplementation) {
    Check({"unit",
           nullptr,
           {
               {"unit U1;", "Kunit|_ |IU1|Y;", {"open Unit 0-4 f0>1"}, 1, 0},
               {"interface", "Kinterface", {"open UnitSection 0-9 f1>2"}, 2, 1},
               {"uses A, B;",
                "Kuses|_ |IA|Y,|_ |IB|Y;",
                {"open Uses 0-4 f2>3 one nofold", "close Uses 9-10 f3>2 one nofold",
                 "close UnitSection 10-10 f2>1 next"},
                1,
                1},
               {"implementation",
                "Kimplementation",
                {"open UnitSection 0-14 f1>2 one nofold", "close UnitSection 14-14 f2>1 one next nofold"},
                1,
                1},
               {"end.", "Kend|Y.", {"close Unit 0-3 f1>0"}, 0, 0},
           }});
}

// A visibility section closes on the last member's line, since the next line starts with "public"
// or "end". The type section is still open when the text runs out, so it gets a zero-width close
// marked "end" on the last line. The method in the class opens no Procedure block.
TEST(PasGolden, ClassWithSectionsAndProperty) {
    Check({"class",
           nullptr,
           {
               {"type", "Ktype", {"open Section 0-4 f0>1"}, 1, 0},
               {"  TFoo = class(TBase)", "_  |ITFoo|_ |Y=|_ |Kclass|Y(|ITBase|Y)", {"open Class 9-14 f1>2"}, 2, 1},
               {"  private", "_  |Kprivate", {"open ClassSection 2-9 f2>3"}, 3, 2},
               {"    FX: Integer;", "_    |IFX|Y:|_ |IInteger|Y;", {"close ClassSection 16-16 f3>2 next"}, 2, 2},
               {"  public", "_  |Kpublic", {"open ClassSection 2-8 f2>3"}, 3, 2},
               {"    property X: Integer read FX write FX;",
                "_    |Kproperty|_ |IX|Y:|_ |IInteger|_ |Kread|_ |IFX|_ |Kwrite|_ |IFX|Y;",
                {},
                3,
                3},
               {"    procedure Run; virtual; abstract;",
                "_    |Kprocedure|_ |IRun|Y;|_ |Mvirtual|Y;|_ |Mabstract|Y;",
                {"close ClassSection 37-37 f3>2 next"},
                2,
                2},
               {"  end;", "_  |Kend|Y;", {"close Class 2-5 f2>1", "close Section 6-6 f1>0 end"}, 0, 0},
           }});
}

// One "end" can close two blocks: after a routine's body it closes ProcBeginEnd and then
// Procedure. "case X of" gives three nodes, a one-line pair from "case" to "of" and the fold that
// stays open from "of". CaseElse is disabled by default, so opening it leaves the level at 4.
TEST(PasGolden, NestedProceduresAndCaseWithElse) {
    Check({"procedures",
           nullptr,
           {
               {"program P;", "Kprogram|_ |IP|Y;", {"open Program 0-7 f0>1"}, 1, 0},
               {"procedure Outer;", "Kprocedure|_ |IOuter|Y;", {"open Procedure 0-9 f1>2"}, 2, 1},
               {"  procedure Inner;", "_  |Kprocedure|_ |IInner|Y;", {"open Procedure 2-11 f2>3"}, 3, 2},
               {"  begin", "_  |Kbegin", {"open ProcBeginEnd 2-7 f3>4"}, 4, 3},
               {"  end;", "_  |Kend|Y;", {"close ProcBeginEnd 2-5 f4>3", "close Procedure 2-5 f3>2"}, 2, 2},
               {"begin", "Kbegin", {"open ProcBeginEnd 0-5 f2>3"}, 3, 2},
               {"  case X of",
                "_  |Kcase|_ |IX|_ |Kof",
                {"open Case 2-6 f3>4 one nofold", "close Case 9-11 f4>3 one nofold", "open Case 9-11 f3>4"},
                4,
                3},
               {"    1, 2: Y;", "_    |N1|Y,|_ |N2|Y:|_ |IY|Y;", {}, 4, 4},
               {"  else", "_  |Kelse", {"open CaseElse 2-6 f4>4 nofold"}, 4, 4},
               {"    Z;", "_    |IZ|Y;", {}, 4, 4},
               {"  end;", "_  |Kend|Y;", {"close CaseElse 2-5 f5>5 nofold", "close Case 2-5 f4>3"}, 3, 3},
               {"end;", "Kend|Y;", {"close ProcBeginEnd 0-3 f3>2", "close Procedure 0-3 f2>1"}, 1, 1},
               {"begin", "Kbegin", {"open BeginEnd 0-5 f1>2"}, 2, 1},
               {"end.", "Kend|Y.", {"close BeginEnd 0-3 f2>1", "close Program 0-3 f1>0"}, 0, 0},
           }});
}

// The variant part has no "end" of its own: the record's "end" closes RecordCase and then Record,
// and the end of the text closes the type section, taking the level from 3 to 0.
TEST(PasGolden, RecordWithVariants) {
    Check({"record",
           nullptr,
           {
               {"type", "Ktype", {"open Section 0-4 f0>1"}, 1, 0},
               {"  R = record", "_  |IR|_ |Y=|_ |Krecord", {"open Record 6-12 f1>2"}, 2, 1},
               {"    A: Integer;", "_    |IA|Y:|_ |IInteger|Y;", {}, 2, 2},
               {"    case K: Byte of",
                "_    |Kcase|_ |IK|Y:|_ |IByte|_ |Kof",
                {"open RecordCase 4-8 f2>3 one nofold", "close RecordCase 17-19 f3>2 one nofold",
                 "open RecordCase 17-19 f2>3"},
                3,
                2},
               {"      0: (X: Integer);",
                "_      |N0|Y:|_ |Y(|IX|Y:|_ |IInteger|Y)|Y;",
                {"open RecordCaseSection 9-10 f3>4 one nofold", "close RecordCaseSection 20-21 f4>3 one nofold"},
                3,
                3},
               {"      1: (Y, Z: Char);",
                "_      |N1|Y:|_ |Y(|IY|Y,|_ |IZ|Y:|_ |IChar|Y)|Y;",
                {"open RecordCaseSection 9-10 f3>4 one nofold", "close RecordCaseSection 20-21 f4>3 one nofold"},
                3,
                3},
               {"  end;",
                "_  |Kend|Y;",
                {"close RecordCase 2-5 f3>2", "close Record 2-5 f2>1", "close Section 6-6 f1>0 end"},
                0,
                0},
           }});
}

// Inside asm, words, numbers and punctuation take the assembler kind. The "end" in the label
// "@end" is one of those words and must not close the block, so the level stays at 2.
TEST(PasGolden, AsmBlock) {
    Check({"asm",
           nullptr,
           {
               {"begin", "Kbegin", {"open BeginEnd 0-5 f0>1"}, 1, 0},
               {"  asm", "_  |Kasm", {"open Asm 2-5 f1>2"}, 2, 1},
               {"    mov eax, 1", "_    |Amov|_ |Aeax|A,|_ |A1", {}, 2, 2},
               {"  @end:", "_  |A@|Aend|A:", {}, 2, 2},
               {"  end;", "_  |Kend|Y;", {"close Asm 2-5 f2>1"}, 1, 1},
               {"end.", "Kend|Y.", {"close BeginEnd 0-3 f1>0"}, 0, 0},
           }});
}

// The first '}' at column 8 ends the comment, and the rest is scanned as code.
TEST(PasGolden, BraceCommentsDoNotNestInDelphiMode) {
    Check({"delphi comments",
           nullptr,
           {
               {"{ a { b } c }",
                "C{ a { b }|_ |Ic|_ |Y}",
                {"open BraceComment 0-1 f0>1 one", "close BraceComment 8-9 f1>0 one"},
                0,
                0},
           }});
}

// The same comment as in Delphi mode now runs to column 12, with a NestedComment inside. After the
// modeswitch the first "*)" ends the comment again.
TEST(PasGolden, CommentsNestPerModeDirective) {
    Check({"objfpc comments",
           nullptr,
           {
               {"{$mode objfpc}", "D{$mode objfpc}", {}, 0, 0},
               {"{ a { b } c }",
                "C{ a { b } c }",
                {"open BraceComment 0-1 f0>1 one", "open NestedComment 4-5 f1>2 one",
                 "close NestedComment 8-9 f2>1 one", "close BraceComment 12-13 f1>0 one"},
                0,
                0},
               {"{$modeswitch nestedcomments-}", "D{$modeswitch nestedcomments-}", {}, 0, 0},
               {"(* x (* y *) z *)",
                "C(* x (* y *)|_ |Iz|_ |Y*|Y)",
                {"open AnsiComment 0-2 f0>1 one", "close AnsiComment 10-12 f1>0 one"},
                0,
                0},
           }});
}

TEST(PasGolden, ConditionalAndRegionDirectives) {
    const Fixture fx{"directives",
                     nullptr,
                     {
                         {"{$ifdef A}", "D{$ifdef A}", {"open IfDef 1-7 f0>1"}, 0, 0},
                         {"x;", "Ix|Y;", {}, 0, 0},
                         {"{$else}", "D{$else}", {"close IfDef 1-6 f1>0", "open IfDef 1-6 f0>1"}, 0, 0},
                         {"y;", "Iy|Y;", {}, 0, 0},
                         {"{$endif}", "D{$endif}", {"close IfDef 1-7 f1>0"}, 0, 0},
                         {"{$region 'r'}", "D{$region 'r'}", {"open Region 1-8 f0>1"}, 0, 0},
                         {"z;", "Iz|Y;", {}, 0, 0},
                         {"{%endregion}", "E{%endregion}", {"close Region 1-11 f1>0"}, 0, 0},
                         {"w;", "Iw|Y;", {}, 0, 0},
                     }};
    // The rows above expect 0 for the code group throughout, as conditionals and regions have
    // groups of their own; the checks below look at those groups.
    Check(fx);
    std::vector<std::string> text;
    for (const Line& l : fx.Lines) text.push_back(l.Text);
    TPasFixture f(text);
    auto& h = f.Highlighter;
    struct Row {
        int32_t line, group, end, min;
    };
    const Row rows[] = {
        {0, PasFoldGroupIfDef, 1, 0},  {1, PasFoldGroupIfDef, 1, 1},  {2, PasFoldGroupIfDef, 1, 0},
        {3, PasFoldGroupIfDef, 1, 1},  {4, PasFoldGroupIfDef, 0, 0},  {5, PasFoldGroupIfDef, 0, 0},
        {5, PasFoldGroupRegion, 1, 0}, {6, PasFoldGroupRegion, 1, 1}, {7, PasFoldGroupRegion, 0, 0},
        {2, 0, 1, 0},                  {6, 0, 1, 1},                  {8, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(h.FoldBlockEndLevel(r.line, r.group), r.end);
        EXPECT_EQ(h.FoldBlockMinLevel(r.line, r.group), r.min);
    }
    EXPECT_EQ(h.FoldEndLine(0, 0), 2);
    EXPECT_EQ(h.FoldLineLength(0, 0), 1);  // line 2 opens the else branch: one line less
    EXPECT_EQ(h.FoldEndLine(5, 0), 7);
    EXPECT_EQ(h.GetFoldTypeAtNodeIndex(0, 0, false), PasFoldGroupIfDef);
    EXPECT_EQ(h.GetFoldTypeAtNodeIndex(5, 0, false), PasFoldGroupRegion);
}

void DoubleQuoteStrings(TVorPasHighlighter& h) { h.SetStringMultilineMode({spmsmDoubleQuote}); }

TEST(PasGolden, StringsAndControlCharacters) {
    // By default a double quote is a plain symbol and an open single-quoted string ends with its
    // line. "^M" after '+' is a control character, while '^' after the identifier p is a symbol;
    // "#$" without digits is a symbol too.
    Check({"strings",
           nullptr,
           {
               {"begin", "Kbegin", {"open BeginEnd 0-5 f0>1"}, 1, 0},
               {"s := 'it''s' + #13#10 + ^M + 'open",
                "Is|_ |Y:=|_ |S'it''s'|_ |Y+|_ |S#13|S#10|_ |Y+|_ |S^M|_ |Y+|_ |S'open",
                {},
                1,
                1},
               {"t := \"a", "It|_ |Y:=|_ |Y\"|Ia", {}, 1, 1},
               {"b\";", "Ib|Y\"|Y;", {}, 1, 1},
               {"c := #$ + p^;", "Ic|_ |Y:=|_ |Y#$|_ |Y+|_ |Ip|Y^|Y;", {}, 1, 1},
               {"end.", "Kend|Y.", {"close BeginEnd 0-3 f1>0"}, 0, 0},
           }});
    // With spmsmDoubleQuote the string runs on over line ends. The doubled quote in the second row
    // stays inside it, and the single quote after d ends it.
    Check({"multi-line strings",
           DoubleQuoteStrings,
           {
               {"begin", "Kbegin", {"open BeginEnd 0-5 f0>1"}, 1, 0},
               {"t := \"a", "It|_ |Y:=|_ |S\"a", {}, 1, 1},
               {"b\"\"c", "Sb\"\"c", {}, 1, 1},
               {"d\";", "Sd\"|Y;", {}, 1, 1},
               {"end.", "Kend|Y.", {"close BeginEnd 0-3 f1>0"}, 0, 0},
           }});
}

TEST(PasGolden, NumbersRangesAndEscapedWords) {
    // "&begin" is an identifier and opens no block, so the level stays at 1. In "1..2" the first
    // dot is not taken as a decimal point, yet "2e" is one number without an exponent. A lone '&',
    // '$' or '%' is a symbol.
    Check({"numbers",
           nullptr,
           {
               {"begin", "Kbegin", {"open BeginEnd 0-5 f0>1"}, 1, 0},
               {"&begin := 1..2;", "I&begin|_ |Y:=|_ |N1|Y..|N2|Y;", {}, 1, 1},
               {"x := &17 + $1F + %10 + 1.5e3 + 2e;",
                "Ix|_ |Y:=|_ |N&17|_ |Y+|_ |N$1F|_ |Y+|_ |N%10|_ |Y+|_ |N1.5e3|_ |Y+|_ |N2e|Y;",
                {},
                1,
                1},
               {"y := & + $ + % + _x1 + BEGIN2 + \x7F\xC3\xA4;",
                "Iy|_ |Y:=|_ |Y&|_ |Y+|_ |Y$|_ |Y+|_ |Y%|_ |Y+|_ |I_x1|_ |Y+|_ |IBEGIN2|_ |Y+|_ |U\x7F\xC3\xA4|Y;",
                {},
                1,
                1},
               {"end.", "Kend|Y.", {"close BeginEnd 0-3 f1>0"}, 0, 0},
           }});
}

TEST(PasGolden, ForwardClassAndClassReference) {
    // "class;" and "class of" have no body, so their blocks close at the ';' of the same line and
    // the level stays at 1. Without that, the "end" of TObj would leave the earlier classes open.
    Check({"forward class",
           nullptr,
           {
               {"type", "Ktype", {"open Section 0-4 f0>1"}, 1, 0},
               {"  TFwd = class;",
                "_  |ITFwd|_ |Y=|_ |Kclass|Y;",
                {"open Class 9-14 f1>2 one nofold", "close Class 14-15 f2>1 one nofold"},
                1,
                1},
               {"  TRef = class of TFwd;",
                "_  |ITRef|_ |Y=|_ |Kclass|_ |Kof|_ |ITFwd|Y;",
                {"open Class 9-14 f1>2 one nofold", "close Class 22-23 f2>1 one nofold"},
                1,
                1},
               {"  TObj = class", "_  |ITObj|_ |Y=|_ |Kclass", {"open Class 9-14 f1>2"}, 2, 1},
               {"  end;", "_  |Kend|Y;", {"close Class 2-5 f2>1", "close Section 6-6 f1>0 end"}, 0, 0},
           }});
}

TEST(PasGolden, ExternalProcedureWithCallingConvention) {
    // An external routine has no body to wait for, so Procedure closes at the word "external",
    // columns 34 to 42. The section closes on the same line because "end." follows, which leaves
    // that last line without nodes.
    Check({"external",
           nullptr,
           {
               {"implementation", "Kimplementation", {"open UnitSection 0-14 f0>1"}, 1, 0},
               {"procedure Foo(a: Integer); cdecl; external 'lib' name 'foo';",
                "Kprocedure|_ |IFoo|Y(|Ia|Y:|_ |IInteger|Y)|Y;|_ |Mcdecl|Y;|_ |Mexternal|_ |S'lib'|_ |Mname|_ "
                "|S'foo'|Y;",
                {"open Procedure 0-9 f1>2 one nofold", "close Procedure 34-42 f2>1 one nofold",
                 "close UnitSection 60-60 f1>0 next"},
                0,
                0},
               {"end.", "Kend|Y.", {}, 0, 0},
           }});
}

}  // namespace
}  // namespace vor
