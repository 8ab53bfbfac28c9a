/*
 * Draws the bar beside changed lines by walking the visible rows and asking the editor for each
 * line's state. A row maps to a text line through the display view; state 1 takes the saved
 * colour, 2 the modified colour, and other states draw nothing. The canvas pen and antialiasing
 * mode are changed only while drawing and are put back even when a draw call throws.
 */
#include "display/gutter/gutter_changes.h"

#include "model/edit_base.h"
#include "text/display_view.h"

namespace vor {

TVorGutterChanges::TVorGutterChanges(TVorObject* owner) : TVorGutterPartBase(owner) {
    MarkupInfo().SetBackground(clNone);
    MarkupInfo().SetForeground(0x008000);
    MarkupInfo().SetFrameColor(0x00E9FC);
}

void TVorGutterChanges::PaintContent(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine) {
    if (!Visible()) return;
    TVorEditBase* editor = VorEdit();
    const int32_t h = EditorLineHeight();
    const int32_t count = TextLineCount();
    PaintBackground(canvas, clip);
    TVorDisplayView* view = ViewedDisplayView();
    if (editor == nullptr || view == nullptr || h <= 0) return;

    const TVorPen savedPen = canvas.Pen();
    const TAntialiasingMode savedMode = canvas.AntialiasingMode();
    canvas.SetAntialiasingMode(TAntialiasingMode::amOff);
    TVorPen pen = savedPen;
    pen.Width = Width();
    pen.EndCap = TPenEndCap::pecFlat;
    pen.Style = TPenStyle::psSolid;
    const int32_t x = clip.left + Width() / 2;
    const int32_t top = TopViewLine();
    int32_t rowTop = clip.top;
    try {
        // TopViewLine counts from 1 and view indexes from 0: top 11 and row 2 give view index 12.
        for (int32_t v = top - 1 + firstLine; v <= top - 1 + lastLine; ++v, rowTop += h) {
            const int32_t t = view->ViewToTextIndex(v);
            if (t < 0 || t >= count) break;
            const int32_t state = editor->GetLineState(t);
            if (state != 1 && state != 2) continue;
            pen.Color = state == 1 ? SavedColor() : ModifiedColor();
            canvas.SetPen(pen);
            canvas.Line(x, rowTop, x, rowTop + h);
        }
    } catch (...) {
        canvas.SetAntialiasingMode(savedMode);
        canvas.SetPen(savedPen);
        throw;
    }
    canvas.SetAntialiasingMode(savedMode);
    canvas.SetPen(savedPen);
}

}  // namespace vor
