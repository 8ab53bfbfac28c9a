/*
 * Checks how the Java highlighter turns lines into tokens and which comment state it hands to the
 * next line. A table of rows drives one parameterized suite with a new highlighter for each row;
 * single tests cover word characters, attributes, the reserved word table and the values a line
 * state may take. Block and documentation comments stay open across a line end, while an unclosed
 * string or character literal ends with its line and the next line starts as ordinary code.
 */
#include "highlight/languages/java_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

using test::TLanguageCase;

// Iv and Un are distinct kinds under one stored name: '#' gives Iv, while a backquote, backslash
// or DEL gives Un, and a run of those three forms one token. A check by name alone could not tell
// them apart.
constexpr int32_t Cm = 0, Dc = 1, Id = 2, Iv = 3, Kw = 4, Nm = 6, Sp = 7, St = 8, Sy = 9, Un = 10, An = 11;
constexpr int32_t Nl = 5;  // the null kind: a NUL byte inside a line
const std::map<int32_t, std::string> kKindAttribute = {
    {Cm, "Comment"}, {Dc, "Documentation"}, {Id, "Identifier"}, {Iv, "Invalid symbol"},
    {Kw, "Reserved word"}, {Nm, "Number"}, {Sp, "Space"}, {St, "String"}, {Sy, "Symbol"},
    {Un, "Invalid symbol"}, {An, "Annotation"}};

// The states are 1 inside a block comment, 2 inside a documentation comment and 3 outside both.
// Slash, two asterisks and a slash leave state 2, because the second asterisk already belongs to
// the documentation opener and the slash after it closes nothing. Numbers leave what they cannot
// use: "1..2" reads as "1", "." and ".2", and "1.5f" as "1.5" and the identifier "f", whereas a
// trailing 'L' stays in the number.
const TLanguageCase kCases[] = {
    {"empty line", {""}, 3, {{}}, {3}},
    {"empty lines inside a block comment keep it open", {"", ""}, 1, {{}, {}}, {1, 1}},
    {"a foreign start value scans as no construct", {"x"}, 0, {{{"x", Id}}}, {3}},
    {"words compare byte by byte",
     {"If if NULL null synchronized Class class"},
     3,
     {{{"If", Id}, {" ", Sp}, {"if", Kw}, {" ", Sp}, {"NULL", Id}, {" ", Sp}, {"null", Kw}, {" ", Sp},
       {"synchronized", Kw}, {" ", Sp}, {"Class", Id}, {" ", Sp}, {"class", Kw}}},
     {3}},
    {"identifiers take '$', digits and non-ASCII letters",
     {"$x a$1 _ gr\xc3\xbc\xc3\x9f\x65 \xc3\xa9t\xc3\xa9 int2 intx"},
     3,
     {{{"$x", Id}, {" ", Sp}, {"a$1", Id}, {" ", Sp}, {"_", Id}, {" ", Sp}, {"gr\xc3\xbc\xc3\x9f\x65", Id},
       {" ", Sp}, {"\xc3\xa9t\xc3\xa9", Id}, {" ", Sp}, {"int2", Id}, {" ", Sp}, {"intx", Id}}},
     {3}},
    {"numbers",
     {"0x1fL 0XAbl 10L 1.5e-3 1.5f .5 1..2 3E+ 7l 0x"},
     3,
     {{{"0x1fL", Nm}, {" ", Sp}, {"0XAbl", Nm}, {" ", Sp}, {"10L", Nm}, {" ", Sp}, {"1.5e-3", Nm}, {" ", Sp},
       {"1.5", Nm}, {"f", Id}, {" ", Sp}, {".5", Nm}, {" ", Sp}, {"1", Nm}, {".", Sy}, {".2", Nm},
       {" ", Sp}, {"3E+", Nm}, {" ", Sp}, {"7l", Nm}, {" ", Sp}, {"0x", Nm}}},
     {3}},
    {"a dot before a non-digit is a symbol", {"a.b"}, 3, {{{"a", Id}, {".", Sy}, {"b", Id}}}, {3}},
    {"shift operators and the arrow",
     {"a>>>=b>>>c>>=d>>e>=f>g<<=h<<i<=j<k->l"},
     3,
     {{{"a", Id}, {">>>=", Sy}, {"b", Id}, {">>>", Sy}, {"c", Id}, {">>=", Sy}, {"d", Id}, {">>", Sy}, {"e", Id},
       {">=", Sy}, {"f", Id}, {">", Sy}, {"g", Id}, {"<<=", Sy}, {"h", Id}, {"<<", Sy}, {"i", Id}, {"<=", Sy},
       {"j", Id}, {"<", Sy}, {"k", Id}, {"-", Sy}, {">", Sy}, {"l", Id}}},
     {3}},
    {"two-byte operators",
     {"!= ! %= * *= == = ^= && &= & ++ += -- -= || |= | /= /"},
     3,
     {{{"!=", Sy}, {" ", Sp}, {"!", Sy}, {" ", Sp}, {"%=", Sy}, {" ", Sp}, {"*", Sy}, {" ", Sp}, {"*=", Sy},
       {" ", Sp}, {"==", Sy}, {" ", Sp}, {"=", Sy}, {" ", Sp}, {"^=", Sy}, {" ", Sp}, {"&&", Sy}, {" ", Sp},
       {"&=", Sy}, {" ", Sp}, {"&", Sy}, {" ", Sp}, {"++", Sy}, {" ", Sp}, {"+=", Sy}, {" ", Sp}, {"--", Sy},
       {" ", Sp}, {"-=", Sy}, {" ", Sp}, {"||", Sy}, {" ", Sp}, {"|=", Sy}, {" ", Sp}, {"|", Sy}, {" ", Sp},
       {"/=", Sy}, {" ", Sp}, {"/", Sy}}},
     {3}},
    {"single symbols", {"(){}[],:;?~"}, 3,
     {{{"(", Sy}, {")", Sy}, {"{", Sy}, {"}", Sy}, {"[", Sy}, {"]", Sy}, {",", Sy}, {":", Sy}, {";", Sy},
       {"?", Sy}, {"~", Sy}}},
     {3}},
    {"annotations are never reserved words",
     {"@Override @interface @ x@y"},
     3,
     {{{"@Override", An}, {" ", Sp}, {"@interface", An}, {" ", Sp}, {"@", An}, {" ", Sp}, {"x", Id},
       {"@y", An}}},
     {3}},
    {"hash, backquote, backslash and DEL",
     {"#a `\\\x7f\xc3\xa9 #"},
     3,
     {{{"#", Iv}, {"a", Id}, {" ", Sp}, {"`\\\x7f", Un}, {"\xc3\xa9", Id}, {" ", Sp}, {"#", Iv}}},
     {3}},
    {"a backslash takes the continuation bytes after it", {"\\\x80\x81x"}, 3, {{{"\\\x80\x81", Un}, {"x", Id}}}, {3}},
    {"line and block comments on one line",
     {"a /* c */ b // d */"},
     3,
     {{{"a", Id}, {" ", Sp}, {"/* c */", Cm}, {" ", Sp}, {"b", Id}, {" ", Sp}, {"// d */", Cm}}},
     {3}},
    {"block comment across lines",
     {"x /* open", "", "more", "done */ y"},
     3,
     {{{"x", Id}, {" ", Sp}, {"/* open", Cm}}, {}, {{"more", Cm}}, {{"done */", Cm}, {" ", Sp}, {"y", Id}}},
     {1, 1, 1, 3}},
    {"documentation comment across lines",
     {"/** Doc", " * @param x", " */ int"},
     3,
     {{{"/** Doc", Dc}}, {{" * @param x", Dc}}, {{" */", Dc}, {" ", Sp}, {"int", Kw}}},
     {2, 2, 3}},
    {"slash, two asterisks and a slash open a documentation comment",
     {"/**/ x", "*/"},
     3,
     {{{"/**/ x", Dc}}, {{"*/", Dc}}},
     {2, 3}},
    {"a block comment's opener does not close it", {"/*/ x */"}, 3, {{{"/*/ x */", Cm}}}, {3}},
    {"a comment at the line end before CR LF",
     {"/* a\r\n"},
     3,
     {{{"/* a", Cm}, {"\r\n", Sp}}},
     {1}},
    {"a continued comment hands CR and LF to their handlers",
     {"\r\n", "\nx */"},
     1,
     {{{"\r\n", Sp}}, {{"\n", Sp}, {"x */", Cm}}},
     {1, 3}},
    {"strings",
     {"\"a\\\"b\" \"\" \"x\\\\\" y"},
     3,
     {{{"\"a\\\"b\"", St}, {" ", Sp}, {"\"\"", St}, {" ", Sp}, {"\"x\\\\\"", St}, {" ", Sp}, {"y", Id}}},
     {3}},
    {"three quotes start the walk on the third",
     {"\"\"\"ab\" c"},
     3,
     {{{"\"\"\"ab\"", St}, {" ", Sp}, {"c", Id}}},
     {3}},
    {"a string left open ends at the line end", {"\"abc", "d\""}, 3, {{{"\"abc", St}}, {{"d", Id}, {"\"", St}}},
     {3, 3}},
    {"a string takes the CR it stops at", {"\"ab\r\nx"}, 3, {{{"\"ab\r", St}, {"\n", Sp}, {"x", Id}}}, {3}},
    {"a trailing backslash does not run past the line", {"\"a\\"}, 3, {{{"\"a\\", St}}}, {3}},
    {"character literals",
     {"'a' '\\'' '\\\\' 'b"},
     3,
     {{{"'a'", St}, {" ", Sp}, {"'\\''", St}, {" ", Sp}, {"'\\\\'", St}, {" ", Sp}, {"'b", St}}},
     {3}},
    {"spaces, control bytes, CR LF and a lone LF",
     {"\t \x01x\r\ny\nz\rw"},
     3,
     {{{"\t \x01", Sp}, {"x", Id}, {"\r\n", Sp}, {"y", Id}, {"\n", Sp}, {"z", Id}, {"\r", Sp}, {"w", Id}}},
     {3}},
    {"a NUL byte inside the line is a token of its own", {std::string("a\0b", 3)}, 3,
     {{{"a", Id}, {std::string(1, '\0'), Nl}, {"b", Id}}}, {3}},
    {"a NUL byte inside an open documentation comment", {std::string("/** a\0b", 7)}, 3,
     {{{"/** a", Dc}, {std::string(1, '\0'), Nl}, {"b", Dc}}}, {2}},
};

class JavaFixture : public ::testing::TestWithParam<TLanguageCase> {};

// Some rows hold line end bytes inside a line, and the constructs treat them differently: an open
// string takes the CR it stops at and leaves the LF as a space token, while a comment leaves both
// CR and LF to one space token.
TEST_P(JavaFixture, TokensKindsAttributesAndRanges) {
    TVorJavaHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, JavaFixture, ::testing::ValuesIn(kCases), test::CaseName);

TEST(JavaHighlighter, WordCharsAndSample) {
    TVorJavaHighlighter h;
    // Looks for one annotation only; the rest of the sample is free to change.
    EXPECT_NE(h.GetSampleSource().find("@SuppressWarnings"), std::string::npos);
    // Holds the ASCII word bytes, '$' and everything from 128 up. A letter such as \xc3\xa9 is two
    // bytes, both in the set, so a word with such letters stays whole. The set knows no context,
    // though: right after a backslash the bytes \x80\x81 go to the invalid token.
    TVorCharSet ident;
    for (int c = 0; c < 256; ++c)
        ident.set(static_cast<size_t>(c), IsAsciiWordByte(static_cast<uint8_t>(c)) || c == '$' || c >= 128);
    EXPECT_EQ(h.GetIdentifierChars(), ident);
    // A new highlighter is in the state for ordinary code before it has scanned anything.
    EXPECT_EQ(RangeToInt(h.GetRange()), jrsUnknown);
}

TEST(JavaHighlighter, AttributesWithTheirDefaults) {
    TVorJavaHighlighter h;
    // Ten attributes serve eleven kinds besides the null kind, since Iv and Un share InvalidAttri.
    // Space is the one row with clWindow as its colour; the others have clNone.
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
    // Seven of the ten attributes answer to a general kind here; annotation, documentation and
    // invalid symbol are not among them.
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
    // Adding or removing a reserved word changes this count. With 52 entries in 173 buckets at
    // least 121 buckets are empty, so a lookup has to cope with finding nothing there.
    EXPECT_EQ(k.EntryCount(), 52);
    EXPECT_EQ(k.BucketCount(), 173);
    TVorJavaHighlighter h;
    // The list also takes in the literal "true" and "goto", which Java reserves without using.
    for (const char* w : {"abstract", "strictfp", "synchronized", "instanceof", "goto", "true", "while"})
        EXPECT_TRUE(h.IsKeyword(w)) << w;
    // The words fail for different reasons: "If" and "NULL" by case, "ifx" and "$if" by an extra
    // byte beside a listed word, "var" and "record" because Java gives them meaning only in
    // context and the list leaves them out. The empty string has to give a plain no.
    for (const char* w : {"If", "NULL", "var", "record", "", "$if", "ifx"}) EXPECT_FALSE(h.IsKeyword(w)) << w;
}

TEST(JavaHighlighter, RangeValues) {
    TVorJavaHighlighter h;
    h.SetRange(RangeFromInt(jrsDocument));
    EXPECT_EQ(RangeToInt(h.GetRange()), jrsDocument);
    // Drops the documentation state set above, so that nothing stays open from earlier text.
    h.ResetRange();
    EXPECT_EQ(RangeToInt(h.GetRange()), jrsUnknown);
    // 0 and 4 are the neighbours of the states 1 to 3 that the cases use. Scanning does not depend
    // on this check: the row that starts from 0 is read as ordinary code and ends in 3.
    EXPECT_FALSE(h.IsRangeValid(RangeFromInt(0)));
    EXPECT_FALSE(h.IsRangeValid(RangeFromInt(4)));
    EXPECT_TRUE(h.IsRangeValid(RangeFromInt(1)));
}

}  // namespace
}  // namespace vor
