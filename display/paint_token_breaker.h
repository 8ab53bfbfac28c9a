#pragma once
// Cuts one view line into the pieces the text area draws from left to
// right. The display view delivers the line's highlighter tokens; the
// breaker cuts them wherever the colouring can change: at the next markup
// boundary, where the writing direction changes, at the first and last
// visible column and at token ends. Each piece carries one merged colour set
// (the token's colours with the markups merged over them). After the text,
// filler pieces reach up to the last visible column so that colours that
// apply past the line end (selection, current line) are painted too.
//
// Columns: physical = screen cells from 1, logical = byte columns from 1,
// byte indexes from 0. The per-byte width array of the line (bits 0-6 the
// cells of the character starting there, bit 7 right-to-left) drives the
// walk; bytes beyond it count as one cell, left to right.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/markup/markup_manager.h"
#include "highlight/selected_color.h"
#include "model/edit_markup.h"
#include "text/display_view.h"

namespace vor {

class TVorEditStrings;
class TVorHighlighterAttributes;

struct TVorPaintPiece {
    const char* Text = nullptr;
    int32_t ByteLength = 0;
    TVorHighlighterAttributes* TokenAttr = nullptr;
    TVorSelectedColorMergeResult* Colors = nullptr;  // owned by the breaker; valid until the next call
    TVorTokenBound StartPos;
    TVorTokenBound EndPos;
    int32_t CellStart = 0;
    int32_t ClipStart = 0;
    int32_t CellEnd = 0;
    int32_t ClipEnd = 0;
    TVorTokenRtlInfo Rtl;
    int32_t RtlExtraBytes = 0;
    bool RtlHasTabs = false;
    bool RtlHasWide = false;
    int32_t ExtraBytes = 0;
    bool HasTabs = false;
    bool HasWide = false;
    TVorTokenBound NextPos;
    TVorTokenRtlInfo NextRtl;
};

class TVorPaintTokenBreaker : public TVorObject {
public:
    TVorPaintTokenBreaker();
    ~TVorPaintTokenBreaker() override;

    void Prepare(TVorDisplayView* displayView, TVorEditStrings* linesView, TVorEditMarkupManager* markupManager,
                 int32_t firstCol, int32_t lastCol);
    // Starts a row; textLine receives the 0-based text line.
    void SetHighlighterTokensLine(int32_t viewLine, int32_t& textLine);
    bool GetNextHighlighterTokenEx(TVorPaintPiece& piece);
    // Empties the width arrays and stops borrowing.
    void Finish();

    // The row's per-byte widths (valid after SetHighlighterTokensLine).
    const uint8_t* CharWidths() const { return charWidths_; }
    int32_t CharWidthsLen() const { return charWidthsLen_; }

    // What the display view hands over for each row is recorded into
    // `record` (nullptr: nothing is recorded) from SetHighlighterTokensLine
    // on: the line with its widths, and every token as it is pulled. Two
    // rows that pull the same record give the same pieces while the
    // markups, colours and columns stay.
    void RecordTokensInto(std::string* record) { tokenRecord_ = record; }
    // Whether the record of the current row holds the whole row's
    // widths (a very long line's are left out: it cannot be compared).
    bool RecordComplete() const { return recordComplete_; }
    // Pulls the current row's tokens from the view as far as `recorded`
    // goes (the record fills on); false at the first difference.
    bool PullsRecordedTokens(std::string_view recorded);

    TColor BackgroundColor = clWindow;
    TColor ForegroundColor = clWindowText;
    int32_t SpaceExtraBytes = 0;
    int32_t TabExtraBytes = 0;

private:
    struct TRtlRun {
        int32_t Left = 0;
        int32_t Right = 0;
        int32_t First = 0;      // byte index
        int32_t AfterLast = 0;  // byte index after the run
        int32_t ExtraBytes = 0;
        bool HasTabs = false;
        bool HasWide = false;
    };

    int32_t Cells(int32_t i) const;
    bool IsRtl(int32_t i) const;
    int32_t NextChar(int32_t i, int32_t limit) const;
    void CountChar(int32_t i, int32_t& extra, bool& tabs, bool& wide) const;
    bool FetchToken();
    bool PullToken(TVorViewToken& token);
    void RecordLine(std::string& record, int32_t textLine, int32_t firstByte, int32_t length);
    void AdvanceToken(int32_t i);
    void SetTokenColors();
    void RefreshTokenBounds(const TVorTokenBound& pieceEnd);
    void EnterRtlRun(int32_t i);
    void SkipRtl();
    TVorTokenRtlInfo CurrentRtlInfo() const;
    bool Scan(TVorPaintPiece& piece, int32_t physLimit, int32_t logLimit);
    bool ScanLtr(TVorPaintPiece& piece, int32_t physLimit, int32_t logLimit, bool& repeat);
    bool ScanRtl(TVorPaintPiece& piece, int32_t physLimit, int32_t logLimit, bool& repeat);

    int32_t firstCol_ = 1;
    int32_t lastCol_ = 1;
    TVorDisplayView* displayView_ = nullptr;
    TVorEditStrings* linesView_ = nullptr;
    TVorEditMarkupManager* markupManager_ = nullptr;
    const uint8_t* charWidths_ = nullptr;
    std::vector<uint8_t> ownCharWidths_;
    bool borrowsWidths_ = false;
    int32_t charWidthsLen_ = 0;
    int32_t curTextLine_ = 0;
    int32_t viewLineStart_ = 1;
    int32_t viewLineEnd_ = 0;
    bool viewLineEndsEarly_ = false;
    std::string* tokenRecord_ = nullptr;
    bool recordComplete_ = false;
    // The current token: its text at the scan position, the bytes left (-1:
    // no more tokens) and its attribute.
    const char* tokText_ = nullptr;
    int32_t tokLeft_ = 0;
    TVorHighlighterAttributes* tokAttr_ = nullptr;
    bool haveEolAttr_ = false;
    TVorTokenBound curTokenStart_;
    // The current token's colours: the attribute's colour set with the
    // default colours filled in, made once per attribute and paint (the
    // frame bounds are the current token's). Each attribute also keeps the
    // colours its pieces are handed in, a copy of the token colours while
    // PieceClean (nothing merged into it or changed in it since the copy
    // but the bounds).
    TVorSelectedColorMergeResult* curTokenColors_ = nullptr;
    std::unique_ptr<TVorSelectedColorMergeResult> noTokenColors_;
    struct TTokenColorsEntry {
        const TVorHighlighterAttributes* Attr = nullptr;
        std::unique_ptr<TVorSelectedColorMergeResult> Colors;
        std::unique_ptr<TVorSelectedColorMergeResult> Piece;
        bool PieceClean = false;
    };
    std::vector<std::unique_ptr<TTokenColorsEntry>> tokenColors_;
    TTokenColorsEntry* curTokenEntry_ = nullptr;
    TColor tokenColorsFore_ = clNone;
    TColor tokenColorsBack_ = clNone;
    TVorTokenBound wrapBound_;
    TVorTokenBound scanPos_;
    int32_t cellPos_ = 1;
    bool inRtlRun_ = false;
    TRtlRun rtlRun_;
    int32_t nextMarkupPhys_ = -1;
    int32_t nextMarkupLog_ = -1;
    TVorTokenBound lastNext_;
    TVorTokenRtlInfo lastNextRtl_;
    int32_t lineState_ = 0;
    // The colours of the piece being built: an attribute's piece colours
    // (pieceEntry_ the attribute's entry), or fillerColors_ (pieceEntry_
    // nullptr).
    TVorSelectedColorMergeResult* pieceColors_ = nullptr;
    std::unique_ptr<TVorSelectedColorMergeResult> fillerColors_;
    TTokenColorsEntry* pieceEntry_ = nullptr;
    void TakeTokenColors();
    void ForgetTokenColors();
    void PieceColorsChanged();
    // The piece being built takes the token's colours before the next token
    // replaces them.
    bool pieceColorsTaken_ = false;
};

}  // namespace vor
