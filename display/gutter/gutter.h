#pragma once
// The editor's concrete gutter: the left one (side 0) with its default
// parts, or the right one (side 1) without parts. It paints its background,
// the caret's row and then its parts column by column, and routes mouse
// input and mouse bindings to the part under the pointer.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "display/gutter/gutter_base.h"

namespace vor {

class TVorGutterArea;
class TVorGutterChanges;
class TVorGutterCodeFolding;
class TVorGutterLineNumber;
class TVorGutterMarks;
class TVorGutterSeparator;

// The gutter's own bindings: a left press runs the gutter-click command, a
// right release the context menu.
class TVorEditMouseActionsGutter : public TVorEditMouseInternalActions {
public:
    using TVorEditMouseInternalActions::TVorEditMouseInternalActions;
    void FillDefaultsForOptions(TVorEditorMouseOptions options) override;
};

class TVorGutter : public TVorGutterBase {
public:
    // A ready gutter; with withDefaultParts (what the editor does unless it
    // restores the parts from stored settings) the left gutter gets its
    // default parts.
    static std::unique_ptr<TVorGutter> Create(TVorEditBase* editor, int32_t side, TheTextDrawer* textDrawer,
                                              bool withDefaultParts = true);
    ~TVorGutter() override;

    // The mouse cursor shape over the gutter (0: the platform's default).
    int32_t Cursor() const { return cursor_; }
    void SetCursor(int32_t value) { cursor_ = value; }

    // The editor's gutter-click event, raised by the gutter-click binding.
    const TVorGutterClickEvent& OnGutterClick() const { return onGutterClick_; }
    void SetOnGutterClick(TVorGutterClickEvent handler) { onGutterClick_ = std::move(handler); }

    // Paints the rows firstLine .. lastLine (from 0 at the text area's top)
    // inside clip.
    void Paint(TVorCanvas& canvas, TVorGutterArea& surface, const TRect& clip, int32_t firstLine, int32_t lastLine);

    // The part whose column holds x; pixels right of every part belong to
    // the last one. -1 when the gutter has no part or none is visible.
    int32_t PixelToPartIndex(int32_t x) const;
    int32_t MouseDownPart() const { return mouseDownPart_; }
    void MouseDown(TVorMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void MouseMove(TShiftState shift, int32_t x, int32_t y);
    void MouseUp(TVorMouseButton button, TShiftState shift, int32_t x, int32_t y);
    // The click event of the part under x.
    void DoOnGutterClick(int32_t x, int32_t y);

    // The part under the mouse is offered the event first, then the
    // gutter's own bindings.
    bool MaybeHandleMouseAction(TVorMouseEventInfo& info, const TVorMouseActionHandler& handler) override;
    // The parts in order, then the gutter-click command.
    bool DoHandleMouseAction(TVorEditMouseAction* action, TVorMouseEventInfo& info);
    void ResetMouseActions() override;
    void DoPartGutterClick(TVorObject* sender, int32_t x, int32_t y, int32_t line, TVorEditMark* mark) override;

    // The n-th changes part (from 0), or nullptr.
    TVorGutterChanges* ChangesPart(int32_t n) const;
    // The first part of each kind, or nullptr (a right gutter, or parts
    // restored from stored settings without it).
    TVorGutterMarks* MarksPart() const;
    TVorGutterLineNumber* LineNumberPart() const;
    TVorGutterSeparator* SeparatorPart() const;
    TVorGutterCodeFolding* CodeFoldingPart() const;

    // The columns [left, right) over the surface of the visible parts that
    // show the text's highlighting.
    std::vector<std::pair<int32_t, int32_t>> HighlightingColumns(const TVorGutterArea& surface) const;

protected:
    TVorGutter(TVorEditBase* editor, int32_t side, TheTextDrawer* textDrawer);
    std::unique_ptr<TVorGutterPartListBase> CreatePartList() override;
    std::unique_ptr<TVorEditMouseInternalActions> CreateMouseActions() override;
    virtual void CreateDefaultGutterParts();

private:
    // Calls f(part, left, right) for the visible parts from the left, until
    // f returns false.
    template <class F>
    void ForEachPartColumn(const TVorGutterArea& surface, F f) const;
    // The background in one band, or three around the caret's row.
    void FillBands(TVorCanvas& canvas, const TVorGutterArea& surface, const TRect& clip);
    // The visible parts, column by column, until the clip's right edge.
    void PaintParts(TVorCanvas& canvas, const TVorGutterArea& surface, const TRect& clip, int32_t firstLine,
                    int32_t lastLine);

    int32_t cursor_ = 0;
    TVorGutterClickEvent onGutterClick_;
    int32_t mouseDownPart_ = -1;
};

}  // namespace vor
