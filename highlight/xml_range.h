#pragma once
// Per-line tag information of the tag-matching highlighters, and the state
// they keep at a line end.
//
// TVorXmlTagInfo holds, for one line, the names of the tags opened on it
// that are still open at its end, and for each closing tag on it the number
// of blocks it closed. TVorHighlighterXmlRangeList keeps it per line beside
// the interned end state. The records own their arrays, so they are kept in
// a typed array and moved with std::move: a record that is dropped or
// overwritten releases its arrays.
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
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "highlight/fold_range.h"
#include "highlight/highlighter_range_list.h"
#include "text/edit_storage_mem.h"

namespace vor {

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
// reference), then the tags.
struct TVorXmlRangeRecord {
    TVorInternedRangeRef Range;
    TVorXmlTagInfo TagInfo;
};

class TVorHighlighterXmlRangeList
    : public TVorEditStorageMemT<TVorXmlRangeRecord, TVorHighlighterRangeList> {
public:
    TVorHighlighterXmlRangeList();

    TVorRangeValue GetRangeAt(int32_t index) const override;
    // `value` is nullptr or a TVorCustomHighlighterRange; an interned one is
    // counted as referred to by the line.
    void SetRangeAt(int32_t index, TVorRangeValue value) override;

    // A copy of a line's tag information; empty outside 0 .. Count() - 1.
    void GetTagInfo(int32_t line, TVorXmlTagInfo& info) const;
    // Stores a copy (line 0 .. Count() - 1, else ERangeError).
    void SetTagInfo(int32_t line, const TVorXmlTagInfo& info);
    // The stored information itself (line 0 .. Count() - 1, else
    // ERangeError), for reading without a copy.
    const TVorXmlTagInfo& TagInfoAt(int32_t line) const;

    // Where the tag information lies in a record (after the state value).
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

    void AddReference();
    // Frees the node when this was the last reference, then its ancestors
    // that nothing else holds (iteratively, for chains of any depth).
    void ReleaseReference() noexcept;

    // The child for one more open block; created on first request. A new
    // child is freed again when the first reference taken to it is released.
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
    std::string Key() const;

    TVorXmlTagNode* parent_ = nullptr;  // counted: a child holds its parent
    bool isTag_ = false;
    std::string name_;
    int32_t depth_ = 0;
    int32_t references_ = 0;
    // Keyed by 't' + name for tags and "n" for the nameless block; the
    // children remove themselves when they are freed.
    std::map<std::string, TVorXmlTagNode*, std::less<>> children_;
};

// A counted reference to a name node.
class TVorXmlTagNodeRef {
public:
    TVorXmlTagNodeRef() = default;
    explicit TVorXmlTagNodeRef(TVorXmlTagNode* node) : node_(node) {
        if (node_) node_->AddReference();
    }
    TVorXmlTagNodeRef(const TVorXmlTagNodeRef& other) : TVorXmlTagNodeRef(other.node_) {}
    ~TVorXmlTagNodeRef() {
        if (node_) node_->ReleaseReference();
    }
    TVorXmlTagNodeRef& operator=(const TVorXmlTagNodeRef& other) {
        Reset(other.node_);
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
    // A pushed block gets a nameless node.
    TVorCustomCodeFoldBlock* Add(TVorFoldBlockType blockType, bool increaseLevel) override;
    // A popped block takes its node with it.
    void Pop(bool decreaseLevel) override;
    void Clear() override;
    void Assign(const TVorCustomHighlighterRange* source) override;

    // The node of the innermost open block (the root of the name tree when
    // none is open); nullptr for a cleared range.
    TVorXmlTagNode* TagNode() const { return tagNode_.Get(); }
    void SetTagNode(TVorXmlTagNode* node) { tagNode_.Reset(node); }
    // Gives the innermost open block a tag's name; nothing when no block is
    // open.
    void NameTopBlock(std::string_view name);

private:
    TVorXmlTagNodeRef tagNode_;
};

}  // namespace vor
