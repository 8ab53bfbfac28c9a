#pragma once
// The Perl highlighter ("Perl").
//
// Every line is scanned on its own: strings, here-documents and
// documentation blocks do not go on past a line end, and patterns are
// scanned as ordinary bytes. Words take their sigil ('$', '%', '@') into the
// keyword hash, which is the plain sum of the bytes, so the special
// variables are keywords of their own kind; words compare byte by byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    pltkComment = 0,
    pltkIdentifier = 1,
    pltkKey = 2,
    pltkNull = 3,
    pltkNumber = 4,
    pltkOperator = 5,
    pltkPragma = 6,
    pltkSpace = 7,
    pltkString = 8,
    pltkSymbol = 9,
    pltkUnknown = 10,
    pltkVariable = 11,
};

// The byte tables: words of digits, letters and '_', hashed with their
// sigils, each byte weighing its own value.
inline constexpr TVorLanguageTables kPerlTables =
    TVorLanguageTables::Build([](uint8_t c, bool& identifier, bool& hashByte, int32_t& value) {
        identifier = IsAsciiWordByte(c);
        hashByte = identifier || c == '$' || c == '%' || c == '@';
        value = hashByte ? c : 0;
    });

class TVorPerlHighlighter : public TVorLanguageHighlighter<TVorPerlHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorPerlHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = pltkNull;
    static constexpr int32_t kSpaceKind = pltkSpace;
    static constexpr int32_t kUnknownKind = pltkUnknown;
    static constexpr int32_t kKindCount = 12;
    static constexpr int32_t kKeywordBuckets = 2168;

    explicit TVorPerlHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "Perl"; }
    static const TVorLanguageDescriptor& Language();

    static constexpr const TVorLanguageTables& Tables() { return kPerlTables; }
    static const TVorKeywordTable& Keywords();

    TVorCharSet GetIdentifierChars() const override { return WordCharsWithHighBytes("$%@"); }
    // A constant sample text (nothing in the program shows it).
    static const std::string_view kSampleSource;

    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* InvalidAttri() const { return invalidAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* OperatorAttri() const { return operatorAttri_; }
    TVorHighlighterAttributes* PragmaAttri() const { return pragmaAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
    TVorHighlighterAttributes* VariableAttri() const { return variableAttri_; }

private:
    void WordProc();
    void DollarProc();
    // '%' and 'x': a one-byte symbol at the line stop, the symbol with '='
    // before '=', else a word.
    void OperatorOrWordProc();
    void NumberProc();
    void CommentProc();
    void DoubleQuoteProc();
    void SingleQuoteProc();

    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* invalidAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* operatorAttri_ = nullptr;
    TVorHighlighterAttributes* pragmaAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
    TVorHighlighterAttributes* variableAttri_ = nullptr;
};

}  // namespace vor
