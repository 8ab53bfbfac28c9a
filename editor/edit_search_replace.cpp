// Search and replace on the editor control: the start point from the caret
// or the selection, and the loop that drives the control's search engine
// over its top text view, asks the replace prompt, replaces through the
// replace core and selects what it took.

#include <algorithm>
#include <memory>
#include <utility>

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
        // A copy that does not follow the edits: its column bounds stay those
        // the search began with.
        selectionCopy = std::make_unique<TVorEditSelection>(topView_, false);
        selectionCopy->AssignFrom(*selection_);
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
        // With sroSearchInReplacement the next search starts at the text
        // just inserted; a match found exactly there again (one that the
        // replacement itself makes) ends the loop, which would otherwise
        // never end. After a skip the search goes on after the match.
        bool haveLast = false;
        TPoint lastStartInDirection{0, 0};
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
            bool take = true;
            bool replaced = false;
            if (columnMode &&
                (ptFoundStart.y != ptFoundEnd.y || selectionCopy->ColumnStartBytePos(ptFoundStart.y) > ptFoundStart.x ||
                 ptFoundEnd.x > selectionCopy->ColumnEndBytePos(ptFoundStart.y)))
                take = false;
            if (take && empty && ptFoundStart == ptStart && options.Contains(sroFindContinue) && !SelAvail())
                take = false;
            if (take && empty != (ptFoundStart == ptFoundEnd)) take = false;
            if (take && searchInReplacement && haveLast &&
                (backwards ? ptFoundEnd : ptFoundStart) == lastStartInDirection)
                break;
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
                    ptFoundEnd = newEnd;
                    lastFoundEnd = ptFoundEnd;
                }
                if (!replaceAll) break;
                haveLast = replaced;
                lastStartInDirection = backwards ? ptFoundEnd : ptFoundStart;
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
            // After an empty match one character on (or back), so that it
            // is never taken twice.
            if (empty) {
                if (!backwards) {
                    const int32_t len = lineLength(ptStart.y);
                    if (ptStart.x <= len) {
                        const std::string line = view.GetString(ptStart.y - 1);
                        ptStart.x = std::max(ptStart.x + 1, view.DoBytePosAddChars(line, ptStart.x, 1, bpfAllowPastEol));
                    } else {
                        ptStart = TPoint{1, ptStart.y + 1};
                        if (ptStart.y > view.GetCount()) break;
                    }
                } else {
                    if (ptEnd.x > 1) {
                        const std::string line = view.GetString(ptEnd.y - 1);
                        const int32_t from = std::min(ptEnd.x, lineLength(ptEnd.y) + 1);
                        ptEnd.x = std::min(from - 1, view.DoBytePosAddChars(line, from, -1, bpfAllowPastEol));
                    } else if (ptEnd.y > 1) {
                        ptEnd = TPoint{lineLength(ptEnd.y - 1) + 1, ptEnd.y - 1};
                    } else {
                        break;
                    }
                }
            }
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
