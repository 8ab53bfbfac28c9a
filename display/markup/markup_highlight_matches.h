#pragma once
// Match ranges and the markup that colours them.
//
// TVorMarkupHighAllMatchList is a sorted array of text ranges: each match is
// a start point and an end point (byte column, line; the end just after the
// match), in text order, none overlapping the next. It also reads as a list
// of 2 x Count points, the start of match k at 2k and its end at 2k + 1.
//
// TVorEditMarkupHighlightMatches colours every range of its list. Painting
// walks the list with a cursor per row: one binary search per row, then a
// forward walk per token piece.

#include <cstdint>
#include <memory>
#include <string>

#include "base/int_helpers.h"
#include "model/edit_markup.h"
#include "text/edit_storage_mem.h"

namespace vor {

// One match: 16 bytes, start column, start line, end column, end line.
struct TVorMatchRecord {
    int32_t StartX = 0;
    int32_t StartY = 0;
    int32_t EndX = 0;
    int32_t EndY = 0;
};
static_assert(sizeof(TVorMatchRecord) == 16);

class TVorMarkupHighAllMatchList : public TVorEditStorageMemPod<TVorMatchRecord> {
public:
    // Count 0, capacity 256.
    TVorMarkupHighAllMatchList();

    // Raised by every change of the list (wraps).
    uint32_t ChangeStamp() const { return changeStamp_; }

    // Growing past the capacity doubles the larger of capacity and count;
    // shrinking may halve the capacity (MaybeReduceCapacity).
    void SetCount(int32_t newCount) override;
    // Halves a capacity above 512 that is more than four times the count.
    bool MaybeReduceCapacity();
    // Opens `count` empty records at index; ignored when index > Count().
    void InsertRows(int32_t index, int32_t count) override;
    // Removes up to `count` records from index; ignored when index >= Count().
    void DeleteRows(int32_t index, int32_t count) override;
    void Delete(int32_t index, int32_t count) { DeleteRows(index, count); }
    // Inserts one match at index (0 .. Count()).
    void Insert(int32_t index, TPoint start, TPoint end);

    // The first match whose end line is at or after `line`; Count() when none.
    int32_t IndexOfFirstMatchForLine(int32_t line) const;
    // The last match whose start line is at or before `line`; -1 when none.
    int32_t IndexOfLastMatchForLine(int32_t line) const;

    TPoint StartPoint(int32_t index) const;
    TPoint EndPoint(int32_t index) const;
    // Point k: the start of match k / 2 (k even) or its end (k odd).
    TPoint Point(int32_t k) const;
    int32_t PointCount() const { return 2 * Count(); }

private:
    uint32_t changeStamp_ = 0;
};

class TVorEditMarkupHighlightMatches : public TVorEditMarkup {
public:
    explicit TVorEditMarkupHighlightMatches(TVorEditBase* edit = nullptr);
    ~TVorEditMarkupHighlightMatches() override;

    // The list, made by CreateMatchList at its first use.
    TVorMarkupHighAllMatchList& Matches();

    virtual bool HasDisplayAbleMatches();
    virtual std::unique_ptr<TVorMarkupHighAllMatchList> CreateMatchList();
    virtual int32_t MarkupIdForMatch(int32_t matchIndex);
    virtual TVorSelectedColor* MarkupInfoForId(int32_t id);

    // The id of the match covering startCol in row (the row must be the
    // prepared one), -1 none; its start and end column on this row (-1 for
    // a side that lies on another row).
    int32_t MatchAtRowCol(int32_t row, const TVorTokenBound& startCol, int32_t& startColumn, int32_t& endColumn);

    void PrepareMarkupForRow(int32_t row) override;
    void BeginMarkup() override;
    void EndMarkup() override;
    TVorSelectedColor* GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                  const TVorTokenRtlInfo& rtlInfo) override;
    void GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol, const TVorTokenRtlInfo& rtlInfo,
                                     int32_t& nextPhys, int32_t& nextLog) override;
    std::string ClassName() const override { return "TVorEditMarkupHighlightMatches"; }

protected:
    // Forgets the row cursor.
    void ResetRowCursor() { currentRow_ = -1; }
    int32_t NextPosIdx() const { return nextPosIdx_; }
    int32_t CurrentRow() const { return currentRow_; }

private:
    std::unique_ptr<TVorMarkupHighAllMatchList> matches_;
    int32_t nextPosIdx_ = -1;
    int32_t currentRow_ = -1;
};

}  // namespace vor
