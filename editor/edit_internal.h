#pragma once
// Small helpers that several sources of the editor control share: scoped
// locks of the undo lists and the indentation of a line.

#include <cstdint>
#include <string>
#include <string_view>

#include "text/undo_list.h"

namespace vor::edit_internal {

// Locks undo lists for a scope; they are unlocked on every way out, so
// that a failing edit cannot leave a list dropping every later item. Lock
// and Unlock may be paired again inside the scope.
class TListsLock {
public:
    TListsLock(TVorEditUndoList* first, TVorEditUndoList* second = nullptr) : first_(first), second_(second) {
        Lock();
    }
    ~TListsLock() { Unlock(); }
    TListsLock(const TListsLock&) = delete;
    TListsLock& operator=(const TListsLock&) = delete;

    void Lock() {
        if (locked_) return;
        if (first_ != nullptr) first_->Lock();
        if (second_ != nullptr) second_->Lock();
        locked_ = true;
    }
    void Unlock() {
        if (!locked_) return;
        locked_ = false;
        if (first_ != nullptr) first_->Unlock();
        if (second_ != nullptr) second_->Unlock();
    }

private:
    TVorEditUndoList* first_;
    TVorEditUndoList* second_;
    bool locked_ = false;
};

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The number of leading space and tab bytes.
inline int32_t LeadingBlanks(std::string_view line) {
    int32_t n = 0;
    while (static_cast<size_t>(n) < line.size() && IsBlank(line[static_cast<size_t>(n)])) ++n;
    return n;
}

}  // namespace vor::edit_internal
