// The brace highlighter over the real line store: after any sequence of
// edits, the incremental rescan stores the same interned states that a full
// rescan stores, and a second highlighter scanning the resulting text from
// scratch reports the same fold levels and nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/highlight/fold_test_highlighter.h"
#include "tests/highlight/line_store_test_util.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

using test::TBraceFoldHighlighter;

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
    std::string text;
    for (int i = 0; i < 40; ++i) {
        if (i > 0) text += '\n';
        text += piece();
    }
    lines.SetText(text);
    TBraceFoldHighlighter h;
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanRanges();

    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        test::ApplyRandomEdit(lines, rng, piece);
        h.ScanRanges();
        ASSERT_FALSE(h.NeedsRangeScan());
        const int32_t n = lines.GetCount();
        std::vector<TVorRangeValue> incremental;
        for (int32_t i = 0; i < n; ++i) incremental.push_back(h.CurrentRanges()->GetRangeAt(i));
        h.ScanAllRanges();
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(incremental[static_cast<size_t>(i)], h.CurrentRanges()->GetRangeAt(i)) << i;

        if (round % 10 != 9) continue;
        TVorEditStringList copy;
        copy.SetText(lines.GetText());
        ASSERT_EQ(copy.GetCount(), n);
        TBraceFoldHighlighter fresh;
        fresh.AttachToLines(&copy);
        fresh.SetCurrentLines(&copy);
        fresh.ScanRanges();
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(h.FoldBlockEndLevel(i), fresh.FoldBlockEndLevel(i)) << i;
            ASSERT_EQ(h.FoldBlockMinLevel(i), fresh.FoldBlockMinLevel(i)) << i;
            ASSERT_EQ(h.FoldEndLine(i, 0), fresh.FoldEndLine(i, 0)) << i;
            ASSERT_EQ(h.FoldNodeInfo(i)->CountAll(), fresh.FoldNodeInfo(i)->CountAll()) << i;
        }
        fresh.DetachFromLines(&copy);
    }
    h.DetachFromLines(&lines);
}

}  // namespace
}  // namespace vor
