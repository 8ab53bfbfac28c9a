#pragma once
// The batch-file highlighter ("MS-DOS batch language").
//
// Every line is scanned on its own. Two facts live only within a line: after
// the keyword echo no further word of the line is a keyword, and REM is a
// comment only as the line's first word. Variables are '%' words, "::"
// starts a comment.

#include <cstdint>
#include <string>
#include <string_view>

#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    battkComment = 0,
    battkIdentifier = 1,
    battkKey = 2,
    battkNull = 3,
    battkNumber = 4,
    battkSpace = 5,
    battkUnrecognised = 6,
    battkVariable = 7,
};

class TVorBatHighlighter : public TVorLanguageHighlighter<TVorBatHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorBatHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = battkNull;
    static constexpr int32_t kSpaceKind = battkSpace;
    static constexpr int32_t kUnknownKind = battkUnrecognised;
    static constexpr int32_t kKindCount = 8;
    static constexpr int32_t kKeywordBuckets = 131;

    explicit TVorBatHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "MS-DOS batch language"; }
    static const TVorLanguageDescriptor& Language();

    static constexpr const TVorLanguageTables& Tables() { return kCaseInsensitiveUnderscoreWordTables; }
    static const TVorKeywordTable& Keywords();

    TVorCharSet GetIdentifierChars() const override { return WordCharsWithHighBytes(); }
    // A constant sample text (nothing in the program shows it).
    static const std::string_view kSampleSource;

    // Starts every line with both line flags cleared.
    void SetLine(std::string_view text, int32_t index) override;

    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* VariableAttri() const { return variableAttri_; }

private:
    // Scaffold hooks.
    void ScanToken();
    void KeywordFound(const TVorKeywordTable::Entry& entry);

    void WordProc();
    void RemProc();
    void NumberProc();
    void VariableProc();
    void ColonProc();

    // The line's echo keyword was scanned: no keywords after it.
    bool echoSeen_ = false;
    // A token other than blanks was scanned on the line.
    bool pastLineStart_ = false;

    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* variableAttri_ = nullptr;
};

}  // namespace vor
