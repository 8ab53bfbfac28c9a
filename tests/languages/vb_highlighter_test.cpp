/*
 * Checks how Visual Basic source is split into tokens by comparing the scanner's output with
 * tables written out by hand. A table row holds source lines, a start range, the tokens expected
 * on each line and an end range per line, and a shared helper runs it against a new highlighter.
 * The tests after the table scan no source: they check the layout of the keyword hash table, then
 * the default filter and the attributes.
 */
#include "highlight/languages/vb_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TLanguageCase;

constexpr int32_t Cm = vbtkComment, Id = vbtkIdentifier, Kw = vbtkKey, Nm = vbtkNumber, Sp = vbtkSpace,
                  St = vbtkString, Sy = vbtkSymbol, Un = vbtkUnrecognised;
// Unrecognised text has its own kind but shares the Identifier attribute, so only the kind check
// tells `$` from a name.
const std::map<int32_t, std::string> kKindAttribute = {
    {Cm, "Comment"}, {Id, "Identifier"}, {Kw, "Reserved word"}, {Nm, "Number"}, {Sp, "Space"},
    {St, "String"},  {Sy, "Symbol"},     {Un, "Identifier"}};

// The end ranges are all 0 because no state crosses a line end: after the unclosed `"open`, the x
// on the next line is an identifier again. Doubled quotes come out in two ways: `""""` is one
// token, while `"a""b"` gives `"a"` and `"b"`. A number takes in the dot of 1.5E+3, but 1..2 gives
// 1, two separate dots and 2.
const TLanguageCase kCases[] = {
    {"empty line", {""}, 0, {{}}, {0}},
    {"keywords ignore case", {"END End end End With endx"}, 0,
     {{{"END", Kw}, {" ", Sp}, {"End", Kw}, {" ", Sp}, {"end", Kw}, {" ", Sp}, {"End", Kw}, {" ", Sp},
       {"With", Kw}, {" ", Sp}, {"endx", Id}}},
     {0}},
    {"underscores weigh in the hash", {"a_b _ MsgBox CreateObject"}, 0,
     {{{"a_b", Id}, {" ", Sp}, {"_", Id}, {" ", Sp}, {"MsgBox", Kw}, {" ", Sp}, {"CreateObject", Kw}}},
     {0}},
    {"REM as a word starts a comment", {"Rem this", "x = 1 REM that", "remark"}, 0,
     {{{"Rem this", Cm}}, {{"x", Id}, {" ", Sp}, {"=", Sy}, {" ", Sp}, {"1", Nm}, {" ", Sp}, {"REM that", Cm}},
      {{"remark", Id}}},
     {0, 0, 0}},
    {"apostrophe comment", {"x ' text"}, 0, {{{"x", Id}, {" ", Sp}, {"' text", Cm}}}, {0}},
    {"strings and doubled quotes", {"\"\" \"\"\"\" \"a\"\"b\" \"open"}, 0,
     {{{"\"\"", St}, {" ", Sp}, {"\"\"\"\"", St}, {" ", Sp}, {"\"a\"", St}, {"\"b\"", St}, {" ", Sp},
       {"\"open", St}}},
     {0}},
    {"a string does not continue", {"\"open", "x"}, 0, {{{"\"open", St}}, {{"x", Id}}}, {0, 0}},
    {"date literals", {"#1/1/2000# #1/1"}, 0, {{{"#1/1/2000#", St}, {" ", Sp}, {"#1/1", St}}}, {0}},
    {"numbers", {"1.5E+3 12 1..2 .5 &h4c"}, 0,
     {{{"1.5E+3", Nm}, {" ", Sp}, {"12", Nm}, {" ", Sp}, {"1", Nm}, {".", Sy}, {".", Sy}, {"2", Nm}, {" ", Sp},
       {".", Sy}, {"5", Nm}, {" ", Sp}, {"&", Sy}, {"h4c", Id}}},
     {0}},
    {"operators", {"a<=b<>c>=d<e>f\\g^h"}, 0,
     {{{"a", Id}, {"<=", Sy}, {"b", Id}, {"<>", Sy}, {"c", Id}, {">=", Sy}, {"d", Id}, {"<", Sy}, {"e", Id},
       {">", Sy}, {"f", Id}, {"\\", Sy}, {"g", Id}, {"^", Sy}, {"h", Id}}},
     {0}},
    {"unrecognised bytes", {"x$ @ !~ \xc3\xa9"}, 0,
     {{{"x", Id}, {"$", Un}, {" ", Sp}, {"@", Un}, {" ", Sp}, {"!~", Un}, {" ", Sp}, {"\xc3\xa9", Un}}},
     {0}},
};

class VBFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(VBFixture, TokensKindsAttributesAndRanges) {
    TVorVBHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, VBFixture, ::testing::ValuesIn(kCases), test::CaseName);

TEST(VBHighlighter, KeywordTable) {
    const TVorKeywordTable& k = TVorVBHighlighter::Keywords();
    EXPECT_EQ(k.BucketCount(), 134);
    EXPECT_EQ(k.EntryCount(), 216);
    // Buckets are visited by rising index and vectors compare in order, so the expected list must
    // rise too. It names 88 of the 134 buckets, so the 216 entries have to share some.
    std::vector<int32_t> used;
    for (int32_t i = 0; i < k.BucketCount(); ++i)
        if (!k.Bucket(i).empty()) used.push_back(i);
    std::vector<int32_t> expected = {10, 15};
    for (int32_t i = 17; i <= 24; ++i) expected.push_back(i);
    for (int32_t i = 26; i <= 50; ++i) expected.push_back(i);
    for (int32_t i = 52; i <= 60; ++i) expected.push_back(i);
    for (int32_t i = 62; i <= 83; ++i) expected.push_back(i);
    for (int32_t i : {85, 87, 89, 91, 94, 96, 97, 98, 99, 101, 102, 103, 104, 105, 107, 108, 109, 111, 114, 116,
                      118, 133})
        expected.push_back(i);
    EXPECT_EQ(used, expected);
    TVorVBHighlighter h;
    EXPECT_TRUE(h.IsKeyword("DoEvents"));
    // End and With are keywords one by one, but the lookup takes the whole string, blank included,
    // as a single word.
    EXPECT_FALSE(h.IsKeyword("end with"));
}

TEST(VBHighlighter, AttributesAndSample) {
    TVorVBHighlighter h;
    EXPECT_FALSE(h.IsDefaultFilterStored());
    h.SetDefaultFilter("VB (*.vb)|*.vb");
    EXPECT_TRUE(h.IsDefaultFilterStored());
    EXPECT_FALSE(h.GetSampleSource().empty());
    // Byte 0xC3 counts as an identifier character here, although the scanner cases above expect it
    // in an unrecognised token.
    EXPECT_TRUE(h.GetIdentifierChars().test(0xC3));
    test::ExpectAttributes(h, {{h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}, clNone},
                               {h.IdentifierAttri(), "Identifier", &vors_attridentifier, {}, clNone},
                               {h.KeyAttri(), "Reserved word", &vors_attrreservedword, TFontStyles{fsBold}, clNone},
                               {h.NumberAttri(), "Number", &vors_attrnumber, {}, clNone},
                               {h.SpaceAttri(), "Space", &vors_attrspace, {}, clNone},
                               {h.StringAttri(), "String", &vors_attrstring, {}, clNone},
                               {h.SymbolAttri(), "Symbol", &vors_attrsymbol, {}, clNone}});
    EXPECT_EQ(h.GetDefaultAttribute(dakSymbol), h.SymbolAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakVariable), nullptr);
}

}  // namespace
}  // namespace vor
