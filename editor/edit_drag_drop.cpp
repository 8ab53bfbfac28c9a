// The editor as the target of a drag of text: whether and how a drop is
// taken (moved or copied), the caret showing where the text would land, the
// scrolling near the border of the text area while a drag waits there, and
// the drop itself, which changes the text inside one undo block and folds
// the blocks that were folded in the dragged text again.
//
// Only an editor is taken as a source of text. A drag from anywhere else
// (another program, a file manager) is left to OnDragOver and OnDragDrop;
// without handlers that accept it, the drag goes on to the parent widgets.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/first_error.h"
#include "display/fold/folded_view.h"
#include "display/text_area.h"
#include "editor/edit.h"
#include "platform/event_guard.h"
#include "highlight/highlighter_base.h"
#include "platform/key_input.h"
#include "text/edit_string_list.h"

namespace vor {

namespace {

// Speeds at or beyond this (in 1/256 units) are out of reach: the mouse is
// too far outside the border zone for scrolling to go on.
constexpr int32_t kDragScrollReach = 384;

// A border zone speed for one axis: negative in the zone at the low edge,
// positive in the zone at the high edge, 256 at the outer edge of a zone.
int32_t ZoneSpeed(int32_t pos, int32_t low, int32_t high, int32_t zone) {
    // A text area too small for a zone has none.
    if (zone <= 0) return 0;
    int64_t d = 0;
    if (pos < low + zone)
        d = (static_cast<int64_t>(pos) - (static_cast<int64_t>(low) + zone)) * 256 / zone;
    else if (pos >= high - zone)
        d = (static_cast<int64_t>(pos) - (static_cast<int64_t>(high) - 1 - zone)) * 256 / zone;
    return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN + 1, INT32_MAX));
}

TPoint PointFromQt(QPoint p) { return TPoint{p.x(), p.y()}; }

bool WithinReach(int32_t dx, int32_t dy) {
    return (dx != 0 || dy != 0) && std::abs(dx) < kDragScrollReach && std::abs(dy) < kDragScrollReach;
}

}  // namespace

TCustomVorEdit* TCustomVorEdit::EditorOfDragSource(QObject* source) {
    if (source == nullptr) return nullptr;
    if (auto* editor = dynamic_cast<TCustomVorEdit*>(source)) return editor;
    // A drag started on the client area names the viewport.
    if (auto* editor = dynamic_cast<TCustomVorEdit*>(source->parent()))
        if (editor->viewport() == source) return editor;
    return nullptr;
}

// ---------------------------------------------------------------- may it drop here

bool TCustomVorEdit::DropAllowed(TPoint bytePoint, TCustomVorEdit* source, bool& move) {
    return DropAllowed(bytePoint, source, move, ShiftStateFromQt(QGuiApplication::queryKeyboardModifiers()));
}

bool TCustomVorEdit::DropAllowed(TPoint bytePoint, TCustomVorEdit* source, bool& move, TShiftState keys) {
    if (source == this) {
        const bool copy = keys.Contains(ssCtrl);
        move = !copy;
        // A move onto its own selection, bounds included, would go nowhere;
        // a copy may land right at a bound.
        return !IsPointInSelection(bytePoint, copy);
    }
    move = keys.Contains(ssShift);
    return true;
}

// ---------------------------------------------------------------- drag over

bool TCustomVorEdit::GetDragScrollDeltas(int32_t x, int32_t y, int32_t& dx, int32_t& dy) {
    dx = 0;
    dy = 0;
    if (!textArea_) return false;
    const TRect r = textArea_->TextBounds();
    const int32_t h = textArea_->LineHeight();
    const int32_t bx = std::min(h * 11 / 4, (r.right - r.left) / 4);
    const int32_t by = std::min(h * 9 / 4, (r.bottom - r.top) / 4);
    dx = ZoneSpeed(x, r.left, r.right, bx);
    dy = ZoneSpeed(y, r.top, r.bottom, by);
    return (dx != 0 || dy != 0) && std::abs(dx) <= 256 && std::abs(dy) <= 256;
}

void TCustomVorEdit::DragOver(QObject* source, int32_t x, int32_t y, TDragState state, bool& accept,
                              TShiftState keys) {
    // The application's handler sees every drag.
    if (OnDragOver) OnDragOver(this, source, x, y, state, accept);
    SetLastMouseCaret(TPoint{-1, -1});
    stateFlags_.Exclude(sfDraggingOver);
    TCustomVorEdit* sourceEdit = EditorOfDragSource(source);
    if (Options2().Contains(eoAcceptDragDropEditing) && sourceEdit != nullptr) {
        if (textArea_) {
            const TRect r = textArea_->TextBounds();
            accept = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        } else {
            accept = false;
        }
        int32_t dx = 0;
        int32_t dy = 0;
        if (GetDragScrollDeltas(x, y, dx, dy)) {
            // Every call in a zone starts the wait before the first step anew.
            scrollTimer_->SetInterval(500);
            scrollTimer_->SetEnabled(true);
            stateFlags_.Include(sfDraggingOver);
        } else if (WithinReach(dx, dy)) {
            stateFlags_.Include(sfDraggingOver);
        }
        if (accept && !GetReadOnly() && sourceEdit->SelAvail()) {
            internalCaret_->AssignFrom(*caret_);
            internalCaret_->Invalidate();
            internalCaret_->SetLineCharPos(PixelsToRowColumn(TPoint{x, y}, 1));
            bool move = false;
            accept = DropAllowed(internalCaret_->LineBytePos(), sourceEdit, move, keys);
            if (accept) {
                // The caret shows where the text would land; the selection
                // stays as it is and the view does not jump.
                selection_->IncSelectionLock(TVorEditSelection::slkCountOnly);
                stateFlags_.Include(sfPreventScrollAfterSelect);
                TVorFirstError failure;
                failure.Run([&] { SetCaretXY(internalCaret_->LineCharPos()); });
                selection_->DecSelectionLock();
                stateFlags_.Exclude(sfPreventScrollAfterSelect);
                failure.Rethrow();
                dragCursor_ = move ? crDrag : crMultiDrag;
            }
        }
    }
    // Away from the border zones the timer rests.
    if (!stateFlags_.Contains(sfDraggingOver)) scrollTimer_->SetEnabled(false);
}

// ---------------------------------------------------------------- drag-over scrolling

void TCustomVorEdit::DragOverScrollTick() {
    DragOverScrollTick(CurrentMouseClientPos());
}

void TCustomVorEdit::DragOverScrollTick(TPoint clientMouse) {
    // The first step waits 500 ms, the next ones follow every 100 ms.
    scrollTimer_->SetInterval(100);
    int32_t dx = 0;
    int32_t dy = 0;
    GetDragScrollDeltas(clientMouse.x, clientMouse.y, dx, dy);
    if (!WithinReach(dx, dy)) {
        scrollTimer_->SetEnabled(false);
        stateFlags_.Exclude(sfDraggingOver);
        return;
    }
    // The editor's own dragged selection stays while its caret follows the
    // mouse.
    const bool ownDrag = stateFlags_.Contains(sfIsDragging);
    if (ownDrag) selection_->IncSelectionLock(TVorEditSelection::slkCountOnly);
    TVorFirstError failure;
    IncPaintLock(this);
    failure.Run([&] {
        if (dx != 0) SetLeftChar(GetLeftChar() + dx / 32);
        if (dy != 0) SetTopView(TopView() + dy / 32);
        SetCaretXY(PixelsToRowColumn(clientMouse, 1));
    });
    // The view shows where the mouse is: it does not jump back to the caret.
    if (stateFlags_.Contains(sfEnsureCursorPos)) stateFlags_.Include(sfPreventScrollAfterSelect);
    failure.Run([&] { DecPaintLock(this); });
    if (ownDrag) selection_->DecSelectionLock();
    failure.Rethrow();
}

// ---------------------------------------------------------------- drop

bool TCustomVorEdit::DragDrop(QObject* source, int32_t x, int32_t y, TShiftState keys, bool* moved) {
    bool dropped = false;
    // A drop ends the drag: no scrolling goes on after it.
    if (stateFlags_.Contains(sfDraggingOver)) {
        stateFlags_.Exclude(sfDraggingOver);
        scrollTimer_->SetEnabled(false);
    }
    TCustomVorEdit* sourceEdit = EditorOfDragSource(source);
    // Anything this editor does not take as text is the application's.
    if (!Options2().Contains(eoAcceptDragDropEditing) || GetReadOnly() || sourceEdit == nullptr ||
        !sourceEdit->SelAvail()) {
        if (OnDragDrop) OnDragDrop(this, source, x, y);
        return false;
    }
    // The application's handler may free the source.
    const QPointer<QObject> sourceAlive(source);
    RunBracketed([&] { IncreaseUpdateCount(); }, [&] { DecreaseUpdateCount(); }, [&] {
        if (OnDragDrop) OnDragDrop(this, source, x, y);
        // The handler may have taken the text or the window away.
        if (destroying_ || sourceAlive.isNull() || !sourceEdit->SelAvail()) return;
        // Where the caret and selection were, for a drop refused because a
        // line would become too long.
        const TCaretAndSelection before = CaretAndSelection();
        // The caret goes to the drop point. Its move reaches the
        // selection only when the update ends, after the text moved.
        SetCaretXY(PixelsToRowColumn(TPoint{x, y}, 1));
        TPoint dropPoint = GetLogicalCaretXY();
        bool move = false;
        if (!DropAllowed(dropPoint, sourceEdit, move, keys)) return;
        if (moved != nullptr) *moved = move;
        dropped = true;
        const auto takeText = [&] {
            // The text, its folds and its mode (whole lines go as plain text).
            const std::string text = sourceEdit->GetSelText();
            TVorEditSelection& sourceSelection = *sourceEdit->Selection();
            std::string folds;
            TVorEditFoldedView* sourceFolds = sourceEdit->GetFoldedTextBuffer();
            if (Options2().Contains(eoFoldedCopyPaste) && sourceFolds != nullptr) {
                const TPoint first = sourceSelection.FirstLineBytePos();
                const TPoint last = sourceSelection.LastLineBytePos();
                folds = sourceFolds->GetFoldDescription(first.y - 1, first.x, last.y - 1, last.x, false);
            }
            TVorSelectionMode mode = sourceSelection.ActiveSelectionMode();
            if (mode == smLine) mode = smNormal;
            if (move) {
                if (sourceEdit != this) {
                    // The other editor's deletion is a step of its own, which
                    // a refusal here could not take back: the text is
                    // measured here first. (A move inside this editor is one
                    // step, taken back whole when its insertion is refused.)
                    CheckLineLimitAt(dropPoint, dropPoint, mode, text);
                    sourceEdit->SetSelText(std::string());
                } else {
                    // The drop point moves with the text the deletion takes
                    // away before it.
                    internalCaret_->AssignFrom(*caret_);
                    internalCaret_->IncFollowEdits();
                    TVorFirstError failure;
                    failure.Run([&] { SetSelText(std::string()); });
                    internalCaret_->DecFollowEdits();
                    failure.Rethrow();
                    dropPoint = internalCaret_->LineBytePos();
                }
            }
            // Inserted where the caret may stand past the line end; the
            // inserted text becomes the selection unless a persistent block
            // stays.
            const TVorReplaceFlags flags = Options2().Contains(eoPersistentBlock) && selection_->SelAvail()
                                               ? TVorReplaceFlags{rfSelectionLock1}
                                               : TVorReplaceFlags{rfSelect};
            caret_->IncAllowPastEOL();
            {
                TVorFirstError failure;
                failure.Run([&] {
                    ReplaceTextBetweenPoints(dropPoint, dropPoint, text, flags, rcmAfterInsert, 0, mode);
                });
                caret_->DecAllowPastEOL();
                failure.Rethrow();
            }
            // The folds come back on the new lines, once the highlighter has
            // seen them. A column block has no fold blocks of its own.
            if (!folds.empty() && mode != smColumn && foldedView_ != nullptr) {
                if (highlighter_ != nullptr) {
                    highlighter_->SetCurrentLines(textBuffer_);
                    highlighter_->ScanRanges();
                }
                const TPoint end = selection_->EndLineBytePos();
                foldedView_->ApplyFoldDescription(dropPoint.y - 1, dropPoint.x, end.y - 1, end.x, folds.data(),
                                                  folds.size(), false);
            }
        };
        try {
            RunInUndoBlock(takeText);
        } catch (const EVorLineTooLong&) {
            // The undo block took back what the drop changed; the caret and
            // selection go back to where they were before it.
            RestoreCaretAndSelection(before);
            throw;
        }
    });
    return dropped;
}

// ---------------------------------------------------------------- the platform's drag events

QObject* TCustomVorEdit::DragEventSource(const QDropEvent* event) const { return event->source(); }

namespace {

// Shows the drag's outcome to the drag manager: accepted with the action a
// drop would take, or refused here.
void AnswerDrag(QDropEvent* event, bool accept, bool editorDrag, int32_t dragCursor) {
    if (!accept) {
        event->ignore();
        return;
    }
    if (editorDrag) {
        event->setDropAction(dragCursor == crMultiDrag ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

}  // namespace

void TCustomVorEdit::dragEnterEvent(QDragEnterEvent* event) {
    QObject* source = DragEventSource(event);
    dragOverSource_ = source;
    bool accept = false;
    RunGuarded([&] {
        const TPoint p = PointFromQt(event->position().toPoint());
        DragOver(source, p.x, p.y, dsDragEnter, accept, ShiftStateFromQt(event->modifiers()));
    });
    const bool editorDrag = EditorOfDragSource(source) != nullptr && Options2().Contains(eoAcceptDragDropEditing);
    if (accept) {
        AnswerDrag(event, true, editorDrag, dragCursor_);
    } else if (editorDrag) {
        // Entered over a gutter or the edge: the drag is this editor's all
        // the same, so that the moves that follow reach it.
        event->accept();
        event->setDropAction(Qt::IgnoreAction);
    } else {
        event->ignore();
    }
}

void TCustomVorEdit::dragMoveEvent(QDragMoveEvent* event) {
    QObject* source = DragEventSource(event);
    dragOverSource_ = source;
    bool accept = false;
    RunGuarded([&] {
        const TPoint p = PointFromQt(event->position().toPoint());
        DragOver(source, p.x, p.y, dsDragMove, accept, ShiftStateFromQt(event->modifiers()));
    });
    AnswerDrag(event, accept, EditorOfDragSource(source) != nullptr && Options2().Contains(eoAcceptDragDropEditing),
               dragCursor_);
}

void TCustomVorEdit::dragLeaveEvent(QDragLeaveEvent* event) {
    QObject* source = dragOverSource_.data();
    dragOverSource_ = nullptr;
    RunGuarded([&] {
        // The leave carries no position: the mouse is where the system has it.
        const TPoint p = CurrentMouseClientPos();
        bool accept = false;
        if (OnDragOver) OnDragOver(this, source, p.x, p.y, dsDragLeave, accept);
    });
    // The toolkit sends a leave also when the drag is given up over this
    // editor: border scrolling must not outlive the drag.
    stateFlags_.Exclude(sfDraggingOver);
    scrollTimer_->SetEnabled(false);
    event->accept();
}

void TCustomVorEdit::dropEvent(QDropEvent* event) {
    QObject* source = DragEventSource(event);
    dragOverSource_ = nullptr;
    const bool editorDrop = EditorOfDragSource(source) != nullptr && Options2().Contains(eoAcceptDragDropEditing);
    const TPoint p = PointFromQt(event->position().toPoint());
    bool dropped = false;
    bool moved = false;
    RunGuarded([&] { dropped = DragDrop(source, p.x, p.y, ShiftStateFromQt(event->modifiers()), &moved); });
    if (dropped) {
        // The text is in place, and a moved text gone from its source,
        // already: the source has nothing left to do for the move.
        event->setDropAction(moved ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    } else if (!editorDrop && OnDragDrop) {
        // Anything else was the application's to take.
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

}  // namespace vor
