// Search and replace on the editor control: the start point from the caret
// or the selection, the range a call covers, and the loop that walks the
// control's search engine over its top text view from match to match, asks
// the replace prompt, replaces through the replace core and selects what it
// took; and the plain match iteration over the whole text.

#include <algorithm>
#include <utility>
#include <vector>

#include "base/first_error.h"
#include "editor/edit.h"
#include "editor/edit_match_iteration.h"
#include "editor/edit_search.h"
#include "model/edit_selection.h"
#include "text/edit_string_list.h"
#include "text/edit_strings.h"
#include "text/line_limit.h"
#include "text/replace_runs.h"

namespace vor {

namespace {

bool PointBefore(TPoint a, TPoint b) { return ComparePoints(a, b) > 0; }

int32_t LineLength(TVorEditStrings& lines, int32_t line) {
    if (line < 1 || line > lines.GetCount()) return 0;
    int32_t len = 0;
    lines.GetPChar(line - 1, len);
    return std::max(len, 0);
}

// The point after the text's last byte.
TPoint TextEnd(TVorEditStrings& lines) {
    const int32_t count = lines.GetCount();
    return TPoint{LineLength(lines, count) + 1, std::max(count, 1)};
}

// One line of a column block as byte bounds, kept in step with the
// replacements made in it: text outside the bounds is never touched.
struct TColumnRow {
    int32_t line;
    int32_t left;
    int32_t right;
};

TColumnRow* RowOfLine(std::vector<TColumnRow>& rows, int32_t line) {
    const auto it = std::lower_bound(rows.begin(), rows.end(), line,
                                     [](const TColumnRow& r, int32_t l) { return r.line < l; });
    return it != rows.end() && it->line == line ? &*it : nullptr;
}

// What one call searches: from Start to End, and in a column block only
// inside each line's bounds.
struct TSearchRange {
    TPoint Start;
    TPoint End;
    bool ColumnMode = false;
    std::vector<TColumnRow> ColumnRows;
};

// The selection (with sroSelectedOnly; the caller clears the bit when
// nothing is selected), else the whole text, or with a start point the
// text from it (backwards: up to it).
TSearchRange SearchRangeOf(TCustomVorEdit& edit, TVorSearchReplaceOptions options, TPoint start) {
    TVorEditStrings& view = *edit.GetViewedTextBuffer();
    TSearchRange range;
    if (!options.Contains(sroSelectedOnly)) {
        range.Start = TPoint{1, 1};
        range.End = TextEnd(view);
        if (!options.Contains(sroEntireScope)) {
            if (options.Contains(sroBackwards))
                range.End = start;
            else
                range.Start = start;
        }
        return range;
    }
    range.Start = edit.GetBlockBegin();
    range.End = edit.GetBlockEnd();
    TVorEditSelection& selection = *edit.Selection();
    const TVorSelectionMode mode = selection.ActiveSelectionMode();
    if (mode == smLine) {
        range.Start.x = 1;
        range.End = TPoint{LineLength(view, range.End.y) + 1, range.End.y};
    } else if (mode == smColumn) {
        if (range.End.x < range.Start.x) std::swap(range.Start.x, range.End.x);
        range.ColumnMode = true;
        // A copy that does not follow the edits gives each line's bounds as
        // the search begins; the rows then follow the replacements.
        TVorEditSelection copy(&view, false);
        copy.AssignFrom(selection);
        for (int32_t y = range.Start.y; y <= range.End.y; ++y)
            range.ColumnRows.push_back({y, copy.ColumnStartBytePos(y), copy.ColumnEndBytePos(y)});
        if (!range.ColumnRows.empty()) {
            range.Start.x = range.ColumnRows.front().left;
            range.End.x = range.ColumnRows.back().right;
        }
    }
    return range;
}

// One call of SearchReplaceFrom once its range and engine are set: takes
// the matches, replaces them as the option bits say and, when a match was
// taken, leaves the last one selected. Painting waits and everything is one
// undo block (with a prompt: one block between two questions).
class TSearchReplaceRun {
public:
    TSearchReplaceRun(TCustomVorEdit& edit, TVorEditSearch& engine, const std::string& search,
                      const std::string& replace, TVorSearchReplaceOptions options, TSearchRange range)
        : edit_(edit),
          view_(*edit.GetViewedTextBuffer()),
          engine_(engine),
          search_(search),
          replace_(replace),
          options_(options),
          range_(std::move(range)),
          cursor_(view_, engine, range_.Start, range_.End),
          backwards_(options.Contains(sroBackwards)),
          prompt_(options.Contains(sroPrompt)),
          replaceOne_(options.Contains(sroReplace)),
          replaceAll_(options.Contains(sroReplaceAll)),
          regex_(options.Contains(sroRegExpr)),
          searchInReplacement_(options.Contains(sroSearchInReplacement)) {}

    // The number of matches taken.
    int32_t Run() {
        edit_.IncreaseUpdateCount();
        edit_.InternalBeginUndoBlock();
        BlockOpened();
        TVorFirstError failure;
        bool refused = false;
        failure.Run([&] {
            try {
                if (InBulk() && ReplaceInBulk()) return;
                TakeMatches();
            } catch (const EVorLineTooLong&) {
                // A replacement would make a line too long: the run is
                // refused whole, the replacements made before it (since the
                // last question) are taken back.
                refused = true;
                edit_.TakeBackRefusedEdit(blockStart_, blockPlace_);
                throw;
            }
        });
        // Clean-up, always.
        if (!refused && lastFoundStart_.y != -1) failure.Run([&] { SelectMatch(lastFoundStart_, lastFoundEnd_); });
        failure.Run([&] { edit_.InternalEndUndoBlock(); });
        failure.Run([&] { edit_.DecreaseUpdateCount(); });
        failure.Rethrow();
        return count_;
    }

private:
    void SelectMatch(TPoint from, TPoint to) {
        edit_.SetBlockBegin(from);
        if (backwards_) edit_.SetLogicalCaretXY(edit_.GetBlockBegin());
        edit_.SetBlockEnd(to);
        if (!backwards_) edit_.SetLogicalCaretXY(to);
    }

    // What a refusal takes back to: the undo block as it was opened, the
    // caret and selection then.
    void BlockOpened() {
        blockStart_ = edit_.OpenUndoItemCount();
        blockPlace_ = edit_.CaretAndSelection();
    }

    void Take(TPoint start, TPoint end) {
        ++count_;
        lastFoundStart_ = start;
        lastFoundEnd_ = end;
    }

    // Whether the replacements may go down line by line (ReplaceInBulk): a
    // replace-all that asks nothing, of a plain text without line breaks,
    // forwards and outside a column block.
    bool InBulk() const {
        return edit_.ReplaceAllInBulk() && replaceAll_ && !(prompt_ && edit_.OnReplaceText) && !regex_ &&
               !backwards_ && !range_.ColumnMode && !searchInReplacement_ &&
               search_.find_first_of("\r\n") == std::string::npos &&
               replace_.find_first_of("\r\n") == std::string::npos;
    }

    // Gathers the matches of each line and hands the line's replacements
    // down as one change; batches of lines go down at once. The matches are
    // those TakeMatches would take: a plain match depends on the bytes it
    // covers only, and whole words also on the bytes next to it, which a
    // replacement changes only for a match right after it (such a line, and
    // everything after it, is left to TakeMatches when the replacement's
    // edge is another kind of byte than the match's). Answers whether it
    // reached the end of the range; otherwise TakeMatches goes on from where
    // it stopped.
    bool ReplaceInBulk() {
        constexpr int32_t kBatchLines = 1024;
        const int32_t replaceLength = CheckedNarrow<int32_t>(replace_.size());
        const bool whole = options_.Contains(sroWholeWord);
        const TVorWordCharSet& wordChars = engine_.GetIdentChars();
        const auto isWord = [&](int b) { return b >= 0 && wordChars.test(static_cast<unsigned char>(b)); };
        TVorReplaceRuns batch;
        int32_t line = -1;  // the line whose matches are being gathered
        int32_t shift = 0;  // what its replacements so far added to it
        // Where the lines gathered before the current one leave the run.
        int32_t doneCount = count_;
        TPoint doneStart = lastFoundStart_;
        TPoint doneEnd = lastFoundEnd_;
        const int32_t countBefore = count_;
        const TPoint startBefore = cursor_.Start;
        const auto handDown = [&] {
            if (batch.Empty()) return;
            for (const TVorReplaceLine& replaced : batch.Lines())
                if (LineLength(view_, replaced.lineNo) + batch.LengthChange(replaced) > edit_.MaxLineBytes())
                    throw EVorLineTooLong();
            view_.EditReplaceRuns(batch);
            batch.Clear();
        };
        TVorMatchCursor gather(view_, engine_, cursor_.Start, cursor_.End);
        TVorMatch match;
        while (gather.Next(match)) {
            const TPoint fs = match.Start;
            const TPoint fe = match.End;
            if (fs.y != line) {
                doneCount = count_;
                doneStart = lastFoundStart_;
                doneEnd = lastFoundEnd_;
                if (batch.LineCount() >= kBatchLines) handDown();
                line = fs.y;
                shift = 0;
                batch.BeginLine(line);
            }
            bool handOver = fs.y != fe.y || fe.x <= fs.x;
            if (!handOver && whole && fe.x > 1) {
                // The byte before a match that could follow at once: the
                // match's last byte here, the replacement's (or, without
                // one, the byte before the match) in the loop.
                const std::string_view chars = gather.LineText(fs.y);
                const auto at = [&](int32_t x) -> int {
                    return x >= 1 && x <= static_cast<int32_t>(chars.size())
                               ? static_cast<unsigned char>(chars[static_cast<size_t>(x) - 1])
                               : -1;
                };
                const int there = replaceLength > 0 ? static_cast<unsigned char>(replace_.back()) : at(fs.x - 1);
                handOver = isWord(at(fe.x - 1)) != isWord(there);
            }
            if (handOver) {
                batch.DropLastLine();
                count_ = doneCount;
                lastFoundStart_ = doneStart;
                lastFoundEnd_ = doneEnd;
                handDown();
                cursor_.Start = count_ > countBefore ? lastFoundEnd_ : startBefore;
                if (count_ > countBefore) options_.Exclude(sroFindContinue);
                return false;
            }
            const int32_t at = fs.x + shift;
            batch.AddRun(at, fe.x - fs.x, replace_);
            Take(TPoint{at, line}, TPoint{at + replaceLength, line});
            shift += replaceLength - (fe.x - fs.x);
            gather.Start = fe;
        }
        handDown();
        return true;
    }

    // Whether a match the cursor found is one to take.
    bool Acceptable(const TVorMatch& match, const TColumnRow* row) const {
        // In a column block only a match inside its line's bounds.
        if (range_.ColumnMode && (match.Start.y != match.End.y || row == nullptr || row->left > match.Start.x ||
                                  match.End.x > row->right))
            return false;
        if (match.Empty && match.Start == cursor_.Start && options_.Contains(sroFindContinue) && !edit_.SelAvail())
            return false;
        // Not when moving the bounds onto characters changed its emptiness.
        return match.Empty == (match.Start == match.End);
    }

    // Whether the match lies wholly inside the text the previous
    // replacement inserted. With sroSearchInReplacement the search goes on
    // from its start (its end, backwards), so the replaced text is searched
    // again; such a match (an empty one at either edge included) is one the
    // replacement made itself and would be taken for ever. It is not taken
    // and the search goes on past the inserted text. Every match taken thus
    // consumes at least one byte that was not yet replaced, and every run
    // ends.
    bool InsideInserted(const TVorMatch& match) const {
        return haveInserted_ && !PointBefore(match.Start, insertedStart_) && !PointBefore(insertedEnd_, match.End);
    }

    // Asks the replace prompt about a match (with the match shown and
    // painting released) when there is one to ask.
    TVorReplaceAction Ask(const TVorMatch& match, const std::string& text) {
        if (!prompt_ || !edit_.OnReplaceText) return raReplace;
        SelectMatch(match.Start, match.End);
        edit_.EnsureCursorPosVisible();
        edit_.InternalEndUndoBlock();
        edit_.DecreaseUpdateCount();
        TVorReplaceAction action = raReplace;
        try {
            action = edit_.DoOnReplaceText(search_, text, match.Start.y, match.Start.x);
        } catch (...) {
            edit_.IncreaseUpdateCount();
            edit_.InternalBeginUndoBlock();
            BlockOpened();
            throw;
        }
        edit_.IncreaseUpdateCount();
        edit_.InternalBeginUndoBlock();
        BlockOpened();
        return action;
    }

    // Replaces the match by `text`; the match's end becomes the inserted
    // text's end, and the range's end and the column block follow.
    void Replace(TVorMatch& match, const std::string& text, TColumnRow* row) {
        edit_.ReplaceTextBetweenPoints(match.Start, match.End, text, TVorReplaceFlags{rfSelect}, rcmIgnore, 0,
                                       smNormal);
        // The inserted text ends where the replace core put the selection's
        // end: the expanded text, as the lines split it.
        const TPoint newEnd = edit_.Selection()->EndLineBytePos();
        cursor_.End = AdjustPointAfterReplaceTo(cursor_.End, match.Start, match.End, newEnd);
        if (row != nullptr) {
            // The rest of the block's line follows the inserted text; lines
            // the text broke off move down.
            const int32_t breaks = newEnd.y - match.Start.y;
            row->right += newEnd.x - match.End.x;
            if (breaks != 0) {
                row->line = newEnd.y;
                row->left = newEnd.x;
                for (TColumnRow* r = row + 1; r != range_.ColumnRows.data() + range_.ColumnRows.size(); ++r)
                    r->line += breaks;
            }
        }
        match.End = newEnd;
        lastFoundEnd_ = newEnd;
        haveInserted_ = searchInReplacement_;
        insertedStart_ = match.Start;
        insertedEnd_ = newEnd;
    }

    // The loop: a plain search ends at its first match taken, sroReplace
    // after its first replacement, sroReplaceAll at the range's end.
    void TakeMatches() {
        TVorMatch match;
        while (cursor_.Next(match)) {
            if (InsideInserted(match)) {
                TPoint& edge = backwards_ ? cursor_.End : cursor_.Start;
                const TPoint past = backwards_ ? insertedStart_ : insertedEnd_;
                if (edge != past)
                    edge = past;
                else if (!cursor_.StepPastEmpty())
                    break;
                continue;
            }
            TColumnRow* row = range_.ColumnMode ? RowOfLine(range_.ColumnRows, match.Start.y) : nullptr;
            bool replaced = false;
            if (Acceptable(match, row)) {
                Take(match.Start, match.End);
                if (!replaceOne_ && !replaceAll_) break;
                const std::string text = regex_ ? engine_.GetRegExprReplace() : replace_;
                const TVorReplaceAction action = Ask(match, text);
                if (action == raCancel) break;
                replaced = action != raSkip;
                if (replaced) {
                    if (action == raReplaceAll) {
                        replaceAll_ = true;
                        prompt_ = false;
                    }
                    Replace(match, text, row);
                }
                if (!replaceAll_) break;
            }
            options_.Exclude(sroFindContinue);
            if (searchInReplacement_ && replaced) {
                // Go on at the inserted text's start (its end, backwards).
                if (backwards_)
                    cursor_.End = match.End;
                else
                    cursor_.Start = match.Start;
                if (match.Empty && !cursor_.StepPastEmpty()) break;
            } else if (!cursor_.PassMatch(match)) {
                break;
            }
        }
    }

    TCustomVorEdit& edit_;
    TVorEditStrings& view_;
    TVorEditSearch& engine_;
    const std::string& search_;
    const std::string& replace_;
    TVorSearchReplaceOptions options_;
    TSearchRange range_;
    TVorMatchCursor cursor_;
    const bool backwards_;
    bool prompt_;
    const bool replaceOne_;
    bool replaceAll_;
    const bool regex_;
    const bool searchInReplacement_;
    int32_t count_ = 0;
    // The undo block's items and the caret and selection when the block
    // was (last) opened.
    int32_t blockStart_ = 0;
    TCustomVorEdit::TCaretAndSelection blockPlace_;
    TPoint lastFoundStart_{-1, -1};
    TPoint lastFoundEnd_{-1, -1};
    // The text the previous replacement inserted (InsideInserted).
    bool haveInserted_ = false;
    TPoint insertedStart_;
    TPoint insertedEnd_;
};

}  // namespace

int32_t TCustomVorEdit::SearchReplace(const std::string& search, const std::string& replace,
                                      TVorSearchReplaceOptions options) {
    TPoint start;
    if (options.Contains(sroFindContinue) && SelAvail())
        start = options.Contains(sroBackwards) ? GetBlockBegin() : GetBlockEnd();
    else
        start = GetLogicalCaretXY();
    return SearchReplaceFrom(search, replace, options, start);
}

int32_t TCustomVorEdit::SearchReplaceFrom(const std::string& search, const std::string& replace,
                                          TVorSearchReplaceOptions options, TPoint start) {
    if (search.empty()) return 0;
    if (!SelAvail()) options.Exclude(sroSelectedOnly);
    TSearchRange range = SearchRangeOf(*this, options, start);
    SetUpSearchEngine(SearchEngine(), search, replace, options, highlighter_);
    return TSearchReplaceRun(*this, SearchEngine(), search, replace, options, std::move(range)).Run();
}

TVorSearchStatus TCustomVorEdit::ForEachMatch(const std::string& pattern, TVorSearchReplaceOptions options,
                                              const TVorMatchHandler& onMatch) {
    TVorSearchReplaceOptions kept;
    for (const TVorSearchReplaceOption bit : {sroMatchCase, sroWholeWord, sroRegExpr})
        if (options.Contains(bit)) kept.Include(bit);
    TVorEditSearch& engine = SearchEngine();
    SetUpSearchEngine(engine, pattern, {}, kept, highlighter_);
    if (pattern.empty()) return TVorSearchStatus::ssOk;
    // The lines as stored: the views above them change widths, not bytes,
    // but for the trailing blanks the trimmer keeps on the caret line
    // (which saving drops), and each would cost every line a call.
    TVorEditStrings& lines = *textBuffer_;
    TVorMatchCursor cursor(lines, engine, TPoint{1, 1}, TextEnd(lines));
    TVorMatch match;
    while (cursor.Next(match)) {
        // Not when moving the bounds onto characters changed its emptiness,
        // as SearchReplace does.
        if (match.Empty == (match.Start == match.End) && !onMatch(match)) break;
        if (!cursor.PassMatch(match)) break;
    }
    return engine.GetLastStatus();
}

}  // namespace vor
