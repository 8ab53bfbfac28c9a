#pragma once
// What the highlight-all markups need of a search engine. The display layer
// sits below the editor, where the search engine lives, so the markups talk
// to this small interface and the editor hands them an engine behind it.
//
// Points are (byte column from 1, line from 1); a match ends at the point
// just after its last byte. A range includes its start and end points.

#include <cstdint>
#include <memory>
#include <string>

#include "base/int_helpers.h"

namespace vor {

class TVorEditStrings;

// The option bits the markups read, with the values of the editor's search
// and replace options (sroMatchCase, sroWholeWord, sroRegExpr,
// sroRegExprMultiLine); other bits are carried along unread.
inline constexpr uint32_t kMarkupSearchMatchCase = 0x1;
inline constexpr uint32_t kMarkupSearchWholeWord = 0x2;
inline constexpr uint32_t kMarkupSearchRegExpr = 0x200;
inline constexpr uint32_t kMarkupSearchRegExprMultiLine = 0x400;

class TVorMarkupSearchProvider {
public:
    virtual ~TVorMarkupSearchProvider() = default;

    // Prepares searches for `pattern` under the option bits.
    virtual void Initialize(const std::string& pattern, uint32_t options) = 0;
    // The first match (backwards: the last) that lies wholly between start
    // and end. False when there is none, also when the pattern is unusable
    // or the engine gave up on it (never an exception: a bad term must not
    // break painting).
    virtual bool FindNextMatch(TVorEditStrings& lines, TPoint start, TPoint end, bool backwards, TPoint& foundStart,
                               TPoint& foundEnd) = 0;
    // Whether backward searches are possible with the current options.
    virtual bool CanSearchBackwards() const { return true; }
};

}  // namespace vor
