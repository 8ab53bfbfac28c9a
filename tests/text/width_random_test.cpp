// Random lines and edits through the real stack of views: the width passes
// skip lines that hold nothing they change (ASCII lines, lines without a
// right-to-left or wide character, lines without a tab), so a line must
// measure the same whether or not such a character follows it; and the
// cached longest line must follow every edit as a plain scan over all lines
// sees it.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/replace_runs.h"
#include "text/view_stack.h"
#include "text/width_layers.h"

namespace vor {
namespace {

using test::TViewStack;

// Fragments a line is made of: ASCII letters, neutrals, tabs, two-byte
// letters, a combining mark, Hebrew, an Arabic-Indic digit, a wide and an
// astral character, and broken sequences.
const char* const kFragments[] = {"a",        "Z",        " ",        ".",        "1",           "/",
                               "\t",       "\t\t",     "\xC3\xA9", "\xCC\x81", "\xD7\x90",    "\xD7\x91 ",
                               "\xDB\xB5", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xD7", "\xE4\xB8", "\x80",
                               "\xFF",     "abc def",  "  "};

std::string RandomLine(std::mt19937& rng, bool asciiOnly) {
    std::string line;
    const int fragments = static_cast<int>(rng() % 12);
    for (int i = 0; i < fragments; ++i) {
        const char* fragment = kFragments[rng() % std::size(kFragments)];
        if (asciiOnly && static_cast<unsigned char>(fragment[0]) >= 0x80) fragment = "x";
        line += fragment;
    }
    return line;
}

std::vector<uint8_t> Widths(TVorEditStrings& lines, int32_t index) {
    std::vector<uint8_t> w;
    lines.GetPhysicalCharWidthsOfLine(w, index);
    return w;
}

TEST(WidthLayersRandom, ALineMeasuresTheSameWithoutItsSkippedPasses) {
    // A left-to-right letter ends any run before it, so what follows it
    // (a right-to-left letter, a wide one, a two-byte one, which make every
    // pass look at the line) cannot change the widths of what precedes it.
    const std::string tail = "x\xD7\x90\xE4\xB8\xAD\xC3\xA9";
    for (const int32_t tabWidth : {8, 3}) {
        TViewStack s(true, tabWidth);
        std::mt19937 rng(static_cast<unsigned>(39 + tabWidth));
        for (int round = 0; round < 2000; ++round) {
            const std::string line = RandomLine(rng, round % 2 == 0);
            s.SetLines({line, line + tail});
            const std::vector<uint8_t> alone = Widths(s.Top(), 0);
            std::vector<uint8_t> followed = Widths(s.Top(), 1);
            ASSERT_EQ(followed.size(), line.size() + tail.size());
            followed.resize(line.size());
            ASSERT_EQ(alone, followed) << "line " << testing::PrintToString(line) << " tab width " << tabWidth;
        }
    }
}

TEST(WidthLayersRandom, AsciiClassesAreTheListedOnes) {
    for (uint32_t c = 0; c < 0x80; ++c) {
        const bool neutral = c == 0x09 || (c >= 0x20 && c <= 0x2E) || (c >= 0x30 && c <= 0x40) ||
                             (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
        EXPECT_EQ(BidiClassOfCodePoint(c), neutral ? bcNeutral : bcLeftToRight) << c;
    }
}

// The longest line as a plain scan over every line measures it.
int32_t PlainLongest(TVorEditStrings& lines) {
    int32_t longest = 0;
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        int32_t width = 0;
        for (const uint8_t w : Widths(lines, i)) width += w & kWidthCellsMask;
        longest = std::max(longest, width);
    }
    return longest;
}

TEST(TabExpanderRandom, LongestLineFollowsEveryEdit) {
    TViewStack s(false);
    std::mt19937 rng(2039);
    std::vector<std::string> initial;
    for (int i = 0; i < 40; ++i) initial.push_back(RandomLine(rng, i % 3 == 0));
    s.SetLines(initial);
    for (int step = 0; step < 3000; ++step) {
        TVorEditStrings& top = s.Top();
        const int32_t count = top.GetCount();
        const auto line = static_cast<int32_t>(rng() % static_cast<unsigned>(std::max(count, 1)));
        switch (rng() % 8) {
            case 0:
                s.store.Insert(static_cast<int32_t>(rng() % static_cast<unsigned>(count + 1)), RandomLine(rng, false));
                break;
            case 1:
                if (count > 1) s.store.Delete(line);
                break;
            case 2:
            case 3:
                if (count > 0) s.store.PutString(line, RandomLine(rng, rng() % 2 == 0));
                break;
            case 4:
                // Long lines come and go, so that the longest one changes.
                if (count > 0) s.store.PutString(line, std::string(rng() % 120, 'w') + RandomLine(rng, false));
                break;
            case 5:
                if (count > 0) {
                    const auto length = static_cast<unsigned>(top.GetString(line).size());
                    top.EditLineBreak(static_cast<int32_t>(rng() % (length + 1)) + 1, line + 1);
                }
                break;
            case 6:
                if (count > 1 && line + 1 < count) top.EditLineJoin(line + 1, "");
                break;
            case 7:
                if (rng() % 10 == 0) s.tabs->SetTabWidth(static_cast<int32_t>(rng() % 9) + 1);
                break;
        }
        // Asked now and then, so that several edits pile up unknown lines.
        if (rng() % 3 == 0) {
            ASSERT_EQ(top.GetLengthOfLongestLine(), PlainLongest(top)) << "step " << step;
        }
    }
}

// Runs of lines inserted, removed and replaced in one step, and whole texts
// set anew: the counts per width the answer comes from stay those of the
// known lines, and the answer that of a plain scan.
TEST(TabExpanderRandom, LongestLineFollowsRunsOfLines) {
    TViewStack s(false);
    std::mt19937 rng(4711);
    std::vector<std::string> initial;
    for (int i = 0; i < 60; ++i) initial.push_back(RandomLine(rng, i % 2 == 0));
    s.SetLines(initial);
    for (int step = 0; step < 1500; ++step) {
        TVorEditStrings& top = s.Top();
        const int32_t count = top.GetCount();
        const auto line = static_cast<int32_t>(rng() % static_cast<unsigned>(std::max(count, 1)));
        switch (rng() % 6) {
            case 0: {
                std::vector<std::string> texts;
                for (unsigned k = rng() % 6 + 1; k > 0; --k)
                    texts.push_back(std::string(rng() % 90, 'w') + RandomLine(rng, false));
                const std::vector<std::string_view> views(texts.begin(), texts.end());
                top.EditLinesInsertTexts(static_cast<int32_t>(rng() % static_cast<unsigned>(count + 1)) + 1, views);
                break;
            }
            case 1:
                if (count > 1) {
                    const int32_t n = std::min<int32_t>(static_cast<int32_t>(rng() % 5) + 1, count - line);
                    if (n < count) top.EditLinesDeleteTexts(line + 1, n);
                }
                break;
            case 2:
                if (count > 0) {
                    TVorReplaceRuns runs;
                    for (int32_t i = line; i < std::min(count, line + 4); ++i) {
                        runs.BeginLine(i + 1);
                        runs.AddRun(1, static_cast<int32_t>(top.GetString(i).size()),
                                    std::string(rng() % 70, 'r') + RandomLine(rng, true));
                    }
                    top.EditReplaceRuns(runs);
                }
                break;
            case 3:
                if (count > 0) top.EditDelete(1, line + 1, static_cast<int32_t>(rng() % 40));
                break;
            case 4:
                if (rng() % 20 == 0) {
                    std::string text;
                    for (unsigned k = rng() % 30; k > 0; --k) text += RandomLine(rng, false) + "\n";
                    s.store.SetText(text);
                }
                break;
            case 5:
                if (rng() % 10 == 0) s.tabs->SetTabWidth(static_cast<int32_t>(rng() % 9) + 1);
                break;
        }
        if (rng() % 2 == 0) {
            ASSERT_EQ(top.GetLengthOfLongestLine(), PlainLongest(top)) << "step " << step;
            const TVorEditStringTabData& data = *s.tabs->TabData();
            int64_t known = 0;
            int32_t widest = 0;
            for (int32_t i = 0; i < data.Count(); ++i) {
                if (!data.IsKnown(i)) continue;
                ++known;
                widest = std::max(widest, data.LineLength(i));
            }
            ASSERT_EQ(data.KnownCount(), known) << "step " << step;
            ASSERT_EQ(data.WidestKnownLength(), widest) << "step " << step;
        }
    }
}

}  // namespace
}  // namespace vor
