#pragma once
// The fold tree column: per screen row a box where a block opens (minus:
// it can be folded, dot: it can be hidden, plus: it is folded, triangle:
// lines are hidden), a line through the body of a block and a hook where it
// ends. Clicks on the boxes fold and unfold through the folded view, the
// right button offers a menu of every block open at the line, and the rows
// of the innermost block around the caret are drawn in a colour of their
// own.

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/gutter/gutter_base.h"
#include "highlight/fold_config.h"

namespace vor {

class TVorCustomFoldHighlighter;
class TVorEditCaret;
class TVorEditFoldedView;
class TVorEditStrings;
class TVorImageList;
class TVorPopupMenu;

// What a row shows.
enum TFoldGutterNodeKind : uint8_t {
    fnkExpandedFold = 0,
    fnkExpandedHide = 1,
    fnkInside = 2,
    fnkEnd = 3,
    fnkCollapsedFold = 4,
    fnkCollapsedHide = 5,
    fnkNone = 7,
};

// Bits of how a symbol is drawn.
using TFoldSymbolOptions = uint32_t;
inline constexpr TFoldSymbolOptions fsoPointUp = 1;    // the hide triangle points up
inline constexpr TFoldSymbolOptions fsoOrphan = 2;     // dotted box: the fold lost its node
inline constexpr TFoldSymbolOptions fsoSelection = 4;  // dashed box: a hidden selection

// A node that stands for none.
inline TVorFoldNode InvalidFoldNode() {
    TVorFoldNode n;
    n.Index = -1;
    n.AllIndex = -1;
    n.Actions = TVorFoldActions{fnaInvalid};
    return n;
}

// One block open at a line.
struct TFoldViewNodeInfo {
    TVorFoldNode Node = InvalidFoldNode();
    bool Folded = false;   // a fold exists for it
    bool Hidden = false;   // that fold is a hide
    std::string Text;      // the whole header line
    std::string Keyword;   // the keyword's bytes (empty for an invalid node)
    int32_t Line = -1;     // 1-based header line
    int32_t IndexInLine = 0;
    int32_t OpeningCount = 0;  // nodes opening on the header line
};

// The popup's images, shared by every fold column: drawn for one pixel
// density at a time.
class TVorGutterImageList {
public:
    static TVorGutterImageList& Shared();
    const TVorImageList* Images() const { return images_.get(); }
    int32_t PPI() const { return ppi_; }
    bool Empty() const;
    // Draws the four symbols (fold, folded, hide, hidden) for ppi.
    void CreateImages(int32_t ppi);

private:
    std::unique_ptr<TVorImageList> images_;
    int32_t ppi_ = 0;
};

class TVorEditMouseActionsGutterFold : public TVorEditMouseInternalActions {
public:
    using TVorEditMouseInternalActions::TVorEditMouseInternalActions;
    void FillDefaultsForOptions(TVorEditorMouseOptions options) override;
};

class TVorEditMouseActionsGutterFoldExpanded : public TVorEditMouseInternalActions {
public:
    using TVorEditMouseInternalActions::TVorEditMouseInternalActions;
    void FillDefaultsForOptions(TVorEditorMouseOptions options) override;
};

class TVorEditMouseActionsGutterFoldCollapsed : public TVorEditMouseInternalActions {
public:
    using TVorEditMouseInternalActions::TVorEditMouseInternalActions;
    void FillDefaultsForOptions(TVorEditorMouseOptions options) override;
};

class TVorGutterCodeFolding : public TVorGutterPartBase {
public:
    explicit TVorGutterCodeFolding(TVorObject* owner);
    // Leaves the caret's and the text view's handler lists.
    ~TVorGutterCodeFolding() override;
    const char* ClassName() const override { return "TVorGutterCodeFolding"; }

    TVorSelectedColor& MarkupInfoCurrentFold() const { return *markupInfoCurrentFold_; }
    const TVorSelectedColor& CurrentFoldColors() const { return *currentFoldColors_; }
    TVorEditMouseInternalActions& MouseActionsCollapsed() const { return *mouseActionsCollapsed_; }
    TVorEditMouseInternalActions& MouseActionsExpanded() const { return *mouseActionsExpanded_; }
    bool ReversePopMenuOrder() const { return reversePopMenuOrder_; }
    void SetReversePopMenuOrder(bool value) { reversePopMenuOrder_ = value; }
    int32_t PenWidthLimit() const { return penWidthLimit_; }
    int32_t CurrentFoldFirst() const { return currentFoldFirst_; }
    int32_t CurrentFoldLast() const { return currentFoldLast_; }
    bool HiddenAbove() const { return hiddenAbove_; }
    // The fold menu (nullptr before the first context-menu command).
    TVorPopupMenu* FoldMenu() const { return foldMenu_.get(); }
    const std::vector<TFoldViewNodeInfo>& MenuFolds() const { return menuFolds_; }

    int32_t PreferedWidth() override;
    void UpdateMarkupInfoCurrentLine() override;
    void SetWidth(int32_t value) override;
    void ScalePPI(double factor) override;
    void ResetMouseActions() override;
    void DoOnGutterClick(int32_t, int32_t) override {}

    // What the screen row shows; sets HiddenAbove.
    TFoldGutterNodeKind GetNodeKind(int32_t row);
    static void DrawFoldSymbol(TVorCanvas& canvas, const TRect& box, TFoldGutterNodeKind kind,
                               TFoldSymbolOptions options);
    void PaintContent(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine) override;

    bool MaybeHandleMouseAction(TVorMouseEventInfo& info, const TVorMouseActionHandler& handler) override;
    bool DoHandleMouseAction(TVorEditMouseAction* action, TVorMouseEventInfo& info) override;

    // Fills the menu (made on first use) with the blocks open at the line
    // (1-based).
    virtual void CreatePopUpMenuEntries(std::unique_ptr<TVorPopupMenu>& popup, int32_t line);
    // The action of a menu item (tag: index into MenuFolds; image: what it does).
    void PopUpClick(int32_t tag, int32_t image);
    // The n-th block open at the line index (0 = outermost).
    TFoldViewNodeInfo OpenBlockInfo(int32_t index, int32_t n);
    // The menu caption's text part for a header line whose keyword starts at
    // byte offset keywordStart: at most 60 bytes, never a broken character.
    static std::string HeaderCaptionText(const std::string& header, int32_t keywordStart);

    // Recomputes the innermost block around the caret and repaints the rows
    // whose colours change.
    void UpdateCurrentFold();

protected:
    void Init() override;
    std::unique_ptr<TVorEditMouseInternalActions> CreateMouseActions() override;

private:
    TVorEditFoldedView* FoldedView() const;
    TVorCustomFoldHighlighter* FoldHighlighter() const;
    void CaretChanged(TVorObject* sender);
    void HighlightChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    void BeforeUpdateEnd(TVorObject* sender);
    void AfterUpdateEnd(TVorObject* sender);
    void CurrentFoldColorChanged(TVorObject* sender);
    void AddChangedRange(int32_t first, int32_t last);
    void UpdatePenWidthLimit();
    int32_t RowOfMouse(TVorMouseEventInfo& info);

    std::unique_ptr<TVorSelectedColor> markupInfoCurrentFold_;
    std::unique_ptr<TVorSelectedColor> currentFoldColors_;
    std::unique_ptr<TVorEditMouseActionsGutterFoldCollapsed> mouseActionsCollapsed_;
    std::unique_ptr<TVorEditMouseActionsGutterFoldExpanded> mouseActionsExpanded_;
    std::unique_ptr<TVorPopupMenu> foldMenu_;
    std::vector<TFoldViewNodeInfo> menuFolds_;
    bool hiddenAbove_ = false;
    bool reversePopMenuOrder_ = true;
    int32_t penWidthLimit_ = 1;
    int32_t updateLock_ = 0;
    bool updatePending_ = false;
    int32_t changedFirst_ = 0;
    int32_t changedLast_ = 0;
    int32_t currentFoldFirst_ = -1;
    int32_t currentFoldLast_ = -1;
    int32_t currentFoldCaretLine_ = -1;
    TVorEditCaret* watchedCaret_ = nullptr;  // where the caret handler is registered
};

}  // namespace vor
