#pragma once
// A plain-text search for the highlight-all tests: single-line terms, ASCII
// case folding unless the match-case bit is set, whole words on request.
// It counts the lines it reads, so that tests can check that the markups
// search around the view only.

#include <cctype>
#include <cstdint>
#include <string>

#include "display/markup/markup_search_provider.h"
#include "text/edit_strings.h"

namespace vor::test {

class TPlainSearch : public TVorMarkupSearchProvider {
public:
    int64_t* linesRead = nullptr;  // optional counter owned by the test

    void Initialize(const std::string& pattern, uint32_t options) override {
        pattern_ = pattern;
        options_ = options;
    }
    bool FindNextMatch(TVorEditStrings& lines, TPoint start, TPoint end, bool backwards, TPoint& fs,
                       TPoint& fe) override {
        if (pattern_.empty()) return false;
        const auto len = static_cast<int32_t>(pattern_.size());
        bool found = false;
        const int32_t lastLine = std::min(end.y, lines.GetCount());
        for (int32_t y = std::max(start.y, 1); y <= lastLine; ++y) {
            const std::string text = lines.GetString(y - 1);
            if (linesRead != nullptr) ++*linesRead;
            const int32_t lo = y == start.y ? start.x : 1;
            for (int32_t p = std::max(lo, 1); p + len - 1 <= static_cast<int32_t>(text.size()); ++p) {
                if (y == end.y && p + len > end.x) break;
                if (!MatchAt(text, p - 1)) continue;
                fs = TPoint{p, y};
                fe = TPoint{p + len, y};
                found = true;
                if (!backwards) return true;
                p += len - 1;  // the next match after this one, not overlapping
            }
        }
        return found;
    }

private:
    bool IsWordByte(char c) const { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
    bool MatchAt(const std::string& text, int32_t i) const {
        const auto len = static_cast<int32_t>(pattern_.size());
        for (int32_t k = 0; k < len; ++k) {
            char a = text[static_cast<size_t>(i + k)], b = pattern_[static_cast<size_t>(k)];
            if ((options_ & kMarkupSearchMatchCase) == 0) {
                a = static_cast<char>(std::tolower(static_cast<unsigned char>(a)));
                b = static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
            }
            if (a != b) return false;
        }
        if ((options_ & kMarkupSearchWholeWord) != 0) {
            if (i > 0 && IsWordByte(text[static_cast<size_t>(i - 1)])) return false;
            if (i + len < static_cast<int32_t>(text.size()) && IsWordByte(text[static_cast<size_t>(i + len)]))
                return false;
        }
        return true;
    }

    std::string pattern_;
    uint32_t options_ = 0;
};

}  // namespace vor::test
