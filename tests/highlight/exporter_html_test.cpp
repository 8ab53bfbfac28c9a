// The exporter framework and the HTML exporter: exact output of small cases,
// option rules, and documents read back with a real HTML parser whose text
// and per-character colours and styles must equal the highlighted lines.

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/clipboard_format.h"
#include "bench/highlight/pascal_source_gen.h"
#include "highlight/exporter_html.h"
#include "highlight/highlighter_base.h"
#include "highlight/pascal_highlighter.h"
#include "support/file_bytes.h"
#include "tests/highlight/comment_highlighter.h"
#include "tests/highlight/word_highlighter.h"
#include "text/edit_lines.h"
#include "text/edit_string_list.h"
#include "text/string_list.h"

namespace vor {
namespace {

using test::TWordHighlighter;

// Takes the strings by value and moves them into the list. Callers keep the result in a named
// variable, because Export takes its lines by non-const reference and ExportAll is given their
// address.
TVorStringList Lines(std::vector<std::string> lines) { return TVorStringList(std::move(lines)); }

// Returns a copy of the whole buffer, so the text stays valid when the same exporter runs again or
// a setter empties it. A highlighter must already be set, otherwise ExportAll throws EVorExport.
std::string Export(TVorExporterHTML& e, TVorStrings& lines) {
    e.ExportAll(&lines);
    return e.Buffer();
}

// What the body of a document holds between the font element and the footer.
std::string BodyOf(const std::string& doc) {
    // The search for the end of a tag starts at the face attribute because earlier tags, such as
    // body and meta, end with the same two characters. The +2 steps over them. Both markers must
    // be present: on an empty buffer start wraps round to 1 and substr throws.
    const size_t face = doc.find(" face=\"");
    const size_t start = doc.find("\">", face) + 2;
    // Searching from the end finds the footer. A coloured run that is open at the end closes with
    // its own font end tag right before it, but that one is not followed by a line end and the
    // code end tag, so it stays in the returned body.
    const size_t end = doc.rfind("</font>\r\n</code></pre>");
    return doc.substr(start, end - start);
}

// --- exact output ------------------------------------------------------------

TEST(HtmlExporter, DefaultDocumentOfEmptyLines) {
    // Two empty lines hold no token, so no run opens and the body is just two line ends. The
    // double space after "font" is part of the exact output, and it stays when the size attribute
    // is left out, as the next test shows.
    TWordHighlighter h;
    TVorExporterHTML e;
    e.SetHighlighter(&h);
    auto lines = Lines({"", ""});
    EXPECT_EQ(Export(e, lines),
              "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\r\n"
              "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n"
              "<html>\r\n<head>\r\n"
              "<meta name=\"generator\" content=\"VorEdit Html Exporter\">\r\n"
              "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\r\n"
              "<title>Untitled</title>\r\n</head>\r\n"
              "<body text=\"black\" bgcolor=\"#FFFFFF\"><pre><code><font  size=3 face=\"Courier New\">"
              "\r\n\r\n"
              "</font>\r\n</code></pre>\r\n</body>\r\n</html>");
}

// Without a font size the size attribute goes and the face stays. "if" is bold and the blank after
// it is not, so bold is closed and reopened around the blank, which still comes out bold; it ends
// before "a". In text the quotes stay as they are, while the angle brackets and the ampersand are
// escaped.
TEST(HtmlExporter, FragmentOfOneLine) {
    TWordHighlighter h;
    h.Word("if")->SetStyle({fsBold});
    TVorExporterHTML e;
    e.SetHighlighter(&h);
    e.SetCreateHTMLFragment(true);
    e.SetHTMLFontSize(fsDefault);
    auto lines = Lines({"if a<b&c> \"q\""});
    EXPECT_EQ(Export(e, lines),
              "<pre><code><font  face=\"Courier New\"><b>if</b><b> </b>a&lt;b&amp;c&gt; \"q\"\r\n"
              "</font>\r\n</code></pre>");
}

TEST(HtmlExporter, StyleTransitionsCloseAndReopen) {
    // "x", a blank and "y" in one line. A blank joins the run before it and
    // keeps its style; when the blank's own style differs, the run's style
    // elements are closed and reopened around it, unchanged.
    struct Case {
        const char* name;
        // The styles of "x", of the blank and of "y", in the order of the tokens in the line. The
        // blank's style never shows in the output; it only decides whether the run is closed and
        // reopened.
        TFontStyles first, blank, second;
        const char* body;
    };
    // Elements open in the order bold, italic, underline, strike and close in reverse. A change
    // from bold to bold italic closes bold and opens both again instead of adding italic inside.
    // The line end belongs to the run still open, so it stands before the closing tags of "y". In
    // the last case the run has no element to close, so the bold of the blank leaves no trace.
    const Case cases[] = {
        {"bold then bold italic", {fsBold}, {fsBold}, {fsBold, fsItalic}, "<b>x </b><b><i>y\r\n</i></b>"},
        {"bold italic then bold", {fsBold, fsItalic}, {fsBold, fsItalic}, {fsBold}, "<b><i>x </i></b><b>y\r\n</b>"},
        {"all four then none", {fsBold, fsItalic, fsUnderline, fsStrikeOut}, {fsBold, fsItalic, fsUnderline, fsStrikeOut},
         {}, "<b><i><u><strike>x </strike></u></i></b>y\r\n"},
        {"same style: one run", {fsUnderline}, {fsUnderline}, {fsUnderline}, "<u>x y\r\n</u>"},
        {"italic blank in a bold run", {fsBold}, {fsItalic}, {fsBold}, "<b>x</b><b> y\r\n</b>"},
        {"plain blank in a bold italic run", {fsBold, fsItalic}, {}, {fsBold, fsItalic},
         "<b><i>x</i></b><b><i> y\r\n</i></b>"},
        {"bold blank in a plain run: nothing to reopen", {}, {fsBold}, {}, "x y\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new highlighter for each case keeps the styles of the case before from leaking into
        // this one.
        TWordHighlighter h;
        h.Word("x")->SetStyle(c.first);
        h.Space()->SetStyle(c.blank);
        h.Word("y")->SetStyle(c.second);
        TVorExporterHTML e;
        e.SetHighlighter(&h);
        auto lines = Lines({"x y"});
        EXPECT_EQ(BodyOf(Export(e, lines)), c.body);
    }
}

// The blank after "red" has no colour of its own in the output: it joins the red run and stands
// inside its font element. Olive is written as a number because the exporter has no name for it,
// as the ColourText table shows.
TEST(HtmlExporter, ForegroundRunsAndDocumentColour) {
    TWordHighlighter h;
    h.Word("red")->SetForeground(clRed);
    h.Word("olive")->SetForeground(clOlive);
    h.Word("black")->SetForeground(clBlack);  // the font's colour: no element
    TVorExporterHTML e;
    e.SetHighlighter(&h);
    auto lines = Lines({"red olive black"});
    EXPECT_EQ(BodyOf(Export(e, lines)),
              "<font color=\"red\">red </font><font color=\"#808000\">olive </font>black\r\n");
    // Colour and style change together: the style closes inside the font.
    h.Word("x")->SetForeground(clRed);
    // Attributes are changed on the highlighter that is already set, and the next export uses the
    // new values without another SetHighlighter call.
    h.Word("x")->SetStyle({fsBold});
    h.Word("y")->SetForeground(clBlue);
    auto mixed = Lines({"x y"});
    EXPECT_EQ(BodyOf(Export(e, mixed)), "<font color=\"red\"><b>x</b><b> </b></font><font color=\"blue\">y\r\n</font>");
    // A first token in the font's colour opens no element; the footer's
    // "</font>" closes the document's font element.
    auto plain = Lines({"plain"});
    const std::string doc = Export(e, plain);
    EXPECT_EQ(BodyOf(doc), "plain\r\n");
    EXPECT_NE(doc.find("plain\r\n</font>\r\n</code></pre>"), std::string::npos);
}

TEST(HtmlExporter, BackgroundSpansOnlyWithUseBackground) {
    TWordHighlighter h;
    // The backgrounds are set before the first export, so that its plain "a b" shows they are
    // ignored while UseBackground is off, not that they are missing.
    h.Word("a")->SetBackground(clYellow);
    h.Word("b")->SetBackground(clYellow);
    h.Space()->SetBackground(clAqua);
    TVorExporterHTML e;
    e.SetHighlighter(&h);
    auto lines = Lines({"a b"});
    EXPECT_EQ(BodyOf(Export(e, lines)), "a b\r\n");
    e.SetUseBackground(true);
    // The blank has another background: it ends the run.
    EXPECT_EQ(BodyOf(Export(e, lines)),
              "<span style=\"background-color: yellow\">a</span>"
              "<span style=\"background-color: aqua\"> </span>"
              "<span style=\"background-color: yellow\">b\r\n</span>");
    // With the same background on all three tokens nothing changes between them, so one span
    // covers the line and its line end.
    h.Space()->SetBackground(clYellow);
    EXPECT_EQ(BodyOf(Export(e, lines)), "<span style=\"background-color: yellow\">a b\r\n</span>");
}

TEST(HtmlExporter, ColourText) {
    // A colour value holds red in its lowest byte and blue in its third, the reverse of the HTML
    // order: 0x123456 gives 56, 34, 12. The two system colours come out as numbers even where
    // their value has a name: clWindow gives #FFFFFF, while the plain value 0xFFFFFF gives
    // "white". The default document shows the same for its background.
    const std::pair<TColor, const char*> cases[] = {
        {0x000000, "black"},   {0x000080, "maroon"}, {0x0000FF, "red"},     {0x008000, "green"},
        {0x00FF00, "lime"},    {0x00FFFF, "yellow"}, {0x800000, "navy"},    {0x800080, "purple"},
        {0x808000, "teal"},    {0x808080, "gray"},   {0xC0C0C0, "silver"},  {0xFF0000, "blue"},
        {0xFF00FF, "fuchsia"}, {0xFFFF00, "aqua"},   {0xFFFFFF, "white"},   {0x008080, "#808000"},
        {0x123456, "#563412"}, {clWindow, "#FFFFFF"}, {clWindowText, "#000000"},
    };
    // The message prints the colour in hex, so a failing entry can be found in the table as it is
    // written there.
    for (const auto& [color, text] : cases) EXPECT_EQ(ColorToHTML(color), text) << std::hex << color;
}

TEST(HtmlExporter, TitleAndFaceAreEscaped) {
    TWordHighlighter h;
    TVorExporterHTML e;
    e.SetHighlighter(&h);
    e.SetTitle("a<b>&\"c\".pas");
    TVorExportFont font;
    // The face goes into a quoted attribute, where a raw quote would end the value early and turn
    // the rest into another attribute. So quotes are escaped here, while in the title, which is
    // element text, they stay.
    font.Name = "Mono\" onload=\"x<";
    e.SetFont(font);
    auto lines = Lines({"x"});
    const std::string doc = Export(e, lines);
    EXPECT_NE(doc.find("<title>a&lt;b&gt;&amp;\"c\".pas</title>"), std::string::npos);
    EXPECT_NE(doc.find("face=\"Mono&quot; onload=&quot;x&lt;\">"), std::string::npos);
}

TEST(HtmlExporter, OptionRules) {
    TVorExporterHTML e;
    EXPECT_EQ(e.Options().Bits(), 6u);
    EXPECT_EQ(e.HTMLFontSize(), fs03);
    EXPECT_EQ(e.GetFormatName(), "HTML");
    EXPECT_EQ(e.DefaultFilter(), "HTML Document (*.htm,*.html)|*.htm;*.html");
    EXPECT_EQ(e.Title(), "Untitled");
    EXPECT_EQ(e.Color(), clWindow);
    EXPECT_EQ(e.Font(), TVorExportFont{});
    // Registering the same name a second time has to give the same format number, which is what
    // makes this comparison possible.
    EXPECT_EQ(e.GetClipboardFormat(), RegisterClipboardFormat("HTML Format"));

    // The fragment option drops document type and charset for good.
    e.SetCreateHTMLFragment(true);
    EXPECT_EQ(e.Options(), (TExportHtmlOptions{heoFragmentOnly}));
    e.SetCreateHTMLFragment(false);
    EXPECT_EQ(e.Options(), TExportHtmlOptions{});
    // The fragment option wins over document type and charset even when all are given in one call.
    // The clipboard header does not conflict with it and stays.
    e.SetOptions({heoFragmentOnly, heoDoctype, heoCharset, heoWinClipHeader});
    EXPECT_EQ(e.Options(), (TExportHtmlOptions{heoFragmentOnly, heoWinClipHeader}));
    EXPECT_TRUE(e.CreateHTMLFragment());

    // Export as text drops the clipboard header, and it cannot come back.
    e.SetExportAsText(true);
    EXPECT_EQ(e.Options(), (TExportHtmlOptions{heoFragmentOnly}));
    // SetOptions replaces the whole set, so the fragment option from before is gone. The clipboard
    // header is filtered out because export as text is still on.
    e.SetOptions({heoWinClipHeader, heoDoctype});
    EXPECT_EQ(e.Options(), (TExportHtmlOptions{heoDoctype}));

    // An empty title does not stay empty: the default title comes back.
    e.SetTitle("");
    EXPECT_EQ(e.Title(), "Untitled");
    TVorExportFont f;
    f.Name = "X";
    f.Size = 3;
    f.Color = clRed;
    e.SetFont(f);
    // A null font puts back the defaults. Name, size and colour were all changed just before, so
    // each of these checks would fail if its field were left alone.
    e.SetFont(nullptr);
    EXPECT_EQ(e.Font().Name, "Courier New");
    EXPECT_EQ(e.Font().Size, 10);
    EXPECT_EQ(e.Font().Color, clBlack);
    EXPECT_TRUE(e.Font().Style.Empty());
}

// The buffer belongs to the settings it was made with. Setting a value it already has keeps the
// buffer, a real change empties it. After each emptying the lines are exported again, since a size
// of 0 would otherwise prove nothing about the next setter.
TEST(HtmlExporter, SettersThatEmptyTheBuffer) {
    TWordHighlighter h;
    TVorExporterHTML e;
    e.SetHighlighter(&h);
    auto lines = Lines({"x"});
    e.ExportAll(&lines);
    ASSERT_GT(e.GetBufferSize(), 0);
    e.SetHighlighter(&h);  // the same one: nothing happens
    EXPECT_GT(e.GetBufferSize(), 0);
    e.SetOptions(e.Options());
    EXPECT_GT(e.GetBufferSize(), 0);
    e.SetOptions({heoDoctype});
    EXPECT_EQ(e.GetBufferSize(), 0);
    e.ExportAll(&lines);
    // The options hold no clipboard header at this point, so they do not change here; it is the
    // switch to text itself that empties the buffer.
    e.SetExportAsText(true);
    EXPECT_EQ(e.GetBufferSize(), 0);
    e.ExportAll(&lines);
    e.SetHighlighter(nullptr);
    EXPECT_EQ(e.GetBufferSize(), 0);
}

TEST(HtmlExporter, MissingLinesOrHighlighter) {
    TVorExporterHTML e;
    auto lines = Lines({"x"});
    // A try block instead of EXPECT_THROW, because the message is compared too. FAIL is reached
    // only when ExportAll returns normally, and it then leaves the test.
    try {
        e.ExportAll(&lines);
        FAIL() << "no error";
    } catch (const EVorExport& err) {
        EXPECT_STREQ(err.what(), "TVorCustomExporter.ExportAll: no lines or highlighter assigned.");
    }
    TWordHighlighter h;
    e.SetHighlighter(&h);
    // Now the highlighter is there and the lines are missing, the other half of the same
    // condition.
    EXPECT_THROW(e.ExportAll(nullptr), EVorExport);
}

// The first export succeeds, so the later size of 0 shows that a failing export also drops the
// earlier document. The last export uses the same exporter, highlighter and store again and must
// give the full text.
TEST(HtmlExporter, AFailingHighlighterLeavesNothingBehind) {
    test::TCommentHighlighter h;
    TVorExporterHTML e;
    e.SetHighlighter(&h);
    TVorEditStringList store;
    store.SetText("a\r\nb\r\nc\r\n");
    e.ExportAll(&store);
    ASSERT_GT(e.GetBufferSize(), 0);
    // Line indexes start at 0, so the scanner throws at "b", when one line has already been
    // scanned. Setting it back to -1 below matches no line and turns the failure off.
    h.FailAtLine = 1;
    EXPECT_THROW(e.ExportAll(&store), std::runtime_error);
    EXPECT_EQ(e.GetBufferSize(), 0);
    EXPECT_EQ(store.GetRange(h.GetRangeKey()), nullptr);
    h.FailAtLine = -1;
    e.ExportAll(&store);
    EXPECT_EQ(BodyOf(e.Buffer()), "a\r\nb\r\nc\r\n");
}

TEST(HtmlExporter, ForgetsAFreedHighlighter) {
    TVorExporterHTML e;
    {
        // The highlighter lives only in this block and dies while the exporter still refers to it.
        // The exporter must have dropped its pointer by the closing brace, otherwise the next
        // export would use a destroyed object.
        TWordHighlighter h;
        e.SetHighlighter(&h);
    }
    EXPECT_EQ(e.Highlighter(), nullptr);
    auto lines = Lines({"x"});
    EXPECT_THROW(e.ExportAll(&lines), EVorExport);
}

TEST(HtmlExporter, NothingToExportLeavesAnEmptyBuffer) {
    TWordHighlighter h;
    TVorExporterHTML e;
    e.SetHighlighter(&h);
    auto lines = Lines({"abc", "def"});
    auto withEmpty = Lines({"", "def"});
    auto loneEmpty = Lines({""});
    TVorStringList none;
    struct Case {
        const char* name;
        TVorStrings* lines;
        // Column first, then line, both counted from 1: {1, 3} is the start of the third line,
        // which is past the end of a list of two.
        TPoint start, stop;
    };
    // An empty line gives no output when the range stays on it, even with a stop column past its
    // end, as with {1, 1} to {9, 1}. Exporting a lone empty line with the export-all stop is
    // different: it gives one line end, as the next test shows.
    const Case cases[] = {
        {"no lines", &none, {1, 1}, {10, 10}},
        {"start past the text", &lines, {1, 3}, {1, 5}},
        {"stop before start", &lines, {1, 2}, {1, 1}},
        {"empty range on one line", &lines, {3, 1}, {3, 1}},
        {"empty range on an empty line", &withEmpty, {1, 1}, {1, 1}},
        {"range past the end of an empty line", &withEmpty, {1, 1}, {9, 1}},
        {"empty range on a lone empty line", &loneEmpty, {1, 1}, {1, 1}},
        {"reversed range on one line", &lines, {3, 1}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fills the buffer first, so that a size of 0 afterwards means the range export emptied
        // it, not that it never held anything.
        e.ExportAll(&lines);
        ASSERT_GT(e.GetBufferSize(), 0);
        e.ExportRange(c.lines, c.start, c.stop);
        EXPECT_EQ(e.GetBufferSize(), 0);
    }
}

TEST(HtmlExporter, RangeCountsCharacters) {
    constexpr int32_t kAll = TVorCustomExporter::kExportAllStop;
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // The stop column is not exported itself: {3, 1} to {5, 1} of "abcdef" gives columns 3 and
        // 4, "cd". On several lines the start column cuts the first line and the stop column the
        // last; lines between are whole.
        TPoint start, stop;
        const char* body;
    };
    // In the umlaut case columns 2 and 3 are bytes 2 to 5 of the line, so counting bytes would cut
    // a character in half. With two stray bytes before "ab", columns 2 and 3 are the second stray
    // byte and "a". Some literals are written in two parts because a hex escape takes all hex
    // digits that follow: without the break the "b" would become part of the escape.
    const Case cases[] = {
        {"one empty line", {""}, {1, 1}, {kAll, kAll}, "\r\n"},
        {"one token", {"abcdef"}, {3, 1}, {5, 1}, "cd\r\n"},
        {"two tokens", {"ab cdef"}, {4, 1}, {6, 1}, "cd\r\n"},
        {"characters, not bytes", {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"}, {2, 1}, {4, 1}, "\xC3\xB6\xC3\xBC\r\n"},
        {"over lines", {"abc", "def", "ghi"}, {3, 1}, {2, 3}, "c\r\ndef\r\ng\r\n"},
        {"stop clamped to the line end", {"abc"}, {2, 1}, {99, 1}, "bc\r\n"},
        {"stop line clamped to the text", {"abc", "de"}, {1, 2}, {99, 99}, "de\r\n"},
        {"stop at column 1 exports an empty last line", {"abc", "de"}, {1, 1}, {1, 2}, "abc\r\n\r\n"},
        // Bytes outside well-formed UTF-8 count as the editor counts them:
        // one character each (the export writes each as U+FFFD).
        {"a stray continuation byte is a character", {"a\x80" "bc"}, {3, 1}, {4, 1}, "b\r\n"},
        {"stray continuation bytes at a token's start", {"\x80\x81" "ab"}, {2, 1}, {4, 1}, "\xEF\xBF\xBD" "a\r\n"},
        {"a cut-off sequence is a character per byte", {"\xE2\x82" "xy"}, {3, 1}, {4, 1}, "x\r\n"},
        {"an overlong form is two characters", {"\xC0\x80" "z"}, {2, 1}, {3, 1}, "\xEF\xBF\xBD\r\n"},
        {"a stray byte after a character", {"\xC3\xA4\xA4" "b"}, {3, 1}, {4, 1}, "b\r\n"},
        {"stop after a stray byte on a later line", {"x", "\x80" "yz"}, {1, 1}, {3, 2}, "x\r\n\xEF\xBF\xBD" "y\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWordHighlighter h;
        TVorExporterHTML e;
        e.SetHighlighter(&h);
        auto lines = Lines(c.lines);
        e.ExportRange(&lines, c.start, c.stop);
        EXPECT_EQ(BodyOf(e.Buffer()), c.body);
    }
}

TEST(HtmlExporter, EditorLinesAreScannedInPlace) {
    TWordHighlighter h;
    h.Word("k")->SetStyle({fsBold});
    TVorEditStringList store;
    store.SetText("k x\r\nx k\r\n");
    // A second view of the same lines. Exporting through it has to give the same bytes as
    // exporting the store directly.
    TVorEditLines facade(&store);
    TVorExporterHTML e;
    e.SetHighlighter(&h);
    e.ExportAll(&store);
    const std::string direct = e.Buffer();
    e.ExportAll(&facade);
    EXPECT_EQ(e.Buffer(), direct);
    EXPECT_EQ(BodyOf(direct), "<b>k</b><b> </b>x\r\nx <b>k\r\n</b>");
    // The export leaves no range list behind in the store.
    EXPECT_EQ(store.GetRange(h.GetRangeKey()), nullptr);
}

// --- the clipboard header ------------------------------------------------

struct TClipOffsets {
    // A value of -1 stands for a key that was not found, which no real offset can equal.
    int64_t StartHTML = -1, EndHTML = -1, StartFragment = -1, EndFragment = -1;
};

// Reads each number from behind its key up to the next carriage return. The header is at the very
// front, so the first match is the header's own. The colon in the key keeps "StartFragment:" from
// matching the marker comment of the same name in the HTML.
TClipOffsets ParseClipHeader(const std::string& out) {
    TClipOffsets o;
    auto read = [&](const char* key, int64_t& value) {
        const size_t at = out.find(key);
        if (at == std::string::npos) return;
        value = std::stoll(out.substr(at + std::strlen(key), out.find('\r', at) - at - std::strlen(key)));
    };
    read("StartHTML:", o.StartHTML);
    read("EndHTML:", o.EndHTML);
    read("StartFragment:", o.StartFragment);
    read("EndFragment:", o.EndFragment);
    return o;
}

TEST(HtmlExporter, ClipboardHeaderOffsetsSliceTheOutput) {
    for (const bool fragment : {false, true}) {
        // Size 0 becomes one empty line further down, since a list without lines would export
        // nothing, not even a header. 5000 lines make the end offsets several digits longer than
        // those of the small cases.
        for (const size_t size : {size_t{0}, size_t{3}, size_t{5000}}) {
            SCOPED_TRACE(std::string(fragment ? "fragment" : "document") + " of " + std::to_string(size));
            TWordHighlighter h;
            h.Word("k")->SetForeground(clRed);
            TVorExporterHTML e;
            e.SetHighlighter(&h);
            e.SetOptions({heoDoctype, heoCharset, heoWinClipHeader});
            // Set after the options on purpose: turning the fragment on removes document type and
            // charset but keeps the clipboard header, and passing false leaves all three as they
            // were set.
            e.SetCreateHTMLFragment(fragment);
            std::vector<std::string> text;
            for (size_t i = 0; i < size; ++i) text.push_back("k <x> " + std::to_string(i));
            auto lines = Lines(text.empty() ? std::vector<std::string>{""} : text);
            const std::string out = Export(e, lines);
            ASSERT_EQ(out.rfind("Version:0.9\r\n", 0), 0u);
            const TClipOffsets o = ParseClipHeader(out);
            // The HTML starts at the same offset for all sizes, so the length of the header must
            // not depend on how many digits the other offsets have. Offsets count bytes from the
            // start of the output, header included, which is why EndHTML equals the whole size.
            EXPECT_EQ(o.StartHTML, 97);
            EXPECT_EQ(o.EndHTML, static_cast<int64_t>(out.size()));
            const std::string html = out.substr(static_cast<size_t>(o.StartHTML));
            EXPECT_EQ(html.rfind(fragment ? "<!--StartFragment--><pre><code>" : "<!DOCTYPE", 0), 0u);
            // StartFragment points just behind its marker, which is 20 characters long, and
            // EndFragment points at the first character of the other one, which is 18 long. The
            // slice between the two therefore holds neither marker.
            EXPECT_EQ(out.substr(static_cast<size_t>(o.StartFragment) - 20, 20), "<!--StartFragment-->");
            EXPECT_EQ(out.substr(static_cast<size_t>(o.EndFragment), 18), "<!--EndFragment-->");
            const std::string frag =
                out.substr(static_cast<size_t>(o.StartFragment), static_cast<size_t>(o.EndFragment - o.StartFragment));
            EXPECT_EQ(frag.rfind("<pre><code><font  size=3 face=\"Courier New\">", 0), 0u);
            EXPECT_TRUE(frag.ends_with("</font>\r\n</code></pre>"));
        }
    }
}

// --- documents read back by an HTML parser -------------------------------

// One character of the parsed body with the formatting around it.
struct TFormatted {
    std::string Foreground;  // colour text of the innermost font colour, "" = document's
    std::string Background;  // colour text of the innermost span, "" = none
    uint32_t Styles = 0;     // font style bits
    friend bool operator==(const TFormatted&, const TFormatted&) = default;
};

struct TParsedBody {
    std::string Text;
    std::vector<TFormatted> Format;  // per byte of Text
    std::set<size_t> Boundaries;     // offsets in Text where an element starts or ends
};

// Goes through a node and its following siblings and descends into the children of each element.
// The state is passed by value, so formatting set inside an element is gone for the siblings after
// it. Nodes that are neither text nor elements add nothing.
void Walk(xmlNode* node, TFormatted state, TParsedBody& out) {
    for (xmlNode* n = node; n != nullptr; n = n->next) {
        if (n->type == XML_TEXT_NODE) {
            const std::string text = reinterpret_cast<const char*>(n->content);
            out.Text += text;
            out.Format.insert(out.Format.end(), text.size(), state);
        } else if (n->type == XML_ELEMENT_NODE) {
            const std::string name = reinterpret_cast<const char*>(n->name);
            TFormatted inner = state;
            auto attr = [&](const char* a) {
                // xmlGetProp returns a string the caller must free, or null when the attribute is
                // missing. It is copied first and then freed, and a missing attribute reads as
                // empty.
                xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(a));
                std::string s = v != nullptr ? reinterpret_cast<const char*>(v) : "";
                xmlFree(v);
                return s;
            };
            // These bits are compared with the style bits of the highlighter attributes in
            // ExpectedBody, so they must keep the same order as the font styles.
            if (name == "b") inner.Styles |= 1;
            if (name == "i") inner.Styles |= 2;
            if (name == "u") inner.Styles |= 4;
            if (name == "strike") inner.Styles |= 8;
            // A font element without a colour leaves the foreground of the element around it in
            // force.
            if (name == "font" && !attr("color").empty()) inner.Foreground = attr("color");
            if (name == "span") {
                const std::string style = attr("style");
                const std::string key = "background-color: ";
                EXPECT_EQ(style.rfind(key, 0), 0u) << style;
                inner.Background = style.substr(key.size());
            }
            // Both ends are recorded as offsets into the text collected so far. For a bold "x"
            // closed and reopened before a blank, the end of the first element and the start of
            // the second are both offset 1, and the set keeps it once.
            out.Boundaries.insert(out.Text.size());
            Walk(n->children, inner, out);
            out.Boundaries.insert(out.Text.size());
        }
    }
}

// Searches depth first and so returns the first match in document order. A null start gives null,
// which lets callers pass the children of an empty element.
xmlNode* FindElement(xmlNode* node, const char* name) {
    for (xmlNode* n = node; n != nullptr; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0) return n;
        if (xmlNode* found = FindElement(n->children, name)) return found;
    }
    return nullptr;
}

// Parses the document and returns what stands inside the document's font
// element (the one with the face attribute), and the document's title.
TParsedBody ParseBody(const std::string& doc, std::string* title = nullptr) {
    TParsedBody body;
    // The encoding is given here so that the text is read as UTF-8 whether or not the document
    // names a charset. The flags keep the parser off the network and silent about errors it
    // recovers from.
    htmlDocPtr parsed = htmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, "UTF-8",
                                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    // EXPECT with a separate return, because the ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_NE(parsed, nullptr);
    if (parsed == nullptr) return body;
    xmlNode* root = xmlDocGetRootElement(parsed);
    if (title != nullptr) {
        xmlNode* t = FindElement(root, "title");
        xmlChar* content = t != nullptr ? xmlNodeGetContent(t) : nullptr;
        *title = content != nullptr ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
    }
    xmlNode* code = FindElement(root, "code");
    EXPECT_NE(code, nullptr);
    // The first font element below code is the document's own, since the coloured ones stand
    // inside it. Walk starts at its children, so it adds no boundary and no colour itself.
    xmlNode* font = code != nullptr ? FindElement(code->children, "font") : nullptr;
    EXPECT_NE(font, nullptr);
    if (font != nullptr) Walk(font->children, TFormatted{}, body);
    // The tree can be freed here because the body holds copies of all text and attribute values.
    xmlFreeDoc(parsed);
    return body;
}

// The text a line must read as in a UTF-8 document: every byte that is not
// part of well-formed UTF-8 becomes U+FFFD.
std::string ValidUtf8(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<uint8_t>(s[i]);
        // The first byte gives the length of the sequence. Length 0 marks bytes that cannot start
        // one: continuation bytes, 0xC0 and 0xC1, and everything above 0xF4. The next line checks
        // the length against the end of the string before any following byte is read.
        size_t len = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        bool ok = len != 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<uint8_t>(s[i + k]) & 0xC0) == 0x80;
        if (ok && len >= 3) {
            const auto b1 = static_cast<uint8_t>(s[i + 1]);
            // Four first bytes allow a smaller range for the second one: after 0xE0 and 0xF0 low
            // values would be overlong forms, after 0xED high values are surrogates, and after
            // 0xF4 they lie past U+10FFFF.
            if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F) || (b == 0xF0 && b1 < 0x90) ||
                (b == 0xF4 && b1 > 0x8F))
                ok = false;
        }
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so the rest of a bad sequence is looked at again. 0xE2
            // 0x82 followed by "x" gives two replacement characters and then the "x", matching the
            // one character per byte that the range test expects.
            ++i;
        }
    }
    return out;
}

// What the highlighter says each exported byte must look like, and where a
// run must begin: a blank run keeps the foreground and style of the run it
// joins; only its background (with UseBackground) can differ.
struct TExpected {
    std::string Text;
    std::vector<TFormatted> Format;
    std::set<size_t> Boundaries;
};

TExpected ExpectedBody(TVorCustomHighlighter& h, TVorEditStringList& store, const TVorExporterHTML& e) {
    TExpected x;
    // The export has already cleaned up after itself, so the highlighter is attached and the
    // ranges scanned again before StartAtLine can take up the right state on any line. The
    // matching detach is at the end.
    h.AttachToLines(&store);
    h.SetCurrentLines(&store);
    h.ScanRanges();
    // Empty until the first token. It is not reset at a line end, so a run may go on over several
    // lines.
    std::optional<TFormatted> run;
    const std::string docFg = ColorToHTML(e.Font().Color);
    for (int32_t i = 0; i < store.GetCount(); ++i) {
        h.StartAtLine(i);
        while (!h.GetEol()) {
            const std::string token = h.GetToken();
            const TVorHighlighterAttributes* a = h.GetTokenAttribute();
            // clNone means the attribute sets no colour, and the document's own is used. A colour
            // equal to the document's is then recorded as empty, because the exporter writes no
            // element for it.
            TColor fg = a->Foreground() == clNone ? e.Font().Color : a->Foreground();
            TColor bg = a->Background() == clNone ? e.Color() : a->Background();
            TFormatted f;
            f.Foreground = fg == e.Font().Color ? "" : ColorToHTML(fg);
            f.Background = e.UseBackground() && bg != e.Color() ? ColorToHTML(bg) : "";
            f.Styles = a->Style().Bits();
            // A blank joins the run before it; when its own style differs,
            // the run's elements are closed and reopened around it.
            bool reopened = false;
            // Only tokens of nothing but spaces count as blanks here; one with a tab is treated
            // like any other. A blank at the very start has no run to join and keeps its own
            // format.
            if (token.find_first_not_of(' ') == std::string::npos && run) {
                reopened = f.Styles != run->Styles && run->Styles != 0;
                f.Foreground = run->Foreground;
                f.Styles = run->Styles;
            }
            // A run begins on a reopening, on a changed format, or at the first token if that is
            // not plain. Bold "x", a plain blank and bold "y" give boundaries at 0 and 1 and none
            // at 2, since "y" has the format of the run that was reopened.
            if (reopened || (run ? !(*run == f) : !(f == TFormatted{}))) x.Boundaries.insert(x.Text.size());
            run = f;
            // The replacement comes before the format is added, because a bad byte becomes three
            // bytes and the formats are kept per byte of the final text.
            const std::string text = ValidUtf8(token);
            x.Text += text;
            x.Format.insert(x.Format.end(), text.size(), f);
            h.Next();
        }
        x.Text += "\r\n";
        x.Format.insert(x.Format.end(), 2, run.value_or(TFormatted{}));
    }
    h.DetachFromLines(&store);
    if (run) x.Boundaries.insert(x.Text.size());
    return x;
}

// Exports the lines, works out the expected body from the highlighter with the same exporter
// settings, and compares it with what the parser read. The text and the sizes are checked first,
// since the loop below uses one index for both sides.
void CheckParsed(TVorCustomHighlighter& h, const std::vector<std::string>& text, TVorExporterHTML& e) {
    TVorEditStringList store;
    for (const std::string& line : text) store.Add(line);
    e.SetHighlighter(&h);
    e.ExportAll(&store);
    const std::string doc = e.Buffer();
    const TExpected expected = ExpectedBody(h, store, e);
    const TParsedBody parsed = ParseBody(doc);
    ASSERT_EQ(parsed.Text, expected.Text);
    ASSERT_EQ(parsed.Format.size(), expected.Format.size());
    for (size_t i = 0; i < parsed.Format.size(); ++i) {
        // Line ends carry whatever run is open; only text is compared.
        if (expected.Text[i] == '\r' || expected.Text[i] == '\n') continue;
        ASSERT_EQ(parsed.Format[i], expected.Format[i]) << "at byte " << i << " of " << expected.Text;
    }
    // Runs change exactly where the colour or style changes: the element
    // boundaries inside the text are the expected run starts (an element
    // may also end right at a line end before the next run).
    std::set<size_t> actual;
    for (const size_t b : parsed.Boundaries) {
        // Offsets 0 and the end are left out on both sides: elements may open or close there
        // without any change of format inside the text.
        if (b == 0 || b == parsed.Text.size()) continue;
        actual.insert(b);
    }
    std::set<size_t> wanted;
    for (const size_t b : expected.Boundaries) {
        if (b == 0 || b == expected.Text.size()) continue;
        wanted.insert(b);
    }
    EXPECT_EQ(actual, wanted);
}

// Mixes the cases by index: 0 gets only a foreground, 1 a foreground and a background, 2 neither,
// and 5 only a background. The offset of 3 keeps the two colours of one attribute different.
void ColourPascal(TVorPasHighlighter& h) {
    const TColor colours[] = {clRed, clNavy, 0x336699, clOlive, clTeal, 0x0A0B0C, clPurple};
    for (int32_t i = 0; i < h.GetAttributeCount(); ++i) {
        TVorHighlighterAttributes* a = h.GetAttribute(i);
        if (i % 3 != 2) a->SetForeground(colours[static_cast<size_t>(i) % std::size(colours)]);
        if (i % 4 == 1) a->SetBackground(colours[static_cast<size_t>(i + 3) % std::size(colours)]);
    }
}

// Has markup characters in comments, in a string and as operators, along with empty lines,
// directives, an attempt at a nested comment and an asm block.
const std::vector<std::string> kPascalFixture = {
    "unit Demo;",
    "",
    "{$mode objfpc}{$H+}",
    "interface",
    "",
    "uses SysUtils, Classes;",
    "",
    "type",
    "  { a class with <angle> & \"quotes\" }",
    "  TDemo = class(TObject)",
    "  private",
    "    FName: string; // 'text' < > &",
    "  public",
    "    property Name: string read FName write FName;",
    "  end;",
    "",
    "implementation",
    "",
    "procedure Run(const S: string);",
    "var I: Integer;",
    "begin",
    "  if (I < 10) and (S <> '') then",
    "    WriteLn('a<b>&c', #13#10, $FF, 1.5e3)",
    "  else",
    "    (* nested (* comment *) *) ;",
    "  asm",
    "    mov eax, 1",
    "  end;",
    "end;",
    "",
    "end.",
};

TEST(HtmlExporterParsed, PascalFixtureWithColoursAndStyles) {
    for (const bool useBackground : {false, true}) {
        SCOPED_TRACE(useBackground ? "with backgrounds" : "without backgrounds");
        TVorPasHighlighter h(nullptr);
        ColourPascal(h);
        TVorExporterHTML e;
        e.SetUseBackground(useBackground);
        CheckParsed(h, kPascalFixture, e);
    }
}

TEST(HtmlExporterParsed, GeneratedPascalSource) {
    TVorPasHighlighter h(nullptr);
    ColourPascal(h);
    TVorExporterHTML e;
    e.SetUseBackground(true);
    std::vector<std::string> text;
    std::istringstream in(bench::GeneratePascalSource(20000));
    for (std::string line; std::getline(in, line);) text.push_back(line);
    CheckParsed(h, text, e);
}

TEST(HtmlExporterParsed, HostileBytes) {
    // Text that already looks escaped must come back as written, so it has to be escaped exactly
    // once. The line of end tags would close the document early if it went out raw. In the "bad:"
    // line each sequence is replaced byte by byte, so the last four-byte one becomes four
    // replacement characters.
    const std::vector<std::string> text = {
        "<>&\"'<<>>&&\"\"''",
        "\t<a href=\"x\">&amp;</a>\t",
        "&lt; is not unescaped twice: &amp;lt;",
        "<!-- not a comment --> <![CDATA[ x ]]> <script>alert(1)</script>",
        "\xC3\xA4\xC3\xB6\xC3\xBC \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80",
        "bad: \xFF \xC3 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82 end",
        "\x80\x80\x80",
        "</font></code></pre></body></html>",
        "",
        "   ",
    };
    TWordHighlighter h;
    // These whole words get formats of their own, so runs start and end right at the difficult
    // bytes and not only in plain text around them.
    h.Word("<>&\"'<<>>&&\"\"''")->SetForeground(clRed);
    h.Word("bad:")->SetStyle({fsBold, fsUnderline});
    h.Word("\x80\x80\x80")->SetBackground(clYellow);
    h.Word("</font></code></pre></body></html>")->SetStyle({fsItalic});
    h.Space()->SetBackground(clSilver);
    for (const bool useBackground : {false, true}) {
        SCOPED_TRACE(useBackground ? "with backgrounds" : "without backgrounds");
        TVorExporterHTML e;
        e.SetUseBackground(useBackground);
        CheckParsed(h, text, e);
    }
}

TEST(HtmlExporterParsed, RandomLinesAndStyles) {
    // A fixed seed: the standard defines the sequence of this generator, so a failing round comes
    // back the same on the next run. Adding or moving a draw changes all rounds after it.
    std::mt19937 rng(20261212);
    const std::string alphabet[] = {"a", "b", "<", ">", "&", "\"", "'", " ", "\t", "\xC3\xA4", "\xE2\x82\xAC",
                                    "\xFF", "\xC3", "x", "y"};
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TWordHighlighter h;
        h.SingleChars = true;
        std::vector<std::string> text;
        const int lines = 1 + static_cast<int>(rng() % 6);
        for (int l = 0; l < lines; ++l) {
            std::string line;
            // Between 0 and 11 pieces, so empty lines occur as well. A lone 0xC3 from the alphabet
            // may end up before any other piece or at the line end.
            const int n = static_cast<int>(rng() % 12);
            for (int k = 0; k < n; ++k) line += alphabet[rng() % std::size(alphabet)];
            text.push_back(line);
        }
        // clNone leaves a colour unset and clBlack is the font's own colour, so both must give no
        // font element, though the attributes differ.
        const TColor colours[] = {clNone, clRed, clBlack, clOlive, 0x102030};
        for (const std::string w : {"a", "b", "x", "y", "<", "&", "\xC3\xA4", "\xFF"}) {
            TVorHighlighterAttributes* a = h.Word(w);
            a->SetForeground(colours[rng() % std::size(colours)]);
            a->SetBackground(colours[rng() % std::size(colours)]);
            a->SetStyle(TFontStyles::FromBits(rng() % 16));
        }
        h.Space()->SetStyle(TFontStyles::FromBits(rng() % 16));
        h.Space()->SetBackground(colours[rng() % std::size(colours)]);
        TVorExporterHTML e;
        e.SetUseBackground(rng() % 2 == 0);
        CheckParsed(h, text, e);
    }
}

TEST(HtmlExporterParsed, TitleReadsBackAsGiven) {
    TWordHighlighter h;
    TVorExporterHTML e;
    e.SetHighlighter(&h);
    e.SetTitle("a<b>&\"c\".pas");
    auto lines = Lines({"x"});
    std::string title;
    const TParsedBody body = ParseBody(Export(e, lines), &title);
    EXPECT_EQ(title, "a<b>&\"c\".pas");
    EXPECT_EQ(body.Text, "x\r\n");
}

// --- saving ----------------------------------------------------------------

std::string ReadFile(const std::filesystem::path& p) { return test::ReadFileBytes(p.string()); }

TEST(HtmlExporter, SaveToFileWritesTheBuffer) {
    // The process number in the name keeps test processes that run at the same time out of each
    // other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("vor_export_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "out.html";
    TWordHighlighter h;
    TVorExporterHTML e;
    e.SetHighlighter(&h);
    auto lines = Lines({"one", "two"});
    e.ExportAll(&lines);
    e.SaveToFile(file.string());
    EXPECT_EQ(ReadFile(file), e.Buffer());
    // After an export with nothing to export, a save writes nothing of the
    // earlier document.
    TVorStringList none;
    e.ExportAll(&none);
    e.SaveToFile(file.string());
    EXPECT_EQ(ReadFile(file), "");
    std::filesystem::remove_all(dir);
}

TEST(HtmlExporter, ExportToFileWritesWhatSaveToFileWrites) {
    const auto dir = std::filesystem::temp_directory_path() / ("vor_export_stream_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto streamed = (dir / "streamed.html").string();
    const auto saved = (dir / "saved.html").string();
    TVorPasHighlighter h(nullptr);
    ColourPascal(h);
    TVorEditStringList large;
    // Some megabytes of output: the streamed export writes it piece by piece.
    large.SetText(bench::GeneratePascalSource(600 * 1024));
    TVorEditStringList one;
    one.SetText("x := 1; { c }");
    TVorStringList none;
    struct TCase {
        const char* Name;
        TVorStrings* Lines;
        bool AsText;
        TExportHtmlOptions Options;
        bool Background;
    };
    // The clipboard header case turns export as text off, because that setting would remove the
    // header option. Its offsets depend on the length of the whole output, and the streamed file
    // must still hold the same values.
    const TCase cases[] = {
        {"document", &large, true, {heoDoctype, heoCharset}, false},
        {"fragment with backgrounds", &large, true, {heoFragmentOnly}, true},
        {"clipboard header", &large, false, {heoWinClipHeader, heoDoctype}, false},
        {"one line", &one, true, {heoDoctype, heoCharset}, true},
        {"nothing", &none, true, {heoDoctype}, false},
    };
    for (const TCase& c : cases) {
        TVorExporterHTML e;
        e.SetHighlighter(&h);
        e.SetExportAsText(c.AsText);
        e.SetOptions(c.Options);
        e.SetUseBackground(c.Background);
        e.SetTitle("a <b> & c");
        e.ExportAll(c.Lines);
        e.SaveToFile(saved);
        e.ExportAllToFile(c.Lines, streamed);
        EXPECT_EQ(ReadFile(streamed), ReadFile(saved)) << c.Name;
        // ExportAll had filled the buffer just before, so 0 means that the export to a file
        // empties it and leaves nothing of its own there.
        EXPECT_EQ(e.GetBufferSize(), 0) << c.Name;
    }
    // A failing export leaves the file as it was.
    test::TCommentHighlighter failing;
    failing.FailAtLine = 1;
    TVorExporterHTML e;
    e.SetHighlighter(&failing);
    e.SetExportAsText(true);
    TVorEditStringList store;
    store.SetText("a\r\nb\r\nc\r\n");
    // The last case left this file empty, so any byte the failing export let through would show.
    const std::string before = ReadFile(streamed);
    EXPECT_THROW(e.ExportAllToFile(&store, streamed), std::runtime_error);
    EXPECT_EQ(ReadFile(streamed), before);
    // The two entries are the streamed and the saved file. A third would be a temporary file left
    // by the failed export.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
    std::filesystem::remove_all(dir);
}

// The HTML exporter with a smaller piece size for its streamed output.
class TPiecedExporter : public TVorExporterHTML {
public:
    using TVorCustomExporter::SetSinkPieceBytes;
};

TEST(HtmlExporter, LongLinesGoToTheFileInPiecesUnchanged) {
    const auto dir = std::filesystem::temp_directory_path() / ("vor_export_pieces_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = (dir / "out.html").string();
    // Every kind of byte run the escaping treats on its own, at every offset
    // from a piece boundary: well-formed sequences of two to four bytes,
    // replaced ASCII, and bytes that become U+FFFD (a stray continuation
    // byte, a cut-off sequence, an overlong form, a surrogate, a value past
    // U+10FFFF, a byte that is never UTF-8).
    const std::string kinds[] = {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "&", "<", "\x80", "\x80\xBF\x80\xBF\x80",
                                 "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xC3"};
    // Puts zero to eight letters before each kind, so that the kinds fall at shifting distances
    // from a boundary for small pieces.
    std::string shifted;
    for (const std::string& kind : kinds)
        for (size_t lead = 0; lead < 9; ++lead) shifted += std::string(lead, 'a') + kind;
    std::mt19937 rng(20261214);
    std::string mixed;
    for (int i = 0; i < 4000; ++i) {
        // Picks 0 to 15 for 13 kinds: 13 gives a blank, 14 and 15 an "x". Neighbours can also join
        // into something valid, as when 0xC3 is followed by 0x80, so the escaping cannot judge a
        // piece by its own bytes alone.
        const size_t pick = rng() % (std::size(kinds) + 3);
        mixed += pick < std::size(kinds) ? kinds[pick] : pick == std::size(kinds) ? " " : "x";
    }
    // One line of more than a default piece, most of it one token.
    std::string large;
    while (large.size() < 3 * TVorCustomExporter::kSinkPieceBytes) large += kinds[rng() % std::size(kinds)];
    // None of the kinds holds a blank, so everything before this is one token longer than three
    // pieces. The tail checks that tokens after it still come out right.
    large += " tail\t&";
    struct TCase {
        const char* Name;
        std::vector<std::string> Text;
        bool SingleChars;
        std::vector<size_t> Pieces;
    };
    // Starts at 4, the length of the longest UTF-8 sequence, so even the smallest piece can hold
    // one whole.
    const std::vector<size_t> small = {4, 5, 6, 7, 8, 9, 13, 64};
    const TCase cases[] = {
        {"one token, sequences at every offset", {shifted}, false, small},
        {"a token per character", {shifted}, true, small},
        {"random runs over lines", {mixed, "", mixed.substr(0, 999), "  ", mixed}, false, small},
        {"more than a default piece", {"before", large, "after"}, false, {TVorCustomExporter::kSinkPieceBytes}},
    };
    for (const TCase& c : cases) {
        for (const size_t piece : c.Pieces) {
            SCOPED_TRACE(std::string(c.Name) + ", pieces of " + std::to_string(piece));
            TWordHighlighter h;
            h.SingleChars = c.SingleChars;
            h.Word("x")->SetForeground(clRed);
            h.Word("&")->SetStyle({fsBold});
            h.Space()->SetBackground(clYellow);
            h.Plain()->SetForeground(clNavy);
            TPiecedExporter e;
            e.SetHighlighter(&h);
            e.SetExportAsText(true);
            e.SetUseBackground(true);
            e.SetSinkPieceBytes(piece);
            auto lines = Lines(c.Text);
            e.ExportAll(&lines);
            // The copy must be taken before the export to the file, which empties the buffer. It
            // was built without pieces and serves as the reference for the file.
            const std::string whole = e.Buffer();
            e.ExportAllToFile(&lines, file);
            ASSERT_EQ(ReadFile(file), whole);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vor
