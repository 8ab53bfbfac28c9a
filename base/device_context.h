#pragma once
// The drawing surface as the editor's painting code sees it: a device
// context with a current background colour and one text-output call that can
// fill its rectangle. The toolkit layer implements it over its painter; the
// layers below only declare what they draw.

#include <cstdint>
#include <string_view>

#include "base/color.h"

namespace vor {

// A rectangle whose right and bottom edges are outside it.
struct TRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

// Options of ExtTextOut: fill the rectangle with the background colour
// before drawing, and clip the text to the rectangle.
inline constexpr uint32_t ETO_OPAQUE = 0x0002;
inline constexpr uint32_t ETO_CLIPPED = 0x0004;

class TVorDeviceContext {
public:
    virtual ~TVorDeviceContext() = default;

    virtual TColor BackgroundColor() const = 0;
    virtual void SetBackgroundColor(TColor color) = 0;

    // Draws `text` (UTF-8) with its cell's top-left corner at (x, y). With
    // ETO_OPAQUE the rectangle is first filled with the background colour;
    // with ETO_CLIPPED nothing is drawn outside it. `advances`, when given,
    // holds one advance per character.
    virtual void ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, std::string_view text,
                            const int32_t* advances) = 0;
};

// Fills `rect` with the context's current background colour: one opaque
// text output of no characters at (0, 0).
inline void FillRectOpaque(TVorDeviceContext& dc, const TRect& rect) {
    dc.ExtTextOut(0, 0, ETO_OPAQUE, &rect, std::string_view(), nullptr);
}

}  // namespace vor
