/*
 * Stores the bookmark settings and reports changes: a setter given the present value returns at
 * once, otherwise it stores first and calls Changed after, so a handler already reads the new
 * value.
 */
#include "model/bookmark_options.h"

namespace vor {

TVorBookMarkOpt::TVorBookMarkOpt(TVorObject* owner) : owner_(owner) {}

void TVorBookMarkOpt::Changed() {
    if (OnChange) {
        OnChange(this);
    }
}

void TVorBookMarkOpt::SetBookmarkImages(const TVorImageList* images) {
    // Get reads as none once the held list is destroyed, so setting null then reports nothing.
    if (images == bookmarkImages_.Get()) {
        return;
    }
    bookmarkImages_ = TVorImageListRef(images);
    Changed();
}

void TVorBookMarkOpt::SetDrawBookmarksFirst(bool value) {
    if (value == drawBookmarksFirst_) {
        return;
    }
    drawBookmarksFirst_ = value;
    Changed();
}

void TVorBookMarkOpt::SetGlyphsVisible(bool value) {
    if (value == glyphsVisible_) {
        return;
    }
    glyphsVisible_ = value;
    Changed();
}

void TVorBookMarkOpt::SetLeftMargin(int32_t value) {
    if (value == leftMargin_) {
        return;
    }
    leftMargin_ = value;
    Changed();
}

void TVorBookMarkOpt::SetXoffset(int32_t value) {
    if (value == xoffset_) {
        return;
    }
    xoffset_ = value;
    Changed();
}

}  // namespace vor
