#pragma once
// The thin vertical line between the gutter and the text.

#include <cstdint>

#include "display/gutter/gutter_base.h"

namespace vor {

class TVorGutterSeparator : public TVorGutterPartBase {
public:
    // Background white, line colour (foreground) grey.
    explicit TVorGutterSeparator(TVorObject* owner);
    const char* ClassName() const override { return "TVorGutterSeparator"; }

    // Distance of the line from the side it is drawn on.
    int32_t LineOffset() const { return lineOffset_; }
    void SetLineOffset(int32_t value);
    // The line lies at the part's right side (else at its left).
    bool LineOnRight() const { return lineOnRight_; }
    void SetLineOnRight(bool value);
    int32_t LineWidth() const { return lineWidth_; }
    void SetLineWidth(int32_t value);

    int32_t PreferedWidth() override { return 2; }
    void PaintContent(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine) override;
    bool ShowsHighlighting() const override { return false; }

private:
    int32_t lineOffset_ = 0;
    bool lineOnRight_ = true;
    int32_t lineWidth_ = 1;
};

}  // namespace vor
