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
