#pragma once
// The undo items the editor control records itself around every undo
// block: where the caret stood, and with a selection where the selection
// was. They restore caret and selection when a step is undone or redone and
// decide, by comparing equal, whether two steps may be merged.

#include <cstdint>
#include <string>

#include "base/editor_types.h"
#include "base/int_helpers.h"
#include "text/undo_list.h"

namespace vor {

// The caret as (physical column, line).
class TVorEditUndoCaret : public TVorEditUndoItem {
public:
    explicit TVorEditUndoCaret(TPoint caretPos) : caretPos_(caretPos) {}

    bool IsEqualContent(const TVorEditUndoItem& other) const override;
    std::string DebugString() const override;
    bool IsCaretInfo() const override { return true; }
    // With an editor control as caller: the caret goes to the point and an
    // equal item goes to the current undo list. Else false.
    bool PerformUndo(TVorObject* caller) override;

    TPoint CaretPos() const { return caretPos_; }

private:
    TPoint caretPos_;
};

// The caret (physical column, line), the selection's start and end (byte
// column, line) and its active mode.
class TVorEditUndoSelCaret : public TVorEditUndoItem {
public:
    TVorEditUndoSelCaret(TPoint caretPos, TPoint beginPos, TPoint endPos, TVorSelectionMode mode)
        : caretPos_(caretPos), beginPos_(beginPos), endPos_(endPos), mode_(mode) {}

    bool IsEqualContent(const TVorEditUndoItem& other) const override;
    std::string DebugString() const override;
    bool IsCaretInfo() const override { return true; }
    // With an editor control as caller: caret and selection are placed in
    // one step (scrolled into view) and an equal item goes to the current
    // undo list. Else false.
    bool PerformUndo(TVorObject* caller) override;

    TPoint CaretPos() const { return caretPos_; }
    TPoint BeginPos() const { return beginPos_; }
    TPoint EndPos() const { return endPos_; }
    TVorSelectionMode Mode() const { return mode_; }

private:
    TPoint caretPos_;
    TPoint beginPos_;
    TPoint endPos_;
    TVorSelectionMode mode_;
};

}  // namespace vor
