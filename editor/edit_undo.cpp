// The caret undo items and undo and redo of the editor control: the newest
// step of one list is replayed through the line store, which records the
// opposite items in the other list (the text layer's driver moves the
// not-modified mark along and raises the update count around the step).

#include <string>

#include "base/first_error.h"
#include "editor/edit.h"
#include "editor/edit_undo_items.h"
#include "text/edit_string_list.h"
#include "text/trimming_list.h"

namespace vor {

namespace {

std::string PointText(TPoint p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

}  // namespace

// ---------------------------------------------------------------- caret items

bool TVorEditUndoCaret::IsEqualContent(const TVorEditUndoItem& other) const {
    return caretPos_ == static_cast<const TVorEditUndoCaret&>(other).caretPos_;
}

std::string TVorEditUndoCaret::DebugString() const { return "CaretPos=" + PointText(caretPos_); }

bool TVorEditUndoCaret::PerformUndo(TVorObject* caller) {
    auto* editor = dynamic_cast<TCustomVorEdit*>(caller);
    if (editor == nullptr) return false;
    editor->caret_->SetLineCharPos(caretPos_);
    editor->GetViewedTextBuffer()->GetCurUndoList()->AddChange(std::make_unique<TVorEditUndoCaret>(caretPos_));
    return true;
}

bool TVorEditUndoSelCaret::IsEqualContent(const TVorEditUndoItem& other) const {
    const auto& o = static_cast<const TVorEditUndoSelCaret&>(other);
    return caretPos_ == o.caretPos_ && beginPos_ == o.beginPos_ && endPos_ == o.endPos_ && mode_ == o.mode_;
}

std::string TVorEditUndoSelCaret::DebugString() const {
    return "CaretPos=" + PointText(caretPos_) + " Begin=" + PointText(beginPos_) + " End=" + PointText(endPos_) +
           " Mode=" + std::to_string(static_cast<int>(mode_));
}

bool TVorEditUndoSelCaret::PerformUndo(TVorObject* caller) {
    auto* editor = dynamic_cast<TCustomVorEdit*>(caller);
    if (editor == nullptr) return false;
    editor->PlaceCaretAndSelection(caretPos_, beginPos_, endPos_, mode_, true);
    editor->GetViewedTextBuffer()->GetCurUndoList()->AddChange(
        std::make_unique<TVorEditUndoSelCaret>(caretPos_, beginPos_, endPos_, mode_));
    return true;
}

// ---------------------------------------------------------------- undo and redo

TVorUndoRedoHooks TCustomVorEdit::UndoRedoHooks() {
    TVorUndoRedoHooks hooks;
    hooks.Caller = this;
    hooks.NeedCaretUndo = TVorEditNeedCaretUndoEvent(this, &TCustomVorEdit::NewCaretUndoItem);
    // The item itself first (the driver asks it only when this answers
    // false), then the registered item handlers, then the lines.
    hooks.PerformOwnItem = [this](TVorEditUndoItem& item) {
        caret_->IncAllowPastEOL();
        struct TRelease {
            TVorEditCaret& caret;
            ~TRelease() { caret.DecAllowPastEOL(); }
        } release{*caret_};
        if (item.PerformUndo(this)) return true;
        return undoRedoItemHandlers_->CallUndoRedoItemHandlers(this, &item);
    };
    hooks.IncreaseUpdateCount = [this] { IncreaseUpdateCount(); };
    hooks.DecreaseUpdateCount = [this] { DecreaseUpdateCount(); };
    return hooks;
}

void TCustomVorEdit::Undo() {
    if (!undoList_->CanUndo()) return;
    const TVorUndoRedoHooks hooks = UndoRedoHooks();
    TVorFirstError failure;
    IncreaseUpdateCount();
    failure.Run([&] { PerformUndoStep(*topView_, hooks); });
    // What was replayed is trimmed now.
    failure.Run([&] { trimmer_->ForceTrim(); });
    failure.Run([&] { DecreaseUpdateCount(); });
    failure.Rethrow();
}

void TCustomVorEdit::Redo() {
    if (!redoList_->CanUndo()) return;
    const TVorUndoRedoHooks hooks = UndoRedoHooks();
    TVorFirstError failure;
    IncreaseUpdateCount();
    failure.Run([&] { PerformRedoStep(*topView_, hooks); });
    failure.Run([&] { DecreaseUpdateCount(); });
    failure.Rethrow();
}

void TCustomVorEdit::ClearUndo() {
    undoList_->Clear();
    redoList_->Clear();
}

bool TCustomVorEdit::GetCanUndo() { return undoList_->CanUndo(); }
bool TCustomVorEdit::GetCanRedo() { return redoList_->CanUndo(); }

int32_t TCustomVorEdit::MaxUndo() const { return undoList_->MaxUndoActions(); }

void TCustomVorEdit::SetMaxUndo(int32_t value) {
    if (value < 0) return;
    undoList_->SetMaxUndoActions(value);
    redoList_->SetMaxUndoActions(value);
}

}  // namespace vor
