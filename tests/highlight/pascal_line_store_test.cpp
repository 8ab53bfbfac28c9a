// The Pascal highlighter over the real line store: edits rescan only as far
// as the end states change, and the incremental rescan stores the same
// states, directive levels and fold nodes as a fresh scan.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/highlight/line_store_test_util.h"
#include "tests/highlight/pascal_test_util.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

using TReportingLines = test::TReportingLines<TVorEditStringList>;

std::string Source(int32_t procedures) {
    std::string s = "unit U;\ninterface\nimplementation\n";
    for (int32_t i = 0; i < procedures; ++i) {
        s += "procedure P" + std::to_string(i) + "(a: Integer);\nvar\n  s: string;\nbegin\n";
        s += "  s := 'x'; { c }\n  if a > 0 then\n    s := s + #13;\nend;\n\n";
    }
    return s + "end.";
}

TEST(PasLineStore, TypingRescansOnlyWhatChanged) {
    TReportingLines lines;
    lines.SetText(Source(20));
    const int32_t count = lines.GetCount();
    TVorPasHighlighter h;
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanRanges();
    using R = TReportingLines::Report;
    ASSERT_EQ(lines.Reports, (std::vector<R>{{0, count}}));
    lines.Reports.clear();
    // "  s: string;" (index 5) keeps its end state: three lines are scanned.
    lines.EditInsert(3, 6, "x");
    h.ScanRanges();
    EXPECT_EQ(lines.Reports, (std::vector<R>{{4, 3}}));
    lines.Reports.clear();
    // An opened comment changes every end state after it.
    const int32_t levelBefore = h.FoldBlockEndLevel(count - 2);
    lines.EditInsert(1, 7, "(*");
    h.ScanRanges();
    EXPECT_EQ(lines.Reports, (std::vector<R>{{5, count - 5}}));
    EXPECT_GT(h.FoldBlockEndLevel(count - 2), levelBefore);  // the comment stays open
    lines.EditDelete(1, 7, 2);
    h.ScanRanges();
    EXPECT_EQ(h.FoldBlockEndLevel(count - 2), levelBefore);
    h.DetachFromLines(&lines);
}

TEST(PasLineStore, RandomEditsRescanLikeAFreshScan) {
    std::mt19937 rng(4242);
    const char* const pieces[] = {"begin ", "end;", "(*", "*)", "{", "}", "'", "{$ifdef A}", "{$endif}", "//",
                                  "procedure X;", "var ", "case a of ", "else ", "type T = class ", "record ",
                                  "{$region}", "{$endregion}", "{$mode objfpc}", "\"", "x ", ";", "(", ")"};
    auto piece = [&] { return std::string(pieces[rng() % std::size(pieces)]); };
    TVorEditStringList lines;
    lines.SetText(Source(6));
    TVorPasHighlighter h;
    h.SetStringMultilineMode({spmsmDoubleQuote});
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanRanges();
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        test::ApplyRandomEdit(lines, rng, piece);
        h.ScanRanges();
        ASSERT_FALSE(h.NeedsRangeScan());
        const int32_t n = lines.GetCount();
        std::vector<TVorRangeValue> incremental;
        std::vector<int32_t> levels;
        for (int32_t i = 0; i < n; ++i) {
            incremental.push_back(h.CurrentRanges()->GetRangeAt(i));
            for (int32_t g = 0; g <= 3; ++g) levels.push_back(h.FoldBlockEndLevel(i, g));
            levels.push_back(h.FoldBlockMinLevel(i, 0));
        }
        h.ScanAllRanges();
        size_t k = 0;
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(incremental[static_cast<size_t>(i)], h.CurrentRanges()->GetRangeAt(i)) << i;
            for (int32_t g = 0; g <= 3; ++g) ASSERT_EQ(levels[k++], h.FoldBlockEndLevel(i, g)) << i;
            ASSERT_EQ(levels[k++], h.FoldBlockMinLevel(i, 0)) << i;
        }
        if (round % 20 != 19) continue;
        TVorEditStringList copy;
        copy.SetText(lines.GetText());
        ASSERT_EQ(copy.GetCount(), n);
        TVorPasHighlighter fresh;
        fresh.SetStringMultilineMode({spmsmDoubleQuote});
        fresh.AttachToLines(&copy);
        fresh.SetCurrentLines(&copy);
        fresh.ScanRanges();
        h.SetCurrentLines(&lines);
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(test::NodeTexts(h, i), test::NodeTexts(fresh, i)) << i;
            ASSERT_EQ(h.GetDividerAtLine(i), fresh.GetDividerAtLine(i)) << i;
        }
        fresh.DetachFromLines(&copy);
    }
    h.DetachFromLines(&lines);
}

}  // namespace
}  // namespace vor
