// The Pascal scanner byte by byte: character classes, the byte handlers,
// carets, directives that switch the dialect, PasDoc tokens, the kinds and
// attributes reported inside and outside asm blocks, and the look-ahead over
// comments and lines.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/highlight/pascal_test_util.h"

namespace vor {
namespace {

using test::AfterLine;
using test::AtToken;
using test::ParseTokens;
using test::TPasFixture;
using test::TPasToken;

// The numbers that GetTokenKind returns and the bits the range flags are
// stored with.
static_assert(ptkAsm == 0 && ptkComment == 1 && ptkIdentifier == 2 && ptkKey == 3 && ptkModifier == 4 &&
              ptkNull == 5 && ptkNumber == 6 && ptkSpace == 7 && ptkString == 8 && ptkSymbol == 9 &&
              ptkDirective == 10 && ptkIdeDirective == 11 && ptkUnknown == 12);
// Only some enumerators are pinned, the first and last among them. Inserting one before a checked
// name shifts its number and stops the build, while swapping two unchecked neighbours goes
// unnoticed here.
static_assert(prfDoubleQuoteString == 0 && prfDirective == 5 && prfModeDirective == 11 && prfAtClassKeyword == 15 &&
              prfCaseLabel == 21 && prfAfterClassField == 25 && prfClassOf == 30);
static_assert(ptsNone == 0 && ptsExternalName == 5 && ptsAfterTypedConst == 7);
static_assert(pcmObjFPC == 0 && pcmDelphi == 1 && pcmTP == 3 && pcmMacPas == 5);

// The rows sit at the edges of each class: '0' and '9', 'A', 'F', 'G' and 'Z', plus neighbours
// such as '@', '[', '`' and '{' that must stay out. KeywordValue ignores case and numbers letters
// 1 to 26, '_' 27 and digits from 28, so '9' gives 28 + 9 = 37. Bytes that cannot be in an
// identifier give 0.
TEST(PasCharTables, ClassesOfBytes) {
    struct Row {
        int byte;
        bool ident;
        int value;
        bool hex, digit, space, underscoreOrDigit, letter;
    };
    // NUL, line feed and carriage return are not white space here, although their control byte
    // neighbours 1, 9, 11, 12 and 14 are. The bytes from 127 up belong to no class.
    const Row rows[] = {
        {0, false, 0, false, false, false, false, false},     {1, false, 0, false, false, true, false, false},
        {9, false, 0, false, false, true, false, false},      {10, false, 0, false, false, false, false, false},
        {11, false, 0, false, false, true, false, false},     {12, false, 0, false, false, true, false, false},
        {13, false, 0, false, false, false, false, false},    {14, false, 0, false, false, true, false, false},
        {32, false, 0, false, false, true, false, false},     {'!', false, 0, false, false, false, false, false},
        {'&', false, 0, false, false, false, false, false},   {'0', true, 28, true, true, false, true, false},
        {'9', true, 37, true, true, false, true, false},      {'@', false, 0, false, false, false, false, false},
        {'A', true, 1, true, false, false, false, true},      {'F', true, 6, true, false, false, false, true},
        {'G', true, 7, false, false, false, false, true},     {'Z', true, 26, false, false, false, false, true},
        {'[', false, 0, false, false, false, false, false},   {'_', true, 27, false, false, false, true, false},
        {'`', false, 0, false, false, false, false, false},   {'a', true, 1, true, false, false, false, true},
        {'f', true, 6, true, false, false, false, true},      {'g', true, 7, false, false, false, false, true},
        {'z', true, 26, false, false, false, false, true},    {'{', false, 0, false, false, false, false, false},
        {127, false, 0, false, false, false, false, false},   {0xC3, false, 0, false, false, false, false, false},
        {255, false, 0, false, false, false, false, false},
    };
    const TVorPasCharTables& t = PasCharTables();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.byte);
        // The byte is held as an int, so 0xC3 and 255 stay positive; taken from a signed char they
        // would turn into huge indexes.
        const auto i = static_cast<size_t>(r.byte);
        EXPECT_EQ(t.IsIdentifier[i], r.ident);
        EXPECT_EQ(t.KeywordValue[i], r.value);
        EXPECT_EQ(t.IsHexDigit[i], r.hex);
        EXPECT_EQ(t.IsDigit[i], r.digit);
        EXPECT_EQ(t.IsSpace[i], r.space);
        EXPECT_EQ(t.IsUnderscoreOrDigit[i], r.underscoreOrDigit);
        EXPECT_EQ(t.IsLetter[i], r.letter);
    }
}

// Lines scanned at the top of a text, where no block decides anything.
TEST(PasScanner, ByteHandlers) {
    struct Row {
        std::string text;
        std::vector<TPasToken> tokens;
    };
    // Broken forms fall apart instead of swallowing what follows: "#$g" gives the symbol "#$" and
    // an identifier, "&18" stops before the 8 because that is no octal digit, "1e-" keeps its sign
    // without digits, and "7.." leaves both dots to the symbol. A carriage return ends an open
    // string, and "(*)" does not close itself. The row with "|\x80|" is written out by hand
    // because ParseTokens splits at '|'.
    const Row rows[] = {
        {"#%101#&17#%#&#", ParseTokens("S#%101|S#&17|Y#%|Y#&|Y#")},
        {"#$1F#$g#9", ParseTokens("S#$1F|Y#$|Ig|S#9")},
        {"&18 &_x1 &", ParseTokens("N&1|N8|_ |I&_x1|_ |Y&")},
        {"1.5e+3x 1e- 7..", ParseTokens("N1.5e+3|Ix|_ |N1e-|_ |N7|Y..")},
        {"<=<>>=< >", ParseTokens("Y<=|Y<>|Y>=|Y<|_ |Y>")},
        {"!*+,-?\\`}~", ParseTokens("Y!|Y*|Y+|Y,|Y-|Y?|Y\\|Y`|Y}|Y~")},
        {"@@@x", ParseTokens("Y@@|Y@|Ix")},
        {"'a''b''' ''", ParseTokens("S'a''b'''|_ |S''")},
        {"'a\rb'", ParseTokens("S'a|_\r|Ib|S'")},
        {"\x01\x0b\x0c\x1f x", ParseTokens("_\x01\x0b\x0c\x1f |Ix")},
        {"as\xC3\xA4", ParseTokens("Kas|U\xC3\xA4")},
        {"a|\x80|b", {{"a", ptkIdentifier}, {"|\x80|", ptkUnknown}, {"b", ptkIdentifier}}},
        {"(*)*)x", ParseTokens("C(*)*)|Ix")},
        {"{}}(* a *)(*b", ParseTokens("C{}|Y}|C(* a *)|C(*b")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // Each row gets its own fixture, so a comment left open, as in "(*b", cannot reach the
        // next row. The vector constructor adds the text as one line, which keeps the row with the
        // carriage return whole.
        TPasFixture f(std::vector<std::string>{r.text});
        EXPECT_EQ(f.Tokens(0), r.tokens);
    }
}

TEST(PasScanner, TokenAttributesFollowTheKind) {
    TPasFixture f(std::vector<std::string>{"as x 1 'a' ; | {c} {$d}"});
    auto& h = f.Highlighter;
    struct Row {
        const char* token;
        TVorHighlighterAttributes* attr;
    };
    const Row rows[] = {
        {"as", h.KeyAttri()},       {"x", h.IdentifierAttri()},   {"1", h.NumberAttri()},
        {"'a'", h.StringAttri()},   {";", h.SymbolAttri()},       {"|", h.SymbolAttri()},
        {"{c}", h.CommentAttri()},  {"{$d}", h.DirectiveAttri()}, {" ", h.SpaceAttri()},
    };
    // Pointers are compared, so an equal looking copy of an attribute would fail. AtToken runs the
    // check at each matching token, which covers every single blank on the line.
    for (const Row& r : rows)
        AtToken(f, 0, r.token, [&](TVorPasHighlighter& s) { EXPECT_EQ(s.GetTokenAttribute(), r.attr) << r.token; });
    // The bar has the kind ptkUnknown yet shares the symbol attribute, so the kind cannot be
    // derived from the attribute.
    AtToken(f, 0, "|", [](TVorPasHighlighter& s) { EXPECT_EQ(s.GetTokenKind(), ptkUnknown); });
    // The position in this array is the index passed in, so reordering the entries changes what is
    // tested. Indexes 5 and 9 must give null.
    const TVorHighlighterAttributes* byIndex[] = {h.CommentAttri(), h.IdentifierAttri(), h.KeyAttri(),
                                                  h.StringAttri(),  h.SpaceAttri(),      nullptr,
                                                  h.NumberAttri(),  h.DirectiveAttri(),  h.AsmAttri(),
                                                  nullptr};
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(h.GetDefaultAttributeByIndex(i), byIndex[i]) << i;
    // Behind the last token there is no text: the pointer is null, the length 0 and the attribute
    // null. The start values "" and -1 differ from these results, so the check also proves that
    // GetTokenRef writes both outputs.
    AfterLine(f, 0, [](TVorPasHighlighter& s) {
        const char* start = "";
        int32_t len = -1;
        s.GetTokenRef(start, len);
        EXPECT_EQ(start, nullptr);
        EXPECT_EQ(len, 0);
        EXPECT_EQ(s.GetTokenKind(), ptkNull);
        EXPECT_EQ(s.GetTokenAttribute(), nullptr);
    });
}

// A caret is a control character only where a value may start.
TEST(PasScanner, CaretAsSymbolOrControlCharacter) {
    // The section decides about the caret after "=": under const "^M" is one string token, under
    // type "^T" is a pointer symbol and an identifier. The section lines therefore have to stay in
    // front of the lines they govern.
    TPasFixture f(std::vector<std::string>{"const", "  c = ^M;", "type", "  P = ^T;", "begin", "  c := ^{$I-}^",
                                           "  c := p^ + ^a;", "end."});
    EXPECT_EQ(f.Tokens(1), ParseTokens("_  |Ic|_ |Y=|_ |S^M|Y;"));
    EXPECT_EQ(f.Tokens(3), ParseTokens("_  |IP|_ |Y=|_ |Y^|IT|Y;"));
    // The caret does not take the brace as its character, so the directive is still recognised as
    // a whole. The caret after it, with nothing behind it, counts as a string.
    EXPECT_EQ(f.Tokens(5), ParseTokens("_  |Ic|_ |Y:=|_ |Y^|D{$I-}|S^"));
    // Both meanings on one line: after the identifier p the caret is a symbol, after "+" it starts
    // a value and takes the a with it.
    EXPECT_EQ(f.Tokens(6), ParseTokens("_  |Ic|_ |Y:=|_ |Ip|Y^|_ |Y+|_ |S^a|Y;"));
}

// "(." and ".)" stand for "[" and "]": the closing form lowers the level
// that the opening one raised.
TEST(PasScanner, AlternativeBracketsKeepTheLevel) {
    TPasFixture f(std::vector<std::string>{"a(. 1", ".) x"});
    EXPECT_EQ(f.Tokens(0), ParseTokens("Ia|Y(.|_ |N1"));
    EXPECT_EQ(f.Tokens(1), ParseTokens("Y.)|_ |Ix"));
    AfterLine(f, 0, [](TVorPasHighlighter& h) { EXPECT_EQ(h.BracketLevel(), 1); });
    AfterLine(f, 1, [](TVorPasHighlighter& h) { EXPECT_EQ(h.BracketLevel(), 0); });
}

TEST(PasScanner, ModeSwitchesWithoutAModeChange) {
    // The lines build on each other, so their order matters. Spelling variants are mixed in on
    // purpose: letter case, two blanks after "$mode", and a sign with or without a blank before
    // it.
    TPasFixture f(std::vector<std::string>{"{$modeswitch nestedcomments}", "{ a { b } c }",
                                           "{$ModeSwitch NestedComments -}", "{ a { b } c }", "{$mode  tp}",
                                           "{$modeswitch typehelpers+}", "{$modeswitch typehelpers -}",
                                           "{$modeswitch typehelpers}", "{$modeswitch typehelpers on}"});
    struct Row {
        int32_t line;
        TPascalCompilerMode mode;
        bool nested, helpers;
    };
    const Row rows[] = {
        {0, pcmDelphi, true, true}, {2, pcmDelphi, false, true}, {4, pcmTP, false, false}, {5, pcmTP, false, true},
        {6, pcmTP, false, false},   {7, pcmTP, false, true},     {8, pcmTP, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        AfterLine(f, r.line, [&](TVorPasHighlighter& h) {
            EXPECT_EQ(h.CompilerMode(), r.mode);
            EXPECT_EQ(h.NestedComments(), r.nested);
            EXPECT_EQ(h.TypeHelpers(), r.helpers);
        });
    }
    EXPECT_EQ(f.Tokens(1), ParseTokens("C{ a { b } c }"));
    // With nesting off the first closing brace ends the comment, which leaves c as an identifier
    // and the last brace as a symbol.
    EXPECT_EQ(f.Tokens(3), ParseTokens("C{ a { b }|_ |Ic|_ |Y}"));
    // The keyword check depends on the mode reached by the scan, so it is asked right after the
    // line that sets TP, where "class" is no keyword.
    AfterLine(f, 4, [](TVorPasHighlighter& h) {
        EXPECT_TRUE(h.RangeFlags().Contains(prfModeDirective));
        EXPECT_FALSE(h.IsKeyword("class"));
    });
}

TEST(PasScanner, DirectivesNestAndGoOnInTheNextLine) {
    // In Delphi mode a directive ends at the first closing brace. One without a closer runs on,
    // and the start of the next line up to its brace is still directive text.
    TPasFixture delphi(std::vector<std::string>{"{$define x { y } z}", "{$ifdef", "  A} x"});
    EXPECT_EQ(delphi.Tokens(0), ParseTokens("D{$define x { y }|_ |Iz|Y}"));
    EXPECT_EQ(delphi.Tokens(1), ParseTokens("D{$ifdef"));
    EXPECT_EQ(delphi.Tokens(2), ParseTokens("D  A}|_ |Ix"));
    TPasFixture objfpc(std::vector<std::string>{"{$mode objfpc}", "{$define x { y } z}", "w"});
    EXPECT_EQ(objfpc.Tokens(1), ParseTokens("D{$define x { y } z}"));
    // A plain identifier here proves that the nested directive was closed completely and nothing
    // of it was carried over.
    EXPECT_EQ(objfpc.Tokens(2), ParseTokens("Iw"));
}

// After "class of" no block opens, yet comments still nest: the text after
// an inner closer stays comment and the brackets stay balanced, so the next
// class declaration opens its block.
TEST(PasScanner, CommentsNestAfterClassOf) {
    TPasFixture f(std::vector<std::string>{"{$mode objfpc}", "type", "  TC = class of { a { b } c } TFoo;",
                                           "  TD = class of (* a (* b *) c *) TFoo;", "  TE = class", "  end;"});
    EXPECT_EQ(f.Tokens(2), ParseTokens("_  |ITC|_ |Y=|_ |Kclass|_ |Kof|_ |C{ a { b } c }|_ |ITFoo|Y;"));
    EXPECT_EQ(f.Tokens(3), ParseTokens("_  |ITD|_ |Y=|_ |Kclass|_ |Kof|_ |C(* a (* b *) c *)|_ |ITFoo|Y;"));
    for (int32_t line : {2, 3})
        AfterLine(f, line, [](TVorPasHighlighter& h) {
            EXPECT_EQ(h.TopPasBlockType(), pbtSection);
            EXPECT_EQ(h.BracketLevel(), 0);
        });
    // Without "of" the same keyword opens a class block, and the "end" on the next line returns to
    // the type section. An unbalanced level from the two lines before would upset this.
    AfterLine(f, 4, [](TVorPasHighlighter& h) { EXPECT_EQ(h.TopPasBlockType(), pbtClass); });
    AfterLine(f, 5, [](TVorPasHighlighter& h) { EXPECT_EQ(h.TopPasBlockType(), pbtSection); });
}

// The fixture runs this before it attaches the lines and scans them. The three colours differ so
// that a token's foreground tells which class it was given.
void PasDocAllColoured(TVorPasHighlighter& h) {
    h.PasDocKeyWord()->SetForeground(0x0000FF);
    h.PasDocSymbol()->SetForeground(0x00FF00);
    h.PasDocUnknown()->SetForeground(0xFF0000);
}

// Keywords match in capitals too, and a word is judged as a whole: "@tableofcontentsx" is one
// token with the unknown colour. In the IDE directive on the last line "@param" is not split off.
TEST(PasScanner, PasDocTokensOfEveryClass) {
    TPasFixture f(std::vector<std::string>{"{@-@)@NOAUTOLINKHERE @tableofcontentsx}", "x; // @param y",
                                           "{%Region @param}"},
                  PasDocAllColoured);
    EXPECT_EQ(f.Tokens(0), ParseTokens("C{|C@-|C@)|C@NOAUTOLINKHERE|C |C@tableofcontentsx|C}"));
    EXPECT_EQ(f.Tokens(1), ParseTokens("Ix|Y;|_ |C// |C@param|C y"));
    EXPECT_EQ(f.Tokens(2), ParseTokens("E{%Region @param}"));
    struct Row {
        const char* token;
        TColor colour;
    };
    for (const Row& r : {Row{"@-", 0x00FF00}, Row{"@NOAUTOLINKHERE", 0x0000FF}, Row{"@tableofcontentsx", 0xFF0000}})
        AtToken(f, 0, r.token, [&](TVorPasHighlighter& h) {
            EXPECT_EQ(h.GetTokenAttribute()->Foreground(), r.colour) << r.token;
            // The setup changes foregrounds and no styles, so the italic has to survive the
            // colouring.
            EXPECT_EQ(h.GetTokenAttribute()->Style(), TFontStyles{fsItalic}) << r.token;
        });
}

// Inside an asm block every token but comments, white space and directives
// is reported as assembler.
TEST(PasScanner, AsmBlockReportsAssemblerTokens) {
    TPasFixture f(std::vector<std::string>{"begin", "  asm", "    mov eax, 'a' // c", "    {$I x} (* y *) nop",
                                           "  end;", "end."});
    // Even the comma and the quoted text are reported as assembler, while on the next line "nop"
    // is assembler again after a directive and a comment.
    EXPECT_EQ(f.Tokens(2), ParseTokens("_    |Amov|_ |Aeax|A,|_ |A'a'|_ |C// c"));
    EXPECT_EQ(f.Tokens(3), ParseTokens("_    |D{$I x}|_ |C(* y *)|_ |Anop"));
    AtToken(f, 2, "mov", [](TVorPasHighlighter& h) { EXPECT_EQ(h.GetTokenAttribute(), h.AsmAttri()); });
}

// The look-ahead of the keyword reactions: the first token after white
// space and comments, looking into a limited number of further lines.
TEST(PasScanner, FindNextTokenSkipsCommentsAndLines) {
    struct Call {
        int32_t line, offset, maxLines;
        bool found;
        std::string text;
        int32_t pos, len;
    };
    // The offset counts from the end of the current token. In "z }; *) a" the token z ends at 1,
    // so offset 3 starts at 4, skips the blank and finds "*)" at 5 with length 2. The text
    // returned is the whole line that holds the token, and pos is a zero based index into it.
    auto run = [](TPasFixture& f, const Call& c) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " offset " + std::to_string(c.offset) + " lines " +
                     std::to_string(c.maxLines));
        auto& h = f.Highlighter;
        h.SetCurrentLines(&f.Lines);
        h.StartAtLine(c.line);
        std::string_view text;
        int32_t pos = -1;
        int32_t len = -1;
        // A failed ASSERT leaves this lambda, not the test, so the remaining calls still run. When
        // nothing is found the outputs are not compared, and the zeros in those rows are fillers.
        ASSERT_EQ(h.FindNextToken(c.offset, c.maxLines, text, pos, len), c.found);
        if (!c.found) return;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(len, c.len);
    };
    // Delphi mode: comments do not nest. The first token of each line is
    // current, so the look-ahead starts behind it.
    const std::vector<std::string> lines{"x (* a (* b *) c *)", "y { d { e } f }", "z }; *) a", "w // v",
                                         "   ",                 "(* u",            "*) t"};
    TPasFixture f(lines);
    for (const Call& c : {
             Call{0, 0, 0, true, lines[0], 15, 1},
             Call{1, 0, 0, true, lines[1], 12, 1},
             Call{2, 0, 0, true, lines[2], 2, 2},
             Call{2, 3, 0, true, lines[2], 5, 2},
             Call{3, 0, 0, false, "", 0, 0},
             Call{3, 0, 2, false, "", 0, 0},
             Call{3, 0, 3, true, lines[6], 3, 1},
             Call{6, 2, 5, false, "", 0, 0},
         })
        run(f, c);
    // With nesting on, the inner closers do not end the comments.
    const std::vector<std::string> nested{"{$mode objfpc}", "x (* a (* b *) c *) y", "y { d { e } f } z"};
    TPasFixture g(nested);
    // The same comment text as before now ends at its outer closer: the result moves from c at 15
    // to y at 20.
    run(g, Call{1, 0, 0, true, nested[1], 20, 1});
    run(g, Call{2, 0, 0, true, nested[2], 16, 1});
}

}  // namespace
}  // namespace vor
