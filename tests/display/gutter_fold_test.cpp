// The fold tree column: node kinds and shapes, clicks, the fold menu and the
// current fold.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/gutter/gutter_code_folding.h"
#include "display/gutter_fold_test_editor.h"
#include "model/edit_caret.h"
#include "platform/image_list.h"
#include "platform/popup_menu.h"

#include <QAction>
#include <QMenu>

namespace vor::test {
namespace {

const std::vector<std::string> kNested = {
    "program P;",        // 1
    "procedure A;",      // 2
    "begin",             // 3
    "  if x then",       // 4
    "  begin",           // 5
    "    y;",            // 6
    "  end;",            // 7
    "end;",              // 8
    "begin",             // 9
    "end.",              // 10
};

struct FoldFixture : ::testing::Test {
    TGutterFoldTestEdit edit;
    std::unique_ptr<TVorGutter> gutter;
    TVorRecordingCanvas canvas;
    void SetUp() override {
        edit.linesInWindow = 12;
        edit.SetSource(kNested);
        gutter = TVorGutter::Create(&edit, 0, nullptr);
        edit.leftGutter = gutter.get();
    }
    TVorGutterCodeFolding* Fold() { return gutter->Parts()->ByClass<TVorGutterCodeFolding>(0); }
};

// A click in the fold column at a text line, through the bindings as the
// editor runs them: the first binding found is executed.
bool Click(TGutterFoldTestEdit& edit, TVorGutter& gutter, int32_t line, TVorMouseButton button, TShiftState shift,
           TVorMAClickDir dir = cdDown, TVorMouseEventInfo* out = nullptr) {
    TVorEditCaret caret;
    caret.SetLines(&edit.View());
    caret.SetLinePos(line);
    TVorMouseEventInfo info;
    info.Caret = &caret;
    info.Button = button;
    info.Shift = shift;
    info.ClickCount = ccSingle;
    info.ClickDir = dir;
    auto* fold = gutter.Parts()->ByClass<TVorGutterCodeFolding>(0);
    info.MouseX = fold->Left() + 3;
    const bool handled = gutter.MaybeHandleMouseAction(info, [&](TVorEditMouseActions& actions, TVorMouseEventInfo& i) {
        TVorEditMouseAction* a = actions.FindCommand(i, nullptr);
        return a != nullptr && gutter.DoHandleMouseAction(a, i);
    });
    if (out != nullptr) *out = info;
    edit.SyncWindow();
    return handled;
}

TEST_F(FoldFixture, NodeKindsOfNestedBlocks) {
    const TFoldGutterNodeKind expected[] = {fnkExpandedFold, fnkExpandedFold, fnkExpandedFold, fnkInside,
                                            fnkExpandedFold, fnkInside,       fnkEnd,          fnkEnd,
                                            fnkExpandedFold, fnkEnd,          fnkNone};
    for (int r = 0; r < 11; ++r) EXPECT_EQ(Fold()->GetNodeKind(r), expected[r]) << "row " << r;
    EXPECT_FALSE(Fold()->HiddenAbove());
}

TEST_F(FoldFixture, PaintsBoxesBodyLinesAndHooks) {
    TVorGutterCodeFolding* f = Fold();
    ASSERT_EQ(f->Width(), 10);  // line height 14
    const int32_t L = f->Left();
    f->Paint(canvas, TRect{L, 0, L + 10, 11 * 14}, 0, 10);
    const auto boxes = CallsOf(canvas, TVorCanvasOp::Rectangle);
    ASSERT_EQ(boxes.size(), 5u);  // rows 0, 1, 2, 4, 8
    const int rows[] = {0, 1, 2, 4, 8};
    for (size_t i = 0; i < 5; ++i) {
        const int32_t top = rows[i] * 14;
        EXPECT_EQ(boxes[i].Rect, (TRect{L + 1, top + 3, L + 10, top + 12})) << "row " << rows[i];
        EXPECT_EQ(boxes[i].Brush.Style, TBrushStyle::bsClear);
        EXPECT_EQ(boxes[i].Pen.Style, TPenStyle::psSolid);
    }
    const auto lines = CallsOf(canvas, TVorCanvasOp::LineTo);
    auto has = [&](TPoint from, TPoint to) {
        for (const auto& c : lines)
            if (c.From == from && c.To == to) return true;
        return false;
    };
    // The minus of row 0, the line from its box down, the body line of row 3
    // and the hook of row 6.
    EXPECT_TRUE(has({L + 3, 7}, {L + 8, 7}));
    EXPECT_TRUE(has({L + 5, 12}, {L + 5, 14}));
    EXPECT_TRUE(has({L + 5, 3 * 14}, {L + 5, 4 * 14}));
    EXPECT_TRUE(has({L + 5, 6 * 14}, {L + 5, 7 * 14 - 1}));
    EXPECT_TRUE(has({L + 5, 7 * 14 - 1}, {L + 10, 7 * 14 - 1}));
    // After a hook the next row's line starts 2 pixels lower.
    EXPECT_TRUE(has({L + 5, 7 * 14 + 2}, {L + 5, 8 * 14 - 1}));
    for (const auto& c : lines) EXPECT_EQ(c.Antialiasing == TAntialiasingMode::amOn, false);
}

TEST_F(FoldFixture, ClickOnABoxFoldsAndOnThePlusUnfolds) {
    // Left click on the inner begin (line 5) folds it.
    EXPECT_TRUE(Click(edit, *gutter, 5, mbLeft, {}));
    EXPECT_TRUE(edit.View().IsNodeFolded(4, 0));
    EXPECT_EQ(Fold()->GetNodeKind(4), fnkCollapsedFold);
    EXPECT_EQ(edit.View().GetViewedCount(), 8);
    canvas.Clear();
    const int32_t L = Fold()->Left();
    Fold()->Paint(canvas, TRect{L, 0, L + 10, 11 * 14}, 0, 10);
    // The plus: a horizontal and a vertical stroke in the box of row 4.
    const auto lines = CallsOf(canvas, TVorCanvasOp::LineTo);
    bool vertical = false;
    for (const auto& c : lines)
        if (c.From == TPoint{L + 5, 4 * 14 + 5} && c.To == TPoint{L + 5, 4 * 14 + 10}) vertical = true;
    EXPECT_TRUE(vertical);

    // Left click on the plus unfolds every fold of the line.
    EXPECT_TRUE(Click(edit, *gutter, 5, mbLeft, {}));
    EXPECT_FALSE(edit.View().IsNodeFolded(4, 0));
    EXPECT_EQ(Fold()->GetNodeKind(4), fnkExpandedFold);

    // Middle click folds, with Shift all blocks of the line; Ctrl + left
    // click unfolds one.
    EXPECT_TRUE(Click(edit, *gutter, 2, mbMiddle, {}));
    EXPECT_TRUE(edit.View().IsNodeFolded(1, 0));
    EXPECT_TRUE(Click(edit, *gutter, 2, mbLeft, TShiftState{ssCtrl}));
    EXPECT_FALSE(edit.View().IsNodeFolded(1, 0));

    // A left click beside the boxes (a body row) does nothing.
    EXPECT_FALSE(Click(edit, *gutter, 4, mbLeft, {}));
    EXPECT_EQ(edit.View().GetViewedCount(), 10);
}

TEST_F(FoldFixture, RightClickBuildsTheFoldMenu) {
    TVorMouseEventInfo info;
    EXPECT_TRUE(Click(edit, *gutter, 6, mbRight, {}, cdUp, &info));
    ASSERT_NE(Fold()->FoldMenu(), nullptr);
    EXPECT_EQ(info.PopupMenu, Fold()->FoldMenu());
    EXPECT_FALSE(info.ShowPopup);
    const QList<QAction*> actions = Fold()->FoldMenu()->Menu().actions();
    std::vector<std::string> captions;
    for (QAction* a : actions) captions.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    // Innermost first, each block with its header line.
    EXPECT_EQ(captions, (std::vector<std::string>{"   5 begin: \t  begin", "   3 begin: \tbegin",
                                                  "   2 procedure: \tprocedure A;", "   1 program: \tprogram P;"}));
    // Choosing the second folds the procedure's begin.
    actions[1]->trigger();
    EXPECT_TRUE(edit.View().IsNodeFolded(2, 0));

    // On a header line, its own block comes first, then a separator.
    Fold()->SetReversePopMenuOrder(true);
    EXPECT_TRUE(Click(edit, *gutter, 2, mbRight, {}, cdUp));
    captions.clear();
    for (QAction* a : Fold()->FoldMenu()->Menu().actions())
        captions.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"   2 procedure: \tprocedure A;", "-", "   1 program: \tprogram P;"}));
    Fold()->SetReversePopMenuOrder(false);
    EXPECT_TRUE(Click(edit, *gutter, 2, mbRight, {}, cdUp));
    captions.clear();
    for (QAction* a : Fold()->FoldMenu()->Menu().actions())
        captions.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"   1 program: \tprogram P;", "-", "   2 procedure: \tprocedure A;"}));
}

TEST(FoldHide, ACommentThatCanBeFoldedAndHiddenShowsBothBoxesAndHidesFromTheTop) {
    TGutterFoldTestEdit edit;
    edit.linesInWindow = 8;
    edit.SetSource({"{ header comment", "  second line", "}", "program P;", "begin", "end."});
    auto gutter = TVorGutter::Create(&edit, 0, nullptr);
    edit.leftGutter = gutter.get();
    auto* fold = gutter->Parts()->ByClass<TVorGutterCodeFolding>(0);
    // The minus on the header row, the dot at the top of the next row.
    EXPECT_EQ(fold->GetNodeKind(0), fnkExpandedFold);
    EXPECT_EQ(fold->GetNodeKind(1), fnkExpandedHide);
    EXPECT_TRUE(fold->HiddenAbove());
    TVorRecordingCanvas canvas;
    const int32_t L = fold->Left();
    fold->Paint(canvas, TRect{L, 0, L + 10, 8 * 14}, 0, 7);
    auto boxes = CallsOf(canvas, TVorCanvasOp::Rectangle);
    ASSERT_EQ(boxes.size(), 4u);  // comment, its hide, program, begin
    EXPECT_EQ(boxes[1].Rect.top, 14);  // at the top of row 1: y = top + half - 1
    // The dot: one pixel in the middle of the box.
    bool dot = false;
    for (const auto& c : CallsOf(canvas, TVorCanvasOp::LineTo))
        if (c.To.x == c.From.x + 1 && c.From.y == c.To.y && c.From.y > 14 && c.From.y < 28) dot = true;
    EXPECT_TRUE(dot);

    // Clicking the dot hides the block from its header line on.
    EXPECT_TRUE(Click(edit, *gutter, 2, mbLeft, {}));
    EXPECT_FALSE(edit.View().IsTextLineVisible(0));
    EXPECT_FALSE(edit.View().IsTextLineVisible(2));
    EXPECT_TRUE(edit.View().IsTextLineVisible(3));
    // Row 0 now shows the hidden lines above it: a triangle pointing up.
    EXPECT_EQ(fold->GetNodeKind(0), fnkCollapsedHide);
    EXPECT_TRUE(fold->HiddenAbove());
    canvas.Clear();
    fold->Paint(canvas, TRect{L, 0, L + 10, 8 * 14}, 0, 7);
    const auto polygons = CallsOf(canvas, TVorCanvasOp::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(polygons[0].Points.size(), 3u);
    EXPECT_LT(polygons[0].Points[0].y, polygons[0].Points[1].y);  // the tip is above the base
    EXPECT_EQ(polygons[0].Points[1].y, polygons[0].Points[2].y);

    // Clicking the triangle shows the lines again.
    EXPECT_TRUE(Click(edit, *gutter, 4, mbLeft, {}));
    EXPECT_TRUE(edit.View().IsTextLineVisible(0));
    EXPECT_EQ(fold->GetNodeKind(0), fnkExpandedFold);
}

struct CaptionCase {
    std::string header;
    int32_t keyword;
    std::string expected;
};

TEST(FoldCaption, HeaderTextIsCutByBytesAtCharacterStarts) {
    const std::string a40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40 bytes
    const std::string a20 = "0123456789abcdefghij";                       // 20 bytes
    const std::string tail(50, 'k');
    const std::vector<CaptionCase> cases = {
        // Keyword 40 bytes in: 15 bytes, "...", the 10 bytes before the byte
        // before the keyword, then from the byte before the keyword on
        // (no byte of the line is left out between them).
        {a40 + tail, 40, "0123456789abcde...tuvwxyzABC" + std::string("D") + std::string(31, 'k')},
        // Keyword 20 bytes in: the line's first 60 bytes.
        {a20 + tail, 20, (a20 + tail).substr(0, 60)},
        // An umlaut across the 15-byte cut (bytes 14 and 15) is left out.
        {"01234567890123\xC3\xBC" + std::string(24, 'x') + "begin", 40,
         "01234567890123...xxxxxxxxxx" + std::string("xbegin")},
        // A CJK character (3 bytes) across the start of the 10 bytes before
        // the keyword is taken whole.
        {std::string(27, 'a') + "\xE4\xB8\xAD" + std::string(10, 'y') + "end", 40,
         std::string(15, 'a') + "..." + "\xE4\xB8\xAD" + std::string(9, 'y') + "yend"},
        // A CJK character just before the keyword: the text from its start on.
        {std::string(35, 'b') + "\xE4\xB8\xAD" + "end", 38,
         std::string(15, 'b') + "..." + std::string(8, 'b') + "\xE4\xB8\xAD" + "end"},
        // The 60-byte limit inside a 2-byte character drops it.
        {std::string(59, 'c') + "\xC3\xA4" + "zz", 2, std::string(59, 'c')},
    };
    for (const CaptionCase& c : cases) {
        const std::string got = TVorGutterCodeFolding::HeaderCaptionText(c.header, c.keyword);
        EXPECT_EQ(got, c.expected) << c.header;
        EXPECT_LE(got.size(), 60u);
        EXPECT_TRUE(QString::fromUtf8(got.data(), static_cast<qsizetype>(got.size())).toUtf8().toStdString() == got)
            << "broken character in " << got;
    }
}

TEST(FoldMenuCaptions, UmlautsAndCjkAtTheCutsStayWhole) {
    // Comments before the keyword put a multi-byte character across the
    // 15-byte cut of the caption.
    const std::vector<std::string> headers = {"{ \xC3\x9C" "bergr\xC3\xB6\xC3\x9F" "e \xC3\xA4nderndes \xC3\x9C" "berlaufen } procedure X;",
                                              "{ \xE4\xB8\xAD\xE6\x96\x87\xE6\xB3\xA8\xE9\x87\x8A\xE4\xB8\xAD\xE6\x96\x87\xE6\xB3\xA8\xE9\x87\x8A\xE4\xB8\xAD\xE6\x96\x87\xE6\xB3\xA8\xE9\x87\x8A } procedure Y;"};
    for (const std::string& header : headers) {
        TGutterFoldTestEdit edit;
        edit.SetSource({"program P;", header, "begin", "  x;", "end;", "begin", "end."});
        auto gutter = TVorGutter::Create(&edit, 0, nullptr);
        edit.leftGutter = gutter.get();
        EXPECT_TRUE(Click(edit, *gutter, 4, mbRight, {}, cdUp));
        auto* fold = gutter->Parts()->ByClass<TVorGutterCodeFolding>(0);
        ASSERT_NE(fold->FoldMenu(), nullptr);
        bool found = false;
        for (QAction* a : fold->FoldMenu()->Menu().actions()) {
            const QString text = a->text();
            EXPECT_FALSE(text.contains(QChar(0xFFFD))) << text.toStdString();
            // The header also opens a one-line comment block: "(2/2)".
            if (text.startsWith(QStringLiteral("   2 procedure (2/2): \t"))) {
                found = true;
                const std::string caption = text.toStdString().substr(text.toStdString().find('\t') + 1);
                EXPECT_EQ(caption, TVorGutterCodeFolding::HeaderCaptionText(header, static_cast<int32_t>(header.find("procedure"))));
                EXPECT_NE(caption.find("..."), std::string::npos);
                EXPECT_LE(caption.size(), 60u);
            }
        }
        EXPECT_TRUE(found) << header;
    }
}

TEST_F(FoldFixture, CurrentFoldIsDrawnInItsOwnColour) {
    edit.SetCaretXY(TPoint{5, 6});  // inside the inner begin
    TVorGutterCodeFolding* f = Fold();
    EXPECT_EQ(f->CurrentFoldFirst(), 4);
    EXPECT_EQ(f->CurrentFoldLast(), 6);
    const int32_t L = f->Left();
    f->Paint(canvas, TRect{L, 0, L + 10, 11 * 14}, 0, 10);
    for (const auto& c : CallsOf(canvas, TVorCanvasOp::LineTo)) {
        const int32_t row = c.From.y / 14;
        const bool inCurrent = row >= 4 && row <= 6;
        EXPECT_EQ(c.Pen.Color, inCurrent ? clHighlightText : clGray) << "row " << row;
    }
    // Moving the caret into the procedure's begin repaints the rows between.
    edit.gutterInvalidatedLines.clear();
    edit.SetCaretXY(TPoint{1, 4});
    EXPECT_EQ(f->CurrentFoldFirst(), 2);
    EXPECT_EQ(f->CurrentFoldLast(), 7);
    EXPECT_FALSE(edit.gutterInvalidatedLines.empty());

    f->MarkupInfoCurrentFold().Clear();
    EXPECT_EQ(f->CurrentFoldFirst(), -1);
    canvas.Clear();
    f->Paint(canvas, TRect{L, 0, L + 10, 11 * 14}, 0, 10);
    for (const auto& c : CallsOf(canvas, TVorCanvasOp::LineTo)) EXPECT_EQ(c.Pen.Color, clGray);
}

TEST_F(FoldFixture, WidthFollowsTheLineHeight) {
    struct {
        int32_t height;
        int32_t width;
    } cases[] = {{11, 10}, {20, 10}, {8, 7}, {6, 5}, {3, 5}};
    for (const auto& c : cases) {
        edit.lineHeight = c.height;
        EXPECT_EQ(Fold()->PreferedWidth(), c.width) << c.height;
    }
}

TEST(FoldSymbols, PopupImagesAreDrawnForTheScreenDensity) {
    TVorGutterImageList list;
    EXPECT_TRUE(list.Empty());
    list.CreateImages(96);
    ASSERT_EQ(list.Images()->Count(), 4);
    EXPECT_EQ(list.Images()->Width(), 16);
    EXPECT_EQ(list.PPI(), 96);
    const QImage& folded = list.Images()->Image(1);
    // Corners transparent, the box outline black, the plus's centre black.
    EXPECT_EQ(qAlpha(folded.pixel(0, 0)), 0);
    EXPECT_EQ(folded.pixelColor(3, 3), QColor(Qt::black));
    EXPECT_EQ(folded.pixelColor(8, 8), QColor(Qt::black));
    list.CreateImages(192);
    EXPECT_EQ(list.Images()->Width(), 32);
}

}  // namespace
}  // namespace vor::test
