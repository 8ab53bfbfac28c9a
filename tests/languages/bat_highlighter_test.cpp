/*
 * Checks the batch-file highlighter against hand-written tokens, kinds and ranges. Each row of the
 * case table runs on a new highlighter through the shared test::ExpectCase, together with the map
 * from kind to attribute. The remaining tests fix the keyword hash, the attribute defaults and the
 * lookup of default attributes. No state passes between batch lines, so the expected range after
 * each line is 0.
 */
#include "highlight/languages/bat_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TLanguageCase;

// Seven kinds share six attributes: unrecognised text reports the identifier attribute, so the
// attribute alone cannot tell the two apart.
constexpr int32_t Cm = battkComment, Id = battkIdentifier, Kw = battkKey, Nm = battkNumber, Sp = battkSpace,
                  Un = battkUnrecognised, Va = battkVariable;
// Stored names are the captions' texts.
const std::map<int32_t, std::string> kKindAttribute = {{Cm, "Comment"}, {Id, "Identifier"}, {Kw, "Key"},
                                                       {Nm, "Number"},  {Sp, "Space"},      {Un, "Identifier"},
                                                       {Va, "Variable"}};

// A row holds a title, the lines, the starting range, the tokens of each line and the range after
// each line, so the last two lists need one entry per line. An echo turns keywords off for the
// rest of its line: in "if errorlevel 1 echo goto" the word goto is an identifier. The next line
// starts afresh. In "@rem x" the @ is already a token, so rem is no longer first and opens no
// comment.
const TLanguageCase kCases[] = {
    {"empty line", {""}, 0, {{}}, {0}},
    {"no keyword after echo", {"echo off", "if errorlevel 1 echo goto", "ECHO Echo"}, 0,
     {{{"echo", Kw}, {" ", Sp}, {"off", Id}},
      {{"if", Kw}, {" ", Sp}, {"errorlevel", Kw}, {" ", Sp}, {"1", Nm}, {" ", Sp}, {"echo", Kw}, {" ", Sp},
       {"goto", Id}},
      {{"ECHO", Kw}, {" ", Sp}, {"Echo", Id}}},
     {0, 0, 0}},
    {"every line starts without echo", {"off"}, 0, {{{"off", Kw}}}, {0}},
    {"REM only as the first word", {"  rem note", "x rem note", "REM", "Rem\tx", "remark", "@rem x"}, 0,
     {{{"  ", Sp}, {"rem note", Cm}},
      {{"x", Id}, {" ", Sp}, {"rem", Id}, {" ", Sp}, {"note", Id}},
      {{"REM", Cm}},
      {{"Rem\tx", Cm}},
      {{"remark", Id}},
      {{"@", Un}, {"rem", Id}, {" ", Sp}, {"x", Id}}},
     {0, 0, 0, 0, 0, 0}},
    {"labels and colon comments", {":: note", ":start"}, 0, {{{":: note", Cm}}, {{":", Id}, {"start", Kw}}}, {0, 0}},
    {"variables", {"%1 %PATH% %% %%i %"}, 0,
     {{{"%1", Va}, {" ", Sp}, {"%PATH%", Va}, {" ", Sp}, {"%%", Va}, {" ", Sp}, {"%%", Va}, {"i", Id}, {" ", Sp},
       {"%", Va}}},
     {0}},
    {"numbers and paths", {"1.2.3 c:\\*.pas"}, 0,
     {{{"1.2.3", Nm}, {" ", Sp}, {"c", Id}, {":", Id}, {"\\*.", Un}, {"pas", Id}}},
     {0}},
    {"keywords ignore case and take '_' as 31", {"GoTo Shift PAUSE set_x"}, 0,
     {{{"GoTo", Kw}, {" ", Sp}, {"Shift", Kw}, {" ", Sp}, {"PAUSE", Kw}, {" ", Sp}, {"set_x", Id}}},
     {0}},
    {"a UTF-8 letter outside a word", {"\xc3\xa9t\xc3\xa9"}, 0, {{{"\xc3\xa9", Un}, {"t", Id}, {"\xc3\xa9", Un}}}, {0}},
};

class BatFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(BatFixture, TokensKindsAttributesAndRanges) {
    TVorBatHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatFixture, ::testing::ValuesIn(kCases), test::CaseName);

TEST(BatHighlighter, KeywordBuckets) {
    const TVorKeywordTable& k = TVorBatHighlighter::Keywords();
    // The count equals the number of words listed below, so a keyword added to the table fails
    // here and needs a bucket there too.
    EXPECT_EQ(k.EntryCount(), 21);
    // A bucket is the sum of the letters' places in the alphabet: cd gives 3 + 4 = 7. Both shift
    // and pause give 62, so a bucket alone does not identify a word.
    const std::pair<const char*, int32_t> buckets[] = {
        {"cd", 7},    {"if", 15},   {"do", 19},   {"del", 21},   {"in", 23},    {"off", 27},   {"call", 28},
        {"on", 29},   {"echo", 31}, {"cls", 34},  {"for", 39},   {"set", 44},   {"not", 49},   {"goto", 57},
        {"copy", 59}, {"shift", 62}, {"pause", 62}, {"title", 66}, {"exist", 77}, {"start", 78},
        {"errorlevel", 130}};
    for (const auto& [word, bucket] : buckets) {
        int32_t len = 0;
        EXPECT_EQ(k.Hash(word, len), bucket) << word;
    }
}

TEST(BatHighlighter, AttributesAndSample) {
    TVorBatHighlighter h;
    EXPECT_FALSE(h.GetSampleSource().empty());
    test::ExpectAttributes(h, {{h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}, 0x800000},
                               {h.IdentifierAttri(), "Identifier", &vors_attridentifier, {}, clNone},
                               {h.KeyAttri(), "Key", &vors_attrkey, TFontStyles{fsBold}, clNone},
                               {h.NumberAttri(), "Number", &vors_attrnumber, {}, 0xFF0000},
                               {h.SpaceAttri(), "Space", &vors_attrspace, {}, clNone},
                               {h.VariableAttri(), "Variable", &vors_attrvariable, {}, 0x008000}});
    EXPECT_EQ(h.GetDefaultAttribute(dakVariable), h.VariableAttri());
    // This language has no string or symbol attribute, so the lookup gives null and callers have
    // to expect that.
    EXPECT_EQ(h.GetDefaultAttribute(dakString), nullptr);
    EXPECT_EQ(h.GetDefaultAttribute(dakSymbol), nullptr);
}

}  // namespace
}  // namespace vor
