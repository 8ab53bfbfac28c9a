/*
 * Derives the actions a block type allows from its modes, and holds the fold nodes of one line
 * with a filtered view of them. SetLine empties the list and has the highlighter collect into it;
 * Count and GetItem then filter through DoFilter, which keeps its progress for the next call.
 * Adding or deleting nodes or changing a filter must drop that progress through ForgetFiltered. A
 * failed collection leaves the list invalid, with counts of -1, until it is cleared or filled
 * again.
 */
#include "highlight/fold_config.h"

#include <algorithm>

#include "base/editor_types.h"
#include "base/range_error.h"
#include "highlight/fold_highlighter.h"

namespace vor {

// Folding and hiding both make a block foldable, while markup and outline alone do not. For
// example, fmHide with fmOutline gives $4, $10 and $1000, together $1014.
TVorFoldActions FoldActionsOfModes(TVorCustomFoldConfigModes modes) {
    TVorFoldActions actions;
    if (modes.Contains(fmFold)) actions |= TVorFoldActions{fnaFoldable, fnaFold};
    if (modes.Contains(fmHide)) actions |= TVorFoldActions{fnaFoldable, fnaHide};
    if (modes.Contains(fmMarkup)) actions.Include(fnaMarkup);
    if (modes.Contains(fmOutline)) actions.Include(fnaOutline);
    return actions;
}

// ---------------------------------------------------------------------------
// TVorCustomFoldConfig

TVorCustomFoldConfig::TVorCustomFoldConfig() { SetModes({fmFold}); }

TVorCustomFoldConfig::TVorCustomFoldConfig(TVorCustomFoldConfigModes supportedModes, bool isEssential)
    : TVorCustomFoldConfig() {
    supportedModes_ = supportedModes;
    isEssential_ = isEssential;
}

void TVorCustomFoldConfig::Changed() {
    if (onChange_) onChange_(this);
}

void TVorCustomFoldConfig::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    Changed();
}

void TVorCustomFoldConfig::SetModes(TVorCustomFoldConfigModes value) {
    // Narrowing comes before the comparison, so asking for fold and hide where only fold is
    // supported and already set changes nothing and reports nothing.
    value &= supportedModes_;
    if (value == modes_) return;
    modes_ = value;
    // The action bits are updated before the report, so a handler sees modes and actions that
    // agree.
    foldActions_ = FoldActionsOfModes(value);
    Changed();
}

void TVorCustomFoldConfig::SetSupportedModes(TVorCustomFoldConfigModes value) {
    if (value == supportedModes_) return;
    supportedModes_ = value;
    // Passing the current modes through SetModes removes those no longer supported. Widening the
    // supported set adds no mode by itself.
    SetModes(modes_);
}

void TVorCustomFoldConfig::Assign(const TVorCustomFoldConfig& source) {
    if (&source == this) return;
    SetEnabled(source.Enabled());
    // The supported modes must come before the modes: if the source supports and uses fmHide and
    // this config does not support it yet, the reverse order would strip fmHide. The handler can
    // run up to three times during one Assign.
    SetSupportedModes(source.SupportedModes());
    SetModes(source.Modes());
}

// ---------------------------------------------------------------------------
// TVorFoldNodeInfoList

TVorFoldNodeInfoList::~TVorFoldNodeInfoList() {
    // Unlinks so that the highlighter does not keep a pointer to a destroyed list.
    if (highlighter_) highlighter_->UnlinkList(this);
}

void TVorFoldNodeInfoList::SetHighlighter(TVorCustomFoldHighlighter* highlighter) {
    if (highlighter == highlighter_) return;
    if (highlighter_) highlighter_->UnlinkList(this);
    highlighter_ = highlighter;
    if (highlighter_) highlighter_->LinkList(this);
}

void TVorFoldNodeInfoList::SetLine(int32_t line) {
    if (line == line_ || line < 0) return;
    if (!highlighter_) throw EVorEditError("Internal error: fold node list without highlighter");
    // Resets line_ to -1 and valid_ to true, so the new line number has to be stored afterwards.
    // The missing-highlighter check comes earlier, so that error leaves the held nodes untouched.
    ClearNodes();
    line_ = line;
    try {
        highlighter_->InitFoldNodeInfo(this, line);
    } catch (...) {
        // Since this also resets line_, a later SetLine for the same line collects again instead
        // of returning early.
        MarkCollectFailed();
        throw;
    }
}

void TVorFoldNodeInfoList::SetLineClean(int32_t line) {
    if (line < 0) return;
    if (line == line_) {
        // The nodes are kept, but a filter another caller left must not
        // narrow what this caller is handed.
        ClearFilter();
        return;
    }
    if (!highlighter_) throw EVorEditError("Internal error: fold node list without highlighter");
    Clear();
    SetLine(line);
}

void TVorFoldNodeInfoList::MarkCollectFailed() {
    ClearNodes();
    // Must follow ClearNodes, which sets valid_ to true.
    valid_ = false;
}

void TVorFoldNodeInfoList::ForgetFiltered() {
    filtered_.clear();
    filteredIsNodes_ = false;
    filteredCount_ = 0;
    filteredProgress_ = 0;
}

void TVorFoldNodeInfoList::ClearNodes() {
    valid_ = true;
    ForgetFiltered();
    line_ = -1;
    nodeCount_ = 0;
    const auto minCap = static_cast<size_t>(std::max(MinCapacity(), 0));
    // An array grown to 32 entries by a crowded line goes back to 8 with the base MinCapacity.
    // Entries that remain may hold old contents, hidden by nodeCount_ being 0.
    if (nodes_.size() > minCap) {
        nodes_.resize(minCap);
        nodes_.shrink_to_fit();
    }
}

void TVorFoldNodeInfoList::ClearFilter() {
    actionFilter_ = TVorFoldActions();
    groupFilter_ = 0;
    ForgetFiltered();
}

void TVorFoldNodeInfoList::Clear() {
    ClearFilter();
    ClearNodes();
}

void TVorFoldNodeInfoList::SetActionFilter(TVorFoldActions actions) {
    if (actions == actionFilter_) return;
    actionFilter_ = actions;
    ForgetFiltered();
}

void TVorFoldNodeInfoList::SetGroupFilter(int32_t group) {
    if (group == groupFilter_) return;
    groupFilter_ = group;
    ForgetFiltered();
}

bool TVorFoldNodeInfoList::Match(const TVorFoldNode& node, TVorFoldActions actions, int32_t group) const {
    // All requested action bits must be present, so an empty set passes any node, as group 0 does
    // for groups.
    return (node.Actions & actions) == actions && (group == 0 || group == node.Group);
}

void TVorFoldNodeInfoList::DoFilter(int32_t wantedIndex) {
    if (!valid_ || filteredProgress_ >= nodeCount_) return;
    if (wantedIndex >= 0 && wantedIndex < filteredCount_) return;
    // Without a filter nothing is copied: GetItem reads nodes_ directly. Match is not called here,
    // so an override of it has no say in this case.
    if (actionFilter_.Empty() && groupFilter_ == DefaultGroup()) {
        filtered_.clear();
        filteredIsNodes_ = true;
        filteredCount_ = nodeCount_;
        filteredProgress_ = nodeCount_;
        return;
    }
    filteredIsNodes_ = false;
    filtered_.reserve(nodes_.size());
    // A negative index runs to the end; otherwise the scan stops once the wanted node is found. If
    // nodes 1, 3 and 4 of five pass, GetItem(0) looks at nodes 0 and 1, GetItem(1) resumes at 2
    // and stops after 3, and Count finishes with node 4.
    while (filteredProgress_ < nodeCount_ && (wantedIndex < 0 || wantedIndex >= filteredCount_)) {
        const TVorFoldNode& node = nodes_[static_cast<size_t>(filteredProgress_)];
        ++filteredProgress_;
        if (Match(node, actionFilter_, groupFilter_)) {
            filtered_.push_back(node);
            ++filteredCount_;
        }
    }
}

int32_t TVorFoldNodeInfoList::Count() {
    if (!valid_) return -1;
    DoFilter(-1);
    return filteredCount_;
}

int32_t TVorFoldNodeInfoList::CountEx(TVorFoldActions actions, int32_t group) const {
    if (!valid_) return -1;
    if (actions.Empty() && group == 0) return nodeCount_;
    int32_t n = 0;
    for (int32_t i = 0; i < nodeCount_; ++i)
        if (Match(nodes_[static_cast<size_t>(i)], actions, group)) ++n;
    return n;
}

TVorFoldNode TVorFoldNodeInfoList::InvalidEntry() const {
    TVorFoldNode node;
    node.Actions = TVorFoldActions{fnaInvalid};
    node.Line = line_;
    node.Index = -1;
    return node;
}

TVorFoldNode TVorFoldNodeInfoList::GetItem(int32_t index) {
    if (!valid_ || index < 0) return InvalidEntry();
    DoFilter(index);
    if (index >= filteredCount_) return InvalidEntry();
    TVorFoldNode node = filteredIsNodes_ ? nodes_[static_cast<size_t>(index)] : filtered_[static_cast<size_t>(index)];
    // Index becomes the filtered position in the returned copy, while AllIndex still gives the
    // place among all nodes.
    node.Index = index;
    return node;
}

TVorFoldNode TVorFoldNodeInfoList::NodeInfoEx(int32_t index, TVorFoldActions actions, int32_t group) const {
    if (!valid_ || index < 0) return InvalidEntry();
    if (actions.Empty() && group == 0) {
        if (index >= nodeCount_) return InvalidEntry();
        TVorFoldNode node = nodes_[static_cast<size_t>(index)];
        node.Index = index;
        return node;
    }
    // Counts passing nodes from the start on every call, leaving the list's own filters and their
    // progress alone.
    int32_t seen = 0;
    for (int32_t i = 0; i < nodeCount_; ++i) {
        const TVorFoldNode& node = nodes_[static_cast<size_t>(i)];
        if (!Match(node, actions, group)) continue;
        if (seen == index) {
            TVorFoldNode result = node;
            result.Index = index;
            return result;
        }
        ++seen;
    }
    return InvalidEntry();
}

// The pointer can dangle after an Add that grows the array. Nodes already filtered are copies, so
// a change made through it does not reach them.
TVorFoldNode* TVorFoldNodeInfoList::ItemPointer(int32_t index) {
    if (index < 0 || index >= nodeCount_) return nullptr;
    return &nodes_[static_cast<size_t>(index)];
}

TVorFoldNode* TVorFoldNodeInfoList::LastItemPointer() {
    if (nodeCount_ == 0) return nullptr;
    return &nodes_[static_cast<size_t>(nodeCount_ - 1)];
}

void TVorFoldNodeInfoList::Add(const TVorFoldNode& node) {
    if (nodeCount_ == INT32_MAX - 1) throw ERangeError("Range check error: too many fold nodes on one line");
    // Keep one spare entry; grow by doubling.
    if (static_cast<size_t>(nodeCount_) + 1 >= nodes_.size()) {
        // With a MinCapacity of 8, the first node allocates 8 entries and the eighth grows the
        // array to 16. The floor of 2 keeps doubling effective when MinCapacity is 0.
        const size_t grown = std::max(nodes_.size() * 2, static_cast<size_t>(std::max(MinCapacity(), 2)));
        nodes_.resize(std::min<size_t>(grown, INT32_MAX));
    }
    ForgetFiltered();
    TVorFoldNode& added = nodes_[static_cast<size_t>(nodeCount_)];
    added = node;
    added.AllIndex = nodeCount_;
    if (nodeCount_ > 0 && added.Actions.Contains(fnaOpen)) {
        TVorFoldNode& before = nodes_[static_cast<size_t>(nodeCount_ - 1)];
        // Equal start and end positions mean one token both closes a block and opens the next: a
        // close at 4 to 8 followed by an open at 4 to 8 marks both nodes.
        if (before.Actions.Contains(fnaClose) && before.StartX == added.StartX && before.EndX == added.EndX) {
            before.Actions.Include(fnaSameTokenCloseOpen);
            added.Actions.Include(fnaSameTokenCloseOpen);
        }
    }
    ++nodeCount_;
}

void TVorFoldNodeInfoList::Delete(int32_t index) {
    if (index < 0) {
        if (nodeCount_ == 0) return;
        index = nodeCount_ - 1;
    }
    CheckIndex(index, nodeCount_);
    ForgetFiltered();
    // Shifts later nodes down and renumbers them: deleting node 1 of four moves nodes 2 and 3 to 1
    // and 2. The vacated last entry is then reset, and the capacity stays.
    for (int32_t i = index; i + 1 < nodeCount_; ++i) {
        nodes_[static_cast<size_t>(i)] = nodes_[static_cast<size_t>(i + 1)];
        nodes_[static_cast<size_t>(i)].AllIndex = i;
    }
    --nodeCount_;
    nodes_[static_cast<size_t>(nodeCount_)] = TVorFoldNode();
}

}  // namespace vor
