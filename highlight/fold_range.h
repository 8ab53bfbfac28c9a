#pragma once
// The state of a fold highlighter at a line end, and what makes such states
// cheap to store and compare.
//
// Every distinct stack of open blocks is one node of a shared tree of block
// types (TVorCustomCodeFoldBlock): pushing a block steps to the child of the
// current top with that type, popping steps to the parent, so a stack is
// identified by its top node alone.
//
// TVorCustomHighlighterRange is the scanner state: fold and nest levels,
// their lowest values on the current line, the descendant's own scanner
// state (RangeType) and the top of the block stack.
//
// TVorCustomHighlighterRanges interns states: every distinct state is kept
// once, as an immutable object, and a line stores the address of that
// object. Two lines have equal states exactly when they store the same
// address. There is one store per highlighter class, shared by all
// highlighters of that class and freed with the last of them.
//
// A store may release the states that no line refers to any more (the tag
// highlighters, whose states carry open tag names, need it: every renamed
// tag would otherwise leave a state per line behind). The lines then count
// their references (TVorInternedRangeRef); a state whose count falls to 0
// is freed, and of the states handed out but never stored only the newest
// is kept. Each counted reference also holds the store itself, so a line
// list may outlive every highlighter of its class.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <typeindex>
#include <utility>

#include "base/object.h"
#include "base/ref_counted.h"
#include "highlight/fold_config.h"

namespace vor {

class TVorCustomCodeFoldBlock : public TVorObject {
public:
    TVorCustomCodeFoldBlock() = default;
    // Frees the children and their subtrees (without recursion, so that
    // stacks of any depth can be freed).
    ~TVorCustomCodeFoldBlock() override;

    TVorFoldBlockType BlockType() const { return blockType_; }
    TVorCustomCodeFoldBlock* Parent() const { return parent_; }
    // Blocks between this one and the root.
    int32_t Depth() const { return depth_; }
    int32_t ChildCount() const { return static_cast<int32_t>(children_.size()); }

    // The child of that type; created (of this block's class) on first
    // request. One child per type.
    TVorCustomCodeFoldBlock* GetChild(TVorFoldBlockType type);
    // Sets the type of a root block; a block with a parent throws
    // EVorEditError "Attempt to modify a FoldBlock".
    void InitRootBlockType(TVorFoldBlockType type);

protected:
    // A new block of this object's class (descendants that add data
    // override it).
    virtual std::unique_ptr<TVorCustomCodeFoldBlock> NewInstance() const;

private:
    TVorFoldBlockType blockType_ = 0;
    TVorCustomCodeFoldBlock* parent_ = nullptr;
    int32_t depth_ = 0;
    // Ordered by the block type as an unsigned value.
    std::map<TVorFoldBlockType, std::unique_ptr<TVorCustomCodeFoldBlock>> children_;
    // The child found last, tried before the map: a block mostly holds the
    // same kind of block again and again.
    TVorCustomCodeFoldBlock* lastChild_ = nullptr;
};

class TVorCustomHighlighterRanges;

class TVorCustomHighlighterRange : public TVorObject {
public:
    TVorCustomHighlighterRange() = default;

    // A new range of the template's class holding the template's values. A
    // class whose NewInstance makes objects of another class is rejected
    // with an internal error (EVorEditError).
    static std::unique_ptr<TVorCustomHighlighterRange> CreateFrom(const TVorCustomHighlighterRange& tmpl);

    // A cleared range of this object's class; every descendant overrides it.
    virtual std::unique_ptr<TVorCustomHighlighterRange> NewInstance() const;

    // A total order, 0 exactly when all fields are equal: RangeType
    // (unsigned, larger first), then TopBlock (address, smaller first), then
    // MinimumNestLevel, NestLevel, MinimumFoldLevel and FoldLevel (smaller
    // first). The result is -1, 0 or 1.
    virtual int Compare(const TVorCustomHighlighterRange& other) const;
    // Pushes the child of the top block with that type; the fold level goes
    // up too when increaseLevel is set. Returns the new top, or nullptr when
    // MaxFoldLevel is reached or a level counter cannot go higher (then
    // nothing changes).
    virtual TVorCustomCodeFoldBlock* Add(TVorFoldBlockType blockType, bool increaseLevel);
    // Steps to the parent of the top block, lowering the nest level (and the
    // fold level with decreaseLevel) and their minimums; nothing at the root.
    virtual void Pop(bool decreaseLevel);
    // The highest fold level Add may create; -1 for no limit.
    virtual int32_t MaxFoldLevel() const { return -1; }
    // All levels and RangeType 0, no top block.
    virtual void Clear();
    // Copies all fields; nullptr clears them.
    virtual void Assign(const TVorCustomHighlighterRange* source);
    // A value of the fields a descendant adds (0 here), which the interning
    // store mixes into its hash of recent states: states that differ only
    // there then do not compete for one slot.
    virtual uint64_t OwnFieldsHash() const { return 0; }

    int32_t FoldLevel() const { return foldLevel_; }
    int32_t NestLevel() const { return nestLevel_; }
    int32_t MinimumFoldLevel() const { return minimumFoldLevel_; }
    int32_t MinimumNestLevel() const { return minimumNestLevel_; }
    uintptr_t RangeType() const { return rangeType_; }
    TVorCustomCodeFoldBlock* TopBlock() const { return topBlock_; }

    void SetFoldLevel(int32_t value) { foldLevel_ = value; }
    void SetNestLevel(int32_t value) { nestLevel_ = value; }
    void SetMinimumFoldLevel(int32_t value) { minimumFoldLevel_ = value; }
    void SetMinimumNestLevel(int32_t value) { minimumNestLevel_ = value; }
    void SetRangeType(uintptr_t value) { rangeType_ = value; }
    void SetTopBlock(TVorCustomCodeFoldBlock* value) { topBlock_ = value; }

    // For an interned state: the store that holds it (nullptr for any other
    // range) and the counted line references to it.
    TVorCustomHighlighterRanges* InternedIn() const { return internedIn_; }
    int32_t LineReferences() const { return lineReferences_; }

private:
    friend class TVorCustomHighlighterRanges;

    mutable TVorCustomHighlighterRanges* internedIn_ = nullptr;
    mutable int32_t lineReferences_ = 0;
    int32_t foldLevel_ = 0;
    int32_t nestLevel_ = 0;
    int32_t minimumFoldLevel_ = 0;
    int32_t minimumNestLevel_ = 0;
    uintptr_t rangeType_ = 0;
    TVorCustomCodeFoldBlock* topBlock_ = nullptr;
};

// The interning store of one highlighter class.
class TVorCustomHighlighterRanges : public TVorRefCounted {
public:
    // The store of a highlighter class, created on first use; takes a
    // reference for the caller (release it with ReleaseReference or hold it
    // in a TVorRef that adopts it, see AcquireRangeStore).
    static TVorCustomHighlighterRanges* GetRangeStore(std::type_index highlighterClass);
    // The same as a holder that owns the reference taken.
    static TVorRef<TVorCustomHighlighterRanges> AcquireRangeStore(std::type_index highlighterClass);
    // Live stores (for tests and diagnostics).
    static int32_t StoreCount();

    // The interned range equal to `range` (by Compare); a copy of it is
    // interned when there is none. nullptr for nullptr. While the store
    // releases unused states, a state returned here stays valid until it is
    // stored in a line or until the next new state is interned.
    const TVorCustomHighlighterRange* GetEqual(const TVorCustomHighlighterRange* range);
    // Interned ranges.
    int32_t Count() const { return static_cast<int32_t>(ranges_.size()); }

    // Whether states that no line refers to are freed; off by default. Turn
    // it on before anything is interned, and only when every line list that
    // stores these states counts its references.
    bool ReleasesUnused() const { return releasesUnused_; }
    void SetReleasesUnused(bool value) { releasesUnused_ = value; }
    // One more line refers to `range` (interned here); holds the store too.
    void AddLineReference(const TVorCustomHighlighterRange* range);
    // A line no longer refers to `range`; frees it when it was the last one
    // and the store releases unused states. Releases the store's reference
    // taken by AddLineReference, which may free the store.
    void ReleaseLineReference(const TVorCustomHighlighterRange* range);
    std::type_index HighlighterClass() const { return highlighterClass_; }

protected:
    // Leaves the global list of stores and frees every interned range.
    ~TVorCustomHighlighterRanges() override;

private:
    explicit TVorCustomHighlighterRanges(std::type_index highlighterClass);

    struct TLess {
        using is_transparent = void;
        static const TVorCustomHighlighterRange* P(const TVorCustomHighlighterRange* p) { return p; }
        static const TVorCustomHighlighterRange* P(const std::unique_ptr<const TVorCustomHighlighterRange>& p) {
            return p.get();
        }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return P(a)->Compare(*P(b)) < 0;
        }
    };

    std::type_index highlighterClass_;
    std::set<std::unique_ptr<const TVorCustomHighlighterRange>, TLess> ranges_;
    bool releasesUnused_ = false;
    // The newest state interned that no line has stored yet.
    const TVorCustomHighlighterRange* fresh_ = nullptr;
    // The state GetEqual answered last: consecutive lines mostly end in the
    // same state, and one comparison then saves the search of the tree.
    const TVorCustomHighlighterRange* lastEqual_ = nullptr;
    // States answered recently, by a hash of their fields (the base's and
    // OwnFieldsHash): a text goes back and forth between a few dozen states,
    // and one comparison with the state in the slot mostly saves the search.
    // A freed state leaves the slots.
    static constexpr size_t kRecentSlots = 256;
    static size_t RecentSlot(const TVorCustomHighlighterRange& range);
    void Forget(const TVorCustomHighlighterRange* range);
    std::array<const TVorCustomHighlighterRange*, kRecentSlots> recent_{};
};

using TVorRangeStoreRef = TVorRef<TVorCustomHighlighterRanges>;

// A counted reference of a line to an interned state (or to nothing). Values
// that were not interned by a store are kept without counting.
class TVorInternedRangeRef {
public:
    TVorInternedRangeRef() = default;
    explicit TVorInternedRangeRef(const TVorCustomHighlighterRange* range) : range_(range) { Acquire(range_); }
    TVorInternedRangeRef(const TVorInternedRangeRef& other) : TVorInternedRangeRef(other.range_) {}
    TVorInternedRangeRef(TVorInternedRangeRef&& other) noexcept : range_(std::exchange(other.range_, nullptr)) {}
    ~TVorInternedRangeRef() { Release(std::exchange(range_, nullptr)); }
    TVorInternedRangeRef& operator=(const TVorInternedRangeRef& other) {
        if (this != &other) Reset(other.range_);
        return *this;
    }
    TVorInternedRangeRef& operator=(TVorInternedRangeRef&& other) noexcept {
        if (this != &other) Release(std::exchange(range_, std::exchange(other.range_, nullptr)));
        return *this;
    }

    // Refers to `range` instead; the new reference is taken before the old
    // one is released.
    void Reset(const TVorCustomHighlighterRange* range) {
        Acquire(range);
        Release(std::exchange(range_, range));
    }
    const TVorCustomHighlighterRange* Get() const { return range_; }

private:
    static void Acquire(const TVorCustomHighlighterRange* range) {
        if (range && range->InternedIn()) range->InternedIn()->AddLineReference(range);
    }
    static void Release(const TVorCustomHighlighterRange* range) noexcept {
        if (range && range->InternedIn()) range->InternedIn()->ReleaseLineReference(range);
    }

    const TVorCustomHighlighterRange* range_ = nullptr;
};

}  // namespace vor
