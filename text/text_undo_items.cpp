#include "text/text_undo_items.h"

#include <algorithm>

namespace vor {

namespace {

TVorEditStringList* AsLineStore(TVorObject* caller) { return dynamic_cast<TVorEditStringList*>(caller); }

TVorLineFlagsArray MakeShared(TVorEditStringFlags flags) {
    return std::make_shared<const std::vector<TVorEditStringFlags>>(1, flags);
}

// The shared array that matches a line's present flags.
const TVorLineFlagsArray& SharedFlagsFor(TVorEditStringFlags flags) {
    if (flags.Contains(sfSaved)) return SharedFlagsModifiedSaved();
    if (flags.Contains(sfModified)) return SharedFlagsModified();
    return SharedFlagsNone();
}

}  // namespace

const TVorLineFlagsArray& SharedFlagsNone() {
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
    return "X=" + std::to_string(fX) + " Y=" + std::to_string(fY) + " len=" + std::to_string(fLength);
}

bool TVorEditUndoTxtInsert::PerformUndo(TVorObject* caller) {
    TVorEditStringList* lines = AsLineStore(caller);
    if (lines == nullptr) return false;
    lines->EditDelete(fX, fY, fLength);
    return true;
}

std::string TVorEditUndoTxtDelete::DebugString() const {
    return "X=" + std::to_string(fX) + " Y=" + std::to_string(fY) + " text=" + fText;
}

bool TVorEditUndoTxtDelete::PerformUndo(TVorObject* caller) {
    TVorEditStringList* lines = AsLineStore(caller);
    if (lines == nullptr) return false;
    lines->EditInsert(fX, fY, fText);
    return true;
}

std::string TVorEditUndoTxtLineBreak::DebugString() const { return " Y=" + std::to_string(fY); }

bool TVorEditUndoTxtLineBreak::PerformUndo(TVorObject* caller) {
    TVorEditStringList* lines = AsLineStore(caller);
    if (lines == nullptr) return false;
    lines->EditLineJoin(fY, std::string());
    return true;
}

std::string TVorEditUndoTxtLineJoin::DebugString() const {
    return "X=" + std::to_string(fX) + " Y=" + std::to_string(fY);
}

bool TVorEditUndoTxtLineJoin::PerformUndo(TVorObject* caller) {
    TVorEditStringList* lines = AsLineStore(caller);
    if (lines == nullptr) return false;
    lines->EditLineBreak(fX, fY);
    return true;
}

std::string TVorEditUndoTxtLinesIns::DebugString() const {
    return "Y=" + std::to_string(fY) + " Cnt=" + std::to_string(fCount);
}

bool TVorEditUndoTxtLinesIns::PerformUndo(TVorObject* caller) {
    TVorEditStringList* lines = AsLineStore(caller);
    if (lines == nullptr) return false;
    lines->UndoEditLinesDelete(fY, fCount);
    return true;
}

std::string TVorEditUndoTxtLinesDel::DebugString() const {
    return "Y=" + std::to_string(fY) + " Cnt=" + std::to_string(fCount);
}

bool TVorEditUndoTxtLinesDel::PerformUndo(TVorObject* caller) {
    TVorEditStringList* lines = AsLineStore(caller);
    if (lines == nullptr) return false;
    lines->EditLinesInsert(fY, fCount, std::string());
    return true;
}

// --- line flags ------------------------------------------------------------------

const std::vector<TVorEditStringFlags>& TVorEditUndoMarkModified::Flags() const {
    static const std::vector<TVorEditStringFlags> none;
    return fFlags ? *fFlags : none;
}

bool TVorEditUndoMarkModified::UsesSharedArray() const {
    return fFlags == SharedFlagsNone() || fFlags == SharedFlagsModified() || fFlags == SharedFlagsModifiedSaved();
}

std::string TVorEditUndoMarkModified::DebugString() const {
    return "Y=" + std::to_string(fLineIndex) + " Cnt=" + std::to_string(Flags().size());
}

bool TVorEditUndoMarkModified::PerformUndo(TVorObject* caller) {
    TVorEditStringList* lines = AsLineStore(caller);
    if (lines == nullptr) return false;
    TVorEditUndoList* target = lines->GetCurUndoList();
    const bool savedOutOfReach = target->SavedMarkerExists() && !target->IsTopMarkedAsSaved();
    const auto restored = [savedOutOfReach](TVorEditStringFlags recorded) {
        return savedOutOfReach && recorded.Contains(sfSaved) ? TVorEditStringFlags{sfModified} : recorded;
    };
    const std::vector<TVorEditStringFlags>& flags = Flags();
    TVorLineFlagsArray inverse;
    if (flags.size() == 1) {
        if (fLineIndex < 0 || fLineIndex >= lines->Count()) return true;
        inverse = SharedFlagsFor(lines->GetLineFlags(fLineIndex));
        lines->SetLineFlags(fLineIndex, restored(flags[0]));
    } else if (!flags.empty()) {
        auto present = std::make_shared<std::vector<TVorEditStringFlags>>(flags.size());
        const int64_t available = static_cast<int64_t>(lines->Count()) - fLineIndex;
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(flags.size()), available);
        for (int64_t i = 0; i < n; ++i) {
            const int64_t line = fLineIndex + i;
            if (line < 0) continue;  // never recorded so; nothing to put back there
            const auto li = static_cast<int32_t>(line);
            (*present)[static_cast<size_t>(i)] = lines->GetLineFlags(li);
            lines->SetLineFlags(li, restored(flags[static_cast<size_t>(i)]));
        }
        inverse = std::move(present);
    }
    if (inverse && !inverse->empty())
        target->AddChange(std::make_unique<TVorEditUndoMarkModified>(fLineIndex, std::move(inverse)), true);
    return true;
}

}  // namespace vor
