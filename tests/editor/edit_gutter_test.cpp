// The editor's two gutters: created with the editor, found by their part
// lists, following the editor's lines and font.

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/gutter/gutter.h"
#include "display/gutter/gutter_changes.h"
#include "display/gutter/gutter_code_folding.h"
#include "display/gutter/gutter_line_number.h"
#include "display/gutter/gutter_marks.h"
#include "display/gutter/gutter_separator.h"
#include "display/text_drawer.h"
#include "edit_shown_test_support.h"
#include "platform/image_list.h"
#include "platform/palette_colors.h"

namespace vor::test {
namespace {

TEST(EditGutter, NewEditorHasTheDefaultLeftGutterAndAnEmptyRightOne) {
    TVorEdit edit;
    TVorGutter* left = edit.Gutter();
    ASSERT_NE(left, nullptr);
    ASSERT_EQ(left->PartCount(), 5);
    const char* names[] = {"VorGutterMarks1", "VorGutterLineNumber1", "VorGutterChanges1", "VorGutterSeparator1",
                           "VorGutterCodeFolding1"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(left->Part(i)->Name(), names[i]);
    EXPECT_NE(dynamic_cast<TVorGutterMarks*>(left->Part(0)), nullptr);
    EXPECT_NE(dynamic_cast<TVorGutterLineNumber*>(left->Part(1)), nullptr);
    EXPECT_NE(dynamic_cast<TVorGutterChanges*>(left->Part(2)), nullptr);
    EXPECT_NE(dynamic_cast<TVorGutterSeparator*>(left->Part(3)), nullptr);
    EXPECT_NE(dynamic_cast<TVorGutterCodeFolding*>(left->Part(4)), nullptr);
    EXPECT_EQ(left->Side(), 0);
    EXPECT_EQ(left->TextDrawer(), edit.TextDrawer());
    ASSERT_NE(edit.RightGutter(), nullptr);
    EXPECT_EQ(edit.RightGutter()->PartCount(), 0);
    EXPECT_EQ(edit.RightGutter()->Width(), 0);
    EXPECT_EQ(edit.GetGutterOfPartList(left->Parts()), left);
    EXPECT_EQ(edit.GetGutterOfPartList(edit.RightGutter()->Parts()), edit.RightGutter());
    EXPECT_EQ(edit.GetGutterOfPartList(nullptr), nullptr);
    EXPECT_EQ(left->ChangesPart(0), left->Part(2));
    EXPECT_EQ(left->MarksPart(), left->Part(0));
    EXPECT_EQ(left->LineNumberPart(), left->Part(1));
    EXPECT_EQ(left->SeparatorPart(), left->Part(3));
    EXPECT_EQ(left->CodeFoldingPart(), left->Part(4));
    EXPECT_EQ(edit.RightGutter()->LineNumberPart(), nullptr);
}

TEST(EditGutter, LineNumbersWidenWithTheEditorsLines) {
    TVorEdit edit;
    auto* numbers = edit.Gutter()->Parts()->ByClass<TVorGutterLineNumber>(0);
    const int32_t cw = edit.TextDrawer()->GetCharWidth();
    ASSERT_GT(cw, 0);
    EXPECT_EQ(numbers->Width(), 2 * cw + 1);
    const int32_t narrow = edit.Gutter()->Width();
    std::vector<std::string> lines(1000, "x");
    SetLinesText(edit, lines);
    EXPECT_EQ(numbers->ShownDigitCount(), 4);
    EXPECT_EQ(numbers->Width(), 4 * cw + 1);
    // The gutter grows by the two digits at least (the fold column may
    // also widen to the text area's row height on the relayout).
    EXPECT_GE(edit.Gutter()->Width(), narrow + 2 * cw);
}

TEST(EditGutter, PartsTakeTheEditorsFontColourAndTheClickEventReachesTheLeftGutter) {
    TVorEdit edit;
    auto* numbers = edit.Gutter()->Parts()->ByClass<TVorGutterLineNumber>(0);
    numbers->MarkupInfo().SetForeground(clNone);
    EXPECT_EQ(numbers->MarkupInfoFilled().Foreground(), edit.Font().Color);
    int clicks = 0;
    edit.SetOnGutterClick([&](TVorObject*, int32_t, int32_t, int32_t, TVorEditMark*) { ++clicks; });
    TVorEditMouseAction click;
    click.SetCommand(emcOnMainGutterClick);
    TVorMouseEventInfo info;
    EXPECT_TRUE(edit.Gutter()->DoHandleMouseAction(&click, info));
    EXPECT_EQ(clicks, 1);
}

// The parts fill a missing foreground with the font's colour ahead of
// painting: every later font colour reaches them, whichever of their own
// colours or the gutter's changed before it, and the line numbers are
// painted in it.
TEST(EditGutter, PartsTakeEveryLaterFontColour) {
    struct Step {
        const char* what;
        std::function<void(TVorEdit&)> before;
        TColor font;
    };
    const Step steps[] = {
        {"the font colour alone", [](TVorEdit&) {}, 0xFFFFFF},
        {"the gutter's colour, then the font colour", [](TVorEdit& e) { e.Gutter()->SetColor(0x5B5648); }, 0x000000},
        {"the line numbers' background, then the font colour",
         [](TVorEdit& e) { e.Gutter()->LineNumberPart()->MarkupInfo().SetBackground(0x404040); }, 0xFFFFFF},
        {"a system colour for the gutter, then the font colour", [](TVorEdit& e) { e.Gutter()->SetColor(clBtnFace); },
         0x800000},
    };
    TShownEditor<TVorEdit> shown({"eins", "zwei", "drei"}, 300, 200);
    TVorEdit& edit = *shown.edit;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before(edit);
        edit.SetFont(edit.Font().Name, 11, step.font);
        for (int32_t i = 0; i < edit.Gutter()->PartCount(); ++i) {
            const TVorGutterPartBase* part = edit.Gutter()->Part(i);
            if (part->MarkupInfo().Foreground() == clNone) {
                EXPECT_EQ(part->MarkupInfoFilled().Foreground(), step.font) << i;
            }
        }
        const TVorGutterLineNumber* numbers = edit.Gutter()->LineNumberPart();
        const QImage image = edit.viewport()->grab().toImage();
        const int32_t top = edit.RowColumnToPixels(TPoint{1, 2}).y;
        bool inked = false;
        for (int32_t y = top; y < top + edit.GetLineHeight(); ++y)
            for (int32_t x = numbers->Left(); x < numbers->Left() + numbers->Width(); ++x)
                inked = inked || image.pixelColor(x, y) == ToQColor(step.font);
        EXPECT_TRUE(inked) << "no pixel of the line number 2 in the font colour";
    }
}

}  // namespace
}  // namespace vor::test

namespace vor::test {
namespace {

// Whether any pixel of the marks column in the first row has `colour`.
bool MarksColumnHas(TVorEdit& edit, const QColor& colour) {
    edit.Invalidate();
    const QImage image = edit.viewport()->grab().toImage();
    auto* marks = edit.Gutter()->Parts()->ByClass<TVorGutterMarks>(0);
    const int32_t left = marks->Left();
    for (int32_t y = 0; y < edit.GetLineHeight(); ++y)
        for (int32_t x = left; x < left + marks->Width(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

TEST(EditGutter, AFreedBookmarkImageListIsNeverDrawnFrom) {
    TShownEditor<TVorEdit> shown({"abc", "def"}, 300, 200);
    TVorEdit& edit = *shown.edit;
    const QColor magenta(255, 0, 255);
    auto images = std::make_unique<TVorImageList>(10, 10);
    QImage glyph(10, 10, QImage::Format_RGB32);
    glyph.fill(magenta);
    for (int i = 0; i < 10; ++i) images->Add(glyph);
    edit.BookMarkOptions().SetBookmarkImages(images.get());
    edit.SetLogicalCaretXY({1, 1});
    edit.ProcessCommand(ecSetMarker0);
    ASSERT_TRUE(MarksColumnHas(edit, magenta));
    // The list goes; the column paints the built-in glyph from then on.
    images.reset();
    EXPECT_EQ(edit.BookMarkOptions().BookmarkImages(), nullptr);
    EXPECT_FALSE(MarksColumnHas(edit, magenta));
}

}  // namespace
}  // namespace vor::test

namespace vor::test {
namespace {

// The colour of the change bar beside a line (1-based) as the screen has it
// now: nothing is invalidated first, so a mark that was not repainted
// shows its old colour.
QColor ChangeBarOf(TVorEdit& edit, int32_t line) {
    TVorGutterChanges* bar = edit.Gutter()->ChangesPart(0);
    const QImage image = edit.viewport()->grab().toImage();
    const int32_t y = (line - edit.GetTopLine()) * edit.GetLineHeight() + edit.GetLineHeight() / 2;
    return image.pixelColor(bar->Left() + bar->Width() / 2, y);
}

// Marking the text saved repaints every change mark in the saved colour at
// once, whichever way it comes: the editor's MarkTextAsSaved, the line
// store's MarkSaved, or an undo or a redo back to the saved text. What the
// typing changed is on the screen before, so only the save can repaint it.
TEST(EditGutter, ChangeMarksTakeTheSavedColourAtOnce) {
    struct Case {
        const char* Name;
        std::function<void(TVorEdit&)> Save;
    };
    const Case cases[] = {
        {"MarkTextAsSaved", [](TVorEdit& edit) { edit.MarkTextAsSaved(); }},
        {"the line store's MarkSaved", [](TVorEdit& edit) { edit.GetTextBuffer()->MarkSaved(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownEditor<TVorEdit> shown({"eins", "zwei", "drei", "vier", "fuenf"}, 300, 200);
        TVorEdit& edit = *shown.edit;
        TVorGutterChanges* bar = edit.Gutter()->ChangesPart(0);
        ASSERT_NE(bar, nullptr);
        const QColor modified = ToQColor(bar->ModifiedColor());
        const QColor saved = ToQColor(bar->SavedColor());
        edit.SetCaretXY(TPoint{5, 2});
        QTest::keyClicks(&edit, QStringLiteral("x"));
        QApplication::processEvents();
        ASSERT_EQ(ChangeBarOf(edit, 2), modified);

        // What a save does: the text unmodified, then its lines saved.
        edit.SetModified(false);
        c.Save(edit);
        EXPECT_EQ(ChangeBarOf(edit, 2), saved);

        // Typed on another line, then undone: the store is back at the
        // saved text; line 2 stays saved, line 4 has no mark.
        edit.SetCaretXY(TPoint{5, 4});
        QTest::keyClicks(&edit, QStringLiteral("y"));
        ASSERT_EQ(ChangeBarOf(edit, 4), modified);
        EXPECT_EQ(ChangeBarOf(edit, 2), saved);
        edit.CommandProcessor(ecUndo);
        EXPECT_NE(ChangeBarOf(edit, 4), modified);
        EXPECT_NE(ChangeBarOf(edit, 4), saved);
        EXPECT_EQ(ChangeBarOf(edit, 2), saved);
        // Undone past the save and redone back to it.
        edit.CommandProcessor(ecUndo);
        EXPECT_NE(ChangeBarOf(edit, 2), saved);
        edit.CommandProcessor(ecRedo);
        EXPECT_EQ(ChangeBarOf(edit, 2), saved);
        EXPECT_FALSE(edit.GetModified());
    }
}

}  // namespace
}  // namespace vor::test
