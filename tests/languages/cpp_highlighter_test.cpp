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
constexpr int32_t As = 0, Cm = 1, Dr = 2, Id = 3, Kw = 4, Nm = 6, Sp = 7, St = 8, Sy = 9, Il = 10;
constexpr int32_t Nl = 5;  // the null kind: a NUL byte inside a line
const std::map<int32_t, std::string> kKindAttribute = {
    {As, "Assembler"}, {Cm, "Comment"}, {Dr, "Preprocessor"}, {Id, "Identifier"}, {Kw, "Reserved word"},
    {Nm, "Number"},    {Sp, "Space"},   {St, "String"},       {Sy, "Symbol"},     {Il, "Illegal char"}};

const TLanguageCase kCases[] = {
    {"empty line", {""}, 0, {{}}, {0}},
    {"empty line inside a comment keeps it open", {""}, 1, {{}}, {1}},
    {"words compare byte by byte",
     {"If IF if __INT64 __int64 wchar_t Class"},
     0,
     {{{"If", Id}, {" ", Sp}, {"IF", Id}, {" ", Sp}, {"if", Kw}, {" ", Sp}, {"__INT64", Id}, {" ", Sp},
       {"__int64", Kw}, {" ", Sp}, {"wchar_t", Kw}, {" ", Sp}, {"Class", Id}}},
     {0}},
    {"identifier bytes beyond the hash and words of digits",
     {"x1_2 _ a9 reinterpret_cast __vectorcall __declspec2"},
     0,
     {{{"x1_2", Id}, {" ", Sp}, {"_", Id}, {" ", Sp}, {"a9", Id}, {" ", Sp}, {"reinterpret_cast", Kw},
       {" ", Sp}, {"__vectorcall", Kw}, {" ", Sp}, {"__declspec2", Id}}},
     {0}},
    {"numbers",
     {"0x1FUL 10UL 1..2 1.5e+10f 3.14 1e-5L 0X 7."},
     0,
     {{{"0x1FU", Nm}, {"L", Id}, {" ", Sp}, {"10U", Nm}, {"L", Id}, {" ", Sp}, {"1", Nm}, {".", Sy},
       {".", Sy}, {"2", Nm}, {" ", Sp}, {"1.5e+10", Nm}, {"f", Id}, {" ", Sp}, {"3.14", Nm}, {" ", Sp},
       {"1e-5L", Nm}, {" ", Sp}, {"0X", Nm}, {" ", Sp}, {"7.", Nm}}},
     {0}},
    {"operators take their longest form",
     {"a->b<<=c>>d...e::f!=g&&h||i++j--k/=l/m"},
     0,
     {{{"a", Id}, {"->", Sy}, {"b", Id}, {"<<=", Sy}, {"c", Id}, {">>", Sy}, {"d", Id}, {"...", Sy}, {"e", Id},
       {"::", Sy}, {"f", Id}, {"!=", Sy}, {"g", Id}, {"&&", Sy}, {"h", Id}, {"||", Sy}, {"i", Id}, {"++", Sy},
       {"j", Id}, {"--", Sy}, {"k", Id}, {"/=", Sy}, {"l", Id}, {"/", Sy}, {"m", Id}}},
     {0}},
    {"one- and two-byte operators",
     {"<= < >= > >>= %= % ^= ^ |= | &= & == = *= * += + -= - : ? ~ , ( ) [ ] ;"},
     0,
     {{{"<=", Sy}, {" ", Sp}, {"<", Sy},  {" ", Sp}, {">=", Sy}, {" ", Sp}, {">", Sy},  {" ", Sp},
       {">>=", Sy}, {" ", Sp}, {"%=", Sy}, {" ", Sp}, {"%", Sy},  {" ", Sp}, {"^=", Sy}, {" ", Sp},
       {"^", Sy},  {" ", Sp}, {"|=", Sy}, {" ", Sp}, {"|", Sy},  {" ", Sp}, {"&=", Sy}, {" ", Sp},
       {"&", Sy},  {" ", Sp}, {"==", Sy}, {" ", Sp}, {"=", Sy},  {" ", Sp}, {"*=", Sy}, {" ", Sp},
       {"*", Sy},  {" ", Sp}, {"+=", Sy}, {" ", Sp}, {"+", Sy},  {" ", Sp}, {"-=", Sy}, {" ", Sp},
       {"-", Sy},  {" ", Sp}, {":", Sy},  {" ", Sp}, {"?", Sy},  {" ", Sp}, {"~", Sy},  {" ", Sp},
       {",", Sy},  {" ", Sp}, {"(", Sy},  {" ", Sp}, {")", Sy},  {" ", Sp}, {"[", Sy},  {" ", Sp},
       {"]", Sy},  {" ", Sp}, {";", Sy}}},
     {0}},
    {"block comment on one line and a line comment",
     {"x /* c */ y // rest */"},
     0,
     {{{"x", Id}, {" ", Sp}, {"/* c */", Cm}, {" ", Sp}, {"y", Id}, {" ", Sp}, {"// rest */", Cm}}},
     {0}},
    {"block comment across lines",
     {"a /* open", "", "still */ z"},
     0,
     {{{"a", Id}, {" ", Sp}, {"/* open", Cm}}, {}, {{"still */", Cm}, {" ", Sp}, {"z", Id}}},
     {1, 1, 0}},
    {"a comment's opener does not close it", {"/*/ x */"}, 0, {{{"/*/ x */", Cm}}}, {0}},
    {"include with a line comment",
     {"#include <stdio.h> // c"},
     0,
     {{{"#include <stdio.h> ", Dr}, {"// c", Cm}}},
     {0}},
    {"directive split around a block comment",
     {"  #if A /* x */ B"},
     0,
     {{{"  ", Sp}, {"#if A ", Dr}, {"/* x */", Cm}, {" B", Dr}}},
     {0}},
    {"directive continued by a backslash",
     {"#define X(a) \\", "   (a + \"s\")", "int y;"},
     0,
     {{{"#define X(a) \\", Dr}}, {{"   (a + \"s\")", Dr}}, {{"int", Kw}, {" ", Sp}, {"y", Id}, {";", Sy}}},
     {6, 0, 0}},
    {"an empty continuation line ends the directive",
     {"#define X \\", "", "y"},
     0,
     {{{"#define X \\", Dr}}, {}, {{"y", Id}}},
     {6, 0, 0}},
    {"a backslash inside a directive escapes nothing but the line end",
     {"#define A \\n x"},
     0,
     {{{"#define A \\n x", Dr}}},
     {0}},
    {"continuation line that begins with a comment",
     {"#define A \\", "/* c */ rest"},
     0,
     {{{"#define A \\", Dr}}, {{"", Dr}, {"/* c */", Cm}, {" rest", Dr}}},
     {6, 0}},
    {"comment in a directive across lines",
     {"#if A /* open", "close */ B \\", "C"},
     0,
     {{{"#if A ", Dr}, {"/* open", Cm}}, {{"close */", Cm}, {" B \\", Dr}}, {{"C", Dr}}},
     {7, 6, 0}},
    {"a comment in a directive opens with its own opener",
     {"#if /*/ x */ y"},
     0,
     {{{"#if ", Dr}, {"/*/ x */", Cm}, {" y", Dr}}},
     {0}},
    {"strings and escapes",
     {"s = \"a\\\"b\"; t = \"a\\\\\" u"},
     0,
     {{{"s", Id}, {" ", Sp}, {"=", Sy}, {" ", Sp}, {"\"a\\\"b\"", St}, {";", Sy}, {" ", Sp}, {"t", Id},
       {" ", Sp}, {"=", Sy}, {" ", Sp}, {"\"a\\\\\"", St}, {" ", Sp}, {"u", Id}}},
     {0}},
    {"string continued over lines",
     {"x = \"abc", "", "def\" y"},
     0,
     {{{"x", Id}, {" ", Sp}, {"=", Sy}, {" ", Sp}, {"\"abc", St}}, {}, {{"def\"", St}, {" ", Sp}, {"y", Id}}},
     {11, 11, 0}},
    {"continuation line that starts with the closing quote",
     {"\"", "\" z"},
     0,
     {{{"\"", St}}, {{"\"", St}, {" ", Sp}, {"z", Id}}},
     {11, 0}},
    {"string ending in a backslash continues",
     {"\"a\\", "b\""},
     0,
     {{{"\"a\\", St}}, {{"b\"", St}}},
     {11, 0}},
    {"character literals",
     {"'a' '\\'' '\\\\' 'b"},
     0,
     {{{"'a'", St}, {" ", Sp}, {"'\\''", St}, {" ", Sp}, {"'\\\\'", St}, {" ", Sp}, {"'b", St}}},
     {0}},
    {"asm block on one line",
     {"asm { mov eax, 1 } x"},
     0,
     {{{"asm", Kw}, {" ", Sp}, {"{", Sy}, {" ", Sp}, {"mov", As}, {" ", Sp}, {"eax", As}, {",", As}, {" ", Sp},
       {"1", As}, {" ", Sp}, {"}", Sy}, {" ", Sp}, {"x", Id}}},
     {0}},
    {"asm block over several lines",
     {"__asm", "{", "  mov eax, 1 // c", "}"},
     0,
     {{{"__asm", Kw}},
      {{"{", Sy}},
      {{"  ", Sp}, {"mov", As}, {" ", Sp}, {"eax", As}, {",", As}, {" ", Sp}, {"1", As}, {" ", Sp}, {"// c", Cm}},
      {{"}", Sy}}},
     {4, 5, 5, 0}},
    {"asm statement ends at the semicolon",
     {"_asm mov eax ; x"},
     0,
     {{{"_asm", Kw}, {" ", Sp}, {"mov", As}, {" ", Sp}, {"eax", As}, {" ", Sp}, {";", Sy}, {" ", Sp}, {"x", Id}}},
     {0}},
    {"comments inside inline assembler return to it",
     {"__asm /* c */ nop /* d", "e */ int 3;", "asm { /* f", "g */ }"},
     0,
     {{{"__asm", Kw}, {" ", Sp}, {"/* c */", Cm}, {" ", Sp}, {"nop", As}, {" ", Sp}, {"/* d", Cm}},
      {{"e */", Cm}, {" ", Sp}, {"int", As}, {" ", Sp}, {"3", As}, {";", Sy}},
      {{"asm", Kw}, {" ", Sp}, {"{", Sy}, {" ", Sp}, {"/* f", Cm}},
      {{"g */", Cm}, {" ", Sp}, {"}", Sy}}},
     {2, 0, 3, 0}},
    // The range after a string left open is a string range, not an
    // assembler one: the open part reports the string kind.
    {"strings inside inline assembler",
     {"asm db \"ab", "c\";", "asm { db \"x", "y\" }"},
     0,
     {{{"asm", Kw}, {" ", Sp}, {"db", As}, {" ", Sp}, {"\"ab", St}},
      {{"c\"", As}, {";", Sy}},
      {{"asm", Kw}, {" ", Sp}, {"{", Sy}, {" ", Sp}, {"db", As}, {" ", Sp}, {"\"x", St}},
      {{"y\"", As}, {" ", Sp}, {"}", Sy}}},
     {9, 0, 8, 0}},
    {"a '{' outside an asm statement is a plain symbol", {"{ }"}, 0, {{{"{", Sy}, {" ", Sp}, {"}", Sy}}}, {0}},
    {"unrecognised bytes and the at sign",
     {"$x a\\b `$\\\x7f @\x80 \xc3\xa9\xc3\xa9z"},
     0,
     {{{"$", Il}, {"x", Id}, {" ", Sp}, {"a", Id}, {"\\", Il}, {"b", Id}, {" ", Sp}, {"`$\\\x7f", Il}, {" ", Sp},
       {"@", Il}, {"\x80", Il}, {" ", Sp}, {"\xc3\xa9\xc3\xa9", Il}, {"z", Id}}},
     {0}},
    {"a lone backslash ends the text", {"\\"}, 0, {{{"\\", Il}}}, {0}},
    {"spaces, control bytes, CR LF and a lone LF inside a line",
     {"\t \x01x\r\ny\nz\rw"},
     0,
     {{{"\t \x01", Sp}, {"x", Id}, {"\r\n", Sp}, {"y", Id}, {"\n", Sp}, {"z", Id}, {"\r", Sp}, {"w", Id}}},
     {0}},
    {"a NUL byte inside the line is a token of its own", {std::string("a\0b", 3)}, 0,
     {{{"a", Id}, {std::string(1, '\0'), Nl}, {"b", Id}}}, {0}},
    {"a NUL byte inside an open comment", {std::string("/* a\0b", 6)}, 0,
     {{{"/* a", Cm}, {std::string(1, '\0'), Nl}, {"b", Cm}}}, {1}},
};

class CppFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(CppFixture, TokensKindsAttributesAndRanges) {
    TVorCppHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, CppFixture, ::testing::ValuesIn(kCases), test::CaseName);

TEST(CppHighlighter, WordCharsAndSample) {
    TVorCppHighlighter h;
    EXPECT_EQ(h.GetSampleSource(), "");
    TVorCharSet ident;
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
    for (const char* w : {"If", "ASM", "__INT64", "nullptr", "int8", "", "while_"}) EXPECT_FALSE(h.IsKeyword(w)) << w;
}

TEST(CppHighlighter, RangeAfterResetAndForeignValues) {
    TVorCppHighlighter h;
    h.SetRange(RangeFromInt(crsAsmBlock));
    EXPECT_EQ(RangeToInt(h.GetRange()), crsAsmBlock);
    h.ResetRange();
    EXPECT_EQ(RangeToInt(h.GetRange()), crsUnknown);
    // A value the language never stores starts the line as the first line.
    h.SetRange(RangeFromInt(12));
    EXPECT_EQ(RangeToInt(h.GetRange()), crsUnknown);
    EXPECT_FALSE(h.IsRangeValid(RangeFromInt(12)));
    EXPECT_TRUE(h.IsRangeValid(RangeFromInt(11)));
}

TEST(CppHighlighter, TokenRefPointsIntoTheLine) {
    TVorCppHighlighter h;
    h.ResetRange();
    h.SetLine("ab  cd", 3);
    h.Next();
    const char* start = nullptr;
    int32_t len = 0;
    h.GetTokenRef(start, len);
    EXPECT_EQ(std::string(start, static_cast<size_t>(len)), "  ");
    EXPECT_EQ(h.GetTokenPos(), 2);
    EXPECT_EQ(h.LineIndex(), 3);
}

}  // namespace
}  // namespace vor
