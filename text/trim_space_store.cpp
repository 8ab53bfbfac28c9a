/*
 * Keeps one string per line number for the lines that have one, and renumbers the entries behind a
 * point when lines are inserted or deleted. Store, Erase and Shift cut the tree by line number
 * with Split, change one piece and join the pieces in order with Merge. A shift is noted at the
 * root of a subtree and travels down only when a node is visited, so code that goes on to the
 * children must push it down first or, like Find, add it up on the way. The entry count is kept
 * beside the tree.
 */
#include "text/trim_space_store.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vor {

// A tree ordered by line and heaped by a random priority, so that its depth
// stays logarithmic in expectation. A node's pending shift applies to both
// of its subtrees (its own line already has it), so moving every entry
// behind a point costs one split, one mark and one merge.
struct TVorEditTrimSpaceList::TNode {
    int32_t line;
    uint32_t priority;
    int32_t pending = 0;
    // Entries in this subtree, the node included; Shift uses it to correct the count without
    // walking the part it drops.
    int32_t size = 1;
    std::string spaces;
    TNodePtr left;
    TNodePtr right;

    TNode(int32_t l, uint32_t p, std::string s) : line(l), priority(p), spaces(std::move(s)) {}
    ~TNode() {
        // Freed without recursion: a long chain must not exhaust the stack.
        std::vector<TNodePtr> rest;
        if (left) rest.push_back(std::move(left));
        if (right) rest.push_back(std::move(right));
        while (!rest.empty()) {
            TNodePtr n = std::move(rest.back());
            rest.pop_back();
            // Both children are taken out first, so the destructor of n finds none and does not
            // recurse.
            if (n->left) rest.push_back(std::move(n->left));
            if (n->right) rest.push_back(std::move(n->right));
        }
    }

    void Move(int32_t by) {
        line += by;
        pending += by;
    }
    // Must run before a child is exchanged: a subtree moved elsewhere would lose its shift, and a
    // new one would receive a shift that is not its own.
    void PushDown() {
        if (pending == 0) return;
        if (left) left->Move(pending);
        if (right) right->Move(pending);
        pending = 0;
    }
    void Update() { size = 1 + Size(left) + Size(right); }
};

TVorEditTrimSpaceList::TVorEditTrimSpaceList() = default;
TVorEditTrimSpaceList::~TVorEditTrimSpaceList() = default;

int32_t TVorEditTrimSpaceList::Size(const TNodePtr& tree) { return tree ? tree->size : 0; }

// The state must not be zero, since xorshift would then return zero forever.
uint32_t TVorEditTrimSpaceList::NextPriority() {
    // xorshift32: any well-spread sequence keeps the tree balanced.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
}

void TVorEditTrimSpaceList::Clear() {
    root_.reset();
    count_ = 0;
}

void TVorEditTrimSpaceList::Split(TNodePtr tree, int32_t line, TNodePtr& below, TNodePtr& rest) {
    if (!tree) {
        below.reset();
        rest.reset();
        return;
    }
    tree->PushDown();
    if (tree->line < line) {
        TNodePtr r;
        // The right subtree is moved into the parameter before the call writes the part that stays
        // back into the same pointer.
        Split(std::move(tree->right), line, tree->right, r);
        tree->Update();
        below = std::move(tree);
        rest = std::move(r);
    } else {
        TNodePtr l;
        Split(std::move(tree->left), line, l, tree->left);
        tree->Update();
        below = std::move(l);
        rest = std::move(tree);
    }
}

// Every line in `left` must be lower than every line in `right`; this is not checked. The root
// with the higher priority stays on top.
TVorEditTrimSpaceList::TNodePtr TVorEditTrimSpaceList::Merge(TNodePtr left, TNodePtr right) {
    if (!left) return right;
    if (!right) return left;
    if (left->priority > right->priority) {
        left->PushDown();
        left->right = Merge(std::move(left->right), std::move(right));
        left->Update();
        return left;
    }
    right->PushDown();
    right->left = Merge(std::move(left), std::move(right->left));
    right->Update();
    return right;
}

const std::string* TVorEditTrimSpaceList::Find(int32_t line) const {
    // A node's line lacks the shifts still pending in the nodes above it.
    int64_t pendingAbove = 0;
    const TNode* n = root_.get();
    while (n != nullptr) {
        const int64_t nodeLine = n->line + pendingAbove;
        if (nodeLine == line) return &n->spaces;
        pendingAbove += n->pending;
        n = line < nodeLine ? n->left.get() : n->right.get();
    }
    return nullptr;
}

void TVorEditTrimSpaceList::Store(int32_t line, const std::string& spaces) {
    TNodePtr below, rest, same, above;
    Split(std::move(root_), line, below, rest);
    // Cutting again at line + 1 leaves at most one node in `same`, the entry of this very line.
    Split(std::move(rest), line + 1, same, above);
    if (same) {
        same->spaces = spaces;
    } else {
        same = std::make_unique<TNode>(line, NextPriority(), spaces);
        ++count_;
    }
    root_ = Merge(Merge(std::move(below), std::move(same)), std::move(above));
}

bool TVorEditTrimSpaceList::Erase(int32_t line) {
    TNodePtr below, rest, same, above;
    Split(std::move(root_), line, below, rest);
    Split(std::move(rest), line + 1, same, above);
    const bool found = same != nullptr;
    if (found) --count_;
    same.reset();
    root_ = Merge(std::move(below), std::move(above));
    return found;
}

void TVorEditTrimSpaceList::Shift(int32_t index, int32_t count) {
    if (count == 0 || !root_) return;
    TNodePtr below, rest;
    Split(std::move(root_), index, below, rest);
    if (count < 0) {
        // Computed in 64 bits and capped below, so that an end beyond the int32_t range does not
        // wrap.
        const int64_t deletedEnd = int64_t{index} - count;
        TNodePtr deleted, after;
        Split(std::move(rest), static_cast<int32_t>(std::min<int64_t>(deletedEnd, std::numeric_limits<int32_t>::max())), deleted,
              after);
        // The size has to be read before the subtree is freed.
        count_ -= Size(deleted);
        deleted.reset();
        rest = std::move(after);
    }
    if (rest) rest->Move(count);
    root_ = Merge(std::move(below), std::move(rest));
}

std::vector<TVorEditTrimSpaceListEntry> TVorEditTrimSpaceList::TakeAll() {
    std::vector<TVorEditTrimSpaceListEntry> out;
    out.reserve(static_cast<size_t>(count_));
    // In order, without recursion.
    std::vector<TNode*> stack;
    TNode* n = root_.get();
    while (n != nullptr || !stack.empty()) {
        while (n != nullptr) {
            // Pushed down before going left, so that each line is final when it is read and the
            // entries come out in ascending order.
            n->PushDown();
            stack.push_back(n);
            n = n->left.get();
        }
        n = stack.back();
        stack.pop_back();
        out.push_back({n->line, std::move(n->spaces)});
        n = n->right.get();
    }
    Clear();
    return out;
}

}  // namespace vor
