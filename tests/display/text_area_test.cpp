/*
 * Checks the text area from its metrics down to painted pixels, and the layout of the surfaces
 * around it. TAreaRig wires test lines, drawer, markup manager and control to one area. Most tests
 * paint on a recording canvas and examine the calls, because text, rectangles and advances can
 * then be compared exactly; one paints a real image to prove that the colours arrive. Expected
 * positions come from 8-pixel cells and from the measured line height, which is read from the rig
 * and not fixed.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "display/markup/markup_manager.h"
#include "display/paint_rig.h"
#include "display/surface_manager.h"
#include "display/test_markup.h"
#include "display/text_area.h"
#include "display/text_drawer.h"
#include "model/edit_selection.h"
#include "platform/custom_control.h"
#include "platform/palette_colors.h"
#include "platform/qt_canvas.h"
#include "platform/recording_canvas.h"

namespace vor {
namespace {

using test::TPaintLines;

// A text area over test lines, 8 x cellHeight cells in DejaVu Sans Mono.
class TAreaRig {
public:
    // With the default 800 x 200 pixels the area shows 800 / 8 = 100 columns, which leaves the
    // right edge at column 80 visible.
    explicit TAreaRig(const std::vector<std::string>& text, bool pascal = false, int32_t width = 800,
                      int32_t height = 200)
        : lines(text, pascal), drawer(0, &font), manager(nullptr), area(&control, &drawer) {
        SetFontMeasurer(nullptr);
        manager.SetLines(lines.top);
        area.SetLinesView(lines.top);
        area.SetDisplayView(lines.View());
        area.SetMarkupManager(&manager);
        area.SetHighlighter(lines.highlighter.get());
        area.SetForegroundColor(clBlack);
        area.SetBackgroundColor(clWhite);
        // The last two arguments are bottom and right, in that order, unlike a TRect, which has
        // right before bottom.
        area.SetBounds(0, 0, height, width);
    }
    std::vector<TVorCanvasCall> Paint(const TRect& rect) {
        TVorRecordingCanvas canvas;
        area.Paint(canvas, rect);
        return canvas.Calls;
    }
    std::vector<TVorCanvasCall> PaintAll() { return Paint(area.Bounds()); }
    QImage PaintImage() {
        QImage image(area.Right(), area.Bottom(), QImage::Format_RGB32);
        // Magenta is used by none of the tests, so a pixel the area leaves unpainted cannot pass
        // for a background.
        image.fill(Qt::magenta);
        QPainter p(&image);
        TVorQtCanvas canvas(p);
        area.Paint(canvas, area.Bounds());
        return image;
    }
    // The text outputs (not fills) in painting order.
    static std::vector<TVorCanvasCall> Texts(const std::vector<TVorCanvasCall>& calls) {
        std::vector<TVorCanvasCall> out;
        for (const auto& c : calls)
            if (c.Op == TVorCanvasOp::ExtTextOut && !c.Text.empty()) out.push_back(c);
        return out;
    }

    // The order of these members matters: the drawer takes the address of the font, and the area
    // those of the control and the drawer. As members are destroyed in reverse, the area goes
    // before the things it points to.
    TPaintLines lines;
    TVorFont font;
    TheTextDrawer drawer;
    TVorEditMarkupManager manager;
    TVorCustomControl control;
    TVorTextArea area;
};

TEST(TextAreaTest, MetricsFollowTheDrawerAndThePadding) {
    TAreaRig rig({"x"});
    const int32_t h = rig.drawer.GetCharHeight();
    EXPECT_EQ(rig.area.CharWidth(), 8);
    EXPECT_EQ(rig.area.LineHeight(), h);
    EXPECT_EQ(rig.area.CharsInWindow(), 100);
    // The division rounds down, so a partly visible last row does not count.
    EXPECT_EQ(rig.area.LinesInWindow(), 200 / h);
    TVorStatusChanges seen;
    static int tag;
    rig.area.OnStatusChange = TVorTextAreaStatusEvent(&rig, &tag, [&](TVorObject*, TVorStatusChanges c) { seen = c; });
    // Eight pixels of left padding leave 792 / 8 = 99 columns and do not change the rows, hence a
    // notice for the column count alone.
    rig.area.SetPadding(0, 8);
    EXPECT_EQ(rig.area.TextBounds().left, 8);
    EXPECT_EQ(rig.area.CharsInWindow(), 99);
    EXPECT_TRUE(seen.Contains(scCharsInWindow));
    EXPECT_FALSE(seen.Contains(scLinesInWindow));
    // The spacing would make the height negative; it is held at 1 pixel, which gives 200 rows in
    // 200 pixels.
    rig.area.SetExtraLineSpacing(-100);
    EXPECT_EQ(rig.area.LineHeight(), 1);
    EXPECT_EQ(rig.area.LinesInWindow(), 200);
}

TEST(TextAreaTest, PixelRowColumnConversions) {
    TAreaRig rig({"x"});
    rig.area.SetPadding(0, 2);
    // Column 5 is now the first visible one and starts at pixel 2, so column 7 lies at 2 + 2 * 8 =
    // 18.
    rig.area.SetLeftChar(5);
    const int32_t h = rig.area.LineHeight();
    EXPECT_EQ(rig.area.RowColumnToPixels(TPoint{5, 0}), (TPoint{2, 0}));
    EXPECT_EQ(rig.area.RowColumnToPixels(TPoint{7, 3}), (TPoint{18, 3 * h}));
    struct TCase {
        TPoint px;
        uint32_t flags;
        TPoint expected;
    };
    // Rows count from 0 at the top of the window, so the last full row is one less than the row
    // count.
    const int32_t last = rig.area.LinesInWindow() - 1;
    // Without flags a pixel goes to the nearest cell boundary: 5 is 3 pixels into column 5 and
    // stays there, 6 is 4 pixels in and moves on to column 6. Pixels below the window stop at the
    // last row unless the flag allows more. A pixel left of the text gives column 0, not the first
    // visible column.
    const TCase cases[] = {
        {{2, 0}, 0, {5, 0}},
        {{5, 0}, 0, {5, 0}},   // left half of the cell
        {{6, 0}, 0, {6, 0}},   // right half rounds to the next boundary
        {{6, 0}, ptrcNoRounding, {5, 0}},
        {{1, 0}, 0, {0, 0}},   // left of the text
        {{10, 1000}, 0, {6, last}},
        {{10, 1000}, ptrcAllowPastLastRow, {6, 1000 / h}},
    };
    for (const TCase& c : cases) EXPECT_EQ(rig.area.PixelsToRowColumn(c.px, c.flags), c.expected);
}

TEST(TextAreaTest, PascalRowsPaintTheHighlightersRunsAtTheirCells) {
    TAreaRig rig({"program P;", "begin", "end."}, true);
    TVorHighlighterAttributes* key = rig.lines.highlighter->KeyAttri();
    // The colour is set after the lines were scanned and still shows, because it is read from the
    // attribute when painting.
    key->SetForeground(clNavy);
    const auto texts = TAreaRig::Texts(rig.PaintAll());
    const int32_t h = rig.area.LineHeight();
    struct TRun {
        std::string text;
        int32_t x, y;
        TColor fore;
        uint8_t style;
    };
    const uint8_t keyStyle = static_cast<uint8_t>(key->Style().Bits());
    // The x values are columns times 8: "program" takes 7 cells, so the space is at 56, "P" at 64
    // and ";" at 72.
    const std::vector<TRun> expected = {
        {"program", 0, 0, clNavy, keyStyle},
        {" ", 56, 0, clBlack, 0},
        {"P", 64, 0, clBlack, 0},
        {";", 72, 0, clBlack, 0},
        {"begin", 0, h, clNavy, keyStyle},
        {"end", 0, 2 * h, clNavy, keyStyle},
        {".", 24, 2 * h, clBlack, 0},
    };
    std::vector<TRun> got;
    for (const auto& t : texts) {
        if (t.Text == " " && t.From.x >= 80) continue;  // filler after the line
        // The filler of the shorter rows starts left of pixel 80, so it is known by its width: a
        // real space fills one 8-pixel cell.
        if (t.Text == " " && t.Rect.right - t.Rect.left > 8) continue;
        got.push_back({t.Text, t.From.x, t.From.y, t.Font.Color, t.Font.Style});
    }
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].text);
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(got[i].x, expected[i].x);
        EXPECT_EQ(got[i].y, expected[i].y);
        EXPECT_EQ(got[i].style, expected[i].style);
        // The colour is compared only for keywords; for the other runs the clBlack in the table is
        // not checked.
        if (expected[i].fore != clBlack) {
            EXPECT_EQ(got[i].fore, expected[i].fore);
        }
    }
}

TEST(TextAreaTest, RightEdgeRunsThroughEveryRowAndTheEmptyArea) {
    TAreaRig rig({"a", "b"});
    const int32_t h = rig.area.LineHeight();
    const auto calls = rig.PaintAll();
    std::vector<TVorCanvasCall> edges;
    // The edge belongs to column 80, at 80 * 8 = 640 pixels. Other lines are left out by their x.
    for (const auto& c : calls)
        if (c.Op == TVorCanvasOp::LineTo && c.From.x == 640) edges.push_back(c);
    ASSERT_EQ(edges.size(), 3u);  // two rows and the rest
    EXPECT_EQ(edges[0].From, (TPoint{640, 0}));
    // Each stroke goes one pixel past its part: the first row ends at h + 1 while the next starts
    // at h, and the last ends at 201 in an area of height 200. The line therefore has no gaps.
    EXPECT_EQ(edges[0].To, (TPoint{640, h + 1}));
    EXPECT_EQ(edges[1].From, (TPoint{640, h}));
    EXPECT_EQ(edges[2].From, (TPoint{640, 2 * h}));
    EXPECT_EQ(edges[2].To, (TPoint{640, 201}));
    EXPECT_EQ(edges[0].Pen.Color, clSilver);
}

TEST(TextAreaTest, EmptyViewFillsTheClipAndDrawsTheRightEdge) {
    TAreaRig rig({});
    const auto calls = rig.PaintAll();
    ASSERT_GE(calls.size(), 2u);
    bool filled = false, edge = false;
    for (const auto& c : calls) {
        // No row is painted, so a single fill must cover the whole clip and the edge is drawn in
        // one stroke from top to bottom.
        if (c.Op == TVorCanvasOp::ExtTextOut && c.Rect == TRect{0, 0, 800, 200}) filled = true;
        if (c.Op == TVorCanvasOp::LineTo && c.From == TPoint{640, 0} && c.To == TPoint{640, 201}) edge = true;
    }
    EXPECT_TRUE(filled);
    EXPECT_TRUE(edge);
}

TEST(TextAreaTest, VisibleTabsAndSpacesAreExpandedWithOneAdvancePerCell) {
    TAreaRig rig({"\tx y"});
    rig.area.SetVisibleSpecialChars(TVorVisibleSpecialChars{vscTabAtFirst, vscTabAtLast, vscSpace});
    const auto texts = TAreaRig::Texts(rig.PaintAll());
    ASSERT_FALSE(texts.empty());
    // The tab at column 1 becomes four cells: a mark, two spaces and another mark. With "x", the
    // dot for the space and "y" that makes 7 cells.
    EXPECT_EQ(texts[0].Text, "\xC2\xBB  \xC2\xBBx\xC2\xB7y");
    ASSERT_GE(texts[0].Advances.size(), 7u);
    // Advances count characters, not bytes: the marks take two bytes each in UTF-8, yet the first
    // seven entries are all one cell wide.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(texts[0].Advances[static_cast<size_t>(i)], 8) << i;
}

TEST(TextAreaTest, SelectionAcrossATabAndAWideCharacterPaintsTheirCells) {
    TAreaRig rig({"a\t\xE5\xAD\x97" "b"});
    TVorEditSelection selection(rig.lines.top, false);
    auto* m = new TVorEditMarkupSelection(&selection);
    m->MarkupInfo().Clear();
    m->MarkupInfo().SetBackground(clBlue);
    m->MarkupInfo().SetForeground(clWhite);
    rig.manager.AddMarkup(m);
    selection.SetStartLineBytePos(TPoint{2, 1});
    selection.SetEndLineBytePos(TPoint{6, 1});
    const auto texts = TAreaRig::Texts(rig.PaintAll());
    ASSERT_GE(texts.size(), 3u);
    // The tab takes columns 2 to 4 (three spaces), the CJK character 5 and
    // 6: the selected piece covers pixels 8 to 48, in blue.
    EXPECT_EQ(texts[1].Text, "   \xE5\xAD\x97");
    const TVorCanvasCall* sel = nullptr;
    // The selected text is found by its background, since the rectangle to be checked should not
    // depend on its place in the list.
    for (const auto& t : texts)
        if (t.Background == clBlue) sel = &t;
    ASSERT_NE(sel, nullptr);
    // Five selected cells from column 2 on: 8 + 5 * 8 = 48, which is also where "b" must start.
    EXPECT_EQ(sel->Rect.left, 8);
    EXPECT_EQ(sel->Rect.right, 48);
    EXPECT_EQ(texts[2].Text, "b");
    EXPECT_EQ(texts[2].From.x, 48);
    EXPECT_EQ(sel->From.x, 8);
    // Tab cells and the wide character each get their advance.
    ASSERT_GE(sel->Advances.size(), 4u);
    EXPECT_EQ(sel->Advances[0], 8);
    EXPECT_EQ(sel->Advances[2], 8);
    // The first three entries belong to the spaces of the tab, the fourth to the character of two
    // cells.
    EXPECT_EQ(sel->Advances[3], 16);
}

TEST(TextAreaTest, KeywordCellHasTheKeywordColoursOnARealImage) {
    TAreaRig rig({"program P;", "begin end."}, true);
    TVorHighlighterAttributes* key = rig.lines.highlighter->KeyAttri();
    key->SetBackground(clYellow);
    key->SetForeground(clRed);
    const QImage image = rig.PaintImage();
    const int32_t h = rig.area.LineHeight();
    // Row 1, column 1 ("b" of begin): yellow background at the cell corner,
    // red ink inside.
    EXPECT_EQ(image.pixelColor(0, h), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(39, h), QColor(255, 255, 0));  // last pixel of "begin"
    EXPECT_EQ(image.pixelColor(40, h), QColor(255, 255, 255)); // the space after it
    bool redInk = false;
    for (int y = h; y < 2 * h; ++y)
        for (int x = 0; x < 8; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits are loose because glyph edges are blended with the background. Pure
            // yellow still fails them, as its green is 255.
            redInk = redInk || (c.red() > 200 && c.green() < 120 && c.blue() < 120);
        }
    EXPECT_TRUE(redInk);
    // The right edge at column 80.
    EXPECT_EQ(image.pixelColor(640, 3 * h), QColor(192, 192, 192));
    // Row 3 lies below both lines of text, so this also proves that the edge crosses the empty
    // area, and that it is one pixel wide.
    EXPECT_EQ(image.pixelColor(641, 3 * h), QColor(255, 255, 255));
}

TEST(TextAreaTest, InvalidateLinesCoversTheRowsOfTheRange) {
    TAreaRig rig({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"});
    const int32_t h = rig.area.LineHeight();
    rig.area.SetTopLine(3);
    rig.control.Update();  // nothing pending
    struct TCase {
        int32_t first, last;
        QRect expected;
    };
    const int32_t rows = rig.area.LinesInWindow();
    // A range that begins above the window is cut to its visible part, so 0 to 2 leaves one row.
    // The pair -1, -1 stands for the whole area.
    const TCase cases[] = {
        {4, 5, QRect(0, 2 * h, 800, 2 * h)},
        {0, 2, QRect(0, 0, 800, 1 * h)},   // above the top: from the text top
        {-1, -1, QRect(0, 0, 800, 200)},
        {3 + rows + 5, 3 + rows + 6, QRect()},  // below the window: nothing
    };
    for (const TCase& c : cases) {
        // Clears what the previous case left pending; otherwise the bounding rectangle would cover
        // both.
        rig.control.Update();
        rig.area.InvalidateLines(c.first, c.last, 0);
        const QRect client(0, 0, rig.control.ClientWidth(), rig.control.ClientHeight());
        // The control can be smaller than the area, so the expected rectangle is cut to the client
        // size first.
        EXPECT_EQ(rig.control.InvalidRegion().boundingRect(), c.expected.intersected(client)) << c.first;
    }
}

TEST(SurfaceManagerTest, LayoutKeepsTheRightGutterFirst) {
    TVorCustomControl control;
    TVorFont font;
    TheTextDrawer drawer(0, &font);
    TVorSurfaceManager manager(&control);
    TVorTextArea area(&control, &drawer);
    // The layout needs only a concrete surface, so painting does nothing.
    struct TGutter : TVorSurfaceWithText {
        using TVorSurfaceWithText::TVorSurfaceWithText;
        void DoPaint(TVorCanvas&, const TRect&) override {}
    };
    TGutter left(&control), right(&control);
    // The right area first: it binds to the text area; the left one is
    // not touched.
    manager.SetTextArea(&area);
    manager.SetRightGutterArea(&right);
    EXPECT_EQ(right.GetTextArea(), &area);
    EXPECT_EQ(left.GetTextArea(), nullptr);
    manager.SetLeftGutterArea(&left);
    manager.SetLeftGutterWidth(30);
    manager.SetRightGutterWidth(20);
    struct TCase {
        int32_t width;
        TRect l, t, r;
    };
    // The right gutter takes its width first, then the left one, and the text gets the rest. At
    // 200 the text keeps 200 - 30 - 20 = 150 pixels. At 40 the left gutter shrinks from 30 to 20
    // and the text to nothing. At 10 the right gutter itself is cut to 10. No rectangle gets a
    // negative width.
    const TCase cases[] = {
        {200, {0, 0, 30, 50}, {30, 0, 180, 50}, {180, 0, 200, 50}},
        {10, {0, 0, 0, 50}, {0, 0, 0, 50}, {0, 0, 10, 50}},
        {40, {0, 0, 20, 50}, {20, 0, 20, 50}, {20, 0, 40, 50}},
    };
    for (const TCase& c : cases) {
        manager.SetBounds(0, 0, 50, c.width);
        EXPECT_EQ(left.Bounds(), c.l) << c.width;
        EXPECT_EQ(area.Bounds(), c.t) << c.width;
        EXPECT_EQ(right.Bounds(), c.r) << c.width;
    }
    // Settings made on the manager have to reach the text area.
    manager.SetBackgroundColor(clRed);
    manager.SetRightEdgeColumn(12);
    EXPECT_EQ(area.BackgroundColor(), clRed);
    EXPECT_EQ(area.RightEdgeColumn(), 12);
}

}  // namespace
}  // namespace vor
