/*
 * Checks the XML scanner in two ways: the tokens it cuts from each line, and the fold blocks it
 * opens and closes. Both kinds of table test put the text in a line store, attach the highlighter,
 * scan everything once, and then compare line by line. The scan has to come first, because a line
 * may start inside a comment, value or tag begun further up. The remaining tests cover fold
 * settings, word characters and attribute defaults.
 */
#include "highlight/languages/xml_language_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "tests/languages/language_test_support.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

using test::TLanguageCase;

constexpr int32_t Av = xtkAposAttrValue, Ae = xtkAposEntityRef, At = xtkAttribute, Cd = xtkCDATA, Cm = xtkComment,
                  El = xtkElement, En = xtkEntityRef, Eq = xtkEqual, Pi = xtkProcessingInstruction,
                  Qv = xtkQuoteAttrValue, Qe = xtkQuoteEntityRef, Sp = xtkSpace, Sy = xtkSymbol, Tx = xtkText,
                  Nav = xtknsAposAttrValue, Nae = xtknsAposEntityRef, Nat = xtknsAttribute, Neq = xtknsEqual,
                  Nqv = xtknsQuoteAttrValue, Nqe = xtknsQuoteEntityRef, Dt = xtkDocType;
constexpr int32_t Nl = xtkNull;  // the null kind: a NUL byte inside a line
// These are the states a line can end in, and the next line starts from the same state. For
// example, `<a x="one` ends in InQv, so `two" y='p` begins inside the double-quoted value and ends
// in InAv.
constexpr uint32_t InAv = xrsAposAttrValue, InAt = xrsAttribute, InCd = xrsCDATA, InCm = xrsComment,
                   InEq = xrsEqual, InQv = xrsQuoteAttrValue, InTx = xrsText, InDtB = xrsDocTypeSquareBraces;
// Several kinds share one attribute: the five entity kinds all show as Entity Reference, and both
// equals kinds as Symbol. The null kind has no attribute, which the empty name stands for.
const std::map<int32_t, std::string> kKindAttribute = {
    {Av, "Attribute Value"}, {Ae, "Entity Reference"}, {At, "Attribute Name"}, {Cd, "CDATA Section"},
    {Cm, "Comment"}, {El, "Element Name"}, {En, "Entity Reference"}, {Eq, "Symbol"},
    {Pi, "Processing Instruction"}, {Qv, "Attribute Value"}, {Qe, "Entity Reference"}, {Sp, "Whitespace"},
    {Sy, "Symbol"}, {Tx, "Text"}, {Nav, "Namespace Attribute Value"}, {Nae, "Entity Reference"},
    {Nat, "Namespace Attribute Name"}, {Neq, "Symbol"}, {Nqv, "Namespace Attribute Value"},
    {Nqe, "Entity Reference"}, {Dt, "DOCTYPE Section"}, {Nl, ""}};

// The lines as one text in a line store, scanned whole from the first line
// (the state before it is text); then each line's tokens and end range.
void ExpectXmlCase(const TLanguageCase& c) {
    SCOPED_TRACE(c.Name);
    // The whole-text scan begins in the text state, so a row asking for another start range could
    // not be honoured.
    ASSERT_EQ(c.StartRange, xrsText);
    TVorXMLHighlighter h;
    TVorEditStringList lines;
    for (const std::string& l : c.Lines) lines.Add(l);
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanAllRanges();
    for (size_t i = 0; i < c.Lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        h.StartAtLine(static_cast<int32_t>(i));
        size_t n = 0;
        int32_t pos = 0;
        // The bound keeps the loop finite if the scanner stops advancing: a line of 3 bytes has at
        // most 3 non-empty tokens, and the loop runs at most 5 times.
        for (; !h.GetEol() && n <= c.Lines[i].size() + 1; ++n) {
            ASSERT_LT(n, c.Tokens[i].size()) << "extra token " << ::testing::PrintToString(h.GetToken());
            EXPECT_EQ(h.GetToken(), c.Tokens[i][n].Text) << "token " << n;
            EXPECT_EQ(h.GetTokenPos(), pos);
            EXPECT_EQ(h.GetTokenKind(), c.Tokens[i][n].Kind) << "token " << n << " " << c.Tokens[i][n].Text;
            // A missing attribute is compared as an empty name, matching the null kind's entry in
            // the map.
            auto* attr = h.GetTokenAttribute();
            EXPECT_EQ(attr != nullptr ? attr->StoredName() : std::string(),
                      kKindAttribute.at(c.Tokens[i][n].Kind));
            // Adding up the lengths proves that tokens follow one another without gaps or
            // overlaps.
            pos += h.GetTokenLen();
            h.Next();
        }
        EXPECT_EQ(n, c.Tokens[i].size()) << "tokens missing";
        // Read after the last token, so this is the state handed to the next line.
        EXPECT_EQ(h.RangeValue(), c.EndRanges[i]);
    }
    // The line store is declared after the highlighter and is therefore destroyed first, so the
    // link is undone while both still exist.
    h.DetachFromLines(&lines);
}

const char kDQ = '"';
// Lets the tables write a backtick for a double quote, so "=`" becomes an equals sign and a quote.
// Every backtick is replaced, so a case that needs a real one must not pass through here.
std::string Q(const std::string& s) {
    std::string out = s;
    for (char& ch : out)
        if (ch == '`') ch = kDQ;
    return out;
}

// The equals sign and the opening quote form one token, while the closing quote is a symbol of its
// own. The namespace check is case-sensitive and accepts a prefix: myxmlns counts, XMLNS does not.
// An entity without a semicolon swallows the closing quote: in `<a x="&foo">text more` it runs up
// to the blank, so "more" is still value text and the line ends in InQv. The NUL case passes its
// length of 3, since a plain C string would end after the a.
const TLanguageCase kCases[] = {
    {"empty line", {""}, InTx, {{}}, {InTx}},
    {"element with an attribute and text",
     {Q("<root attr=`v`>text</root>")},
     InTx,
     {{{"<", Sy}, {"root", El}, {" ", Sp}, {"attr", At}, {Q("=`"), Eq}, {"v", Qv}, {Q("`"), Sy}, {">", Sy},
       {"text", Tx}, {"</", Sy}, {"root", El}, {">", Sy}}},
     {InTx}},
    {"namespace attributes",
     {Q("<a xmlns:x=`u`/><b myxmlns='v' XMLNS='w'>")},
     InTx,
     {{{"<", Sy}, {"a", El}, {" ", Sp}, {"xmlns:x", Nat}, {Q("=`"), Neq}, {"u", Nqv}, {Q("`"), Sy}, {"/", Sy},
       {">", Sy}, {"<", Sy}, {"b", El}, {" ", Sp}, {"myxmlns", Nat}, {"='", Neq}, {"v", Nav}, {"'", Sy},
       {" ", Sp}, {"XMLNS", At}, {"='", Eq}, {"w", Av}, {"'", Sy}, {">", Sy}}},
     {InTx}},
    {"values holding the other quote, names with dashes, dots, colons and digits",
     {Q("<my-el.v2 data-x.y:z=`it's` b='say `hi`'>text &amp; more</my-el.v2>")},
     InTx,
     {{{"<", Sy}, {"my-el.v2", El}, {" ", Sp}, {"data-x.y:z", At}, {Q("=`"), Eq}, {"it's", Qv}, {Q("`"), Sy},
       {" ", Sp}, {"b", At}, {"='", Eq}, {Q("say `hi`"), Av}, {"'", Sy}, {">", Sy}, {"text ", Tx}, {"&amp;", En},
       {" more", Tx}, {"</", Sy}, {"my-el.v2", El}, {">", Sy}}},
     {InTx}},
    {"names with colons stop before high bytes",
     {"<x:item>", "<a\xc3\xa9=\"v\">"},
     InTx,
     {{{"<", Sy}, {"x:item", El}, {">", Sy}},
      {{"<", Sy}, {"a", El}, {"\xc3\xa9=\"", Eq}, {"v", Qv}, {"\"", Sy}, {">", Sy}}},
     {InTx, InTx}},
    {"processing instructions",
     {Q("<?xml version=`1.0`?>"), "<?>x"},
     InTx,
     {{{"<?", Pi}, {Q("xml version=`1.0`?>"), Pi}}, {{"<?", Pi}, {">", Pi}, {"x", Tx}}},
     {InTx, InTx}},
    {"comments",
     {"<!-- c -->", "<!-->", "still --> t"},
     InTx,
     {{{"<!--", Sy}, {" c ", Cm}, {"-->", Sy}}, {{"<!--", Sy}, {">", Cm}}, {{"still ", Cm}, {"-->", Sy}, {" t", Tx}}},
     {InTx, InCm, InTx}},
    {"a lower-case doctype is no declaration",
     {"<!doctype html>"},
     InTx,
     {{{"<!", Sy}, {"doctype", El}, {" ", Sp}, {"html", At}, {">", Sy}}},
     {InTx}},
    {"CDATA sections",
     {"<![CDATA[ x ]]>y", "<![CDATA[ a", "b ]]> c"},
     InTx,
     {{{"<![CDATA[", Cd}, {" x ]]>", Cd}, {"y", Tx}}, {{"<![CDATA[", Cd}, {" a", Cd}}, {{"b ]]>", Cd}, {" c", Tx}}},
     {InTx, InCd, InTx}},
    {"DOCTYPE with an internal subset over lines",
     {"<!DOCTYPE root [", "  <!ENTITY e 'x'>", "]> after", "<!DOCTYPE a [b]>c"},
     InTx,
     {{{"<!DOCTYPE", Dt}, {" root [", Dt}},
      {{"  <!ENTITY e 'x'>", Dt}},
      {{"]", Dt}, {">", Dt}, {" after", Tx}},
      {{"<!DOCTYPE", Dt}, {" a [b]", Dt}, {">", Dt}, {"c", Tx}}},
     {InDtB, InDtB, InTx, InTx}},
    {"entities in text",
     {"a &amp; b & c"},
     InTx,
     {{{"a ", Tx}, {"&amp;", En}, {" b ", Tx}, {"&", En}, {" c", Tx}}},
     {InTx}},
    {"entities in values",
     {Q("<a x=`a&amp;b` y='&lt;' xmlns=`&q;` xmlns:z='&r;'>")},
     InTx,
     {{{"<", Sy}, {"a", El}, {" ", Sp}, {"x", At}, {Q("=`"), Eq}, {"a", Qv}, {"&amp;", Qe}, {"b", Qv}, {Q("`"), Sy},
       {" ", Sp}, {"y", At}, {"='", Eq}, {"&lt;", Ae}, {"'", Sy}, {" ", Sp}, {"xmlns", Nat}, {Q("=`"), Neq},
       {"&q;", Nqe}, {Q("`"), Sy}, {" ", Sp}, {"xmlns:z", Nat}, {"='", Neq}, {"&r;", Nae}, {"'", Sy}, {">", Sy}}},
     {InTx}},
    {"an entity without ';' runs to the next blank",
     {Q("<a x=`&foo`>text more")},
     InTx,
     {{{"<", Sy}, {"a", El}, {" ", Sp}, {"x", At}, {Q("=`"), Eq}, {Q("&foo`>text"), Qe}, {" ", Sp}, {"more", Qv}}},
     {InQv}},
    {"a '>' first in a value ends the tag",
     {Q("<a x=`>`")},
     InTx,
     {{{"<", Sy}, {"a", El}, {" ", Sp}, {"x", At}, {Q("=`"), Eq}, {">", Sy}, {Q("`"), Tx}}},
     {InTx}},
    {"a value over two lines",
     {Q("<a x=`one"), Q("two` y='p"), "q'>"},
     InTx,
     {{{"<", Sy}, {"a", El}, {" ", Sp}, {"x", At}, {Q("=`"), Eq}, {"one", Qv}},
      {{"two", Qv}, {Q("`"), Sy}, {" ", Sp}, {"y", At}, {"='", Eq}, {"p", Av}},
      {{"q", Av}, {"'", Sy}, {">", Sy}}},
     {InQv, InAv, InTx}},
    {"a tag over lines and a slash in the equals walk",
     {"<a", "  b", "/>"},
     InTx,
     {{{"<", Sy}, {"a", El}}, {{"  ", Sp}, {"b", At}}, {{"/", Sy}, {">", Sy}}},
     {InAt, InEq, InTx}},
    {"spaces split at every TAB",
     {"<a>\t\t x\r\n"},
     InTx,
     {{{"<", Sy}, {"a", El}, {">", Sy}, {"\t", Sp}, {"\t ", Sp}, {"x", Tx}, {"\r\n", Sp}}},
     {InTx}},
    {"a NUL byte inside the line is a token of its own", {std::string("a\0b", 3)}, InTx,
     {{{"a", Tx}, {std::string(1, '\0'), Nl}, {"b", Tx}}}, {InTx}},
};

class XmlFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(XmlFixture, TokensKindsAttributesAndRanges) { ExpectXmlCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, XmlFixture, ::testing::ValuesIn(kCases), test::CaseName);

// Fold levels per line: the level at its end, and the blocks that open and
// close on it.
struct TFoldRow {
    // In every row the end level equals the previous line's end level plus Opening minus Closing,
    // starting from 0. New rows should keep to this sum.
    int32_t EndLevel, Opening, Closing;
};

// Text is split at its line breaks, and Rows needs one entry for each resulting line.
struct TFoldCase {
    const char* Name;
    const char* Text;
    std::vector<TFoldRow> Rows;
};

// GoogleTest finds this overload through the type's namespace and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const TFoldCase& c, std::ostream* os) { *os << c.Name; }

// A block that opens and closes on the same line is not counted, so `<a>x</a>` gives 0, 0, 0. In
// the unclosed case, `</a>` closes b along with a, taking the level from 2 to 0 with two closings.
// The c left open there is closed on the last line of the text, which is why the line holding just
// x has one closing.
const TFoldCase kFoldCases[] = {
    {"element pairs", "<a>\n<b>\n</b>\n</a>", {{1, 1, 0}, {2, 1, 0}, {1, 0, 1}, {0, 0, 1}}},
    {"an element on one line opens and closes", "<a>x</a>\n<b/>", {{0, 0, 0}, {0, 0, 0}}},
    {"a self-closing element inside an open one", "<a>\n<b x='1'/>\n</a>", {{1, 1, 0}, {1, 0, 0}, {0, 0, 1}}},
    {"comments, CDATA, instructions and DOCTYPE",
     "<!--\n-->\n<![CDATA[\n]]>\n<?p\n?>\n<!DOCTYPE r [\n]>",
     {{1, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 0, 1}}},
    {"an unclosed element stays open",
     "<a>\n<b>\n</a>\n<c>\nx",
     {{1, 1, 0}, {2, 1, 0}, {0, 0, 2}, {1, 1, 0}, {0, 0, 1}}},
    {"a stray closing tag closes nothing", "</x>\n<a>\n</y>\n</a>", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}}},
    {"a slash-close with no element open closes nothing", "/>\n<!-- x\n/>\n-->", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}}},
    {"closing tags match names without case", "<Item>\n</item>", {{1, 1, 0}, {0, 0, 1}}},
};

class XmlFolds : public ::testing::TestWithParam<TFoldCase> {};

TEST_P(XmlFolds, LevelsPerLine) {
    const TFoldCase& c = GetParam();
    TVorXMLHighlighter h;
    TVorEditStringList lines;
    lines.SetText(c.Text);
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanAllRanges();
    // Stops the test on a mismatch, because the loop below indexes Rows by line number.
    ASSERT_EQ(lines.GetCount(), static_cast<int32_t>(c.Rows.size()));
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const TFoldRow& r = c.Rows[static_cast<size_t>(i)];
        EXPECT_EQ(h.FoldBlockEndLevel(i), r.EndLevel);
        EXPECT_EQ(h.FoldBlockOpeningCount(i), r.Opening);
        EXPECT_EQ(h.FoldBlockClosingCount(i), r.Closing);
    }
    h.DetachFromLines(&lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlFolds, ::testing::ValuesIn(kFoldCases), test::CaseName);

TEST(XmlHighlighter, FoldTypesAndConfigs) {
    TVorXMLHighlighter h;
    // The two counts differ: there are 5 configs but 6 instances, and the loop below walks the
    // instances.
    EXPECT_EQ(h.GetFoldConfigCount(), 5);
    EXPECT_EQ(h.GetFoldConfigInstanceCount(), 6);
    for (int32_t i = 0; i < 6; ++i) EXPECT_TRUE(h.GetFoldConfig(i)->Enabled()) << i;
    EXPECT_TRUE(h.GetFoldConfig(0)->Modes().Contains(fmMarkup));
    EXPECT_TRUE(h.GetFoldConfig(0)->SupportedModes().Contains(fmMarkup));
    EXPECT_FALSE(h.GetFoldConfig(1)->Modes().Contains(fmMarkup));
}

// A comment whose fold type is switched off still closes at its end, so the
// element around it closes too.
TEST(XmlHighlighter, DisabledFoldTypesStillClose) {
    TVorXMLHighlighter h;
    // The fold type doubles as the index of its config. It is switched off before the scan, so the
    // levels are computed without comment blocks.
    h.GetFoldConfig(static_cast<int32_t>(xfbComment))->SetEnabled(false);
    TVorEditStringList lines;
    lines.SetText("<a>\n<!--\n-->\n</a>");
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanAllRanges();
    // The comment start adds no level, so the line stays at the 1 opened by the element instead of
    // reaching 2.
    EXPECT_EQ(h.FoldBlockEndLevel(1), 1);
    EXPECT_EQ(h.FoldBlockEndLevel(3), 0);
    // The one closing here is the element's. Had the end of the comment closed the element's block
    // in its place, nothing would be left to close on this line.
    EXPECT_EQ(h.FoldBlockClosingCount(3), 1);
    h.DetachFromLines(&lines);
}

TEST(XmlHighlighter, WordCharsAndSample) {
    TVorXMLHighlighter h;
    EXPECT_NE(h.GetSampleSource().find("<![CDATA["), std::string::npos);
    EXPECT_TRUE(h.WantBracesParsed());
    h.SetWantBracesParsed(false);
    EXPECT_FALSE(h.WantBracesParsed());
    // The expected set is built from all 256 byte values. It includes the bytes from 128 up,
    // although the scanner ends an element name before them: `<a` followed by 0xC3 gives the
    // element a.
    TVorCharSet ident;
    for (int c = 0; c < 256; ++c)
        ident.set(static_cast<size_t>(c), IsAsciiWordByte(static_cast<uint8_t>(c)) || c == '-' || c == '.' || c >= 128);
    EXPECT_EQ(h.GetIdentifierChars(), ident);
}

TEST(XmlHighlighter, AttributesWithTheirDefaults) {
    TVorXMLHighlighter h;
    // The Comment attribute is left out of this list and checked below, because it has a
    // background colour as well and a row holds a single colour.
    test::ExpectAttributes(
        h, {
               {h.ElementAttri(), "Element Name", &vors_attrelementname, TFontStyles{fsBold}, 0x000080},
               {h.TextAttri(), "Text", &vors_attrtext, TFontStyles{fsBold}, 0x000000},
               {h.SpaceAttri(), "Whitespace", &vors_attrwhitespace, {}, clNone},
               {h.EntityRefAttri(), "Entity Reference", &vors_attrentityreference, TFontStyles{fsBold}, 0xFF0000},
               {h.ProcessingInstructionAttri(), "Processing Instruction", &vors_attrprocessinginstr, {}, 0xFF0000},
               {h.CDATAAttri(), "CDATA Section", &vors_attrcdatasection, TFontStyles{fsItalic}, 0x008080},
               {h.DocTypeAttri(), "DOCTYPE Section", &vors_attrdoctypesection, TFontStyles{fsItalic}, 0xFF0000},
               {h.AttributeAttri(), "Attribute Name", &vors_attrattributename, {}, 0x000080},
               {h.NamespaceAttributeAttri(), "Namespace Attribute Name", &vors_attrnamespaceattrname, {}, 0x0000FF},
               {h.AttributeValueAttri(), "Attribute Value", &vors_attrattributevalue, TFontStyles{fsBold}, 0x800000},
               {h.NamespaceAttributeValueAttri(), "Namespace Attribute Value", &vors_attrnamespaceattrvalue,
                TFontStyles{fsBold}, 0x0000FF},
               {h.SymbolAttri(), "Symbol", &vors_attrsymbol, {}, 0xFF0000},
           },
        1);
    EXPECT_EQ(h.CommentAttri()->Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(h.CommentAttri()->Foreground(), 0x808080);
    EXPECT_EQ(h.CommentAttri()->Background(), 0xC0C0C0);
    // The grey background is the built-in default, so having one does not make it count as stored.
    EXPECT_FALSE(h.CommentAttri()->IsBackgroundStored());
    // XML has no keywords or identifiers as such, so element names answer for the keyword default
    // and attribute names for the identifier default.
    test::ExpectDefaultAttributes(h, {{dakComment, h.CommentAttri()},
                                      {dakIdentifier, h.AttributeAttri()},
                                      {dakKeyword, h.ElementAttri()},
                                      {dakWhitespace, h.SpaceAttri()},
                                      {dakSymbol, h.SymbolAttri()}});
}

}  // namespace
}  // namespace vor
