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

#include "highlight/fold_highlighter.h"
#include "highlight/highlighter_base.h"
#include "highlight/highlighter_strings.h"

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
    // A folding language keeps its range in the range type of its range
    // object: each line starts at the root block with the case's range.
    auto* fold = dynamic_cast<TVorCustomFoldHighlighter*>(&h);
    for (size_t i = 0; i < c.Lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        if (fold != nullptr) {
            fold->TVorCustomFoldHighlighter::ResetRange();
            fold->CurrentRange()->SetRangeType(range);
            h.SetRange(fold->TVorCustomFoldHighlighter::GetRange());
        } else {
            h.SetRange(RangeFromInt(range));
        }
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
        range = fold != nullptr ? static_cast<const TVorCustomHighlighterRange*>(h.GetRange())->RangeType()
                                : RangeToInt(h.GetRange());
        EXPECT_EQ(range, c.EndRanges[i]);
    }
}

// The attributes a constructor made, in the order of creation: stored name,
// caption string, default style and colours, none of them stored as changed.
struct TExpectedAttribute {
    TVorHighlighterAttributes* Attr;
    const char* Name;
    const std::string* Caption;
    TFontStyles Style = {};
    TColor Foreground = clNone;
    TColor Background = clNone;
};

inline void ExpectAttributes(TVorCustomHighlighter& h, const std::vector<TExpectedAttribute>& expected) {
    ASSERT_EQ(h.GetAttributeCount(), static_cast<int32_t>(expected.size()));
    for (const TExpectedAttribute& e : expected) {
        SCOPED_TRACE(e.Name);
        ASSERT_NE(e.Attr, nullptr);
        EXPECT_EQ(e.Attr->StoredName(), e.Name);
        EXPECT_EQ(&e.Attr->Caption(), e.Caption);
        EXPECT_EQ(e.Attr->Style(), e.Style);
        EXPECT_EQ(e.Attr->Foreground(), e.Foreground);
        EXPECT_EQ(e.Attr->Background(), e.Background);
        EXPECT_FALSE(e.Attr->IsStyleStored());
        EXPECT_FALSE(e.Attr->IsForegroundStored());
        EXPECT_FALSE(e.Attr->IsBackgroundStored());
    }
}

// GetDefaultAttribute: the listed kinds give their attributes, every other
// kind nullptr.
inline void ExpectDefaultAttributes(
    TVorCustomHighlighter& h,
    const std::vector<std::pair<TVorDefaultAttributeKind, TVorHighlighterAttributes*>>& expected) {
    for (int k = 0; k <= static_cast<int>(dakVariable); ++k) {
        const auto kind = static_cast<TVorDefaultAttributeKind>(k);
        TVorHighlighterAttributes* want = nullptr;
        for (const auto& [listed, attr] : expected)
            if (listed == kind) want = attr;
        EXPECT_EQ(h.GetDefaultAttribute(kind), want) << "default attribute kind " << k;
    }
}

// Test names of a parameterised suite: case0, case1, ...
inline std::string CaseName(const ::testing::TestParamInfo<TLanguageCase>& info) {
    return "case" + std::to_string(info.index);
}

}  // namespace vor::test
