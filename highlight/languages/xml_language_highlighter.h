#pragma once
// The XML highlighter ("XML document").
//
// Almost all of the work is done by scanners chosen by the range: inside a
// tag, a value, a comment, a CDATA section, a processing instruction, a
// DOCTYPE declaration or text. A step that only changes the state is
// followed at once by the step of the new state on the same byte, so no
// token is ever empty but the line's end token. Elements fold by their tag
// names (the tag-matching base keeps the open names per line); comments,
// CDATA sections, processing instructions and DOCTYPE declarations fold as
// blocks of their own. The range lives in the framework's range object
// beside the fold stack.

#include <cstdint>
#include <memory>
#include <string>

#include "highlight/languages/language_scaffold.h"
#include "highlight/xml_highlighter.h"

namespace vor {

// Token kinds.
enum : int32_t {
    xtkAposAttrValue = 0,
    xtkAposEntityRef = 1,
    xtkAttribute = 2,
    xtkCDATA = 3,
    xtkComment = 4,
    xtkElement = 5,
    xtkEntityRef = 6,
    xtkEqual = 7,
    xtkNull = 8,
    xtkProcessingInstruction = 9,
    xtkQuoteAttrValue = 10,
    xtkQuoteEntityRef = 11,
    xtkSpace = 12,
    xtkSymbol = 13,
    xtkText = 14,
    xtknsAposAttrValue = 15,
    xtknsAposEntityRef = 16,
    xtknsAttribute = 17,
    xtknsEqual = 18,
    xtknsQuoteAttrValue = 19,
    xtknsQuoteEntityRef = 20,
    xtkDocType = 21,
};

// Range values.
enum : uint32_t {
    xrsAposAttrValue = 0,
    xrsAPosEntityRef = 1,
    xrsAttribute = 2,
    xrsCDATA = 3,
    xrsComment = 4,
    xrsElement = 5,           // after "<!" or a '/' in a tag: names fold nothing
    xrsCloseElement = 6,      // after "</"
    xrsOpenElement = 7,       // after "<"
    xrsEntityRef = 8,
    xrsEqual = 9,
    xrsProcessingInstruction = 10,
    xrsQuoteAttrValue = 11,
    xrsQuoteEntityRef = 12,
    xrsText = 13,
    xrsnsAposAttrValue = 14,
    xrsnsAPosEntityRef = 15,
    xrsnsEqual = 16,
    xrsnsQuoteAttrValue = 17,
    xrsnsQuoteEntityRef = 18,
    xrsDocType = 19,
    xrsDocTypeSquareBraces = 20,
};

// Fold block types.
enum : TVorFoldBlockType {
    xfbElement = 0,
    xfbComment = 1,
    xfbCDATA = 2,
    xfbDocType = 3,
    xfbProcessingInstruction = 4,
    xfbRoot = 5,
};

class TVorXMLHighlighter : public TVorLanguageHighlighter<TVorXMLHighlighter, TVorCustomXmlHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorXMLHighlighter, TVorCustomXmlHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = xtkNull;
    static constexpr int32_t kSpaceKind = xtkSpace;
    // Every byte has a handler of its own: nothing is unrecognised.
    static constexpr int32_t kUnknownKind = xtkText;
    static constexpr int32_t kKindCount = 22;
    static constexpr uint32_t kInitialRange = xrsText;
    static constexpr int32_t kFoldConfigCount = 5;
    static constexpr int32_t kFoldConfigInstanceCount = 6;

    explicit TVorXMLHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "XML document"; }
    static const TVorLanguageDescriptor& Language();

    TVorCharSet GetIdentifierChars() const override;
    std::string GetSampleSource() const override;
    static bool IsStateValid(uintptr_t state) { return state <= xrsDocTypeSquareBraces; }

    int32_t GetFoldConfigCount() const override { return kFoldConfigCount; }
    int32_t GetFoldConfigInstanceCount() const override { return kFoldConfigInstanceCount; }
    std::unique_ptr<TVorCustomFoldConfig> GetFoldConfigInstance(int32_t index) override;
    std::unique_ptr<TVorCustomCodeFoldBlock> CreateRootCodeFoldBlock() override;

    // A setting kept for the user; scanning does not consult it.
    bool WantBracesParsed() const { return wantBracesParsed_; }
    void SetWantBracesParsed(bool value) { wantBracesParsed_ = value; }

    TVorHighlighterAttributes* ElementAttri() const { return elementAttri_; }
    TVorHighlighterAttributes* TextAttri() const { return textAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* EntityRefAttri() const { return entityRefAttri_; }
    TVorHighlighterAttributes* ProcessingInstructionAttri() const { return processingInstructionAttri_; }
    TVorHighlighterAttributes* CDATAAttri() const { return cdataAttri_; }
    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* DocTypeAttri() const { return docTypeAttri_; }
    TVorHighlighterAttributes* AttributeAttri() const { return attributeAttri_; }
    TVorHighlighterAttributes* NamespaceAttributeAttri() const { return namespaceAttributeAttri_; }
    TVorHighlighterAttributes* AttributeValueAttri() const { return attributeValueAttri_; }
    TVorHighlighterAttributes* NamespaceAttributeValueAttri() const { return namespaceAttributeValueAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }

private:
    // Scaffold hook.
    void ScanToken();
    // One step by the range (what Next repeats until a byte is taken).
    void ScanStep();

    bool ElementFoldEnabled();
    // Whether the innermost open block is of type (its non-folding copy
    // included).
    bool TopBlockIs(TVorFoldBlockType type);
    void CloseBlockOf(TVorFoldBlockType type);
    // A section that ends at a '>' with closerCount closer bytes directly
    // before it: bytes up to the line stop, or up to and including that '>'
    // (then back to text, closing the section's block).
    void SectionProc(int32_t kind, char closer, int32_t closerCount, TVorFoldBlockType block);

    void XmlSpaceProc();
    void TagOpenProc();
    void TagCloseProc();
    // The scanner of the current range for the remaining bytes.
    void RangeProc();
    void ElementNameProc();
    void AttributeNameProc();
    void EqualsProc();
    void ValueProc(uint8_t quote);
    void EntityProc();
    void TextProc();
    void CommentProc();
    void CDATAProc();
    void ProcessingInstructionProc();
    void DocTypeProc();

    bool wantBracesParsed_ = true;

    TVorHighlighterAttributes* elementAttri_ = nullptr;
    TVorHighlighterAttributes* textAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* entityRefAttri_ = nullptr;
    TVorHighlighterAttributes* processingInstructionAttri_ = nullptr;
    TVorHighlighterAttributes* cdataAttri_ = nullptr;
    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* docTypeAttri_ = nullptr;
    TVorHighlighterAttributes* attributeAttri_ = nullptr;
    TVorHighlighterAttributes* namespaceAttributeAttri_ = nullptr;
    TVorHighlighterAttributes* attributeValueAttri_ = nullptr;
    TVorHighlighterAttributes* namespaceAttributeValueAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
};

}  // namespace vor
