// The folded view's operations that change folds: by line, by level, all;
// the fold commands; the caret check; keeping the fold tree in step with
// line edits; and rechecking folds against the highlighter's nodes.

#include <algorithm>
#include <cstdlib>

#include "display/fold/folded_view.h"
#include "highlight/fold_highlighter.h"
#include "model/edit_caret.h"

namespace vor {

namespace {

// Selects the nodes that both open and can be folded. The functions below number a line's nodes
// within this selection.
constexpr TVorFoldActions kOpenFoldable{fnaOpen, fnaFoldable};

}  // namespace

TVorCustomFoldHighlighter* TVorEditFoldedView::FoldHighlighter() { return provider_->PreparedHighlighter(); }

// Callers take TopTextLine() before they change the tree and pass it here afterwards. The same
// text line can then stand at another view line, so the old topLine_ is discarded first.
void TVorEditFoldedView::RestoreTop(int32_t topText) {
    topLine_ = -1;
    SetTopTextLine(topText);
}

void TVorEditFoldedView::SetHighlighter(TVorCustomHighlighter* highlighter) {
    // The cast gives null for a highlighter that has no folding, and the provider then gets none.
    // Existing folds came from the old highlighter's nodes, so they are dropped.
    provider_->SetHighlighter(dynamic_cast<TVorCustomFoldHighlighter*>(highlighter));
    UnfoldAll();
}

void TVorEditFoldedView::UnfoldAll() {
    const int32_t top = TopTextLine();
    foldTree_->Clear();
    RestoreTop(top);
    SendMappingChanged(0);
}

// Folds nodes that open on the 0-based line index. A negative nodeIndex counts from the last node
// and walks backward: with 3 nodes, -1 starts at 2 and goes to 1, then 0. A count of 0 means as
// many as the line has. With shownLines 0 the header line is hidden too, with 1 it stays visible.
void TVorEditFoldedView::FoldLine(int32_t index, int32_t nodeIndex, int32_t count, bool skip, int32_t shownLines) {
    if (!provider_->HasFoldSource()) return;
    const int32_t top = TopTextLine();
    const int32_t n = provider_->OpenNodeCount(index, 0);
    if (count == 0) count = n;
    int32_t step = 1;
    if (nodeIndex < 0) {
        nodeIndex = n + nodeIndex;
        step = -1;
    }
    while (count > 0 && nodeIndex >= 0 && nodeIndex < n) {
        const TVorTextFoldAVLNode f = FoldOfNode(index, nodeIndex);
        // With skip set, a node already in the wanted state is passed over without using up count,
        // so the request reaches the next one.
        const bool passOver = skip && ((shownLines == 0 && f.IsHide()) || (shownLines >= 1 && f.Node != nullptr));
        if (!passOver) {
            const TVorEditFoldProviderNodeInfo i = provider_->FoldInfoAt(index, nodeIndex, shownLines == 0, true);
            if (f.Node == nullptr && i.LineCount > 0) {
                foldTree_->AddFold(index + 1 + shownLines, nodeIndex, i.KeywordColumn, i.KeywordLength, i.LineCount,
                                   shownLines, i.Origin, i.FoldTypeKey);
            } else if (f.Node != nullptr && shownLines == 0 && !f.IsHide() && i.LineCount > 0) {
                // Removed from the tree that holds it, at whatever depth.
                foldTree_->DropFoldOfNode(index + 1, nodeIndex);
                // The node was folded with its header shown and is now hidden altogether. The old
                // fold has to be gone first, or the node would be in the tree twice.
                foldTree_->AddFold(index + 1, nodeIndex, i.KeywordColumn, i.KeywordLength, i.LineCount, 0, i.Origin,
                                   i.FoldTypeKey);
            }
            --count;
        }
        nodeIndex += step;
    }
    RestoreTop(top);
    SendMappingChanged(index);
}

// Counterpart of FoldLine with the same meaning of index, nodeIndex and skip. A count of 0 drops
// the folds at the line in one go instead of node by node.
void TVorEditFoldedView::UnfoldLine(int32_t index, int32_t nodeIndex, int32_t count, bool skip,
                                    int32_t shownLines) {
    const int32_t top = TopTextLine();
    int32_t n = provider_->OpenNodeCount(index, 0);
    // Folds whose node vanished still count.
    TVorTextFoldAVLNode f = foldTree_->FoldAtTextLine(index + 1, true);
    // Folds of several nodes on one line are nested in each other, so the walk goes down through
    // the first fold of each nested tree. If the provider reports 1 node but a fold here has index
    // 2, n becomes 3 and that fold can still be addressed.
    while (f.Node != nullptr && f.StartLine == index + 1) {
        n = std::max(n, f.IndexInLine() + 1);
        TVorTextFoldAVLTree* nested = TVorTextFoldAVLTree::NestedTreeOf(f, f.StartLine);
        f = nested != nullptr ? nested->FirstFold() : TVorTextFoldAVLNode{};
    }
    // The same for folds that leave the header visible; they start one line further down.
    f = foldTree_->FoldAtTextLine(index + 2, true);
    while (f.Node != nullptr && f.StartLine == index + 2) {
        n = std::max(n, f.IndexInLine() + 1);
        TVorTextFoldAVLTree* nested = TVorTextFoldAVLTree::NestedTreeOf(f, f.StartLine);
        f = nested != nullptr ? nested->FirstFold() : TVorTextFoldAVLNode{};
    }
    if (n < 1) count = 0;
    // Stays -1 when nothing is dropped, and no mapping change is sent then.
    int32_t first = -1;
    if (count == 0) {
        first = foldTree_->DropFoldsAtLine(index + 1 + shownLines, -1);
    } else {
        int32_t step = 1;
        if (nodeIndex < 0) {
            nodeIndex = n + nodeIndex;
            step = -1;
        }
        while (count > 0 && nodeIndex >= 0 && nodeIndex < n) {
            const TVorTextFoldAVLNode g = FoldOfNode(index, nodeIndex);
            // The mirror of FoldLine's test: nodes that have nothing to undo don't use up count.
            const bool passOver = skip && ((shownLines == 0 && !g.IsHide()) || (shownLines >= 1 && g.Node == nullptr));
            if (!passOver) {
                // The fold of exactly this node: a fold of another line with
                // the same index that covers the line stays.
                if (g.Node != nullptr && (shownLines >= 1 || g.IsHide())) {
                    // Read before the drop, since the fold is no longer there to ask afterwards.
                    int32_t r = g.StartLine;
                    foldTree_->DropFoldOfNode(index + 1, nodeIndex);
                    if (r > 0) --r;
                    first = first < 0 ? r : std::min(first, r);
                }
                --count;
            }
            nodeIndex += step;
        }
    }
    RestoreTop(top);
    if (first >= 0) SendMappingChanged(std::max(0, first - 2));
}

// Opens what hides the line, whichever node it belongs to; CaretMoved uses it to bring the caret's
// line back into view.
void TVorEditFoldedView::UnfoldCovering(int32_t index) {
    const int32_t top = TopTextLine();
    const int32_t r = foldTree_->DropFoldsAtLine(index + 1, -1);
    RestoreTop(top);
    SendMappingChanged(std::max(r - 1, 0));
}

// Replaces the present folds by one fold on each line that opens a block and ends deeper than
// level. With level 0 a line ending at depth 1 is folded; with level 1 it stays open.
void TVorEditFoldedView::FoldToLevel(int32_t level) {
    TVorCustomFoldHighlighter* h = FoldHighlighter();
    if (h == nullptr) return;
    const int32_t top = TopTextLine();
    foldTree_->Clear();
    const int32_t count = Lower().GetCount();
    for (int32_t index = 0; index < count; ++index) {
        if (h->FoldBlockOpeningCount(index, 1, 0) > 0 && h->FoldBlockEndLevel(index, 1, 0) > level) {
            // Picks the last opening node of the line, the innermost one.
            const int32_t c = h->FoldBlockOpeningCount(index, 0, 0) - 1;
            const TVorEditFoldProviderNodeInfo i = provider_->FoldInfoAt(index, c, false, true);
            if (i.LineCount > 0)
                foldTree_->AddFold(index + 2, c, i.KeywordColumn, i.KeywordLength, i.LineCount, 1, i.Origin,
                                   i.FoldTypeKey);
            // Fetched again after the provider and the tree were used, so the next pass doesn't
            // work with a pointer from before those calls.
            h = FoldHighlighter();
        }
    }
    RestoreTop(top);
    SendMappingChanged(0);
}

// Adds folds for the nodes marked as collapsed by default and leaves existing folds alone, unlike
// FoldToLevel, which starts from an empty tree.
void TVorEditFoldedView::CollapseDefaultFolds() {
    TVorCustomFoldHighlighter* h = FoldHighlighter();
    if (h == nullptr) return;
    const int32_t count = Lower().GetCount();
    for (int32_t index = 0; index < count; ++index) {
        // Lines that open nothing are skipped before their node list is requested.
        if (h->FoldBlockOpeningCount(index, 2, 0) <= 0) continue;
        TVorFoldNodeInfoListRef list(h->FoldNodeInfo(index));
        const int32_t nodes = std::max(list->CountEx(kOpenFoldable, 0), 0);
        for (int32_t j = 0; j < nodes; ++j) {
            const TVorEditFoldProviderNodeInfo i = provider_->FoldInfoAt(index, j, false, true);
            // Nodes that are already folded are left out, so calling this again adds no second
            // fold for them.
            if (i.CollapsedByDefault && i.LineCount > 0 && !IsNodeFolded(index, j)) {
                foldTree_->AddFold(index + 2, j, i.KeywordColumn, i.KeywordLength, i.LineCount, 1, i.Origin,
                                   i.FoldTypeKey);
                SendMappingChanged(index);
            }
        }
        h = FoldHighlighter();
    }
    // Mapping changes are sent per fold, but the window maps are rebuilt once, after the last
    // line.
    RefreshWindowMaps();
}

// Finds the fold whose header is the given line and whose index in that line matches, at any
// nesting depth. An empty node means the node is not folded.
TVorTextFoldAVLNode TVorEditFoldedView::FoldOfNode(int32_t index, int32_t nodeIndex) {
    const int32_t line = index + 1;
    TVorTextFoldAVLNode f = foldTree_->FoldAtTextLine(line, true);
    // No fold was found from this line on. The wanted one may be nested in an earlier fold, so the
    // search starts at the last fold and goes back.
    if (f.Node == nullptr) f = foldTree_->LastFold();
    while (f.Node != nullptr && f.HeaderLine() != line) {
        while (f.Node != nullptr && f.HeaderLine() > line) f = f.Prev();
        // The walk went back past the first fold of this tree, so no fold here can hold the line.
        if (f.Node == nullptr) return {};
        if (f.HeaderLine() == line) break;
        // The fold opens before the line: the wanted one may be nested in it.
        TVorTextFoldAVLTree* nested = TVorTextFoldAVLTree::NestedTreeOf(f, f.StartLine);
        if (nested == nullptr) return {};
        f = nested->FirstFold();
        // Stops at the first nested fold at or past the line, or at the last one. If it went too
        // far, the outer loop steps back and looks inside the fold before.
        while (f.Node != nullptr && f.HeaderLine() < line) {
            const TVorTextFoldAVLNode next = f.Next();
            if (next.Node == nullptr) break;
            f = next;
        }
    }
    // Nodes opening on the same line are nested folds with the same header, so the right index is
    // looked for downward, not among the siblings.
    while (f.Node != nullptr && f.HeaderLine() == line) {
        if (f.IndexInLine() == nodeIndex) return f;
        TVorTextFoldAVLTree* nested = TVorTextFoldAVLTree::NestedTreeOf(f, f.StartLine);
        f = nested != nullptr ? nested->FirstFold() : TVorTextFoldAVLNode{};
    }
    return {};
}

bool TVorEditFoldedView::IsNodeFolded(int32_t index, int32_t nodeIndex) {
    return FoldOfNode(index, nodeIndex).Node != nullptr;
}

bool TVorEditFoldedView::IsLineHidden(int32_t index) {
    return foldTree_->FoldAtTextLine(index + 1, false).Node != nullptr;
}

// Maps a byte offset to a node index. With nodes at 2 to 7 and 10 to 15, offset 5 gives 0, offset
// 8 gives 0 as the node before the gap, offset 2 gives -1 because a node's start still counts as
// before it, and offset 20 gives 2, the node count.
int32_t TVorEditFoldedView::NodeIndexAtColumn(int32_t index, int32_t byteOffset, bool previous) {
    TVorCustomFoldHighlighter* h = FoldHighlighter();
    if (h == nullptr) return 0;
    TVorFoldNodeInfoListRef list(h->FoldNodeInfo(index));
    const int32_t count = std::max(list->CountEx(kOpenFoldable, 0), 0);
    // A line without foldable nodes gives -1, while a missing highlighter gives 0 above.
    if (count == 0) return -1;
    for (int32_t i = 0; i < count; ++i) {
        const TVorFoldNode n = list->NodeInfoEx(i, kOpenFoldable, 0);
        if (n.StartX >= byteOffset) return i > 0 || previous ? i - 1 : -1;
        if (n.EndX >= byteOffset) return i;
    }
    return count;
}

int32_t TVorEditFoldedView::OpenBlockCount(int32_t index) {
    TVorCustomFoldHighlighter* h = FoldHighlighter();
    // The depth at the end of the line before, to which the nodes opening on this line are added:
    // depth 2 and one new node make 3.
    const int32_t level = h != nullptr ? h->FoldBlockEndLevel(index - 1, 0, 0) : 0;
    return level + provider_->OpenNodeCount(index, 0);
}

// Returns the 1-based line that opens the block around the given 1-based line, or -1 when there is
// none. The result can be the line itself if it opens a block that is not folded yet.
int32_t TVorEditFoldedView::EnclosingBlockLine(int32_t line, bool halfExpanded) {
    TVorCustomFoldHighlighter* h = FoldHighlighter();
    if (h == nullptr) return -1;
    int32_t y = line;
    if (h->FoldBlockOpeningCount(line - 1, 0, 0) < 1) {
        // A line that just closes blocks belongs to a block opened further up, so the search
        // starts above it.
        if (h->FoldBlockClosingCount(line - 1, 0, 0) > 0) y = line - 1;
    } else {
        const TVorTextFoldAVLNode f = foldTree_->FoldAtTextLine(line + 1, true);
        // No fold begins right below the line, so its own block is still open and is the answer.
        if (f.Node == nullptr || f.StartLine != line + 1) return line;
        // With halfExpanded, a line with several nodes still counts as its own answer while one of
        // them is unfolded.
        if (halfExpanded) {
            for (int32_t j = provider_->OpenNodeCount(line - 1, 0) - 1; j >= 0; --j)
                if (!IsNodeFolded(line - 1, j)) return line;
        }
        y = line - 1;
    }
    h = FoldHighlighter();
    // Depth 0 at the end of the line above the starting point means that no block is open there.
    if (y < 0 || h->FoldBlockEndLevel(y - 1, 0, 0) == 0) return -1;
    // Balance of the upward walk: closings add, openings subtract. Passing a complete block brings
    // it to 1 and back to 0; the next opening makes it -1, and that line opens the block searched
    // for.
    int32_t s = 0;
    while (y > 0 && s >= 0) {
        --y;
        s -= h->FoldBlockOpeningCount(y, 0, 0);
        // Closings are added after the openings were tested. A line that closes one block and
        // opens another is thus found by its opening.
        if (s >= 0) s += h->FoldBlockClosingCount(y, 0, 0);
    }
    if (h->FoldBlockEndLevel(y, 0, 0) <= 0) return -1;
    return y + 1;
}

void TVorEditFoldedView::ProcessFoldCommand(TVorObject* /*sender*/, bool afterProcessing, bool& handled,
                                            TVorEditorCommand& command, std::string& /*character*/, void* /*data*/,
                                            void* /*handlerData*/) {
    // Acts in the pass before normal processing and leaves commands that someone else has handled.
    // The branches below depend on the fold commands having consecutive values.
    if (afterProcessing || handled || command < EcFoldLevel1 || command > EcUnFoldCurrent) return;
    handled = true;
    if (command <= EcFoldLevel9) {
        // EcFoldLevel1 maps to level 0, which folds the outermost blocks as well.
        FoldToLevel(command - EcFoldLevel1);
        if (caret_ != nullptr) caret_->ForceChangeNotify(false);
    } else if (command == EcFoldLevel0) {
        UnfoldAll();
        if (caret_ != nullptr) caret_->ForceChangeNotify(false);
    } else if (command == EcFoldCurrent) {
        if (caret_ == nullptr) return;
        // Repeating the command works outward: once the nodes on the caret's line are folded, the
        // search returns the enclosing block.
        const int32_t c = EnclosingBlockLine(caret_->LinePos(), true);
        if (c > 0) {
            FoldLine(c - 1, -1, 1, false, 1);
            caret_->MarkTouched();
            // The caret may have been inside the lines just folded, so it goes to the header line,
            // which stays visible.
            caret_->SetLineCharPos(TPoint{1, c});
        }
    } else if (command == EcUnFoldCurrent) {
        if (caret_ == nullptr) return;
        // A count of 0 drops the folds that begin below the caret's line without choosing a node.
        UnfoldLine(caret_->LinePos() - 1, -1, 0, false, 1);
        caret_->ForceChangeNotify(false);
    }
}

void TVorEditFoldedView::CaretMoved(TVorObject* /*sender*/) {
    // While locked, the check is just noted in the lowest bit of pendingWork_, the same bit that
    // RecheckFolds sets.
    if (lockCount_ > 0) {
        pendingWork_ |= 1;
        return;
    }
    pendingWork_ &= ~1u;
    if (caret_ == nullptr) return;
    const int32_t line = caret_->LinePos();
    // The caret must not stay in a hidden line, so the folds over it are opened.
    if (line >= 1 && IsLineHidden(line - 1)) UnfoldCovering(line - 1);
}

// ---------------------------------------------------------------- following edits

void TVorEditFoldedView::LineCountChanged(TVorEditStrings* /*sender*/, int32_t index, int32_t count) {
    // A range waiting for its recheck has to follow the edit. Deleting moves its start up and
    // inserting moves its end down, so it can grow but not shrink: with 3 lines deleted above it,
    // a start of 10 becomes 7.
    if (lockCount_ > 0 && index < std::max(pendingFirst_, pendingLast_)) {
        if (count < 0 && index < pendingFirst_) pendingFirst_ += count;
        if (count > 0 && index < pendingLast_) pendingLast_ += count;
    }
    // LineEdited shifts the tree as well; an edit handled in both places would move the folds
    // twice.
    if (Lower().GetIsInEditAction()) return;
    if (count < 0)
        LinesDeletedAt(index + 1, -count, 1, true);
    else if (count > 0)
        LinesInsertedAt(index + 1, count, 1, true);
}

void TVorEditFoldedView::LinesCleared(TVorObject* /*sender*/) { UnfoldAll(); }

void TVorEditFoldedView::LineEdited(TVorEditStrings* /*sender*/, int32_t line, int32_t bytePos, int32_t count,
                                    int32_t lineBreakCount, const std::string& /*text*/) {
    // The sign of lineBreakCount tells the kind of edit: negative for removed lines, zero for a
    // change within the line, where just keyword columns move, positive for new lines.
    if (lineBreakCount < 0)
        LinesDeletedAt(line, -lineBreakCount, bytePos, true);
    else if (lineBreakCount == 0)
        foldTree_->ShiftColumns(line, bytePos, count, false);
    else
        LinesInsertedAt(line, lineBreakCount, bytePos, true);
}

void TVorEditFoldedView::LinesInsertedAt(int32_t start, int32_t count, int32_t byteColumn, bool skipRecheck) {
    if (count == 0) return;
    const int32_t top = TopTextLine();
    foldTree_->ShiftForInsertedLines(start + 1, count, byteColumn);
    if (start < top) SetTopTextLine(top + count);
    if (skipRecheck) {
        if (start < top + count) RefreshWindowMaps();
    } else {
        RecheckFoldsInRange(start, start + count + 1);
    }
}

void TVorEditFoldedView::LinesDeletedAt(int32_t start, int32_t count, int32_t byteColumn, bool skipRecheck) {
    const int32_t top = TopTextLine();
    // The tree is shifted before the maps are refreshed or folds rechecked, since both work with
    // the new line numbers.
    foldTree_->ShiftForDeletedLines(start + 1, count, byteColumn);
    if (skipRecheck) {
        if (start < top - count) RefreshWindowMaps();
    } else {
        RecheckFoldsInRange(start, start + count + 1);
    }
}

// ---------------------------------------------------------------- recheck

bool TVorEditFoldedView::RecheckFoldsInRange(int32_t firstIndex, int32_t lastLine) {
    return RecheckFolds(firstIndex + 1, lastLine);
}

bool TVorEditFoldedView::RecheckFolds(int32_t firstLine, int32_t minimumEnd) {
    // While locked, the ranges of several calls are merged into one from the lowest start to the
    // highest end. A negative pendingFirst_ stands for no range yet, so it must not take part in
    // the minimum.
    if (lockCount_ > 0) {
        pendingWork_ |= 1;
        pendingFirst_ = pendingFirst_ < 0 ? firstLine : std::min(firstLine, pendingFirst_);
        pendingLast_ = std::max(pendingLast_, minimumEnd);
        return false;
    }
    TVorTextFoldAVLNode f = foldTree_->FoldAtTextLine(firstLine, true);
    // No fold from this line on, but the last one before it may still reach into the range.
    if (f.Node == nullptr) f = foldTree_->LastFold();
    if (f.Node == nullptr) {
        RefreshWindowMaps();
        return false;
    }
    minimumEnd = std::max(minimumEnd, f.StartLine);
    // Steps back as long as the fold reaches up to firstLine or touches it, so that a fold
    // beginning earlier is checked too. The walk stops at the first fold that ends clearly before
    // the range, or at the first fold of the tree.
    while (f.StartLine + f.Node->OwnLineCount() + 1 >= firstLine) {
        const TVorTextFoldAVLNode p = f.Prev();
        if (p.Node == nullptr) break;
        f = p;
    }
    // No header line is cached yet; the first fold visited loads its node list.
    int32_t cacheLine = -1;
    TVorEditFoldProviderNodeInfoList cache;
    int32_t extra = 0;
    int32_t firstChanged = -1;
    const bool changed = RecheckTree(*foldTree_, f, minimumEnd, cacheLine, cache, extra, firstChanged);
    RefreshWindowMaps();
    if (firstChanged >= 0) SendMappingChanged(firstChanged);
    return changed;
}

// Compares the folds of one tree, from start on, with the provider's nodes and calls itself for
// nested trees. The cache, its line and extra are passed by reference because nested folds can
// share a header line: the node list is then reused and the numbering goes on. Returns whether
// something changed; firstChanged keeps the lowest header line affected.
bool TVorEditFoldedView::RecheckTree(TVorTextFoldAVLTree& tree, TVorTextFoldAVLNode start, int32_t minimumEnd,
                                     int32_t& cacheLine, TVorEditFoldProviderNodeInfoList& cache, int32_t& extra,
                                     int32_t& firstChanged) {
    bool changed = false;
    TVorTextFoldAVLNode f = start;
    while (f.Node != nullptr) {
        TVorTextFoldAVLNodeData* node = f.Node;
        if (node->OwnLineCount() < 1) {
            // Both lines are read before the drop, after which f no longer stands for a fold of
            // the tree.
            const int32_t header = f.HeaderLine();
            const int32_t startLine = f.StartLine;
            tree.DropFold(f, -1);
            firstChanged = firstChanged < 0 ? header : std::min(firstChanged, header);
            changed = true;
            // Its nested folds went back into this tree from its first
            // hidden line on; the walk goes on there.
            f = tree.FoldAtTextLine(startLine, true);
            continue;
        }
        const int32_t header = f.HeaderLine();
        if (header != cacheLine) {
            cacheLine = header;
            cache = provider_->FoldInfoListAt(header - 1, false);
            // Counts the folds under this header that have no node of the highlighter, so it
            // starts again with each new header.
            extra = 0;
        }
        const int32_t entries = static_cast<int32_t>(cache.size());
        // Lost folds are compared as well, so a fold whose node turns up again, for instance after
        // an edit is undone, becomes a normal one.
        if (node->Origin() == foHighlighter || node->Origin() == foHighlighterLost) {
            bool matched = false;
            for (int32_t j = 0; j < entries && !matched; ++j) {
                const TVorEditFoldProviderNodeInfo& e = cache[static_cast<size_t>(j)];
                if (e.Origin != foHighlighter || e.FoldTypeKey != node->FoldTypeKey()) continue;
                const int32_t diff = std::abs(e.KeywordColumn - node->KeywordColumn());
                int32_t k = -1;
                // A keyword that moved by less than its own length is accepted if the fold length
                // is exactly equal. With a 5-character keyword stored at column 10, one at 12 can
                // match and one at 16 can't.
                if (diff > 0 && diff < node->KeywordLength()) {
                    // A fold that hides its header counts that line in its own lines, so one is
                    // added before the comparison.
                    k = provider_->FoldLength(header - 1, j) + (node->ShownLines() == 0 ? 1 : 0);
                    if (k != node->OwnLineCount()) continue;
                } else if (diff != 0) {
                    continue;
                }
                if (k < 0) k = provider_->FoldLength(header - 1, j) + (node->ShownLines() == 0 ? 1 : 0);
                // With the column unchanged, a difference of one line is tolerated; more means
                // another block.
                if (std::abs(k - node->OwnLineCount()) > 1) continue;
                matched = true;
                if (node->Origin() == foHighlighterLost || node->KeywordColumn() != e.KeywordColumn ||
                    node->IndexInLine() != j) {
                    changed = true;
                    firstChanged = firstChanged < 0 ? header : std::min(firstChanged, header);
                }
                node->SetOrigin(foHighlighter);
                node->SetKeywordColumn(e.KeywordColumn);
                node->SetIndexInLine(j);
            }
            if (!matched) {
                // A fold that was lost before is no news, so just the first loss counts as a
                // change.
                if (node->Origin() != foHighlighterLost) {
                    changed = true;
                    firstChanged = firstChanged < 0 ? header : std::min(firstChanged, header);
                }
                // The fold stays in the tree although its node is gone, so the hidden lines don't
                // suddenly appear while the text is being edited.
                node->SetOrigin(foHighlighterLost);
                node->SetIndexInLine(entries - 1 + extra);
                ++extra;
            }
        } else {
            // Folds of another origin have no node to compare with and are just renumbered. A new
            // index shows in the return value but leaves firstChanged alone.
            const int32_t idx = entries - 1 + extra;
            if (node->IndexInLine() != idx) changed = true;
            node->SetIndexInLine(idx);
            ++extra;
        }
        if (TVorTextFoldAVLTree* nested = TVorTextFoldAVLTree::NestedTreeOf(f, f.StartLine); nested != nullptr) {
            // Read before the recursion, which can change the nested tree; it sets the end of the
            // nested walk to the end of this fold's hidden range.
            const int32_t oldHidden = node->HiddenCount();
            const bool nestedChanged = RecheckTree(*nested, nested->FirstFold(), f.StartLine + oldHidden, cacheLine,
                                                   cache, extra, firstChanged);
            if (nestedChanged) {
                changed = true;
                int32_t extent = 0;
                if (const TVorTextFoldAVLNode last = nested->LastFold(); last.Node != nullptr)
                    extent = last.StartLine - f.StartLine + last.HiddenCount();
                node->SetHiddenCount(std::max({node->OwnLineCount(), 0, extent}));
            }
        }
        // Tested after the fold was handled, so the fold that reaches minimumEnd is still checked.
        if (f.StartLine >= minimumEnd) break;
        f = f.Next();
    }
    return changed;
}

}  // namespace vor
