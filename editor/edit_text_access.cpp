// Reading and replacing text by points, the replace core that search and
// replace and drag and drop share, select-all, placing caret and selection
// in one step, and the selection bounds as byte indexes into the whole text.
// The work is done on the internal selection, so the user's selection is
// left alone unless an operation says otherwise.

#include <algorithm>
#include <limits>

#include "base/first_error.h"
#include "base/range_error.h"
#include "base/update_scope.h"
#include "editor/edit.h"
#include "editor/edit_undo_items.h"
#include "text/edit_strings.h"
#include "text/line_limit.h"

namespace vor {

namespace {

// The index sums run in 64 bits, and a total outside the 32-bit range throws ERangeError here
// instead of wrapping to a wrong position.
int32_t CheckedIndex(int64_t value) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw ERangeError("selection index does not fit 32 bits");
    return static_cast<int32_t>(value);
}

}  // namespace

// Borrows the internal selection and leaves it set to these points, so a caller that has its own
// range on the internal selection must set it again afterwards.
std::string TCustomVorEdit::GetTextBetweenPoints(TPoint startPoint, TPoint endPoint) {
    internalSelection_->SetSelectionMode(smNormal);
    internalSelection_->SetStartLineBytePos(startPoint);
    internalSelection_->SetEndLineBytePos(endPoint);
    return internalSelection_->SelText();
}

void TCustomVorEdit::SetTextBetweenPoints(TPoint startPoint, TPoint endPoint, const std::string& value) {
    RunInUndoBlock([&] {
        internalSelection_->SetSelectionMode(smNormal);
        internalSelection_->SetStartLineBytePos(startPoint);
        internalSelection_->SetEndLineBytePos(endPoint);
        internalSelection_->SetSelTextPrimitive(smNormal, value, false, false);
    });
}

// The body, and nearly every clean-up step after it, runs through the failure collector, so locks
// and the undo block are released even when the edit throws. The replace loop calls this with
// rfSelect and then reads the end of the user's selection as the end of the inserted text, so that
// bound must stay exact.
void TCustomVorEdit::ReplaceTextBetweenPoints(TPoint startPoint, TPoint endPoint, const std::string& value,
                                              TVorReplaceFlags flags, TVorReplaceCaretMode caretMode,
                                              int32_t inPlaceMode, TVorSelectionMode selectionMode) {
    InternalBeginUndoBlock();
    enum class TBound { none, start, end };
    TBound bound = TBound::none;
    bool following = false;
    // Counts the locks really taken, so a failure part-way through taking them releases just that
    // number.
    int32_t selectionLocks = 0;
    TVorFirstError failure;
    failure.Run([&] {
        // Which way the caret goes with the edit.
        if (caretMode == rcmFollow) {
            caret_->IncFollowEdits();
            following = true;
        } else if (caretMode == rcmAdjust) {
            // A caret sitting on a bound of the selection is tied to that bound and put back on it
            // after the edit. Any other caret follows the edit by itself.
            if (selection_->SelAvail() && caret_->IsAtLineByte(selection_->StartLineBytePos()))
                bound = TBound::start;
            else if (selection_->SelAvail() && caret_->IsAtLineByte(selection_->EndLineBytePos()))
                bound = TBound::end;
            if (bound == TBound::none) {
                caret_->IncFollowEdits();
                following = true;
            }
        }
        // Selection change locks, kinds 0 to 2.
        const TVorReplaceFlag lockFlags[] = {rfSelectionLock0, rfSelectionLock1, rfSelectionLock2};
        // The position in lockFlags doubles as the lock kind through the cast, so the order of
        // that array must match the values of TLockKind.
        for (int32_t kind = 0; kind < 3; ++kind) {
            if (!flags.Contains(lockFlags[kind])) continue;
            selection_->IncSelectionLock(static_cast<TVorEditSelection::TLockKind>(kind));
            ++selectionLocks;
        }
        // The range on the internal selection.
        internalSelection_->SetSelectionMode(selectionMode == smCurrent ? selection_->ActiveSelectionMode()
                                                                        : selectionMode);
        internalSelection_->SetStartLineBytePos(startPoint);
        internalSelection_->SetEndLineBytePos(endPoint);
        // Must come after the range and mode are set, because it measures the text against them,
        // and before the first change, so that a refusal leaves the text as it was.
        CheckLineLimit(*internalSelection_, internalSelection_->ActiveSelectionMode(), value);
        // Taken before the edit, which moves the internal selection. Afterwards its start is the
        // point behind the inserted text: replacing (3, 5) to (5, 5) by "xyz" gives p = (3, 5) and
        // afterInsert = (6, 5).
        const TPoint p = internalSelection_->FirstLineBytePos();
        if (caretMode == rcmBeforeInsert) caret_->SetLineBytePos(p);
        // Replaced in place when asked or when the range lies on one line.
        const bool inPlace = inPlaceMode == 1 || p.y == endPoint.y;
        internalSelection_->SetSelTextPrimitive(internalSelection_->ActiveSelectionMode(), value, inPlace, false);
        const TPoint afterInsert = internalSelection_->StartLineBytePos();
        if (caretMode == rcmAfterInsert) caret_->SetLineBytePos(afterInsert);
        if (flags.Contains(rfSelect)) {
            const TVorSelectionMode mode = internalSelection_->ActiveSelectionMode();
            selection_->SetStartLineBytePos(p);
            selection_->SetActiveSelectionMode(mode);
            // In line mode the insertion ends on the line below the last inserted one, hence y -
            // 1. The column p.x + 1 keeps the end apart from the start for a single line: p = (1,
            // 4) with afterInsert.y = 5 selects (1, 4) to (2, 4).
            if (mode == smLine)
                selection_->SetEndLineBytePos(TPoint{p.x + 1, afterInsert.y - 1});
            else
                selection_->SetEndLineBytePos(afterInsert);
        }
    });
    // Clean-up, also after a failure.
    if (bound == TBound::start) failure.Run([&] { caret_->SetLineBytePos(selection_->StartLineBytePos()); });
    if (bound == TBound::end) failure.Run([&] { caret_->SetLineBytePos(selection_->EndLineBytePos()); });
    // Each release has its own guarded run, so one that throws does not keep the remaining locks
    // held.
    for (; selectionLocks > 0; --selectionLocks) failure.Run([&] { selection_->DecSelectionLock(); });
    if (following) caret_->DecFollowEdits();
    // Closed after the caret is back in place, so that caret move still belongs to the same undo
    // block.
    failure.Run([&] { InternalEndUndoBlock(); });
    failure.Rethrow();
}

// The limit is checked before the undo block opens, so a refused text changes nothing and opens no
// block.
void TCustomVorEdit::SetSelText(const std::string& value) {
    CheckLineLimit(*selection_, smNormal, value);
    RunInUndoBlock([&] { selection_->SetSelTextPrimitive(smNormal, value, false, false); });
}

// Zero and negative values become 1, and larger ones than the store's own limit are cut to it.
void TCustomVorEdit::SetMaxLineBytes(int64_t value) { maxLineBytes_ = std::clamp<int64_t>(value, 1, kVorMaxLineBytes); }

void TCustomVorEdit::CheckLineLimit(TVorEditSelection& target, TVorSelectionMode mode, std::string_view text) {
    // Measured before the first change: the store would refuse such a line
    // only part-way through the edit, after taking the memory for it.
    if (!target.FitsLineLimit(mode, text, maxLineBytes_)) throw EVorLineTooLong();
}

// Tests an edit without making it. The internal selection stays on the tested range.
void TCustomVorEdit::CheckLineLimitAt(TPoint start, TPoint end, TVorSelectionMode mode, std::string_view text) {
    internalSelection_->SetActiveSelectionMode(mode);
    internalSelection_->SetStartLineBytePos(start);
    internalSelection_->SetEndLineBytePos(end);
    CheckLineLimit(*internalSelection_, mode, text);
}

void TCustomVorEdit::TransformSelText(const TVorEditSelection::TTextConvert& convert) {
    RunInUndoBlock([&] { selection_->TransformSelText(convert); });
}

void TCustomVorEdit::ReplaceLineTexts(int32_t lineNo, TVorLineTexts&& texts) {
    RunInUndoBlock([&] {
        // Both values are read before the lines change, since the edit can shift the selection.
        const bool selected = selection_->SelAvail();
        const TPoint first = selection_->FirstLineBytePos();
        topView_->EditReplaceLines(lineNo, std::move(texts));
        if (!selected) return;
        selection_->SetStartLineBytePos(first);
        // The step's closing caret item would hold the caret alone, and a
        // redo would then leave the selection its undo put back.
        undoList_->AddChange(std::make_unique<TVorEditUndoSelCaret>(caret_->LineCharPos(), first, first,
                                                                    selection_->ActiveSelectionMode()),
                             false);
    });
}

void TCustomVorEdit::SelectAll() {
    RunBracketed([&] { BeginUpdate(false); }, [&] { EndUpdate(); },
                 [&] {
                     const int32_t count = topView_->GetCount();
                     TPoint last{1, 1};
                     if (count > 0)
                         last = TPoint{static_cast<int32_t>(topView_->GetString(count - 1).size()) + 1, count};
                     // The caret takes a physical column while the selection takes byte columns,
                     // so only the caret's point is converted. With three lines ending in "abc",
                     // last is (4, 3); an empty text gives (1, 1).
                     PlaceCaretAndSelection(LogicalToPhysicalPos(last), TPoint{1, 1}, last, smCurrent, false);
                     selection_->SetActiveSelectionMode(smNormal);
                     if (Options2().Contains(eoNoScrollOnSelectRange)) stateFlags_.Include(sfPreventScrollAfterSelect);
                 });
}

// Mode smCurrent keeps the selection's mode. Scrolling is worked out after the update bracket has
// closed, from the caret and selection as they then stand.
void TCustomVorEdit::PlaceCaretAndSelection(TPoint caretPhys, TPoint selStart, TPoint selEnd,
                                            TVorSelectionMode mode, bool makeVisible) {
    RunBracketed([&] { BeginUpdate(false); }, [&] { EndUpdate(); },
                 [&] {
                     caret_->SetLineCharPos(caretPhys);
                     SetBlockBegin(selStart);
                     SetBlockEnd(selEnd);
                     if (mode != smCurrent) selection_->SetActiveSelectionMode(mode);
                 });
    if (!makeVisible) return;
    // Scrolling needs the rows of a text area; without one nothing is shown
    // and nothing can be scrolled.
    const int32_t l = GetLinesInWindow();
    if (l <= 0) return;
    const int32_t t = GetTopLine();
    const int32_t c = caret_->LinePos();
    // Steps by n visible lines, up for negative n, converting between lines from 1 and the view's
    // indexes from 0.
    const auto addVisible = [&](int32_t line, int32_t n) { return topView_->TextIndexAddVisibleLines(line - 1, n) + 1; };
    const int32_t b = addVisible(t, l);
    // The smallest top line that still shows the caret, on the last row: with c = 50, l = 20 and
    // nothing hidden it is 31.
    const int32_t minTop = std::max(1, addVisible(c, 1 - l));
    const int32_t selTop = std::min(c, selection_->FirstLineBytePos().y);
    const int32_t selBottom = std::max(c, selection_->LastLineBytePos().y);
    // Shows the selection's first line on top unless that would push the caret off the bottom:
    // with c = 50 and l = 20, selTop = 40 gives 40, but selTop = 10 gives 31.
    const int32_t up = std::max(minTop, std::min(c, selTop));
    // Puts the selection's last line on the last row, but never scrolls past the caret: with c =
    // 50 and l = 20, selBottom = 60 gives 41, while 90 would give 71 and is held at 50.
    const int32_t down = std::max(minTop, std::min(c, addVisible(selBottom, 1 - l)));
    // A caret outside the window decides before the selection does, and the selection's top before
    // its bottom. When none of the tests holds, the top line stays.
    if (c < t)
        SetTopLine(up);
    else if (c > b)
        SetTopLine(down);
    else if (selTop < t)
        SetTopLine(up);
    else if (selBottom > b)
        SetTopLine(down);
}

// ---------------------------------------------------------------- block points

TPoint TCustomVorEdit::GetBlockBegin() { return selection_->FirstLineBytePos(); }
// First and last are ordered by line. In column mode the end's column can be the smaller one,
// which is why SearchRangeOf swaps them.
TPoint TCustomVorEdit::GetBlockEnd() { return selection_->LastLineBytePos(); }
void TCustomVorEdit::SetBlockBegin(TPoint value) { selection_->SetStartLineBytePos(value); }
void TCustomVorEdit::SetBlockEnd(TPoint value) { selection_->SetEndLineBytePos(value); }

// ---------------------------------------------------------------- selection indexes

// Bytes of every line plus 2 for each line break, counted from 1.

int32_t TCustomVorEdit::GetSelStart() {
    // For the lines "abc" and "de", the point (2, 2) gives 3 + 2 + 2 = 7. A caret beyond the end
    // of its line counts as standing just after the last byte.
    const TPoint p = SelAvail() ? GetBlockBegin() : GetLogicalCaretXY();
    const int32_t count = topView_->GetCount();
    int64_t sum = 0;
    for (int32_t i = 0; i < std::min(p.y - 1, count); ++i) sum += static_cast<int64_t>(topView_->GetString(i).size()) + 2;
    if (p.y >= 1 && p.y <= count)
        sum += std::min<int64_t>(p.x, static_cast<int64_t>(topView_->GetString(p.y - 1).size()) + 1);
    return CheckedIndex(sum);
}

// Counts like GetSelStart, so the difference of the two is the selected bytes plus 2 per break:
// (2, 1) to (2, 2) in "abc", "de" gives 7 - 2 = 5.
int32_t TCustomVorEdit::GetSelEnd() {
    const TPoint p = SelAvail() ? GetBlockEnd() : GetLogicalCaretXY();
    const int32_t count = topView_->GetCount();
    int64_t sum = 0;
    for (int32_t i = 0; i < std::min(p.y - 1, count); ++i) sum += static_cast<int64_t>(topView_->GetString(i).size()) + 2;
    if (p.y >= 1 && p.y <= count) sum += p.x;
    return CheckedIndex(sum);
}

namespace {

// The (byte column, line) point of a selection index.
TPoint PointOfSelIndex(TVorEditStrings& lines, int32_t value) {
    const int32_t count = lines.GetCount();
    int64_t sum = 0;
    int32_t walked = 0;
    // Stops at the line whose bytes and break reach the index. For "abc", "de" and 7, the first
    // line ends at 5, the second at 9, so the answer is (2, 2).
    while (walked < count) {
        const int64_t next = sum + static_cast<int64_t>(lines.GetString(walked).size()) + 2;
        if (value <= next) break;
        sum = next;
        ++walked;
    }
    return TPoint{CheckedIndex(value - sum), walked + 1};
}

}  // namespace

// Moves the caret along with the start, whereas SetSelEnd sets the selection's end alone.
void TCustomVorEdit::SetSelStart(int32_t value) {
    const TPoint p = PointOfSelIndex(*topView_, value);
    SetLogicalCaretXY(p);
    SetBlockBegin(p);
}

void TCustomVorEdit::SetSelEnd(int32_t value) { SetBlockEnd(PointOfSelIndex(*topView_, value)); }

}  // namespace vor
