/*
 * Checks how the INI highlighter splits a line into key, equals sign and value tokens, and how the
 * chosen comment characters change that. The common rows run on new highlighters and again under
 * each choice of comment characters, while small extra tables hold the lines whose reading depends
 * on the choice. Every line starts and ends in state 0, so nothing is carried from one line to the
 * next.
 */
#include "highlight/languages/ini_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TLanguageCase;

constexpr int32_t Cm = initkComment, Tx = initkText, Se = initkSection, Ky = initkKey, Nm = initkNumber,
                  Sp = initkSpace, St = initkString, Sy = initkSymbol;
// Stored names are the captions' texts.
const std::map<int32_t, std::string> kKindAttribute = {{Cm, "Comment"}, {Tx, "Text"},  {Se, "Section"},
                                                       {Ky, "Key"},     {Nm, "Number"}, {Sp, "Space"},
                                                       {St, "String"},  {Sy, "Symbol"}};

// Position decides much of the reading. A '[' opens a section in the first column, but after two
// spaces it is text. The key runs up to the '=' and keeps its trailing space, as "Key " shows; a
// line without '=' is a key to its end. In a value, digits that run into letters become text as a
// whole ("12ab"), but letters followed by a digit split ("value", then "1").
const TLanguageCase kCommonCases[] = {
    {"empty line", {""}, 0, {{}}, {0}},
    {"key, equals and text", {"Key=value", "Key = 1", "String=\"Arial\"", "k=value1"}, 0,
     {{{"Key", Ky}, {"=", Sy}, {"value", Tx}},
      {{"Key ", Ky}, {"=", Sy}, {" ", Sp}, {"1", Nm}},
      {{"String", Ky}, {"=", Sy}, {"\"Arial\"", St}},
      {{"k", Ky}, {"=", Sy}, {"value", Tx}, {"1", Nm}}},
     {0, 0, 0, 0}},
    {"sections", {"[Section]", "  [Section]", "[Section", "[a] b"}, 0,
     {{{"[Section]", Se}},
      {{"  ", Sp}, {"[", Tx}, {"Section]", Tx}},
      {{"[Section", Se}},
      {{"[a]", Se}, {" ", Sp}, {"b", Tx}}},
     {0, 0, 0, 0}},
    {"numbers and numbers turning into text", {"x=123 1.5e3 12ab 7"}, 0,
     {{{"x", Ky}, {"=", Sy}, {"123", Nm}, {" ", Sp}, {"1.5e3", Nm}, {" ", Sp}, {"12ab", Tx}, {" ", Sp},
       {"7", Nm}}},
     {0}},
    {"a key may start with a digit or any text byte", {"1st=a", "\xc3\xa9t\xc3\xa9=b", "no equals"}, 0,
     {{{"1st", Ky}, {"=", Sy}, {"a", Tx}}, {{"\xc3\xa9t\xc3\xa9", Ky}, {"=", Sy}, {"b", Tx}}, {{"no equals", Ky}}},
     {0, 0, 0}},
    {"strings", {"=\"\" '' \"\"\"\" 'a''b' \"open"}, 0,
     {{{"=", Sy}, {"\"\"", St}, {" ", Sp}, {"''", St}, {" ", Sp}, {"\"\"\"\"", St}, {" ", Sp}, {"'a'", St},
       {"'b'", St}, {" ", Sp}, {"\"open", St}}},
     {0}},
};

// Inside a value the comment character is plain text, though it still cuts that text into the
// three tokens "a", ";" and "b".
const TLanguageCase kSemicolonCases[] = {
    {"semicolon comments", {"; note", "# note", "k=a;b"}, 0,
     {{{"; note", Cm}}, {{"# note", Ky}}, {{"k", Ky}, {"=", Sy}, {"a", Tx}, {";", Tx}, {"b", Tx}}},
     {0, 0, 0}},
};
const TLanguageCase kBothCases[] = {
    {"both comment characters", {"; note", "# note", "k=a#b"}, 0,
     {{{"; note", Cm}}, {{"# note", Cm}}, {{"k", Ky}, {"=", Sy}, {"a", Tx}, {"#", Tx}, {"b", Tx}}},
     {0, 0, 0}},
};
// A line that begins with a character not chosen for comments is read as a key, here "; note".
const TLanguageCase kHashCases[] = {
    {"hash comments only", {"; note", "# note"}, 0, {{{"; note", Ky}}, {{"# note", Cm}}}, {0, 0}},
};
// With no comment character chosen, ';' and '#' do not split the text, so ";#" is a single token.
const TLanguageCase kNoneCases[] = {
    {"no comment characters", {"; note", "# note", "x=;#"}, 0,
     {{{"; note", Ky}}, {{"# note", Ky}}, {{"x", Ky}, {"=", Sy}, {";#", Tx}}}, {0, 0, 0}},
};

class IniFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(IniFixture, TokensKindsAttributesAndRanges) {
    TVorIniHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniFixture, ::testing::ValuesIn(kCommonCases), test::CaseName);

// The common rows contain neither ';' nor '#', so their expected tokens are the same under each
// choice.
TEST(IniHighlighter, EachChoiceOfCommentCharacters) {
    struct Choice {
        TVorIniCommentTypes Types;
        const TLanguageCase* Cases;
        size_t Count;
    };
    const Choice choices[] = {{{ictSemicolon}, kSemicolonCases, std::size(kSemicolonCases)},
                              {{ictSemicolon, ictHash}, kBothCases, std::size(kBothCases)},
                              {{ictHash}, kHashCases, std::size(kHashCases)},
                              {{}, kNoneCases, std::size(kNoneCases)}};
    // One instance goes through the choices in turn, so each call has to replace the set before
    // it: between the second and third choice "; note" must turn back from a comment into a key.
    TVorIniHighlighter h;
    for (const Choice& choice : choices) {
        h.SetCommentTypes(choice.Types);
        EXPECT_EQ(h.CommentTypes(), choice.Types);
        for (size_t i = 0; i < choice.Count; ++i) test::ExpectCase(h, choice.Cases[i], kKindAttribute);
        // Every choice also keeps the common rules.
        for (const TLanguageCase& c : kCommonCases) test::ExpectCase(h, c, kKindAttribute);
    }
}

TEST(IniHighlighter, ChangingTheCommentTypesAsksForAFullRescan) {
    TVorIniHighlighter h;
    EXPECT_EQ(h.CommentTypes(), TVorIniCommentTypes{ictSemicolon});
    int calls = 0;
    bool rescanAsked = false;
    int tag = 0;
    h.AddChangeHook(TVorNotifyEvent(&h, &tag, [&](TVorObject*) {
        ++calls;
        // Read while the hook runs, so the test sees the answer a listener gets at the moment of
        // the change.
        rescanAsked = h.AttributeChangeNeedScan();
    }));
    // Equal to the default set, so no notification is due; the same holds for the repeated set at
    // the end.
    h.SetCommentTypes({ictSemicolon});
    EXPECT_EQ(calls, 0);
    h.SetCommentTypes({ictSemicolon, ictHash});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(rescanAsked);
    h.SetCommentTypes({ictSemicolon, ictHash});
    EXPECT_EQ(calls, 1);
}

TEST(IniHighlighter, AttributesAndSample) {
    TVorIniHighlighter h;
    EXPECT_FALSE(h.GetSampleSource().empty());
    test::ExpectAttributes(h, {{h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}, 0x008000},
                               {h.TextAttri(), "Text", &vors_attrtext, {}, clNone},
                               {h.SectionAttri(), "Section", &vors_attrsection, TFontStyles{fsBold}, clNone},
                               {h.KeyAttri(), "Key", &vors_attrkey, {}, 0xFF0000},
                               {h.NumberAttri(), "Number", &vors_attrnumber, {}, clNone},
                               {h.SpaceAttri(), "Space", &vors_attrspace, {}, clNone},
                               {h.StringAttri(), "String", &vors_attrstring, {}, clNone},
                               {h.SymbolAttri(), "Symbol", &vors_attrsymbol, {}, 0x0000FF}});
    EXPECT_EQ(h.GetDefaultAttribute(dakKeyword), h.KeyAttri());
    // The highlighter has no identifier attribute, so this lookup gives null and a caller has to
    // expect that.
    EXPECT_EQ(h.GetDefaultAttribute(dakIdentifier), nullptr);
}

}  // namespace
}  // namespace vor
