#pragma once
// What every gutter and every gutter part share.
//
// A gutter is a vertical strip beside the text area made of columns, the
// parts. The gutter keeps its colour, its width (summed from its visible
// parts when it sizes itself), its margins and its part list; it reports
// changes and resizes to its handlers, and changes made under its change lock
// collapse into at most one resize and one change report when the outermost
// lock ends. Each part knows its column (left, width, margins), whether it is
// visible and sizes itself, its colours (and those of the caret's row), its
// mouse bindings, and paints its column through PaintContent.
//
// Creation. Operations that the creation steps call and that descendants
// override cannot be called from a C++ constructor, so a part is made with
// TVorObjectListItem::Create<T>(partList, ...) (which runs Init and registers
// it) and a gutter with its class's Create factory, which runs Initialize.
//
// Destruction reports nothing: a part destroyed directly leaves its list
// silently. To take a part away with the gutter re-sizing, free it through
// its list (FreeItem).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/color.h"
#include "base/device_context.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "highlight/selected_color.h"
#include "model/mouse_actions.h"
#include "model/object_list.h"
#include "platform/canvas.h"

namespace vor {

class TVorDisplayView;
class TVorEditBase;
class TVorEditMark;
class TVorGutterArea;
class TVorGutterBase;
class TVorGutterPartBase;
class TVorGutterPartListBase;
class TheTextDrawer;

// (sender, x, y, line, mark): a click on a gutter or one of its parts.
using TVorGutterClickEvent =
    std::function<void(TVorObject* sender, int32_t x, int32_t y, int32_t line, TVorEditMark* mark)>;

// The pixels per inch that widths are given for.
inline constexpr int32_t kGutterDesignPPI = 96;

// ---------------------------------------------------------------- gutter base

class TVorGutterBase : public TVorObject {
public:
    // side: 0 the left gutter, 1 the right one. Run Initialize before use.
    TVorGutterBase(TVorEditBase* editor, int32_t side, TheTextDrawer* textDrawer);
    ~TVorGutterBase() override;

    // The editor (also the gutter's owner).
    TVorEditBase* VorEdit() const { return vorEdit_; }
    TVorObject* GetOwner() const;
    int32_t Side() const { return side_; }
    TheTextDrawer* TextDrawer() const { return textDrawer_; }
    TVorGutterArea* GutterArea() const { return gutterArea_; }

    // Copies the part list (shared entries), colours, visibility, sizing,
    // width and margins of another gutter under the change lock. Any other
    // source throws EVorAssignError.
    virtual void Assign(const TVorObject* source);

    TColor Color() const;
    void SetColor(TColor value);
    TVorHighlighterAttributesModifier& CurrentLineColor() const { return *currentLineColor_; }
    void SetCurrentLineColor(const TVorHighlighterAttributesModifier* value);
    // The gutter colour with CurrentLineColor merged over it.
    const TVorSelectedColorMergeResult& CurrentLineMerged() const { return *currentLineMerged_; }

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    // -1 until first sized.
    int32_t Width() const { return width_; }
    void SetWidth(int32_t value);
    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Height() const { return height_; }
    int32_t LeftOffset() const { return leftOffset_; }
    void SetLeftOffset(int32_t value);
    int32_t RightOffset() const { return rightOffset_; }
    void SetRightOffset(int32_t value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);

    // The part list (owned) and its parts.
    TVorGutterPartListBase* Parts() const { return partList_.get(); }
    // The list assigns the given list's entries.
    void SetParts(const TVorGutterPartListBase& list);
    // Takes a new list in place of the current one (nullptr or the current
    // list change nothing); its changes reach DoChange.
    void SetPartList(std::unique_ptr<TVorGutterPartListBase> list);
    int32_t PartCount() const;
    TVorGutterPartBase* Part(int32_t index) const;

    // The user copy of the gutter's built-in mouse bindings.
    TVorEditMouseActions* GetMouseActions() const;
    void SetMouseActions(const TVorEditMouseActions* value);
    TVorEditMouseInternalActions* InternalMouseActions() const { return mouseActions_.get(); }

    void RegisterChangeHandler(const TVorNotifyEvent& handler) { changeHandlers_.Add(handler); }
    void UnregisterChangeHandler(const TVorNotifyEvent& handler) { changeHandlers_.Remove(handler); }
    void RegisterResizeHandler(const TVorNotifyEvent& handler) { resizeHandlers_.Add(handler); }
    void UnregisterResizeHandler(const TVorNotifyEvent& handler) { resizeHandlers_.Remove(handler); }
    const TVorNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TVorNotifyEvent handler) { onChange_ = std::move(handler); }
    const TVorNotifyEvent& OnResize() const { return onResize_; }
    void SetOnResize(TVorNotifyEvent handler) { onResize_ = std::move(handler); }

    // Nested: changes and resizes inside are reported once when the
    // outermost lock ends (the resize first).
    void IncChangeLock() { ++changeLock_; }
    void DecChangeLock();
    int32_t ChangeLock() const { return changeLock_; }

    // Recomputes the width from the visible parts (they size themselves
    // first when they auto-size) and places the parts.
    void DoAutoSize();
    // The gutter's bounds in the editor's client area; places the parts and
    // reports a resize when they changed.
    void RecalcBounds();
    // Lays the visible parts out side by side from the left margin.
    void PlaceParts();
    void ScalePPI(double factor);

    // Runs the handler with the gutter's active mouse bindings.
    virtual bool MaybeHandleMouseAction(TVorMouseEventInfo& info, const TVorMouseActionHandler& handler);
    // The bindings take the editor's mouse options and rebuild the user copy.
    virtual void ResetMouseActions();
    // The target of the parts' OnGutterClick; nothing here.
    virtual void DoPartGutterClick(TVorObject* sender, int32_t x, int32_t y, int32_t line, TVorEditMark* mark);

    // The screen row of the caret's line during the current paint, -1 when
    // it is not painted.
    int32_t CurrentLineRow() const { return currentLineRow_; }

    // Called by the gutter's painting surface.
    void SetGutterArea(TVorGutterArea* area) { gutterArea_ = area; }
    // The top of the painting surface (0 without one).
    int32_t AreaTop() const;

    // The parts fill a missing foreground with the editor font's colour
    // ahead of painting; the editor calls this whenever its font takes
    // effect, so that they never paint in an earlier font's colour. A
    // change follows.
    void EditorFontChanged();

    // A change (reports to the change handlers and OnChange, auto-sizing
    // first) and a resize (resize handlers, then OnResize or else a change).
    void DoChange();
    void DoResize();

protected:
    // The creation steps that descendants shape: the part list, the mouse
    // bindings, the first sizing. Called once by the concrete gutter's Create.
    void Initialize();
    virtual std::unique_ptr<TVorGutterPartListBase> CreatePartList() = 0;
    virtual std::unique_ptr<TVorEditMouseInternalActions> CreateMouseActions();

    void SetCurrentLineRow(int32_t row) { currentLineRow_ = row; }
    TVorSelectedColor& ColorSet() const { return *colorSet_; }

private:
    void DoColorChanged(TVorObject* sender);
    void UpdateInternalColors();
    void PartListChanged(TVorObject* sender);
    template <class F>
    void UnderChangeLock(F&& body);

    TVorGutterArea* gutterArea_ = nullptr;  // not owned
    std::unique_ptr<TVorGutterPartListBase> partList_;
    int32_t side_ = 0;
    TVorEditBase* vorEdit_ = nullptr;        // not owned
    TheTextDrawer* textDrawer_ = nullptr;    // not owned
    std::unique_ptr<TVorSelectedColor> colorSet_;
    std::unique_ptr<TVorHighlighterAttributesModifier> currentLineColor_;
    std::unique_ptr<TVorSelectedColorMergeResult> currentLineMerged_;
    int32_t left_ = 0;
    int32_t width_ = -1;
    int32_t height_ = 0;
    int32_t top_ = 0;
    bool visible_ = true;
    bool autoSize_ = true;
    int32_t rightOffset_ = 0;
    int32_t leftOffset_ = 0;
    bool inDoChange_ = false;
    int32_t changeLock_ = 0;
    bool changePending_ = false;
    bool resizePending_ = false;
    bool needPlaceParts_ = false;
    TVorNotifyEvent onResize_;
    TVorNotifyEvent onChange_;
    std::unique_ptr<TVorEditMouseInternalActions> mouseActions_;
    TVorNotifyEventList resizeHandlers_;
    TVorNotifyEventList changeHandlers_;
    int32_t currentLineRow_ = -1;
};

// ---------------------------------------------------------------- part base

class TVorGutterPartBase : public TVorObjectListItem {
public:
    // owner must be a gutter part list, else EVorEditError "Invalid Owner".
    explicit TVorGutterPartBase(TVorObject* owner);
    ~TVorGutterPartBase() override;

    const char* ClassName() const override { return "TVorGutterPartBase"; }

    TVorEditBase* VorEdit() const { return vorEdit_; }
    TVorGutterBase* Gutter() const { return gutter_; }
    TVorGutterPartListBase* GetGutterParts() const;
    TheTextDrawer* GetTextDrawer() const;

    // Copies Visible, Width and AutoSize (without side effects) and the
    // colours of another part, then reports a change. Any other source
    // throws EVorAssignError.
    virtual void Assign(const TVorObject* source);

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Height() const { return height_; }
    int32_t Width() const { return width_; }
    virtual void SetWidth(int32_t value);
    int32_t LeftOffset() const { return leftOffset_; }
    void SetLeftOffset(int32_t value);
    int32_t RightOffset() const { return rightOffset_; }
    void SetRightOffset(int32_t value);
    int32_t FullWidth() const { return width_ + leftOffset_ + rightOffset_; }
    bool AutoSize() const { return autoSize_; }
    virtual void SetAutoSize(bool value);
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool value);
    // Stores the bounds and reports a resize when any differs.
    void SetBounds(int32_t left, int32_t top, int32_t height);

    TVorSelectedColor& MarkupInfo() const { return *markupInfo_; }
    void SetMarkupInfo(const TVorSelectedColor* value);
    TVorHighlighterAttributesModifier& MarkupInfoCurrentLine() const { return *markupInfoCurrentLine_; }
    void SetMarkupInfoCurrentLine(const TVorHighlighterAttributesModifier* value);
    // MarkupInfo with a missing background taken from the gutter and a
    // missing foreground from the editor font.
    const TVorSelectedColor& MarkupInfoFilled() const { return *markupInfoFilled_; }
    // The colours of the caret's row in this part.
    const TVorSelectedColorMergeResult& MarkupInfoCurLineMerged() const { return *markupInfoCurLineMerged_; }

    const TVorNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TVorNotifyEvent handler) { onChange_ = std::move(handler); }
    const TVorGutterClickEvent& OnGutterClick() const { return onGutterClick_; }
    void SetOnGutterClick(TVorGutterClickEvent handler) { onGutterClick_ = std::move(handler); }

    TVorEditMouseActions* GetMouseActions() const;
    void SetMouseActions(const TVorEditMouseActions* value);
    TVorEditMouseInternalActions* InternalMouseActions() const { return mouseActions_.get(); }

    // 12 here; each part computes its own.
    virtual int32_t PreferedWidth();
    // PreferedWidth scaled from 96 pixels per inch to the editor's.
    virtual int32_t PreferedWidthAtCurrentPPI();
    // Takes the preferred width; a changed width re-lays the gutter out.
    void AutoSizeNow();
    // Told when the gutter was shown or hidden; nothing here.
    virtual void GutterVisibilityChanged() {}
    // Re-derives the filled and the caret-row colours.
    virtual void UpdateMarkupInfoCurrentLine();

    virtual void DoResize();
    virtual void DoChange();

    // Paints the part's column (clip: the column cut to the paint request;
    // rows from the text area's top, inclusive).
    virtual void Paint(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine);
    virtual void PaintContent(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine) = 0;
    // Whether what the part shows of a line may change with the line's
    // highlighting alone (the highlighter's state at its end); a part that
    // does not is not repainted for such a change.
    virtual bool ShowsHighlighting() const { return true; }
    // Fills the rectangle with the part's background and the caret's row
    // with its colour.
    void PaintBackground(TVorCanvas& canvas, const TRect& rect);

    virtual void ScalePPI(double factor);
    virtual bool HasCustomPopupMenu() { return false; }
    virtual void MouseDown(TVorMouseButton, TShiftState, int32_t /*x*/, int32_t /*y*/) {}
    virtual void MouseMove(TShiftState, int32_t /*x*/, int32_t /*y*/) {}
    virtual void MouseUp(TVorMouseButton, TShiftState, int32_t /*x*/, int32_t /*y*/) {}
    virtual bool MaybeHandleMouseAction(TVorMouseEventInfo& info, const TVorMouseActionHandler& handler);
    // True when the part executed the binding; false here.
    virtual bool DoHandleMouseAction(TVorEditMouseAction* action, TVorMouseEventInfo& info);
    virtual void ResetMouseActions();
    // Raises OnGutterClick (self, x, y, 0, no mark).
    virtual void DoOnGutterClick(int32_t x, int32_t y);

protected:
    // Binds the part to the list's gutter and editor, creates its mouse
    // bindings and derives its colours. Descendants call it first.
    void Init() override;
    virtual std::unique_ptr<TVorEditMouseInternalActions> CreateMouseActions();
    // Re-lays the gutter out after a width change of this part.
    void RequestResize(bool withChange);
    // The editor's pixels per inch (96 without an editor).
    int32_t EditorPPI() const;
    // The colour of the editor font's text.
    TColor EditorFontColor() const;
    // The editor's row height, 0 without an editor.
    int32_t EditorLineHeight() const;
    // The view line (from 1) in the text area's top row: from the gutter's
    // painting surface, else from the editor.
    int32_t TopViewLine() const;
    // The display view of the displayed text (view lines to text lines), or
    // nullptr.
    TVorDisplayView* ViewedDisplayView() const;
    // The number of lines of the text (0 without an editor).
    int32_t TextLineCount() const;
    void StoreWidth(int32_t value) { width_ = value; }

private:
    void DoColorChanged(TVorObject* sender);

    int32_t left_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t top_ = 0;
    int32_t leftOffset_ = 0;
    int32_t rightOffset_ = 0;
    bool autoSize_ = true;
    bool visible_ = true;
    TVorEditBase* vorEdit_ = nullptr;  // not owned
    TVorGutterBase* gutter_ = nullptr;  // not owned
    std::unique_ptr<TVorSelectedColor> markupInfo_;
    std::unique_ptr<TVorSelectedColor> markupInfoFilled_;
    std::unique_ptr<TVorHighlighterAttributesModifier> markupInfoCurrentLine_;
    std::unique_ptr<TVorSelectedColorMergeResult> markupInfoCurLineMerged_;
    TVorNotifyEvent onChange_;
    TVorGutterClickEvent onGutterClick_;
    std::unique_ptr<TVorEditMouseInternalActions> mouseActions_;
};

// ---------------------------------------------------------------- part lists

class TVorGutterPartListBase : public TVorObjectList {
public:
    // owner: the editor. gutter: the gutter the list belongs to; without
    // one the editor is asked (GetGutterOfPartList) when the list is made
    // through Create.
    TVorGutterPartListBase(TVorEditBase* owner, TVorGutterBase* gutter);
    ~TVorGutterPartListBase() override;

    // Makes a list of class L for the gutter (asking the editor for it when
    // none is given) and hands it to the gutter, which owns it from then on.
    // EVorEditError "Invalid Owner" when no gutter is found.
    template <class L>
    static L* CreateForGutter(TVorEditBase* owner, TVorGutterBase* gutter) {
        auto list = std::make_unique<L>(owner, gutter);
        L* result = list.get();
        if (gutter == nullptr) {
            gutter = FindGutterOf(owner, result);
            static_cast<TVorGutterPartListBase*>(result)->gutter_ = gutter;
        }
        gutter->SetPartList(std::move(list));
        return result;
    }

    TVorGutterBase* Gutter() const { return gutter_; }
    TVorEditBase* GetVorEdit() const { return vorEdit_; }
    TVorGutterPartBase* Part(int32_t index) const;
    // The n-th part (from 0) of the class or a descendant of it.
    template <class T>
    T* ByClass(int32_t n) const {
        for (int32_t i = 0; i < Count(); ++i)
            if (auto* p = dynamic_cast<T*>(Items(i)))
                if (n-- == 0) return p;
        return nullptr;
    }

    // The part reports its changes to this list and its clicks to the gutter.
    int32_t RegisterItem(TVorObjectListItem* item) override;

    virtual const char* ClassName() const { return "TVorGutterPartListBase"; }
    // The component name (streaming and diagnostics).
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

private:
    static TVorGutterBase* FindGutterOf(TVorEditBase* owner, TVorGutterPartListBase* list);

    TVorGutterBase* gutter_ = nullptr;  // not owned
    TVorEditBase* vorEdit_ = nullptr;   // not owned
    std::string name_;
};

// The left and the right gutter's lists (distinct classes for streaming).
class TVorGutterPartList : public TVorGutterPartListBase {
public:
    using TVorGutterPartListBase::TVorGutterPartListBase;
    const char* ClassName() const override { return "TVorGutterPartList"; }
};

class TVorRightGutterPartList : public TVorGutterPartListBase {
public:
    using TVorGutterPartListBase::TVorGutterPartListBase;
    const char* ClassName() const override { return "TVorRightGutterPartList"; }
};

}  // namespace vor
