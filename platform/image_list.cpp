/*
 * Brings images to one size and pixel format as they are added, so drawing can use one fixed
 * source rectangle. A shared token holding the list's address lets references notice its end.
 */
#include "platform/image_list.h"

#include "base/range_error.h"

namespace vor {

// Sizes are at least 1: with a width of 0 the loop in AddStrip would never advance.
TVorImageList::TVorImageList(int32_t width, int32_t height)
    : width_(width > 0 ? width : 1), height_(height > 0 ? height : 1),
      token_(std::make_shared<const TVorImageList*>(this)) {}

int32_t TVorImageList::Add(const QImage& image) {
    QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (img.width() != width_ || img.height() != height_) {
        img = img.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    images_.push_back(std::move(img));
    return Count() - 1;
}

int32_t TVorImageList::AddStrip(const QImage& strip) {
    int32_t added = 0;
    // A narrower remainder is left out: width 16 and a strip of 40 add two images, at 0 and 16.
    for (int x = 0; x + width_ <= strip.width(); x += width_) {
        Add(strip.copy(x, 0, width_, height_));
        ++added;
    }
    return added;
}

const QImage& TVorImageList::Image(int32_t index) const {
    CheckIndex(index, images_.size());
    return images_[static_cast<size_t>(index)];
}

void TVorImageList::Draw(TVorCanvas& canvas, int32_t x, int32_t y, int32_t index) const {
    if (index < 0 || index >= Count()) {
        return;
    }
    canvas.DrawImage(x, y, images_[static_cast<size_t>(index)], TRect{0, 0, width_, height_});
}

TVorImageListRef::TVorImageListRef(const TVorImageList* list) {
    if (list != nullptr) {
        token_ = list->Token();
    }
}

const TVorImageList* TVorImageListRef::Get() const {
    // The lock holds the token, not the list itself.
    const auto token = token_.lock();
    return token ? *token : nullptr;
}

}  // namespace vor
