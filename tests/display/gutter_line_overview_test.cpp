// The line overview column and its providers: the visible page and the
// modified lines.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "display/gutter/gutter.h"
#include "display/gutter/gutter_line_overview.h"
#include "display/gutter_test_editor.h"
#include "display/text_drawer.h"
#include "model/edit_caret.h"
#include "text/edit_string_list.h"

namespace vor::test {
namespace {

// The gutter test editor with scrolling: a settable top line and screen rows
// counted from it.
class TOverviewTestEdit : public TGutterTestEdit {
public:
    TOverviewTestEdit() {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    int32_t topLineSets = 0;
    void SetTopLine(int32_t value) override {
        ++topLineSets;
        topLine = value;
    }
    int32_t ScreenRowToRow(int32_t screenRow, bool limitToLines) override {
        const int32_t row = topLine + screenRow;
        const int32_t count = GetTextBuffer()->Count();
        return limitToLines ? std::min(row, std::max(1, count)) : row;
    }
};

// Counts the recomputations it is asked for.
class TCountingProvider : public TVorGutterLineOverviewProvider {
public:
    using TVorGutterLineOverviewProvider::TVorGutterLineOverviewProvider;
    int recomputes = 0;
    void Recompute() override { ++recomputes; }
};

struct OverviewFixture : ::testing::Test {
    TOverviewTestEdit edit;
    TVorFont font;
    std::unique_ptr<TheTextDrawer> drawer;
    std::unique_ptr<TVorGutter> gutter;
    TVorGutterLineOverview* overview = nullptr;
    TVorGutterLOvProviderCurrentPage* page = nullptr;
    TVorGutterLOvProviderModifiedLines* modified = nullptr;
    TVorRecordingCanvas canvas;

    void SetUp() override {
        drawer = std::make_unique<TheTextDrawer>(0, &font);
        // Shown (offscreen), so that its client area follows each resize.
        edit.show();
        Lines(100);
        // The editor does not make its right gutter here: the test builds one
        // and puts the overview into it as the application does.
        gutter = TVorGutter::Create(&edit, 1, drawer.get());
        edit.rightGutter = gutter.get();
        overview = TVorObjectListItem::Create<TVorGutterLineOverview>(gutter->Parts());
        modified = TVorObjectListItem::Create<TVorGutterLOvProviderModifiedLines>(overview->Providers());
        modified->SetPriority(1);
        page = TVorObjectListItem::Create<TVorGutterLOvProviderCurrentPage>(overview->Providers());
        page->SetPriority(9);
        SetColumnHeight(500);
        Drain();
    }
    void TearDown() override {
        gutter.reset();
        Drain();
    }
    void Lines(int n) {
        std::vector<std::string> text;
        text.reserve(static_cast<size_t>(n));
        for (int i = 1; i <= n; ++i) text.push_back("line " + std::to_string(i));
        edit.SetText(text);
    }
    // Sizes the editor so that its client area (and so the column) is h high.
    void SetColumnHeight(int h) {
        edit.resize(600, h + (edit.height() - edit.ClientHeight()));
        gutter->RecalcBounds();
        ASSERT_EQ(overview->Height(), h);
    }
    static void Drain() { QCoreApplication::processEvents(); }
    void PaintAll() {
        canvas.Clear();
        overview->PaintWinControl(canvas, TRect{0, 0, overview->Width(), overview->Height()});
    }
    std::vector<TVorCanvasCall> FillsIn(TColor color) const {
        std::vector<TVorCanvasCall> out;
        for (const TVorCanvasCall& c : CallsOf(canvas, TVorCanvasOp::FillRect))
            if (c.Brush.Color == color) out.push_back(c);
        return out;
    }
    // What a save does to the store, then the status report.
    void Save() {
        edit.GetTextBuffer()->MarkSaved();
        edit.SetModified(false);
        edit.StatusChanged({scModified});
    }
    void ScrollTo(int32_t top) {
        edit.topLine = top;
        edit.StatusChanged({scTopLine});
    }
    bool Click(int32_t y) {
        TVorEditMouseAction action;
        action.SetCommand(emcOverViewGutterScrollTo);
        TVorMouseEventInfo info;
        info.Caret = edit.GetCaret();
        info.MouseY = y;
        return overview->DoHandleMouseAction(&action, info);
    }
};

TEST_F(OverviewFixture, DefaultsAndTheSeeThroughChildWindow) {
    EXPECT_EQ(overview->Width(), 10);
    EXPECT_EQ(overview->MarkupInfo().Background(), TColor{0xE0E0E0});
    EXPECT_EQ(overview->MarkHeight(), 4);
    EXPECT_EQ(modified->Color(), TColor{0x00FFFF});
    EXPECT_EQ(modified->ColorSaved(), TColor{0x008000});
    EXPECT_EQ(page->Color(), TColor{0xC0C0C0});
    EXPECT_EQ(page->RGBColor(), TColor{0xC0C0C0});
    ASSERT_NE(overview->WinControl(), nullptr);
    EXPECT_TRUE(overview->WinControl()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(overview->WinControl()->parentWidget(), edit.viewport());
    EXPECT_EQ(overview->WinControl()->geometry(), QRect(overview->Left(), 0, 10, 500));
    // Ascending priority: the page paints last.
    EXPECT_EQ(overview->Provider(0), modified);
    EXPECT_EQ(overview->Provider(1), page);
    modified->SetPriority(20);
    EXPECT_EQ(overview->Provider(1), modified);
}

TEST_F(OverviewFixture, LinesMapToProportionalBands) {
    struct Case {
        int32_t line, top, bottom;
    } cases[] = {{1, 0, 4}, {10, 45, 49}, {100, 495, 499}, {-1, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(overview->LineToPixelTop(c.line), c.top) << c.line;
        EXPECT_EQ(overview->LineToPixelBottom(c.line), c.bottom) << c.line;
        EXPECT_EQ(page->LineToPixelTop(c.line), c.top) << c.line;
        EXPECT_EQ(page->LineToPixelBottom(c.line), c.bottom) << c.line;
    }
    EXPECT_EQ(overview->PixelToLineIndex(0), 0);
    EXPECT_EQ(overview->PixelToLineIndex(49), 9);
    EXPECT_EQ(overview->PixelToLineIndex(499), 99);
    EXPECT_EQ(overview->PixelToLineIndex(5000), 99);
    EXPECT_EQ(overview->PixelToLineIndex(-1), -1);
    EXPECT_EQ(page->PixelToLine(45), 10);
    EXPECT_EQ(page->PixelToLine(46), 11);
}

TEST_F(OverviewFixture, PageBandAndChangeBarsOfAHundredThousandLines) {
    Lines(100000);
    overview->LineCountChanged();
    Drain();
    edit.linesInWindow = 20;
    ScrollTo(50000);
    EXPECT_EQ(page->CurTopLine(), 50000);
    EXPECT_EQ(page->CurBottomLine(), 50020);
    EXPECT_EQ(page->PixelTop(), 249);
    EXPECT_EQ(page->PixelBottom(), 250);

    // Line 75 000 lies in row 374 (with lines 74 801 .. 75 000).
    edit.Top()->EditInsert(1, 75000, "x");
    PaintAll();
    const auto fills = CallsOf(canvas, TVorCanvasOp::FillRect);
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].Rect, (TRect{0, 0, 10, 500}));
    EXPECT_EQ(fills[0].Brush.Color, TColor{0xE0E0E0});
    EXPECT_EQ(fills[1].Rect, (TRect{0, 374, 3, 375}));
    EXPECT_EQ(fills[1].Brush.Color, TColor{0x00FFFF});
    EXPECT_EQ(fills[2].Rect, (TRect{0, 249, 10, 251}));
    EXPECT_EQ(fills[2].Brush.Color, TColor{0xC0C0C0});

    // Saved: the bar turns green once the modified flag goes off.
    Save();
    PaintAll();
    const auto green = FillsIn(0x008000);
    ASSERT_EQ(green.size(), 1u);
    EXPECT_EQ(green[0].Rect, (TRect{0, 374, 3, 375}));
    EXPECT_TRUE(FillsIn(0x00FFFF).empty());

    // A click on a row jumps to the first line drawn there.
    EXPECT_TRUE(Click(374));
    EXPECT_EQ(edit.GetCaret()->LineBytePos(), (TPoint{1, 74801}));
    EXPECT_EQ(edit.topLine, 74801 - 10);
}

TEST_F(OverviewFixture, SparseLinesFillTheirWholeBand) {
    // Line 10 of 100 owns rows 45 .. 49.
    edit.Top()->EditInsert(1, 10, "x");
    PaintAll();
    auto bars = FillsIn(0x00FFFF);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].Rect, (TRect{0, 45, 3, 50}));
    EXPECT_EQ(modified->DirtyFirst(), -1);
    Save();
    PaintAll();
    bars = FillsIn(0x008000);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].Rect, (TRect{0, 45, 3, 50}));
}

TEST_F(OverviewFixture, DenseRowsUniteTheFlagsOfTheirLines) {
    Lines(10000);
    overview->LineCountChanged();
    Drain();
    // Row 1 holds lines 21 .. 40: one saved and one unsaved change make it
    // green; row 3 holds only an unsaved one.
    edit.Top()->EditInsert(1, 25, "x");
    Save();
    edit.Top()->EditInsert(1, 30, "y");
    edit.Top()->EditInsert(1, 61, "z");
    PaintAll();
    const auto green = FillsIn(0x008000);
    ASSERT_EQ(green.size(), 1u);
    EXPECT_EQ(green[0].Rect, (TRect{0, 1, 3, 2}));
    const auto yellow = FillsIn(0x00FFFF);
    ASSERT_EQ(yellow.size(), 1u);
    EXPECT_EQ(yellow[0].Rect, (TRect{0, 3, 3, 4}));
}

TEST_F(OverviewFixture, ClicksScrollOnlyWhenTheLineIsOutsideTheWindow) {
    Lines(1000);
    overview->LineCountChanged();
    edit.linesInWindow = 40;
    ScrollTo(1);
    struct Case {
        int32_t startTop, y, caretLine, endTop;
    } cases[] = {
        {1, 499, 999, 979},  // bottom row (lines 999 and 1000): the line goes mid-window
        {5, 0, 1, 1},         // top row: back to the top
        {1, 0, 1, 1},         // top row, already at the top
        {1, 100, 201, 181},
        {181, 105, 211, 181},  // a line in the window: only the caret moves
    };
    for (const Case& c : cases) {
        edit.topLine = c.startTop;
        EXPECT_TRUE(Click(c.y)) << c.y;
        EXPECT_EQ(edit.GetCaret()->LineBytePos(), (TPoint{1, c.caretLine})) << c.y;
        EXPECT_EQ(edit.topLine, c.endTop) << c.y;
    }
    // With an empty mark layer a mark binding is never handled.
    TVorEditMouseAction gotoMark;
    gotoMark.SetCommand(emcOverViewGutterGotoMark);
    TVorMouseEventInfo info;
    info.Caret = edit.GetCaret();
    EXPECT_FALSE(overview->DoHandleMouseAction(&gotoMark, info));
    TVorEditMouseAction other;
    other.SetCommand(emcSelectWord);
    EXPECT_FALSE(overview->DoHandleMouseAction(&other, info));
    EXPECT_FALSE(overview->DoHandleMouseAction(nullptr, info));
}

TEST_F(OverviewFixture, AColumnWithoutHeightMapsNoRowAndIgnoresClicks) {
    SetColumnHeight(0);
    Drain();
    EXPECT_EQ(overview->PixelToLineIndex(0), -1);
    EXPECT_EQ(overview->PixelToLineIndex(10), -1);
    EXPECT_EQ(page->PixelToLine(0), 1);
    edit.topLine = 7;
    EXPECT_FALSE(Click(0));
    EXPECT_EQ(edit.topLine, 7);
    edit.Top()->EditInsert(1, 3, "x");
    PaintAll();  // nothing to draw in, nothing read outside the rows
    EXPECT_TRUE(FillsIn(0x00FFFF).empty());
}

TEST_F(OverviewFixture, AnEmptyTextMapsNoRow) {
    edit.SetText({});
    overview->LineCountChanged();
    EXPECT_EQ(overview->PixelToLineIndex(0), -1);
    EXPECT_FALSE(Click(0));
}

TEST_F(OverviewFixture, ChangesBeforeTheEventLoopRunsLeadToOneUpdate) {
    auto* counting = TVorObjectListItem::Create<TCountingProvider>(overview->Providers());
    Drain();
    PaintAll();
    counting->recomputes = 0;
    SetColumnHeight(400);
    SetColumnHeight(450);
    overview->LineCountChanged();
    SetColumnHeight(300);
    EXPECT_NE(overview->UpdateFlags() & TVorGutterLineOverview::kUpdQueued, 0u);
    // The first size after a paint is applied at once.
    EXPECT_EQ(counting->PixelHeight(), 400);
    Drain();
    EXPECT_EQ(overview->UpdateFlags() & 7u, 0u);
    EXPECT_EQ(counting->PixelHeight(), 300);
    // One for the first height, then one for the recompute flag and one for
    // the last height, however many changes came before.
    EXPECT_EQ(counting->recomputes, 3);
    Drain();
    EXPECT_EQ(counting->recomputes, 3);
}

TEST_F(OverviewFixture, ScrollingRepaintsOnlyTheOldAndTheNewBand) {
    edit.linesInWindow = 10;
    ScrollTo(1);
    overview->WinControl()->Update();
    EXPECT_TRUE(overview->WinControl()->InvalidRegion().isEmpty());
    ScrollTo(2);
    // Old band rows 0 .. 49, new band rows 5 .. 54.
    EXPECT_EQ(page->PixelTop(), 5);
    EXPECT_EQ(page->PixelBottom(), 54);
    EXPECT_EQ(overview->WinControl()->InvalidRegion(), QRegion(0, 0, 10, 55));
    overview->WinControl()->Update();
    ScrollTo(60);
    EXPECT_EQ(overview->WinControl()->InvalidRegion(), QRegion(0, 5, 10, 50) + QRegion(0, 295, 10, 50));
}

TEST_F(OverviewFixture, MarkLayerGroupsMarksPerBand) {
    TVorGutterLOvLineMarksList& layer = *overview->LineMarks();
    EXPECT_EQ(layer.GroupAtPixel(10, true, true), -1);
    std::vector<std::unique_ptr<TVorGutterLOvMark>> marks;
    for (int32_t line : {10, 11, 50}) {
        marks.push_back(std::make_unique<TVorGutterLOvMark>());
        marks.back()->TextLine = line;
        marks.back()->Color = 0xFF;
        layer.AddMark(marks.back().get());
    }
    // 100 lines in 500 rows: five rows per line; marks 4 high start at their
    // line's band, so lines 10 and 11 get groups of their own.
    ASSERT_EQ(layer.Count(), 3);
    EXPECT_EQ(layer.Group(0)->Pixel, 45);
    EXPECT_EQ(layer.Group(1)->Pixel, 50);
    EXPECT_EQ(layer.GroupAtPixel(48, false, true), 0);
    EXPECT_EQ(layer.GroupAtPixel(49, false, true), -1);
    EXPECT_EQ(layer.GroupAtPixel(49, true, false), 0);
    EXPECT_EQ(layer.GroupAtPixel(44, true, true), -1);
    overview->SetMarkHeight(8);
    ASSERT_EQ(layer.Count(), 2);
    EXPECT_EQ(layer.Group(0)->Count(), 2);

    TVorEditMouseAction gotoMark;
    gotoMark.SetCommand(emcOverViewGutterGotoMark);
    TVorMouseEventInfo info;
    info.Caret = edit.GetCaret();
    info.MouseY = layer.Group(1)->Pixel + 1;
    EXPECT_TRUE(overview->DoHandleMouseAction(&gotoMark, info));
    EXPECT_EQ(edit.GetCaret()->LineBytePos(), (TPoint{1, 50}));
    marks.clear();
    EXPECT_EQ(layer.Group(0)->Count(), 0);
}

}  // namespace
}  // namespace vor::test
