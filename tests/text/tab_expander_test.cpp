// The tab expander: tab widths, the per-line width storage and the
// longest-line query, through the real stack of views.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "text/view_stack.h"

namespace vor {
namespace {

using test::TViewStack;

std::vector<uint8_t> Widths(TVorEditStrings& lines, int32_t index) {
    std::vector<uint8_t> w;
    lines.GetPhysicalCharWidthsOfLine(w, index);
    return w;
}

TEST(TabExpander, TabWidthsFollowTheStops) {
    TViewStack s;
    s.SetLines({"\t", "a\t", "\t\t"});
    EXPECT_EQ(Widths(s.Top(), 0), (std::vector<uint8_t>{8}));
    EXPECT_EQ(Widths(s.Top(), 1), (std::vector<uint8_t>{1, 7}));
    EXPECT_EQ(Widths(s.Top(), 2), (std::vector<uint8_t>{8, 8}));
    s.tabs->SetTabWidth(1);
    EXPECT_EQ(Widths(s.Top(), 2), (std::vector<uint8_t>{1, 1}));
    EXPECT_THROW(s.tabs->SetTabWidth(0), ERangeError);
    EXPECT_THROW(s.tabs->SetTabWidth(128), ERangeError);
    EXPECT_EQ(s.tabs->TabWidth(), 1);
}

TEST(TabExpander, SameTabWidthChangesNothing) {
    TViewStack s;
    s.SetLines({"a\tb"});
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 9);
    const int64_t stamp = s.Top().GetViewChangeStamp();
    s.tabs->SetTabWidth(8);
    EXPECT_EQ(s.Top().GetViewChangeStamp(), stamp);
    EXPECT_EQ(s.tabs->LongestLineIndex(), 0);
    s.tabs->SetTabWidth(4);
    EXPECT_NE(s.Top().GetViewChangeStamp(), stamp);
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 5);
    // The convertor's cache follows the new width.
    EXPECT_EQ(s.Top().LogicalToPhysicalPos(TPoint{3, 1}).x, 5);
}

TEST(TabExpander, WidthStorageValues) {
    TViewStack s;
    s.SetLines({"", "ab", "a\tb"});
    ASSERT_NE(s.tabs->TabData(), nullptr);
    EXPECT_EQ(s.store.GetRange(s.tabs), s.tabs->TabData());
    EXPECT_FALSE(s.tabs->TabData()->IsKnown(0));
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 9);
    const TVorEditStringTabData& data = *s.tabs->TabData();
    // An empty line is known, without tab, width 0 (which differs from unknown).
    EXPECT_TRUE(data.IsKnown(0));
    EXPECT_EQ(data.LineValue(0), INT32_MIN);
    EXPECT_EQ(data.LineLength(1), 2);
    EXPECT_FALSE(data.LineHasTab(1));
    EXPECT_EQ(data.LineValue(2), 9);
    EXPECT_TRUE(data.LineHasTab(2));
    // Changing a line makes it unknown.
    s.store.PutString(1, "abc");
    EXPECT_FALSE(data.IsKnown(1));
    EXPECT_EQ(data.LineLength(1), TVorEditStringLineLenData::kUnknownLength);
}

// The widths are kept in one byte per line until a wider line comes, then
// in two and four; every stored value reads back the same through each step.
TEST(TabExpander, WidthStorageGrowsItsRecordsWithoutChangingAValue) {
    TVorEditStringTabData data;
    data.InsertRows(0, 40);
    struct Line {
        int64_t width;
        bool hasTab;
    };
    std::vector<Line> lines(40, Line{-1, false});  // -1: unknown
    auto check = [&] {
        for (int32_t i = 0; i < 40; ++i) {
            const Line& l = lines[static_cast<size_t>(i)];
            ASSERT_EQ(data.IsKnown(i), l.width >= 0) << i;
            if (l.width < 0) continue;
            ASSERT_EQ(data.LineHasTab(i), l.hasTab) << i;
            ASSERT_EQ(data.LineLength(i), std::min<int64_t>(std::max<int64_t>(l.width, l.hasTab ? 1 : 0), 0x7FFFFFFF))
                << i;
        }
    };
    const Line steps[] = {{0, false}, {0, true}, {127, false}, {127, true}, {128, true},     {5, false},
                          {32767, false}, {32768, false}, {1, true}, {0x7FFFFFFE, true}, {0x7FFFFFFF, false},
                          {int64_t{1} << 40, true}, {-5, false}};
    int32_t at = 0;
    for (const Line& step : steps) {
        data.SetLine(at, step.width, step.hasTab);
        lines[static_cast<size_t>(at)] = Line{std::clamp<int64_t>(step.width, 0, 0x7FFFFFFF), step.hasTab};
        at = (at + 7) % 40;
        check();
    }
    EXPECT_EQ(data.ItemSize(), 4);
    data.SetUnknown(0);
    lines[0].width = -1;
    check();
    EXPECT_THROW(data.SetUnknown(40), ERangeError);
    EXPECT_THROW(data.LineValue(-1), ERangeError);
}

TEST(TabExpander, LongestLineFollowsInsertionsAndDeletions) {
    TViewStack s;
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 0);  // empty document
    s.SetLines({"abc", "\t", "abcdefghij"});
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 10);
    EXPECT_EQ(s.tabs->LongestLineIndex(), 2);
    s.store.Insert(0, "\t\t\t");
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 24);
    EXPECT_EQ(s.tabs->LongestLineIndex(), 0);
    s.store.Delete(0);
    EXPECT_EQ(s.tabs->LongestLineIndex(), -1);
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 10);
    EXPECT_EQ(s.tabs->LongestLineIndex(), 2);
    // Lines appended after the known range are measured too.
    s.store.Add("short");
    s.store.Add("\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD");
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 12);
    // The longest line getting shorter lets the next one win.
    s.store.PutString(4, "x");
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 10);
    // A line break through the views splits the longest line.
    s.Top().EditLineBreak(6, 3);
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 8);
}

TEST(TabExpander, AnEditMeasuresOnlyTheChangedLine) {
    TViewStack s;
    std::vector<std::string> lines(200, "abc\tdef");
    lines[100] = "abcdefghijklmnopqrstuvwxyz";
    s.SetLines(lines);
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 26);
    s.Top().EditInsert(1, 5, "x");
    EXPECT_EQ(s.tabs->FirstUnknownLine(), 4);
    EXPECT_EQ(s.tabs->LastUnknownLine(), 4);
    EXPECT_EQ(s.Top().GetLengthOfLongestLine(), 26);
    for (int32_t i = 0; i < 200; ++i) EXPECT_TRUE(s.tabs->TabData()->IsKnown(i)) << i;
    EXPECT_EQ(s.tabs->FirstUnknownLine(), -1);
}

// A tab expander that counts the lines its longest-line search looks at.
class TCountingTabExpander : public TVorEditStringTabExpander {
public:
    int32_t GetIndexOfLongestLine(int32_t startIndex, int32_t endIndex, int32_t& maxLen) override {
        LinesLookedAt += std::max(0, endIndex - startIndex + 1);
        return TVorEditStringTabExpander::GetIndexOfLongestLine(startIndex, endIndex, maxLen);
    }
    int64_t LinesLookedAt = 0;
};

// Whatever happens to the longest line (it grows, shrinks below the next
// one, goes, or a line passes it), the next answer looks at the changed
// lines only: the counts per width know the next longest.
TEST(TabExpander, TheLongestLineChangingLooksOnlyAtTheChangedLines) {
    struct Case {
        const char* name;
        std::function<void(TVorEditStrings&)> edit;
        int32_t longest;
        int64_t mostLinesLookedAt;  // about as many as the edit changed
    };
    // Lines of width 10, one of 60 at index 500 and one of 40 at index 700.
    const Case cases[] = {
        {"the longest grows", [](TVorEditStrings& t) { t.EditInsert(1, 501, "abc"); }, 63, 1},
        {"the longest shrinks below the next",
         [](TVorEditStrings& t) { t.EditDelete(1, 501, 30); }, 40, 1},
        {"the longest shrinks a little", [](TVorEditStrings& t) { t.EditDelete(1, 501, 1); }, 59, 1},
        {"the longest goes", [](TVorEditStrings& t) { t.EditLinesDelete(501, 1); }, 40, 1},
        {"another line passes it", [](TVorEditStrings& t) { t.EditInsert(1, 3, std::string(55, 'y')); }, 65, 1},
        {"a break splits the longest", [](TVorEditStrings& t) { t.EditLineBreak(31, 501); }, 40, 3},
        // Lines emptied before they go are told of after the rows moved: the
        // lines that took their places are measured again.
        {"the lines between the two longest go", [](TVorEditStrings& t) { t.EditLinesDelete(502, 199); }, 60, 200},
        {"the longest is replaced by a run of lines", [](TVorEditStrings& t) {
             t.EditLinesDeleteTexts(501, 1);
             t.EditLinesInsertTexts(501, {"a", "bb", "ccc"});
         }, 40, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVorEditStringList store;
        TVorTextViewsManager manager(&store, nullptr);
        auto* tabs = static_cast<TCountingTabExpander*>(manager.AddTextView(std::make_unique<TCountingTabExpander>()));
        for (int32_t i = 0; i < 1000; ++i)
            store.Add(i == 500 ? std::string(60, 'x') : i == 700 ? std::string(40, 'z') : "0123456789");
        EXPECT_EQ(tabs->GetLengthOfLongestLine(), 60);
        tabs->LinesLookedAt = 0;
        c.edit(*tabs);
        EXPECT_EQ(tabs->GetLengthOfLongestLine(), c.longest);
        EXPECT_LE(tabs->LinesLookedAt, c.mostLinesLookedAt);
        // And again without a change: nothing more to look at.
        const int64_t lookedAt = tabs->LinesLookedAt;
        EXPECT_EQ(tabs->GetLengthOfLongestLine(), c.longest);
        EXPECT_EQ(tabs->LinesLookedAt, lookedAt);
    }
}

// A widths layer that counts the lines it is asked to measure; it leaves
// ASCII alone or, with `widensAscii`, gives every byte one cell more and
// then says nothing about ASCII (the base answer).
class TMeasuredLinesLayer : public TVorEditStringsLinked {
public:
    static constexpr TVorLinkedGroups kGroups{lgWidths};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }
    explicit TMeasuredLinesLayer(bool widensAscii) : widensAscii_(widensAscii) {}
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex, uint8_t* widths) override {
        ++Measured;
        TVorEditStringsLinked::DoGetPhysicalCharWidths(text, len, lineIndex, widths);
        if (!widensAscii_) return;
        for (int32_t i = 0; i < len; ++i)
            if (widths[i] != 0) widths[i] = static_cast<uint8_t>(widths[i] + 1);
    }
    bool PlainAsciiHasUnitWidths() override {
        return widensAscii_ ? TVorEditStringsLinked::PlainAsciiHasUnitWidths() : LowerPlainAsciiHasUnitWidths();
    }
    int32_t Measured = 0;

private:
    bool widensAscii_;
};

// The longest line is found without measuring the lines of plain ASCII
// through the layers below, as long as every layer below leaves ASCII one
// cell a byte; a layer that widens ASCII has every line measured. The
// widths stay those that measuring gives, in UTF-8 and byte mode alike.
TEST(TabExpander, PlainAsciiLinesAreAsWideAsTheyAreLong) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool utf8;
        bool widensAscii;
        int32_t longest;
        int32_t measured;  // lines the layer below measured
    };
    const std::string wide = "\xE4\xB8\xAD";   // two cells
    const std::string hebrew = "\xD7\x90";      // right to left, one cell
    const Case cases[] = {
        {"plain lines", {"abc", "", "abcdefg", "x\x01y\x7F"}, true, false, 7, 0},
        {"a tab and wide characters", {"abcdef", "a\tb", wide + wide + wide + "z", hebrew + "ab"}, true, false, 9, 3},
        {"bytes above 0x7F in byte mode", {"ab", "\xE4\xB8\xAD\xE4", "\tq"}, false, false, 9, 2},
        {"a layer that widens ASCII", {"abc", "abcdefg", "a\tb"}, true, true, 14, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVorEditStringList store;
        store.SetIsUtf8(c.utf8);
        TVorTextViewsManager manager(&store, nullptr);
        auto* layer = static_cast<TMeasuredLinesLayer*>(
            manager.AddTextView(std::make_unique<TMeasuredLinesLayer>(c.widensAscii)));
        manager.AddTextView(std::make_unique<VorEditStringDoubleWidthChars>());
        manager.AddTextView(std::make_unique<TVorEditStringBidiChars>());
        auto* tabs = static_cast<TVorEditStringTabExpander*>(
            manager.AddTextView(std::make_unique<TVorEditStringTabExpander>()));
        for (const std::string& line : c.lines) store.Add(line);
        EXPECT_EQ(tabs->PlainAsciiHasUnitWidths(), !c.widensAscii);
        EXPECT_EQ(tabs->GetLengthOfLongestLine(), c.longest);
        EXPECT_EQ(layer->Measured, c.measured);
        // Each stored width is what measuring the line gives.
        for (int32_t i = 0; i < tabs->GetCount(); ++i) {
            const std::vector<uint8_t> widths = Widths(*tabs, i);
            int32_t cells = 0;
            for (const uint8_t w : widths) cells += w & kWidthCellsMask;
            EXPECT_EQ(tabs->TabData()->LineLength(i), cells) << i;
        }
    }
}

// A whole text set at once reaches the width storage as one run of unknown
// lines; edits between measures are followed as before.
TEST(TabExpander, AWholeTextIsMeasuredLikeLinesAddedOneByOne) {
    TViewStack whole;
    TViewStack oneByOne;
    const std::string text = "abc\n\tx\n\xE4\xB8\xAD\xE4\xB8\xAD\n0123456789\n";
    whole.store.SetText(text);
    for (const char* line : {"abc", "\tx", "\xE4\xB8\xAD\xE4\xB8\xAD", "0123456789"}) oneByOne.store.Add(line);
    for (TViewStack* s : {&whole, &oneByOne}) {
        EXPECT_EQ(s->tabs->TabData()->Count(), 4);
        EXPECT_EQ(s->Top().GetLengthOfLongestLine(), 10);
        s->store.SetText(text + "x\t\t\n");
        EXPECT_EQ(s->tabs->TabData()->Count(), 5);
        EXPECT_EQ(s->Top().GetLengthOfLongestLine(), 16);
        s->Top().EditDelete(1, 5, 3);
        EXPECT_EQ(s->Top().GetLengthOfLongestLine(), 10);
    }
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(whole.tabs->TabData()->LineLength(i), oneByOne.tabs->TabData()->LineLength(i));
}

TEST(TabExpander, ExpandedString) {
    TViewStack s(true, 4);
    s.SetLines({"a\tb", "plain", "\xE4\xB8\xAD\tx"});
    EXPECT_EQ(s.Top().GetExpandedString(0), "a   b");
    EXPECT_EQ(s.Top().GetExpandedString(1), "plain");
    EXPECT_EQ(s.Top().GetExpandedString(2), "\xE4\xB8\xAD  x");
    EXPECT_EQ(s.Top().GetExpandedString(3), "");
    EXPECT_TRUE(s.tabs->TabData()->LineHasTab(2));
}

TEST(TabExpander, StorageIsReleasedWithTheLayer) {
    TVorEditStringList store;
    test::TTestCaret caret;
    {
        TVorTextViewsManager manager(&store, nullptr);
        auto* tabs = static_cast<TVorEditStringTabExpander*>(
            manager.AddTextView(std::make_unique<TVorEditStringTabExpander>()));
        EXPECT_EQ(store.LineMemory().Storages().Count(), 1);
        EXPECT_EQ(tabs->TabData()->RefCount(), 1);
        // Relinking keeps the storage.
        manager.AddTextView(std::make_unique<VorEditStringDoubleWidthChars>(), true);
        EXPECT_EQ(store.LineMemory().Storages().Count(), 1);
        EXPECT_EQ(store.GetRange(tabs), tabs->TabData());
    }
    EXPECT_EQ(store.LineMemory().Storages().Count(), 0);
}

}  // namespace
}  // namespace vor
