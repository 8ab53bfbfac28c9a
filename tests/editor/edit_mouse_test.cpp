// The editor's mouse on a shown (offscreen) editor: clicks place the caret,
// multiple clicks select words, lines and paragraphs, drags select (also in
// columns) and scroll by the scroll timer, the wheel scrolls and zooms, the
// middle button pastes the primary selection, and the bindings are chosen
// by button, clicks, direction, modifiers and place.

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/cursor_values.h"
#include "display/gutter/gutter.h"
#include "display/markup/markup_ctrl_mouse_link.h"
#include "edit_mouse_test_support.h"
#include "model/clipboard_stream.h"
#include "platform/clipboard.h"
#include "platform/popup_menu.h"

namespace vor::test {
namespace {

// Drives a shown editor with presses, moves, releases, wheel turns and keys through
// TMouseEditFixture, and checks the caret, block, scroll position, cursor or chosen binding
// afterwards. Each test builds its own fixture, so nothing carries over between tests; the table
// tests build one per row, except the IsPointInSelection table, whose rows share one editor.
// Options and user bindings are set before the event they should affect. WithMouse starts from the
// editor's current options, adds and then removes, so an option named in both lists ends up off,
// and returns the set it stored.
TVorEditorMouseOptions WithMouse(TCustomVorEdit& edit, std::initializer_list<TVorEditorMouseOption> add,
                                 std::initializer_list<TVorEditorMouseOption> remove = {}) {
    TVorEditorMouseOptions o = edit.MouseOptions();
    for (auto a : add) o.Include(a);
    for (auto r : remove) o.Exclude(r);
    edit.SetMouseOptions(o);
    return o;
}

// ---------------------------------------------------------------- caret placement

struct TClickCase {
    const char* name;
    bool pastEol;
    // The cell counts screen columns and rows from 1, so a tab or a wide character takes several
    // columns.
    int32_t col, row;       // the clicked cell
    // Physical and logical columns differ as soon as a character is not one byte and one cell. In
    // "a\tb" the tab is byte 2 and fills cells 2 to 8, so b stands at physical column 9 but
    // logical column 3.
    TPoint caretPhys;       // expected (physical column, line)
    TPoint caretLogical;    // expected (byte column, line)
};

TEST(EditMouse, ClickPlacesTheCaretAtTheClickedCell) {
    // In the second line each of the three wide characters takes two cells and three bytes. Cell 3
    // is therefore the start of the second character at byte 4, and cell 7 is the x at byte 10.
    // The row below the text keeps its clicked column 2 and changes only the line, from 6 to 3.
    const TClickCase cases[] = {
        {"after a tab", false, 9, 1, {9, 1}, {3, 1}},
        {"before the tab", false, 2, 1, {2, 1}, {2, 1}},
        {"after wide characters", false, 7, 2, {7, 2}, {10, 2}},
        {"between wide characters", false, 3, 2, {3, 2}, {4, 2}},
        {"past the end is the end", false, 20, 3, {6, 3}, {6, 3}},
        {"past the end with the option", true, 20, 3, {20, 3}, {20, 3}},
        {"below the last line is the last line", false, 2, 6, {2, 3}, {2, 3}},
    };
    for (const TClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMouseEditFixture f({"a\tb", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9Ex", "short"});
        TVorEditorOptions o = f.edit->Options();
        // The option is set or cleared explicitly, so a row does not depend on the editor's
        // default. "short" ends at column 6: a click in column 20 lands there without the option
        // and stays at 20 with it.
        if (c.pastEol) o.Include(eoScrollPastEol); else o.Exclude(eoScrollPastEol);
        f.edit->SetOptions(o);
        f.Click(f.Cell(c.col, c.row));
        EXPECT_EQ(f.edit->GetCaretXY(), c.caretPhys);
        EXPECT_EQ(f.edit->GetLogicalCaretXY(), c.caretLogical);
        EXPECT_FALSE(f.edit->SelAvail());
    }
}

TEST(EditMouse, PlainClickCollapsesASelectionAndShiftClickExtendsIt) {
    TMouseEditFixture f({"alpha beta gamma", "second"});
    f.edit->SetBlockBegin(TPoint{1, 1});
    f.edit->SetBlockEnd(TPoint{6, 1});
    // The caret is put on the very cell clicked next. The click then moves no caret, so the block
    // has to be dropped by the press itself and not as a side effect of a caret move.
    f.edit->SetLogicalCaretXY(TPoint{6, 1});
    ASSERT_TRUE(f.edit->SelAvail());
    // A click exactly where the caret already stands still drops the block.
    f.Click(f.Cell(6, 1));
    EXPECT_FALSE(f.edit->SelAvail());

    // This plain click sets the fixed end of the block at column 3. Both Shift+clicks below move
    // the other end and leave this one alone.
    f.Click(f.Cell(3, 1));
    f.Click(f.Cell(4, 2), 1, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(f.edit->GetBlockBegin(), (TPoint{3, 1}));
    EXPECT_EQ(f.edit->GetBlockEnd(), (TPoint{4, 2}));
    EXPECT_EQ(f.edit->GetLogicalCaretXY(), (TPoint{4, 2}));
    // A further Shift+click moves the same end.
    f.Click(f.Cell(8, 1), 1, Qt::LeftButton, Qt::ShiftModifier);
    // The end column is exclusive: the block from 3 to 8 holds columns 3 to 7 of "alpha beta
    // gamma", which is "pha b".
    EXPECT_EQ(f.edit->GetSelText(), "pha b");
}

// ---------------------------------------------------------------- multiple clicks

struct TMultiClickCase {
    const char* name;
    bool clickSelectsLine;
    int clicks;
    int32_t col, row;
    // The end is the point after the last selected character, and the caret is expected there too.
    // A paragraph with a line after it ends at column 1 of that line; the last one ends after its
    // own text, such as {5, 7} for "last".
    TPoint begin, end;
};

TEST(EditMouse, MultipleClicksSelectWordLineAndParagraph) {
    const std::vector<std::string> text = {"alpha beta gamma", "  second line  ", "", "para one", "para two", "",
                                           "last"};
    const TMultiClickCase cases[] = {
        {"double: word", false, 2, 8, 1, {7, 1}, {11, 1}},
        {"triple: line without outer blanks", false, 3, 5, 2, {3, 2}, {14, 2}},
        {"quad: paragraph", false, 4, 2, 5, {1, 4}, {1, 6}},
        {"quad: last paragraph ends at the text end", false, 4, 2, 7, {1, 7}, {5, 7}},
        {"option: double selects the line", true, 2, 5, 2, {3, 2}, {14, 2}},
        {"option: triple selects the paragraph", true, 3, 2, 4, {1, 4}, {1, 6}},
        {"option: quad selects the paragraph", true, 4, 2, 4, {1, 4}, {1, 6}},
    };
    for (const TMultiClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMouseEditFixture f(text);
        // With this option each series selects one step more: two clicks take the line and three
        // the paragraph. Four clicks have no larger unit to go to and still select the paragraph.
        if (c.clickSelectsLine) WithMouse(*f.edit, {emDoubleClickSelectsLine});
        f.Click(f.Cell(c.col, c.row), c.clicks);
        EXPECT_EQ(f.edit->GetBlockBegin(), c.begin);
        EXPECT_EQ(f.edit->GetBlockEnd(), c.end);
        EXPECT_EQ(f.edit->SelectionMode(), smNormal);
        EXPECT_EQ(f.edit->GetLogicalCaretXY(), c.end);
    }
}

TEST(EditMouse, SlowClicksOrClicksApartStaySingle) {
    TMouseEditFixture f({"alpha beta gamma"});
    f.Click(f.Cell(8, 1));
    f.Click(f.Cell(8, 1));
    EXPECT_FALSE(f.edit->SelAvail());
    // Two quick presses far apart are two single clicks.
    f.Click(f.Cell(2, 1));
    // The clock moves on only a little and the press is sent directly, so it is the distance
    // between columns 2 and 14, not the time, that must keep this press from counting as a double
    // click.
    f.time += 20;
    f.Press(f.Cell(14, 1));
    f.Release(f.Cell(14, 1));
    EXPECT_FALSE(f.edit->SelAvail());
    EXPECT_EQ(f.edit->GetLogicalCaretXY(), (TPoint{14, 1}));
}

// ---------------------------------------------------------------- dragging a selection

TEST(EditMouse, DraggingSelectsAndAltDraggingSelectsAColumn) {
    struct TCase {
        const char* name;
        Qt::KeyboardModifiers mods;
        TVorSelectionMode mode;
        std::string selected;
    } cases[] = {
        {"normal", Qt::NoModifier, smNormal, "cdefgh\r\n0123"},
        {"column with Alt", Qt::AltModifier, smColumn, "cd\r\n23"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMouseEditFixture f({"abcdefgh", "0123456789"});
        // The option is on in both rows, so the held Alt key alone makes the difference between
        // them.
        WithMouse(*f.edit, {emAltSetsColumnMode});
        f.Press(f.Cell(3, 1), Qt::LeftButton, c.mods);
        f.Move(f.Cell(4, 1), Qt::LeftButton, c.mods);
        f.Move(f.Cell(5, 2), Qt::LeftButton, c.mods);
        f.Release(f.Cell(5, 2), Qt::LeftButton, c.mods);
        EXPECT_EQ(f.edit->SelectionMode(), c.mode);
        EXPECT_EQ(f.edit->GetBlockBegin(), (TPoint{3, 1}));
        EXPECT_EQ(f.edit->GetBlockEnd(), (TPoint{5, 2}));
        EXPECT_EQ(f.edit->GetSelText(), c.selected);
    }
}

// A press first only waits (sfWaitForMouseSelecting), and a move has to go far enough before
// sfMouseSelecting replaces the waiting. One pixel is too little here, four pixels are enough.
TEST(EditMouse, ASmallJitterIsAClickAndAMoveOfAFewPixelsStartsSelecting) {
    TMouseEditFixture f({"abcdefgh"});
    const QPoint p = f.Cell(3, 1);
    f.Press(p);
    f.Move(p + QPoint(1, 0));
    EXPECT_TRUE(f.edit->StateFlags().Contains(sfWaitForMouseSelecting));
    EXPECT_FALSE(f.edit->StateFlags().Contains(sfMouseSelecting));
    f.Move(p + QPoint(0, 4));
    EXPECT_TRUE(f.edit->StateFlags().Contains(sfMouseSelecting));
    f.Release(p + QPoint(0, 4));
    // The selection mode was entered, yet the text has a single line and the mouse kept its
    // column. Both ends of the block are at the same point, so there is nothing selected.
    EXPECT_FALSE(f.edit->SelAvail());
    EXPECT_FALSE(f.edit->StateFlags().Contains(sfMouseSelecting));
}

TEST(EditMouse, AfterSelectingByMovingTheReleaseRunsNoUpBinding) {
    TMouseEditFixture f({"abcdefgh", "0123456789"});
    std::vector<std::pair<TVorEditorMouseCommand, TVorMAClickDir>> seen;
    int tag = 0;
    // The handler only records what is about to run. It returns false so that the editor still
    // carries out the action; the drag below needs its start-selection command to take effect.
    f.edit->RegisterMouseActionExecHandler(TVorMouseActionExecProc(
        &tag, nullptr, [&](TVorEditMouseAction& a, TVorMouseEventInfo& info) {
            seen.emplace_back(a.Command(), info.ClickDir);
            return false;
        }));
    // A release binding of our own in the text set's user copy.
    TVorEditMouseActions user;
    user.AddCommand(emcVorEditCommand, false, mbLeft, ccSingle, cdUp, {}, {}, ecNone);
    user.AddCommand(emcStartSelections, true, mbLeft, ccSingle, cdDown, {}, {}, 0);
    f.edit->SetMouseTextActions(&user);
    WithMouse(*f.edit, {emUseMouseActions});
    // A click without movement proves first that the release binding is found at all. Without this
    // check the loop at the end would also pass if the binding could never match.
    f.Click(f.Cell(3, 1));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_pair(emcVorEditCommand, cdUp));
    // The record has to be emptied here, or the cdUp entry of the click above would fail the check
    // on the drag.
    seen.clear();
    f.Press(f.Cell(3, 1));
    f.Move(f.Cell(6, 2));
    f.Release(f.Cell(6, 2));
    EXPECT_TRUE(f.edit->SelAvail());
    // The press of the drag may be recorded, but no entry may have the direction up: the release
    // that ends a mouse selection does not look for a binding to run.
    for (const auto& s : seen) EXPECT_NE(s.second, cdUp);
}

// The tick works out the speed anew from SystemMouse, then scrolls and moves the caret, while the
// start of the block stays at {1, 1}. The test calls ScrollTimerTick itself instead of waiting for
// the interval, which makes the number of steps exact.
TEST(EditMouse, DraggingBelowTheWindowScrollsByTheTimerAndExtendsTheSelection) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i) lines.push_back("line " + std::to_string(i));
    TMouseEditFixture f(lines);
    const int32_t rows = f.edit->GetLinesInWindow();
    ASSERT_GT(rows, 3);
    f.Press(f.Cell(1, 1));
    // Selecting starts with a move inside the text, so that the later move below the area
    // continues a running selection.
    f.Move(f.Cell(3, 2));
    ASSERT_TRUE(f.edit->StateFlags().Contains(sfMouseSelecting));
    // Just below the text area: one line per tick.
    const QPoint below(f.Cell(3, 1).x(), f.Area().Bottom() + 2);
    f.Move(below);
    EXPECT_TRUE(f.edit->ScrollTimer().Enabled());
    EXPECT_EQ(f.edit->ScrollTimer().Interval(), 100u);
    EXPECT_EQ(f.edit->AutoScrollSpeed(), (TPoint{0, 1}));
    // The tick takes the mouse position from here and not from the last move event, so the
    // position has to be set before each tick that should see a new one.
    f.edit->SystemMouse = TPoint{below.x(), below.y()};
    f.edit->ScrollTimerTick();
    EXPECT_EQ(f.edit->TopView(), 2);
    // The mouse is below the window, so the caret goes to the line after the last full row. With
    // the top at 2 and rows full lines that is 2 + rows.
    EXPECT_EQ(f.edit->GetCaretY(), 2 + rows);
    EXPECT_EQ(f.edit->GetBlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(f.edit->GetBlockEnd(), f.edit->GetLogicalCaretXY());
    // One line height further down: two lines per tick.
    f.edit->SystemMouse = TPoint{below.x(), f.Area().Bottom() + f.Lh() + 1};
    f.edit->ScrollTimerTick();
    EXPECT_EQ(f.edit->AutoScrollSpeed(), (TPoint{0, 2}));
    // The new speed already counts in the tick that finds it: the top goes from 2 to 4, not to 3.
    EXPECT_EQ(f.edit->TopView(), 4);
    EXPECT_EQ(f.edit->GetBlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(f.edit->GetCaretY(), 4 + rows);
    // With Shift a tick scrolls whole pages.
    f.edit->SystemShift = true;
    // The mouse returns to the distance of one step per tick, so the page scroll is one window
    // height: the top moves from 4 to 4 + rows.
    f.edit->SystemMouse = TPoint{below.x(), below.y()};
    f.edit->ScrollTimerTick();
    EXPECT_EQ(f.edit->TopView(), 4 + rows);
    // Back inside: the timer stops.
    f.edit->SystemMouse = TPoint{below.x(), f.Cell(1, 2).y()};
    f.edit->ScrollTimerTick();
    EXPECT_FALSE(f.edit->ScrollTimer().Enabled());
    f.Release(f.Cell(1, 2));
    EXPECT_FALSE(f.edit->ScrollTimer().Enabled());
    EXPECT_EQ(f.edit->GetBlockBegin(), (TPoint{1, 1}));
}

TEST(EditMouse, WhileADragIsOverTheEditorTheTimerTickScrollsForTheDrag) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 200; ++i) lines.push_back("line " + std::to_string(i));
    TMouseEditFixture f(lines);
    f.edit->SetBlockBegin(TPoint{1, 1});
    f.edit->SetBlockEnd(TPoint{5, 1});
    const TRect r = f.Area().TextBounds();
    // The point is the last pixel row inside the text area, as the bottom of the rectangle is
    // exclusive. It is in the middle sideways, which keeps the left and right borders from adding
    // a sideways scroll.
    const QPoint edge((r.left + r.right) / 2, r.bottom - 1);
    bool accept = false;
    f.edit->DragOver(f.edit, edge.x(), edge.y(), dsDragMove, accept, {});
    // This flag is what separates the tick below from the one of a mouse selection. No button is
    // pressed in this test, so only the drag can make the tick scroll.
    ASSERT_TRUE(f.edit->StateFlags().Contains(sfDraggingOver));
    f.edit->SystemMouse = TPoint{edge.x(), edge.y()};
    f.edit->ScrollTimerTick();
    // The drag's border step (8 lines at the outer edge), not a mouse
    // selection step.
    EXPECT_EQ(f.edit->TopView(), 9);
    EXPECT_EQ(f.edit->ScrollTimer().Interval(), 100u);
    // The point is converted after the tick, with the new top line, so the caret must have been
    // placed after the scroll and not before it.
    EXPECT_EQ(f.edit->GetCaretXY(), f.edit->PixelsToRowColumn(TPoint{edge.x(), edge.y()}, 1));
}

// ---------------------------------------------------------------- drag and drop start

TEST(EditMouse, PressOnTheSelectionStartsADragOnlyAfterTheDragDistance) {
    TMouseEditFixture f({"alpha beta gamma"});
    // Without this option a press on the selection has no drag to start.
    WithMouse(*f.edit, {emDragDropEditing});
    f.edit->SetBlockBegin(TPoint{7, 1});
    f.edit->SetBlockEnd(TPoint{11, 1});
    // A press and release without moving: a plain click.
    f.Click(f.Cell(8, 1));
    EXPECT_EQ(f.edit->Drags, 0);
    EXPECT_FALSE(f.edit->SelAvail());
    EXPECT_EQ(f.edit->GetLogicalCaretXY(), (TPoint{8, 1}));

    f.edit->SetBlockBegin(TPoint{7, 1});
    f.edit->SetBlockEnd(TPoint{11, 1});
    const QPoint p = f.Cell(8, 1);
    // The next press hits the same cell as the click before. The clock is moved far ahead so that
    // the two do not join into a double click, which would select a word instead of waiting for a
    // drag.
    f.time += 5000;
    f.Press(p);
    f.Move(p + QPoint(1, 0));
    EXPECT_EQ(f.edit->Drags, 0);
    // The distance counts from the point of the press. One pixel was not enough above; one pixel
    // more than Qt's own drag distance is.
    f.Move(p + QPoint(QApplication::startDragDistance() + 1, 0));
    EXPECT_EQ(f.edit->Drags, 1);
    EXPECT_EQ(f.edit->DraggedText, "beta");
    // The drag offers its text in two forms: plain text, which other programs can read, and the
    // editor's own clipboard stream format.
    EXPECT_TRUE(f.edit->DraggedFormats.contains(QStringLiteral("text/plain")));
    EXPECT_TRUE(f.edit->DraggedFormats.contains(
        QString::fromStdString(ClipboardFormatName(TVorClipboardStream::ClipboardFormatId()))));
    // The press is over: no flag of it is left, the selection stays.
    EXPECT_FALSE(f.edit->StateFlags().Contains(sfIsDragging));
    EXPECT_FALSE(f.edit->StateFlags().Contains(sfInClick));
    EXPECT_FALSE(f.edit->MouseCapture());
    EXPECT_EQ(f.edit->GetSelText(), "beta");
}

// ---------------------------------------------------------------- wheel

TEST(EditMouse, WheelScrollsBySystemLinesAndAccumulatesPartialNotches) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 100; ++i) lines.push_back("line " + std::to_string(i));
    TMouseEditFixture f(lines);
    // The expected step follows the system setting, limited to the range from one line to a full
    // window, so the test holds on any desktop setting. An angle of 120 is one notch in Qt, and a
    // negative angle scrolls down.
    const int32_t step = std::clamp(QApplication::wheelScrollLines(), 1, f.edit->GetLinesInWindow());
    const QPoint p = f.Cell(2, 2);
    f.Wheel(p, QPoint(0, -120));
    EXPECT_EQ(f.edit->TopView(), 1 + step);
    f.Wheel(p, QPoint(0, 120));
    EXPECT_EQ(f.edit->TopView(), 1);
    f.Wheel(p, QPoint(0, -240));
    EXPECT_EQ(f.edit->TopView(), 1 + 2 * step);
    // Parts of a notch add up: 120 / step per line.
    const int32_t part = 120 / step / 2;
    f.Wheel(p, QPoint(0, -part));
    EXPECT_EQ(f.edit->TopView(), 1 + 2 * step);
    // The rest is computed by subtraction and not as a second part, because halving an odd number
    // of units per line loses one unit and the line would not be completed.
    f.Wheel(p, QPoint(0, -(120 / step - part)));
    EXPECT_EQ(f.edit->TopView(), 2 + 2 * step);
    EXPECT_FALSE(f.edit->SelAvail());
}

TEST(EditMouse, WheelScrollsSidewaysWhenOnlyTheHorizontalBarShowsOrWhenTilted) {
    TMouseEditFixture f({std::string(300, 'x'), "b"});
    f.edit->SetScrollBars(ssHorizontal);
    // The scroll bars are updated while events are processed, and the two flags checked next must
    // show the new state.
    QApplication::processEvents();
    ASSERT_TRUE(f.edit->StateFlags().Contains(sfHorizScrollbarVisible));
    ASSERT_FALSE(f.edit->StateFlags().Contains(sfVertScrollbarVisible));
    // The same system setting is used sideways, but here it counts columns and is limited by the
    // width of the window.
    const int32_t step = std::clamp(QApplication::wheelScrollLines(), 1, f.edit->GetCharsInWindow());
    f.Wheel(f.Cell(2, 1), QPoint(0, -120));
    EXPECT_EQ(f.edit->GetLeftChar(), 1 + step);
    EXPECT_EQ(f.edit->TopView(), 1);
    // A tilt to the right (negative in Qt) scrolls right as well.
    f.Wheel(f.Cell(2, 1), QPoint(-120, 0));
    EXPECT_EQ(f.edit->GetLeftChar(), 1 + 2 * step);
}

TEST(EditMouse, CtrlWheelZoomsWithinItsLimitsOnlyWithTheOption) {
    TMouseEditFixture f({"text"});
    // The height may be negative, so the checks below compare absolute values and look at the sign
    // separately.
    const int32_t start = f.edit->Font().Height;
    const QPoint p = f.Cell(1, 1);
    // Without the option Ctrl+wheel scrolls: the font stays.
    f.Wheel(p, QPoint(0, 120), Qt::ControlModifier);
    EXPECT_EQ(f.edit->Font().Height, start);
    WithMouse(*f.edit, {emCtrlWheelZoom});
    f.Wheel(p, QPoint(0, 120), Qt::ControlModifier);
    EXPECT_EQ(std::abs(f.edit->Font().Height), std::abs(start) + 1);
    // The height from before the first zoom step is kept through all later steps, so it is still
    // the starting value at the end of the test.
    EXPECT_EQ(f.edit->FontHeightBeforeZoom(), start);
    // Eighty notches are more than the range needs, so the run ends at the upper limit of 51. The
    // second loop takes 49 steps from there down to the lower limit of 2 and spends the rest
    // without effect.
    for (int i = 0; i < 80; ++i) f.Wheel(p, QPoint(0, 120), Qt::ControlModifier);
    EXPECT_EQ(std::abs(f.edit->Font().Height), 51);
    for (int i = 0; i < 80; ++i) f.Wheel(p, QPoint(0, -120), Qt::ControlModifier);
    EXPECT_EQ(std::abs(f.edit->Font().Height), 2);
    EXPECT_EQ(f.edit->Font().Height < 0, start < 0);
    EXPECT_EQ(f.edit->FontHeightBeforeZoom(), start);
}

TEST(EditMouse, WheelDuringAMouseSelectionExtendsItToThePointUnderTheMouse) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 100; ++i) lines.push_back("line " + std::to_string(i));
    TMouseEditFixture f(lines);
    const int32_t step = std::clamp(QApplication::wheelScrollLines(), 1, f.edit->GetLinesInWindow());
    f.Press(f.Cell(1, 1));
    f.Wheel(f.Cell(3, 2), QPoint(0, -120));
    EXPECT_EQ(f.edit->TopView(), 1 + step);
    EXPECT_EQ(f.edit->GetBlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(f.edit->GetBlockEnd(), (TPoint{3, 2 + step}));
    f.Release(f.Cell(3, 2));
    EXPECT_EQ(f.edit->GetBlockEnd(), (TPoint{3, 2 + step}));
}

// ---------------------------------------------------------------- middle and right button

TEST(EditMouse, MiddleClickPastesThePrimarySelectionAtTheClick) {
    TMouseEditFixture f({"abcdef", "second"});
    TVorClipboard primary(TVorClipboardChannel::cbPrimarySelection);
    primary.SetAsText("XY");
    // Stops the test here if the platform does not keep a primary selection, as the checks on the
    // paste would then say nothing.
    ASSERT_EQ(primary.AsText(), "XY");
    f.Click(f.Cell(3, 2), 1, Qt::MiddleButton);
    // The text goes in before the clicked column 3, between "se" and "cond". The caret ends after
    // the two new characters, at column 5.
    EXPECT_EQ(LinesText(*f.edit), (std::vector<std::string>{"abcdef", "seXYcond"}));
    EXPECT_EQ(f.edit->GetLogicalCaretXY(), (TPoint{5, 2}));
    // Read-only: nothing changes.
    f.edit->SetReadOnly(true);
    f.Click(f.Cell(1, 1), 1, Qt::MiddleButton);
    EXPECT_EQ(LinesText(*f.edit), (std::vector<std::string>{"abcdef", "seXYcond"}));
}

TEST(EditMouse, MiddleClickWithAnEmptyPrimarySelectionPastesAndMovesNothing) {
    TMouseEditFixture f({"abcdef", "second"});
    f.edit->SetBlockBegin(TPoint{2, 1});
    f.edit->SetBlockEnd(TPoint{5, 1});
    // Another program took the primary selection and holds nothing.
    TVorClipboard primary(TVorClipboardChannel::cbPrimarySelection);
    primary.SetAsText("");
    ASSERT_EQ(primary.AsText(), "");
    const TPoint caret = f.edit->GetLogicalCaretXY();
    f.Click(f.Cell(3, 2), 1, Qt::MiddleButton);
    EXPECT_EQ(LinesText(*f.edit), (std::vector<std::string>{"abcdef", "second"}));
    EXPECT_EQ(f.edit->GetLogicalCaretXY(), caret);
    EXPECT_EQ(f.edit->GetBlockBegin(), (TPoint{2, 1}));
    EXPECT_EQ(f.edit->GetBlockEnd(), (TPoint{5, 1}));
    EXPECT_FALSE(f.edit->GetCanUndo());
}

// The caret starts at column 6 and the click goes to column 3, which is inside the block when
// there is one. The caret follows the click in just one of the four rows: with the option on and
// no selection under the mouse.
TEST(EditMouse, RightClickMovesTheCaretOnlyWhereTheBindingsSaySo) {
    struct TCase {
        const char* name;
        bool withSelection;
        bool rightMovesCursor;
        TPoint caret;  // expected, byte point
    } cases[] = {
        {"on a selection", true, false, {6, 1}},
        {"on a selection with the option", true, true, {6, 1}},
        {"no selection", false, false, {6, 1}},
        {"no selection with the option", false, true, {3, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMouseEditFixture f({"alpha beta"});
        if (c.rightMovesCursor) WithMouse(*f.edit, {emRightMouseMovesCursor});
        TVorPopupMenu menu;
        f.edit->SetPopupMenu(&menu);
        std::vector<TPoint> popups;
        f.edit->OnContextPopup = [&](TVorObject*, TPoint p, bool& handled) {
            popups.push_back(p);
            handled = true;
        };
        f.edit->SetLogicalCaretXY(TPoint{6, 1});
        if (c.withSelection) {
            f.edit->SetBlockBegin(TPoint{1, 1});
            f.edit->SetBlockEnd(TPoint{6, 1});
        }
        const QPoint p = f.Cell(3, 1);
        f.Click(p, 1, Qt::RightButton);
        EXPECT_EQ(f.edit->GetLogicalCaretXY(), c.caret);
        EXPECT_EQ(f.edit->SelAvail(), c.withSelection);
        // One click asks for the menu exactly once, not on the press and again on the release. The
        // point passed is in the same client pixels as the click.
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0], (TPoint{p.x(), p.y()}));
    }
}

// ---------------------------------------------------------------- the bindings chosen

struct TBindingCase {
    const char* name;
    TVorEditorMouseOptions options;
    bool select;  // "beta" selected before the event
    enum { Click, Wheel } kind;
    Qt::MouseButton button;
    // For a wheel row this is not a number of clicks but the direction: 1 turns the wheel up, any
    // other value down.
    int clicks;
    Qt::KeyboardModifiers mods;
    int32_t col;
    // The value emcNone means that no binding at all may be found for the direction in dir.
    TVorEditorMouseCommand command;
    TVorMAClickDir dir;
    // The option is the number stored with the binding. It tells bindings of one command apart: 0
    // starts a new selection, 1 with Shift extends the present one.
    int32_t option;
};

TEST(EditMouse, BindingsChosenByButtonClicksDirectionModifiersAndPlace) {
    const TVorEditorMouseOptions none{};
    const TBindingCase cases[] = {
        {"left", none, false, TBindingCase::Click, Qt::LeftButton, 1, Qt::NoModifier, 3, emcStartSelections, cdDown, 0},
        {"shift left", none, false, TBindingCase::Click, Qt::LeftButton, 1, Qt::ShiftModifier, 3, emcStartSelections,
         cdDown, 1},
        {"alt left", TVorEditorMouseOptions{emAltSetsColumnMode}, false, TBindingCase::Click, Qt::LeftButton, 1,
         Qt::AltModifier, 3, emcStartColumnSelections, cdDown, 0},
        {"alt left without the option", none, false, TBindingCase::Click, Qt::LeftButton, 1, Qt::AltModifier, 3,
         emcNone, cdDown, 0},
        {"double", none, false, TBindingCase::Click, Qt::LeftButton, 2, Qt::NoModifier, 3, emcSelectWord, cdDown, 0},
        {"triple", none, false, TBindingCase::Click, Qt::LeftButton, 3, Qt::NoModifier, 3, emcSelectLine, cdDown, 0},
        {"quad", none, false, TBindingCase::Click, Qt::LeftButton, 4, Qt::NoModifier, 3, emcSelectPara, cdDown, 0},
        {"ctrl left up", TVorEditorMouseOptions{emShowCtrlMouseLinks}, false, TBindingCase::Click, Qt::LeftButton, 1,
         Qt::ControlModifier, 3, emcMouseLink, cdUp, 0},
        {"middle", none, false, TBindingCase::Click, Qt::MiddleButton, 1, Qt::NoModifier, 3, emcPasteSelection, cdDown,
         0},
        {"right up", none, false, TBindingCase::Click, Qt::RightButton, 1, Qt::NoModifier, 3, emcContextMenu, cdUp, 0},
        {"left on the selection", TVorEditorMouseOptions{emDragDropEditing}, true, TBindingCase::Click, Qt::LeftButton,
         1, Qt::NoModifier, 8, emcStartDragMove, cdDown, 0},
        {"left beside the selection", TVorEditorMouseOptions{emDragDropEditing}, true, TBindingCase::Click,
         Qt::LeftButton, 1, Qt::NoModifier, 3, emcStartSelections, cdDown, 0},
        {"wheel down", none, false, TBindingCase::Wheel, Qt::NoButton, 0, Qt::NoModifier, 3, emcWheelScrollDown,
         cdDown, 0},
        {"wheel up", none, false, TBindingCase::Wheel, Qt::NoButton, 1, Qt::NoModifier, 3, emcWheelScrollUp, cdDown,
         0},
        {"ctrl wheel down", TVorEditorMouseOptions{emCtrlWheelZoom}, false, TBindingCase::Wheel, Qt::NoButton, 0,
         Qt::ControlModifier, 3, emcWheelZoomOut, cdDown, 0},
        {"ctrl wheel without the option", none, false, TBindingCase::Wheel, Qt::NoButton, 0, Qt::ControlModifier, 3,
         emcWheelScrollDown, cdDown, 0},
    };
    for (const TBindingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMouseEditFixture f({"alpha beta gamma"});
        // The options are replaced as a whole, not added to, so a row with none runs without any
        // mouse option, including those an editor has by default.
        f.edit->SetMouseOptions(c.options);
        if (c.select) {
            f.edit->SetBlockBegin(TPoint{7, 1});
            f.edit->SetBlockEnd(TPoint{11, 1});
        }
        struct TSeen {
            TVorEditorMouseCommand command;
            TVorMAClickDir dir;
            int32_t option;
        };
        std::vector<TSeen> seen;
        int tag = 0;
        // The handler notes each chosen action and returns true to report it as handled. The rows
        // are about which binding is chosen, not about what its command does.
        f.edit->RegisterMouseActionExecHandler(TVorMouseActionExecProc(
            &tag, nullptr, [&](TVorEditMouseAction& a, TVorMouseEventInfo& info) {
                seen.push_back({a.Command(), info.ClickDir, a.Option()});
                return true;
            }));
        if (c.kind == TBindingCase::Wheel)
            f.Wheel(f.Cell(c.col, 1), QPoint(0, c.clicks == 1 ? 120 : -120), c.mods);
        else
            f.Click(f.Cell(c.col, 1), c.clicks, c.button, c.mods);
        // The binding of the last press (or release) of the series.
        const TSeen* found = nullptr;
        // The loop runs to the end on purpose, as the last match counts. Four clicks also record
        // the bindings of the shorter series on the way, and the paragraph command comes last;
        // entries of the other direction are passed over.
        for (const TSeen& s : seen)
            if (s.dir == c.dir) found = &s;
        if (c.command == emcNone) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->command, c.command);
        EXPECT_EQ(found->option, c.option);
    }
}

// ---------------------------------------------------------------- button-up restrictions

struct TUpRestrictionCase {
    const char* name;
    TVorMAUpRestrictions restrictions;
    int32_t downCol, downRow;
    Qt::MouseButton downButton;
    Qt::KeyboardModifiers downMods;
    int32_t upCol, upRow;
    // The two results are separate: a binding refused by its restriction is not executed, yet it
    // still ends the search unless crAllowFallback is among the restrictions.
    bool executed;
    bool handled;  // the search ended in our handler
};

TEST(EditMouse, ButtonUpRestrictionsCompareTheReleaseWithThePress) {
    const TVorMAUpRestrictions pos{crLastDownPos};
    const TUpRestrictionCase cases[] = {
        {"no restriction", {}, 1, 3, Qt::LeftButton, Qt::NoModifier, 2, 1, true, true},
        {"same place", pos, 2, 1, Qt::LeftButton, Qt::NoModifier, 2, 1, true, true},
        {"down where the binding is not offered", pos, 1, 3, Qt::LeftButton, Qt::NoModifier, 2, 1, false, true},
        {"... with fallback", TVorMAUpRestrictions{crLastDownPos, crAllowFallback}, 1, 3, Qt::LeftButton,
         Qt::NoModifier, 2, 1, false, false},
        {"same line", TVorMAUpRestrictions{crLastDownPosSameLine}, 5, 1, Qt::LeftButton, Qt::NoModifier, 2, 1, true,
         true},
        {"other line", TVorMAUpRestrictions{crLastDownPosSameLine}, 2, 2, Qt::LeftButton, Qt::NoModifier, 2, 1, false,
         true},
        {"other button", TVorMAUpRestrictions{crLastDownButton}, 2, 1, Qt::MiddleButton, Qt::NoModifier, 2, 1, false,
         true},
        {"other modifiers", TVorMAUpRestrictions{crLastDownShift}, 2, 1, Qt::LeftButton, Qt::ControlModifier, 2, 1,
         false, true},
        {"same shift", TVorMAUpRestrictions{crLastDownShift}, 2, 1, Qt::LeftButton, Qt::NoModifier, 2, 1, true, true},
    };
    for (const TUpRestrictionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMouseEditFixture f({"abcdef", "ghijkl", "mnopqr"});
        // Our binding is offered only on the first line.
        TVorEditMouseActions own;
        own.AddCommand(emcVorEditCommand, false, mbLeft, ccSingle, cdUp, {}, {}, ecNone);
        own.Items(0).SetButtonUpRestrictions(c.restrictions);
        std::vector<bool> results;
        int executed = 0;
        int searchTag = 0;
        int execTag = 0;
        f.edit->RegisterMouseActionSearchHandler(TVorMouseActionSearchProc(
            &searchTag, nullptr, [&](TVorMouseEventInfo& info, const TVorMouseActionHandler& handle) {
                if (info.Caret == nullptr || info.Caret->LinePos() != 1 || info.ClickDir != cdUp) return false;
                // The result tells whether the search ended in this set. It is recorded apart from
                // the execution count, since a refused binding can give true here without being
                // run.
                const bool r = handle(own, info);
                results.push_back(r);
                return r;
            }));
        f.edit->RegisterMouseActionExecHandler(TVorMouseActionExecProc(
            &execTag, nullptr, [&](TVorEditMouseAction& a, TVorMouseEventInfo&) {
                if (a.Command() == emcVorEditCommand) ++executed;
                // Only the test's own command is claimed; other actions, such as those of the
                // press, go on to the editor.
                return a.Command() == emcVorEditCommand;
            }));
        f.time += 5000;
        f.Press(f.Cell(c.downCol, c.downRow), c.downButton, c.downMods);
        f.Release(f.Cell(c.upCol, c.upRow), Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(executed, c.executed ? 1 : 0);
        // An empty list would mean that the release never reached the search handler, and reading
        // its last entry would then be invalid.
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back(), c.handled);
    }
}

// ---------------------------------------------------------------- IsPointInSelection

TEST(EditMouse, IsPointInSelectionByModeWithAndWithoutBounds) {
    struct TCase {
        TVorSelectionMode mode;
        TPoint p;
        bool inside, insideWithoutBounds;
    } cases[] = {
        {smNormal, {3, 1}, true, false},  {smNormal, {4, 1}, true, true},  {smNormal, {1, 2}, true, true},
        {smNormal, {5, 3}, true, false},  {smNormal, {6, 3}, false, false}, {smNormal, {2, 1}, false, false},
        {smLine, {1, 1}, true, true},     {smLine, {9, 3}, true, true},     {smLine, {1, 4}, false, false},
        {smColumn, {3, 2}, true, false},  {smColumn, {4, 2}, true, true},   {smColumn, {5, 2}, true, false},
        {smColumn, {6, 2}, false, false}, {smColumn, {2, 2}, false, false},
    };
    TMouseEditFixture f({"abcdefgh", "abcdefgh", "abcdefgh", "abcdefgh"});
    // Without a block no point is inside; this has to be asked before the first row sets one.
    EXPECT_FALSE(f.edit->IsPointInSelection(TPoint{1, 1}));
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " " + std::to_string(c.p.x) + "," +
                     std::to_string(c.p.y));
        // The rows share one editor, so each row sets both ends and the mode again instead of
        // relying on what the row before left.
        f.edit->SetBlockBegin(TPoint{3, 1});
        f.edit->SetSelectionMode(c.mode);
        f.edit->SetBlockEnd(TPoint{5, 3});
        EXPECT_EQ(f.edit->IsPointInSelection(c.p, false), c.inside);
        EXPECT_EQ(f.edit->IsPointInSelection(c.p, true), c.insideWithoutBounds);
    }
}

// ---------------------------------------------------------------- the mouse cursor

TEST(EditMouse, CursorChoiceFollowsTypingTemporaryCursorAndPlace) {
    TMouseEditFixture f({"abcdef"});
    const TVorTextArea& a = f.Area();
    const QPoint inText = f.Cell(2, 1);
    // A move without a button is plain hovering, which chooses the cursor and starts no selection.
    f.Move(inText, Qt::NoButton);
    EXPECT_EQ(f.edit->ChosenCursor(), crIBeam);
    EXPECT_EQ(f.Viewport()->cursor().shape(), Qt::IBeamCursor);
    // The right and bottom edges of the text area are outside it.
    f.Move(QPoint(a.Right(), inText.y()), Qt::NoButton);
    EXPECT_EQ(f.edit->ChosenCursor(), crDefault);
    f.Move(QPoint(inText.x(), a.Bottom()), Qt::NoButton);
    EXPECT_EQ(f.edit->ChosenCursor(), crDefault);
    // The last pixel inside on both axes still shows the text cursor, which fixes the right and
    // bottom edges as exclusive.
    f.Move(QPoint(a.Right() - 1, a.Bottom() - 1), Qt::NoButton);
    EXPECT_EQ(f.edit->ChosenCursor(), crIBeam);
    // Outside the text area the off-text cursor shows, and a new one at once.
    f.Move(QPoint(a.Right(), inText.y()), Qt::NoButton);
    // The mouse does not move after this call, so the viewport's cursor must be changed by the
    // setter itself.
    f.edit->SetOffTextCursor(crHandPoint);
    EXPECT_EQ(f.Viewport()->cursor().shape(), Qt::PointingHandCursor);
    if (a.Left() > 0) {
        // Over the gutter as well.
        f.edit->SetOffTextCursor(crArrow);
        f.Move(QPoint(a.Left() - 1, inText.y()), Qt::NoButton);
        EXPECT_EQ(f.edit->ChosenCursor(), crArrow);
    }
    f.Move(inText, Qt::NoButton);
    EXPECT_EQ(f.Viewport()->cursor().shape(), Qt::IBeamCursor);

    // Typing hides the cursor only with eoAutoHideCursor.
    QTest::keyClick(f.edit, Qt::Key_X);
    EXPECT_EQ(f.edit->ChosenCursor(), crIBeam);
    TVorEditorOptions2 o2 = f.edit->Options2();
    o2.Include(eoAutoHideCursor);
    f.edit->SetOptions2(o2);
    QTest::keyClick(f.edit, Qt::Key_Y);
    EXPECT_EQ(f.edit->ChosenCursor(), crNone);
    EXPECT_EQ(f.Viewport()->cursor().shape(), Qt::BlankCursor);
    // Moving the mouse ends the hiding that typing began, even though the option stays on.
    f.Move(inText, Qt::NoButton);
    EXPECT_EQ(f.edit->ChosenCursor(), crIBeam);

    // A query handler's answer is the temporary cursor.
    int tag = 0;
    f.edit->RegisterQueryMouseCursorHandler(TVorQueryMouseCursorEvent(
        &tag, nullptr, [](TVorObject*, TPoint caret, int32_t& cursor, int32_t&, TVorObject*&) {
            // The handler leaves the value alone in other columns. That is how the temporary
            // cursor goes back to 0, meaning none, when the mouse moves on to column 2.
            if (caret.x == 4) cursor = crCross;
        }));
    f.Move(f.Cell(4, 1), Qt::NoButton);
    EXPECT_EQ(f.edit->TemporaryCursor(), crCross);
    EXPECT_EQ(f.Viewport()->cursor().shape(), Qt::CrossCursor);
    f.Move(f.Cell(2, 1), Qt::NoButton);
    EXPECT_EQ(f.edit->TemporaryCursor(), 0);
    EXPECT_EQ(f.edit->ChosenCursor(), crIBeam);
}

}  // namespace
}  // namespace vor::test

namespace vor::test {
namespace {

// ---------------------------------------------------------------- selecting by tokens, words and lines

struct TUnitCase {
    const char* name;
    TVorEditorMouseCommand command;
    int32_t pressCol, pressRow;
    TPoint begin, end;  // after the press
    int32_t moveCol, moveRow;
    // After moving there (backwards the first unit stays selected).
    TPoint movedBegin, movedEnd;
};

// The unit under the press stays selected whichever way the mouse goes. From "beta" (7 to 11), a
// move to column 14 extends the end to 17, and a move to column 3 takes the start to 1 while the
// end stays at 11. A line ends at the start of the next one, but the last line has none and ends
// after its text, at {6, 3}.
TEST(EditMouse, SelectionsByTokensWordsAndLinesGrowByWholeUnits) {
    const TUnitCase cases[] = {
        {"words forward", emcStartSelectWords, 8, 1, {7, 1}, {11, 1}, 14, 1, {7, 1}, {17, 1}},
        {"words backward", emcStartSelectWords, 8, 1, {7, 1}, {11, 1}, 3, 1, {1, 1}, {11, 1}},
        {"tokens", emcStartSelectTokens, 8, 1, {7, 1}, {11, 1}, 13, 1, {7, 1}, {17, 1}},
        {"tokens in the blanks", emcStartSelectTokens, 6, 1, {6, 1}, {7, 1}, 8, 1, {6, 1}, {11, 1}},
        {"lines forward", emcStartSelectLines, 3, 2, {1, 2}, {1, 3}, 2, 3, {1, 2}, {6, 3}},
        {"lines backward", emcStartSelectLines, 3, 2, {1, 2}, {1, 3}, 2, 1, {1, 1}, {1, 3}},
        {"the last line", emcStartSelectLines, 2, 3, {1, 3}, {6, 3}, 4, 3, {1, 3}, {6, 3}},
    };
    for (const TUnitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMouseEditFixture f({"alpha beta gamma", "second line", "third"});
        TVorEditMouseActions user;
        user.AddCommand(c.command, true, mbLeft, ccSingle, cdDown, {}, TShiftState{ssShift}, 0);
        // The same command is bound twice, and the Shift mask keeps the two apart: without Shift
        // option 0 starts anew, with Shift option 1 continues.
        user.AddCommand(c.command, true, mbLeft, ccSingle, cdDown, TShiftState{ssShift}, TShiftState{ssShift}, 1);
        f.edit->SetMouseTextActions(&user);
        WithMouse(*f.edit, {emUseMouseActions});
        f.Press(f.Cell(c.pressCol, c.pressRow));
        EXPECT_EQ(f.edit->MouseSelectionUnit(), c.command);
        EXPECT_EQ(f.edit->GetBlockBegin(), c.begin);
        EXPECT_EQ(f.edit->GetBlockEnd(), c.end);
        f.Move(f.Cell(c.moveCol, c.moveRow));
        EXPECT_EQ(f.edit->GetBlockBegin(), c.movedBegin);
        EXPECT_EQ(f.edit->GetBlockEnd(), c.movedEnd);
        f.Release(f.Cell(c.moveCol, c.moveRow));
        // The release must not pull the end back to the mouse, which is usually in the middle of
        // the last unit.
        EXPECT_EQ(f.edit->GetBlockEnd(), c.movedEnd);
    }
}

TEST(EditMouse, ShiftClickWithWordUnitsContinuesFromTheSelectionStart) {
    TMouseEditFixture f({"alpha beta gamma delta"});
    TVorEditMouseActions user;
    user.AddCommand(emcStartSelectWords, true, mbLeft, ccSingle, cdDown, {}, TShiftState{ssShift}, 0);
    user.AddCommand(emcStartSelectWords, true, mbLeft, ccSingle, cdDown, TShiftState{ssShift},
                    TShiftState{ssShift}, 1);
    f.edit->SetMouseTextActions(&user);
    WithMouse(*f.edit, {emUseMouseActions});
    f.Click(f.Cell(8, 1));
    EXPECT_EQ(f.edit->GetSelText(), "beta");
    // Column 14 is inside "gamma", so the block grows from the start of "beta" to the end of that
    // word, not just to the clicked column.
    f.Click(f.Cell(14, 1), 1, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(f.edit->GetSelText(), "beta gamma");
    EXPECT_TRUE(f.edit->StateFlags().Contains(sfMouseDoneSelecting) == false);
}

// ---------------------------------------------------------------- more commands

TEST(EditMouse, ABindingCanRunAnEditorCommand) {
    TMouseEditFixture f({"abc", "def"});
    TVorEditMouseActions user;
    // For emcVorEditCommand the last argument is the editor command to run. The command selects
    // all, so the place of the click does not show in the block.
    user.AddCommand(emcVorEditCommand, true, mbExtra1, ccSingle, cdDown, {}, {}, ecSelectAll);
    f.edit->SetMouseTextActions(&user);
    WithMouse(*f.edit, {emUseMouseActions});
    f.Click(f.Cell(2, 2), 1, Qt::ExtraButton1);
    EXPECT_EQ(f.edit->GetBlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(f.edit->GetBlockEnd(), (TPoint{4, 2}));
}

TEST(EditMouse, LineSelectionThatSelectsAtOnce) {
    TMouseEditFixture f({"abc", "defg", "hi"});
    TVorEditMouseActions user;
    user.AddCommand(emcStartLineSelectionsNoneEmpty, true, mbLeft, ccSingle, cdDown, {}, {}, 0);
    f.edit->SetMouseTextActions(&user);
    WithMouse(*f.edit, {emUseMouseActions});
    f.Press(f.Cell(2, 2));
    EXPECT_EQ(f.edit->SelectionMode(), smLine);
    EXPECT_EQ(f.edit->MouseSelectionMode(), smLine);
    // The press alone already selects the line with its break, before any movement. The last line
    // has no break, so extending to it adds just "hi".
    EXPECT_EQ(f.edit->GetSelText(), "defg\r\n");
    f.Move(f.Cell(1, 3));
    f.Release(f.Cell(1, 3));
    EXPECT_EQ(f.edit->SelectionMode(), smLine);
    EXPECT_EQ(f.edit->GetSelText(), "defg\r\nhi");
}

TEST(EditMouse, WithoutALinkMarkupOrHandlerACtrlClickIsNoLinkClick) {
    TMouseEditFixture f({"see http://example.org here"});
    WithMouse(*f.edit, {emShowCtrlMouseLinks});
    int linkClicks = 0;
    f.edit->OnClickLink = [&](TVorObject*, TVorMouseButton, TShiftState, int32_t, int32_t) { ++linkClicks; };
    // Not a link (OnMouseLink refuses every word): no link click.
    f.edit->OnMouseLink = [](TVorObject*, int32_t, int32_t, bool& allow) { allow = false; };
    // The mouse hovers over the word with Control before the click, so that a link would have been
    // looked for by the time the button goes down.
    f.Move(f.Cell(6, 1), Qt::NoButton, Qt::ControlModifier);
    f.Click(f.Cell(6, 1), 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(linkClicks, 0);
}


TEST(EditMouse, CtrlClickOnALinkRaisesTheLinkClick) {
    TMouseEditFixture f({"see http://example.org here"});
    WithMouse(*f.edit, {emShowCtrlMouseLinks});
    ASSERT_NE(f.edit->MarkupCtrlMouseLink(), nullptr);
    std::vector<TPoint> clicks;
    f.edit->OnClickLink = [&](TVorObject*, TVorMouseButton b, TShiftState s, int32_t x, int32_t y) {
        EXPECT_EQ(b, mbLeft);
        EXPECT_TRUE(s.Contains(ssCtrl));
        clicks.push_back(TPoint{x, y});
    };
    // The keyboard itself must report Control (the markup asks it).
    QTest::keyPress(f.window->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    QApplication::processEvents();
    if (!(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)) {
        // The key has to be released before the skip leaves the test, or Control would stay
        // pressed for the tests that follow in the same process.
        QTest::keyRelease(f.window->windowHandle(), Qt::Key_Control);
        GTEST_SKIP() << "the platform does not report the pressed Control key";
    }
    const QPoint p = f.Cell(6, 1);
    f.Move(p, Qt::NoButton, Qt::ControlModifier);
    EXPECT_TRUE(f.edit->MarkupCtrlMouseLink()->IsLink());
    f.Click(p, 1, Qt::LeftButton, Qt::ControlModifier);
    // Control is released before the next ASSERT, which could end the test early with the key
    // still held.
    QTest::keyRelease(f.window->windowHandle(), Qt::Key_Control);
    QApplication::processEvents();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], (TPoint{p.x(), p.y()}));
    // The press placed the caret as any click does; nothing is selected.
    EXPECT_EQ(f.edit->GetLogicalCaretXY(), (TPoint{6, 1}));
    EXPECT_FALSE(f.edit->SelAvail());
}


TEST(EditMouse, TheLastMouseCaretFollowsTheMouseAndIsClearedWhenItLeaves) {
    TMouseEditFixture f({"abcdef", "ghijkl"});
    f.Move(f.Cell(3, 2), Qt::NoButton);
    EXPECT_EQ(f.edit->LastMouseCaret(), (TPoint{3, 2}));
    EXPECT_EQ(f.edit->LastMousePoint(), (TPoint{f.Cell(3, 2).x(), f.Cell(3, 2).y()}));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.Viewport(), &leave);
    // The point {-1, -1} stands for no caret under the mouse; real positions count from 1.
    EXPECT_EQ(f.edit->LastMouseCaret(), (TPoint{-1, -1}));
    // A key that runs a command clears it as well.
    f.Move(f.Cell(2, 1), Qt::NoButton);
    // The move just before gave the caret a real position again. Otherwise the value cleared by
    // the leave event would still be there and the key would prove nothing.
    QTest::keyClick(f.edit, Qt::Key_Right);
    EXPECT_EQ(f.edit->LastMouseCaret(), (TPoint{-1, -1}));
}


// The sideways counterpart of scrolling below the window: the first tick goes one column right,
// the second one column left again, and the fixed end of the block remains column 3 throughout.
TEST(EditMouse, DraggingRightOfTheWindowScrollsSidewaysByTheTimer) {
    TMouseEditFixture f({std::string(300, 'x'), "short"});
    TVorEditorOptions o = f.edit->Options();
    o.Include(eoScrollPastEol);
    f.edit->SetOptions(o);
    f.Press(f.Cell(3, 1));
    f.Move(f.Cell(6, 1));
    const QPoint right(f.Area().Right() + 1, f.Cell(1, 1).y());
    f.Move(right);
    EXPECT_EQ(f.edit->AutoScrollSpeed(), (TPoint{1, 0}));
    EXPECT_TRUE(f.edit->ScrollTimer().Enabled());
    f.edit->SystemMouse = TPoint{right.x(), right.y()};
    f.edit->ScrollTimerTick();
    EXPECT_EQ(f.edit->GetLeftChar(), 2);
    // The mouse is beyond the right edge, so the caret goes to the column after the last visible
    // one: the new left column 2 plus the width of the window.
    EXPECT_EQ(f.edit->GetCaretX(), 2 + f.edit->GetCharsInWindow());
    EXPECT_EQ(f.edit->GetBlockBegin(), (TPoint{3, 1}));
    EXPECT_EQ(f.edit->GetBlockEnd(), f.edit->GetLogicalCaretXY());
    // Left of the text area the speed turns negative.
    const QPoint left(f.Area().Left() - 1, f.Cell(1, 1).y());
    f.edit->SystemMouse = TPoint{left.x(), left.y()};
    f.edit->ScrollTimerTick();
    EXPECT_EQ(f.edit->AutoScrollSpeed(), (TPoint{-1, 0}));
    EXPECT_EQ(f.edit->GetLeftChar(), 1);
    EXPECT_EQ(f.edit->GetCaretX(), 1);
    // The caret has passed the fixed end, so the block is reported in text order: the caret at
    // column 1 is now the beginning and the pressed column 3 the end.
    EXPECT_EQ(f.edit->GetBlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(f.edit->GetBlockEnd(), (TPoint{3, 1}));
    f.Release(left);
    EXPECT_FALSE(f.edit->ScrollTimer().Enabled());
}

}  // namespace
}  // namespace vor::test
