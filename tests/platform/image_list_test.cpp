/*
 * Checks the image list through its public calls: cutting a strip into images, drawing one by
 * index onto a recording canvas, and references that notice when their list is destroyed.
 */
#include "platform/image_list.h"

#include <gtest/gtest.h>

#include "base/range_error.h"
#include "platform/recording_canvas.h"

namespace vor {
namespace {

TEST(ImageList, StripsAreCutIntoImagesOfTheListsSize) {
    QImage strip(35, 8, QImage::Format_RGB32);
    strip.fill(Qt::white);
    // Image 1 covers columns 10 to 19 of the strip, so this pixel must turn up at its column 12 -
    // 10 = 2.
    strip.setPixelColor(12, 3, QColor(Qt::red));
    TVorImageList list(10, 8);
    EXPECT_EQ(list.AddStrip(strip), 3);  // the last 5 columns do not make an image
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Image(1).pixelColor(2, 3), QColor(Qt::red));
    EXPECT_THROW(list.Image(3), ERangeError);
    // Other sizes are scaled to the list's.
    EXPECT_EQ(list.Add(QImage(20, 16, QImage::Format_RGB32)), 3);
    EXPECT_EQ(list.Image(3).size(), QSize(10, 8));
}

TEST(ImageList, DrawsByIndexAndIgnoresIndexesOutside) {
    TVorImageList list(4, 4);
    list.Add(QImage(4, 4, QImage::Format_RGB32));
    TVorRecordingCanvas canvas;
    list.Draw(canvas, 7, 9, 0);
    list.Draw(canvas, 7, 9, 1);
    list.Draw(canvas, 7, 9, -1);
    // Index 0 is the list's one image; 1 and -1 must record no call.
    ASSERT_EQ(canvas.Calls.size(), 1u);
    EXPECT_EQ(canvas.Calls[0].From, (TPoint{7, 9}));
    EXPECT_EQ(canvas.Calls[0].Rect, (TRect{0, 0, 4, 4}));
}

TEST(ImageList, ReferencesReadEmptyOnceTheListIsGone) {
    auto list = std::make_unique<TVorImageList>(4, 4);
    TVorImageListRef ref(list.get());
    TVorImageListRef none;
    EXPECT_EQ(ref.Get(), list.get());
    EXPECT_EQ(none.Get(), nullptr);
    // The reference outlives its list here and must not keep the freed address.
    list.reset();
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_TRUE(ref == none);
}

}  // namespace
}  // namespace vor
