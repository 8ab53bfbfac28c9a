/*
 * Drives FillRectOpaque against a device context that draws nothing and keeps each text output in
 * a list. A fill is expected to arrive as one opaque output with empty text, no advances and the
 * rectangle passed in. The colour travels separately: it is set on the context beforehand and read
 * back from the recorded call.
 */
#include "base/device_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vor {
namespace {

// Records every text output so that what a routine asked for can be checked
// exactly.
class TRecordingContext : public TVorDeviceContext {
public:
    struct Call {
        int32_t x, y;
        uint32_t options;
        bool hasRect;
        TRect rect;
        std::string text;
        bool hasAdvances;
        TColor background;
    };
    std::vector<Call> calls;

    TColor BackgroundColor() const override { return background_; }
    void SetBackgroundColor(TColor color) override { background_ = color; }
    void ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, std::string_view text,
                    const int32_t* advances) override {
        // A null rectangle is stored as an empty one with hasRect false, so the two cases stay
        // distinguishable. The background is copied as it stands now; a later colour change leaves
        // recorded calls alone.
        calls.push_back({x, y, options, rect != nullptr, rect ? *rect : TRect{}, std::string(text),
                         advances != nullptr, background_});
    }

private:
    TColor background_ = clWhite;
};

TEST(DeviceContext, FillRectOpaqueIsOneOpaqueOutputOfNoCharacters) {
    TRecordingContext dc;
    dc.SetBackgroundColor(clYellow);
    FillRectOpaque(dc, TRect{3, 4, 10, 20});
    ASSERT_EQ(dc.calls.size(), 1u);
    const auto& c = dc.calls[0];
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.options, ETO_OPAQUE);  // opaque, not clipped
    ASSERT_TRUE(c.hasRect);
    EXPECT_EQ(c.rect, (TRect{3, 4, 10, 20}));
    EXPECT_TRUE(c.text.empty());
    EXPECT_FALSE(c.hasAdvances);
    EXPECT_EQ(c.background, clYellow);  // the context's current background is what fills
}

}  // namespace
}  // namespace vor
