/*
 * Runs the PHP highlighter over short pieces of source and checks the tokens, their kinds and
 * attributes, and the state left at each line's end. Most checks sit in a table: one parameterised
 * test takes a row, makes a fresh highlighter and passes both to a shared checker with a map from
 * kind to attribute name. The state carries an open comment or string into the next line, so a
 * row's lines must run in order and a row may start inside such a construct. Separate tests pin
 * attribute defaults, identifier bytes, the keyword table and a state that may not cross a line
 * end.
 */
#include "highlight/languages/php_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TLanguageCase;

// The kinds by their numbers, and the attribute each reports.
constexpr int32_t Cm = 0, Id = 1, In = 2, Kw = 3, Nl = 4, Nm = 5, Sp = 6, St = 7, Sy = 8, Un = 9, Va = 10;
// Id and Un both report "Identifier", so only the kind number in a row tells a word from an
// unrecognised run. Nl, the kind of a NUL byte inside a line, has no entry.
const std::map<int32_t, std::string> kKindAttribute = {
    {Cm, "Comment"}, {Id, "Identifier"}, {In, "Invalid symbol"}, {Kw, "Reserved word"}, {Nm, "Number"},
    {Sp, "Space"},   {St, "String"},     {Sy, "Symbol"},         {Un, "Identifier"},    {Va, "Variable"}};

const TLanguageCase kCases[] = {
    {"empty line", {""}, 0, {{}}, {0}},
    {"empty line inside a block comment keeps it open", {""}, 3, {{}}, {3}},
    {"empty line inside a string keeps it open", {"", ""}, 2, {{}, {}}, {2, 2}},
    {"keywords ignore case",
     {"echo ECHO Echo eChO __FILE__ __file__ highlight_string Old_Function endwhile2"},
     0,
     {{{"echo", Kw}, {" ", Sp}, {"ECHO", Kw}, {" ", Sp}, {"Echo", Kw}, {" ", Sp}, {"eChO", Kw}, {" ", Sp},
       {"__FILE__", Kw}, {" ", Sp}, {"__file__", Kw}, {" ", Sp}, {"highlight_string", Kw}, {" ", Sp},
       {"Old_Function", Kw}, {" ", Sp}, {"endwhile2", Id}}},
     {0}},
    {"the opening tag is symbols and a word",
     {"<?php ?>"},
     0,
     {{{"<", Sy}, {"?", Sy}, {"php", Id}, {" ", Sp}, {"?", Sy}, {">", Sy}}},
     {0}},
    {"numbers",
     {"0x1F 1.5e3 10L 1-2 1..5 7.a"},
     0,
     {{{"0x1F", Nm}, {" ", Sp}, {"1.5e3", Nm}, {" ", Sp}, {"10L", Nm}, {" ", Sp}, {"1-2", Nm}, {" ", Sp},
       {"1", Nm}, {".", Sy}, {".", Sy}, {"5", Nm}, {" ", Sp}, {"7.a", Nm}}},
     {0}},
    {"variables and members outside strings",
     {"$a->b $_x1 $ $$y"},
     0,
     {{{"$a", Va}, {"->", Sy}, {"b", Id}, {" ", Sp}, {"$_x1", Va}, {" ", Sp}, {"$", Va}, {" ", Sp}, {"$", Va},
       {"$y", Va}}},
     {0}},
    {"operators",
     {"a===b!==c<<=d<<e<=f=>g>>h>=i&&j&=k||l|=m++n+=o--p-=q%=r*=s^=t/=u/v"},
     0,
     {{{"a", Id}, {"==", Sy}, {"=", Sy}, {"b", Id}, {"!=", Sy}, {"=", Sy}, {"c", Id}, {"<<=", Sy}, {"d", Id},
       {"<<", Sy}, {"e", Id}, {"<=", Sy}, {"f", Id}, {"=>", Sy}, {"g", Id}, {">>", Sy}, {"h", Id}, {">=", Sy},
       {"i", Id}, {"&&", Sy}, {"j", Id}, {"&=", Sy}, {"k", Id}, {"||", Sy}, {"l", Id}, {"|=", Sy}, {"m", Id},
       {"++", Sy}, {"n", Id}, {"+=", Sy}, {"o", Id}, {"--", Sy}, {"p", Id}, {"-=", Sy}, {"q", Id}, {"%=", Sy},
       {"r", Id}, {"*=", Sy}, {"s", Id}, {"^=", Sy}, {"t", Id}, {"/=", Sy}, {"u", Id}, {"/", Sy}, {"v", Id}}},
     {0}},
    {"single-byte symbols",
     {"(),.:;?[]{}~!%*^&+-<>| ="},
     0,
     {{{"(", Sy}, {")", Sy}, {",", Sy}, {".", Sy}, {":", Sy}, {";", Sy}, {"?", Sy}, {"[", Sy}, {"]", Sy},
       {"{", Sy}, {"}", Sy}, {"~", Sy}, {"!", Sy}, {"%", Sy}, {"*", Sy}, {"^", Sy}, {"&", Sy}, {"+", Sy},
       {"-", Sy}, {"<", Sy}, {">", Sy}, {"|", Sy}, {" ", Sp}, {"=", Sy}}},
     {0}},
    {"the at sign, backquotes and high bytes",
     {"@f `ls` \\x \x7f\xc3\xa9z"},
     0,
     {{{"@", In}, {"f", Id}, {" ", Sp}, {"`", Un}, {"ls", Id}, {"`", Un}, {" ", Sp}, {"\\", Un}, {"x", Id},
       {" ", Sp}, {"\x7f\xc3\xa9", Un}, {"z", Id}}},
     {0}},
    {"comments",
     {"# a */ b", "x // c", "/* d */ e /* f"},
     0,
     {{{"# a */ b", Cm}}, {{"x", Id}, {" ", Sp}, {"// c", Cm}}, {{"/* d */", Cm}, {" ", Sp}, {"e", Id}, {" ", Sp},
       {"/* f", Cm}}},
     {0, 0, 3}},
    {"a block comment across lines",
     {"/* a", "", "b */ c"},
     0,
     {{{"/* a", Cm}}, {}, {{"b */", Cm}, {" ", Sp}, {"c", Id}}},
     {3, 3, 0}},
    {"single-quoted strings",
     {"'it''s' 'it\\'s' '$x' 'a\\\\' b"},
     0,
     {{{"'it'", St}, {"'s'", St}, {" ", Sp}, {"'it\\'s'", St}, {" ", Sp}, {"'$x'", St}, {" ", Sp}, {"'a\\\\'", St},
       {" ", Sp}, {"b", Id}}},
     {0}},
    {"a string across lines",
     {"x = \"abc", "def", "g\" h"},
     0,
     {{{"x", Id}, {" ", Sp}, {"=", Sy}, {" ", Sp}, {"\"abc", St}}, {{"def", St}}, {{"g\"", St}, {" ", Sp}, {"h", Id}}},
     {2, 2, 0}},
    {"a single-quoted string across lines takes the line break",
     {"'a\r\n", "b' c"},
     0,
     {{{"'a\r", St}, {"\n", Sp}}, {{"b'", St}, {" ", Sp}, {"c", Id}}},
     {1, 0}},
    {"variables embedded in a double-quoted string",
     {"\"a $b c\""},
     0,
     {{{"\"a ", St}, {"$b", Va}, {" c\"", St}}},
     {0}},
    {"indexes and members of embedded variables",
     {"\"$a[0] $a['key'] $o->n->f $a[$i] $a[b c]\""},
     0,
     {{{"\"", St}, {"$a[0]", Va}, {" ", St}, {"$a['key']", Va}, {" ", St}, {"$o->n->f", Va}, {" ", St}, {"$a", Va},
       {"[", St}, {"$i", Va}, {"] ", St}, {"$a", Va}, {"[b c]\"", St}}},
     {0}},
    {"braced embedded expressions",
     {"\"x{$a['k']}y${b}z{$c{1}}\""},
     0,
     {{{"\"x", St}, {"{$a['k']}", Va}, {"y", St}, {"${b}", Va}, {"z", St}, {"{$c{1}}", Va}, {"\"", St}}},
     {0}},
    {"escaped and unescaped dollar signs",
     {"\"\\$a \\\\$b \\{$c\""},
     0,
     {{{"\"\\$a \\\\", St}, {"$b", Va}, {" \\{$c\"", St}}},
     {0}},
    {"two variables in a row leave an empty string part",
     {"\"$a$b\""},
     0,
     {{{"\"", St}, {"$a", Va}, {"", St}, {"$b", Va}, {"\"", St}}},
     {0}},
    {"a continued string that begins with a variable",
     {"\"x", "$y z\""},
     0,
     {{{"\"x", St}}, {{"", St}, {"$y", Va}, {" z\"", St}}},
     {2, 0}},
    {"a braced variable left open at the line end",
     {"\"{$a[", "b]}\" c"},
     0,
     {{{"\"", St}, {"{$a[", Va}}, {{"b]}\"", St}, {" ", Sp}, {"c", Id}}},
     {2, 0}},
    {"an escaped quote keeps the string open",
     {"\"a\\\"b\" \"c\\\\\" d"},
     0,
     {{{"\"a\\\"b\"", St}, {" ", Sp}, {"\"c\\\\\"", St}, {" ", Sp}, {"d", Id}}},
     {0}},
    {"a NUL byte inside the line is a token, not the line's end",
     {std::string("a\0b", 3), std::string("/* x\0y */ z", 11)},
     0,
     {{{"a", Id}, {std::string(1, '\0'), Nl}, {"b", Id}},
      {{"/* x", Cm}, {std::string(1, '\0'), Nl}, {"y */", Cm}, {" ", Sp}, {"z", Id}}},
     {0, 0}},
    {"spaces, control bytes and line breaks inside a line",
     {"\t \x01x\r\ny\nz\rw"},
     0,
     {{{"\t \x01", Sp}, {"x", Id}, {"\r\n", Sp}, {"y", Id}, {"\n", Sp}, {"z", Id}, {"\r", Sp}, {"w", Id}}},
     {0}},
};

// Adds nothing to the gtest base; its parameter type is what ties the tests to the rows of kCases.
class PHPFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(PHPFixture, TokensKindsAttributesAndRanges) {
    TVorPHPHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

// Each row becomes a test of its own. gtest demands unique names made of letters, digits and
// underscores, so two rows must not come out of CaseName alike.
INSTANTIATE_TEST_SUITE_P(Cases, PHPFixture, ::testing::ValuesIn(kCases),
                         test::CaseName);

TEST(PHPHighlighter, WordCharsAndSample) {
    TVorPHPHighlighter h;
    // The sample only has to contain the opening tag; the rest of its text can change without
    // breaking this test.
    EXPECT_NE(h.GetSampleSource().find("<?php"), std::string::npos);
    const TVorCharSet ident = h.GetIdentifierChars();
    // Runs over all 256 byte values with an int counter, because an 8-bit one would wrap from 255
    // to 0 and never end. Bytes from 128 up count as identifier bytes here, although the scanner
    // gives the bytes \xc3\xa9 the kind Un in the table above, so the two rules have to be kept
    // apart.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(ident.test(static_cast<size_t>(c)), IsAsciiWordByte(static_cast<uint8_t>(c)) || c >= 128) << c;
}

TEST(PHPHighlighter, AttributesWithTheirDefaults) {
    TVorPHPHighlighter h;
    // Only comments and reserved words have a default style; the other attributes must start with
    // an empty style set.
    test::ExpectAttributes(h, {
        {h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}},
        {h.IdentifierAttri(), "Identifier", &vors_attridentifier, {}},
        {h.InvalidSymbolAttri(), "Invalid symbol", &vors_attrinvalidsymbol, {}},
        {h.KeyAttri(), "Reserved word", &vors_attrreservedword, TFontStyles{fsBold}},
        {h.NumberAttri(), "Number", &vors_attrnumber, {}},
        {h.SpaceAttri(), "Space", &vors_attrspace, {}},
        {h.StringAttri(), "String", &vors_attrstring, {}},
        {h.SymbolAttri(), "Symbol", &vors_attrsymbol, {}},
        {h.VariableAttri(), "Variable", &vors_attrvariable, {}},
    });
    // Eight of the nine attributes are checked through the generic dak kinds. The one for invalid
    // symbols is not among them.
    test::ExpectDefaultAttributes(h, {{dakComment, h.CommentAttri()}, {dakIdentifier, h.IdentifierAttri()},
                                      {dakKeyword, h.KeyAttri()}, {dakString, h.StringAttri()},
                                      {dakWhitespace, h.SpaceAttri()}, {dakSymbol, h.SymbolAttri()},
                                      {dakNumber, h.NumberAttri()}, {dakVariable, h.VariableAttri()}});
}

TEST(PHPHighlighter, KeywordTable) {
    const TVorKeywordTable& k = TVorPHPHighlighter::Keywords();
    // Both counts are exact, so adding or removing a keyword means changing the first, and a
    // resized table means changing the second.
    EXPECT_EQ(k.EntryCount(), 55);
    EXPECT_EQ(k.BucketCount(), 207);
    TVorPHPHighlighter h;
    // Lookup ignores case, as the scanner does with the same words.
    for (const char* w : {"ECHO", "Highlight_File", "xor", "__line__"}) EXPECT_TRUE(h.IsKeyword(w)) << w;
    // The whole word must match, so "echo2" fails although "echo" is a keyword, and the empty word
    // is answered with false, not with an error.
    for (const char* w : {"php", "echo2", "", "foreach"}) EXPECT_FALSE(h.IsKeyword(w)) << w;
}

TEST(PHPHighlighter, NoLineEndsInsideAnEmbeddedVariable) {
    TVorPHPHighlighter h;
    // A line that breaks off inside an embedded variable ends in the string state instead: the row
    // with "{$a[" expects 2, and the next line goes on as string text.
    EXPECT_FALSE(h.IsRangeValid(RangeFromInt(phrStringVariable)));
    // Setting the state anyway does not fail. The highlighter falls back to phrUnknown, so a line
    // never starts in the middle of a variable this way.
    h.SetRange(RangeFromInt(phrStringVariable));
    EXPECT_EQ(RangeToInt(h.GetRange()), phrUnknown);
}

}  // namespace
}  // namespace vor
