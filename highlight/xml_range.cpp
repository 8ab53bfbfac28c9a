/*
 * Stores each line's end state and closing-tag counts, and maintains the reference-counted tree of
 * open names that the states point into. Pushing a block moves a range's reference to a child node
 * and popping moves it back to the parent, so the path to the root mirrors the block stack.
 * GetChild reuses a living child of the same name, which lets ranges in one tree be compared by
 * node address. Children hold their parents, while parents merely point to their children, which
 * are unregistered when freed.
 */
#include "highlight/xml_range.h"

#include <algorithm>
#include <utility>

#include "base/exact_cast.h"
#include "base/range_error.h"

namespace vor {

// ---------------------------------------------------------------------------
// TVorXmlCloseCounts

TVorXmlCloseCounts::TVorXmlCloseCounts(TVorXmlCloseCounts&& other) noexcept { TakeFrom(other); }

// The old array must go first, because TakeFrom overwrites the union without looking at it.
// Self-assignment would therefore lose the counts, so it returns early.
TVorXmlCloseCounts& TVorXmlCloseCounts::operator=(TVorXmlCloseCounts&& other) noexcept {
    if (this == &other) return *this;
    Release();
    TakeFrom(other);
    return *this;
}

void TVorXmlCloseCounts::TakeFrom(TVorXmlCloseCounts& other) noexcept {
    if (other.size_ > kInlineCounts)
        heap_ = other.heap_;
    else
        inline_ = other.inline_;
    // size_ tells which union member is in use; at 0 the other object has no array left to delete.
    size_ = std::exchange(other.size_, 0);
}

void TVorXmlCloseCounts::Release() noexcept {
    if (size_ > kInlineCounts) delete[] heap_;
    size_ = 0;
}

bool TVorXmlCloseCounts::Assign(std::span<const int16_t> counts) {
    const std::span<const int16_t> old = View();
    if (std::equal(old.begin(), old.end(), counts.begin(), counts.end())) return false;
    if (counts.size() <= kInlineCounts) {
        // Copied aside before Release: writing inline_ directly would overwrite the heap_ pointer
        // that Release still has to delete.
        std::array<int16_t, kInlineCounts> kept{};
        std::copy(counts.begin(), counts.end(), kept.begin());
        Release();
        inline_ = kept;
    } else {
        // Seven or more counts need an array. It is allocated before Release, so a failed
        // allocation leaves the old counts in place.
        auto array = std::make_unique<int16_t[]>(counts.size());
        std::copy(counts.begin(), counts.end(), array.get());
        Release();
        heap_ = array.release();
    }
    size_ = counts.size();
    return true;
}

// ---------------------------------------------------------------------------
// TVorHighlighterXmlRangeList

TVorHighlighterXmlRangeList::TVorHighlighterXmlRangeList() {
    const TVorXmlRangeRecord probe{};
    tagInfoOffset_ = static_cast<int32_t>(reinterpret_cast<const char*>(&probe.CloseCounts) -
                                          reinterpret_cast<const char*>(&probe));
}

TVorRangeValue TVorHighlighterXmlRangeList::GetRangeAt(int32_t index) const { return Item(index).Range.Get(); }

void TVorHighlighterXmlRangeList::SetRangeAt(int32_t index, TVorRangeValue value) {
    // The cast checks nothing at run time, so the value must be null or a pointer to the base
    // range class.
    Item(index).Range.Reset(static_cast<const TVorCustomHighlighterRange*>(value));
}

void TVorHighlighterXmlRangeList::GetTagInfo(int32_t line, TVorXmlTagInfo& info) const {
    info.OpenTags.clear();
    info.CloseCounts.clear();
    if (line < 0 || line >= Count()) return;
    const TVorXmlRangeRecord& record = Item(line);
    const std::span<const int16_t> counts = record.CloseCounts.View();
    info.CloseCounts.assign(counts.begin(), counts.end());
    // The blocks above the lowest nesting of the line were opened on it.
    const auto* range = DynamicCastExactFirst<const TVorXmlHighlighterRange>(record.Range.Get());
    if (!range) return;
    const TVorXmlTagNode* node = range->TagNode();
    // Each open block has one node, so level and node step down together. With an end level of 5
    // and a minimum of 3, the nodes at 5 and 4 are visited, innermost first, hence the reversal
    // below.
    for (int32_t level = range->NestLevel(); node && node->Parent() && level > range->MinimumNestLevel();
         --level, node = node->Parent())
        if (node->IsTag()) info.OpenTags.push_back(node->Name());
    std::reverse(info.OpenTags.begin(), info.OpenTags.end());
}

// ---------------------------------------------------------------------------
// TVorXmlTagNode

namespace {
// A plain integer shared by all trees, like references_ without synchronization, so nodes must not
// be made or freed on several threads at once.
int64_t gLiveTagNodes = 0;
}  // namespace

TVorXmlTagNode::TVorXmlTagNode() { ++gLiveTagNodes; }

TVorXmlTagNode::~TVorXmlTagNode() { --gLiveTagNodes; }

int64_t TVorXmlTagNode::LiveCount() { return gLiveTagNodes; }

void TVorXmlTagNode::ThrowTooManyReferences() {
    throw ERangeError("Range check error: too many references to a tag name");
}

// If only b is referenced in the chain root, a, b, releasing b frees all three; the loop stops at
// the first ancestor something else holds. RemoveChild must precede the delete, since it reads the
// child's name.
void TVorXmlTagNode::FreeUnreferenced() noexcept {
    TVorXmlTagNode* node = this;
    do {
        TVorXmlTagNode* parent = node->parent_;
        if (parent) parent->RemoveChild(node);
        delete node;
        node = parent;  // the freed child's hold on its parent goes too
    } while (node && --node->references_ == 0);
}

void TVorXmlTagNode::RemoveChild(const TVorXmlTagNode* child) noexcept {
    // GetChild reads the name through this pointer, so it must not outlast the child.
    if (lastTagChild_ == child) lastTagChild_ = nullptr;
    if (!child->isTag_) {
        namelessChild_ = nullptr;
        return;
    }
    const auto it = tagChildren_.find(std::string_view(child->name_));
    if (it != tagChildren_.end()) tagChildren_.erase(it);
}

// A new child starts with no references, so the caller must take one; TVorXmlTagNodeRef::Reset
// does this before it lets go of the old node.
TVorXmlTagNode* TVorXmlTagNode::GetChild(bool isTag, std::string_view name) {
    if (!isTag && namelessChild_) return namelessChild_;
    if (isTag) {
        if (lastTagChild_ && lastTagChild_->name_ == name) return lastTagChild_;
        const auto it = tagChildren_.find(name);
        if (it != tagChildren_.end()) return lastTagChild_ = it->second;
    }
    // Checked before anything changes, so depth_ + 1 cannot overflow and there is nothing to undo.
    if (depth_ == INT32_MAX) throw ERangeError("Range check error: tags nested too deep");
    AddReference();  // the child's hold on this node
    TVorXmlTagNode* child = nullptr;
    try {
        child = new TVorXmlTagNode();
        child->parent_ = this;
        child->isTag_ = isTag;
        child->depth_ = depth_ + 1;
        if (isTag) {
            child->name_.assign(name);
            tagChildren_.emplace(child->name_, child);
            lastTagChild_ = child;
        } else {
            namelessChild_ = child;
        }
    } catch (...) {
        delete child;
        // A plain decrement, because ReleaseReference could free this very node, for example a
        // root nobody has referenced yet.
        --references_;
        throw;
    }
    return child;
}

// ---------------------------------------------------------------------------
// TVorXmlHighlighterRange

std::unique_ptr<TVorCustomHighlighterRange> TVorXmlHighlighterRange::NewInstance() const {
    return std::make_unique<TVorXmlHighlighterRange>();
}

int TVorXmlHighlighterRange::Compare(const TVorCustomHighlighterRange& other) const {
    if (int c = TVorCustomHighlighterRange::Compare(other)) return c;
    const auto* xml = DynamicCastExactFirst<const TVorXmlHighlighterRange>(&other);
    // Addresses give an order that holds only while the nodes live; it says nothing about the
    // alphabetical order of names.
    const auto mine = reinterpret_cast<uintptr_t>(tagNode_.Get());
    const auto theirs = reinterpret_cast<uintptr_t>(xml ? xml->tagNode_.Get() : nullptr);
    return mine < theirs ? -1 : (theirs < mine ? 1 : 0);
}

TVorCustomCodeFoldBlock* TVorXmlHighlighterRange::Add(TVorFoldBlockType blockType, bool increaseLevel) {
    TVorCustomCodeFoldBlock* top = TVorCustomHighlighterRange::Add(blockType, increaseLevel);
    // A range without a node stays without one; otherwise the new child keeps the old node alive
    // as its parent.
    if (top && tagNode_.Get()) tagNode_.Reset(tagNode_.Get()->GetChild(pushesTag_, pushedTagName_));
    return top;
}

void TVorXmlHighlighterRange::Pop(bool decreaseLevel) {
    // Tested before the base pops, so that the bottom block stays and no node is dropped without
    // its block.
    if (!TopBlock() || !TopBlock()->Parent()) return;
    TVorCustomHighlighterRange::Pop(decreaseLevel);
    if (tagNode_.Get() && tagNode_.Get()->Parent()) tagNode_.Reset(tagNode_.Get()->Parent());
}

void TVorXmlHighlighterRange::Clear() {
    TVorCustomHighlighterRange::Clear();
    tagNode_.Reset(nullptr);
}

void TVorXmlHighlighterRange::Assign(const TVorCustomHighlighterRange* source) {
    TVorCustomHighlighterRange::Assign(source);
    const auto* xml = DynamicCastExactFirst<const TVorXmlHighlighterRange>(source);
    // A source of another class carries no names, so the node becomes null, and SetRange in the
    // highlighter then puts the root in.
    tagNode_.Reset(xml ? xml->tagNode_.Get() : nullptr);
}

}  // namespace vor
