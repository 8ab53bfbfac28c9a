#pragma once
// The PO highlighter ("po language files") for translation catalogues.
//
// A word is a run of non-blank bytes, a keyword when it is msgid, msgstr or
// msgctxt in any case. A line that begins with '#' is one token whose kind
// the byte after the '#' chooses. A string ends at the last unescaped quote
// of its line.

#include <cstdint>
#include <string>
#include <string_view>

#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    potkComment = 0,
    potkText = 1,
    potkKey = 2,
    potkNull = 3,
    potkSpace = 4,
    potkString = 5,
    potkIdentifier = 6,
    potkPrevValue = 7,
    potkFlags = 8,
    potkWord = 9,
};

class TVorPoHighlighter : public TVorLanguageHighlighter<TVorPoHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorPoHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = potkNull;
    static constexpr int32_t kSpaceKind = potkSpace;
    // Bytes of no other class are text.
    static constexpr int32_t kUnknownKind = potkText;
    static constexpr int32_t kKindCount = 10;

    explicit TVorPoHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "po language files"; }
    static const TVorLanguageDescriptor& Language();

    static constexpr const TVorLanguageTables& Tables() { return kCaseSensitiveWordTables; }
    // The three keywords.
    static const std::array<std::string_view, 3>& KeywordList();

    // Every byte from 33 to 255.
    TVorCharSet GetIdentifierChars() const override;
    // A constant sample text (nothing in the program shows it).
    static const std::string_view kSampleSource;
    // One of the three keywords, ASCII case ignored.
    bool IsKeyword(std::string_view word) override;

    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* TextAttri() const { return textAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }

private:
    // Scaffold hook: at the line start a text byte begins a word.
    void ScanToken();

    void WordProc();
    void StringProc();
    void CommentLineProc();

    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* textAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* prevValueAttri_ = nullptr;
    TVorHighlighterAttributes* flagsAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
};

}  // namespace vor
