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
#include "highlight/languages/register_languages.h"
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

// One attribute as its constructor leaves it.
struct TExpectedAttribute {
    TVorHighlighterAttributes* Attr;
    std::string StoredName;
    const std::string* Caption;
    TFontStyles Style = {};
    TColor Foreground = clNone;
    TColor Background = clNone;
};

// Every attribute of h in the order given (which is the order of creation),
// each with its stored name, caption, default style and colours, and nothing
// stored (the constructor's values are the defaults); others: attributes h
// has besides these, checked by the caller.
inline void ExpectAttributes(TVorCustomHighlighter& h, const std::vector<TExpectedAttribute>& expected,
                             int32_t others = 0) {
    ASSERT_EQ(h.GetAttributeCount(), static_cast<int32_t>(expected.size()) + others);
    for (const TExpectedAttribute& e : expected) {
        SCOPED_TRACE(e.StoredName);
        ASSERT_NE(e.Attr, nullptr);
        EXPECT_EQ(e.Attr->StoredName(), e.StoredName);
        EXPECT_EQ(&e.Attr->Caption(), e.Caption);
        EXPECT_EQ(e.Attr->Style(), e.Style);
        EXPECT_EQ(e.Attr->Foreground(), e.Foreground);
        EXPECT_EQ(e.Attr->Background(), e.Background);
        EXPECT_FALSE(e.Attr->IsStyleStored());
        EXPECT_FALSE(e.Attr->IsForegroundStored());
        EXPECT_FALSE(e.Attr->IsBackgroundStored());
    }
}

// The default-attribute table of h: expected[kind] for dakComment ..
// dakVariable (nullptr where the language has none).
inline void ExpectDefaultAttributes(TVorCustomHighlighter& h,
                                    const std::map<TVorDefaultAttributeKind, TVorHighlighterAttributes*>& expected) {
    for (int k = static_cast<int>(dakComment); k <= static_cast<int>(dakVariable); ++k) {
        const auto kind = static_cast<TVorDefaultAttributeKind>(k);
        const auto it = expected.find(kind);
        EXPECT_EQ(h.GetDefaultAttribute(kind), it != expected.end() ? it->second : nullptr) << "kind " << k;
    }
}

// Test names of a parameterised suite, whatever its cases: case0, case1, ...
struct TCaseName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        return "case" + std::to_string(info.index);
    }
};
inline constexpr TCaseName CaseName{};

}  // namespace vor::test
