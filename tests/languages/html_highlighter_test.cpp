/*
 * Checks how the HTML highlighter cuts lines into tokens, which state it carries from one line to
 * the next and which fold nodes it builds from tags and sections. Two tables of rows feed two
 * parameterized suites, which hand each row and a new highlighter to the shared helpers; single
 * tests cover the rest. Tokens and folds meet in the line state: the flag of a void tag left open
 * at a line end decides whether the next line closes a fold.
 */
#include "highlight/languages/html_highlighter.h"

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
constexpr int32_t Am = 0, As = 1, Cd = 2, Cm = 3, Id = 4, Kw = 5, Sp = 7, Qs = 8, Sy = 9, Tx = 10, Uk = 11, Va = 12,
                  Dt = 13;
constexpr int32_t Nl = 6;  // the null kind: a NUL byte inside a line
// The names cannot replace the kind numbers in a check: Qs and Va both report "Value", so only the
// number tells a quoted string that follows '=' from one that does not. Nl has no entry.
const std::map<int32_t, std::string> kKindAttribute = {
    {Am, "Escape ampersand"}, {As, "Asp"},   {Cd, "CDATA"},        {Cm, "Comment"}, {Id, "Identifier"},
    {Kw, "Reserved word"},    {Sp, "Space"}, {Qs, "Value"},        {Sy, "Symbol"},  {Tx, "Text"},
    {Uk, "Unknown word"},     {Va, "Value"}, {Dt, "DOCTYPE"}};

// The void flag is or-ed onto the tag state a line ends in: "<img" leaves kVoidInTag, "<div"
// leaves kInTag, and "<br a=" leaves the flag beside hrsTagValue. A comparison with the bare tag
// state would miss such lines.
constexpr uint32_t kText = hrsText, kInTag = hrsTagAttributes, kVoidInTag = hrsTagAttributes | hrsVoidTagFlag;

// A row holds its name, the lines, the state the first line starts from, the tokens of each line
// as text and kind, and the state after each line. The texts of a line's tokens join to the line
// itself; an empty text is a token that covers no bytes, as before an entity at the line start.
// Entities match by exact case, so "&AMP;" stays text.
const TLanguageCase kCases[] = {
    {"empty line", {""}, kText, {{}}, {kText}},
    {"empty lines keep a comment and a tag open", {"", ""}, hrsComment, {{}, {}}, {hrsComment, hrsComment}},
    {"a paragraph",
     {"<p>Text</p>"},
     kText,
     {{{"<", Sy}, {"p", Kw}, {">", Sy}, {"Text", Tx}, {"<", Sy}, {"/p", Kw}, {">", Sy}}},
     {kText}},
    {"tag names: digits, unlisted names and hashes past the table",
     {"<h1><H7><H1X></br><storytellingsection><my-tag>"},
     kText,
     {{{"<", Sy}, {"h1", Kw}, {">", Sy}, {"<", Sy}, {"H7", Uk}, {">", Sy}, {"<", Sy}, {"H1", Kw}, {"X", Id},
       {">", Sy}, {"<", Sy}, {"/br", Uk}, {">", Sy}, {"<", Sy}, {"storytellingsection", Id}, {">", Sy}, {"<", Sy},
       {"my", Uk}, {"-tag", Id}, {">", Sy}}},
     {kText}},
    {"attributes and values",
     {"<a href=x.htm title=\"t\">"},
     kText,
     {{{"<", Sy}, {"a", Kw}, {" ", Sp}, {"href", Id}, {"=", Sy}, {"x.htm", Va}, {" ", Sp}, {"title", Id},
       {"=", Sy}, {"\"t\"", Va}, {">", Sy}}},
     {kText}},
    {"a quoted string not after '='", {"<a \"x\">"}, kText,
     {{{"<", Sy}, {"a", Kw}, {" ", Sp}, {"\"x\"", Qs}, {">", Sy}}}, {kText}},
    {"an unclosed value runs to the line end, the tag goes on",
     {"<a b=\"x>", "c>d"},
     kText,
     {{{"<", Sy}, {"a", Kw}, {" ", Sp}, {"b", Id}, {"=", Sy}, {"\"x>", Va}}, {{"c", Id}, {">", Sy}, {"d", Tx}}},
     {kInTag, kText}},
    {"a tag across lines",
     {"<img", "src=a.png", ">"},
     kText,
     {{{"<", Sy}, {"img", Kw}}, {{"src", Id}, {"=", Sy}, {"a.png", Va}}, {{">", Sy}}},
     {kVoidInTag, kVoidInTag, kText}},
    {"a void tag split after its name keeps its flag in the state",
     {"<br", "/>", "<div", "/>"},
     kText,
     {{{"<", Sy}, {"br", Kw}}, {{"/", Id}, {">", Sy}}, {{"<", Sy}, {"div", Kw}}, {{"/", Id}, {">", Sy}}},
     {kVoidInTag, kText, kInTag, kText}},
    {"the flag survives an '=' at the line end", {"<br a=", "b>"}, kText,
     {{{"<", Sy}, {"br", Kw}, {" ", Sp}, {"a", Id}, {"=", Sy}}, {{"b", Va}, {">", Sy}}},
     {hrsTagValue | hrsVoidTagFlag, kText}},
    {"entities",
     {"&amp; &AMP; &foo; &#65; &divide;"},
     kText,
     {{{"", Tx}, {"&amp;", Am}, {" &AMP; &foo; &#65; ", Tx}, {"&divide;", Am}}},
     {kText}},
    {"an ampersand ends a tag", {"<a &x>"}, kText,
     {{{"<", Sy}, {"a", Kw}, {" ", Sp}, {"&x>", Tx}}}, {kText}},
    {"an entity right after a tag's '<': one empty token, not two", {"<&gt;"}, kText,
     {{{"<", Sy}, {"", Tx}, {"&gt;", Am}}}, {kText}},
    {"text keeps '>', '=' and quotes", {"a > b = \"c\""}, kText, {{{"a > b = \"c\"", Tx}}}, {kText}},
    {"every TAB begins a space token",
     {"\t\t a\r\nb\n"},
     kText,
     {{{"\t", Sp}, {"\t ", Sp}, {"a", Tx}, {"\r\n", Sp}, {"b", Tx}, {"\n", Sp}}},
     {kText}},
    {"a comment across lines",
     {"x <!-- a", "b --> c"},
     kText,
     {{{"x ", Tx}, {"<!--", Cm}, {" a", Cm}}, {{"b -->", Cm}, {" c", Tx}}},
     {hrsComment, kText}},
    {"a '>' at a line start closes no section",
     {"<!-- a -", "-> b --", "> c -->"},
     kText,
     {{{"<!--", Cm}, {" a -", Cm}}, {{"-> b --", Cm}}, {{"> c -->", Cm}}},
     {hrsComment, hrsComment, kText}},
    {"a whole comment and server block in their openers",
     {"<!-->x<%>y"},
     kText,
     {{{"<!--", Cm}, {">", Cm}, {"x", Tx}, {"<%", As}, {">", As}, {"y", Tx}}},
     {kText}},
    {"DOCTYPE in any case",
     {"<!DOCTYPE html>", "<!doctype html>"},
     kText,
     {{{"<!", Dt}, {"DOCTYPE html>", Dt}}, {{"<!", Dt}, {"doctype html>", Dt}}},
     {kText, kText}},
    {"CDATA only in capitals",
     {"<![CDATA[ a ]] ]]>", "<![cdata[ x"},
     kText,
     {{{"<!", Cd}, {"[CDATA[ a ]] ]]>", Cd}}, {{"<", Sy}, {"!", Uk}, {"[cdata[", Id}, {" ", Sp}, {"x", Id}}},
     {kText, kInTag}},
    {"server blocks", {"<%= x %>", "<% a", "%>"}, kText,
     {{{"<%", As}, {"= x %>", As}}, {{"<%", As}, {" a", As}}, {{"%>", As}}},
     {kText, hrsASP, kText}},
    {"a processing instruction gives an empty tag name",
     {"<?xml version=\"1.0\"?>"},
     kText,
     {{{"<", Sy}, {"", Uk}, {"?xml", Id}, {" ", Sp}, {"version", Id}, {"=", Sy}, {"\"1.0\"", Va}, {"?", Id},
       {">", Sy}}},
     {kText}},
    {"a NUL byte inside the line is a token of its own", {std::string("a\0b", 3)}, kText,
     {{{"a", Tx}, {std::string(1, '\0'), Nl}, {"b", Tx}}}, {kText}},
};

class HTMLFixture : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(HTMLFixture, TokensKindsAttributesAndRanges) {
    TVorHTMLHighlighter h;
    test::ExpectCase(h, GetParam(), kKindAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, HTMLFixture, ::testing::ValuesIn(kCases),
                         test::CaseName);

// Fold nodes: "+0"/"-0" tags, "+1"/"-1" comments, "+2"/"-2" server blocks,
// "+3"/"-3" CDATA sections.
const TFoldCase kFoldCases[] = {
    {"a tag pair on one line", {"<p>Text</p>", ""}, {"+0:1-2 -0:8-10", ""}, {0, 0}},
    {"tags over lines, void tags fold nowhere",
     {"<div>", "<br><BR>", "<img src=a.png>", "</div>", ""},
     {"+0:1-4", "", "", "-0:1-5", ""},
     {1, 1, 1, 0, 0}},
    {"names match without regard to case", {"<DIV>", "</div>", ""}, {"+0:1-4", "-0:1-5", ""}, {1, 0, 0}},
    // The name hashes over the '/', so "br/" is no void tag: it opens a fold
    // that its '>' closes.
    {"a self-closing tag closes its own fold, a void one opens none",
     {"<div/><br/><br>", ""},
     {"+0:1-5 -0:5-6 +0:7-10 -0:10-11", ""},
     {0, 0}},
    {"a closing tag closes what opened inside it",
     {"<ul>", "<li>a", "<li>b", "</ul>", ""},
     {"+0:1-3", "+0:1-3", "+0:1-3", "-0:1-4 -0:1-4 -0:1-4", ""},
     {1, 2, 3, 0, 0}},
    {"a stray closing tag closes nothing", {"<p>", "</br></b>", "</p>", ""}, {"+0:1-2", "", "-0:1-3", ""},
     {1, 1, 0, 0}},
    {"a tag name is the word as hashed", {"<my-tag>", "</my-tag>", ""}, {"+0:1-3", "-0:1-4", ""}, {1, 0, 0}},
    {"sections fold as nameless blocks",
     {"<p><!-- c --></p>", "<!-- a", "b -->", "<%", "%>", "<![CDATA[", "]]>", ""},
     {"+0:1-2 +1:3-7 -1:7-13 -0:14-16", "+1:0-4", "-1:0-5", "+2:0-2", "-2:0-2", "+3:0-2", "-3:0-3", ""},
     {0, 1, 0, 1, 0, 1, 0, 0}},
    {"DOCTYPE opens no fold", {"<!DOCTYPE html>", ""}, {"", ""}, {0, 0}},
    {"a processing instruction opens a nameless tag fold that stays open",
     {"<?xml version=\"1.0\"?>", "<a>", "</a>", ""},
     {"+0:1-1", "+0:1-2", "-0:1-3", ""},
     {1, 2, 1, 1}},
    {"a void tag split after its name does not close the tag around it",
     {"<div>", "<br", "/>", "</div>", ""},
     {"+0:1-4", "", "", "-0:1-5", ""},
     {1, 1, 1, 0, 0}},
};

// The node strings of its rows read as sign, block type, then first and end column counted from 0,
// the end excluded. In "<p>Text</p>" the name spans 1-2 and "/p" spans 8-10, without the angle
// brackets. The last list of a row is the fold level after each line.
class HTMLFolds : public ::testing::TestWithParam<TFoldCase> {};

// One closing tag can write several nodes: in the "ul" row the "li" tags have no closing tags, the
// levels climb 1, 2, 3, and "</ul>" then writes three closing nodes at its own columns 1-4, which
// brings the level to 0.
TEST_P(HTMLFolds, NodesPerLine) {
    TVorHTMLHighlighter h;
    test::ExpectFoldCase(h, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, HTMLFolds, ::testing::ValuesIn(kFoldCases),
                         test::CaseName);

// In this mode a void name opens a fold like any other. The first row gives the same nodes as the
// default mode, where "br/" is no void name either; the other two differ, since there the bare
// "br" opens nothing.
TEST(HTMLHighlighter, XHtmlModeFoldsVoidTags) {
    TVorHTMLHighlighter h;
    h.SetMode(TVorHTMLHighlighterMode::shmXHtml);
    const TFoldCase cases[] = {
        {"<br/> opens and closes", {"<br/>", ""}, {"+0:1-4 -0:4-5", ""}, {0, 0}},
        {"<br> stays open until a closing tag further out",
         {"<div>", "<br>", "</div>", ""},
         {"+0:1-4", "+0:1-3", "-0:1-5 -0:1-5", ""},
         {1, 2, 0, 0}},
        {"a split void tag closes itself", {"<br", "/>", ""}, {"+0:1-3", "-0:1-2", ""}, {1, 0, 0}},
    };
    for (const TFoldCase& c : cases) test::ExpectFoldCase(h, c);
}

// The flag of a split void tag travels in the line's state: the second
// line's folds do not depend on which line the instance scanned last.
TEST(HTMLHighlighter, SplitVoidTagDependsOnlyOnTheLineState) {
    TVorHTMLHighlighter h;
    TVorEditStringList lines;
    for (const char* t : {"<p>", "<br", "/>", "<div", "x", "</p>"}) lines.Add(t);
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanRanges();
    // The instance last scans "<div" (flag clear), then line 2 again.
    EXPECT_EQ(test::DescribeFoldNodes(h, 3), "+0:1-4");
    EXPECT_EQ(test::DescribeFoldNodes(h, 2), "");
    // Level 1 is the fold of "<p>"; a lost flag would let the "/>" close it and give 0.
    EXPECT_EQ(h.FoldBlockEndLevel(2), 1);
    // Made non-void, the same second line closes the tag's own fold.
    lines.EditDelete(3, 2, 1);  // "<br" -> "<b"
    // The edit counts columns and lines from 1, so (3, 2) is the 'r' of the line at index 1. The
    // new scan drops the flag from the state after that line, which is where the "/>" starts from.
    h.ScanRanges();
    EXPECT_EQ(test::DescribeFoldNodes(h, 1), "+0:1-2");
    EXPECT_EQ(test::DescribeFoldNodes(h, 2), "-0:1-2");
    // lines is declared after h and is therefore destroyed first, so the attachment has to end
    // here while both exist.
    h.DetachFromLines(&lines);
}

// The hook is due only on a real change: a new highlighter is already in shmHtml, so setting that
// leaves the count at 0, and the switch to shmXHtml brings it to exactly 1.
TEST(HTMLHighlighter, ModeChangeRescansAndNotifies) {
    TVorHTMLHighlighter h;
    int calls = 0;
    int tag = 0;
    h.AddChangeHook(TVorNotifyEvent(&h, &tag, [&](TVorObject*) { ++calls; }));
    h.SetMode(TVorHTMLHighlighterMode::shmHtml);
    EXPECT_EQ(calls, 0);
    h.SetMode(TVorHTMLHighlighterMode::shmXHtml);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(h.Mode(), TVorHTMLHighlighterMode::shmXHtml);
}

TEST(HTMLHighlighter, FoldConfigurations) {
    TVorHTMLHighlighter h;
    EXPECT_EQ(h.GetFoldConfigCount(), 5);
    EXPECT_EQ(h.GetFoldConfigInstanceCount(), 6);
    // Runs over the six instances, not the five that GetFoldConfigCount reports, so that the last
    // one is checked as well.
    for (int32_t i = 0; i < 6; ++i) EXPECT_TRUE(h.GetFoldConfig(i)->Enabled()) << i;
    EXPECT_TRUE(h.GetFoldConfig(hfbTag)->Modes().Contains(TVorCustomFoldConfigMode::fmMarkup));
    EXPECT_TRUE(h.GetFoldConfig(hfbTag)->SupportedModes().Contains(TVorCustomFoldConfigMode::fmMarkup));
    h.ResetRange();
    EXPECT_EQ(h.CurrentRange()->TopBlock()->BlockType(), static_cast<TVorFoldBlockType>(hfbRoot));
}

TEST(HTMLHighlighter, AttributesAndSample) {
    TVorHTMLHighlighter h;
    EXPECT_EQ(h.GetSampleSource(), "");
    const TVorCharSet ident = h.GetIdentifierChars();
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<uint8_t>(c);
        // Narrower than an Identifier token: "-tag" in the cases above is one such token although
        // '-' is not in this set. Neither are '_' and the bytes from 128 up.
        EXPECT_EQ(ident.test(static_cast<size_t>(c)), IsAsciiDigit(b) || IsAsciiLetter(b)) << c;
    }
    test::ExpectAttributes(h, {
        {h.ASPAttri(), "Asp", &vors_attrasp, {}, 0x000000, 0x00FFFF},
        {h.CDATAAttri(), "CDATA", &vors_attrcdata, {}, 0x008000, clNone},
        {h.DOCTYPEAttri(), "DOCTYPE", &vors_attrdoctype, TFontStyles{fsBold}, 0x000000, 0x00FFFF},
        {h.CommentAttri(), "Comment", &vors_attrcomment, {}, clNone, clNone},
        {h.IdentifierAttri(), "Identifier", &vors_attridentifier, TFontStyles{fsBold}, clNone, clNone},
        {h.KeyAttri(), "Reserved word", &vors_attrreservedword, TFontStyles{fsBold}, 0xFF0080, clNone},
        {h.SpaceAttri(), "Space", &vors_attrspace, {}, clNone, clNone},
        {h.SymbolAttri(), "Symbol", &vors_attrsymbol, TFontStyles{fsBold}, clNone, clNone},
        {h.TextAttri(), "Text", &vors_attrtext, {}, clNone, clNone},
        {h.UndefKeyAttri(), "Unknown word", &vors_attrunknownword, TFontStyles{fsBold}, 0x0000FF, clNone},
        {h.ValueAttri(), "Value", &vors_attrvalue, {}, 0xFF8000, clNone},
        {h.AndAttri(), "Escape ampersand", &vors_attrescapeampersand, TFontStyles{fsBold}, 0x00FF00, clNone},
    });
    test::ExpectDefaultAttributes(h, {{dakComment, h.CommentAttri()}, {dakIdentifier, h.IdentifierAttri()},
                                      {dakKeyword, h.KeyAttri()}, {dakWhitespace, h.SpaceAttri()}});
}

TEST(HTMLHighlighter, TagNameTable) {
    const TVorKeywordTable& k = TVorHTMLHighlighter::Keywords();
    EXPECT_EQ(k.EntryCount(), 261);
    int32_t len = 0;
    EXPECT_EQ(k.Hash("H1", len), 9);
    EXPECT_EQ(k.Hash("/H1", len), 131);
    EXPECT_EQ(k.Hash("!DOCTYPE", len), 211);
    // A hash from 256 up matches no listed name, and the token becomes an Identifier, where the
    // unlisted "H7" gives Unknown word.
    EXPECT_GE(k.Hash("storytellingsection", len), 256);
    // Hash ignores case, reads only the leading part that can be a name and gives its length in
    // len. Here that is the 9 of "H1" with length 2, which is why "<H1X>" splits into "H1" and
    // "X".
    EXPECT_EQ(k.Hash("h1x", len), 9);
    EXPECT_EQ(len, 2);
    TVorHTMLHighlighter h;
    for (const char* w : {"!doctype", "H6", "/source", "wbr", "/xmp", "menuitem"}) EXPECT_TRUE(h.IsKeyword(w)) << w;
    // The slash of a closing tag is part of the name looked up, so a name and its closing form are
    // separate entries: "wbr" is listed and "/wbr" is not.
    for (const char* w : {"/br", "/img", "h7", "my", "/wbr"}) EXPECT_FALSE(h.IsKeyword(w)) << w;
    EXPECT_EQ(TVorHTMLHighlighter::Entity(0), "&amp;");
    EXPECT_EQ(TVorHTMLHighlighter::Entity(158), "&#215;");
}

}  // namespace
}  // namespace vor
