/*
 * Keeps one glyph strip for the whole program in a function-local static record. The constructor
 * that finds the count at 0 loads the bitmap and derives the glyph size, later ones only raise the
 * count, and the destructor that brings it back to 0 frees the bitmap. Draw and the static getters
 * read the same record, so their results depend on some instance being alive.
 */
#include "model/internal_image.h"

#include <memory>

#include "platform/resource_images.h"

namespace vor {
namespace {

struct TShared {
    std::unique_ptr<QImage> bitmap;
    int32_t instances = 0;
    int32_t glyphWidth = 0;
    int32_t glyphHeight = 0;
    int32_t glyphCount = 0;
};

TShared& Shared() {
    static TShared shared;
    return shared;
}

const QImage& NullImage() {
    static const QImage none;
    return none;
}

}  // namespace

TVorInternalImage::TVorInternalImage(std::string_view resourceName, int32_t count) {
    TShared& s = Shared();
    if (s.instances == 0) {
        s.bitmap = std::make_unique<QImage>(LoadResourceImage(resourceName));
        // A missing bitmap or a count below 1 leaves a strip of no glyphs.
        if (count > 0 && !s.bitmap->isNull()) {
            // Rounds to the nearest whole pixel: a strip 108 wide with 10 glyphs gives (108 + 5) /
            // 10 = 11.
            s.glyphWidth = (s.bitmap->width() + count / 2) / count;
            s.glyphHeight = s.bitmap->height();
            s.glyphCount = count;
        } else {
            s.glyphWidth = 0;
            s.glyphHeight = 0;
            s.glyphCount = 0;
        }
    }
    ++s.instances;
}

TVorInternalImage::~TVorInternalImage() {
    TShared& s = Shared();
    if (--s.instances == 0) {
        s.bitmap.reset();
        s.glyphWidth = s.glyphHeight = s.glyphCount = 0;
    }
}

void TVorInternalImage::Draw(TVorCanvas& canvas, int32_t number, int32_t x, int32_t y, int32_t lineHeight) const {
    const TShared& s = Shared();
    if (number < 0 || number >= s.glyphCount || !s.bitmap) {
        return;
    }
    const int32_t gx = number * s.glyphWidth;
    if (lineHeight >= s.glyphHeight) {
        canvas.DrawImage(x, y + (lineHeight - s.glyphHeight) / 2, *s.bitmap,
                         TRect{gx, 0, gx + s.glyphWidth, s.glyphHeight});
    } else {
        // The glyph is taller than the line, so rows are cut from both ends: height 11 on a line
        // of 8 gives top 1 and draws rows 1 to 8.
        const int32_t top = (s.glyphHeight - lineHeight) / 2;
        canvas.DrawImage(x, y, *s.bitmap, TRect{gx, top, gx + s.glyphWidth, top + lineHeight});
    }
}

int32_t TVorInternalImage::GlyphWidth() { return Shared().glyphWidth; }
int32_t TVorInternalImage::GlyphHeight() { return Shared().glyphHeight; }
int32_t TVorInternalImage::GlyphCount() { return Shared().glyphCount; }
int32_t TVorInternalImage::InstanceCount() { return Shared().instances; }
// Callers may hold the reference only while an instance lives, since the last destructor frees the
// image.
const QImage& TVorInternalImage::Bitmap() { return Shared().bitmap ? *Shared().bitmap : NullImage(); }

}  // namespace vor
