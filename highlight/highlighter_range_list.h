#pragma once
// The per-line end states of one highlighter in one line store, and the span
// of lines whose stored state may be stale.
//
// A highlighter scans a line starting from the state at the end of the line
// before. The range list keeps that state for every line (an opaque
// pointer-sized value: a small integer for plain highlighters, the address of
// a shared, interned state object for fold highlighters, so that equal states
// are always equal values; zero means nothing stored yet) and widens its
// invalid span when the line store reports changed, inserted or deleted
// lines. The highlighter's rescans (highlight/highlighter_base.h) scan from
// the first invalid line and clear the span.
//
// The list is attached to the line store under the highlighter's range key
// and counts the attachments of that highlighter to the store.

#include <cstdint>

#include "text/edit_storage_mem.h"

namespace vor {

// A highlighter's scanner state at a line end, as stored per line.
using TVorRangeValue = const void*;

// Plain highlighters keep small integers as their state.
inline TVorRangeValue RangeFromInt(uintptr_t value) { return reinterpret_cast<TVorRangeValue>(value); }
inline uintptr_t RangeToInt(TVorRangeValue value) { return reinterpret_cast<uintptr_t>(value); }

class TVorHighlighterRangeList : public TVorManagedStorageMem {
public:
    // The size of the base record: one state value.
    static constexpr int32_t kRangeRecordSize = static_cast<int32_t>(sizeof(TVorRangeValue));

    // itemSize: bytes per record. Descendants that keep more per line pass a
    // larger size (at least kRangeRecordSize, else ERangeError); the state
    // value is the first kRangeRecordSize bytes of each record. RefCount 1,
    // no invalid span.
    explicit TVorHighlighterRangeList(int32_t itemSize = kRangeRecordSize);

    // A line's stored end state (index 0 .. Count() - 1, else ERangeError).
    // Descendants that keep typed records override both.
    virtual TVorRangeValue GetRangeAt(int32_t index) const;
    virtual void SetRangeAt(int32_t index, TVorRangeValue value);

    // Attachments of the owning highlighter to the line store.
    int32_t RefCount() const { return refCount_; }
    void IncRefCount() { ++refCount_; }
    void DecRefCount() { --refCount_; }

    // First line whose stored state may be stale; -1 when none.
    int32_t FirstInvalidLine() const { return firstInvalidLine_; }
    // Last line marked stale; -1 when none; may lie one past the last line.
    int32_t LastInvalidLine() const { return lastInvalidLine_; }
    // First line of a rescan that runs in steps; -1 when none.
    int32_t RescanStartLine() const { return rescanStartLine_; }
    // For descendants and tests that set up a span directly.
    void SetInvalidSpan(int32_t firstLine, int32_t lastLine) {
        firstInvalidLine_ = firstLine;
        lastInvalidLine_ = lastLine;
    }

    // Lines 0 .. Count() - 1 become invalid.
    void InvalidateAll();
    // No invalid span and no stepped rescan.
    void ClearInvalid();
    // A rescan step finished before `line`: remembers where the stepped rescan
    // began (the first step's first line) and moves the span's start. The
    // span's end is raised to line - 2 when below, so that an edit before the
    // next step cannot drop `line` from the span.
    void AdvanceFirstInvalid(int32_t line);
    // Where the running rescan began: RescanStartLine, else FirstInvalidLine.
    // (An edit above RescanStartLine between two steps moves it up with the
    // span's start, so the final report covers the lines rescanned for it.)
    int32_t GetRescanStart() const;
    // True when a first invalid line is set.
    bool HasInvalidLines() const { return firstInvalidLine_ >= 0; }

    // Hooks of the line store (rows are already opened or removed).
    // Texts of lines index .. index + count - 1 changed: they join the span.
    void LineTextChanged(int32_t index, int32_t count) override;
    // The inserted lines and the line after them join the span; a span
    // below the insertion moves down with its lines.
    void InsertedLines(int32_t index, int32_t count) override;
    // The line that took the place of the deleted ones joins the span;
    // lines removed at the end of the text mark nothing.
    void DeletedLines(int32_t index, int32_t count) override;

private:
    void KeepRescanStartCovered();

    int32_t refCount_ = 1;
    int32_t firstInvalidLine_ = -1;
    int32_t lastInvalidLine_ = -1;
    int32_t rescanStartLine_ = -1;
};

}  // namespace vor
