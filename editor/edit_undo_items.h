#pragma once
// The undo items the editor control records itself around every undo
// block: where the caret stood, and with a selection where the selection
// was. They restore caret and selection when a step is undone or redone and
// decide, by comparing equal, whether two steps may be merged.

#include <cstdint>
#include <string>
#include <utility>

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

// A block indent of the lines first..last (1-based): the spaces added after
// each line's indentation and the tabs added at its start. The control
// replays it by class.
class TVorEditUndoIndent : public TVorEditUndoItem {
public:
    TVorEditUndoIndent(int32_t firstLine, int32_t lastLine, int32_t spaceCount, int32_t tabCount)
        : firstLine_(firstLine), lastLine_(lastLine), spaceCount_(spaceCount), tabCount_(tabCount) {}

    bool PerformUndo(TVorObject* /*caller*/) override { return false; }

    int32_t FirstLine() const { return firstLine_; }
    int32_t LastLine() const { return lastLine_; }
    int32_t SpaceCount() const { return spaceCount_; }
    int32_t TabCount() const { return tabCount_; }

private:
    int32_t firstLine_;
    int32_t lastLine_;
    int32_t spaceCount_;
    int32_t tabCount_;
};

// A block unindent of the lines first..last (1-based): for each line in
// order, the bytes removed from its indentation followed by one line feed.
// The control replays it by class.
class TVorEditUndoUnIndent : public TVorEditUndoItem {
public:
    TVorEditUndoUnIndent(int32_t firstLine, int32_t lastLine, std::string removed)
        : firstLine_(firstLine), lastLine_(lastLine), removed_(std::move(removed)) {}

    bool PerformUndo(TVorObject* /*caller*/) override { return false; }

    int32_t FirstLine() const { return firstLine_; }
    int32_t LastLine() const { return lastLine_; }
    const std::string& Removed() const { return removed_; }

private:
    int32_t firstLine_;
    int32_t lastLine_;
    std::string removed_;
};

}  // namespace vor
