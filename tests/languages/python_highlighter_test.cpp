/*
 * Checks the Python highlighter's tokens, kinds, attributes and line-end states, mostly through a
 * table of rows fed to one parameterised test. Triple-quoted strings and strings continued by a
 * backslash outlive their line, and the state passed on must say which quote closes them. A
 * separate test therefore lets one highlighter switch between two line lists and rescan one after
 * an edit, to show that the quote comes from the stored state. The remaining tests compare the
 * word list with the scanner and pin attribute defaults and the accepted states.
 */
#include "highlight/languages/python_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_test_support.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

using test::TLanguageCase;

constexpr int32_t Cm = pytkComment, Id = pytkIdentifier, Kw = pytkKey, Nm = pytkNumber, Sp = pytkSpace,
                  St = pytkString, Sy = pytkSymbol, Nk = pytkNonKey, Dc = pytkDocString, Ss = pytkSystem,
                  Hx = pytkHex, Oc = pytkOctal, Fl = pytkFloat, Er = pytkError;
constexpr uint32_t P = pyrsPlain, T1 = pyrsTripleSingle, T2 = pyrsTripleDouble, C1 = pyrsContinuedSingle,
                   C2 = pyrsContinuedDouble;
// Here the kinds map one to one to attributes, so a wrong kind also shows as a wrong attribute
// name.
const std::map<int32_t, std::string> kKindAttribute = {
    {Cm, "Comment"}, {Id, "Identifier"}, {Kw, "Reserved word"}, {Nm, "Number"}, {Sp, "Space"},
    {St, "String"},  {Sy, "Symbol"},     {Nk, "Non-reserved keyword"}, {Dc, "Documentation"},
    {Ss, "System functions and variables"}, {Hx, "Hexadecimal"}, {Oc, "Octal"}, {Fl, "Float"},
    {Er, "SyntaxError"}};

// The number rows show that the whole run is judged at once. 08 is an error because 8 is no octal
// digit, but 08.5 and 08e1 are floats, as the dot or exponent lifts the octal rule. 12L is an
// error while 0x1fL and 0777L are not, and 1... gives a number and an ellipsis. String prefixes
// have a fixed order: ur"c" is one string, whereas ru'e' is an identifier followed by a string. A
// continued string stays open only while its line ends in a backslash or is empty, so "no close"
// returns to plain.
const TLanguageCase kCases[] = {
    {"empty line", {""}, P, {{}}, {P}},
    {"empty line inside a triple-quoted string keeps it open", {""}, T1, {{}}, {T1}},
    {"reserved, non-reserved, system names and identifiers",
     {"def __init__ __future__ None True False none ____ ___x___ __ab_"},
     P,
     {{{"def", Kw}, {" ", Sp}, {"__init__", Ss}, {" ", Sp}, {"__future__", Nk}, {" ", Sp}, {"None", Nk}, {" ", Sp},
       {"True", Nk}, {" ", Sp}, {"False", Nk}, {" ", Sp}, {"none", Id}, {" ", Sp}, {"____", Id}, {" ", Sp},
       {"___x___", Id}, {" ", Sp}, {"__ab_", Id}}},
     {P}},
    {"words compare byte by byte", {"Def IF nonlocal yield2"}, P,
     {{{"Def", Id}, {" ", Sp}, {"IF", Id}, {" ", Sp}, {"nonlocal", Kw}, {" ", Sp}, {"yield2", Id}}}, {P}},
    {"comment to the line end", {"x # note 'q'"}, P, {{{"x", Id}, {" ", Sp}, {"# note 'q'", Cm}}}, {P}},
    {"string prefixes",
     {"r'a' u'b' ur\"c\" U\"d\" ru'e' rx"},
     P,
     {{{"r'a'", St}, {" ", Sp}, {"u'b'", St}, {" ", Sp}, {"ur\"c\"", St}, {" ", Sp}, {"U\"d\"", St}, {" ", Sp},
       {"ru", Id}, {"'e'", St}, {" ", Sp}, {"rx", Id}}},
     {P}},
    {"escaped quotes", {"'a\\'b' 'c\\\\'d"}, P,
     {{{"'a\\'b'", St}, {" ", Sp}, {"'c\\\\'", St}, {"d", Id}}}, {P}},
    {"an unclosed string without a backslash ends at the line", {"'abc", "x"}, P,
     {{{"'abc", St}}, {{"x", Id}}}, {P, P}},
    {"triple-quoted on one line", {"'''a'''b"}, P, {{{"'''a'''", Dc}, {"b", Id}}}, {P}},
    {"triple quotes alone open the string", {"'''"}, P, {{{"'''", Dc}}}, {T1}},
    {"triple-quoted across lines, escaped closer",
     {"x = \"\"\"doc", "", "a \\\"\"\" still", "end\"\"\" + y"},
     P,
     {{{"x", Id}, {" ", Sp}, {"=", Sy}, {" ", Sp}, {"\"\"\"doc", Dc}},
      {},
      {{"a \\\"\"\" still", Dc}},
      {{"end\"\"\"", Dc}, {" ", Sp}, {"+", Sy}, {" ", Sp}, {"y", Id}}},
     {T2, T2, T2, P}},
    {"single-quoted triple string with an escaped closer", {"'''a \\''' b''' c"}, P,
     {{{"'''a \\''' b'''", Dc}, {" ", Sp}, {"c", Id}}}, {P}},
    {"continued single-quoted string",
     {"s = 'abc\\", "def' + y", "'open\\", "no close"},
     P,
     {{{"s", Id}, {" ", Sp}, {"=", Sy}, {" ", Sp}, {"'abc\\", St}},
      {{"def'", St}, {" ", Sp}, {"+", Sy}, {" ", Sp}, {"y", Id}},
      {{"'open\\", St}},
      {{"no close", St}}},
     {C1, P, C1, P}},
    {"continued double-quoted string keeps its own quote",
     {"\"a'b\\", "c'd\\", "e\" z"},
     P,
     {{{"\"a'b\\", St}}, {{"c'd\\", St}}, {{"e\"", St}, {" ", Sp}, {"z", Id}}},
     {C2, C2, P}},
    {"a continued line may be empty", {""}, C2, {{}}, {C2}},
    {"numbers",
     {"12 0x1fL 0777L 0777 12L 08 08.5 08e1 1.5j 3j 1.2.3 1e+ 1e+5 .5 0.5 07j 0x1j"},
     P,
     {{{"12", Nm},    {" ", Sp}, {"0x1fL", Hx}, {" ", Sp}, {"0777L", Oc}, {" ", Sp}, {"0777", Oc}, {" ", Sp},
       {"12L", Er},   {" ", Sp}, {"08", Er},    {" ", Sp}, {"08.5", Fl},  {" ", Sp}, {"08e1", Fl}, {" ", Sp},
       {"1.5j", Fl},  {" ", Sp}, {"3j", Fl},    {" ", Sp}, {"1.2.3", Er}, {" ", Sp}, {"1e+", Er},  {" ", Sp},
       {"1e+5", Fl},  {" ", Sp}, {".5", Fl},    {" ", Sp}, {"0.5", Fl},   {" ", Sp}, {"07j", Fl},  {" ", Sp},
       {"0x1j", Er}}},
     {P}},
    {"dots and ellipses", {"1... . ... x.y 1.e5 09"}, P,
     {{{"1", Nm}, {"...", Sy}, {" ", Sp}, {".", Sy}, {" ", Sp}, {"...", Sy}, {" ", Sp}, {"x", Id}, {".", Sy},
       {"y", Id}, {" ", Sp}, {"1.e5", Fl}, {" ", Sp}, {"09", Er}}},
     {P}},
    {"operators", {"a<=b<>c>=d<e>f!g"}, P,
     {{{"a", Id}, {"<=", Sy}, {"b", Id}, {"<>", Sy}, {"c", Id}, {">=", Sy}, {"d", Id}, {"<", Sy}, {"e", Id},
       {">", Sy}, {"f", Id}, {"!", Sy}, {"g", Id}}},
     {P}},
    {"errors: decorator, dollar, non-ASCII letter", {"@deco $? \xc3\xa9t"}, P,
     {{{"@", Er}, {"deco", Id}, {" ", Sp}, {"$?", Er}, {" ", Sp}, {"\xc3\xa9", Er}, {"t", Id}}}, {P}},
    {"CR LF and a lone LF inside a line", {"a\r\nb\nc"}, P,
     {{{"a", Id}, {"\r\n", Sp}, {"b", Id}, {"\n", Sp}, {"c", Id}}}, {P}},
};

class PythonFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(PythonFixture, TokensKindsAttributesAndRanges) {
    // Each row gets its own highlighter, so its result rests only on the start state given in the
    // row.
    TVorPythonHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, PythonFixture, ::testing::ValuesIn(kCases), test::CaseName);

// Scans one line and writes each token as its text, a slash and its kind number, so cd"/6 is the
// string part cd". The digits are the values of the pytk constants (5 space, 6 string, 7 symbol),
// so renumbering those changes the texts expected below.
std::vector<std::string> LineTokens(TVorCustomHighlighter& h, int32_t line) {
    std::vector<std::string> out;
    // Takes up the state stored for the line before, so the current lines must have been scanned
    // first.
    h.StartAtLine(line);
    for (; !h.GetEol(); h.Next()) out.push_back(h.GetToken() + "/" + std::to_string(h.GetTokenKind()));
    return out;
}

// The quote of a continued string travels with the line's stored state: a
// rescan that resumes inside a continued double-quoted string closes it at
// its double quote, whatever string the highlighter saw last elsewhere.
TEST(PythonHighlighter, ContinuedStringResumesWithItsOwnQuote) {
    TVorPythonHighlighter h;
    TVorEditStringList a, b;
    a.SetText("s = \"ab\\\ncd\" + 'x'\nz");
    // b leaves a single-quoted string open, so after its scan the last quote the highlighter has
    // seen is not the one a needs.
    b.SetText("t = 'xy\\\nq");
    h.AttachToLines(&a);
    h.AttachToLines(&b);
    // One highlighter serves both lists; the current one decides whose stored states are read and
    // written.
    h.SetCurrentLines(&a);
    h.ScanRanges();
    h.SetCurrentLines(&b);
    h.ScanRanges();
    // An edit in the middle of a's continued string rescans from there.
    h.SetCurrentLines(&a);
    // The first token must still end at the double quote. With the apostrophe as closer it would
    // run on to cd" + ' and swallow the symbol.
    a.PutString(1, "cd\" + 'y'");
    h.ScanRanges();
    EXPECT_EQ(RangeToInt(h.CurrentRanges()->GetRangeAt(0)), C2);
    EXPECT_EQ(LineTokens(h, 1),
              (std::vector<std::string>{"cd\"/6", " /5", "+/7", " /5", "'y'/6"}));
    // Scanning a line of b in between changes nothing for a.
    h.SetCurrentLines(&b);
    // The tokens are dropped; the call is made only for what it does to the highlighter.
    LineTokens(h, 1);
    h.SetCurrentLines(&a);
    EXPECT_EQ(LineTokens(h, 1)[0], "cd\"/6");
    // Locals are destroyed in reverse order, so a and b go before h and are detached while they
    // still exist.
    h.DetachFromLines(&a);
    h.DetachFromLines(&b);
}

TEST(PythonHighlighter, WordListAndSample) {
    TVorPythonHighlighter h;
    EXPECT_FALSE(h.GetSampleSource().empty());
    const auto& list = h.GetKeywordList();
    // A fatal check, so the fixed index 33 below cannot reach past the end of a shorter list.
    ASSERT_EQ(list.size(), 99u);
    EXPECT_EQ(list.front(), (std::pair<std::string_view, int32_t>{"and", Kw}));
    // __future__ has the shape of a system name, but the list wins over the shape: it is Nk where
    // __init__ is Ss.
    EXPECT_EQ(list[33], (std::pair<std::string_view, int32_t>{"__future__", Nk}));
    EXPECT_EQ(list.back(), (std::pair<std::string_view, int32_t>{"zip", Nk}));
    for (const auto& [word, kind] : list) {
        EXPECT_TRUE(h.IsKeyword(word)) << word;
        // Each list word is scanned as a line of its own, so the lookup and the scanner have to
        // agree on its kind.
        h.SetLine(std::string(word), 0);
        EXPECT_EQ(h.GetTokenKind(), kind) << word;
    }
    // Matching is by exact bytes: None is in the list, none is not.
    EXPECT_FALSE(h.IsKeyword("none"));
    TVorCharSet ident = h.GetIdentifierChars();
    // 0xE9 counts as an identifier byte here, although the scanner marks the bytes \xc3\xa9 as an
    // error.
    EXPECT_TRUE(ident.test('_') && ident.test('7') && ident.test(0xE9) && !ident.test('$') && !ident.test(' '));
    // A system name needs two underscores at both ends. The trailing x breaks that, so all nine
    // bytes form one identifier and not __init__ followed by x.
    h.SetLine("__init__x", 0);
    EXPECT_EQ(h.LookupWord(0), Id);
    EXPECT_EQ(h.WordLength(), 9);
}

TEST(PythonHighlighter, AttributesAndDefaults) {
    TVorPythonHighlighter h;
    const TFontStyles bold{fsBold};
    // The four number kinds have attributes of their own but start with the same colour, so they
    // look alike until one is changed.
    test::ExpectAttributes(h, {{h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}, 0x808080},
                               {h.IdentifierAttri(), "Identifier", &vors_attridentifier, {}, clNone},
                               {h.KeyAttri(), "Reserved word", &vors_attrreservedword, bold, clNone},
                               {h.NonKeyAttri(), "Non-reserved keyword", &vors_attrnonreservedkeyword, bold, 0x800000},
                               {h.SystemAttri(), "System functions and variables", &vors_attrsystem, bold, clNone},
                               {h.NumberAttri(), "Number", &vors_attrnumber, {}, 0xFF0000},
                               {h.HexAttri(), "Hexadecimal", &vors_attrhexadecimal, {}, 0xFF0000},
                               {h.OctalAttri(), "Octal", &vors_attroctal, {}, 0xFF0000},
                               {h.FloatAttri(), "Float", &vors_attrfloat, {}, 0xFF0000},
                               {h.SpaceAttri(), "Space", &vors_attrspace, {}, clNone},
                               {h.StringAttri(), "String", &vors_attrstring, {}, 0xFF0000},
                               {h.DocStringAttri(), "Documentation", &vors_attrdocumentation, {}, 0x808000},
                               {h.SymbolAttri(), "Symbol", &vors_attrsymbol, {}, clNone},
                               {h.ErrorAttri(), "SyntaxError", &vors_attrsyntaxerror, {}, 0x0000FF}});
    EXPECT_EQ(h.GetDefaultAttribute(dakComment), h.CommentAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakKeyword), h.KeyAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakWhitespace), h.SpaceAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakSymbol), h.SymbolAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakNumber), h.NumberAttri());
    // Both attributes exist, as the list above shows, yet neither is offered as a default, so
    // callers have to accept null.
    EXPECT_EQ(h.GetDefaultAttribute(dakIdentifier), nullptr);
    EXPECT_EQ(h.GetDefaultAttribute(dakString), nullptr);
    h.ResetRange();
    EXPECT_EQ(RangeToInt(h.GetRange()), P);
    // 0 is not an accepted state here, whereas the PHP and PO rows start from 0, so a zeroed state
    // must not be taken for plain code.
    EXPECT_FALSE(h.IsRangeValid(RangeFromInt(0)));
    EXPECT_FALSE(h.IsRangeValid(RangeFromInt(7)));
}

}  // namespace
}  // namespace vor
