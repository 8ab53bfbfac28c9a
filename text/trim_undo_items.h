#pragma once
// The undo items of the trailing-space trimmer. Kept spaces are not in the
// line store, so its text items cannot restore them: these five items record
// every change of kept spaces. Each applies itself through the trimmer's
// kept-space primitives, which record the opposite item in the current undo
// list, so the same classes serve undo and redo. Performed on anything other
// than a trimmer they answer false and change nothing. Lines and positions
// count from 1.

#include <cstdint>
#include <string>
#include <utility>

#include "text/undo_list.h"

namespace vor {

class TVorEditStringTrimmingList;

// The last Len bytes of line PosY's stored text went to the front of its
// kept spaces.
class TVorEditUndoTrimMoveTo : public TVorEditUndoItem {
public:
    TVorEditUndoTrimMoveTo(int32_t posY, int32_t len) : posY_(posY), len_(len) {}
    std::string DebugString() const override;
    bool PerformUndo(TVorObject* caller) override;
    int32_t PosY() const { return posY_; }
    int32_t Len() const { return len_; }

private:
    int32_t posY_;
    int32_t len_;
};

// The first Len bytes of line PosY's kept spaces went to the end of its
// stored text.
class TVorEditUndoTrimMoveFrom : public TVorEditUndoItem {
public:
    TVorEditUndoTrimMoveFrom(int32_t posY, int32_t len) : posY_(posY), len_(len) {}
    std::string DebugString() const override;
    bool PerformUndo(TVorObject* caller) override;
    int32_t PosY() const { return posY_; }
    int32_t Len() const { return len_; }

private:
    int32_t posY_;
    int32_t len_;
};

// Len bytes were inserted into the kept spaces at PosX.
class TVorEditUndoTrimInsert : public TVorEditUndoItem {
public:
    TVorEditUndoTrimInsert(int32_t posX, int32_t posY, int32_t len) : posX_(posX), posY_(posY), len_(len) {}
    std::string DebugString() const override;
    bool PerformUndo(TVorObject* caller) override;
    int32_t PosX() const { return posX_; }
    int32_t PosY() const { return posY_; }
    int32_t Len() const { return len_; }

private:
    int32_t posX_;
    int32_t posY_;
    int32_t len_;
};

// Text was removed from the kept spaces at PosX.
class TVorEditUndoTrimDelete : public TVorEditUndoItem {
public:
    TVorEditUndoTrimDelete(int32_t posX, int32_t posY, std::string text)
        : posX_(posX), posY_(posY), text_(std::move(text)) {}
    std::string DebugString() const override;
    bool PerformUndo(TVorObject* caller) override;
    int32_t PosX() const { return posX_; }
    int32_t PosY() const { return posY_; }
    const std::string& Text() const { return text_; }

private:
    int32_t posX_;
    int32_t posY_;
    std::string text_;
};

// The kept spaces Text of line PosY were dropped (the caret left the line
// or a lock ended). Undoing puts them back in front of the kept spaces and
// records nothing.
class TVorEditUndoTrimForget : public TVorEditUndoItem {
public:
    TVorEditUndoTrimForget(int32_t posY, std::string text) : posY_(posY), text_(std::move(text)) {}
    std::string DebugString() const override;
    bool PerformUndo(TVorObject* caller) override;
    int32_t PosY() const { return posY_; }
    const std::string& Text() const { return text_; }

private:
    int32_t posY_;
    std::string text_;
};

}  // namespace vor
