// The exporter framework on its own: an exporter that escapes nothing (no
// replacement table, no UTF-8 repair) records what its format hooks hear.
// Every change of foreground, background and style between tokens must reach
// the hooks with the right flags; only tokens of spaces (0x20) keep the run's
// foreground and style.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "highlight/exporter.h"
#include "tests/highlight/word_highlighter.h"
#include "text/string_list.h"

namespace vor {
namespace {

using test::TWordHighlighter;

std::string ColorName(TColor c) {
    switch (c) {
    case clBlack: return "black";
    case clRed: return "red";
    case clBlue: return "blue";
    case clGreen: return "green";
    case clYellow: return "yellow";
    case clAqua: return "aqua";
    case clWindow: return "window";
    default: return std::to_string(c);
    }
}

std::string StyleLetters(TFontStyles styles) {
    std::string s;
    const char letters[] = {'B', 'I', 'U', 'S'};
    for (int32_t i = 0; i < FontStyleCount; ++i)
        if (styles.Contains(static_cast<TFontStyle>(i))) s += letters[i];
    return s;
}

// Writes each hook call as a word of the output: "first", "close" or
// "open" with the changed flags (b: background, f: foreground), the styles
// argument, and for first and open the run's look after the call; tokens as
// themselves in quotes.
class TRecordingExporter : public TVorCustomExporter {
public:
    std::vector<std::string> Events;

protected:
    void FormatAttributeClose(bool bg, bool fg, TFontStyles styles) override {
        Events.push_back("close " + Flags(bg, fg) + " -" + StyleLetters(styles));
    }
    void FormatAttributeOpen(bool bg, bool fg, TFontStyles styles) override {
        Events.push_back("open " + Flags(bg, fg) + " +" + StyleLetters(styles) + " " + Look());
    }
    void FormatBeforeFirstAttribute(bool bg, bool fg, TFontStyles styles) override {
        Events.push_back("first " + Flags(bg, fg) + " " + StyleLetters(styles) + " " + Look());
    }
    void FormatAfterLastAttribute() override { Events.push_back("last"); }
    void FormatToken(std::string_view text) override {
        Events.push_back("'" + std::string(text) + "'");
        TVorCustomExporter::FormatToken(text);
    }
    void FormatNewLine() override { AddNewLine(); }
    std::string GetHeader() override { return "<"; }
    std::string GetFooter() override { return ">"; }

private:
    static std::string Flags(bool bg, bool fg) {
        std::string s = std::string(bg ? "b" : "") + (fg ? "f" : "");
        return s.empty() ? "-" : s;
    }
    std::string Look() const {
        return ColorName(LastForeground()) + "/" + ColorName(LastBackground()) + "/" + StyleLetters(LastStyle());
    }
};

struct TLook {
    TLook(TColor foreground = clNone, TColor background = clNone, TFontStyles style = {})
        : Foreground(foreground), Background(background), Style(style) {}
    TColor Foreground;
    TColor Background;
    TFontStyles Style;
};

void Apply(TVorHighlighterAttributes* a, const TLook& look) {
    a->SetForeground(look.Foreground);
    a->SetBackground(look.Background);
    a->SetStyle(look.Style);
}

TEST(CustomExporter, ChangesBetweenTokensReachTheHooks) {
    // The line "a<blank>b": the words a and b and the blank between them each
    // take a look of their own. The document is black on the window colour.
    struct Case {
        const char* name;
        const char* line;
        TLook a, blank, b;
        bool useBackground;
        std::vector<std::string> events;
    };
    const TLook plain;
    const Case cases[] = {
        {"foreground", "a b", {clRed}, plain, {clBlue}, false,
         {"first f  red/window/", "'a'", "' '", "close f -", "open f + blue/window/", "'b'", "last"}},
        {"foreground back to the document's", "a b", {clRed}, plain, plain, false,
         {"first f  red/window/", "'a'", "' '", "close f -", "open f + black/window/", "'b'", "last"}},
        {"same foreground: one run", "a b", {clRed}, {clBlue}, {clRed}, false,
         {"first f  red/window/", "'a'", "' '", "'b'", "last"}},
        {"style", "a b", {clNone, clNone, {fsBold}}, plain, {clNone, clNone, {fsItalic}}, false,
         {"first - B black/window/B", "'a'", "close - -", "open - + black/window/B", "' '", "close - -B",
          "open - +I black/window/I", "'b'", "last"}},
        {"style added", "a b", {clNone, clNone, {fsBold}}, {clNone, clNone, {fsBold}},
         {clNone, clNone, {fsBold, fsUnderline}}, false,
         {"first - B black/window/B", "'a'", "' '", "close - -", "open - +U black/window/BU", "'b'", "last"}},
        {"foreground and style together", "a b", {clRed, clNone, {fsBold, fsStrikeOut}}, plain,
         {clGreen, clNone, {fsStrikeOut}}, false,
         {"first f BS red/window/BS", "'a'", "close - -", "open - + red/window/BS", "' '", "close f -B",
          "open f + green/window/S", "'b'", "last"}},
        {"background with UseBackground", "a b", {clNone, clYellow}, {clNone, clYellow}, {clNone, clAqua}, true,
         {"first b  black/yellow/", "'a'", "' '", "close b -", "open b + black/aqua/", "'b'", "last"}},
        {"background without UseBackground", "a b", {clNone, clYellow}, plain, {clNone, clAqua}, false,
         {"first -  black/yellow/", "'a'", "' '", "'b'", "last"}},
        {"all three at once", "a b", {clRed, clYellow, {fsItalic}}, {clRed, clYellow, {fsItalic}},
         {clBlue, clAqua, {fsUnderline}}, true,
         {"first bf I red/yellow/I", "'a'", "' '", "close bf -I", "open bf +U blue/aqua/U", "'b'", "last"}},
        // A tab is no space: a blank run holding one takes its own colours.
        {"a tab is no space", "a\tb", {clRed}, {clGreen}, {clRed}, false,
         {"first f  red/window/", "'a'", "close f -", "open f + green/window/", "'\t'", "close f -",
          "open f + red/window/", "'b'", "last"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWordHighlighter h;
        Apply(h.Word("a"), c.a);
        Apply(h.Space(), c.blank);
        Apply(h.Word("b"), c.b);
        TRecordingExporter e;
        e.SetHighlighter(&h);
        e.SetUseBackground(c.useBackground);
        // Nothing is escaped: the bytes go out as they are.
        for (int b = 0; b < 256; ++b) ASSERT_EQ(e.Replacement(static_cast<uint8_t>(b)), "");
        TVorStringList lines(std::vector<std::string>{c.line});
        e.ExportAll(&lines);
        EXPECT_EQ(e.Events, c.events);
        EXPECT_EQ(e.Buffer(), "<" + std::string(c.line) + "\r\n>");
    }
}

}  // namespace
}  // namespace vor
