// The window keeps the pixels of rows whose content did not change: after
// every kind of change the kept image must equal a full paint of the same
// window. Each case changes one thing that decides a row's pixels (text,
// attributes, selection, the caret's row, markups, folds, the gutter,
// scrolling, the font, colours, spacings, the window's size, visible
// blanks, bookmarks, marked matches) through the path a person or the
// application uses, lets the window paint what it invalidated, and
// compares.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "display/gutter/gutter.h"
#include "display/markup/markup_highlight_all.h"
#include "display/surface_manager.h"
#include "edit_shown_test_support.h"
#include "edit_test_support.h"
#include "editor/edit.h"
#include "highlight/pascal_highlighter.h"
#include "platform/qt_canvas.h"
#include "text/edit_string_list.h"

namespace vor::test {
namespace {

// Compares two images of one shown editor after a long series of changes: the image the window
// keeps between paints and a complete paint made on the spot. The text supplies varied rows, the
// fixture shows it with Pascal highlighting, and the single test walks a table of named changes,
// comparing after each. The cases share one editor and run in order, so each starts from the text,
// scroll position, font and colours the earlier ones left. Moving, adding or removing a case can
// change what later ones exercise.
std::vector<std::string> KeptRowsText() {
    std::vector<std::string> text = {
        "unit Kept;",
        "{ a comment with g, j, p, q, y and |_| }",
        "interface",
        "procedure Shown(x: Integer; const s: string);",
        "implementation",
        "procedure Shown(x: Integer; const s: string);",
        "var",
        "\tt: string;   // tabs and blanks\t\tbetween",
        "begin",
        "  t := '\xE6\xBC\xA2\xE5\xAD\x97' + s;  // wide cells",
        "  t := '\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7' + t;  // right to left",
        "  { x\xCC\x88\xCC\xA3 \xC3\x89\xC3\x85 }",
        "  if (x > 10) and (x < $FF) then x := x * 2;",
        "end;",
        "procedure Folded;",
        "begin",
        "  WriteLn('hidden');",
        "end;",
    };
    // These rows differ only in their number, so a row wrongly taken for its neighbour shows up in
    // just a few pixels. With the 18 lines above and the final "end." the text has 49 lines.
    for (int i = 0; i < 30; ++i) text.push_back("  x := x + " + std::to_string(i) + "; // same rows again");
    text.push_back("end.");
    return text;
}

// Holds the shown editor and its highlighter, and the two helpers that produce and compare the
// images.
class EditPaintKeptRows : public ::testing::Test {
protected:
    EditPaintKeptRows() : shown(KeptRowsText(), 700, 400) {
        TVorEdit& e = *shown.edit;
        e.SetHighlighter(&pascal);
        // Column 30 falls inside the 45-character procedure headings, so the edge line crosses
        // rows that have text.
        e.SetRightEdge(30);
        // Lets the first paint finish, so that the "nothing" case starts from a window that is
        // already painted.
        QApplication::processEvents();
        e.Update();
    }
    // Members are destroyed in reverse order, pascal before shown, so the editor must let go of
    // the highlighter while both still exist.
    ~EditPaintKeptRows() override { shown.edit->SetHighlighter(nullptr); }

    // The window painted anew, whole, into an image of its own.
    QImage FullPaint() {
        TVorEdit& e = *shown.edit;
        const TRect client = e.ClientRect();
        QImage image(client.right, client.bottom, QImage::Format_RGB32);
        // A near-black fill that differs from the colours set in the cases, so a pixel the full
        // paint fails to cover stands out in the comparison.
        image.fill(QColor(1, 2, 3));
        QPainter painter(&image);
        TVorQtCanvas canvas(painter);
        e.GetPaintArea()->Paint(canvas, client);
        return image;
    }

    // Paints what the change invalidated into the kept image and compares
    // that with a full paint.
    void ExpectKeptEqualsFull(const char* what) {
        TVorEdit& e = *shown.edit;
        // Pending events go first, because a change may only have queued its repaint; Update then
        // brings the window up to date before the kept image is read.
        QApplication::processEvents();
        e.Update();
        // Both images need the same pixel format, or equal colours could compare as different.
        const QImage kept = e.RetainedImage().convertToFormat(QImage::Format_RGB32);
        const QImage full = FullPaint();
        // Guards the loops below, which read both images with the same coordinates. A failure
        // leaves only this helper, so the remaining cases still run.
        ASSERT_EQ(kept.size(), full.size()) << what;
        int32_t differ = 0, firstY = -1;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                if (kept.pixel(x, y) != full.pixel(x, y)) {
                    // Rows are scanned from the top, so this is the highest differing one, counted
                    // in pixels and not in text lines.
                    if (firstY < 0) firstY = y;
                    ++differ;
                }
        EXPECT_EQ(differ, 0) << what << ": first differing pixel row " << firstY;
    }

    TShownEditor<TVorEdit> shown;
    TVorPasHighlighter pascal;
};

TEST_F(EditPaintKeptRows, EveryChangeOfARowRepaintsIt) {
    TVorEdit& e = *shown.edit;
    struct TCase {
        const char* what;
        std::function<void()> change;
    };
    // The colours are declared outside the table because the changes capture them by reference and
    // run only later, in the loop.
    TVorSelectedColor lineColour;
    lineColour.SetBackground(clYellow);
    TVorSelectedColor bracket;
    bracket.SetBackground(clAqua);
    bracket.SetFrameColor(clRed);
    const std::vector<TCase> cases = {
        {"nothing", [] {}},
        {"a typed character", [&] { QTest::keyClicks(&e, "x"); }},
        {"taken back", [&] { QTest::keyClick(&e, Qt::Key_Backspace); }},
        {"a comment opened at the top", [&] {
             e.SetLogicalCaretXY(TPoint{1, 1});
             QTest::keyClicks(&e, "{");
         }},
        {"and closed again", [&] { QTest::keyClick(&e, Qt::Key_Backspace); }},
        // The rows below an edit whose highlighting alone changes are
        // checked by their tokens only: a comment opened there recolours
        // them, one taken back restores them.
        {"a comment opened over every row below", [&] {
             e.SetLogicalCaretXY(TPoint{1, 20});
             QTest::keyClicks(&e, "(*");
         }},
        {"that comment taken back", [&] {
             // Two keystrokes, one for each character of "(*".
             QTest::keyClick(&e, Qt::Key_Backspace);
             QTest::keyClick(&e, Qt::Key_Backspace);
         }},
        {"the unit's keyword broken (every fold changes)", [&] {
             e.SetLogicalCaretXY(TPoint{1, 1});
             QTest::keyClicks(&e, "x");
         }},
        {"and mended", [&] { QTest::keyClick(&e, Qt::Key_Backspace); }},
        {"rows selected with the mouse", [&] {
             const int32_t h = e.GetLineHeight();
             // Adding the gutter's width puts the press in the text and not in the gutter. The
             // vertical positions lie halfway down a row: with a line height of 16, the press is
             // at 24 and the release at 88, four rows lower.
             QTest::mousePress(e.viewport(), Qt::LeftButton, {}, QPoint(e.Gutter()->Width() + 30, h + h / 2));
             QTest::mouseMove(e.viewport(), QPoint(e.Gutter()->Width() + 90, 5 * h + h / 2));
             QTest::mouseRelease(e.viewport(), Qt::LeftButton, {}, QPoint(e.Gutter()->Width() + 90, 5 * h + h / 2));
         }},
        {"a line break", [&] {
             // Splits "interface" into "in" and "terface" and moves every later line down by one.
             // No later case joins them again, so from here on a line number n above 3 names what
             // KeptRowsText lists as line n - 1.
             e.SetLogicalCaretXY(TPoint{3, 3});
             QTest::keyClick(&e, Qt::Key_Return);
         }},
        {"an attribute's colour", [&] { pascal.KeyAttri()->SetForeground(clRed); }},
        {"an attribute's style", [&] { pascal.CommentAttri()->SetStyle(TFontStyles{fsBold}); }},
        {"a selection", [&] {
             e.SetLogicalCaretXY(TPoint{2, 8});
             QTest::keyClick(&e, Qt::Key_Down, Qt::ShiftModifier);
             QTest::keyClick(&e, Qt::Key_Down, Qt::ShiftModifier);
         }},
        {"the selection gone", [&] { QTest::keyClick(&e, Qt::Key_Right); }},
        {"the caret's row coloured", [&] { e.SetLineHighlightColor(&lineColour); }},
        {"the caret on another row", [&] { QTest::keyClick(&e, Qt::Key_Down); }},
        {"matching brackets", [&] {
             e.SetBracketMatchColor(&bracket);
             e.SetLogicalCaretXY(TPoint{6, 13});
         }},
        {"a fold", [&] { e.GetFoldedTextBuffer()->FoldLine(15, 0); }},
        {"the fold opened", [&] { e.GetFoldedTextBuffer()->UnfoldAll(); }},
        {"the gutter's colour", [&] { e.Gutter()->SetColor(clLime); }},
        {"the line numbers hidden", [&] { e.Gutter()->Part(1)->SetVisible(false); }},
        {"scrolled down", [&] { e.SetTopLine(4); }},
        {"scrolled by a row with the wheel", [&] {
             // An angle of -120 is one standard wheel notch downwards. sendEvent delivers it
             // before returning, so the scroll has been requested by the time the images are
             // compared.
             QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(e.viewport(), &wheel);
         }},
        {"scrolled sideways", [&] { e.SetLeftChar(3); }},
        {"back to the top", [&] {
             // Both directions are reset, so the later cases work on the top rows again, where the
             // varied text is.
             e.SetLeftChar(1);
             e.SetTopLine(1);
         }},
        {"another font size", [&] { e.SetFont(e.Font().Name, 12, e.Font().Color); }},
        {"another font colour", [&] { e.SetFont(e.Font().Name, 12, clNavy); }},
        {"another background", [&] { e.SetColor(0xF0FBFF); }},
        {"the right edge moved", [&] { e.SetRightEdge(20); }},
        {"extra line spacing", [&] { e.SetExtraLineSpacing(3); }},
        {"extra character spacing", [&] { e.SetExtraCharSpacing(2); }},
        {"a bookmark set with the keys", [&] {
             e.SetLogicalCaretXY(TPoint{1, 12});
             QTest::keyClick(&e, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"every match of a word marked", [&] {
             // The colour set for matching brackets is reused here. The word occurs three times in
             // the text, so several separate rows have to change at once.
             e.SetHighlightAllColor(&bracket);
             e.MarkupHighlightAll()->SetSearchString("procedure");
         }},
        {"visible blanks and tabs", [&] {
             // The set picks which blanks are marked and the option switches the marks on, so the
             // case sets both.
             e.SetVisibleSpecialChars(TVorVisibleSpecialChars{vscSpace, vscTabAtFirst, vscTabAtLast});
             e.SetOptions(e.Options() | TVorEditorOptions{eoShowSpecialChars});
         }},
        {"a narrower window", [&] { shown.window->resize(500, 300), e.resize(500, 300); }},
        {"a wider window", [&] { shown.window->resize(720, 420), e.resize(720, 420); }},
        {"painted while locked", [&] {
             e.BeginUpdate();
             QTest::keyClicks(&e, "z");
             e.Invalidate();
             // repaint() paints immediately, while the update lock is still held and the typed "z"
             // is pending. The comparison comes after EndUpdate, so whatever was painted under the
             // lock must not survive as a stale row.
             e.viewport()->repaint();
             e.EndUpdate();
         }},
    };
    for (const TCase& c : cases) {
        c.change();
        // The helper's checks do not stop this loop, so one run reports every case that differs,
        // each under its own name.
        ExpectKeptEqualsFull(c.what);
    }
}

}  // namespace
}  // namespace vor::test
