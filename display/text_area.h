#pragma once
// The painting surface that shows the text: the character-grid metrics
// (cell width, line height, how many columns and rows fit), the text
// rectangle inside the padding, the scroll position used for painting (top
// view line and left column) and the conversions between pixels and screen
// rows and columns. Its painter walks the visible rows, lets the token
// breaker cut each row into pieces with one merged colour set each, and
// draws them with the text drawer: backgrounds, frames, the right edge,
// divider lines, visible tabs and spaces, tab expansion, wide characters and
// right-to-left runs.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/editor_types.h"
#include "base/method_list.h"
#include "base/notify_event.h"
#include "display/paint_token_breaker.h"
#include "display/text_drawer.h"
#include "highlight/selected_color.h"
#include "model/surface.h"

namespace vor {

class TVorCustomHighlighter;
class TVorEditMarkupManager;
class TVorEditStrings;

using TVorTextAreaStatusEvent = TVorMethod<void(TVorObject* sender, TVorStatusChanges changes)>;

// Flags of PixelsToRowColumn.
inline constexpr uint32_t ptrcAllowPastLastRow = 2;
inline constexpr uint32_t ptrcNoRounding = 4;

class TVorTextArea : public TVorSurface {
public:
    TVorTextArea(TVorCustomControl* owner, TheTextDrawer* textDrawer);
    ~TVorTextArea() override;

    void BoundsChanged() override;
    void DoPaint(TVorCanvas& canvas, const TRect& rect) override;
    void Assign(const TVorSurface& source) override;
    void InvalidateLines(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset) override;
    virtual void PaintTextLines(TRect clip, int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol);

    // ---- metrics
    int32_t CharsInWindow() const { return charsInWindow_; }
    int32_t LinesInWindow() const { return linesInWindow_; }
    int32_t CharWidth() const { return charWidth_; }
    int32_t LineHeight() const { return lineHeight_; }
    TRect TextBounds() const { return textBounds_; }
    int32_t Padding(int32_t side) const;
    void SetPadding(int32_t side, int32_t value);
    int32_t ExtraCharSpacing() const { return extraCharSpacing_; }
    void SetExtraCharSpacing(int32_t value);
    int32_t ExtraLineSpacing() const { return extraLineSpacing_; }
    void SetExtraLineSpacing(int32_t value);
    void RecalcMetrics();

    // ---- scroll position (no repaint; the editor invalidates)
    int32_t TopLine() const { return topLine_; }
    void SetTopLine(int32_t value) { topLine_ = value < 1 ? 1 : value; }
    int32_t LeftChar() const { return leftChar_; }
    void SetLeftChar(int32_t value) { leftChar_ = value; }

    // ---- conversions
    int32_t ScreenColumnToXValue(int32_t col) const;
    // (column, row from 0) -> pixel of the cell's top-left corner.
    TPoint RowColumnToPixels(TPoint rowCol) const;
    // pixel -> (column, row from 0); flags ptrcAllowPastLastRow, ptrcNoRounding.
    TPoint PixelsToRowColumn(TPoint pixels, uint32_t flags) const;

    // ---- appearance and sources
    TColor ForegroundColor() const { return foregroundColor_; }
    void SetForegroundColor(TColor value) { foregroundColor_ = value; }
    TColor BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(TColor value) { backgroundColor_ = value; }
    TColor RightEdgeColor() const { return rightEdgeColor_; }
    void SetRightEdgeColor(TColor value) { rightEdgeColor_ = value; }
    int32_t RightEdgeColumn() const { return rightEdgeColumn_; }
    void SetRightEdgeColumn(int32_t value) { rightEdgeColumn_ = value; }
    bool RightEdgeVisible() const { return rightEdgeVisible_; }
    void SetRightEdgeVisible(bool value) { rightEdgeVisible_ = value; }
    TVorVisibleSpecialChars VisibleSpecialChars() const { return visibleSpecialChars_; }
    void SetVisibleSpecialChars(TVorVisibleSpecialChars value) { visibleSpecialChars_ = value; }
    TVorCustomHighlighter* Highlighter() const { return highlighter_; }
    void SetHighlighter(TVorCustomHighlighter* value) { highlighter_ = value; }
    TVorEditStrings* LinesView() const { return linesView_; }
    void SetLinesView(TVorEditStrings* value) { linesView_ = value; }
    TVorEditMarkupManager* MarkupManager() const { return markupManager_; }
    void SetMarkupManager(TVorEditMarkupManager* value) { markupManager_ = value; }
    TheTextDrawer* TextDrawer() const { return textDrawer_; }
    TVorSelectedColor& MarkupInfoRightEdge() { return *colorSet1_; }
    TVorSelectedColor& MarkupInfoInternal() { return *colorSet2_; }

    TVorTextAreaStatusEvent OnStatusChange;
    void AddTextSizeChangeHandler(const TVorNotifyEvent& handler) { textSizeChangeList_.Add(handler); }
    void RemoveTextSizeChangeHandler(const TVorNotifyEvent& handler) { textSizeChangeList_.Remove(handler); }

    // The rows painted into kept pixels are painted anew next time, even
    // where their content is the same (something drew over them).
    void ForgetPaintedRows() { keptRows_.clear(); }

private:
    // A piece of the row being painted with what it is drawn with: its
    // colours, and its text copied (so that nothing the breaker does for
    // the next piece can move it).
    struct TRowPiece {
        TVorPaintPiece Piece;
        TColor Foreground = clNone;
        TColor Background = clNone;
        uint8_t Style = 0;
        std::array<TColor, 4> FrameColors{};
        std::array<TVorLineStyle, 4> FrameStyles{};
        size_t TextOffset = 0;  // in rowText_: the piece's text, or its whole run when right to left
    };

    void DoDrawerFontChanged(TVorObject* sender);
    // Takes the pieces of the row from the breaker into rowPieces_ and
    // rowText_, and describes all the row's pixels depend on in rowKey_.
    // Returns, when checkInk, whether no text of the row draws ink outside
    // the row (false without checkInk).
    bool CollectRow(int32_t clipLeft0, int32_t clipRight, TColor divider, bool checkInk);
    // What the pixels of every row depend on beside its pieces: the
    // metrics, colours, columns and clip of the paint and the divider.
    void AppendRowHead(std::string& key, int32_t clipLeft0, int32_t clipRight, TColor divider) const;
    // Whether the kept pixels of the row can stay without collecting it:
    // they were invalidated only because the row's highlighting may have
    // changed, and the view hands over the tokens it had when they were
    // painted (pulling them for the breaker's record).
    bool KeptRowStays(size_t row, const TRect& rowRect, int32_t clipLeft0, int32_t clipRight, TColor divider);
    bool TextInkWithinRow(const TRowPiece& piece);
    void DrawRow(TRect tokenRect, int32_t clipLeft0, int32_t rowTop, int32_t rowBottom, TColor divider);
    void DrawPiece(TRowPiece& piece, TRect& tokenRect, int32_t rowTop, int32_t rowBottom);
    // Fills what of [left, right) in the row no piece filled.
    void FillUncovered(int32_t left, int32_t right, int32_t rowTop, int32_t rowBottom);
    TVorNotifyEvent FontChangeHandler() { return TVorNotifyEvent(this, &TVorTextArea::DoDrawerFontChanged); }

    int32_t charsInWindow_ = 0;
    int32_t charWidth_ = 0;
    int32_t linesInWindow_ = 0;
    TVorNotifyEventList textSizeChangeList_;
    int32_t lineHeight_ = 0;
    TVorCanvas* canvas_ = nullptr;
    TheTextDrawer* textDrawer_;  // not owned
    const int32_t* paintAdvances_ = nullptr;
    TVorEditStrings* linesView_ = nullptr;
    TVorCustomHighlighter* highlighter_ = nullptr;
    TVorEditMarkupManager* markupManager_ = nullptr;
    std::unique_ptr<TVorPaintTokenBreaker> tokenBreaker_;
    std::unique_ptr<TVorSelectedColor> colorSet1_;
    std::unique_ptr<TVorSelectedColor> colorSet2_;
    TColor foregroundColor_ = clWindowText;
    TColor backgroundColor_ = clWindow;
    TColor rightEdgeColor_ = clSilver;
    TRect textBounds_;
    int32_t padding_[4] = {0, 0, 0, 0};
    int32_t extraCharSpacing_ = 0;
    int32_t extraLineSpacing_ = 0;
    int32_t lineSpacingCorrection_ = 0;
    TVorVisibleSpecialChars visibleSpecialChars_;
    int32_t rightEdgeColumn_ = 80;
    bool rightEdgeVisible_ = true;
    int32_t topLine_ = 1;
    int32_t leftChar_ = 1;
    // Per paint request.
    bool rightEdgeInClip_ = false;
    int32_t rightEdgeX_ = 0;
    TRect clip_;
    std::string expansion_;
    int32_t rtlPreparedFirst_ = -1;
    int32_t rtlPreparedLen_ = 0;
    const uint8_t* rowWidths_ = nullptr;
    int32_t rowWidthsLen_ = 0;
    // The spans [left, right) of the row that its pieces filled to the
    // full row height, while they are recorded (rows that are not filled
    // as a whole first).
    bool recordCover_ = false;
    std::vector<std::pair<int32_t, int32_t>> rowCover_;
    std::vector<TRowPiece> rowPieces_;
    std::string rowText_;
    std::string rowKey_;
    // The tokens the view handed over for the row being painted (recorded
    // by the breaker while pixels are kept).
    std::string rowTokens_;
    // Painting into kept pixels (TVorCanvas::RetainedPixels): their number,
    // and per screen row the key of what was painted there as a whole
    // (empty: not known) with the view's tokens it was painted from. A row
    // whose key is the same again is left as it is; so is one whose
    // highlighting alone may have changed when its tokens are the same.
    struct TKeptRow {
        std::string Key;
        std::string Tokens;
        void Forget() {
            Key.clear();
            Tokens.clear();
        }
    };
    uint64_t paintedPixels_ = 0;
    std::vector<TKeptRow> keptRows_;
};

}  // namespace vor
