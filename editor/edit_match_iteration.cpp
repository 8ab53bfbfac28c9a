/*
 * Walks an editor search engine through a range of lines. SetUpSearchEngine has to come first,
 * because TVorMatchCursor reads the direction and the regular expression mode once, in its
 * constructor. A walk then alternates Next and PassMatch, which shrinks the range at Start going
 * forwards and at End going backwards.
 */
#include "editor/edit_match_iteration.h"

#include <algorithm>

#include "editor/edit_search.h"
#include "highlight/highlighter_base.h"
#include "text/edit_strings.h"
#include "text/logical_physical_convertor.h"

namespace vor {

void SetUpSearchEngine(TVorEditSearch& engine, const std::string& pattern, const std::string& replacement,
                       TVorSearchReplaceOptions options, const TVorCustomHighlighter* highlighter) {
    // Resetting matters for a reused engine, which could otherwise keep the word characters of an
    // earlier highlighter.
    if (highlighter != nullptr)
        engine.SetIdentChars(highlighter->GetIdentifierChars());
    else
        engine.ResetIdentChars();
    engine.SetSensitive(options.Contains(sroMatchCase));
    engine.SetWhole(options.Contains(sroWholeWord));
    engine.SetPattern(pattern);
    engine.SetRegularExpressions(options.Contains(sroRegExpr));
    engine.SetRegExprMultiLine(options.Contains(sroRegExprMultiLine));
    engine.SetReplacement(replacement);
    engine.SetBackwards(options.Contains(sroBackwards));
}

TVorMatchCursor::TVorMatchCursor(TVorEditStrings& lines, TVorEditSearch& engine, TPoint start, TPoint end)
    : Start(start),
      End(end),
      lines_(lines),
      engine_(engine),
      backwards_(engine.GetBackwards()),
      regex_(engine.GetRegularExpressions()) {}

std::string_view TVorMatchCursor::LineText(int32_t line) const {
    if (line < 1 || line > lines_.GetCount()) return {};
    int32_t len = 0;
    const char* text = lines_.GetPChar(line - 1, len);
    if (text == nullptr || len <= 0) return {};
    return {text, static_cast<size_t>(len)};
}

int32_t TVorMatchCursor::LineLength(int32_t line) const { return static_cast<int32_t>(LineText(line).size()); }

bool TVorMatchCursor::Next(TVorMatch& match) {
    // ComparePoints is positive when its first argument lies before its second.
    if (ComparePoints(End, Start) > 0) return false;  // the end lies before the start
    if (!engine_.FindNextMatch(lines_, Start, End, match.Start, match.End, true)) return false;
    match.Empty = match.Start == match.End;
    // A regular expression may match inside a character: its bounds go to
    // the character's start and to the next character's start.
    if (regex_) {
        // Empty is already recorded, since this step can widen an empty match: one at column 2,
        // inside a two-byte character at column 1, becomes 1 to 3.
        const std::string startLine = lines_.GetString(match.Start.y - 1);
        match.Start.x = lines_.DoBytePosAdjustToChar(startLine, match.Start.x, 0);
        const std::string endLine = lines_.GetString(match.End.y - 1);
        match.End.x = lines_.DoBytePosAdjustToChar(endLine, match.End.x, bpfToNext);
    }
    // Taken last, because the GetString calls above could end the view's validity.
    match.Line = LineText(match.Start.y);
    return true;
}

bool TVorMatchCursor::StepPastEmpty() {
    if (!backwards_) {
        const int32_t len = LineLength(Start.y);
        if (Start.x <= len) {
            const std::string line = lines_.GetString(Start.y - 1);
            // The maximum guarantees at least one byte of progress, so a walk cannot stall here.
            Start.x = std::max(Start.x + 1, lines_.DoBytePosAddChars(line, Start.x, 1, bpfAllowPastEol));
        } else {
            // The position after the last byte counts too: on a line of 5 bytes column 5 steps to
            // 6, and 6 to the next line.
            Start = TPoint{1, Start.y + 1};
            if (Start.y > lines_.GetCount()) return false;
        }
    } else {
        if (End.x > 1) {
            const std::string line = lines_.GetString(End.y - 1);
            // An End beyond the line is first pulled back: column 9 on a line of 5 bytes counts as
            // 6, and the result is at most 5.
            const int32_t from = std::min(End.x, LineLength(End.y) + 1);
            End.x = std::min(from - 1, lines_.DoBytePosAddChars(line, from, -1, bpfAllowPastEol));
        } else if (End.y > 1) {
            End = TPoint{LineLength(End.y - 1) + 1, End.y - 1};
        } else {
            return false;
        }
    }
    return true;
}

bool TVorMatchCursor::PassMatch(const TVorMatch& match) {
    if (backwards_)
        End = match.Start;
    else
        Start = match.End;
    // After a match that is not empty this is true even if the range is used up; Next then reports
    // the end.
    return !match.Empty || StepPastEmpty();
}

}  // namespace vor
