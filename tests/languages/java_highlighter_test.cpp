#include "highlight/languages/java_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TLanguageCase;

constexpr int32_t Cm = jtkComment, Dc = jtkDocument, Id = jtkIdentifier, Iv = jtkInvalid, Kw = jtkKey, Nm = jtkNumber,
                  Sp = jtkSpace, St = jtkString, Sy = jtkSymbol, Un = jtkUnknown, An = jtkAnnotation;
constexpr int32_t Nl = jtkNull;  // the null kind: a NUL byte inside a line
// Foreign: a value that is none of the language's.
constexpr uint32_t Pln = jrsUnknown, Cmt = jrsComment, Doc = jrsDocument, Foreign = 0;
const std::map<int32_t, std::string> kKindAttribute = {
    {Cm, "Comment"}, {Dc, "Documentation"}, {Id, "Identifier"}, {Iv, "Invalid symbol"},
    {Kw, "Reserved word"}, {Nm, "Number"}, {Sp, "Space"}, {St, "String"}, {Sy, "Symbol"},
    {Un, "Invalid symbol"}, {An, "Annotation"}};

const TLanguageCase kCases[] = {
    {"empty line", {""}, Pln, {{}}, {Pln}},
    {"empty lines inside a block comment keep it open", {"", ""}, Cmt, {{}, {}}, {Cmt, Cmt}},
    {"a foreign start value scans as no construct", {"x"}, Foreign, {{{"x", Id}}}, {Pln}},
    {"words compare byte by byte",
     {"If if NULL null synchronized Class class"},
     Pln,
     {{{"If", Id}, {" ", Sp}, {"if", Kw}, {" ", Sp}, {"NULL", Id}, {" ", Sp}, {"null", Kw}, {" ", Sp},
       {"synchronized", Kw}, {" ", Sp}, {"Class", Id}, {" ", Sp}, {"class", Kw}}},
     {Pln}},
    {"identifiers take '$', digits and non-ASCII letters",
     {"$x a$1 _ gr\xc3\xbc\xc3\x9f\x65 \xc3\xa9t\xc3\xa9 int2 intx"},
     Pln,
     {{{"$x", Id}, {" ", Sp}, {"a$1", Id}, {" ", Sp}, {"_", Id}, {" ", Sp}, {"gr\xc3\xbc\xc3\x9f\x65", Id},
       {" ", Sp}, {"\xc3\xa9t\xc3\xa9", Id}, {" ", Sp}, {"int2", Id}, {" ", Sp}, {"intx", Id}}},
     {Pln}},
    {"numbers",
     {"0x1fL 0XAbl 10L 1.5e-3 1.5f .5 1..2 3E+ 7l 0x"},
     Pln,
     {{{"0x1fL", Nm}, {" ", Sp}, {"0XAbl", Nm}, {" ", Sp}, {"10L", Nm}, {" ", Sp}, {"1.5e-3", Nm}, {" ", Sp},
       {"1.5", Nm}, {"f", Id}, {" ", Sp}, {".5", Nm}, {" ", Sp}, {"1", Nm}, {".", Sy}, {".2", Nm},
       {" ", Sp}, {"3E+", Nm}, {" ", Sp}, {"7l", Nm}, {" ", Sp}, {"0x", Nm}}},
     {Pln}},
    {"a dot before a non-digit is a symbol", {"a.b"}, Pln, {{{"a", Id}, {".", Sy}, {"b", Id}}}, {Pln}},
    {"shift operators and the arrow",
     {"a>>>=b>>>c>>=d>>e>=f>g<<=h<<i<=j<k->l"},
     Pln,
     {{{"a", Id}, {">>>=", Sy}, {"b", Id}, {">>>", Sy}, {"c", Id}, {">>=", Sy}, {"d", Id}, {">>", Sy}, {"e", Id},
       {">=", Sy}, {"f", Id}, {">", Sy}, {"g", Id}, {"<<=", Sy}, {"h", Id}, {"<<", Sy}, {"i", Id}, {"<=", Sy},
       {"j", Id}, {"<", Sy}, {"k", Id}, {"-", Sy}, {">", Sy}, {"l", Id}}},
     {Pln}},
    {"two-byte operators",
     {"!= ! %= * *= == = ^= && &= & ++ += -- -= || |= | /= /"},
     Pln,
     {{{"!=", Sy}, {" ", Sp}, {"!", Sy}, {" ", Sp}, {"%=", Sy}, {" ", Sp}, {"*", Sy}, {" ", Sp}, {"*=", Sy},
       {" ", Sp}, {"==", Sy}, {" ", Sp}, {"=", Sy}, {" ", Sp}, {"^=", Sy}, {" ", Sp}, {"&&", Sy}, {" ", Sp},
       {"&=", Sy}, {" ", Sp}, {"&", Sy}, {" ", Sp}, {"++", Sy}, {" ", Sp}, {"+=", Sy}, {" ", Sp}, {"--", Sy},
       {" ", Sp}, {"-=", Sy}, {" ", Sp}, {"||", Sy}, {" ", Sp}, {"|=", Sy}, {" ", Sp}, {"|", Sy}, {" ", Sp},
       {"/=", Sy}, {" ", Sp}, {"/", Sy}}},
     {Pln}},
    {"single symbols", {"(){}[],:;?~"}, Pln,
     {{{"(", Sy}, {")", Sy}, {"{", Sy}, {"}", Sy}, {"[", Sy}, {"]", Sy}, {",", Sy}, {":", Sy}, {";", Sy},
       {"?", Sy}, {"~", Sy}}},
     {Pln}},
    {"annotations are never reserved words",
     {"@Override @interface @ x@y"},
     Pln,
     {{{"@Override", An}, {" ", Sp}, {"@interface", An}, {" ", Sp}, {"@", An}, {" ", Sp}, {"x", Id},
       {"@y", An}}},
     {Pln}},
    {"hash, backquote, backslash and DEL",
     {"#a `\\\x7f\xc3\xa9 #"},
     Pln,
     {{{"#", Iv}, {"a", Id}, {" ", Sp}, {"`\\\x7f", Un}, {"\xc3\xa9", Id}, {" ", Sp}, {"#", Iv}}},
     {Pln}},
    {"a backslash takes the continuation bytes after it", {"\\\x80\x81x"}, Pln,
     {{{"\\\x80\x81", Un}, {"x", Id}}}, {Pln}},
    {"line and block comments on one line",
     {"a /* c */ b // d */"},
     Pln,
     {{{"a", Id}, {" ", Sp}, {"/* c */", Cm}, {" ", Sp}, {"b", Id}, {" ", Sp}, {"// d */", Cm}}},
     {Pln}},
    {"block comment across lines",
     {"x /* open", "", "more", "done */ y"},
     Pln,
     {{{"x", Id}, {" ", Sp}, {"/* open", Cm}}, {}, {{"more", Cm}}, {{"done */", Cm}, {" ", Sp}, {"y", Id}}},
     {Cmt, Cmt, Cmt, Pln}},
    {"documentation comment across lines",
     {"/** Doc", " * @param x", " */ int"},
     Pln,
     {{{"/** Doc", Dc}}, {{" * @param x", Dc}}, {{" */", Dc}, {" ", Sp}, {"int", Kw}}},
     {Doc, Doc, Pln}},
    {"slash, two asterisks and a slash open a documentation comment",
     {"/**/ x", "*/"},
     Pln,
     {{{"/**/ x", Dc}}, {{"*/", Dc}}},
     {Doc, Pln}},
    {"a block comment's opener does not close it", {"/*/ x */"}, Pln, {{{"/*/ x */", Cm}}}, {Pln}},
    {"a comment at the line end before CR LF",
     {"/* a\r\n"},
     Pln,
     {{{"/* a", Cm}, {"\r\n", Sp}}},
     {Cmt}},
    {"a continued comment hands CR and LF to their handlers",
     {"\r\n", "\nx */"},
     Cmt,
     {{{"\r\n", Sp}}, {{"\n", Sp}, {"x */", Cm}}},
     {Cmt, Pln}},
    {"strings",
     {"\"a\\\"b\" \"\" \"x\\\\\" y"},
     Pln,
     {{{"\"a\\\"b\"", St}, {" ", Sp}, {"\"\"", St}, {" ", Sp}, {"\"x\\\\\"", St}, {" ", Sp}, {"y", Id}}},
     {Pln}},
    {"three quotes start the walk on the third",
     {"\"\"\"ab\" c"},
     Pln,
     {{{"\"\"\"ab\"", St}, {" ", Sp}, {"c", Id}}},
     {Pln}},
    {"a string left open ends at the line end", {"\"abc", "d\""}, Pln, {{{"\"abc", St}}, {{"d", Id}, {"\"", St}}},
     {Pln, Pln}},
    {"a string takes the CR it stops at", {"\"ab\r\nx"}, Pln, {{{"\"ab\r", St}, {"\n", Sp}, {"x", Id}}}, {Pln}},
    {"a trailing backslash does not run past the line", {"\"a\\"}, Pln, {{{"\"a\\", St}}}, {Pln}},
    {"character literals",
     {"'a' '\\'' '\\\\' 'b"},
     Pln,
     {{{"'a'", St}, {" ", Sp}, {"'\\''", St}, {" ", Sp}, {"'\\\\'", St}, {" ", Sp}, {"'b", St}}},
     {Pln}},
    {"spaces, control bytes, CR LF and a lone LF",
     {"\t \x01x\r\ny\nz\rw"},
     Pln,
     {{{"\t \x01", Sp}, {"x", Id}, {"\r\n", Sp}, {"y", Id}, {"\n", Sp}, {"z", Id}, {"\r", Sp}, {"w", Id}}},
     {Pln}},
    {"a NUL byte inside the line is a token of its own", {std::string("a\0b", 3)}, Pln,
     {{{"a", Id}, {std::string(1, '\0'), Nl}, {"b", Id}}}, {Pln}},
    {"a NUL byte inside an open documentation comment", {std::string("/** a\0b", 7)}, Pln,
     {{{"/** a", Dc}, {std::string(1, '\0'), Nl}, {"b", Dc}}}, {Doc}},
};

class JavaFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(JavaFixture, TokensKindsAttributesAndRanges) {
    TVorJavaHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, JavaFixture, ::testing::ValuesIn(kCases), test::CaseName);

TEST(JavaHighlighter, WordCharsAndSample) {
    TVorJavaHighlighter h;
    EXPECT_NE(h.GetSampleSource().find("@SuppressWarnings"), std::string::npos);
    TVorCharSet ident;
    for (int c = 0; c < 256; ++c)
        ident.set(static_cast<size_t>(c), IsAsciiWordByte(static_cast<uint8_t>(c)) || c == '$' || c >= 128);
    EXPECT_EQ(h.GetIdentifierChars(), ident);
    EXPECT_EQ(RangeToInt(h.GetRange()), jrsUnknown);
}

TEST(JavaHighlighter, AttributesWithTheirDefaults) {
    TVorJavaHighlighter h;
    test::ExpectAttributes(h, {
                                  {h.AnnotationAttri(), "Annotation", &vors_attrannotation, {}, clNone},
                                  {h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}, clNone},
                                  {h.DocumentAttri(), "Documentation", &vors_attrdocumentation,
                                   TFontStyles{fsItalic}, clNone},
                                  {h.IdentifierAttri(), "Identifier", &vors_attridentifier, {}, clNone},
                                  {h.InvalidAttri(), "Invalid symbol", &vors_attrinvalidsymbol, {}, clNone},
                                  {h.KeyAttri(), "Reserved word", &vors_attrreservedword, TFontStyles{fsBold},
                                   clNone},
                                  {h.NumberAttri(), "Number", &vors_attrnumber, {}, clNone},
                                  {h.SpaceAttri(), "Space", &vors_attrspace, {}, clWindow},
                                  {h.StringAttri(), "String", &vors_attrstring, {}, clNone},
                                  {h.SymbolAttri(), "Symbol", &vors_attrsymbol, {}, clNone},
                              });
    test::ExpectDefaultAttributes(h, {{dakComment, h.CommentAttri()},
                                      {dakIdentifier, h.IdentifierAttri()},
                                      {dakKeyword, h.KeyAttri()},
                                      {dakString, h.StringAttri()},
                                      {dakWhitespace, h.SpaceAttri()},
                                      {dakSymbol, h.SymbolAttri()},
                                      {dakNumber, h.NumberAttri()}});
}

TEST(JavaHighlighter, KeywordList) {
    const TVorKeywordTable& k = TVorJavaHighlighter::Keywords();
    EXPECT_EQ(k.EntryCount(), 52);
    EXPECT_EQ(k.BucketCount(), 173);
    TVorJavaHighlighter h;
    for (const char* w : {"abstract", "strictfp", "synchronized", "instanceof", "goto", "true", "while"})
        EXPECT_TRUE(h.IsKeyword(w)) << w;
    for (const char* w : {"If", "NULL", "var", "record", "", "$if", "ifx"}) EXPECT_FALSE(h.IsKeyword(w)) << w;
}

TEST(JavaHighlighter, RangeValues) {
    TVorJavaHighlighter h;
    h.SetRange(RangeFromInt(jrsDocument));
    EXPECT_EQ(RangeToInt(h.GetRange()), jrsDocument);
    h.ResetRange();
    EXPECT_EQ(RangeToInt(h.GetRange()), jrsUnknown);
    EXPECT_FALSE(h.IsRangeValid(RangeFromInt(Foreign)));
    EXPECT_FALSE(h.IsRangeValid(RangeFromInt(Pln + 1)));
    EXPECT_TRUE(h.IsRangeValid(RangeFromInt(Cmt)));
}

}  // namespace
}  // namespace vor
