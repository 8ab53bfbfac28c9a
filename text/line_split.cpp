/*
 * Both splitters walk the text once and copy each line out without its break, so the result does
 * not depend on the text's lifetime.
 */
#include "text/line_split.h"

namespace vor {

std::vector<std::string> SplitLinesLfCrAsOneBreak(std::string_view text) {
    std::vector<std::string> lines;
    size_t lineStart = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(lineStart, i - lineStart));
            ++i;
            // CR LF and LF CR are one break; CR CR and LF LF are two.
            if (i < n && (text[i] == '\r' || text[i] == '\n') && text[i] != c) ++i;
            lineStart = i;
        } else {
            ++i;
        }
    }
    // After a final break lineStart equals n, so "a\n" gives one line and "a\nb" two.
    if (lineStart < n) lines.emplace_back(text.substr(lineStart));
    return lines;
}

std::vector<std::string> SplitLinesLfCrAsTwoBreaks(std::string_view text) {
    std::vector<std::string> lines;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const size_t lineStart = i;
        while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
        lines.emplace_back(text.substr(lineStart, i - lineStart));
        // CR is tested before LF, so in "a\n\rb" the CR waits for the next round and ends an empty
        // line: three lines.
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
    }
    return lines;
}

}  // namespace vor
