/*
 * Answers questions about the foldable blocks of a line by merging the highlighter's node list
 * with the editor's selection, which takes the slot after the highlighter's nodes in group 0.
 * Length and description queries build on the node count and node lookup, so all of them must
 * agree on where that slot lies. The cursor class keeps one current node and one action filter,
 * and its methods set the filter before they count or fetch nodes. It does not set the
 * highlighter's lines itself and walks whatever lines are current there.
 */
#include "display/fold/fold_provider.h"

#include <algorithm>

#include "highlight/fold_highlighter.h"
#include "model/edit_base.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

constexpr TVorFoldActions kFoldOpenFold{fnaFoldOpen, fnaFold};
constexpr TVorFoldActions kFoldOpenHide{fnaFoldOpen, fnaHide};
constexpr TVorFoldActions kOneLineOpenHide{fnaOneLineOpen, fnaHide};
constexpr TVorFoldActions kFoldOpenFoldable{fnaFoldOpen, fnaFoldable};
constexpr TVorFoldActions kOpenFoldable{fnaOpen, fnaFoldable};
constexpr TVorFoldActions kCloseFoldable{fnaClose, fnaFoldable};

// The whole wanted set must be present: {fnaFoldOpen, fnaHide} does not satisfy kFoldOpenFold,
// although both hold fnaFoldOpen.
bool HasAll(TVorFoldActions actions, TVorFoldActions wanted) { return (actions & wanted) == wanted; }

// The node list of a line, held while the caller reads it.
TVorFoldNodeInfoListRef NodesOf(TVorCustomFoldHighlighter* h, int32_t index) {
    return TVorFoldNodeInfoListRef(h->FoldNodeInfo(index));
}

}  // namespace

// ---------------------------------------------------------------- provider

TVorCustomFoldHighlighter* TVorEditFoldProvider::PreparedHighlighter() const {
    if (highlighter_ == nullptr) return nullptr;
    // The highlighter is not owned and answers for its current lines, so they are set again on
    // each request rather than once.
    highlighter_->SetCurrentLines(lines_);
    return highlighter_;
}

// Leaves first and last untouched when it returns false, so test the result before using them.
bool TVorEditFoldProvider::SelectionLines(int32_t& first, int32_t& last) const {
    if (editor_ == nullptr || !editor_->SelAvail()) return false;
    first = editor_->GetBlockBegin().y;
    last = editor_->GetBlockEnd().y;
    return true;
}

bool TVorEditFoldProvider::SelectionBeginsOn(int32_t index) const {
    int32_t first = 0, last = 0;
    return SelectionLines(first, last) && first == index + 1;
}

// Builds a node by hand that looks like a block rising from level 0 to 1. It carries fnaHide but
// not fnaFold, and Group -1 is the mark by which FoldInfoAt recognises the selection. StartX
// equals EndX, which makes the keyword length 0.
TVorFoldNode TVorEditFoldProvider::SelectionNode(int32_t index, int32_t nodeIndex) const {
    TVorFoldNode n;
    n.Line = index;
    n.Index = nodeIndex;
    n.AllIndex = nodeIndex;
    const int32_t col = editor_ != nullptr ? editor_->GetBlockBegin().x : 1;
    n.StartX = col;
    n.EndX = col;
    n.FoldLevelStart = 0;
    n.FoldLevelEnd = 1;
    n.NestLevelStart = 0;
    n.NestLevelEnd = 1;
    n.Actions = TVorFoldActions{fnaFoldOpen, fnaHide, fnaFoldable, fnaOpen};
    n.BlockType = 0;
    n.CompatibleType = 0;
    n.Group = -1;
    return n;
}

bool TVorEditFoldProvider::HasFoldSource() const {
    return enabled_ && (highlighter_ != nullptr || (editor_ != nullptr && editor_->SelAvail()));
}

TFoldLineFlags TVorEditFoldProvider::LineFoldFlags(int32_t index) {
    if (!enabled_) return 0;
    TFoldLineFlags flags = 0;
    int32_t first = 0, last = 0;
    if (SelectionLines(first, last)) {
        const int32_t line = index + 1;
        // Must come before the plain first-line test, which would also match and lose
        // lfOneLineHide.
        if (first == last && line == first)
            flags = lfHideStart | lfOneLineHide;
        else if (line == first)
            flags = lfHideStart;
        else if (line == last)
            flags = lfFoldEnd;
        else if (first < line && line < last)
            flags = lfInside;
    }
    TVorCustomFoldHighlighter* h = PreparedHighlighter();
    if (h == nullptr || index < 0) return flags;
    if (h->FoldBlockEndLevel(index - 1, 0, 0) > 0) flags |= lfInside;
    if (h->FoldBlockClosingCount(index, 0, 0) > 0) flags |= lfInside | lfFoldEnd;
    TVorFoldNodeInfoListRef list = NodesOf(h, index);
    const int32_t count = list->CountAll();
    if (count > 0) {
        // Different nodes of a line can supply different marks, so all are read first; both
        // actions of a set must come from the same node.
        bool fold = false, hide = false, oneLineHide = false;
        for (int32_t i = 0; i < count; ++i) {
            const TVorFoldActions a = list->ItemPointer(i)->Actions;
            fold = fold || HasAll(a, kFoldOpenFold);
            hide = hide || HasAll(a, kFoldOpenHide);
            oneLineHide = oneLineHide || HasAll(a, kOneLineOpenHide);
        }
        if (fold) flags |= lfFoldStart;
        if (hide) flags |= lfHideStart;
        if (oneLineHide) return flags | lfHideStart | lfOneLineHide;
    } else if (h->FoldBlockOpeningCount(index, 0, 0) > 0) {
        return flags | lfFoldStart;
    }
    return flags;
}

uint32_t TVorEditFoldProvider::LineOrigins(int32_t index) const {
    return SelectionBeginsOn(index) ? (1u << foSelection) : 0u;
}

// The selection adds one to group 0 only; other groups see highlighter nodes alone. Without a
// highlighter the selection is all that is counted.
int32_t TVorEditFoldProvider::OpenNodeCount(int32_t index, int32_t group) {
    if (!enabled_) return 0;
    const bool selection = group == 0 && SelectionBeginsOn(index);
    TVorCustomFoldHighlighter* h = PreparedHighlighter();
    if (h == nullptr || index < 0) return selection ? 1 : 0;
    TVorFoldNodeInfoListRef list = NodesOf(h, index);
    int32_t count = list->CountEx(kFoldOpenFoldable, group);
    // A negative count is treated as no answer from the list, and the number of opening blocks is
    // used instead.
    if (count < 0) count = h->FoldBlockOpeningCount(index, group, 0);
    return count + (selection ? 1 : 0);
}

TVorFoldNode TVorEditFoldProvider::OpenNodeAt(int32_t index, int32_t nodeIndex, int32_t group) {
    TVorFoldNode n;
    n.Line = index;
    n.Index = -1;
    n.Actions = TVorFoldActions{fnaInvalid};
    if (!enabled_) return n;
    const bool selection = group == 0 && SelectionBeginsOn(index);
    TVorCustomFoldHighlighter* h = PreparedHighlighter();
    if (h != nullptr && index >= 0) {
        // The selection owns the last slot: with two highlighter nodes the count is 3, so
        // nodeIndex 2 gives the selection, while 0 and 1 go to the list.
        if (selection && OpenNodeCount(index, group) == nodeIndex + 1) return SelectionNode(index, nodeIndex);
        TVorFoldNodeInfoListRef list = NodesOf(h, index);
        return list->NodeInfoEx(nodeIndex, kOpenFoldable, group);
    }
    if (selection && nodeIndex == 0) return SelectionNode(index, 0);
    return n;
}

int32_t TVorEditFoldProvider::FoldLength(int32_t index, int32_t nodeIndex) {
    int32_t first = 0, last = 0;
    if (SelectionLines(first, last) && first == index + 1 && OpenNodeCount(index, 0) == nodeIndex + 1)
        return last - first;
    TVorCustomFoldHighlighter* h = PreparedHighlighter();
    if (h == nullptr) return 0;
    return h->FoldLineLength(index, nodeIndex);
}

TVorEditFoldProviderNodeInfo TVorEditFoldProvider::FoldInfoAt(int32_t index, int32_t nodeIndex, bool hideLength,
                                                              bool needLength) {
    TVorEditFoldProviderNodeInfo r;
    if (!HasFoldSource()) return r;
    if (needLength)
        r.LineCount = FoldLength(index, nodeIndex) + (hideLength ? 1 : 0);
    else
        r.LineCount = -1;
    const TVorFoldNode node = OpenNodeAt(index, nodeIndex, 0);
    r.KeywordColumn = node.StartX + 1;
    r.KeywordLength = node.EndX - node.StartX;
    r.CollapsedByDefault = node.Actions.Contains(fnaCollapsedByDefault);
    r.FoldTypeKey = node.CompatibleType;
    r.FoldGroup = node.Group;
    r.Origin = node.Group == -1 ? foSelection : foHighlighter;
    return r;
}

TVorEditFoldProviderNodeInfoList TVorEditFoldProvider::FoldInfoListAt(int32_t index, bool needLength) {
    const int32_t count = OpenNodeCount(index, 0);
    // Clamped before the cast, since a negative count would turn into a huge vector size.
    TVorEditFoldProviderNodeInfoList list(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = count - 1; i >= 0; --i) list[static_cast<size_t>(i)] = FoldInfoAt(index, i, false, needLength);
    return list;
}

// ---------------------------------------------------------------- cursor

TVorFoldNodeInfoHelper::TVorFoldNodeInfoHelper(TVorCustomFoldHighlighter* highlighter)
    : current_(Invalid()), highlighter_(highlighter) {}

TVorFoldNode TVorFoldNodeInfoHelper::Invalid() {
    TVorFoldNode n;
    n.Index = -1;
    n.Actions = TVorFoldActions{fnaInvalid};
    return n;
}

bool TVorFoldNodeInfoHelper::IsValid() const { return !current_.Actions.Contains(fnaInvalid); }

// Counts under actionFilter_, which the caller must have set. NodeAt has to run under the same
// filter, or an index below this count could address a different node. Negative counts become 0,
// so the callers' loops do not run.
int32_t TVorFoldNodeInfoHelper::FilteredCount(int32_t line) {
    if (highlighter_ == nullptr || line < 0) return 0;
    TVorFoldNodeInfoListRef list = NodesOf(highlighter_, line);
    return std::max(list->CountEx(actionFilter_, 0), 0);
}

TVorFoldNode TVorFoldNodeInfoHelper::NodeAt(int32_t line, int32_t index) {
    if (highlighter_ == nullptr || line < 0) return Invalid();
    TVorFoldNodeInfoListRef list = NodesOf(highlighter_, line);
    TVorFoldNode n = list->NodeInfoEx(index, actionFilter_, 0);
    n.Line = line;
    return n;
}

TVorFoldNode TVorFoldNodeInfoHelper::FirstOpenNode() {
    actionFilter_ = kOpenFoldable;
    current_ = Invalid();
    current_.Line = 0;
    current_.Index = -1;
    current_.Actions = TVorFoldActions{};
    return NextOpenNode();
}

TVorFoldNode TVorFoldNodeInfoHelper::NextOpenNode() {
    actionFilter_ = kOpenFoldable;
    if (highlighter_ == nullptr || highlighter_->CurrentLines() == nullptr) return current_ = Invalid();
    const int32_t lineCount = highlighter_->CurrentLines()->GetCount();
    int32_t line = current_.Line;
    int32_t index = current_.Index + 1;
    if (current_.Actions.Contains(fnaInvalid)) return current_;
    while (line < lineCount) {
        if (index < FilteredCount(line)) return current_ = NodeAt(line, index);
        ++line;
        index = 0;
    }
    return current_ = Invalid();
}

TVorFoldNode TVorFoldNodeInfoHelper::CloseNodeOfCurrent() {
    if (!IsValid() || highlighter_ == nullptr) return current_ = Invalid();
    const TVorFoldNode open = current_;
    const int32_t endLine = highlighter_->FoldEndLine(open.Line, open.Index);
    actionFilter_ = kCloseFoldable;
    for (int32_t i = FilteredCount(endLine) - 1; i >= 0; --i) {
        const TVorFoldNode n = NodeAt(endLine, i);
        // A block that raises the level from 1 to 2 is closed by a node starting at level 2. The
        // level alone does not tell block types apart, hence the second test.
        if (n.FoldLevelStart == open.FoldLevelEnd && n.BlockType == open.BlockType) return current_ = n;
    }
    return current_ = Invalid();
}

// Searches from the last node, so the last of several nodes at the same offset wins.
TVorFoldNode TVorFoldNodeInfoHelper::OpenNodeAtColumn(int32_t index, int32_t offset) {
    actionFilter_ = kOpenFoldable;
    for (int32_t i = FilteredCount(index) - 1; i >= 0; --i) {
        const TVorFoldNode n = NodeAt(index, i);
        if (n.StartX == offset) return current_ = n;
    }
    return current_ = Invalid();
}

TVorFoldNode TVorFoldNodeInfoHelper::OpenNodeOfFold(const TVorTextFoldAVLNode& fold) {
    actionFilter_ = kOpenFoldable;
    if (fold.Node == nullptr) return current_ = Invalid();
    const int32_t line = fold.HeaderLine() - 1;
    // This test also covers a null highlighter, for which FilteredCount returns 0.
    if (fold.IndexInLine() < 0 || fold.IndexInLine() >= FilteredCount(line)) return current_ = Invalid();
    return current_ = NodeAt(line, fold.IndexInLine());
}

// Looks up the opening node under one filter, then switches to closing nodes for the end line. The
// early returns leave current_ as it was, while a completed search moves it or makes it invalid.
// Takes the first match on the line, where CloseNodeOfCurrent takes the last.
TVorFoldNode TVorFoldNodeInfoHelper::CloseNodeOfFold(const TVorTextFoldAVLNode& fold) {
    actionFilter_ = kOpenFoldable;
    if (fold.Node == nullptr || highlighter_ == nullptr) return Invalid();
    const int32_t line = fold.HeaderLine() - 1;
    if (fold.IndexInLine() < 0 || fold.IndexInLine() >= FilteredCount(line)) return Invalid();
    const TVorFoldNode open = NodeAt(line, fold.IndexInLine());
    if (open.Actions.Contains(fnaInvalid)) return open;
    const int32_t endLine = highlighter_->FoldEndLine(line, fold.IndexInLine());
    actionFilter_ = kCloseFoldable;
    const int32_t count = FilteredCount(endLine);
    for (int32_t i = 0; i < count; ++i) {
        const TVorFoldNode n = NodeAt(endLine, i);
        if (n.Actions.Contains(fnaInvalid)) break;
        if (n.FoldLevelStart == open.FoldLevelEnd && n.BlockType == open.BlockType) return current_ = n;
    }
    return current_ = Invalid();
}

bool TVorFoldNodeInfoHelper::IsAtFold(const TVorTextFoldAVLNode& fold) const {
    return IsValid() && fold.Node != nullptr && current_.Line == fold.HeaderLine() - 1 &&
           current_.Index == fold.IndexInLine();
}

}  // namespace vor
