/*
 * Checks how the C++ highlighter splits lines into tokens, which attribute each token reports and
 * which range is left at the end of a line. The table rows run through test::ExpectCase, and the
 * range links their lines: an open comment, string, directive or assembler statement decides how
 * the next line begins, so the order of lines in a row matters. The other tests drive a
 * highlighter directly and fix the keyword table, the attribute defaults, change notification,
 * range validation and access to the current token.
 */
#include "highlight/languages/cpp_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TExpectedToken;
using test::TLanguageCase;

// The kinds by their numbers, and the attribute each reports.
constexpr int32_t As = ctkAsm, Cm = ctkComment, Dr = ctkDirective, Id = ctkIdentifier, Kw = ctkKey, Nm = ctkNumber,
                  Sp = ctkSpace, St = ctkString, Sy = ctkSymbol, Il = ctkUnknown;
// The attribute map below has no entry for this kind. Two rows expect it: the NUL splits the text
// around it, and an open comment goes on after it.
constexpr int32_t Nl = ctkNull;  // the null kind: a NUL byte inside a line
// A range records what surrounds an open comment or string as well as the thing itself, so that
// the scan can go back there. CmtAsm returns to an assembler statement, which ends at a semicolon,
// CmtBlk to a block, which ends at its brace, and DirCmt to a directive. A new range placed
// directly after Str would break the test below that takes Str + 1 as a value the language never
// stores.
constexpr uint32_t Pln = crsUnknown, Cmt = crsAnsiC, CmtAsm = crsAnsiCAsm, CmtBlk = crsAnsiCAsmBlock, Asm = crsAsm,
                   AsmBlk = crsAsmBlock, Dir = crsDirective, DirCmt = crsDirectiveComment,
                   StrBlk = crsMultiLineStringAsmBlock, StrAsm = crsMultiLineStringAsm,
                   Str = crsMultiLineString;
// The test of attribute defaults expects these same ten names, so a renamed attribute has to
// change in both places.
const std::map<int32_t, std::string> kKindAttribute = {
    {As, "Assembler"}, {Cm, "Comment"}, {Dr, "Preprocessor"}, {Id, "Identifier"}, {Kw, "Reserved word"},
    {Nm, "Number"},    {Sp, "Space"},   {St, "String"},       {Sy, "Symbol"},     {Il, "Illegal char"}};

const TLanguageCase kCases[] = {
    {"empty line", {""}, Pln, {{}}, {Pln}},
    {"empty line inside a comment keeps it open", {""}, Cmt, {{}}, {Cmt}},
    {"words compare byte by byte",
     {"If IF if __INT64 __int64 wchar_t Class"},
     Pln,
     {{{"If", Id}, {" ", Sp}, {"IF", Id}, {" ", Sp}, {"if", Kw}, {" ", Sp}, {"__INT64", Id}, {" ", Sp},
       {"__int64", Kw}, {" ", Sp}, {"wchar_t", Kw}, {" ", Sp}, {"Class", Id}}},
     {Pln}},
    {"identifier bytes beyond the hash and words of digits",
     {"x1_2 _ a9 reinterpret_cast __vectorcall __declspec2"},
     Pln,
     {{{"x1_2", Id}, {" ", Sp}, {"_", Id}, {" ", Sp}, {"a9", Id}, {" ", Sp}, {"reinterpret_cast", Kw},
       {" ", Sp}, {"__vectorcall", Kw}, {" ", Sp}, {"__declspec2", Id}}},
     {Pln}},
    {"numbers",
     {"0x1FUL 10UL 1..2 1.5e+10f 3.14 1e-5L 0X 7."},
     Pln,
     {{{"0x1FU", Nm}, {"L", Id}, {" ", Sp}, {"10U", Nm}, {"L", Id}, {" ", Sp}, {"1", Nm}, {".", Sy},
       {".", Sy}, {"2", Nm}, {" ", Sp}, {"1.5e+10", Nm}, {"f", Id}, {" ", Sp}, {"3.14", Nm}, {" ", Sp},
       {"1e-5L", Nm}, {" ", Sp}, {"0X", Nm}, {" ", Sp}, {"7.", Nm}}},
     {Pln}},
    {"operators take their longest form",
     {"a->b<<=c>>d...e::f!=g&&h||i++j--k/=l/m"},
     Pln,
     {{{"a", Id}, {"->", Sy}, {"b", Id}, {"<<=", Sy}, {"c", Id}, {">>", Sy}, {"d", Id}, {"...", Sy}, {"e", Id},
       {"::", Sy}, {"f", Id}, {"!=", Sy}, {"g", Id}, {"&&", Sy}, {"h", Id}, {"||", Sy}, {"i", Id}, {"++", Sy},
       {"j", Id}, {"--", Sy}, {"k", Id}, {"/=", Sy}, {"l", Id}, {"/", Sy}, {"m", Id}}},
     {Pln}},
    {"one- and two-byte operators",
     {"<= < >= > >>= %= % ^= ^ |= | &= & == = *= * += + -= - : ? ~ , ( ) [ ] ;"},
     Pln,
     {{{"<=", Sy}, {" ", Sp}, {"<", Sy},  {" ", Sp}, {">=", Sy}, {" ", Sp}, {">", Sy},  {" ", Sp},
       {">>=", Sy}, {" ", Sp}, {"%=", Sy}, {" ", Sp}, {"%", Sy},  {" ", Sp}, {"^=", Sy}, {" ", Sp},
       {"^", Sy},  {" ", Sp}, {"|=", Sy}, {" ", Sp}, {"|", Sy},  {" ", Sp}, {"&=", Sy}, {" ", Sp},
       {"&", Sy},  {" ", Sp}, {"==", Sy}, {" ", Sp}, {"=", Sy},  {" ", Sp}, {"*=", Sy}, {" ", Sp},
       {"*", Sy},  {" ", Sp}, {"+=", Sy}, {" ", Sp}, {"+", Sy},  {" ", Sp}, {"-=", Sy}, {" ", Sp},
       {"-", Sy},  {" ", Sp}, {":", Sy},  {" ", Sp}, {"?", Sy},  {" ", Sp}, {"~", Sy},  {" ", Sp},
       {",", Sy},  {" ", Sp}, {"(", Sy},  {" ", Sp}, {")", Sy},  {" ", Sp}, {"[", Sy},  {" ", Sp},
       {"]", Sy},  {" ", Sp}, {";", Sy}}},
     {Pln}},
    {"block comment on one line and a line comment",
     {"x /* c */ y // rest */"},
     Pln,
     {{{"x", Id}, {" ", Sp}, {"/* c */", Cm}, {" ", Sp}, {"y", Id}, {" ", Sp}, {"// rest */", Cm}}},
     {Pln}},
    {"block comment across lines",
     {"a /* open", "", "still */ z"},
     Pln,
     {{{"a", Id}, {" ", Sp}, {"/* open", Cm}}, {}, {{"still */", Cm}, {" ", Sp}, {"z", Id}}},
     {Cmt, Cmt, Pln}},
    {"a comment's opener does not close it", {"/*/ x */"}, Pln, {{{"/*/ x */", Cm}}}, {Pln}},
    {"include with a line comment",
     {"#include <stdio.h> // c"},
     Pln,
     {{{"#include <stdio.h> ", Dr}, {"// c", Cm}}},
     {Pln}},
    {"directive split around a block comment",
     {"  #if A /* x */ B"},
     Pln,
     {{{"  ", Sp}, {"#if A ", Dr}, {"/* x */", Cm}, {" B", Dr}}},
     {Pln}},
    {"directive continued by a backslash",
     {"#define X(a) \\", "   (a + \"s\")", "int y;"},
     Pln,
     {{{"#define X(a) \\", Dr}}, {{"   (a + \"s\")", Dr}}, {{"int", Kw}, {" ", Sp}, {"y", Id}, {";", Sy}}},
     {Dir, Pln, Pln}},
    {"an empty continuation line ends the directive",
     {"#define X \\", "", "y"},
     Pln,
     {{{"#define X \\", Dr}}, {}, {{"y", Id}}},
     {Dir, Pln, Pln}},
    {"a backslash inside a directive escapes nothing but the line end",
     {"#define A \\n x"},
     Pln,
     {{{"#define A \\n x", Dr}}},
     {Pln}},
    {"continuation line that begins with a comment",
     {"#define A \\", "/* c */ rest"},
     Pln,
     {{{"#define A \\", Dr}}, {{"", Dr}, {"/* c */", Cm}, {" rest", Dr}}},
     {Dir, Pln}},
    {"comment in a directive across lines",
     {"#if A /* open", "close */ B \\", "C"},
     Pln,
     {{{"#if A ", Dr}, {"/* open", Cm}}, {{"close */", Cm}, {" B \\", Dr}}, {{"C", Dr}}},
     {DirCmt, Dir, Pln}},
    {"a comment in a directive opens with its own opener",
     {"#if /*/ x */ y"},
     Pln,
     {{{"#if ", Dr}, {"/*/ x */", Cm}, {" y", Dr}}},
     {Pln}},
    {"strings and escapes",
     {"s = \"a\\\"b\"; t = \"a\\\\\" u"},
     Pln,
     {{{"s", Id}, {" ", Sp}, {"=", Sy}, {" ", Sp}, {"\"a\\\"b\"", St}, {";", Sy}, {" ", Sp}, {"t", Id},
       {" ", Sp}, {"=", Sy}, {" ", Sp}, {"\"a\\\\\"", St}, {" ", Sp}, {"u", Id}}},
     {Pln}},
    {"string continued over lines",
     {"x = \"abc", "", "def\" y"},
     Pln,
     {{{"x", Id}, {" ", Sp}, {"=", Sy}, {" ", Sp}, {"\"abc", St}}, {}, {{"def\"", St}, {" ", Sp}, {"y", Id}}},
     {Str, Str, Pln}},
    {"continuation line that starts with the closing quote",
     {"\"", "\" z"},
     Pln,
     {{{"\"", St}}, {{"\"", St}, {" ", Sp}, {"z", Id}}},
     {Str, Pln}},
    {"string ending in a backslash continues",
     {"\"a\\", "b\""},
     Pln,
     {{{"\"a\\", St}}, {{"b\"", St}}},
     {Str, Pln}},
    {"character literals",
     {"'a' '\\'' '\\\\' 'b"},
     Pln,
     {{{"'a'", St}, {" ", Sp}, {"'\\''", St}, {" ", Sp}, {"'\\\\'", St}, {" ", Sp}, {"'b", St}}},
     {Pln}},
    {"asm block on one line",
     {"asm { mov eax, 1 } x"},
     Pln,
     {{{"asm", Kw}, {" ", Sp}, {"{", Sy}, {" ", Sp}, {"mov", As}, {" ", Sp}, {"eax", As}, {",", As}, {" ", Sp},
       {"1", As}, {" ", Sp}, {"}", Sy}, {" ", Sp}, {"x", Id}}},
     {Pln}},
    {"asm block over several lines",
     {"__asm", "{", "  mov eax, 1 // c", "}"},
     Pln,
     {{{"__asm", Kw}},
      {{"{", Sy}},
      {{"  ", Sp}, {"mov", As}, {" ", Sp}, {"eax", As}, {",", As}, {" ", Sp}, {"1", As}, {" ", Sp}, {"// c", Cm}},
      {{"}", Sy}}},
     {Asm, AsmBlk, AsmBlk, Pln}},
    {"asm statement ends at the semicolon",
     {"_asm mov eax ; x"},
     Pln,
     {{{"_asm", Kw}, {" ", Sp}, {"mov", As}, {" ", Sp}, {"eax", As}, {" ", Sp}, {";", Sy}, {" ", Sp}, {"x", Id}}},
     {Pln}},
    {"comments inside inline assembler return to it",
     {"__asm /* c */ nop /* d", "e */ int 3;", "asm { /* f", "g */ }"},
     Pln,
     {{{"__asm", Kw}, {" ", Sp}, {"/* c */", Cm}, {" ", Sp}, {"nop", As}, {" ", Sp}, {"/* d", Cm}},
      {{"e */", Cm}, {" ", Sp}, {"int", As}, {" ", Sp}, {"3", As}, {";", Sy}},
      {{"asm", Kw}, {" ", Sp}, {"{", Sy}, {" ", Sp}, {"/* f", Cm}},
      {{"g */", Cm}, {" ", Sp}, {"}", Sy}}},
     {CmtAsm, Pln, CmtBlk, Pln}},
    // The range after a string left open is a string range, not an
    // assembler one: the open part reports the string kind.
    {"strings inside inline assembler",
     {"asm db \"ab", "c\";", "asm { db \"x", "y\" }"},
     Pln,
     {{{"asm", Kw}, {" ", Sp}, {"db", As}, {" ", Sp}, {"\"ab", St}},
      {{"c\"", As}, {";", Sy}},
      {{"asm", Kw}, {" ", Sp}, {"{", Sy}, {" ", Sp}, {"db", As}, {" ", Sp}, {"\"x", St}},
      {{"y\"", As}, {" ", Sp}, {"}", Sy}}},
     {StrAsm, Pln, StrBlk, Pln}},
    {"a '{' outside an asm statement is a plain symbol", {"{ }"}, Pln, {{{"{", Sy}, {" ", Sp}, {"}", Sy}}}, {Pln}},
    {"unrecognised bytes and the at sign",
     {"$x a\\b `$\\\x7f @\x80 \xc3\xa9\xc3\xa9z"},
     Pln,
     {{{"$", Il}, {"x", Id}, {" ", Sp}, {"a", Id}, {"\\", Il}, {"b", Id}, {" ", Sp}, {"`$\\\x7f", Il}, {" ", Sp},
       {"@", Il}, {"\x80", Il}, {" ", Sp}, {"\xc3\xa9\xc3\xa9", Il}, {"z", Id}}},
     {Pln}},
    {"a lone backslash ends the text", {"\\"}, Pln, {{{"\\", Il}}}, {Pln}},
    {"spaces, control bytes, CR LF and a lone LF inside a line",
     {"\t \x01x\r\ny\nz\rw"},
     Pln,
     {{{"\t \x01", Sp}, {"x", Id}, {"\r\n", Sp}, {"y", Id}, {"\n", Sp}, {"z", Id}, {"\r", Sp}, {"w", Id}}},
     {Pln}},
    {"a NUL byte inside the line is a token of its own", {std::string("a\0b", 3)}, Pln,
     {{{"a", Id}, {std::string(1, '\0'), Nl}, {"b", Id}}}, {Pln}},
    {"a NUL byte inside an open comment", {std::string("/* a\0b", 6)}, Pln,
     {{{"/* a", Cm}, {std::string(1, '\0'), Nl}, {"b", Cm}}}, {Cmt}},
};

class CppFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(CppFixture, TokensKindsAttributesAndRanges) {
    // A new highlighter for each row keeps a range left open by one row out of the next. The row
    // itself says where its scan starts, as Cmt does for the empty line inside a comment.
    TVorCppHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

// GoogleTest takes the test name's suffix from test::CaseName and accepts only unique suffixes of
// letters, digits and underscores. The row titles contain spaces and punctuation, so they cannot
// serve unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, CppFixture, ::testing::ValuesIn(kCases), test::CaseName);

TEST(CppHighlighter, WordCharsAndSample) {
    TVorCppHighlighter h;
    EXPECT_EQ(h.GetSampleSource(), "");
    TVorCharSet ident;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256. With
    // all byte values covered, the comparison catches an extra word character as well as a missing
    // one.
    for (int c = 0; c < 256; ++c) ident.set(static_cast<size_t>(c), IsAsciiWordByte(static_cast<uint8_t>(c)));
    EXPECT_EQ(h.GetIdentifierChars(), ident);
}

TEST(CppHighlighter, AttributesWithTheirDefaults) {
    TVorCppHighlighter h;
    test::ExpectAttributes(h, {
        {h.AsmAttri(), "Assembler", &vors_attrassembler, {}, clNone},
        {h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}, clNone},
        {h.IdentifierAttri(), "Identifier", &vors_attridentifier, {}, clNone},
        {h.InvalidAttri(), "Illegal char", &vors_attrillegalchar, {}, clNone},
        {h.KeyAttri(), "Reserved word", &vors_attrreservedword, TFontStyles{fsBold}, clNone},
        {h.NumberAttri(), "Number", &vors_attrnumber, {}, clNone},
        {h.SpaceAttri(), "Space", &vors_attrspace, {}, clWindow},
        {h.StringAttri(), "String", &vors_attrstring, {}, clNone},
        {h.SymbolAttri(), "Symbol", &vors_attrsymbol, {}, clNone},
        {h.DirecAttri(), "Preprocessor", &vors_attrpreprocessor, {}, clNone},
    });
}

TEST(CppHighlighter, AttributeChangesReachTheHooks) {
    TVorCppHighlighter h;
    int calls = 0;
    int tag = 0;
    h.AddChangeHook(TVorNotifyEvent(&h, &tag, [&](TVorObject*) { ++calls; }));
    // The hook sits on the highlighter, not on the attribute, so the change has to travel from the
    // attribute to its owner. One assignment must arrive exactly once.
    h.KeyAttri()->SetForeground(0x0000FF);
    EXPECT_EQ(calls, 1);
}

TEST(CppHighlighter, DefaultAttributes) {
    TVorCppHighlighter h;
    EXPECT_EQ(h.GetDefaultAttribute(dakComment), h.CommentAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakIdentifier), h.IdentifierAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakKeyword), h.KeyAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakString), h.StringAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakWhitespace), h.SpaceAttri());
    // The highlighter does have a symbol attribute, yet this lookup gives null for symbols, as it
    // does for variables. Callers have to check the result before they use it.
    EXPECT_EQ(h.GetDefaultAttribute(dakSymbol), nullptr);
    EXPECT_EQ(h.GetDefaultAttribute(dakNumber), h.NumberAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakDirective), h.DirecAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakAssembler), h.AsmAttri());
    EXPECT_EQ(h.GetDefaultAttribute(dakVariable), nullptr);
}

TEST(CppHighlighter, KeywordList) {
    const TVorKeywordTable& k = TVorCppHighlighter::Keywords();
    EXPECT_EQ(k.EntryCount(), 96);
    EXPECT_EQ(k.BucketCount(), 207);
    TVorCppHighlighter h;
    for (const char* w : {"asm", "__asm", "_vectorcall", "__int8", "wchar_t", "reinterpret_cast", "typeid"})
        EXPECT_TRUE(h.IsKeyword(w)) << w;
    // A match is exact and covers the whole word: If and ASM differ in case, int8 lacks the
    // underscores of __int8, and while_ only begins with a keyword. An empty string may be asked
    // about and gives false.
    for (const char* w : {"If", "ASM", "__INT64", "nullptr", "int8", "", "while_"}) EXPECT_FALSE(h.IsKeyword(w)) << w;
}

TEST(CppHighlighter, RangeAfterResetAndForeignValues) {
    TVorCppHighlighter h;
    // A stored range has to come back unchanged before any line is scanned. This is what lets a
    // scan resume at a later line, here inside an assembler block, without starting again from the
    // top.
    h.SetRange(RangeFromInt(crsAsmBlock));
    EXPECT_EQ(RangeToInt(h.GetRange()), crsAsmBlock);
    h.ResetRange();
    EXPECT_EQ(RangeToInt(h.GetRange()), crsUnknown);
    // A value the language never stores starts the line as the first line.
    h.SetRange(RangeFromInt(Str + 1));
    // SetRange falls back to crsUnknown for the foreign value, so a caller that wants to know
    // whether a value is good has to ask IsRangeValid. Str, one lower, still passes, which pins
    // the upper limit from both sides.
    EXPECT_EQ(RangeToInt(h.GetRange()), crsUnknown);
    EXPECT_FALSE(h.IsRangeValid(RangeFromInt(Str + 1)));
    EXPECT_TRUE(h.IsRangeValid(RangeFromInt(Str)));
}

TEST(CppHighlighter, TokenRefPointsIntoTheLine) {
    TVorCppHighlighter h;
    h.ResetRange();
    // SetLine already stands on the first token, "ab", so the single Next below moves to the two
    // spaces at offset 2. The second argument is the line's index, which LineIndex gives back.
    h.SetLine("ab  cd", 3);
    h.Next();
    const char* start = nullptr;
    int32_t len = 0;
    h.GetTokenRef(start, len);
    // The token is a pointer and a length, with no terminator after it. The line runs on into
    // "cd", so a string built from the pointer alone would take that in too.
    EXPECT_EQ(std::string(start, static_cast<size_t>(len)), "  ");
    EXPECT_EQ(h.GetTokenPos(), 2);
    EXPECT_EQ(h.LineIndex(), 3);
}

}  // namespace
}  // namespace vor
