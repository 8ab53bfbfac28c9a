// Gutter base, part base and part lists: sizing, placing, notification
// locks, colours and the part protocol.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/gutter/gutter.h"
#include "display/gutter/gutter_area.h"
#include "display/gutter_test_editor.h"

namespace vor::test {
namespace {

// A part of a given preferred width that records what it is asked to paint.
class TTestPart : public TVorGutterPartBase {
public:
    // The preferred width is fixed for the part's life, so any change of width in a test comes
    // from visibility, margins, auto size or scaling. The base class rejects an owner that is not
    // a part list.
    TTestPart(TVorObject* owner, int32_t preferred) : TVorGutterPartBase(owner), preferred_(preferred) {}
    int32_t PreferedWidth() override { return preferred_; }
    // Draws nothing itself, so whatever reaches the canvas in a test was drawn by the base class.
    // The recorded clip is the one the base passes on after dealing with the margins.
    void PaintContent(TVorCanvas&, const TRect& clip, int32_t first, int32_t last) override {
        painted.push_back({clip, first, last});
    }
    void MouseDown(TVorMouseButton, TShiftState, int32_t x, int32_t) override { events.push_back("down " + std::to_string(x)); }
    void MouseMove(TShiftState, int32_t x, int32_t) override { events.push_back("move " + std::to_string(x)); }
    void MouseUp(TVorMouseButton, TShiftState, int32_t x, int32_t) override { events.push_back("up " + std::to_string(x)); }
    // Logs first and then calls the base, so the normal click handling still runs.
    void DoOnGutterClick(int32_t x, int32_t y) override {
        events.push_back("click " + std::to_string(x));
        TVorGutterPartBase::DoOnGutterClick(x, y);
    }

    struct Painted {
        TRect clip;
        int32_t first;
        int32_t last;
    };
    std::vector<Painted> painted;
    std::vector<std::string> events;

private:
    int32_t preferred_;
};

// The editor is declared before the gutter because members are destroyed in reverse order: the
// gutter holds a pointer to the editor and must go first.
struct GutterFixture : ::testing::Test {
    TGutterTestEdit edit;
    std::unique_ptr<TVorGutter> gutter;
    std::vector<std::string> reports;

    void SetUp() override {
        // With false the gutter starts with an empty part list, so widths and part counts in the
        // tests come only from the parts they add.
        gutter = TVorGutter::Create(&edit, 0, nullptr, false);
        edit.leftGutter = gutter.get();
        // The two static addresses keep the handlers apart, since both are registered with the
        // same fixture pointer.
        static int resizeTag, changeTag;
        gutter->RegisterResizeHandler(TVorNotifyEvent(this, &resizeTag, [this](TVorObject*) { reports.push_back("resize"); }));
        gutter->RegisterChangeHandler(TVorNotifyEvent(this, &changeTag, [this](TVorObject*) { reports.push_back("change"); }));
    }
    // The part joins the gutter's list, which owns it; the returned pointer is only borrowed.
    // Adding a part resizes the gutter at once, so tests that check notifications clear the
    // reports afterwards.
    TTestPart* AddPart(int32_t preferred) {
        return TVorObjectListItem::Create<TTestPart>(gutter->Parts(), preferred);
    }
};

TEST_F(GutterFixture, AutoSizedGutterSumsVisiblePartsAndMarginsAndPlacesThem) {
    gutter->SetLeftOffset(2);
    gutter->SetRightOffset(3);
    TTestPart* a = AddPart(10);
    TTestPart* b = AddPart(12);
    // Left margin 2, parts 10 and 12, right margin 3: 27 in all. Each part starts where the
    // previous one ends, hence offsets 2 and 12 below.
    EXPECT_EQ(gutter->Width(), 27);
    EXPECT_EQ(a->Left(), gutter->Left() + 2);
    EXPECT_EQ(b->Left(), gutter->Left() + 12);
    EXPECT_EQ(a->Height(), edit.ClientHeight());
}

TEST_F(GutterFixture, HidingAPartShrinksTheGutterWithOneResizeAndOneChange) {
    TTestPart* a = AddPart(10);
    TTestPart* b = AddPart(12);
    TTestPart* c = AddPart(5);
    ASSERT_EQ(gutter->Width(), 27);
    reports.clear();
    // The total drops from 27 to 15 and c moves from 22 to 10 to close the gap, yet all of this
    // must reach listeners as a single pair of reports.
    b->SetVisible(false);
    EXPECT_EQ(gutter->Width(), 15);
    EXPECT_EQ(a->Left(), 0);
    EXPECT_EQ(c->Left(), 10);
    EXPECT_EQ(reports, (std::vector<std::string>{"resize", "change"}));
}

TEST_F(GutterFixture, WidthOfAnAutoSizedPartIsIgnoredUntilAutoSizeIsOff) {
    TTestPart* a = AddPart(10);
    // While auto size is on, the preferred width wins and the given 30 is dropped. The value has
    // to be set again once auto size is off.
    a->SetWidth(30);
    EXPECT_EQ(a->Width(), 10);
    a->SetAutoSize(false);
    a->SetWidth(30);
    EXPECT_EQ(a->Width(), 30);
    EXPECT_EQ(gutter->Width(), 30);
    // Turning auto size back on discards the fixed width at once, and the gutter follows from 30
    // to 10.
    a->SetAutoSize(true);
    EXPECT_EQ(a->Width(), 10);
    EXPECT_EQ(gutter->Width(), 10);
}

TEST_F(GutterFixture, NegativeGutterMarginsAndWidthsAreStoredAsZeroPartMarginsAsGiven) {
    gutter->SetLeftOffset(-5);
    EXPECT_EQ(gutter->LeftOffset(), 0);
    gutter->SetRightOffset(-1);
    EXPECT_EQ(gutter->RightOffset(), 0);
    // Auto size goes off first; otherwise the width would come from the parts and SetWidth would
    // prove nothing.
    gutter->SetAutoSize(false);
    gutter->SetWidth(-3);
    EXPECT_EQ(gutter->Width(), 0);
    TTestPart* a = AddPart(10);
    a->SetLeftOffset(-2);
    // Only the gutter clamps to zero. A part's margin keeps its sign.
    EXPECT_EQ(a->LeftOffset(), -2);
}

TEST_F(GutterFixture, ChangesUnderTheLockCollapseIntoOneResizeThenOneChange) {
    TTestPart* a = AddPart(10);
    TTestPart* b = AddPart(12);
    reports.clear();
    gutter->IncChangeLock();
    // The lock counts its calls, so two increments need two decrements, and the first decrement
    // must not report anything.
    gutter->IncChangeLock();
    a->SetVisible(false);
    gutter->SetLeftOffset(4);
    b->SetLeftOffset(1);
    gutter->DecChangeLock();
    EXPECT_TRUE(reports.empty());
    gutter->DecChangeLock();
    EXPECT_EQ(reports, (std::vector<std::string>{"resize", "change"}));
    // Part a is hidden and adds nothing: gutter margin 4 plus b's width 12 and its margin 1 gives
    // 17.
    EXPECT_EQ(gutter->Width(), 4 + 13);

    reports.clear();
    gutter->IncChangeLock();
    // A colour has no effect on the size, so the end of the lock reports a change without a
    // resize.
    gutter->SetColor(clRed);
    gutter->DecChangeLock();
    EXPECT_EQ(reports, (std::vector<std::string>{"change"}));
}

TEST_F(GutterFixture, OnResizeTakesThePlaceOfTheChangeAfterAResize) {
    AddPart(10);
    int resized = 0;
    static int tag;
    // This handler is separate from the registered ones. The registered resize handler still runs,
    // but with OnResize set the change report after it is left out.
    gutter->SetOnResize(TVorNotifyEvent(this, &tag, [&](TVorObject*) { ++resized; }));
    reports.clear();
    gutter->SetAutoSize(false);
    gutter->SetWidth(40);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(reports, (std::vector<std::string>{"resize"}));
}

TEST(GutterRight, RightGutterLiesAtTheClientAreasRightEdge) {
    TGutterTestEdit edit;
    edit.viewport()->setFixedWidth(500);
    auto gutter = TVorGutter::Create(&edit, 1, nullptr);
    edit.rightGutter = gutter.get();
    EXPECT_EQ(gutter->PartCount(), 0);
    EXPECT_EQ(gutter->Width(), 0);
    EXPECT_EQ(gutter->Parts()->Name(), "VorRightGutterPartList1");
    TVorObjectListItem::Create<TTestPart>(gutter->Parts(), 20);
    // The left edge is client width minus gutter width, 500 - 20 = 480, so the checks below mean
    // nothing if the client area has another size.
    ASSERT_EQ(edit.ClientWidth(), 500);
    EXPECT_EQ(gutter->Width(), 20);
    EXPECT_EQ(gutter->Left(), 480);
    EXPECT_EQ(gutter->Part(0)->Left(), 480);
}

TEST_F(GutterFixture, APartNeedsAPartListAsOwner) {
    TVorObjectList other(nullptr);
    try {
        // The owner is refused while the part is being built, so it must not be left behind in the
        // list it was given.
        TVorObjectListItem::Create<TTestPart>(&other, 3);
        FAIL() << "no exception";
    } catch (const EVorEditError& e) {
        EXPECT_STREQ(e.what(), "Invalid Owner");
    }
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(gutter->PartCount(), 0);
}

TEST_F(GutterFixture, PartsAreFoundByClassAndFreedThroughTheirList) {
    TTestPart* a = AddPart(10);
    AddPart(12);
    // The index counts only the parts that match the class, and parts of a derived class match
    // too. An index past the last match gives null rather than an error.
    EXPECT_EQ(gutter->Parts()->ByClass<TTestPart>(1), gutter->Part(1));
    EXPECT_EQ(gutter->Parts()->ByClass<TTestPart>(2), nullptr);
    EXPECT_EQ(gutter->Parts()->ByClass<TVorGutterPartBase>(0), a);
    // The pointer a is dead after this call. The remaining part slides to the left edge and the
    // width falls from 22 to 12.
    gutter->Parts()->FreeItem(a);
    EXPECT_EQ(gutter->PartCount(), 1);
    EXPECT_EQ(gutter->Width(), 12);
    EXPECT_EQ(gutter->Part(0)->Left(), 0);
}

TEST_F(GutterFixture, FilledColoursComeFromTheGutterAndTheEditorFont) {
    TTestPart* a = AddPart(10);
    // Without a colour of its own, the part takes its background from the gutter.
    a->MarkupInfo().SetBackground(clNone);
    gutter->SetColor(clYellow);
    EXPECT_EQ(a->MarkupInfoFilled().Background(), clYellow);
    EXPECT_EQ(a->MarkupInfoFilled().Foreground(), edit.GetFontColor());
    // Without a current-line colour the caret row has the filled colours.
    EXPECT_EQ(a->MarkupInfoCurLineMerged().Background(), clYellow);
    // The caret row looks for a background in order: the part's current-line colour, the gutter's
    // current-line colour, then the filled colours. The next lines set them from the weakest up.
    gutter->CurrentLineColor().SetBackground(clAqua);
    EXPECT_EQ(gutter->CurrentLineMerged().Background(), clAqua);
    EXPECT_EQ(a->MarkupInfoCurLineMerged().Background(), clAqua);
    a->MarkupInfoCurrentLine().SetBackground(clLime);
    EXPECT_EQ(a->MarkupInfoCurLineMerged().Background(), clLime);
}

TEST_F(GutterFixture, APartWithoutBackgroundPaintsItsContentOverTheWholeColumn) {
    TTestPart* a = AddPart(10);
    a->SetLeftOffset(3);
    a->SetRightOffset(2);
    a->MarkupInfo().SetBackground(clNone);
    TVorRecordingCanvas canvas;
    // The column is as wide as the part with its margins: 3 + 10 + 2 = 15.
    const TRect column{0, 0, 15, 100};
    a->Paint(canvas, column, 0, 5);
    ASSERT_EQ(a->painted.size(), 1u);
    EXPECT_EQ(a->painted[0].clip, column);
    EXPECT_TRUE(canvas.Calls.empty());

    // With a background the margins are painted and the content narrowed.
    a->painted.clear();
    a->MarkupInfo().SetBackground(clRed);
    a->Paint(canvas, column, 0, 5);
    ASSERT_EQ(a->painted.size(), 1u);
    // The content loses the margins on both sides: 0 + 3 = 3 and 15 - 2 = 13.
    EXPECT_EQ(a->painted[0].clip, (TRect{3, 0, 13, 100}));
    const auto fills = CallsOf(canvas, TVorCanvasOp::FillRect);
    // The canvas was not cleared in between. The count of two holds because the first Paint made
    // no calls at all.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].Rect, (TRect{0, 0, 3, 100}));
    EXPECT_EQ(fills[1].Rect, (TRect{13, 0, 15, 100}));
    EXPECT_EQ(fills[0].Brush.Color, clRed);

    a->painted.clear();
    a->SetVisible(false);
    a->Paint(canvas, column, 0, 5);
    EXPECT_TRUE(a->painted.empty());
}

TEST_F(GutterFixture, ScalingKeepsAutoSizedWidthsAndScalesFixedOnes) {
    TTestPart* a = AddPart(10);
    TTestPart* b = AddPart(10);
    b->SetAutoSize(false);
    b->SetWidth(11);
    gutter->ScalePPI(1.5);
    // The auto-sized part asks PreferedWidth again, and this test class returns the same 10 at any
    // scale.
    EXPECT_EQ(a->Width(), 10);
    EXPECT_EQ(b->Width(), 16);  // 16.5 rounds to even
}

TEST_F(GutterFixture, AssignCopiesSettingsUnderOneNotification) {
    auto other = TVorGutter::Create(&edit, 0, nullptr, false);
    other->SetColor(clRed);
    other->SetLeftOffset(7);
    other->SetVisible(false);
    AddPart(10);
    reports.clear();
    gutter->Assign(other.get());
    EXPECT_EQ(gutter->Color(), clRed);
    EXPECT_EQ(gutter->LeftOffset(), 7);
    EXPECT_FALSE(gutter->Visible());
    EXPECT_EQ(gutter->PartCount(), 0);  // the other's (empty) list
    // Assigning replaces the added part with the empty list, so only the copied left margin of 7
    // remains. The width counts it even though the gutter is now invisible.
    EXPECT_EQ(gutter->Width(), 7);
    // Nothing reported before the lock ended; one change report at its end.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), "change");
    // Resize reports are not counted here; what matters is a single change report, and that it
    // comes last.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "change"), 1);
    TVorObject notAGutter;
    EXPECT_THROW(gutter->Assign(&notAGutter), EVorAssignError);
}

}  // namespace
}  // namespace vor::test
