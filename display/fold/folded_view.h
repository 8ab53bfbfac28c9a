#pragma once
// The top text view of an editor: it hides the lines covered by folds, maps
// text indexes (0-based, all lines) to view indexes (0-based, visible lines)
// and back, keeps two small maps for the rows of the window (which text line
// a row shows and how the fold column marks it) and hands the painter the
// visible lines through its display view, with a "..." marker behind every
// folded header line. It owns the fold tree and the fold provider, changes
// folds (by line, by level, after edits) and is the only sender of
// nrViewMappingChanged.
//
// Lines: a text or view index counts from 0; the top line and the fold tree
// count from 1; screen row 0 is the window's first row, -1 the row above.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/fold/fold_provider.h"
#include "display/fold/fold_tree.h"
#include "model/edit_base.h"
#include "text/display_view.h"
#include "text/edit_strings_linked.h"

namespace vor {

class TVorCustomHighlighter;
class TVorEditCaret;
class TVorEditFoldedView;
class TVorHighlighterAttributesModifier;
class TVorSelectedColor;
class TVorSelectedColorMergeResult;

// One row of the window's flag map.
struct TVorEditFoldLineMapInfo {
    TFoldLineFlags Flags = 0;
    uint32_t Origins = 0;  // bit n for origin n
};

// The display view of the folded view: maps view lines to text lines and
// adds the "   " and "..." tokens behind folded rows.
class TVorDisplayFold : public TVorDisplayViewEx {
public:
    explicit TVorDisplayFold(TVorEditFoldedView* view);
    ~TVorDisplayFold() override;

    void SetHighlighterTokensLine(int32_t viewLine, int32_t& realLine, int32_t& startBytePos,
                                  int32_t& lineByteLen) override;
    bool GetNextHighlighterToken(TVorViewToken& token) override;
    int32_t GetLinesCount() override;
    TVorLineRange TextToViewIndex(int32_t textIndex) override;
    int32_t ViewToTextIndex(int32_t viewIndex) override;
    int32_t ViewToTextIndexEx(int32_t viewIndex, TVorLineRange& viewRange) override;

private:
    TVorEditFoldedView* view_;  // not owned
    int32_t tokenState_ = 0;
    TFoldLineFlags foldState_ = 0;
    TFoldLineFlags lineColorState_ = 0;
    std::unique_ptr<TVorHighlighterAttributesModifier> tokenAttribute_;
    std::unique_ptr<TVorSelectedColorMergeResult> mergeResult_;
};

class TVorEditFoldedView : public TVorEditStringsLinked {
public:
    static constexpr TVorLinkedGroups kGroups{lgViewMapping};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }

    // Creates the view and puts it on top of the editor's text views.
    static TVorEditFoldedView* CreateOnTop(TVorEditBase* editor, TVorEditCaret* caret);
    TVorEditFoldedView(TVorEditBase* editor, TVorEditCaret* caret);
    ~TVorEditFoldedView() override;

    // ---- text-view operations
    int32_t GetViewedCount() override;
    std::string GetViewedLine(int32_t row) override;
    void DoGetViewPointInfo(TPoint viewPoint, uint32_t flags, TVorViewPointInfo& info,
                            TVorLogicalPhysicalConvertor& convertor) override;
    TVorDisplayView* GetDisplayView() override;
    int32_t TextToViewIndex(int32_t textIndex) override;
    int32_t ViewToTextIndex(int32_t viewIndex) override;
    int32_t TextIndexAddVisibleLines(int32_t textIndex, int32_t lineOffset) override;
    bool IsTextLineVisible(int32_t textIndex) override;
    TPoint ViewXYToTextXY(TPoint viewXY) override;
    TPoint TextXYToViewXY(TPoint textXY) override;
    void SetLowerLines(TVorEditStrings* lines) override;
    void SetManager(TVorTextViewsManager* manager) override;

    // ---- window and lock
    void Lock();
    void UnLock();
    int32_t LockCount() const { return lockCount_; }
    int32_t TopLine() const { return topLine_; }
    void SetTopLine(int32_t line);
    int32_t TopTextLine();
    void SetTopTextLine(int32_t textIndex);
    int32_t LinesInWindow() const { return linesInWindow_; }
    void SetLinesInWindow(int32_t lines);
    TFoldLineFlags RowFoldFlags(int32_t row) const;
    uint32_t RowOrigins(int32_t row) const;
    int32_t RowToTextIndex(int32_t row);
    void RefreshWindowMaps();
    void SendMappingChanged(int32_t line);

    // ---- folds
    TVorTextFoldAVLTree& FoldTree() { return *foldTree_; }
    TVorEditFoldProvider& FoldProvider() { return *provider_; }
    // A highlighter that does not fold counts as none; unfolds everything.
    void SetHighlighter(TVorCustomHighlighter* highlighter);
    void UnfoldAll();
    void FoldLine(int32_t index, int32_t nodeIndex, int32_t count = 1, bool skip = false, int32_t shownLines = 1);
    void UnfoldLine(int32_t index, int32_t nodeIndex, int32_t count = 1, bool skip = false, int32_t shownLines = 1);
    void UnfoldCovering(int32_t index);
    void FoldToLevel(int32_t level);
    void CollapseDefaultFolds();
    TVorTextFoldAVLNode FoldOfNode(int32_t index, int32_t nodeIndex);
    bool IsNodeFolded(int32_t index, int32_t nodeIndex);
    bool IsLineHidden(int32_t index);
    int32_t NodeIndexAtColumn(int32_t index, int32_t byteOffset, bool previous);
    int32_t OpenBlockCount(int32_t index);
    int32_t EnclosingBlockLine(int32_t line, bool halfExpanded);
    void CaretMoved(TVorObject* sender);
    bool RecheckFoldsInRange(int32_t firstIndex, int32_t lastLine);
    bool RecheckFolds(int32_t firstLine, int32_t minimumEnd);

    // ---- fold descriptions
    // The folds whose blocks lie in the range, as binary fold records or
    // (asText) as fold-state text; an end index or column below 0 means no
    // limit. Empty without a highlighter.
    std::string GetFoldDescription(int32_t startIndex, int32_t startColumn, int32_t endIndex, int32_t endColumn,
                                   bool asText);
    // Folds the described blocks of the text now at startIndex. Records that
    // do not fit the text are passed over; a malformed fold-state text
    // throws EVorEditError("fold format error") before anything is folded.
    void ApplyFoldDescription(int32_t startIndex, int32_t startColumn, int32_t endIndex, int32_t endColumn,
                              const char* data, size_t length, bool isText);

    // ---- colours
    TVorSelectedColor* FoldedCodeColor() const { return foldedCodeColor_.get(); }
    TVorSelectedColor* FoldedLineColor() const { return foldedLineColor_.get(); }
    TVorSelectedColor* HiddenLineColor() const { return hiddenLineColor_.get(); }

    TVorEditBase* Editor() const { return editor_; }
    TVorEditCaret* Caret() const { return caret_; }
    // Moves the caret check to another caret (nullptr: none).
    void SetCaret(TVorEditCaret* caret);

private:
    // Own mappings, without the lower layers'.
    int32_t OwnTextToView(int32_t textIndex) const;
    int32_t OwnViewToText(int32_t viewIndex) const;
    TVorCustomFoldHighlighter* FoldHighlighter();
    void RestoreTop(int32_t topText);
    void ProcessFoldCommand(TVorObject* sender, bool afterProcessing, bool& handled, TVorEditorCommand& command,
                            std::string& character, void* data, void* handlerData);
    void StatusChanged(TVorObject* sender, TVorStatusChanges changes);
    void LineCountChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    void LinesCleared(TVorObject* sender);
    void LineEdited(TVorEditStrings* sender, int32_t line, int32_t bytePos, int32_t count, int32_t lineBreakCount,
                    const std::string& text);
    void LinesInsertedAt(int32_t start, int32_t count, int32_t byteColumn, bool skipRecheck);
    void LinesDeletedAt(int32_t start, int32_t count, int32_t byteColumn, bool skipRecheck);
    std::string DescribeAsText(TVorTextFoldAVLNodeNestedIterator& it, TVorFoldNodeInfoHelper& helper,
                               int32_t startIndex, int32_t endIndex);
    void ApplyTextDescription(int32_t startIndex, const char* data, size_t length);
    bool RecheckTree(TVorTextFoldAVLTree& tree, TVorTextFoldAVLNode start, int32_t minimumEnd, int32_t& cacheLine,
                     TVorEditFoldProviderNodeInfoList& cache, int32_t& extra, int32_t& firstChanged);

    TVorEditBase* editor_;  // not owned
    TVorEditCaret* caret_;  // not owned
    std::unique_ptr<TVorEditFoldProvider> provider_;
    std::unique_ptr<TVorTextFoldAVLTree> foldTree_;
    std::unique_ptr<TVorSelectedColor> foldedCodeColor_;
    std::unique_ptr<TVorSelectedColor> foldedLineColor_;
    std::unique_ptr<TVorSelectedColor> hiddenLineColor_;
    int32_t topLine_ = 0;
    int32_t linesInWindow_ = -1;
    std::vector<int32_t> textIndexMap_;
    std::vector<TVorEditFoldLineMapInfo> lineFlagsMap_;
    int32_t lockCount_ = 0;
    int32_t pendingFirst_ = -1;
    int32_t pendingLast_ = -1;
    uint32_t pendingWork_ = 0;  // 1: caret check, 2: window maps
    bool inTopLineChange_ = false;
    std::unique_ptr<TVorDisplayFold> displayView_;
};

}  // namespace vor
