#pragma once
// The cascading style sheet highlighter ("Cascading style sheets").
//
// Property names and at-rules come from a fixed list compared without case;
// measurement units are a kind of their own. Whether the scan position lies
// between '{' and '}' (braces do not nest) decides whether several bytes are
// selector punctuation or plain symbols, units and colour values; that bit
// and the open block comment are the range, all a line passes to the next.

#include <cstdint>
#include <string>
#include <string_view>

#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    stkComment = 0,
    stkIdentifier = 1,
    stkKey = 2,
    stkNull = 3,
    stkNumber = 4,
    stkSpace = 5,
    stkString = 6,
    stkSymbol = 7,
    stkMeasurementUnit = 8,
    stkSelector = 9,
    stkUnknown = 10,
};

// Range bits.
enum : uint32_t {
    srsComment = 1,  // inside a block comment
    srsBlock = 2,    // inside a declaration block
};

class TVorCssHighlighter : public TVorLanguageHighlighter<TVorCssHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorCssHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = stkNull;
    static constexpr int32_t kSpaceKind = stkSpace;
    static constexpr int32_t kUnknownKind = stkUnknown;
    static constexpr int32_t kKindCount = 11;
    static constexpr uint32_t kInitialRange = 0;
    static constexpr int32_t kKeywordBuckets = 276;
    // Hashes below this one are identifiers without any comparison.
    static constexpr int32_t kFirstKeywordBucket = 16;

    explicit TVorCssHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "Cascading style sheets"; }
    static const TVorLanguageDescriptor& Language();

    static const TVorLanguageTables& Tables();
    static const TVorKeywordTable& Keywords();

    TVorCharSet GetIdentifierChars() const override { return WordCharsWithHighBytes("-"); }
    std::string GetSampleSource() const override;
    bool IsKeyword(std::string_view word) override { return Keywords().FindWord(word) != nullptr; }
    static bool IsStateValid(uintptr_t state) { return state <= (srsComment | srsBlock); }

    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
    TVorHighlighterAttributes* MeasurementUnitAttri() const { return measurementUnitAttri_; }
    TVorHighlighterAttributes* SelectorAttri() const { return selectorAttri_; }

private:
    // Scaffold hook.
    void ScanToken();

    bool Inside() const { return (range_ & srsBlock) != 0; }

    void IdentProc();
    void NumberProc();
    void HyphenProc();
    void ColorProc();
    // One byte whose kind depends on the block bit.
    void ContextByteProc();
    void BraceOpenProc();
    void BraceCloseProc();
    void SlashProc();
    // The body of a block comment from the scan position (not NUL).
    void CommentBody();
    void CommentProc();
    void StringProc();

    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
    TVorHighlighterAttributes* measurementUnitAttri_ = nullptr;
    TVorHighlighterAttributes* selectorAttri_ = nullptr;
};

}  // namespace vor
