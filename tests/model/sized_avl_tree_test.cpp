// The sized differential tree against a plain sorted map of position ->
// size, under long random sequences of inserts, removals and line shifts; the
// positions, left sums, parent links and balances are checked after every
// step.

#include "model/sized_avl_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace vor {
namespace {

using Node = TVorSizedDifferentialAVLNode;
using Tree = TVorSizedDifferentialAVLTree;
using Model = std::map<int32_t, int32_t>;  // position -> size

// Gives a node a size, keeping the ancestors' left sums right.
void SetSize(Node* n, int32_t size) {
    // The difference is taken while the node still holds its old size: going from 3 to 10 adds 7
    // to the ancestors' left sums. With the two lines swapped the difference would be 0 and the
    // sums would go stale.
    n->AddToAncestorLeftSums(size - n->Size());
    n->SetSizeRaw(size);
}

// What a checked subtree hands up to its parent. The zero defaults stand for an empty subtree, so
// a leaf has height 1.
struct Check {
    int32_t height = 0;
    int32_t sizeSum = 0;
};

// Walks the subtree, comparing in-order positions with the model's; returns
// the height and the size sum. `it` steps through the model alongside.
Check Verify(const Node* n, const Node* parent, int32_t parentPos, Model::const_iterator& it,
             const Model::const_iterator& end) {
    if (n == nullptr) return {};
    EXPECT_EQ(n->Parent(), parent);
    // A node stores only its offset from its parent, so the absolute position is built up on the
    // way down. The root's offset counts from the tree's root position.
    const int32_t pos = parentPos + n->RelativePosition();
    const Check l = Verify(n->Left(), n, pos, it, end);
    // An EXPECT does not stop the walk, so the test below keeps an exhausted iterator from being
    // read.
    EXPECT_NE(it, end) << "tree holds more nodes than the model";
    if (it != end) {
        EXPECT_EQ(pos, it->first);
        EXPECT_EQ(n->Size(), it->second) << "at " << pos;
        // Moving on between the left and the right subtree is what makes the walk in-order; `it`
        // is shared by reference through the whole recursion.
        ++it;
    }
    const Check r = Verify(n->Right(), n, pos, it, end);
    EXPECT_EQ(n->LeftSizeSum(), l.sizeSum) << "at " << pos;
    // Balance is right height minus left height: a node with only a right leaf has balance 1.
    EXPECT_EQ(n->Balance(), r.height - l.height) << "at " << pos;
    EXPECT_LE(std::abs(r.height - l.height), 1) << "at " << pos;
    return {std::max(l.height, r.height) + 1, l.sizeSum + r.sizeSum + n->Size()};
}

// Checks the tree twice: first its structure by recursion, then the iteration from the first node
// onwards. A failed ASSERT leaves only this helper, so callers that loop must ask for failures
// themselves.
void VerifyTree(const Tree& t, const Model& m) {
    auto it = m.cbegin();
    Verify(t.Root(), nullptr, t.RootPosition(), it, m.cend());
    EXPECT_EQ(it, m.cend()) << "model holds more nodes than the tree";
    // Stepping with positions and sums agrees with the model's prefix sums.
    int32_t pos = 0, sum = 0;
    const Node* n = t.FirstNode();
    // Successor updates the position and sum it is given, so both must describe the first node
    // before the first step. The sum starts at 0 because nothing lies before that node.
    if (n != nullptr) pos = t.PositionOf(n);
    int32_t prefix = 0;
    for (const auto& [p, size] : m) {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(pos, p);
        EXPECT_EQ(sum, prefix);
        // The same prefix is checked in two ways: carried along by Successor, and asked of the
        // node itself.
        EXPECT_EQ(n->SizesBefore(), prefix);
        prefix += size;
        n = n->Successor(pos, sum);
    }
    EXPECT_EQ(n, nullptr);
}

// What LocateNode must answer in each mode, from the model.
void VerifyLocate(Tree& t, const Model& m, int32_t q) {
    auto prefixOf = [&m](Model::const_iterator it) {
        int32_t s = 0;
        for (auto i = m.cbegin(); i != it; ++i) s += i->second;
        return s;
    };
    auto at = m.find(q);
    // An entry exactly at q counts as both next and previous. With entries at 10 and 20 and q =
    // 20, lower_bound gives 20, and upper_bound gives the end, from which one step back is 20
    // again.
    auto next = m.lower_bound(q);
    auto prev = m.upper_bound(q);
    const bool hasPrev = prev != m.cbegin();
    if (hasPrev) --prev;
    struct Want {
        TVorAVLLocateMode mode;
        bool found;
        Model::const_iterator it;
    };
    const Want wants[] = {{lmExact, at != m.cend(), at},
                          {lmNext, next != m.cend(), next},
                          {lmPrevious, hasPrev, prev}};
    for (const Want& w : wants) {
        // Starting from -1 shows up a call that finds a node but leaves the outputs unwritten.
        int32_t pos = -1, sum = -1;
        const Node* n = t.LocateNode(q, w.mode, pos, sum);
        ASSERT_EQ(n != nullptr, w.found) << "mode " << int(w.mode) << " at " << q;
        // For an expected miss the model's iterator may be the end, so it must not be read below.
        if (n == nullptr) continue;
        EXPECT_EQ(pos, w.it->first);
        EXPECT_EQ(t.PositionOf(n), w.it->first);
        EXPECT_EQ(sum, prefixOf(w.it)) << "mode " << int(w.mode) << " at " << q;
    }
}

TEST(SizedAVLTree, EmptyTreeFindsNothingAndCreatesTheRoot) {
    Tree t;
    int32_t pos = -1, sum = -1;
    EXPECT_EQ(t.LocateNode(7, lmExact, pos, sum), nullptr);
    // Even a miss in an empty tree overwrites both outputs, here from -1 to 0.
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(t.LocateNode(7, lmNext), nullptr);
    EXPECT_EQ(t.LocateNode(7, lmPrevious), nullptr);
    Node* n = t.LocateNode(7, lmCreate, pos, sum);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(t.Root(), n);
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(t.LocateNode(7, lmExact), n);
}

TEST(SizedAVLTree, SearchModesBetweenTwoNodes) {
    Tree t;
    Node* a = t.LocateNode(10, lmCreate);
    Node* b = t.LocateNode(20, lmCreate);
    SetSize(a, 3);
    SetSize(b, 4);
    int32_t pos = 0, sum = 0;
    EXPECT_EQ(t.LocateNode(15, lmPrevious, pos, sum), a);
    EXPECT_EQ(pos, 10);
    // The sum covers the nodes before the one found, not that node itself: 0 for the first, 3 for
    // the second.
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(t.LocateNode(15, lmNext, pos, sum), b);
    EXPECT_EQ(pos, 20);
    EXPECT_EQ(sum, 3);
    EXPECT_EQ(t.LocateNode(15, lmExact), nullptr);
    EXPECT_EQ(t.LocateNode(5, lmPrevious), nullptr);
    EXPECT_EQ(t.LocateNode(25, lmNext), nullptr);
}

TEST(SizedAVLTree, ShiftsMoveOnlyTheNodesAtOrAfterTheLine) {
    Tree t;
    Node* a = t.LocateNode(10, lmCreate);
    Node* b = t.LocateNode(20, lmCreate);
    t.ShiftForInsertedLines(20, 3);
    EXPECT_EQ(t.PositionOf(a), 10);
    EXPECT_EQ(t.PositionOf(b), 23);
    t.ShiftForDeletedLines(10, 3);
    EXPECT_EQ(t.PositionOf(a), 10);
    EXPECT_EQ(t.PositionOf(b), 20);
}

TEST(SizedAVLTree, SuccessorAndPredecessorCarryPositionAndSum) {
    Tree t;
    Model m;
    for (int32_t p : {5, 1, 9, 3, 7}) {
        SetSize(t.LocateNode(p, lmCreate), p * 10);
        m[p] = p * 10;
    }
    int32_t pos = 0, sum = 0;
    Node* n = t.LocateNode(9, lmExact, pos, sum);
    EXPECT_EQ(sum, 10 + 30 + 50 + 70);
    n = n->Predecessor(pos, sum);
    EXPECT_EQ(pos, 7);
    // Stepping back takes off the size of the node arrived at: 160 - 70 = 90.
    EXPECT_EQ(sum, 10 + 30 + 50);
    while (n->Predecessor() != nullptr) n = n->Predecessor(pos, sum);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(sum, 0);
    // Stepping off the front must leave the sum at 0.
    EXPECT_EQ(n->Predecessor(pos, sum), nullptr);
    EXPECT_EQ(sum, 0);
    VerifyTree(t, m);
}

TEST(SizedAVLTree, RemovingANodeWithTwoChildrenKeepsEveryOtherPosition) {
    Tree t;
    Model m;
    // With 31 nodes in a balanced tree the root surely has two children, which is the hard case
    // for removal.
    for (int32_t p = 1; p <= 31; ++p) {
        SetSize(t.LocateNode(p * 3, lmCreate), p);
        m[p * 3] = p;
    }
    Node* root = t.Root();
    ASSERT_NE(root->Left(), nullptr);
    ASSERT_NE(root->Right(), nullptr);
    const int32_t rootPos = t.PositionOf(root);
    t.RemoveNode(root);
    m.erase(rootPos);
    // RemoveNode only unlinks, so the node can still be read until DisposeNode.
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(root->Left(), nullptr);
    EXPECT_EQ(root->LeftSizeSum(), 0);
    t.DisposeNode(root);
    VerifyTree(t, m);
}

TEST(SizedAVLTree, AscendingInsertsStayBalanced) {
    Tree t;
    Model m;
    for (int32_t p = 0; p < 1000; ++p) {
        t.LocateNode(p, lmCreate);
        m[p] = 0;
    }
    VerifyTree(t, m);
    int32_t h = 0;
    for (const Node* n = t.Root(); n != nullptr; n = n->Left()) ++h;
    // A balanced tree of 1000 nodes is at most 14 levels high, as 15 levels need at least 1596
    // nodes. This loop follows just the left edge; VerifyTree has checked the balance of each
    // node.
    EXPECT_LE(h, 15);
}

TEST(SizedAVLTree, NonZeroRootPositionIsHonoured) {
    Tree t;
    t.SetRootPosition(100);
    Node* n = t.LocateNode(105, lmCreate);
    EXPECT_EQ(t.PositionOf(n), 105);
    // The first node's offset counts from the root position: 105 - 100 = 5. The 90 added later
    // lies below that position.
    EXPECT_EQ(n->RelativePosition(), 5);
    Model m{{105, 0}, {90, 0}, {120, 0}};
    t.LocateNode(90, lmCreate);
    t.LocateNode(120, lmCreate);
    VerifyTree(t, m);
}

// A descendant that counts the nodes it creates and frees.
class CountingTree : public Tree {
public:
    // Clearing here lets the virtual call reach this class's DisposeNode; once the base destructor
    // runs, the override is out of reach.
    ~CountingTree() override { Clear(); }
    Node* CreateNode(int32_t position) override {
        ++live;
        return Tree::CreateNode(position);
    }
    void DisposeNode(Node* node) override {
        --live;
        Tree::DisposeNode(node);
    }
    int live = 0;
};

TEST(SizedAVLTree, ClearDisposesEveryNodeThroughTheTree) {
    CountingTree t;
    // 7 and 101 have no common factor, so p * 7 % 101 gives 100 different positions and each call
    // creates a node.
    for (int32_t p = 0; p < 100; ++p) t.LocateNode(p * 7 % 101, lmCreate);
    EXPECT_EQ(t.live, 100);
    t.Clear();
    EXPECT_EQ(t.live, 0);
    EXPECT_EQ(t.Root(), nullptr);
    EXPECT_EQ(t.FirstNode(), nullptr);
}

class SizedAVLTreeRandom : public ::testing::TestWithParam<uint32_t> {};

TEST_P(SizedAVLTreeRandom, AgreesWithASortedMap) {
    // The seed is the test parameter, so a failing run can be repeated.
    std::mt19937 rng(GetParam());
    auto pick = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    Tree t;
    Model m;
    for (int step = 0; step < 3000; ++step) {
        // Inserts take four of ten draws, the other operations two each. A removal drawn while the
        // model is empty falls through to the line insertion.
        const int op = pick(0, 9);
        if (op <= 3) {  // insert or find
            const int32_t p = pick(-20, 400);
            int32_t pos = 0, sum = 0;
            Node* n = t.LocateNode(p, lmCreate, pos, sum);
            ASSERT_EQ(pos, p);
            const bool existed = m.count(p) != 0;
            if (!existed) m[p] = 0;
            ASSERT_EQ(t.PositionOf(n), p);
            const int32_t size = pick(0, 50);
            // The node may be new or found; SetSize works from its current size, so both cases go
            // the same way.
            SetSize(n, size);
            m[p] = size;
        } else if (op <= 5 && !m.empty()) {  // remove
            auto it = m.begin();
            std::advance(it, pick(0, static_cast<int32_t>(m.size()) - 1));
            Node* n = t.LocateNode(it->first, lmExact);
            ASSERT_NE(n, nullptr);
            t.RemoveNode(n);
            t.DisposeNode(n);
            m.erase(it);
        } else if (op <= 7) {  // lines inserted
            const int32_t line = pick(-20, 400);
            const int32_t count = pick(1, 30);
            t.ShiftForInsertedLines(line, count);
            Model next;
            // Map keys cannot be changed in place, so the shifted entries go into a new map.
            for (const auto& [p, s] : m) next[p >= line ? p + count : p] = s;
            m.swap(next);
        } else {  // lines deleted after `line`; nodes in the gap are removed first
            const int32_t line = pick(-20, 400);
            const int32_t count = pick(1, 30);
            for (auto it = m.upper_bound(line); it != m.end() && it->first <= line + count;) {
                Node* n = t.LocateNode(it->first, lmExact);
                ASSERT_NE(n, nullptr);
                t.RemoveNode(n);
                t.DisposeNode(n);
                it = m.erase(it);
            }
            t.ShiftForDeletedLines(line, count);
            Model next;
            for (const auto& [p, s] : m) next[p > line ? p - count : p] = s;
            m.swap(next);
        }
        VerifyTree(t, m);
        VerifyLocate(t, m, pick(-30, 420));
        // Failures inside the helpers do not end this loop; stopping here names the first bad
        // step.
        if (HasFailure()) FAIL() << "after step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SizedAVLTreeRandom, ::testing::Values(1u, 2u, 3u, 42u, 1234u));

}  // namespace
}  // namespace vor
