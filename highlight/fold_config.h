#pragma once
// How blocks of one type fold, and the fold nodes of one line.
//
// A fold highlighter keeps one TVorCustomFoldConfig per configurable block
// type: whether the type folds at all and in which ways (folded to its first
// line, hidden, paired for the word-group markup, drawn in an outline). From
// the modes each block gets its action bits.
//
// When a client asks for the fold nodes of a line, the highlighter rescans
// that one line while collecting: every block that opens or closes on it
// becomes a TVorFoldNode in a reference-counted TVorFoldNodeInfoList, which
// hands the nodes out through an action and group filter, filtering lazily
// only as far as the caller's index needs.

#include <cstdint>
#include <vector>

#include "base/flag_set.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "base/ref_counted.h"

namespace vor {

class TVorCustomFoldHighlighter;

// A block type: descendants use small integers; 0 also stands for "none"
// where a query finds no block.
using TVorFoldBlockType = uintptr_t;

enum class TVorCustomFoldConfigMode : uint8_t { fmFold = 0, fmHide = 1, fmMarkup = 2, fmOutline = 3 };
using enum TVorCustomFoldConfigMode;
using TVorCustomFoldConfigModes = TFlagSet<TVorCustomFoldConfigMode>;

// Action bits of a fold node; the ordinal is the bit number, so the stored
// words keep their values ($1, $2, $4, ... $400000).
enum class TVorFoldAction : uint8_t {
    fnaOpen = 0,                // $1: the node opens a block
    fnaClose = 1,               // $2: the node closes a block
    fnaFoldable = 2,            // $4: the block can be collapsed; only then the node changes the fold level
    fnaFold = 3,                // $8: the block can be folded; never on closing nodes
    fnaHide = 4,                // $10: the block can be hidden; never on closing nodes
    fnaNodeReported = 5,        // $20: set when filled; removed for a block that opens and closes on one line
    fnaOneLine = 6,             // $40: the block opens and closes on the same line
    fnaClosedByNextLine = 7,    // $80: set by descendants: the block is closed by the next line
    fnaClosedAtTextEnd = 8,     // $100: set by descendants: the block is closed by the end of the text
    fnaSameTokenCloseOpen = 9,  // $200: an opening node on the token of the closing node before it
    fnaCollapsedByDefault = 10, // $400: set by descendants: folded when default folds are collapsed
    fnaMarkup = 11,             // $800: takes part in the word-group markup
    fnaOutline = 12,            // $1000: drawn in the outline
    fnaOutlineOptA = 13,        // $2000: outline option of descendants
    fnaOutlineOptB = 14,        // $4000: outline option of descendants
    fnaOutlineOptC = 16,        // $10000: outline option of descendants
    fnaInvalid = 18,            // $40000: an entry asked for outside the list
    fnaFoldOpen = 19,           // $80000: an opening node that counts as the start of a fold
    fnaFoldClose = 20,          // $100000: a closing node that counts as the end of a fold
    fnaOneLineOpen = 21,        // $200000: the opening node of a block that closes on the same line
    fnaOneLineClose = 22,       // $400000: the closing node of such a block
};
using enum TVorFoldAction;
using TVorFoldActions = TFlagSet<TVorFoldAction>;

// Flags of TVorFoldBlockFilter.
// Count every nested block, not only those that fold (the Pascal
// highlighter's outline levels).
constexpr uint32_t fbfAllBlocks = 1;

// The group-and-flags filter of the fold-level queries. FoldGroup 0 means
// every group; the flags are interpreted by descendants.
struct TVorFoldBlockFilter {
    int32_t FoldGroup = 0;
    uint32_t Flags = 0;
};

// The action bits that the modes of a config give.
TVorFoldActions FoldActionsOfModes(TVorCustomFoldConfigModes modes);

class TVorCustomFoldConfig : public TVorObject {
public:
    // Enabled false, essential, supported and current modes [fmFold].
    TVorCustomFoldConfig();
    // As above, then the supported modes and essential flag set directly;
    // the modes stay [fmFold] and are not narrowed here.
    TVorCustomFoldConfig(TVorCustomFoldConfigModes supportedModes, bool isEssential);

    bool Enabled() const { return enabled_; }
    TVorFoldActions FoldActions() const { return foldActions_; }
    bool IsEssential() const { return isEssential_; }
    TVorCustomFoldConfigModes Modes() const { return modes_; }
    TVorCustomFoldConfigModes SupportedModes() const { return supportedModes_; }
    const TVorNotifyEvent& OnChange() const { return onChange_; }

    // Stores a differing value and reports the change.
    void SetEnabled(bool value);
    // Narrowed to the supported modes first; a change sets the action bits
    // and is reported.
    void SetModes(TVorCustomFoldConfigModes value);
    // A change narrows the current modes to the new set (reported when that
    // changes them).
    void SetSupportedModes(TVorCustomFoldConfigModes value);
    void SetIsEssential(bool value) { isEssential_ = value; }
    void SetOnChange(TVorNotifyEvent handler) { onChange_ = std::move(handler); }

    // Enabled, then the supported modes, then the modes of the source, each
    // through its setter; the essential flag is not copied.
    virtual void Assign(const TVorCustomFoldConfig& source);

private:
    void Changed();

    bool enabled_ = false;
    TVorFoldActions foldActions_;
    bool isEssential_ = true;
    TVorCustomFoldConfigModes modes_;
    TVorNotifyEvent onChange_;
    TVorCustomFoldConfigModes supportedModes_{fmFold};
};

// One fold node of a line.
struct TVorFoldNode {
    int32_t Line = 0;            // index (0-based) of the line
    int32_t Index = 0;           // position as handed out (after filtering); -1 for an invalid entry
    int32_t AllIndex = 0;        // position among all nodes of the line
    int32_t StartX = 0;          // byte position (0-based) where the node's token starts
    int32_t EndX = 0;            // byte position just after the token
    int32_t FoldLevelStart = 0;  // fold level before the node
    int32_t FoldLevelEnd = 0;    // fold level after the node
    int32_t NestLevelStart = 0;  // nesting level before the node
    int32_t NestLevelEnd = 0;    // nesting level after the node
    TVorFoldActions Actions;
    TVorFoldBlockType BlockType = 0;
    TVorFoldBlockType CompatibleType = 0;  // treated as equal for pairing; the block type in the base
    int32_t Group = 0;                     // fold group; 1 in the base
};

// The fold nodes of one line. The highlighter that fills it keeps one list
// and reuses it from line to line; a client that wants to keep the nodes of
// a line while the highlighter moves on takes a reference (TVorRef), and the
// highlighter then leaves that list alone and starts a fresh one.
class TVorFoldNodeInfoList : public TVorRefCounted {
public:
    TVorFoldNodeInfoList() = default;

    TVorCustomFoldHighlighter* Highlighter() const { return highlighter_; }
    // The highlighter that fills the list; a list whose highlighter is
    // destroyed keeps its nodes and has none afterwards.
    void SetHighlighter(TVorCustomFoldHighlighter* highlighter);
    bool Valid() const { return valid_; }
    int32_t Line() const { return line_; }
    TVorFoldActions ActionFilter() const { return actionFilter_; }
    int32_t GroupFilter() const { return groupFilter_; }

    // Collects the nodes of `line` through the highlighter, keeping the
    // filters; nothing when the line is held already or negative.
    void SetLine(int32_t line);
    // The same with the filters cleared (also when the line is held
    // already: then only the filters are cleared).
    void SetLineClean(int32_t line);
    // Empty and valid, no line; the node array shrinks back to MinCapacity.
    void ClearNodes();
    // ClearFilter, then ClearNodes.
    void Clear();
    void ClearFilter();
    // Storing a differing filter forgets the filtered nodes.
    void SetActionFilter(TVorFoldActions actions);
    void SetGroupFilter(int32_t group);

    // Nodes that pass the filters; -1 when not valid.
    int32_t Count();
    // Collected nodes that pass Match(actions, group), regardless of the
    // list's own filters; -1 when not valid.
    int32_t CountEx(TVorFoldActions actions, int32_t group) const;
    // The index-th passing node with Index := index; an invalid entry
    // (Actions [fnaInvalid], Line of the list, Index -1) outside.
    TVorFoldNode GetItem(int32_t index);
    TVorFoldNode operator[](int32_t index) { return GetItem(index); }
    // All collected nodes; -1 when not valid.
    int32_t CountAll() const { return valid_ ? nodeCount_ : -1; }
    // The collected node at index in place (descendants change nodes while
    // collecting); nullptr outside the collected nodes.
    TVorFoldNode* ItemPointer(int32_t index);
    TVorFoldNode* LastItemPointer();

    // While collecting: appends a copy with AllIndex := its position, and
    // marks an opening node on the token of the closing node just before it
    // (and that one) with fnaSameTokenCloseOpen.
    void Add(const TVorFoldNode& node);
    // Removes the node at index (renumbering the later ones); a negative
    // index removes the last node. An index past the nodes is a range error.
    void Delete(int32_t index);

    // Overridable rules of the filter.
    virtual int32_t DefaultGroup() const { return 0; }
    virtual int32_t MinCapacity() const { return 8; }
    virtual bool Match(const TVorFoldNode& node, TVorFoldActions actions, int32_t group) const;
    virtual TVorFoldNode NodeInfoEx(int32_t index, TVorFoldActions actions, int32_t group) const;

    // The length of the node array (for tests of the growth rules).
    int32_t Capacity() const { return static_cast<int32_t>(nodes_.size()); }

protected:
    ~TVorFoldNodeInfoList() override;

    TVorFoldNode InvalidEntry() const;

private:
    friend class TVorCustomFoldHighlighter;

    void ForgetFiltered();
    void DoFilter(int32_t wantedIndex);
    // Collecting failed: the partial nodes must not pass for the line.
    void MarkCollectFailed();

    TVorCustomFoldHighlighter* highlighter_ = nullptr;
    bool valid_ = false;
    TVorFoldActions actionFilter_;
    int32_t groupFilter_ = 0;
    int32_t line_ = -1;
    int32_t nodeCount_ = 0;
    int32_t filteredCount_ = 0;
    int32_t filteredProgress_ = 0;
    std::vector<TVorFoldNode> nodes_;     // length = capacity; the first nodeCount_ are used
    std::vector<TVorFoldNode> filtered_;  // the passing nodes while a filter is set
    bool filteredIsNodes_ = false;        // no filter: the passing nodes are nodes_ itself
};

using TVorFoldNodeInfoListRef = TVorRef<TVorFoldNodeInfoList>;

}  // namespace vor
