#pragma once
// The change bar: a vertical line beside every row of a line changed since
// the text was loaded, in one colour while the change is saved and in
// another while it is not.

#include <cstdint>

#include "display/gutter/gutter_base.h"

namespace vor {

class TVorGutterChanges : public TVorGutterPartBase {
public:
    // No background of its own; saved changes green, unsaved ones yellow.
    explicit TVorGutterChanges(TVorObject* owner);
    const char* ClassName() const override { return "TVorGutterChanges"; }

    // Kept in MarkupInfo: the foreground and the frame colour.
    TColor SavedColor() const { return MarkupInfo().Foreground(); }
    void SetSavedColor(TColor value) { MarkupInfo().SetForeground(value); }
    TColor ModifiedColor() const { return MarkupInfo().FrameColor(); }
    void SetModifiedColor(TColor value) { MarkupInfo().SetFrameColor(value); }

    int32_t PreferedWidth() override { return 4; }
    void PaintContent(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine) override;
    bool ShowsHighlighting() const override { return false; }
};

}  // namespace vor
