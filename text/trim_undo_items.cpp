/*
 * Undoes and redoes changes of the kept spaces by running the opposite primitive of the trimmer
 * and then telling the listeners. An item whose caller is no trimmer returns false before touching
 * anything, and EditRedo in the trimmer passes such an item to the layer below. Moves between
 * stored text and kept spaces announce only a changed line, while insertions and deletions also
 * report an edit, through Announce.
 */
#include "text/trim_undo_items.h"

#include "base/range_error.h"
#include "text/trimming_list.h"

namespace vor {

namespace {

int32_t Len32(const std::string& s) { return CheckedNarrow<int32_t>(s.size()); }

// The kept spaces of line posY changed: the line is announced, and the edit
// at the given position inside the kept spaces is reported in view columns.
void Announce(TVorEditStringTrimmingList& trimmer, int32_t posY, int32_t posX, int32_t count,
              const std::string& text) {
    // The line notification counts lines from 0 and the edit notification from 1. A position
    // inside the kept spaces starts behind the stored text: with 5 stored bytes, posX 1 is
    // reported as column 6.
    trimmer.SendNotification(nrLineChange, &trimmer, posY - 1, 1);
    trimmer.SendEditNotification(nrLineEdit, &trimmer, posY, 0, trimmer.StoredLength(posY - 1) + posX, count, text);
}

// Locks the current undo list for a scope.
class TUndoListLock {
public:
    explicit TUndoListLock(TVorEditUndoList* list) : list_(list) {
        // A null list is accepted and makes the scope do nothing.
        if (list_ != nullptr) list_->Lock();
    }
    ~TUndoListLock() {
        if (list_ != nullptr) list_->Unlock();
    }
    TUndoListLock(const TUndoListLock&) = delete;
    TUndoListLock& operator=(const TUndoListLock&) = delete;

private:
    TVorEditUndoList* list_;
};

}  // namespace

std::string TVorEditUndoTrimMoveTo::DebugString() const {
    return "FPosY=" + std::to_string(posY_) + " FLen=" + std::to_string(len_);
}

bool TVorEditUndoTrimMoveTo::PerformUndo(TVorObject* caller) {
    auto* trimmer = dynamic_cast<TVorEditStringTrimmingList*>(caller);
    if (trimmer == nullptr) return false;
    trimmer->EditMoveFromTrim(posY_, len_);
    // No edit is reported, because the visible text stays the same: bytes only cross from the kept
    // spaces to the stored text.
    trimmer->SendNotification(nrLineChange, trimmer, posY_ - 1, 1);
    return true;
}

std::string TVorEditUndoTrimMoveFrom::DebugString() const {
    return "FPosY=" + std::to_string(posY_) + " FLen=" + std::to_string(len_);
}

bool TVorEditUndoTrimMoveFrom::PerformUndo(TVorObject* caller) {
    auto* trimmer = dynamic_cast<TVorEditStringTrimmingList*>(caller);
    if (trimmer == nullptr) return false;
    trimmer->EditMoveToTrim(posY_, len_);
    trimmer->SendNotification(nrLineChange, trimmer, posY_ - 1, 1);
    return true;
}

std::string TVorEditUndoTrimInsert::DebugString() const {
    return "FPosY=" + std::to_string(posY_) + " FPosX=" + std::to_string(posX_) + " FLen=" + std::to_string(len_);
}

bool TVorEditUndoTrimInsert::PerformUndo(TVorObject* caller) {
    auto* trimmer = dynamic_cast<TVorEditStringTrimmingList*>(caller);
    if (trimmer == nullptr) return false;
    // May return fewer than len_ bytes when the kept spaces have become shorter.
    const std::string removed = trimmer->EditDeleteTrim(posX_, posY_, len_);
    // The bytes actually removed, as every deletion reports them.
    Announce(*trimmer, posY_, posX_, -Len32(removed), std::string());
    return true;
}

std::string TVorEditUndoTrimDelete::DebugString() const {
    return "FPosY=" + std::to_string(posY_) + " FPosX=" + std::to_string(posX_) + " FText=\"" + text_ + "\"";
}

bool TVorEditUndoTrimDelete::PerformUndo(TVorObject* caller) {
    auto* trimmer = dynamic_cast<TVorEditStringTrimmingList*>(caller);
    if (trimmer == nullptr) return false;
    trimmer->EditInsertTrim(posX_, posY_, text_);
    Announce(*trimmer, posY_, posX_, Len32(text_), text_);
    return true;
}

std::string TVorEditUndoTrimForget::DebugString() const {
    return "FPosY=" + std::to_string(posY_) + " FText=\"" + text_ + "\"";
}

bool TVorEditUndoTrimForget::PerformUndo(TVorObject* caller) {
    auto* trimmer = dynamic_cast<TVorEditStringTrimmingList*>(caller);
    if (trimmer == nullptr) return false;
    {
        // The lock covers the insertion alone and ends before Announce, so listeners run with the
        // list unlocked again. Position 1 puts the text in front of spaces kept since then.
        TUndoListLock lock(trimmer->GetCurUndoList());
        trimmer->EditInsertTrim(1, posY_, text_);
    }
    Announce(*trimmer, posY_, 1, Len32(text_), text_);
    return true;
}

}  // namespace vor
