#pragma once
// The undo items of the line store's edit operations. Each item undoes itself
// by calling the opposite edit operation on the line store, which records the
// opposite item in the store's current list (the redo list while undoing), so
// undoing leaves exactly the items that redo the change, and the other way
// round. For any caller that is not a line store the items do nothing and
// answer false.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/edit_string_list.h"
#include "text/replace_runs.h"
#include "text/undo_list.h"

namespace vor {

// Text inserted at (X, Y); undone by deleting `Length` bytes there.
class TVorEditUndoTxtInsert : public TVorEditUndoItem {
public:
    TVorEditUndoTxtInsert(int32_t x, int32_t y, int32_t length) : x_(x), y_(y), length_(length) {}
    std::string DebugString() const override;
    bool PerformUndo(TVorObject* caller) override;
    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }
    int32_t Length() const { return length_; }

private:
    int32_t x_;
    int32_t y_;
    int32_t length_;
};

// Text removed at (X, Y); undone by inserting it again.
class TVorEditUndoTxtDelete : public TVorEditUndoItem {
public:
    TVorEditUndoTxtDelete(int32_t x, int32_t y, std::string text) : x_(x), y_(y), text_(std::move(text)) {}
    std::string DebugString() const override;
    bool PerformUndo(TVorObject* caller) override;
    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }
    const std::string& Text() const { return text_; }

private:
    int32_t x_;
    int32_t y_;
    std::string text_;
};

// Line Y was split; undone by joining it with the next line.
class TVorEditUndoTxtLineBreak : public TVorEditUndoItem {
public:
    explicit TVorEditUndoTxtLineBreak(int32_t y) : y_(y) {}
    std::string DebugString() const override;
    bool PerformUndo(TVorObject* caller) override;
    int32_t Y() const { return y_; }

private:
    int32_t y_;
};

// Line Y + 1 was joined to line Y, whose end was at byte column X; undone by
// splitting at X.
class TVorEditUndoTxtLineJoin : public TVorEditUndoItem {
public:
    TVorEditUndoTxtLineJoin(int32_t x, int32_t y) : x_(x), y_(y) {}
    std::string DebugString() const override;
    bool PerformUndo(TVorObject* caller) override;
    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }

private:
    int32_t x_;
    int32_t y_;
};

// A run of Count lines from line Y.
class TVorEditUndoTxtLineRange : public TVorEditUndoItem {
public:
    std::string DebugString() const override;
    int32_t Y() const { return y_; }
    int32_t Count() const { return count_; }

protected:
    TVorEditUndoTxtLineRange(int32_t y, int32_t count) : y_(y), count_(count) {}

    int32_t y_;
    int32_t count_;
};

// Count lines were inserted before line Y; undone by deleting them without
// recording their texts (the later items have emptied them by then).
class TVorEditUndoTxtLinesIns : public TVorEditUndoTxtLineRange {
public:
    TVorEditUndoTxtLinesIns(int32_t y, int32_t count) : TVorEditUndoTxtLineRange(y, count) {}
    bool PerformUndo(TVorObject* caller) override;
};

// Count lines from line Y were deleted; undone by inserting them again: with
// the texts (and flags) the item holds when they went in one step, else as
// empty lines that the delete items recorded before refill.
class TVorEditUndoTxtLinesDel : public TVorEditUndoTxtLineRange {
public:
    TVorEditUndoTxtLinesDel(int32_t y, int32_t count) : TVorEditUndoTxtLineRange(y, count) {}
    TVorEditUndoTxtLinesDel(int32_t y, int32_t count, std::shared_ptr<const TVorLineRunTexts> texts)
        : TVorEditUndoTxtLineRange(y, count), texts_(std::move(texts)) {}
    bool PerformUndo(TVorObject* caller) override;
    // The removed texts, or null when the lines were empty.
    const TVorLineRunTexts* Texts() const { return texts_.get(); }

private:
    std::shared_ptr<const TVorLineRunTexts> texts_;
};

// The texts of Count lines from line Y were replaced in one step; undone by
// putting the texts the item holds (as they lay in the store) back the same
// way, which records the opposite item with the texts it took out. Performing
// the item hands its texts over: it is performed once.
class TVorEditUndoTxtLinesReplace : public TVorEditUndoTxtLineRange {
public:
    TVorEditUndoTxtLinesReplace(int32_t y, std::unique_ptr<TVorHeldLineTexts> texts)
        : TVorEditUndoTxtLineRange(y, texts != nullptr ? texts->Count() : 0), texts_(std::move(texts)) {}
    bool PerformUndo(TVorObject* caller) override;

private:
    std::unique_ptr<TVorHeldLineTexts> texts_;
};

// The flags that lines had before an edit marked them; shared so that the
// common one-line items need no array of their own.
using TVorLineFlagsArray = std::shared_ptr<const std::vector<TVorEditStringFlags>>;

// The three shared one-entry arrays: no flags, {sfModified}, {sfModified, sfSaved}.
const TVorLineFlagsArray& SharedFlagsNone();
const TVorLineFlagsArray& SharedFlagsModified();
const TVorLineFlagsArray& SharedFlagsModifiedSaved();

// Puts back the flags of lines from LineIndex (0-based) on; the inverse item
// records the flags the lines had. A saved flag becomes a plain modified flag
// when the list receiving the inverse has a saved marker it is not at.
class TVorEditUndoMarkModified : public TVorEditUndoItem {
public:
    TVorEditUndoMarkModified(int32_t lineIndex, TVorLineFlagsArray flags)
        : lineIndex_(lineIndex), flags_(std::move(flags)) {}
    std::string DebugString() const override;
    bool PerformUndo(TVorObject* caller) override;
    int32_t LineIndex() const { return lineIndex_; }
    const std::vector<TVorEditStringFlags>& Flags() const;
    // Whether the item refers to one of the shared arrays.
    bool UsesSharedArray() const;

private:
    int32_t lineIndex_;
    TVorLineFlagsArray flags_;
};

// Replacements inside lines made as one edit; undone by the opposite runs
// (the lines and their runs in reverse order, each putting back the text it
// took), which record this item's opposite. With the runs go the flags the
// lines had before the edit marked them, one byte per line of the runs
// (kNoFlags where the edit found the line modified and recorded nothing),
// put back as TVorEditUndoMarkModified puts them back.
class TVorEditUndoTxtReplaceRuns : public TVorEditUndoItem {
public:
    static constexpr uint8_t kNoFlags = 0xFF;
    TVorEditUndoTxtReplaceRuns(TVorReplaceRuns runs, std::vector<uint8_t> flags)
        : runs_(std::move(runs)), flags_(std::move(flags)) {}
    std::string DebugString() const override;
    bool PerformUndo(TVorObject* caller) override;
    const TVorReplaceRuns& Runs() const { return runs_; }
    const std::vector<uint8_t>& Flags() const { return flags_; }

private:
    TVorReplaceRuns runs_;
    std::vector<uint8_t> flags_;
};

}  // namespace vor
