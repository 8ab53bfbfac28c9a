// The editor window laid out: the left gutter, the text area beside it and
// the right gutter with the line overview, painted together; pixel and text
// positions around folds, tabs and wide characters; the overview of a long
// text and a click into it.

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_area.h"
#include "display/gutter/gutter_line_overview.h"
#include "display/surface_manager.h"
#include "display/text_area.h"
#include "edit_test_support.h"
#include "highlight/pascal_highlighter.h"
#include "platform/recording_canvas.h"
#include "text/edit_string_list.h"

namespace vor::test {
namespace {

// The editor with its paint entry open to the test.
class TLayoutEdit : public TVorEdit {
public:
    using TVorEdit::TVorEdit;
    using TCustomVorEdit::Paint;
};

// The right gutter as the application sets it up: the overview column with
// its two providers and a click binding that scrolls to the clicked line.
struct TOverviewSetup {
    TVorGutterLineOverview* Overview = nullptr;
    TVorGutterLOvProviderModifiedLines* Modified = nullptr;
    TVorGutterLOvProviderCurrentPage* Page = nullptr;
};

TOverviewSetup AddLineOverview(TCustomVorEdit& edit) {
    TOverviewSetup s;
    TVorGutter* gutter = edit.RightGutter();
    s.Overview = TVorObjectListItem::Create<TVorGutterLineOverview>(gutter->Parts());
    s.Modified = TVorObjectListItem::Create<TVorGutterLOvProviderModifiedLines>(s.Overview->Providers());
    s.Modified->SetPriority(9);
    s.Page = TVorObjectListItem::Create<TVorGutterLOvProviderCurrentPage>(s.Overview->Providers());
    s.Page->SetPriority(1);
    gutter->ResetMouseActions();
    gutter->GetMouseActions()->AddCommand(emcOverViewGutterScrollTo, true, mbLeft, ccSingle, cdUp, {}, {}, 0, 0, 0,
                                          false);
    return s;
}

std::vector<std::string> Numbered(int n) {
    std::vector<std::string> v;
    v.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) v.push_back("line " + std::to_string(i));
    return v;
}

// A shown editor of a fixed size in a window of its own.
class TShownLayout {
public:
    explicit TShownLayout(const std::vector<std::string>& text, int w = 600, int h = 300, bool overview = true) {
        window = std::make_unique<QWidget>();
        window->resize(w, h);
        edit = new TLayoutEdit(window.get());
        edit->setGeometry(0, 0, w, h);
        if (overview) parts = AddLineOverview(*edit);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        SetLinesText(*edit, text);
        QApplication::processEvents();
    }
    ~TShownLayout() {
        window.reset();
        QApplication::processEvents();
    }
    TVorSurfaceManager& Manager() const { return *edit->GetPaintArea(); }
    TVorTextArea& Area() const { return *edit->TextArea(); }
    int32_t TextLeft() const { return Area().TextBounds().left; }
    int32_t TextTop() const { return Area().TextBounds().top; }
    int32_t Cw() const { return edit->GetCharWidth(); }
    int32_t Lh() const { return edit->GetLineHeight(); }
    // Paints the whole client area into a fresh recording.
    const std::vector<TVorCanvasCall>& PaintAll() {
        canvas.Clear();
        edit->Paint(canvas, edit->ClientRect());
        return canvas.Calls;
    }

    std::unique_ptr<QWidget> window;
    TLayoutEdit* edit = nullptr;
    TOverviewSetup parts;
    TVorRecordingCanvas canvas;
};

std::vector<TVorCanvasCall> TextCalls(const std::vector<TVorCanvasCall>& calls) {
    std::vector<TVorCanvasCall> out;
    for (const TVorCanvasCall& c : calls)
        if (c.Op == TVorCanvasOp::ExtTextOut && !c.Text.empty()) out.push_back(c);
    return out;
}

// ---------------------------------------------------------------- layout

TEST(EditLayout, GutterAreasTextAreaAndRightGutterLieSideBySide) {
    TShownLayout s(Numbered(30));
    const int32_t client = s.edit->ClientWidth();
    const int32_t left = s.edit->Gutter()->Width();
    const int32_t right = s.edit->RightGutter()->Width();
    ASSERT_GT(left, 0);
    EXPECT_EQ(right, s.parts.Overview->FullWidth());
    ASSERT_GT(right, 0);
    const TVorSurface* leftArea = s.Manager().GetLeftGutterArea();
    const TVorSurface* rightArea = s.Manager().GetRightGutterArea();
    ASSERT_NE(leftArea, nullptr);
    ASSERT_NE(rightArea, nullptr);
    EXPECT_EQ(leftArea->Bounds(), (TRect{0, 0, left, s.edit->ClientHeight()}));
    EXPECT_EQ(s.Area().Bounds(), (TRect{left, 0, client - right, s.edit->ClientHeight()}));
    EXPECT_EQ(rightArea->Bounds(), (TRect{client - right, 0, client, s.edit->ClientHeight()}));
    // The visible left gutter leaves two pixels before the text.
    EXPECT_EQ(s.TextLeft(), left + 2);
    EXPECT_EQ(s.edit->GetCharsInWindow(), (client - right - left - 2) / s.Cw());
    // The gutters themselves lie where their areas are.
    EXPECT_EQ(s.edit->RightGutter()->Left(), client - right);
    EXPECT_EQ(s.parts.Overview->Left(), client - right);
    EXPECT_EQ(s.parts.Overview->WinControl()->geometry(),
              QRect(client - right, 0, s.parts.Overview->Width(), s.edit->ClientHeight()));
    // The caret's pixels follow the text area's left.
    s.edit->SetCaretXY(TPoint{4, 3});
    EXPECT_EQ(s.edit->GetCaretPixelX(), s.TextLeft() + 3 * s.Cw());
    EXPECT_EQ(s.edit->GetCaretPixelY(), s.TextTop() + 2 * s.Lh());
}

TEST(EditLayout, ResizingHidingAndNarrowWindowsLayOutAgain) {
    TShownLayout s(Numbered(30));
    const int32_t left = s.edit->Gutter()->Width();
    const int32_t right = s.edit->RightGutter()->Width();

    // A wider window: the right gutter moves with the right edge.
    s.edit->resize(700, 300);
    QApplication::processEvents();
    int32_t client = s.edit->ClientWidth();
    EXPECT_EQ(s.Manager().GetRightGutterArea()->Left(), client - right);
    EXPECT_EQ(s.edit->RightGutter()->Left(), client - right);
    EXPECT_EQ(s.parts.Overview->WinControl()->geometry().left(), client - right);
    EXPECT_EQ(s.Area().Right(), client - right);

    // The left gutter hidden: the text starts one pixel into the window.
    s.edit->Gutter()->SetVisible(false);
    QApplication::processEvents();
    EXPECT_EQ(s.Area().Left(), 0);
    EXPECT_EQ(s.TextLeft(), 1);
    EXPECT_EQ(s.Manager().GetLeftGutterArea()->Right(), 0);
    s.edit->Gutter()->SetVisible(true);
    QApplication::processEvents();
    EXPECT_EQ(s.Area().Left(), left);
    EXPECT_EQ(s.TextLeft(), left + 2);

    // The right gutter hidden: the text reaches the window's right edge and
    // the overview's window is hidden with it.
    s.edit->RightGutter()->SetVisible(false);
    QApplication::processEvents();
    EXPECT_EQ(s.Area().Right(), client);
    EXPECT_FALSE(s.parts.Overview->WinControl()->isVisible());
    s.edit->RightGutter()->SetVisible(true);
    QApplication::processEvents();
    EXPECT_EQ(s.Area().Right(), client - right);
    EXPECT_TRUE(s.parts.Overview->WinControl()->isVisible());

    // Narrower than both gutters: the right gutter keeps its width, the left
    // one is cut and the text area is empty.
    s.edit->resize(left / 2 + right + (s.edit->width() - s.edit->ClientWidth()), 300);
    QApplication::processEvents();
    client = s.edit->ClientWidth();
    ASSERT_LT(client, left + right);
    EXPECT_EQ(s.Manager().GetRightGutterArea()->Left(), client - right);
    EXPECT_EQ(s.Manager().GetLeftGutterArea()->Right(), client - right);
    EXPECT_EQ(s.Area().Left(), s.Area().Right());
    EXPECT_EQ(s.edit->GetCharsInWindow(), 0);
}

// Assigning a gutter copies its settings into the editor's own gutter of
// that side; the layout follows.
TEST(EditLayout, AssignedGuttersCopyTheirSettings) {
    TShownLayout s(Numbered(30));
    TVorEdit other;
    other.Gutter()->SetColor(clYellow);
    other.Gutter()->SetLeftOffset(7);
    other.RightGutter()->SetVisible(false);
    TVorGutter* left = s.edit->Gutter();
    const int32_t leftWidth = left->Width();
    const int32_t parts = left->PartCount();
    s.edit->SetGutter(other.Gutter());
    QApplication::processEvents();
    EXPECT_EQ(left, s.edit->Gutter());
    EXPECT_EQ(left->Color(), clYellow);
    EXPECT_EQ(left->LeftOffset(), 7);
    EXPECT_EQ(left->PartCount(), parts);
    EXPECT_EQ(s.Area().Left(), left->Width());
    EXPECT_GT(left->Width(), leftWidth);
    s.edit->SetRightGutter(other.RightGutter());
    QApplication::processEvents();
    EXPECT_FALSE(s.edit->RightGutter()->Visible());
    EXPECT_EQ(s.Area().Right(), s.edit->ClientWidth());
}

TEST(EditLayout, LineNumberWidthChangesMoveTheText) {
    TShownLayout s(Numbered(5));
    const int32_t before = s.edit->Gutter()->Width();
    SetLinesText(*s.edit, Numbered(12345));
    QApplication::processEvents();
    const int32_t after = s.edit->Gutter()->Width();
    // Three more digits of the line-number part.
    EXPECT_EQ(after - before, 3 * s.Cw());
    EXPECT_EQ(s.Area().Left(), after);
    EXPECT_EQ(s.TextLeft(), after + 2);
}

// ---------------------------------------------------------------- painting

TEST(EditLayout, TheWholeWindowPaintsLineNumbersTextAndOverviewColumn) {
    TShownLayout s(Numbered(30));
    const int32_t left = s.edit->Gutter()->Width();
    const int32_t client = s.edit->ClientWidth();
    const int32_t rightStart = client - s.edit->RightGutter()->Width();
    const std::vector<TVorCanvasCall> texts = TextCalls(s.PaintAll());

    const int32_t rows = std::min(30, s.edit->GetLinesInWindow());
    ASSERT_GT(rows, 3);
    for (int32_t row = 0; row < rows; ++row) {
        const std::string number = (row + 1 < 10 ? " " : "") + std::to_string(row + 1);
        const int32_t y = s.TextTop() + row * s.Lh();
        // The row's number in the gutter, left of the text.
        auto num = std::find_if(texts.begin(), texts.end(),
                                [&](const TVorCanvasCall& c) { return c.Text == number && c.From.y == y; });
        ASSERT_NE(num, texts.end()) << "row " << row;
        EXPECT_LT(num->From.x, left);
        EXPECT_LE(num->Rect.right, left);
        // The row's text starts at the text area's left.
        auto text = std::find_if(texts.begin(), texts.end(), [&](const TVorCanvasCall& c) {
            return c.From.y == y && c.Text.rfind("line", 0) == 0;
        });
        ASSERT_NE(text, texts.end()) << "row " << row;
        EXPECT_EQ(text->From.x, s.TextLeft());
    }
    // Nothing of the text lies in a gutter.
    for (const TVorCanvasCall& c : texts) {
        if (c.Text.find("line") == std::string::npos) continue;
        EXPECT_GE(c.Rect.left, s.TextLeft());
        EXPECT_LE(c.Rect.right, rightStart);
    }
    // The right gutter paints its own column (its background), and nothing
    // else paints there.
    bool rightBackground = false;
    for (const TVorCanvasCall& c : s.canvas.Calls) {
        if (!c.HasRect || c.Rect.right <= rightStart) continue;
        EXPECT_GE(c.Rect.left, rightStart);
        rightBackground = rightBackground || (c.Rect.left == rightStart && c.Rect.right == client &&
                                              c.Background == s.edit->RightGutter()->Color());
    }
    EXPECT_TRUE(rightBackground);
}

TEST(EditLayout, TheGrabbedWindowShowsTheGutterColourBesideWhiteText) {
    TShownLayout s(Numbered(30));
    s.edit->Gutter()->Part(0)->MarkupInfo().SetBackground(0x00C0FF);  // orange (BGR)
    s.edit->Update();
    QApplication::processEvents();
    const QImage img = s.edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int32_t left = s.edit->Gutter()->Width();
    const int32_t y = s.TextTop() + 5 * s.Lh() + s.Lh() / 2;
    // The marks column takes its colour, the text area's padding is white.
    EXPECT_EQ(img.pixelColor(2, y), QColor(255, 192, 0));
    EXPECT_EQ(img.pixelColor(left + 1, y), QColor(255, 255, 255));
    // The overview column: its background grey, painted by its own window.
    const int32_t overviewX = s.edit->ClientWidth() - s.edit->RightGutter()->Width() + 1;
    const QImage full = s.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint inWindow = s.edit->viewport()->mapTo(s.window.get(), QPoint(overviewX, s.edit->ClientHeight() - 2));
    EXPECT_EQ(full.pixelColor(inWindow), QColor(0xE0, 0xE0, 0xE0));
}

// A paint request while edits are collected: only the backgrounds, the left
// gutter's colour up to one pixel past the gutter.
TEST(EditLayout, PaintUnderThePaintLockFillsTheGutterInItsColour) {
    TShownLayout s(Numbered(30));
    s.edit->Gutter()->SetColor(0x00C0FF);
    const int32_t gw = s.edit->Gutter()->Width();
    const int32_t h = s.edit->ClientHeight();
    s.edit->BeginUpdate(false);
    struct TCase {
        TRect rect;
        bool gutter;
    };
    const TCase cases[] = {
        {TRect{0, 0, s.edit->ClientWidth(), h}, true},
        {TRect{gw, 10, gw + 30, 40}, true},       // the pixel past the gutter
        {TRect{gw + 1, 10, gw + 30, 40}, false},  // right of it
    };
    for (const TCase& c : cases) {
        s.canvas.Clear();
        s.edit->Paint(s.canvas, c.rect);
        std::vector<TVorCanvasCall> fills;
        for (const TVorCanvasCall& call : s.canvas.Calls) {
            EXPECT_TRUE(call.Text.empty());
            if (call.HasRect) fills.push_back(call);
        }
        ASSERT_EQ(fills.size(), c.gutter ? 2u : 1u);
        EXPECT_EQ(fills[0].Rect, c.rect);
        EXPECT_EQ(fills[0].Background, clWhite);
        if (c.gutter) {
            EXPECT_EQ(fills[1].Rect, (TRect{c.rect.left, c.rect.top, std::min(c.rect.right, gw + 1), c.rect.bottom}));
            EXPECT_EQ(fills[1].Background, TColor{0x00C0FF});
        }
    }
    s.edit->EndUpdate();
}

// The text draws visible blanks and tabs only while the option shows them,
// with the set the editor holds.
TEST(EditLayout, VisibleSpecialCharactersFollowTheEditorsOption) {
    TShownLayout s({"a b\tc"});
    EXPECT_EQ(s.Area().VisibleSpecialChars(), TVorVisibleSpecialChars{});
    TVorEditorOptions options = s.edit->Options();
    options.Include(eoShowSpecialChars);
    s.edit->SetOptions(options);
    EXPECT_EQ(s.Area().VisibleSpecialChars(), (TVorVisibleSpecialChars{vscSpace, vscTabAtLast}));
    s.edit->SetVisibleSpecialChars({vscTabAtFirst});
    EXPECT_EQ(s.Area().VisibleSpecialChars(), TVorVisibleSpecialChars{vscTabAtFirst});
    bool marker = false;
    for (const TVorCanvasCall& c : TextCalls(s.PaintAll())) marker = marker || c.Text.find("\xC2\xBB") != std::string::npos;
    EXPECT_TRUE(marker);
    options.Exclude(eoShowSpecialChars);
    s.edit->SetOptions(options);
    EXPECT_EQ(s.Area().VisibleSpecialChars(), TVorVisibleSpecialChars{});
    s.edit->SetVisibleSpecialChars({vscSpace});
    EXPECT_EQ(s.Area().VisibleSpecialChars(), TVorVisibleSpecialChars{});
    // The right margin line follows eoHideRightMargin.
    options.Include(eoHideRightMargin);
    s.edit->SetOptions(options);
    EXPECT_FALSE(s.Area().RightEdgeVisible());
    options.Exclude(eoHideRightMargin);
    s.edit->SetOptions(options);
    EXPECT_TRUE(s.Area().RightEdgeVisible());
}

// ---------------------------------------------------------------- coordinates

const std::vector<std::string> kFoldSource = {
    "unit U;",          // 1
    "interface",        // 2
    "implementation",   // 3
    "procedure A;",     // 4  folded: 5 to 10 hidden
    "begin",            // 5
    "  if X then",      // 6
    "  begin",          // 7
    "    Y;",           // 8
    "  end;",           // 9
    "end;",             // 10
    "\tx\ty := 1;",     // 11 tabs
    "{ \xE6\x97\xA5\xE6\x9C\xAC } z;",  // 12 two wide characters
    "procedure B;",     // 13
    "begin",            // 14
    "  Z;",             // 15
    "end;",             // 16
    "end.",             // 17
};

class EditLayoutFolds : public ::testing::Test {
protected:
    void SetUp() override {
        s_ = std::make_unique<TShownLayout>(kFoldSource);
        s_->edit->SetHighlighter(&pascal_);
        pascal_.SetCurrentLines(s_->edit->GetTextBuffer());
        pascal_.ScanRanges();
        QApplication::processEvents();
        s_->edit->GetFoldedTextBuffer()->FoldLine(3, 0);  // procedure A
        QApplication::processEvents();
        ASSERT_TRUE(s_->edit->GetFoldedTextBuffer()->IsLineHidden(4));
        ASSERT_TRUE(s_->edit->GetFoldedTextBuffer()->IsLineHidden(9));
        ASSERT_FALSE(s_->edit->GetFoldedTextBuffer()->IsLineHidden(10));
    }
    void TearDown() override {
        s_->edit->SetHighlighter(nullptr);
        s_.reset();
    }
    // The pixel of a text point's cell (byte column, line), through the
    // editor's conversions.
    TPoint PixelOf(TPoint logical) {
        const TPoint phys = s_->edit->LogicalToPhysicalPos(logical);
        return s_->edit->RowColumnToPixels(s_->edit->TextXYToScreenXY(phys));
    }
    TPoint TextAt(TPoint pixel, uint32_t options = 0) {
        return s_->edit->PhysicalToLogicalPos(s_->edit->PixelsToRowColumn(pixel, options));
    }

    TVorPasHighlighter pascal_;
    std::unique_ptr<TShownLayout> s_;
};

TEST_F(EditLayoutFolds, PixelsAndTextPositionsRoundTripAroundTheFold) {
    const int32_t cw = s_->Cw();
    const int32_t lh = s_->Lh();
    const int32_t x0 = s_->TextLeft();
    const int32_t y0 = s_->TextTop();
    struct TCase {
        TPoint logical;   // (byte column, line)
        int32_t column;   // the physical column it is drawn in
        int32_t row;      // the screen row (from 0) that shows its line
    };
    const TCase cases[] = {
        {{1, 1}, 1, 0},      {{5, 3}, 5, 2},
        {{1, 4}, 1, 3},      {{13, 4}, 13, 3},  // the fold's header line
        {{1, 11}, 1, 4},                         // the first line after the fold
        {{2, 11}, 9, 4},     {{3, 11}, 10, 4},   {{4, 11}, 17, 4},  // after tabs
        {{3, 12}, 3, 5},     {{6, 12}, 5, 5},    {{10, 12}, 8, 5},  // wide characters
        {{1, 17}, 1, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.logical.y << " byte " << c.logical.x);
        const TPoint p = PixelOf(c.logical);
        EXPECT_EQ(p, (TPoint{x0 + (c.column - 1) * cw, y0 + c.row * lh}));
        // Anywhere in the left half of the cell maps back to it.
        EXPECT_EQ(TextAt(TPoint{p.x + 1, p.y + 1}), c.logical);
        EXPECT_EQ(TextAt(TPoint{p.x + (cw - 1) / 2, p.y + lh - 1}), c.logical);
        // Without rounding the whole cell does.
        EXPECT_EQ(TextAt(TPoint{p.x + cw - 1, p.y + lh - 1}, ptrcNoRounding), c.logical);
    }
}

TEST_F(EditLayoutFolds, HiddenLinesHaveNoRowAndTheRowBelowTheHeaderShowsTheLineAfterTheFold) {
    const int32_t lh = s_->Lh();
    // Every hidden line maps to the header's row.
    for (int32_t line = 5; line <= 10; ++line) EXPECT_EQ(s_->edit->RowToScreenRow(line), 3) << line;
    EXPECT_EQ(s_->edit->ScreenRowToRow(3, false), 4);
    EXPECT_EQ(s_->edit->ScreenRowToRow(4, false), 11);
    const int32_t y = s_->TextTop() + 4 * lh + lh / 2;
    EXPECT_EQ(s_->edit->PixelsToRowColumn(TPoint{s_->TextLeft() + 1, y}, 0), (TPoint{1, 11}));
    // A point in the gutter is left of the text: column 0 on the row's line.
    EXPECT_EQ(s_->edit->PixelsToRowColumn(TPoint{1, y}, 0).y, 11);
    EXPECT_EQ(s_->edit->PixelsToRowColumn(TPoint{1, y}, 0).x, 0);
    // A top line inside the fold shows the header at the top; the rows
    // follow the folded view.
    TVorEditorOptions options = s_->edit->Options();
    options.Include(eoScrollPastEof);
    s_->edit->SetOptions(options);
    s_->edit->SetTopLine(7);
    EXPECT_EQ(s_->edit->GetTopLine(), 4);
    EXPECT_EQ(s_->edit->PixelsToRowColumn(TPoint{s_->TextLeft() + 1, s_->TextTop() + lh + 1}, 0), (TPoint{1, 11}));
    EXPECT_EQ(PixelOf(TPoint{1, 13}), (TPoint{s_->TextLeft(), s_->TextTop() + 3 * lh}));
}

TEST_F(EditLayoutFolds, TheGutterNumbersTheRowsOfTheFoldedText) {
    const std::vector<TVorCanvasCall> texts = TextCalls(s_->PaintAll());
    const int32_t left = s_->edit->Gutter()->Width();
    auto numberAt = [&](int32_t row) -> std::string {
        const int32_t y = s_->TextTop() + row * s_->Lh();
        for (const TVorCanvasCall& c : texts)
            if (c.From.y == y && c.From.x < left && c.Text.find_first_of("0123456789") != std::string::npos)
                return c.Text;
        return {};
    };
    EXPECT_EQ(numberAt(0), " 1");
    EXPECT_EQ(numberAt(3), " 4");
    // Lines 5 to 10 are hidden; every other number is shown only for the
    // first, the last and the caret's line (and multiples of the setting).
    EXPECT_EQ(numberAt(4), "11");
    EXPECT_EQ(numberAt(10), "17");
}

// ---------------------------------------------------------------- overview

class EditLayoutOverview : public ::testing::Test {
protected:
    static constexpr int32_t kLines = 100000;
    void SetUp() override {
        s_ = std::make_unique<TShownLayout>(Numbered(kLines), 500, 400);
        QApplication::processEvents();
        ov_ = s_->parts.Overview;
        ASSERT_EQ(ov_->Height(), s_->edit->ClientHeight());
        h_ = ov_->Height();
    }
    void TearDown() override { s_.reset(); }
    const std::vector<TVorCanvasCall>& PaintOverview() {
        QApplication::processEvents();
        canvas_.Clear();
        ov_->PaintWinControl(canvas_, TRect{0, 0, ov_->Width(), h_});
        return canvas_.Calls;
    }
    std::vector<TVorCanvasCall> Fills(TColor color) {
        std::vector<TVorCanvasCall> out;
        for (const TVorCanvasCall& c : canvas_.Calls)
            if (c.Op == TVorCanvasOp::FillRect && c.Brush.Color == color) out.push_back(c);
        return out;
    }
    int32_t Row(int32_t line) const { return static_cast<int32_t>(int64_t{h_} * (line - 1) / kLines); }

    std::unique_ptr<TShownLayout> s_;
    TVorGutterLineOverview* ov_ = nullptr;
    int32_t h_ = 0;
    TVorRecordingCanvas canvas_;
};

TEST_F(EditLayoutOverview, PageMarkerAndChangeMarksLieAtTheirLinesRows) {
    // The page band: the window's lines at the top of the column.
    PaintOverview();
    std::vector<TVorCanvasCall> page = Fills(s_->parts.Page->RGBColor());
    ASSERT_EQ(page.size(), 1u);
    // (A band thinner than a row still covers its row.)
    EXPECT_EQ(page[0].Rect, (TRect{0, 0, ov_->Width(), 1}));
    EXPECT_TRUE(Fills(s_->parts.Modified->RGBColor()).empty());

    // Scrolled to line 70,000: the band moves to that line's row.
    s_->edit->SetTopLine(70000);
    PaintOverview();
    page = Fills(s_->parts.Page->RGBColor());
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].Rect.top, Row(70000));
    const int32_t bottomLine = 70000 + s_->edit->GetLinesInWindow();
    EXPECT_EQ(page[0].Rect.bottom, std::max(Row(bottomLine - 1), Row(bottomLine) - 1) + 1);

    // A change of line 50,000: a yellow bar in the left third at its row.
    s_->edit->SetCaretXY(TPoint{1, 50000});
    s_->edit->CommandProcessor(ecChar, "x");
    EXPECT_EQ(s_->edit->Lines()->GetString(49999), "xline 50000");
    PaintOverview();
    std::vector<TVorCanvasCall> bars = Fills(s_->parts.Modified->RGBColor());
    ASSERT_EQ(bars.size(), 1u);
    const int32_t third = static_cast<int32_t>(std::nearbyint(ov_->Width() / 3.0));
    EXPECT_EQ(bars[0].Rect, (TRect{0, Row(50000), third, Row(50000) + 1}));
    // The bars paint over the page band (the higher priority paints later).
    size_t pageAt = 0, barAt = 0;
    for (size_t i = 0; i < canvas_.Calls.size(); ++i) {
        if (canvas_.Calls[i].Op != TVorCanvasOp::FillRect) continue;
        if (canvas_.Calls[i].Brush.Color == s_->parts.Page->RGBColor()) pageAt = i;
        if (canvas_.Calls[i].Brush.Color == s_->parts.Modified->RGBColor()) barAt = i;
    }
    EXPECT_LT(pageAt, barAt);

    // Saved: the bar turns green.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    s_->edit->Lines()->SaveToFile(dir.filePath(QStringLiteral("saved.txt")).toStdString());
    s_->edit->SetModified(false);
    PaintOverview();
    EXPECT_TRUE(Fills(s_->parts.Modified->RGBColor()).empty());
    bars = Fills(s_->parts.Modified->ColorSaved());
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].Rect.top, Row(50000));
}

TEST_F(EditLayoutOverview, AClickInTheColumnScrollsToItsLineAndMovesTheCaret) {
    TVorGutter* gutter = s_->edit->RightGutter();
    s_->edit->SetMouseOptions(TVorEditorMouseOptions{emUseMouseActions});
    auto click = [&](int32_t y) {
        TVorMouseEventInfo info;
        info.Caret = s_->edit->GetCaret();
        info.MouseX = gutter->Left() + 2;
        info.MouseY = y;
        info.Button = mbLeft;
        info.ClickCount = ccSingle;
        info.ClickDir = cdUp;
        return gutter->MaybeHandleMouseAction(info, [&](TVorEditMouseActions& actions, TVorMouseEventInfo& i) {
            TVorEditMouseAction* action = actions.FindCommand(i, nullptr);
            return action != nullptr && gutter->DoHandleMouseAction(action, i);
        });
    };
    const int32_t inWindow = s_->edit->GetLinesInWindow();
    // The middle row: the line whose band holds it, centred in the window.
    const int32_t y = h_ / 2;
    const int32_t line = static_cast<int32_t>(int64_t{y} * kLines / h_) + 1;
    ASSERT_TRUE(click(y));
    EXPECT_EQ(s_->edit->GetCaretY(), line);
    EXPECT_EQ(s_->edit->GetLogicalCaretXY().x, 1);
    EXPECT_EQ(s_->edit->GetTopLine(), line - inWindow / 2);
    // A row of a line already in the window only moves the caret.
    const int32_t top = s_->edit->GetTopLine();
    ASSERT_TRUE(click(y));
    EXPECT_EQ(s_->edit->GetTopLine(), top);
    // The top row: line 1 at the top.
    ASSERT_TRUE(click(0));
    EXPECT_EQ(s_->edit->GetCaretY(), 1);
    EXPECT_EQ(s_->edit->GetTopLine(), 1);
    // The bottom row: the first line of its band, near the end.
    const int32_t last = static_cast<int32_t>(int64_t{h_ - 1} * kLines / h_) + 1;
    ASSERT_TRUE(click(h_ - 1));
    EXPECT_EQ(s_->edit->GetCaretY(), last);
    EXPECT_EQ(s_->edit->GetTopLine(), last - inWindow / 2) << inWindow;
}

// The same through the mouse: the overview's window lets the click through
// to the editor, which hands it to the right gutter.
TEST_F(EditLayoutOverview, AMouseClickOnTheColumnScrollsThere) {
    s_->edit->SetMouseOptions(TVorEditorMouseOptions{emUseMouseActions});
    const int32_t x = s_->edit->RightGutter()->Left() + 2;
    const int32_t y = h_ / 4;
    const int32_t line = static_cast<int32_t>(int64_t{y} * kLines / h_) + 1;
    QTest::mouseClick(s_->edit->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    QApplication::processEvents();
    EXPECT_EQ(s_->edit->GetCaretY(), line);
    EXPECT_EQ(s_->edit->GetTopLine(), line - s_->edit->GetLinesInWindow() / 2);
    // The text stays as it was: the click selected nothing.
    EXPECT_FALSE(s_->edit->SelAvail());
}

// A window squeezed to no client height: the column has no rows, a click
// maps to no line and painting reads nothing outside the rows.
TEST_F(EditLayoutOverview, AWindowWithoutHeightIgnoresClicksInTheColumn) {
    s_->edit->resize(s_->edit->width(), s_->edit->height() - s_->edit->ClientHeight());
    QApplication::processEvents();
    ASSERT_EQ(s_->edit->ClientHeight(), 0);
    EXPECT_EQ(ov_->Height(), 0);
    EXPECT_EQ(ov_->PixelToLineIndex(0), -1);
    TVorMouseEventInfo info;
    info.Caret = s_->edit->GetCaret();
    TVorEditMouseAction scroll;
    scroll.SetCommand(emcOverViewGutterScrollTo);
    const int32_t top = s_->edit->GetTopLine();
    EXPECT_FALSE(ov_->DoHandleMouseAction(&scroll, info));
    EXPECT_EQ(s_->edit->GetTopLine(), top);
    s_->edit->SetCaretXY(TPoint{1, 10});
    s_->edit->CommandProcessor(ecChar, "x");
    h_ = 0;
    PaintOverview();
    EXPECT_TRUE(Fills(s_->parts.Modified->RGBColor()).empty());
    s_->PaintAll();
}

}  // namespace
}  // namespace vor::test
