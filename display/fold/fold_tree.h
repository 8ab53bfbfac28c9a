#pragma once
// Every fold of one text, kept by line in a balanced tree with positions
// relative to the parent: a fold's first hidden line, how many lines it hides
// (its size) and the lines hidden by the folds before it (the left sums) are
// found in one descent, and inserted or deleted lines move whole subtrees by
// changing one offset.
//
// Folds of one tree never overlap. A fold whose first hidden line lies inside
// another fold's hidden lines lives in that fold's nested tree, whose
// positions are relative to the enclosing fold's first hidden line. A fold
// hides at least its own block and, when a nested fold reaches further, up to
// that nested fold's end.
//
// Lines are 1-based here. A fold (ShownLines 1) keeps its header line
// visible and hides from the next line on; a hide (ShownLines 0) hides its
// header line too.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/sized_avl_tree.h"

namespace vor {

// Where a fold came from.
enum TFoldOrigin : int32_t {
    foNone = 0,
    foHighlighter = 1,
    foHighlighterLost = 2,  // its opening node no longer matches
    foSelection = 3,
};

// The highlighter's fold-type key of an opening node (compared for identity).
using TVorFoldTypeKey = uintptr_t;

class TVorTextFoldAVLTree;

class TVorTextFoldAVLNodeData : public TVorSizedDifferentialAVLNode {
public:
    TVorTextFoldAVLNodeData() = default;
    ~TVorTextFoldAVLNodeData() override;

    TVorTextFoldAVLNodeData* LeftFold() const { return static_cast<TVorTextFoldAVLNodeData*>(Left()); }
    TVorTextFoldAVLNodeData* RightFold() const { return static_cast<TVorTextFoldAVLNodeData*>(Right()); }
    TVorTextFoldAVLNodeData* ParentFold() const { return static_cast<TVorTextFoldAVLNodeData*>(Parent()); }

    // First hidden line relative to the parent (or to the tree's root offset).
    int32_t LineOffset() const { return RelativePosition(); }
    int32_t HiddenCount() const { return Size(); }
    // Sets HiddenCount and corrects the left sums of the ancestors.
    void SetHiddenCount(int32_t value);

    // Lines of the fold's own block (for a hide including the header line);
    // 0 or below marks the fold for removal at the next recheck.
    int32_t OwnLineCount() const { return ownLineCount_; }
    void SetOwnLineCount(int32_t value) { ownLineCount_ = value; }
    int32_t IndexInLine() const { return indexInLine_; }
    void SetIndexInLine(int32_t value) { indexInLine_ = value; }
    int32_t KeywordColumn() const { return keywordColumn_; }
    void SetKeywordColumn(int32_t value) { keywordColumn_ = value; }
    int32_t KeywordLength() const { return keywordLength_; }
    void SetKeywordLength(int32_t value) { keywordLength_ = value; }
    TVorFoldTypeKey FoldTypeKey() const { return foldTypeKey_; }
    void SetFoldTypeKey(TVorFoldTypeKey value) { foldTypeKey_ = value; }
    TFoldOrigin Origin() const { return origin_; }
    void SetOrigin(TFoldOrigin value) { origin_ = value; }
    int32_t ShownLines() const { return shownLines_; }
    void SetShownLines(int32_t value) { shownLines_ = value; }

    // The root of the folds that start inside this fold, or nullptr.
    TVorTextFoldAVLNodeData* NestedFolds() const;
    // The tree of those folds (nullptr when none was ever made).
    TVorTextFoldAVLTree* NestedTree() const { return nested_.get(); }
    // The nested tree, made on first use.
    TVorTextFoldAVLTree& EnsureNestedTree();

    // Forgets the links, balance and left sum after the node was taken out.
    void ResetLinks();

private:
    int32_t ownLineCount_ = 0;
    std::unique_ptr<TVorTextFoldAVLTree> nested_;
    int32_t indexInLine_ = 0;
    int32_t keywordColumn_ = 0;
    int32_t keywordLength_ = 0;
    TVorFoldTypeKey foldTypeKey_ = 0;
    TFoldOrigin origin_ = foNone;
    int32_t shownLines_ = 1;
};

// A located fold: the result of every search.
struct TVorTextFoldAVLNode {
    TVorTextFoldAVLNodeData* Node = nullptr;
    int32_t StartLine = 0;        // absolute first hidden line
    int32_t FoldedBefore = 0;     // lines hidden by the folds before it in the same tree

    bool IsFold() const { return Node != nullptr; }
    bool IsHide() const { return Node != nullptr && Node->ShownLines() == 0; }
    int32_t HeaderLine() const { return Node != nullptr ? StartLine - Node->ShownLines() : -1; }
    int32_t IndexInLine() const { return Node != nullptr ? Node->IndexInLine() : -1; }
    int32_t KeywordColumn() const { return Node != nullptr ? Node->KeywordColumn() : -1; }
    int32_t KeywordLength() const { return Node != nullptr ? Node->KeywordLength() : -1; }
    int32_t OwnLineCount() const { return Node != nullptr ? Node->OwnLineCount() : -1; }
    int32_t HiddenCount() const { return Node != nullptr ? Node->HiddenCount() : 0; }
    int32_t ShownLines() const { return Node != nullptr ? Node->ShownLines() : 0; }
    // Last hidden line (StartLine - 1 without node).
    int32_t EndLine() const { return StartLine + HiddenCount() - 1; }
    void SetKeywordColumn(int32_t value) {
        if (Node != nullptr) Node->SetKeywordColumn(value);
    }
    // The in-order neighbours in the same tree (positions carried along).
    TVorTextFoldAVLNode Next() const;
    TVorTextFoldAVLNode Prev() const;
};

class TVorTextFoldAVLTree : public TVorSizedDifferentialAVLTree {
public:
    TVorTextFoldAVLTree() = default;
    ~TVorTextFoldAVLTree() override;

    TVorTextFoldAVLNodeData* RootFold() const { return static_cast<TVorTextFoldAVLNodeData*>(Root()); }

    void Clear() override;

    // The fold whose hidden lines hold the line; when none does and next is
    // set, the first fold after it. FoldedBefore counts the hidden lines
    // before the returned fold (before the line when none is returned).
    TVorTextFoldAVLNode FoldAtTextLine(int32_t line, bool next = false) const;
    // The position of a view line: FoldedBefore holds the hidden lines before
    // it (text line = view line + FoldedBefore); with next, the first fold
    // after it.
    TVorTextFoldAVLNode FoldAtViewLine(int32_t viewLine, bool next = false) const;
    TVorTextFoldAVLNode FirstFold() const;
    TVorTextFoldAVLNode LastFold() const;
    // All lines hidden by the folds of this tree.
    int32_t HiddenLineTotal() const;
    // Last hidden line of the last fold; 0 for an empty tree.
    int32_t LastHiddenLine() const;

    // Creates a fold hiding lineCount lines from firstHiddenLine and places
    // it. Returns the hidden lines before it.
    int32_t AddFold(int32_t firstHiddenLine, int32_t indexInLine, int32_t keywordColumn, int32_t keywordLength,
                    int32_t lineCount, int32_t shownLines, TFoldOrigin origin, TVorFoldTypeKey foldTypeKey);
    // Places a detached node whose LineOffset holds its first hidden line in
    // this tree's positions (root offset included). A duplicate (same first
    // hidden line and index in line as a fold there) is freed. Returns the
    // hidden lines before the node.
    int32_t PlaceNode(TVorTextFoldAVLNodeData* node);

    // Removes the folds covering the line (index -1: all of them; otherwise
    // the fold of that index in line). Returns the smaller of the line and
    // the located fold's first hidden line.
    int32_t DropFoldsAtLine(int32_t line, int32_t indexInLine);
    // Removes the fold of a node: the one with that header line and index in
    // line, at any depth (the enclosing folds' sizes follow). False when
    // there is none.
    bool DropFoldOfNode(int32_t headerLine, int32_t indexInLine);
    // Removes a located fold, or with a line beyond its own lines only the
    // nested folds covering that line. Returns its first hidden line - 1.
    int32_t DropFold(const TVorTextFoldAVLNode& fold, int32_t line);

    // count lines came into existence at the line by a break at byte column
    // of the line before it (byte column 1: whole lines inserted).
    void ShiftForInsertedLines(int32_t line, int32_t count, int32_t byteColumn);
    // count lines from the line on were removed by joining them with the line
    // before at byte column (byte column 1: whole lines removed).
    void ShiftForDeletedLines(int32_t line, int32_t count, int32_t byteColumn);
    // Keyword columns at or after byteColumn on the header line move by count.
    void ShiftColumns(int32_t line, int32_t byteColumn, int32_t count, bool inLineBreak);

    // The nested tree of a fold, its root offset set to base (0 for positions
    // relative to the fold); nullptr when the fold has no nested folds.
    static TVorTextFoldAVLTree* NestedTreeOf(const TVorTextFoldAVLNode& fold, int32_t base);

private:
    static TVorTextFoldAVLNodeData* AsFold(TVorSizedDifferentialAVLNode* n) {
        return static_cast<TVorTextFoldAVLNodeData*>(n);
    }
    // Inserts a node that overlaps no fold of this tree as a leaf.
    void InsertLeaf(TVorTextFoldAVLNodeData* node, int32_t position);
    // Takes a node out and returns it detached with its absolute position.
    void Detach(TVorTextFoldAVLNodeData* node);
    // HiddenCount := max(own, 0, nested extent), left sums corrected.
    static void RecomputeHidden(TVorTextFoldAVLNodeData* node);
    void ShiftInserted(int32_t line, int32_t count, int32_t byteColumn);
    void ShiftDeleted(int32_t line, int32_t count);
    // The deletion walk over the subtree of node, whose parent sits at base.
    static void ShiftDeletedFrom(TVorTextFoldAVLNodeData* node, int32_t base, int32_t line, int32_t count);
};

// Visits folds in text order, each fold before the folds nested in it.
class TVorTextFoldAVLNodeNestedIterator {
public:
    explicit TVorTextFoldAVLNodeNestedIterator(const TVorTextFoldAVLNode& fold);
    TVorTextFoldAVLNode Current() const { return current_; }
    // Steps on and returns the new current fold (no node after the last).
    TVorTextFoldAVLNode Next();
    // Nesting depth of the current fold below the start tree.
    int32_t Depth() const { return static_cast<int32_t>(stack_.size()); }

private:
    std::vector<TVorTextFoldAVLNode> stack_;
    TVorTextFoldAVLNode current_;
};

}  // namespace vor
