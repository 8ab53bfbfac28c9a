// The caret undo items and undo and redo of the editor control: the newest
// step of one list is replayed through the line store, which records the
// opposite items in the other list (the text layer's driver moves the
// not-modified mark along and raises the update count around the step).

#include <algorithm>
#include <memory>
#include <string>

#include "base/first_error.h"
#include "editor/edit.h"
#include "editor/edit_internal.h"
#include "editor/edit_undo_items.h"
#include "text/edit_string_list.h"
#include "text/trimming_list.h"

namespace vor {

namespace {

// Undo and Redo hand the newest step to the text layer's driver with a set of hooks, and items
// come back through PerformOwnItem. There an indent item is replayed by class, a caret item places
// the caret and records its equal, and whatever is left goes to the registered handlers. Replay in
// one direction fills the opposite list, so the code that records an unindent or undoes an indent
// locks that list while it edits the lines. Failures are rethrown last, after update counts are
// back.
std::string PointText(TPoint p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

}  // namespace

// ---------------------------------------------------------------- caret items

bool TVorEditUndoCaret::IsEqualContent(const TVorEditUndoItem& other) const {
    // The cast is unchecked, so other must already be known to be a TVorEditUndoCaret.
    return caretPos_ == static_cast<const TVorEditUndoCaret&>(other).caretPos_;
}

std::string TVorEditUndoCaret::DebugString() const { return "CaretPos=" + PointText(caretPos_); }

bool TVorEditUndoCaret::PerformUndo(TVorObject* caller) {
    auto* editor = dynamic_cast<TCustomVorEdit*>(caller);
    if (editor == nullptr) return false;
    editor->caret_->SetLineCharPos(caretPos_);
    // The item's own point is recorded, not the place the caret came from, so replaying the step
    // in either direction visits the same points.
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

TVorUndoRedoHooks TCustomVorEdit::UndoRedoHooks(bool undo) {
    TVorUndoRedoHooks hooks;
    hooks.Caller = this;
    hooks.NeedCaretUndo = TVorEditNeedCaretUndoEvent(this, &TCustomVorEdit::NewCaretUndoItem);
    // The indent items by class, then the item itself (the driver asks it
    // only when this answers false), then the registered item handlers,
    // then the lines.
    hooks.PerformOwnItem = [this, undo](TVorEditUndoItem& item) {
        // Replay may put the caret beyond a line's end, so that is allowed for the whole item,
        // handlers included. TRelease takes the allowance back on each return and on an exception,
        // which keeps the counter balanced.
        caret_->IncAllowPastEOL();
        struct TRelease {
            TVorEditCaret& caret;
            ~TRelease() { caret.DecAllowPastEOL(); }
        } release{*caret_};
        // The same indent classes sit in both lists and an item does not know its direction, so
        // the captured undo flag decides whether blanks are added or removed.
        if (undo ? UndoIndentItem(item) : RedoIndentItem(item)) return true;
        if (item.PerformUndo(this)) return true;
        return undoRedoItemHandlers_->CallUndoRedoItemHandlers(this, &item);
    };
    hooks.IncreaseUpdateCount = [this] { IncreaseUpdateCount(); };
    hooks.DecreaseUpdateCount = [this] { DecreaseUpdateCount(); };
    return hooks;
}

// ---------------------------------------------------------------- indent items

using edit_internal::LeadingBlanks;
using edit_internal::TListsLock;

namespace {

// The pieces of an unindent item's removed text: each ends at the next NUL,
// CR or LF, which is skipped. Past the end every piece is empty.
class TPieceReader {
public:
    // Keeps a reference, so the text must outlive the reader; here it belongs to the item being
    // replayed.
    explicit TPieceReader(const std::string& text) : text_(text) {}
    std::string Next() {
        // An empty piece is a line that lost nothing: two spaces, LF, LF, tab, LF reads as two
        // spaces, an empty piece and a tab. CR LF counts as two separators and gives an extra
        // empty piece.
        const size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != '\0' && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
        std::string piece = text_.substr(start, pos_ - start);
        if (pos_ < text_.size()) ++pos_;
        return piece;
    }

private:
    const std::string& text_;
    size_t pos_ = 0;
};

}  // namespace

// Deletes what an indent added or inserts what an unindent removed, and answers false for any
// other class. The counterpart goes to the redo list before that list is locked, so that it stands
// for all the line edits that follow.
bool TCustomVorEdit::UndoIndentItem(TVorEditUndoItem& item) {
    if (auto* indent = dynamic_cast<TVorEditUndoIndent*>(&item)) {
        redoList_->AddChange(std::make_unique<TVorEditUndoIndent>(indent->FirstLine(), indent->LastLine(), indent->SpaceCount(), indent->TabCount()));
        const TListsLock lock(redoList_);
        const int32_t last = std::min(indent->LastLine(), topView_->GetCount());
        TVorFirstError failure;
        for (int32_t line = std::max(indent->FirstLine(), 1); line <= last; ++line) failure.Run([&] {
            // Never more than the line's indentation holds.
            if (indent->SpaceCount() > 0) {
                // Spaces were added behind the old indentation, so they come off its right end:
                // with 4 to remove and 6 blanks present, the delete starts at column 6 + 1 - 4 =
                // 3. With 2 blanks left, n falls to 2 and it starts at column 1.
                const int32_t w = LeadingBlanks(topView_->Strings(line - 1));
                const int32_t n = std::min(indent->SpaceCount(), w);
                if (n > 0) topView_->EditDelete(w + 1 - n, line, n);
            }
            if (indent->TabCount() > 0) {
                // Measured afresh because the delete above may have shortened the indentation.
                const int32_t w = LeadingBlanks(topView_->Strings(line - 1));
                const int32_t n = std::min(indent->TabCount(), w);
                if (n > 0) topView_->EditDelete(1, line, n);
            }
        });
        failure.Rethrow();
        return true;
    }
    if (auto* unindent = dynamic_cast<TVorEditUndoUnIndent*>(&item)) {
        redoList_->AddChange(std::make_unique<TVorEditUndoUnIndent>(unindent->FirstLine(), unindent->LastLine(), unindent->Removed()));
        const TListsLock lock(redoList_);
        TPieceReader pieces(unindent->Removed());
        const int32_t last = std::min(unindent->LastLine(), topView_->GetCount());
        TVorFirstError failure;
        for (int32_t line = unindent->FirstLine(); line <= last; ++line) {
            // Read before the checks, so that a skipped line still uses up its piece and later
            // lines get their own.
            const std::string piece = pieces.Next();
            if (line < 1 || piece.empty()) continue;
            failure.Run([&] {
                // The piece goes behind the blanks still there: with 2 left and 4 removed, the
                // insert is at column 3 and the indentation is 6 again.
                const int32_t w = LeadingBlanks(topView_->Strings(line - 1));
                topView_->EditInsert(w + 1, line, piece);
            });
        }
        failure.Rethrow();
        return true;
    }
    return false;
}

bool TCustomVorEdit::RedoIndentItem(TVorEditUndoItem& item) {
    if (auto* indent = dynamic_cast<TVorEditUndoIndent*>(&item)) {
        PlaceCaretAndSelection(TPoint{1, indent->FirstLine()}, TPoint{1, indent->FirstLine()},
                               TPoint{2, indent->LastLine()}, smNormal, false);
        // IndentLineRange is given no amounts, so the item's counts replace the control's settings
        // during the call. TRestore puts the former values back even when it throws.
        const int32_t oldSpaces = blockIndent_;
        const int32_t oldTabs = blockTabIndent_;
        blockIndent_ = indent->SpaceCount();
        blockTabIndent_ = indent->TabCount();
        struct TRestore {
            TCustomVorEdit& edit;
            int32_t spaces;
            int32_t tabs;
            ~TRestore() {
                edit.blockIndent_ = spaces;
                edit.blockTabIndent_ = tabs;
            }
        } restore{*this, oldSpaces, oldTabs};
        // The item's own range: a last line that is empty has no column 2
        // for the selection to end in.
        IndentLineRange(indent->FirstLine(), indent->LastLine());
        // The selection over the range was only the operation's input: the
        // step's closing caret item puts back the selection (or none) that
        // the command left.
        selection_->CollapseToCaret();
        return true;
    }
    if (auto* unindent = dynamic_cast<TVorEditUndoUnIndent*>(&item)) {
        undoList_->AddChange(std::make_unique<TVorEditUndoUnIndent>(unindent->FirstLine(), unindent->LastLine(), unindent->Removed()));
        const TListsLock lock(undoList_);
        TPieceReader pieces(unindent->Removed());
        const int32_t last = std::min(unindent->LastLine(), topView_->GetCount());
        TVorFirstError failure;
        for (int32_t line = unindent->FirstLine(); line <= last; ++line) {
            const int32_t n = static_cast<int32_t>(pieces.Next().size());
            if (line < 1) continue;
            failure.Run([&] {
                const int32_t w = LeadingBlanks(topView_->Strings(line - 1));
                // All or nothing, unlike the undo of an indent: with n = 4, a line with 6 blanks
                // loses columns 3 to 6, while one with 2 blanks is left as it is.
                if (n > 0 && n <= w) topView_->EditDelete(w + 1 - n, line, n);
            });
        }
        failure.Rethrow();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- undo and redo

void TCustomVorEdit::Undo() {
    if (!undoList_->CanUndo()) return;
    const TVorUndoRedoHooks hooks = UndoRedoHooks(true);
    TVorFirstError failure;
    // Raised outside the step, so the trim falls within the same update. The decrease has its own
    // Run ahead of Rethrow, because a failed step must not leave the count raised.
    IncreaseUpdateCount();
    failure.Run([&] { PerformUndoStep(*topView_, hooks); });
    // What was replayed is trimmed now.
    failure.Run([&] { trimmer_->ForceTrim(); });
    failure.Run([&] { DecreaseUpdateCount(); });
    failure.Rethrow();
}

void TCustomVorEdit::Redo() {
    if (!redoList_->CanUndo()) return;
    const TVorUndoRedoHooks hooks = UndoRedoHooks(false);
    TVorFirstError failure;
    IncreaseUpdateCount();
    failure.Run([&] { PerformRedoStep(*topView_, hooks); });
    failure.Run([&] { DecreaseUpdateCount(); });
    failure.Rethrow();
}

int32_t TCustomVorEdit::OpenUndoItemCount() const { return undoList_->OpenGroup().Count(); }

TCustomVorEdit::TCaretAndSelection TCustomVorEdit::CaretAndSelection() {
    if (caret_ == nullptr || selection_ == nullptr) return {};
    return {caret_->LineCharPos(), selection_->StartLineBytePos(), selection_->EndLineBytePos(),
            selection_->ActiveSelectionMode()};
}

void TCustomVorEdit::RestoreCaretAndSelection(const TCaretAndSelection& place) {
    if (caret_ == nullptr || selection_ == nullptr || CaretAndSelection() == place) return;
    PlaceCaretAndSelection(place.Caret, place.Start, place.End, place.Mode);
}

void TCustomVorEdit::TakeBackRefusedEdit(int32_t kept, const TCaretAndSelection& before) {
    TVorFirstError failure;
    // The caret goes back second, because replaying items may move it, and in a Run of its own, so
    // that a failed replay does not skip it.
    failure.Run([&] { TakeBackOpenItems(*topView_, UndoRedoHooks(true), kept); });
    failure.Run([&] { RestoreCaretAndSelection(before); });
    failure.Rethrow();
}

void TCustomVorEdit::ClearUndo() {
    undoList_->Clear();
    redoList_->Clear();
}

bool TCustomVorEdit::GetCanUndo() { return undoList_->CanUndo(); }
bool TCustomVorEdit::GetCanRedo() { return redoList_->CanUndo(); }

// Reading one list is enough, since SetMaxUndo gives both the same limit.
int32_t TCustomVorEdit::MaxUndo() const { return undoList_->MaxUndoActions(); }

void TCustomVorEdit::SetMaxUndo(int32_t value) {
    // A negative limit is ignored and the old one stays; zero is passed on to both lists.
    if (value < 0) return;
    undoList_->SetMaxUndoActions(value);
    redoList_->SetMaxUndoActions(value);
}

}  // namespace vor
