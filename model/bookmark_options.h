#pragma once
// The bookmark settings of an editor: the images of the bookmark glyphs,
// whether bookmarks are drawn before other marks, whether the bookmark keys
// act, whether glyphs show and their margins. Every change is reported
// through OnChange (the editor repaints its gutter).

#include <cstdint>

#include "base/notify_event.h"
#include "base/object.h"
#include "platform/image_list.h"

namespace vor {

class TVorBookMarkOpt : public TVorObject {
public:
    explicit TVorBookMarkOpt(TVorObject* owner);

    TVorObject* Owner() const { return owner_; }

    // The glyph images; nullptr means the built-in glyphs. The list is not
    // owned: once it is destroyed this reads nullptr again.
    const TVorImageList* BookmarkImages() const { return bookmarkImages_.Get(); }
    void SetBookmarkImages(const TVorImageList* images);

    bool DrawBookmarksFirst() const { return drawBookmarksFirst_; }
    void SetDrawBookmarksFirst(bool value);
    // Stored directly; reports nothing.
    bool EnableKeys() const { return enableKeys_; }
    void SetEnableKeys(bool value) { enableKeys_ = value; }
    bool GlyphsVisible() const { return glyphsVisible_; }
    void SetGlyphsVisible(bool value);
    int32_t LeftMargin() const { return leftMargin_; }
    void SetLeftMargin(int32_t value);
    // Kept and stored with the other settings; nothing else reads it.
    int32_t Xoffset() const { return xoffset_; }
    void SetXoffset(int32_t value);

    TVorNotifyEvent OnChange;

private:
    void Changed();

    TVorImageListRef bookmarkImages_;
    bool drawBookmarksFirst_ = true;
    bool enableKeys_ = true;
    bool glyphsVisible_ = true;
    int32_t leftMargin_ = 2;
    int32_t xoffset_ = 12;
    TVorObject* owner_;
};

}  // namespace vor
