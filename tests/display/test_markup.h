/*
 * Stands in for a real markup so that tests decide exactly where colours start and stop. The
 * painter asks for the colour at a position and for the next column where it may change; both
 * answers come from Ranges, unless a fixed boundary overrides the second. Each row, colour and
 * boundary call is also written to Log in order, while change notices are only counted.
 */
#pragma once
// A markup for tests: colours fixed byte-column ranges of every row and
// records the paint-protocol calls it gets.

#include <string>
#include <utility>
#include <vector>

#include "model/edit_markup.h"

namespace vor::test {

class TRangeMarkup : public TVorEditMarkup {
public:
    explicit TRangeMarkup(std::string name) : Name(std::move(name)) {}

    std::string Name;
    // [start, end) byte columns; the markup applies on every row.
    std::vector<std::pair<int32_t, int32_t>> Ranges;
    // When set, the answers of GetNextMarkupColAfterRowCol.
    int32_t FixedNextLog = -2;
    // -2 means not set, because -1 is itself an answer: no further boundary.
    int32_t FixedNextPhys = -2;
    bool WantsCaret = false;
    std::vector<std::string> Log;
    int CaretChanges = 0;
    int MarkupChanges = 0;
    int EnabledChanges = 0;

    void BeginMarkup() override { Log.push_back("begin"); }
    void EndMarkup() override { Log.push_back("end"); }
    void PrepareMarkupForRow(int32_t row) override { Log.push_back("prepare " + std::to_string(row)); }
    void FinishMarkupForRow(int32_t row) override { Log.push_back("finish " + std::to_string(row)); }
    TVorSelectedColor* GetMarkupAttributeAtRowCol(int32_t, const TVorTokenBound& start,
                                                  const TVorTokenRtlInfo&) override {
        Log.push_back("get " + std::to_string(start.LogicalColumn));
        // If ranges overlap, the first one in the list that holds the column wins.
        for (const auto& r : Ranges) {
            if (start.LogicalColumn >= r.first && start.LogicalColumn < r.second) {
                // The frame bounds are moved to the matched range before the shared colour object
                // is returned, so a later match overwrites them.
                MarkupInfo().SetFrameBoundsLog(r.first, r.second);
                return &MarkupInfo();
            }
        }
        return nullptr;
    }
    void GetNextMarkupColAfterRowCol(int32_t, const TVorTokenBound& start, const TVorTokenRtlInfo&, int32_t& p,
                                     int32_t& l) override {
        Log.push_back("next " + std::to_string(start.LogicalColumn));
        // Ranges are in bytes, so a physical boundary is reported only when a test fixes one.
        p = FixedNextPhys != -2 ? FixedNextPhys : -1;
        if (FixedNextLog != -2) {
            l = FixedNextLog;
            return;
        }
        l = -1;
        for (const auto& r : Ranges) {
            // Both ends of a range are changes of colour, and the nearest one beyond the start is
            // taken. With {2, 3}, column 1 gives 2, column 2 gives 3 and column 3 gives -1.
            for (int32_t c : {r.first, r.second}) {
                if (c > start.LogicalColumn && (l == -1 || c < l)) l = c;
            }
        }
    }
    void DoCaretChanged(TVorObject*) override { ++CaretChanges; }
    void DoMarkupChanged(TVorSelectedColor*) override { ++MarkupChanges; }
    void DoEnabledChanged(TVorObject*) override { ++EnabledChanges; }
    std::string ClassName() const override { return "TRangeMarkup"; }

protected:
    // Lets a test choose whether the markup asks for caret notices.
    bool HandlesCaretChanges() const override { return WantsCaret; }
};

}  // namespace vor::test
