/*
 * Checks the CSS highlighter from the outside: a table of short lines fixes the tokens, their
 * kinds and the range value left at each line's end. CssFixture hands every row to
 * test::ExpectCase, where the start range stands for the state in which the line before ended. The
 * plain tests after it cover word characters, range limits, attribute defaults and the keyword
 * table. A range is made of two bits, 1 for an open comment and 2 for an open block, so its values
 * run from 0 to 3.
 */
#include "highlight/languages/css_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TLanguageCase;

// The kinds are bare literals, so nothing ties them to the highlighter at compile time: a change
// of numbering there has to be repeated here. The gap at 3 is filled by the next constant.
constexpr int32_t Cm = 0, Id = 1, Ky = 2, Nm = 4, Sp = 5, St = 6, Sy = 7, Mu = 8, Se = 9, Un = 10;
constexpr int32_t Nl = 3;  // the null kind: a NUL byte inside a line
// Un and Id both lead to the Identifier attribute, so a mix-up of the two shows only in the kind.
// The null kind has no entry, so this table names no attribute for it.
const std::map<int32_t, std::string> kKindAttribute = {
    {Cm, "Comment"}, {Id, "Identifier"}, {Ky, "Key"}, {Nm, "Number"}, {Sp, "Space"}, {St, "String"},
    {Sy, "Symbol"},  {Mu, "Measurement unit"}, {Se, "Selector"}, {Un, "Identifier"}};

// Each row holds its name, the lines, the range before the first line, the tokens of each line and
// the range after each line; the last two need one entry per line. In the row about a comment
// inside a block the ranges are 3 and 2: the brace gives 2, the open comment adds 1, and its end
// takes only that 1 away. Many bytes change kind with the block bit: a colon is Se outside a block
// and Sy inside.
const TLanguageCase kCases[] = {
    {"empty line", {""}, 0, {{}}, {0}},
    {"empty line inside a comment in a block", {""}, 3, {{}}, {3}},
    {"a rule on one line",
     {"body { color: #ff0000; }"},
     0,
     {{{"body", Id}, {" ", Sp}, {"{", Sy}, {" ", Sp}, {"color", Ky}, {":", Sy}, {" ", Sp}, {"#ff0000", Nm},
       {";", Sy}, {" ", Sp}, {"}", Sy}}},
     {0}},
    {"selector punctuation outside a block",
     {"a:hover .note #main h1, h2 *+=>[]~;%$x"},
     0,
     {{{"a", Id}, {":", Se}, {"hover", Id}, {" ", Sp}, {".", Se}, {"note", Id}, {" ", Sp}, {"#", Se},
       {"main", Id}, {" ", Sp}, {"h1", Id}, {",", Se}, {" ", Sp}, {"h2", Id}, {" ", Sp}, {"*", Se}, {"+", Se},
       {"=", Se}, {">", Se}, {"[", Se}, {"]", Se}, {"~", Se}, {";", Id}, {"%", Id}, {"$", Id}, {"x", Id}}},
     {0}},
    {"the same bytes inside a block",
     {"*+,.=>[]~;:%$abc #AbC9g ()"},
     2,
     {{{"*", Id}, {"+", Id}, {",", Id}, {".", Id}, {"=", Id}, {">", Id}, {"[", Id}, {"]", Id}, {"~", Id},
       {";", Sy}, {":", Sy}, {"%", Mu}, {"$abc", Nm}, {" ", Sp}, {"#AbC9", Nm}, {"g", Id}, {" ", Sp}, {"(", Sy},
       {")", Sy}}},
     {2}},
    {"numbers and units",
     {"50% 12px 1.5em 2ex 10deg 1e3 3mm 1..2 2E5s"},
     2,
     {{{"50", Nm}, {"%", Mu}, {" ", Sp}, {"12", Nm}, {"px", Mu}, {" ", Sp}, {"1.5", Nm}, {"em", Mu}, {" ", Sp},
       {"2", Nm}, {"ex", Mu}, {" ", Sp}, {"10", Nm}, {"deg", Ky}, {" ", Sp}, {"1e3", Nm}, {" ", Sp}, {"3", Nm},
       {"mm", Mu}, {" ", Sp}, {"1", Nm}, {".", Id}, {".", Id}, {"2", Nm}, {" ", Sp}, {"2E5", Nm}, {"s", Ky}}},
     {2}},
    {"words compare without case",
     {"COLOR Color @MEDIA @media kHz KHZ panose-1 panose-@ b-box"},
     0,
     {{{"COLOR", Ky}, {" ", Sp}, {"Color", Ky}, {" ", Sp}, {"@MEDIA", Ky}, {" ", Sp}, {"@media", Ky}, {" ", Sp},
       {"kHz", Ky}, {" ", Sp}, {"KHZ", Ky}, {" ", Sp}, {"panose-1", Ky}, {" ", Sp}, {"panose-@", Ky}, {" ", Sp},
       {"b-box", Ky}}},
     {0}},
    {"long keywords whose sum passes the buckets and comes back",
     {"scrollbar-dark-shadow-color border-bottom-right-radius animation-iteration-count"},
     2,
     {{{"scrollbar-dark-shadow-color", Ky}, {" ", Sp}, {"border-bottom-right-radius", Ky}, {" ", Sp},
       {"animation-iteration-count", Ky}}},
     {2}},
    {"a word hashing below the first bucket is an identifier", {"a-b colour"}, 0,
     {{{"a-b", Id}, {" ", Sp}, {"colour", Id}}}, {0}},
    {"hyphens",
     {"margin: -5px -.5em -x - -; a-b", "-1"},
     2,
     {{{"margin", Ky}, {":", Sy}, {" ", Sp}, {"-", Nm}, {"5", Nm}, {"px", Mu}, {" ", Sp}, {"-.", Nm}, {"5", Nm},
       {"em", Mu}, {" ", Sp}, {"-", Nm}, {"x", Id}, {" ", Sp}, {"-", Id}, {" ", Sp}, {"-", Id}, {";", Sy},
       {" ", Sp}, {"a-b", Id}},
      {{"-", Id}, {"1", Nm}}},
     {2, 2}},
    {"a hyphen after a tab is no negative value", {"\t-5"}, 2, {{{"\t", Sp}, {"-", Id}, {"5", Nm}}}, {2}},
    {"braces do not nest",
     {"@media screen { p { color: red } } a:b"},
     0,
     {{{"@media", Ky}, {" ", Sp}, {"screen", Id}, {" ", Sp}, {"{", Sy}, {" ", Sp}, {"p", Id}, {" ", Sp},
       {"{", Sy}, {" ", Sp}, {"color", Ky}, {":", Sy}, {" ", Sp}, {"red", Id}, {" ", Sp}, {"}", Sy}, {" ", Sp},
       {"}", Sy}, {" ", Sp}, {"a", Id}, {":", Se}, {"b", Id}}},
     {0}},
    {"a block across lines",
     {"p {", "  width: 2px;", "}"},
     0,
     {{{"p", Id}, {" ", Sp}, {"{", Sy}},
      {{"  ", Sp}, {"width", Ky}, {":", Sy}, {" ", Sp}, {"2", Nm}, {"px", Mu}, {";", Sy}},
      {{"}", Sy}}},
     {2, 2, 0}},
    {"comments",
     {"a /* x */ b / c /*", "", "still */ d", "/*/", "*/"},
     0,
     {{{"a", Id}, {" ", Sp}, {"/* x */", Cm}, {" ", Sp}, {"b", Id}, {" ", Sp}, {"/", Id}, {" ", Sp}, {"c", Id},
       {" ", Sp}, {"/*", Cm}},
      {},
      {{"still */", Cm}, {" ", Sp}, {"d", Id}},
      {{"/*/", Cm}},
      {{"*/", Cm}}},
     {1, 1, 0, 1, 0}},
    {"a comment inside a block keeps the block bit",
     {"{ /* a", "b */ c:"},
     0,
     {{{"{", Sy}, {" ", Sp}, {"/* a", Cm}}, {{"b */", Cm}, {" ", Sp}, {"c", Id}, {":", Sy}}},
     {3, 2}},
    {"CR and LF inside a comment are comment bytes",
     {"/* a\r\nb */x"},
     0,
     {{{"/* a", Cm}, {"\r", Cm}, {"\nb */", Cm}, {"x", Id}}},
     {0}},
    {"strings",
     {"'abc' \"abc\" 'a\"b' '''x''' \"open"},
     0,
     {{{"'abc'", St}, {" ", Sp}, {"\"abc\"", St}, {" ", Sp}, {"'a\"b'", St}, {" ", Sp}, {"'''x'", St},
       {"''", St}, {" ", Sp}, {"\"open", St}}},
     {0}},
    {"a string has no escapes and ends at CR", {"'a\\'b' \"x\r\n"}, 0,
     {{{"'a\\'", St}, {"b", Id}, {"' \"x", St}, {"\r\n", Sp}}}, {0}},
    {"unrecognised bytes",
     {"!&<?\\^`|\x7f\xc3\xa9 x"},
     0,
     {{{"!&<?\\^`|\x7f\xc3\xa9", Un}, {" ", Sp}, {"x", Id}}},
     {0}},
    {"a NUL byte inside the line is a token of its own", {std::string("a\0b", 3)}, 0,
     {{{"a", Id}, {std::string(1, '\0'), Nl}, {"b", Id}}}, {0}},
    {"a NUL byte inside an open comment", {std::string("/* a\0b", 6)}, 2,
     {{{"/* a", Cm}, {std::string(1, '\0'), Nl}, {"b", Cm}}}, {3}},
};

class CssFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(CssFixture, TokensKindsAttributesAndRanges) {
    TVorCssHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

// GoogleTest wants instance names that are unique within the suite, so two rows must not get the
// same name from test::CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, CssFixture, ::testing::ValuesIn(kCases), test::CaseName);

TEST(CssHighlighter, WordCharsAndSample) {
    TVorCssHighlighter h;
    EXPECT_NE(h.GetSampleSource().find("@media"), std::string::npos);
    TVorCharSet ident;
    // Bytes from 128 up count as identifier characters, which keeps a multibyte UTF-8 character in
    // one piece with the word around it. The tokeniser judges them differently: in the table the
    // bytes C3 A9 come out as Un.
    for (int c = 0; c < 256; ++c)
        ident.set(static_cast<size_t>(c), IsAsciiWordByte(static_cast<uint8_t>(c)) || c == '-' || c >= 128);
    EXPECT_EQ(h.GetIdentifierChars(), ident);
    EXPECT_EQ(RangeToInt(h.GetRange()), 0u);
    // 3 has both bits set and is the largest value a line can end with; 4 would need a third bit
    // and is refused.
    EXPECT_TRUE(h.IsRangeValid(RangeFromInt(3)));
    EXPECT_FALSE(h.IsRangeValid(RangeFromInt(4)));
}

TEST(CssHighlighter, AttributesWithTheirDefaults) {
    TVorCssHighlighter h;
    test::ExpectAttributes(
        h, {
               {h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}, clNone},
               {h.IdentifierAttri(), "Identifier", &vors_attridentifier, {}, clNone},
               {h.KeyAttri(), "Key", &vors_attrkey, TFontStyles{fsBold}, clNone},
               {h.NumberAttri(), "Number", &vors_attrnumber, {}, clNone},
               {h.SpaceAttri(), "Space", &vors_attrspace, {}, clNone},
               {h.StringAttri(), "String", &vors_attrstring, {}, clNone},
               {h.SymbolAttri(), "Symbol", &vors_attrsymbol, {}, clNone},
               {h.MeasurementUnitAttri(), "Measurement unit", &vors_attrmeasurementunitvalue, {}, clNone},
               {h.SelectorAttri(), "Selector", &vors_attrselectorvalue, {}, clNone},
           });
    // Seven of the nine attributes answer to a general kind; the measurement unit and the selector
    // have no row here.
    test::ExpectDefaultAttributes(h, {{dakComment, h.CommentAttri()},
                                      {dakIdentifier, h.IdentifierAttri()},
                                      {dakKeyword, h.KeyAttri()},
                                      {dakString, h.StringAttri()},
                                      {dakWhitespace, h.SpaceAttri()},
                                      {dakSymbol, h.SymbolAttri()},
                                      {dakNumber, h.NumberAttri()}});
}

TEST(CssHighlighter, KeywordList) {
    const TVorKeywordTable& k = TVorCssHighlighter::Keywords();
    // With 293 entries in 276 buckets some buckets must hold several words, so reaching a filled
    // bucket does not yet prove a match. The numbers are exact, so an edit of the word list has to
    // be followed up here.
    EXPECT_EQ(k.EntryCount(), 293);
    EXPECT_EQ(k.BucketCount(), 276);
    // No word lies below the first bucket that is ever looked up.
    for (int32_t b = 0; b < TVorCssHighlighter::kFirstKeywordBucket; ++b) EXPECT_TRUE(k.Bucket(b).empty()) << b;
    TVorCssHighlighter h;
    // One-letter words, at-words and hyphenated words are all in the table, and "px" and "PX" both
    // match because the comparison ignores case.
    for (const char* w : {"@charset", "z-index", "Hz", "s", "ms", "px", "PX", "writing-mode", "units-per-em"})
        EXPECT_TRUE(h.IsKeyword(w)) << w;
    // These must fall through: "a-b" hashes below the first bucket, the empty string has nothing
    // to hash, and "@page" shows that a leading at-sign alone does not make a keyword.
    for (const char* w : {"a-b", "colour", "", "@page", "--x"}) EXPECT_FALSE(h.IsKeyword(w)) << w;
}

}  // namespace
}  // namespace vor
