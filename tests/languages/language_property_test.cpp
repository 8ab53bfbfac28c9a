// Properties of every registered highlighter, one parameterised suite: a
// language joins it by being registered. A scan reaches the end of every
// line, tokens follow each other without gap and cover the line, stored
// states are the language's own, an incremental rescan after random edits
// equals a fresh full scan, and no byte sequence makes a scanner fail.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/color.h"
#include "highlight/highlighter_attributes.h"
#include "highlight/highlighter_base.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/export_fuzz_entry.h"
#include "tests/languages/language_checks.h"
#include "tests/languages/language_fuzz_entry.h"
#include "tests/support/fuzz_corpus.h"

namespace vor {
namespace {

std::vector<const TVorHighlighterClassInfo*> RegisteredClasses() {
    RegisterLanguageHighlighters();
    std::vector<const TVorHighlighterClassInfo*> classes;
    for (int32_t i = 0; i < HighlighterList().Count(); ++i)
        if (HighlighterList()[i]->Create) classes.push_back(HighlighterList()[i]);
    return classes;
}

// Pieces of many languages' constructs, so that every scanner meets its
// openers and closers in all orders, beside stray bytes.
const std::vector<std::string>& Fragments() {
    static const std::vector<std::string> fragments = {
        "/*", "*/", "//", "\"", "'", "#", "\\", "{", "}", ";", "asm", "_asm", "__asm", "<?php", "?>", "<!--", "-->",
        "<", ">", "</a>", "<a href=", "=", "$x", "@", "0x1F", "1.5e+3", "if", "end", "begin", "(*", "*)", "{$",
        "\"\"\"", "'''", "[", "]", "REM", "::", "%", "\t", " ", "  ", "\r", "\r\n", std::string(1, '\0'),
        "\xc3\xa9", "\xff", "\x80", "-- ", "+", "-", "@@", "msgid", "[section]", "key=value", "<![CDATA[", "]]>",
        "<<EOF", "EOF", "`", "x", "word", "123", ".", "...", "#define", "#include", "*", "/", "\\\"", "\\\\"};
    return fragments;
}

std::string FragmentSoup(std::mt19937& rng, int maxPieces) {
    std::string line;
    const int n = static_cast<int>(rng() % static_cast<uint32_t>(maxPieces + 1));
    for (int i = 0; i < n; ++i) line += Fragments()[rng() % Fragments().size()];
    return line;
}

std::string RandomBytes(std::mt19937& rng, int maxLen) {
    std::string line(rng() % static_cast<uint32_t>(maxLen + 1), '\0');
    for (char& c : line) c = static_cast<char>(rng() & 0xFF);
    return line;
}

std::string AllFragments() {
    std::string all;
    for (const std::string& f : Fragments()) all += f;
    return all;
}

class LanguageProperties : public ::testing::TestWithParam<const TVorHighlighterClassInfo*> {};

// Settings store only what the user changed, so a fresh highlighter's
// attributes stand at their defaults, shipped colours included; and the
// editors repaint when an attribute changes, so every change reaches the
// highlighter's hooks.
TEST_P(LanguageProperties, AttributesStartAtTheirDefaultsAndReportChanges) {
    auto h = GetParam()->Create(nullptr);
    int notified = 0;
    int tag = 0;
    h->AddChangeHook(TVorNotifyEvent(h.get(), &tag, [&](TVorObject*) { ++notified; }));
    ASSERT_GT(h->GetAttributeCount(), 0);
    for (int32_t i = 0; i < h->GetAttributeCount(); ++i) {
        TVorHighlighterAttributes* attr = h->GetAttribute(i);
        SCOPED_TRACE(attr->StoredName());
        EXPECT_FALSE(attr->IsBackgroundStored());
        EXPECT_FALSE(attr->IsForegroundStored());
        EXPECT_FALSE(attr->IsStyleStored());
        const int before = notified;
        attr->SetBackground(attr->Background() == clYellow ? clAqua : clYellow);
        EXPECT_EQ(notified, before + 1);
        EXPECT_TRUE(attr->IsBackgroundStored());
    }
}

TEST_P(LanguageProperties, FragmentTextsScanWholeAndRescanLikeAFreshScan) {
    const TVorHighlighterClassInfo& info = *GetParam();
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        std::mt19937 rng(seed);
        std::vector<std::string> lines;
        for (int i = 0; i < 30; ++i) lines.push_back(FragmentSoup(rng, 12));
        const std::string error = test::CheckLanguageOnText(info, lines, seed, 25, AllFragments());
        ASSERT_TRUE(error.empty()) << "seed " << seed << ": " << error;
    }
}

TEST_P(LanguageProperties, RandomBytesScanWholeAndRescanLikeAFreshScan) {
    const TVorHighlighterClassInfo& info = *GetParam();
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed * 7919u);
        std::vector<std::string> lines;
        for (int i = 0; i < 20; ++i) lines.push_back(RandomBytes(rng, 40));
        const std::string error = test::CheckLanguageOnText(info, lines, seed, 15, RandomBytes(rng, 200));
        ASSERT_TRUE(error.empty()) << "seed " << seed << ": " << error;
    }
}

TEST_P(LanguageProperties, LinesThatEndAwkwardly) {
    const TVorHighlighterClassInfo& info = *GetParam();
    const std::vector<std::vector<std::string>> texts = {
        {"\\"},
        {"a", "\\"},
        {"\"", "\\"},
        {"/*", "\\"},
        {"#define x \\"},
        {std::string(1, '\0')},
        {std::string("a\0\0b", 4), "\r"},
        {"\r\n\r", "\n"},
        {""},
    };
    for (const auto& lines : texts) {
        const std::string error = test::CheckLanguageOnText(info, lines, 1, 3, "\\\"/*");
        EXPECT_TRUE(error.empty()) << error;
    }
}

TEST_P(LanguageProperties, AMegabyteLineWithoutBreak) {
    const TVorHighlighterClassInfo& info = *GetParam();
    std::mt19937 rng(99);
    std::string soup;
    while (soup.size() < (1u << 20)) soup += Fragments()[rng() % Fragments().size()];
    const std::vector<std::string> texts[] = {
        {std::string(1u << 20, 'a')},
        {soup},
        {"\"" + std::string(1u << 20, 'x')},
    };
    for (const auto& lines : texts) {
        const std::string error = test::CheckLanguageOnText(info, lines, 1, 0, "");
        EXPECT_TRUE(error.empty()) << error.substr(0, 300);
    }
}

// A NUL byte inside a line is text like any other byte: the HTML export
// keeps what follows it, inside and outside every construct.
TEST_P(LanguageProperties, ExportKeepsTheBytesAfterANul) {
    const TVorHighlighterClassInfo& info = *GetParam();
    const std::string nul(1, '\0');
    const std::vector<std::string> texts[] = {
        {"ab" + nul + "cd ef"},
        {nul + "x", "y" + nul},
        {"/* a" + nul + "b */ c"},
        {"\"a" + nul + "b\" c"},
        {"<a href=\"x" + nul + "y\">z" + nul + "</a>"},
        {"# a" + nul + "b", "-- c" + nul + "d"},
        {"+" + nul + "added", "@@ -1 +1 @@" + nul},
        {"[s" + nul + "]", "key=" + nul + "value"},
    };
    for (const auto& lines : texts) {
        const std::string error = test::CheckHtmlExport(info, lines, 0, {1, 1}, {1, 1}, "t");
        EXPECT_TRUE(error.empty()) << error;
    }
}

// The plain driver of the HTML export's fuzz target over its corpus.
TEST(HtmlExportFuzzEntry, Corpus) { test::RunFuzzCorpus("export_html", test::CheckExportFuzzInput); }

// The plain driver of the fuzz entry: the same checks the libFuzzer target
// runs, over random inputs, for every registered language in turn.
TEST(LanguageFuzzEntry, RandomInputs) {
    std::mt19937 rng(4242);
    const auto count = static_cast<uint32_t>(RegisteredClasses().size());
    for (int i = 0; i < 400; ++i) {
        std::string input(1, static_cast<char>(static_cast<uint32_t>(i) % 256u));
        input += (i % 2 == 0) ? FragmentSoup(rng, 40) : RandomBytes(rng, 300);
        if (i % 3 == 0) input += "\n" + FragmentSoup(rng, 10) + "\n" + FragmentSoup(rng, 10);
        const std::string error =
            test::CheckLanguageFuzzInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        ASSERT_TRUE(error.empty()) << "input " << i << " (language " << static_cast<uint8_t>(input[0]) % count
                                   << "): " << error;
    }
}

// The same over the corpus of the libFuzzer target.
TEST(LanguageFuzzEntry, Corpus) { test::RunFuzzCorpus("languages", test::CheckLanguageFuzzInput); }

// Inputs the fuzz target stopped on once: each must pass the checks for
// good. The first byte picks the language and the edits, as above.
TEST(LanguageFuzzEntry, StoredInputs) {
    const struct {
        const char* Name;
        std::string Input;
    } corpus[] = {
        // HTML: an '&' right after a tag's '<' that starts an entity gave two
        // empty tokens in a row.
        {"html entity after a tag's '<'", std::string("\x0f<&gt;")},
    };
    for (const auto& c : corpus) {
        SCOPED_TRACE(c.Name);
        const std::string error =
            test::CheckLanguageFuzzInput(reinterpret_cast<const uint8_t*>(c.Input.data()), c.Input.size());
        EXPECT_TRUE(error.empty()) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Registered, LanguageProperties, ::testing::ValuesIn(RegisteredClasses()),
                         [](const ::testing::TestParamInfo<const TVorHighlighterClassInfo*>& info) {
                             std::string name;
                             for (char c : info.param->LanguageName)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : (c == '+' ? 'p' : '_');
                             return name;
                         });

}  // namespace
}  // namespace vor
