#pragma once
// The Pascal highlighter ("ObjectPascal").
//
// It cuts a line into tokens by a 256-entry table of byte classes and
// recognises words through a 221-entry table of keyword buckets. Each word
// reacts to its position (pascal_keywords.cpp): together the reactions are a
// small, tolerant parser of declarations and statements that keeps the fold
// blocks (pascal_folds.cpp), tells modifiers from identifiers and marks
// procedure names and case labels. Everything that must survive a line end
// (open comments, strings and directives, the scanner flags, the compiler
// mode, the block stack) lives in the range object (pascal_range.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "highlight/fold_highlighter.h"
#include "highlight/highlighter_attributes.h"
#include "highlight/language_descriptor.h"
#include "highlight/merged_attributes.h"
#include "highlight/pascal_range.h"
#include "highlight/pascal_types.h"
#include "highlight/selected_color.h"

namespace vor {

// A block of a type that does not fold is pushed as type + PasBlockDisabledOffset.
constexpr bool IsFoldingPasBlock(TVorFoldBlockType raw) {
    return raw < static_cast<TVorFoldBlockType>(PasBlockDisabledOffset);
}

// The block type behind a pushed block type, a disabled copy mapped back;
// pbtNone for anything else.
constexpr TPasBlockType PasBlockTypeOf(TVorFoldBlockType raw) {
    if (!IsFoldingPasBlock(raw)) raw -= PasBlockDisabledOffset;
    return raw < static_cast<TVorFoldBlockType>(PasBlockTypeCount) ? static_cast<TPasBlockType>(raw) : pbtNone;
}

// The block type at depth (0 = innermost) of the block stack whose top is
// block, a disabled copy mapped back; pbtNone at or below the root.
inline TPasBlockType PasBlockTypeAtDepth(const TVorCustomCodeFoldBlock* block, int32_t depth) {
    if (!block || depth < 0 || block->Depth() <= depth) return pbtNone;
    for (int32_t i = 0; i < depth; ++i) block = block->Parent();
    return PasBlockTypeOf(block->BlockType());
}

// The character classes of the scanner, indexed by byte value.
struct TVorPasCharTables {
    std::array<bool, 256> IsIdentifier{};
    std::array<uint8_t, 256> KeywordValue{};
    std::array<bool, 256> IsHexDigit{};
    std::array<bool, 256> IsDigit{};
    std::array<bool, 256> IsSpace{};
    std::array<bool, 256> IsUnderscoreOrDigit{};
    std::array<bool, 256> IsLetter{};
};
const TVorPasCharTables& PasCharTables();

// Tab, line feed, carriage return or space: what separates the words of a directive.
constexpr bool IsPasDirectiveBlank(char c) { return c == 9 || c == 10 || c == 13 || c == ' '; }

// Hash of a word as the keyword buckets see it: the sum of the byte values
// of its letters, '_' and digits (letters ignoring case); 0 when the word
// does not start with a letter. wordLen gets the length of the hashed run.
int32_t PasKeywordHash(std::string_view text, int32_t pos, int32_t& wordLen);

inline constexpr int32_t PasKeywordBucketCount = 221;
inline constexpr int32_t PasDividerConfigCount = 9;

class TVorPasHighlighter final : public TVorCustomFoldHighlighter {
public:
    explicit TVorPasHighlighter(TVorObject* owner = nullptr);
    ~TVorPasHighlighter() override;

    // --- class functions ------------------------------------------------
    static std::string GetLanguageName() { return "ObjectPascal"; }
    static const TVorLanguageDescriptor& Language();
    static TVorHighlighterCapabilities GetCapabilityFlags() {
        return TVorCustomFoldHighlighter::GetCapabilityFlags() | TVorHighlighterCapabilities{hcForeignSettings};
    }
    const TVorHighlighterClassInfo& GetClassInfo() const override;

    // --- loading from a stored form -------------------------------------
    // While loading, setting the mode leaves NestedComments and TypeHelpers
    // alone; TypeHelpers left unset by the form follows the mode at the end.
    void BeginLoading();
    void EndLoading();
    bool IsLoading() const { return loading_; }
    // TypeHelpers is written to a stored form only when it differs from
    // what its mode implies.
    bool IsTypeHelpersStored() const;

    // --- published settings ---------------------------------------------
    TPascalCompilerMode CompilerMode() const { return mode_; }
    void SetCompilerMode(TPascalCompilerMode value);
    bool NestedComments() const { return nestedComments_; }
    void SetNestedComments(bool value);
    bool TypeHelpers() const { return typeHelpers_ != 0; }
    void SetTypeHelpers(bool value) { typeHelpers_ = value ? 1 : 0; }
    bool D4syntax() const { return d4syntax_; }
    void SetD4syntax(bool value) { d4syntax_ = value; }
    bool ExtendedKeywordsMode() const { return extendedKeywordsMode_; }
    void SetExtendedKeywordsMode(bool value);
    TVorPasStringMode StringKeywordMode() const { return stringKeywordMode_; }
    void SetStringKeywordMode(TVorPasStringMode value);
    TVorPasMultilineStringModes StringMultilineMode() const { return stringMultilineMode_; }
    void SetStringMultilineMode(TVorPasMultilineStringModes value);

    // --- attributes -----------------------------------------------------
    TVorHighlighterAttributes* AsmAttri() const { return asmAttri_; }
    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributesModifier* IDEDirectiveAttri() const { return ideDirectiveAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* ModifierAttri() const { return modifierAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
    TVorHighlighterAttributesModifier* ProcedureHeaderName() const { return procedureHeaderName_; }
    TVorHighlighterAttributesModifier* CaseLabelAttri() const { return caseLabelAttri_; }
    TVorHighlighterAttributes* DirectiveAttri() const { return directiveAttri_; }
    TVorHighlighterAttributesModifier* PasDocKeyWord() const { return pasDocKeyWord_; }
    TVorHighlighterAttributesModifier* PasDocSymbol() const { return pasDocSymbol_; }
    TVorHighlighterAttributesModifier* PasDocUnknown() const { return pasDocUnknown_; }

    // --- overrides of the token interface -------------------------------
    TVorHighlighterAttributes* GetDefaultAttribute(TVorDefaultAttributeKind kind) const override;
    // The index form: 0 comment, 1 identifier, 2 reserved word, 3 string,
    // 4 white space, 6 number, 7 directive, 8 assembler; else none.
    TVorHighlighterAttributes* GetDefaultAttributeByIndex(int32_t index) const;
    TVorCharSet GetIdentifierChars() const override;
    bool IsDefaultFilterStored() const override;
    std::unique_ptr<TVorHighlighterRangeList> CreateRangeList(TVorEditStrings* lines) override;
    bool StoreRangeAtLine(int32_t index) override;
    TColor GetDividerAtLine(int32_t lineIndex) override;
    TVorDividerDrawConfig* GetDividerConfig(int32_t index) const override;
    int32_t GetDividerConfigCount() const override { return PasDividerConfigCount; }
    // The null token of a 0 byte inside the line is a token of its own; only
    // the null token at the line end ends the line.
    bool GetEol() override { return tokenKind_ == ptkNull && tokenPos_ >= lineLen_; }
    TVorRangeValue GetRange() override;
    std::string GetToken() const override;
    void GetTokenRef(const char*& tokenStart, int32_t& tokenLength) override {
        tokenLength = run_ - tokenPos_;
        tokenStart = tokenLength > 0 ? line_ + tokenPos_ : nullptr;
    }
    TVorHighlighterAttributes* GetEndOfLineAttribute() override;
    TVorHighlighterAttributes* GetTokenAttribute() override;
    int32_t GetTokenKind() override;
    int32_t GetTokenPos() override { return tokenPos_; }
    int32_t GetTokenLen() override { return run_ - tokenPos_; }
    // Whether word is a keyword in the mode of the state scanned last.
    bool IsKeyword(std::string_view word) override;
    void Next() override;
    // The same loop as the base's, with the token steps called directly.
    void ScanToEol() override;
    void SetRange(TVorRangeValue value) override;
    void ResetRange() override;
    void SetLine(std::string_view text, int32_t index) override;

    // --- fold configuration and queries ---------------------------------
    int32_t GetFoldConfigCount() const override { return PasConfigurableBlockCount; }
    int32_t GetFoldConfigInstanceCount() const override { return PasBlockTypeCount; }
    std::unique_ptr<TVorCustomFoldConfig> CreateFoldConfigInstance(int32_t index) override;
    // Enabled as the block type's defaults say, then reporting changes.
    std::unique_ptr<TVorCustomFoldConfig> GetFoldConfigInstance(int32_t index) override;
    std::unique_ptr<TVorCustomCodeFoldBlock> CreateRootCodeFoldBlock() override;
    void InitNodeInfo(TVorFoldNode& node, bool closing, TVorFoldBlockType blockType, TVorFoldActions actions,
                      bool folds) override;
    std::unique_ptr<TVorCustomHighlighterRange> CreateRange() const override;
    void CollectNodeInfo(bool closing, TVorFoldBlockType blockType, bool levelChanged) override;
    void GetTokenBounds(int32_t& start, int32_t& end) override;
    void ScanFoldNodesToEol() override;
    int32_t FoldBlockEndLevelByFilter(int32_t line, const TVorFoldBlockFilter& filter) override;
    int32_t FoldBlockMinLevelByFilter(int32_t line, const TVorFoldBlockFilter& filter) override;
    bool FoldBlockTypeAtLevelByFilter(int32_t line, int32_t level, TVorFoldBlockType& blockType,
                                      const TVorFoldBlockFilter& filter) override;
    int32_t GetFoldTypeCount() override { return 3; }
    int32_t GetFoldTypeAtNodeIndex(int32_t line, int32_t nodeIndex, bool closing) override;
    using TVorCustomFoldHighlighter::FoldEndLine;
    int32_t FoldEndLine(int32_t line, int32_t nodeIndex) override;
    int32_t FoldLineLength(int32_t line, int32_t nodeIndex) override;

    // --- scanner state, for tests and the look-aheads --------------------
    TPasRangeFlags RangeFlags() const { return flags_; }
    TPasTokenState TokenState() const { return tokenState_; }
    int32_t BracketLevel() const;
    // The type of the block `depth` levels below the innermost open one,
    // a disabled copy mapped back; pbtNone at the root.
    TPasBlockType TopPasBlockType(int32_t depth = 0) const {
        return PasBlockTypeAtDepth(pasRange_ ? pasRange_->TopBlock() : nullptr, depth);
    }
    int16_t IfDefLevel() const { return dirLevels_.IfDefEnd; }
    int16_t RegionLevel() const { return dirLevels_.RegionEnd; }
    bool IsCaseLabelToken() const { return Marked(tmCaseLabel); }
    bool IsProcedureNameToken() const { return Marked(tmProcName); }

    // The next token after the scan position plus offset, skipping white
    // space and comments, looking into at most maxLines further lines. text
    // then views the line holding it (valid until the next scan call).
    bool FindNextToken(int32_t offset, int32_t maxLines, std::string_view& text, int32_t& tokenPos,
                       int32_t& tokenLen);

    // Whether the scanner's `word` of a bucket hashes where the table says;
    // the table itself, for tests.
    struct KeywordInfo {
        int32_t Bucket;
        const char* Word;
    };
    static int32_t KeywordCount();
    static KeywordInfo KeywordAt(int32_t index);
    static const std::array<const char*, 51>& PasDocWords();

private:
    using Reaction = TPasTokenKind (TVorPasHighlighter::*)();
    struct KeywordEntry {
        uint8_t Bucket;
        uint8_t Length;
        const char* Word;
        Reaction React;
    };
    friend struct TVorPasKeywordTable;
    static const KeywordEntry kKeywords[];
    static const int32_t kKeywordCount;

    // --- scanning (pascal_highlighter.cpp) ---
    void CreateAttributes();
    void PasDocModifierChanged(TVorObject* sender);
    void UpdatePasDocInUse();
    void SetModeInternal(TPascalCompilerMode value);
    TVorPasHighlighterRange& Range() const { return *pasRange_; }
    void NextToken();
    // The tokens inside open comments, strings and directives.
    void NextContinuedToken();
    void ScanOrdinaryToken();
    // The same for a first byte of the given byte class.
    void ScanOrdinaryToken(uint8_t byteClass);
    // The steps before and after every ordinary token's handler; Before
    // returns the bracket level before the token.
    int32_t BeforeOrdinaryToken();
    void AfterOrdinaryToken(int32_t bracketBefore);
    void AfterQuietToken();
    // White space, the most frequent token, without the dispatch.
    void SpaceToken();

    void NullProc();
    void LFProc();
    void CRProc();
    void SpaceProc();
    void HashProc();
    void DollarProc();
    void PercentProc();
    void AmpersandProc();
    void StringProc();
    void DoubleQuoteProc();
    void DoubleQuoteContinue();
    void NumberProc();
    void IdentProc();
    void BraceOpenProc();
    void RoundOpenProc();
    void RoundCloseProc();
    void SquareOpenProc();
    void SquareCloseProc();
    void PointProc();
    void SlashProc();
    void ColonProc();
    void SemicolonProc();
    void LowerProc();
    void EqualProc();
    void GreaterProc();
    void AtSymbolProc();
    void CaretProc();
    void UnknownProc();
    void SymbolProc();
    // A keyword's "sets the property identifier": while in a property.
    void SetPropertyIdentifier();
    // A symbol's "the next word is a plain identifier": the same, kept
    // past this token.
    void NextWordIsPlainIdentifier();

    // Comments and directives.
    // Comment nesting lives on the block stack, so a nested comment's block
    // is pushed and popped even right after "class of", where no other block
    // opens, and the "class of" state survives it.
    void OpenNestedComment(int32_t start, int32_t len);
    void CloseNestedComment(int32_t start, int32_t len);
    // Scans on in an ansi (Ansi) or brace comment or directive up to its end:
    // nested levels (with nested comments on) open and close their own blocks.
    // True with run_ on the outer closer; false at the line end or a PasDoc cut
    // (only when pasDoc).
    template <bool Ansi>
    bool ScanCommentBody(bool pasDoc);
    void AnsiCommentContinue();
    void BorCommentContinue();
    void DirectiveContinue();
    void SlashRunProc();
    void SlashCommentRest();
    void DirectiveStartWords();
    // At a '@' inside a comment: the length of a PasDoc token that starts
    // there (0 for none) and its mark (1 keyword, 2 symbol, 3 unknown).
    int32_t PasDocTokenAt(int32_t pos, int32_t& mark) const;
    // Handles a '@' at the scan position inside a comment token: true when
    // the token ends here (before it, or as the PasDoc token itself).
    bool PasDocCut();
    bool TextStartsWith(int32_t pos, std::string_view word) const;
    int32_t SkipDirectiveBlanks(int32_t pos) const;

    // --- keywords (pascal_keywords.cpp) ---
    TPasTokenKind IdentifierKind();
    bool KeywordEquals(const char* word, int32_t len) const;
    bool Has(TPasRangeFlag f) const { return flags_.Contains(f); }
    void Set(TPasRangeFlag f) { flags_.Include(f); }
    void Clr(TPasRangeFlag f) { flags_.Exclude(f); }
    void KeepPastWord(TPasRangeFlag f) { oldFlags_.Exclude(f); }
    bool AfterProcedureHeader() const;
    bool AfterMemberHeader() const;
    bool AtPropertyWord() const;
    bool AtDeclarationStart() const;
    bool AtClassSectionPosition() const;
    bool MemberRule() const;
    TPasTokenKind HeaderModifier();
    void OpenSection();
    void StartRoutine(bool isOperator);
    void OpenClass();
    void OpenClassSection();
    void OpenUnitSection();
    TPasTokenKind HintWord();
    bool IsAnonymousProcedureStart(int32_t wordLen);
    bool IsStrictVisibility();
    bool ObjcAllowed() const { return mode_ == pcmMacPas || !Has(prfModeDirective); }

    TPasTokenKind KwPlainKey();
    TPasTokenKind KwOperator();
    TPasTokenKind KwNot();
    TPasTokenKind KwExtended();
    TPasTokenKind KwString();
    TPasTokenKind KwStringType();
    TPasTokenKind KwImplements();
    TPasTokenKind KwNoInline();
    TPasTokenKind KwBegin();
    TPasTokenKind KwEnd();
    TPasTokenKind KwAsm();
    TPasTokenKind KwIf();
    TPasTokenKind KwThen();
    TPasTokenKind KwElse();
    TPasTokenKind KwOtherwise();
    TPasTokenKind KwDo();
    TPasTokenKind KwFor();
    TPasTokenKind KwWhile();
    TPasTokenKind KwWith();
    TPasTokenKind KwRepeat();
    TPasTokenKind KwUntil();
    TPasTokenKind KwTry();
    TPasTokenKind KwExcept();
    TPasTokenKind KwCase();
    TPasTokenKind KwOf();
    TPasTokenKind KwNil();
    TPasTokenKind KwProgram();
    TPasTokenKind KwUnit();
    TPasTokenKind KwPackage();
    TPasTokenKind KwContains();
    TPasTokenKind KwUses();
    TPasTokenKind KwInterface();
    TPasTokenKind KwImplementation();
    TPasTokenKind KwLabel();
    TPasTokenKind KwVar();
    TPasTokenKind KwConst();
    TPasTokenKind KwType();
    TPasTokenKind KwResourcestring();
    TPasTokenKind KwProcedure();
    TPasTokenKind KwConstructor();
    TPasTokenKind KwOperatorWord();
    TPasTokenKind KwProperty();
    TPasTokenKind KwClass();
    TPasTokenKind KwObject();
    TPasTokenKind KwObjcClass();
    TPasTokenKind KwCppClass();
    TPasTokenKind KwObjcCategory();
    TPasTokenKind KwObjcProtocol();
    TPasTokenKind KwRecord();
    TPasTokenKind KwPacked();
    TPasTokenKind KwHelper();
    TPasTokenKind KwGeneric();
    TPasTokenKind KwVisibility();
    TPasTokenKind KwPublic();
    TPasTokenKind KwStrict();
    TPasTokenKind KwAutomated();
    TPasTokenKind KwRequired();
    TPasTokenKind KwPropertyWord();
    TPasTokenKind KwDefault();
    TPasTokenKind KwNodefault();
    TPasTokenKind KwReadonly();
    TPasTokenKind KwWriteonly();
    TPasTokenKind KwDispid();
    TPasTokenKind KwCallConv();
    TPasTokenKind KwVarArgs();
    TPasTokenKind KwFar();
    TPasTokenKind KwInline();
    TPasTokenKind KwOverload();
    TPasTokenKind KwAssembler();
    TPasTokenKind KwWeakExternal();
    TPasTokenKind KwAlias();
    TPasTokenKind KwForward();
    TPasTokenKind KwExternal();
    TPasTokenKind KwExport();
    TPasTokenKind KwName();
    TPasTokenKind KwCVar();
    TPasTokenKind KwAbsolute();
    TPasTokenKind KwVirtual();
    TPasTokenKind KwReintroduce();
    TPasTokenKind KwAbstract();
    TPasTokenKind KwSealed();
    TPasTokenKind KwStatic();
    TPasTokenKind KwEnumerator();
    TPasTokenKind KwConstref();
    TPasTokenKind KwHint();

    // --- fold blocks (pascal_folds.cpp) ---
    static bool IsStatementBlock(TPasBlockType t);
    static bool IsDeclarationBlock(TPasBlockType t);
    static bool IsDeclarationBlockNoSection(TPasBlockType t);
    static bool IsIfThenGroup(TPasBlockType t) { return t >= pbtIfThen && t <= pbtIfElse; }
    static bool IsSection(TPasBlockType t) { return t == pbtSection || t == pbtLocalSection; }
    bool BlockFolds(TPasBlockType t) const;
    void OpenPasBlock(TPasBlockType type, bool force = false);
    void ClosePasBlock(bool noMarkup = false, bool invalidOpen = false);
    // The same with the node over [start, start + len).
    void OpenPasBlockAt(int32_t start, int32_t len, TPasBlockType type, bool force = false);
    void ClosePasBlockAt(int32_t start, int32_t len, bool noMarkup = false, bool invalidOpen = false);
    // Runs `action` with the fold node placed at (start, len) instead of the
    // current word, then puts the current word's position back.
    template <class Action>
    void WithNodeAt(int32_t start, int32_t len, Action&& action) {
        const int32_t savedStart = nodeStart_;
        const int32_t savedLen = wordLen_;
        nodeStart_ = start;
        wordLen_ = len;
        action();
        nodeStart_ = savedStart;
        wordLen_ = savedLen;
    }
    void ClosePasBlockAtLastLine();
    void CloseStatementBlocks();
    void CloseBlocksDownTo(TPasBlockType type);
    void OpenDirectiveBlock(TPasBlockType type);
    void CloseDirectiveBlock(TPasBlockType type);
    bool FindRegionFoldOption(int32_t wordPos) const;
    // Fills and adds a node while collecting.
    void ReportNode(bool closing, TPasBlockType type, uint32_t actions, bool folds);
    int32_t NextLineNestFix(int32_t line) const;
    int32_t NextLineFoldFix(int32_t line) const;
    const TVorPasHighlighterRange* StoredRange(int32_t line) const;
    // The node of a line that FoldEndLine and FoldLineLength mean.
    TVorFoldNode FoldOpenNode(int32_t line, int32_t nodeIndex);
    // Whether a block of the examined range at depth yields a divider, and
    // which colour.
    bool DividerForBlock(const TVorPasHighlighterRange& range, int32_t depth, TColor& color) const;
    TVorPasDirectiveLevels StoredDirectiveLevels(int32_t line) const;

    // Line text and scan position.
    const char* line_ = "";
    int32_t lineLen_ = 0;
    int32_t run_ = 0;
    int32_t tokenPos_ = 0;
    int32_t wordLen_ = 0;
    // Length of the word the keyword hash covered (reactions may change
    // wordLen_ for their nodes).
    int32_t hashedLen_ = 0;
    std::string lookAheadLine_;
    TVorPasHighlighterRange* pasRange_ = nullptr;
    // While set (>= 0), node spans start here instead of at the scan
    // position.
    int32_t nodeStart_ = -1;

    TPasTokenKind tokenKind_ = ptkNull;
    TPasRangeFlags flags_;
    TPasRangeFlags oldFlags_;
    TPasTokenState tokenState_ = ptsNone;
    TPasTokenState nextTokenState_ = ptsNone;

    // One-token marks, as bits so that a new token clears them in one
    // store and the attribute of an unmarked token is found without asking
    // each.
    enum TTokenMark : uint8_t {
        tmAsmStart = 1,
        tmCaseLabel = 2,
        tmProcName = 4,
        tmPasDocKey = 8,
        tmPasDocSymbol = 16,
        tmPasDocUnknown = 32,
    };
    // The marks that change a token's attribute.
    static constexpr uint8_t kAttributeMarks = tmCaseLabel | tmProcName | tmPasDocKey | tmPasDocSymbol | tmPasDocUnknown;
    bool Marked(TTokenMark m) const { return (marks_ & m) != 0; }
    void Mark(TTokenMark m) { marks_ |= m; }
    void Unmark(TTokenMark m) { marks_ &= static_cast<uint8_t>(~m); }
    uint8_t marks_ = 0;
    // Line marks.
    bool atLineStart_ = true;
    bool inLineComment_ = false;
    bool pasDocInUse_ = false;
    bool pasDocKeyHasValues_ = false;
    bool pasDocSymbolHasValues_ = false;
    bool pasDocUnknownHasValues_ = false;

    // Fold levels at the line start and the directive levels.
    int32_t lineStartNestLevel_ = 0;
    int32_t lineStartFoldLevel_ = 0;
    TVorPasDirectiveLevels dirLevels_;

    // Settings.
    TPascalCompilerMode mode_ = pcmDelphi;
    bool nestedComments_ = false;
    int32_t typeHelpers_ = 1;  // 99 while loading: not set by the form
    bool d4syntax_ = true;
    bool extendedKeywordsMode_ = false;
    TVorPasStringMode stringKeywordMode_ = spsmDefault;
    TVorPasMultilineStringModes stringMultilineMode_;
    bool loading_ = false;

    std::array<std::unique_ptr<TVorDividerDrawConfig>, PasDividerConfigCount> dividers_;

    TVorHighlighterAttributes* asmAttri_ = nullptr;
    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributesModifier* ideDirectiveAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* modifierAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
    TVorHighlighterAttributesModifier* procedureHeaderName_ = nullptr;
    TVorHighlighterAttributesModifier* caseLabelAttri_ = nullptr;
    TVorHighlighterAttributes* directiveAttri_ = nullptr;
    TVorHighlighterAttributesModifier* pasDocKeyWord_ = nullptr;
    TVorHighlighterAttributesModifier* pasDocSymbol_ = nullptr;
    TVorHighlighterAttributesModifier* pasDocUnknown_ = nullptr;
    // The attribute of each token kind before marks are merged over it.
    std::array<TVorHighlighterAttributes*, PasTokenKindCount> kindAttributes_{};
    TVorMergedAttributes ideDirectiveMerges_;
    TVorMergedAttributes caseLabelMerges_;
    TVorMergedAttributes procedureHeaderMerges_;
    TVorMergedAttributes pasDocMerges_;
};

}  // namespace vor
