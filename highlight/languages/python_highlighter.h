#pragma once
// The Python highlighter ("Python").
//
// Words are looked up case-sensitively in one word list of reserved and
// non-reserved words; other words of the form __name__ are system names.
// Strings take the prefixes r, u and ur; triple-quoted strings run over
// lines, and a single-quoted string whose line ends in a backslash goes on
// on the next line. What a line passes to the next is the range alone: a
// continued string's range names its quote character, so a line's tokens
// follow from its text and its start range only.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    pytkComment = 0,
    pytkIdentifier = 1,
    pytkKey = 2,
    pytkNull = 3,
    pytkNumber = 4,
    pytkSpace = 5,
    pytkString = 6,
    pytkSymbol = 7,
    pytkNonKey = 8,
    pytkDocString = 9,
    pytkSystem = 10,
    pytkHex = 11,
    pytkOctal = 12,
    pytkFloat = 13,
    pytkError = 14,
};

// Range values: the state at a line end.
enum : uint32_t {
    pyrsPlain = 2,               // nothing open
    pyrsTripleSingle = 3,        // inside '''...'''
    pyrsTripleDouble = 4,        // inside """..."""
    pyrsContinuedSingle = 5,     // a '-string continued by a trailing backslash
    pyrsContinuedDouble = 6,     // a "-string continued by a trailing backslash
};

class TVorPythonHighlighter : public TVorLanguageHighlighter<TVorPythonHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorPythonHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = pytkNull;
    static constexpr int32_t kSpaceKind = pytkSpace;
    static constexpr int32_t kUnknownKind = pytkError;
    static constexpr int32_t kKindCount = 15;
    static constexpr uint32_t kInitialRange = pyrsPlain;
    static constexpr int32_t kKeywordBuckets = 200;

    // The word list: the reserved words (pytkKey), then the non-reserved ones
    // (pytkNonKey), in their order.
    using TWordList = std::vector<std::pair<std::string_view, int32_t>>;

    explicit TVorPythonHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "Python"; }
    static const TVorLanguageDescriptor& Language();

    static constexpr const TVorLanguageTables& Tables() { return kCaseSensitiveWordTables; }
    // The class-wide word list, built on first use.
    virtual const TWordList& GetKeywordList() const;
    // The kind of the word at pos of the current line; its length is left in
    // WordLength().
    virtual int32_t LookupWord(int32_t pos);
    int32_t WordLength() const { return wordLen_; }

    TVorCharSet GetIdentifierChars() const override { return WordCharsWithHighBytes(); }
    // A constant sample text (nothing in the program shows it).
    static const std::string_view kSampleSource;
    static bool IsStateValid(uintptr_t state) { return state >= pyrsPlain && state <= pyrsContinuedDouble; }

    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* NonKeyAttri() const { return nonKeyAttri_; }
    TVorHighlighterAttributes* SystemAttri() const { return systemAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* HexAttri() const { return hexAttri_; }
    TVorHighlighterAttributes* OctalAttri() const { return octalAttri_; }
    TVorHighlighterAttributes* FloatAttri() const { return floatAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TVorHighlighterAttributes* DocStringAttri() const { return docStringAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
    TVorHighlighterAttributes* ErrorAttri() const { return errorAttri_; }

    // The word list as a table, shared by every instance.
    static const TVorKeywordTable& Keywords();

private:
    // Scaffold hook.
    void ScanToken();

    void CommentProc();
    void WordProc();
    void RawPrefixProc();
    void UnicodePrefixProc();
    void StringProc();
    void NumberProc();
    // The body of a triple-quoted string up to its closing quotes (range
    // back to plain) or the line stop.
    void TripleBody(uint8_t quote);
    // A string opened on an earlier line, from the line start.
    void ContinueString(uint8_t quote);
    // Whether the backslash at pos escapes: an even number of backslashes
    // stands directly before it.
    bool EscapingBackslash(int32_t pos) const;
    // Takes what a malformed number goes on with: dots, digits, letters, '_'.
    void MalformedNumber();

    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* nonKeyAttri_ = nullptr;
    TVorHighlighterAttributes* systemAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* hexAttri_ = nullptr;
    TVorHighlighterAttributes* octalAttri_ = nullptr;
    TVorHighlighterAttributes* floatAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
    TVorHighlighterAttributes* docStringAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
    TVorHighlighterAttributes* errorAttri_ = nullptr;
};

}  // namespace vor
