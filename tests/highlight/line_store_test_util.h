#pragma once
// Helpers for highlighter tests over line lists: recording the highlight
// reports of rescans, one random edit of a line store, and the check that an
// incremental rescan gives what a full scan and a fresh highlighter give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "highlight/highlighter_range_list.h"
#include "text/edit_string_list.h"

namespace vor::test {

// A line list that records every highlight report (index, count).
template <class Lines>
class TReportingLines : public Lines {
public:
    struct Report {
        int32_t Index, Count;
        friend bool operator==(const Report&, const Report&) = default;
    };
    std::vector<Report> Reports;
    void SendHighlightChanged(int32_t lineIndex, int32_t count) override {
        Reports.push_back({lineIndex, count});
        Lines::SendHighlightChanged(lineIndex, count);
    }
};

// `count` lines made by `piece`, joined by line breaks.
template <class Piece>
std::string RandomText(int count, Piece&& piece) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += '\n';
        text += piece();
    }
    return text;
}

// Applies one random edit to the store: an insert, a line break, inserted
// lines, deleted lines (while more than three remain) or a deletion inside a
// line. `piece` makes the text that is inserted.
template <class Piece>
void ApplyRandomEdit(TVorEditStringList& lines, std::mt19937& rng, Piece&& piece) {
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    const int32_t count = lines.GetCount();
    const int32_t y = 1 + pick(count);
    const auto len = static_cast<int32_t>(lines.GetString(y - 1).size());
    switch (rng() % 5) {
        case 0: lines.EditInsert(1 + pick(len + 1), y, piece()); break;
        case 1: lines.EditLineBreak(1 + pick(len + 1), y); break;
        case 2: lines.EditLinesInsert(y, 1 + pick(3), piece()); break;
        case 3:
            if (count > 3) lines.EditLinesDelete(y, 1 + pick(std::min(3, count - y + 1)));
            break;
        default:
            if (len > 0) lines.EditDelete(1 + pick(len), y, 1 + pick(len));
            break;
    }
}

// Checks a highlighter whose ScanRanges has just caught up with edits of
// `lines` (any line list). Every line's range state, and facts(h, line) (what the test cares
// about besides the states: fold levels, nodes, dividers; any value that
// compares with == and prints), must equal what ScanAllRanges then gives.
// With withFreshHighlighter, a new highlighter of the same type, set up by
// configure(fresh), also scans a copy of the text from scratch and must
// report the same facts for every line.
template <class H, class Lines, class Facts, class Configure>
::testing::AssertionResult RescanMatchesFreshScan(H& h, Lines& lines, bool withFreshHighlighter,
                                                  Facts&& facts, Configure&& configure) {
    using Fact = std::decay_t<decltype(facts(h, 0))>;
    if (h.NeedsRangeScan()) return ::testing::AssertionFailure() << "the rescan left lines unscanned";
    const int32_t n = lines.GetCount();
    std::vector<TVorRangeValue> ranges;
    std::vector<Fact> incremental;
    for (int32_t i = 0; i < n; ++i) {
        ranges.push_back(h.CurrentRanges()->GetRangeAt(i));
        incremental.push_back(facts(h, i));
    }
    h.ScanAllRanges();
    for (int32_t i = 0; i < n; ++i) {
        const auto at = static_cast<size_t>(i);
        if (!(ranges[at] == h.CurrentRanges()->GetRangeAt(i)))
            return ::testing::AssertionFailure() << "line " << i << ": the state differs from a full scan's";
        const Fact full = facts(h, i);
        if (!(incremental[at] == full))
            return ::testing::AssertionFailure() << "line " << i << ": " << ::testing::PrintToString(incremental[at])
                                                 << " after the rescan, " << ::testing::PrintToString(full)
                                                 << " after a full scan";
    }
    if (!withFreshHighlighter) return ::testing::AssertionSuccess();

    TVorEditStringList copy;
    copy.SetText(lines.GetText());
    if (copy.GetCount() != n)
        return ::testing::AssertionFailure() << "the copy has " << copy.GetCount() << " lines, not " << n;
    H fresh;
    configure(fresh);
    fresh.AttachToLines(&copy);
    fresh.SetCurrentLines(&copy);
    fresh.ScanRanges();
    h.SetCurrentLines(&lines);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (int32_t i = 0; i < n && result; ++i) {
        const Fact mine = facts(h, i);
        const Fact theirs = facts(fresh, i);
        if (!(mine == theirs))
            result = ::testing::AssertionFailure() << "line " << i << ": " << ::testing::PrintToString(mine)
                                                   << " after the edits, " << ::testing::PrintToString(theirs)
                                                   << " from a fresh highlighter";
    }
    fresh.DetachFromLines(&copy);
    return result;
}

}  // namespace vor::test
