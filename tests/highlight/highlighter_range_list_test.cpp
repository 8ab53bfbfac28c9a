#include "highlight/highlighter_range_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "highlight/highlighter_base.h"
#include "tests/highlight/comment_highlighter.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

using test::TCommentHighlighter;
using Span = std::pair<int32_t, int32_t>;

Span SpanOf(const TVorHighlighterRangeList& list) { return {list.FirstInvalidLine(), list.LastInvalidLine()}; }

// ---------------------------------------------------------------------------
// The list on its own: records, invalid span, hooks

class RangeListTest : public ::testing::Test {
protected:
    // A list of n rows with nothing invalid.
    void Rows(int32_t n) {
        list.InsertRows(0, n);
        list.ClearInvalid();
    }
    TVorHighlighterRangeList list;
};

TEST_F(RangeListTest, ConstructionAndRecords) {
    EXPECT_EQ(list.ItemSize(), 1);  // a table index per line
    EXPECT_EQ(list.RefCount(), 1);
    EXPECT_EQ(SpanOf(list), Span(-1, -1));
    EXPECT_EQ(list.RescanStartLine(), -1);
    Rows(3);
    EXPECT_EQ(list.GetRangeAt(1), nullptr);  // nothing stored yet
    list.SetRangeAt(1, RangeFromInt(7));
    EXPECT_EQ(RangeToInt(list.GetRangeAt(1)), 7u);
    EXPECT_THROW(list.GetRangeAt(3), ERangeError);
    EXPECT_THROW(list.SetRangeAt(-1, nullptr), ERangeError);
    list.IncRefCount();
    EXPECT_EQ(list.RefCount(), 2);
    list.DecRefCount();
    EXPECT_EQ(list.RefCount(), 1);

    EXPECT_THROW(TVorHighlighterRangeList(4), ERangeError);
    TVorHighlighterRangeList wide(16);  // a descendant's larger record keeps the state first
    wide.InsertRows(0, 2);
    wide.SetRangeAt(1, RangeFromInt(5));
    EXPECT_EQ(RangeToInt(wide.GetRangeAt(1)), 5u);
    EXPECT_EQ(wide.GetRangeAt(0), nullptr);
}

TEST_F(RangeListTest, InvalidateClearAndSteppedStart) {
    Rows(10);
    list.InvalidateAll();
    EXPECT_EQ(SpanOf(list), Span(0, 9));
    EXPECT_EQ(list.GetRescanStart(), 0);
    list.AdvanceFirstInvalid(4);
    EXPECT_EQ(list.RescanStartLine(), 0);
    list.AdvanceFirstInvalid(8);
    EXPECT_EQ(list.RescanStartLine(), 0);  // the first step's start stays
    EXPECT_EQ(list.GetRescanStart(), 0);
    EXPECT_EQ(SpanOf(list), Span(8, 9));
    list.ClearInvalid();
    EXPECT_EQ(SpanOf(list), Span(-1, -1));
    EXPECT_EQ(list.RescanStartLine(), -1);
    EXPECT_FALSE(list.HasInvalidLines());
}

// A list with the extra values of its table entries open, as descendants
// use them.
class TExtraList : public TVorHighlighterRangeList {
public:
    using TVorHighlighterRangeList::ExtraAt;
    using TVorHighlighterRangeList::SetExtraAt;
    using TVorHighlighterRangeList::SetRangeAndExtraAt;
};

// Rows opened and removed, states and extra values stored in random order
// against a plain copy of every row: the list answers what was stored, its
// index grows from one byte to two and four as the distinct pairs grow, and
// entries no row holds are used again.
TEST(RangeListModelTest, AgreesWithAPlainCopyOfEveryRow) {
    struct Row {
        uintptr_t value = 0;
        uint64_t extra = 0;
    };
    for (const uint32_t distinct : {5u, 300u, 70000u}) {
        SCOPED_TRACE(distinct);
        std::mt19937 rng(distinct);
        TExtraList list;
        std::vector<Row> model;
        auto check = [&] {
            ASSERT_EQ(list.Count(), static_cast<int32_t>(model.size()));
            for (size_t i = 0; i < model.size(); ++i) {
                const auto row = static_cast<int32_t>(i);
                ASSERT_EQ(RangeToInt(list.GetRangeAt(row)), model[i].value) << i;
                ASSERT_EQ(list.ExtraAt(row), model[i].extra) << i;
            }
        };
        const int steps = distinct > 1000 ? 60000 : 20000;
        for (int step = 0; step < steps; ++step) {
            const uint32_t what = rng() % 16;
            const auto count = static_cast<int32_t>(model.size());
            if (what == 0 || count == 0) {
                // Rows opened at the end hold what was there before (the
                // storage's rule), so rows open before the last one only,
                // once the first ones are there.
                const auto at = count == 0 ? 0 : static_cast<int32_t>(rng() % model.size());
                const auto n = static_cast<int32_t>(rng() % 40 + 1);
                list.InsertRows(at, n);
                model.insert(model.begin() + at, static_cast<size_t>(n), Row{});
            } else if (what == 1) {
                // One row always stays (see above).
                const auto at = static_cast<int32_t>(rng() % model.size());
                const auto n = std::min<int32_t>(static_cast<int32_t>(rng() % 30 + 1), count - at - (at == 0));
                list.DeleteRows(at, n);
                model.erase(model.begin() + at, model.begin() + at + n);
            } else if (what == 2) {
                const auto at = static_cast<int32_t>(rng() % model.size());
                Row& row = model[static_cast<size_t>(at)];
                const Row next{rng() % 2 == 0 ? row.value : rng() % (distinct + 1),
                               rng() % 2 == 0 ? row.extra : uint64_t{rng() % 4} << 48};
                const bool changed = next.value != row.value || next.extra != row.extra;
                ASSERT_EQ(list.SetRangeAndExtraAt(at, RangeFromInt(next.value), next.extra), changed);
                row = next;
            } else if (what < 4) {
                const auto at = static_cast<int32_t>(rng() % model.size());
                const uint64_t extra = uint64_t{rng() % 4} << 48;  // four extra values
                list.SetExtraAt(at, extra);
                model[static_cast<size_t>(at)].extra = extra;
            } else {
                const auto at = static_cast<int32_t>(rng() % model.size());
                const uintptr_t value = rng() % (distinct + 1);  // 0 as well: nothing stored
                list.SetRangeAt(at, RangeFromInt(value));
                model[static_cast<size_t>(at)].value = value;
            }
            if (step % 5000 == 0) check();
        }
        check();
        // Pairs of value and extra: 24, 1204 and 280004.
        EXPECT_EQ(list.ItemSize(), distinct < 10 ? 1 : 2);
        // The table never holds many more entries than there are pairs,
        // however often rows changed.
        EXPECT_LE(list.TableCount(), static_cast<int32_t>(std::max<size_t>(256, 2 * (distinct + 1) * 4 + 1)));
        EXPECT_THROW(list.ExtraAt(list.Count()), ERangeError);
        EXPECT_THROW(list.SetExtraAt(-1, 1), ERangeError);
    }
}

TEST(RangeListModelTest, UnusedEntriesAreUsedAgain) {
    TVorHighlighterRangeList list;
    list.InsertRows(0, 4);
    // Thousands of states pass through one row: the index stays one byte.
    for (uintptr_t v = 1; v <= 5000; ++v) list.SetRangeAt(1, RangeFromInt(v));
    EXPECT_EQ(list.ItemSize(), 1);
    EXPECT_LE(list.TableCount(), 256);
    EXPECT_EQ(RangeToInt(list.GetRangeAt(1)), 5000u);
    EXPECT_EQ(list.GetRangeAt(0), nullptr);
    // Rows past the count keep their states until rows open before them.
    list.SetRangeAt(3, RangeFromInt(9));
    list.SetCount(2);
    for (uintptr_t v = 6000; v <= 7000; ++v) list.SetRangeAt(0, RangeFromInt(v));
    list.SetCount(4);
    EXPECT_EQ(RangeToInt(list.GetRangeAt(3)), 9u);

    // As many distinct states as rows: four bytes per row past 65536.
    TVorHighlighterRangeList many;
    many.InsertRows(0, 70000);
    for (int32_t i = 0; i < 70000; ++i) many.SetRangeAt(i, RangeFromInt(static_cast<uintptr_t>(i) + 1));
    EXPECT_EQ(many.ItemSize(), 4);
    for (int32_t i = 0; i < 70000; ++i) ASSERT_EQ(RangeToInt(many.GetRangeAt(i)), static_cast<uintptr_t>(i) + 1);
}

// Hook calls on a list of 20 rows with a given span before; rows are opened
// or removed as the line store does before it calls the hook.
struct HookCase {
    const char* name;
    Span before;
    char hook;  // 'c' changed, 'i' inserted, 'd' deleted
    int32_t index;
    int32_t count;
    Span after;
};

class RangeListHookTest : public ::testing::TestWithParam<HookCase> {};

TEST_P(RangeListHookTest, WidensTheSpan) {
    const HookCase& c = GetParam();
    TVorHighlighterRangeList list;
    list.InsertRows(0, 20);
    list.SetInvalidSpan(c.before.first, c.before.second);
    switch (c.hook) {
        case 'c': list.LineTextChanged(c.index, c.count); break;
        case 'i':
            list.InsertRows(c.index, c.count);
            list.InsertedLines(c.index, c.count);
            break;
        default:
            list.DeleteRows(c.index, c.count);
            list.DeletedLines(c.index, c.count);
            break;
    }
    EXPECT_EQ(SpanOf(list), c.after);
}

const HookCase kHookCases[] = {
    {"ChangeWithoutSpan", {-1, -1}, 'c', 10, 1, {10, 10}},
    {"ChangeOfSeveral", {-1, -1}, 'c', 3, 4, {3, 6}},
    {"ChangeBelowSpan", {5, 6}, 'c', 12, 1, {5, 12}},
    {"ChangeAboveSpan", {5, 6}, 'c', 2, 1, {2, 6}},
    {"ChangeInsideSpan", {5, 9}, 'c', 7, 1, {5, 9}},
    {"ChangeOfNoLines", {-1, -1}, 'c', 7, 0, {-1, -1}},
    {"InsertThreeBeforeLineFive", {-1, -1}, 'i', 5, 3, {5, 8}},
    {"InsertBelowSpan", {2, 3}, 'i', 10, 2, {2, 12}},
    {"InsertAboveSpanMovesItsEnd", {8, 9}, 'i', 4, 2, {4, 11}},
    {"InsertInsideSpan", {4, 9}, 'i', 6, 3, {4, 12}},
    {"InsertAtEnd", {-1, -1}, 'i', 20, 2, {20, 22}},
    {"DeleteInMiddle", {-1, -1}, 'd', 5, 3, {5, 5}},
    {"DeleteAboveSpanKeepsLargerEnd", {8, 12}, 'd', 2, 3, {2, 12}},
    {"DeleteBelowSpan", {2, 3}, 'd', 10, 3, {2, 10}},
    {"DeleteLastLinesMarksNothing", {-1, -1}, 'd', 17, 3, {-1, -1}},
    {"DeleteLastLinesKeepsSpan", {2, 4}, 'd', 15, 5, {2, 4}},
};

INSTANTIATE_TEST_SUITE_P(Hooks, RangeListHookTest, ::testing::ValuesIn(kHookCases),
                         [](const ::testing::TestParamInfo<HookCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Rescans on the line store

// A store of numbered plain lines with the comment highlighter attached and
// current, the highlight-changed reports recorded.
class RescanTest : public ::testing::Test {
protected:
    void Load(int32_t count, const std::vector<std::pair<int32_t, std::string>>& custom = {}) {
        std::string text;
        std::vector<std::string> rows(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) rows[static_cast<size_t>(i)] = "line " + std::to_string(i) + " x = y;";
        for (const auto& [i, s] : custom) rows[static_cast<size_t>(i)] = s;
        for (const auto& r : rows) text += r + "\n";
        lines.SetText(text);
    }
    void Attach() {
        hl.AttachToLines(&lines);
        hl.SetCurrentLines(&lines);
        lines.AddGenericHandler(nrHighlightChanged,
                                TLineRangeEvent(this, &tag_, [this](TVorEditStrings*, int32_t i, int32_t c) {
                                    reports.emplace_back(i, c);
                                }));
    }
    void TearDown() override {
        lines.RemoveHandlers(this);
        while (lines.GetRange(hl.GetRangeKey()) != nullptr) hl.DetachFromLines(&lines);
    }
    TVorHighlighterRangeList& Ranges() { return *hl.CurrentRanges(); }
    // Starts recording which lines the scanner is set to.
    void Record() {
        hl.RecordLines = true;
        hl.LinesSet.clear();
        reports.clear();
    }
    static std::vector<int32_t> Seq(int32_t from, int32_t to) {
        std::vector<int32_t> v;
        for (int32_t i = from; i <= to; ++i) v.push_back(i);
        return v;
    }
    uintptr_t StateAt(int32_t line) { return RangeToInt(Ranges().GetRangeAt(line)); }

    TVorEditStringList lines;
    TCommentHighlighter hl;
    std::vector<Span> reports;

private:
    char tag_ = 0;
};

TEST_F(RescanTest, NewListScansTheWholeTextAndReportsIt) {
    Load(100, {{20, "/* a"}, {25, "b */"}});
    Attach();
    Record();
    EXPECT_TRUE(hl.NeedsRangeScan());
    hl.ScanRanges();
    EXPECT_EQ(hl.LinesSet, Seq(0, 99));
    EXPECT_EQ(reports, (std::vector<Span>{{0, 100}}));
    EXPECT_FALSE(hl.NeedsRangeScan());
    EXPECT_EQ(SpanOf(Ranges()), Span(-1, -1));
    EXPECT_EQ(StateAt(19), 0u);
    for (int32_t i = 20; i <= 24; ++i) EXPECT_EQ(StateAt(i), 1u) << i;
    EXPECT_EQ(StateAt(25), 0u);
    EXPECT_FALSE(hl.IsScanning());

    Record();
    hl.ScanRanges();  // nothing invalid: nothing scanned, nothing reported
    EXPECT_TRUE(hl.LinesSet.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(RescanTest, OneLineEditThatKeepsTheStateRescansThreeLines) {
    Load(100);
    Attach();
    hl.ScanRanges();
    Record();
    lines.EditInsert(3, 11, "zz");  // line index 10
    EXPECT_EQ(SpanOf(Ranges()), Span(10, 10));
    hl.ScanRanges();
    EXPECT_EQ(hl.LinesSet, (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(reports, (std::vector<Span>{{9, 3}}));
}

TEST_F(RescanTest, OpeningACommentRescansToItsEnd) {
    Load(100, {{30, "end */ here"}});
    Attach();
    hl.ScanRanges();
    Record();
    lines.EditInsert(1, 11, "/*");
    hl.ScanRanges();
    EXPECT_EQ(hl.LinesSet, Seq(10, 30));  // line 30 ends normal again and kept its state
    EXPECT_EQ(reports, (std::vector<Span>{{9, 21}}));  // through the line before the one that kept its state
    for (int32_t i = 10; i < 30; ++i) EXPECT_EQ(StateAt(i), 1u) << i;
    EXPECT_EQ(StateAt(30), 0u);

    Record();
    lines.EditDelete(1, 11, 2);  // closing it again restores the old states
    hl.ScanRanges();
    EXPECT_EQ(hl.LinesSet, Seq(10, 30));
    for (int32_t i = 10; i <= 30; ++i) EXPECT_EQ(StateAt(i), 0u) << i;
}

TEST_F(RescanTest, UnclosedCommentRescansToTheEndOfTheText) {
    Load(100);
    Attach();
    hl.ScanRanges();
    Record();
    lines.EditInsert(1, 91, "/*");
    hl.ScanRanges();
    EXPECT_EQ(hl.LinesSet, Seq(90, 99));
    EXPECT_EQ(reports, (std::vector<Span>{{89, 11}}));
}

TEST_F(RescanTest, InsertedAndDeletedLinesRescanAroundThem) {
    Load(50);
    Attach();
    hl.ScanRanges();
    Record();
    lines.InsertStrings(5, TVorStringList({"new a", "new b", "new c"}));
    EXPECT_EQ(Ranges().FirstInvalidLine(), 5);
    EXPECT_GE(Ranges().LastInvalidLine(), 8);
    hl.ScanRanges();
    EXPECT_EQ(hl.LinesSet.front(), 5);
    EXPECT_EQ(Ranges().Count(), 53);

    Record();
    const int32_t before = lines.GetCount();
    lines.DeleteLines(before - 3, 3);  // at the end: nothing to rescan
    EXPECT_FALSE(hl.NeedsRangeScan());
    EXPECT_EQ(Ranges().Count(), before - 3);
}

TEST_F(RescanTest, SpanLeftBelowTheTextByADeletionScansNothingAndReportsTheEnd) {
    Load(20);
    Attach();
    hl.ScanRanges();
    lines.EditInsert(1, 17, "x");  // span 16 .. 16
    lines.DeleteLines(10, 10);     // removed at the end: the span now lies past the text
    EXPECT_EQ(SpanOf(Ranges()), Span(16, 16));
    Record();
    EXPECT_FALSE(hl.ScanRangesChunk());  // a step leaves such a span alone
    EXPECT_EQ(SpanOf(Ranges()), Span(16, 16));
    hl.ScanRanges();
    EXPECT_TRUE(hl.LinesSet.empty());
    EXPECT_EQ(reports, (std::vector<Span>{{10, 0}}));
    EXPECT_FALSE(hl.NeedsRangeScan());
}

TEST_F(RescanTest, ScanFromAtOrPastTheCountReturnsTheIndex) {
    Load(10);
    Attach();
    Record();
    EXPECT_EQ(hl.ScanFrom(10, 0, false, TVorCustomHighlighter::kNoScanLimit), 10);
    EXPECT_EQ(hl.ScanFrom(15, 0, false, TVorCustomHighlighter::kNoScanLimit), 15);
    EXPECT_TRUE(hl.LinesSet.empty());
    EXPECT_EQ(hl.ScanFrom(0, 3, true, TVorCustomHighlighter::kNoScanLimit), 4);  // stops after the bound
    EXPECT_EQ(hl.LinesSet, Seq(0, 3));
    hl.LinesSet.clear();
    EXPECT_EQ(hl.ScanFrom(0, 9, false, 5), 6);  // the limit ends it below the count
    EXPECT_EQ(hl.LinesSet, Seq(0, 5));
    hl.LinesSet.clear();
    EXPECT_EQ(hl.ScanFrom(0, 9, false, 9), 10);  // at the last line the text ends it
    EXPECT_EQ(hl.ScanFrom(0, 9, false, 8), 9);
}

// Lines that stand alone all end in the reset state: the range scan stores
// it without setting the scanner to any line, and stops where a scan would.
TEST_F(RescanTest, LinesThatStandAloneAreStoredWithoutAScan) {
    Load(10, {{2, "/* a"}});
    hl.LinesStandAlone = true;
    Attach();
    Record();
    hl.ScanRanges();
    EXPECT_TRUE(hl.LinesSet.empty());
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(StateAt(i), 0u) << i;
    EXPECT_EQ(reports, (std::vector<Span>{{0, 10}}));
    EXPECT_EQ(hl.ScanFrom(0, 3, true, TVorCustomHighlighter::kNoScanLimit), 4);
    EXPECT_EQ(hl.ScanFrom(0, 9, false, 5), 6);
    EXPECT_EQ(hl.ScanFrom(2, 0, false, TVorCustomHighlighter::kNoScanLimit), 2);  // kept its state: done
    EXPECT_TRUE(hl.LinesSet.empty());
}

TEST_F(RescanTest, EmptyStoreScansNothing) {
    Attach();
    Record();
    EXPECT_EQ(hl.ScanFrom(0, 5, false, TVorCustomHighlighter::kNoScanLimit), 0);
    EXPECT_FALSE(hl.ScanRangesChunk());
    hl.ScanRanges();
    EXPECT_TRUE(hl.LinesSet.empty());
    EXPECT_EQ(reports, (std::vector<Span>{{0, 0}}));
    EXPECT_FALSE(hl.NeedsRangeScan());
}

TEST_F(RescanTest, SteppedRescanOfTenThousandLinesTakesFourSteps) {
    Load(10000);
    Attach();
    EXPECT_EQ(SpanOf(Ranges()), Span(0, 9999));
    const std::vector<std::pair<int32_t, int32_t>> steps = {{0, 2500}, {2501, 5001}, {5002, 7502}};
    for (const auto& [from, to] : steps) {
        Record();
        EXPECT_TRUE(hl.ScanRangesChunk());
        EXPECT_EQ(hl.LinesSet, Seq(from, to));
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(Ranges().RescanStartLine(), 0);
        EXPECT_FALSE(hl.IsScanning());
    }
    Record();
    EXPECT_FALSE(hl.ScanRangesChunk());
    EXPECT_EQ(hl.LinesSet, Seq(7503, 9999));
    EXPECT_EQ(reports, (std::vector<Span>{{-1, 10001}}));
    EXPECT_EQ(SpanOf(Ranges()), Span(-1, -1));
    Record();
    EXPECT_FALSE(hl.ScanRangesChunk());  // nothing left
    EXPECT_TRUE(hl.LinesSet.empty());
}

TEST_F(RescanTest, SteppedRescanOfASpanOnePastTheEnd) {
    Attach();  // empty: the whole text arrives as inserted lines
    Load(10000);
    EXPECT_EQ(SpanOf(Ranges()), Span(0, 10000));
    for (int step = 0; step < 4; ++step) EXPECT_TRUE(hl.ScanRangesChunk()) << step;
    Record();
    EXPECT_FALSE(hl.ScanRangesChunk());
    EXPECT_TRUE(hl.LinesSet.empty());
    EXPECT_EQ(SpanOf(Ranges()), Span(10000, 10000));  // not cleared
    hl.ScanRanges();
    EXPECT_TRUE(hl.LinesSet.empty());
    EXPECT_EQ(reports, (std::vector<Span>{{0, 10000}}));
    EXPECT_FALSE(hl.NeedsRangeScan());
}

TEST_F(RescanTest, StepThatEndsPastTheSpanOnAChangedLineContinues) {
    Load(10000, {{4000, "done */"}});
    Attach();
    hl.ScanRanges();
    Record();
    lines.EditInsert(1, 1, "/*");  // line 0 opens a comment up to line 4000
    EXPECT_TRUE(hl.ScanRangesChunk());  // line 2500 lies past the span but changed
    EXPECT_EQ(hl.LinesSet, Seq(0, 2500));
    EXPECT_TRUE(reports.empty());
    Record();
    EXPECT_FALSE(hl.ScanRangesChunk());
    EXPECT_EQ(hl.LinesSet, Seq(2501, 4000));
    EXPECT_EQ(reports, (std::vector<Span>{{-1, 4001}}));
    EXPECT_EQ(StateAt(3999), 1u);
}

TEST_F(RescanTest, ScanRangesBetweenStepsFinishesAndReportsFromTheFirstStep) {
    Load(10000);
    Attach();
    hl.ScanRanges();
    lines.EditInsert(1, 5001, "/*");
    Record();
    EXPECT_TRUE(hl.ScanRangesChunk());
    EXPECT_EQ(hl.LinesSet, Seq(5000, 7500));
    Record();
    hl.ScanRanges();
    EXPECT_EQ(hl.LinesSet, Seq(7501, 9999));
    EXPECT_EQ(reports, (std::vector<Span>{{4999, 5001}}));
}

TEST_F(RescanTest, EditAboveASteppedRescanIsCoveredByItsReport) {
    Load(10000);
    Attach();
    hl.ScanRanges();
    lines.EditInsert(1, 5001, "/*");
    EXPECT_TRUE(hl.ScanRangesChunk());  // 5000 .. 7500
    lines.EditInsert(1, 101, "/*");     // between two steps, above the rescan's start
    EXPECT_EQ(Ranges().FirstInvalidLine(), 100);
    Record();
    while (hl.ScanRangesChunk()) {
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_LE(reports[0].first, 99);  // the lines rescanned for the second edit are reported
    EXPECT_GE(reports[0].first + reports[0].second, 10000);
    for (int32_t i = 100; i < 10000; ++i) ASSERT_EQ(StateAt(i), 1u) << i;
}

TEST_F(RescanTest, FailingScannerLeavesTheSpanForTheNextRescan) {
    Load(20);
    Attach();
    hl.FailAtLine = 7;
    EXPECT_THROW(hl.ScanRanges(), std::runtime_error);
    EXPECT_FALSE(hl.IsScanning());
    EXPECT_EQ(SpanOf(Ranges()), Span(0, 19));
    EXPECT_THROW(hl.ScanRangesChunk(), std::runtime_error);
    EXPECT_FALSE(hl.IsScanning());
    EXPECT_EQ(SpanOf(Ranges()), Span(0, 19));
    hl.FailAtLine = -1;
    Record();
    hl.ScanRanges();
    EXPECT_EQ(hl.LinesSet, Seq(0, 19));
    EXPECT_EQ(reports, (std::vector<Span>{{0, 20}}));
}

TEST_F(RescanTest, ScanAllRangesRescansEverything) {
    Load(30);
    Attach();
    hl.ScanRanges();
    Record();
    hl.ScanAllRanges();
    EXPECT_EQ(hl.LinesSet, Seq(0, 29));
    EXPECT_EQ(reports, (std::vector<Span>{{0, 30}}));
}

TEST_F(RescanTest, ContinueNextLineCarriesTheState) {
    Load(3, {{0, "a /* b"}, {1, "c */ d"}});
    Attach();
    hl.ScanRanges();
    hl.StartAtLine(0);
    hl.ScanToEol();
    EXPECT_EQ(hl.GetRange(), RangeFromInt(1));
    EXPECT_EQ(hl.GetEndOfLineAttribute(), hl.CommentAttr());
    hl.ContinueNextLine();
    EXPECT_EQ(hl.LineIndex(), 1);
    EXPECT_EQ(hl.GetTokenKind(), test::tkComment);
    EXPECT_EQ(hl.GetToken(), "c */");
    EXPECT_THROW(hl.StartAtLine(3), ERangeError);
    EXPECT_THROW(hl.StartAtLine(-1), ERangeError);
}

// ---------------------------------------------------------------------------
// Property: states stored by rescans after random edits equal those of one
// continuous scan, and line-by-line scanning from stored states gives the
// same tokens as the continuous scan.

struct Token {
    int32_t pos;
    int32_t len;
    int32_t kind;
    friend bool operator==(const Token&, const Token&) = default;
};

std::vector<Token> ScanLine(TCommentHighlighter& hl) {
    std::vector<Token> toks;
    int32_t expectedPos = 0;
    while (!hl.GetEol()) {
        const char* start = nullptr;
        int32_t len = 0;
        hl.GetTokenRef(start, len);
        EXPECT_EQ(hl.GetTokenPos(), expectedPos);
        EXPECT_GT(len, 0);
        toks.push_back({hl.GetTokenPos(), len, hl.GetTokenKind()});
        expectedPos += len;
        hl.Next();
        if (toks.size() > 10000) break;
    }
    EXPECT_EQ(expectedPos, static_cast<int32_t>(hl.LineText().size()));  // tokens cover the line
    return toks;
}

std::string RandomLine(std::mt19937& rng) {
    static const char* fragments[] = {"a", "bc", " ", "\t", "/*", "*/", "#", "/", "*", "x1", ";", "\xC3\xA4", "\xFF"};
    std::uniform_int_distribution<int> n(0, 8);
    std::uniform_int_distribution<size_t> p(0, std::size(fragments) - 1);
    std::string s;
    for (int k = n(rng); k > 0; --k) s += fragments[p(rng)];
    return s;
}

TEST(RescanPropertyTest, IncrementalRescansEqualOneContinuousScan) {
    std::mt19937 rng(20261212);
    for (int round = 0; round < 30; ++round) {
        TVorEditStringList lines;
        TCommentHighlighter hl;
        std::string text;
        std::uniform_int_distribution<int> lineCount(1, 60);
        for (int i = lineCount(rng); i > 0; --i) text += RandomLine(rng) + "\n";
        lines.SetText(text);
        hl.AttachToLines(&lines);
        hl.SetCurrentLines(&lines);
        const bool stepped = round % 2 == 1;
        auto rescan = [&] {
            if (stepped) {
                while (hl.ScanRangesChunk()) {
                }
            }
            hl.ScanRanges();
        };
        rescan();

        for (int edit = 0; edit < 25; ++edit) {
            const int32_t count = lines.GetCount();
            std::uniform_int_distribution<int32_t> line(0, std::max(count - 1, 0));
            switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
                case 0:
                    if (count > 0) lines.EditInsert(1, line(rng) + 1, RandomLine(rng));
                    break;
                case 1:
                    if (count > 0) lines.PutString(line(rng), RandomLine(rng));
                    break;
                case 2: lines.Insert(std::min(line(rng), count), RandomLine(rng)); break;
                default:
                    if (count > 1) lines.Delete(line(rng));
                    break;
            }
            if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) continue;  // edits pile up sometimes
            rescan();
            ASSERT_FALSE(hl.NeedsRangeScan());

            // One continuous scan, storing nothing.
            std::vector<std::vector<Token>> contTokens;
            std::vector<TVorRangeValue> contStates;
            for (int32_t i = 0; i < lines.GetCount(); ++i) {
                if (i == 0)
                    hl.StartAtLine(0);
                else
                    hl.ContinueNextLine();
                contTokens.push_back(ScanLine(hl));
                contStates.push_back(hl.GetRange());
            }
            for (int32_t i = 0; i < lines.GetCount(); ++i) {
                ASSERT_EQ(hl.CurrentRanges()->GetRangeAt(i), contStates[static_cast<size_t>(i)])
                    << "round " << round << " edit " << edit << " line " << i;
                hl.StartAtLine(i);
                ASSERT_EQ(ScanLine(hl), contTokens[static_cast<size_t>(i)]) << "line " << i;
            }
        }
        hl.DetachFromLines(&lines);
    }
}

// Long texts, so that steps stop early, and edits that arrive between the
// steps of a stepped rescan: once the steps are finished the stored states
// must still be those of one continuous scan.
TEST(RescanPropertyTest, EditsBetweenStepsLeaveNoStaleStates) {
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> rare(0, 19999);
    auto sparseLine = [&] {
        // Mostly plain lines, so that an opened comment runs on for
        // thousands of lines and a step stops on a changed line.
        const int r = rare(rng);
        if (r < 2) return std::string("x /* open");
        if (r < 3) return std::string("close */ y");
        return std::string("plain ") + std::to_string(r);
    };
    auto randomLine = [&](int32_t below) { return std::uniform_int_distribution<int32_t>(0, below - 1)(rng); };
    for (int round = 0; round < 4; ++round) {
        TVorEditStringList lines;
        TCommentHighlighter hl;
        std::string text;
        for (int i = 0; i < 9000; ++i) text += sparseLine() + "\n";
        lines.SetText(text);
        hl.AttachToLines(&lines);
        hl.SetCurrentLines(&lines);
        hl.ScanRanges();
        for (int edit = 0; edit < 12; ++edit) {
            // A change of state that may run on for thousands of lines ...
            lines.EditInsert(1, randomLine(lines.GetCount()) + 1, pick(rng) % 2 ? "/*" : "*/");
            hl.ScanRangesChunk();
            // ... and, before the next step, edits above where the steps are.
            for (int more = pick(rng) % 3; more > 0; --more) {
                const int32_t limit = hl.NeedsRangeScan() ? std::max(hl.CurrentRanges()->FirstInvalidLine(), 1)
                                                          : lines.GetCount();
                const int32_t at = randomLine(std::min(limit, lines.GetCount()));
                switch (pick(rng) % 3) {
                    case 0: lines.PutString(at, sparseLine()); break;
                    case 1: lines.Insert(at, sparseLine()); break;
                    default: lines.Delete(at); break;
                }
                if (pick(rng) % 2) hl.ScanRangesChunk();
            }
            while (hl.ScanRangesChunk()) {
            }
            hl.ScanRanges();
            ASSERT_FALSE(hl.NeedsRangeScan());
            for (int32_t i = 0; i < lines.GetCount(); ++i) {
                if (i == 0)
                    hl.StartAtLine(0);
                else
                    hl.ContinueNextLine();
                hl.ScanToEol();
                ASSERT_EQ(hl.CurrentRanges()->GetRangeAt(i), hl.GetRange())
                    << "round " << round << " edit " << edit << " line " << i;
            }
        }
        hl.DetachFromLines(&lines);
    }
}

}  // namespace
}  // namespace vor
