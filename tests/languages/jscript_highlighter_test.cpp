/*
 * Pins the JScript highlighter's behaviour with two tables and a few direct tests. Each row of
 * kCases or kFoldCases becomes a test of its own: a new highlighter scans the row's lines, and the
 * shared helpers compare tokens or fold nodes, with the state after each line, against the row.
 * The direct tests cover what a row can't express: filter, identifier characters, attribute
 * defaults, the shape of the keyword table, and a rescan after an edit. That last test must attach
 * the highlighter to a line list and make the list current before it scans.
 */
#include "highlight/languages/jscript_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_fold_support.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TFoldCase;
using test::TLanguageCase;

// The kinds by their numbers, and the attribute each reports.
constexpr int32_t Cm = 0, Id = 1, Kw = 2, Nm = 4, Sp = 5, St = 6, Sy = 7, Br = 8, Un = 9, Nr = 10, Ev = 11;
// Has no entry in kKindAttribute, unlike the kinds above it.
constexpr int32_t Nl = 3;  // the null kind: a NUL byte inside a line
// Un and Id both report "Identifier", so the attribute alone can't tell an unrecognised byte from
// a word; only the kind number does. A new kind needs an entry here as well as a constant above.
const std::map<int32_t, std::string> kKindAttribute = {
    {Cm, "Comment"}, {Id, "Identifier"}, {Kw, "Reserved word"}, {Nm, "Number"},   {Sp, "Space"},
    {St, "String"},  {Sy, "Symbol"},     {Br, "Brackets"},      {Un, "Identifier"}, {Nr, "Non-reserved keyword"},
    {Ev, "Event"}};

const TLanguageCase kCases[] = {
    {"empty line", {""}, 0, {{}}, {0}},
    {"empty line inside a comment keeps it open", {""}, 1, {{}}, {1}},
    {"three keyword groups compare byte by byte",
     {"function Function FUNCTION fUnction onClick onclick Math math"},
     0,
     {{{"function", Kw}, {" ", Sp}, {"Function", Nr}, {" ", Sp}, {"FUNCTION", Id}, {" ", Sp}, {"fUnction", Id},
       {" ", Sp}, {"onClick", Ev}, {" ", Sp}, {"onclick", Id}, {" ", Sp}, {"Math", Nr}, {" ", Sp}, {"math", Id}}},
     {0}},
    {"reserved words beside the usual ones",
     {"start callee constructor prototype NaN Infinity undefined async await"},
     0,
     {{{"start", Kw}, {" ", Sp}, {"callee", Kw}, {" ", Sp}, {"constructor", Kw}, {" ", Sp}, {"prototype", Kw},
       {" ", Sp}, {"NaN", Kw}, {" ", Sp}, {"Infinity", Nr}, {" ", Sp}, {"undefined", Nr}, {" ", Sp},
       {"async", Kw}, {" ", Sp}, {"await", Kw}}},
     {0}},
    {"words with digits and underscores",
     {"atan2 LOG10E MAX_VALUE SQRT1_2 x_1 _ getUTCMilliseconds2"},
     0,
     {{{"atan2", Nr}, {" ", Sp}, {"LOG10E", Nr}, {" ", Sp}, {"MAX_VALUE", Nr}, {" ", Sp}, {"SQRT1_2", Nr},
       {" ", Sp}, {"x_1", Id}, {" ", Sp}, {"_", Id}, {" ", Sp}, {"getUTCMilliseconds2", Id}}},
     {0}},
    {"numbers",
     {"0x 0x1Fz 1.5e+10 1..2 3e 7. 12E-3"},
     0,
     {{{"0x", Nm}, {" ", Sp}, {"0x1F", Nm}, {"z", Id}, {" ", Sp}, {"1.5e+10", Nm}, {" ", Sp}, {"1", Nm}, {".", Sy},
       {".", Sy}, {"2", Nm}, {" ", Sp}, {"3e", Nm}, {" ", Sp}, {"7.", Nm}, {" ", Sp}, {"12E-3", Nm}}},
     {0}},
    {"only the listed operator pairs join",
     {"a==b<=c!=d>>e&&f||g++h--i->j+=k-=l*=m%=n&=o|=p...q..r"},
     0,
     {{{"a", Id}, {"=", Sy}, {"=", Sy}, {"b", Id}, {"<", Sy}, {"=", Sy}, {"c", Id}, {"!", Sy}, {"=", Sy},
       {"d", Id}, {">", Sy}, {">", Sy}, {"e", Id}, {"&&", Sy}, {"f", Id}, {"||", Sy}, {"g", Id}, {"++", Sy},
       {"h", Id}, {"--", Sy}, {"i", Id}, {"->", Sy}, {"j", Id}, {"+=", Sy}, {"k", Id}, {"-=", Sy}, {"l", Id},
       {"*=", Sy}, {"m", Id}, {"%=", Sy}, {"n", Id}, {"&=", Sy}, {"o", Id}, {"|=", Sy}, {"p", Id}, {"...", Sy},
       {"q", Id}, {".", Sy}, {".", Sy}, {"r", Id}}},
     {0}},
    {"single-byte symbols and braces",
     {"(),:;?[]~{}"},
     0,
     {{{"(", Sy}, {")", Sy}, {",", Sy}, {":", Sy}, {";", Sy}, {"?", Sy}, {"[", Sy}, {"]", Sy}, {"~", Sy}, {"{", Br},
       {"}", Br}}},
     {0}},
    {"a slash is always an operator",
     {"a/b/=c /x/g"},
     0,
     {{{"a", Id}, {"/", Sy}, {"b", Id}, {"/=", Sy}, {"c", Id}, {" ", Sp}, {"/", Sy}, {"x", Id}, {"/", Sy},
       {"g", Id}}},
     {0}},
    {"comments on one line",
     {"x /* c */ y // rest */"},
     0,
     {{{"x", Id}, {" ", Sp}, {"/* c */", Cm}, {" ", Sp}, {"y", Id}, {" ", Sp}, {"// rest */", Cm}}},
     {0}},
    {"a comment's opener does not close it", {"/*/ x", "/**/ y"}, 0,
     {{{"/*/ x", Cm}}, {{"/**/", Cm}, {" ", Sp}, {"y", Id}}},
     {1, 0}},
    {"an empty comment closes", {"/**/ y"}, 0, {{{"/**/", Cm}, {" ", Sp}, {"y", Id}}}, {0}},
    // Inside a comment a line break byte is comment text like any other.
    {"block comment across lines",
     {"a /* open", "", "ab */ word", "/* x\r\n"},
     0,
     {{{"a", Id}, {" ", Sp}, {"/* open", Cm}}, {}, {{"ab */", Cm}, {" ", Sp}, {"word", Id}}, {{"/* x", Cm}, {"\r", Cm}, {"\n", Cm}}},
     {1, 1, 0, 1}},
    {"a continued comment takes a leading line break byte",
     {"\r x */y"},
     1,
     {{{"\r x */", Cm}, {"y", Id}}},
     {0}},
    {"strings and their escapes",
     {"'a\\'b' \"x'y\" 'it''s' \"\\\\\" 'open"},
     0,
     {{{"'a\\'b'", St}, {" ", Sp}, {"\"x'y\"", St}, {" ", Sp}, {"'it'", St}, {"'s'", St}, {" ", Sp},
       {"\"\\\\\"", St}, {" ", Sp}, {"'open", St}}},
     {0}},
    {"a tripled quote opens a string", {"'''a' b"}, 0, {{{"'''a'", St}, {" ", Sp}, {"b", Id}}}, {0}},
    {"a string never goes on to the next line",
     {"'ab\\", "c'"},
     0,
     {{{"'ab\\", St}}, {{"c", Id}, {"'", St}}},
     {0, 0}},
    {"a string takes the line break it runs into", {"\"ab\r\nc"}, 0, {{{"\"ab\r", St}, {"\n", Sp}, {"c", Id}}}, {0}},
    {"unrecognised bytes run together",
     {"$x #@ \\^` \x7f\xc3\xa9z"},
     0,
     {{{"$", Un}, {"x", Id}, {" ", Sp}, {"#@", Un}, {" ", Sp}, {"\\^`", Un}, {" ", Sp}, {"\x7f\xc3\xa9", Un},
       {"z", Id}}},
     {0}},
    {"spaces, control bytes and line breaks inside a line",
     {"\t \x01x\r\ny\nz\rw"},
     0,
     {{{"\t \x01", Sp}, {"x", Id}, {"\r\n", Sp}, {"y", Id}, {"\n", Sp}, {"z", Id}, {"\r", Sp}, {"w", Id}}},
     {0}},
    {"a NUL byte inside the line is a token of its own", {std::string("a\0b", 3)}, 0,
     {{{"a", Id}, {std::string(1, '\0'), Nl}, {"b", Id}}}, {0}},
    {"a NUL byte after a comment's end", {std::string("x */\0b", 6)}, 1,
     {{{"x */", Cm}, {std::string(1, '\0'), Nl}, {"b", Id}}}, {0}},
    {"a NUL byte inside an open comment", {std::string("x \0*/b", 6)}, 1,
     {{{"x ", Cm}, {std::string(1, '\0'), Nl}, {"*/", Cm}, {"b", Id}}}, {0}},
};

// Adds nothing to the GoogleTest base; it exists so that this suite has its own name and parameter
// type.
class JScriptFixture : public ::testing::TestWithParam<TLanguageCase> {};

// The highlighter is built inside the test, so no comment state or current line is left over from
// another row. The starting state comes from the row alone.
TEST_P(JScriptFixture, TokensKindsAttributesAndRanges) {
    TVorJScriptHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

// GoogleTest accepts only unique parameter names made of letters, digits and underscores, so
// whatever CaseName returns for a row has to meet that, although the row names contain spaces.
INSTANTIATE_TEST_SUITE_P(Cases, JScriptFixture, ::testing::ValuesIn(kCases),
                         test::CaseName);

// Fold nodes: "+1" a function block (on the word "function"), "+3"/"-3" a
// brace block, "-1" a function block closed by its body's brace.
const TFoldCase kFoldCases[] = {
    {"a function over lines folds from its word to its closing brace",
     {"function f(a) {", "  return a;", "}"},
     {"+1:0-8 +3:14-15", "", "-3:0-1 -1:0-1"},
     {2, 2, 0}},
    {"an object literal on one line opens and closes a brace fold",
     {"var o = { a: 1 };", "x"},
     {"+3:8-9 -3:15-16", ""},
     {0, 0}},
    {"nested braces nest",
     {"if (a) {", "  while (b) {", "  }", "}"},
     {"+3:7-8", "+3:12-13", "-3:2-3", "-3:0-1"},
     {1, 2, 1, 0}},
    {"a function inside a block closes with its own body",
     {"if (a) {", "  var f = function () { g(); };", "}"},
     {"+3:7-8", "+1:10-18 +3:22-23 -3:29-30 -1:29-30", "-3:0-1"},
     {1, 1, 0}},
    {"a function without braces takes the next closing brace",
     {"{", "  typeof function", "}", "}"},
     {"+3:0-1", "+1:9-17", "-1:0-1", "-3:0-1"},
     {1, 2, 1, 0}},
    {"a stray closing brace changes nothing",
     {"}", "{", "}"},
     {"", "+3:0-1", "-3:0-1"},
     {0, 1, 0}},
    {"only the lower-case word opens a function fold",
     {"Function FUNCTION function", "x"},
     {"+1:18-26", ""},
     {1, 1}},
    {"braces in comments and strings do not fold",
     {"/* { */ '{' // {", "/* {", "} */ \"}\""},
     {"", "", ""},
     {0, 0, 0}},
};

// The last list of a fold row is the depth after each line. "function f(a) {" gives 2, one for the
// function and one for its brace. A closing brace ends the innermost block, and when that was a
// brace block directly inside a function it ends the function too, so "}" goes from 2 to 0. With
// "{", "typeof function", "}", "}" the function is innermost and has no brace, so the first "}"
// ends only the function (2 to 1) and the second ends the outer brace (1 to 0).
class JScriptFolds : public ::testing::TestWithParam<TFoldCase> {};

// Uses a new highlighter for each row, so open blocks can't carry over from one row to the next.
TEST_P(JScriptFolds, NodesPerLine) {
    TVorJScriptHighlighter h;
    test::ExpectFoldCase(h, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, JScriptFolds, ::testing::ValuesIn(kFoldCases),
                         test::CaseName);

TEST(JScriptHighlighter, WordCharsAndSample) {
    TVorJScriptHighlighter h;
    // Asked before any filter is set, because the SetDefaultFilter call below turns the answer to
    // true.
    EXPECT_FALSE(h.IsDefaultFilterStored());
    h.SetDefaultFilter("Scripts (*.jsx)|*.jsx");
    EXPECT_TRUE(h.IsDefaultFilterStored());
    EXPECT_EQ(h.GetFoldConfigCount(), 0);
    EXPECT_NE(h.GetSampleSource().find("function"), std::string::npos);
    const TVorCharSet ident = h.GetIdentifierChars();
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<uint8_t>(c);
        // Bytes from 128 up count as identifier characters here, although the scanner gives such
        // bytes the kind Un: in kCases "\xc3\xa9" is not part of the word "z" that follows it. The
        // streamed c names the failing byte.
        EXPECT_EQ(ident.test(static_cast<size_t>(c)), IsAsciiWordByte(b) || c >= 128) << c;
    }
}

TEST(JScriptHighlighter, AttributesWithTheirDefaults) {
    TVorJScriptHighlighter h;
    // Each row gives the attribute, its stored name, its caption and its default font style.
    // Brackets and reserved words are bold, comments italic, and the other seven have no style.
    test::ExpectAttributes(h, {
        {h.BracketAttri(), "Brackets", &vors_attrbrackets, TFontStyles{fsBold}},
        {h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}},
        {h.IdentifierAttri(), "Identifier", &vors_attridentifier, {}},
        {h.KeyAttri(), "Reserved word", &vors_attrreservedword, TFontStyles{fsBold}},
        {h.NonReservedKeyAttri(), "Non-reserved keyword", &vors_attrnonreservedkeyword, {}},
        {h.EventAttri(), "Event", &vors_attrevent, {}},
        {h.NumberAttri(), "Number", &vors_attrnumber, {}},
        {h.SpaceAttri(), "Space", &vors_attrspace, {}},
        {h.StringAttri(), "String", &vors_attrstring, {}},
        {h.SymbolAttri(), "Symbol", &vors_attrsymbol, {}},
    });
    // Six of the ten attributes answer to a general dak index. Brackets, non-reserved keywords,
    // events and numbers are not among them.
    test::ExpectDefaultAttributes(h, {{dakComment, h.CommentAttri()}, {dakIdentifier, h.IdentifierAttri()},
                                      {dakKeyword, h.KeyAttri()}, {dakString, h.StringAttri()},
                                      {dakWhitespace, h.SpaceAttri()}, {dakSymbol, h.SymbolAttri()}});
}

// These numbers depend on both the word list and the hash that spreads it, so adding, removing or
// respelling a word can change them. They say nothing about which group a word belongs to; the
// rows of kCases do that for a sample.
TEST(JScriptHighlighter, KeywordTable) {
    const TVorKeywordTable& k = TVorJScriptHighlighter::Keywords();
    EXPECT_EQ(k.EntryCount(), 401);
    EXPECT_EQ(k.BucketCount(), 253);
    int32_t used = 0;
    size_t largest = 0;
    // Counts the buckets that hold at least one word and finds the longest one, which bounds the
    // comparisons a lookup can need within a bucket.
    for (int32_t i = 0; i < k.BucketCount(); ++i) {
        used += k.Bucket(i).empty() ? 0 : 1;
        largest = std::max(largest, k.Bucket(i).size());
    }
    // Leaves 116 of the 253 buckets empty, and the 401 words average just under three per used
    // bucket.
    EXPECT_EQ(used, 137);
    EXPECT_EQ(largest, 9u);
}

// The stored range of a line carries two things at once: whether a comment is open and how many
// blocks are open.
TEST(JScriptHighlighter, CommentStateTravelsWithTheFoldStack) {
    TVorJScriptHighlighter h;
    TVorEditStringList lines;
    for (const char* t : {"function f() { /* a", "b */ }", "x"}) lines.Add(t);
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanRanges();
    // Looks the range up again on each call, so a call after the second ScanRanges sees the new
    // state and not a pointer kept from before the edit.
    auto state = [&](int32_t i) {
        return static_cast<const TVorCustomHighlighterRange*>(h.CurrentRanges()->GetRangeAt(i));
    };
    EXPECT_EQ(state(0)->RangeType(), jsrsComment);
    EXPECT_EQ(state(0)->FoldLevel(), 2);
    EXPECT_EQ(state(1)->RangeType(), jsrsUnknown);
    EXPECT_EQ(state(1)->FoldLevel(), 0);
    // Closing the comment earlier changes the state of the first line and
    // rescans the second.
    lines.EditInsert(20, 1, " */");
    h.ScanRanges();
    EXPECT_EQ(state(0)->RangeType(), jsrsUnknown);
    // lines is declared after h and so is destroyed first; the highlighter has to let go of it
    // before that. The checks above are EXPECT and not ASSERT, so a failed one still reaches this
    // call.
    h.DetachFromLines(&lines);
}

}  // namespace
}  // namespace vor
