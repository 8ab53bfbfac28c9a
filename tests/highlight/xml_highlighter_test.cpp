// The tag-matching highlighter base through a small tag highlighter:
// matching of closing tags on the same and on earlier lines, the stored
// tag information, rescans after edits against fresh scans and a model.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/range_error.h"
#include "highlight/ascii_case.h"
#include "tests/highlight/line_store_test_util.h"
#include "tests/highlight/tag_test_highlighter.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

using test::TTagTestHighlighter;

// The line store with the tag highlighter attached and scanned.
struct TTagFixture {
    TVorEditStringList Lines;
    TTagTestHighlighter Highlighter;

    explicit TTagFixture(const std::string& text) {
        Lines.SetText(text);
        Highlighter.AttachToLines(&Lines);
        Highlighter.SetCurrentLines(&Lines);
        Highlighter.ScanRanges();
    }
    ~TTagFixture() { Highlighter.DetachFromLines(&Lines); }
    TTagFixture(const TTagFixture&) = delete;
    TTagFixture& operator=(const TTagFixture&) = delete;

    TVorXmlTagInfo Info(int32_t line) {
        TVorXmlTagInfo info;
        Highlighter.XmlRanges()->GetTagInfo(line, info);
        return info;
    }
    std::vector<int16_t> Closes(int32_t line) { return Info(line).CloseCounts; }
    std::vector<std::string> Opens(int32_t line) { return Info(line).OpenTags; }
    // Blocks of any kind open at a line end.
    int32_t NestAt(int32_t line) {
        const auto* range = static_cast<const TVorCustomHighlighterRange*>(Highlighter.CurrentRanges()->GetRangeAt(line));
        return range ? range->NestLevel() : -1;
    }
};

using Counts = std::vector<int16_t>;
using Names = std::vector<std::string>;

TEST(XmlHighlighterMatching, ClosingTagsOnFixtures) {
    struct Case {
        const char* text;
        int32_t line;      // the line whose closing tags are checked
        Counts closes;     // its stored counts
        int32_t nestAfter; // blocks open at its end
    };
    const Case cases[] = {
        // Opened on one line, closed two levels down on the next.
        {"<a><b><c>\n</b>\nx", 1, {2}, 1},
        // Never opened: closes nothing.
        {"<a>\n</x>\nx", 1, {0}, 1},
        // ASCII case does not matter.
        {"<DIV>\n</div>\nx", 1, {1}, 0},
        {"<div>\n</DiV>\nx", 1, {1}, 0},
        // Two closings on one line reach two earlier lines.
        {"<html>\n<body>\n</body></html>\nx", 2, {1, 1}, 0},
        // A nameless block between is closed with the tag, on later lines...
        {"<div>{\n}\n</div>\nx", 2, {1}, 0},
        {"<div>{\nx\n</div>\nx", 2, {2}, 0},
        // ... and on the same line.
        {"<a>{</a>\nx", 0, {2}, 0},
        {"<a>\n{ <b> { </a>\nx", 1, {4}, 0},
        // Unclosed tags inside are closed with their parent.
        {"<a>\n<b>\n<c>\n</a>\nx", 3, {3}, 0},
        // Stray closings close nothing, also between matching ones.
        {"<a>\n</b></a></a>\nx", 1, {0, 1, 0}, 0},
        // Self-closing tags open nothing.
        {"<a><br/>\n</a>\nx", 1, {1}, 0},
        // Nested tags of one name: the innermost closes first.
        {"<a>\n<a>\n</a>\nx", 2, {1}, 1},
        // A closing tag without a name closes the innermost block.
        {"<a>\n</>\nx", 1, {1}, 0},
        {"</>\nx", 0, {0}, 0},
        {"<a>{\n</>\nx", 1, {1}, 1},
        // A tag whose config is disabled nests without folding and is
        // still matched across lines.
        {"<pre>\ntext\n</pre>\nx", 2, {1}, 0},
        {"<pre><a>\n</pre>\nx", 1, {2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTagFixture f(c.text);
        EXPECT_EQ(f.Closes(c.line), c.closes);
        EXPECT_EQ(f.NestAt(c.line), c.nestAfter);
    }
}

TEST(XmlHighlighterMatching, OpenTagsAndFoldLevels) {
    TTagFixture f("<A><b><c/>\n<d></d>{\n</b>\n<pre>\nx\n</a>\nend");
    auto& h = f.Highlighter;
    EXPECT_EQ(f.Opens(0), (Names{"a", "b"}));
    EXPECT_EQ(f.Opens(1), Names{});  // d closed on its line; the brace has no name
    EXPECT_EQ(f.Closes(1), Counts{1});
    EXPECT_EQ(f.Opens(3), Names{"pre"});
    struct Row {
        int32_t line, endLevel, minLevel;
    };
    const Row rows[] = {{0, 2, 0}, {1, 3, 2}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 0, 0}, {6, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(h.FoldBlockEndLevel(r.line), r.endLevel);
        EXPECT_EQ(h.FoldBlockMinLevel(r.line), r.minLevel);
    }
    EXPECT_EQ(f.NestAt(3), 2);  // a and the non-folding pre
    EXPECT_EQ(h.FoldEndLine(0, 0), 5);
    EXPECT_EQ(h.FoldEndLine(0, 1), 2);
}

TEST(XmlHighlighterMatching, EqualBlocksWithOtherNamesAreOtherStates) {
    TTagFixture f("<a>\nx\n</a>\n<c>\nx\n</c>\n<a>\nx\nend");
    const TVorHighlighterRangeList* ranges = f.Highlighter.CurrentRanges();
    EXPECT_NE(ranges->GetRangeAt(1), ranges->GetRangeAt(4));  // a open, c open
    EXPECT_EQ(ranges->GetRangeAt(1), ranges->GetRangeAt(7));  // a open both times
}

TEST(XmlHighlighterRescan, RenamingAnOpeningTagRescansItsClosingTag) {
    TTagFixture f("<a>\nx\ny\nz\n</a>\nend");
    EXPECT_EQ(f.Closes(4), Counts{1});
    // Same blocks, another name: the closing tag far below no longer matches.
    f.Lines.PutString(0, "<b>");
    f.Highlighter.ScanRanges();
    EXPECT_EQ(f.Opens(0), Names{"b"});
    EXPECT_EQ(f.Closes(4), Counts{0});
    EXPECT_EQ(f.NestAt(4), 1);
    f.Lines.PutString(0, "<A>");
    f.Highlighter.ScanRanges();
    EXPECT_EQ(f.Opens(0), Names{"a"});
    EXPECT_EQ(f.Closes(4), Counts{1});
    EXPECT_EQ(f.NestAt(4), 0);
}

TEST(XmlHighlighterRescan, ChangedTagsOfALineContinueTheRescan) {
    test::TReportingLines<TVorEditStringList> lines;
    lines.SetText("<a></a>\nx\ny");
    TTagTestHighlighter h;
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanRanges();
    // Same end state (nothing open), other closings: the line's information
    // changes and is stored.
    lines.PutString(0, "<a></b></a>");
    lines.Reports.clear();
    h.ScanRanges();
    TVorXmlTagInfo info;
    h.XmlRanges()->GetTagInfo(0, info);
    EXPECT_EQ(info.CloseCounts, (Counts{0, 1}));
    ASSERT_FALSE(lines.Reports.empty());
    // The rescan went on to the next line.
    EXPECT_GE(lines.Reports.back().Count, 2);
    h.DetachFromLines(&lines);
}

TEST(XmlHighlighterMatching, PaintingReusesTheStoredCounts) {
    TTagFixture f("<a>\n<b>{\n</a>\nx");
    const TVorXmlTagInfo before = f.Info(2);
    TVorFoldNodeInfoList* nodes = f.Highlighter.FoldNodeInfo(2);
    EXPECT_EQ(nodes->CountAll(), 3);  // the brace, b and a close
    EXPECT_EQ(f.Info(2), before);
    EXPECT_FALSE(f.Highlighter.NeedsRangeScan());
}

TEST(XmlHighlighterMatching, CloseCountsSaturate) {
    const std::string braces(40000, '{');
    TTagFixture f("<a>\n" + braces + "\n</a>\nx");
    EXPECT_EQ(f.Closes(2), Counts{32767});
    EXPECT_EQ(f.NestAt(2), 0);
    EXPECT_EQ(f.Highlighter.FoldBlockEndLevel(2), 0);
    // Collecting the nodes of the line (outside the rescan) still closes
    // every block.
    EXPECT_EQ(f.Highlighter.FoldNodeInfo(2)->CountAll(), 40001);
}

TEST(XmlHighlighterMatching, BlockTypeOutsideTheConfigsIsARangeError) {
    TTagTestHighlighter h;
    EXPECT_THROW(h.StartXmlCodeFoldBlock(3), ERangeError);
}

TEST(XmlRangeList, RecordsKeepTheirTagsThroughEdits) {
    TTagFixture f("<l0>\n<l1>\n<l2>\n<l3>\n<l4>\nend");
    auto* list = f.Highlighter.XmlRanges();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->TagInfoOffset(), TVorHighlighterRangeList::kRangeRecordSize);
    EXPECT_EQ(f.Opens(3), Names{"l3"});
    // Deleting lines 1 and 2 drops their records; the others move up.
    f.Lines.EditLinesDelete(2, 2);
    EXPECT_EQ(list->Count(), 4);
    EXPECT_EQ(f.Opens(1), Names{"l3"});
    f.Highlighter.ScanRanges();
    EXPECT_EQ(f.Opens(0), Names{"l0"});
    EXPECT_EQ(f.Opens(1), Names{"l3"});
    EXPECT_EQ(f.Opens(2), Names{"l4"});
    // Inserted lines get empty records.
    f.Lines.EditLinesInsert(2, 2, "");
    EXPECT_EQ(f.Opens(2), Names{});
    EXPECT_EQ(f.Opens(4), Names{"l4"});
    // Outside the lines: empty.
    EXPECT_EQ(f.Opens(-1), Names{});
    EXPECT_EQ(f.Opens(100), Names{});
    EXPECT_THROW(list->SetCloseCounts(100, Counts{1}), ERangeError);
}

TEST(XmlRangeList, MovesReleaseOverwrittenRecords) {
    // Row i holds i + 1 counts of value i: rows 0 .. 5 inside the record,
    // the longer ones in arrays of their own.
    auto countsOf = [](int32_t i) { return Counts(static_cast<size_t>(i) + 1, static_cast<int16_t>(i)); };
    constexpr int32_t kRows = 2 * static_cast<int32_t>(TVorXmlCloseCounts::kInlineCounts);
    auto stored = [](const TVorHighlighterXmlRangeList& list, int32_t row) {
        const std::span<const int16_t> counts = list.CloseCountsAt(row);
        return Counts(counts.begin(), counts.end());
    };
    TVorHighlighterXmlRangeList list;
    list.SetCapacity(kRows);
    list.SetCount(kRows);
    for (int32_t i = 0; i < kRows; ++i) EXPECT_TRUE(list.SetCloseCounts(i, countsOf(i)));
    EXPECT_FALSE(list.SetCloseCounts(3, countsOf(3)));  // the same again
    list.Move(0, 2, kRows - 3);  // to higher rows: 2 .. kRows - 2 take 0 .. kRows - 4, 0 and 1 are vacated
    EXPECT_EQ(stored(list, 0), Counts{});
    EXPECT_EQ(stored(list, 1), Counts{});
    for (int32_t i = 2; i <= kRows - 2; ++i) EXPECT_EQ(stored(list, i), countsOf(i - 2)) << i;
    EXPECT_EQ(stored(list, kRows - 1), countsOf(kRows - 1));
    list.Move(kRows - 3, 1, 3);  // to lower rows: 1 .. 3 take kRows - 3 .. kRows - 1, those vacated
    EXPECT_EQ(stored(list, 1), countsOf(kRows - 5));
    EXPECT_EQ(stored(list, 3), countsOf(kRows - 1));
    for (int32_t i = kRows - 3; i < kRows; ++i) EXPECT_EQ(stored(list, i), Counts{}) << i;
    // Long and short lists replace each other in place.
    EXPECT_TRUE(list.SetCloseCounts(3, countsOf(1)));
    EXPECT_EQ(stored(list, 3), countsOf(1));
    EXPECT_TRUE(list.SetCloseCounts(1, countsOf(kRows)));
    EXPECT_EQ(stored(list, 1), countsOf(kRows));
    list.SetCount(2);
    list.SetCapacity(2);
    EXPECT_EQ(list.Capacity(), 2);
    EXPECT_EQ(stored(list, 1), countsOf(kRows));
}

// ---------------------------------------------------------------------------
// Memory: states and open names that no line refers to any more are freed.

TEST(XmlHighlighterMemory, RenamingTheOuterTagAgainAndAgainKeepsMemoryFlat) {
    // Every line opens one more tag inside the ones before, so renaming the
    // first tag changes the end state of every line.
    constexpr int32_t kLines = 2000;
    std::string text;
    for (int32_t i = 0; i < kLines; ++i) text += "<t" + std::to_string(i) + ">\n";
    const int64_t nodesBefore = TVorXmlTagNode::LiveCount();
    {
        TTagFixture f(text);
        TVorCustomHighlighterRanges* store = f.Highlighter.RangeStore();
        f.Lines.EditInsert(4, 1, "x");
        f.Highlighter.ScanRanges();
        const int32_t states = store->Count();
        const int64_t nodes = TVorXmlTagNode::LiveCount() - nodesBefore;
        EXPECT_LE(states, kLines + 2);
        EXPECT_LE(nodes, 2 * (kLines + 2));
        for (int round = 0; round < 50; ++round) {
            f.Lines.EditInsert(4, 1, "x");
            f.Highlighter.ScanRanges();
            ASSERT_EQ(f.Opens(kLines - 1), Names{"t" + std::to_string(kLines - 1)});
            ASSERT_EQ(store->Count(), states) << "round " << round;
            ASSERT_EQ(TVorXmlTagNode::LiveCount() - nodesBefore, nodes) << "round " << round;
        }
        // Deleting the lower half frees its states and names (once the
        // scanner's own state has moved on from the last line).
        f.Lines.EditLinesDelete(kLines / 2 + 1, kLines / 2);
        f.Highlighter.ScanAllRanges();
        EXPECT_LE(store->Count(), kLines / 2 + 1);
        EXPECT_LE(TVorXmlTagNode::LiveCount() - nodesBefore, nodes / 2 + 2);
    }
    EXPECT_EQ(TVorXmlTagNode::LiveCount(), nodesBefore);
}

TEST(XmlHighlighterMemory, LinesOutliveTheLastHighlighterOfTheirClass) {
    const int64_t nodesBefore = TVorXmlTagNode::LiveCount();
    const int32_t storesBefore = TVorCustomHighlighterRanges::StoreCount();
    {
        TVorEditStringList lines;
        lines.SetText("<a>\n<b>\n</a>\n<c>");
        const void* key = nullptr;
        {
            TTagTestHighlighter h;
            key = h.GetRangeKey();
            h.AttachToLines(&lines);
            h.SetCurrentLines(&lines);
            h.ScanRanges();
        }
        // The lines' states keep their store and names alive; editing the
        // lines releases states without the highlighter.
        EXPECT_EQ(TVorCustomHighlighterRanges::StoreCount(), storesBefore + 1);
        EXPECT_GT(TVorXmlTagNode::LiveCount(), nodesBefore);
        lines.EditLinesDelete(1, 2);
        TVorManagedStorageMem* list = lines.GetRange(key);
        ASSERT_NE(list, nullptr);
        lines.PutRange(key, nullptr);
        delete list;
    }
    EXPECT_EQ(TVorCustomHighlighterRanges::StoreCount(), storesBefore);
    EXPECT_EQ(TVorXmlTagNode::LiveCount(), nodesBefore);
}

// ---------------------------------------------------------------------------
// A model of the matching over the whole text, and random edits.

struct TModelLine {
    int32_t endFold = 0, minFold = 0, endNest = 0;
    Names opens;
    Counts closes;
};

struct TModelBlock {
    bool isTag;
    std::string name;
    bool folds;
    int32_t line;
};

std::vector<TModelLine> ModelOf(const std::vector<std::string>& lines) {
    std::vector<TModelBlock> stack;
    int32_t fold = 0;
    std::vector<TModelLine> result;
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::string& s = lines[li];
        TModelLine m;
        m.minFold = fold;
        auto pop = [&] {
            if (stack.back().folds) --fold;
            stack.pop_back();
            m.minFold = std::min(m.minFold, fold);
        };
        for (size_t i = 0; i < s.size();) {
            const char c = s[i];
            if (c == '{') {
                stack.push_back({false, "", true, static_cast<int32_t>(li)});
                ++fold;
                ++i;
            } else if (c == '}') {
                if (!stack.empty() && !stack.back().isTag) pop();
                ++i;
            } else if (c == '<') {
                size_t end = s.find('>', i + 1);
                if (end == std::string::npos) end = s.size();
                const bool closing = i + 1 < s.size() && s[i + 1] == '/';
                size_t n0 = i + (closing ? 2 : 1), n1 = n0;
                while (n1 < end && (std::isalnum(static_cast<unsigned char>(s[n1])) || s[n1] == '-' || s[n1] == ':')) ++n1;
                std::string name = s.substr(n0, n1 - n0);
                for (char& ch : name) ch = AsciiLower(ch);
                if (closing) {
                    int32_t count = 0;
                    if (name.empty()) {
                        count = stack.empty() ? 0 : 1;
                    } else {
                        for (size_t k = stack.size(); k-- > 0;)
                            if (stack[k].isTag && stack[k].name == name) {
                                count = static_cast<int32_t>(stack.size() - k);
                                break;
                            }
                    }
                    m.closes.push_back(static_cast<int16_t>(count));
                    for (int32_t k = 0; k < count; ++k) pop();
                } else if (!(end > i + 1 && s[end - 1] == '/')) {
                    const bool folds = name != "pre";
                    stack.push_back({true, name, folds, static_cast<int32_t>(li)});
                    if (folds) ++fold;
                }
                i = end < s.size() ? end + 1 : end;
            } else {
                ++i;
            }
        }
        for (const TModelBlock& b : stack)
            if (b.isTag && b.line == static_cast<int32_t>(li)) m.opens.push_back(b.name);
        m.endFold = fold;
        m.endNest = static_cast<int32_t>(stack.size());
        result.push_back(m);
    }
    return result;
}

std::vector<std::string> LinesOf(const TVorEditStringList& lines) {
    std::vector<std::string> v;
    for (int32_t i = 0; i < lines.GetCount(); ++i) v.push_back(lines.GetString(i));
    return v;
}

TEST(XmlHighlighterRandom, EditedTextMatchesTheModelAndAFreshScan) {
    std::mt19937 rng(2106);
    const char* const tokens[] = {"<a>", "</a>", "<B>", "</b>", "<c x='1'>", "</c>", "<a/>", "</>",
                                  "{",   "}",    "<pre>", "</PRE>", "t", " ", "<", ">", "/"};
    auto piece = [&] {
        std::string s;
        const int n = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < n; ++i) s += tokens[rng() % std::size(tokens)];
        return s;
    };
    TVorEditStringList lines;
    lines.SetText(test::RandomText(40, piece));
    TTagTestHighlighter h;
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanRanges();

    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        test::ApplyRandomEdit(lines, rng, piece);
        h.ScanRanges();
        ASSERT_FALSE(h.NeedsRangeScan());
        const int32_t n = lines.GetCount();
        const std::vector<TModelLine> model = ModelOf(LinesOf(lines));
        for (int32_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const TModelLine& m = model[static_cast<size_t>(i)];
            TVorXmlTagInfo info;
            h.XmlRanges()->GetTagInfo(i, info);
            ASSERT_EQ(info.OpenTags, m.opens) << lines.GetString(i);
            ASSERT_EQ(info.CloseCounts, m.closes) << lines.GetString(i);
            const auto* range = static_cast<const TVorCustomHighlighterRange*>(h.CurrentRanges()->GetRangeAt(i));
            ASSERT_EQ(range->NestLevel(), m.endNest);
            if (i < n - 1) {
                ASSERT_EQ(h.FoldBlockEndLevel(i), m.endFold);
                ASSERT_EQ(h.FoldBlockMinLevel(i), m.minFold);
            }
        }
        // Every interned state is some line's, but for the newest one.
        ASSERT_LE(h.RangeStore()->Count(), n + 1);
        std::vector<TVorRangeValue> incremental;
        for (int32_t i = 0; i < n; ++i) incremental.push_back(h.CurrentRanges()->GetRangeAt(i));
        h.ScanAllRanges();
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(incremental[static_cast<size_t>(i)], h.CurrentRanges()->GetRangeAt(i)) << i;

        if (round % 20 != 19) continue;
        TVorEditStringList copy;
        copy.SetText(lines.GetText());
        TTagTestHighlighter fresh;
        fresh.AttachToLines(&copy);
        fresh.SetCurrentLines(&copy);
        fresh.ScanRanges();
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(h.FoldEndLine(i, 0), fresh.FoldEndLine(i, 0)) << i;
            ASSERT_EQ(h.FoldNodeInfo(i)->CountAll(), fresh.FoldNodeInfo(i)->CountAll()) << i;
        }
        fresh.DetachFromLines(&copy);
    }
    h.DetachFromLines(&lines);
}

}  // namespace
}  // namespace vor
