#pragma once
// The Visual Basic highlighter ("Visual Basic").
//
// Every line is scanned on its own. Keywords compare case-insensitively; the
// word REM starts a comment to the line end wherever it stands, like an
// apostrophe. Strings are in double quotes, date literals between '#'.

#include <cstdint>
#include <string>
#include <string_view>

#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    vbtkComment = 0,
    vbtkIdentifier = 1,
    vbtkKey = 2,
    vbtkNull = 3,
    vbtkNumber = 4,
    vbtkSpace = 5,
    vbtkString = 6,
    vbtkSymbol = 7,
    vbtkUnrecognised = 8,
};

class TVorVBHighlighter : public TVorLanguageHighlighter<TVorVBHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorVBHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = vbtkNull;
    static constexpr int32_t kSpaceKind = vbtkSpace;
    static constexpr int32_t kUnknownKind = vbtkUnrecognised;
    static constexpr int32_t kKindCount = 9;
    static constexpr int32_t kKeywordBuckets = 134;

    explicit TVorVBHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "Visual Basic"; }
    static const TVorLanguageDescriptor& Language();

    static constexpr const TVorLanguageTables& Tables() { return kCaseInsensitiveUnderscoreWordTables; }
    static const TVorKeywordTable& Keywords();

    TVorCharSet GetIdentifierChars() const override { return WordCharsWithHighBytes(); }
    // A constant sample text (nothing in the program shows it).
    static const std::string_view kSampleSource;
    // Stored only when it differs from the language's own filter.
    bool IsDefaultFilterStored() const override { return GetDefaultFilter() != DefaultFilterInitialValue(); }

    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }

private:
    // Scaffold hook: REM turns the rest of the line into its comment.
    void KeywordFound(const TVorKeywordTable::Entry& entry);

    void WordProc();
    void NumberProc();
    void CommentProc();
    void StringProc();
    void DateProc();

    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
};

}  // namespace vor
