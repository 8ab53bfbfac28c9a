/*
 * Fixes how the Perl highlighter cuts lines into tokens and which attribute each token gets. A
 * table of cases runs through ExpectCase in a parameterised suite, and two plain tests cover the
 * shape of the keyword table and the attributes. Every case starts and ends in range 0, because
 * this language carries nothing from one line to the next. The expected tokens record what the
 * scanner does, which is simpler than Perl's own grammar.
 */
#include "highlight/languages/perl_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TLanguageCase;

constexpr int32_t Cm = pltkComment, Id = pltkIdentifier, Kw = pltkKey, Nm = pltkNumber, Op = pltkOperator,
                  Pr = pltkPragma, Sp = pltkSpace, St = pltkString, Sy = pltkSymbol, Un = pltkUnknown,
                  Va = pltkVariable;
// A kind missing here would be expected to have no attribute, so a new kind used in the cases
// needs an entry too.
const std::map<int32_t, std::string> kKindAttribute = {
    {Cm, "Comment"}, {Id, "Identifier"}, {Kw, "Reserved word"}, {Nm, "Number"}, {Op, "Operator"}, {Pr, "Pragma"},
    {Sp, "Space"},   {St, "String"},     {Sy, "Symbol"},        {Un, "Illegal char"}, {Va, "Variable"}};

// Several results depend on the byte after the token. "%" and "x" are symbols before "=" or at the
// line end, but identifiers before a blank. A number stops ahead of "..", so "1..2" gives "1",
// ".." and "2", while "3.e" stays whole. "$^W" is one variable, but "$^B" falls into "$", "^" and
// "B". In 'a\'b' the second quote closes the string, "b" is an identifier and the last quote opens
// a new string that ends with the line. In """e" the doubled quote does not close the string.
const TLanguageCase kCases[] = {
    {"empty line", {""}, 0, {{}}, {0}},
    {"keywords compare byte by byte", {"print Print my $x = 1;"}, 0,
     {{{"print", Kw}, {" ", Sp}, {"Print", Id}, {" ", Sp}, {"my", Kw}, {" ", Sp}, {"$x", Id}, {" ", Sp}, {"=", Sy},
       {" ", Sp}, {"1", Nm}, {";", Sy}}},
     {0}},
    {"special variables", {"$ARGV $ENV @ARGV @INC %INC %ENV $FORMAT_LINE_BREAK_CHARACTERS"}, 0,
     {{{"$ARGV", Va}, {" ", Sp}, {"$ENV", Va}, {" ", Sp}, {"@ARGV", Va}, {" ", Sp}, {"@INC", Va}, {" ", Sp},
       {"%INC", Va}, {" ", Sp}, {"%ENV", Id}, {" ", Sp}, {"$FORMAT_LINE_BREAK_CHARACTERS", Va}}},
     {0}},
    {"punctuation and caret variables", {"$_[0] $$name $^W $^B $0$! $ x"}, 0,
     {{{"$_", Va}, {"[", Sy}, {"0", Nm}, {"]", Sy}, {" ", Sp}, {"$$", Va}, {"name", Id}, {" ", Sp}, {"$^W", Va},
       {" ", Sp}, {"$", Id}, {"^", Sy}, {"B", Id}, {" ", Sp}, {"$0", Va}, {"$!", Va}, {" ", Sp}, {"$", Id},
       {" ", Sp}, {"x", Sy}}},
     {0}},
    {"a caret variable at the line end", {"$^"}, 0, {{{"$^", Va}}}, {0}},
    {"pragmas and word operators", {"use strict; eq ne and or xor cmp"}, 0,
     {{{"use", Kw}, {" ", Sp}, {"strict", Pr}, {";", Sy}, {" ", Sp}, {"eq", Op}, {" ", Sp}, {"ne", Op}, {" ", Sp},
       {"and", Op}, {" ", Sp}, {"or", Op}, {" ", Sp}, {"xor", Op}, {" ", Sp}, {"cmp", Op}}},
     {0}},
    {"percent and x as operators or words", {"a % b %= c x 3 x= 2 %"}, 0,
     {{{"a", Id}, {" ", Sp}, {"%", Id}, {" ", Sp}, {"b", Id}, {" ", Sp}, {"%=", Sy}, {" ", Sp}, {"c", Id},
       {" ", Sp}, {"x", Id}, {" ", Sp}, {"3", Nm}, {" ", Sp}, {"x=", Sy}, {" ", Sp}, {"2", Nm}, {" ", Sp},
       {"%", Sy}}},
     {0}},
    {"x at the line end", {"x"}, 0, {{{"x", Sy}}}, {0}},
    {"a backslash does not escape in single quotes", {"'a\\'b'"}, 0, {{{"'a\\'", St}, {"b", Id}, {"'", St}}}, {0}},
    {"double-quoted strings", {"\"c\\\"d\" \"\"\"e\" \"\" \"open"}, 0,
     {{{"\"c\\\"d\"", St}, {" ", Sp}, {"\"\"\"e\"", St}, {" ", Sp}, {"\"\"", St}, {" ", Sp}, {"\"open", St}}},
     {0}},
    {"a double-quoted string does not continue", {"\"open", "y"}, 0, {{{"\"open", St}}, {{"y", Id}}}, {0, 0}},
    {"numbers and dots", {"1.5e+10 0x1F . 1..2 ... .= .x 3.e"}, 0,
     {{{"1.5e+10", Nm}, {" ", Sp}, {"0x1F", Nm}, {" ", Sp}, {".", Nm}, {" ", Sp}, {"1", Nm}, {"..", Sy},
       {"2", Nm}, {" ", Sp}, {"...", Sy}, {" ", Sp}, {".=", Sy}, {" ", Sp}, {".", Sy}, {"x", Id}, {" ", Sp},
       {"3.e", Nm}}},
     {0}},
    {"operators take their longest form",
     {"&&= && & :: == => =~ >>= <=> <<= -> !~ ||= ** **= ^= | ~"},
     0,
     {{{"&&=", Sy}, {" ", Sp}, {"&&", Sy}, {" ", Sp}, {"&", Sy}, {" ", Sp}, {"::", Sy}, {" ", Sp}, {"==", Sy},
       {" ", Sp}, {"=>", Sy}, {" ", Sp}, {"=~", Sy}, {" ", Sp}, {">>=", Sy}, {" ", Sp}, {"<=>", Sy}, {" ", Sp},
       {"<<=", Sy}, {" ", Sp}, {"->", Sy}, {" ", Sp}, {"!~", Sy}, {" ", Sp}, {"||=", Sy}, {" ", Sp}, {"**", Sy},
       {" ", Sp}, {"**=", Sy}, {" ", Sp}, {"^=", Sy}, {" ", Sp}, {"|", Sy}, {" ", Sp}, {"~", Sy}}},
     {0}},
    {"no here-documents, documentation blocks or patterns", {"<<EOF", "=head1", "/a/"}, 0,
     {{{"<<", Sy}, {"EOF", Id}}, {{"=", Sy}, {"head1", Id}}, {{"/", Sy}, {"a", Id}, {"/", Sy}}},
     {0, 0, 0}},
    {"comment and unrecognised bytes", {"`ls`\x7f\xc3\xa9 # c"}, 0,
     {{{"`", Un}, {"ls", Id}, {"`\x7f\xc3\xa9", Un}, {" ", Sp}, {"# c", Cm}}},
     {0}},
};

class PerlFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(PerlFixture, TokensKindsAttributesAndRanges) {
    // A fresh highlighter for each case, so no case can depend on another.
    TVorPerlHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

// Tests are named by index, as the descriptive case names contain blanks and punctuation that
// GoogleTest does not accept in a test name; those names still appear in the failure trace.
INSTANTIATE_TEST_SUITE_P(Cases, PerlFixture, ::testing::ValuesIn(kCases), test::CaseName);

TEST(PerlHighlighter, KeywordTable) {
    const TVorKeywordTable& k = TVorPerlHighlighter::Keywords();
    // The figures in this test describe the word list as a whole, so adding or removing a keyword
    // means adjusting them together: 282 words fill 238 of the 2168 buckets.
    EXPECT_EQ(k.EntryCount(), 282);
    EXPECT_EQ(k.BucketCount(), 2168);
    int32_t used = 0;
    size_t widest = 0;
    for (int32_t i = 0; i < k.BucketCount(); ++i) {
        used += k.Bucket(i).empty() ? 0 : 1;
        widest = std::max(widest, k.Bucket(i).size());
    }
    EXPECT_EQ(used, 238);
    // The fullest bucket bounds the work of a lookup: at most four words are compared.
    EXPECT_EQ(widest, 4u);
    // The last bucket is in use, so the table cannot be made smaller: with one bucket fewer, this
    // word's hash would be out of range.
    EXPECT_EQ(k.Bucket(2167).size(), 1u);
}

TEST(PerlHighlighter, AttributesAndSample) {
    TVorPerlHighlighter h;
    EXPECT_FALSE(h.GetSampleSource().empty());
    const TVorCharSet ident = h.GetIdentifierChars();
    // The signs "$", "%" and "@" count as identifier characters, which lets "$ARGV" or "@INC" be
    // looked up as one word; "&" does not and is scanned as a symbol.
    EXPECT_TRUE(ident.test('$') && ident.test('%') && ident.test('@') && ident.test(0x80) && !ident.test('&'));
    const TFontStyles bold{fsBold};
    // The list has to name all eleven attributes, because its length is compared with
    // GetAttributeCount. The last value of a row is the foreground, and only Space has one,
    // clWindow; backgrounds are left at clNone.
    test::ExpectAttributes(h, {{h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}, clNone},
                               {h.IdentifierAttri(), "Identifier", &vors_attridentifier, {}, clNone},
                               {h.InvalidAttri(), "Illegal char", &vors_attrillegalchar, {}, clNone},
                               {h.KeyAttri(), "Reserved word", &vors_attrreservedword, bold, clNone},
                               {h.NumberAttri(), "Number", &vors_attrnumber, {}, clNone},
                               {h.OperatorAttri(), "Operator", &vors_attroperator, {}, clNone},
                               {h.PragmaAttri(), "Pragma", &vors_attrpragma, bold, clNone},
                               {h.SpaceAttri(), "Space", &vors_attrspace, {}, clWindow},
                               {h.StringAttri(), "String", &vors_attrstring, {}, clNone},
                               {h.SymbolAttri(), "Symbol", &vors_attrsymbol, {}, clNone},
                               {h.VariableAttri(), "Variable", &vors_attrvariable, bold, clNone}});
    EXPECT_EQ(h.GetDefaultAttribute(dakVariable), h.VariableAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakSymbol), h.SymbolAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakDirective), nullptr);
    // No state between lines: the framework's nil range.
    EXPECT_EQ(h.GetRange(), nullptr);
}

}  // namespace
}  // namespace vor
