// Property test: whatever the line store holds back, merges or drops inside
// an update, the line-count and line-change notifications that reach the
// handlers must describe the text that results, and the one collected range
// reported at the end must enclose every change.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/edit_string_list.h"
#include "text/store_test_support.h"

namespace vor {
namespace {

// Follows the notifications on a list of line identities: the index of an
// original line, or -1 for a line reported as new or changed.
class TLineMirror : public TVorObject {
public:
    std::vector<int32_t> Ids;
    // Latched rather than asserted: a gtest ASSERT inside a handler would leave only that handler,
    // so the test checks the flag once the update has closed. The offending notification leaves
    // Ids untouched.
    bool OutOfRange = false;
    int32_t RangeReports = 0;
    // Values of the latest range report; they mean something only when RangeReports is above zero.
    int32_t First = -1, NewCount = 0, OldCount = 0;

    // Ids must already hold the list's current lines, since each notification is applied as a step
    // from that state. The handlers capture this.
    void Attach(TVorEditStringList& lines) {
        lines.AddGenericHandler(nrLineCount, TLineRangeEvent(this, &tagCount_, [this](TVorEditStrings*, int32_t i, int32_t c) {
            if (c > 0) {
                // An index equal to Size() is valid here, as it stands for lines appended at the
                // end.
                if (i < 0 || i > Size()) return Fail();
                Ids.insert(Ids.begin() + i, static_cast<size_t>(c), -1);
            } else if (c < 0) {
                // A removal has a negative c, so i - c is the end of the removed run: i = 2, c =
                // -3 takes entries 2 to 4 and needs at least five.
                if (i < 0 || i - c > Size()) return Fail();
                Ids.erase(Ids.begin() + i, Ids.begin() + i - c);
            }
        }));
        lines.AddGenericHandler(nrLineChange, TLineRangeEvent(this, &tagChange_, [this](TVorEditStrings*, int32_t i, int32_t c) {
            if (i < 0 || c < 0 || i + c > Size()) return Fail();
            std::fill(Ids.begin() + i, Ids.begin() + i + c, -1);
        }));
        lines.AddGenericHandler(nrLinesModified,
                                TLinesModifiedEvent(this, &tagRange_, [this](TVorEditStrings*, int32_t f, int32_t n, int32_t o) {
                                    ++RangeReports;
                                    First = f;
                                    NewCount = n;
                                    OldCount = o;
                                }));
    }

private:
    int32_t Size() const { return static_cast<int32_t>(Ids.size()); }
    void Fail() { OutOfRange = true; }
    // Only the addresses matter: they tell apart the three handlers of one object.
    char tagCount_ = 0, tagChange_ = 0, tagRange_ = 0;
};

TEST(LineNotificationsProperty, HandlersSeeTheResultingTextAndOneEnclosingRange) {
    std::mt19937 rng(20261212);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    // Counts on through all rounds, so no inserted text repeats, and the "n" prefix keeps it from
    // equalling an original "o" line.
    int32_t fresh = 0;
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        TVorEditStringList lines;
        std::vector<std::string> initial;
        const int32_t n = pick(0, 8);
        for (int32_t i = 0; i < n; ++i) {
            initial.push_back("o" + std::to_string(i));
            lines.Add(initial.back());
        }
        TLineMirror mirror;
        for (int32_t i = 0; i < n; ++i) mirror.Ids.push_back(i);
        // Attached after the initial lines are added, so those additions are not counted a second
        // time.
        mirror.Attach(lines);
        test::TTestEditor editor(lines);
        editor.IncreaseUpdateCount();
        const int ops = pick(1, 6);
        for (int k = 0; k < ops; ++k) {
            // Read again for each operation, since the earlier ones may have changed the number of
            // lines.
            const int32_t count = lines.Count();
            const std::string text = "n" + std::to_string(++fresh);
            switch (pick(0, 6)) {
                case 0:
                    if (count > 0) lines.SetStrings(pick(0, count - 1), text);
                    break;
                case 1: lines.Insert(pick(0, count), text); break;
                case 2:
                    if (count > 0) lines.Delete(pick(0, count - 1));
                    break;
                case 3: lines.InsertLines(pick(0, count), pick(1, 3)); break;
                case 4:
                    if (count > 0) {
                        const int32_t at = pick(0, count - 1);
                        lines.DeleteLines(at, pick(1, count - at));
                    }
                    break;
                case 5: lines.Add(text); break;
                default:
                    // The line is 1-based here, unlike in the calls above. In "o0", column 2
                    // splits the text and column 3 lies just behind it.
                    if (count > 0) lines.EditLineBreak(pick(1, 3), pick(1, count));
                    break;
            }
        }
        editor.DecreaseUpdateCount();

        ASSERT_FALSE(mirror.OutOfRange);
        const std::vector<std::string> final = test::LinesOf(lines);
        ASSERT_EQ(mirror.Ids.size(), final.size());
        for (size_t j = 0; j < final.size(); ++j) {
            // A line reported as new or changed claims nothing about its text; only one still
            // holding an original index must be unaltered.
            if (mirror.Ids[j] < 0) continue;
            ASSERT_EQ(final[j], initial[static_cast<size_t>(mirror.Ids[j])]) << j;
        }

        ASSERT_LE(mirror.RangeReports, 1);
        int32_t first = static_cast<int32_t>(final.size()), newCount = 0, oldCount = 0;
        if (mirror.RangeReports == 1) {
            first = mirror.First;
            newCount = mirror.NewCount;
            oldCount = mirror.OldCount;
            ASSERT_GE(first, 0);
        } else {
            // Without a report, nothing may have changed. With 5 lines before and 4 after, both
            // counts become 1 and the check below compares 3 with 4 and fails; equal sizes give 0,
            // and every line is compared.
            oldCount = static_cast<int32_t>(initial.size()) - first;
            newCount = oldCount;
        }
        // Lines before the range and after it are the original ones.
        ASSERT_EQ(static_cast<int64_t>(final.size()) - newCount, static_cast<int64_t>(initial.size()) - oldCount);
        ASSERT_LE(first + newCount, static_cast<int32_t>(final.size()));
        for (int32_t j = 0; j < first; ++j) ASSERT_EQ(final[static_cast<size_t>(j)], initial[static_cast<size_t>(j)]);
        for (int32_t j = first + newCount; j < static_cast<int32_t>(final.size()); ++j)
            ASSERT_EQ(final[static_cast<size_t>(j)], initial[static_cast<size_t>(j - newCount + oldCount)]) << j;
        // The mirror is declared after the list and so destroyed before it; its handlers must be
        // gone by then.
        lines.RemoveHandlers(&mirror);
    }
}

}  // namespace
}  // namespace vor
