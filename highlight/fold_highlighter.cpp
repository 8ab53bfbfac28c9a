/*
 * Keeps a stack of open fold blocks in a working range while lines are tokenised, and answers fold
 * questions from the copies of that range stored per line. A scan loads a state with SetRange or
 * ResetRange, SetLine starts the line's minimums, the start and end calls push and pop blocks, and
 * GetRange yields the state to store. Level queries compare stored end and minimum levels without
 * scanning. Fold nodes come from scanning one line again with a collecting flag set, which makes
 * the same start and end calls also append nodes to a list. Configs, root block, range and store
 * are built together on first use.
 */
#include "highlight/fold_highlighter.h"

#include <algorithm>
#include <typeindex>
#include <typeinfo>

#include "base/editor_types.h"
#include "base/int_helpers.h"
#include "base/range_error.h"
#include "base/update_scope.h"

namespace vor {

namespace {

// Block types are numbered from 0, so with a count of 3 the types 0, 1 and 2 have a config and 3
// does not. A count of zero or below configures nothing, and it is tested before the cast so that
// a negative count is never converted.
bool IsConfigured(TVorFoldBlockType blockType, int32_t configCount) {
    return configCount > 0 && blockType < static_cast<TVorFoldBlockType>(configCount);
}

// Switches collecting off again on every way out of a collecting scan.
class TCollectingScope {
public:
    // Both members are taken by reference, so the scope works on the highlighter's own fields and
    // must not outlive it.
    TCollectingScope(bool& flag, TVorFoldNodeInfoList*& list, TVorFoldNodeInfoList* target)
        : flag_(flag), list_(list) {
        flag_ = true;
        list_ = target;
    }
    // The fields get fixed values, not the ones they had before. Scopes must therefore not be
    // nested: the end of an inner one would stop the collecting of the outer one.
    ~TCollectingScope() {
        flag_ = false;
        list_ = nullptr;
    }
    TCollectingScope(const TCollectingScope&) = delete;
    TCollectingScope& operator=(const TCollectingScope&) = delete;

private:
    bool& flag_;
    TVorFoldNodeInfoList*& list_;
};

}  // namespace

TVorCustomFoldHighlighter::TVorCustomFoldHighlighter(TVorObject* owner, TVorHighlighterCapabilities capabilities)
    : TVorCustomHighlighter(owner, capabilities) {}

TVorCustomFoldHighlighter::~TVorCustomFoldHighlighter() {
    // Clients may still hold lists this highlighter filled; they must not
    // call back into a highlighter that is gone.
    for (TVorFoldNodeInfoList* list : linkedLists_) list->highlighter_ = nullptr;
    // The pointers are cleared in the destructor body, before the members are destroyed, so a
    // cached list that is linked has already lost its pointer when nodeListCache_ releases it.
    linkedLists_.clear();
}

// Duplicates are not checked for here. UnlinkList erases all entries equal to the pointer, and
// does nothing for a list that was not linked.
void TVorCustomFoldHighlighter::LinkList(TVorFoldNodeInfoList* list) { linkedLists_.push_back(list); }

void TVorCustomFoldHighlighter::UnlinkList(TVorFoldNodeInfoList* list) { std::erase(linkedLists_, list); }

TVorHighlighterCapabilities TVorCustomFoldHighlighter::GetCapabilityFlags() {
    return TVorCustomHighlighter::GetCapabilityFlags() | TVorHighlighterCapabilities{hcFoldBlocks};
}

const TVorHighlighterClassInfo& TVorCustomFoldHighlighter::GetClassInfo() const {
    return HighlighterClassInfoOf<TVorCustomFoldHighlighter>();
}

// Everything is built in local variables first, so a failing factory method leaves the members as
// they were. foldSetupDone_ is set last; after a failure it stays false and the next use builds
// everything again.
void TVorCustomFoldHighlighter::MakeFoldSetup() {
    // The calls below are virtual. If an override asks for a config, the range or the store, it
    // arrives here again while foldSetupDone_ is still false, and this check turns endless
    // recursion into an error.
    if (inFoldSetup_) throw EVorEditError("Internal error: fold highlighter set-up used before it was made");
    inFoldSetup_ = true;
    try {
        const int32_t n = GetFoldConfigInstanceCount();
        // Types below GetFoldConfigCount are used as indexes into the config array, so a count of
        // 3 with 2 instances is refused. More instances than the count are allowed.
        if (n < 0 || n < GetFoldConfigCount())
            throw EVorEditError("Internal error: fewer fold config instances than configurable block types");
        std::vector<std::unique_ptr<TVorCustomFoldConfig>> configs;
        configs.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            configs.push_back(GetFoldConfigInstance(i));
            if (!configs.back()) throw EVorEditError("Internal error: no fold config instance");
        }
        std::unique_ptr<TVorCustomCodeFoldBlock> root = CreateRootCodeFoldBlock();
        std::unique_ptr<TVorCustomHighlighterRange> range = CreateRange();
        if (!root || !range) throw EVorEditError("Internal error: no root block or range");
        // The range keeps a plain pointer to the root block. Moving the owning pointer into
        // rootBlock_ below does not move the block itself, so this pointer stays valid.
        range->SetTopBlock(root.get());
        foldConfigs_ = std::move(configs);
        rootBlock_ = std::move(root);
        currentRange_ = std::move(range);
        // typeid of the object gives its dynamic type, so the store is chosen by the descendant's
        // class and not by this base.
        rangeStore_ = TVorCustomHighlighterRanges::AcquireRangeStore(std::type_index(typeid(*this)));
    } catch (...) {
        // Without this reset, a later attempt would be reported as recursion and hide the real
        // error.
        inFoldSetup_ = false;
        throw;
    }
    inFoldSetup_ = false;
    foldSetupDone_ = true;
}

TVorCustomHighlighterRange* TVorCustomFoldHighlighter::CurrentRange() {
    EnsureFoldSetup();
    return currentRange_.get();
}

TVorCustomCodeFoldBlock* TVorCustomFoldHighlighter::RootBlock() {
    EnsureFoldSetup();
    return rootBlock_.get();
}

TVorCustomHighlighterRanges* TVorCustomFoldHighlighter::RangeStore() {
    EnsureFoldSetup();
    return rangeStore_.Get();
}

// ---------------------------------------------------------------------------
// Overrides of the base

void TVorCustomFoldHighlighter::CurrentLinesChanged() {
    TVorCustomHighlighter::CurrentLinesChanged();
    ClearFoldNodeList();
}

int32_t TVorCustomFoldHighlighter::ScanFrom(int32_t index, int32_t atLeastTil, bool stopAtBound, int32_t scanLimit) {
    ClearFoldNodeList();
    return TVorCustomHighlighter::ScanFrom(index, atLeastTil, stopAtBound, scanLimit);
}

void TVorCustomFoldHighlighter::ScanLinesWalking(int32_t last, const std::function<void(int32_t)>& eachLine) {
    ClearFoldNodeList();
    TVorCustomHighlighter::ScanLinesWalking(last, eachLine);
}

TVorRangeValue TVorCustomFoldHighlighter::GetRange() {
    EnsureFoldSetup();
    // The working range keeps changing as scanning goes on, so what is handed out is the store's
    // equal entry and not the address of currentRange_.
    return rangeStore_->GetEqual(currentRange_.get());
}

// The cast is unchecked: a value passed in must be a range state such as GetRange returns. A state
// that brings no top block gets this highlighter's root, the block that marks the bottom of the
// stack for EndCodeFoldBlock.
void TVorCustomFoldHighlighter::SetRange(TVorRangeValue value) {
    EnsureFoldSetup();
    currentRange_->Assign(static_cast<const TVorCustomHighlighterRange*>(value));
    if (!currentRange_->TopBlock()) currentRange_->SetTopBlock(rootBlock_.get());
}

void TVorCustomFoldHighlighter::ResetRange() {
    EnsureFoldSetup();
    currentRange_->Clear();
    // The root goes in after Clear, so the range has a top block whatever the clearing did to the
    // old one.
    currentRange_->SetTopBlock(rootBlock_.get());
}

// The state at the end of the previous line must already be in the range, because the minimums are
// copied from its current levels. A line entered at level 2 that closes one block and opens
// another then has minimum 1 and end level 2, which the queries read as one closing and one
// opening.
void TVorCustomFoldHighlighter::SetLine(std::string_view text, int32_t index) {
    TVorCustomHighlighter::SetLine(text, index);
    EnsureFoldSetup();
    currentRange_->SetMinimumFoldLevel(currentRange_->FoldLevel());
    currentRange_->SetMinimumNestLevel(currentRange_->NestLevel());
}

// ---------------------------------------------------------------------------
// Configuration

TVorCustomFoldConfig* TVorCustomFoldHighlighter::GetFoldConfig(int32_t index) {
    EnsureFoldSetup();
    CheckIndex(index, foldConfigs_.size());
    return foldConfigs_[static_cast<size_t>(index)].get();
}

void TVorCustomFoldHighlighter::SetFoldConfig(int32_t index, const TVorCustomFoldConfig& config) {
    // The lookup comes before the update begins, so a bad index throws without an update having
    // been opened.
    TVorCustomFoldConfig* target = GetFoldConfig(index);
    RunInUpdate(*this, [&] { target->Assign(config); });
}

int32_t TVorCustomFoldHighlighter::GetFoldConfigCount() const { return 0; }

int32_t TVorCustomFoldHighlighter::GetFoldConfigInstanceCount() const { return 0; }

std::unique_ptr<TVorCustomFoldConfig> TVorCustomFoldHighlighter::CreateFoldConfigInstance(int32_t /*index*/) {
    return std::make_unique<TVorCustomFoldConfig>();
}

// A null from the factory is passed on, and MakeFoldSetup turns it into an error. Otherwise the
// config starts disabled, so its block type opens no blocks until it is enabled, unless it is
// essential or the call is forced.
std::unique_ptr<TVorCustomFoldConfig> TVorCustomFoldHighlighter::GetFoldConfigInstance(int32_t index) {
    std::unique_ptr<TVorCustomFoldConfig> config = CreateFoldConfigInstance(index);
    if (!config) return config;
    // Disabled silently: the highlighter is still being set up.
    config->SetOnChange(nullptr);
    config->SetEnabled(false);
    // The handler is attached after the change to Enabled; attached earlier, it could report a
    // change in the middle of the set-up.
    config->SetOnChange(TVorNotifyEvent(this, &TVorCustomFoldHighlighter::FoldConfigChanged));
    return config;
}

void TVorCustomFoldHighlighter::FoldConfigChanged(TVorObject* sender) {
    // Nodes collected under the old settings carry the old action bits.
    ClearFoldNodeList();
    // The flag is set before the notification, so a hook that looks at it already sees that a new
    // scan is needed.
    SetAttributeChangeNeedScan(true);
    NotifyChange(sender);
}

std::unique_ptr<TVorCustomHighlighterRange> TVorCustomFoldHighlighter::CreateRange() const {
    return std::make_unique<TVorCustomHighlighterRange>();
}

std::unique_ptr<TVorCustomCodeFoldBlock> TVorCustomFoldHighlighter::CreateRootCodeFoldBlock() {
    return std::make_unique<TVorCustomCodeFoldBlock>();
}

// ---------------------------------------------------------------------------
// Scanning

TVorCustomCodeFoldBlock* TVorCustomFoldHighlighter::StartCodeFoldBlock(TVorFoldBlockType blockType,
                                                                       bool increaseLevel, bool force) {
    EnsureFoldSetup();
    // Types without a config skip this test and are opened like forced ones. On nullptr nothing
    // was pushed, so the descendant must not make the matching EndCodeFoldBlock call: it would
    // close the surrounding block instead.
    if (!force && IsConfigured(blockType, GetFoldConfigCount())) {
        const TVorCustomFoldConfig* config = GetFoldConfig(static_cast<int32_t>(blockType));
        if (!config->Enabled() && !config->IsEssential()) return nullptr;
    }
    // The node is recorded before the block is added, because InitNodeInfo reads the range for the
    // level in front of the opening token.
    if (isCollectingNodes_) CollectNodeInfo(false, blockType, increaseLevel);
    return currentRange_->Add(blockType, increaseLevel);
}

void TVorCustomFoldHighlighter::EndCodeFoldBlock(bool decreaseLevel) {
    EnsureFoldSetup();
    // A closer with nothing open closes nothing and reports no node (its
    // node would claim a level below the bottom).
    const TVorCustomCodeFoldBlock* top = currentRange_->TopBlock();
    if (!top || !top->Parent()) return;
    // Type and node are both taken before Pop, while the closing block is still on top and the
    // range still has the level inside it.
    const TVorFoldBlockType blockType = TopCodeFoldBlockType(0);
    if (isCollectingNodes_) CollectNodeInfo(true, blockType, decreaseLevel);
    currentRange_->Pop(decreaseLevel);
}

// Before the set-up there is no range and the answer is 0; this method does not start the set-up.
TVorFoldBlockType TVorCustomFoldHighlighter::TopCodeFoldBlockType(int32_t down) {
    if (down < 0 || !currentRange_) return 0;
    const TVorCustomCodeFoldBlock* block = currentRange_->TopBlock();
    // Open blocks lie above the root (depth 0).
    if (!block || block->Depth() <= down) return 0;
    for (int32_t i = 0; i < down; ++i) block = block->Parent();
    return block->BlockType();
}

void TVorCustomFoldHighlighter::CollectNodeInfo(bool closing, TVorFoldBlockType blockType, bool levelChanged) {
    if (!isCollectingNodes_ || !collectingList_) return;
    // Three cases follow. An enabled config adds its own actions, a type without config gets a
    // default set that includes folding, and a type whose config is disabled keeps just the open
    // or close bits. The last case arises for essential or forced blocks, whose nodes are then not
    // foldable.
    const bool known = IsConfigured(blockType, GetFoldConfigCount());
    const TVorCustomFoldConfig* config = known ? GetFoldConfig(static_cast<int32_t>(blockType)) : nullptr;
    const bool enabled = config && config->Enabled();
    TVorFoldActions actions = closing ? TVorFoldActions{fnaClose, fnaFoldClose} : TVorFoldActions{fnaOpen, fnaFoldOpen};
    if (enabled)
        actions |= config->FoldActions();
    else if (!known)
        actions |= TVorFoldActions{fnaFoldable, fnaFold, fnaMarkup, fnaOutline};
    // The fold and hide actions belong to the opening node, so a closing node of a type without
    // config ends up with close, fold close, foldable, markup and outline.
    if (closing) actions -= TVorFoldActions{fnaFold, fnaHide};
    TVorFoldNode node;
    // A closing node may be changed here by the one-line matching, so it has to be completed
    // before it is copied into the list.
    InitNodeInfo(node, closing, blockType, actions, levelChanged);
    collectingList_->Add(node);
}

void TVorCustomFoldHighlighter::InitNodeInfo(TVorFoldNode& node, bool closing, TVorFoldBlockType blockType,
                                             TVorFoldActions actions, bool /*levelChanged*/) {
    EnsureFoldSetup();
    GetTokenBounds(node.StartX, node.EndX);
    node.Line = LineIndex();
    node.BlockType = blockType;
    node.CompatibleType = blockType;
    node.Actions = actions | TVorFoldActions{fnaNodeReported};
    node.Group = 1;
    // The range has not been changed yet, so these are the levels before the token. A foldable
    // opener at level 2 gets start 2 and end 3, and its closer gets start 3 and end 2. Without
    // fnaFoldable the fold level end equals the start, while the nest level still moves by one.
    node.FoldLevelStart = currentRange_->FoldLevel();
    node.NestLevelStart = currentRange_->NestLevel();
    const int32_t step = closing ? -1 : 1;
    node.NestLevelEnd = SaturatingAdd32(node.NestLevelStart, step);
    node.FoldLevelEnd =
        actions.Contains(fnaFoldable) ? SaturatingAdd32(node.FoldLevelStart, step) : node.FoldLevelStart;
    // A minimum below the current level means the level has risen on this line. Entering at 1 and
    // opening a block gives minimum 1 and level 2, so the closer looks for a partner. A line
    // entered at 2 that closes at once has minimum 2, and its opener is on an earlier line.
    if (closing && currentRange_->MinimumFoldLevel() < node.FoldLevelStart) MatchOneLineFoldNodes(node);
}

// The search runs backwards to find the nearest opener. The closing node is not in the list yet,
// so it cannot meet itself; the opener is changed in place, the closer through the reference.
// Partners agree in type and group, and the opener's end level equals the closer's start level,
// for example 2 and 2.
void TVorCustomFoldHighlighter::MatchOneLineFoldNodes(TVorFoldNode& node) {
    if (!collectingList_) return;
    for (int32_t i = collectingList_->CountAll() - 1; i >= 0; --i) {
        TVorFoldNode* open = collectingList_->ItemPointer(i);
        if (!open || open->BlockType != node.BlockType || open->Group != node.Group ||
            !open->Actions.Contains(fnaFoldOpen) || open->FoldLevelEnd != node.FoldLevelStart)
            continue;
        // Both halves lose the reported mark that InitNodeInfo gave them, so that assignment has
        // to come before the matching.
        open->Actions.Exclude(fnaNodeReported);
        open->Actions |= TVorFoldActions{fnaOneLine, fnaOneLineOpen};
        node.Actions.Exclude(fnaNodeReported);
        node.Actions |= TVorFoldActions{fnaOneLine, fnaOneLineClose};
        if (open->Actions.Contains(fnaHide)) {
            // A one-line block can still be hidden, though not folded.
            open->Actions.Exclude(fnaFold);
            node.Actions.Exclude(fnaFold);
        } else {
            // Removing fnaFoldOpen also takes this opener out of the search, so a later closer on
            // the line cannot pair with it again.
            open->Actions -= TVorFoldActions{fnaFoldable, fnaFold, fnaFoldOpen};
            node.Actions -= TVorFoldActions{fnaFoldable, fnaFold, fnaFoldClose};
        }
        return;
    }
}

void TVorCustomFoldHighlighter::GetTokenBounds(int32_t& start, int32_t& end) {
    const char* text = nullptr;
    int32_t len = 0;
    start = GetTokenPos();
    GetTokenRef(text, len);
    // The end is exclusive: a token at 4 with length 5 gives 4 and 9. The sum is capped at the
    // integer limit instead of overflowing.
    end = SaturatingAdd32(start, len);
}

TVorFoldNodeInfoListRef TVorCustomFoldHighlighter::CreateFoldNodeInfoList() {
    return TVorFoldNodeInfoListRef(new TVorFoldNodeInfoList());
}

void TVorCustomFoldHighlighter::ScanFoldNodesToEol() { ScanToEol(); }

int32_t TVorCustomFoldHighlighter::GetMinimumFoldLevel() { return CurrentRange()->MinimumFoldLevel(); }

int32_t TVorCustomFoldHighlighter::GetCurrentFoldLevel() { return CurrentRange()->FoldLevel(); }

// ---------------------------------------------------------------------------
// Level queries

const TVorCustomHighlighterRange* TVorCustomFoldHighlighter::StoredRangeAt(int32_t line) const {
    const TVorHighlighterRangeList* ranges = CurrentRanges();
    // The last line's state is never asked: every block still open there
    // counts as closing on it.
    if (!ranges || line < 0 || line >= ranges->Count() - 1) return nullptr;
    return static_cast<const TVorCustomHighlighterRange*>(ranges->GetRangeAt(line));
}

int32_t TVorCustomFoldHighlighter::FoldBlockEndLevelByFilter(int32_t line, const TVorFoldBlockFilter& /*filter*/) {
    const TVorCustomHighlighterRange* range = StoredRangeAt(line);
    return range ? range->FoldLevel() : 0;
}

int32_t TVorCustomFoldHighlighter::FoldBlockMinLevelByFilter(int32_t line, const TVorFoldBlockFilter& /*filter*/) {
    const TVorCustomHighlighterRange* range = StoredRangeAt(line);
    return range ? range->MinimumFoldLevel() : 0;
}

int32_t TVorCustomFoldHighlighter::FoldBlockOpeningCountByFilter(int32_t line, const TVorFoldBlockFilter& filter) {
    const TVorHighlighterRangeList* ranges = CurrentRanges();
    if (!ranges || line < 0 || line >= ranges->Count()) return 0;
    // Blocks opened and closed again within the line do not show in these two levels. A minimum of
    // 1 and an end level of 3 give two openings.
    return SaturatingSub32(FoldBlockEndLevelByFilter(line, filter), FoldBlockMinLevelByFilter(line, filter));
}

int32_t TVorCustomFoldHighlighter::FoldBlockClosingCountByFilter(int32_t line, const TVorFoldBlockFilter& filter) {
    const TVorHighlighterRangeList* ranges = CurrentRanges();
    if (!ranges || line < 0 || line >= ranges->Count()) return 0;
    return SaturatingSub32(FoldBlockEndLevelByFilter(line - 1, filter), FoldBlockMinLevelByFilter(line, filter));
}

bool TVorCustomFoldHighlighter::FoldBlockTypeAtLevelByFilter(int32_t /*line*/, int32_t /*level*/,
                                                             TVorFoldBlockType& /*blockType*/,
                                                             const TVorFoldBlockFilter& /*filter*/) {
    return false;
}

bool TVorCustomFoldHighlighter::FoldBlockTypeAtLevel(int32_t line, int32_t level, TVorFoldBlockType& blockType,
                                                     int32_t group, uint32_t flags) {
    return FoldBlockTypeAtLevelByFilter(line, level, blockType, TVorFoldBlockFilter{group, flags});
}

int32_t TVorCustomFoldHighlighter::GetFoldTypeCount() { return 1; }

int32_t TVorCustomFoldHighlighter::GetFoldTypeAtNodeIndex(int32_t /*line*/, int32_t /*nodeIndex*/,
                                                          bool /*closingNodes*/) {
    return 0;
}

int32_t TVorCustomFoldHighlighter::FindLineWithMinLevel(int32_t line, int32_t level,
                                                        const TVorFoldBlockFilter& filter) {
    const TVorHighlighterRangeList* ranges = CurrentRanges();
    const int32_t last = ranges ? ranges->Count() - 1 : -1;
    if (line < 0) line = 0;
    for (; line < last; ++line)
        if (FoldBlockMinLevelByFilter(line, filter) <= level) return line;
    return last;
}

int32_t TVorCustomFoldHighlighter::FoldEndLine(int32_t line, int32_t nodeIndex) {
    return FoldEndLineByFilter(line, nodeIndex, TVorFoldBlockFilter{});
}

int32_t TVorCustomFoldHighlighter::FoldEndLineByFilter(int32_t line, int32_t nodeIndex,
                                                       const TVorFoldBlockFilter& filter) {
    const int32_t endLevel = FoldBlockEndLevelByFilter(line, filter);
    // This is the level inside the wanted fold; the fold ends where the minimum drops below it.
    // With minimum 0 and end level 2, index 0 gives level 1 and searches for a minimum of 0, and
    // index 1 gives level 2 and searches for 1. An index of 5 is cut back to level 2, the
    // innermost block. On a line that opens nothing the cut leads to the end of the surrounding
    // block.
    int32_t level = SaturatingAdd32(SaturatingAdd32(FoldBlockMinLevelByFilter(line, filter), nodeIndex), 1);
    if (level > endLevel) level = endLevel;
    return FindLineWithMinLevel(SaturatingAdd32(line, 1), SaturatingSub32(level, 1), filter);
}

int32_t TVorCustomFoldHighlighter::FoldLineLength(int32_t line, int32_t nodeIndex) {
    int32_t end = FoldEndLine(line, nodeIndex);
    if (FoldBlockEndLevel(end) > FoldBlockMinLevel(end)) end = SaturatingSub32(end, 1);
    return SaturatingSub32(end, line);
}

int32_t TVorCustomFoldHighlighter::FoldBlockOpeningCount(int32_t line, int32_t group, uint32_t flags) {
    return FoldBlockOpeningCountByFilter(line, TVorFoldBlockFilter{group, flags});
}

int32_t TVorCustomFoldHighlighter::FoldBlockClosingCount(int32_t line, int32_t group, uint32_t flags) {
    return FoldBlockClosingCountByFilter(line, TVorFoldBlockFilter{group, flags});
}

int32_t TVorCustomFoldHighlighter::FoldBlockEndLevel(int32_t line, int32_t group, uint32_t flags) {
    return FoldBlockEndLevelByFilter(line, TVorFoldBlockFilter{group, flags});
}

int32_t TVorCustomFoldHighlighter::FoldBlockMinLevel(int32_t line, int32_t group, uint32_t flags) {
    return FoldBlockMinLevelByFilter(line, TVorFoldBlockFilter{group, flags});
}

int32_t TVorCustomFoldHighlighter::FoldEndLine(int32_t line, int32_t nodeIndex, int32_t group, uint32_t flags) {
    return FoldEndLineByFilter(line, nodeIndex, TVorFoldBlockFilter{group, flags});
}

// ---------------------------------------------------------------------------
// Fold nodes

TVorFoldNodeInfoList* TVorCustomFoldHighlighter::FoldNodeInfo(int32_t line) {
    // Somebody else keeps this one: leave it as it is.
    if (nodeListCache_ && nodeListCache_->RefCount() > 1) nodeListCache_.Reset();
    // Lines waiting for a rescan may change the states the cached nodes were collected from, so
    // the nodes are dropped first.
    if (nodeListCache_ && CurrentRanges() && NeedsRangeScan()) ClearFoldNodeList();
    if (!nodeListCache_) {
        nodeListCache_ = CreateFoldNodeInfoList();
        if (!nodeListCache_) throw EVorEditError("Internal error: no fold node list");
        nodeListCache_->SetHighlighter(this);
    }
    if (line < 0) {
        // The list would otherwise still hold the nodes of the line asked
        // before; no line has none.
        nodeListCache_->Clear();
    } else {
        nodeListCache_->SetLineClean(line);
    }
    // The plain pointer is to the shared cache: unless the caller takes a reference, the next call
    // refills the same list for another line.
    return nodeListCache_.Get();
}

void TVorCustomFoldHighlighter::ClearFoldNodeList() {
    if (!nodeListCache_) return;
    // A count of 1 means the cache is the sole holder, so the list can be emptied and reused. With
    // other holders the cache gives up its reference and their contents stay.
    if (nodeListCache_->RefCount() == 1)
        nodeListCache_->Clear();
    else
        nodeListCache_.Reset();
}

// Nodes are appended; nothing here empties the list first. The scan uses the highlighter's own
// working range and line position, so a scan in progress cannot be continued afterwards without
// being positioned again.
void TVorCustomFoldHighlighter::InitFoldNodeInfo(TVorFoldNodeInfoList* list, int32_t line) {
    if (!list) return;
    TVorEditStrings* lines = CurrentLines();
    if (!lines || !CurrentRanges()) throw EVorHighlighterError("Fold nodes asked without current lines");
    if (line < 0 || line >= lines->GetCount()) return;
    // Collecting is on before StartAtLine, so a block already opened or closed during that call is
    // recorded too.
    TCollectingScope scope(isCollectingNodes_, collectingList_, list);
    StartAtLine(line);
    ScanFoldNodesToEol();
}

}  // namespace vor
