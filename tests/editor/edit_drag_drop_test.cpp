// Dragging text into an editor: whether a drop is taken and as a move or a
// copy, where the text lands, what the source keeps, undo, folds that travel
// with the text, the caret that shows the drop point, scrolling near the
// border of the text area, and the toolkit's drag events.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QCursor>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "display/text_area.h"
#include "edit_command_test_support.h"
#include "highlight/pascal_highlighter.h"
#include "line_limit_test_support.h"
#include "text/line_limit.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

// An editor whose drag events name a source the test chooses (a constructed
// event has no drag manager behind it) and can be sent to it directly.
class TDropEdit : public TCommandEdit {
public:
    using TCommandEdit::TCommandEdit;
    using TCommandEdit::dragEnterEvent;
    using TCommandEdit::dragLeaveEvent;
    using TCommandEdit::dragMoveEvent;
    using TCommandEdit::dropEvent;

    QObject* Source = nullptr;
    // Plays the drag manager while a drag of this editor runs (a real
    // drag's event loop would wait for a real mouse).
    std::function<void(const QMimeData& data)> PlayDrag;
    TPoint SystemMouse{0, 0};

    void RunDrag(std::unique_ptr<QMimeData> data) override {
        if (PlayDrag) PlayDrag(*data);
    }
    TPoint CurrentMouseClientPos() override { return SystemMouse; }

protected:
    QObject* DragEventSource(const QDropEvent* /*event*/) const override { return Source; }
};

// Mouse events to the client area as the platform sends them.
void SendMouse(TCustomVorEdit& e, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               quint64 time) {
    QMouseEvent m(type, QPointF(pos), QPointF(e.viewport()->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    m.setTimestamp(time);
    QApplication::sendEvent(e.viewport(), &m);
}

// Presses on the point and moves far enough to start a drag.
void StartDragAt(TCustomVorEdit& e, QPoint p) {
    TVorEditorMouseOptions o = e.MouseOptions();
    o.Include(emDragDropEditing);
    e.SetMouseOptions(o);
    SendMouse(e, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, 100000);
    SendMouse(e, QEvent::MouseMove, p + QPoint(QApplication::startDragDistance() + 2, 0), Qt::NoButton,
              Qt::LeftButton, 100010);
}

// Two shown editors, one above the other.
class EditDragDrop : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 400);
        a_ = new TDropEdit(window_.get());
        b_ = new TDropEdit(window_.get());
        a_->setGeometry(0, 0, 400, 200);
        b_->setGeometry(0, 200, 400, 200);
        window_->show();
        QApplication::processEvents();
        for (TDropEdit* e : {a_, b_}) SetOption(*e, eoTrimTrailingSpaces, false);
    }
    void TearDown() override {
        for (TDropEdit* e : {a_, b_}) e->SetHighlighter(nullptr);
        window_.reset();
        QApplication::processEvents();
    }

    static void Select(TCustomVorEdit& e, TPoint start, TPoint end, TVorSelectionMode mode = smNormal) {
        e.PlaceCaretAndSelection(e.LogicalToPhysicalPos(end), start, end, mode, false);
    }
    // A client pixel inside the cell of the byte point (column, line) of
    // the visible rows, on its left half so that it stands for the column.
    static QPoint PixelOf(TCustomVorEdit& e, TPoint bytePoint) {
        const TPoint phys = e.LogicalToPhysicalPos(bytePoint);
        const TPoint px = e.RowColumnToPixels(TPoint{phys.x, e.RowToScreenRow(phys.y) + 1});
        return QPoint(px.x + 1, px.y + e.GetLineHeight() / 2);
    }
    // The same with the caret at the start.
    static void SelectBackwards(TCustomVorEdit& e, TPoint start, TPoint end, TVorSelectionMode mode = smNormal) {
        e.PlaceCaretAndSelection(e.LogicalToPhysicalPos(start), end, start, mode, false);
    }
    static bool Drop(TCustomVorEdit& target, TCustomVorEdit* source, TPoint at, TShiftState keys = {}) {
        const QPoint p = PixelOf(target, at);
        return target.DragDrop(source, p.x(), p.y(), keys);
    }
    static bool Over(TCustomVorEdit& target, QObject* source, QPoint p, TShiftState keys = {}) {
        bool accept = false;
        target.DragOver(source, p.x(), p.y(), dsDragMove, accept, keys);
        return accept;
    }
    static TRect Bounds(TCustomVorEdit& e) { return e.TextArea()->TextBounds(); }

    std::unique_ptr<QWidget> window_;
    TDropEdit* a_ = nullptr;
    TDropEdit* b_ = nullptr;
};

// ---------------------------------------------------------------- may it drop

TEST_F(EditDragDrop, DropAllowedInTheSameEditorByPointAndControlKey) {
    SetLinesText(*a_, {"abcdefgh", "ijklmnop", "qrstuvwx"});
    struct TCase {
        TVorSelectionMode mode;
        TPoint point;
        bool control;
        bool allowed;
        bool move;
    };
    // Selection (3,1)-(5,2): normal mode from "c" to before "m"; column
    // mode columns 3 to 5 of lines 1 and 2; line mode lines 1 and 2.
    const TCase cases[] = {
        {smNormal, {4, 1}, false, false, true},   // inside
        {smNormal, {3, 1}, false, false, true},   // first bound: a move refused
        {smNormal, {5, 2}, false, false, true},   // last bound
        {smNormal, {3, 1}, true, true, false},    // a copy at a bound
        {smNormal, {5, 2}, true, true, false},
        {smNormal, {4, 1}, true, false, false},   // a copy inside
        {smNormal, {2, 1}, false, true, true},    // before
        {smNormal, {6, 2}, false, true, true},    // after, same line
        {smNormal, {1, 3}, false, true, true},    // a line below
        {smColumn, {4, 2}, false, false, true},   // inside the column
        {smColumn, {5, 1}, false, false, true},   // its right edge
        {smColumn, {5, 1}, true, true, false},
        {smColumn, {6, 1}, false, true, true},    // right of it
        {smColumn, {2, 2}, false, true, true},    // left of it
        {smLine, {8, 2}, false, false, true},     // anywhere on the lines
        {smLine, {8, 2}, true, false, false},
        {smLine, {1, 3}, false, true, true},
    };
    for (const TCase& c : cases) {
        Select(*a_, {3, 1}, {5, 2}, c.mode);
        bool move = !c.move;
        TShiftState keys;
        if (c.control) keys.Include(ssCtrl);
        EXPECT_EQ(a_->DropAllowed(c.point, a_, move, keys), c.allowed)
            << "mode " << static_cast<int>(c.mode) << " at " << c.point.x << "," << c.point.y;
        EXPECT_EQ(move, c.move) << "at " << c.point.x << "," << c.point.y;
    }
}

TEST_F(EditDragDrop, FromAnotherEditorAnyPointCopiesUnlessShift) {
    SetLinesText(*a_, {"abcdef"});
    SetLinesText(*b_, {"uvwxyz"});
    Select(*a_, {2, 1}, {5, 1});
    Select(*b_, {2, 1}, {5, 1});
    bool move = true;
    EXPECT_TRUE(b_->DropAllowed({3, 1}, a_, move, {}));
    EXPECT_FALSE(move);
    EXPECT_TRUE(b_->DropAllowed({3, 1}, a_, move, {ssShift}));
    EXPECT_TRUE(move);
    EXPECT_TRUE(b_->DropAllowed({3, 1}, a_, move, {ssCtrl}));
    EXPECT_FALSE(move);
}

TEST_F(EditDragDrop, WithoutKeysDownTheOwnTextMovesAndAnothersIsCopied) {
    // No key is down on the offscreen platform: the form that reads the
    // keyboard decides as without modifiers.
    ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
    SetLinesText(*a_, {"abcdef"});
    Select(*a_, {2, 1}, {4, 1});
    bool move = false;
    EXPECT_TRUE(a_->DropAllowed({5, 1}, a_, move));
    EXPECT_TRUE(move);
    EXPECT_FALSE(a_->DropAllowed({4, 1}, a_, move));
    EXPECT_TRUE(b_->DropAllowed({1, 1}, a_, move));
    EXPECT_FALSE(move);
}

TEST_F(EditDragDrop, TheViewportStandsForItsEditorAsSource) {
    EXPECT_EQ(TCustomVorEdit::EditorOfDragSource(a_), a_);
    EXPECT_EQ(TCustomVorEdit::EditorOfDragSource(a_->viewport()), a_);
    EXPECT_EQ(TCustomVorEdit::EditorOfDragSource(window_.get()), nullptr);
    EXPECT_EQ(TCustomVorEdit::EditorOfDragSource(nullptr), nullptr);
}

// ---------------------------------------------------------------- dropping

TEST_F(EditDragDrop, MoveAndCopyWithinOneEditor) {
    struct TCase {
        const char* name;
        TLines text;
        TPoint selStart, selEnd, dropAt;
        TShiftState keys;
        TLines expected;
        TPoint selAfterStart, selAfterEnd;
    };
    const TCase cases[] = {
        {"move down", {"abcdef", "ghijkl"}, {2, 1}, {4, 1}, {3, 2}, {}, {"adef", "ghbcijkl"}, {3, 2}, {5, 2}},
        {"move up", {"abcdef", "ghijkl"}, {2, 2}, {4, 2}, {3, 1}, {}, {"abhicdef", "gjkl"}, {3, 1}, {5, 1}},
        {"copy down", {"abcdef", "ghijkl"}, {2, 1}, {4, 1}, {3, 2}, {ssCtrl}, {"abcdef", "ghbcijkl"}, {3, 2}, {5, 2}},
        // A block before the drop point on the same line: the text lands
        // where the mouse pointed in the text before the move.
        {"move right", {"abcdefgh"}, {2, 1}, {4, 1}, {7, 1}, {}, {"adefbcgh"}, {5, 1}, {7, 1}},
        {"move left", {"abcdefgh"}, {5, 1}, {7, 1}, {2, 1}, {}, {"aefbcdgh"}, {2, 1}, {4, 1}},
        // Whole lines above the drop point.
        {"lines down", {"one", "two", "three"}, {1, 1}, {1, 2}, {3, 3}, {}, {"two", "thone", "ree"}, {3, 2}, {1, 3}},
        // A copy exactly at the selection's end.
        {"copy at bound", {"abcdef"}, {2, 1}, {4, 1}, {4, 1}, {ssCtrl}, {"abcbcdef"}, {4, 1}, {6, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetLinesText(*a_, c.text);
        Select(*a_, c.selStart, c.selEnd);
        EXPECT_TRUE(Drop(*a_, a_, c.dropAt, c.keys));
        EXPECT_EQ(LinesText(*a_), c.expected);
        EXPECT_EQ(a_->GetBlockBegin(), c.selAfterStart);
        EXPECT_EQ(a_->GetBlockEnd(), c.selAfterEnd);
        EXPECT_EQ(a_->GetLogicalCaretXY(), c.selAfterEnd);
    }
}

TEST_F(EditDragDrop, AMoveOntoTheOwnSelectionIsRefused) {
    for (const TPoint at : {TPoint{2, 1}, TPoint{3, 1}, TPoint{4, 1}}) {
        SetLinesText(*a_, {"abcdef"});
        Select(*a_, {2, 1}, {4, 1});
        EXPECT_FALSE(Drop(*a_, a_, at));
        EXPECT_EQ(LinesText(*a_), TLines{"abcdef"});
        EXPECT_FALSE(a_->GetCanUndo());
        // Like a click there: the caret stands at the drop point.
        EXPECT_EQ(a_->GetLogicalCaretXY(), at);
    }
}

TEST_F(EditDragDrop, TheWholeDropIsOneUndoStep) {
    SetLinesText(*a_, {"abcdefgh", "ijkl"});
    Select(*a_, {2, 1}, {4, 1});
    ASSERT_TRUE(Drop(*a_, a_, {3, 2}));
    EXPECT_EQ(LinesText(*a_), (TLines{"adefgh", "ijbckl"}));
    a_->Undo();
    EXPECT_EQ(LinesText(*a_), (TLines{"abcdefgh", "ijkl"}));
    EXPECT_FALSE(a_->GetCanUndo());
    a_->Redo();
    EXPECT_EQ(LinesText(*a_), (TLines{"adefgh", "ijbckl"}));
}

TEST_F(EditDragDrop, FromAnotherEditorCopiesUnlessShiftMoves) {
    SetLinesText(*a_, {"source text"});
    SetLinesText(*b_, {"target"});
    Select(*a_, {1, 1}, {8, 1});
    ASSERT_TRUE(Drop(*b_, a_, {4, 1}));
    EXPECT_EQ(LinesText(*b_), TLines{"tarsource get"});
    EXPECT_EQ(LinesText(*a_), TLines{"source text"});
    EXPECT_EQ(b_->GetBlockBegin(), (TPoint{4, 1}));
    EXPECT_EQ(b_->GetBlockEnd(), (TPoint{11, 1}));
    EXPECT_FALSE(a_->GetCanUndo());

    SetLinesText(*b_, {"target"});
    Select(*a_, {1, 1}, {8, 1});
    ASSERT_TRUE(Drop(*b_, a_, {4, 1}, {ssShift}));
    EXPECT_EQ(LinesText(*b_), TLines{"tarsource get"});
    EXPECT_EQ(LinesText(*a_), TLines{"text"});
    // Each editor undoes its own part.
    b_->Undo();
    EXPECT_EQ(LinesText(*b_), TLines{"target"});
    EXPECT_EQ(LinesText(*a_), TLines{"text"});
    a_->Undo();
    EXPECT_EQ(LinesText(*a_), TLines{"source text"});
}

TEST_F(EditDragDrop, APersistentBlockInTheTargetStaysWhereItIs) {
    SetOption2(*b_, eoPersistentBlock, true);
    SetLinesText(*a_, {"XY"});
    SetLinesText(*b_, {"abcdef"});
    Select(*a_, {1, 1}, {3, 1});
    Select(*b_, {4, 1}, {6, 1});
    ASSERT_TRUE(Drop(*b_, a_, {2, 1}));
    EXPECT_EQ(LinesText(*b_), TLines{"aXYbcdef"});
    // The block moved with its text instead of taking the dropped text.
    EXPECT_EQ(b_->GetBlockBegin(), (TPoint{6, 1}));
    EXPECT_EQ(b_->GetBlockEnd(), (TPoint{8, 1}));
    EXPECT_EQ(b_->GetLogicalCaretXY(), (TPoint{4, 1}));
}

TEST_F(EditDragDrop, NothingChangesWithoutATextToTake) {
    struct TCase {
        const char* name;
        bool readOnly;
        bool sourceSelects;
        bool acceptOption;
        bool foreignSource;
    };
    const TCase cases[] = {
        {"read-only target", true, true, true, false},
        {"source without selection", false, false, true, false},
        {"drops not accepted", false, true, false, false},
        {"foreign source", false, true, true, true},
    };
    QObject foreign;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetLinesText(*a_, {"source"});
        SetLinesText(*b_, {"target"});
        b_->SetReadOnly(c.readOnly);
        SetOption2(*b_, eoAcceptDragDropEditing, c.acceptOption);
        if (c.sourceSelects)
            Select(*a_, {1, 1}, {4, 1});
        else
            Select(*a_, {2, 1}, {2, 1});
        int handled = 0;
        b_->OnDragDrop = [&](TVorObject* sender, QObject* source, int32_t, int32_t) {
            EXPECT_EQ(sender, b_);
            EXPECT_EQ(source, c.foreignSource ? &foreign : static_cast<QObject*>(a_));
            ++handled;
        };
        const QPoint p = PixelOf(*b_, {3, 1});
        EXPECT_FALSE(b_->DragDrop(c.foreignSource ? &foreign : static_cast<QObject*>(a_), p.x(), p.y(), {ssShift}));
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(LinesText(*a_), TLines{"source"});
        EXPECT_EQ(LinesText(*b_), TLines{"target"});
        EXPECT_FALSE(b_->GetCanUndo());
        EXPECT_FALSE(a_->GetCanUndo());
        b_->SetReadOnly(false);
        SetOption2(*b_, eoAcceptDragDropEditing, true);
        b_->OnDragDrop = nullptr;
    }
}

TEST_F(EditDragDrop, TheApplicationsDropHandlerRunsFirst) {
    SetLinesText(*a_, {"abcdef"});
    SetLinesText(*b_, {"xyz"});
    Select(*a_, {1, 1}, {3, 1});
    std::vector<std::string> seen;
    b_->OnDragDrop = [&](TVorObject*, QObject*, int32_t, int32_t) { seen = LinesText(*b_); };
    ASSERT_TRUE(Drop(*b_, a_, {2, 1}));
    EXPECT_EQ(seen, TLines{"xyz"});
    EXPECT_EQ(LinesText(*b_), TLines{"xabyz"});
}

TEST_F(EditDragDrop, AFailingDropHandlerLeavesTextAndLocksAsTheyWere) {
    SetLinesText(*a_, {"abcdef"});
    SetLinesText(*b_, {"xyz"});
    Select(*a_, {1, 1}, {3, 1});
    b_->OnDragDrop = [](TVorObject*, QObject*, int32_t, int32_t) { throw std::runtime_error("refused"); };
    EXPECT_THROW(Drop(*b_, a_, {2, 1}), std::runtime_error);
    EXPECT_EQ(b_->UpdateCount(), 0);
    EXPECT_EQ(b_->PaintLock(), 0);
    EXPECT_EQ(LinesText(*b_), TLines{"xyz"});
    EXPECT_EQ(LinesText(*a_), TLines{"abcdef"});
    // Through the toolkit's event nothing unwinds; the drop is refused.
    b_->Source = a_;
    QMimeData mime;
    QDropEvent drop(QPointF(PixelOf(*b_, {2, 1})), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    b_->dropEvent(&drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(LinesText(*b_), TLines{"xyz"});
    // Later drops work as before.
    b_->OnDragDrop = nullptr;
    EXPECT_TRUE(Drop(*b_, a_, {2, 1}));
    EXPECT_EQ(LinesText(*b_), TLines{"xabyz"});
}

// A drop that would make a line longer than the target's limit takes
// nothing: the user is told the reason, and both editors keep their text,
// caret, selection, undo lists and modified mark. A move inside one editor,
// whose text goes before it lands, is taken back whole.
TEST_F(EditDragDrop, ADropThatWouldMakeALineTooLongChangesNothing) {
    struct TCase {
        const char* name;
        bool sameEditor;
        TLines source;  // the text dragged from: the target's own with sameEditor
        TPoint selStart, selEnd;
        TVorSelectionMode mode;
        TLines target;  // unused with sameEditor
        TPoint dropAt;
        Qt::KeyboardModifiers keys;
        TLines dropped;  // the target afterwards; empty: refused
    };
    const TCase cases[] = {
        {"a copy inside a full line", true, {"abcdefghij"}, {1, 1}, {3, 1}, smNormal, {}, {9, 1},
         Qt::ControlModifier, {}},
        {"a move inside a full line keeps its length", true, {"abcdefghij"}, {1, 1}, {3, 1}, smNormal, {},
         {9, 1}, Qt::NoModifier, {"cdefghabij"}},
        // The text leaves the first line before it would land.
        {"a move onto a line it would make too long", true, {"abcdefgh", "ijklmnopq"}, {1, 1}, {3, 1}, smNormal,
         {}, {10, 2}, Qt::NoModifier, {}},
        {"a move that just fits", true, {"abcdefgh", "ijklmnop"}, {1, 1}, {3, 1}, smNormal, {}, {9, 2},
         Qt::NoModifier, {"cdefgh", "ijklmnopab"}},
        {"a copy from another editor", false, {"xyz"}, {1, 1}, {4, 1}, smNormal, {"abcdefgh"}, {9, 1},
         Qt::NoModifier, {}},
        {"a move from another editor", false, {"xyz"}, {1, 1}, {4, 1}, smNormal, {"abcdefgh"}, {9, 1},
         Qt::ShiftModifier, {}},
        {"a move from another editor that fits", false, {"xy"}, {1, 1}, {3, 1}, smNormal, {"abcdefgh"}, {9, 1},
         Qt::ShiftModifier, {"abcdefghxy"}},
        // Each line of a column block joins a line of its own.
        {"a column block", false, {"12", "34"}, {1, 1}, {3, 2}, smColumn, {"abcdefgh", "abcdefghi"}, {9, 1},
         Qt::NoModifier, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDropEdit& source = *a_;
        TDropEdit& target = c.sameEditor ? *a_ : *b_;
        PrepareLimitedText(source, c.source);
        if (!c.sameEditor) PrepareLimitedText(target, c.target);
        Select(source, c.selStart, c.selEnd, c.mode);
        if (!c.sameEditor) target.SetLogicalCaretXY({1, 1});
        const TUnchangedByRefusal sourceUnchanged(source);
        const TUnchangedByRefusal targetUnchanged(target);
        TRecordedReports reports;
        target.Source = source.viewport();
        QMimeData mime;
        QDropEvent drop(QPointF(PixelOf(target, c.dropAt)), Qt::CopyAction | Qt::MoveAction, &mime,
                        Qt::LeftButton, c.keys);
        target.dropEvent(&drop);
        if (!c.dropped.empty()) {
            EXPECT_TRUE(reports.messages.empty());
            EXPECT_EQ(LinesText(target), c.dropped);
            continue;
        }
        EXPECT_EQ(reports.messages, std::vector<std::string>{LineTooLongReason()});
        EXPECT_FALSE(drop.isAccepted());
        targetUnchanged.Expect();
        sourceUnchanged.Expect();
        EXPECT_EQ(target.UpdateCount(), 0);
    }
}

// ---------------------------------------------------------------- folds travel with the text

class EditDragDropFolds : public EditDragDrop {
protected:
    void SetUp() override {
        EditDragDrop::SetUp();
        SetLinesText(*a_, {"unit U;", "implementation", "procedure A;", "begin", "  X;", "end;", "end."});
        SetLinesText(*b_, {"unit V;", "implementation", "", "", "", "", "end."});
        a_->SetHighlighter(&pascal_);
        b_->SetHighlighter(&pascalB_);
        pascal_.SetCurrentLines(a_->GetTextBuffer());
        pascal_.ScanRanges();
        pascalB_.SetCurrentLines(b_->GetTextBuffer());
        pascalB_.ScanRanges();
        // procedure A hides its body.
        a_->GetFoldedTextBuffer()->FoldLine(2, 0);
        ASSERT_TRUE(a_->GetFoldedTextBuffer()->IsNodeFolded(2, 0));
    }

    TVorPasHighlighter pascal_;
    TVorPasHighlighter pascalB_;
};

TEST_F(EditDragDropFolds, AFoldedBlockArrivesFolded) {
    // Whole lines. The caret stays on the header line: on a hidden line it
    // would unfold the block.
    SelectBackwards(*a_, {1, 3}, {1, 7});
    ASSERT_TRUE(a_->GetFoldedTextBuffer()->IsNodeFolded(2, 0));
    ASSERT_TRUE(Drop(*b_, a_, {1, 3}));
    EXPECT_EQ(LinesText(*b_), (TLines{"unit V;", "implementation", "procedure A;", "begin", "  X;", "end;", "", "",
                                      "", "", "end."}));
    EXPECT_TRUE(b_->GetFoldedTextBuffer()->IsNodeFolded(2, 0));
    EXPECT_TRUE(b_->GetFoldedTextBuffer()->IsLineHidden(4));
}

TEST_F(EditDragDropFolds, WithoutTheOptionTheBlockArrivesUnfolded) {
    SetOption2(*b_, eoFoldedCopyPaste, false);
    SelectBackwards(*a_, {1, 3}, {1, 7});
    ASSERT_TRUE(a_->GetFoldedTextBuffer()->IsNodeFolded(2, 0));
    ASSERT_TRUE(Drop(*b_, a_, {1, 3}));
    EXPECT_EQ(b_->GetViewedTextBuffer()->GetString(2), "procedure A;");
    EXPECT_FALSE(b_->GetFoldedTextBuffer()->IsNodeFolded(2, 0));
}

TEST_F(EditDragDropFolds, AColumnBlockArrivesUnfolded) {
    // Columns 1 to 13 of the procedure's lines and the line after it: the
    // procedure arrives as the same lines of text, and the caret after the
    // block stands on a line the fold would not hide.
    SelectBackwards(*a_, {1, 3}, {13, 7}, smColumn);
    ASSERT_TRUE(a_->GetFoldedTextBuffer()->IsNodeFolded(2, 0));
    ASSERT_TRUE(Drop(*b_, a_, {1, 3}));
    const TLines lines = LinesText(*b_);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2].substr(0, 12), "procedure A;");
    EXPECT_EQ(lines[5].substr(0, 4), "end;");
    // The block's rows are padded to its width.
    EXPECT_EQ(lines[6], "end.        end.");
    EXPECT_EQ(b_->GetLogicalCaretXY().y, 7);
    EXPECT_FALSE(b_->GetFoldedTextBuffer()->IsNodeFolded(2, 0));
}

TEST_F(EditDragDropFolds, AFoldMovedWithinTheEditorStaysFolded) {
    SetLinesText(*a_, {"unit U;", "implementation", "procedure A;", "begin", "  X;", "end;", "", "", "end."});
    pascal_.SetCurrentLines(a_->GetTextBuffer());
    pascal_.ScanRanges();
    a_->GetFoldedTextBuffer()->FoldLine(2, 0);
    Select(*a_, {1, 3}, {1, 7});
    // The first empty line after the block.
    ASSERT_TRUE(Drop(*a_, a_, {1, 8}));
    EXPECT_EQ(LinesText(*a_),
              (TLines{"unit U;", "implementation", "", "procedure A;", "begin", "  X;", "end;", "", "end."}));
    EXPECT_TRUE(a_->GetFoldedTextBuffer()->IsNodeFolded(3, 0));
}

// ---------------------------------------------------------------- drag over

TEST_F(EditDragDrop, DragOverShowsTheDropPointWithTheCaret) {
    SetLinesText(*a_, {"abcdef", "ghijkl"});
    SetLinesText(*b_, {"uvwxyz", "0123456"});
    Select(*a_, {2, 1}, {4, 1});
    Select(*b_, {1, 1}, {3, 1});
    EXPECT_TRUE(Over(*b_, a_, PixelOf(*b_, {5, 2})));
    EXPECT_EQ(b_->GetLogicalCaretXY(), (TPoint{5, 2}));
    // The target's own selection is left alone.
    EXPECT_EQ(b_->GetBlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(b_->GetBlockEnd(), (TPoint{3, 1}));
    EXPECT_EQ(b_->DragCursor(), crMultiDrag);
    EXPECT_FALSE(b_->StateFlags().Contains(sfPreventScrollAfterSelect));
    // Shift moves, else a copy from another editor.
    EXPECT_TRUE(Over(*b_, a_, PixelOf(*b_, {2, 2}), {ssShift}));
    EXPECT_EQ(b_->DragCursor(), crDrag);
    EXPECT_TRUE(Over(*b_, a_, PixelOf(*b_, {2, 2})));
    EXPECT_EQ(b_->DragCursor(), crMultiDrag);
    EXPECT_EQ(b_->LastMouseCaret(), (TPoint{-1, -1}));

    // Over the source's own selection a move is refused and the caret
    // stays; a copy may go to a bound, and the selection stays.
    Select(*a_, {2, 1}, {4, 1});
    EXPECT_FALSE(Over(*a_, a_, PixelOf(*a_, {3, 1})));
    EXPECT_EQ(a_->GetLogicalCaretXY(), (TPoint{4, 1}));
    EXPECT_FALSE(Over(*a_, a_, PixelOf(*a_, {3, 1}), {ssCtrl}));
    EXPECT_TRUE(Over(*a_, a_, PixelOf(*a_, {2, 1}), {ssCtrl}));
    EXPECT_EQ(a_->GetLogicalCaretXY(), (TPoint{2, 1}));
    EXPECT_EQ(a_->DragCursor(), crMultiDrag);
    EXPECT_EQ(a_->GetBlockBegin(), (TPoint{2, 1}));
    EXPECT_EQ(a_->GetBlockEnd(), (TPoint{4, 1}));
}

TEST_F(EditDragDrop, DragOverAcceptsOnlyInsideTheTextArea) {
    SetLinesText(*a_, {"abcdef"});
    SetLinesText(*b_, {"xyz"});
    Select(*a_, {2, 1}, {4, 1});
    const TRect r = Bounds(*b_);
    EXPECT_TRUE(Over(*b_, a_, QPoint(r.left, r.top)));
    EXPECT_FALSE(Over(*b_, a_, QPoint(r.left - 1, r.top)));
    EXPECT_FALSE(Over(*b_, a_, QPoint(r.right, r.top)));
    EXPECT_FALSE(Over(*b_, a_, QPoint(r.left, r.bottom)));
    // A read-only target or a source without selection: accepted by the
    // area alone, and the caret does not move.
    b_->SetReadOnly(true);
    b_->SetCaretXY({1, 1});
    EXPECT_TRUE(Over(*b_, a_, PixelOf(*b_, {3, 1})));
    EXPECT_EQ(b_->GetLogicalCaretXY(), (TPoint{1, 1}));
    b_->SetReadOnly(false);
    Select(*a_, {2, 1}, {2, 1});
    EXPECT_TRUE(Over(*b_, a_, PixelOf(*b_, {3, 1})));
    EXPECT_EQ(b_->GetLogicalCaretXY(), (TPoint{1, 1}));
}

TEST_F(EditDragDrop, ForeignDragsAreTheApplicationsAlone) {
    SetLinesText(*b_, {"xyz"});
    QObject foreign;
    const QPoint p = PixelOf(*b_, {2, 1});
    EXPECT_FALSE(Over(*b_, &foreign, p));
    int calls = 0;
    b_->OnDragOver = [&](TVorObject*, QObject* source, int32_t x, int32_t y, TDragState state, bool& accept) {
        EXPECT_EQ(source, &foreign);
        EXPECT_EQ(x, p.x());
        EXPECT_EQ(y, p.y());
        EXPECT_EQ(state, dsDragMove);
        accept = true;
        ++calls;
    };
    EXPECT_TRUE(Over(*b_, &foreign, p));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(b_->GetLogicalCaretXY(), (TPoint{1, 1}));
    // Without the option even an editor's drag is the handler's to judge,
    // wherever it is.
    SetOption2(*b_, eoAcceptDragDropEditing, false);
    SetLinesText(*a_, {"abc"});
    Select(*a_, {1, 1}, {3, 1});
    b_->OnDragOver = [&](TVorObject*, QObject* source, int32_t, int32_t, TDragState, bool& accept) {
        EXPECT_EQ(source, a_);
        accept = true;
    };
    EXPECT_TRUE(Over(*b_, a_, QPoint(0, 0)));
    EXPECT_EQ(b_->GetLogicalCaretXY(), (TPoint{1, 1}));
}

// ---------------------------------------------------------------- border scrolling

TEST_F(EditDragDrop, ScrollDeltasOfTheBorderZones) {
    const TRect r = Bounds(*b_);
    const int32_t h = b_->GetLineHeight();
    const int32_t bx = std::min(h * 11 / 4, (r.right - r.left) / 4);
    const int32_t by = std::min(h * 9 / 4, (r.bottom - r.top) / 4);
    ASSERT_GT(bx, 1);
    ASSERT_GT(by, 1);
    const int32_t midX = (r.left + r.right) / 2;
    const int32_t midY = (r.top + r.bottom) / 2;
    struct TCase {
        int32_t x, y;
        int32_t dx, dy;
        bool scroll;
    };
    const TCase cases[] = {
        {midX, midY, 0, 0, false},
        {r.left, midY, -256, 0, true},                 // outer edge of the left zone
        {r.left + bx - 1, midY, -256 / bx, 0, true},   // its inner edge
        {r.left + bx, midY, 0, 0, false},              // just inside the zone's end
        {r.left - 1, midY, -(bx + 1) * 256 / bx, 0, false},  // beyond
        {r.right - 1, midY, 256, 0, true},             // outer edge of the right zone
        {midX, r.bottom - 1, 0, 256, true},            // outer edge of the bottom zone
        {midX, r.bottom - by, 0, 256 / by, true},      // its inner edge
        {midX, r.bottom - by - 1, 0, 0, false},
        {midX, r.bottom, 0, (by + 1) * 256 / by, false},
        {midX, r.top, 0, -256, true},
        {r.left, r.top, -256, -256, true},             // a corner scrolls both ways
    };
    for (const TCase& c : cases) {
        int32_t dx = 99;
        int32_t dy = 99;
        const bool scroll = b_->GetDragScrollDeltas(c.x, c.y, dx, dy);
        EXPECT_EQ(dx, c.dx) << c.x << "," << c.y;
        EXPECT_EQ(dy, c.dy) << c.x << "," << c.y;
        EXPECT_EQ(scroll, c.scroll) << c.x << "," << c.y;
    }
}

TEST_F(EditDragDrop, ATextAreaTooSmallForBorderZonesNeverScrolls) {
    SetLinesText(*a_, {"abc"});
    SetLinesText(*b_, {"xyz"});
    Select(*a_, {1, 1}, {2, 1});
    b_->setGeometry(0, 200, 3, 3);
    QApplication::processEvents();
    const TRect r = Bounds(*b_);
    ASSERT_LT(r.right - r.left, 4);
    for (int32_t x = r.left - 2; x <= r.right + 2; ++x) {
        for (int32_t y = r.top - 2; y <= r.bottom + 2; ++y) {
            int32_t dx = 1;
            int32_t dy = 1;
            EXPECT_FALSE(b_->GetDragScrollDeltas(x, y, dx, dy));
            EXPECT_EQ(dx, 0);
            Over(*b_, a_, QPoint(x, y));
            EXPECT_FALSE(b_->ScrollTimer().Enabled());
        }
    }
}

TEST_F(EditDragDrop, HoldingNearTheBottomScrollsAfter500msThenEvery100ms) {
    TLines many;
    for (int i = 1; i <= 200; ++i) many.push_back("line " + std::to_string(i));
    SetLinesText(*a_, {"drag me"});
    SetLinesText(*b_, many);
    Select(*a_, {1, 1}, {5, 1});
    const TRect r = Bounds(*b_);
    const QPoint edge((r.left + r.right) / 2, r.bottom - 1);
    ASSERT_EQ(b_->TopView(), 1);

    EXPECT_TRUE(Over(*b_, a_, edge));
    EXPECT_TRUE(b_->StateFlags().Contains(sfDraggingOver));
    EXPECT_TRUE(b_->ScrollTimer().Enabled());
    EXPECT_EQ(b_->ScrollTimer().Interval(), 500u);

    // A step at the outer edge: 256 div 32 = 8 lines; the caret follows
    // the mouse; the next steps come every 100 ms.
    b_->DragOverScrollTick(TPoint{edge.x(), edge.y()});
    EXPECT_EQ(b_->TopView(), 9);
    EXPECT_EQ(b_->ScrollTimer().Interval(), 100u);
    EXPECT_TRUE(b_->ScrollTimer().Enabled());
    const TPoint under = b_->PixelsToRowColumn(TPoint{edge.x(), edge.y()}, 1);
    EXPECT_EQ(b_->GetCaretXY(), under);
    b_->DragOverScrollTick(TPoint{edge.x(), edge.y()});
    EXPECT_EQ(b_->TopView(), 17);

    // Another drag-over call in the zone waits 500 ms again.
    EXPECT_TRUE(Over(*b_, a_, edge));
    EXPECT_EQ(b_->ScrollTimer().Interval(), 500u);

    // The inner eighth of the zone: no scrolling, the caret still follows.
    const int32_t h = b_->GetLineHeight();
    const int32_t by = std::min(h * 9 / 4, (r.bottom - r.top) / 4);
    const TPoint inner{edge.x(), r.bottom - by};
    b_->DragOverScrollTick(inner);
    EXPECT_EQ(b_->TopView(), 17);
    EXPECT_EQ(b_->GetCaretXY(), b_->PixelsToRowColumn(inner, 1));
    EXPECT_TRUE(b_->StateFlags().Contains(sfDraggingOver));

    // Out of reach: scrolling stops.
    b_->DragOverScrollTick(TPoint{edge.x(), r.bottom + by});
    EXPECT_EQ(b_->TopView(), 17);
    EXPECT_FALSE(b_->ScrollTimer().Enabled());
    EXPECT_FALSE(b_->StateFlags().Contains(sfDraggingOver));
}

TEST_F(EditDragDrop, JustBeyondAZoneKeepsScrollingWithoutRestartingTheTimer) {
    TLines many;
    for (int i = 1; i <= 200; ++i) many.push_back("line " + std::to_string(i));
    SetLinesText(*a_, {"drag me"});
    SetLinesText(*b_, many);
    Select(*a_, {1, 1}, {5, 1});
    const TRect r = Bounds(*b_);
    const int32_t h = b_->GetLineHeight();
    const int32_t by = std::min(h * 9 / 4, (r.bottom - r.top) / 4);
    const int32_t midX = (r.left + r.right) / 2;
    ASSERT_TRUE(Over(*b_, a_, QPoint(midX, r.bottom - 1)));
    b_->DragOverScrollTick(TPoint{midX, r.bottom - 1});
    ASSERT_EQ(b_->ScrollTimer().Interval(), 100u);
    // Beyond the zone but within reach (256 < |dy| < 384): still dragging
    // over, the timer keeps its interval.
    const int32_t beyond = r.bottom + by / 4;
    int32_t dx = 0;
    int32_t dy = 0;
    EXPECT_FALSE(b_->GetDragScrollDeltas(midX, beyond, dx, dy));
    ASSERT_GT(dy, 256);
    ASSERT_LT(dy, 384);
    EXPECT_FALSE(Over(*b_, a_, QPoint(midX, beyond)));
    EXPECT_TRUE(b_->StateFlags().Contains(sfDraggingOver));
    EXPECT_TRUE(b_->ScrollTimer().Enabled());
    EXPECT_EQ(b_->ScrollTimer().Interval(), 100u);
    const int32_t top = b_->TopView();
    b_->DragOverScrollTick(TPoint{midX, beyond});
    EXPECT_EQ(b_->TopView(), top + dy / 32);
    // Far beyond: the drag-over call itself stops the timer.
    EXPECT_FALSE(Over(*b_, a_, QPoint(midX, r.bottom + 2 * by)));
    EXPECT_FALSE(b_->StateFlags().Contains(sfDraggingOver));
    EXPECT_FALSE(b_->ScrollTimer().Enabled());
}

// ---------------------------------------------------------------- a whole drag

TEST_F(EditDragDrop, AMouseDragFromOneEditorIntoAnotherCopiesTheText) {
    SetLinesText(*a_, {"alpha beta gamma"});
    SetLinesText(*b_, {"one two"});
    Select(*a_, {7, 1}, {11, 1});
    b_->Source = a_;
    const QPoint target = PixelOf(*b_, {4, 1});
    int runs = 0;
    a_->PlayDrag = [&](const QMimeData& data) {
        ++runs;
        EXPECT_EQ(data.text().toStdString(), "beta");
        EXPECT_TRUE(a_->StateFlags().Contains(sfIsDragging));
        QDragEnterEvent enter(target, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        b_->dragEnterEvent(&enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(target), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        b_->dropEvent(&drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    };
    StartDragAt(*a_, PixelOf(*a_, {8, 1}));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(LinesText(*b_), TLines{"onebeta two"});
    EXPECT_EQ(LinesText(*a_), TLines{"alpha beta gamma"});
    EXPECT_EQ(a_->GetSelText(), "beta");
    EXPECT_FALSE(a_->StateFlags().Contains(sfIsDragging));
}

TEST_F(EditDragDrop, AMouseDragWithinOneEditorMovesTheTextAndScrollsKeepingTheSelection) {
    TLines many{"drag me here"};
    for (int i = 2; i <= 200; ++i) many.push_back("line " + std::to_string(i));
    SetLinesText(*a_, many);
    Select(*a_, {1, 1}, {5, 1});
    a_->Source = a_;
    const TRect r = Bounds(*a_);
    const QPoint edge((r.left + r.right) / 2, r.bottom - 1);
    a_->PlayDrag = [&](const QMimeData& data) {
        QDragMoveEvent over(edge, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        a_->dragMoveEvent(&over);
        EXPECT_TRUE(over.isAccepted());
        EXPECT_EQ(over.dropAction(), Qt::MoveAction);
        ASSERT_TRUE(a_->StateFlags().Contains(sfDraggingOver));
        // The scroll timer's step while the own drag waits at the border:
        // the view scrolls, the caret follows the mouse, the dragged
        // selection stays.
        a_->SystemMouse = TPoint{edge.x(), edge.y()};
        a_->ScrollTimerTick();
        EXPECT_EQ(a_->TopView(), 9);
        EXPECT_EQ(a_->GetBlockBegin(), (TPoint{1, 1}));
        EXPECT_EQ(a_->GetBlockEnd(), (TPoint{5, 1}));
        const QPoint at = PixelOf(*a_, {6, 12});
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        a_->dropEvent(&drop);
        EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
    };
    StartDragAt(*a_, PixelOf(*a_, {2, 1}));
    EXPECT_EQ(a_->GetViewedTextBuffer()->GetString(0), " me here");
    EXPECT_EQ(a_->GetViewedTextBuffer()->GetString(11), "line drag12");
    EXPECT_FALSE(a_->StateFlags().Contains(sfDraggingOver));
    EXPECT_FALSE(a_->ScrollTimer().Enabled());
}

// ---------------------------------------------------------------- the toolkit's events

TEST_F(EditDragDrop, ToolkitDropEventsMoveAndCopy) {
    SetLinesText(*a_, {"abcdefgh", "ijkl"});
    Select(*a_, {2, 1}, {4, 1});
    a_->Source = a_->viewport();
    QMimeData mime;
    mime.setText(QStringLiteral("bc"));
    const QPoint at = PixelOf(*a_, {3, 2});

    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    a_->dragEnterEvent(&enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    QDragMoveEvent moveOver(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ControlModifier);
    a_->dragMoveEvent(&moveOver);
    EXPECT_TRUE(moveOver.isAccepted());
    EXPECT_EQ(moveOver.dropAction(), Qt::CopyAction);
    EXPECT_EQ(a_->GetLogicalCaretXY(), (TPoint{3, 2}));

    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    a_->dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
    EXPECT_EQ(LinesText(*a_), (TLines{"adefgh", "ijbckl"}));

    Select(*a_, {1, 1}, {3, 1});
    QDropEvent copy(QPointF(PixelOf(*a_, {1, 2})), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                    Qt::ControlModifier);
    a_->dropEvent(&copy);
    EXPECT_TRUE(copy.isAccepted());
    EXPECT_EQ(copy.dropAction(), Qt::CopyAction);
    EXPECT_EQ(LinesText(*a_), (TLines{"adefgh", "adijbckl"}));

    // Onto the own selection: refused, nothing changes.
    Select(*a_, {1, 1}, {3, 1});
    QDropEvent onto(QPointF(PixelOf(*a_, {2, 1})), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    a_->dropEvent(&onto);
    EXPECT_FALSE(onto.isAccepted());
    EXPECT_EQ(LinesText(*a_), (TLines{"adefgh", "adijbckl"}));
}

TEST_F(EditDragDrop, ToolkitEventsOfForeignDragsGoToTheHandlers) {
    SetLinesText(*b_, {"xyz"});
    QObject foreign;
    b_->Source = &foreign;
    QMimeData mime;
    mime.setText(QStringLiteral("from elsewhere"));
    const QPoint at = PixelOf(*b_, {2, 1});
    QDragEnterEvent refused(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    b_->dragEnterEvent(&refused);
    EXPECT_FALSE(refused.isAccepted());

    std::vector<TDragState> states;
    b_->OnDragOver = [&](TVorObject*, QObject*, int32_t, int32_t, TDragState state, bool& accept) {
        states.push_back(state);
        accept = true;
    };
    int drops = 0;
    b_->OnDragDrop = [&](TVorObject*, QObject* source, int32_t, int32_t) {
        EXPECT_EQ(source, &foreign);
        ++drops;
    };
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    b_->dragEnterEvent(&enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragLeaveEvent leave;
    b_->dragLeaveEvent(&leave);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    b_->dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(states, (std::vector<TDragState>{dsDragEnter, dsDragLeave}));
    EXPECT_EQ(LinesText(*b_), TLines{"xyz"});
}

TEST_F(EditDragDrop, ADropOrALeaveEndsBorderScrolling) {
    TLines many;
    for (int i = 1; i <= 100; ++i) many.push_back("line " + std::to_string(i));
    SetLinesText(*a_, {"drag me"});
    SetLinesText(*b_, many);
    Select(*a_, {1, 1}, {5, 1});
    const TRect r = Bounds(*b_);
    const QPoint edge((r.left + r.right) / 2, r.bottom - 1);
    ASSERT_TRUE(Over(*b_, a_, edge));
    ASSERT_TRUE(b_->ScrollTimer().Enabled());
    b_->Source = a_;
    QDragLeaveEvent leave;
    b_->dragLeaveEvent(&leave);
    EXPECT_FALSE(b_->ScrollTimer().Enabled());
    EXPECT_FALSE(b_->StateFlags().Contains(sfDraggingOver));

    ASSERT_TRUE(Over(*b_, a_, edge));
    ASSERT_TRUE(b_->ScrollTimer().Enabled());
    EXPECT_TRUE(b_->DragDrop(a_, edge.x(), edge.y(), {}));
    EXPECT_FALSE(b_->ScrollTimer().Enabled());
    EXPECT_FALSE(b_->StateFlags().Contains(sfDraggingOver));
}

// ---------------------------------------------------------------- on an X server

// A drag started with the mouse and carried out by the X server's drag
// manager: the pointer is moved over the target and released there.
class TRealDrag {
public:
    TRealDrag() {
        window = std::make_unique<QWidget>();
        window->resize(400, 400);
        a = new TVorEdit(window.get());
        b = new TVorEdit(window.get());
        a->setGeometry(0, 0, 400, 200);
        b->setGeometry(0, 200, 400, 200);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        for (TVorEdit* e : {a, b}) {
            TVorEditorMouseOptions o = e->MouseOptions();
            o.Include(emDragDropEditing);
            e->SetMouseOptions(o);
        }
    }
    ~TRealDrag() {
        guard.reset();
        window.reset();
        QApplication::processEvents();
    }
    static QPoint Cell(TCustomVorEdit& e, TPoint bytePoint) {
        const TPoint phys = e.LogicalToPhysicalPos(bytePoint);
        const TPoint px = e.RowColumnToPixels(TPoint{phys.x, e.RowToScreenRow(phys.y) + 1});
        return QPoint(px.x + 1, px.y + e.GetLineHeight() / 2);
    }
    // Presses on from (of source), starts the drag, and while it runs moves
    // the pointer to `to` (of target) and releases the button there.
    void Drag(TCustomVorEdit& source, QPoint from, TCustomVorEdit& target, QPoint to, Qt::KeyboardModifiers keys) {
        const QPoint global = target.viewport()->mapToGlobal(to);
        QWidget* dropOn = target.viewport();
        auto release = [this, global, dropOn, keys] {
            if (released) return;
            released = true;
            QMouseEvent r(QEvent::MouseButtonRelease, QPointF(dropOn->mapFromGlobal(global)), QPointF(global),
                          Qt::LeftButton, Qt::NoButton, keys);
            QApplication::sendEvent(dropOn, &r);
        };
        // The button goes up once the target has seen the drag at the point.
        target.OnDragOver = [this](TVorObject*, QObject*, int32_t x, int32_t y, TDragState, bool&) {
            lastOver = QPoint(x, y);
        };
        QTimer::singleShot(100, guard.get(), [global] { QCursor::setPos(global - QPoint(4, 0)); });
        QTimer::singleShot(200, guard.get(), [global] { QCursor::setPos(global); });
        auto* poll = new QTimer(guard.get());
        QObject::connect(poll, &QTimer::timeout, [this, to, release] {
            if (lastOver == to) release();
        });
        poll->start(50);
        // Never left waiting: the drag ends however it went.
        QTimer::singleShot(10000, guard.get(), release);
        SendMouse(source, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, 100000);
        SendMouse(source, QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 2, 0), Qt::NoButton,
                  Qt::LeftButton, 100010);
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<QObject> guard = std::make_unique<QObject>();
    TVorEdit* a = nullptr;
    TVorEdit* b = nullptr;
    bool released = false;
    QPoint lastOver{-1, -1};
};

TEST(EditRealWindow, TextDraggedIntoAnotherEditorIsCopiedOrWithShiftMoved) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "not on an X server";
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "shift" : "plain");
        TRealDrag d;
        SetLinesText(*d.a, {"alpha beta gamma"});
        SetLinesText(*d.b, {"one two"});
        d.a->PlaceCaretAndSelection(TPoint{11, 1}, TPoint{7, 1}, TPoint{11, 1}, smNormal, false);
        d.Drag(*d.a, TRealDrag::Cell(*d.a, {8, 1}), *d.b, TRealDrag::Cell(*d.b, {4, 1}),
               shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_TRUE(d.released);
        EXPECT_EQ(LinesText(*d.b), TLines{"onebeta two"});
        EXPECT_EQ(LinesText(*d.a), shift ? TLines{"alpha  gamma"} : TLines{"alpha beta gamma"});
        EXPECT_FALSE(d.a->StateFlags().Contains(sfIsDragging));
    }
}

TEST(EditRealWindow, TextDraggedWithinOneEditorIsMoved) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "not on an X server";
    TRealDrag d;
    SetLinesText(*d.a, {"alpha beta gamma", "second line"});
    d.a->PlaceCaretAndSelection(TPoint{11, 1}, TPoint{7, 1}, TPoint{11, 1}, smNormal, false);
    d.Drag(*d.a, TRealDrag::Cell(*d.a, {8, 1}), *d.a, TRealDrag::Cell(*d.a, {8, 2}), Qt::NoModifier);
    EXPECT_TRUE(d.released);
    EXPECT_EQ(LinesText(*d.a), (TLines{"alpha  gamma", "second betaline"}));
    d.a->Undo();
    EXPECT_EQ(LinesText(*d.a), (TLines{"alpha beta gamma", "second line"}));
}

}  // namespace
}  // namespace vor::test
