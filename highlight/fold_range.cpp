/*
 * Keeps the stacks of open fold blocks in a shared tree and stores each distinct scanner state
 * once. A scanner changes its own range through Add and Pop, which move topBlock_ along nodes that
 * GetChild creates on demand; GetEqual then looks that range up and returns the stored copy.
 * Compare uses the address of the top block, so two ranges can be equal only when their stacks
 * come from the same tree. Line references count the state and its store together, so releasing
 * one may free either. The list of stores is a plain global without a lock, so concurrent calls
 * need outside locking.
 */
#include "highlight/fold_range.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/editor_types.h"

namespace vor {

// ---------------------------------------------------------------------------
// TVorCustomCodeFoldBlock

TVorCustomCodeFoldBlock::~TVorCustomCodeFoldBlock() {
    // A stack of unmatched openers is a chain as deep as the number of
    // openers; freeing it recursively could overflow the call stack.
    std::vector<std::unique_ptr<TVorCustomCodeFoldBlock>> pending;
    for (auto& entry : children_) pending.push_back(std::move(entry.second));
    children_.clear();
    while (!pending.empty()) {
        std::unique_ptr<TVorCustomCodeFoldBlock> block = std::move(pending.back());
        pending.pop_back();
        // Emptying the map before `block` goes out of scope leaves its own destructor nothing to
        // descend into, so destructor calls nest two deep whatever the depth of the tree.
        for (auto& entry : block->children_) pending.push_back(std::move(entry.second));
        block->children_.clear();
    }
}

std::unique_ptr<TVorCustomCodeFoldBlock> TVorCustomCodeFoldBlock::NewInstance() const {
    return std::make_unique<TVorCustomCodeFoldBlock>();
}

TVorCustomCodeFoldBlock* TVorCustomCodeFoldBlock::GetChild(TVorFoldBlockType type) {
    // lastChild_ cannot dangle here, because children leave the map only in the destructor.
    if (lastChild_ && lastChild_->blockType_ == type) return lastChild_;
    auto it = children_.find(type);
    if (it != children_.end()) return lastChild_ = it->second.get();
    // Checked before anything is created, so depth_ + 1 below cannot overflow and a refused child
    // leaves the map unchanged.
    if (depth_ == std::numeric_limits<int32_t>::max()) throw ERangeError("Range check error: fold blocks nested too deep");
    std::unique_ptr<TVorCustomCodeFoldBlock> child = NewInstance();
    child->blockType_ = type;
    child->parent_ = this;
    child->depth_ = depth_ + 1;
    // The raw address is taken first because `child` is empty after the move. The block itself
    // stays at this address, which ranges rely on when they keep it as their top.
    TVorCustomCodeFoldBlock* result = child.get();
    children_.emplace(type, std::move(child));
    return lastChild_ = result;
}

void TVorCustomCodeFoldBlock::InitRootBlockType(TVorFoldBlockType type) {
    // A child's type is also its key in the parent's map, so changing it would make GetChild
    // answer with a block of another type. A root has no such key.
    if (parent_) throw EVorEditError("Attempt to modify a FoldBlock");
    blockType_ = type;
}

// ---------------------------------------------------------------------------
// TVorCustomHighlighterRange

std::unique_ptr<TVorCustomHighlighterRange> TVorCustomHighlighterRange::CreateFrom(
    const TVorCustomHighlighterRange& tmpl) {
    std::unique_ptr<TVorCustomHighlighterRange> range = tmpl.NewInstance();
    const TVorCustomHighlighterRange* made = range.get();
    // Catches a descendant that does not override NewInstance: it would get an object of its
    // parent class, which has no room for the fields the descendant adds.
    if (made == nullptr || typeid(*made) != typeid(tmpl))
        throw EVorEditError(std::string("Internal error: range created from a template of another class (") +
                            typeid(tmpl).name() + ")");
    range->Assign(&tmpl);
    return range;
}

std::unique_ptr<TVorCustomHighlighterRange> TVorCustomHighlighterRange::NewInstance() const {
    return std::make_unique<TVorCustomHighlighterRange>();
}

namespace {
template <class T>
int CompareValues(T a, T b) {
    // Compares instead of subtracting, since the difference of two levels near opposite ends of
    // int32_t would overflow.
    return a < b ? -1 : (b < a ? 1 : 0);
}
}  // namespace

int TVorCustomHighlighterRange::Compare(const TVorCustomHighlighterRange& other) const {
    // The order is reversed for this field alone: range type 5 against 3 gives -1, so 5 sorts
    // first.
    if (rangeType_ != other.rangeType_) return rangeType_ > other.rangeType_ ? -1 : 1;
    // Addresses are compared as integers because the language leaves `<` between pointers to
    // unrelated objects unspecified.
    const auto top = reinterpret_cast<uintptr_t>(topBlock_);
    const auto otherTop = reinterpret_cast<uintptr_t>(other.topBlock_);
    if (int c = CompareValues(top, otherTop)) return c;
    if (int c = CompareValues(minimumNestLevel_, other.minimumNestLevel_)) return c;
    if (int c = CompareValues(nestLevel_, other.nestLevel_)) return c;
    if (int c = CompareValues(minimumFoldLevel_, other.minimumFoldLevel_)) return c;
    return CompareValues(foldLevel_, other.foldLevel_);
}

TVorCustomCodeFoldBlock* TVorCustomHighlighterRange::Add(TVorFoldBlockType blockType, bool increaseLevel) {
    const int32_t maxLevel = MaxFoldLevel();
    // A full fold level refuses every push, even one that would not raise it: with a limit of 3
    // and foldLevel_ 3, Add returns nullptr for either value of increaseLevel. The caller must
    // then skip the matching Pop, which would otherwise close the block below.
    if (maxLevel > 0 && foldLevel_ >= maxLevel) return nullptr;
    // The counters saturate: at their limit nothing more is pushed, so any
    // number of unmatched openers still scans.
    constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
    if (nestLevel_ == kTop || (increaseLevel && foldLevel_ == kTop)) return nullptr;
    if (!topBlock_) return nullptr;  // a cleared range has no stack to push on
    // GetChild may throw, so it runs before any field of the range changes.
    TVorCustomCodeFoldBlock* top = topBlock_->GetChild(blockType);
    topBlock_ = top;
    ++nestLevel_;
    if (increaseLevel) ++foldLevel_;
    return top;
}

void TVorCustomHighlighterRange::Pop(bool decreaseLevel) {
    if (!topBlock_ || !topBlock_->Parent()) return;
    constexpr int32_t kBottom = std::numeric_limits<int32_t>::min();
    topBlock_ = topBlock_->Parent();
    if (nestLevel_ > kBottom) --nestLevel_;
    // Add and Pop never raise a minimum. From nest level 2 with minimum 2, two pops and one push
    // end at level 1 with minimum 0, so the minimum has to be set anew when a line starts.
    if (nestLevel_ < minimumNestLevel_) minimumNestLevel_ = nestLevel_;
    if (decreaseLevel) {
        if (foldLevel_ > kBottom) --foldLevel_;
        if (foldLevel_ < minimumFoldLevel_) minimumFoldLevel_ = foldLevel_;
    }
}

void TVorCustomHighlighterRange::Clear() {
    foldLevel_ = 0;
    nestLevel_ = 0;
    minimumFoldLevel_ = 0;
    minimumNestLevel_ = 0;
    rangeType_ = 0;
    topBlock_ = nullptr;
}

void TVorCustomHighlighterRange::Assign(const TVorCustomHighlighterRange* source) {
    if (!source) {
        Clear();
        return;
    }
    // internedIn_ and lineReferences_ are left out on purpose: they belong to the object's place
    // in a store, not to the state, so a copy of an interned range starts out as an ordinary one.
    foldLevel_ = source->foldLevel_;
    nestLevel_ = source->nestLevel_;
    minimumFoldLevel_ = source->minimumFoldLevel_;
    minimumNestLevel_ = source->minimumNestLevel_;
    rangeType_ = source->rangeType_;
    topBlock_ = source->topBlock_;
}

// ---------------------------------------------------------------------------
// TVorCustomHighlighterRanges

namespace {
// All live stores; created with the first and freed with the last.
std::vector<TVorCustomHighlighterRanges*>* gRangeStores = nullptr;
}  // namespace

TVorCustomHighlighterRanges::TVorCustomHighlighterRanges(std::type_index highlighterClass)
    : highlighterClass_(highlighterClass) {}

TVorCustomHighlighterRanges::~TVorCustomHighlighterRanges() {
    if (gRangeStores) {
        // The list holds plain pointers without a reference, so a dying store must remove itself,
        // or GetRangeStore would hand out a freed object.
        std::erase(*gRangeStores, this);
        if (gRangeStores->empty()) {
            delete gRangeStores;
            gRangeStores = nullptr;
        }
    }
}

TVorCustomHighlighterRanges* TVorCustomHighlighterRanges::GetRangeStore(std::type_index highlighterClass) {
    if (!gRangeStores) gRangeStores = new std::vector<TVorCustomHighlighterRanges*>();
    auto it = std::find_if(gRangeStores->begin(), gRangeStores->end(),
                           [&](const TVorCustomHighlighterRanges* s) { return s->highlighterClass_ == highlighterClass; });
    TVorCustomHighlighterRanges* store;
    if (it != gRangeStores->end()) {
        store = *it;
    } else {
        store = new TVorCustomHighlighterRanges(highlighterClass);
        gRangeStores->push_back(store);
    }
    store->AddReference();
    return store;
}

TVorRef<TVorCustomHighlighterRanges> TVorCustomHighlighterRanges::AcquireRangeStore(
    std::type_index highlighterClass) {
    TVorCustomHighlighterRanges* store = GetRangeStore(highlighterClass);
    // The holder must exist before the release below; in the other order a store just created
    // could lose its only reference and be freed.
    TVorRef<TVorCustomHighlighterRanges> ref(store);
    store->ReleaseReference();  // the holder's reference replaces the one just taken
    return ref;
}

int32_t TVorCustomHighlighterRanges::StoreCount() {
    return gRangeStores ? static_cast<int32_t>(gRangeStores->size()) : 0;
}

size_t TVorCustomHighlighterRanges::RecentSlot(const TVorCustomHighlighterRange& range) {
    uint64_t x = range.rangeType_ ^ reinterpret_cast<uintptr_t>(range.topBlock_);
    x = x * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(range.foldLevel_);
    x = x * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(range.nestLevel_);
    // Both minimums share one word, fold in the upper half and nest in the lower. Without the
    // inner uint32_t cast a nest minimum of -1 would sign-extend and overwrite the upper half.
    x = x * 0x9E3779B97F4A7C15ull +
        (static_cast<uint64_t>(static_cast<uint32_t>(range.minimumFoldLevel_)) << 32 |
         static_cast<uint32_t>(range.minimumNestLevel_));
    x = x * 0x9E3779B97F4A7C15ull + range.OwnFieldsHash();
    x *= 0x9E3779B97F4A7C15ull;
    // Multiplication carries differences upwards, so the top bits are the best mixed. Eight of
    // them give 0 to 255, which just covers kRecentSlots; a larger table would need a smaller
    // shift.
    return static_cast<size_t>(x >> 56) % kRecentSlots;
}

void TVorCustomHighlighterRanges::Forget(const TVorCustomHighlighterRange* range) {
    if (lastEqual_ == range) lastEqual_ = nullptr;
    // Every slot: a descendant's order need not keep equal states in one.
    for (const TVorCustomHighlighterRange*& recent : recent_)
        if (recent == range) recent = nullptr;
}

const TVorCustomHighlighterRange* TVorCustomHighlighterRanges::GetEqual(const TVorCustomHighlighterRange* range) {
    if (!range) return nullptr;
    if (lastEqual_ && lastEqual_->Compare(*range) == 0) return lastEqual_;
    // A reference to the slot, so the assignments below refill it. Two states sharing a slot only
    // cost a search, since Compare decides whether the entry fits.
    const TVorCustomHighlighterRange*& recent = recent_[RecentSlot(*range)];
    if (recent && recent->Compare(*range) == 0) return lastEqual_ = recent;
    auto it = ranges_.find(range);
    if (it != ranges_.end()) return lastEqual_ = recent = it->get();
    // Copied before anything is removed, so an exception from CreateFrom leaves the store as it
    // was.
    std::unique_ptr<const TVorCustomHighlighterRange> copy = TVorCustomHighlighterRange::CreateFrom(*range);
    if (releasesUnused_ && fresh_ && fresh_->lineReferences_ == 0) {
        // Handed out before and never stored: nothing can refer to it now.
        Forget(fresh_);
        ranges_.erase(ranges_.find(fresh_));
        fresh_ = nullptr;
    }
    const TVorCustomHighlighterRange* interned = ranges_.insert(std::move(copy)).first->get();
    // From here on TVorInternedRangeRef counts references to this state; with internedIn_ null it
    // would pass them over.
    interned->internedIn_ = this;
    if (releasesUnused_) fresh_ = interned;
    return lastEqual_ = recent = interned;
}

void TVorCustomHighlighterRanges::AddLineReference(const TVorCustomHighlighterRange* range) {
    // Tested before either count moves, so the exception leaves the state and the store balanced.
    if (range->lineReferences_ == std::numeric_limits<int32_t>::max())
        throw std::overflow_error("too many lines refer to one highlighter state");
    AddReference();
    ++range->lineReferences_;
}

void TVorCustomHighlighterRanges::ReleaseLineReference(const TVorCustomHighlighterRange* range) {
    if (--range->lineReferences_ == 0 && releasesUnused_) {
        if (fresh_ == range) fresh_ = nullptr;
        Forget(range);
        auto it = ranges_.find(range);
        // The search goes by value, so the address is compared as well before the entry is erased.
        if (it != ranges_.end() && it->get() == range) ranges_.erase(it);
    }
    ReleaseReference();  // may free the store: the last thing done here
}

}  // namespace vor
