/*
 * Finds the occurrences of a search term around the visible part of the text and keeps them, in
 * text order, in a match list for painting. The base class records which range has been searched
 * and which lines an edit made invalid; ValidateMatches then repairs the list by searching the gap
 * and the missing ends, or starts over. While painting is locked or the editor is hidden, the work
 * is put off. One derived class holds the term and options and runs the search engine; the next
 * takes its term from the word or selection at the caret.
 */
#include "display/markup/markup_highlight_all.h"

#include <algorithm>

#include "display/markup/markup_bracket.h"
#include "highlight/highlighter_base.h"
#include "model/edit_base.h"
#include "model/edit_caret.h"
#include "model/edit_selection.h"
#include "model/lines_handlers.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

constexpr int32_t kToEnd = TVorEditMarkupHighlightAllBase::kToTheEnd;

bool Before(TPoint a, TPoint b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }
bool AtOrBefore(TPoint a, TPoint b) { return !Before(b, a); }
// A point counts as unset by its line alone, which is why the code below clears one by setting y
// to -1 and leaves x as it was.
bool IsSet(TPoint p) { return p.y >= 1; }
TPoint Later(TPoint a, TPoint b) { return Before(a, b) ? b : a; }

// Line arithmetic that stays inside 1 .. kToEnd.
int32_t AddLines(int32_t line, int64_t delta) {
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(line) + delta, 1, kToEnd));
}

}  // namespace

// ===========================================================================
// TVorEditMarkupHighlightAllBase

TVorEditMarkupHighlightAllBase::TVorEditMarkupHighlightAllBase(TVorEditBase* edit)
    : TVorEditMarkupHighlightMatches(edit) {
    markupEnabled_ = MarkupInfo().HasValues();
}

TVorEditMarkupHighlightAllBase::~TVorEditMarkupHighlightAllBase() {
    if (registeredLines_ != nullptr)
        RemoveLinesHandler(registeredLines_, nrViewMappingChanged,
                           TLineRangeEvent(this, &TVorEditMarkupHighlightAllBase::ViewMappingChanged));
}

void TVorEditMarkupHighlightAllBase::SetLines(TVorEditStrings* lines) {
    if (lines != registeredLines_) {
        const TLineRangeEvent handler(this, &TVorEditMarkupHighlightAllBase::ViewMappingChanged);
        if (registeredLines_ != nullptr) RemoveLinesHandler(registeredLines_, nrViewMappingChanged, handler);
        registeredLines_ = nullptr;
        if (lines != nullptr && LinesAcceptHandlers(lines)) {
            AddLinesHandler(lines, nrViewMappingChanged, handler);
            registeredLines_ = lines;
        }
    }
    TVorEditMarkupHighlightMatches::SetLines(lines);
}

void TVorEditMarkupHighlightAllBase::ViewMappingChanged(TVorEditStrings*, int32_t index, int32_t) {
    InvalidateMatches(index + 1, kToEnd, true);
}

int32_t TVorEditMarkupHighlightAllBase::ExtraLines() {
    // A term of 3 lines reaches 2 beyond its first. An unknown span is reported as 0, gives -1
    // here and is taken as 100 lines.
    const int32_t n = SearchStringMaxLines() - 1;
    return n < 0 ? 100 : n;
}

int32_t TVorEditMarkupHighlightAllBase::LastVisibleLine() { return ScreenRowToRow(LinesInWindow() + 1); }

int32_t TVorEditMarkupHighlightAllBase::LineCount() { return Lines() == nullptr ? 0 : Lines()->GetCount(); }

TPoint TVorEditMarkupHighlightAllBase::LineEndPoint(int32_t line) {
    if (line < 1 || line > LineCount()) return TPoint{1, line};
    return TPoint{static_cast<int32_t>(Lines()->GetString(line - 1).size()) + 1, line};
}

bool TVorEditMarkupHighlightAllBase::InInvalidRange(TPoint p) const {
    if (p.y < 1) return true;
    return firstInvalidLine_ > 0 && p.y >= firstInvalidLine_ && (lastInvalidLine_ < 1 || lastInvalidLine_ >= p.y);
}

bool TVorEditMarkupHighlightAllBase::HasDisplayAbleMatches() {
    const int32_t count = Matches().Count();
    return count > 0 && HasSearchData() && !(hideSingleMatch_ && count == 1);
}

// Does not ask for search data, unlike HasDisplayAbleMatches: after the term is cleared, the old
// matches still have to be repainted away.
bool TVorEditMarkupHighlightAllBase::HasVisibleMatch() {
    const int32_t count = Matches().Count();
    return hideSingleMatch_ ? count > 1 : count > 0;
}

void TVorEditMarkupHighlightAllBase::SendLineInvalidation(int32_t firstIndex, int32_t lastIndex) {
    TVorMarkupHighAllMatchList& m = Matches();
    if (firstIndex < 0) firstIndex = 0;
    if (lastIndex < 0 || lastIndex >= m.Count()) lastIndex = m.Count() - 1;
    int32_t i = firstIndex;
    while (i <= lastIndex) {
        const int32_t runStart = m.StartPoint(i).y;
        int32_t runEnd = m.EndPoint(i).y;
        ++i;
        while (i <= lastIndex && m.StartPoint(i).y <= runEnd + 1) {
            runEnd = std::max(runEnd, m.EndPoint(i).y);
            ++i;
        }
        InvalidateVorLines(runStart, runEnd);
    }
}

void TVorEditMarkupHighlightAllBase::RepaintFound(int32_t first, int32_t found, bool skipPaint) {
    if (skipPaint || found <= 0) return;
    TVorMarkupHighAllMatchList& m = Matches();
    // A lone match that is to stay hidden is not repainted; its lines are held back. When a later
    // search in the same validation finds a second one, the held lines are sent along with it,
    // since the first match becomes visible as well.
    if (hideSingleMatch_ && m.Count() == 1) {
        heldLine1_ = m.StartPoint(0).y;
        heldLine2_ = m.EndPoint(0).y;
        return;
    }
    if (!HasVisibleMatch()) return;
    if (heldLine1_ > 0) {
        InvalidateVorLines(heldLine1_, heldLine2_);
        heldLine1_ = heldLine2_ = -1;
    }
    SendLineInvalidation(first, first + found - 1);
}

void TVorEditMarkupHighlightAllBase::InvalidateMatches(int32_t firstLine, int32_t lastLine, bool skipPaint) {
    firstLine = std::max(firstLine, 1);
    if (lastLine < 1)
        lastLine = kToEnd;
    else if (lastLine < firstLine)
        lastLine = firstLine;
    const bool overlaps = (!IsSet(searchedStart_) || lastLine >= searchedStart_.y) &&
                          (!IsSet(searchedEnd_) || searchedEnd_.y >= firstLine);
    if (overlaps) {
        if (firstInvalidLine_ < 1) {
            firstInvalidLine_ = firstLine;
            lastInvalidLine_ = lastLine;
        } else {
            // One range has to cover all edits: 5 to 8 and then 20 to 22 become 5 to 22, at the
            // price of searching the lines between again.
            firstInvalidLine_ = std::min(firstInvalidLine_, firstLine);
            lastInvalidLine_ = lastInvalidLine_ < 1 ? kToEnd : std::max(lastInvalidLine_, lastLine);
        }
    }
    ValidateMatches(skipPaint);
}

void TVorEditMarkupHighlightAllBase::ResetMatches(bool skipPaint) {
    // The lines come from the match list, so they are sent before it is emptied. With both range
    // ends unset and no matches left, the validation finds no usable range and searches from
    // scratch.
    if (!skipPaint) SendLineInvalidation();
    searchedStart_.y = -1;
    searchedEnd_.y = -1;
    Matches().SetCount(0);
    firstInvalidLine_ = 1;
    lastInvalidLine_ = kToEnd;
    ValidateMatches(skipPaint);
}

void TVorEditMarkupHighlightAllBase::SetHideSingleMatch(bool value) {
    if (value == hideSingleMatch_) return;
    hideSingleMatch_ = value;
    // The setting changes the display only if exactly one match is known. Hiding it resets the
    // list, so that the wider hunt for a second match in SingleMatchCompletion runs; showing it
    // needs a repaint and no search.
    if (Matches().Count() != 1) return;
    if (value)
        ResetMatches(false);
    else
        SendLineInvalidation();
}

bool TVorEditMarkupHighlightAllBase::ChooseNewStart() {
    const int32_t top = std::max(TopLine(), 1);
    const int32_t span = SearchStringMaxLines();
    if (span > 0) {
        searchedStart_ = TPoint{1, AddLines(top, -(static_cast<int64_t>(span) - 1))};
        return false;
    }
    // Unknown span: the nearest match within 100 lines above the top row.
    int32_t index = 0;
    const int32_t before = Matches().Count();
    FindMatches(TPoint{1, top}, TPoint{1, AddLines(top, -100)}, index, -1, true);
    if (Matches().Count() > before) {
        searchedStart_ = Matches().StartPoint(0);
        return true;
    }
    searchedStart_ = TPoint{1, top};
    return false;
}

void TVorEditMarkupHighlightAllBase::SearchFromScratch(bool newStart, bool skipPaint) {
    TVorMarkupHighAllMatchList& m = Matches();
    if (!skipPaint && m.Count() > 0 && HasVisibleMatch()) SendLineInvalidation();
    // With newStart false this also removes a match that ChooseNewStart has just inserted; the
    // search from searchedStart_ finds it again.
    m.SetCount(0);
    heldLine1_ = heldLine2_ = -1;
    int32_t index = 0;
    TPoint from = searchedStart_;
    if (newStart || !IsSet(searchedStart_)) {
        if (ChooseNewStart()) {
            index = 1;
            from = m.EndPoint(0);
        } else {
            from = searchedStart_;
        }
    }
    const int32_t lastLine = LastVisibleLine();
    const int32_t target = std::min(AddLines(lastLine, ExtraLines()), LineCount());
    const TPoint to = LineEndPoint(std::max(target, 1));
    if (AtOrBefore(from, to))
        searchedEnd_ = FindMatches(from, to, index, lastLine);
    else
        searchedEnd_ = from;
    RepaintFound(0, index, skipPaint);
    SingleMatchCompletion(skipPaint);
    ClearInvalidRange();
}

// With single matches hidden, one known match in view cannot be judged until a second has been
// looked for outside it. The search goes below the view and, failing that, above it, within a
// limited distance so that a term occurring once does not cause a search of the whole text.
void TVorEditMarkupHighlightAllBase::SingleMatchCompletion(bool skipPaint) {
    TVorMarkupHighAllMatchList& m = Matches();
    if (!hideSingleMatch_ || m.Count() != 1) return;
    const int32_t top = std::max(TopLine(), 1);
    const int32_t lastLine = LastVisibleLine();
    const TPoint known = m.StartPoint(0);
    if (known.y < top || known.y > lastLine) return;
    const int32_t n = ExtraLines();
    // (a) Further down.
    const int32_t limit = std::min(AddLines(lastLine, std::max(100, n)), LineCount());
    if (IsSet(searchedEnd_) && searchedEnd_.y < limit) {
        TPoint from{searchedEnd_.x, AddLines(searchedEnd_.y, -static_cast<int64_t>(n))};
        from = Later(from, m.EndPoint(0));
        const uint32_t stamp = m.ChangeStamp();
        int32_t index = m.Count();
        searchedEnd_ = FindMatches(from, LineEndPoint(limit), index, lastLine);
        if (m.ChangeStamp() != stamp && !skipPaint) SendLineInvalidation();
        if (m.Count() >= 2) return;
    }
    // (b) Further up.
    const int32_t low = AddLines(top, -100);
    if (IsSet(searchedStart_) && searchedStart_.y >= low && Before(TPoint{1, low}, searchedStart_)) {
        int32_t index = 0;
        const int32_t before = m.Count();
        FindMatches(searchedStart_, TPoint{1, low}, index, -1, true);
        if (m.Count() > before) {
            // Two entries with the same start mean that the search has returned the known match
            // once more; the copy is taken out. Otherwise the new match becomes the start of the
            // searched range.
            if (m.Count() >= 2 && m.StartPoint(0) == m.StartPoint(1)) {
                m.Delete(0, 1);
            } else {
                searchedStart_ = m.StartPoint(0);
                if (!skipPaint) SendLineInvalidation();
            }
        } else {
            searchedStart_ = TPoint{1, low};
        }
    }
}

// What one validation works with: the view, the term's extra lines, where
// the matches of the invalid lines were, the searched range that is still
// good and the gap the invalid lines left in it.
struct TVorEditMarkupHighlightAllBase::ValidationPass {
    bool SkipPaint = false;
    int32_t Top = 1;       // the first line in view
    int32_t LastLine = 1;  // the line below the last full row
    int32_t Extra = 0;     // lines a match may reach beyond its first
    bool HaveInvalid = false;
    // Position in the match list for what the gap search finds; -1 while no lines are invalid. It
    // must move along when entries above it are added or removed.
    int32_t InsertIndex = -1;
    TPoint Start{-1, -1};
    TPoint End{-1, -1};
    bool HaveGap = false;
    TPoint GapStart{1, 1};
    TPoint GapEnd{1, 1};
};

void TVorEditMarkupHighlightAllBase::ValidateMatches(bool skipPaint) {
    ResetRowCursor();
    if (PaintLock() > 0 || !MarkupEditorShowing(VorEdit()) || Lines() == nullptr) {
        // The request is kept for later. needValidatePaint_ is set but not cleared here, so one
        // request with painting among several put off is enough to repaint when the work is done.
        needValidate_ = true;
        if (!skipPaint) needValidatePaint_ = true;
        return;
    }
    needValidate_ = false;
    needValidatePaint_ = false;
    heldLine1_ = heldLine2_ = -1;

    // Nothing to search for, or nothing to show.
    if (!HasSearchData() || !MarkupInfo().HasValues()) {
        if (!skipPaint && HasVisibleMatch()) SendLineInvalidation();
        Matches().SetCount(0);
        return;
    }

    ValidationPass v;
    v.SkipPaint = skipPaint;
    v.Top = std::max(TopLine(), 1);
    v.LastLine = LastVisibleLine();
    v.Extra = ExtraLines();
    // The order matters: the invalid matches have to be gone before KeepSearchedRange reads the
    // first and last entry, and PlaceGap needs the insert index that dropping them yields.
    DropFarMatches(v);
    DropInvalidMatches(v);
    FindInitialize();
    KeepSearchedRange(v);
    if (!KeptRangeUsable(v) || !PlaceGap(v)) {
        SearchFromScratch(true, skipPaint);
        return;
    }
    // A false result from this or from SearchGap means that the helper has brought the pass to its
    // end itself, invalid range included.
    if (!ExtendUpwards(v)) return;
    searchedEnd_ = v.End;
    // The gap goes before the downward search, which appends behind the last match in the list.
    if (v.HaveGap && !SearchGap(v)) return;
    ExtendDownwards(v);
    SingleMatchCompletion(skipPaint);
    ClearInvalidRange();
}

void TVorEditMarkupHighlightAllBase::DropFarMatches(const ValidationPass& v) {
    TVorMarkupHighAllMatchList& m = Matches();
    if (m.Count() <= 2500) return;
    if (m.EndPoint(0).y < v.Top - 300) {
        m.Delete(0, m.IndexOfFirstMatchForLine(v.Top - 200));
        if (m.Count() == 0) {
            searchedStart_.y = -1;
            searchedEnd_.y = -1;
        } else {
            searchedStart_ = m.StartPoint(0);
        }
    }
    if (m.Count() > 0 && m.StartPoint(m.Count() - 1).y > static_cast<int64_t>(v.LastLine) + 300) {
        const int32_t keep = m.IndexOfLastMatchForLine(AddLines(v.LastLine, 200));
        m.Delete(keep + 1, m.Count());
        if (m.Count() > 0)
            searchedEnd_ = m.EndPoint(m.Count() - 1);
        else
            searchedEnd_.y = -1;
    }
}

void TVorEditMarkupHighlightAllBase::DropInvalidMatches(ValidationPass& v) {
    v.HaveInvalid = firstInvalidLine_ > 0;
    if (!v.HaveInvalid) return;
    TVorMarkupHighAllMatchList& m = Matches();
    const int32_t i1 = m.IndexOfFirstMatchForLine(firstInvalidLine_);
    const int32_t i2 = lastInvalidLine_ < 1 ? m.Count() - 1 : m.IndexOfLastMatchForLine(lastInvalidLine_);
    if (i2 >= i1) {
        if (!v.SkipPaint && HasVisibleMatch()) SendLineInvalidation(i1, i2);
        m.Delete(i1, i2 - i1 + 1);
    }
    v.InsertIndex = std::min(i1, m.Count());
}

void TVorEditMarkupHighlightAllBase::KeepSearchedRange(ValidationPass& v) {
    TVorMarkupHighAllMatchList& m = Matches();
    v.Start = searchedStart_;
    v.End = searchedEnd_;
    if (IsSet(searchedEnd_) && InInvalidRange(searchedEnd_)) searchedEnd_.y = -1;
    if (IsSet(v.Start) && InInvalidRange(v.Start))
        v.Start = TPoint{1, AddLines(lastInvalidLine_ < 1 ? kToEnd : lastInvalidLine_, v.Extra)};
    else if (!IsSet(v.Start) && m.Count() > 0)
        v.Start = m.StartPoint(0);
    if (IsSet(v.End) && InInvalidRange(v.End))
        v.End = TPoint{1, AddLines(firstInvalidLine_, -static_cast<int64_t>(v.Extra))};
    else if (!IsSet(v.End) && m.Count() > 0)
        v.End = m.EndPoint(m.Count() - 1);
}

bool TVorEditMarkupHighlightAllBase::KeptRangeUsable(const ValidationPass& v) const {
    return IsSet(v.Start) && IsSet(v.End) && v.End.y > v.Start.y &&
           v.Start.y <= static_cast<int64_t>(v.LastLine) + 200 && v.End.y >= static_cast<int64_t>(v.Top) - 200;
}

bool TVorEditMarkupHighlightAllBase::PlaceGap(ValidationPass& v) {
    if (!v.HaveInvalid) return true;
    TVorMarkupHighAllMatchList& m = Matches();
    v.HaveGap = true;
    v.GapStart = TPoint{1, AddLines(firstInvalidLine_, -static_cast<int64_t>(v.Extra))};
    if (v.InsertIndex > 0) v.GapStart = Later(v.GapStart, m.EndPoint(v.InsertIndex - 1));
    const int32_t gapLast = AddLines(lastInvalidLine_ < 1 ? kToEnd : lastInvalidLine_, v.Extra);
    v.GapEnd = gapLast > LineCount() ? LineEndPoint(std::max(LineCount(), 1)) : LineEndPoint(gapLast);
    if (v.InsertIndex >= 0 && v.InsertIndex < m.Count() && Before(m.StartPoint(v.InsertIndex), v.GapEnd))
        v.GapEnd = m.StartPoint(v.InsertIndex);
    if (AtOrBefore(v.GapEnd, v.Start) || AtOrBefore(v.End, v.GapStart)) v.HaveGap = false;
    if (v.HaveGap) {
        if (Before(v.Start, v.GapStart) && AtOrBefore(v.End, v.GapEnd)) {
            v.End = v.GapStart;
            v.HaveGap = false;
        } else if (AtOrBefore(v.GapStart, v.Start)) {
            // The gap (widened by the term's extra lines) reaches over the
            // searched start: it is searched from that start on. Moving the
            // start past the gap would leave the gap's lines unsearched
            // whenever the start itself needs no new search.
            v.GapStart = v.Start;
        }
    }
    return v.End.y > v.Start.y;
}

bool TVorEditMarkupHighlightAllBase::ExtendUpwards(ValidationPass& v) {
    TVorMarkupHighAllMatchList& m = Matches();
    const bool firstAbove = m.Count() > 0 && m.StartPoint(0).y < v.Top;
    const int32_t upTarget = AddLines(v.Top, -static_cast<int64_t>(v.Extra));
    const bool nearAbove =
        IsSet(searchedStart_) && searchedStart_.y < upTarget &&
        static_cast<int64_t>(v.Top) - searchedStart_.y < std::max<int64_t>(300, 2 * int64_t{v.Extra});
    const bool needNewStart =
        InInvalidRange(searchedStart_) ||
        (!(firstAbove && searchedStart_ == m.StartPoint(0)) && searchedStart_ != TPoint{1, upTarget} && !nearAbove);
    if (!needNewStart) return true;
    if (firstAbove) {
        searchedStart_ = m.StartPoint(0);
        return true;
    }
    if (ChooseNewStart() && v.InsertIndex >= 0) ++v.InsertIndex;
    TPoint from = searchedStart_;
    int32_t index = 0;
    if (m.Count() > 0 && m.StartPoint(0) == searchedStart_) {
        from = m.EndPoint(0);
        index = 1;
    }
    // Starts over if the new start lies behind the kept range, or if the kept range begins more
    // than 100 lines below the view, where joining the two would search a long stretch out of
    // sight.
    if (Before(v.End, from) || (AtOrBefore(from, v.Start) && v.Start.y > static_cast<int64_t>(v.LastLine) + 100)) {
        SearchFromScratch(false, v.SkipPaint);
        return false;
    }
    if (AtOrBefore(from, v.Start)) SearchAboveStart(v, from, index);
    return true;
}

void TVorEditMarkupHighlightAllBase::SearchAboveStart(ValidationPass& v, TPoint from, int32_t index) {
    TVorMarkupHighAllMatchList& m = Matches();
    const int32_t first = index;
    // A match of a term that spans lines may begin above the start and end
    // below it: the search goes on for the term's extra lines, and keeps
    // only what begins above the start (the rest is known). Such a match
    // replaces known ones it overlaps.
    TPoint upEnd = v.Start;
    if (v.Extra > 0) {
        const int32_t upLast = std::min(AddLines(v.Start.y, v.Extra), std::max(LineCount(), 1));
        upEnd = Later(v.Start, LineEndPoint(upLast));
    }
    FindMatches(from, upEnd, index);
    int32_t kept = first;
    while (kept < index && Before(m.StartPoint(kept), v.Start)) ++kept;
    if (kept < index) {
        m.Delete(kept, index - kept);
        index = kept;
    }
    while (index > first && index < m.Count() && Before(m.StartPoint(index), m.EndPoint(index - 1))) {
        if (!v.SkipPaint) InvalidateVorLines(m.StartPoint(index).y, m.EndPoint(index).y);
        m.Delete(index, 1);
        // (The insert index counts the list without the matches found
        // here.)
        if (v.InsertIndex > first) --v.InsertIndex;
    }
    RepaintFound(first, index - first, v.SkipPaint);
    // With the insert index at 4, three new matches and one known match removed, it drops to 3
    // above and rises to 6 here.
    if (v.InsertIndex >= 0) v.InsertIndex += index - first;
}

bool TVorEditMarkupHighlightAllBase::SearchGap(const ValidationPass& v) {
    TVorMarkupHighAllMatchList& m = Matches();
    int32_t index = std::max(v.InsertIndex, 0);
    // A gap below the view is not searched now: the list and the range are cut at its start, and a
    // later validation goes on from there. With single matches hidden this needs two matches in
    // front, as otherwise it is still open whether they are shown.
    if (v.GapStart.y > v.LastLine && (!hideSingleMatch_ || index > 1)) {
        m.Delete(index, m.Count());
        searchedEnd_ = v.GapStart;
        ClearInvalidRange();
        return false;
    }
    const int32_t first = index;
    TPoint stop = FindMatches(v.GapStart, v.GapEnd, index, v.LastLine);
    // The search stops after the first match below the view. If that may be the sole one known, it
    // goes on once more to look for a second.
    if (hideSingleMatch_ && first < 2 && Before(stop, v.GapEnd)) stop = FindMatches(stop, v.GapEnd, index, v.LastLine);
    RepaintFound(first, index - first, v.SkipPaint);
    if (Before(stop, v.GapEnd) && (!hideSingleMatch_ || index > 1)) {
        // What lies after the stop point has not been searched: matches kept
        // from before the edit beyond it would leave a hole that the
        // downward search (which resumes after the last match) skips.
        m.Delete(index, m.Count());
        searchedEnd_ = stop;
        ClearInvalidRange();
        return false;
    }
    return true;
}

void TVorEditMarkupHighlightAllBase::ExtendDownwards(const ValidationPass& v) {
    if (v.End.y > v.LastLine) return;
    TVorMarkupHighAllMatchList& m = Matches();
    const int32_t target = std::min(AddLines(v.LastLine, v.Extra), LineCount());
    // Goes back by the extra lines for a match that straddles the old end, but not into the last
    // known match.
    TPoint from{v.End.x, AddLines(v.End.y, -static_cast<int64_t>(v.Extra))};
    if (m.Count() > 0) from = Later(from, m.EndPoint(m.Count() - 1));
    const TPoint to = LineEndPoint(std::max(target, 1));
    if (Before(from, to)) {
        int32_t index = m.Count();
        const int32_t first = index;
        searchedEnd_ = FindMatches(from, to, index, v.LastLine);
        RepaintFound(first, index - first, v.SkipPaint);
    }
}

void TVorEditMarkupHighlightAllBase::DoEnabledChanged(TVorObject*) { ResetMatches(false); }
void TVorEditMarkupHighlightAllBase::DoTopLineChanged(int32_t) { ValidateMatches(true); }
void TVorEditMarkupHighlightAllBase::DoLinesInWindoChanged(int32_t) { ValidateMatches(true); }

void TVorEditMarkupHighlightAllBase::DoTextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff) {
    if (!HasSearchData()) return;
    // If the number of lines changed, the matches below have moved as well, so the range runs to
    // the end; otherwise it stops one line below the edit.
    InvalidateMatches(firstLine, countDiff != 0 ? kToEnd : AddLines(lastLine, 1), false);
}

void TVorEditMarkupHighlightAllBase::DoMarkupChanged(TVorSelectedColor*) {
    const bool hasValues = MarkupInfo().HasValues();
    // markupEnabled_ still holds the state before the change. Without colours the validation
    // leaves the list empty, so getting some calls for a search; if there were some before, a
    // repaint will do.
    if (markupEnabled_)
        SendLineInvalidation();
    else if (hasValues)
        ResetMatches(false);
    else
        SendLineInvalidation();
    markupEnabled_ = hasValues;
}

void TVorEditMarkupHighlightAllBase::DoVisibleChanged(bool) {
    if (needValidate_ && MarkupEditorShowing(VorEdit())) ValidateMatches(!needValidatePaint_);
}

void TVorEditMarkupHighlightAllBase::DecPaintLock() {
    TVorEditMarkupHighlightMatches::DecPaintLock();
    if (PaintLock() == 0 && needValidate_) ValidateMatches(!needValidatePaint_);
}

// ===========================================================================
// TVorEditMarkupHighlightAll

TVorEditMarkupHighlightAll::TVorEditMarkupHighlightAll(TVorEditBase* edit,
                                                       std::unique_ptr<TVorMarkupSearchProvider> search)
    : TVorEditMarkupHighlightAllBase(edit), search_(std::move(search)) {}

TVorEditMarkupHighlightAll::~TVorEditMarkupHighlightAll() = default;

void TVorEditMarkupHighlightAll::SetSearchProvider(std::unique_ptr<TVorMarkupSearchProvider> search) {
    search_ = std::move(search);
    ResetMatches(false);
}

bool TVorEditMarkupHighlightAll::HasSearchData() { return !searchString_.empty(); }

// A CR LF pair counts as one break, two LFs in a row as two: a term with one such pair inside
// spans 2 lines, one with two LFs spans 3. A multi-line pattern has no known span and gives 0.
int32_t TVorEditMarkupHighlightAll::SearchStringMaxLines() {
    if (searchStringLines_ > 0) return searchStringLines_;
    if ((searchOptions_ & kMarkupSearchRegExprMultiLine) != 0) return 0;
    if ((searchOptions_ & kMarkupSearchRegExpr) != 0) {
        searchStringLines_ = 1;
        return 1;
    }
    int32_t breaks = 0;
    for (size_t i = 0; i < searchString_.size(); ++i) {
        const char c = searchString_[i];
        if (c != '\r' && c != '\n') continue;
        ++breaks;
        if (i + 1 < searchString_.size()) {
            const char d = searchString_[i + 1];
            if ((d == '\r' || d == '\n') && d != c) ++i;
        }
    }
    searchStringLines_ = breaks + 1;
    return searchStringLines_;
}

void TVorEditMarkupHighlightAll::FindInitialize() {
    if (search_) search_->Initialize(searchString_, searchOptions_);
}

// Inserts what it finds at index and moves index on. The result is the point up to which the range
// counts as searched: end, or the end of a match that begins below stopAfterLine, where the search
// breaks off. Backwards, start lies behind end and at most one match is inserted.
TPoint TVorEditMarkupHighlightAll::FindMatches(TPoint start, TPoint end, int32_t& index, int32_t stopAfterLine,
                                               bool backwards) {
    if (!search_ || Lines() == nullptr || searchString_.empty()) return end;
    TVorMarkupHighAllMatchList& m = Matches();
    if (backwards) {
        // One match, the last before `start` and not before `end`.
        TPoint fs, fe;
        if (search_->CanSearchBackwards()) {
            if (search_->FindNextMatch(*Lines(), end, start, true, fs, fe) && Before(fs, fe)) {
                m.Insert(index++, fs, fe);
                return fs;
            }
            return end;
        }
        // The engine cannot go backwards with these options: walk forwards
        // over the range and keep the last match.
        TPoint from = end;
        bool found = false;
        TPoint bestS, bestE;
        while (AtOrBefore(from, start) && search_->FindNextMatch(*Lines(), from, start, false, fs, fe)) {
            if (Before(fs, fe)) {
                found = true;
                bestS = fs;
                bestE = fe;
                from = fe;
            } else {
                from = TPoint{fe.x + 1, fe.y};
            }
        }
        if (!found) return end;
        m.Insert(index++, bestS, bestE);
        return bestS;
    }
    TPoint from = start;
    while (AtOrBefore(from, end)) {
        TPoint fs, fe;
        if (!search_->FindNextMatch(*Lines(), from, end, false, fs, fe)) return end;
        if (!Before(fs, fe)) {
            // An empty match shows nothing; go on one byte further (past the
            // line end to the next line) so that the search always advances.
            const TPoint eol = LineEndPoint(fe.y);
            from = fe.x < eol.x ? TPoint{fe.x + 1, fe.y} : TPoint{1, fe.y + 1};
            continue;
        }
        if (index > 0 && Before(fs, m.EndPoint(index - 1))) {
            // Never overlap the match before (the list stays ordered).
            from = fe;
            continue;
        }
        m.Insert(index++, fs, fe);
        from = fe;
        if (stopAfterLine >= 0 && fs.y > stopAfterLine) return fe;
    }
    return end;
}

void TVorEditMarkupHighlightAll::SetSearchString(const std::string& value) {
    if (value == searchString_) return;
    searchString_ = value;
    // The cached line count has to go before ResetMatches, which reads it while searching.
    searchStringLines_ = -1;
    ResetMatches(false);
    DoSearchStringChanged();
}

void TVorEditMarkupHighlightAll::SetSearchOptions(uint32_t value) {
    if (value == searchOptions_) return;
    searchOptions_ = value;
    searchStringLines_ = -1;
    ResetMatches(false);
    DoSearchOptionsChanged();
}

void TVorEditMarkupHighlightAll::DoSearchStringChanged() {}
void TVorEditMarkupHighlightAll::DoSearchOptionsChanged() {}

// ===========================================================================
// TVorEditMarkupHighlightAllCaret

TVorEditMarkupHighlightAllCaret::TVorEditMarkupHighlightAllCaret(TVorEditBase* edit,
                                                                 std::unique_ptr<TVorMarkupSearchProvider> search,
                                                                 const TVorTimerFactory& timers)
    : TVorEditMarkupHighlightAll(edit, std::move(search)), timer_(timers()) {
    timer_->SetEnabled(false);
    timer_->SetInterval(static_cast<uint32_t>(waitTime_));
    timer_->OnTimer = [this] { CheckCurrentTerm(); };
    // The term is taken from the text itself, so a single match is just the place it came from.
    SetHideSingleMatch(true);
    MarkupInfo().Clear();
}

TVorEditMarkupHighlightAllCaret::~TVorEditMarkupHighlightAllCaret() {
    // The callback holds a pointer to this object. A selection still set must be alive here, as
    // the handler is removed from it.
    timer_->OnTimer = nullptr;
    timer_->SetEnabled(false);
    SetSelection(nullptr);
}

bool TVorEditMarkupHighlightAllCaret::HasWindow() const {
    return VorEdit() != nullptr && VorEdit()->HandleAllocated();
}

void TVorEditMarkupHighlightAllCaret::SetSelection(TVorEditSelection* value) {
    if (value == selection_) return;
    const TVorNotifyEvent handler(this, &TVorEditMarkupHighlightAllCaret::SelectionChanged);
    if (selection_ != nullptr) selection_->RemoveChangeHandler(handler);
    selection_ = value;
    if (selection_ != nullptr) selection_->AddChangeHandler(handler);
}

void TVorEditMarkupHighlightAllCaret::SelectionChanged(TVorObject*) { stateChanged_ = true; }

void TVorEditMarkupHighlightAllCaret::DoCaretChanged(TVorObject*) { stateChanged_ = true; }

void TVorEditMarkupHighlightAllCaret::DoTextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff) {
    stateChanged_ = true;
    TVorEditMarkupHighlightAll::DoTextChanged(firstLine, lastLine, countDiff);
}

void TVorEditMarkupHighlightAllCaret::DoMarkupChanged(TVorSelectedColor* markup) {
    // The lock joins the base class's reset and the clearing of the term into one validation; the
    // catch keeps the lock count balanced.
    IncPaintLock();
    try {
        TVorEditMarkupHighlightAll::DoMarkupChanged(markup);
        SetSearchString("");
        RestartTimer();
    } catch (...) {
        DecPaintLock();
        throw;
    }
    DecPaintLock();
}

void TVorEditMarkupHighlightAllCaret::DecPaintLock() {
    TVorEditMarkupHighlightAll::DecPaintLock();
    if (waitForHandle_ && HasWindow()) CheckCurrentTerm();
}

void TVorEditMarkupHighlightAllCaret::DoSearchStringChanged() {
    oldLowBound_ = lowBound_;
    oldHighBound_ = highBound_;
    if (SearchString().empty()) oldLowBound_.x = -1;
}

void TVorEditMarkupHighlightAllCaret::DoSearchOptionsChanged() {
    toggledOptions_ = (toggledOptions_ & ~kMarkupSearchMatchCase) | (SearchOptions() & kMarkupSearchMatchCase);
}

// A toggled word comes first, then the selection, then the word at the caret. As a side effect the
// call can move lowBound_ and highBound_, which UpdateCaretTerm compares.
std::string TVorEditMarkupHighlightAllCaret::GetCurrentText() {
    if (Caret() == nullptr) return {};
    if (!toggledWord_.empty()) return toggledWord_;
    TVorEditBase* edit = VorEdit();
    if (edit == nullptr) return {};
    const bool haveSelection = selection_ != nullptr ? selection_->SelAvail() : edit->SelAvail();
    if (!haveSelection) {
        const TPoint caret = Caret()->LineBytePos();
        std::string word = edit->GetWordAt(caret);
        if (ignoreKeywords_ && highlighter_ != nullptr && !word.empty() && highlighter_->IsKeyword(word)) return {};
        int32_t s = caret.x, e = caret.x;
        edit->GetWordBoundsAt(caret, s, e);
        lowBound_ = TPoint{s, caret.y};
        highBound_ = TPoint{e, caret.y};
        return word;
    }
    const TPoint b = edit->GetBlockBegin();
    const TPoint e = edit->GetBlockEnd();
    const int32_t k = e.y - b.y + 1;
    const int32_t above = b.y - 1;
    const int32_t below = LineCount() - e.y;
    if (k >= 2 && above < k - 1 && below < k) return {};
    std::string text = selection_ != nullptr ? selection_->SelText() : edit->GetSelText();
    if (trim_) {
        auto trimmed = [](unsigned char c) { return c >= 1 && c <= 32; };
        size_t a = 0, z = text.size();
        while (a < z && trimmed(static_cast<unsigned char>(text[a]))) ++a;
        while (z > a && trimmed(static_cast<unsigned char>(text[z - 1]))) --z;
        text = text.substr(a, z - a);
    }
    lowBound_ = b;
    highBound_ = e;
    return text;
}

uint32_t TVorEditMarkupHighlightAllCaret::GetCurrentOption() {
    if (!toggledWord_.empty()) return toggledOptions_;
    uint32_t result = 0;
    TVorEditBase* edit = VorEdit();
    const bool haveSelection =
        selection_ != nullptr ? selection_->SelAvail() : (edit != nullptr && edit->SelAvail());
    if (!haveSelection && fullWord_) {
        if (fullWordMaxLen_ == 0) {
            result |= kMarkupSearchWholeWord;
        } else {
            const std::string term = GetCurrentText();
            int32_t chars = 0;
            // Counts characters by leaving out UTF-8 continuation bytes: "für" has 4 bytes and 3
            // characters.
            for (const char c : term)
                if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
            if (chars <= fullWordMaxLen_) result |= kMarkupSearchWholeWord;
        }
    }
    return result | (SearchOptions() & kMarkupSearchMatchCase);
}

void TVorEditMarkupHighlightAllCaret::UpdateCaretTerm() {
    if (!stateChanged_ || Caret() == nullptr) return;
    stateChanged_ = false;
    const std::string term = GetCurrentText();
    const uint32_t options = GetCurrentOption();
    if (term == SearchString() && options == SearchOptions()) return;
    if (!SearchString().empty()) {
        const TPoint caret = Caret()->LineBytePos();
        // The word still starts where the shown term was read, so it is being edited at its end: 5
        // to 8 growing to 5 to 9 updates the marks at once. The next test does the same for a
        // fixed end; other changes clear the marks and wait for the timer.
        if (lowBound_ == oldLowBound_ && AtOrBefore(caret, highBound_) && MatchCount() >= 2) {
            CheckCurrentTerm();
            return;
        }
        if (highBound_ == oldHighBound_ && AtOrBefore(lowBound_, caret) && MatchCount() >= 2) {
            CheckCurrentTerm();
            return;
        }
    }
    SetSearchString("");
    RestartTimer();
}

void TVorEditMarkupHighlightAllCaret::RestartTimer() {
    // Stopping first makes the wait count from now. With a wait time of 0 or less the timer stays
    // off.
    timer_->SetEnabled(false);
    if (!HasWindow()) {
        waitForHandle_ = true;
        return;
    }
    if (MarkupInfo().HasValues() && waitTime_ > 0) {
        timer_->SetInterval(static_cast<uint32_t>(waitTime_));
        timer_->SetEnabled(true);
    }
}

void TVorEditMarkupHighlightAllCaret::CheckCurrentTerm() {
    timer_->SetEnabled(false);
    if (!HasWindow()) {
        waitForHandle_ = true;
        return;
    }
    waitForHandle_ = false;
    const std::string term = GetCurrentText();
    const uint32_t options = GetCurrentOption();
    if (term == SearchString() && options == SearchOptions()) return;
    // With the term empty, changing the options triggers no search, so one search runs, with the
    // final term and options.
    SetSearchString("");
    SetSearchOptions(GetCurrentOption());
    SetSearchString(GetCurrentText());
}

void TVorEditMarkupHighlightAllCaret::ToggleCurrentWord() {
    if (toggledWord_.empty()) {
        // Read before toggledWord_ is set, since from then on GetCurrentOption returns
        // toggledOptions_.
        const uint32_t options = GetCurrentOption();
        toggledWord_ = GetCurrentText();
        toggledOptions_ = options;
    } else {
        const std::string released = toggledWord_;
        // Has to be empty for GetCurrentText to look at the caret again. With "foo" held and the
        // caret on "bar", "bar" is held next; on "foo" the hold ends.
        toggledWord_.clear();
        const std::string current = GetCurrentText();
        if (current != released) {
            const uint32_t options = GetCurrentOption();
            toggledWord_ = current;
            toggledOptions_ = options;
        }
    }
    SetSearchString(toggledWord_);
    SetSearchOptions(GetCurrentOption());
    if (!toggledWord_.empty())
        CheckCurrentTerm();
    else
        RestartTimer();
}

void TVorEditMarkupHighlightAllCaret::SetWaitTime(int32_t value) {
    if (value == waitTime_) return;
    waitTime_ = value;
    timer_->SetInterval(static_cast<uint32_t>(std::max(value, 0)));
    if (value <= 0) SetSearchString("");
    RestartTimer();
}

void TVorEditMarkupHighlightAllCaret::SetFullWord(bool value) {
    if (value == fullWord_) return;
    fullWord_ = value;
    SetSearchOptions(GetCurrentOption());
}

void TVorEditMarkupHighlightAllCaret::SetTrim(bool value) {
    if (value == trim_) return;
    trim_ = value;
    // A shown term is replaced at once; without one the usual wait applies.
    if (!SearchString().empty())
        CheckCurrentTerm();
    else
        RestartTimer();
}

void TVorEditMarkupHighlightAllCaret::SetHighlighter(TVorCustomHighlighter* value) {
    if (value == highlighter_) return;
    // Kept as a plain pointer and used for the keyword test in GetCurrentText, so it must be
    // replaced before the highlighter is destroyed.
    highlighter_ = value;
    if (ignoreKeywords_ && !SearchString().empty()) CheckCurrentTerm();
}

}  // namespace vor
