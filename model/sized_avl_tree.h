#pragma once
// A balanced search tree of nodes at line positions whose positions are kept
// relative to their parents: inserting or deleting lines before a node
// changes a few offsets along one root-to-leaf path instead of every later
// node. Each node also covers a number of lines (its size) and knows the
// total size of its left subtree, so that the sizes of all nodes before a
// node are found along the path too. The mark lines of the mark list and the
// display's fold tree are built on it.
//
// A node's absolute position is the tree's RootPosition plus the relative
// positions of every node from the root down to it. Left subtrees lie
// before, right subtrees after their parent; two nodes never share a
// position (between operations of the tree itself; a caller that shifts
// lines over nodes merges or removes them, see the shift operations).

#include <cstdint>

#include "base/object.h"

namespace vor {

class TVorSizedDifferentialAVLTree;

class TVorSizedDifferentialAVLNode : public TVorObject {
public:
    TVorSizedDifferentialAVLNode() = default;

    TVorSizedDifferentialAVLNode* Parent() const { return parent_; }
    TVorSizedDifferentialAVLNode* Left() const { return left_; }
    TVorSizedDifferentialAVLNode* Right() const { return right_; }
    // Height of the right subtree minus height of the left: -1, 0 or 1
    // between operations.
    int8_t Balance() const { return balance_; }
    int32_t RelativePosition() const { return relativePosition_; }
    int32_t Size() const { return size_; }
    int32_t LeftSizeSum() const { return leftSizeSum_; }

    // Attach a child (or none), keeping its parent link. The offset variants
    // add an adjustment to the child's relative position; the left variant
    // with a sum also sets LeftSizeSum.
    void SetLeftChild(TVorSizedDifferentialAVLNode* child);
    void SetLeftChild(TVorSizedDifferentialAVLNode* child, int32_t offsetAdjust);
    void SetLeftChild(TVorSizedDifferentialAVLNode* child, int32_t offsetAdjust, int32_t leftSizeSum);
    void SetRightChild(TVorSizedDifferentialAVLNode* child);
    void SetRightChild(TVorSizedDifferentialAVLNode* child, int32_t offsetAdjust);
    // Attach newChild where oldChild was; answers whether that is the right
    // side.
    bool ReplaceChild(TVorSizedDifferentialAVLNode* oldChild, TVorSizedDifferentialAVLNode* newChild);
    bool ReplaceChildWithOffset(TVorSizedDifferentialAVLNode* oldChild, TVorSizedDifferentialAVLNode* newChild,
                                int32_t offsetAdjust);

    // Adds delta to LeftSizeSum and to the left sums of the ancestors whose
    // left subtree holds this node.
    void AddToLeftSizeSum(int32_t delta);
    // Adds delta to LeftSizeSum of every ancestor whose left subtree holds
    // this node (use it after changing Size).
    void AddToAncestorLeftSums(int32_t delta);
    // The sum of the sizes of all nodes before this one.
    int32_t SizesBefore() const;

    // The next node in position order, with position and sizes-before sum
    // carried from this node's values to the returned node's; nullptr after
    // the last node.
    TVorSizedDifferentialAVLNode* Successor(int32_t& position, int32_t& sizesBefore) const;
    // The previous node likewise; before the first node nullptr, and the sum
    // becomes 0.
    TVorSizedDifferentialAVLNode* Predecessor(int32_t& position, int32_t& sizesBefore) const;
    // The plain in-order steps.
    TVorSizedDifferentialAVLNode* Successor() const;
    TVorSizedDifferentialAVLNode* Predecessor() const;

    // For descendants that keep their sizes themselves: sets Size without
    // touching any left sum (pair it with AddToAncestorLeftSums).
    void SetSizeRaw(int32_t size) { size_ = size; }
    void SetRelativePosition(int32_t value) { relativePosition_ = value; }
    void SetBalance(int8_t value) { balance_ = value; }

private:
    friend class TVorSizedDifferentialAVLTree;

    TVorSizedDifferentialAVLNode* parent_ = nullptr;
    TVorSizedDifferentialAVLNode* left_ = nullptr;
    TVorSizedDifferentialAVLNode* right_ = nullptr;
    int8_t balance_ = 0;
    int32_t relativePosition_ = 0;
    int32_t size_ = 0;
    int32_t leftSizeSum_ = 0;
};

// Search modes of LocateNode.
enum class TVorAVLLocateMode : uint8_t {
    lmExact = 0,     // only a node at the position
    lmCreate = 1,    // the node at the position, inserted when missing
    lmPrevious = 2,  // the node at the position, else the last one before it
    lmNext = 3,      // the node at the position, else the first one after it
};
using enum TVorAVLLocateMode;

class TVorSizedDifferentialAVLTree : public TVorObject {
public:
    TVorSizedDifferentialAVLTree() = default;
    // Frees every node. Descendants that dispose of nodes in their own way
    // call Clear from their own destructor (a destructor does not dispatch).
    ~TVorSizedDifferentialAVLTree() override;

    TVorSizedDifferentialAVLNode* Root() const { return root_; }
    int32_t RootPosition() const { return rootPosition_; }
    void SetRootPosition(int32_t value) { rootPosition_ = value; }

    // Makes the node the root (its parent none).
    virtual void SetRoot(TVorSizedDifferentialAVLNode* node);
    // The same, adding the adjustment to the node's relative position.
    virtual void SetRootWithOffset(TVorSizedDifferentialAVLNode* node, int32_t offsetAdjust);
    // Frees a node that has been taken out of the tree.
    virtual void DisposeNode(TVorSizedDifferentialAVLNode* node);
    // A new node for a position (the position is not used here).
    virtual TVorSizedDifferentialAVLNode* CreateNode(int32_t position);
    // Frees every node, children before their parent, then empties the tree.
    virtual void Clear();

    // The first node in position order, or nullptr.
    TVorSizedDifferentialAVLNode* FirstNode() const;
    // The last node in position order, or nullptr.
    TVorSizedDifferentialAVLNode* LastNode() const;

    // Finds (or in lmCreate, inserts) a node; position and sizesBefore
    // receive the returned node's absolute position and the sum of the sizes
    // of all nodes before it (both 0 when nothing is returned).
    TVorSizedDifferentialAVLNode* LocateNode(int32_t position, TVorAVLLocateMode mode, int32_t& nodePosition,
                                             int32_t& sizesBefore);
    TVorSizedDifferentialAVLNode* LocateNode(int32_t position, TVorAVLLocateMode mode);

    // The absolute position of a node of this tree.
    int32_t PositionOf(const TVorSizedDifferentialAVLNode* node) const;

    // Takes the node out of the tree and rebalances; the node is not freed.
    void RemoveNode(TVorSizedDifferentialAVLNode* node);
    // Rebalances upward from a node just attached as a leaf. A node that
    // comes with a size of its own must have been counted into the left
    // sums already (AddToAncestorLeftSums).
    void BalanceAfterInsert(TVorSizedDifferentialAVLNode* node);

    // Every node at or after startLine moves down by count lines.
    void ShiftForInsertedLines(int32_t startLine, int32_t count);
    // Every node after startLine moves up by count lines; a node at
    // startLine itself stays. Nodes that land on or before startLine are the
    // caller's: it removes or merges them before the shift.
    void ShiftForDeletedLines(int32_t startLine, int32_t count);

protected:
    // Frees every node of the subtree through DisposeNode, children first.
    void DisposeSubtree(TVorSizedDifferentialAVLNode* node);

private:
    void AttachNewLeaf(TVorSizedDifferentialAVLNode* parent, bool asRight, TVorSizedDifferentialAVLNode* node,
                       int32_t parentPosition, int32_t position);
    void ReplaceInParent(TVorSizedDifferentialAVLNode* oldNode, TVorSizedDifferentialAVLNode* newNode);
    TVorSizedDifferentialAVLNode* RotateLeft(TVorSizedDifferentialAVLNode* x);
    TVorSizedDifferentialAVLNode* RotateRight(TVorSizedDifferentialAVLNode* x);
    // Rotates a node of balance +-2; returns the new subtree root.
    TVorSizedDifferentialAVLNode* Rebalance(TVorSizedDifferentialAVLNode* x);
    void SwapWithPredecessor(TVorSizedDifferentialAVLNode* node);

    TVorSizedDifferentialAVLNode* root_ = nullptr;
    int32_t rootPosition_ = 0;
};

}  // namespace vor
