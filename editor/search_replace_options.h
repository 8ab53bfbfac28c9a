#pragma once
// The option bits of find and replace, shared by the editor's search and
// replace operation and by every other owner of a search engine, and the
// answers to the replace prompt.

#include <cstdint>

#include "base/flag_set.h"

namespace vor {

// One bit each; the stored word equals the documented option values.
enum class TVorSearchReplaceOption : uint8_t {
    sroMatchCase = 0,            // 0x1: case-sensitive comparison
    sroWholeWord = 1,            // 0x2: whole words only
    sroBackwards = 2,            // 0x4: search towards the text start
    sroEntireScope = 3,          // 0x8: the whole text (or selection), not from the start point
    sroSelectedOnly = 4,         // 0x10: only inside the selection (ignored without one)
    sroReplace = 5,              // 0x20: replace the first match taken, then stop
    sroReplaceAll = 6,           // 0x40: replace every match
    sroPrompt = 7,               // 0x80: ask before each replacement
    sroSearchInReplacement = 8,  // 0x100: go on searching at the replaced text's start
    sroRegExpr = 9,              // 0x200: the search text is a regular expression
    sroRegExprMultiLine = 10,    // 0x400: multi-line regular expression
    sroFindContinue = 11,        // 0x800: go on after the selection; skip an empty match at the start
};
using enum TVorSearchReplaceOption;

using TVorSearchReplaceOptions = TFlagSet<TVorSearchReplaceOption>;

// The answer of the replace prompt.
enum class TVorReplaceAction : uint8_t { raCancel = 0, raSkip = 1, raReplace = 2, raReplaceAll = 3 };
using enum TVorReplaceAction;

}  // namespace vor
