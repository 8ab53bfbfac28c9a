// The default left gutter of a 1,000-line Pascal text, painted through its
// painting surface: line numbers of the right width, bookmark glyphs at
// their lines, change bars after edits and a save, and the fold tree of
// nested blocks, folded and unfolded.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "display/gutter/gutter_area.h"
#include "display/gutter/gutter_changes.h"
#include "display/gutter/gutter_code_folding.h"
#include "display/gutter/gutter_line_number.h"
#include "display/gutter/gutter_marks.h"
#include "display/gutter_fold_test_editor.h"
#include "display/text_drawer.h"
#include "model/edit_marks.h"
#include "model/internal_image.h"

namespace vor::test {
namespace {

// 1,000 lines: a program of procedures, each with a nested block.
std::vector<std::string> PascalThousand() {
    std::vector<std::string> lines = {"program Big;"};
    int n = 0;
    while (lines.size() + 8 <= 998) {
        lines.push_back("procedure P" + std::to_string(n++) + ";");
        lines.push_back("begin");
        lines.push_back("  if a then");
        lines.push_back("  begin");
        lines.push_back("    b;");
        lines.push_back("  end;");
        lines.push_back("end;");
    }
    while (lines.size() < 998) lines.push_back("{ filler }");
    lines.push_back("begin");
    lines.push_back("end.");
    return lines;
}

struct DefaultGutterFixture : ::testing::Test {
    TGutterFoldTestEdit edit;
    TVorFont font;
    std::unique_ptr<TheTextDrawer> drawer;
    std::unique_ptr<TVorGutter> gutter;
    std::unique_ptr<TVorGutterArea> area;
    std::vector<std::unique_ptr<TVorEditMark>> marks;
    TVorRecordingCanvas canvas;
    static constexpr int32_t kRows = 20;

    void SetUp() override {
        edit.linesInWindow = kRows;
        edit.SetSource(PascalThousand());
        drawer = std::make_unique<TheTextDrawer>(0, &font);
        gutter = TVorGutter::Create(&edit, 0, drawer.get());
        edit.leftGutter = gutter.get();
        area = std::make_unique<TVorGutterArea>(&edit);
        area->SetGutter(gutter.get());
        area->SetBounds(0, 0, kRows * edit.lineHeight, gutter->Width());
    }
    void TearDown() override {
        area.reset();
        gutter.reset();
        marks.clear();
    }
    void Bookmark(int32_t line, int32_t number) {
        auto m = std::make_unique<TVorEditBookMark>(&edit);
        m->SetLine(line);
        m->SetImageIndex(number);
        m->SetBookmarkNumber(number);
        m->SetVisible(true);
        m->SetInternalImage(true);
        edit.GetMarks()->Add(m.get());
        marks.push_back(std::move(m));
    }
    void PaintAll() {
        canvas.Clear();
        area->Paint(canvas, TRect{0, 0, gutter->Width(), kRows * edit.lineHeight});
    }
    template <class T>
    T* PartOf() {
        return gutter->Parts()->ByClass<T>(0);
    }
    // The texts of the line-number column by row.
    std::vector<std::string> Numbers() const {
        std::vector<std::string> out;
        for (const TVorCanvasCall& c : canvas.Calls)
            if (c.Op == TVorCanvasOp::ExtTextOut && (c.Options & ETO_CLIPPED)) out.push_back(c.Text);
        return out;
    }
};

TEST_F(DefaultGutterFixture, PaintsAllColumnsOfTheScreen) {
    const int32_t h = edit.lineHeight;
    auto* numbers = PartOf<TVorGutterLineNumber>();
    EXPECT_EQ(numbers->ShownDigitCount(), 4);
    EXPECT_EQ(numbers->Width(), 4 * drawer->GetCharWidth() + 1);

    Bookmark(3, 1);
    Bookmark(12, 7);
    edit.Top()->EditInsert(1, 5, "x");  // line 5 changed
    edit.GetTextBuffer()->MarkSaved();
    edit.Top()->EditInsert(1, 9, "y");  // line 9 changed since the save
    edit.SyncWindow();
    edit.SetCaretXY(TPoint{1, 20});
    PaintAll();

    // Line numbers: every row, right-aligned in four cells.
    const std::vector<std::string> texts = Numbers();
    ASSERT_EQ(texts.size(), static_cast<size_t>(kRows));
    EXPECT_EQ(texts[0], "   1");
    EXPECT_EQ(texts[9], "  10");

    // Bookmark glyphs in the marks column at their rows.
    const auto images = CallsOf(canvas, TVorCanvasOp::DrawImage);
    ASSERT_EQ(images.size(), 2u);
    auto* marksPart = PartOf<TVorGutterMarks>();
    EXPECT_EQ(images[0].From.x, marksPart->Left() + 2);
    EXPECT_EQ(images[0].From.y / h, 2);
    EXPECT_EQ(images[1].From.y / h, 11);
    EXPECT_EQ(images[1].Rect.left, 7 * TVorInternalImage::GlyphWidth());

    // Change bars: saved on row 4, unsaved on row 8.
    auto* changes = PartOf<TVorGutterChanges>();
    std::map<int32_t, TColor> bars;
    for (const TVorCanvasCall& c : CallsOf(canvas, TVorCanvasOp::LineTo))
        if (c.From.x == changes->Left() + changes->Width() / 2 && c.Pen.Width == changes->Width())
            bars[c.From.y / h] = c.Pen.Color;
    EXPECT_EQ(bars, (std::map<int32_t, TColor>{{4, changes->SavedColor()}, {8, changes->ModifiedColor()}}));

    // The fold column: boxes for the program, each procedure and its blocks.
    auto* fold = PartOf<TVorGutterCodeFolding>();
    std::vector<int32_t> boxRows;
    for (const TVorCanvasCall& c : CallsOf(canvas, TVorCanvasOp::Rectangle))
        if (c.Rect.left >= fold->Left()) boxRows.push_back(c.Rect.top / h);
    EXPECT_EQ(boxRows, (std::vector<int32_t>{0, 1, 2, 4, 8, 9, 11, 15, 16, 18}));
}

TEST_F(DefaultGutterFixture, FoldedProceduresShowPlusBoxesAndNumbersSkipHiddenLines) {
    const int32_t h = edit.lineHeight;
    // Fold the first two procedures (lines 2 and 9).
    edit.View().FoldLine(1, 0, 1, false, 1);
    edit.View().FoldLine(8, 0, 1, false, 1);
    edit.SyncWindow();
    PaintAll();
    const std::vector<std::string> texts = Numbers();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "   1");
    EXPECT_EQ(texts[1], "   2");
    EXPECT_EQ(texts[2], "   9");
    EXPECT_EQ(texts[3], "  16");
    auto* fold = PartOf<TVorGutterCodeFolding>();
    EXPECT_EQ(fold->GetNodeKind(1), fnkCollapsedFold);
    EXPECT_EQ(fold->GetNodeKind(2), fnkCollapsedFold);
    EXPECT_EQ(fold->GetNodeKind(3), fnkExpandedFold);
    // The plus of row 1: a vertical stroke inside its box.
    const int32_t x = fold->Left() + fold->Width() / 2;
    bool plus = false;
    for (const TVorCanvasCall& c : CallsOf(canvas, TVorCanvasOp::LineTo))
        if (c.From.x == x && c.To.x == x && c.From.y > h && c.To.y < 2 * h) plus = true;
    EXPECT_TRUE(plus);

    edit.View().UnfoldAll();
    edit.SyncWindow();
    PaintAll();
    EXPECT_EQ(Numbers()[2], "   3");
    EXPECT_EQ(fold->GetNodeKind(1), fnkExpandedFold);
}

}  // namespace
}  // namespace vor::test
