// The editor control's painting, invalidation, coordinates and caret
// display, and its scrolling, scroll bars and caret visibility, on a shown
// window (offscreen).

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/text_area.h"
#include "edit_shown_test_support.h"
#include "edit_test_support.h"
#include "highlight/pascal_highlighter.h"

namespace vor::test {
namespace {

// A shown editor of a fixed size with the given lines.
class TShownEdit : public TShownEditor<TRecordingEdit> {
public:
    explicit TShownEdit(const std::vector<std::string>& text, int w = 400, int h = 200)
        : TShownEditor(text, w, h) {}
    // The client area as painted now.
    QImage Grab() {
        edit->Update();
        return edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QRect Invalid() const { return edit->InvalidRegion().boundingRect(); }
    // Paints what is pending, so that later invalidations stand alone.
    void Settle() {
        edit->Update();
        QApplication::processEvents();
    }
    int32_t TextLeft() const { return edit->TextArea()->TextBounds().left; }
};

std::vector<std::string> Numbered(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back("line " + std::to_string(i));
    return v;
}

TEST(EditPaint, KeywordCellsHaveTheKeywordColoursOnTheRealWidget) {
    TShownEdit s({"program P;", "begin", "end."});
    TVorPasHighlighter pas;
    pas.KeyAttri()->SetBackground(clYellow);
    pas.KeyAttri()->SetForeground(clRed);
    s.edit->SetHighlighter(&pas);
    // The caret off every keyword: on "program" the word-group markup would
    // frame the block's keywords ("begin" among them) in red.
    s.edit->SetCaretXY(TPoint{9, 1});
    s.edit->Invalidate();
    const QImage img = s.Grab();
    const int32_t x0 = s.TextLeft();
    const int32_t lh = s.Lh();
    // Row 1, columns 1 to 5: "begin".
    // The bottom pixel row of the cells is background only.
    EXPECT_EQ(img.pixelColor(x0, 2 * lh - 1), QColor(255, 255, 0));
    EXPECT_EQ(img.pixelColor(x0 + 5 * s.Cw() - 1, 2 * lh - 1), QColor(255, 255, 0));
    EXPECT_EQ(img.pixelColor(x0 + 5 * s.Cw() + 1, 2 * lh - 1), QColor(255, 255, 255));
    bool red = false;
    for (int y = lh; y < 2 * lh; ++y)
        for (int x = x0; x < x0 + s.Cw(); ++x) {
            const QColor c = img.pixelColor(x, y);
            red = red || (c.red() > 200 && c.green() < 120 && c.blue() < 120);
        }
    EXPECT_TRUE(red);
    s.edit->SetHighlighter(nullptr);
}

TEST(EditPaint, TheCaretIsDrawnWhereItStands) {
    TShownEdit s({"abc", "def"});
    ASSERT_TRUE(s.edit->hasFocus());
    s.edit->SetCaretXY(TPoint{3, 2});
    s.edit->UpdateCaret();
    QApplication::processEvents();
    const QImage img = s.edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const TPoint p{s.edit->GetCaretPixelX(), s.edit->GetCaretPixelY()};
    EXPECT_EQ(p, (TPoint{s.TextLeft() + 2 * s.Cw(), s.Lh()}));
    // The vertical-line caret inverts its pixels: black on the white area
    // between the characters' ink.
    int dark = 0;
    for (int y = p.y; y < p.y + s.Lh(); ++y) dark += img.pixelColor(p.x, y).red() < 60 ? 1 : 0;
    EXPECT_GT(dark, s.Lh() / 2);
}

TEST(EditPaint, InvalidateLinesOrdersTheRangeAndCoversItsRows) {
    TShownEdit s(Numbered(20));
    s.Settle();
    s.edit->InvalidateLines(5, 3);
    const int32_t lh = s.Lh();
    const QRect r = s.Invalid();
    EXPECT_EQ(r.top(), 2 * lh);
    EXPECT_EQ(r.bottom() + 1, 5 * lh);
}

TEST(EditPaint, RequestsWhilePaintingAreRepaintedAfterwards) {
    TShownEdit s(Numbered(20));
    s.Settle();
    int calls = 0;
    static int tag;
    s.edit->RegisterPaintEventHandler(TVorPaintEventHandler(&s, &tag,
                                                            [&](TVorObject*, int32_t event, const TRect&) {
                                                                if (event == 0 && calls++ == 0)
                                                                    s.edit->InvalidateLines(8, 8);
                                                            }),
                                      1);
    s.edit->InvalidateLines(1, 1);
    s.edit->Update();
    // The request for line 8, made while line 1 was painted, waits for the
    // next paint instead of being lost.
    const QRect r = s.Invalid();
    EXPECT_EQ(r.top(), 7 * s.Lh());
    EXPECT_EQ(r.height(), s.Lh());
}

TEST(EditPaint, PaintWhileLockedDrawsOnlyTheBackgroundAndKeepsTheArea) {
    TShownEdit s({"abc"});
    s.Settle();
    s.edit->BeginUpdate(false);
    s.edit->Invalidate();
    s.edit->Update();
    EXPECT_EQ(s.edit->InvalidateRectPending(), s.edit->ClientRect());
    s.edit->EndUpdate();
    // At the unlock the area is asked for again and painted with the text.
    const QImage img = s.Grab();
    bool ink = false;
    for (int x = s.TextLeft(); x < s.TextLeft() + 3 * s.Cw(); ++x)
        for (int y = 0; y < s.Lh(); ++y) ink = ink || img.pixelColor(x, y).red() < 128;
    EXPECT_TRUE(ink);
}

TEST(EditPaint, UpdateCaretUnderThePaintLockOnlyMarksTheChange) {
    TShownEdit s({"abc", "def"});
    const TPoint before = s.edit->GetScreenCaret()->DisplayPos();
    s.edit->BeginUpdate(false);
    s.edit->SetCaretXY(TPoint{2, 2});
    s.edit->UpdateCaret();
    EXPECT_TRUE(s.edit->StateFlags().Contains(sfCaretChanged));
    EXPECT_EQ(s.edit->GetScreenCaret()->DisplayPos(), before);
    s.edit->EndUpdate();
    EXPECT_EQ(s.edit->GetScreenCaret()->DisplayPos(), (TPoint{s.TextLeft() + s.Cw(), s.Lh()}));
}

TEST(EditPaint, RowsAndScreenRowsClampAtTheWindow) {
    TShownEdit s(Numbered(100));
    const int32_t rows = s.edit->GetLinesInWindow();
    s.edit->SetTopLine(10);
    EXPECT_EQ(s.edit->RowToScreenRow(90), rows + 1);
    EXPECT_EQ(s.edit->RowToScreenRow(3), -1);
    EXPECT_EQ(s.edit->RowToScreenRow(12), 2);
    EXPECT_EQ(s.edit->ScreenRowToRow(0), 10);
    EXPECT_EQ(s.edit->ScreenRowToRow(500), 100);
    EXPECT_EQ(s.edit->ScreenRowToRow(500, false), 510);
}

TEST(EditPaint, PixelsToTextAndBackAroundTabsAndWideCharacters) {
    // "a", a tab to column 9, a CJK character of two cells, "b".
    TShownEdit s({"x", "a\t\xE5\xAD\x97" "b"});
    s.edit->SetTabWidth(8);
    const int32_t cw = s.Cw(), lh = s.Lh(), x0 = s.TextLeft();
    struct TCase {
        TPoint pixel;
        TPoint text;  // (physical column, line)
    };
    const TCase cases[] = {
        {{x0 + 1, lh + 2}, {1, 2}},
        {{x0 + 9 * cw + 1, lh + 2}, {10, 2}},          // the CJK character's second cell
        {{x0 + 11 * cw + 1, lh + 2}, {12, 2}},          // "b"
        {{x0 + 3 * cw + cw / 2 + 1, 2}, {5, 1}},        // right half: the next boundary
        {{x0 + 1, 50 * lh}, {1, 2}},                    // below the text, limited
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(s.edit->PixelsToRowColumn(c.pixel, 1), c.text) << c.pixel.x << "," << c.pixel.y;
    }
    // And back: the caret on the CJK character (byte column 3) of line 2.
    s.edit->SetLogicalCaretXY(TPoint{3, 2});
    EXPECT_EQ(s.edit->GetCaretXY(), (TPoint{9, 2}));
    EXPECT_EQ(s.edit->GetCaretPixelX(), x0 + 8 * cw);
    EXPECT_EQ(s.edit->GetCaretPixelY(), lh);
    EXPECT_EQ(s.edit->TextXYToScreenXY(TPoint{9, 2}), (TPoint{9, 2}));
    EXPECT_EQ(s.edit->RowColumnToPixels(TPoint{9, 2}), (TPoint{x0 + 8 * cw, lh}));
}

TEST(EditScroll, TopViewStaysBetweenOneAndMaxTopView) {
    TShownEdit s(Numbered(100));
    const int32_t rows = s.edit->GetLinesInWindow();
    s.edit->SetTopView(-5);
    EXPECT_EQ(s.edit->TopView(), 1);
    s.edit->SetTopView(1000);
    EXPECT_EQ(s.edit->TopView(), 100 + 1 - rows);
    EXPECT_EQ(s.edit->MaxTopView(), 100 + 1 - rows);
    TVorEditorOptions o = s.edit->Options();
    o.Include(eoScrollPastEof);
    s.edit->SetOptions(o);
    s.edit->SetTopView(1000);
    EXPECT_EQ(s.edit->TopView(), 100);
    EXPECT_EQ(s.edit->GetTopLine(), 100);
}

TEST(EditScroll, ScrollingFewerLinesThanTheWindowMovesThePixels) {
    TShownEdit s(Numbered(100));
    const int32_t lh = s.Lh();
    s.Settle();
    s.edit->SetTopView(4);
    EXPECT_TRUE(s.edit->StateFlags().Contains(sfHasScrolled));
    // Only the three uncovered rows at the bottom wait for painting.
    const QRect r = s.Invalid();
    const int32_t textBottom = s.edit->TextArea()->TextBounds().bottom;
    EXPECT_EQ(r.bottom() + 1, s.edit->ClientHeight());
    EXPECT_GE(r.top(), textBottom - 3 * lh - lh);
    s.Settle();
    // A whole window or more repaints everything.
    s.edit->SetTopView(4 + s.edit->GetLinesInWindow());
    EXPECT_EQ(s.Invalid(), QRect(0, 0, s.edit->ClientWidth(), s.edit->ClientHeight()));
    // The painted top row shows the new top line.
    EXPECT_EQ(s.edit->ScreenRowToRow(0), 4 + s.edit->GetLinesInWindow());
}

TEST(EditScroll, ScrollBarFollowsAndItsRequestsMoveTheView) {
    TShownEdit s(Numbered(100));
    const int32_t rows = s.edit->GetLinesInWindow();
    QScrollBar* bar = s.edit->verticalScrollBar();
    s.edit->SetTopView(10);
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(bar->pageStep(), rows);
    s.edit->HandleScroll(true, SB_PAGEDOWN, 0);
    EXPECT_EQ(s.edit->TopView(), 10 + rows);
    s.edit->HandleScroll(true, SB_LINEUP, 0);
    EXPECT_EQ(s.edit->TopView(), 9 + rows);
    s.edit->HandleScroll(true, SB_THUMBTRACK, 42);
    EXPECT_EQ(s.edit->TopView(), 42);
    s.edit->HandleScroll(true, SB_TOP, 0);
    EXPECT_EQ(s.edit->TopView(), 1);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(s.edit->TopView(), 2);
    EXPECT_EQ(bar->value(), 2);
}

TEST(EditScroll, PageDownByOneLessOnAOneLineWindowStillMoves) {
    TShownEdit s(Numbered(10), 300, 40);
    s.edit->TextArea()->SetExtraLineSpacing(0);
    TVorEditorOptions o = s.edit->Options();
    o.Include(eoScrollByOneLess);
    o.Include(eoScrollPastEof);
    s.edit->SetOptions(o);
    // Make the window one row high.
    s.edit->resize(300, s.edit->height() - s.edit->ClientHeight() + s.Lh() + 1);
    QApplication::processEvents();
    ASSERT_EQ(s.edit->GetLinesInWindow(), 1);
    s.edit->HandleScroll(true, SB_PAGEDOWN, 0);
    EXPECT_EQ(s.edit->TopView(), 2);
}

TEST(EditScroll, HorizontalBarWithAutoStylesOnlyWhenTheLongestLineDoesNotFit) {
    TShownEdit s({"short"}, 300, 150);
    TVorEditorOptions o = s.edit->Options();
    o.Exclude(eoScrollPastEol);
    s.edit->SetOptions(o);
    s.edit->SetScrollBars(ssAutoBoth);
    QApplication::processEvents();
    EXPECT_FALSE(s.edit->StateFlags().Contains(sfHorizScrollbarVisible));
    SetLinesText(*s.edit, {std::string(200, 'x')});
    s.edit->UpdateScrollBars();
    EXPECT_TRUE(s.edit->StateFlags().Contains(sfHorizScrollbarVisible));
}

TEST(EditScroll, ScrollOnEditDistancesFromTheWindowWidth) {
    TVorScrollOnEditRightOptions right;
    TVorScrollOnEditLeftOptions left;
    right.UpdateCurrentValues(80);
    left.UpdateCurrentValues(80);
    EXPECT_EQ(right.CurrentScrollExtra(), 24);
    EXPECT_EQ(left.CurrentScrollExtra(), 10);
    EXPECT_EQ(left.CurrentBorderDistance(), 2);
    right.UpdateCurrentValues(20);
    EXPECT_EQ(right.CurrentScrollExtra(), 9);
    right.SetScrollExtraPercent(500);
    EXPECT_EQ(right.ScrollExtraPercent(), 100);
}

TEST(EditScroll, CaretMovesScrollSidewaysOnlyAsFarAsNeeded) {
    TShownEdit s({std::string(300, 'x')}, 400, 150);
    const int32_t whole = s.edit->GetCharsInWindow();
    const int32_t extra = s.edit->GetScreenCaret()->ExtraLineChars();
    s.edit->SetCaretXY(TPoint{whole + 5, 1});
    s.edit->EnsureCursorPosVisible();
    EXPECT_EQ(s.edit->GetLeftChar(), 5 + 1 + extra);
    // Back inside the view: nothing moves.
    s.edit->SetCaretXY(TPoint{whole, 1});
    s.edit->EnsureCursorPosVisible();
    EXPECT_EQ(s.edit->GetLeftChar(), 5 + 1 + extra);
    // Left of the view: the caret's column becomes the first.
    s.edit->SetCaretXY(TPoint{3, 1});
    s.edit->EnsureCursorPosVisible();
    EXPECT_EQ(s.edit->GetLeftChar(), 3);
    // The column limit keeps the view on the text.
    s.edit->SetLeftChar(100000);
    EXPECT_EQ(s.edit->GetLeftChar(), s.edit->LeftCharLimit(false));
}

TEST(EditScroll, CaretBelowTheWindowIsBroughtToTheLastRow) {
    TShownEdit s(Numbered(100));
    const int32_t rows = s.edit->GetLinesInWindow();
    s.edit->SetCaretXY(TPoint{1, 50});
    s.edit->EnsureCursorPosVisible();
    EXPECT_EQ(s.edit->TopView(), 50 - (rows - 1));
    s.edit->SetCaretXY(TPoint{1, 3});
    s.edit->EnsureCursorPosVisible();
    EXPECT_EQ(s.edit->TopView(), 3);
}

TEST(EditScroll, ScrollHintShowsTheTopLine) {
    TShownEdit s(Numbered(100));
    TVorEditorOptions o = s.edit->Options();
    o.Include(eoShowScrollHint);
    s.edit->SetOptions(o);
    s.edit->HandleScroll(true, SB_THUMBTRACK, 1);
    ASSERT_NE(s.edit->ScrollHint(), nullptr);
    EXPECT_EQ(s.edit->ScrollHint()->text().toStdString(), "line 1");
    EXPECT_EQ(s.edit->ScrollHint()->objectName().toStdString(), "VorEditScrollHintWnd");
    EXPECT_TRUE(s.edit->ScrollHint()->isVisible());
    s.edit->HandleScroll(true, SB_ENDSCROLL, 0);
    EXPECT_FALSE(s.edit->ScrollHint()->isVisible());
}

}  // namespace
}  // namespace vor::test

namespace vor::test {
namespace {

// The pixels of one cell (1-based column) of the first row.
QImage CellImage(TShownEdit& s, const QImage& image, int32_t column) {
    const int32_t x = s.TextLeft() + (column - 1) * s.Cw();
    return image.copy(x, 0, s.Cw(), s.Lh());
}

// A combining mark is drawn onto its base, inside the base's cell; the
// cells after it stay as they were.
TEST(EditPaint, CombiningMarksAreDrawnWithTheirBase) {
    struct TCase {
        const char* name;
        std::string plain;
        std::string marked;
        int32_t cell;  // the cell of the base character (left to right)
    };
    const TCase cases[] = {
        {"acute on e", "cafe", "cafe\xCC\x81", 4},
        {"two marks on a", "xa", "xa\xCC\x88\xCC\xA3", 2},
        {"mark after a tab", "\tx", "\tx\xCC\x81", 9},
        {"fatha on beh, right to left", "\xD8\xA8\xD8\xAA", "\xD8\xA8\xD9\x8E\xD8\xAA", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TShownEdit s({c.plain});
        s.edit->SetCaretXY(TPoint{1, 2});
        s.edit->Invalidate();
        const QImage plain = s.Grab();
        SetLinesText(*s.edit, {c.marked});
        s.edit->Invalidate();
        const QImage marked = s.Grab();
        EXPECT_NE(CellImage(s, plain, c.cell), CellImage(s, marked, c.cell));
        for (int32_t other = 1; other <= c.cell + 2; ++other) {
            if (other == c.cell) continue;
            SCOPED_TRACE(other);
            EXPECT_EQ(CellImage(s, plain, other), CellImage(s, marked, other));
        }
    }
}

}  // namespace
}  // namespace vor::test
