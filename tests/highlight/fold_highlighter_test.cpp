// The fold highlighter base through a small brace highlighter: levels,
// end lines, fold nodes per line, interning of end states, saturation.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/highlight/fold_test_highlighter.h"
#include "tests/highlight/line_store_test_util.h"

namespace vor {
namespace {

using test::TBraceFixture;
using test::TBraceFoldHighlighter;

constexpr uint32_t Bits(TVorFoldActions a) { return a.Bits(); }

// Lines 0..6; line 1 holds a block that opens and closes on it, line 4
// closes one block and opens the next, the last line opens a block.
const char* const kLevelText =
    "a {\n"
    "  b { c } d\n"
    "}\n"
    "{ x\n"
    "} { y\n"
    "}\n"
    "last {";

TEST(FoldHighlighterLevels, PerLineQueries) {
    TBraceFixture f(kLevelText);
    auto& h = f.Highlighter;
    ASSERT_EQ(f.Lines.GetCount(), 7);
    struct Row {
        int32_t line, endLevel, minLevel, opening, closing;
    };
    const Row rows[] = {
        {-1, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {1, 1, 1, 0, 0}, {2, 0, 0, 0, 1}, {3, 1, 0, 1, 0},
        {4, 1, 0, 1, 1},  {5, 0, 0, 0, 1}, {6, 0, 0, 0, 0}, {7, 0, 0, 0, 0}, {1000, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(h.FoldBlockEndLevel(r.line), r.endLevel);
        EXPECT_EQ(h.FoldBlockMinLevel(r.line), r.minLevel);
        EXPECT_EQ(h.FoldBlockOpeningCount(r.line), r.opening);
        EXPECT_EQ(h.FoldBlockClosingCount(r.line), r.closing);
    }
}

TEST(FoldHighlighterLevels, EndLinesAndLengths) {
    TBraceFixture f(kLevelText);
    auto& h = f.Highlighter;
    struct Row {
        int32_t line, nodeIndex, endLine, length;
    };
    const Row rows[] = {
        {0, 0, 2, 2},
        {3, 0, 4, 0},  // the end line opens the next block: one line less
        {4, 0, 5, 1},
        {6, 0, 6, 0},  // the last line: nothing after it
        {0, 5, 2, 2},  // a node index past the openings is lowered to the line's end level
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(h.FoldEndLine(r.line, r.nodeIndex), r.endLine);
        EXPECT_EQ(h.FoldLineLength(r.line, r.nodeIndex), r.length);
    }
    EXPECT_EQ(h.FindLineWithMinLevel(0, -5, TVorFoldBlockFilter{}), 6);
    EXPECT_EQ(h.FindLineWithMinLevel(100, 0, TVorFoldBlockFilter{}), 6);
}

TEST(FoldHighlighterLevels, NestedOpeningsOnOneLine) {
    TBraceFixture f("{ {\nx\n}\n}\nend");
    auto& h = f.Highlighter;
    EXPECT_EQ(h.FoldBlockOpeningCount(0), 2);
    EXPECT_EQ(h.FoldEndLine(0, 0), 3);  // the outer block
    EXPECT_EQ(h.FoldEndLine(0, 1), 2);  // the inner block
    EXPECT_EQ(h.FoldLineLength(0, 1), 2);
}

TEST(FoldHighlighterLevels, EmptyTextAndNoCurrentLines) {
    TBraceFixture f("");
    EXPECT_EQ(f.Highlighter.FoldBlockEndLevel(0), 0);
    EXPECT_EQ(f.Highlighter.FindLineWithMinLevel(0, 0, TVorFoldBlockFilter{}), -1);
    TBraceFoldHighlighter lone;
    EXPECT_EQ(lone.FoldBlockOpeningCount(0), 0);
    EXPECT_TRUE(lone.Capabilities().Contains(hcFoldBlocks));
    EXPECT_TRUE(lone.Capabilities().Contains(hcRegistrySettings));
}

TEST(FoldHighlighterLevels, RescanAfterEditUpdatesLevels) {
    TBraceFixture f("{\nx\n}\nend");
    auto& h = f.Highlighter;
    EXPECT_EQ(h.FoldEndLine(0, 0), 2);
    f.Lines.PutString(1, "x {");
    ASSERT_TRUE(h.NeedsRangeScan());
    h.ScanRanges();
    EXPECT_EQ(h.FoldBlockEndLevel(1), 2);
    EXPECT_EQ(h.FoldBlockEndLevel(2), 1);
    EXPECT_EQ(h.FoldEndLine(0, 0), 3);
}

TEST(FoldHighlighterLevels, InsertedLinesWithoutStoredState) {
    TBraceFixture f("{\n}\nend");
    auto& h = f.Highlighter;
    f.Lines.InsertLines(1, 2);
    f.Lines.PutString(2, "{ }");
    ASSERT_EQ(h.CurrentRanges()->GetRangeAt(1), nullptr);
    // Not rescanned yet: a line without a stored state answers 0, and its
    // nodes are collected from the start of a text.
    EXPECT_EQ(h.FoldBlockEndLevel(1), 0);
    const TVorFoldNode n = h.FoldNodeInfo(2)->GetItem(0);
    EXPECT_EQ(n.FoldLevelStart, 0);
    EXPECT_EQ(n.StartX, 0);
    h.ScanRanges();
    EXPECT_EQ(h.FoldBlockEndLevel(1), 1);
    EXPECT_EQ(h.FoldBlockEndLevel(2), 1);
    EXPECT_EQ(h.FoldEndLine(0, 0), 3);
    EXPECT_EQ(h.FoldNodeInfo(2)->GetItem(0).FoldLevelStart, 1);
}

TEST(FoldHighlighterScan, StartCodeFoldBlockFollowsConfigs) {
    TBraceFixture f("[\n]\n(\n)\nend");
    auto& h = f.Highlighter;
    // Brackets: disabled and not essential, so nothing opens.
    EXPECT_EQ(h.FoldBlockEndLevel(0), 0);
    EXPECT_EQ(h.FoldNodeInfo(0)->Count(), 0);
    // Parens lie beyond the configs and always open.
    EXPECT_EQ(h.FoldBlockEndLevel(2), 1);

    h.ForceBrackets = true;
    h.ScanAllRanges();
    EXPECT_EQ(h.FoldBlockEndLevel(0), 1);
    EXPECT_EQ(h.FoldBlockClosingCount(1), 1);

    // Enabling the config (which reports a change) also opens them.
    h.ForceBrackets = false;
    h.GetFoldConfig(TBraceFoldHighlighter::kBracket)->SetEnabled(true);
    h.ScanAllRanges();
    EXPECT_EQ(h.FoldBlockEndLevel(0), 1);
}

TEST(FoldHighlighterScan, TopCodeFoldBlockTypeAndStrayClosers) {
    TBraceFixture f("( <\n} ) >\nend");
    auto& h = f.Highlighter;
    h.StartAtLine(0);
    h.ScanToEol();
    EXPECT_EQ(h.TopCodeFoldBlockType(0), TBraceFoldHighlighter::kAngle);
    EXPECT_EQ(h.TopCodeFoldBlockType(1), TBraceFoldHighlighter::kParen);
    EXPECT_EQ(h.TopCodeFoldBlockType(2), 0u);
    EXPECT_EQ(h.TopCodeFoldBlockType(5), 0u);
    EXPECT_EQ(h.CurrentRange()->NestLevel(), 2);
    EXPECT_EQ(h.CurrentRange()->FoldLevel(), 1);  // angles nest without folding

    // A closer with nothing open changes nothing and reports nothing.
    h.ResetRange();
    h.EndCodeFoldBlock(true);
    EXPECT_EQ(h.CurrentRange()->NestLevel(), 0);
    EXPECT_EQ(h.CurrentRange()->TopBlock(), h.RootBlock());
}

TEST(FoldHighlighterInterning, EqualStatesShareOneObject) {
    TBraceFixture f("{\na\nb\n\"open\nstill\"\n}\nend");
    auto& h = f.Highlighter;
    TVorHighlighterRangeList* ranges = h.CurrentRanges();
    ASSERT_NE(ranges, nullptr);
    // Lines 1 and 2 end inside the same block with the same scanner state.
    EXPECT_EQ(ranges->GetRangeAt(1), ranges->GetRangeAt(2));
    EXPECT_NE(ranges->GetRangeAt(0), ranges->GetRangeAt(1));  // line 0 started lower
    // Line 3 ends inside a string: another state, another object.
    EXPECT_NE(ranges->GetRangeAt(3), ranges->GetRangeAt(2));
    const auto* inString = static_cast<const TVorCustomHighlighterRange*>(ranges->GetRangeAt(3));
    EXPECT_EQ(inString->RangeType(), TBraceFoldHighlighter::kInString);
    // Line 4 closes the string and ends like lines 1 and 2 again.
    EXPECT_EQ(ranges->GetRangeAt(4), ranges->GetRangeAt(1));

    // Changing line 2 so that it ends in a string gives it a new object and
    // leaves line 1 alone; line 3 now closes that string and ends as line 1
    // did, line 4 opens one and ends as line 2 does now.
    const TVorRangeValue before = ranges->GetRangeAt(2);
    f.Lines.PutString(2, "b \"");
    h.ScanRanges();
    EXPECT_NE(ranges->GetRangeAt(2), before);
    EXPECT_EQ(ranges->GetRangeAt(1), before);
    EXPECT_EQ(ranges->GetRangeAt(3), before);
    EXPECT_EQ(ranges->GetRangeAt(4), ranges->GetRangeAt(2));
    // Stored states are the store's objects.
    EXPECT_EQ(h.RangeStore()->GetEqual(static_cast<const TVorCustomHighlighterRange*>(before)), before);
}

TEST(FoldHighlighterInterning, OneStorePerClassFreedWithTheLastHighlighter) {
    const int32_t storesBefore = TVorCustomHighlighterRanges::StoreCount();
    {
        auto a = std::make_unique<TBraceFixture>("{\nx\n}\nend");
        auto b = std::make_unique<TBraceFixture>("{\n{\n}\n}\nend");
        ASSERT_EQ(a->Highlighter.RangeStore(), b->Highlighter.RangeStore());
        TVorCustomHighlighterRanges* store = a->Highlighter.RangeStore();
        EXPECT_EQ(store->RefCount(), 2);
        EXPECT_GE(store->Count(), 4);
        EXPECT_EQ(TVorCustomHighlighterRanges::StoreCount(), storesBefore + 1);
        a.reset();
        EXPECT_EQ(store->RefCount(), 1);
        EXPECT_EQ(TVorCustomHighlighterRanges::StoreCount(), storesBefore + 1);
    }
    EXPECT_EQ(TVorCustomHighlighterRanges::StoreCount(), storesBefore);
    TBraceFixture fresh("x");
    EXPECT_EQ(fresh.Highlighter.RangeStore()->Count(), 1);  // only the states of this text
}

// Actions of a node as a number, for readable tables.
uint32_t A(std::initializer_list<TVorFoldAction> actions) { return TVorFoldActions(actions).Bits(); }

TEST(FoldNodes, NodesOfEachLine) {
    TBraceFixture f(kLevelText);
    auto& h = f.Highlighter;
    struct Expect {
        int32_t line, startX, endX, foldStart, foldEnd, nestStart, nestEnd;
        uint32_t actions;
    };
    const uint32_t open = A({fnaOpen, fnaFoldOpen, fnaFoldable, fnaFold, fnaNodeReported});
    const uint32_t close = A({fnaClose, fnaFoldClose, fnaFoldable, fnaNodeReported});
    const std::vector<std::vector<Expect>> lines = {
        {{0, 2, 3, 0, 1, 0, 1, open}},
        {{1, 4, 5, 1, 2, 1, 2, A({fnaOpen, fnaOneLine, fnaOneLineOpen})},
         {1, 8, 9, 2, 1, 2, 1, A({fnaClose, fnaOneLine, fnaOneLineClose})}},
        {{2, 0, 1, 1, 0, 1, 0, close}},
        {{3, 0, 1, 0, 1, 0, 1, open}},
        {{4, 0, 1, 1, 0, 1, 0, close}, {4, 2, 3, 0, 1, 0, 1, open}},
        {{5, 0, 1, 1, 0, 1, 0, close}},
        {{6, 5, 6, 0, 1, 0, 1, open}},
    };
    for (size_t line = 0; line < lines.size(); ++line) {
        SCOPED_TRACE(line);
        TVorFoldNodeInfoList* list = h.FoldNodeInfo(static_cast<int32_t>(line));
        ASSERT_EQ(list->Line(), static_cast<int32_t>(line));
        ASSERT_EQ(list->Count(), static_cast<int32_t>(lines[line].size()));
        for (size_t i = 0; i < lines[line].size(); ++i) {
            const Expect& e = lines[line][i];
            const TVorFoldNode n = list->GetItem(static_cast<int32_t>(i));
            EXPECT_EQ(n.Line, e.line);
            EXPECT_EQ(n.Index, static_cast<int32_t>(i));
            EXPECT_EQ(n.AllIndex, static_cast<int32_t>(i));
            EXPECT_EQ(n.StartX, e.startX);
            EXPECT_EQ(n.EndX, e.endX);
            EXPECT_EQ(n.FoldLevelStart, e.foldStart);
            EXPECT_EQ(n.FoldLevelEnd, e.foldEnd);
            EXPECT_EQ(n.NestLevelStart, e.nestStart);
            EXPECT_EQ(n.NestLevelEnd, e.nestEnd);
            EXPECT_EQ(Bits(n.Actions), e.actions) << std::hex << Bits(n.Actions);
            EXPECT_EQ(n.BlockType, TBraceFoldHighlighter::kBrace);
            EXPECT_EQ(n.CompatibleType, TBraceFoldHighlighter::kBrace);
            EXPECT_EQ(n.Group, 1);
        }
    }
    // Outside the text there are no nodes, also right after a line that
    // has some.
    EXPECT_EQ(h.FoldNodeInfo(7)->Count(), 0);
    ASSERT_EQ(h.FoldNodeInfo(1)->Count(), 2);
    TVorFoldNodeInfoList* none = h.FoldNodeInfo(-1);
    EXPECT_EQ(none->Count(), 0);
    EXPECT_EQ(none->Line(), -1);
    EXPECT_EQ(h.FoldNodeInfo(1)->Count(), 2);
}

TEST(FoldNodes, ActionBitsByConfigAndType) {
    TBraceFixture f("(\n)\n<\n>\nend");
    auto& h = f.Highlighter;
    // A type beyond the configs: foldable, fold, markup, outline.
    EXPECT_EQ(Bits(h.FoldNodeInfo(0)->GetItem(0).Actions), 0x8182Du);
    EXPECT_EQ(Bits(h.FoldNodeInfo(1)->GetItem(0).Actions),
              A({fnaClose, fnaFoldClose, fnaFoldable, fnaMarkup, fnaOutline, fnaNodeReported}));
    // Angles nest without raising the fold level of the range, but their
    // config folds, so their nodes count fold levels.
    const TVorFoldNode angle = h.FoldNodeInfo(2)->GetItem(0);
    EXPECT_EQ(angle.NestLevelStart, 0);
    EXPECT_EQ(angle.NestLevelEnd, 1);
    EXPECT_EQ(angle.FoldLevelEnd, 1);
    EXPECT_EQ(h.FoldBlockEndLevel(2), 0);

    // A known type whose config is disabled (opened by force) adds no bits
    // and does not count fold levels.
    TBraceFixture g("[\n]\nend");
    g.Highlighter.ForceBrackets = true;
    g.Highlighter.ScanAllRanges();
    const TVorFoldNode bracket = g.Highlighter.FoldNodeInfo(0)->GetItem(0);
    EXPECT_EQ(Bits(bracket.Actions), A({fnaOpen, fnaFoldOpen, fnaNodeReported}));
    EXPECT_EQ(bracket.FoldLevelEnd, bracket.FoldLevelStart);
}

TEST(FoldNodes, OneLineBlockThatCanBeHidden) {
    TBraceFixture f("{ }\nend");
    auto& h = f.Highlighter;
    h.GetFoldConfig(TBraceFoldHighlighter::kBrace)->SetModes({fmFold, fmHide});
    h.ScanAllRanges();
    TVorFoldNodeInfoList* list = h.FoldNodeInfo(0);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(Bits(list->GetItem(0).Actions),
              A({fnaOpen, fnaFoldOpen, fnaFoldable, fnaHide, fnaOneLine, fnaOneLineOpen}));
    EXPECT_EQ(Bits(list->GetItem(1).Actions),
              A({fnaClose, fnaFoldClose, fnaFoldable, fnaOneLine, fnaOneLineClose}));
    // A hideable pair stays a fold start: the next pair at the same level
    // must pair with its own opener, the nearest one before the closer.
    f.Lines.PutString(0, "{ } { }");
    h.ScanRanges();
    list = h.FoldNodeInfo(0);
    ASSERT_EQ(list->Count(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(list->GetItem(i).Actions.Contains(fnaOneLine)) << i;
}

TEST(FoldNodes, SameTokenCloseOpen) {
    TBraceFixture f("{\n|\n}\nend");
    auto& h = f.Highlighter;
    TVorFoldNodeInfoList* list = h.FoldNodeInfo(1);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_TRUE(list->GetItem(0).Actions.Contains(fnaSameTokenCloseOpen));
    EXPECT_TRUE(list->GetItem(1).Actions.Contains(fnaSameTokenCloseOpen));
    EXPECT_TRUE(list->GetItem(0).Actions.Contains(fnaClose));
    EXPECT_EQ(h.FoldLineLength(0, 0), 0);  // line 1 closes the block and opens the next
    EXPECT_EQ(h.FoldEndLine(1, 0), 2);
}

TEST(FoldNodes, FiltersAndInvalidEntries) {
    TBraceFixture f("{\n} {\n}\nend");
    auto& h = f.Highlighter;
    TVorFoldNodeInfoList* list = h.FoldNodeInfo(1);
    ASSERT_EQ(list->Count(), 2);
    list->SetActionFilter({fnaOpen});
    EXPECT_EQ(list->Count(), 1);
    TVorFoldNode n = list->GetItem(0);
    EXPECT_EQ(n.Index, 0);
    EXPECT_EQ(n.AllIndex, 1);
    EXPECT_EQ(n.StartX, 2);
    for (int32_t bad : {-1, 1, 99}) {
        const TVorFoldNode inv = list->GetItem(bad);
        EXPECT_EQ(Bits(inv.Actions), A({fnaInvalid}));
        EXPECT_EQ(inv.Index, -1);
        EXPECT_EQ(inv.Line, 1);
    }
    list->SetGroupFilter(2);
    EXPECT_EQ(list->Count(), 0);
    list->SetGroupFilter(1);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->CountEx({}, 0), 2);
    EXPECT_EQ(list->CountEx({fnaClose}, 1), 1);
    EXPECT_EQ(list->CountEx({fnaClose}, 3), 0);
    EXPECT_EQ(list->NodeInfoEx(0, {fnaClose}, 0).StartX, 0);
    EXPECT_EQ(list->NodeInfoEx(1, {fnaClose}, 0).Index, -1);
    // Asking the highlighter again clears the filters (the same line is
    // kept without collecting again).
    TVorFoldNodeInfoList* again = h.FoldNodeInfo(1);
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->Count(), 2);
    // SetLine keeps the filter.
    list->SetActionFilter({fnaClose});
    list->SetLine(2);
    EXPECT_EQ(list->Line(), 2);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0).Line, 2);
    // Asking the highlighter for another line clears the filters too.
    EXPECT_EQ(h.FoldNodeInfo(0), list);
    EXPECT_TRUE(list->ActionFilter().Empty());
    EXPECT_EQ(list->Count(), 1);
    EXPECT_TRUE(list->GetItem(0).Actions.Contains(fnaOpen));
}

TEST(FoldNodes, HeldListStaysWhileTheHighlighterMovesOn) {
    TBraceFixture f("{\n} {\n}\nend");
    auto& h = f.Highlighter;
    TVorFoldNodeInfoList* first = h.FoldNodeInfo(0);
    EXPECT_EQ(h.FoldNodeInfo(1), first);  // reused while nobody holds it
    TVorFoldNodeInfoListRef held(h.FoldNodeInfo(1));
    TVorFoldNodeInfoList* next = h.FoldNodeInfo(2);
    EXPECT_NE(next, held.Get());
    EXPECT_EQ(held->Line(), 1);
    EXPECT_EQ(held->Count(), 2);
    EXPECT_EQ(held->RefCount(), 1);  // the highlighter let go of it
    // A rescan empties the highlighter's own list but not the held one.
    h.ScanAllRanges();
    EXPECT_EQ(held->Count(), 2);
    EXPECT_EQ(h.NodeListCache()->Line(), -1);
    // The held list can still be moved to another line by its holder.
    held->SetLine(0);
    EXPECT_EQ(held->Count(), 1);
}

TEST(FoldNodes, EditsAreSeenByTheNextAsk) {
    TBraceFixture f("{\nx\n}\nend");
    auto& h = f.Highlighter;
    EXPECT_EQ(h.FoldNodeInfo(1)->Count(), 0);
    f.Lines.PutString(1, "x { }");
    // Invalid lines: the cached list is not trusted.
    EXPECT_EQ(h.FoldNodeInfo(1)->Count(), 2);
}

TEST(FoldNodes, ListOutlivesItsHighlighter) {
    TVorFoldNodeInfoListRef held;
    {
        TBraceFixture f("{\n}\nend");
        held = TVorFoldNodeInfoListRef(f.Highlighter.FoldNodeInfo(0));
    }
    EXPECT_EQ(held->Highlighter(), nullptr);
    EXPECT_EQ(held->Count(), 1);
    EXPECT_THROW(held->SetLine(1), EVorEditError);
}

TEST(FoldNodes, FailingScannerLeavesNothingHalfDone) {
    TBraceFixture f("{\n{ ! }\n}\nend");
    auto& h = f.Highlighter;
    h.ThrowOnBang = true;
    EXPECT_THROW(h.FoldNodeInfo(1), std::runtime_error);
    EXPECT_FALSE(h.IsCollectingNodes());
    EXPECT_EQ(h.CollectingList(), nullptr);
    TVorFoldNodeInfoList* cache = h.NodeListCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->Count(), -1);  // the partial nodes are not passed off as the line's
    EXPECT_EQ(cache->Line(), -1);
    h.ThrowOnBang = false;
    EXPECT_EQ(h.FoldNodeInfo(1)->Count(), 2);
    // The range scan fails the same way and can be run again.
    h.ThrowOnBang = true;
    EXPECT_THROW(h.ScanAllRanges(), std::runtime_error);
    EXPECT_FALSE(h.IsScanning());
    h.ThrowOnBang = false;
    h.ScanRanges();
    EXPECT_FALSE(h.NeedsRangeScan());
    EXPECT_EQ(h.FoldBlockEndLevel(1), 1);
}

TEST(FoldNodes, ManyUnmatchedOpenersStillScan) {
    constexpr int32_t kOpeners = 100000;
    // All on one line.
    {
        TBraceFixture f(std::string(kOpeners, '{') + "\nend");
        auto& h = f.Highlighter;
        EXPECT_EQ(h.FoldBlockEndLevel(0), kOpeners);
        EXPECT_EQ(h.FoldBlockOpeningCount(0), kOpeners);
        EXPECT_EQ(h.FoldBlockClosingCount(1), kOpeners);
        TVorFoldNodeInfoList* list = h.FoldNodeInfo(0);
        ASSERT_EQ(list->Count(), kOpeners);
        EXPECT_EQ(list->GetItem(kOpeners - 1).FoldLevelEnd, kOpeners);
        EXPECT_EQ(h.FoldEndLine(0, 0), 1);
    }
    // One per line.
    {
        std::string text;
        for (int32_t i = 0; i < kOpeners; ++i) text += "{\n";
        text += "end";
        TBraceFixture f(text);
        auto& h = f.Highlighter;
        EXPECT_EQ(h.FoldBlockEndLevel(kOpeners - 1), kOpeners);
        EXPECT_EQ(h.FoldEndLine(0, 0), kOpeners);
        EXPECT_EQ(h.FoldNodeInfo(kOpeners - 1)->GetItem(0).FoldLevelStart, kOpeners - 1);
        // Closing them all again on the last line rescans.
        f.Lines.PutString(kOpeners, std::string(kOpeners, '}'));
        h.ScanRanges();
        EXPECT_EQ(h.FoldBlockClosingCount(kOpeners), kOpeners);
    }
}

TEST(FoldConfigs, ChangesReachTheHooksOnce) {
    TBraceFoldHighlighter h;
    int calls = 0;
    bool needScan = false;
    static const char tag = 0;
    h.AddChangeHook(TVorNotifyEvent(&h, &tag, [&](TVorObject*) {
        ++calls;
        needScan = h.AttributeChangeNeedScan();
    }));
    TVorCustomFoldConfig other({fmFold, fmHide, fmMarkup}, true);
    other.SetEnabled(false);
    other.SetModes({fmHide, fmMarkup});
    h.SetFoldConfig(TBraceFoldHighlighter::kBrace, other);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(needScan);
    EXPECT_FALSE(h.AttributeChangeNeedScan());
    TVorCustomFoldConfig* c = h.GetFoldConfig(TBraceFoldHighlighter::kBrace);
    EXPECT_FALSE(c->Enabled());
    EXPECT_EQ(c->Modes(), (TVorCustomFoldConfigModes{fmHide, fmMarkup}));
    EXPECT_EQ(c->FoldActions().Bits(), 0x814u);
    EXPECT_THROW(h.GetFoldConfig(3), ERangeError);
    EXPECT_THROW(h.GetFoldConfig(-1), ERangeError);
}

// Which nodes of a line are paired as a block that opens and closes on
// it: the closer pairs with the opener at its own level, not with the
// first or last opener of the line, and a closer of a block from an
// earlier line stays a fold end.
TEST(FoldNodes, OneLinePairsMatchByLevel) {
    TBraceFixture f(
        "{\n"
        "} { }\n"
        "{ { } }\n"
        "{ {\n"
        "{ } }\n"
        "}\n"
        "( )\n"
        "end");
    auto& h = f.Highlighter;
    struct Row {
        int32_t line;
        std::vector<bool> oneLine;
    };
    const Row rows[] = {
        {1, {false, true, true}},
        {2, {true, true, true, true}},
        {4, {true, true, false}},
        {6, {true, true}},  // a type beyond the configs pairs the same way
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        TVorFoldNodeInfoList* list = h.FoldNodeInfo(r.line);
        ASSERT_EQ(list->Count(), static_cast<int32_t>(r.oneLine.size()));
        for (int32_t i = 0; i < list->Count(); ++i) {
            SCOPED_TRACE(i);
            const TVorFoldActions a = list->GetItem(i).Actions;
            const bool opening = a.Contains(fnaOpen);
            EXPECT_EQ(a.Contains(fnaOneLine), r.oneLine[static_cast<size_t>(i)]);
            EXPECT_EQ(a.Contains(opening ? fnaOneLineOpen : fnaOneLineClose), r.oneLine[static_cast<size_t>(i)]);
            // A paired node no longer counts as a fold; an unpaired one does.
            EXPECT_EQ(a.Contains(opening ? fnaFoldOpen : fnaFoldClose), !r.oneLine[static_cast<size_t>(i)]);
            EXPECT_EQ(a.Contains(fnaNodeReported), !r.oneLine[static_cast<size_t>(i)]);
            EXPECT_EQ(a.Contains(fnaFoldable), !r.oneLine[static_cast<size_t>(i)]);
        }
    }
    // Only the unpaired nodes are fold starts and ends.
    TVorFoldNodeInfoList* list = h.FoldNodeInfo(4);
    EXPECT_EQ(list->CountEx({fnaFoldClose}, 0), 1);
    list->SetActionFilter({fnaFoldClose});
    EXPECT_EQ(list->GetItem(0).AllIndex, 2);
}

TEST(FoldNodes, ChangingTheCurrentLinesForgetsTheNodes) {
    TBraceFixture f("x\n{ }\nend");
    auto& h = f.Highlighter;
    ASSERT_EQ(h.FoldNodeInfo(1)->Count(), 2);
    test::TFoldTestLines other;
    other.SetText("{\nx\n}\nend");
    h.AttachToLines(&other);
    h.SetCurrentLines(&other);
    h.ScanRanges();
    ASSERT_FALSE(h.NeedsRangeScan());
    // The same line number in another, fully scanned store.
    EXPECT_EQ(h.FoldNodeInfo(1)->Count(), 0);
    EXPECT_EQ(h.FoldNodeInfo(2)->GetItem(0).Actions.Contains(fnaClose), true);
    h.SetCurrentLines(&f.Lines);
    EXPECT_EQ(h.FoldNodeInfo(2)->Count(), 0);
    h.DetachFromLines(&other);
}

// A fold highlighter whose configs come enabled from their factory; it
// scans nothing.
class TPreEnabledFoldHighlighter : public TVorCustomFoldHighlighter {
public:
    TPreEnabledFoldHighlighter() : TVorCustomFoldHighlighter(nullptr) {}
    int32_t GetFoldConfigCount() const override { return 1; }
    int32_t GetFoldConfigInstanceCount() const override { return 2; }
    std::unique_ptr<TVorCustomFoldConfig> CreateFoldConfigInstance(int32_t /*index*/) override {
        auto config = std::make_unique<TVorCustomFoldConfig>();
        config->SetEnabled(true);
        return config;
    }
    TVorHighlighterAttributes* GetDefaultAttribute(TVorDefaultAttributeKind) const override { return nullptr; }
    bool GetEol() override { return true; }
    std::string GetToken() const override { return {}; }
    void GetTokenRef(const char*& start, int32_t& length) override {
        start = "";
        length = 0;
    }
    TVorHighlighterAttributes* GetTokenAttribute() override { return nullptr; }
    int32_t GetTokenKind() override { return 0; }
    int32_t GetTokenPos() override { return 0; }
    void Next() override {}
};

TEST(FoldConfigs, InstancesStartDisabledAndReportToTheHighlighter) {
    TPreEnabledFoldHighlighter h;
    int calls = 0;
    static const char tag = 0;
    h.AddChangeHook(TVorNotifyEvent(&h, &tag, [&](TVorObject*) { ++calls; }));
    // One instance per entry (more than the configurable types), each
    // disabled without a report while the highlighter was set up.
    for (int32_t i = 0; i < 2; ++i) EXPECT_FALSE(h.GetFoldConfig(i)->Enabled()) << i;
    EXPECT_EQ(calls, 0);
    EXPECT_THROW(h.GetFoldConfig(2), ERangeError);
    h.GetFoldConfig(1)->SetModes({});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(h.CurrentRange()->TopBlock(), h.RootBlock());
    EXPECT_EQ(h.NodeListCache(), nullptr);
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// A plain model of the brace highlighter's blocks: per line the fold level
// at its end, the lowest level on it and the number of fold nodes.
struct TModelLine {
    int32_t endLevel, minLevel, nodes;
};

std::vector<TModelLine> ModelOf(const std::vector<std::string>& lines) {
    std::vector<TModelLine> result;
    std::vector<char> stack;
    bool inString = false;
    int32_t level = 0;
    for (const std::string& s : lines) {
        TModelLine m{0, level, 0};
        auto close = [&](char type, bool folds) {
            if (stack.empty() || stack.back() != type) return false;
            stack.pop_back();
            ++m.nodes;
            if (folds) m.minLevel = std::min(m.minLevel, --level);
            return true;
        };
        auto open = [&](char type, bool folds) {
            stack.push_back(type);
            ++m.nodes;
            if (folds) ++level;
        };
        for (char c : s) {
            if (inString) {
                if (c == '"') inString = false;
                continue;
            }
            switch (c) {
                case '{': open('{', true); break;
                case '}': close('{', true); break;
                case '(': open('(', true); break;
                case ')': close('(', true); break;
                case '<': open('<', false); break;
                case '>': close('<', false); break;
                case '|': close('{', true); open('{', true); break;
                case '"': inString = true; break;
                default: break;
            }
        }
        m.endLevel = level;
        result.push_back(m);
    }
    if (!result.empty()) result.back().endLevel = result.back().minLevel = 0;
    return result;
}

TEST(FoldHighlighterRandom, MatchesAModelAndIncrementalRescansMatchFullScans) {
    std::mt19937 rng(12345);
    const std::string alphabet = "{}{}()<>[]|\" xy";
    auto randomLine = [&] {
        std::string s;
        const int n = static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
        return s;
    };
    std::vector<std::string> lines;
    std::string text;
    for (int i = 0; i < 150; ++i) {
        lines.push_back(randomLine());
        if (i > 0) text += '\n';
        text += lines.back();
    }
    TBraceFixture f(text);
    auto& h = f.Highlighter;
    ASSERT_EQ(f.Lines.GetCount(), 150);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // Edit a few lines, then rescan only what changed.
        for (int e = 0; e < 3; ++e) {
            const auto at = static_cast<int32_t>(rng() % lines.size());
            lines[static_cast<size_t>(at)] = randomLine();
            f.Lines.PutString(at, lines[static_cast<size_t>(at)]);
        }
        h.ScanRanges();
        const auto facts = [](TBraceFoldHighlighter& b, int32_t i) {
            return std::vector<int32_t>{b.FoldBlockEndLevel(i), b.FoldBlockMinLevel(i), b.FoldNodeInfo(i)->CountAll()};
        };
        ASSERT_TRUE(test::RescanMatchesFreshScan(h, f.Lines, false, facts, [](TBraceFoldHighlighter&) {}));

        const std::vector<TModelLine> model = ModelOf(lines);
        for (int32_t i = 0; i < 150; ++i) {
            const TModelLine& m = model[static_cast<size_t>(i)];
            ASSERT_EQ(h.FoldBlockEndLevel(i), m.endLevel) << "line " << i;
            ASSERT_EQ(h.FoldBlockMinLevel(i), m.minLevel) << "line " << i;
            ASSERT_EQ(h.FoldNodeInfo(i)->CountAll(), m.nodes) << "line " << i;
        }
    }
}

}  // namespace
}  // namespace vor
