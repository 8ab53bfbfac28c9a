#include "highlight/languages/php_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TLanguageCase;

// The kinds by their numbers, and the attribute each reports.
constexpr int32_t Cm = phkComment, Id = phkIdentifier, In = phkInvalidSymbol, Kw = phkKey, Nl = phkNull,
                  Nm = phkNumber, Sp = phkSpace, St = phkString, Sy = phkSymbol, Un = phkUnknown, Va = phkVariable;
constexpr uint32_t Pln = phrUnknown, Sq = phrSingleString, Dq = phrDoubleString, Cmt = phrComment;
const std::map<int32_t, std::string> kKindAttribute = {
    {Cm, "Comment"}, {Id, "Identifier"}, {In, "Invalid symbol"}, {Kw, "Reserved word"}, {Nm, "Number"},
    {Sp, "Space"},   {St, "String"},     {Sy, "Symbol"},         {Un, "Identifier"},    {Va, "Variable"}};

const TLanguageCase kCases[] = {
    {"empty line", {""}, Pln, {{}}, {Pln}},
    {"empty line inside a block comment keeps it open", {""}, Cmt, {{}}, {Cmt}},
    {"empty line inside a string keeps it open", {"", ""}, Dq, {{}, {}}, {Dq, Dq}},
    {"keywords ignore case",
     {"echo ECHO Echo eChO __FILE__ __file__ highlight_string Old_Function endwhile2"},
     Pln,
     {{{"echo", Kw}, {" ", Sp}, {"ECHO", Kw}, {" ", Sp}, {"Echo", Kw}, {" ", Sp}, {"eChO", Kw}, {" ", Sp},
       {"__FILE__", Kw}, {" ", Sp}, {"__file__", Kw}, {" ", Sp}, {"highlight_string", Kw}, {" ", Sp},
       {"Old_Function", Kw}, {" ", Sp}, {"endwhile2", Id}}},
     {Pln}},
    {"the opening tag is symbols and a word",
     {"<?php ?>"},
     Pln,
     {{{"<", Sy}, {"?", Sy}, {"php", Id}, {" ", Sp}, {"?", Sy}, {">", Sy}}},
     {Pln}},
    {"numbers",
     {"0x1F 1.5e3 10L 1-2 1..5 7.a"},
     Pln,
     {{{"0x1F", Nm}, {" ", Sp}, {"1.5e3", Nm}, {" ", Sp}, {"10L", Nm}, {" ", Sp}, {"1-2", Nm}, {" ", Sp},
       {"1", Nm}, {".", Sy}, {".", Sy}, {"5", Nm}, {" ", Sp}, {"7.a", Nm}}},
     {Pln}},
    {"variables and members outside strings",
     {"$a->b $_x1 $ $$y"},
     Pln,
     {{{"$a", Va}, {"->", Sy}, {"b", Id}, {" ", Sp}, {"$_x1", Va}, {" ", Sp}, {"$", Va}, {" ", Sp}, {"$", Va},
       {"$y", Va}}},
     {Pln}},
    {"operators",
     {"a===b!==c<<=d<<e<=f=>g>>h>=i&&j&=k||l|=m++n+=o--p-=q%=r*=s^=t/=u/v"},
     Pln,
     {{{"a", Id}, {"==", Sy}, {"=", Sy}, {"b", Id}, {"!=", Sy}, {"=", Sy}, {"c", Id}, {"<<=", Sy}, {"d", Id},
       {"<<", Sy}, {"e", Id}, {"<=", Sy}, {"f", Id}, {"=>", Sy}, {"g", Id}, {">>", Sy}, {"h", Id}, {">=", Sy},
       {"i", Id}, {"&&", Sy}, {"j", Id}, {"&=", Sy}, {"k", Id}, {"||", Sy}, {"l", Id}, {"|=", Sy}, {"m", Id},
       {"++", Sy}, {"n", Id}, {"+=", Sy}, {"o", Id}, {"--", Sy}, {"p", Id}, {"-=", Sy}, {"q", Id}, {"%=", Sy},
       {"r", Id}, {"*=", Sy}, {"s", Id}, {"^=", Sy}, {"t", Id}, {"/=", Sy}, {"u", Id}, {"/", Sy}, {"v", Id}}},
     {Pln}},
    {"single-byte symbols",
     {"(),.:;?[]{}~!%*^&+-<>| ="},
     Pln,
     {{{"(", Sy}, {")", Sy}, {",", Sy}, {".", Sy}, {":", Sy}, {";", Sy}, {"?", Sy}, {"[", Sy}, {"]", Sy},
       {"{", Sy}, {"}", Sy}, {"~", Sy}, {"!", Sy}, {"%", Sy}, {"*", Sy}, {"^", Sy}, {"&", Sy}, {"+", Sy},
       {"-", Sy}, {"<", Sy}, {">", Sy}, {"|", Sy}, {" ", Sp}, {"=", Sy}}},
     {Pln}},
    {"the at sign, backquotes and high bytes",
     {"@f `ls` \\x \x7f\xc3\xa9z"},
     Pln,
     {{{"@", In}, {"f", Id}, {" ", Sp}, {"`", Un}, {"ls", Id}, {"`", Un}, {" ", Sp}, {"\\", Un}, {"x", Id},
       {" ", Sp}, {"\x7f\xc3\xa9", Un}, {"z", Id}}},
     {Pln}},
    {"comments",
     {"# a */ b", "x // c", "/* d */ e /* f"},
     Pln,
     {{{"# a */ b", Cm}}, {{"x", Id}, {" ", Sp}, {"// c", Cm}}, {{"/* d */", Cm}, {" ", Sp}, {"e", Id}, {" ", Sp},
       {"/* f", Cm}}},
     {Pln, Pln, Cmt}},
    {"a block comment across lines",
     {"/* a", "", "b */ c"},
     Pln,
     {{{"/* a", Cm}}, {}, {{"b */", Cm}, {" ", Sp}, {"c", Id}}},
     {Cmt, Cmt, Pln}},
    {"single-quoted strings",
     {"'it''s' 'it\\'s' '$x' 'a\\\\' b"},
     Pln,
     {{{"'it'", St}, {"'s'", St}, {" ", Sp}, {"'it\\'s'", St}, {" ", Sp}, {"'$x'", St}, {" ", Sp}, {"'a\\\\'", St},
       {" ", Sp}, {"b", Id}}},
     {Pln}},
    {"a string across lines",
     {"x = \"abc", "def", "g\" h"},
     Pln,
     {{{"x", Id}, {" ", Sp}, {"=", Sy}, {" ", Sp}, {"\"abc", St}}, {{"def", St}}, {{"g\"", St}, {" ", Sp}, {"h", Id}}},
     {Dq, Dq, Pln}},
    {"a single-quoted string across lines takes the line break",
     {"'a\r\n", "b' c"},
     Pln,
     {{{"'a\r", St}, {"\n", Sp}}, {{"b'", St}, {" ", Sp}, {"c", Id}}},
     {Sq, Pln}},
    {"variables embedded in a double-quoted string",
     {"\"a $b c\""},
     Pln,
     {{{"\"a ", St}, {"$b", Va}, {" c\"", St}}},
     {Pln}},
    {"indexes and members of embedded variables",
     {"\"$a[0] $a['key'] $o->n->f $a[$i] $a[b c]\""},
     Pln,
     {{{"\"", St}, {"$a[0]", Va}, {" ", St}, {"$a['key']", Va}, {" ", St}, {"$o->n->f", Va}, {" ", St}, {"$a", Va},
       {"[", St}, {"$i", Va}, {"] ", St}, {"$a", Va}, {"[b c]\"", St}}},
     {Pln}},
    {"braced embedded expressions",
     {"\"x{$a['k']}y${b}z{$c{1}}\""},
     Pln,
     {{{"\"x", St}, {"{$a['k']}", Va}, {"y", St}, {"${b}", Va}, {"z", St}, {"{$c{1}}", Va}, {"\"", St}}},
     {Pln}},
    {"escaped and unescaped dollar signs",
     {"\"\\$a \\\\$b \\{$c\""},
     Pln,
     {{{"\"\\$a \\\\", St}, {"$b", Va}, {" \\{$c\"", St}}},
     {Pln}},
    {"two variables in a row leave an empty string part",
     {"\"$a$b\""},
     Pln,
     {{{"\"", St}, {"$a", Va}, {"", St}, {"$b", Va}, {"\"", St}}},
     {Pln}},
    {"a continued string that begins with a variable",
     {"\"x", "$y z\""},
     Pln,
     {{{"\"x", St}}, {{"", St}, {"$y", Va}, {" z\"", St}}},
     {Dq, Pln}},
    {"a braced variable left open at the line end",
     {"\"{$a[", "b]}\" c"},
     Pln,
     {{{"\"", St}, {"{$a[", Va}}, {{"b]}\"", St}, {" ", Sp}, {"c", Id}}},
     {Dq, Pln}},
    {"an escaped quote keeps the string open",
     {"\"a\\\"b\" \"c\\\\\" d"},
     Pln,
     {{{"\"a\\\"b\"", St}, {" ", Sp}, {"\"c\\\\\"", St}, {" ", Sp}, {"d", Id}}},
     {Pln}},
    {"a NUL byte inside the line is a token, not the line's end",
     {std::string("a\0b", 3), std::string("/* x\0y */ z", 11)},
     Pln,
     {{{"a", Id}, {std::string(1, '\0'), Nl}, {"b", Id}},
      {{"/* x", Cm}, {std::string(1, '\0'), Nl}, {"y */", Cm}, {" ", Sp}, {"z", Id}}},
     {Pln, Pln}},
    {"spaces, control bytes and line breaks inside a line",
     {"\t \x01x\r\ny\nz\rw"},
     Pln,
     {{{"\t \x01", Sp}, {"x", Id}, {"\r\n", Sp}, {"y", Id}, {"\n", Sp}, {"z", Id}, {"\r", Sp}, {"w", Id}}},
     {Pln}},
};

class PHPFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(PHPFixture, TokensKindsAttributesAndRanges) {
    TVorPHPHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, PHPFixture, ::testing::ValuesIn(kCases),
                         test::CaseName);

TEST(PHPHighlighter, WordCharsAndSample) {
    TVorPHPHighlighter h;
    EXPECT_NE(h.GetSampleSource().find("<?php"), std::string::npos);
    const TVorCharSet ident = h.GetIdentifierChars();
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(ident.test(static_cast<size_t>(c)), IsAsciiWordByte(static_cast<uint8_t>(c)) || c >= 128) << c;
}

TEST(PHPHighlighter, AttributesWithTheirDefaults) {
    TVorPHPHighlighter h;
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
    test::ExpectDefaultAttributes(h, {{dakComment, h.CommentAttri()}, {dakIdentifier, h.IdentifierAttri()},
                                      {dakKeyword, h.KeyAttri()}, {dakString, h.StringAttri()},
                                      {dakWhitespace, h.SpaceAttri()}, {dakSymbol, h.SymbolAttri()},
                                      {dakNumber, h.NumberAttri()}, {dakVariable, h.VariableAttri()}});
}

TEST(PHPHighlighter, KeywordTable) {
    const TVorKeywordTable& k = TVorPHPHighlighter::Keywords();
    EXPECT_EQ(k.EntryCount(), 55);
    EXPECT_EQ(k.BucketCount(), 207);
    TVorPHPHighlighter h;
    for (const char* w : {"ECHO", "Highlight_File", "xor", "__line__"}) EXPECT_TRUE(h.IsKeyword(w)) << w;
    for (const char* w : {"php", "echo2", "", "foreach"}) EXPECT_FALSE(h.IsKeyword(w)) << w;
}

TEST(PHPHighlighter, NoLineEndsInsideAnEmbeddedVariable) {
    TVorPHPHighlighter h;
    EXPECT_FALSE(h.IsRangeValid(RangeFromInt(phrStringVariable)));
    h.SetRange(RangeFromInt(phrStringVariable));
    EXPECT_EQ(RangeToInt(h.GetRange()), phrUnknown);
}

}  // namespace
}  // namespace vor
