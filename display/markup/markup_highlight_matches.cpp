/*
 * Keeps text matches as a list of start and end points ordered by line, and tells a row-by-row
 * painter which match covers a column and where the next colour change lies. Binary searches find
 * the first match for a row. Painting then treats the list as one flat run of points, walked by
 * nextPosIdx_. PrepareMarkupForRow must set that index for a row before the column lookups, which
 * share it and answer "none" for another row.
 */
#include "display/markup/markup_highlight_matches.h"

#include <algorithm>

#include "base/range_error.h"

namespace vor {

TVorMarkupHighAllMatchList::TVorMarkupHighAllMatchList() { SetCapacity(256); }

void TVorMarkupHighAllMatchList::SetCount(int32_t newCount) {
    if (newCount == Count()) return;
    // Checked before the change stamp moves, so a rejected count leaves the list unchanged.
    if (newCount < 0) throw ERangeError("Range check error: match count " + std::to_string(newCount));
    ++changeStamp_;
    if (newCount < Capacity()) {
        TVorEditStorageMemPod<TVorMatchRecord>::SetCount(newCount);
        MaybeReduceCapacity();
        return;
    }
    // Doubling is done in 64 bits so that it cannot overflow before the narrowing. With capacity
    // 256, a count of 256 already grows it to 512, and a count of 300 gives 600.
    const int64_t grown = 2 * static_cast<int64_t>(std::max(Capacity(), newCount));
    SetCapacity(CheckedNarrow<int32_t>(grown));
    TVorEditStorageMemPod<TVorMatchRecord>::SetCount(newCount);
}

// Halves the capacity at most once per call, when less than a quarter is used. At capacity 1024,
// 255 entries shrink it to 512 while 256 entries leave it alone.
bool TVorMarkupHighAllMatchList::MaybeReduceCapacity() {
    if (Capacity() <= 512 || 4 * static_cast<int64_t>(Count()) >= Capacity()) return false;
    SetCapacity(Capacity() / 2);
    return true;
}

void TVorMarkupHighAllMatchList::InsertRows(int32_t index, int32_t count) {
    if (index < 0 || count < 0) ListIndexOutOfBounds(index);
    // An index past the end is ignored, whereas index == Count() appends.
    if (index > Count() || count == 0) return;
    const int32_t old = Count();
    // The list must grow before the tail moves up, or the move would write past the end.
    SetCount(CheckedNarrow<int32_t>(static_cast<int64_t>(old) + count));
    if (index < old) Move(index, index + count, old - index);
    for (int32_t i = index; i < index + count; ++i) Item(i) = TVorMatchRecord{};
}

void TVorMarkupHighAllMatchList::DeleteRows(int32_t index, int32_t count) {
    if (index < 0 || count < 0) ListIndexOutOfBounds(index);
    if (index >= Count() || count == 0) return;
    // A count reaching past the end is cut: with 10 entries, index 8 and count 5 remove two.
    count = std::min(count, Count() - index);
    const int32_t after = Count() - (index + count);
    // The tail moves down before the count drops, because SetCount may also shrink the storage.
    if (after > 0) Move(index + count, index, after);
    SetCount(Count() - count);
}

void TVorMarkupHighAllMatchList::Insert(int32_t index, TPoint start, TPoint end) {
    // Stricter than InsertRows, which returns silently for an index past the end; the write below
    // would then miss the list.
    if (index < 0 || index > Count()) ListIndexOutOfBounds(index);
    InsertRows(index, 1);
    Item(index) = TVorMatchRecord{start.x, start.y, end.x, end.y};
}

int32_t TVorMarkupHighAllMatchList::IndexOfFirstMatchForLine(int32_t line) const {
    int32_t lo = 0, hi = Count();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (Item(mid).EndY >= line)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Last match starting on or before the line, or -1 if there is none. When no match touches the
// line, the result is below IndexOfFirstMatchForLine, so a loop from first to last runs zero
// times.
int32_t TVorMarkupHighAllMatchList::IndexOfLastMatchForLine(int32_t line) const {
    int32_t lo = 0, hi = Count();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (Item(mid).StartY <= line)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

TPoint TVorMarkupHighAllMatchList::StartPoint(int32_t index) const {
    const TVorMatchRecord& r = Item(index);
    return TPoint{r.StartX, r.StartY};
}

TPoint TVorMarkupHighAllMatchList::EndPoint(int32_t index) const {
    const TVorMatchRecord& r = Item(index);
    return TPoint{r.EndX, r.EndY};
}

// Even k is the start and odd k the end of match k / 2, so k = 5 is the end of match 2.
TPoint TVorMarkupHighAllMatchList::Point(int32_t k) const {
    CheckIndex(k, static_cast<size_t>(PointCount()));
    return (k & 1) == 0 ? StartPoint(k / 2) : EndPoint(k / 2);
}

// ---------------------------------------------------------------------------

TVorEditMarkupHighlightMatches::TVorEditMarkupHighlightMatches(TVorEditBase* edit) : TVorEditMarkup(edit) {}

TVorEditMarkupHighlightMatches::~TVorEditMarkupHighlightMatches() = default;

TVorMarkupHighAllMatchList& TVorEditMarkupHighlightMatches::Matches() {
    if (!matches_) matches_ = CreateMatchList();
    return *matches_;
}

bool TVorEditMarkupHighlightMatches::HasDisplayAbleMatches() { return Matches().Count() > 0; }

std::unique_ptr<TVorMarkupHighAllMatchList> TVorEditMarkupHighlightMatches::CreateMatchList() {
    return std::make_unique<TVorMarkupHighAllMatchList>();
}

// A single id serves all matches here; a negative id would leave the match unpainted.
int32_t TVorEditMarkupHighlightMatches::MarkupIdForMatch(int32_t) { return 0; }

TVorSelectedColor* TVorEditMarkupHighlightMatches::MarkupInfoForId(int32_t) { return &MarkupInfo(); }

void TVorEditMarkupHighlightMatches::BeginMarkup() { currentRow_ = -1; }
void TVorEditMarkupHighlightMatches::EndMarkup() { currentRow_ = -1; }

void TVorEditMarkupHighlightMatches::PrepareMarkupForRow(int32_t row) {
    currentRow_ = -1;
    if (!HasDisplayAbleMatches()) return;
    currentRow_ = row;
    TVorMarkupHighAllMatchList& m = Matches();
    nextPosIdx_ = 2 * m.IndexOfFirstMatchForLine(row);
    if (nextPosIdx_ < m.PointCount() && m.Point(nextPosIdx_).y < row) ++nextPosIdx_;
}

int32_t TVorEditMarkupHighlightMatches::MatchAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                      int32_t& startColumn, int32_t& endColumn) {
    startColumn = -1;
    endColumn = -1;
    if (currentRow_ != row || nextPosIdx_ < 0) return -1;
    TVorMarkupHighAllMatchList& m = Matches();
    const int32_t pc = m.PointCount();
    const int32_t c = startCol.LogicalColumn;
    // Skips the points at or before the column. A match from column 3 to 7 thus covers 3 but no
    // longer 7.
    while (nextPosIdx_ < pc) {
        const TPoint p = m.Point(nextPosIdx_);
        if (p.y != row || p.x > c) break;
        ++nextPosIdx_;
    }
    if (nextPosIdx_ >= pc) return -1;
    int32_t i = nextPosIdx_ - 1;
    while (i >= 0) {
        const TPoint p = m.Point(i);
        if (p.y != row || p.x <= c) break;
        --i;
    }
    // The last point at or before the column decides: a start (even) means the column is inside
    // that match, an end (odd) means it lies between matches.
    if (i < 0 || (i & 1) != 0) return -1;
    const int32_t k = i / 2;
    const TPoint s = m.StartPoint(k);
    const TPoint e = m.EndPoint(k);
    // -1 marks a side of the match that lies on another row.
    startColumn = s.y == row ? s.x : -1;
    endColumn = e.y == row ? e.x : -1;
    return MarkupIdForMatch(k);
}

TVorSelectedColor* TVorEditMarkupHighlightMatches::GetMarkupAttributeAtRowCol(int32_t row,
                                                                              const TVorTokenBound& startCol,
                                                                              const TVorTokenRtlInfo&) {
    if (!HasDisplayAbleMatches()) return nullptr;
    int32_t s = -1, e = -1;
    const int32_t id = MatchAtRowCol(row, startCol, s, e);
    if (id < 0) return nullptr;
    TVorSelectedColor* c = MarkupInfoForId(id);
    if (c != nullptr) c->SetFrameBoundsLog(s, e);
    return c;
}

// Reports the nearest start or end strictly right of the column on this row, as a logical column
// only; nextPhys stays -1. For a match from 3 to 7, column 1 gives 3 and column 3 gives 7.
void TVorEditMarkupHighlightMatches::GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol,
                                                                 const TVorTokenRtlInfo&, int32_t& nextPhys,
                                                                 int32_t& nextLog) {
    nextPhys = -1;
    nextLog = -1;
    if (!HasDisplayAbleMatches() || currentRow_ != row || nextPosIdx_ < 0) return;
    TVorMarkupHighAllMatchList& m = Matches();
    const int32_t pc = m.PointCount();
    if (nextPosIdx_ >= pc || m.Point(nextPosIdx_).y > row) return;
    const int32_t c = startCol.LogicalColumn;
    while (nextPosIdx_ < pc) {
        const TPoint p = m.Point(nextPosIdx_);
        if (p.y != row || p.x > c) break;
        ++nextPosIdx_;
    }
    if (nextPosIdx_ < pc) {
        const TPoint p = m.Point(nextPosIdx_);
        if (p.y == row) nextLog = p.x;
    }
}

}  // namespace vor
