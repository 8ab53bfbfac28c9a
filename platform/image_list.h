#pragma once
// A list of images of one size, drawn by index (the glyphs of marks and
// bookmarks). Holders that must notice the list's end keep a TVorImageListRef:
// it reads as empty once the list is gone, so no holder is told anything from
// the list's destructor.

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/canvas.h"

namespace vor {

class TVorImageList {
public:
    TVorImageList(int32_t width, int32_t height);
    TVorImageList(const TVorImageList&) = delete;
    TVorImageList& operator=(const TVorImageList&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Count() const { return static_cast<int32_t>(images_.size()); }

    // Adds an image (scaled to the list's size when it differs); returns its
    // index.
    int32_t Add(const QImage& image);
    // Adds each strip of the list's width of `strip` from the left; returns
    // how many were added.
    int32_t AddStrip(const QImage& strip);
    const QImage& Image(int32_t index) const;  // ERangeError outside
    // Draws the image with its top-left corner at (x, y); nothing for an
    // index outside the list.
    void Draw(TVorCanvas& canvas, int32_t x, int32_t y, int32_t index) const;

    const std::shared_ptr<const TVorImageList*>& Token() const { return token_; }

private:
    int32_t width_;
    int32_t height_;
    std::vector<QImage> images_;
    std::shared_ptr<const TVorImageList*> token_;
};

// A reference to an image list that does not keep it alive and reads as
// nullptr once the list is destroyed.
class TVorImageListRef {
public:
    TVorImageListRef() = default;
    explicit TVorImageListRef(const TVorImageList* list);
    const TVorImageList* Get() const;
    friend bool operator==(const TVorImageListRef& a, const TVorImageListRef& b) { return a.Get() == b.Get(); }

private:
    std::weak_ptr<const TVorImageList*> token_;
};

}  // namespace vor
