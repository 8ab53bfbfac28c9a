#pragma once
// What the text layer needs of a highlighter: the display view chain pulls
// the tokens of a line through this interface. The highlighter base in the
// layer above implements it, so the text layer never depends on it.

#include <cstdint>

#include "base/color.h"

namespace vor {

class TVorEditStrings;
class TVorHighlighterAttributes;  // defined by the highlighter layer

class TVorHighlighterTokenSource {
public:
    virtual ~TVorHighlighterTokenSource() = default;

    // Selects the line list that the following calls scan.
    virtual void SetCurrentLines(TVorEditStrings* lines) = 0;
    // Restores the state stored at the end of the line before lineIndex
    // (0-based) and makes that line current, its first token current.
    virtual void StartAtLine(int32_t lineIndex) = 0;
    // True when the current line has no token left.
    virtual bool GetEol() = 0;
    // Where the current token starts in the line text and its byte length.
    virtual void GetTokenRef(const char*& tokenStart, int32_t& tokenLength) = 0;
    virtual TVorHighlighterAttributes* GetTokenAttribute() = 0;
    // The attribute for the area after the line end; nullptr for none.
    virtual TVorHighlighterAttributes* GetEndOfLineAttribute() = 0;
    virtual void Next() = 0;
    // The divider colour below a line (0-based); clNone for none.
    virtual TColor GetDividerAtLine(int32_t lineIndex) = 0;
};

}  // namespace vor
