#pragma once
// The way a search walks through a range of lines from match to match, as
// the editor's search and replace and its match iteration share it: the
// engine set up from the option bits, the next match with its bounds moved
// onto character boundaries, and the step past an empty match so that none
// is taken twice.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/int_helpers.h"
#include "editor/search_replace_options.h"

namespace vor {

class TVorCustomHighlighter;
class TVorEditSearch;
class TVorEditStrings;

// One match: from Start to the point after its last byte (byte column,
// line; both from 1).
struct TVorMatch {
    TPoint Start;
    TPoint End;
    // The engine found an empty match (before its bounds were moved onto
    // character boundaries).
    bool Empty = false;
    // The text of the match's first line; valid until the lines are read
    // or changed again.
    std::string_view Line;
};

// Told each match in turn; answers whether to go on.
using TVorMatchHandler = std::function<bool(const TVorMatch& match)>;

// Sets every option field of the engine from the option bits: the pattern
// and the replacement, case, whole words (with the highlighter's word
// characters, the default ones without a highlighter), regular expressions
// and the direction.
void SetUpSearchEngine(TVorEditSearch& engine, const std::string& pattern, const std::string& replacement,
                       TVorSearchReplaceOptions options, const TVorCustomHighlighter* highlighter);

// The part of a range that is still to be searched, from Start to End
// (both included), in the direction of the engine.
class TVorMatchCursor {
public:
    TVorMatchCursor(TVorEditStrings& lines, TVorEditSearch& engine, TPoint start, TPoint end);

    TPoint Start;
    TPoint End;

    // The next match inside the range; false when there is none.
    bool Next(TVorMatch& match);
    // Moves the range's near edge one character on (backwards: its far edge
    // one character back), so that an empty match there is not found
    // again; false when no position is left.
    bool StepPastEmpty();
    // Goes on after a match taken as it is (not replaced): from its end
    // forwards, before its start backwards, one character further after an
    // empty one. False when no position is left.
    bool PassMatch(const TVorMatch& match);
    // The text of the line `line` (from 1); valid until the lines are read
    // or changed again.
    std::string_view LineText(int32_t line) const;

private:
    int32_t LineLength(int32_t line) const;

    TVorEditStrings& lines_;
    TVorEditSearch& engine_;
    bool backwards_;
    bool regex_;
};

}  // namespace vor
