// The concrete gutter: painting order and bands, the separator, the gutter
// area's rows, mouse routing to parts and the gutter's own bindings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/gutter/gutter.h"
#include "display/gutter/gutter_area.h"
#include "display/gutter/gutter_separator.h"
#include "display/gutter_test_editor.h"
#include "model/edit_caret.h"

namespace vor::test {
namespace {

// A part that draws nothing and writes each paint or mouse call into a log. Parts of one gutter
// share the same log, so a test can check which part was called and also in what order.
// Coordinates are logged as they arrive, which shows whether the gutter has shifted or cut them.
class TProbePart : public TVorGutterPartBase {
public:
    TProbePart(TVorObject* owner, int32_t preferred, std::vector<std::string>* log, std::string name)
        : TVorGutterPartBase(owner), preferred_(preferred), log_(log), name_(std::move(name)) {
        // With no background of its own the part adds no fills, so the test that counts the
        // background bands sees only those of the gutter.
        MarkupInfo().SetBackground(clNone);
    }
    int32_t PreferedWidth() override { return preferred_; }
    void PaintContent(TVorCanvas&, const TRect& clip, int32_t first, int32_t last) override {
        log_->push_back(name_ + " paint " + std::to_string(clip.left) + ".." + std::to_string(clip.right) + " rows " +
                        std::to_string(first) + "-" + std::to_string(last));
    }
    void MouseDown(TVorMouseButton, TShiftState, int32_t x, int32_t) override { Log("down", x); }
    void MouseMove(TShiftState, int32_t x, int32_t) override { Log("move", x); }
    void MouseUp(TVorMouseButton, TShiftState, int32_t x, int32_t) override { Log("up", x); }
    void DoOnGutterClick(int32_t x, int32_t) override { Log("click", x); }
    bool DoHandleMouseAction(TVorEditMouseAction* action, TVorMouseEventInfo&) override {
        return action != nullptr && action->Command() == handles;
    }
    // The default does not match emcOnMainGutterClick, so the click passes on to the gutter until
    // a test sets this field.
    TVorEditorMouseCommand handles = 0xFFFF;

private:
    void Log(const char* what, int32_t x) { log_->push_back(name_ + " " + what + " " + std::to_string(x)); }
    int32_t preferred_;
    std::vector<std::string>* log_;
    std::string name_;
};

// Holds a gutter without parts, to which each test adds its own. No TearDown is needed: members
// are destroyed in reverse order, so the area goes before the gutter and the gutter before the
// editor. Keep that order when adding fields.
struct GutterPaintFixture : ::testing::Test {
    TGutterTestEdit edit;
    std::unique_ptr<TVorGutter> gutter;
    std::unique_ptr<TVorGutterArea> area;
    std::vector<std::string> log;
    TVorRecordingCanvas canvas;

    void SetUp() override {
        std::vector<std::string> text;
        for (int i = 1; i <= 40; ++i) text.push_back("line " + std::to_string(i));
        edit.SetText(text);
        // The last argument leaves out the default parts. The tests depend on it, as they count
        // part indexes and pixel positions from zero.
        gutter = TVorGutter::Create(&edit, 0, nullptr, false);
        edit.leftGutter = gutter.get();
        area = std::make_unique<TVorGutterArea>(&edit);
        area->SetGutter(gutter.get());
        area->SetBounds(0, 0, 300, 60);
    }
    // Appends a part to the right of those already there, so its left edge is the sum of the
    // earlier widths. The part is created with the gutter's list as its owner, and callers do not
    // delete it.
    TProbePart* Add(int32_t width, const std::string& name) {
        return TVorObjectListItem::Create<TProbePart>(gutter->Parts(), width, &log, name);
    }
    std::vector<TVorCanvasCall> OpaqueFills() const {
        std::vector<TVorCanvasCall> out;
        // An opaque text output with an empty text only fills its rectangle, and that is how the
        // background bands are recorded.
        for (const TVorCanvasCall& c : canvas.Calls)
            if (c.Op == TVorCanvasOp::ExtTextOut && (c.Options & ETO_OPAQUE) && c.Text.empty()) out.push_back(c);
        return out;
    }
};

// The clip decides which parts are painted and where the last one is cut, but a part that begins
// left of the clip still receives its full left edge: b is given 10, not 15.
TEST_F(GutterPaintFixture, PartsPaintInOrderFromTheColumnUnderTheClip) {
    Add(10, "a");
    Add(12, "b");
    Add(8, "c");
    gutter->Paint(canvas, *area, TRect{15, 0, 25, 56}, 0, 3);
    // a ends at 10, so the clip starts inside b; c (22..30) is cut to 25.
    EXPECT_EQ(log, (std::vector<std::string>{"b paint 10..22 rows 0-3", "c paint 22..25 rows 0-3"}));
    log.clear();
    // The right edge of the clip is exclusive. Part b begins exactly at 10, so it is not painted
    // at all.
    gutter->Paint(canvas, *area, TRect{0, 0, 10, 56}, 0, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"a paint 0..10 rows 0-3"}));
}

TEST_F(GutterPaintFixture, BackgroundIsOneBandOrThreeAroundTheCaretRow) {
    Add(10, "a");
    gutter->SetColor(clSilver);
    gutter->CurrentLineColor().SetBackground(clAqua);
    edit.SetCaretXY(TPoint{1, 4});  // screen row 3
    gutter->Paint(canvas, *area, TRect{0, 0, 10, 154}, 0, 10);
    EXPECT_EQ(gutter->CurrentLineRow(), 3);
    auto fills = OpaqueFills();
    ASSERT_EQ(fills.size(), 3u);
    // The caret is in row 3, which covers 3 * 14 = 42 to 56. The bands above and below it are
    // filled first and the caret's band last, and together they cover the clip without
    // overlapping.
    EXPECT_EQ(fills[0].Rect, (TRect{0, 0, 10, 42}));
    EXPECT_EQ(fills[0].Background, clSilver);
    EXPECT_EQ(fills[1].Rect, (TRect{0, 56, 10, 154}));
    EXPECT_EQ(fills[1].Background, clSilver);
    EXPECT_EQ(fills[2].Rect, (TRect{0, 42, 10, 56}));
    EXPECT_EQ(fills[2].Background, clAqua);

    canvas.Clear();
    edit.SetCaretXY(TPoint{1, 30});
    gutter->Paint(canvas, *area, TRect{0, 0, 10, 154}, 0, 10);
    EXPECT_EQ(gutter->CurrentLineRow(), -1);
    fills = OpaqueFills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].Rect, (TRect{0, 0, 10, 154}));
}

TEST_F(GutterPaintFixture, AreaTurnsTheClipIntoRows) {
    Add(10, "a");
    edit.linesInWindow = 5;
    // Pixels become rows by dividing by the height of 14: 20 falls in row 1 and 50 in row 3, and a
    // row touched only in part is painted whole.
    area->Paint(canvas, TRect{0, 20, 60, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"a paint 0..10 rows 1-3"}));
    log.clear();
    // A height of 300 pixels would reach row 21, but the window holds five lines, so painting
    // stops at row 6.
    area->Paint(canvas, TRect{0, 0, 60, 300});
    EXPECT_EQ(log, (std::vector<std::string>{"a paint 0..10 rows 0-6"}));  // lines in window + 1
    EXPECT_EQ(gutter->GutterArea(), area.get());
    // The gutter keeps a plain pointer to its area, so the area must clear it when it is
    // destroyed.
    area.reset();
    EXPECT_EQ(gutter->GutterArea(), nullptr);
}

// Where the line is asked for, and the left and right edges expected for it in the part's column
// from 40 to 42.
struct SeparatorCase {
    bool onRight;
    int32_t offset;
    int32_t lineWidth;
    int32_t left;
    int32_t right;  // left == right: nothing drawn
};

class SeparatorTest : public GutterPaintFixture, public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(SeparatorTest, FillsTheLineColumn) {
    const SeparatorCase& c = GetParam();
    // An offset other than zero shows that the line is placed from the part's own left edge and
    // not from that of the gutter.
    gutter->SetLeftOffset(40);
    auto* sep = TVorObjectListItem::Create<TVorGutterSeparator>(gutter->Parts());
    ASSERT_EQ(sep->Width(), 2);
    ASSERT_EQ(sep->Left(), 40);
    sep->SetLineOnRight(c.onRight);
    sep->SetLineOffset(c.offset);
    sep->SetLineWidth(c.lineWidth);
    sep->Paint(canvas, TRect{40, 0, 42, 100}, 0, 6);
    const auto fills = CallsOf(canvas, TVorCanvasOp::FillRect);
    // The background of the whole part is filled first, even when no line follows. The line is a
    // second fill on top of it.
    ASSERT_GE(fills.size(), 1u);
    EXPECT_EQ(fills[0].Rect, (TRect{40, 0, 42, 100}));
    EXPECT_EQ(fills[0].Brush.Color, clWhite);
    if (c.left == c.right) {
        EXPECT_EQ(fills.size(), 1u);
        return;
    }
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1].Rect, (TRect{c.left, 0, c.right, 100}));
    EXPECT_EQ(fills[1].Brush.Color, clGray);
}

// On the right, the line is measured back from 42. A width of 5 would start at 37 and is cut to
// 40, so it fills the part. An offset of 3 puts the line at 38 to 39, wholly outside, and nothing
// is drawn.
INSTANTIATE_TEST_SUITE_P(Lines, SeparatorTest,
                         ::testing::Values(SeparatorCase{true, 0, 1, 41, 42}, SeparatorCase{false, 1, 1, 41, 42},
                                           SeparatorCase{false, 0, 2, 40, 42}, SeparatorCase{true, 0, 5, 40, 42},
                                           SeparatorCase{true, 3, 1, 0, 0}));

// The press at 12 picks part b. The move and the release at 3 lie over part a but still go to b,
// so a part that has seen a press also sees its end. The click follows the press at once, for the
// left button only.
TEST_F(GutterPaintFixture, MouseGoesToThePartUnderItAndStaysWithItUntilTheNextPress) {
    Add(10, "a");
    Add(12, "b");
    gutter->MouseDown(mbLeft, {}, 12, 5);
    gutter->MouseMove({}, 3, 5);
    gutter->MouseUp(mbLeft, {}, 3, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"b down 12", "b click 12", "b move 3", "b up 3"}));
    log.clear();
    gutter->MouseDown(mbRight, {}, 3, 5);  // no click for other buttons
    EXPECT_EQ(log, (std::vector<std::string>{"a down 3"}));
}

TEST_F(GutterPaintFixture, PixelsMapToPartsAndPastTheEndToTheLast) {
    // With no parts, or with none visible, the index is -1, and the mouse calls have to accept
    // that without calling a part.
    EXPECT_EQ(gutter->PixelToPartIndex(5), -1);
    gutter->MouseDown(mbLeft, {}, 5, 5);  // nothing to route to
    gutter->MouseMove({}, 5, 5);
    EXPECT_TRUE(log.empty());

    TProbePart* a = Add(10, "a");
    TProbePart* b = Add(12, "b");
    a->SetVisible(false);
    b->SetVisible(false);
    EXPECT_EQ(gutter->PixelToPartIndex(0), -1);
    gutter->MouseDown(mbLeft, {}, 0, 5);
    EXPECT_TRUE(log.empty());

    a->SetVisible(true);
    b->SetVisible(true);
    Add(8, "c");
    // The offset moves the parts to 2..12, 12..24 and 24..32. A pixel inside the offset counts for
    // the first part and one past the end for the last, so with a visible part there is always an
    // answer.
    gutter->SetLeftOffset(2);
    struct {
        int32_t x;
        int32_t part;
    } cases[] = {{0, 0}, {2, 0}, {11, 0}, {12, 1}, {23, 1}, {24, 2}, {31, 2}, {500, 2}};
    for (const auto& c : cases) EXPECT_EQ(gutter->PixelToPartIndex(c.x), c.part) << "x = " << c.x;
    b->SetVisible(false);
    // Hiding b moves c to start at 12. The result is still 2, since indexes count hidden parts too
    // and can be used directly with Part().
    EXPECT_EQ(gutter->PixelToPartIndex(12), 2);
}

TEST(GutterBindings, DefaultsRunTheGutterClickOnPressAndTheMenuOnRelease) {
    TVorEditMouseActionsGutter actions;
    actions.ResetDefaults();
    TVorMouseEventInfo info;
    info.Button = mbLeft;
    info.ClickDir = cdDown;
    // Repeated clicks need bindings of their own. Without them the second press of a double click
    // would find no command.
    for (TVorMAClickCount count : {ccSingle, ccDouble, ccTriple}) {
        info.ClickCount = count;
        const TVorEditMouseAction* a = actions.FindCommand(info, nullptr);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Command(), emcOnMainGutterClick);
        EXPECT_FALSE(a->MoveCaret());
    }
    info.ClickDir = cdUp;
    info.ClickCount = ccSingle;
    // The button is still the left one: its command runs on the press, so the release must not
    // find a second one.
    EXPECT_EQ(actions.FindCommand(info, nullptr), nullptr);
    info.Button = mbRight;
    const TVorEditMouseAction* menu = actions.FindCommand(info, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Command(), emcContextMenu);
    EXPECT_FALSE(menu->MoveCaret());
    // The defaults are not reset again here, so SetOptions itself has to carry the new option into
    // the menu binding.
    actions.SetOptions(TVorEditorMouseOptions{emRightMouseMovesCursor});
    menu = actions.FindCommand(info, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->MoveCaret());
}

TEST_F(GutterPaintFixture, GutterClickCommandRaisesTheEventWithTheCaretLine) {
    TProbePart* a = Add(10, "a");
    int clicks = 0;
    int32_t clickedLine = 0;
    gutter->SetOnGutterClick([&](TVorObject* sender, int32_t, int32_t, int32_t line, TVorEditMark* mark) {
        EXPECT_EQ(sender, gutter.get());
        EXPECT_EQ(mark, nullptr);
        ++clicks;
        clickedLine = line;
    });
    TVorEditCaret caret;
    caret.SetLines(edit.GetViewedTextBuffer());
    // The event's line comes from the caret in the mouse info, here 7, and not from a pixel
    // position, as none is set.
    caret.SetLinePos(7);
    TVorMouseEventInfo info;
    info.Caret = &caret;
    TVorEditMouseAction click;
    click.SetCommand(emcOnMainGutterClick);
    EXPECT_TRUE(gutter->DoHandleMouseAction(&click, info));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clickedLine, 7);
    // A part that handles the command first keeps it from the event.
    a->handles = emcOnMainGutterClick;
    EXPECT_TRUE(gutter->DoHandleMouseAction(&click, info));
    EXPECT_EQ(clicks, 1);
    TVorEditMouseAction other;
    // No part takes this command and it is not the gutter click, so the gutter returns false and
    // the caller can look further.
    other.SetCommand(emcContextMenu);
    EXPECT_FALSE(gutter->DoHandleMouseAction(&other, info));
}

TEST_F(GutterPaintFixture, BindingSearchAsksThePartUnderTheMouseFirst) {
    Add(10, "a");
    Add(12, "b");
    gutter->ResetMouseActions();
    std::vector<TVorEditMouseActions*> offered;
    auto handler = [&](TVorEditMouseActions& actions, TVorMouseEventInfo&) {
        offered.push_back(&actions);
        // Returning false means not handled and keeps the search going, so the list ends up
        // holding every set that was offered.
        return false;
    };
    TVorMouseEventInfo info;
    // Pixel 15 lies in b, which spans 10 to 22. The bindings of b are offered first and the
    // gutter's next, while a is not asked.
    info.MouseX = 15;
    EXPECT_FALSE(gutter->MaybeHandleMouseAction(info, handler));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], gutter->Part(1)->InternalMouseActions());
    EXPECT_EQ(offered[1], gutter->InternalMouseActions());
}

}  // namespace
}  // namespace vor::test
