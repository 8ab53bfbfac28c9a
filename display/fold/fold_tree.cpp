/*
 * Keeps the folded line ranges of a text in a balanced tree, where each node stores its position
 * relative to its parent and the sum of lines hidden in its left subtree, so lookups add these up
 * on the way down. Folds of one tree do not overlap: a fold lying in or reaching out of another
 * goes into that fold's own nested tree, whose positions count from the outer fold's start. Before
 * a nested tree is used its root position must therefore be set to that start. After a nested
 * change the outer hidden count is worked out again, level by level. Text edits shift positions,
 * line counts and keyword columns without rebuilding the tree.
 */
#include "display/fold/fold_tree.h"

#include <algorithm>
#include <string>

#include "base/debug_log.h"

namespace vor {

using NodeData = TVorTextFoldAVLNodeData;

namespace {

// End of a nested tree relative to its base: last hidden line + 1 of its last
// fold (0 when empty).
int32_t NestedExtent(const NodeData* root) {
    if (root == nullptr) return 0;
    int32_t pos = 0;
    const NodeData* n = root;
    pos += n->LineOffset();
    while (n->RightFold() != nullptr) {
        n = n->RightFold();
        pos += n->LineOffset();
    }
    return pos + n->HiddenCount();
}

}  // namespace

// ---------------------------------------------------------------- node

NodeData::~TVorTextFoldAVLNodeData() = default;

// For a node already in a tree: the difference is passed on to the ancestors' left sums, which
// lookups rely on. SetSizeRaw alone would leave those sums stale.
void NodeData::SetHiddenCount(int32_t value) {
    const int32_t delta = value - Size();
    if (delta == 0) return;
    SetSizeRaw(value);
    AddToAncestorLeftSums(delta);
}

NodeData* NodeData::NestedFolds() const { return nested_ != nullptr ? nested_->RootFold() : nullptr; }

TVorTextFoldAVLTree& NodeData::EnsureNestedTree() {
    if (nested_ == nullptr) nested_ = std::make_unique<TVorTextFoldAVLTree>();
    return *nested_;
}

void NodeData::ResetLinks() {
    SetLeftChild(nullptr, 0, 0);
    SetRightChild(nullptr);
    SetBalance(0);
}

// ---------------------------------------------------------------- located fold

TVorTextFoldAVLNode TVorTextFoldAVLNode::Next() const {
    // Successor updates the copied line and sum in place, so the result carries its own position;
    // Node is null after the last fold.
    TVorTextFoldAVLNode r;
    if (Node == nullptr) return r;
    r.StartLine = StartLine;
    r.FoldedBefore = FoldedBefore;
    r.Node = static_cast<NodeData*>(Node->Successor(r.StartLine, r.FoldedBefore));
    return r;
}

TVorTextFoldAVLNode TVorTextFoldAVLNode::Prev() const {
    TVorTextFoldAVLNode r;
    if (Node == nullptr) return r;
    r.StartLine = StartLine;
    r.FoldedBefore = FoldedBefore;
    r.Node = static_cast<NodeData*>(Node->Predecessor(r.StartLine, r.FoldedBefore));
    return r;
}

// ---------------------------------------------------------------- tree

TVorTextFoldAVLTree::~TVorTextFoldAVLTree() { Clear(); }

void TVorTextFoldAVLTree::Clear() { TVorSizedDifferentialAVLTree::Clear(); }

TVorTextFoldAVLNode TVorTextFoldAVLTree::FoldAtTextLine(int32_t line, bool next) const {
    TVorTextFoldAVLNode r;
    NodeData* node = RootFold();
    int32_t pos = RootPosition();
    int32_t before = 0;
    while (node != nullptr) {
        pos += node->LineOffset();
        if (line < pos) {
            if (next && node->LeftFold() == nullptr) return {node, pos, before};
            node = node->LeftFold();
            continue;
        }
        before += node->LeftSizeSum();
        if (line < pos + node->HiddenCount()) return {node, pos, before};
        if (next && node->RightFold() == nullptr) {
            r.StartLine = pos;
            r.FoldedBefore = before;
            r.Node = static_cast<NodeData*>(node->Successor(r.StartLine, r.FoldedBefore));
            return r;
        }
        before += node->HiddenCount();
        node = node->RightFold();
    }
    r.StartLine = pos;
    r.FoldedBefore = before;
    return r;
}

TVorTextFoldAVLNode TVorTextFoldAVLTree::FoldAtViewLine(int32_t viewLine, bool next) const {
    TVorTextFoldAVLNode r;
    NodeData* node = RootFold();
    int32_t pos = RootPosition();
    int32_t before = 0;
    int64_t t = viewLine;  // the text line reached so far
    while (node != nullptr) {
        pos += node->LineOffset();
        if (t + node->LeftSizeSum() < pos) {
            if (next && node->LeftFold() == nullptr) return {node, pos, before};
            node = node->LeftFold();
            continue;
        }
        t += static_cast<int64_t>(node->LeftSizeSum()) + node->HiddenCount();
        before += node->LeftSizeSum();
        if (next && node->RightFold() == nullptr) {
            r.StartLine = pos;
            r.FoldedBefore = before;
            r.Node = static_cast<NodeData*>(node->Successor(r.StartLine, r.FoldedBefore));
            return r;
        }
        before += node->HiddenCount();
        node = node->RightFold();
    }
    r.StartLine = pos;
    r.FoldedBefore = before;
    return r;
}

TVorTextFoldAVLNode TVorTextFoldAVLTree::FirstFold() const {
    TVorTextFoldAVLNode r;
    NodeData* n = RootFold();
    if (n == nullptr) return r;
    int32_t pos = RootPosition() + n->LineOffset();
    while (n->LeftFold() != nullptr) {
        n = n->LeftFold();
        pos += n->LineOffset();
    }
    return {n, pos, 0};
}

// The left sum of each node on the right spine, plus the hidden count of each node passed, gives
// the lines hidden ahead of the last fold.
TVorTextFoldAVLNode TVorTextFoldAVLTree::LastFold() const {
    TVorTextFoldAVLNode r;
    NodeData* n = RootFold();
    if (n == nullptr) return r;
    int32_t pos = RootPosition() + n->LineOffset();
    int32_t before = n->LeftSizeSum();
    while (n->RightFold() != nullptr) {
        before += n->HiddenCount();
        n = n->RightFold();
        pos += n->LineOffset();
        before += n->LeftSizeSum();
    }
    return {n, pos, before};
}

int32_t TVorTextFoldAVLTree::HiddenLineTotal() const {
    const TVorTextFoldAVLNode last = LastFold();
    return last.FoldedBefore + last.HiddenCount();
}

int32_t TVorTextFoldAVLTree::LastHiddenLine() const {
    const TVorTextFoldAVLNode last = LastFold();
    if (last.Node == nullptr) return 0;
    return last.StartLine + last.HiddenCount() - 1;
}

// The node carries its absolute line as relative position until PlaceNode links it. The hidden
// count is clamped to 0, but the own line count keeps the value given. Returns the lines hidden
// ahead of the place found, counted within this tree.
int32_t TVorTextFoldAVLTree::AddFold(int32_t firstHiddenLine, int32_t indexInLine, int32_t keywordColumn,
                                     int32_t keywordLength, int32_t lineCount, int32_t shownLines,
                                     TFoldOrigin origin, TVorFoldTypeKey foldTypeKey) {
    auto* node = new NodeData();
    node->SetRelativePosition(firstHiddenLine);
    node->SetSizeRaw(std::max(lineCount, 0));
    node->SetOwnLineCount(lineCount);
    node->SetIndexInLine(indexInLine);
    node->SetKeywordColumn(keywordColumn);
    node->SetKeywordLength(keywordLength);
    node->SetShownLines(shownLines);
    node->SetOrigin(origin);
    node->SetFoldTypeKey(foldTypeKey);
    return PlaceNode(node);
}

// Expects a position that no fold of this tree covers, which PlaceNode sees to. Equal positions go
// right. The offset is taken from the parent, so position 14 under a parent at 10 is stored as 4.
void TVorTextFoldAVLTree::InsertLeaf(NodeData* node, int32_t position) {
    node->ResetLinks();
    NodeData* parent = nullptr;
    bool asRight = false;
    int32_t parentPos = RootPosition();
    NodeData* cur = RootFold();
    int32_t pos = RootPosition();
    while (cur != nullptr) {
        pos += cur->LineOffset();
        parent = cur;
        parentPos = pos;
        asRight = position >= pos;
        cur = asRight ? cur->RightFold() : cur->LeftFold();
    }
    node->SetRelativePosition(position - parentPos);
    if (parent == nullptr)
        SetRoot(node);
    else if (asRight)
        parent->SetRightChild(node);
    else
        parent->SetLeftChild(node);
    // Needs the parent link made just above, and runs before balancing.
    if (node->HiddenCount() != 0) node->AddToAncestorLeftSums(node->HiddenCount());
    BalanceAfterInsert(node);
}

// The position is read first, as the offset means nothing once the parent is gone. The node leaves
// with its absolute line, ready for PlaceNode, and now belongs to the caller.
void TVorTextFoldAVLTree::Detach(NodeData* node) {
    const int32_t pos = PositionOf(node);
    RemoveNode(node);
    node->ResetLinks();
    node->SetRelativePosition(pos);
}

// Own lines and nested folds both count: own count 4 with a nested extent of 7 hides 7 lines, and
// an own count of -1 hides none unless a nested fold does.
void TVorTextFoldAVLTree::RecomputeHidden(NodeData* node) {
    const int32_t value = std::max({node->OwnLineCount(), 0, NestedExtent(node->NestedFolds())});
    node->SetHiddenCount(value);
}

// Takes ownership of an unlinked node holding its absolute line, and may delete it as a duplicate,
// so callers must not use it afterwards. The node ends up nested in a covering fold, or in this
// tree with the folds it encloses moved into it.
int32_t TVorTextFoldAVLTree::PlaceNode(NodeData* node) {
    const int32_t start = node->LineOffset();
    // The fold whose hidden lines hold the new fold's first hidden line.
    const TVorTextFoldAVLNode at = FoldAtTextLine(start, false);
    if (at.Node != nullptr) {
        if (at.StartLine == start && at.Node->IndexInLine() == node->IndexInLine()) {
            VorDebugLn("fold exists already: line " + std::to_string(start) + ", lines " +
                     std::to_string(node->OwnLineCount()));
            delete node;
            return at.FoldedBefore;
        }
        // Of two folds with the same first hidden line, the one with the smaller index in its line
        // is the outer one.
        if (at.StartLine < start || at.Node->IndexInLine() < node->IndexInLine()) {
            // Nested into that fold.
            NodeData* outer = at.Node;
            const int32_t outerPos = at.StartLine;
            TVorTextFoldAVLTree& nested = outer->EnsureNestedTree();
            nested.SetRootPosition(outerPos);
            nested.PlaceNode(node);
            int32_t extent = std::max({outer->OwnLineCount(), 0, NestedExtent(outer->NestedFolds())});
            if (extent > outer->HiddenCount()) {
                // Folds after the outer one that now start inside it move in.
                while (true) {
                    // Looked up anew in each round, because detaching the previous successor
                    // changed the tree.
                    int32_t pos = PositionOf(outer);
                    int32_t sizes = 0;
                    auto* succ = static_cast<NodeData*>(outer->Successor(pos, sizes));
                    if (succ == nullptr || pos > outerPos + extent - 1) break;
                    Detach(succ);
                    nested.SetRootPosition(outerPos);
                    nested.PlaceNode(succ);
                    extent = std::max(extent, NestedExtent(outer->NestedFolds()));
                }
                outer->SetHiddenCount(extent);
            }
            return at.FoldedBefore;
        }
        // Same first hidden line, opened further left: it encloses that fold.
    }
    // The new fold encloses every fold whose first hidden line lies in its
    // own lines.
    int32_t end = start + std::max(node->HiddenCount(), 1) - 1;
    // Each fold taken in can move the end. A new fold on 10 to 12 takes in one on 12 to 15, the
    // extent becomes 2 + 4 = 6, and a fold starting at 15 now follows.
    while (true) {
        TVorTextFoldAVLNode f = FoldAtTextLine(start, true);
        if (f.Node == nullptr || f.StartLine > end) break;
        if (f.StartLine < start) {
            // Only possible for a fold of size 0 that the search passed.
            f = f.Next();
            if (f.Node == nullptr || f.StartLine > end) break;
        }
        Detach(f.Node);
        TVorTextFoldAVLTree& nested = node->EnsureNestedTree();
        nested.SetRootPosition(start);
        nested.PlaceNode(f.Node);
        const int32_t extent = std::max({node->OwnLineCount(), 0, NestedExtent(node->NestedFolds())});
        // The node is not linked yet and has no ancestors to update, so the raw size is enough;
        // InsertLeaf passes it on.
        node->SetSizeRaw(extent);
        end = start + std::max(extent, 1) - 1;
    }
    InsertLeaf(node, start);
    return FoldAtTextLine(start, true).FoldedBefore;
}

// Index -1 removes the folds covering the line at every nesting level; another index removes just
// that fold, searching inwards. Returns the smaller of the line and the start of the fold found
// here, or the line itself if none covers it.
int32_t TVorTextFoldAVLTree::DropFoldsAtLine(int32_t line, int32_t indexInLine) {
    const TVorTextFoldAVLNode f = FoldAtTextLine(line, false);
    if (f.Node == nullptr) return line;
    const int32_t result = std::min(line, f.StartLine);
    if (indexInLine == -1) {
        DropFold(f, line);
    } else if (indexInLine == f.Node->IndexInLine()) {
        // Line -1 lies ahead of the folds, so the nested ones are kept and move up a level.
        DropFold(f, -1);
    } else if (f.Node->NestedFolds() != nullptr) {
        TVorTextFoldAVLTree* nested = f.Node->NestedTree();
        nested->SetRootPosition(f.StartLine);
        nested->DropFoldsAtLine(line, indexInLine);
        RecomputeHidden(f.Node);
    }
    return result;
}

bool TVorTextFoldAVLTree::DropFoldOfNode(int32_t headerLine, int32_t indexInLine) {
    // The fold starts at its header line (a hide) or at the next line; the
    // folds holding or starting at those lines may hold it nested.
    for (TVorTextFoldAVLNode f = FoldAtTextLine(headerLine, true); f.Node != nullptr && f.StartLine <= headerLine + 1;
         f = f.Next()) {
        if (f.HeaderLine() == headerLine && f.IndexInLine() == indexInLine) {
            DropFold(f, -1);
            return true;
        }
        // A nested tree that lost a fold may end earlier, so each level on the way back recomputes
        // its hidden count.
        if (TVorTextFoldAVLTree* nested = NestedTreeOf(f, f.StartLine);
            nested != nullptr && nested->DropFoldOfNode(headerLine, indexInLine)) {
            RecomputeHidden(f.Node);
            return true;
        }
    }
    return false;
}

int32_t TVorTextFoldAVLTree::DropFold(const TVorTextFoldAVLNode& fold, int32_t line) {
    NodeData* node = fold.Node;
    if (node == nullptr) return -1;
    const int32_t start = fold.StartLine;
    const bool onlyNested = line >= start + node->OwnLineCount();
    if (!onlyNested) Detach(node);
    TVorTextFoldAVLTree* nested = node->NestedTree();
    if (nested != nullptr && nested->Root() != nullptr) {
        nested->SetRootPosition(start);
        nested->DropFoldsAtLine(line, -1);
        // The nested folds that go back to this tree, with their positions.
        std::vector<NodeData*> moved;
        if (!onlyNested) {
            while (nested->Root() != nullptr) {
                auto* n = static_cast<NodeData*>(nested->FirstNode());
                nested->Detach(n);
                if (n->OwnLineCount() >= 1)
                    moved.push_back(n);
                else
                    delete n;
            }
        } else {
            const int32_t ownEnd = start + node->OwnLineCount();
            while (nested->Root() != nullptr) {
                auto* n = static_cast<NodeData*>(nested->LastNode());
                if (nested->PositionOf(n) < ownEnd) break;
                nested->Detach(n);
                moved.push_back(n);
            }
            // Must come before the moved folds are placed: with the old hidden count this fold
            // would still cover them and PlaceNode would nest them again.
            RecomputeHidden(node);
        }
        for (NodeData* n : moved) PlaceNode(n);
    } else if (onlyNested) {
        RecomputeHidden(node);
    }
    if (!onlyNested) delete node;
    return start - 1;
}

// ---------------------------------------------------------------- shifting

void TVorTextFoldAVLTree::ShiftForInsertedLines(int32_t line, int32_t count, int32_t byteColumn) {
    if (count <= 0) return;
    ShiftInserted(line, count, byteColumn);
    // Runs after the shift, when keywords behind the break already have their new header line. For
    // a break at column 5 a keyword at column 9 moves to 9 + (1 - 5) = 5.
    ShiftColumns(line + count - 1, byteColumn, 1 - byteColumn, true);
}

void TVorTextFoldAVLTree::ShiftInserted(int32_t line, int32_t count, int32_t byteColumn) {
    NodeData* node = RootFold();
    int32_t pos = RootPosition();
    while (node != nullptr) {
        pos += node->LineOffset();
        const int32_t header = pos - node->ShownLines();
        // The header stays if it is above the break, or on the broken line with its keyword left
        // of the break column.
        if (header < line && (header != line - 1 || node->KeywordColumn() < byteColumn)) {
            if (line <= pos + node->HiddenCount() - 1) {
                // The break lies inside this fold.
                if (line <= pos + node->OwnLineCount() - 1) node->SetOwnLineCount(node->OwnLineCount() + count);
                if (TVorTextFoldAVLTree* nested = node->NestedTree(); nested != nullptr) {
                    nested->SetRootPosition(pos);
                    nested->ShiftInserted(line, count, byteColumn);
                }
                // Offsets are relative, so this one change moves the whole right subtree; folds on
                // the left lie above the break and stay.
                if (node->RightFold() != nullptr)
                    node->RightFold()->SetRelativePosition(node->RightFold()->LineOffset() + count);
                RecomputeHidden(node);
                return;
            }
            node = node->RightFold();
            continue;
        }
        // The fold moves down with the new lines; its left subtree stays.
        node->SetRelativePosition(node->LineOffset() + count);
        pos += count;
        // Cancels the parent's move: with a count of 1, a fold at 12 goes to 13 and its left child
        // at 4 changes its offset from -8 to -9.
        if (node->LeftFold() != nullptr)
            node->LeftFold()->SetRelativePosition(node->LeftFold()->LineOffset() - count);
        node = node->LeftFold();
    }
}

void TVorTextFoldAVLTree::ShiftForDeletedLines(int32_t line, int32_t count, int32_t byteColumn) {
    if (count <= 0) return;
    const int32_t last = line + count - 1;
    // The rest of the last line joins the line before the deletion at byteColumn, so column 1
    // becomes 5 for byteColumn 5. This must run while those headers still have their old line.
    if (byteColumn > 1) ShiftColumns(last, 1, byteColumn - 1, false);
    ShiftDeleted(line, count);
}

void TVorTextFoldAVLTree::ShiftDeleted(int32_t line, int32_t count) {
    ShiftDeletedFrom(RootFold(), RootPosition(), line, count);
}

void TVorTextFoldAVLTree::ShiftDeletedFrom(NodeData* node, int32_t base, int32_t line, int32_t count) {
    const int32_t last = line + count - 1;
    int32_t pos = base;
    while (node != nullptr) {
        pos += node->LineOffset();
        const int32_t header = pos - node->ShownLines();
        if (header < line) {
            const int32_t end = pos + node->HiddenCount() - 1;
            if (end >= line) {
                // The deletion starts inside this fold.
                const int32_t inside = std::min(last, end) - line + 1;
                const int32_t ownEnd = pos + node->OwnLineCount() - 1;
                const int32_t ownDeleted = std::max(0, std::min(last, ownEnd) - std::max(line, pos) + 1);
                node->SetOwnLineCount(node->OwnLineCount() - ownDeleted);
                if (TVorTextFoldAVLTree* nested = node->NestedTree(); nested != nullptr) {
                    nested->SetRootPosition(pos);
                    nested->ShiftDeleted(line, inside);
                }
                RecomputeHidden(node);
            }
            node = node->RightFold();
            continue;
        }
        int32_t up = count;
        if (header < last) {
            // The header line itself is removed: the fold keeps what follows
            // the deletion and starts where the deletion was.
            const int32_t f = pos - line;
            // f lines vanish ahead of the fold's start and k from there on. Deleting 8 to 11 with
            // a fold on 10 to 14 gives f = 2 and k = 2: the fold loses 10 and 11, keeps 3 lines
            // and starts at 8. A following fold at 16 moves by 2 with its parent and by 2 through
            // the recursive call, ending at 12.
            const int32_t k = count - f;
            node->SetOwnLineCount(std::max(node->OwnLineCount() - k, -1));
            if (TVorTextFoldAVLTree* nested = node->NestedTree(); nested != nullptr) {
                nested->SetRootPosition(pos);
                nested->ShiftDeleted(pos, k);
            }
            RecomputeHidden(node);
            // The folds after this one still move up by k once this one
            // has moved up by f.
            if (node->RightFold() != nullptr && k > 0) ShiftDeletedFrom(node->RightFold(), pos - f, line, k);
            up = f;
        }
        node->SetRelativePosition(node->LineOffset() - up);
        pos -= up;
        // Keeps the left subtree at its old lines, so the loop can judge it against the unchanged
        // deletion range.
        if (node->LeftFold() != nullptr) node->LeftFold()->SetRelativePosition(node->LeftFold()->LineOffset() + up);
        node = node->LeftFold();
    }
}

void TVorTextFoldAVLTree::ShiftColumns(int32_t line, int32_t byteColumn, int32_t count, bool inLineBreak) {
    // A fold whose header is the line starts at the line (a hide) or at the
    // next line; the fold covering the line may hold such folds nested.
    TVorTextFoldAVLNode f = FoldAtTextLine(line, true);
    while (f.Node != nullptr && f.StartLine <= line + 1) {
        if (f.HeaderLine() == line && f.Node->KeywordColumn() >= byteColumn) {
            int32_t col = f.Node->KeywordColumn() + count;
            // A keyword inside text deleted within a line lands at the deletion: for byteColumn 5
            // and count -4, column 6 becomes 5 and column 12 becomes 8. A line break is exempt,
            // because there columns must fall to 1.
            if (!inLineBreak && col < byteColumn) col = byteColumn;
            f.Node->SetKeywordColumn(col);
        }
        if (TVorTextFoldAVLTree* nested = f.Node->NestedTree(); nested != nullptr && nested->Root() != nullptr) {
            nested->SetRootPosition(f.StartLine);
            // The same kind of shift: a break moves nested keywords to the
            // start of the new line just as those of this tree.
            nested->ShiftColumns(line, byteColumn, count, inLineBreak);
        }
        f = f.Next();
    }
}

// Gives null for an empty nested tree as well, so a non-null result has at least one fold and its
// root position set.
TVorTextFoldAVLTree* TVorTextFoldAVLTree::NestedTreeOf(const TVorTextFoldAVLNode& fold, int32_t base) {
    if (fold.Node == nullptr) return nullptr;
    TVorTextFoldAVLTree* nested = fold.Node->NestedTree();
    if (nested == nullptr || nested->Root() == nullptr) return nullptr;
    nested->SetRootPosition(base);
    return nested;
}

// ---------------------------------------------------------------- iterator

TVorTextFoldAVLNodeNestedIterator::TVorTextFoldAVLNodeNestedIterator(const TVorTextFoldAVLNode& fold)
    : current_(fold) {}

// Visits an outer fold before its nested ones: if A holds B and C, and D follows, starting at A
// yields B, C, D. The fold given to the constructor is not returned. FoldedBefore of a nested fold
// counts within its own tree. The trees must not change between calls, as the stack keeps node
// pointers.
TVorTextFoldAVLNode TVorTextFoldAVLNodeNestedIterator::Next() {
    if (current_.Node == nullptr) return current_;
    if (TVorTextFoldAVLTree* nested = TVorTextFoldAVLTree::NestedTreeOf(current_, current_.StartLine);
        nested != nullptr) {
        stack_.push_back(current_);
        current_ = nested->FirstFold();
        return current_;
    }
    current_ = current_.Next();
    // Loops because the outer fold may itself be the last of its tree, so several levels can end
    // at once.
    while (current_.Node == nullptr && !stack_.empty()) {
        current_ = stack_.back().Next();
        stack_.pop_back();
    }
    return current_;
}

}  // namespace vor
