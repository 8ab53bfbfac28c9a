// The brace highlighter over the real line store: after any sequence of
// edits, the incremental rescan stores the same interned states that a full
// rescan stores, and a second highlighter scanning the resulting text from
// scratch reports the same fold levels and nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/highlight/fold_test_highlighter.h"
#include "tests/highlight/line_store_test_util.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

using test::TBraceFoldHighlighter;

// What a scan decides per line besides the state: levels, end line, nodes.
std::tuple<int32_t, int32_t, int32_t, int32_t> FoldFacts(TBraceFoldHighlighter& h, int32_t line) {
    return {h.FoldBlockEndLevel(line), h.FoldBlockMinLevel(line), h.FoldEndLine(line, 0),
            h.FoldNodeInfo(line)->CountAll()};
}

TEST(FoldHighlighterWithLineStore, EditedTextScansLikeAFreshOne) {
    std::mt19937 rng(777);
    const std::string alphabet = "{}{}()<>|\" ab";
    auto piece = [&] {
        std::string s;
        const int n = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
        return s;
    };

    TVorEditStringList lines;
    lines.SetText(test::RandomText(40, piece));
    TBraceFoldHighlighter h;
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanRanges();

    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        test::ApplyRandomEdit(lines, rng, piece);
        h.ScanRanges();
        ASSERT_TRUE(test::RescanMatchesFreshScan(h, lines, round % 10 == 9, FoldFacts, [](TBraceFoldHighlighter&) {}));
    }
    h.DetachFromLines(&lines);
}

}  // namespace
}  // namespace vor
