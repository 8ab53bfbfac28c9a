#pragma once
// The marks column: the glyphs of the bookmarks and other marks of each
// line, drawn from the editor's bookmark image list or, without one, from
// the built-in strip of numbered bookmark glyphs. When a line holds more
// marks than columns fit, runs of marks with the same image are thinned out
// and the remaining columns squeezed.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/flag_set.h"
#include "display/gutter/gutter_base.h"

namespace vor {

class TVorBookMarkOpt;
class TVorEditMark;
class TVorEditMarkLine;
class TVorImageList;
class TVorInternalImage;

enum class TVorGutterMarksOption : uint8_t {
    sgmoDeDuplicateMarks,
    sgmoDeDuplicateMarksKeepTwo,
    sgmoDeDuplicateMarksOnOverflow,
};
using enum TVorGutterMarksOption;
using TVorGutterMarksOptions = TFlagSet<TVorGutterMarksOption>;

// One entry to draw: a mark, or (without a mark) an image of a list; neither
// keeps its column empty.
struct TVorEditMarkDrawInfo {
    TVorEditMark* Mark = nullptr;
    const TVorImageList* ImageList = nullptr;
    int32_t ImageIndex = 0;
};
using TVorEditMarkDrawInfoArray = std::vector<TVorEditMarkDrawInfo>;

class TVorGutterMarks : public TVorGutterPartBase {
public:
    explicit TVorGutterMarks(TVorObject* owner);
    ~TVorGutterMarks() override;
    const char* ClassName() const override { return "TVorGutterMarks"; }

    int32_t ColumnCount() const { return columnCount_; }
    int32_t ColumnWidth() const { return columnWidth_; }
    int32_t MaxExtraMarksColums() const { return maxExtraMarksColums_; }
    void SetMaxExtraMarksColums(int32_t value) { maxExtraMarksColums_ = std::max(0, value); }
    TVorGutterMarksOptions Options() const { return options_; }
    void SetOptions(TVorGutterMarksOptions value) { options_ = value; }
    TVorBookMarkOpt* BookMarkOptions() const { return bookMarkOptions_; }
    bool GlyphStripTried() const { return glyphStripTried_; }

    // 22 pixels plus the bookmark options' left margin.
    int32_t PreferedWidth() override;
    void PaintContent(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine) override;
    bool ShowsHighlighting() const override { return false; }

    // The image list as drawn on this canvas (the list itself: lists hold
    // images of one size, drawn unscaled).
    virtual const TVorImageList* GetImageResolution(TVorCanvas& canvas, const TVorImageList* imageList);
    // Chooses the marks of a line into drawInfo (at most maxEntries) and
    // answers how many to draw; hasOtherMarks tells whether one of them is
    // not a bookmark.
    virtual int32_t CollectDrawEntries(TVorEditMarkLine& markLine, TVorEditMarkDrawInfoArray& drawInfo,
                                       int32_t maxEntries, int32_t& entryCount, bool& hasOtherMarks);
    // Paints the marks of the text line shown on the screen row.
    virtual void PaintLine(int32_t screenRow, TVorCanvas& canvas, const TRect& rowRect);

    const TVorEditMarkDrawInfoArray& DrawInfo() const { return drawInfo_; }

protected:
    void Init() override;

private:
    void DrawEntry(TVorCanvas& canvas, const TVorEditMarkDrawInfo& entry, TRect r, const TVorImageList*& bookmarkRes,
                   bool& bookmarkResDone);

    int32_t columnCount_ = 0;
    int32_t maxExtraMarksColums_ = 0;
    TVorGutterMarksOptions options_{sgmoDeDuplicateMarksOnOverflow};
    int32_t columnWidth_ = 0;
    TVorBookMarkOpt* bookMarkOptions_ = nullptr;  // the editor's, not owned
    TVorEditMarkDrawInfoArray drawInfo_;
    std::unique_ptr<TVorInternalImage> glyphStrip_;
    bool glyphStripTried_ = false;
};

}  // namespace vor
