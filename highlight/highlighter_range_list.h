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
// A text has few distinct states, so a line does not hold its state itself
// but the index of an entry in the list's table of the distinct pairs of
// state and extra value (a descendant's own per-line data) that lines hold.
// An index takes one byte per line while the table has at most 256 entries,
// two up to 65536, four beyond. Entry 0 is the empty pair (no state, extra
// 0), which every new row holds. Entries that no row holds any more are
// found when the table has doubled since the last look and are used again.
//
// The list is attached to the line store under the highlighter's range key
// and counts the attachments of that highlighter to the store.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "text/edit_storage_mem.h"

namespace vor {

// A highlighter's scanner state at a line end, as stored per line.
using TVorRangeValue = const void*;

// Plain highlighters keep small integers as their state.
inline TVorRangeValue RangeFromInt(uintptr_t value) { return reinterpret_cast<TVorRangeValue>(value); }
inline uintptr_t RangeToInt(TVorRangeValue value) { return reinterpret_cast<uintptr_t>(value); }

class TVorHighlighterRangeList : public TVorManagedStorageMem {
public:
    // The size of a state value, which records of their own start with.
    static constexpr int32_t kRangeRecordSize = static_cast<int32_t>(sizeof(TVorRangeValue));

    // A list of table indices (one byte per line to begin with). RefCount 1,
    // no invalid span.
    TVorHighlighterRangeList();
    // For descendants that keep records of their own, itemSize bytes per
    // line (at least kRangeRecordSize, else ERangeError), beginning with the
    // state value; typed records override GetRangeAt and SetRangeAt.
    explicit TVorHighlighterRangeList(int32_t itemSize);

    // A line's stored end state (index 0 .. Count() - 1, else ERangeError).
    virtual TVorRangeValue GetRangeAt(int32_t index) const;
    virtual void SetRangeAt(int32_t index, TVorRangeValue value);

    // Table entries in use or free, the empty one included; 0 for records
    // of their own. For tests and measurements.
    int32_t TableCount() const { return static_cast<int32_t>(entries_.size()); }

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

protected:
    // A descendant's own value beside the state of a line (0 .. Count() - 1,
    // else ERangeError); 0 for a new row. Only lists of table indices.
    uint64_t ExtraAt(int32_t index) const;
    void SetExtraAt(int32_t index, uint64_t extra);
    // Both at once; answers whether either changed.
    bool SetRangeAndExtraAt(int32_t index, TVorRangeValue value, uint64_t extra);

private:
    struct TEntry {
        TVorRangeValue Value = nullptr;
        uint64_t Extra = 0;
        friend bool operator==(const TEntry&, const TEntry&) = default;
    };
    struct TEntryHash {
        size_t operator()(const TEntry& e) const noexcept;
    };

    void KeepRescanStartCovered();
    // The table index row `index` holds (range checked).
    uint32_t EntryIndexAt(int32_t index) const;
    void SetEntryIndexAt(int32_t index, uint32_t entry);
    // The index of an entry equal to `entry`, made when there is none.
    uint32_t Intern(const TEntry& entry);
    // Frees the entries no slot holds (rows past the count included).
    void CollectUnused();

    bool indexed_ = false;
    // [0] is the empty entry; free entries are listed in freeEntries_.
    std::vector<TEntry> entries_;
    std::vector<uint32_t> freeEntries_;
    std::unordered_map<TEntry, uint32_t, TEntryHash> entryIndex_;
    // The entry interned last: consecutive lines mostly hold the same one.
    uint32_t lastEntry_ = 0;
    // Entries interned recently, by their hash: most lines of a text end in
    // one of a few states, found here without a search of the map. Only
    // entries in use are named here (cleared when entries are freed).
    static constexpr size_t kRecentSlots = 64;
    std::array<uint32_t, kRecentSlots> recent_{};
    // A new entry beyond this table size first looks for unused ones.
    size_t collectAt_ = 256;

    int32_t refCount_ = 1;
    int32_t firstInvalidLine_ = -1;
    int32_t lastInvalidLine_ = -1;
    int32_t rescanStartLine_ = -1;
};

}  // namespace vor
