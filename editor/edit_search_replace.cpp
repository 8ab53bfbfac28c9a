// Search and replace on the editor control: the start point from the caret
// or the selection, and the loop that drives the control's search engine
// over its top text view, asks the replace prompt, replaces through the
// replace core and selects what it took.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/first_error.h"
#include "editor/edit.h"
#include "editor/edit_search.h"
#include "highlight/highlighter_base.h"
#include "model/edit_selection.h"
#include "text/edit_strings.h"
#include "text/logical_physical_convertor.h"
#include "text/replace_runs.h"

namespace vor {

namespace {

bool PointBefore(TPoint a, TPoint b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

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
    const bool backwards = options.Contains(sroBackwards);
    bool prompt = options.Contains(sroPrompt);
    const bool replaceOne = options.Contains(sroReplace);
    bool replaceAll = options.Contains(sroReplaceAll);
    const bool fromStartPoint = !options.Contains(sroEntireScope);
    const bool regex = options.Contains(sroRegExpr);
    const bool searchInReplacement = options.Contains(sroSearchInReplacement);
    if (!SelAvail()) options.Exclude(sroSelectedOnly);

    TVorEditStrings& view = *topView_;
    auto lineLength = [&](int32_t line) -> int32_t {
        if (line < 1 || line > view.GetCount()) return 0;
        int32_t len = 0;
        view.GetPChar(line - 1, len);
        return std::max(len, 0);
    };

    // The range.
    TPoint ptStart;
    TPoint ptEnd;
    bool columnMode = false;
    std::unique_ptr<TVorEditSelection> selectionCopy;
    std::vector<TColumnRow> columnRows;
    if (options.Contains(sroSelectedOnly)) {
        ptStart = GetBlockBegin();
        ptEnd = GetBlockEnd();
        const TVorSelectionMode mode = selection_->ActiveSelectionMode();
        if (mode == smLine) {
            ptStart.x = 1;
            ptEnd = TPoint{lineLength(ptEnd.y) + 1, ptEnd.y};
        } else if (mode == smColumn) {
            if (ptEnd.x < ptStart.x) std::swap(ptStart.x, ptEnd.x);
            columnMode = true;
        }
        // A copy that does not follow the edits gives each line's bounds as
        // the search begins; the rows then follow the replacements.
        selectionCopy = std::make_unique<TVorEditSelection>(topView_, false);
        selectionCopy->AssignFrom(*selection_);
        if (columnMode) {
            for (int32_t y = ptStart.y; y <= ptEnd.y; ++y)
                columnRows.push_back({y, selectionCopy->ColumnStartBytePos(y), selectionCopy->ColumnEndBytePos(y)});
            if (!columnRows.empty()) {
                ptStart.x = columnRows.front().left;
                ptEnd.x = columnRows.back().right;
            }
        }
    } else {
        const int32_t count = view.GetCount();
        ptStart = TPoint{1, 1};
        ptEnd = TPoint{lineLength(count) + 1, std::max(count, 1)};
        if (fromStartPoint) {
            if (backwards)
                ptEnd = start;
            else
                ptStart = start;
        }
    }

    // The engine.
    TVorEditSearch& engine = SearchEngine();
    if (highlighter_ != nullptr)
        engine.SetIdentChars(highlighter_->GetIdentifierChars());
    else
        engine.ResetIdentChars();
    engine.SetSensitive(options.Contains(sroMatchCase));
    engine.SetWhole(options.Contains(sroWholeWord));
    engine.SetPattern(search);
    engine.SetRegularExpressions(regex);
    engine.SetRegExprMultiLine(options.Contains(sroRegExprMultiLine));
    engine.SetReplacement(replace);
    engine.SetBackwards(backwards);

    auto selectMatch = [&](TPoint from, TPoint to) {
        SetBlockBegin(from);
        if (backwards) SetLogicalCaretXY(GetBlockBegin());
        SetBlockEnd(to);
        if (!backwards) SetLogicalCaretXY(to);
    };

    IncreaseUpdateCount();
    InternalBeginUndoBlock();
    int32_t count = 0;
    TPoint lastFoundStart{-1, -1};
    TPoint lastFoundEnd{-1, -1};

    // A replace-all that asks nothing, of a plain text without line breaks,
    // forwards and outside a column block, gathers the matches of each line
    // and hands the line's replacements down as one change; batches of lines
    // go down at once. The matches are those the loop below would take: a
    // plain match depends on the bytes it covers only, and whole words also
    // on the bytes next to it, which a replacement changes only for a match
    // right after it (such a line, and everything after it, is left to the
    // loop when the replacement's edge is another kind of byte than the
    // match's). Answers whether it reached the end of the range; otherwise
    // the loop goes on from where it stopped.
    const bool bulk = replaceAllInBulk_ && replaceAll && !(prompt && OnReplaceText) && !regex && !backwards &&
                      !columnMode && !searchInReplacement && search.find_first_of("\r\n") == std::string::npos &&
                      replace.find_first_of("\r\n") == std::string::npos;
    const auto replaceInBulk = [&]() -> bool {
        constexpr int32_t kBatchLines = 1024;
        const int32_t replaceLength = CheckedNarrow<int32_t>(replace.size());
        const bool whole = options.Contains(sroWholeWord);
        const TVorWordCharSet& wordChars = engine.GetIdentChars();
        const auto isWord = [&](unsigned char b) { return wordChars.test(b); };
        TVorReplaceRuns batch;
        int32_t line = -1;  // the line whose matches are being gathered
        int32_t shift = 0;  // what its replacements so far added to it
        // Where the lines gathered before the current one leave the run.
        int32_t doneCount = count;
        TPoint doneStart = lastFoundStart;
        TPoint doneEnd = lastFoundEnd;
        const int32_t countBefore = count;
        const TPoint startBefore = ptStart;
        const auto handDown = [&] {
            if (batch.Empty()) return;
            view.EditReplaceRuns(batch);
            batch.Clear();
        };
        TPoint from = ptStart;
        while (!PointBefore(ptEnd, from)) {
            TPoint fs;
            TPoint fe;
            if (!engine.FindNextMatch(view, from, ptEnd, fs, fe, true)) break;
            if (fs.y != line) {
                doneCount = count;
                doneStart = lastFoundStart;
                doneEnd = lastFoundEnd;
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
                int32_t len = 0;
                const char* chars = view.GetPChar(fs.y - 1, len);
                const auto at = [&](int32_t x) -> int {
                    return chars != nullptr && x >= 1 && x <= len ? static_cast<unsigned char>(chars[x - 1]) : -1;
                };
                const int here = at(fe.x - 1);
                const int there = replaceLength > 0 ? static_cast<unsigned char>(replace.back()) : at(fs.x - 1);
                const bool hereWord = here >= 0 && isWord(static_cast<unsigned char>(here));
                const bool thereWord = there >= 0 && isWord(static_cast<unsigned char>(there));
                handOver = hereWord != thereWord;
            }
            if (handOver) {
                batch.DropLastLine();
                count = doneCount;
                lastFoundStart = doneStart;
                lastFoundEnd = doneEnd;
                handDown();
                ptStart = count > countBefore ? lastFoundEnd : startBefore;
                if (count > countBefore) options.Exclude(sroFindContinue);
                return false;
            }
            const int32_t at = fs.x + shift;
            const int32_t length = fe.x - fs.x;
            batch.AddRun(at, length, replace);
            ++count;
            lastFoundStart = TPoint{at, line};
            lastFoundEnd = TPoint{at + replaceLength, line};
            shift += replaceLength - length;
            from = fe;
        }
        handDown();
        return true;
    };

    TVorFirstError failure;
    failure.Run([&] {
        // Moves the search on by one character after an empty match (or
        // back, backwards), so that it is never taken twice; false when no
        // position is left.
        const auto stepPastEmpty = [&]() -> bool {
            if (!backwards) {
                const int32_t len = lineLength(ptStart.y);
                if (ptStart.x <= len) {
                    const std::string line = view.GetString(ptStart.y - 1);
                    ptStart.x = std::max(ptStart.x + 1, view.DoBytePosAddChars(line, ptStart.x, 1, bpfAllowPastEol));
                } else {
                    ptStart = TPoint{1, ptStart.y + 1};
                    if (ptStart.y > view.GetCount()) return false;
                }
            } else {
                if (ptEnd.x > 1) {
                    const std::string line = view.GetString(ptEnd.y - 1);
                    const int32_t from = std::min(ptEnd.x, lineLength(ptEnd.y) + 1);
                    ptEnd.x = std::min(from - 1, view.DoBytePosAddChars(line, from, -1, bpfAllowPastEol));
                } else if (ptEnd.y > 1) {
                    ptEnd = TPoint{lineLength(ptEnd.y - 1) + 1, ptEnd.y - 1};
                } else {
                    return false;
                }
            }
            return true;
        };
        // The text the previous replacement inserted. With
        // sroSearchInReplacement the search goes on from its start (its end,
        // backwards), so the replaced text is searched again; a match lying
        // wholly inside it (an empty one at either edge included) is one the
        // replacement made itself and would be taken for ever. It is not
        // taken and the search goes on past the inserted text. Every match
        // taken thus consumes at least one byte that was not yet replaced,
        // and every run ends.
        bool haveInserted = false;
        TPoint insertedStart;
        TPoint insertedEnd;
        if (bulk && replaceInBulk()) return;
        while (!PointBefore(ptEnd, ptStart)) {
            TPoint ptFoundStart;
            TPoint ptFoundEnd;
            if (!engine.FindNextMatch(view, ptStart, ptEnd, ptFoundStart, ptFoundEnd, true)) break;
            const bool empty = ptFoundStart == ptFoundEnd;
            // Match bounds on character boundaries.
            if (regex) {
                const std::string startLine = view.GetString(ptFoundStart.y - 1);
                ptFoundStart.x = view.DoBytePosAdjustToChar(startLine, ptFoundStart.x, 0);
                const std::string endLine = view.GetString(ptFoundEnd.y - 1);
                ptFoundEnd.x = view.DoBytePosAdjustToChar(endLine, ptFoundEnd.x, bpfToNext);
            }
            if (haveInserted && !PointBefore(ptFoundStart, insertedStart) && !PointBefore(insertedEnd, ptFoundEnd)) {
                TPoint& edge = backwards ? ptEnd : ptStart;
                const TPoint past = backwards ? insertedStart : insertedEnd;
                if (edge != past)
                    edge = past;
                else if (!stepPastEmpty())
                    break;
                continue;
            }
            bool take = true;
            bool replaced = false;
            // In a column block only a match inside its line's bounds.
            TColumnRow* row = columnMode ? RowOfLine(columnRows, ptFoundStart.y) : nullptr;
            if (columnMode &&
                (ptFoundStart.y != ptFoundEnd.y || row == nullptr || row->left > ptFoundStart.x || ptFoundEnd.x > row->right))
                take = false;
            if (take && empty && ptFoundStart == ptStart && options.Contains(sroFindContinue) && !SelAvail())
                take = false;
            if (take && empty != (ptFoundStart == ptFoundEnd)) take = false;
            if (take) {
                ++count;
                lastFoundStart = ptFoundStart;
                lastFoundEnd = ptFoundEnd;
                if (!replaceOne && !replaceAll) break;
                const std::string text = regex ? engine.GetRegExprReplace() : replace;
                TVorReplaceAction action = raReplace;
                if (prompt && OnReplaceText) {
                    selectMatch(ptFoundStart, ptFoundEnd);
                    EnsureCursorPosVisible();
                    InternalEndUndoBlock();
                    DecreaseUpdateCount();
                    try {
                        action = DoOnReplaceText(search, text, ptFoundStart.y, ptFoundStart.x);
                    } catch (...) {
                        IncreaseUpdateCount();
                        InternalBeginUndoBlock();
                        throw;
                    }
                    IncreaseUpdateCount();
                    InternalBeginUndoBlock();
                    if (action == raCancel) break;
                }
                replaced = action != raSkip;
                if (replaced) {
                    if (action == raReplaceAll) {
                        replaceAll = true;
                        prompt = false;
                    }
                    ReplaceTextBetweenPoints(ptFoundStart, ptFoundEnd, text, TVorReplaceFlags{rfSelect}, rcmIgnore,
                                             0, smNormal);
                    // The inserted text ends where the replace core put the
                    // selection's end: the expanded text, as the lines split it.
                    const TPoint newEnd = selection_->EndLineBytePos();
                    ptEnd = AdjustPointAfterReplaceTo(ptEnd, ptFoundStart, ptFoundEnd, newEnd);
                    if (row != nullptr) {
                        // The rest of the block's line follows the inserted
                        // text; lines the text broke off move down.
                        const int32_t breaks = newEnd.y - ptFoundStart.y;
                        row->right += newEnd.x - ptFoundEnd.x;
                        if (breaks != 0) {
                            row->line = newEnd.y;
                            row->left = newEnd.x;
                            for (TColumnRow* r = row + 1; r != columnRows.data() + columnRows.size(); ++r)
                                r->line += breaks;
                        }
                    }
                    ptFoundEnd = newEnd;
                    lastFoundEnd = ptFoundEnd;
                    haveInserted = searchInReplacement;
                    insertedStart = ptFoundStart;
                    insertedEnd = newEnd;
                }
                if (!replaceAll) break;
            }
            // Advance.
            options.Exclude(sroFindContinue);
            if (searchInReplacement && replaced) {
                if (backwards)
                    ptEnd = ptFoundEnd;
                else
                    ptStart = ptFoundStart;
            } else {
                if (backwards)
                    ptEnd = ptFoundStart;
                else
                    ptStart = ptFoundEnd;
            }
            // After an empty match one character on (or back).
            if (empty && !stepPastEmpty()) break;
        }
    });
    // Clean-up, always.
    if (lastFoundStart.y != -1) failure.Run([&] { selectMatch(lastFoundStart, lastFoundEnd); });
    selectionCopy.reset();
    failure.Run([&] { InternalEndUndoBlock(); });
    failure.Run([&] { DecreaseUpdateCount(); });
    failure.Rethrow();
    return count;
}

}  // namespace vor
