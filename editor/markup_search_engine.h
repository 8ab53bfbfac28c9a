#pragma once
// The search engine behind the highlight-all markups: the display layer
// asks through its small search interface, the editor answers with a
// TVorEditSearch of the markup's own.

#include <cstdint>
#include <string>

#include "display/markup/markup_search_provider.h"
#include "editor/edit_search.h"

namespace vor {

class TVorEditSearchMarkupProvider : public TVorMarkupSearchProvider {
public:
    // Pattern, case, whole words and regular expressions from the option
    // bits (the same bits as TVorSearchReplaceOptions).
    void Initialize(const std::string& pattern, uint32_t options) override;
    // An unusable pattern (it does not compile, the engine gave up, a
    // backwards multi-line expression) finds nothing.
    bool FindNextMatch(TVorEditStrings& lines, TPoint start, TPoint end, bool backwards, TPoint& foundStart,
                       TPoint& foundEnd) override;
    bool CanSearchBackwards() const override;

    TVorEditSearch& Engine() { return search_; }

private:
    TVorEditSearch search_;
    bool usable_ = false;
};

}  // namespace vor
