/*
 * Performs recorded edits backwards on a line store. The text items hand the position and content
 * they hold to one opposite operation of the store, which does the recording; the flag item writes
 * line flags directly and so has to build and add its own inverse. The deleted-lines item counts
 * lines from 1, the flag item from 0. Where these two put flags back, the saved marker of the
 * store's current undo list decides whether sfSaved may return or is reduced to sfModified.
 */
#include "text/text_undo_items.h"

#include <algorithm>

namespace vor {

namespace {

// A null caller gives null here as well, so it is answered false like any object that is not a
// line store.
TVorEditStringList* AsLineStore(TVorObject* caller) { return dynamic_cast<TVorEditStringList*>(caller); }

// Runs the opposite edit on the caller when it is a line store; any other
// caller is left alone and answered false.
template <typename TEdit>
bool UndoOnLineStore(TVorObject* caller, TEdit edit) {
    TVorEditStringList* lines = AsLineStore(caller);
    if (lines == nullptr) return false;
    edit(*lines);
    return true;
}

TVorLineFlagsArray MakeShared(TVorEditStringFlags flags) {
    return std::make_shared<const std::vector<TVorEditStringFlags>>(1, flags);
}

// The shared array that matches a line's present flags.
const TVorLineFlagsArray& SharedFlagsFor(TVorEditStringFlags flags) {
    // sfSaved is tested first: a line with both flags would otherwise match the plain modified
    // array and lose its saved mark in the inverse.
    if (flags.Contains(sfSaved)) return SharedFlagsModifiedSaved();
    if (flags.Contains(sfModified)) return SharedFlagsModified();
    return SharedFlagsNone();
}

}  // namespace

const TVorLineFlagsArray& SharedFlagsNone() {
    // Built on the first call and kept from then on, so each call returns the same pointer;
    // UsesSharedArray relies on that.
    static const TVorLineFlagsArray shared = MakeShared(TVorEditStringFlags());
    return shared;
}

const TVorLineFlagsArray& SharedFlagsModified() {
    static const TVorLineFlagsArray shared = MakeShared(TVorEditStringFlags{sfModified});
    return shared;
}

const TVorLineFlagsArray& SharedFlagsModifiedSaved() {
    static const TVorLineFlagsArray shared = MakeShared(TVorEditStringFlags{sfModified, sfSaved});
    return shared;
}

// --- text items ----------------------------------------------------------------

std::string TVorEditUndoTxtInsert::DebugString() const {
    return "X=" + std::to_string(x_) + " Y=" + std::to_string(y_) + " len=" + std::to_string(length_);
}

bool TVorEditUndoTxtInsert::PerformUndo(TVorObject* caller) {
    return UndoOnLineStore(caller, [this](TVorEditStringList& lines) { lines.EditDelete(x_, y_, length_); });
}

std::string TVorEditUndoTxtDelete::DebugString() const {
    return "X=" + std::to_string(x_) + " Y=" + std::to_string(y_) + " text=" + text_;
}

bool TVorEditUndoTxtDelete::PerformUndo(TVorObject* caller) {
    return UndoOnLineStore(caller, [this](TVorEditStringList& lines) { lines.EditInsert(x_, y_, text_); });
}

std::string TVorEditUndoTxtLineBreak::DebugString() const { return " Y=" + std::to_string(y_); }

bool TVorEditUndoTxtLineBreak::PerformUndo(TVorObject* caller) {
    return UndoOnLineStore(caller, [this](TVorEditStringList& lines) { lines.EditLineJoin(y_, std::string()); });
}

std::string TVorEditUndoTxtLineJoin::DebugString() const {
    return "X=" + std::to_string(x_) + " Y=" + std::to_string(y_);
}

bool TVorEditUndoTxtLineJoin::PerformUndo(TVorObject* caller) {
    return UndoOnLineStore(caller, [this](TVorEditStringList& lines) { lines.EditLineBreak(x_, y_); });
}

std::string TVorEditUndoTxtLineRange::DebugString() const {
    return "Y=" + std::to_string(y_) + " Cnt=" + std::to_string(count_);
}

bool TVorEditUndoTxtLinesIns::PerformUndo(TVorObject* caller) {
    return UndoOnLineStore(caller, [this](TVorEditStringList& lines) { lines.UndoEditLinesDelete(y_, count_); });
}

bool TVorEditUndoTxtLinesReplace::PerformUndo(TVorObject* caller) {
    return UndoOnLineStore(caller, [this](TVorEditStringList& lines) { lines.ReplaceHeldLines(y_, texts_); });
}

bool TVorEditUndoTxtLinesDel::PerformUndo(TVorObject* caller) {
    return UndoOnLineStore(caller, [this](TVorEditStringList& lines) {
        // A null holder and one without text are treated alike: count_ empty lines go in and no
        // flags are set here.
        if (texts_ == nullptr || !texts_->HasText()) {
            lines.EditLinesInsert(y_, count_, std::string());
            return;
        }
        // The lines must be in the store before their flags are set, because SetLineFlags
        // addresses them by index.
        lines.EditLinesInsertTexts(y_, texts_->Views(), texts_);
        // The flags come back as the mark items of the line-by-line way put
        // them back.
        const std::vector<TVorEditStringFlags>& flags = texts_->flags;
        if (flags.empty()) return;
        TVorEditUndoList* target = lines.GetCurUndoList();
        const bool savedOutOfReach = target->SavedMarkerExists() && !target->IsTopMarkedAsSaved();
        // The flags are cut to the lines that exist from index y_ - 1 on. With y_ = 4, three flags
        // and five lines, 5 - 3 = 2, so only indexes 3 and 4 are set.
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(flags.size()), lines.Count() - (y_ - 1));
        for (int64_t i = 0; i < n; ++i) {
            TVorEditStringFlags f = flags[static_cast<size_t>(i)];
            // The whole set is replaced, so nothing but sfModified remains on such a line.
            if (savedOutOfReach && f.Contains(sfSaved)) f = TVorEditStringFlags{sfModified};
            lines.SetLineFlags(static_cast<int32_t>(y_ - 1 + i), f);
        }
    });
}

// --- line flags ------------------------------------------------------------------

const std::vector<TVorEditStringFlags>& TVorEditUndoMarkModified::Flags() const {
    // Gives callers a reference that stays valid when the item was made with a null array.
    static const std::vector<TVorEditStringFlags> none;
    return flags_ ? *flags_ : none;
}

bool TVorEditUndoMarkModified::UsesSharedArray() const {
    // Compares pointers, not contents: an array of the item's own with equal flags answers false.
    return flags_ == SharedFlagsNone() || flags_ == SharedFlagsModified() || flags_ == SharedFlagsModifiedSaved();
}

std::string TVorEditUndoMarkModified::DebugString() const {
    return "Y=" + std::to_string(lineIndex_) + " Cnt=" + std::to_string(Flags().size());
}

bool TVorEditUndoMarkModified::PerformUndo(TVorObject* caller) {
    TVorEditStringList* lines = AsLineStore(caller);
    if (lines == nullptr) return false;
    TVorEditUndoList* target = lines->GetCurUndoList();
    // Decided once, before the inverse joins the same list, so that all lines of the item are
    // judged by the list as it was found.
    const bool savedOutOfReach = target->SavedMarkerExists() && !target->IsTopMarkedAsSaved();
    const auto restored = [savedOutOfReach](TVorEditStringFlags recorded) {
        return savedOutOfReach && recorded.Contains(sfSaved) ? TVorEditStringFlags{sfModified} : recorded;
    };
    const std::vector<TVorEditStringFlags>& flags = Flags();
    TVorLineFlagsArray inverse;
    if (flags.size() == 1) {
        // A line that no longer exists counts as undone: nothing is written and no inverse is
        // recorded.
        if (lineIndex_ < 0 || lineIndex_ >= lines->Count()) return true;
        // The present flags have to be read before the next line overwrites them.
        inverse = SharedFlagsFor(lines->GetLineFlags(lineIndex_));
        lines->SetLineFlags(lineIndex_, restored(flags[0]));
    } else if (!flags.empty()) {
        // Keeps the full length of the item, so that entry i still belongs to line lineIndex_ + i
        // when the inverse is performed.
        auto present = std::make_shared<std::vector<TVorEditStringFlags>>(flags.size());
        const int64_t available = static_cast<int64_t>(lines->Count()) - lineIndex_;
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(flags.size()), available);
        for (int64_t i = 0; i < n; ++i) {
            const int64_t line = lineIndex_ + i;
            if (line < 0) continue;  // never recorded so; nothing to put back there
            const auto li = static_cast<int32_t>(line);
            (*present)[static_cast<size_t>(i)] = lines->GetLineFlags(li);
            lines->SetLineFlags(li, restored(flags[static_cast<size_t>(i)]));
        }
        inverse = std::move(present);
    }
    // An item without flags leaves the inverse null and adds nothing to the list.
    if (inverse && !inverse->empty())
        target->AddChange(std::make_unique<TVorEditUndoMarkModified>(lineIndex_, std::move(inverse)), true);
    return true;
}

// --- replace runs ------------------------------------------------------------------

std::string TVorEditUndoTxtReplaceRuns::DebugString() const {
    return "Lines=" + std::to_string(runs_.LineCount()) + " Runs=" + std::to_string(runs_.RunCount());
}

bool TVorEditUndoTxtReplaceRuns::PerformUndo(TVorObject* caller) {
    return UndoOnLineStore(caller, [this](TVorEditStringList& lines) { lines.UndoReplaceRuns(runs_, flags_); });
}

}  // namespace vor
