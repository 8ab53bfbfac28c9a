/*
 * Checks the highlighter for gettext PO files line by line: which kind a comment gets from its
 * second byte, where keywords and words stop, and how far a quoted string reaches. The rows of a
 * table go through one parameterised test with a fresh highlighter and the shared checker. Every
 * row starts in state 0 and expects 0 after each line, so even an unclosed string ends with its
 * line. A further test covers the sample, keywords, word bytes and attributes.
 */
#include "highlight/languages/po_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TLanguageCase;

// Rf, Fl and Pv are the lines that begin with "#:", "#," and "#|". The other '#' lines in the
// rows, a bare "#" among them, are Cm.
constexpr int32_t Cm = potkComment, Tx = potkText, Ky = potkKey, Sp = potkSpace, St = potkString,
                  Rf = potkIdentifier, Pv = potkPrevValue, Fl = potkFlags, Wd = potkWord;
// Tx and Wd share the "Text" attribute, so mixing them up shows only in the kind.
const std::map<int32_t, std::string> kKindAttribute = {
    {Cm, "Comment"}, {Tx, "Text"},       {Ky, "Key"},            {Sp, "Space"}, {St, "String"},
    {Rf, "Identifier"}, {Pv, "Previous value"}, {Fl, "Flags"}, {Wd, "Text"}};

// The start of a line has rules of its own: "#" opens a comment there, but after two blanks it is
// a Tx byte. Likewise "!x" is one word at the line start, while in "a !b" the "!" stands alone as
// Tx and "b" follows as a word. A word runs to the next blank, so msgid"x" is no keyword. A string
// runs to the last unescaped quote of the line, which makes "a" "b" a single token.
const TLanguageCase kCases[] = {
    {"empty line", {""}, 0, {{}}, {0}},
    {"comment lines by their second byte",
     {"#: src/main.c:12", "#, fuzzy", "#| msgid \"old\"", "# note", "#", "  # x"},
     0,
     {{{"#: src/main.c:12", Rf}},
      {{"#, fuzzy", Fl}},
      {{"#| msgid \"old\"", Pv}},
      {{"# note", Cm}},
      {{"#", Cm}},
      {{"  ", Sp}, {"#", Tx}, {" ", Sp}, {"x", Wd}}},
     {0, 0, 0, 0, 0, 0}},
    {"keywords ignore case, words run to a blank",
     {"msgid \"a\"", "MSGID msgctxt msgid_plural msgid\"x\"", "msgstr[0] \"b\""},
     0,
     {{{"msgid", Ky}, {" ", Sp}, {"\"a\"", St}},
      {{"MSGID", Ky}, {" ", Sp}, {"msgctxt", Ky}, {" ", Sp}, {"msgid_plural", Wd}, {" ", Sp}, {"msgid\"x\"", Wd}},
      {{"msgstr[0]", Wd}, {" ", Sp}, {"\"b\"", St}}},
     {0, 0, 0}},
    {"a string ends at the last unescaped quote",
     {"\"a\" \"b\" x", "\"a\\\"b\" y", "\"a\\\\\"", "\"open"},
     0,
     {{{"\"a\" \"b\"", St}, {" ", Sp}, {"x", Wd}},
      {{"\"a\\\"b\"", St}, {" ", Sp}, {"y", Wd}},
      {{"\"a\\\\\"", St}},
      {{"\"open", St}}},
     {0, 0, 0, 0}},
    {"a line starting with a text byte is one word", {"!x y", "12 z", "a !b"}, 0,
     {{{"!x", Wd}, {" ", Sp}, {"y", Wd}}, {{"12", Wd}, {" ", Sp}, {"z", Wd}}, {{"a", Wd}, {" ", Sp}, {"!", Tx}, {"b", Wd}}},
     {0, 0, 0}},
    {"text bytes after the line start", {" 12\xc3\xa9 [x]"}, 0,
     {{{" ", Sp}, {"12\xc3\xa9", Tx}, {" ", Sp}, {"[", Tx}, {"x]", Wd}}}, {0}},
};

class PoFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(PoFixture, TokensKindsAttributesAndRanges) {
    TVorPoHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, PoFixture, ::testing::ValuesIn(kCases), test::CaseName);

TEST(PoHighlighter, AttributesAndSample) {
    TVorPoHighlighter h;
    EXPECT_FALSE(h.GetSampleSource().empty());
    EXPECT_TRUE(h.IsKeyword("MsgStr"));
    EXPECT_FALSE(h.IsKeyword("msgst"));
    const TVorCharSet word = h.GetIdentifierChars();
    // 223 is 256 less the 33 values from 0 to 32, which leaves the bytes above the blank. The
    // checks below pin both ends of that span.
    EXPECT_EQ(word.count(), 223u);
    EXPECT_FALSE(word.test(' '));
    EXPECT_TRUE(word.test('!') && word.test(255));
    // The unpublished attributes are reached by their stored names.
    auto byName = [&h](const std::string& name) -> TVorHighlighterAttributes* {
        for (int32_t i = 0; i < h.GetAttributeCount(); ++i)
            if (h.GetAttribute(i)->StoredName() == name) return h.GetAttribute(i);
        // Reached when no attribute has the name, for instance after a stored name has been
        // changed.
        return nullptr;
    };
    test::ExpectAttributes(
        h, {{h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}, 0x008000},
            {h.TextAttri(), "Text", &vors_attrtext, {}, clNone},
            {h.KeyAttri(), "Key", &vors_attrkey, TFontStyles{fsBold}, 0xFF0000},
            {byName("Identifier"), "Identifier", &vors_attridentifier, TFontStyles{fsBold}, 0x008000},
            {byName("Previous value"), "Previous value", &vors_attrprevvalue, TFontStyles{fsItalic}, 0x008080},
            {byName("Flags"), "Flags", &vors_attrflags, {}, 0x808000},
            {h.SpaceAttri(), "Space", &vors_attrspace, {}, clNone},
            {byName("String"), "String", &vors_attrstring, {}, 0xFF00FF}});
    EXPECT_EQ(h.GetDefaultAttribute(dakString), byName("String"));
    // An attribute stored as "Identifier" exists, yet it is not offered as the default for
    // identifiers, so a caller has to allow for null.
    EXPECT_EQ(h.GetDefaultAttribute(dakIdentifier), nullptr);
}

}  // namespace
}  // namespace vor
