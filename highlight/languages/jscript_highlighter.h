#pragma once
// The JavaScript highlighter ("Javascript").
//
// Keywords compare byte by byte in three groups: reserved words, the names
// of built-in and browser objects with their members, and event handler
// names. Block comments go on over line ends; strings end at the line end.
// There are no regular-expression literals: a '/' outside a comment is an
// operator. Functions and brace pairs fold: the word "function" opens a
// block that the '}' closing its body closes, right after that body's own
// brace block, so the fold runs from the word to the brace. The comment
// state travels beside the fold stack in the stored range object.

#include <cstdint>
#include <string>
#include <string_view>

#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    jstkComment = 0,
    jstkIdentifier = 1,
    jstkKey = 2,
    jstkNull = 3,
    jstkNumber = 4,
    jstkSpace = 5,
    jstkString = 6,
    jstkSymbol = 7,
    jstkBracket = 8,
    jstkUnknown = 9,
    jstkNonReservedKey = 10,
    jstkEvent = 11,
};

// Range values.
enum : uint32_t {
    jsrsUnknown = 0,  // no open construct
    jsrsComment = 1,  // inside a block comment
};

// Fold block types (0 is the root).
enum : int32_t {
    jfbFunction = 1,
    jfbBrace = 3,
};

class TVorJScriptHighlighter : public TVorLanguageHighlighter<TVorJScriptHighlighter, TVorCustomFoldHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorJScriptHighlighter, TVorCustomFoldHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = jstkNull;
    static constexpr int32_t kSpaceKind = jstkSpace;
    static constexpr int32_t kUnknownKind = jstkUnknown;
    static constexpr int32_t kKindCount = 12;
    static constexpr uint32_t kInitialRange = jsrsUnknown;
    static constexpr int32_t kKeywordBuckets = 253;

    explicit TVorJScriptHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "Javascript"; }
    static const TVorLanguageDescriptor& Language();
    static TVorHighlighterCapabilities GetCapabilityFlags() { return TVorCustomFoldHighlighter::GetCapabilityFlags(); }

    static constexpr const TVorLanguageTables& Tables() { return kCaseInsensitiveUnderscoreWordTables; }
    static const TVorKeywordTable& Keywords();

    TVorCharSet GetIdentifierChars() const override { return WordCharsWithHighBytes(); }
    std::string GetSampleSource() const override;
    bool IsDefaultFilterStored() const override { return GetDefaultFilter() != DefaultFilterInitialValue(); }
    bool IsKeyword(std::string_view word) override { return Keywords().FindWord(word) != nullptr; }
    static bool IsStateValid(uintptr_t state) { return state <= jsrsComment; }

    TVorHighlighterAttributes* BracketAttri() const { return bracketAttri_; }
    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* NonReservedKeyAttri() const { return nonReservedKeyAttri_; }
    TVorHighlighterAttributes* EventAttri() const { return eventAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }

private:
    // Scaffold hooks.
    void ScanToken();
    void KeywordFound(const TVorKeywordTable::Entry& entry);

    void IdentProc();
    void NumberProc();
    void StringProc();
    void SlashProc();
    void BraceProc();
    // Continues a block comment from the scan position (the byte there is
    // no line stop): up to and including "*/" or up to the line stop.
    void CommentRestProc();

    TVorHighlighterAttributes* bracketAttri_ = nullptr;
    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* nonReservedKeyAttri_ = nullptr;
    TVorHighlighterAttributes* eventAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
};

}  // namespace vor
