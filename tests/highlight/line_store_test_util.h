#pragma once
// Helpers for highlighter tests over line lists: recording the highlight
// reports of rescans, and one random edit of a line store.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

}  // namespace vor::test
