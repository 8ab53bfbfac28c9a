/*
 * Paints the visible text rows and converts between text lines, screen columns and pixels.
 * RecalcMetrics derives the cell size and window capacity from bounds, padding, spacing and font;
 * the conversions, InvalidateLines and the painting read its results. DoPaint fills the padding
 * and turns the rectangle to paint into rows and columns. PaintTextLines then collects each row's
 * pieces into copies and a byte key, and DrawRow draws them unless retained pixels already show a
 * row with an equal key. Breaker, view, drawer and markup manager are started before the rows and
 * finished after them.
 */
#include "display/text_area.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/range_error.h"
#include "display/markup/markup_manager.h"
#include "highlight/highlighter_base.h"
#include "platform/custom_control.h"
#include "text/display_view.h"
#include "text/edit_strings.h"
#include "text/logical_physical_convertor.h"

namespace vor {

// Without a drawer the cell size is 0, so no column fits and DoPaint stops after the padding. The
// handler added here must come off again whenever the area lets go of the drawer, as the
// destructor and Assign do; otherwise the drawer would call into a destroyed area.
TVorTextArea::TVorTextArea(TVorCustomControl* owner, TheTextDrawer* textDrawer)
    : TVorSurface(owner),
      textDrawer_(textDrawer),
      tokenBreaker_(std::make_unique<TVorPaintTokenBreaker>()),
      colorSet1_(std::make_unique<TVorSelectedColor>()),
      colorSet2_(std::make_unique<TVorSelectedColor>()) {
    colorSet1_->Clear();
    colorSet2_->Clear();
    if (textDrawer_ != nullptr) textDrawer_->AddFontChangeHandler(FontChangeHandler());
    RecalcMetrics();
}

TVorTextArea::~TVorTextArea() {
    tokenBreaker_.reset();
    if (textDrawer_ != nullptr) textDrawer_->RemoveFontChangeHandler(FontChangeHandler());
}

int32_t TVorTextArea::Padding(int32_t side) const {
    CheckIndex(side, static_cast<size_t>(4));
    return padding_[side];
}

// Sides count 0 left, 1 top, 2 right, 3 bottom. CheckIndex has to come first, since the default
// branch would take any other number for the bottom. Right and bottom padding are subtracted:
// Right() 200 with value 6 puts the text's right edge at 194.
void TVorTextArea::SetPadding(int32_t side, int32_t value) {
    CheckIndex(side, static_cast<size_t>(4));
    padding_[side] = value;
    switch (side) {
        case 0: textBounds_.left = Left() + value; break;
        case 1: textBounds_.top = Top() + value; break;
        case 2: textBounds_.right = Right() - value; break;
        default: textBounds_.bottom = Bottom() - value; break;
    }
    RecalcMetrics();
}

void TVorTextArea::SetExtraCharSpacing(int32_t value) {
    if (value == extraCharSpacing_) return;
    extraCharSpacing_ = value;
    RecalcMetrics();
}

void TVorTextArea::SetExtraLineSpacing(int32_t value) {
    if (value == extraLineSpacing_) return;
    extraLineSpacing_ = value;
    const int32_t cellHeight = textDrawer_ != nullptr ? textDrawer_->GetCharHeight() : 0;
    // Negative spacing may shrink a row but not below one pixel: with a cell height of 16 and
    // value -20 the correction is max(-20, -15) = -15, and the row height 1. The row height is a
    // divisor elsewhere.
    lineSpacingCorrection_ = std::max(value, 1 - cellHeight);
    lineHeight_ = cellHeight + lineSpacingCorrection_;
    RecalcMetrics();
}

void TVorTextArea::BoundsChanged() {
    textBounds_.left = Left() + padding_[0];
    textBounds_.top = Top() + padding_[1];
    textBounds_.right = Right() - padding_[2];
    textBounds_.bottom = Bottom() - padding_[3];
    RecalcMetrics();
}

void TVorTextArea::DoDrawerFontChanged(TVorObject*) { RecalcMetrics(); }

void TVorTextArea::RecalcMetrics() {
    // Bounds, spacing and font: the kept rows are no longer what would be
    // painted.
    ForgetPaintedRows();
    const int32_t cellHeight = textDrawer_ != nullptr ? textDrawer_->GetCharHeight() : 0;
    // A font change may make the stored correction too small for the new
    // cell: a row stays at least one pixel high.
    lineSpacingCorrection_ = std::max(extraLineSpacing_, 1 - cellHeight);
    charWidth_ = textDrawer_ != nullptr ? textDrawer_->GetCharWidth() : 0;
    lineHeight_ = cellHeight + lineSpacingCorrection_;
    const int32_t oldChars = charsInWindow_, oldLines = linesInWindow_;
    const int32_t w = textBounds_.right - textBounds_.left;
    const int32_t h = textBounds_.bottom - textBounds_.top;
    // Only whole cells count: 805 pixels at 8 per cell give 100 columns, and the started one is
    // left out. Padding wider than the bounds makes w or h negative, which counts as 0.
    charsInWindow_ = charWidth_ > 0 ? std::max(0, w / charWidth_) : 0;
    linesInWindow_ = lineHeight_ > 0 ? std::max(0, h / lineHeight_) : 0;
    TVorStatusChanges changes;
    if (oldChars != charsInWindow_) changes.Include(scCharsInWindow);
    if (oldLines != linesInWindow_) changes.Include(scLinesInWindow);
    // Listeners run last, when the metrics are complete, so they can read them back.
    // OnStatusChange is called just when one of the counts changed, the size list on every pass.
    if (OnStatusChange && !changes.Empty()) OnStatusChange(this, changes);
    textSizeChangeList_.CallNotifyEvents(static_cast<TVorObject*>(this));
}

// The fields are copied directly rather than through their setters, and BoundsChanged at the end
// derives the text bounds and metrics from them together with this area's own bounds. Any other
// kind of surface gives only its base part.
void TVorTextArea::Assign(const TVorSurface& source) {
    TVorSurface::Assign(source);
    const auto* src = dynamic_cast<const TVorTextArea*>(&source);
    if (src == nullptr) return;
    // The font handler moves along with the drawer. It must leave the old drawer before the
    // pointer is replaced, and an unchanged drawer is skipped so that the handler is not added
    // twice.
    if (src->textDrawer_ != textDrawer_) {
        if (textDrawer_ != nullptr) textDrawer_->RemoveFontChangeHandler(FontChangeHandler());
        textDrawer_ = src->textDrawer_;
        if (textDrawer_ != nullptr) textDrawer_->AddFontChangeHandler(FontChangeHandler());
    }
    linesView_ = src->linesView_;
    SetDisplayView(src->DisplayView());
    highlighter_ = src->highlighter_;
    markupManager_ = src->markupManager_;
    foregroundColor_ = src->foregroundColor_;
    backgroundColor_ = src->backgroundColor_;
    rightEdgeColor_ = src->rightEdgeColor_;
    extraCharSpacing_ = src->extraCharSpacing_;
    extraLineSpacing_ = src->extraLineSpacing_;
    lineSpacingCorrection_ = src->lineSpacingCorrection_;
    visibleSpecialChars_ = src->visibleSpecialChars_;
    rightEdgeColumn_ = src->rightEdgeColumn_;
    rightEdgeVisible_ = src->rightEdgeVisible_;
    for (int i = 0; i < 4; ++i) padding_[i] = src->padding_[i];
    topLine_ = src->topLine_;
    leftChar_ = src->leftChar_;
    BoundsChanged();
}

// Gives the left edge of a column: with leftChar_ 11, cell width 8 and text left 4, column 13 lies
// at 2 * 8 + 4 = 20. Clamping to half the 32-bit range leaves callers room to add to the result
// without overflow.
int32_t TVorTextArea::ScreenColumnToXValue(int32_t col) const {
    const int64_t x = static_cast<int64_t>(col - leftChar_) * charWidth_ + textBounds_.left;
    return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2));
}

TPoint TVorTextArea::RowColumnToPixels(TPoint rowCol) const {
    const int64_t y = static_cast<int64_t>(rowCol.y) * lineHeight_ + textBounds_.top;
    return TPoint{ScreenColumnToXValue(rowCol.x),
                  static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2))};
}

// Rows count from 0 at the text top, and column 0 means that x lies outside the text. With cell
// width 8, text left 4 and leftChar_ 1, x 7 gives column 1, but x 8 already gives 2, since half a
// cell is added to find the nearest cell boundary. ptrcNoRounding gives the cell that holds the
// pixel instead.
TPoint TVorTextArea::PixelsToRowColumn(TPoint pixels, uint32_t flags) const {
    TPoint r;
    int32_t x = pixels.x;
    if (x < textBounds_.left || x >= textBounds_.right || charWidth_ <= 0) {
        r.x = 0;
    } else {
        if ((flags & ptrcNoRounding) == 0) x += charWidth_ / 2;
        r.x = (x - textBounds_.left) / charWidth_ + leftChar_;
    }
    r.y = lineHeight_ > 0 ? (pixels.y - textBounds_.top) / lineHeight_ : 0;
    // This cap must stay ahead of the checks for negative values: with no whole line in the window
    // it gives -1, which the check below lifts to 0.
    if ((flags & ptrcAllowPastLastRow) == 0 && r.y >= linesInWindow_) r.y = linesInWindow_ - 1;
    if (r.x < 0) r.x = 0;
    if (r.y < 0) r.y = 0;
    return r;
}

// Same row arithmetic as InvalidateRows, from this area's own fields. A first or last line of -1
// leaves that side at the surface's edge, padding included, and without a view the whole bounds
// are invalidated.
void TVorTextArea::InvalidateLines(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset) {
    TRect rect = Bounds();
    TVorDisplayView* view = DisplayView();
    TVorLineRange firstRange{0, 0};
    if (firstTextLine >= 0 && view != nullptr) {
        firstRange = view->TextToViewIndex(firstTextLine);
        const int64_t top = (static_cast<int64_t>(firstRange.Top) + screenLineOffset - topLine_ + 1) * lineHeight_ +
                            textBounds_.top;
        rect.top = static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(textBounds_.top, top), INT32_MIN, INT32_MAX));
    }
    if (lastTextLine >= 0 && view != nullptr) {
        // An equal first and last line, the common case of one changed line, reuses the range
        // already looked up.
        const TVorLineRange lastRange =
            (lastTextLine == firstTextLine && firstTextLine >= 0) ? firstRange : view->TextToViewIndex(lastTextLine);
        const int64_t bottom =
            (static_cast<int64_t>(lastRange.Bottom) + screenLineOffset - topLine_ + 2) * lineHeight_ + textBounds_.top;
        rect.bottom =
            static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(textBounds_.bottom, bottom), INT32_MIN, INT32_MAX));
    }
    if (rect.top < rect.bottom && rect.left < rect.right && Owner() != nullptr) Owner()->InvalidateRect(rect);
}

// canvas_ is a member only so that the row methods can reach the canvas. It points to the caller's
// object and is reset on each way out, an exception included.
void TVorTextArea::DoPaint(TVorCanvas& canvas, const TRect& rect) {
    canvas_ = &canvas;
    const TColor bg = ColorToRGB(backgroundColor_);
    canvas.SetBackgroundColor(bg);
    auto fillPart = [&](TRect strip) {
        strip.left = std::max(strip.left, rect.left);
        strip.top = std::max(strip.top, rect.top);
        strip.right = std::min(strip.right, rect.right);
        strip.bottom = std::min(strip.bottom, rect.bottom);
        if (strip.left < strip.right && strip.top < strip.bottom) FillRectOpaque(canvas, strip);
    };
    const TRect& tb = textBounds_;
    // Four strips around the text bounds, each cut to rect. They overlap in the corners, which
    // just paints the same colour twice.
    fillPart(TRect{Left(), Top(), Right(), tb.top});
    fillPart(TRect{Left(), tb.bottom, Right(), Bottom()});
    fillPart(TRect{Left(), Top(), tb.left, Bottom()});
    fillPart(TRect{tb.right, Top(), Right(), Bottom()});
    if (rect.right <= tb.left || rect.left >= tb.right || rect.bottom <= tb.top || rect.top >= tb.bottom ||
        charWidth_ <= 0 || lineHeight_ <= 0) {
        canvas_ = nullptr;
        return;
    }
    int32_t firstCol = leftChar_;
    if (rect.left > tb.left) firstCol = (rect.left - tb.left) / charWidth_ + leftChar_;
    // Rounds up, so that a column cut by the right edge is included. With text left 4, cell width
    // 8 and leftChar_ 1, a right edge of 28 gives 31 / 8 + 1 = 4, the column that starts at 28,
    // and 29 gives 5.
    const int32_t lastCol = (std::min(rect.right, tb.right) + charWidth_ - tb.left - 1) / charWidth_ + leftChar_;
    const int32_t firstRow = std::max(0, (rect.top - tb.top) / lineHeight_);
    // rect.bottom lies one past the last pixel, hence the - 1: with text top 4 and row height 20,
    // a bottom of 44 ends in row 1, and 45 reaches row 2.
    const int32_t lastRow = std::min((rect.bottom - tb.top - 1) / lineHeight_, linesInWindow_ + 1);
    TRect clip = rect;
    clip.left = std::max(clip.left, tb.left);
    clip.right = std::min(clip.right, tb.right);
    try {
        PaintTextLines(clip, firstRow, lastRow, firstCol, lastCol);
    } catch (...) {
        canvas_ = nullptr;
        throw;
    }
    canvas_ = nullptr;
}

namespace {

// UTF-8 continuation bytes are 0x80 to 0xBF; any other byte counts as the start of a character.
bool IsCharStartByte(uint8_t b) { return b < 0x80 || b >= 0xC0; }

// Each marker takes two bytes where a blank takes one. That is the one extra byte the breaker is
// told to count for a visible space and for each marked end of a tab.
const char kRaquo[] = "\xC2\xBB";
const char kMiddleDot[] = "\xC2\xB7";
constexpr std::string_view kMarkers = "\xC2\xBB\xC2\xB7";

}  // namespace

// A row ends up in one of three ways: its recorded tokens match and it is skipped at once, its
// full key matches and only the drawing is skipped, or it is drawn. Rows count from 0 at the text
// top, columns are screen columns.
void TVorTextArea::PaintTextLines(TRect clip, int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol) {
    if (canvas_ == nullptr || textDrawer_ == nullptr) return;
    TVorCanvas& canvas = *canvas_;
    if (markupManager_ != nullptr) markupManager_->BeginMarkup();
    TVorDisplayView* view = DisplayView();
    tokenBreaker_->Prepare(view, linesView_, markupManager_, firstCol, lastCol);
    tokenBreaker_->ForegroundColor = foregroundColor_;
    tokenBreaker_->BackgroundColor = backgroundColor_;
    tokenBreaker_->SpaceExtraBytes = visibleSpecialChars_.Contains(vscSpace) ? 1 : 0;
    tokenBreaker_->TabExtraBytes = (visibleSpecialChars_.Contains(vscTabAtFirst) ? 1 : 0) +
                                   (visibleSpecialChars_.Contains(vscTabAtLast) ? 1 : 0);
    if (rightEdgeVisible_) {
        // The edge is the right side of its column: column 80 with leftChar_ 1, cell width 8 and
        // text left 4 gives 80 * 8 + 4 = 644, where column 81 starts. Whether it lies in the clip
        // is decided before it is capped, as a capped edge would always seem to touch the clip.
        rightEdgeX_ = (rightEdgeColumn_ - leftChar_ + 1) * charWidth_ + textBounds_.left;
        rightEdgeInClip_ = clip.left <= rightEdgeX_ && rightEdgeX_ <= clip.right;
        rightEdgeX_ = std::min(rightEdgeX_, clip.right);
    } else {
        // Without a visible edge, divider lines run to the end of the clip.
        rightEdgeX_ = clip.right;
        rightEdgeInClip_ = false;
    }
    TVorPen pen = canvas.Pen();
    pen.Color = rightEdgeColor_;
    pen.Width = 1;
    pen.Style = TPenStyle::psSolid;
    pen.Mode = TPenMode::pmCopy;
    canvas.SetPen(pen);
    const int32_t clipLeft0 = clip.left;
    clip.left = std::max(clip.left, textBounds_.left);
    clip_ = clip;
    // Kept pixels of another number (or none before) hold nothing this
    // area knows of.
    const uint64_t pixels = canvas.RetainedPixels();
    const bool keep = pixels != 0;
    if (keep && pixels != paintedPixels_) {
        keptRows_.clear();
        paintedPixels_ = pixels;
    }
    // Recording begins with SetHighlighterTokensLine, so the target has to be set before the first
    // row starts.
    tokenBreaker_->RecordTokensInto(keep ? &rowTokens_ : nullptr);
    int32_t rowBottom = firstRow * lineHeight_ + textBounds_.top;
    if (firstRow <= lastRow && view != nullptr) {
        if (highlighter_ != nullptr) highlighter_->SetCurrentLines(linesView_);
        view->InitHighlighterTokens(highlighter_);
        textDrawer_->SetStyle(0);
        textDrawer_->BeginDrawing(&canvas);
        try {
            bool inkFromAbove = false;
            const int32_t topIndex = topLine_ - 1;
            const int32_t maxIndex = view->GetLinesCount() - 1;
            // Row 0 shows view line topLine_ - 1. The loop ends at the last view line even when
            // the clip reaches further down; the space left is filled after the loop.
            for (int32_t r = firstRow; r <= lastRow && topIndex + r <= maxIndex; ++r) {
                const int32_t rowTop = rowBottom;
                rowBottom += lineHeight_;
                const TRect rowRect{textBounds_.left, rowTop, textBounds_.right, rowBottom};
                const auto row = static_cast<size_t>(r);
                int32_t textLine = 0;
                auto startRow = [&] {
                    // The record is filled on from what it holds, so it must be emptied on every
                    // start of a row. The lambda may run twice for one row, and the second run
                    // starts the breaker again from the row's first token.
                    rowTokens_.clear();
                    tokenBreaker_->SetHighlighterTokensLine(topIndex + r, textLine);
                    rowWidths_ = tokenBreaker_->CharWidths();
                    rowWidthsLen_ = tokenBreaker_->CharWidthsLen();
                    return view->GetDrawDividerInfo();
                };
                TColor divider = startRow();
                // This check needs the tokens recorded when the row was last painted whole; an
                // entry without them goes straight to the pieces. A row that passes leaves its
                // kept entry as it is and needs no markup calls.
                if (keep && !inkFromAbove && row < keptRows_.size() && !keptRows_[row].Tokens.empty()) {
                    if (KeptRowStays(row, rowRect, clipLeft0, clip.right, divider)) continue;
                    // The tokens pulled for the check are pulled again for
                    // the pieces.
                    divider = startRow();
                }
                // The breaker reports text lines from 0, the markup manager counts them from 1.
                // The markups have to be ready before CollectRow, because the breaker merges their
                // colours into the pieces.
                if (markupManager_ != nullptr) markupManager_->PrepareMarkupForRow(textLine + 1);
                const bool sealed = CollectRow(clipLeft0, clip.right, divider, keep);
                // A row whose pixels are kept and whose content is the same
                // as when they were painted stays as it is, unless the row
                // above has just drawn ink into it.
                const bool whole = keep && sealed && clipLeft0 <= textBounds_.left &&
                                   clip.right >= textBounds_.right && canvas.ReachesWhole(rowRect);
                if (!(whole && !inkFromAbove && row < keptRows_.size() && keptRows_[row].Key == rowKey_))
                    DrawRow(TRect{clip.left, rowTop, clip.right, rowBottom}, clipLeft0, rowTop, rowBottom, divider);
                // An unsealed row may have drawn into the next one, which then has to be drawn
                // again even if its key is unchanged.
                inkFromAbove = !sealed;
                if (keep) {
                    // Two more than the row index, so that the entry of the row below exists when
                    // its pixels have to be forgotten.
                    if (keptRows_.size() <= row + 1) keptRows_.resize(row + 2);
                    TKeptRow& kept = keptRows_[row];
                    kept.Forget();
                    // A row painted only in part is left forgotten: pixels outside the clip may
                    // still show older content that the new key does not describe. Tokens are kept
                    // only with a complete record, and their absence turns off the quick check for
                    // this row.
                    if (whole) {
                        kept.Key.swap(rowKey_);
                        if (tokenBreaker_->RecordComplete()) kept.Tokens.swap(rowTokens_);
                    }
                    // Ink outside its row lies on the rows beside it.
                    if (!sealed) {
                        if (row > 0) keptRows_[row - 1].Forget();
                        keptRows_[row + 1].Forget();
                    }
                }
                if (markupManager_ != nullptr) markupManager_->FinishMarkupForRow(textLine + 1);
            }
        } catch (...) {
            // Drawing and token reading were opened before the loop, so they are closed here as
            // well before the exception goes on. The record target is a member of this area and is
            // taken back from the breaker.
            textDrawer_->EndDrawing();
            view->FinishHighlighterTokens();
            tokenBreaker_->RecordTokensInto(nullptr);
            tokenBreaker_->Finish();
            throw;
        }
        textDrawer_->EndDrawing();
        view->FinishHighlighterTokens();
    }
    tokenBreaker_->RecordTokensInto(nullptr);
    if (keep) {
        // Rows below the text are no rows of it; painting in other pixels
        // than the kept ones that were last painted forgets them all.
        const auto below = static_cast<size_t>(std::max(0, (rowBottom - textBounds_.top) / lineHeight_));
        // After rows 3 to 5 of height 20, rowBottom lies 120 below the text top and 6 entries
        // stay. Forgetting an entry costs no more than drawing that row again.
        if (keptRows_.size() > below) keptRows_.resize(below);
        if (canvas.RetainedPixels() != paintedPixels_) keptRows_.clear();
    }
    // The rest below the last row gets the plain background, and the right edge goes on through
    // it. The pen is set again because the rows have drawn on the same canvas since.
    if (rowBottom < clip.bottom) {
        canvas.SetBackgroundColor(ColorToRGB(backgroundColor_));
        FillRectOpaque(canvas, TRect{clipLeft0, rowBottom, clip.right, clip.bottom});
        if (rightEdgeInClip_) {
            canvas.SetPen(pen);
            canvas.Line(rightEdgeX_, rowBottom, rightEdgeX_, clip.bottom + 1);
        }
    }
    if (markupManager_ != nullptr) markupManager_->EndMarkup();
    tokenBreaker_->Finish();
    expansion_.clear();
    rtlPreparedFirst_ = -1;
    // The widths belong to the breaker and are valid only until its Finish, so the pointer must
    // not outlive this call.
    rowWidths_ = nullptr;
    rowWidthsLen_ = 0;
}

namespace {

// The parts of a row's key, appended as their bytes (every member set,
// no padding between them).
struct TRowKeyHead {
    int32_t TextLeft, TextRight, TextTop, LineHeight, CharWidth, LeftChar, ClipLeft, ClipRight, RightEdgeX,
        RightEdgeInClip, CellWidth, CellHeight;
    TColor RightEdgeColor, Background, Foreground, Divider;
    uint32_t SpecialChars;
};
// One record per piece, followed in the key by the width bytes from WidthsFirst up to WidthsLast.
// The two unused bytes fill the last group of four, so that no padding with undefined content gets
// into the comparison.
struct TRowKeyPiece {
    int32_t ByteLength, LogicalStart, Length, CellStart, ClipStart, CellEnd, ClipEnd, StartLogical, ExtraBytes,
        RtlExtraBytes, RtlLeft, RtlRight, RtlFirst, RtlLast;
    TColor Foreground, Background;
    std::array<TColor, 4> FrameColors;
    std::array<uint8_t, 4> FrameStyles;
    uint8_t Style, Flags, Unused1, Unused2;
    int32_t WidthsFirst, WidthsLast;
};
// A new member has to change these counts too. The head has 12 integers, 4 colours and the bit
// set, 17 in all; the piece has 16 integers, 6 colours and 8 single bytes, which make 24 groups of
// four.
static_assert(sizeof(TRowKeyHead) == 17 * 4 && sizeof(TRowKeyPiece) == 24 * 4);

template <class T>
void AppendKey(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

}  // namespace

// Holds what changes a row's look apart from its pieces, in the member order of TRowKeyHead. It
// opens each key, which lets KeptRowStays compare it alone as a prefix.
void TVorTextArea::AppendRowHead(std::string& key, int32_t clipLeft0, int32_t clipRight, TColor divider) const {
    AppendKey(key, TRowKeyHead{textBounds_.left, textBounds_.right, textBounds_.top, lineHeight_, charWidth_,
                               leftChar_, clipLeft0, clipRight, rightEdgeX_, rightEdgeInClip_ ? 1 : 0,
                               textDrawer_->GetCharWidth(), textDrawer_->GetCharHeight(), rightEdgeColor_,
                               backgroundColor_, foregroundColor_, divider, visibleSpecialChars_.Bits()});
}

bool TVorTextArea::KeptRowStays(size_t row, const TRect& rowRect, int32_t clipLeft0, int32_t clipRight,
                                TColor divider) {
    // The text, the markups and the settings of a row invalidated for its
    // highlighting alone are those it was painted with: what the
    // highlighter hands over decides.
    if (!canvas_->OnlyHighlightingChanged(rowRect)) return false;
    const TKeptRow& kept = keptRows_[row];
    rowKey_.clear();
    AppendRowHead(rowKey_, clipLeft0, clipRight, divider);
    // Compares just the head, since the pieces are not collected yet. An empty kept key is shorter
    // than the head and never matches.
    if (kept.Key.compare(0, rowKey_.size(), rowKey_) != 0) return false;
    // Pulling uses up the row's tokens, so after a mismatch the caller has to start the row again
    // before it collects pieces.
    return tokenBreaker_->PullsRecordedTokens(kept.Tokens);
}

// Copies the row's pieces, their merged colours and their text, and builds the key along the way.
// Returns whether the ink of every piece stays within the row; without checkInk the answer is
// false and no ink is measured. After the first piece that leaves the row the others are not
// measured either.
bool TVorTextArea::CollectRow(int32_t clipLeft0, int32_t clipRight, TColor divider, bool checkInk) {
    bool sealed = checkInk;
    rowPieces_.clear();
    rowText_.clear();
    rowKey_.clear();
    AppendRowHead(rowKey_, clipLeft0, clipRight, divider);
    TVorPaintPiece piece;
    while (tokenBreaker_->GetNextHighlighterTokenEx(piece)) {
        TRowPiece& p = rowPieces_.emplace_back();
        p.Piece = piece;
        const TVorSelectedColorMergeResult& colors = *piece.Colors;
        // The merged colours belong to the breaker and change with its next call, so their values
        // are copied and the pointer is dropped.
        p.Piece.Colors = nullptr;
        p.Foreground = colors.Foreground();
        p.Background = colors.Background();
        p.Style = static_cast<uint8_t>(colors.Style().Bits());
        for (int32_t side = 0; side < 4; ++side) {
            p.FrameColors[static_cast<size_t>(side)] = colors.GetFrameSideColors(side);
            p.FrameStyles[static_cast<size_t>(side)] = colors.GetFrameSideStyle(side);
        }
        // The bytes the piece is drawn from: a right-to-left piece draws
        // its whole run.
        const char* text = piece.Text;
        int32_t length = std::max(piece.ByteLength, 0);
        int32_t logicalStart = piece.StartPos.LogicalColumn;
        if (piece.Rtl.RightToLeft) {
            // Steps back to the start of the run: for a run over byte columns 5 to 12 and a piece
            // that starts at column 8, the text begins 3 bytes earlier and is 8 bytes long. Each
            // piece of the run thus stores the run once more.
            text = piece.Text - (piece.StartPos.LogicalColumn - piece.Rtl.FirstLogical);
            length = std::max(piece.Rtl.LastLogical - piece.Rtl.FirstLogical + 1, 0);
            logicalStart = piece.Rtl.FirstLogical;
        }
        // An offset is kept rather than a pointer, because rowText_ may move in memory while
        // further pieces are appended.
        p.TextOffset = rowText_.size();
        rowText_.append(text, static_cast<size_t>(length));
        // Has to follow the append directly, as TextInkWithinRow reads from the piece's offset to
        // the end of rowText_.
        if (sealed) sealed = TextInkWithinRow(p);
        TRowKeyPiece key{piece.ByteLength, logicalStart, length, piece.CellStart, piece.ClipStart, piece.CellEnd,
                         piece.ClipEnd, piece.StartPos.LogicalColumn, piece.ExtraBytes, piece.RtlExtraBytes,
                         piece.Rtl.LeftPhysical, piece.Rtl.RightPhysical, piece.Rtl.FirstLogical, piece.Rtl.LastLogical,
                         p.Foreground, p.Background, p.FrameColors, {}, p.Style,
                         static_cast<uint8_t>((piece.HasTabs ? 1 : 0) | (piece.HasWide ? 2 : 0) |
                                              (piece.RtlHasTabs ? 4 : 0) | (piece.RtlHasWide ? 8 : 0) |
                                              (piece.Rtl.RightToLeft ? 16 : 0)),
                         0, 0, 0, 0};
        for (size_t side = 0; side < 4; ++side) key.FrameStyles[side] = static_cast<uint8_t>(p.FrameStyles[side]);
        // The cells of the bytes drawn (those inside the row's width array).
        const int32_t first = std::clamp(logicalStart - 1, 0, rowWidthsLen_);
        // Byte columns count from 1, array indexes from 0. A piece at column 5 with 3 bytes and an
        // array of 6 gives 4 to 6, so two widths enter the key and the byte past the array none.
        const int32_t last = std::clamp(logicalStart - 1 + length, 0, rowWidthsLen_);
        key.WidthsFirst = first;
        key.WidthsLast = last;
        AppendKey(rowKey_, key);
        if (rowWidths_ != nullptr && first < last)
            rowKey_.append(reinterpret_cast<const char*>(rowWidths_ + first), static_cast<size_t>(last - first));
    }
    rowKey_ += rowText_;
    // The copies stand for the breaker's text from here on.
    for (TRowPiece& p : rowPieces_) {
        const TVorPaintPiece& piece = p.Piece;
        // The stored text of a right-to-left piece begins at its run, so the pointer goes forward
        // again to the piece's own first byte, 3 in the case of a piece at column 8 in a run from
        // 5.
        const int32_t intoRun = piece.Rtl.RightToLeft ? piece.StartPos.LogicalColumn - piece.Rtl.FirstLogical : 0;
        p.Piece.Text = rowText_.data() + p.TextOffset + intoRun;
    }
    return sealed;
}

// Ink depends on the style, so the style is set on the drawer before measuring.
bool TVorTextArea::TextInkWithinRow(const TRowPiece& p) {
    // The text as it is drawn: tabs as blanks, and the markers of visible
    // blanks and tabs.
    textDrawer_->SetStyle(p.Style);
    TVorCanvas& canvas = *canvas_;
    if (!visibleSpecialChars_.Empty() && !canvas.TextInkWithinRows(kMarkers, 0, lineHeight_)) return false;
    std::string_view text(rowText_.data() + p.TextOffset, rowText_.size() - p.TextOffset);
    // Measures the stretches between tabs one by one: "a", tab, "b" is checked as "a" and then as
    // "b". After the last tab substr takes the rest, and the emptied view ends the loop.
    for (size_t tab = text.find('\t'); !text.empty(); tab = text.find('\t')) {
        if (!canvas.TextInkWithinRows(text.substr(0, tab), 0, lineHeight_)) return false;
        text = tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
    }
    return true;
}

// tokenRect is a working copy: DrawPiece moves its left and right sides from piece to piece, while
// its bottom stays one pixel higher throughout when a divider is drawn.
void TVorTextArea::DrawRow(TRect tokenRect, int32_t clipLeft0, int32_t rowTop, int32_t rowBottom, TColor divider) {
    textDrawer_->SetBackColor(backgroundColor_);
    textDrawer_->SetFrameColor(clNone);
    // A prepared right-to-left run belongs to one row. Without the reset, a run that starts at the
    // same byte column in the next row would be drawn with this row's text.
    rtlPreparedFirst_ = -1;
    // The pieces fill the row from the first visible column to the last,
    // each to the row's full height, before they draw their text: the row
    // is filled first only where a divider line takes the bottom pixel row
    // from some of them. Spans the pieces left out are filled afterwards.
    const bool dividerDrawn = divider != clNone && rightEdgeX_ >= textBounds_.left;
    recordCover_ = !dividerDrawn;
    rowCover_.clear();
    if (dividerDrawn) {
        textDrawer_->FillRect(TRect{clipLeft0, rowTop, tokenRect.right, rowBottom});
        const TColor c = divider == clDefault ? rightEdgeColor_ : divider;
        textDrawer_->DrawLine(rightEdgeX_, tokenRect.bottom - 1, textBounds_.left - 1, tokenRect.bottom - 1, c);
        tokenRect.bottom -= 1;
    }
    // Saved before the loop, since DrawPiece overwrites tokenRect.right and FillUncovered needs
    // the row's real right end.
    const int32_t clipRight = tokenRect.right;
    for (TRowPiece& piece : rowPieces_) DrawPiece(piece, tokenRect, rowTop, rowBottom);
    if (recordCover_) FillUncovered(clipLeft0, clipRight, rowTop, rowBottom);
    recordCover_ = false;
}

// Sweeps from left to right over the sorted spans. For 0 to 100 with pieces at 0 to 40 and 60 to
// 80 it fills 40 to 60 and then 80 to 100. Taking the larger end keeps x from moving back when
// spans overlap.
void TVorTextArea::FillUncovered(int32_t left, int32_t right, int32_t rowTop, int32_t rowBottom) {
    std::sort(rowCover_.begin(), rowCover_.end());
    int32_t x = left;
    auto fill = [&](int32_t to) {
        if (x >= to) return;
        textDrawer_->SetBackColor(backgroundColor_);
        textDrawer_->FillRect(TRect{x, rowTop, std::min(to, right), rowBottom});
    };
    for (const auto& [l, r] : rowCover_) {
        if (x >= right) break;
        fill(l);
        x = std::max(x, r);
    }
    fill(right);
}

namespace {

// What a piece draws: its own bytes, or the whole right-to-left run it
// belongs to (clipped to the piece), with the cells, extra bytes and flags
// of what is drawn.
struct TDrawnText {
    const char* Text;
    int32_t Length, CellStart, CellEnd, LogicalStart, Extra;
    bool HasTabs, HasWide, Rtl;

    std::string_view Bytes() const { return {Text, static_cast<size_t>(std::max(Length, 0))}; }
    // True when the bytes drawn may differ from the line's own, for tabs and visible blanks; the
    // text is then built in the expansion buffer.
    bool Expands() const { return Extra > 0 || HasTabs; }
};

TDrawnText DrawnTextOf(const TVorPaintPiece& piece) {
    if (!piece.Rtl.RightToLeft)
        return {piece.Text,       piece.ByteLength, piece.CellStart, piece.CellEnd, piece.StartPos.LogicalColumn,
                piece.ExtraBytes, piece.HasTabs,    piece.HasWide,   false};
    // A piece inside a run still draws the whole run from its first cell, and clipping cuts it to
    // the piece. The start of the text is found by going back from the piece's byte column to the
    // run's.
    const int32_t first = piece.Rtl.FirstLogical;
    return {piece.Text - (piece.StartPos.LogicalColumn - first),
            piece.Rtl.LastLogical - first + 1,
            piece.Rtl.LeftPhysical,
            piece.Rtl.RightPhysical,
            first,
            piece.RtlExtraBytes,
            piece.RtlHasTabs,
            piece.RtlHasWide,
            true};
}

// The drawer takes a piece's colours, style and frame; returns whether the
// piece has a frame.
template <class TRowPieceColors>
bool UsePieceColors(TheTextDrawer& drawer, const TRowPieceColors& colors) {
    drawer.SetForeColor(colors.Foreground);
    drawer.SetBackColor(colors.Background);
    drawer.SetStyle(colors.Style);
    bool hasFrame = false;
    for (size_t side = 0; side < 4; ++side) {
        const TColor fc = colors.FrameColors[side];
        drawer.SetFrameColorSide(static_cast<int32_t>(side), fc);
        drawer.SetFrameStyle(static_cast<int32_t>(side), colors.FrameStyles[side]);
        hasFrame = hasFrame || fc != clNone;
    }
    return hasFrame;
}

// The background that the opaque text output does not fill: both sides of
// the right edge when its line (edgeX, or below 0 when not in the clip)
// runs through the piece (a divider ends at it), the frame's inside; then
// the frame. Returns the output options.
uint32_t FillPieceBackground(TheTextDrawer& drawer, TVorCanvas& canvas, const TRect& tokenRect, const TRect& outRect,
                             int32_t rowTop, int32_t rowBottom, bool hasFrame, int32_t edgeX) {
    // By default the text output fills the background itself. When the right edge or a frame is
    // painted first, the opaque flag is dropped, or the text output would paint over them. For a
    // piece from 100 to 180 and an edge at 140, the fills are 100 to 140 and 140 to 180, with the
    // line at 140.
    uint32_t options = ETO_OPAQUE;
    if (edgeX >= 0 && tokenRect.left <= edgeX && edgeX < tokenRect.right) {
        options = 0;
        drawer.FillRect(TRect{tokenRect.left, tokenRect.top, edgeX, tokenRect.bottom});
        drawer.FillRect(TRect{edgeX, rowTop, tokenRect.right, rowBottom});
        canvas.Line(edgeX, rowTop, edgeX, rowBottom + 1);
    } else if (hasFrame) {
        options = 0;
        drawer.FillRect(outRect);
    }
    if (hasFrame) drawer.DrawFrame(outRect);
    return options;
}

// How a row's bytes are drawn: their cells, and the visible blanks and tabs.
struct TRowCells {
    const uint8_t* Widths;
    int32_t WidthsLen;
    int32_t CellWidth;
    TVorVisibleSpecialChars Shown;
};

// Writes the advance of each character (each cell of a tab) and, when the
// text expands, the expanded bytes into `expansion`; for a right-to-left
// run also where each advance's bytes start in what is drawn (`groups`).
// Returns the number of advances.
int32_t WriteAdvances(const TDrawnText& drawn, const TRowCells& row, TEtoBuffer& advances, std::string& expansion,
                      std::vector<int32_t>& groups) {
    const bool expand = drawn.Expands();
    const bool tabFirst = row.Shown.Contains(vscTabAtFirst);
    const bool tabLast = row.Shown.Contains(vscTabAtLast);
    const bool visSpace = row.Shown.Contains(vscSpace);
    // Must run before the bytes of a group are appended, as it notes where they will begin.
    // ReverseRun later cuts the text at these positions.
    auto startGroup = [&](int32_t byte) {
        if (drawn.Rtl) groups.push_back(expand ? static_cast<int32_t>(expansion.size()) : byte);
    };
    int32_t n = 0;
    for (int32_t k = 0; k < drawn.Length; ++k) {
        const int32_t li = drawn.LogicalStart - 1 + k;
        const auto b = static_cast<uint8_t>(drawn.Text[k]);
        const bool inArray = li >= 0 && li < row.WidthsLen;
        const int32_t cells = inArray ? WidthCells(row.Widths[li]) : 1;
        // A continuation byte goes along with its character and gets no advance of its own, unless
        // the width array gives it cells; then it counts as a character.
        if (!IsCharStartByte(b) && !(inArray && cells > 0)) {
            if (expand) expansion.push_back(static_cast<char>(b));
            continue;
        }
        if (expand && b == '\t') {
            // One blank per cell, or the tab markers in its first and last
            // cell.
            int32_t rest = cells;
            // With both ends marked, a tab of 4 cells becomes marker, blank, blank, marker with
            // four advances. A tab of one cell shows a single marker.
            if (tabFirst && inArray && rest > 0) {
                startGroup(k);
                expansion += kRaquo;
                advances.At(n++) = row.CellWidth;
                --rest;
            }
            for (; rest > 0; --rest) {
                startGroup(k);
                expansion.push_back(' ');
                advances.At(n++) = row.CellWidth;
            }
            // The last blank is swapped for the marker. Its advance is already written and stays,
            // so the tab keeps its width.
            if (tabLast && inArray && !expansion.empty() && expansion.back() == ' ') {
                expansion.pop_back();
                expansion += kRaquo;
            }
            continue;
        }
        startGroup(k);
        // A character of two cells advances by twice the cell width, a combining mark of no cell
        // by 0. Bytes past the width array count as one cell.
        advances.At(n++) = cells * row.CellWidth;
        if (expand) {
            if (b == ' ' && visSpace && inArray)
                expansion += kMiddleDot;
            else
                expansion.push_back(static_cast<char>(b));
        }
    }
    return n;
}

// A right-to-left run is stored in logical order; the canvas places
// characters from left to right, so they are handed over in visual order:
// `expansion` (or the run's bytes when it does not expand) and the
// advances are reversed group by group.
void ReverseRun(const TDrawnText& drawn, const std::vector<int32_t>& groups, int32_t entriesWritten,
                TEtoBuffer& advances, std::string& expansion) {
    if (!drawn.Expands()) expansion.assign(drawn.Bytes());
    std::string reversed;
    reversed.reserve(expansion.size());
    const auto g = static_cast<int32_t>(groups.size());
    const int32_t entries = std::min({entriesWritten, advances.Length(), g});
    // A copy is needed because the reversed advances are written into the same buffer from its
    // start.
    const std::vector<int32_t> logical(advances.Data(), advances.Data() + entries);
    // Characters of no cell (combining marks) stay behind their base, and
    // their advances with it: a cell is reversed whole.
    int32_t cellEnd = g;
    int32_t written = 0;
    for (int32_t j = g - 1; j >= 0; --j) {
        // An advance of 0 marks a character that belongs to the one before it. The advances 8, 0,
        // 16 therefore become 16, 8, 0: the wide character comes first, then the base with its
        // mark still behind it.
        if (j > 0 && j < entries && logical[static_cast<size_t>(j)] == 0) continue;
        const int32_t a = groups[static_cast<size_t>(j)];
        const int32_t e = cellEnd < g ? groups[static_cast<size_t>(cellEnd)] : static_cast<int32_t>(expansion.size());
        reversed.append(expansion, static_cast<size_t>(a), static_cast<size_t>(e - a));
        for (int32_t k = j; k < cellEnd && k < entries; ++k) advances.At(written++) = logical[static_cast<size_t>(k)];
        cellEnd = j;
    }
    expansion = std::move(reversed);
}

}  // namespace

void TVorTextArea::DrawPiece(TRowPiece& rowPiece, TRect& tokenRect, int32_t rowTop, int32_t rowBottom) {
    TheTextDrawer& drawer = *textDrawer_;
    const TVorPaintPiece& piece = rowPiece.Piece;
    const bool hasFrame = UsePieceColors(drawer, rowPiece);
    tokenRect.right = ScreenColumnToXValue(piece.ClipEnd);
    // A piece cut off by the clip loses the right side of its frame, since its real end lies
    // further right.
    if (tokenRect.right > clip_.right) {
        tokenRect.right = clip_.right;
        drawer.SetFrameColorSide(2, clNone);
    }
    tokenRect.left = ScreenColumnToXValue(piece.ClipStart);
    // Right of the right edge no divider takes the row's last pixel row.
    const bool fullBottom = rightEdgeX_ + 1 < tokenRect.right;
    // A piece that reaches past the right edge goes down to the row's full bottom, the others stop
    // above the divider. Without a divider both values are the same.
    const TRect outRect{tokenRect.left, tokenRect.top, tokenRect.right, fullBottom ? rowBottom : tokenRect.bottom};
    uint32_t options = FillPieceBackground(drawer, *canvas_, tokenRect, outRect, rowTop, rowBottom, hasFrame,
                                           rightEdgeInClip_ ? rightEdgeX_ : -1);

    // The bytes to draw with their advances: tabs and visible blanks
    // expanded, a right-to-left run in visual order and prepared once for
    // all its pieces in the row.
    const TDrawnText drawn = DrawnTextOf(piece);
    const bool expand = drawn.Expands();
    std::string_view out = drawn.Bytes();
    paintAdvances_ = nullptr;
    // Later pieces of a run reuse the text and advances its first piece prepared. This needs the
    // pieces of a run to follow each other, with no other piece that writes expansion_ or the
    // advance buffer between them.
    if (drawn.Rtl && rtlPreparedFirst_ == drawn.LogicalStart) {
        paintAdvances_ = drawer.TakeAdvanceBuffer().Data();
        out = std::string_view(expansion_.data(), static_cast<size_t>(rtlPreparedLen_));
    } else if (drawer.NeedsAdvanceArray() || drawn.HasWide || expand || drawn.Rtl) {
        if (drawn.Rtl) rtlPreparedFirst_ = drawn.LogicalStart;
        // The run's or piece's bytes plus the extra ones bound the number of advances, as each
        // advance stands for at least one byte of the text drawn.
        const int32_t need = drawn.Extra + drawn.Length + 1;
        if (expand && static_cast<int32_t>(expansion_.capacity()) < need)
            expansion_.reserve(static_cast<size_t>(need) + 128);
        expansion_.clear();
        TEtoBuffer& advances = drawer.TakeAdvanceBuffer();
        advances.EnsureLength(need);
        std::vector<int32_t> groups;
        const int32_t entries = WriteAdvances(
            drawn, TRowCells{rowWidths_, rowWidthsLen_, drawer.GetCharWidth(), visibleSpecialChars_}, advances,
            expansion_, groups);
        if (drawn.Rtl) {
            ReverseRun(drawn, groups, entries, advances, expansion_);
            rtlPreparedLen_ = static_cast<int32_t>(expansion_.size());
        }
        if (drawn.Rtl || expand) out = expansion_;
        paintAdvances_ = advances.Data();
    }
    // The text covers more cells than the piece shows, as with a whole right-to-left run, or a
    // wide character on columns 5 and 6 when the first visible column is 6. Clipping keeps it off
    // the neighbouring pieces.
    if (drawn.CellStart != piece.ClipStart || drawn.CellEnd != piece.ClipEnd) options |= ETO_CLIPPED;
    // FillPieceBackground or the opaque output fills the piece's rectangle.
    if (recordCover_ && tokenRect.left < tokenRect.right && tokenRect.top <= rowTop && outRect.bottom >= rowBottom)
        rowCover_.emplace_back(tokenRect.left, tokenRect.right);
    // The text starts at its own first cell, which may lie left of outRect, so that the visible
    // part lands on the right columns.
    drawer.ExtTextOutWithAdvances(ScreenColumnToXValue(drawn.CellStart), tokenRect.top, options, outRect, out,
                                  paintAdvances_);
    // The pointer leads into the drawer's buffer, which the next piece may fill anew.
    paintAdvances_ = nullptr;
    tokenRect.left = tokenRect.right;
}

}  // namespace vor
