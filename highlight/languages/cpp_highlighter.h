#pragma once
// The C and C++ highlighter ("C++").
//
// Keywords compare byte by byte (If is an identifier). A preprocessor line is
// one token from its '#' to its end, split only around comments, and goes on
// past a trailing backslash. Block comments remember whether they opened in a
// directive or in inline assembler, strings continue over line ends, and
// inside inline assembler (an asm keyword up to the next ';', or an asm
// keyword followed by a '{' up to the next '}') every token but spaces and
// comments reports the assembler kind.

#include <cstdint>
#include <string>
#include <string_view>

#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    ctkAsm = 0,
    ctkComment = 1,
    ctkDirective = 2,
    ctkIdentifier = 3,
    ctkKey = 4,
    ctkNull = 5,
    ctkNumber = 6,
    ctkSpace = 7,
    ctkString = 8,
    ctkSymbol = 9,
    ctkUnknown = 10,
};

// Range values: the state at a line end.
enum : uint32_t {
    crsUnknown = 0,            // no open construct
    crsAnsiC = 1,              // block comment
    crsAnsiCAsm = 2,           // block comment in an asm statement (back to 4)
    crsAnsiCAsmBlock = 3,      // block comment in an asm block (back to 5)
    crsAsm = 4,                // asm statement, up to the next ';'
    crsAsmBlock = 5,           // asm block, up to the next '}'
    crsDirective = 6,          // directive continued
    crsDirectiveComment = 7,   // block comment in a directive (back to 6)
    crsMultiLineStringAsmBlock = 8,  // string continued in an asm block (back to 5)
    crsMultiLineStringAsm = 9,       // string continued in an asm statement (back to 4)
    crsMultiLineStringDirective = 10,  // string continued, enclosed by 6 (back to 6)
    crsMultiLineString = 11,   // string continued in plain code (back to 0)
};

class TVorCppHighlighter : public TVorLanguageHighlighter<TVorCppHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorCppHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = ctkNull;
    static constexpr int32_t kSpaceKind = ctkSpace;
    static constexpr int32_t kUnknownKind = ctkUnknown;
    static constexpr int32_t kKindCount = 11;
    static constexpr uint32_t kInitialRange = crsUnknown;
    static constexpr int32_t kKeywordBuckets = 207;

    explicit TVorCppHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "C++"; }
    static const TVorLanguageDescriptor& Language();
    static TVorHighlighterCapabilities GetCapabilityFlags() {
        return TVorCustomHighlighter::GetCapabilityFlags() | TVorHighlighterCapabilities{hcForeignSettings};
    }

    static constexpr const TVorLanguageTables& Tables() { return kCaseSensitiveWordTables; }
    static const TVorKeywordTable& Keywords();

    bool IsKeyword(std::string_view word) override { return Keywords().FindWord(word) != nullptr; }
    static bool IsStateValid(uintptr_t state) { return state <= crsMultiLineString; }

    // Whether the current token entered inline assembler.
    bool AsmStart() const { return asmStart_; }

    TVorHighlighterAttributes* AsmAttri() const { return asmAttri_; }
    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* InvalidAttri() const { return invalidAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
    TVorHighlighterAttributes* DirecAttri() const { return direcAttri_; }

private:
    // Scaffold hooks.
    int32_t ReportedKind() const;
    void ScanToken();
    void KeywordFound(const TVorKeywordTable::Entry& entry);

    void IdentProc();
    void NumberProc();
    void SlashProc();
    void AtProc();
    void SemicolonProc();
    void BraceOpenProc();
    void BraceCloseProc();
    // From the current byte (always taken) up to a line stop or quote; a
    // backslash before the quote or before a backslash takes both.
    void WalkQuoted(uint8_t quote);
    void CharProc();
    void DirectiveProc();
    void StringProc();
    // Block comment from the scan position; opening: the token starts with
    // the "/*" that opens it.
    void CommentProc(bool opening);
    // Takes bytes up to and including the next "*/" (true) or up to the line
    // stop (false).
    bool ScanToCommentEnd();

    bool asmStart_ = false;
    // The directive stopped before a "/*": the comment token opens there.
    bool commentOpensHere_ = false;

    TVorHighlighterAttributes* asmAttri_ = nullptr;
    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* invalidAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
    TVorHighlighterAttributes* direcAttri_ = nullptr;
};

}  // namespace vor
