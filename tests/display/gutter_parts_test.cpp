// The marks, line-number and change-bar columns.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/gutter/gutter.h"
#include "display/gutter/gutter_area.h"
#include "display/gutter/gutter_changes.h"
#include "display/gutter/gutter_line_number.h"
#include "display/gutter/gutter_marks.h"
#include "display/gutter/gutter_separator.h"
#include "display/gutter_test_editor.h"
#include "display/text_drawer.h"
#include "model/edit_marks.h"
#include "model/internal_image.h"
#include "platform/image_list.h"

namespace vor::test {
namespace {

// Builds a default left gutter on a 30-line text, with the area that paints it and a canvas that
// records each drawing call for the tests to inspect. The editor, the font and the drawer have to
// exist before the gutter, since it is created from them, and they have to outlive it.
struct PartsFixture : ::testing::Test {
    TGutterTestEdit edit;
    TVorFont font;
    std::unique_ptr<TheTextDrawer> drawer;
    std::unique_ptr<TVorGutter> gutter;
    std::unique_ptr<TVorGutterArea> area;
    TVorRecordingCanvas canvas;

    void SetUp() override {
        drawer = std::make_unique<TheTextDrawer>(0, &font);
        // Thirty lines need two digits, which is the number width the default layout test counts
        // on.
        Lines(30);
        gutter = TVorGutter::Create(&edit, 0, drawer.get());
        // The editor finds the gutter of a part list by comparing this pointer's Parts() with the
        // list, so until it is set the lookup returns null.
        edit.leftGutter = gutter.get();
        area = std::make_unique<TVorGutterArea>(&edit);
        area->SetGutter(gutter.get());
        area->SetBounds(0, 0, 14 * 20, gutter->Width());
    }
    // The area refers to the gutter and clears the gutter's link to it when it is destroyed, so it
    // has to go first. The gutter in turn goes while the drawer and the editor, plain members of
    // the fixture, are still alive.
    void TearDown() override {
        area.reset();
        gutter.reset();
    }
    // Replaces the whole text with n numbered lines, so the line count, and with it the digits
    // needed, is exactly n whatever was there before.
    void Lines(int n) {
        std::vector<std::string> text;
        for (int i = 1; i <= n; ++i) text.push_back("line " + std::to_string(i));
        edit.SetText(text);
    }
    TVorGutterMarks* Marks() { return gutter->Parts()->ByClass<TVorGutterMarks>(0); }
    TVorGutterLineNumber* Numbers() { return gutter->Parts()->ByClass<TVorGutterLineNumber>(0); }
    TVorGutterChanges* Changes() { return gutter->ChangesPart(0); }
    // The texts drawn into rows (opaque, clipped outputs) in order.
    std::vector<std::string> RowTexts() const {
        std::vector<std::string> out;
        // The clipped option is what tells a row's text from other output: the fill below the last
        // line and the opaque background fills do not count as rows here.
        for (const TVorCanvasCall& c : canvas.Calls)
            if (c.Op == TVorCanvasOp::ExtTextOut && (c.Options & ETO_CLIPPED)) out.push_back(c.Text);
        return out;
    }
};

// The index of a part is also its place from left to right, and the painting and mouse tests
// depend on that order. The names end in 1 because each is the first of its kind in the list.
TEST_F(PartsFixture, DefaultLeftGutterHoldsItsPartsInOrder) {
    ASSERT_GE(gutter->PartCount(), 4);
    const char* names[] = {"VorGutterMarks1", "VorGutterLineNumber1", "VorGutterChanges1", "VorGutterSeparator1"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gutter->Part(i)->Name(), names[i]);
    EXPECT_NE(dynamic_cast<TVorGutterMarks*>(gutter->Part(0)), nullptr);
    EXPECT_NE(dynamic_cast<TVorGutterLineNumber*>(gutter->Part(1)), nullptr);
    EXPECT_NE(dynamic_cast<TVorGutterChanges*>(gutter->Part(2)), nullptr);
    EXPECT_NE(dynamic_cast<TVorGutterSeparator*>(gutter->Part(3)), nullptr);
    EXPECT_EQ(gutter->Parts()->Name(), "VorLeftGutterPartList1");
    EXPECT_EQ(Marks()->Width(), 24);
    EXPECT_EQ(Changes()->Width(), 4);
    // The number column is as wide as its digits plus one pixel: 30 lines take two digits, so 2 *
    // cw + 1.
    EXPECT_EQ(Numbers()->Width(), 2 * drawer->GetCharWidth() + 1);
    // The total is taken over FullWidth and over every part in the list, so a part added after the
    // four checked above is still counted.
    int32_t sum = 0;
    for (int i = 0; i < gutter->PartCount(); ++i) sum += gutter->Part(i)->FullWidth();
    EXPECT_EQ(gutter->Width(), sum);
}

// ---------------------------------------------------------------- line numbers

TEST_F(PartsFixture, DigitCountIsKeptWithinTwoAndNinetyNine) {
    // Out-of-range counts are moved to the nearest limit and not refused: 1 becomes 2 and 150
    // becomes 99.
    Numbers()->SetDigitCount(1);
    EXPECT_EQ(Numbers()->DigitCount(), 2);
    Numbers()->SetDigitCount(150);
    EXPECT_EQ(Numbers()->DigitCount(), 99);
    // The text has only 30 lines, yet 99 digits are shown: the set count is a minimum that the
    // line count can raise but not lower.
    EXPECT_EQ(Numbers()->ShownDigitCount(), 99);
    // Without auto size the shown count is simply the set count, here 3.
    Numbers()->SetAutoSize(false);
    Numbers()->SetDigitCount(3);
    EXPECT_EQ(Numbers()->ShownDigitCount(), 3);
}

// With auto size on, the widest number decides the digit count, and each change of it must reach
// the width of the gutter as well as that of the part.
TEST_F(PartsFixture, ShownDigitsFollowTheLineCount) {
    const int32_t cw = drawer->GetCharWidth();
    Lines(1000);
    EXPECT_EQ(Numbers()->ShownDigitCount(), 4);
    EXPECT_EQ(Numbers()->Width(), 4 * cw + 1);
    const int32_t wide = gutter->Width();
    Numbers()->SetZeroStart(true);
    EXPECT_EQ(Numbers()->ShownDigitCount(), 3);
    EXPECT_EQ(gutter->Width(), wide - cw);
    Numbers()->SetZeroStart(false);
    EXPECT_EQ(Numbers()->ShownDigitCount(), 4);
    // Five lines remain, which would need a single digit, but the minimum of two holds. The gutter
    // is then two characters narrower than it was at four digits.
    edit.GetTextBuffer()->DeleteLines(0, 995);
    EXPECT_EQ(Numbers()->ShownDigitCount(), 2);
    EXPECT_EQ(gutter->Width(), wide - 2 * cw);
}

// A hidden number gives way to a mark: "-" on multiples of five (10, 15) and "." on others (13).
// The mark is padded with blanks even when leading zeros are on, and a number longer than the
// digit count is written in full, as 12345 is with four digits.
TEST_F(PartsFixture, LineNumberTexts) {
    TVorGutterLineNumber* n = Numbers();
    struct {
        int digits;
        bool zeros;
        int line;
        bool hidden;
        const char* text;
    } cases[] = {
        {2, false, 20, false, "20"}, {2, false, 15, true, " -"},  {2, false, 13, true, " ."},
        {4, true, 7, false, "0007"}, {4, true, 42, false, "0042"}, {4, false, 7, false, "   7"},
        {4, true, 12345, false, "12345"}, {4, true, 10, true, "   -"},
    };
    // Auto size is off so that the padding follows the digits of each case and not the 30 lines of
    // the text.
    n->SetAutoSize(false);
    for (const auto& c : cases) {
        n->SetDigitCount(c.digits);
        n->SetLeadingZeros(c.zeros);
        EXPECT_EQ(n->LineNumberText(c.line, c.hidden), c.text) << c.line;
    }
    n->SetLeadingZeros(false);
    n->SetZeroStart(true);
    EXPECT_EQ(n->LineNumberText(1, false), "   0");
}

TEST_F(PartsFixture, OnlyMultiplesShowTheirNumbersBesideFirstLastAndCaretLine) {
    Numbers()->SetShowOnlyLineNumbersMultiplesOf(10);
    edit.SetCaretXY(TPoint{1, 17});
    edit.topLine = 11;
    const int32_t h = edit.lineHeight;
    Numbers()->Paint(canvas, TRect{Numbers()->Left(), 0, Numbers()->Left() + Numbers()->Width(), 21 * h}, 0, 20);
    const std::vector<std::string> texts = RowTexts();
    // Lines 11 to 30 (the last line), then the rest of the clip is filled.
    ASSERT_EQ(texts.size(), 20u);
    EXPECT_EQ(texts[0], " .");   // 11
    EXPECT_EQ(texts[4], " -");   // 15
    EXPECT_EQ(texts[6], "17");   // caret line
    EXPECT_EQ(texts[9], "20");
    EXPECT_EQ(texts[19], "30");  // last line
    // The fill covers only what the rows left over, from 20 * 14 = 280 to 294, and comes after all
    // the row texts.
    const TVorCanvasCall& last = canvas.Calls.back();
    EXPECT_EQ(last.Rect.top, 20 * h);
    EXPECT_EQ(last.Rect.bottom, 21 * h);
    EXPECT_EQ(Numbers()->ShowOnlyLineNumbersMultiplesOf(), 10);
    // Values below one are raised to 1. Since every line is a multiple of 1, that setting hides no
    // numbers.
    Numbers()->SetShowOnlyLineNumbersMultiplesOf(-4);
    EXPECT_EQ(Numbers()->ShowOnlyLineNumbersMultiplesOf(), 1);
}

TEST_F(PartsFixture, LineNumbersOfTheCaretRowTakeTheCurrentLineColours) {
    gutter->CurrentLineColor().SetBackground(clAqua);
    edit.SetCaretXY(TPoint{1, 3});
    const int32_t h = edit.lineHeight;
    area->Paint(canvas, TRect{0, 0, gutter->Width(), 6 * h});
    std::vector<TVorCanvasCall> rows;
    for (const TVorCanvasCall& c : canvas.Calls)
        if (c.Op == TVorCanvasOp::ExtTextOut && (c.Options & ETO_CLIPPED)) rows.push_back(c);
    // The clip is 6 * 14 = 84 pixels high, which is rows 0 to 5. All parts were painted, but only
    // the number column makes clipped text outputs, so there is one for each row.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1].Background, clBtnFace);
    EXPECT_EQ(rows[2].Text, " 3");
    EXPECT_EQ(rows[2].Background, clAqua);
    EXPECT_EQ(rows[3].Background, clBtnFace);
    EXPECT_EQ(rows[2].Rect.top, 2 * h);
}

TEST_F(PartsFixture, FormatEventSuppliesTheRowText) {
    std::vector<int32_t> viewLines;
    Numbers()->SetOnFormatLineNumber(
        [&](TVorGutterLineNumber*, int32_t line, std::string& text, const TVorEditGutterLineInfo& info) {
            EXPECT_TRUE(text.empty());
            viewLines.push_back(info.ViewLine);
            EXPECT_EQ(info.ViewRange.Top, info.ViewLine);
            text = "#" + std::to_string(line);
        });
    Numbers()->Paint(canvas, TRect{Numbers()->Left(), 0, Numbers()->Left() + Numbers()->Width(), 42}, 0, 2);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"#1", "#2", "#3"}));
    EXPECT_EQ(viewLines, (std::vector<int32_t>{0, 1, 2}));
}

// The search for a mouse binding asks the part first and then the gutter. A default set with no
// entries is what lets clicks on the numbers reach the gutter's own bindings.
TEST_F(PartsFixture, LineNumberClicksFallThroughToTheGutterBindings) {
    Numbers()->ResetMouseActions();
    EXPECT_EQ(Numbers()->InternalMouseActions()->Count(), 0);
}

// ---------------------------------------------------------------- change bars

TEST_F(PartsFixture, ChangeBarsShowModifiedAndSavedLines) {
    TVorEditStringList* store = edit.GetTextBuffer();
    // Flags are set by zero-based index: index 1 is the second line, painted in row 1 from y = 14
    // to 28. The test editor reports modified alone as state 2 and modified with saved as state 1,
    // and these select the colour.
    store->SetLineFlags(1, {TVorEditStringFlag::sfModified});
    store->SetLineFlags(3, {TVorEditStringFlag::sfModified, TVorEditStringFlag::sfSaved});
    TVorGutterChanges* ch = Changes();
    const int32_t h = edit.lineHeight;
    ch->Paint(canvas, TRect{ch->Left(), 0, ch->Left() + ch->Width(), 5 * h}, 0, 4);
    const auto lines = CallsOf(canvas, TVorCanvasOp::LineTo);
    ASSERT_EQ(lines.size(), 2u);
    // A bar is a vertical line drawn with a pen as wide as the part, so it runs down the middle, 4
    // / 2 = 2 pixels from the left edge.
    const int32_t x = ch->Left() + 2;
    EXPECT_EQ(lines[0].From, (TPoint{x, h}));
    EXPECT_EQ(lines[0].To, (TPoint{x, 2 * h}));
    EXPECT_EQ(lines[0].Pen.Color, ch->ModifiedColor());
    EXPECT_EQ(lines[0].Pen.Width, 4);
    // Flat caps end the bar exactly at the row's edges. Square or round caps would reach half the
    // pen width, two pixels, into the neighbouring rows.
    EXPECT_EQ(lines[0].Pen.EndCap, TPenEndCap::pecFlat);
    EXPECT_EQ(lines[0].Antialiasing, TAntialiasingMode::amOff);
    EXPECT_EQ(lines[1].From, (TPoint{x, 3 * h}));
    EXPECT_EQ(lines[1].Pen.Color, ch->SavedColor());
    EXPECT_EQ(ch->SavedColor(), TColor{0x008000});
    EXPECT_EQ(ch->ModifiedColor(), TColor{0x00E9FC});
    // Antialiasing is off only while the bars are drawn. It must be put back afterwards, because
    // the parts that follow paint on the same canvas.
    EXPECT_EQ(canvas.AntialiasingMode(), TAntialiasingMode::amDontCare);
}

TEST_F(PartsFixture, ChangeBarsFollowEditsAndTheSave) {
    TVorEditStringList* store = edit.GetTextBuffer();
    edit.Top()->EditInsert(1, 5, "x");
    TVorGutterChanges* ch = Changes();
    const int32_t h = edit.lineHeight;
    ch->Paint(canvas, TRect{ch->Left(), 0, ch->Left() + ch->Width(), 10 * h}, 0, 9);
    auto lines = CallsOf(canvas, TVorCanvasOp::LineTo);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].From.y, 4 * h);
    EXPECT_EQ(lines[0].Pen.Color, ch->ModifiedColor());
    store->MarkSaved();
    edit.Top()->EditInsert(1, 7, "y");
    // The recorded calls add up over paints, so the first paint has to be dropped for the count of
    // two bars to hold.
    canvas.Clear();
    ch->Paint(canvas, TRect{ch->Left(), 0, ch->Left() + ch->Width(), 10 * h}, 0, 9);
    lines = CallsOf(canvas, TVorCanvasOp::LineTo);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Pen.Color, ch->SavedColor());
    EXPECT_EQ(lines[1].From.y, 6 * h);
    EXPECT_EQ(lines[1].Pen.Color, ch->ModifiedColor());
}

// ---------------------------------------------------------------- marks

struct MarksFixture : PartsFixture {
    // The editor's mark list is given plain pointers only, so the fixture keeps the marks alive
    // for as long as a test may paint them.
    std::vector<std::unique_ptr<TVorEditMark>> owned;
    // Adds a visible mark that takes its picture from the built-in strip. A test that wants an
    // image list turns SetInternalImage off on the returned pointer, which stays valid until
    // TearDown. Lines count from 1, and several marks may share one line.
    TVorEditMark* AddMark(int32_t line, int32_t image, bool bookmark = false) {
        std::unique_ptr<TVorEditMark> m;
        if (bookmark)
            m = std::make_unique<TVorEditBookMark>(&edit);
        else
            m = std::make_unique<TVorEditMark>(&edit);
        m->SetLine(line);
        m->SetImageIndex(image);
        m->SetVisible(true);
        m->SetInternalImage(true);
        edit.GetMarks()->Add(m.get());
        owned.push_back(std::move(m));
        return owned.back().get();
    }
    // The marks were made with the editor as their owner and are painted by the gutter, so they
    // are destroyed while both still exist.
    void TearDown() override {
        for (auto& m : owned) m.reset();
        PartsFixture::TearDown();
    }
    std::vector<TVorCanvasCall> Images() const { return CallsOf(canvas, TVorCanvasOp::DrawImage); }
    // Paints from row 0 and takes a count of rows, while Paint wants the last row inclusive, hence
    // rows - 1. The count must be at least 1.
    void PaintMarks(int32_t rows) {
        TVorGutterMarks* m = Marks();
        m->Paint(canvas, TRect{m->Left(), 0, m->Left() + m->Width(), rows * edit.lineHeight}, 0, rows - 1);
    }
};

TEST_F(MarksFixture, BookmarkGlyphsComeFromTheBuiltInStrip) {
    AddMark(3, 4, true);
    AddMark(6, 1, true);
    PaintMarks(10);
    const auto images = Images();
    ASSERT_EQ(images.size(), 2u);
    const int32_t h = edit.lineHeight;
    const int32_t gh = TVorInternalImage::GlyphHeight();
    EXPECT_EQ(images[0].From.x, Marks()->Left() + 2);
    EXPECT_EQ(images[0].From.y, 2 * h + (h - gh) / 2);
    // The image index selects the piece of the strip to copy, so index 4 starts four glyph widths
    // from the strip's left edge.
    EXPECT_EQ(images[0].Rect.left, 4 * TVorInternalImage::GlyphWidth());
    EXPECT_EQ(images[1].From.y, 5 * h + (h - gh) / 2);
    EXPECT_TRUE(Marks()->GlyphStripTried());
    const auto clips = CallsOf(canvas, TVorCanvasOp::IntersectClipRect);
    // One clip serves the whole paint and is lifted by the last call. Left in place, it would cut
    // off whatever is painted next on this canvas.
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(canvas.Calls.back().Op, TVorCanvasOp::ClearClipRect);
}

TEST_F(MarksFixture, GlyphsOutsideTheStripOrHiddenDrawNothing) {
    AddMark(2, 12, true);
    TVorEditMark* hidden = AddMark(3, 2);
    hidden->SetVisible(false);
    PaintMarks(5);
    EXPECT_TRUE(Images().empty());
    canvas.Clear();
    AddMark(4, 3, true);
    // Turning the glyphs off hides a bookmark that is itself visible and has a valid image index.
    // The two earlier marks are still on their lines and must go on drawing nothing.
    edit.BookMarkOptions().SetGlyphsVisible(false);
    PaintMarks(5);
    EXPECT_TRUE(Images().empty());
}

TEST_F(MarksFixture, AnImageListTakesThePlaceOfTheStrip) {
    // The list lives on the stack and the editor holds only a pointer to it, so the pointer is
    // cleared at the end, before the list goes out of scope.
    TVorImageList list(10, 8);
    QImage img(10, 8, QImage::Format_ARGB32);
    img.fill(Qt::red);
    list.Add(img);
    list.Add(img);
    edit.BookMarkOptions().SetBookmarkImages(&list);
    TVorEditMark* m = AddMark(2, 1, true);
    m->SetInternalImage(false);
    PaintMarks(4);  // the first paint sizes the columns by the part
    canvas.Clear();
    PaintMarks(4);
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    // The columns now follow the list's image width: the part's 24 pixels hold two columns of 10.
    // The glyph is centred by the list's height too, at 14 + (14 - 8) / 2 = 17.
    EXPECT_EQ(Marks()->ColumnWidth(), 10);
    EXPECT_EQ(Marks()->ColumnCount(), 2);
    EXPECT_EQ(images[0].From.y, edit.lineHeight + (edit.lineHeight - 8) / 2);
    edit.BookMarkOptions().SetBookmarkImages(nullptr);
}

// An option set and the number of glyphs expected from three equal marks on one line.
struct DedupCase {
    TVorGutterMarksOptions options;
    int32_t drawn;
};

class MarksDedupTest : public MarksFixture, public ::testing::WithParamInterface<DedupCase> {};

TEST_P(MarksDedupTest, RunsOfEqualMarksAreThinnedOnOverflow) {
    // Three marks of one image on a line with room for two columns.
    TVorGutterMarks* m = Marks();
    // Auto size would replace the width set on the next line, and the column count rests on that
    // width.
    m->SetAutoSize(false);
    m->SetWidth(2 * TVorInternalImage::GlyphWidth() + 1);
    for (int i = 0; i < 3; ++i) AddMark(2, 5);
    m->SetOptions(GetParam().options);
    PaintMarks(3);
    EXPECT_EQ(Images().size(), static_cast<size_t>(GetParam().drawn));
}

// Merging all equal marks leaves one, and keeping two leaves two. With no options nothing is
// merged, but one of the three marks still goes undrawn for lack of room.
INSTANTIATE_TEST_SUITE_P(Options, MarksDedupTest,
                         ::testing::Values(DedupCase{{sgmoDeDuplicateMarksOnOverflow}, 2},
                                           DedupCase{{sgmoDeDuplicateMarks}, 1},
                                           DedupCase{{sgmoDeDuplicateMarksKeepTwo}, 2},
                                           DedupCase{{}, 2}));

TEST_F(MarksFixture, ExtraColumnsAreSqueezed) {
    TVorGutterMarks* m = Marks();
    m->SetAutoSize(false);
    m->SetWidth(2 * 11 + 1);
    m->SetOptions({});
    m->SetMaxExtraMarksColums(1);
    // The images differ, so no mark can be dropped as a duplicate and only the room decides. One
    // regular and one extra column take two marks, and the third is left out.
    for (int i = 0; i < 3; ++i) AddMark(1, i + 1);
    PaintMarks(1);  // column width is the part width on the first paint
    ASSERT_EQ(m->ColumnCount(), 1);
    EXPECT_EQ(Images().size(), 2u);  // one column plus one extra
    const auto images = Images();
    // squeezed: min(23, max(2, (23 + 1) / 2)) = 12 wide, shift (23 - 12 - 1) / 2 = 5.
    EXPECT_EQ(images[0].From.x, m->Left() + 2 - 5);
    // The glyphs start at Left - 3 and Left + 9, exactly one squeezed width of 12 apart.
    EXPECT_EQ(images[1].From.x, m->Left() + 2 - 5 + 12);
}

TEST_F(MarksFixture, BookmarkColumnStaysFreeForALineWithoutBookmark) {
    TVorImageList list(11, 8);
    QImage img(11, 8, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    // The mark uses image index 3, so the list needs at least four entries.
    for (int i = 0; i < 4; ++i) list.Add(img);
    edit.BookMarkOptions().SetBookmarkImages(&list);
    TVorEditMark* k = AddMark(1, 3);
    k->SetInternalImage(false);
    TVorGutterMarks* m = Marks();
    m->SetAutoSize(false);
    m->SetWidth(2 * 11 + 1);
    PaintMarks(1);  // sizes the columns by the part
    canvas.Clear();
    PaintMarks(1);
    ASSERT_EQ(m->ColumnWidth(), 11);
    ASSERT_EQ(m->ColumnCount(), 2);
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].From.x, m->Left() + 2 + 11);
    ASSERT_GE(m->DrawInfo().size(), 2u);
    // The free column is a real entry with a null mark, so code that walks DrawInfo has to check
    // for null.
    EXPECT_EQ(m->DrawInfo()[0].Mark, nullptr);
    EXPECT_EQ(m->DrawInfo()[1].Mark, k);
    // Bookmarks last: no empty column.
    edit.BookMarkOptions().SetDrawBookmarksFirst(false);
    canvas.Clear();
    PaintMarks(1);
    ASSERT_EQ(Images().size(), 1u);
    EXPECT_EQ(Images()[0].From.x, m->Left() + 2);
    edit.BookMarkOptions().SetBookmarkImages(nullptr);
}

}  // namespace
}  // namespace vor::test
