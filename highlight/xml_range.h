#pragma once
// Per-line tag information of the tag-matching highlighters, and the state
// they keep at a line end.
//
// TVorHighlighterXmlRangeList keeps per line, beside the interned end
// state, the number of blocks each closing tag of the line closed
// (TVorXmlCloseCounts). The records own their arrays, so they are kept in a
// typed array and moved with std::move: a record that is dropped or
// overwritten releases its arrays. The names of the tags a line opened and
// left open are not stored apart: they are the top of the open names of its
// end state (TVorXmlTagInfo reads them from there).
//
// TVorXmlHighlighterRange adds to the fold state the names of the open
// blocks, as one node of a shared tree of names (TVorXmlTagNode), in step
// with the block stack: every open block has a node, a tag's node carries
// its name, a block without a tag name a nameless node. Two line ends with
// the same blocks but different open tag names therefore have different
// states, so renaming an opening tag rescans down to the lines whose
// closing tags it affects; and a closing tag finds its opening tag by
// walking the open names, without searching earlier lines.
//
// Nothing of this grows with the edits: the list counts the lines'
// references to the interned states, which are freed when no line refers
// to them (fold_range.h), and a name node lives as long as a state, a range
// or a child refers to it.

#include <cstdint>
#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "highlight/fold_range.h"
#include "highlight/highlighter_range_list.h"
#include "highlight/name_hash.h"
#include "text/edit_storage_mem.h"

namespace vor {

// The blocks that each closing tag of one line closed, in order (each
// saturated at 32767). A few counts are kept in the object itself and only
// longer lists in an array of their own: most lines close a tag or two, so
// the records of a large text allocate nothing.
class TVorXmlCloseCounts {
public:
    static constexpr size_t kInlineCounts = 6;

    TVorXmlCloseCounts() = default;
    TVorXmlCloseCounts(TVorXmlCloseCounts&& other) noexcept;
    TVorXmlCloseCounts& operator=(TVorXmlCloseCounts&& other) noexcept;
    TVorXmlCloseCounts(const TVorXmlCloseCounts&) = delete;
    TVorXmlCloseCounts& operator=(const TVorXmlCloseCounts&) = delete;
    ~TVorXmlCloseCounts() { Release(); }

    std::span<const int16_t> View() const {
        return {size_ <= kInlineCounts ? inline_.data() : heap_, size_};
    }
    // Replaces the counts; false when they were these already.
    bool Assign(std::span<const int16_t> counts);

private:
    void Release() noexcept;
    // Takes other's counts; other is left empty.
    void TakeFrom(TVorXmlCloseCounts& other) noexcept;

    size_t size_ = 0;
    union {
        std::array<int16_t, kInlineCounts> inline_{};
        int16_t* heap_;  // owned while size_ > kInlineCounts
    };
};

// What the tests and diagnostics read of one line.
struct TVorXmlTagInfo {
    // Names of the tags opened on the line and still open at its end, in
    // order, with ASCII letters lowered.
    std::vector<std::string> OpenTags;
    // For each closing tag of the line, in order, the blocks it closed
    // (saturated at 32767).
    std::vector<int16_t> CloseCounts;
    friend bool operator==(const TVorXmlTagInfo&, const TVorXmlTagInfo&) = default;
};

// One record of the XML range list: the interned end state (a counted
// reference), then the counts of the closing tags.
struct TVorXmlRangeRecord {
    TVorInternedRangeRef Range;
    TVorXmlCloseCounts CloseCounts;
};

class TVorHighlighterXmlRangeList
    : public TVorEditStorageMemT<TVorXmlRangeRecord, TVorHighlighterRangeList> {
public:
    TVorHighlighterXmlRangeList();

    TVorRangeValue GetRangeAt(int32_t index) const override;
    // `value` is nullptr or a TVorCustomHighlighterRange; an interned one is
    // counted as referred to by the line.
    void SetRangeAt(int32_t index, TVorRangeValue value) override;

    // The counts stored for a line (line 0 .. Count() - 1, else ERangeError);
    // valid until the rows change.
    std::span<const int16_t> CloseCountsAt(int32_t line) const { return Item(line).CloseCounts.View(); }
    // Stores a line's counts (line 0 .. Count() - 1, else ERangeError); true
    // when they differ from those stored before.
    bool SetCloseCounts(int32_t line, std::span<const int16_t> counts) {
        return Item(line).CloseCounts.Assign(counts);
    }
    // A line's open tags (from its stored state) and close counts; empty
    // outside 0 .. Count() - 1.
    void GetTagInfo(int32_t line, TVorXmlTagInfo& info) const;

    // Where the close counts lie in a record (after the state value).
    int32_t TagInfoOffset() const { return tagInfoOffset_; }

private:
    int32_t tagInfoOffset_ = 0;
};

// A node of the tree of open block names. The root stands for no open
// block; each child is one more open block, a tag (with its name) or a
// nameless block. Nodes count their references (ranges, children, the
// highlighter's hold on the root) and free themselves with the last one; a
// freed node leaves its parent's children and releases its parent.
class TVorXmlTagNode {
public:
    // A new root without references.
    static TVorXmlTagNode* NewRoot() { return new TVorXmlTagNode(); }
    TVorXmlTagNode(const TVorXmlTagNode&) = delete;
    TVorXmlTagNode& operator=(const TVorXmlTagNode&) = delete;

    void AddReference() {
        if (references_ == INT32_MAX) ThrowTooManyReferences();
        ++references_;
    }
    // Frees the node when this was the last reference, then its ancestors
    // that nothing else holds (iteratively, for chains of any depth).
    void ReleaseReference() noexcept {
        if (--references_ == 0) FreeUnreferenced();
    }

    // The child for one more open block: a tag's of that name, or the
    // nameless one (name ignored); created on first request. A new child is
    // freed again when the first reference taken to it is released.
    TVorXmlTagNode* GetChild(bool isTag, std::string_view name);

    TVorXmlTagNode* Parent() const { return parent_; }
    bool IsTag() const { return isTag_; }
    const std::string& Name() const { return name_; }
    // Open blocks this node stands for (0 at the root).
    int32_t Depth() const { return depth_; }
    int32_t References() const { return references_; }

    // Nodes alive in the process (for tests and diagnostics).
    static int64_t LiveCount();

private:
    TVorXmlTagNode();
    ~TVorXmlTagNode();
    [[noreturn]] static void ThrowTooManyReferences();
    // Frees this node, which nothing refers to any more, and its ancestors
    // that only it held.
    void FreeUnreferenced() noexcept;
    void RemoveChild(const TVorXmlTagNode* child) noexcept;

    TVorXmlTagNode* parent_ = nullptr;  // counted: a child holds its parent
    bool isTag_ = false;
    std::string name_;
    int32_t depth_ = 0;
    int32_t references_ = 0;
    // The children remove themselves when they are freed.
    TVorXmlTagNode* namelessChild_ = nullptr;
    std::unordered_map<std::string, TVorXmlTagNode*, TVorNameHash, std::equal_to<>> tagChildren_;
    // The tag child found last, tried before the map: a node mostly holds
    // the same tag again and again (rows of a table, items of a list).
    TVorXmlTagNode* lastTagChild_ = nullptr;
};

// A counted reference to a name node.
class TVorXmlTagNodeRef {
public:
    TVorXmlTagNodeRef() = default;
    explicit TVorXmlTagNodeRef(TVorXmlTagNode* node) : node_(node) {
        if (node_) node_->AddReference();
    }
    TVorXmlTagNodeRef(const TVorXmlTagNodeRef& other) : TVorXmlTagNodeRef(other.node_) {}
    TVorXmlTagNodeRef(TVorXmlTagNodeRef&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    ~TVorXmlTagNodeRef() {
        if (node_) node_->ReleaseReference();
    }
    TVorXmlTagNodeRef& operator=(const TVorXmlTagNodeRef& other) {
        Reset(other.node_);
        return *this;
    }
    TVorXmlTagNodeRef& operator=(TVorXmlTagNodeRef&& other) noexcept {
        if (this != &other)
            if (TVorXmlTagNode* old = std::exchange(node_, std::exchange(other.node_, nullptr)))
                old->ReleaseReference();
        return *this;
    }
    // Refers to `node` instead; the new reference is taken first, so a node
    // may be replaced by its own parent or child.
    void Reset(TVorXmlTagNode* node) {
        if (node) node->AddReference();
        if (TVorXmlTagNode* old = std::exchange(node_, node)) old->ReleaseReference();
    }
    TVorXmlTagNode* Get() const { return node_; }

private:
    TVorXmlTagNode* node_ = nullptr;
};

class TVorXmlHighlighterRange : public TVorCustomHighlighterRange {
public:
    TVorXmlHighlighterRange() = default;

    std::unique_ptr<TVorCustomHighlighterRange> NewInstance() const override;
    // The base order, then the node of open names (by address).
    int Compare(const TVorCustomHighlighterRange& other) const override;
    // A pushed block gets a nameless node, or a tag's inside a TTagScope.
    TVorCustomCodeFoldBlock* Add(TVorFoldBlockType blockType, bool increaseLevel) override;
    // A popped block takes its node with it.
    void Pop(bool decreaseLevel) override;
    void Clear() override;
    void Assign(const TVorCustomHighlighterRange* source) override;
    // The node of open names (its address).
    uint64_t OwnFieldsHash() const override { return reinterpret_cast<uintptr_t>(tagNode_.Get()); }

    // The node of the innermost open block (the root of the name tree when
    // none is open); nullptr for a cleared range.
    TVorXmlTagNode* TagNode() const { return tagNode_.Get(); }
    void SetTagNode(TVorXmlTagNode* node) { tagNode_.Reset(node); }

    // While a scope lives, the blocks Add pushes are tags named `name` (the
    // view must stay valid as long): an opening tag gets its node in one
    // step, without a nameless node made and dropped for it first.
    class TTagScope {
    public:
        TTagScope(TVorXmlHighlighterRange& range, std::string_view name) : range_(range) {
            range_.pushedTagName_ = name;
            range_.pushesTag_ = true;
        }
        ~TTagScope() { range_.pushesTag_ = false; }
        TTagScope(const TTagScope&) = delete;
        TTagScope& operator=(const TTagScope&) = delete;

    private:
        TVorXmlHighlighterRange& range_;
    };

private:
    TVorXmlTagNodeRef tagNode_;
    bool pushesTag_ = false;
    std::string_view pushedTagName_;
};

}  // namespace vor
