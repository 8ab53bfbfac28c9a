#pragma once
// The INI highlighter ("INI file").
//
// Most rules hold at a line's first byte only: a comment character there
// makes the line a comment, '[' a section header, and any other word or
// number byte a key up to the '='. Which characters start a comment is a
// setting; changing it rebuilds the handler table and rescans every line.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/flag_set.h"
#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    initkComment = 0,
    initkText = 1,
    initkSection = 2,
    initkKey = 3,
    initkNull = 4,
    initkNumber = 5,
    initkSpace = 6,
    initkString = 7,
    initkSymbol = 8,
};

enum class TVorIniCommentType : uint8_t { ictSemicolon = 0, ictHash = 1 };
using enum TVorIniCommentType;
using TVorIniCommentTypes = TFlagSet<TVorIniCommentType>;

class TVorIniHighlighter : public TVorLanguageHighlighter<TVorIniHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorIniHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = initkNull;
    static constexpr int32_t kSpaceKind = initkSpace;
    // Bytes of no other class are text.
    static constexpr int32_t kUnknownKind = initkText;
    static constexpr int32_t kKindCount = 9;

    explicit TVorIniHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "INI file"; }
    static const TVorLanguageDescriptor& Language();

    static constexpr const TVorLanguageTables& Tables() { return kCaseSensitiveWordTables; }

    TVorCharSet GetIdentifierChars() const override { return WordCharsWithHighBytes(); }
    // A constant sample text (nothing in the program shows it).
    static const std::string_view kSampleSource;

    TVorIniCommentTypes CommentTypes() const { return commentTypes_; }
    // A different set rebuilds the handler table and asks every editor
    // showing the highlighter to rescan all its lines; an equal one does
    // nothing.
    void SetCommentTypes(TVorIniCommentTypes value);

    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* TextAttri() const { return textAttri_; }
    TVorHighlighterAttributes* SectionAttri() const { return sectionAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }

private:
    // Scaffold hook: at the line start a text or number byte begins a key.
    void ScanToken();

    void BuildHandlers();
    void KeyProc();
    void SectionProc();
    void CommentProc();
    void NumberProc();
    void StringProc();
    void EqualsProc();

    TVorIniCommentTypes commentTypes_{ictSemicolon};

    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* textAttri_ = nullptr;
    TVorHighlighterAttributes* sectionAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
};

}  // namespace vor
