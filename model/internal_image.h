#pragma once
// A strip of built-in glyphs loaded once from a named bitmap of the
// program's resources and shared by every instance: the first instance loads
// it, the last one frees it. The marks gutter draws the numbered bookmark
// glyphs from it ("VorEditInternalImages", 10 glyphs) when the editor has no
// image list of its own.

#include <QImage>

#include <cstdint>
#include <string_view>

#include "base/object.h"
#include "platform/canvas.h"

namespace vor {

class TVorInternalImage : public TVorObject {
public:
    // Only the first live instance uses the name and the count.
    TVorInternalImage(std::string_view resourceName, int32_t count);
    ~TVorInternalImage() override;

    // Draws glyph `number` at x, centred vertically on a line of the given
    // height that starts at y; nothing for a number outside the strip.
    void Draw(TVorCanvas& canvas, int32_t number, int32_t x, int32_t y, int32_t lineHeight) const;

    static int32_t GlyphWidth();
    static int32_t GlyphHeight();
    static int32_t GlyphCount();
    static int32_t InstanceCount();
    // The shared bitmap (null while no instance lives or the name was not
    // found).
    static const QImage& Bitmap();
};

}  // namespace vor
