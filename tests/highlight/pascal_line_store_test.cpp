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

// What a scan decides per line besides the state: the end level of each fold
// group, the lowest level, the fold nodes and the divider.
struct PasLineFacts {
    std::vector<int32_t> Levels;
    std::vector<std::string> Nodes;
    TColor Divider = 0;
    friend bool operator==(const PasLineFacts&, const PasLineFacts&) = default;
    friend void PrintTo(const PasLineFacts& f, std::ostream* os) {
        *os << "levels " << ::testing::PrintToString(f.Levels) << ", nodes " << ::testing::PrintToString(f.Nodes)
            << ", divider " << f.Divider;
    }
};

PasLineFacts PasFacts(TVorPasHighlighter& h, int32_t line) {
    PasLineFacts f;
    for (int32_t g = 0; g <= 3; ++g) f.Levels.push_back(h.FoldBlockEndLevel(line, g));
    f.Levels.push_back(h.FoldBlockMinLevel(line, 0));
    f.Nodes = test::NodeTexts(h, line);
    f.Divider = h.GetDividerAtLine(line);
    return f;
}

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
        ASSERT_TRUE(test::RescanMatchesFreshScan(h, lines, round % 20 == 19, PasFacts, [](TVorPasHighlighter& fresh) {
            fresh.SetStringMultilineMode({spmsmDoubleQuote});
        }));
    }
    h.DetachFromLines(&lines);
}

}  // namespace
}  // namespace vor
