/*
 * Runs the searches for the highlight-all markups on an engine that the provider owns. Initialize
 * loads the term and its option bits, and FindNextMatch then sets the direction and passes the
 * range on to that engine. Both share a flag that gates the search: it is set only for a non-empty
 * term, and an exception clears it until a later Initialize succeeds.
 */
#include "editor/markup_search_engine.h"

#include <exception>

#include "editor/search_replace_options.h"

namespace vor {

// Initialize tests the raw option word against the kMarkupSearch constants, so the build must stop
// if the two sets of bits drift apart.
static_assert(TVorSearchReplaceOptions{sroMatchCase}.Bits() == kMarkupSearchMatchCase);
static_assert(TVorSearchReplaceOptions{sroWholeWord}.Bits() == kMarkupSearchWholeWord);
static_assert(TVorSearchReplaceOptions{sroRegExpr}.Bits() == kMarkupSearchRegExpr);
static_assert(TVorSearchReplaceOptions{sroRegExprMultiLine}.Bits() == kMarkupSearchRegExprMultiLine);

void TVorEditSearchMarkupProvider::Initialize(const std::string& pattern, uint32_t options) {
    usable_ = false;
    try {
        search_.SetPattern(pattern);
        search_.SetSensitive((options & kMarkupSearchMatchCase) != 0);
        search_.SetWhole((options & kMarkupSearchWholeWord) != 0);
        search_.SetRegularExpressions((options & kMarkupSearchRegExpr) != 0);
        search_.SetRegExprMultiLine((options & kMarkupSearchRegExprMultiLine) != 0);
        search_.SetBackwards(false);
        usable_ = !pattern.empty();
    } catch (const std::exception&) {
        usable_ = false;
    }
}

bool TVorEditSearchMarkupProvider::CanSearchBackwards() const {
    // Multi-line without regular expressions does not count here.
    return !(search_.GetRegularExpressions() && search_.GetRegExprMultiLine());
}

bool TVorEditSearchMarkupProvider::FindNextMatch(TVorEditStrings& lines, TPoint start, TPoint end, bool backwards,
                                                 TPoint& foundStart, TPoint& foundEnd) {
    if (!usable_) return false;
    if (backwards && !CanSearchBackwards()) return false;
    try {
        search_.SetBackwards(backwards);
        return search_.FindNextMatch(lines, start, end, foundStart, foundEnd);
    } catch (const std::exception&) {
        // A pattern that does not compile stays unusable until the next
        // term; painting goes on without its matches.
        usable_ = false;
        return false;
    }
}

}  // namespace vor
