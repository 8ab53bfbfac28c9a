/*
 * Paints mark glyphs beside the text, one screen row at a time. PaintContent fixes the column
 * width and count, then PaintLine finds each row's text line, sorts its marks and has
 * CollectDrawEntries choose the entries, which DrawEntry draws from an image list or the built-in
 * strip. The column figures and the entry buffer are shared by all rows: the figures must be set
 * before a row is painted, and PaintLine narrows the width for its own row only.
 */
#include "display/gutter/gutter_marks.h"

#include <algorithm>
#include <limits>

#include "model/bookmark_options.h"
#include "model/edit_base.h"
#include "model/edit_marks.h"
#include "model/internal_image.h"
#include "platform/image_list.h"
#include "text/display_view.h"

namespace vor {

namespace {

constexpr const char* kInternalImagesName = "VorEditInternalImages";
constexpr int32_t kInternalGlyphCount = 10;

// Rounds to the nearest pixel, negative values as the mirror of positive ones; the 64-bit product
// prevents overflow.
int32_t ScaleRound(int32_t value, int32_t ppi) {
    const int64_t p = static_cast<int64_t>(value) * ppi;
    const int64_t half = kGutterDesignPPI / 2;
    return static_cast<int32_t>(p >= 0 ? (p + half) / kGutterDesignPPI : -((-p + half) / kGutterDesignPPI));
}

}  // namespace

TVorGutterMarks::TVorGutterMarks(TVorObject* owner) : TVorGutterPartBase(owner) {}

TVorGutterMarks::~TVorGutterMarks() { glyphStrip_.reset(); }

void TVorGutterMarks::Init() {
    TVorGutterPartBase::Init();
    bookMarkOptions_ = VorEdit() != nullptr ? &VorEdit()->BookMarkOptions() : nullptr;
}

int32_t TVorGutterMarks::PreferedWidth() {
    return 22 + (bookMarkOptions_ != nullptr ? bookMarkOptions_->LeftMargin() : 0);
}

const TVorImageList* TVorGutterMarks::GetImageResolution(TVorCanvas&, const TVorImageList* imageList) {
    return imageList;
}

void TVorGutterMarks::PaintContent(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine) {
    if (!Visible()) return;
    PaintBackground(canvas, clip);

    // The column width: the image width once a first paint has set one,
    // else the part's width.
    int32_t w = -1;
    if (bookMarkOptions_ != nullptr && bookMarkOptions_->BookmarkImages() != nullptr && VorEdit() != nullptr &&
        columnWidth_ > 0) {
        if (const TVorImageList* res = GetImageResolution(canvas, bookMarkOptions_->BookmarkImages())) w = res->Width();
    }
    if (w < 0) w = Width();
    columnWidth_ = w;
    // The extra pixel accepts a last column one pixel short: width 23 with 12-pixel images gives
    // 24 / 12 = 2 columns. A zero width must not reach the division.
    columnCount_ = columnWidth_ == 0 ? 0 : std::max((Width() + 1) / columnWidth_, 1);

    if (bookMarkOptions_ == nullptr || !bookMarkOptions_->GlyphsVisible() || firstLine > lastLine) return;

    canvas.IntersectClipRect(clip);
    try {
        const int32_t h = EditorLineHeight();
        TRect row{clip.left, clip.top, clip.right, clip.top};
        for (int32_t r = firstLine; r <= lastLine; ++r) {
            row.top = row.bottom;
            row.bottom = std::min(clip.bottom, row.top + h);
            PaintLine(r, canvas, row);
        }
    } catch (...) {
        // Left set, the clip would keep cutting whatever is painted on this canvas next.
        canvas.ClearClipRect();
        throw;
    }
    canvas.ClearClipRect();
}

void TVorGutterMarks::PaintLine(int32_t screenRow, TVorCanvas& canvas, const TRect& rowRect) {
    TVorEditBase* editor = VorEdit();
    TVorDisplayView* view = ViewedDisplayView();
    if (editor == nullptr || view == nullptr || bookMarkOptions_ == nullptr) return;
    const int32_t v = TopViewLine() - 1 + screenRow;
    TVorLineRange range{};
    const int32_t t = view->ViewToTextIndexEx(v, range);
    // A text line spread over several view rows shows its marks once, on the row where its range
    // starts.
    if (range.Top != v || t < 0 || t >= TextLineCount()) return;

    TVorEditMarkList* marks = editor->GetMarks();
    TVorEditMarkLine* markLine = marks != nullptr ? marks->GetLine(t + 1) : nullptr;
    if (markLine == nullptr) return;
    // CollectDrawEntries relies on this order: it compares neighbouring marks and reads the first
    // one to decide about an empty bookmark column.
    markLine->Sort(bookMarkOptions_->DrawBookmarksFirst() ? mskBookmarksFirst : mskBookmarksLast, mskPriority);

    int32_t entryCount = 0;
    bool hasOtherMarks = false;
    const int32_t n =
        CollectDrawEntries(*markLine, drawInfo_, columnCount_ + maxExtraMarksColums_, entryCount, hasOtherMarks);

    const int32_t w = columnWidth_;
    try {
        int32_t shift = 0;
        if (columnCount_ < n) {
            // Surplus entries share the part's width, at least 2 pixels each. Width 24, columns of
            // 11 and three entries give 26 / 3 = 8, and a shift of (11 - 8 - 1) / 2 = 1 pixel to
            // the left.
            columnWidth_ = std::min(w, std::max(2, (Width() + n - 1) / n));
            shift = (w - columnWidth_ - 1) / 2;
        }
        const int32_t m = ScaleRound(bookMarkOptions_->LeftMargin(), EditorPPI());
        const int32_t lineHeight = EditorLineHeight();
        // Uses the full line height even where rowRect is cut at the bottom, so the last row's
        // glyphs keep their place and the clip trims them.
        TRect r{rowRect.left + m - shift, rowRect.top, 0, rowRect.top + lineHeight};
        r.right = r.left + columnWidth_;
        const TVorImageList* bookmarkRes = nullptr;
        bool bookmarkResDone = false;
        for (int32_t i = 0; i < n; ++i) {
            DrawEntry(canvas, drawInfo_[static_cast<size_t>(i)], r, bookmarkRes, bookmarkResDone);
            r.left = r.right;
            r.right = std::min(r.right + columnWidth_, rowRect.right);
        }
    } catch (...) {
        columnWidth_ = w;
        throw;
    }
    columnWidth_ = w;
}

// Needs bookMarkOptions_, which PaintLine has checked. Marks asking for an internal image, and all
// marks when no bookmark list is set, use the strip.
void TVorGutterMarks::DrawEntry(TVorCanvas& canvas, const TVorEditMarkDrawInfo& entry, TRect r,
                                const TVorImageList*& bookmarkRes, bool& bookmarkResDone) {
    TVorEditMark* k = entry.Mark;
    const TVorImageList* images = bookMarkOptions_->BookmarkImages();
    const int32_t lineHeight = EditorLineHeight();
    if (k == nullptr || (!k->InternalImage() && images != nullptr)) {
        const TVorImageList* res = nullptr;
        int32_t index = 0;
        if (k == nullptr) {
            if (entry.ImageList == nullptr) return;
            res = GetImageResolution(canvas, entry.ImageList);
            index = entry.ImageIndex;
        } else {
            // One resolution of the bookmark images per painted line.
            if (!bookmarkResDone) {
                // A null result counts as done too, so the flag is needed beside the pointer.
                bookmarkRes = GetImageResolution(canvas, images);
                bookmarkResDone = true;
            }
            res = bookmarkRes;
            index = k->ImageIndex();
        }
        if (res == nullptr || index < 0 || index >= res->Count()) return;
        // Centres a shorter image: 16 pixels in a row from 100 to 120 start at (220 - 16) / 2 =
        // 102.
        if (res->Height() < lineHeight) r.top = (r.top + r.bottom - res->Height()) / 2;
        res->Draw(canvas, r.left, r.top, index);
        return;
    }
    const int32_t index = k->ImageIndex();
    if (index < 0 || index >= kInternalGlyphCount) return;
    if (!glyphStripTried_) {
        // Set before the strip is built, so a failed construction is not tried again on later
        // paints.
        glyphStripTried_ = true;
        glyphStrip_ = std::make_unique<TVorInternalImage>(kInternalImagesName, kInternalGlyphCount);
    }
    if (glyphStrip_) glyphStrip_->Draw(canvas, index, r.left, r.top, lineHeight);
}

// When thinning, a first pass counts runs of neighbouring equal images to set n, and a second
// fills the buffer. Equal images that are not neighbours, as in A B A, form separate runs.
int32_t TVorGutterMarks::CollectDrawEntries(TVorEditMarkLine& markLine, TVorEditMarkDrawInfoArray& drawInfo,
                                            int32_t maxEntries, int32_t& entryCount, bool& hasOtherMarks) {
    const bool glyphsVisible = bookMarkOptions_ == nullptr || bookMarkOptions_->GlyphsVisible();
    const bool bookmarksFirst = bookMarkOptions_ != nullptr && bookMarkOptions_->DrawBookmarksFirst();
    const int32_t markCount = markLine.Count();
    const int32_t v = markLine.VisibleCount();
    const bool dedup = options_.Contains(sgmoDeDuplicateMarks) || options_.Contains(sgmoDeDuplicateMarksKeepTwo) ||
                       (options_.Contains(sgmoDeDuplicateMarksOnOverflow) && v > columnCount_);
    auto counted = [&](const TVorEditMark* k) { return k->Visible() && (glyphsVisible || !k->IsBookmark()); };

    int32_t n = 0;
    int64_t allowance = std::numeric_limits<int64_t>::max();  // second of a run
    int32_t skipBudget = 0;
    if (!dedup) {
        n = std::min(v, maxEntries);
    } else {
        int32_t runs = 0;
        int32_t longRuns = 0;
        bool havePrev = false;
        int32_t prevImage = 0;
        int32_t runLength = 0;
        for (int32_t i = 0; i < markCount; ++i) {
            const TVorEditMark* k = markLine.GetItem(i);
            if (!counted(k)) continue;
            if (!havePrev || k->ImageIndex() != prevImage) {
                ++runs;
                runLength = 1;
            } else if (++runLength == 2) {
                ++longRuns;
            }
            havePrev = true;
            prevImage = k->ImageIndex();
        }
        if (options_.Contains(sgmoDeDuplicateMarks)) {
            n = std::min(runs, maxEntries);
            allowance = 0;
        } else {
            // Second marks get only the room left after one mark per run. Images A A A B with
            // maxEntries 3 make 2 runs, 1 of them long: allowance is 1, n is 3, skipBudget is 4 -
            // 3 = 1, and A A B remains.
            allowance = std::min(longRuns, std::max(0, maxEntries - runs));
            n = std::min(runs + static_cast<int32_t>(allowance), maxEntries);
        }
        skipBudget = v - n;
    }

    if (static_cast<int32_t>(drawInfo.size()) < n) drawInfo.resize(static_cast<size_t>(n));
    entryCount = 0;
    hasOtherMarks = false;
    bool havePrev = false;
    bool havePrev2 = false;
    int32_t prev = 0;
    int32_t prev2 = 0;
    for (int32_t i = 0; i < markCount && entryCount < maxEntries; ++i) {
        TVorEditMark* k = markLine.GetItem(i);
        if (!counted(k)) continue;
        // With bookmarks sorted first, a leading non-bookmark leaves the first column blank if one
        // is spare: with two columns and one mark, n grows from 1 to 2 and the mark lands in the
        // second.
        if (i == 0 && bookmarksFirst && n < columnCount_ && !k->IsBookmark()) {
            // Keep the bookmark column free.
            ++n;
            if (static_cast<int32_t>(drawInfo.size()) < n) drawInfo.resize(static_cast<size_t>(n));
            drawInfo[static_cast<size_t>(entryCount)] = TVorEditMarkDrawInfo{};
            ++entryCount;
        }
        const int32_t image = k->ImageIndex();
        if (havePrev && image == prev) {
            // The third and later marks of a run use up skipBudget first, which saves the
            // allowance for second marks.
            if (havePrev2 && image == prev2 && skipBudget > 0) {
                --skipBudget;
                continue;
            }
            if (allowance <= 0) continue;
            --allowance;
        }
        hasOtherMarks = hasOtherMarks || !k->IsBookmark();
        if (static_cast<int32_t>(drawInfo.size()) <= entryCount) drawInfo.resize(static_cast<size_t>(entryCount) + 1);
        drawInfo[static_cast<size_t>(entryCount)] = TVorEditMarkDrawInfo{k, nullptr, 0};
        ++entryCount;
        havePrev2 = havePrev;
        prev2 = prev;
        havePrev = true;
        prev = image;
    }
    // Never more entries than were filled: the buffer beyond them holds
    // entries of an earlier line.
    return std::min(n, entryCount);
}

}  // namespace vor
