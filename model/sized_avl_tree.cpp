/*
 * Keeps nodes in an AVL tree ordered by line position, with each position stored as a distance
 * from the parent. Searches walk down from the root adding up distances and sizes, while
 * PositionOf and SizesBefore climb the parent links to get the same totals. Insertion hangs a
 * leaf, counts its size into the sums above and then rebalances; removal first moves a node with
 * two children to a place with at most one, splices it out and rebalances upward. Rotations and
 * that swap rewrite offsets, size sums and balances together, so absolute positions survive each
 * relinking. Line shifts change only offsets and leave links and balances alone.
 */
#include "model/sized_avl_tree.h"

#include <algorithm>
#include <vector>

namespace vor {

using Node = TVorSizedDifferentialAVLNode;

// ---------------------------------------------------------------- node

void Node::SetLeftChild(Node* child) {
    // The former child keeps its old parent link, and leftSizeSum_ is not recomputed. Code that
    // moves nodes must put both right itself.
    left_ = child;
    if (child != nullptr) child->parent_ = this;
}

void Node::SetLeftChild(Node* child, int32_t offsetAdjust) {
    SetLeftChild(child);
    // The adjustment is the old parent's position minus the new one's. A child moved from a parent
    // at 10 to one at 7 needs +3 to stay on its line.
    if (child != nullptr) child->relativePosition_ += offsetAdjust;
}

void Node::SetLeftChild(Node* child, int32_t offsetAdjust, int32_t leftSizeSum) {
    SetLeftChild(child, offsetAdjust);
    leftSizeSum_ = leftSizeSum;
}

void Node::SetRightChild(Node* child) {
    right_ = child;
    if (child != nullptr) child->parent_ = this;
}

void Node::SetRightChild(Node* child, int32_t offsetAdjust) {
    SetRightChild(child);
    if (child != nullptr) child->relativePosition_ += offsetAdjust;
}

// Only the right side is compared; anything else is taken to be the left child. oldChild must
// therefore really be a child of this node, and not null, since null would match an empty right
// side.
bool Node::ReplaceChild(Node* oldChild, Node* newChild) {
    if (right_ == oldChild) {
        SetRightChild(newChild);
        return true;
    }
    SetLeftChild(newChild);
    return false;
}

bool Node::ReplaceChildWithOffset(Node* oldChild, Node* newChild, int32_t offsetAdjust) {
    if (right_ == oldChild) {
        SetRightChild(newChild, offsetAdjust);
        return true;
    }
    SetLeftChild(newChild, offsetAdjust);
    return false;
}

void Node::AddToLeftSizeSum(int32_t delta) {
    leftSizeSum_ += delta;
    AddToAncestorLeftSums(delta);
}

void Node::AddToAncestorLeftSums(int32_t delta) {
    // The climb compares child links, so the node must already be attached, and on a removal must
    // still be attached, when this runs.
    const Node* n = this;
    for (Node* p = parent_; p != nullptr; n = p, p = p->parent_)
        if (p->left_ == n) p->leftSizeSum_ += delta;
}

int32_t Node::SizesBefore() const {
    int32_t sum = leftSizeSum_;
    // Climbing from a right child means the parent and its whole left subtree come before this
    // node. Climbing from a left child adds nothing.
    const Node* n = this;
    for (const Node* p = parent_; p != nullptr; n = p, p = p->parent_)
        if (p->right_ == n) sum += p->leftSizeSum_ + p->size_;
    return sum;
}

Node* Node::Successor(int32_t& position, int32_t& sizesBefore) const {
    // No node lies between this one and its successor, so the new sum is the old one plus this
    // node's own size, whichever way the walk goes.
    sizesBefore += size_;
    if (right_ != nullptr) {
        Node* n = right_;
        position += n->relativePosition_;
        while (n->left_ != nullptr) {
            n = n->left_;
            position += n->relativePosition_;
        }
        return n;
    }
    const Node* n = this;
    // Without a right subtree the successor is the first ancestor reached from its left side. Each
    // step up takes off the offset being left: from a left child at 4 with offset -6, 4 - (-6)
    // gives the parent's 10.
    while (n->parent_ != nullptr && n->parent_->right_ == n) {
        position -= n->relativePosition_;
        n = n->parent_;
    }
    // Here the climb has ended at the root, so position holds the root's position and sizesBefore
    // the total of all sizes, given correct starting values.
    if (n->parent_ == nullptr) return nullptr;
    position -= n->relativePosition_;
    return n->parent_;
}

Node* Node::Predecessor(int32_t& position, int32_t& sizesBefore) const {
    Node* result = nullptr;
    if (left_ != nullptr) {
        Node* n = left_;
        position += n->relativePosition_;
        while (n->right_ != nullptr) {
            n = n->right_;
            position += n->relativePosition_;
        }
        result = n;
    } else {
        const Node* n = this;
        while (n->parent_ != nullptr && n->parent_->left_ == n) {
            position -= n->relativePosition_;
            n = n->parent_;
        }
        if (n->parent_ != nullptr) {
            position -= n->relativePosition_;
            result = n->parent_;
        }
    }
    // The step back subtracts the size of the node arrived at, not of this one, so the sum can
    // only be adjusted once the result is known.
    if (result == nullptr)
        sizesBefore = 0;
    else
        sizesBefore -= result->size_;
    return result;
}

Node* Node::Successor() const {
    int32_t p = 0, s = 0;
    return Successor(p, s);
}

Node* Node::Predecessor() const {
    int32_t p = 0, s = 0;
    return Predecessor(p, s);
}

// ---------------------------------------------------------------- tree

TVorSizedDifferentialAVLTree::~TVorSizedDifferentialAVLTree() {
    DisposeSubtree(root_);
    root_ = nullptr;
}

// The previous root is neither freed nor detached, so a caller that still needs the old nodes must
// hold on to them, as Clear does.
void TVorSizedDifferentialAVLTree::SetRoot(Node* node) {
    root_ = node;
    if (node != nullptr) node->parent_ = nullptr;
}

void TVorSizedDifferentialAVLTree::SetRootWithOffset(Node* node, int32_t offsetAdjust) {
    SetRoot(node);
    if (node != nullptr) node->relativePosition_ += offsetAdjust;
}

void TVorSizedDifferentialAVLTree::DisposeNode(Node* node) { delete node; }

Node* TVorSizedDifferentialAVLTree::CreateNode(int32_t /*position*/) { return new Node(); }

void TVorSizedDifferentialAVLTree::DisposeSubtree(Node* node) {
    // Iterative post-order: a degenerate tree built by a descendant by hand
    // must not exhaust the stack either.
    if (node == nullptr) return;
    std::vector<Node*> stack{node};
    std::vector<Node*> order;
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        if (n->left_ != nullptr) stack.push_back(n->left_);
        if (n->right_ != nullptr) stack.push_back(n->right_);
    }
    // `order` lists every parent before its children: free from the back.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Node* n = *it;
        // The links were all read in the first loop, so they can be cleared now; DisposeNode
        // receives a node that no longer points at others.
        n->parent_ = n->left_ = n->right_ = nullptr;
        DisposeNode(n);
    }
}

void TVorSizedDifferentialAVLTree::Clear() {
    // The tree is emptied before any node is freed, so a DisposeNode override that looks at the
    // root finds none. rootPosition_ keeps its value.
    Node* r = root_;
    SetRoot(nullptr);
    DisposeSubtree(r);
}

Node* TVorSizedDifferentialAVLTree::FirstNode() const {
    Node* n = root_;
    if (n == nullptr) return nullptr;
    while (n->left_ != nullptr) n = n->left_;
    return n;
}

Node* TVorSizedDifferentialAVLTree::LastNode() const {
    Node* n = root_;
    if (n == nullptr) return nullptr;
    while (n->right_ != nullptr) n = n->right_;
    return n;
}

int32_t TVorSizedDifferentialAVLTree::PositionOf(const Node* node) const {
    // Starts from the tree's own base, so a null node yields rootPosition_.
    int32_t pos = rootPosition_;
    for (const Node* n = node; n != nullptr; n = n->parent_) pos += n->relativePosition_;
    return pos;
}

Node* TVorSizedDifferentialAVLTree::LocateNode(int32_t position, TVorAVLLocateMode mode) {
    int32_t p = 0, s = 0;
    return LocateNode(position, mode, p, s);
}

void TVorSizedDifferentialAVLTree::AttachNewLeaf(Node* parent, bool asRight, Node* node, int32_t parentPosition,
                                                 int32_t position) {
    node->parent_ = node->left_ = node->right_ = nullptr;
    node->balance_ = 0;
    node->leftSizeSum_ = 0;
    node->relativePosition_ = position - parentPosition;
    if (parent == nullptr)
        SetRoot(node);
    else if (asRight)
        parent->SetRightChild(node);
    else
        parent->SetLeftChild(node);
    // A node from an overridden CreateNode may already have a size. It must be in the ancestors'
    // sums before balancing, since rotations compute new sums from the stored ones.
    if (node->size_ != 0) node->AddToAncestorLeftSums(node->size_);
    BalanceAfterInsert(node);
}

Node* TVorSizedDifferentialAVLTree::LocateNode(int32_t position, TVorAVLLocateMode mode, int32_t& nodePosition,
                                               int32_t& sizesBefore) {
    nodePosition = 0;
    sizesBefore = 0;
    if (root_ == nullptr) {
        if (mode != lmCreate) return nullptr;
        Node* n = CreateNode(position);
        AttachNewLeaf(nullptr, false, n, rootPosition_, position);
        nodePosition = position;
        sizesBefore = 0;
        return n;
    }
    Node* cur = root_;
    int32_t acc = rootPosition_;
    int32_t sum = 0;  // sizes of every node before cur's subtree
    // The best node seen on the far side of the position, used when the walk ends on the wrong
    // side. With 10 as root, 4 to its left and 7 right of 4, lmNext for 8 records 10, passes 4,
    // stops at 7 and returns 10.
    Node* cand = nullptr;
    int32_t candPos = 0;
    int32_t candSum = 0;
    while (true) {
        acc += cur->relativePosition_;
        if (acc > position) {
            if (cur->left_ != nullptr) {
                // Each later left turn finds a node nearer to the position, so overwriting the
                // candidate is right. The same holds for right turns under lmPrevious.
                if (mode == lmNext) {
                    cand = cur;
                    candPos = acc;
                    candSum = sum + cur->leftSizeSum_;
                }
                cur = cur->left_;
                continue;
            }
            switch (mode) {
                case lmExact: return nullptr;
                case lmCreate: {
                    Node* n = CreateNode(position);
                    AttachNewLeaf(cur, false, n, acc, position);
                    nodePosition = position;
                    // Attaching may have rotated the tree and changed cur's left sum, so the sum
                    // is taken afresh from the new node's links.
                    sizesBefore = n->SizesBefore();
                    return n;
                }
                case lmPrevious:
                    if (cand != nullptr) {
                        nodePosition = candPos;
                        sizesBefore = candSum;
                    }
                    return cand;
                case lmNext:
                    nodePosition = acc;
                    sizesBefore = sum + cur->leftSizeSum_;
                    return cur;
            }
        }
        if (acc == position) {
            nodePosition = acc;
            sizesBefore = sum + cur->leftSizeSum_;
            return cur;
        }
        // cur lies before the position
        if (cur->right_ != nullptr) {
            if (mode == lmPrevious) {
                cand = cur;
                candPos = acc;
                candSum = sum + cur->leftSizeSum_;
            }
            // Going right puts cur and its whole left subtree before everything still to be
            // searched. Going left leaves the sum as it is.
            sum += cur->leftSizeSum_ + cur->size_;
            cur = cur->right_;
            continue;
        }
        switch (mode) {
            case lmExact: return nullptr;
            case lmCreate: {
                Node* n = CreateNode(position);
                AttachNewLeaf(cur, true, n, acc, position);
                nodePosition = position;
                sizesBefore = n->SizesBefore();
                return n;
            }
            case lmNext:
                if (cand != nullptr) {
                    nodePosition = candPos;
                    sizesBefore = candSum;
                }
                return cand;
            case lmPrevious:
                nodePosition = acc;
                sizesBefore = sum + cur->leftSizeSum_;
                return cur;
        }
    }
}

void TVorSizedDifferentialAVLTree::ReplaceInParent(Node* oldNode, Node* newNode) {
    Node* p = oldNode->parent_;
    if (p == nullptr)
        SetRoot(newNode);
    else
        p->ReplaceChild(oldNode, newNode);
}

// x's right child y moves up. Every node keeps its absolute position; the
// subtree between them (y's old left) changes parent from y to x.
Node* TVorSizedDifferentialAVLTree::RotateLeft(Node* x) {
    // y, its left subtree and its offset are read first because the relinking below overwrites
    // them. ReplaceInParent must also run before x goes under y, as it needs x's old parent link.
    Node* y = x->right_;
    Node* b = y->left_;
    const int32_t yRel = y->relativePosition_;
    ReplaceInParent(x, y);
    y->relativePosition_ = x->relativePosition_ + yRel;
    x->relativePosition_ = -yRel;
    x->SetRightChild(b, yRel);
    y->SetLeftChild(x);
    y->leftSizeSum_ += x->leftSizeSum_ + x->size_;
    // Derives both balances from the old pair. With x at 2 and y at 1 both become 0; with y at 0,
    // as can happen after a removal, x ends at 1 and y at -1 and the subtree keeps its height.
    const int8_t xb = x->balance_, yb = y->balance_;
    const int8_t nxb = static_cast<int8_t>(xb - 1 - std::max<int8_t>(yb, 0));
    x->balance_ = nxb;
    y->balance_ = static_cast<int8_t>(yb - 1 + std::min<int8_t>(nxb, 0));
    return y;
}

// x's left child y moves up.
Node* TVorSizedDifferentialAVLTree::RotateRight(Node* x) {
    Node* y = x->left_;
    Node* b = y->right_;
    const int32_t yRel = y->relativePosition_;
    ReplaceInParent(x, y);
    y->relativePosition_ = x->relativePosition_ + yRel;
    x->relativePosition_ = -yRel;
    x->SetLeftChild(b, yRel);
    y->SetRightChild(x);
    // x loses y and y's left subtree from its left side and keeps only y's former right subtree
    // there. y's own left sum does not change.
    x->leftSizeSum_ -= y->leftSizeSum_ + y->size_;
    const int8_t xb = x->balance_, yb = y->balance_;
    const int8_t nxb = static_cast<int8_t>(xb + 1 - std::min<int8_t>(yb, 0));
    x->balance_ = nxb;
    y->balance_ = static_cast<int8_t>(yb + 1 + std::max<int8_t>(nxb, 0));
    return y;
}

Node* TVorSizedDifferentialAVLTree::Rebalance(Node* x) {
    if (x->balance_ > 0) {
        // A child leaning the other way is turned first. With x at 2, its right child at -1 and
        // that child's left child at 1, the first turn gives 0 and a passing 2, the second leaves
        // x at -1 and the new top at 0.
        if (x->right_->balance_ < 0) RotateRight(x->right_);
        return RotateLeft(x);
    }
    if (x->left_->balance_ > 0) RotateLeft(x->left_);
    return RotateRight(x);
}

void TVorSizedDifferentialAVLTree::BalanceAfterInsert(Node* node) {
    Node* n = node;
    for (Node* p = n->parent_; p != nullptr; n = p, p = p->parent_) {
        p->balance_ = static_cast<int8_t>(p->balance_ + (p->left_ == n ? -1 : 1));
        // The leaf filled the shorter side, so this subtree is no higher than before and no
        // ancestor is affected.
        if (p->balance_ == 0) return;
        if (p->balance_ == 2 || p->balance_ == -2) {
            // After an insertion one rebalancing brings the subtree back to its earlier height, so
            // the climb can end here.
            Rebalance(p);
            return;
        }
    }
}

// The node (with two children) changes places with the rightmost node of its
// left subtree. Every other node keeps its absolute position and every left
// sum stays right; the two exchange their balances.
void TVorSizedDifferentialAVLTree::SwapWithPredecessor(Node* d) {
    Node* p = d->left_;
    while (p->right_ != nullptr) p = p->right_;

    // Both positions are read before any relinking, because PositionOf climbs the parent links
    // that are about to change.
    const int32_t posD = PositionOf(d);
    const int32_t posP = PositionOf(p);
    const int32_t posDParent = posD - d->relativePosition_;  // RootPosition for the root
    Node* dl = d->left_;
    Node* dr = d->right_;
    Node* pp = p->parent_;
    Node* pl = p->left_;
    const int32_t posPParent = posP - p->relativePosition_;
    const int8_t balD = d->balance_;
    const int32_t sumD = d->leftSizeSum_;
    const int32_t sumP = p->leftSizeSum_;

    // p takes d's place.
    ReplaceInParent(d, p);
    p->relativePosition_ = posP - posDParent;
    p->SetRightChild(dr, posD - posP);
    // When p is d's direct left child, dl is p itself, and attaching it as p's left child would
    // make a cycle. d goes there instead.
    if (pp == d) {
        p->SetLeftChild(d);
    } else {
        p->SetLeftChild(dl, posD - posP);
        pp->SetRightChild(d);
    }
    // d takes p's place (without a right child).
    d->relativePosition_ = posD - (pp == d ? posP : posPParent);
    // p had no right child, being the rightmost node, so d now has at most a left one. That is
    // what RemoveNode relies on.
    d->right_ = nullptr;
    d->SetLeftChild(pl, posP - posD);

    d->balance_ = p->balance_;
    p->balance_ = balD;
    // p's left subtree now holds d instead of p. With a sum of 9, p of size 2 and d of size 5 it
    // becomes 12, and RemoveNode then takes off the 5. Nodes between them hold p on their right,
    // so their sums stay.
    p->leftSizeSum_ = sumD - p->size_ + d->size_;
    d->leftSizeSum_ = sumP;
}

// The swap leaves the node out of position order for a moment, so it must be spliced out at once.
// Its size and last relative position stay set afterwards. Null is ignored.
void TVorSizedDifferentialAVLTree::RemoveNode(Node* node) {
    if (node == nullptr) return;
    if (node->left_ != nullptr && node->right_ != nullptr) SwapWithPredecessor(node);

    // Take the node's size off the left sums of the ancestors holding it in
    // their left subtree.
    if (node->size_ != 0) node->AddToAncestorLeftSums(-node->size_);

    Node* child = node->left_ != nullptr ? node->left_ : node->right_;
    Node* parent = node->parent_;
    // The side is recorded while the node is replaced; if the child is null, the parent's links
    // may no longer tell which side became shorter.
    bool wasRight = false;
    if (parent == nullptr) {
        SetRootWithOffset(child, node->relativePosition_);
    } else {
        // The child takes over the node's offset on top of its own, so it and everything below it
        // keep their absolute positions.
        wasRight = parent->ReplaceChildWithOffset(node, child, node->relativePosition_);
    }
    node->parent_ = node->left_ = node->right_ = nullptr;
    node->balance_ = 0;
    node->leftSizeSum_ = 0;

    if (parent == nullptr) return;
    Node* n = parent;
    n->balance_ = static_cast<int8_t>(n->balance_ + (wasRight ? -1 : 1));
    while (true) {
        if (n->balance_ == 2 || n->balance_ == -2) n = Rebalance(n);
        if (n->balance_ != 0) return;  // the subtree kept its height
        // A balance of 0 here means the subtree has become one level lower, so the parent must be
        // corrected too. Unlike an insertion, a removal may need rotations at several levels.
        Node* p = n->parent_;
        if (p == nullptr) return;
        p->balance_ = static_cast<int8_t>(p->balance_ + (p->left_ == n ? 1 : -1));
        n = p;
    }
}

void TVorSizedDifferentialAVLTree::ShiftForInsertedLines(int32_t startLine, int32_t count) {
    Node* cur = root_;
    int32_t acc = rootPosition_;
    while (cur != nullptr) {
        acc += cur->relativePosition_;
        if (acc < startLine) {
            cur = cur->right_;
            continue;
        }
        // Raising this offset moves the whole subtree, which is right for everything after cur.
        // The left child is set back by the same count and the walk goes on there. Inserting 3
        // lines at 5 moves a root from 10 to 13, and its left child at 4 goes from -6 to -9 and
        // stays at 4.
        cur->relativePosition_ += count;
        acc += count;
        if (cur->left_ != nullptr) cur->left_->relativePosition_ -= count;
        cur = cur->left_;
    }
}

void TVorSizedDifferentialAVLTree::ShiftForDeletedLines(int32_t startLine, int32_t count) {
    Node* cur = root_;
    int32_t acc = rootPosition_;
    while (cur != nullptr) {
        acc += cur->relativePosition_;
        if (acc > startLine) {
            cur->relativePosition_ -= count;
            acc -= count;
            // Cancels the move for the left subtree, so the walk meets its nodes at their old
            // positions and decides for each turn anew.
            if (cur->left_ != nullptr) cur->left_->relativePosition_ += count;
            cur = cur->left_;
        } else if (acc < startLine) {
            cur = cur->right_;
        } else {
            // Everything in the right subtree lies after startLine and moves as one through its
            // top offset, while the left subtree lies before it, so the walk is finished.
            if (cur->right_ != nullptr) cur->right_->relativePosition_ -= count;
            return;
        }
    }
}

}  // namespace vor
