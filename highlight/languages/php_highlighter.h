#pragma once
// The PHP highlighter ("PHP").
//
// The whole text counts as code: the tags that open and close PHP blocks
// scan as symbols and words. Keywords compare by hash value, so case never
// matters. Strings in either quote and block comments go on over line ends;
// inside a double-quoted string a variable ($name with its indexes and
// members, or a braced expression) is a token of its own, after which the
// string goes on.

#include <cstdint>
#include <string>
#include <string_view>

#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    phkComment = 0,
    phkIdentifier = 1,
    phkInvalidSymbol = 2,
    phkKey = 3,
    phkNull = 4,
    phkNumber = 5,
    phkSpace = 6,
    phkString = 7,
    phkSymbol = 8,
    phkUnknown = 9,
    phkVariable = 10,
};

// Range values.
enum : uint32_t {
    phrUnknown = 0,         // no open construct
    phrSingleString = 1,    // inside a string in single quotes
    phrDoubleString = 2,    // inside a string in double quotes
    phrComment = 3,         // inside a block comment
    phrStringVariable = 4,  // a variable starts inside a double-quoted string (never at a line end)
};

class TVorPHPHighlighter : public TVorLanguageHighlighter<TVorPHPHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorPHPHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = phkNull;
    static constexpr int32_t kSpaceKind = phkSpace;
    static constexpr int32_t kUnknownKind = phkUnknown;
    static constexpr int32_t kKindCount = 11;
    static constexpr uint32_t kInitialRange = phrUnknown;
    static constexpr int32_t kKeywordBuckets = 207;

    explicit TVorPHPHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "PHP"; }
    static const TVorLanguageDescriptor& Language();
    static TVorHighlighterCapabilities GetCapabilityFlags() { return TVorCustomHighlighter::GetCapabilityFlags(); }

    static constexpr const TVorLanguageTables& Tables() { return kCaseInsensitiveUnderscoreWordTables; }
    static const TVorKeywordTable& Keywords();

    TVorCharSet GetIdentifierChars() const override { return WordCharsWithHighBytes(); }
    std::string GetSampleSource() const override;
    bool IsKeyword(std::string_view word) override { return Keywords().FindWord(word) != nullptr; }
    // A variable inside a string never outlives its line: no line ends in
    // that state.
    static bool IsStateValid(uintptr_t state) { return state <= phrComment; }

    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* InvalidSymbolAttri() const { return invalidSymbolAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
    TVorHighlighterAttributes* VariableAttri() const { return variableAttri_; }

private:
    // Scaffold hook.
    void ScanToken();

    void IdentProc();
    void NumberProc();
    void VariableProc();
    void HashCommentProc();
    void SlashProc();
    void QuoteProc();
    void AtProc();
    // Up to and including the next "*/" (range back to none), or up to the
    // line stop with the comment left open.
    void CommentRest();
    void CommentProc();
    void StringProc();
    void StringVariableProc();
    // Whether the byte at pos has an odd number of backslashes right
    // before it.
    bool IsEscaped(int32_t pos) const;

    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* invalidSymbolAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
    TVorHighlighterAttributes* variableAttri_ = nullptr;
};

}  // namespace vor
