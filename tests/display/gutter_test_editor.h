#pragma once
// The test editor of the gutter tests: the model's test editor with a text
// area's metrics (fixed row height, a settable top line and window height),
// the line states from the store's flags, and gutters it hands to their part
// lists.

#include <vector>

#include "display/gutter/gutter.h"
#include "model/test_edit_base.h"
#include "platform/recording_canvas.h"
#include "text/edit_string_list.h"

namespace vor::test {

class TGutterTestEdit : public TTestVorEdit {
public:
    TGutterTestEdit() { resize(600, 400); }

    int32_t lineHeight = 14;
    int32_t topLine = 1;
    int32_t linesInWindow = 20;
    TVorGutter* leftGutter = nullptr;
    TVorGutter* rightGutter = nullptr;
    std::vector<std::pair<int32_t, int32_t>> gutterInvalidatedLines;

    int32_t GetLineHeight() override { return lineHeight; }
    int32_t GetTopLine() override { return topLine; }
    int32_t GetLinesInWindow() override { return linesInWindow; }
    TPoint TextXYToScreenXY(TPoint p) override {
        const int32_t view = GetViewedTextBuffer()->TextToViewIndex(p.y - 1) + 1;
        const int32_t top = GetViewedTextBuffer()->TextToViewIndex(topLine - 1) + 1;
        return TPoint{p.x, view - top + 1};
    }
    TPoint ScreenXYToTextXY(TPoint p, bool) override {
        const int32_t top = GetViewedTextBuffer()->TextToViewIndex(topLine - 1);
        return TPoint{p.x, GetViewedTextBuffer()->ViewToTextIndex(top + p.y - 1) + 1};
    }
    TVorObject* GetGutterOfPartList(TVorObjectList* list) override {
        if (leftGutter != nullptr && leftGutter->Parts() == list) return leftGutter;
        if (rightGutter != nullptr && rightGutter->Parts() == list) return rightGutter;
        return nullptr;
    }
    int32_t GetLineState(int32_t lineIndex) override {
        const TVorEditStringFlags f = GetTextBuffer()->GetLineFlags(lineIndex);
        if (f.Contains(TVorEditStringFlag::sfModified)) return f.Contains(TVorEditStringFlag::sfSaved) ? 1 : 2;
        return 0;
    }
    void InvalidateGutterLines(int32_t first, int32_t last) override {
        ++gutterInvalidations;
        gutterInvalidatedLines.emplace_back(first, last);
    }
};

// The calls of a recording canvas with the given operation.
inline std::vector<TVorCanvasCall> CallsOf(const TVorRecordingCanvas& canvas, TVorCanvasOp op) {
    std::vector<TVorCanvasCall> out;
    for (const TVorCanvasCall& c : canvas.Calls)
        if (c.Op == op) out.push_back(c);
    return out;
}

}  // namespace vor::test
