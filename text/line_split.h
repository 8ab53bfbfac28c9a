#pragma once
// The two ways a whole text is cut into lines. Both cut at CR and at LF, take
// CR LF as one break and CR CR or LF LF as two (with an empty line between);
// a final break adds no empty line and an empty text has no lines. They
// differ only in LF followed by CR, and that difference is deliberate: the
// store's own text setter takes it as one break, while the string-list
// facade (and the file reader) take it as two. Each name says which rule it
// follows so that neither is "fixed" to match the other.

#include <string>
#include <string_view>
#include <vector>

namespace vor {

// CR LF and LF CR are each one break.
std::vector<std::string> SplitLinesLfCrAsOneBreak(std::string_view text);

// A line runs up to the next CR or LF; after it one CR and then one LF are
// skipped when present. So CR LF, a lone CR and a lone LF each end one line,
// while LF CR ends two.
std::vector<std::string> SplitLinesLfCrAsTwoBreaks(std::string_view text);

}  // namespace vor
