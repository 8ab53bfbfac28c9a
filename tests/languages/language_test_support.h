#pragma once
// Fixture tables for language highlighters: lines scanned from a given start
// range, as the framework drives a highlighter (SetRange with the previous
// line's end state, SetLine, token queries and Next until the line's end,
// GetRange), compared with the expected tokens, kinds, attributes and end
// ranges.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "highlight/highlighter_base.h"

namespace vor::test {

struct TExpectedToken {
    std::string Text;
    int32_t Kind;
};

struct TLanguageCase {
    const char* Name;
    std::vector<std::string> Lines;
    uint32_t StartRange;
    // Per line: its tokens (the end token left out) and its end range.
    std::vector<std::vector<TExpectedToken>> Tokens;
    std::vector<uint32_t> EndRanges;
};

inline void PrintTo(const TLanguageCase& c, std::ostream* os) { *os << c.Name; }

// Scans c with h and checks every token's text, position (contiguous from
// 0), kind and attribute (by stored name: kindAttribute[kind], "" for none)
// and every line's end range.
inline void ExpectCase(TVorCustomHighlighter& h, const TLanguageCase& c,
                       const std::map<int32_t, std::string>& kindAttribute) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(c.Lines.size(), c.Tokens.size());
    ASSERT_EQ(c.Lines.size(), c.EndRanges.size());
    uintptr_t range = c.StartRange;
    for (size_t i = 0; i < c.Lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        h.SetRange(RangeFromInt(range));
        h.SetLine(c.Lines[i], static_cast<int32_t>(i));
        int32_t pos = 0;
        size_t n = 0;
        for (; !h.GetEol() && n <= c.Lines[i].size() + 1; ++n) {
            ASSERT_LT(n, c.Tokens[i].size()) << "extra token " << ::testing::PrintToString(h.GetToken());
            const TExpectedToken& e = c.Tokens[i][n];
            EXPECT_EQ(h.GetToken(), e.Text) << "token " << n;
            EXPECT_EQ(h.GetTokenPos(), pos) << "token " << n;
            EXPECT_EQ(h.GetTokenKind(), e.Kind) << "token " << n << " " << e.Text;
            auto* attr = h.GetTokenAttribute();
            const auto it = kindAttribute.find(e.Kind);
            EXPECT_EQ(attr != nullptr ? attr->StoredName() : std::string(),
                      it != kindAttribute.end() ? it->second : std::string())
                << "token " << n << " " << e.Text;
            pos += h.GetTokenLen();
            h.Next();
        }
        EXPECT_EQ(n, c.Tokens[i].size()) << "tokens missing";
        range = RangeToInt(h.GetRange());
        EXPECT_EQ(range, c.EndRanges[i]);
    }
}

}  // namespace vor::test
