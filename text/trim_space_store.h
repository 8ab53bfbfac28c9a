#pragma once
// The trimmer's lock store: the kept spaces of the lines edited while the
// trimmer is locked, at most one entry per line, in line order. An edit
// costs what it changes: finding, storing and erasing a line's entry and
// moving every entry behind inserted or deleted lines take logarithmic time
// in the number of entries, whatever order the lines are edited in (a
// backwards replace-all edits them from the last to the first).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vor {

struct TVorEditTrimSpaceListEntry {
    int32_t LineIndex = 0;       // 0-based
    std::string TrimmedSpaces;   // may be empty
};

class TVorEditTrimSpaceList {
public:
    TVorEditTrimSpaceList();
    ~TVorEditTrimSpaceList();
    TVorEditTrimSpaceList(const TVorEditTrimSpaceList&) = delete;
    TVorEditTrimSpaceList& operator=(const TVorEditTrimSpaceList&) = delete;

    void Clear();
    int32_t Count() const { return count_; }
    // The spaces stored for `line`, or null when it has no entry. Valid until
    // the next change of the store.
    const std::string* Find(int32_t line) const;
    // Gives `line` the spaces, adding its entry when it has none.
    void Store(int32_t line, const std::string& spaces);
    // Removes the entry of `line`; false when there was none.
    bool Erase(int32_t line);
    // Lines changed in number: count > 0 lines were inserted at `index`, so
    // entries at or after it move down by count; count < 0: -count lines
    // were deleted from `index`, so their entries go and later ones move up.
    void Shift(int32_t index, int32_t count);
    // Every entry in line order; the store is left empty.
    std::vector<TVorEditTrimSpaceListEntry> TakeAll();

private:
    struct TNode;
    using TNodePtr = std::unique_ptr<TNode>;
    // Splits `tree` into the entries with lines below `line` and the rest.
    static void Split(TNodePtr tree, int32_t line, TNodePtr& below, TNodePtr& rest);
    static TNodePtr Merge(TNodePtr left, TNodePtr right);
    static int32_t Size(const TNodePtr& tree);
    uint32_t NextPriority();

    TNodePtr root_;
    int32_t count_ = 0;
    uint32_t seed_ = 0x9E3779B9u;
};

}  // namespace vor
