// Tab, block indent and unindent (whole lines and column blocks), moving
// and duplicating lines and selections.
//
// Whole-line indenting and unindenting run with the undo lists locked and
// record one item of their own each, which undo and redo replay by class;
// every other edit here records the line store's ordinary items.

#include <algorithm>
#include <string>
#include <vector>

#include "base/first_error.h"
#include "base/int_helpers.h"
#include "editor/edit.h"
#include "editor/edit_internal.h"
#include "editor/edit_undo_items.h"
#include "model/editor_commands.h"
#include "text/edit_strings.h"
#include "text/trimming_list.h"

namespace vor {

using edit_internal::IsBlank;
using edit_internal::LeadingBlanks;
using edit_internal::TListsLock;

namespace {

// Raises a counter of the caret for a scope.
class TAllowPastEolScope {
public:
    // With active false the scope touches the counter neither on entry nor on exit. MoveSelection
    // relies on this to allow columns past the line end just for column blocks.
    explicit TAllowPastEolScope(TVorEditCaret& caret, bool active = true) : caret_(caret), active_(active) {
        if (active_) caret_.IncAllowPastEOL();
    }
    ~TAllowPastEolScope() {
        if (active_) caret_.DecAllowPastEOL();
    }
    TAllowPastEolScope(const TAllowPastEolScope&) = delete;
    TAllowPastEolScope& operator=(const TAllowPastEolScope&) = delete;

private:
    TVorEditCaret& caret_;
    bool active_;
};

// Raises the caret's follow-edits counter for a scope. The destructor lowers it again on every way
// out, an exception included, so the count stays balanced.
class TFollowEditsScope {
public:
    explicit TFollowEditsScope(TVorEditCaret& caret) : caret_(caret) { caret_.IncFollowEdits(); }
    ~TFollowEditsScope() { caret_.DecFollowEdits(); }
    TFollowEditsScope(const TFollowEditsScope&) = delete;
    TFollowEditsScope& operator=(const TFollowEditsScope&) = delete;

private:
    TVorEditCaret& caret_;
};

// Holds a selection lock of the given kind for a scope. The unlock takes no kind, so scopes must
// end in the reverse order of their start, as nested locals do.
class TSelectionLockScope {
public:
    TSelectionLockScope(TVorEditSelection& selection, TVorEditSelection::TLockKind kind) : selection_(selection) {
        selection_.IncSelectionLock(kind);
    }
    ~TSelectionLockScope() { selection_.DecSelectionLock(); }
    TSelectionLockScope(const TSelectionLockScope&) = delete;
    TSelectionLockScope& operator=(const TSelectionLockScope&) = delete;

private:
    TVorEditSelection& selection_;
};

// Locks the lists again when the scope ends.
class TRelock {
public:
    // The constructor does not unlock: the caller calls Unlock first and then creates this object,
    // which locks again even on an early return or an exception.
    explicit TRelock(TListsLock& lock) : lock_(lock) {}
    ~TRelock() { lock_.Lock(); }
    TRelock(const TRelock&) = delete;
    TRelock& operator=(const TRelock&) = delete;

private:
    TListsLock& lock_;
};

int32_t Len32(const std::string& s) { return CheckedNarrow<int32_t>(s.size()); }

}  // namespace

// ---------------------------------------------------------------- tab

void TCustomVorEdit::InsertTabAtCaret() {
    // With eoTabIndent a tab over a selection indents the selected lines instead of replacing
    // them. The argument false matters for a column block alone, which is then indented inside its
    // left edge.
    if (Options().Contains(eoTabIndent) && selection_->SelAvail()) {
        IndentSelectedLines(false);
        return;
    }
    RunInUndoBlock([&] {
        int32_t w = 0;
        int32_t c = caret_->CharPos();
        // A persistent selection, or one without eoOverwriteBlock, is left in place and the tab
        // simply goes in at the caret.
        if (selection_->SelAvail() && !selection_->Persistent() && Options2().Contains(eoOverwriteBlock)) {
            SetSelText(std::string());
            // After the deletion c is the larger of the old and new caret columns. The word search
            // below starts from c, while the width w is measured from where the caret stands now.
            if (caret_->CharPos() > c) c = caret_->CharPos();
        }
        const int32_t caretY = caret_->LinePos();
        // Smart tabs: up to the start of the next word of the nearest line
        // above that reaches past the caret's column.
        if (Options().Contains(eoSmartTabs) && caretY > 1 && caretY <= topView_->GetCount()) {
            for (int32_t y = caretY - 1; y >= 1; --y) {
                const std::string line = topView_->Strings(y - 1);
                // A line helps only if it has a character at column c or beyond. With c = 5 a line
                // four columns wide is passed over, since 4 <= 4, and the search goes on upwards.
                if (PhysicalLineLength(line, y - 1) <= c - 1) continue;
                const int32_t len = Len32(line);
                // From here x is a byte column: it runs over the rest of the word at c and then
                // over the blanks behind it. In "ab  cd" with c = 1 it goes to 3 and then to 5. If
                // no word follows, it ends at len + 1, just past the text.
                int32_t x = PhysicalToLogicalCol(line, y - 1, c);
                while (x <= len && !IsBlank(line[static_cast<size_t>(x - 1)])) ++x;
                while (x <= len && IsBlank(line[static_cast<size_t>(x - 1)])) ++x;
                w = LogicalToPhysicalCol(line, y - 1, x) - caret_->CharPos();
                break;
            }
        }
        const int32_t tabWidth = std::max(tabWidth_, 1);
        // This also catches a smart tab that found no line or no column to the right of the caret.
        // It goes to the next tab stop: with a width of 4 and the caret at column 6, w is 4 - (5 %
        // 4) = 3, which leads to column 9.
        if (w <= 0) w = tabWidth - ((caret_->CharPos() - 1) % tabWidth);
        // Both positions are read before the insert, because the caret follows that edit and could
        // no longer tell where the tab began.
        const int32_t startPhys = caret_->CharPos();
        const TPoint at = caret_->LineBytePos();
        const std::string text = BuildIndentString(startPhys, w, tabWidth, !Options().Contains(eoTabsToSpaces));
        CheckLineLimitAt(at, at, smNormal, text);
        {
            const TFollowEditsScope follow(*caret_);
            topView_->EditInsert(at.x, at.y, text);
        }
        // Just after the tab: past the line end the store pads up to the
        // caret first, which must not push the caret further.
        caret_->SetLineCharPos(TPoint{startPhys + w, at.y});
        stateFlags_.Include(sfEnsureCursorPosForEditRight);
    });
    EnsureCursorPosVisible();
}

// ---------------------------------------------------------------- whole lines

namespace {

// The lines a whole-line indent works on: the selection's, without a last
// line that holds no selected text, or the caret's line.
void IndentRange(TVorEditSelection& selection, TVorEditCaret& caret, int32_t& first, int32_t& last) {
    if (selection.SelAvail()) {
        first = selection.FirstLineBytePos().y;
        last = selection.LastLineBytePos().y;
        // The test last > first keeps a selection within one line from yielding an empty range.
        if (last > first && !selection.LastLineHasSelText()) --last;
    } else {
        first = caret.LinePos();
        last = first;
    }
}

}  // namespace

// The flag outside has an effect on column blocks alone; other selections, and the caret's line
// when nothing is selected, go through IndentLineRange.
void TCustomVorEdit::IndentSelectedLines(bool outside) {
    if (selection_->SelAvail() && selection_->ActiveSelectionMode() == smColumn) {
        IndentColumnBlock(outside);
        return;
    }
    int32_t first = 0;
    int32_t last = 0;
    IndentRange(*selection_, *caret_, first, last);
    IndentLineRange(first, last);
}

// Puts blockIndent_ spaces behind each line's leading blanks and blockTabIndent_ tabs in front of
// them. For "  x" with two spaces and one tab, the spaces go in at column 3 and then the tab at
// column 1. The spaces come first because r counts the blanks before any tab is added. The range
// is clamped to the existing lines.
void TCustomVorEdit::IndentLineRange(int32_t first, int32_t last) {
    IncreaseUpdateCount();
    selection_->IncSelectionLock(TVorEditSelection::slkCountOnly);
    TVorFirstError failure;
    failure.Run([&] {
        const std::string spaces(static_cast<size_t>(std::max(blockIndent_, 0)), ' ');
        const std::string tabs(static_cast<size_t>(std::max(blockTabIndent_, 0)), '\t');
        first = std::max(first, 1);
        last = std::min(last, topView_->GetCount());
        // A handler that fails on one line does not stop the others: the
        // whole range is indented and its undo item recorded, then the
        // failure passes on.
        TVorFirstError lineFailure;
        {
            // The lock lasts for this block alone. The single inserts stay out of the undo list,
            // and the lists are open again when the one item for the whole range is added below.
            const TListsLock lock(undoList_, redoList_);
            for (int32_t line = first; line <= last; ++line) {
                lineFailure.Run([&] {
                    const int32_t r = LeadingBlanks(topView_->Strings(line - 1));
                    if (!spaces.empty()) topView_->EditInsert(r + 1, line, spaces);
                });
                // Run on its own, so that the tabs still go in when inserting the spaces has
                // failed.
                lineFailure.Run([&] {
                    if (!tabs.empty()) topView_->EditInsert(1, line, tabs);
                });
            }
        }
        // After clamping the range can be empty, for instance when it starts below the last line;
        // then nothing was changed and nothing is recorded.
        if (first <= last)
            undoList_->AddChange(std::make_unique<TVorEditUndoIndent>(first, last, blockIndent_, blockTabIndent_));
        lineFailure.Rethrow();
    });
    // Each closing step has a Run of its own, so a failure in one does not keep the later ones
    // from running. The selection lock and the update count are thus released whatever happened
    // before, and the first failure is thrown at the very end.
    failure.Run([&] { trimmer_->ForceTrim(); });
    failure.Run([&] {
        if (selection_->SelAvail()) caret_->SetLineBytePos(selection_->EndLineBytePos());
    });
    failure.Run([&] { selection_->DecSelectionLock(); });
    failure.Run([&] { DecreaseUpdateCount(); });
    failure.Rethrow();
}

namespace {

// The byte column of the character that holds physical column p, and how
// many columns p lies inside it.
int32_t ByteColumnHolding(TCustomVorEdit& edit, const std::string& line, int32_t lineIndex, int32_t p,
                          int32_t& inside) {
    // The conversion may give a column whose character starts right of p, so the loop steps back
    // until the character starts at or before p. For "\tx" with a tab width of 4 and p = 3, the
    // result is byte column 1, the tab, and inside is 3 - 1 = 2.
    int32_t d = edit.PhysicalToLogicalCol(line, lineIndex, p);
    while (d > 1 && edit.LogicalToPhysicalCol(line, lineIndex, d) > p) {
        --d;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping over them puts d on the
        // character's first byte, so that no later delete splits it. The size test is needed
        // because d can lie past the end of the text.
        while (d > 1 && d <= static_cast<int32_t>(line.size()) &&
               (static_cast<unsigned char>(line[static_cast<size_t>(d - 1)]) & 0xC0) == 0x80)
            --d;
    }
    inside = std::max(0, p - edit.LogicalToPhysicalCol(line, lineIndex, d));
    return d;
}

}  // namespace

// Takes up to blockIndent_ columns from the end of each line's leading blanks, then up to
// blockTabIndent_ tab widths from its start. The text taken by the first part is gathered in
// removed for one undo item, while spaces filled in for a split tab and the tab widths are
// recorded with the lists unlocked for a moment.
void TCustomVorEdit::UnindentSelectedLines(bool outside) {
    if (selection_->SelAvail() && selection_->ActiveSelectionMode() == smColumn) {
        UnindentColumnBlock(outside);
        return;
    }
    int32_t first = 0;
    int32_t last = 0;
    IndentRange(*selection_, *caret_, first, last);
    IncreaseUpdateCount();
    selection_->IncSelectionLock(TVorEditSelection::slkCountOnly);
    TVorFirstError failure;
    failure.Run([&] {
        const int32_t indent = std::max(blockIndent_, 0);
        const int32_t tabWidth = std::max(tabWidth_, 1);
        first = std::max(first, 1);
        last = std::min(last, topView_->GetCount());
        std::string removed;
        bool any = false;
        // As for indenting: every line is done, then a failure passes on.
        TVorFirstError lineFailure;
        {
            TListsLock lock(undoList_, redoList_);
            for (int32_t line = first; line <= last; ++line) lineFailure.Run([&] {
                const int32_t index = line - 1;
                std::string text = topView_->Strings(index);
                const int32_t len = Len32(text);
                // x ends on the first byte that is not blank, or at len + 1 on a line of blanks.
                // The scan is split in two so that hasTab can tell whether a tab follows the
                // leading spaces.
                int32_t x = 1;
                while (x <= len && text[static_cast<size_t>(x - 1)] == ' ') ++x;
                const bool hasTab = x <= len && text[static_cast<size_t>(x - 1)] == '\t';
                while (x <= len && IsBlank(text[static_cast<size_t>(x - 1)])) ++x;
                int32_t d = 0;
                bool haveD = false;
                // Only a run with a tab needs the conversion to physical columns; in a run of
                // plain spaces one byte is one column, and d is computed directly further down.
                if (hasTab && x > 1) {
                    const int32_t p = LogicalToPhysicalCol(text, index, x);
                    int32_t inside = 0;
                    d = ByteColumnHolding(*this, text, index, std::max(1, p - indent), inside);
                    const int32_t pd = LogicalToPhysicalCol(text, index, d);
                    // For "\tx" with a tab width of 4 and an indent of 2, p is 5 and the target is
                    // column 3, inside the tab. So d and pd are 1, the tab is deleted, and fill =
                    // 5 - 1 - 2 = 2 spaces remain. The test also holds when the blanks are
                    // narrower than the indent; fill is then negative and the whole run goes.
                    if (p - pd != indent) {
                        // The target column falls inside a tab: the tab goes
                        // and spaces fill up to the target.
                        removed.append(text, static_cast<size_t>(d - 1), static_cast<size_t>(x - d));
                        removed += '\n';
                        any = true;
                        lineFailure.Run([&] {
                            if (x - d > 0) topView_->EditDelete(d, line, x - d);
                        });
                        const int32_t fill = p - pd - indent;
                        if (fill > 0) {
                            // The item added at the end carries just the removed text, so this
                            // insert must reach the undo list as an ordinary item. The lists are
                            // locked again before the next line is handled.
                            lock.Unlock();
                            const TRelock relock(lock);
                            lineFailure.Run([&] {
                                topView_->EditInsert(d, line, std::string(static_cast<size_t>(fill), ' '));
                            });
                        }
                        // This leaves the lambda of the current line, not the method: the tab
                        // widths below are passed over for this line and the loop goes on with the
                        // next.
                        return;
                    }
                    haveD = true;
                }
                // A line with fewer blanks than the indent loses those it has: with x = 3 and an
                // indent of 4, d is 1 and two spaces go.
                if (!haveD) d = std::max(1, x - indent);
                const bool removes = x - d > 0;
                if (removes) removed.append(text, static_cast<size_t>(d - 1), static_cast<size_t>(x - d));
                // Each line adds its line feed even when nothing was taken from it, so the n-th
                // entry of removed belongs to the n-th line of the range.
                removed += '\n';
                if (removes) {
                    any = true;
                    lineFailure.Run([&] { topView_->EditDelete(d, line, x - d); });
                }
                // Tab widths, recorded as an ordinary delete.
                if (blockTabIndent_ > 0) {
                    lock.Unlock();
                    const TRelock relock(lock);
                    // The line is read again because the delete above may have shortened it.
                    text = topView_->Strings(index);
                    const int32_t n = Len32(text);
                    int32_t k = 0;
                    // One step takes either tabWidth spaces or fewer spaces and the tab that ends
                    // them. With a width of 4, "  \tx" loses three bytes in one step, but after
                    // four full spaces a following tab is left for the next step. A step that
                    // meets text early takes the few spaces it found.
                    for (int32_t step = 0; step < blockTabIndent_; ++step) {
                        int32_t spaces = 0;
                        while (spaces < tabWidth && k < n && text[static_cast<size_t>(k)] == ' ') {
                            ++k;
                            ++spaces;
                        }
                        if (spaces < tabWidth && k < n && text[static_cast<size_t>(k)] == '\t') ++k;
                    }
                    if (k > 0) topView_->EditDelete(1, line, k);
                }
            });
        }
        // The flag any stays false when only tab widths were removed; those edits already have
        // ordinary items of their own.
        if (any) undoList_->AddChange(std::make_unique<TVorEditUndoUnIndent>(first, last, std::move(removed)));
        trimmer_->ForceTrim();
        lineFailure.Rethrow();
    });
    failure.Run([&] {
        if (selection_->SelAvail()) caret_->SetLineBytePos(selection_->EndLineBytePos());
    });
    failure.Run([&] { selection_->DecSelectionLock(); });
    failure.Run([&] { DecreaseUpdateCount(); });
    failure.Rethrow();
}

// ---------------------------------------------------------------- column blocks

namespace {

// The byte columns of a column block's left and right edge on each of its
// lines, read before the edits move them; the selection is then collapsed.
void TakeColumnEdges(TVorEditSelection& selection, int32_t firstLine, int32_t lastLine, std::vector<int32_t>& left,
                     std::vector<int32_t>& right) {
    // Entry y - firstLine belongs to line y. Each line needs its own pair, since one visual column
    // can be a different byte column on each line when tabs or multi-byte characters stand before
    // it.
    for (int32_t y = firstLine; y <= lastLine; ++y) {
        left.push_back(selection.ColumnStartBytePos(y));
        right.push_back(selection.ColumnEndBytePos(y));
    }
    selection.CollapseToCaret();
}

}  // namespace

// Widens the blanks next to the block's left edge on each line: with outside those in front of it,
// otherwise those behind it within the block. Spaces go to the end of the blank run and tabs to
// its start. The corners s and f are saved first, because the selection is collapsed during the
// edits and has to be set up again afterwards.
void TCustomVorEdit::IndentColumnBlock(bool outside) {
    if (!selection_->SelAvail() || selection_->ActiveSelectionMode() != smColumn) return;
    if (blockIndent_ <= 0 && blockTabIndent_ <= 0) return;
    IncreaseUpdateCount();
    TPoint s = selection_->StartLineBytePos();
    TPoint f = selection_->EndLineBytePos();
    const std::string spaces(static_cast<size_t>(std::max(blockIndent_, 0)), ' ');
    const std::string tabs(static_cast<size_t>(std::max(blockTabIndent_, 0)), '\t');
    TVorFirstError failure;
    failure.Run([&] {
        const int32_t firstLine = selection_->FirstLineBytePos().y;
        const int32_t lastLine = std::min(selection_->LastLineBytePos().y, topView_->GetCount());
        std::vector<int32_t> left;
        std::vector<int32_t> right;
        TakeColumnEdges(*selection_, firstLine, lastLine, left, right);
        for (int32_t y = firstLine; y <= lastLine; ++y) {
            const std::string text = topView_->Strings(y - 1);
            const int32_t len = Len32(text);
            int32_t x = left[static_cast<size_t>(y - firstLine)];
            const int32_t edge = right[static_cast<size_t>(y - firstLine)];
            int32_t n = 0;
            if (outside) {
                // On a short line the left edge can lie past the end of the text, so the count of
                // bytes in front of it is clamped to the line's length.
                n = CountTrailingBlanks(text.data(), std::clamp(x - 1, 0, len));
                x -= n;
                // Without spaces to insert, the end of the run does not matter; n = 0 leads to the
                // single insert at its start.
                if (blockIndent_ == 0) n = 0;
            } else if (blockIndent_ > 0) {
                while (x + n <= len && IsBlank(text[static_cast<size_t>(x + n - 1)])) ++n;
                // Blanks beyond the right edge do not belong to the block. With x = 3, four blanks
                // and edge = 5, n is cut to 2.
                if (n > 0 && x + n > edge) n = std::max(0, edge - x);
            }
            if (n == 0) {
                topView_->EditInsert(x, y, tabs + spaces);
            } else {
                // The insert further right is made first; tabs put in at x beforehand would move
                // the run's end away from x + n.
                topView_->EditInsert(x + n, y, spaces);
                if (!tabs.empty()) topView_->EditInsert(x, y, tabs);
            }
        }
    });
    failure.Run([&] { trimmer_->ForceTrim(); });
    failure.Run([&] {
        // One byte is inserted for each space and tab, so the length is also the shift in byte
        // columns. Outside the block both edges move; inside, only the right one, which may be s
        // or f depending on the direction of the selection. With s.x = 3, f.x = 6 and two spaces,
        // the block becomes 3 to 8.
        const int32_t inserted = Len32(spaces) + Len32(tabs);
        if (outside) {
            s.x += inserted;
            f.x += inserted;
        } else if (s.x > f.x) {
            s.x += inserted;
        } else {
            f.x += inserted;
        }
        PlaceCaretAndSelection(LogicalToPhysicalPos(f), s, f, smColumn, false);
    });
    failure.Run([&] { DecreaseUpdateCount(); });
    failure.Rethrow();
}

// Narrows the blanks next to the block's left edge on each line, spaces from the end of the run
// and tab widths from its start. A tab that is cut in two is deleted and partly replaced by
// spaces. Byte columns are kept in x, d and te, physical columns in p1, p2 and px, and the two
// must not be mixed.
void TCustomVorEdit::UnindentColumnBlock(bool outside) {
    if (!selection_->SelAvail() || selection_->ActiveSelectionMode() != smColumn) return;
    if (blockIndent_ <= 0 && blockTabIndent_ <= 0) return;
    IncreaseUpdateCount();
    TPoint s = selection_->StartLineBytePos();
    TPoint f = selection_->EndLineBytePos();
    TVorFirstError failure;
    failure.Run([&] {
        // Decided once before the loop, since the loop itself changes s.x and f.x and could
        // otherwise switch edges halfway.
        const bool startIsRight = s.x > f.x;
        const int32_t tabWidth = std::max(tabWidth_, 1);
        const int32_t tabColumns = std::max(blockTabIndent_, 0) * tabWidth;
        const int32_t firstLine = selection_->FirstLineBytePos().y;
        const int32_t lastLine = std::min(selection_->LastLineBytePos().y, topView_->GetCount());
        std::vector<int32_t> left;
        std::vector<int32_t> right;
        TakeColumnEdges(*selection_, firstLine, lastLine, left, right);
        for (int32_t y = firstLine; y <= lastLine; ++y) {
            const int32_t index = y - 1;
            const std::string text = topView_->Strings(index);
            const int32_t len = Len32(text);
            int32_t x = left[static_cast<size_t>(y - firstLine)];
            int32_t edge = right[static_cast<size_t>(y - firstLine)];
            int32_t n = 0;
            if (outside) {
                n = CountTrailingBlanks(text.data(), std::clamp(x - 1, 0, len));
                edge = x;
                x -= n;
            } else {
                while (x + n <= len && IsBlank(text[static_cast<size_t>(x + n - 1)])) ++n;
                // On a line that ends before the block, len - x is negative, and the check below
                // then skips the line.
                n = std::min({n, edge - x, len - x});
            }
            if (n <= 0) continue;
            // n is reduced further down to what remains in front of the spaces part; whole keeps
            // the full length for the cases where the entire run goes.
            const int32_t whole = n;
            // The spaces part: back by BlockIndent columns from the run's end.
            int32_t d = x + n;
            int32_t dn = 0;
            int32_t sa = 0;
            if (blockIndent_ > 0) {
                const int32_t p1 = LogicalToPhysicalCol(text, index, x);
                // The target never lies before the start of the run. For a run of one tab of width
                // 4 at column 1 and a blockIndent_ of 2, p1 is 1 and p2 is 5 - 2 = 3. That is
                // inside the tab, so d = 1, sa = 2 and dn = 1: the tab goes and two spaces take
                // its place.
                const int32_t p2 = std::max(p1, LogicalToPhysicalCol(text, index, x + n) - blockIndent_);
                d = ByteColumnHolding(*this, text, index, p2, sa);
                dn = x + n - d;
            }
            int32_t td = 0;
            int32_t tsa = 0;
            // The spaces part already uses up the whole run, so nothing is left for the tab part.
            if (dn > n || (dn == n && sa == 0)) {
                d = x;
                dn = whole;
                sa = 0;
            } else {
                n = d - x;
                if (tabColumns > 0) {
                    const int32_t px = LogicalToPhysicalCol(text, index, x);
                    // td counts columns here and is turned into bytes below. The first width
                    // reaches only to the next tab stop: with px = 3, a tab width of 4 and one
                    // tab, td is 4 - 2 = 2, which ends at column 5.
                    td = tabColumns - ((px - 1) % tabWidth);
                    if (td > 0) {
                        const int32_t te = ByteColumnHolding(*this, text, index, px + td, tsa);
                        td = te - x + (tsa > 0 ? 1 : 0);
                    }
                    if (td > n || (td == n && tsa >= sa)) {
                        // The tab part would reach into the spaces part:
                        // the whole blank run goes.
                        td = 0;
                        tsa = 0;
                        d = x;
                        dn = whole;
                        sa = 0;
                    }
                }
            }
            // The right-hand part is edited first, so that x still marks the start of the run for
            // the tab part.
            if (dn > 0) {
                topView_->EditDelete(d, y, dn);
                if (sa > 0) topView_->EditInsert(d, y, std::string(static_cast<size_t>(sa), ' '));
            }
            if (td > 0) {
                topView_->EditDelete(x, y, td);
                if (tsa > 0) topView_->EditInsert(x, y, std::string(static_cast<size_t>(tsa), ' '));
            }
            // The net change of the line in bytes. It can be positive: one tab replaced by two
            // spaces gives 2 - 1 = 1. The corners are corrected only by the shift of the line they
            // stand on.
            const int32_t shift = sa + tsa - dn - td;
            if (outside) {
                if (s.y == y) s.x += shift;
                if (f.y == y) f.x += shift;
            } else {
                if (s.y == y && startIsRight) s.x += shift;
                if (f.y == y && !startIsRight) f.x += shift;
            }
        }
    });
    failure.Run([&] { trimmer_->ForceTrim(); });
    failure.Run([&] {
        s.x = std::max(s.x, 1);
        f.x = std::max(f.x, 1);
        PlaceCaretAndSelection(LogicalToPhysicalPos(f), s, f, smColumn, false);
    });
    failure.Run([&] { DecreaseUpdateCount(); });
    failure.Rethrow();
}

// ---------------------------------------------------------------- moving and duplicating lines

namespace {

// The last line of the block: with a selection ending at column 1 of a
// later line, the line before its end.
int32_t BlockLastLine(TVorEditSelection& selection, TVorEditCaret& caret) {
    if (!selection.SelAvail()) return caret.LinePos();
    const TPoint first = selection.FirstLineBytePos();
    const TPoint last = selection.LastLineBytePos();
    if (last.x == 1 && last.y > first.y) return last.y - 1;
    return last.y;
}

}  // namespace

void TCustomVorEdit::MoveLineUp() {
    const bool sel = selection_->SelAvail();
    const int32_t y = sel ? selection_->FirstLineBytePos().y : caret_->LinePos();
    // Returns before the undo block is opened when there is no line above, or when the block
    // starts below the last line of the text.
    if (y <= 1 || y > topView_->GetCount()) return;
    RunInUndoBlock([&] {
        if (!sel) selection_->CollapseToCaret();
        const TSelectionLockScope lock(*selection_, TVorEditSelection::slkEdgesOutside);
        const int32_t e = std::min(BlockLastLine(*selection_, *caret_), topView_->GetCount());
        // Strings counts from 0, so y - 2 is the line above the block. Inserting below the block
        // first leaves line y - 1 where it is for the delete.
        topView_->EditLinesInsert(e + 1, 1, topView_->Strings(y - 2));
        // Covers the delete alone, so that the caret moves up with its line.
        const TFollowEditsScope follow(*caret_);
        topView_->EditLinesDelete(y - 1, 1);
    });
}

void TCustomVorEdit::MoveLineDown() {
    const bool sel = selection_->SelAvail();
    const int32_t y = BlockLastLine(*selection_, *caret_);
    if (y < 1 || y >= topView_->GetCount()) return;
    RunInUndoBlock([&] {
        if (!sel) selection_->CollapseToCaret();
        const TSelectionLockScope lock(*selection_, TVorEditSelection::slkEdgesOutside);
        const TFollowEditsScope follow(*caret_);
        const int32_t first = sel ? selection_->FirstLineBytePos().y : caret_->LinePos();
        topView_->EditLinesInsert(first, 1, topView_->Strings(y));
        // The insert has pushed the original from y + 1 to y + 2.
        topView_->EditLinesDelete(y + 2, 1);
    });
}

// Puts a copy of the block's whole lines below them, or of the caret's line when nothing is
// selected. The line range is worked out on internalSelection_, so the user's selection keeps its
// own mode and direction.
void TCustomVorEdit::DuplicateLine() {
    if (topView_->GetCount() < 1) return;
    RunInUndoBlock([&] {
        if (!selection_->SelAvail()) selection_->CollapseToCaret();
        const TSelectionLockScope lock(*selection_, TVorEditSelection::slkEdgesOutside);
        internalSelection_->AssignFrom(*selection_);
        internalSelection_->SetBackward(false);
        internalSelection_->SetActiveSelectionMode(smLine);
        internalSelection_->SetSelectLineWhenEmpty(true);
        TPoint start = internalSelection_->StartLineBytePos();
        TPoint end = internalSelection_->EndLineBytePos();
        if (!internalSelection_->SelAvail()) {
            start = TPoint{1, caret_->LinePos()};
            end = start;
        }
        if (end.x == 1 && end.y > start.y) internalSelection_->SetEndLineBytePos(TPoint{1, end.y - 1});
        const int32_t firstLine = std::max(start.y, 1);
        const int32_t lastLine =
            std::min(std::max(internalSelection_->EndLineBytePos().y, firstLine), topView_->GetCount());
        internalSelection_->SetSelectLineWhenEmpty(false);
        // The whole lines, each with its line break.
        std::string copy;
        for (int32_t line = firstLine; line <= lastLine; ++line) {
            copy += topView_->Strings(line - 1);
            copy += "\r\n";
        }
        // Both points are the same, so nothing is replaced. The copy ends with a line break and
        // pushes the next line down.
        if (lastLine < topView_->GetCount()) {
            SetTextBetweenPoints(TPoint{1, lastLine + 1}, TPoint{1, lastLine + 1}, copy);
        } else {
            // Below the last line: a new line break first, so that the copy
            // becomes a line of its own.
            copy.resize(copy.size() - 2);
            const TPoint endOfText{Len32(topView_->Strings(lastLine - 1)) + 1, lastLine};
            SetTextBetweenPoints(endOfText, endOfText, "\r\n" + copy);
        }
    });
}

// Cuts the selected text, moves the caret by one line or one character and inserts the text there
// again as the selection. It all runs in one undo block, so the steps are undone together.
void TCustomVorEdit::MoveSelection(TVorEditorCommand command) {
    if (!selection_->SelAvail()) return;
    RunInUndoBlock([&] {
        // A negative value means that no column is set yet. Once set it is kept between calls, so
        // that repeated moves up or down aim at the same physical column even after passing
        // shorter lines.
        if (moveSelectionColumn_ < 0) moveSelectionColumn_ = LogicalToPhysicalPos(selection_->FirstLineBytePos()).x;
        // Mode, direction and text are read now, because the deletion below takes the selection
        // away.
        const TVorSelectionMode mode = selection_->ActiveSelectionMode();
        const bool back = selection_->IsBackwardSel();
        const std::string text = selection_->SelText();
        const TAllowPastEolScope pastEol(*caret_, mode == smColumn);
        const bool vertical = command == ecMoveSelectUp || command == ecMoveSelectDown;
        SetSelText(std::string());
        caret_->SetLineBytePos(selection_->StartLineBytePos());
        if (vertical) {
            // Must come before the move, which uses the kept column to choose its place on the new
            // line. It is set again at the end, after the insert has moved the caret.
            caret_->SetKeptPhysX(moveSelectionColumn_);
            MoveCaretByLines(command == ecMoveSelectUp ? -1 : 1, false);
        } else {
            caret_->MoveHoriz(command == ecMoveSelectLeft ? -1 : 1);
        }
        selection_->CollapseToCaret();
        selection_->SetSelTextPrimitive(mode, text, false, true);
        // The selection comes back forward, so a backward one is turned round again and the caret
        // is put at its end position to match.
        if (back) {
            selection_->SetBackward(true);
            caret_->SetLineBytePos(selection_->EndLineBytePos());
        }
        if (vertical) caret_->SetKeptPhysX(moveSelectionColumn_);
    });
}

// Unlike MoveSelection this deletes nothing: the caret goes to the start of the selection, and the
// copy inserted there pushes the original text back. The text has to be read before the selection
// is collapsed.
void TCustomVorEdit::DuplicateSelection() {
    if (!selection_->SelAvail()) return;
    RunInUndoBlock([&] {
        const TAllowPastEolScope pastEol(*caret_);
        const TVorSelectionMode mode = selection_->ActiveSelectionMode();
        const bool back = selection_->IsBackwardSel();
        const std::string text = selection_->SelText();
        caret_->SetLineBytePos(selection_->FirstLineBytePos());
        selection_->CollapseToCaret();
        selection_->SetSelTextPrimitive(mode, text, false, true);
        if (back) selection_->SetBackward(true);
    });
}

}  // namespace vor
