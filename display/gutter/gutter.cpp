/*
 * Builds an editor gutter, paints it and passes mouse input on to its parts. Create sets up the
 * part list and bindings and then, for side 0, the default parts. Paint first stores the caret's
 * row, which the background bands depend on, then lets the parts draw over that background from
 * left to right. Drawing and hit testing both lay out the columns by adding up the full widths of
 * the visible parts from the left offset, so the two sums must stay in step. A press stores the
 * index of the part it hit, and later moves and releases go to that part wherever the pointer is.
 */
#include "display/gutter/gutter.h"

#include <algorithm>

#include "display/gutter/gutter_area.h"
#include "display/gutter/gutter_changes.h"
#include "display/gutter/gutter_code_folding.h"
#include "display/gutter/gutter_line_number.h"
#include "display/gutter/gutter_marks.h"
#include "display/gutter/gutter_separator.h"
#include "display/text_drawer.h"
#include "model/edit_base.h"
#include "model/edit_caret.h"

namespace vor {

// ---------------------------------------------------------------- bindings

void TVorEditMouseActionsGutter::FillDefaultsForOptions(TVorEditorMouseOptions options) {
    // Clearing first keeps a repeated call from piling up duplicate bindings.
    Clear();
    AddCommand(emcOnMainGutterClick, false, mbLeft, ccAny, cdDown, {}, {}, 0, 0);
    AddCommand(emcContextMenu, options.Contains(emRightMouseMovesCursor), mbRight, ccSingle, cdUp, {}, {}, 0, 0);
}

// ---------------------------------------------------------------- gutter

TVorGutter::TVorGutter(TVorEditBase* editor, int32_t side, TheTextDrawer* textDrawer)
    : TVorGutterBase(editor, side, textDrawer) {}

std::unique_ptr<TVorGutter> TVorGutter::Create(TVorEditBase* editor, int32_t side, TheTextDrawer* textDrawer,
                                               bool withDefaultParts) {
    // The constructor is protected, so std::make_unique cannot reach it. The virtual
    // CreateDefaultGutterParts runs only after construction, since a call from the constructor
    // would miss an override in a derived class.
    std::unique_ptr<TVorGutter> gutter(new TVorGutter(editor, side, textDrawer));
    gutter->Initialize();
    if (withDefaultParts) gutter->CreateDefaultGutterParts();
    return gutter;
}

TVorGutter::~TVorGutter() {
    // Both handlers are dropped first, so the rest of the teardown can no longer call back through
    // them.
    SetOnChange(nullptr);
    SetOnResize(nullptr);
}

std::unique_ptr<TVorGutterPartListBase> TVorGutter::CreatePartList() {
    std::unique_ptr<TVorGutterPartListBase> list;
    // Any side other than 0 gets the right-hand list.
    if (Side() == 0) {
        list = std::make_unique<TVorGutterPartList>(VorEdit(), this);
        list->SetName("VorLeftGutterPartList1");
    } else {
        list = std::make_unique<TVorRightGutterPartList>(VorEdit(), this);
        list->SetName("VorRightGutterPartList1");
    }
    return list;
}

std::unique_ptr<TVorEditMouseInternalActions> TVorGutter::CreateMouseActions() {
    return std::make_unique<TVorEditMouseActionsGutter>(this);
}

void TVorGutter::CreateDefaultGutterParts() {
    // A right gutter stays empty here, even when Create was asked for default parts.
    if (Side() != 0) return;
    TVorObject* owner = Parts();
    TVorObjectListItem::Create<TVorGutterMarks>(owner)->SetName("VorGutterMarks1");
    TVorObjectListItem::Create<TVorGutterLineNumber>(owner)->SetName("VorGutterLineNumber1");
    TVorObjectListItem::Create<TVorGutterChanges>(owner)->SetName("VorGutterChanges1");
    TVorObjectListItem::Create<TVorGutterSeparator>(owner)->SetName("VorGutterSeparator1");
    TVorObjectListItem::Create<TVorGutterCodeFolding>(owner)->SetName("VorGutterCodeFolding1");
}

void TVorGutter::Paint(TVorCanvas& canvas, TVorGutterArea& surface, const TRect& clip, int32_t firstLine,
                       int32_t lastLine) {
    // The parts read the caret's row while they paint.
    TVorEditBase* editor = VorEdit();
    int32_t row = -1;
    // The screen position counts rows from 1, the paint rows count from 0. A caret outside
    // firstLine .. lastLine is stored as -1, which means no highlighted row; with rows 0 to 20, a
    // caret on row 25 gives -1.
    if (editor != nullptr) row = editor->TextXYToScreenXY(editor->GetCaretXY()).y - 1;
    SetCurrentLineRow(row >= firstLine && row <= lastLine ? row : -1);

    canvas.SetBrush(TVorBrush{Color(), TBrushStyle::bsSolid});
    canvas.SetBackgroundColor(canvas.Brush().Color);
    if (TheTextDrawer* drawer = TextDrawer()) {
        drawer->BeginDrawing(&canvas);
        try {
            drawer->SetBackColor(Color());
            drawer->SetForeColor(editor ? editor->GetFontColor() : clWindowText);
            drawer->SetFrameColor(clNone);
            FillBands(canvas, surface, clip);
        } catch (...) {
            // EndDrawing must match BeginDrawing even when a fill throws, so it is called here
            // before the exception travels on.
            drawer->EndDrawing();
            throw;
        }
        drawer->EndDrawing();
    } else {
        FillBands(canvas, surface, clip);
    }
    PaintParts(canvas, surface, clip, firstLine, lastLine);
}

void TVorGutter::FillBands(TVorCanvas& canvas, const TVorGutterArea& surface, const TRect& clip) {
    // Each band is cut to the clip and dropped when nothing is left, so callers may pass bands
    // that lie partly or wholly outside it.
    auto fill = [&](int32_t top, int32_t bottom, TColor color) {
        top = std::max(top, clip.top);
        bottom = std::min(bottom, clip.bottom);
        if (top >= bottom || clip.left >= clip.right) return;
        if (TheTextDrawer* drawer = TextDrawer()) {
            drawer->SetBackColor(color);
            drawer->ExtTextOut(clip.left, top, ETO_OPAQUE, TRect{clip.left, top, clip.right, bottom}, {});
        } else {
            canvas.SetBackgroundColor(color);
            FillRectOpaque(canvas, TRect{clip.left, top, clip.right, bottom});
        }
    };
    const int32_t currentRow = CurrentLineRow();
    if (currentRow < 0) {
        fill(clip.top, clip.bottom, Color());
        return;
    }
    const int32_t h = surface.LineHeight();
    // With a line height of 16, a text top of 0 and the caret on row 3, the highlighted band is 48
    // to 64 and the plain bands lie above 48 and below 64.
    const int32_t y = currentRow * h + surface.TextBounds().top;
    fill(clip.top, y, Color());
    fill(y + h, clip.bottom, Color());
    fill(y, y + h, CurrentLineMerged().Background());
}

template <class F>
void TVorGutter::ForEachPartColumn(const TVorGutterArea& surface, F f) const {
    // Hidden parts take no width, so the next visible part moves up to their place.
    int32_t x = surface.Left() + LeftOffset();
    for (int32_t i = 0; i < PartCount(); ++i) {
        TVorGutterPartBase* part = Part(i);
        if (!part->Visible()) continue;
        if (!f(part, x, x + part->FullWidth())) return;
        x += part->FullWidth();
    }
}

void TVorGutter::PaintParts(TVorCanvas& canvas, const TVorGutterArea& surface, const TRect& clip, int32_t firstLine,
                            int32_t lastLine) {
    const int32_t h = surface.LineHeight();
    const int32_t textTop = surface.TextBounds().top;
    ForEachPartColumn(surface, [&](TVorGutterPartBase* part, int32_t left, int32_t right) {
        // Columns run from left to right, so once one starts beyond the clip the later ones do too
        // and the walk can stop. A column left of the clip is only skipped.
        if (left >= clip.right) return false;
        TRect rect{left, firstLine * h + textTop, std::min(right, clip.right), clip.bottom};
        if (rect.right <= clip.left) return true;
        // Only the rows the paint reaches in the part's column (the
        // bounding box of the paint may cover others there).
        const TRect reach = canvas.ClipBox(rect);
        if (reach.left >= reach.right || reach.top >= reach.bottom) return true;
        int32_t first = firstLine, last = lastLine;
        // Narrows the rows to those the paint touches. With line height 16, text top 0 and a reach
        // of 20 to 50, first becomes 1 and last becomes 49 / 16 = 3; the 1 is subtracted because
        // the bottom edge is exclusive. The checks on h avoid a division by zero.
        if (h > 0 && reach.top >= textTop) first = std::max(first, (reach.top - textTop) / h);
        if (h > 0 && reach.bottom > textTop) last = std::min(last, (reach.bottom - 1 - textTop) / h);
        if (first > last) return true;
        rect.top = first * h + textTop;
        // The rectangle is widened to whole rows, 16 to 64 in that case, but never past the clip.
        // A reach below the last row is kept, so the part also gets the space under the text.
        rect.bottom = std::min(rect.bottom, std::max(reach.bottom, (last + 1) * h + textTop));
        part->Paint(canvas, rect, first, last);
        return true;
    });
}

// The columns come from the same walk PaintParts uses, but are not cut to a clip.
std::vector<std::pair<int32_t, int32_t>> TVorGutter::HighlightingColumns(const TVorGutterArea& surface) const {
    std::vector<std::pair<int32_t, int32_t>> columns;
    ForEachPartColumn(surface, [&](TVorGutterPartBase* part, int32_t left, int32_t right) {
        if (part->ShowsHighlighting()) columns.emplace_back(left, right);
        return true;
    });
    return columns;
}

int32_t TVorGutter::PixelToPartIndex(int32_t x) const {
    const int32_t count = PartCount();
    int32_t lastVisible = -1;
    for (int32_t i = 0; i < count; ++i)
        if (Part(i)->Visible()) lastVisible = i;
    // With no part to take the pixel there is no answer (the list must not
    // be indexed with -1).
    if (lastVisible < 0) return -1;
    // From here x is relative to the first column. With visible widths 20, 30 and 10 and a
    // relative x of 35, the first part leaves 15, which is below 30, so the result is 1. A
    // negative x falls to the first visible part tested.
    x -= Left() + LeftOffset();
    for (int32_t i = 0; i < count - 1; ++i) {
        const TVorGutterPartBase* part = Part(i);
        if (!part->Visible()) continue;
        if (part->FullWidth() > x) return i;
        x -= part->FullWidth();
    }
    return count - 1;
}

void TVorGutter::MouseDown(TVorMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    // A press that hits no part stores -1, which makes the following moves and releases do
    // nothing.
    mouseDownPart_ = PixelToPartIndex(x);
    if (mouseDownPart_ < 0) return;
    Part(mouseDownPart_)->MouseDown(button, shift, x, y);
    // The click looks up the part again from x, so it follows any layout change made by the part's
    // own MouseDown.
    if (button == mbLeft) DoOnGutterClick(x, y);
}

void TVorGutter::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    // The upper bound matters because the part list may have shrunk since the press.
    if (mouseDownPart_ < 0 || mouseDownPart_ >= PartCount()) return;
    Part(mouseDownPart_)->MouseMove(shift, x, y);
}

void TVorGutter::MouseUp(TVorMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (mouseDownPart_ < 0 || mouseDownPart_ >= PartCount()) return;
    Part(mouseDownPart_)->MouseUp(button, shift, x, y);
}

void TVorGutter::DoOnGutterClick(int32_t x, int32_t y) {
    const int32_t index = PixelToPartIndex(x);
    if (index >= 0) Part(index)->DoOnGutterClick(x, y);
}

bool TVorGutter::MaybeHandleMouseAction(TVorMouseEventInfo& info, const TVorMouseActionHandler& handler) {
    // Uses the part under the event's own position, not the one stored by MouseDown.
    const int32_t index = PixelToPartIndex(info.MouseX);
    if (index >= 0 && index < PartCount() && Part(index)->MaybeHandleMouseAction(info, handler)) return true;
    return TVorGutterBase::MaybeHandleMouseAction(info, handler);
}

bool TVorGutter::DoHandleMouseAction(TVorEditMouseAction* action, TVorMouseEventInfo& info) {
    // Every part may claim the action, wherever the pointer is; the first to return true ends the
    // search.
    for (int32_t i = 0; i < PartCount(); ++i)
        if (Part(i)->DoHandleMouseAction(action, info)) return true;
    if (action != nullptr && action->Command() == emcOnMainGutterClick && onGutterClick_) {
        const int32_t line = info.Caret != nullptr ? info.Caret->LinePos() : 0;
        onGutterClick_(this, info.MouseX, info.MouseY, line, nullptr);
        return true;
    }
    return false;
}

void TVorGutter::ResetMouseActions() {
    for (int32_t i = 0; i < PartCount(); ++i) Part(i)->ResetMouseActions();
    TVorGutterBase::ResetMouseActions();
}

// Clicks reported by parts have no effect at this level.
void TVorGutter::DoPartGutterClick(TVorObject*, int32_t, int32_t, int32_t, TVorEditMark*) {}

TVorGutterChanges* TVorGutter::ChangesPart(int32_t n) const {
    // A gutter without a part list yields nullptr, as do the lookups below.
    return Parts() ? Parts()->ByClass<TVorGutterChanges>(n) : nullptr;
}

TVorGutterMarks* TVorGutter::MarksPart() const { return Parts() ? Parts()->ByClass<TVorGutterMarks>(0) : nullptr; }

TVorGutterLineNumber* TVorGutter::LineNumberPart() const {
    return Parts() ? Parts()->ByClass<TVorGutterLineNumber>(0) : nullptr;
}

TVorGutterSeparator* TVorGutter::SeparatorPart() const {
    return Parts() ? Parts()->ByClass<TVorGutterSeparator>(0) : nullptr;
}

TVorGutterCodeFolding* TVorGutter::CodeFoldingPart() const {
    return Parts() ? Parts()->ByClass<TVorGutterCodeFolding>(0) : nullptr;
}

}  // namespace vor
