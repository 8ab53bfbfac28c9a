#pragma once
// The bookmark settings of an editor: the glyph image list, whether
// bookmarks are drawn before other marks, whether the bookmark keys act,
// whether glyphs show, and the glyphs' margins. Every change but EnableKeys
// is reported through OnChange, on which the editor repaints its gutter.

#include <cstdint>

#include "base/notify_event.h"
#include "base/object.h"
#include "platform/image_list.h"

namespace vor {

class TVorBookMarkOpt : public TVorObject {
public:
    // owner: the editor; not owned.
    explicit TVorBookMarkOpt(TVorObject* owner) : owner_(owner) {}

    TVorObject* Owner() const { return owner_; }

    // The glyphs of the bookmarks; held, not owned. Once the list is
    // destroyed this reads as none (the built-in glyphs), so nothing ever
    // draws from a freed list.
    const TVorImageList* BookmarkImages() const { return bookmarkImages_.Get(); }
    void SetBookmarkImages(const TVorImageList* value);
    bool DrawBookmarksFirst() const { return drawBookmarksFirst_; }
    void SetDrawBookmarksFirst(bool value);
    // Stored without a report.
    bool EnableKeys() const { return enableKeys_; }
    void SetEnableKeys(bool value) { enableKeys_ = value; }
    bool GlyphsVisible() const { return glyphsVisible_; }
    void SetGlyphsVisible(bool value);
    int32_t LeftMargin() const { return leftMargin_; }
    void SetLeftMargin(int32_t value);
    // Kept and reported like the others; nothing reads it.
    int32_t Xoffset() const { return xoffset_; }
    void SetXoffset(int32_t value);

    const TVorNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TVorNotifyEvent handler) { onChange_ = std::move(handler); }

private:
    void Changed() {
        if (onChange_) onChange_(this);
    }

    TVorImageListRef bookmarkImages_;
    bool drawBookmarksFirst_ = true;
    bool enableKeys_ = true;
    bool glyphsVisible_ = true;
    int32_t leftMargin_ = 2;
    int32_t xoffset_ = 12;
    TVorNotifyEvent onChange_;
    TVorObject* owner_ = nullptr;
};

inline void TVorBookMarkOpt::SetBookmarkImages(const TVorImageList* value) {
    if (value == bookmarkImages_.Get()) return;
    bookmarkImages_ = TVorImageListRef(value);
    Changed();
}

inline void TVorBookMarkOpt::SetDrawBookmarksFirst(bool value) {
    if (value == drawBookmarksFirst_) return;
    drawBookmarksFirst_ = value;
    Changed();
}

inline void TVorBookMarkOpt::SetGlyphsVisible(bool value) {
    if (value == glyphsVisible_) return;
    glyphsVisible_ = value;
    Changed();
}

inline void TVorBookMarkOpt::SetLeftMargin(int32_t value) {
    if (value == leftMargin_) return;
    leftMargin_ = value;
    Changed();
}

inline void TVorBookMarkOpt::SetXoffset(int32_t value) {
    if (value == xoffset_) return;
    xoffset_ = value;
    Changed();
}

}  // namespace vor
