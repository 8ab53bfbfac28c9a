#pragma once
// The HTML highlighter ("HTML document").
//
// Tags with their names looked up in a table of known opening and closing
// names, attributes and their values, text with a fixed list of character
// entity references, comments, CDATA sections, DOCTYPE declarations and
// server blocks between "<%" and "%>". Tags fold through the tag-matching
// base (a closing tag closes its opening tag and everything opened inside
// it); comments, server blocks and CDATA sections fold as nameless blocks.
//
// Tags without a closing form (br, img, ...) fold only in XHTML mode. A tag
// may span lines, and whether the tag being scanned is such a void tag is
// part of the line's end state (a flag beside the range value), so a line's
// tokens and folds depend only on its text and the state it starts in.

#include <cstdint>
#include <string>
#include <string_view>

#include "highlight/languages/language_scaffold.h"
#include "highlight/xml_highlighter.h"

namespace vor {

// Token kinds.
enum : int32_t {
    htkAmpersand = 0,  // a character entity reference
    htkASP = 1,
    htkCDATA = 2,
    htkComment = 3,
    htkIdentifier = 4,  // attribute names, words in a tag, tag names hashing past the table
    htkKey = 5,         // a listed tag name
    htkNull = 6,
    htkSpace = 7,
    htkString = 8,   // a quoted string in a tag, not after '='
    htkSymbol = 9,   // '<' opening a tag, '=' and '>' in a tag
    htkText = 10,
    htkUndefKey = 11,  // a tag name the table does not list
    htkValue = 12,     // an attribute value after '='
    htkDOCTYPE = 13,
};

// Range values. A line may end in any but hrsEntity; in hrsTagAttributes and
// hrsTagValue the void-tag flag (hrsVoidTagFlag) may be added.
enum : uint32_t {
    hrsEntity = 0,         // an entity reference starts at the scan position
    hrsASP = 1,            // inside a server block
    hrsCDATA = 2,          // inside a CDATA section
    hrsComment = 3,        // inside a comment
    hrsTagName = 4,        // after the '<' of a tag, before its name
    hrsTagAttributes = 5,  // inside a tag after its name
    hrsText = 6,           // text between tags
    hrsTagValue = 8,       // after an '=' inside a tag
    hrsDOCTYPE = 9,        // inside a DOCTYPE declaration
    hrsVoidTagFlag = 16,
};

// Fold block types.
enum : int32_t {
    hfbTag = 0,
    hfbComment = 1,
    hfbASP = 2,
    hfbCDATA = 3,
    hfbUnused = 4,  // configurable, opened by nothing
    hfbRoot = 5,
};

enum class TVorHTMLHighlighterMode : uint8_t { shmHtml = 0, shmXHtml = 1 };

class TVorHTMLHighlighter : public TVorLanguageHighlighter<TVorHTMLHighlighter, TVorCustomXmlHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorHTMLHighlighter, TVorCustomXmlHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = htkNull;
    static constexpr int32_t kSpaceKind = htkSpace;
    static constexpr int32_t kUnknownKind = htkUndefKey;
    static constexpr int32_t kKindCount = 14;
    static constexpr uint32_t kInitialRange = hrsText;
    static constexpr int32_t kKeywordBuckets = 256;
    static constexpr int32_t kEntityCount = 159;

    explicit TVorHTMLHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "HTML document"; }
    static const TVorLanguageDescriptor& Language();
    static TVorHighlighterCapabilities GetCapabilityFlags() { return TVorCustomXmlHighlighter::GetCapabilityFlags(); }

    static constexpr const TVorLanguageTables& Tables();
    static const TVorKeywordTable& Keywords();
    // The entity references text knows, in the order they are tried.
    static std::string_view Entity(int32_t index);

    TVorCharSet GetIdentifierChars() const override;
    bool IsKeyword(std::string_view word) override { return Keywords().FindWord(word) != nullptr; }
    static bool IsStateValid(uintptr_t state);

    // The range value with the void-tag flag, stored beside the fold state.
    TVorRangeValue GetRange() override;
    void SetRange(TVorRangeValue value) override;
    void ResetRange() override;

    // Folding: five configurable types, all enabled; tags also offer the
    // markup of matching tags.
    int32_t GetFoldConfigCount() const override { return 5; }
    int32_t GetFoldConfigInstanceCount() const override { return 6; }
    std::unique_ptr<TVorCustomFoldConfig> GetFoldConfigInstance(int32_t index) override;
    std::unique_ptr<TVorCustomCodeFoldBlock> CreateRootCodeFoldBlock() override;

    TVorHTMLHighlighterMode Mode() const { return mode_; }
    // A new mode rescans every line of the editors showing the language.
    void SetMode(TVorHTMLHighlighterMode value);

    // Whether the tag being scanned is one without a closing form.
    bool VoidTag() const { return voidTag_; }

    TVorHighlighterAttributes* ASPAttri() const { return aspAttri_; }
    TVorHighlighterAttributes* CDATAAttri() const { return cdataAttri_; }
    TVorHighlighterAttributes* DOCTYPEAttri() const { return doctypeAttri_; }
    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
    TVorHighlighterAttributes* TextAttri() const { return textAttri_; }
    TVorHighlighterAttributes* UndefKeyAttri() const { return undefKeyAttri_; }
    TVorHighlighterAttributes* ValueAttri() const { return valueAttri_; }
    TVorHighlighterAttributes* AndAttri() const { return andAttri_; }

private:
    // Scaffold hook.
    void ScanToken();

    void HtmlSpaceProc();
    void QuoteProc();
    void AmpersandProc();
    void TagOpenProc();
    void EqualProc();
    void TagCloseProc();
    void WordProc();
    void TagNameProc();
    void TextProc();
    // A section (server block, CDATA, comment, DOCTYPE) up to its closing
    // '>', which needs the bytes of closer right before it on this line.
    void SectionProc(int32_t kind, std::string_view closer, int32_t foldType);
    bool TagFoldsEnabled();

    TVorHTMLHighlighterMode mode_ = TVorHTMLHighlighterMode::shmHtml;
    // Loaded from and stored into the line-end state with the range.
    bool voidTag_ = false;
    // The entity the text scanner found at the scan position; taken by the
    // next step on the same line.
    int32_t pendingEntity_ = -1;

    TVorHighlighterAttributes* aspAttri_ = nullptr;
    TVorHighlighterAttributes* cdataAttri_ = nullptr;
    TVorHighlighterAttributes* doctypeAttri_ = nullptr;
    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
    TVorHighlighterAttributes* textAttri_ = nullptr;
    TVorHighlighterAttributes* undefKeyAttri_ = nullptr;
    TVorHighlighterAttributes* valueAttri_ = nullptr;
    TVorHighlighterAttributes* andAttri_ = nullptr;
};

namespace html_detail {
// Tag names: '!', '/' and letters weigh in the hash (case folded), then
// trailing digits by their value.
inline constexpr TVorLanguageTables kTagNameTables =
    TVorLanguageTables::Build([](uint8_t c, bool& identifier, bool& hashByte, int32_t& value) {
        identifier = false;
        hashByte = IsAsciiLetter(c) || c == '!' || c == '/';
        if (IsAsciiUpper(c)) value = c - 'A' + 1;
        else if (IsAsciiLower(c)) value = c - 'a' + 1;
        else if (c == '!') value = 123;
        else if (c == '/') value = 122;
    });
}  // namespace html_detail

constexpr const TVorLanguageTables& TVorHTMLHighlighter::Tables() { return html_detail::kTagNameTables; }

}  // namespace vor
