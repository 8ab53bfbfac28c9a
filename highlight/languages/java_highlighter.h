#pragma once
// The Java highlighter ("Java").
//
// Keywords compare byte by byte over an alphabet that takes '$' and every
// byte from 128 up, so a name written with non-ASCII letters is one word.
// Documentation comments (opened by a slash and two asterisks) are a kind of
// their own, annotations are the at sign with the name after it, and strings
// and character literals end at their line's end.

#include <cstdint>
#include <string>
#include <string_view>

#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    jtkComment = 0,
    jtkDocument = 1,
    jtkIdentifier = 2,
    jtkInvalid = 3,
    jtkKey = 4,
    jtkNull = 5,
    jtkNumber = 6,
    jtkSpace = 7,
    jtkString = 8,
    jtkSymbol = 9,
    jtkUnknown = 10,
    jtkAnnotation = 11,
};

// Range values.
enum : uint32_t {
    jrsComment = 1,   // block comment
    jrsDocument = 2,  // documentation comment
    jrsUnknown = 3,   // no open construct
};

class TVorJavaHighlighter : public TVorLanguageHighlighter<TVorJavaHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorJavaHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = jtkNull;
    static constexpr int32_t kSpaceKind = jtkSpace;
    static constexpr int32_t kUnknownKind = jtkUnknown;
    static constexpr int32_t kKindCount = 12;
    static constexpr uint32_t kInitialRange = jrsUnknown;
    static constexpr int32_t kKeywordBuckets = 173;

    explicit TVorJavaHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "Java"; }
    static const TVorLanguageDescriptor& Language();

    static const TVorLanguageTables& Tables();
    static const TVorKeywordTable& Keywords();

    TVorCharSet GetIdentifierChars() const override;
    std::string GetSampleSource() const override;
    bool IsKeyword(std::string_view word) override { return keywords_->FindWord(word) != nullptr; }
    static bool IsStateValid(uintptr_t state) { return state >= jrsComment && state <= jrsUnknown; }

    TVorHighlighterAttributes* AnnotationAttri() const { return annotationAttri_; }
    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* DocumentAttri() const { return documentAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* InvalidAttri() const { return invalidAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }

protected:
    // Binds the keyword table the identifier handler looks words up in; a
    // descendant may bind a table of its own.
    virtual void InitKeywordTable();

private:
    // Scaffold hook.
    void ScanToken();

    void IdentProc();
    void NumberProc();
    void DotProc();
    void AnnotationProc();
    void SlashProc();
    void CommentProc();
    void StringProc();
    void CharProc();
    // The quoted walk shared by strings and character literals, from the
    // scan position (on the opening quote).
    void WalkQuoted(uint8_t quote);

    const TVorKeywordTable* keywords_ = nullptr;

    TVorHighlighterAttributes* annotationAttri_ = nullptr;
    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* documentAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* invalidAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
};

}  // namespace vor
