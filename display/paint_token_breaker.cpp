/*
 * Cuts the highlighter tokens of a view line into pieces that lie in the visible columns, run in
 * one direction and stop where markup may change, each with merged colours. Prepare comes first,
 * then SetHighlighterTokensLine for a row, then GetNextHighlighterTokenEx until it returns false.
 * That method asks the markup manager for the next border and lets Scan deliver text up to it;
 * after the text it makes filler pieces up to lastCol_. scanPos_, cellPos_ and tokLeft_ carry the
 * position between pieces. Byte indexes count from 0, logical and physical columns from 1, and
 * lastCol_ is exclusive.
 */
#include "display/paint_token_breaker.h"

#include <algorithm>
#include <climits>

#include "highlight/highlighter_attributes.h"
#include "text/edit_strings.h"
#include "text/logical_physical_convertor.h"

namespace vor {

TVorPaintTokenBreaker::TVorPaintTokenBreaker()
    : noTokenColors_(std::make_unique<TVorSelectedColorMergeResult>()),
      fillerColors_(std::make_unique<TVorSelectedColorMergeResult>()) {
    // Both pointers have a target from the start, so they can be read before a token was fetched.
    // They own nothing: they point to these two objects or into a cache entry.
    curTokenColors_ = noTokenColors_.get();
    pieceColors_ = fillerColors_.get();
}

TVorPaintTokenBreaker::~TVorPaintTokenBreaker() = default;

void TVorPaintTokenBreaker::Prepare(TVorDisplayView* displayView, TVorEditStrings* linesView,
                                    TVorEditMarkupManager* markupManager, int32_t firstCol, int32_t lastCol) {
    displayView_ = displayView;
    linesView_ = linesView;
    markupManager_ = markupManager;
    firstCol_ = firstCol;
    lastCol_ = lastCol;
    // Attributes may have changed since the last paint.
    ForgetTokenColors();
}

void TVorPaintTokenBreaker::Finish() {
    ownCharWidths_.clear();
    charWidths_ = nullptr;
    charWidthsLen_ = 0;
    borrowsWidths_ = false;
}

int32_t TVorPaintTokenBreaker::Cells(int32_t i) const {
    // A byte without a measured width counts as one cell, so scanning goes on even when the line
    // has no widths.
    if (i >= 0 && i < charWidthsLen_) return WidthCells(charWidths_[i]);
    return 1;
}

bool TVorPaintTokenBreaker::IsRtl(int32_t i) const {
    return i >= 0 && i < charWidthsLen_ && WidthIsRtl(charWidths_[i]);
}

// The byte after the character at i: following bytes of no cells belong to
// it (continuation bytes, combining marks); never beyond limit.
int32_t TVorPaintTokenBreaker::NextChar(int32_t i, int32_t limit) const {
    int32_t j = i + 1;
    while (j < limit && j < charWidthsLen_ && WidthCells(charWidths_[j]) == 0) ++j;
    // The result is at least i + 1 even when limit is not beyond i, so loops that step with it
    // come to an end.
    return std::min(j, std::max(limit, i + 1));
}

void TVorPaintTokenBreaker::CountChar(int32_t i, int32_t& extra, bool& tabs, bool& wide) const {
    const int32_t cells = Cells(i);
    if (cells <= 0) return;
    // i indexes the line, while tokText_ points at the byte of scanPos_, hence the difference. The
    // count must therefore be taken before AdvanceToken moves both.
    const char b = (tokText_ != nullptr) ? tokText_[i - (scanPos_.LogicalColumn - 1)] : ' ';
    if (b == '\t') {
        tabs = true;
        // The tab's own byte is taken off: a tab of 4 cells adds 3 plus TabExtraBytes.
        extra += cells + TabExtraBytes - 1;
    } else if (cells > 1) {
        wide = true;
    } else if (b == ' ') {
        extra += SpaceExtraBytes;
    }
}

void TVorPaintTokenBreaker::SetHighlighterTokensLine(int32_t viewLine, int32_t& textLine) {
    int32_t firstByte = 1, length = 0;
    textLine = viewLine;
    if (displayView_ != nullptr) displayView_->SetHighlighterTokensLine(viewLine, textLine, firstByte, length);
    borrowsWidths_ = false;
    charWidths_ = nullptr;
    charWidthsLen_ = 0;
    if (linesView_ != nullptr && textLine >= 0 && textLine < linesView_->GetCount()) {
        TVorLogicalPhysicalConvertor& conv = linesView_->ColumnConvertor();
        // Widths are used in place when the convertor already stands on this line, which saves
        // measuring it again. Otherwise they are written to ownCharWidths_, and the length is held
        // to what that buffer really has.
        if (conv.CurrentLine() == textLine && conv.CurrentWidths() != nullptr) {
            borrowsWidths_ = true;
            charWidths_ = conv.CurrentWidths();
            charWidthsLen_ = conv.CurrentWidthCount();
        } else {
            int32_t len = 0;
            linesView_->GetPhysicalCharWidthsInto(textLine, ownCharWidths_, len);
            charWidthsLen_ = std::min<int32_t>(len, static_cast<int32_t>(ownCharWidths_.size()));
            charWidths_ = ownCharWidths_.empty() ? nullptr : ownCharWidths_.data();
        }
    }
    viewLineStart_ = firstByte;
    // With firstByte 11 and length 10 this is 20, the last byte as a 1-based column and also the
    // end of the 0-based range, as EnterRtlRun uses it. If the line has 35 widths, the view line
    // ends early.
    viewLineEnd_ = firstByte + length - 1;
    viewLineEndsEarly_ = viewLineEnd_ < charWidthsLen_;
    tokText_ = nullptr;
    tokLeft_ = 0;
    tokAttr_ = nullptr;
    haveEolAttr_ = false;
    scanPos_ = TVorTokenBound{1, firstByte, 0};
    curTokenStart_ = scanPos_;
    cellPos_ = 1;
    inRtlRun_ = false;
    rtlRun_ = TRtlRun{};
    // A negative limit means unknown and makes the next call ask the markup manager.
    nextMarkupPhys_ = -1;
    nextMarkupLog_ = -1;
    lastNext_ = TVorTokenBound{};
    lastNextRtl_ = TVorTokenRtlInfo{};
    lineState_ = 0;
    curTextLine_ = textLine;
    if (tokenRecord_ != nullptr) RecordLine(*tokenRecord_, textLine, firstByte, length);
}

namespace {

// The fixed parts of a token record, appended as their bytes (every member
// set, no padding between them).
struct TRecordedLine {
    int32_t TextLine, FirstByte, Length, WidthsLen;
};
struct TRecordedToken {
    uint64_t Attr;
    int32_t Kind, ByteLength;  // Kind 0: none pulled, 1: end of line, 2: text
};
// Four 4-byte members, and 8 + 4 + 4, give 16 bytes each. Padding would bring undefined bytes into
// the record, and equal rows could compare as different.
static_assert(sizeof(TRecordedLine) == 16 && sizeof(TRecordedToken) == 16);

// Longer lines are not recorded whole: the widths of their bytes would
// cost more to copy and compare than painting the row.
constexpr int32_t kMaxRecordedWidths = 4096;

template <class T>
void AppendBytes(std::string& record, const T& value) {
    record.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

}  // namespace

void TVorPaintTokenBreaker::RecordLine(std::string& record, int32_t textLine, int32_t firstByte, int32_t length) {
    // Without the widths two records could match although the lines measure differently, so an
    // incomplete record is never accepted by PullsRecordedTokens.
    recordComplete_ = charWidthsLen_ <= kMaxRecordedWidths;
    AppendBytes(record, TRecordedLine{textLine, firstByte, length, charWidthsLen_});
    if (recordComplete_ && charWidths_ != nullptr && charWidthsLen_ > 0)
        record.append(reinterpret_cast<const char*>(charWidths_), static_cast<size_t>(charWidthsLen_));
}

bool TVorPaintTokenBreaker::PullToken(TVorViewToken& token) {
    const bool pulled = displayView_ != nullptr && displayView_->GetNextHighlighterToken(token);
    if (tokenRecord_ != nullptr) {
        const bool hasText = pulled && token.TextStart != nullptr;
        const int32_t length = hasText ? std::max(token.ByteLength, 0) : 0;
        // The attribute is recorded by its address, not its contents. A failed pull is recorded
        // too, as kind 0, so each call with a record adds at least 16 bytes.
        AppendBytes(*tokenRecord_, TRecordedToken{pulled ? reinterpret_cast<uintptr_t>(token.Attr) : 0,
                                                  pulled ? (hasText ? 2 : 1) : 0, length});
        if (length > 0) tokenRecord_->append(token.TextStart, static_cast<size_t>(length));
    }
    return pulled;
}

bool TVorPaintTokenBreaker::PullsRecordedTokens(std::string_view recorded) {
    // The record must already hold the line header that SetHighlighterTokensLine writes while
    // tokenRecord_ is set.
    if (tokenRecord_ == nullptr || !recordComplete_) return false;
    const std::string& now = *tokenRecord_;
    size_t from = 0;
    for (;;) {
        // Only the part added since the last round is compared. The size test comes first: it
        // stops a record that outgrew the old one and keeps from within recorded, as substr throws
        // beyond the end.
        if (now.size() > recorded.size() || recorded.substr(from, now.size() - from) != std::string_view(now).substr(from))
            return false;
        if (now.size() == recorded.size()) return true;
        from = now.size();
        // This token goes only into the record and not to FetchToken, so the line has to be set
        // again before pieces are taken from it. The loop ends because each pull makes the record
        // longer.
        TVorViewToken token;
        PullToken(token);
    }
}

// Makes a token with bytes current; false when the view has none left.
bool TVorPaintTokenBreaker::FetchToken() {
    // tokLeft_ above 0 means bytes are left, 0 that a token has to be pulled, and below 0 that the
    // line is finished. The last state stays until the next line is set, so the view is not asked
    // again.
    if (tokLeft_ > 0) return true;
    if (tokLeft_ < 0) return false;
    curTokenStart_ = scanPos_;
    for (;;) {
        TVorViewToken t;
        if (!PullToken(t)) {
            tokLeft_ = -1;
            tokText_ = nullptr;
            tokAttr_ = nullptr;
            haveEolAttr_ = false;
            return false;
        }
        // A token without text ends the line. Its attribute is kept for the first filler piece
        // after the text.
        if (t.TextStart == nullptr) {
            tokLeft_ = -1;
            tokText_ = nullptr;
            tokAttr_ = t.Attr;
            haveEolAttr_ = t.Attr != nullptr;
            return false;
        }
        // Tokens of no bytes are passed over by the loop, so callers can rely on tokLeft_ above 0
        // after true.
        if (t.ByteLength > 0) {
            tokText_ = t.TextStart;
            tokLeft_ = t.ByteLength;
            tokAttr_ = t.Attr;
            SetTokenColors();
            return true;
        }
    }
}

void TVorPaintTokenBreaker::SetTokenColors() {
    // Cached entries have the default colours filled in where the attribute has clNone, so a
    // change of either default makes them all stale.
    if (tokenColorsFore_ != ForegroundColor || tokenColorsBack_ != BackgroundColor) {
        ForgetTokenColors();
        tokenColorsFore_ = ForegroundColor;
        tokenColorsBack_ = BackgroundColor;
    }
    TTokenColorsEntry* found = nullptr;
    for (const auto& e : tokenColors_) {
        if (e->Attr == tokAttr_) {
            found = e.get();
            break;
        }
    }
    if (found == nullptr) {
        // Entries are held by pointer, so curTokenEntry_ and pieceEntry_ stay valid when the list
        // grows.
        auto made = std::make_unique<TTokenColorsEntry>();
        made->Attr = tokAttr_;
        made->Colors = std::make_unique<TVorSelectedColorMergeResult>();
        made->Piece = std::make_unique<TVorSelectedColorMergeResult>();
        TVorSelectedColorMergeResult& c = *made->Colors;
        c.Clear();
        if (tokAttr_ != nullptr) {
            c.Assign(tokAttr_);
            if (c.Foreground() == clNone) c.SetForeground(ForegroundColor);
            if (c.Background() == clNone) c.SetBackground(BackgroundColor);
        } else {
            c.SetForeground(ForegroundColor);
            c.SetBackground(BackgroundColor);
            c.SetStyle({});
        }
        c.SetStyleMask({});
        found = made.get();
        tokenColors_.push_back(std::move(made));
    }
    curTokenEntry_ = found;
    curTokenColors_ = found->Colors.get();
    // The end is still open, given as -1, because the token may be cut into several pieces.
    // RefreshTokenBounds sets it with the last one. This has to be done for cached colours too, as
    // they carry the bounds of an earlier token.
    curTokenColors_->SetFrameBoundsLog(curTokenStart_.LogicalColumn, -1, curTokenStart_.CellOffset, 0);
}

// The piece takes the current token's colours. Copying a colour set costs
// more than the rest of a piece's way to the canvas, so the piece colours
// of the last piece are kept when they came from the same token colours and
// nothing was merged into them or changed in them since: then only their
// bounds are set as a copy would have them.
void TVorPaintTokenBreaker::TakeTokenColors() {
    TTokenColorsEntry* entry = curTokenEntry_;
    if (entry == nullptr) {
        // No token colours were made yet: the colours of no attribute.
        pieceEntry_ = nullptr;
        pieceColors_ = fillerColors_.get();
        pieceColors_->Assign(curTokenColors_);
        return;
    }
    TVorSelectedColorMergeResult& to = *entry->Piece;
    pieceEntry_ = entry;
    pieceColors_ = &to;
    const TVorColumnBound start = curTokenColors_->FrameStartBound();
    const TVorColumnBound end = curTokenColors_->FrameEndBound();
    // Each entry keeps its own piece copy, so switching between two attributes does not spoil
    // either. The short way applies only to bounds without a physical column, since it sets
    // logical ones only.
    if (entry->PieceClean && start.Physical < 0 && end.Physical < 0) {
        to.SetFrameBoundsLog(start.Logical, end.Logical, start.Offset, end.Offset);
        to.SetCurrentStartX(TVorColumnBound::Unset());
        to.SetCurrentEndX(TVorColumnBound::Unset());
        return;
    }
    to.Assign(curTokenColors_);
    entry->PieceClean = true;
}

void TVorPaintTokenBreaker::ForgetTokenColors() {
    // The pointers leave the cache before it is cleared, as they may point into it. With a null
    // curTokenEntry_, TakeTokenColors falls back to the filler colours.
    curTokenColors_ = noTokenColors_.get();
    curTokenEntry_ = nullptr;
    pieceEntry_ = nullptr;
    pieceColors_ = fillerColors_.get();
    tokenColors_.clear();
}

// The piece colours are the token's no more.
void TVorPaintTokenBreaker::PieceColorsChanged() {
    if (pieceEntry_ != nullptr) pieceEntry_->PieceClean = false;
}

// The token's bytes before i are used.
void TVorPaintTokenBreaker::AdvanceToken(int32_t i) {
    // With LogicalColumn 5 and i 7, delta is 3: text pointer and tokLeft_ move by 3 bytes and the
    // column becomes 8. Physical columns are left to the caller.
    const int32_t delta = i - (scanPos_.LogicalColumn - 1);
    if (tokLeft_ > 0 && delta > 0) {
        const int32_t d = std::min(delta, tokLeft_);
        tokText_ += d;
        tokLeft_ -= d;
    }
    scanPos_.LogicalColumn = i + 1;
}

void TVorPaintTokenBreaker::RefreshTokenBounds(const TVorTokenBound& pieceEnd) {
    // Needs tokLeft_ as AdvanceToken left it, and must come before TakeTokenColors, which copies
    // the bounds into the piece.
    if (tokLeft_ == 0) {
        // The token ends with this piece: its own frame closes here.
        TVorSelectedColorMergeResult& c = *curTokenColors_;
        c.SetFrameBoundsLog(curTokenStart_.LogicalColumn, pieceEnd.LogicalColumn, curTokenStart_.CellOffset,
                            pieceEnd.CellOffset);
    }
}

TVorTokenRtlInfo TVorPaintTokenBreaker::CurrentRtlInfo() const {
    TVorTokenRtlInfo r;
    if (!inRtlRun_) return r;
    r.RightToLeft = true;
    r.LeftPhysical = rtlRun_.Left;
    r.RightPhysical = rtlRun_.Right;
    r.FirstLogical = rtlRun_.First + 1;
    // AfterLast is the 0-based index behind the run, which equals the 1-based column of its last
    // byte: First 10 and AfterLast 16 give 11 and 16.
    r.LastLogical = rtlRun_.AfterLast;
    return r;
}

void TVorPaintTokenBreaker::EnterRtlRun(int32_t i) {
    // The run is measured to its end over the line's widths, not just to the end of the token,
    // because the right edge where drawing begins depends on its whole width.
    const int32_t end = std::min(charWidthsLen_, viewLineEnd_);
    TRtlRun run;
    run.First = i;
    run.Left = cellPos_;
    int32_t sum = 0;
    int32_t j = i;
    while (j < end && IsRtl(j)) {
        sum += Cells(j);
        j = NextChar(j, end);
    }
    // Extra bytes, tabs and wide characters of the run; the token's text
    // lies on byte i, and every token points into the same line text.
    const char* lineText = tokText_ != nullptr ? tokText_ - (scanPos_.LogicalColumn - 1) : nullptr;
    for (int32_t k = i; k < j; k = NextChar(k, j)) {
        const int32_t cells = Cells(k);
        if (cells <= 0) continue;
        const char b = lineText != nullptr ? lineText[k] : 'x';
        if (b == '\t') {
            run.HasTabs = true;
            run.ExtraBytes += cells + TabExtraBytes - 1;
        } else if (cells > 1) {
            run.HasWide = true;
        } else if (b == ' ') {
            run.ExtraBytes += SpaceExtraBytes;
        }
    }
    run.AfterLast = j;
    run.Right = cellPos_ + sum;
    rtlRun_ = run;
    inRtlRun_ = true;
    // Within the run cellPos_ counts down from the right edge. A run entered at column 5 with
    // three one-cell characters has Left 5 and Right 8, and its first character fills column 7.
    cellPos_ = run.Right;
    scanPos_.PhysicalColumn = run.Right;
}

// Skips what of a right-to-left run lies right of the last or left of the
// first visible column.
void TVorPaintTokenBreaker::SkipRtl() {
    if (!inRtlRun_ || cellPos_ <= firstCol_) {
        if (inRtlRun_ && cellPos_ <= firstCol_) {
            // The rest of the run is left of the visible part.
            int32_t i = scanPos_.LogicalColumn - 1;
            // The run may span several tokens, so they are used up one after another. A token that
            // reaches past the run gives up only its bytes inside it.
            while (tokLeft_ > 0 && i < rtlRun_.AfterLast) {
                const int32_t e = i + tokLeft_;
                if (e <= rtlRun_.AfterLast) {
                    AdvanceToken(e);
                    i = e;
                    if (!FetchToken()) break;
                } else {
                    AdvanceToken(rtlRun_.AfterLast);
                    i = rtlRun_.AfterLast;
                }
            }
            // The text after the run goes on at its right edge, although the run's last character
            // stood at the left one.
            cellPos_ = rtlRun_.Right;
            scanPos_.PhysicalColumn = rtlRun_.Right;
            inRtlRun_ = false;
        }
        return;
    }
    if (cellPos_ > lastCol_) {
        int32_t i = scanPos_.LogicalColumn - 1;
        const int32_t e = i + std::max(tokLeft_, 0);
        // Drops characters whose left edge is at or beyond lastCol_. With lastCol_ 10, cellPos_ 13
        // and one-cell characters, three are dropped and cellPos_ becomes 10. A wide character
        // across the border is kept, and only scanPos_ is clipped.
        while (i < e && IsRtl(i) && cellPos_ - Cells(i) >= lastCol_) {
            cellPos_ -= Cells(i);
            i = NextChar(i, e);
        }
        AdvanceToken(i);
        scanPos_.PhysicalColumn = std::min(scanPos_.PhysicalColumn, lastCol_);
    }
}

bool TVorPaintTokenBreaker::Scan(TVorPaintPiece& piece, int32_t physLimit, int32_t logLimit) {
    pieceColorsTaken_ = false;
    for (int guard = 0;; ++guard) {
        if (!FetchToken()) {
            // The line ended inside a run, so what follows has to start at the run's right edge.
            if (inRtlRun_) {
                cellPos_ = rtlRun_.Right;
                scanPos_.PhysicalColumn = rtlRun_.Right;
                inRtlRun_ = false;
            }
            piece.StartPos = scanPos_;
            piece.Rtl = TVorTokenRtlInfo{};
            piece.Colors = nullptr;
            return false;
        }
        // ScanLtr and ScanRtl set repeat when they only moved on, by skipping hidden bytes or
        // changing direction, and have no piece yet. The return value counts only without it.
        bool repeat = false;
        const bool ok = inRtlRun_ ? ScanRtl(piece, physLimit, logLimit, repeat)
                                  : ScanLtr(piece, physLimit, logLimit, repeat);
        if (!repeat) return ok;
        if (guard > 1000000) return false;  // cannot happen: every repeat uses bytes
    }
}

bool TVorPaintTokenBreaker::ScanLtr(TVorPaintPiece& piece, int32_t physLimit, int32_t logLimit, bool& repeat) {
    int32_t i = scanPos_.LogicalColumn - 1;
    int32_t e = i + tokLeft_;
    // Skip to the first visible column.
    while (cellPos_ < firstCol_ && i < e && !IsRtl(i) && cellPos_ + Cells(i) <= firstCol_) {
        cellPos_ += Cells(i);
        i = NextChar(i, e);
    }
    AdvanceToken(i);
    scanPos_.PhysicalColumn = std::max(scanPos_.PhysicalColumn, cellPos_);
    // A character that begins left of the visible part is cut: with firstCol_ 5 and a tab over
    // columns 1 to 8, the physical column becomes 5 while cellPos_ stays 1, and the piece gets
    // CellOffset 4.
    if (scanPos_.PhysicalColumn < firstCol_ && i < e && cellPos_ + Cells(i) > firstCol_)
        scanPos_.PhysicalColumn = firstCol_;
    if (tokLeft_ > 0 && IsRtl(i)) {
        EnterRtlRun(i);
        SkipRtl();
        repeat = true;
        return false;
    }
    if (tokLeft_ <= 0) {
        repeat = true;
        return false;
    }
    // A physical limit below 1 means none.
    int32_t physEnd = physLimit < 1 ? lastCol_ : std::min(lastCol_, physLimit);
    if (scanPos_.PhysicalColumn >= physEnd) {
        piece.StartPos = scanPos_;
        return false;
    }
    // logLimit is the 1-based column to stop before, so logLimit - 1 is the index of the first
    // byte left out.
    if (logLimit > 0) e = std::min(e, logLimit - 1);
    int32_t c = cellPos_;
    int32_t lastI = i, lastC = c;
    int32_t extra = 0;
    bool tabs = false, wide = false;
    while (i < e && c < physEnd && !IsRtl(i)) {
        lastI = i;
        lastC = c;
        CountChar(i, extra, tabs, wide);
        c += Cells(i);
        i = NextChar(i, e);
    }
    piece.Text = tokText_;
    piece.ByteLength = i + 1 - scanPos_.LogicalColumn;
    piece.TokenAttr = tokAttr_;
    piece.StartPos = scanPos_;
    piece.StartPos.CellOffset = scanPos_.PhysicalColumn - cellPos_;
    const int32_t endPhys = std::min(c, physEnd);
    // When a tab over columns 5 to 8 meets physEnd 7, c is 9, so the piece ends at column 7 with
    // CellOffset -2. The position then goes back to the tab, and the next piece starts with
    // CellOffset 2.
    piece.EndPos = TVorTokenBound{endPhys, i + 1, endPhys - c};
    piece.CellStart = cellPos_;
    piece.ClipStart = piece.StartPos.PhysicalColumn;
    piece.CellEnd = c;
    piece.ClipEnd = piece.EndPos.PhysicalColumn;
    piece.Rtl = TVorTokenRtlInfo{};
    piece.RtlExtraBytes = 0;
    piece.RtlHasTabs = false;
    piece.RtlHasWide = false;
    piece.ExtraBytes = extra;
    piece.HasTabs = tabs;
    piece.HasWide = wide;
    if (physEnd < c) {
        // The last character is cut: the next piece starts inside it.
        i = lastI;
        c = lastC;
    } else {
        physEnd = c;
    }
    // The order matters. Text and start were stored above because AdvanceToken moves them, and the
    // colours are taken before FetchToken, which may make another token's colours current.
    AdvanceToken(i);
    cellPos_ = c;
    scanPos_.PhysicalColumn = std::max(scanPos_.PhysicalColumn, physEnd);
    RefreshTokenBounds(piece.EndPos);
    TakeTokenColors();
    pieceColorsTaken_ = true;
    // Looks ahead so that NextPos and NextRtl already describe the next piece. At the start of a
    // right-to-left run they give its right side.
    if (FetchToken()) {
        const int32_t k = scanPos_.LogicalColumn - 1;
        if (IsRtl(k) && cellPos_ == scanPos_.PhysicalColumn) {
            EnterRtlRun(k);
            SkipRtl();
        }
    }
    piece.NextPos = scanPos_;
    piece.NextPos.CellOffset = inRtlRun_ ? cellPos_ - scanPos_.PhysicalColumn : scanPos_.PhysicalColumn - cellPos_;
    piece.NextRtl = CurrentRtlInfo();
    piece.Colors = pieceColors_;
    return true;
}

bool TVorPaintTokenBreaker::ScanRtl(TVorPaintPiece& piece, int32_t physLimit, int32_t logLimit, bool& repeat) {
    SkipRtl();
    if (!inRtlRun_) {
        repeat = true;
        return false;
    }
    int32_t i = scanPos_.LogicalColumn - 1;
    if (tokLeft_ <= 0) {
        repeat = true;
        return false;
    }
    // The run is used up, or the text no longer runs right to left: scanning goes on from the
    // run's right edge in the other direction.
    if (i >= rtlRun_.AfterLast || !IsRtl(i)) {
        inRtlRun_ = false;
        cellPos_ = rtlRun_.Right;
        scanPos_.PhysicalColumn = rtlRun_.Right;
        repeat = true;
        return false;
    }
    int32_t e = i + tokLeft_;
    // Here the limit is a left border. A missing limit of -1 and one at or beyond the run's right
    // edge both come down to firstCol_.
    int32_t physEnd = physLimit < rtlRun_.Right ? std::max(firstCol_, physLimit) : firstCol_;
    if (logLimit > 0) e = std::min(e, logLimit - 1);
    int32_t c = cellPos_;
    int32_t lastI = i, lastC = c;
    int32_t extra = 0;
    bool tabs = false, wide = false;
    while (i < e && c > physEnd && IsRtl(i)) {
        lastI = i;
        lastC = c;
        CountChar(i, extra, tabs, wide);
        c -= Cells(i);
        i = NextChar(i, e);
    }
    piece.Text = tokText_;
    piece.ByteLength = i + 1 - scanPos_.LogicalColumn;
    piece.TokenAttr = tokAttr_;
    piece.StartPos = scanPos_;
    piece.StartPos.CellOffset = cellPos_ - scanPos_.PhysicalColumn;
    const int32_t endPhys = std::max(c, physEnd);
    piece.EndPos = TVorTokenBound{endPhys, i + 1, c - endPhys};
    // Start and end follow the reading order, so StartPos is the right side. The cell and clip
    // fields are left and right edges in both directions: two one-cell characters read from column
    // 8 give StartPos 8, EndPos 6, CellStart 6 and CellEnd 8.
    piece.CellStart = c;
    piece.ClipStart = piece.EndPos.PhysicalColumn;
    piece.CellEnd = cellPos_;
    piece.ClipEnd = piece.StartPos.PhysicalColumn;
    piece.Rtl = CurrentRtlInfo();
    piece.RtlExtraBytes = rtlRun_.ExtraBytes;
    piece.RtlHasTabs = rtlRun_.HasTabs;
    piece.RtlHasWide = rtlRun_.HasWide;
    piece.ExtraBytes = extra;
    piece.HasTabs = tabs;
    piece.HasWide = wide;
    // Goes back to the cut character only when a limit inside the visible part cut it. At
    // firstCol_ nothing further left is drawn, so no piece has to follow.
    if (c < physEnd && firstCol_ < physEnd) {
        i = lastI;
        c = lastC;
    } else {
        physEnd = std::max(c, physEnd);
    }
    AdvanceToken(i);
    cellPos_ = c;
    scanPos_.PhysicalColumn = std::min(scanPos_.PhysicalColumn, physEnd);
    RefreshTokenBounds(piece.EndPos);
    TakeTokenColors();
    pieceColorsTaken_ = true;
    // SkipRtl may use up the fetched token or leave the run, so tokens are fetched until one has
    // bytes or the run is over.
    while (FetchToken()) {
        SkipRtl();
        if (!inRtlRun_ || tokLeft_ > 0) break;
    }
    if (inRtlRun_) {
        const int32_t k = scanPos_.LogicalColumn - 1;
        if (tokLeft_ <= 0 || k >= rtlRun_.AfterLast || !IsRtl(k)) {
            inRtlRun_ = false;
            cellPos_ = rtlRun_.Right;
            scanPos_.PhysicalColumn = rtlRun_.Right;
        }
    }
    piece.NextPos = scanPos_;
    piece.NextPos.CellOffset = inRtlRun_ ? cellPos_ - scanPos_.PhysicalColumn : scanPos_.PhysicalColumn - cellPos_;
    piece.NextRtl = CurrentRtlInfo();
    piece.Colors = pieceColors_;
    return true;
}

bool TVorPaintTokenBreaker::GetNextHighlighterTokenEx(TVorPaintPiece& piece) {
    const int32_t row = curTextLine_ + 1;
    if (lineState_ == 0) {
        lineState_ = 1;
        TVorPaintPiece p;
        // A logical limit of 1 lets no byte into the piece. This call only moves to the first
        // visible column and finds out the direction there, which the first markup query needs.
        if (Scan(p, -1, 1)) {
            lastNext_ = p.NextPos;
            lastNextRtl_ = p.NextRtl;
        } else {
            lastNext_ = scanPos_;
            if (lastNext_.PhysicalColumn < firstCol_) {
                // Behind the text each column counts as one byte: from logical and physical column
                // 4, firstCol_ 10 gives logical column 10.
                lastNext_.LogicalColumn += firstCol_ - lastNext_.PhysicalColumn;
                lastNext_.PhysicalColumn = firstCol_;
            }
            lastNext_.CellOffset = 0;
            lastNextRtl_ = TVorTokenRtlInfo{};
        }
    }
    if (viewLineEndsEarly_ && lineState_ != 3 && scanPos_.LogicalColumn > viewLineEnd_ + 1) {
        lineState_ = 3;
        wrapBound_ = scanPos_;
    }
    if (lineState_ == 3) {
        nextMarkupPhys_ = INT_MAX;
        nextMarkupLog_ = INT_MAX;
    } else {
        // The manager is asked only when its last answer is missing or has been reached. In
        // right-to-left text the columns fall, so there the border is reached once the position is
        // at or left of it.
        const bool reached =
            nextMarkupPhys_ < 0 ||
            (lastNextRtl_.RightToLeft ? nextMarkupPhys_ >= lastNext_.PhysicalColumn
                                      : lastNext_.PhysicalColumn >= nextMarkupPhys_) ||
            nextMarkupLog_ < 0 || lastNext_.LogicalColumn >= nextMarkupLog_;
        if (reached) {
            int32_t p = -1, l = -1;
            if (markupManager_ != nullptr)
                markupManager_->GetNextMarkupColAfterRowCol(row, lastNext_, lastNextRtl_, p, l);
            // No border means the far end in the direction of reading: column 1 for right-to-left
            // text, otherwise no limit.
            if (p < 1) p = lastNextRtl_.RightToLeft ? 1 : INT_MAX;
            if (l < 1) l = INT_MAX;
            nextMarkupPhys_ = p;
            nextMarkupLog_ = l;
        }
    }
    if (viewLineEndsEarly_) nextMarkupLog_ = std::min(nextMarkupLog_, viewLineEnd_ + 1);

    bool delivered = false;
    if (lineState_ == 1) {
        TVorPaintPiece p;
        if (Scan(p, nextMarkupPhys_, nextMarkupLog_)) {
            // A physical border found for one direction says nothing about the other, so both
            // limits are dropped and the next call asks again.
            if (p.NextRtl.RightToLeft != lastNextRtl_.RightToLeft) {
                nextMarkupPhys_ = -1;
                nextMarkupLog_ = -1;
            }
            lastNext_ = p.NextPos;
            lastNextRtl_ = p.NextRtl;
            piece = p;
            pieceColors_->SetCurrentStartX(piece.StartPos.AsColumnBound());
            pieceColors_->SetCurrentEndX(piece.EndPos.AsColumnBound());
            delivered = true;
        }
    }
    if (!delivered) {
        TVorTokenBound start;
        // Remembered before the state changes to 2, so only the first filler piece after the text
        // can take the end-of-line attribute.
        const bool fromText = lineState_ == 1;
        if (lineState_ == 2 || lineState_ == 3) {
            start = lastNext_;
        } else {
            start = scanPos_;
            if (start.PhysicalColumn < firstCol_) {
                start.LogicalColumn += firstCol_ - start.PhysicalColumn;
                start.PhysicalColumn = firstCol_;
            }
            start.CellOffset = 0;
        }
        if (lineState_ != 3) lineState_ = 2;
        if (start.PhysicalColumn >= lastCol_) return false;
        piece = TVorPaintPiece{};
        static const char kSpace[] = " ";
        piece.Text = kSpace;
        // One space stands for the whole filler, however wide it is; the width is in the bounds.
        piece.ByteLength = 1;
        TVorTokenBound end;
        end.PhysicalColumn = nextMarkupPhys_ < 1 ? lastCol_ : std::min(nextMarkupPhys_, lastCol_);
        end.CellOffset = 0;
        // The distance between logical and physical columns stays as at the start. From physical
        // 10 and logical 14, an end at 80 is logical 84; a markup border at logical 20 moves it
        // back by 64, to physical 16.
        end.LogicalColumn = end.PhysicalColumn + start.LogicalColumn - start.PhysicalColumn;
        if (nextMarkupLog_ > 0 && nextMarkupLog_ < end.LogicalColumn) {
            end.PhysicalColumn -= end.LogicalColumn - nextMarkupLog_;
            end.LogicalColumn = nextMarkupLog_;
        }
        lastNext_ = end;
        if (lastNextRtl_.RightToLeft) {
            nextMarkupPhys_ = -1;
            nextMarkupLog_ = -1;
        }
        lastNextRtl_ = TVorTokenRtlInfo{};
        piece.StartPos = start;
        piece.EndPos = end;
        piece.CellStart = piece.ClipStart = start.PhysicalColumn;
        piece.CellEnd = piece.ClipEnd = end.PhysicalColumn;
        piece.NextPos = end;
        // The filler colours belong to no cache entry. With pieceEntry_ null, PieceColorsChanged
        // leaves the entries as they are.
        pieceEntry_ = nullptr;
        pieceColors_ = fillerColors_.get();
        TVorSelectedColorMergeResult& c = *pieceColors_;
        c.Clear();
        if (fromText && haveEolAttr_ && tokAttr_ != nullptr) {
            c.Assign(tokAttr_);
            if (c.Foreground() == clNone) c.SetForeground(ForegroundColor);
            if (c.Background() == clNone) c.SetBackground(BackgroundColor);
            c.SetStyleMask({});
        } else {
            c.SetForeground(ForegroundColor);
            c.SetBackground(BackgroundColor);
            c.SetStyle({});
            c.SetStyleMask({});
        }
        piece.Colors = pieceColors_;
    }
    TVorSelectedColorMergeResult& colors = *pieceColors_;
    if (markupManager_ != nullptr) {
        if (lineState_ == 3)
            markupManager_->MergeMarkupAttributeAtWrapEnd(row, wrapBound_, colors);
        else
            markupManager_->MergeMarkupAttributeAtRowCol(row, piece.StartPos, piece.EndPos, piece.Rtl, colors);
    }
    // A markup merged into the piece colours: they are the token's no more.
    if (colors.HasPendingLayers()) PieceColorsChanged();
    colors.ProcessMergeInfo();
    piece.Colors = &colors;
    // Text in its own background colour could not be seen, so it gets the default background, or
    // the inverse when that is the colour in question: 0xFFFFFF becomes 0. The change is made in
    // the piece colours, so the cached copy must not be reused as it is.
    if (colors.Foreground() == colors.Background()) {
        PieceColorsChanged();
        if (colors.Background() == BackgroundColor)
            colors.SetForeground(~colors.Background() & 0xFFFFFF);
        else
            colors.SetForeground(BackgroundColor);
    }
    return true;
}

}  // namespace vor
