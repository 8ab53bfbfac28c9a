/*
 * Splits a line into tokens and opens or closes fold blocks along the way, so the tag-matching
 * base can be tested with little syntax. SetLine resets the position and calls Next, which leaves
 * the first token ready; further Next calls step on until GetEol is true. Folding is a side effect
 * of Next: blocks are reported to the base as their token is read, so each token must be visited
 * once and in order. The getters only read the state that Next left behind.
 */
#pragma once
// A small tag highlighter for the tests of the tag-matching base.
//
// Tokens:
//   <name ...>    opening tag: opens a block (type kTag, or kPre for the
//                 tag "pre", whose config is disabled, so it nests
//                 without folding)
//   <name .../>   self-closing tag: opens nothing
//   </name>       closing tag; </> closes the innermost block
//   {  }          a block without a tag name (type kBrace); } closes only a
//                 brace block
//   other text    plain text
// A tag runs to the next '>' or the end of the line.

#include <memory>
#include <string>
#include <string_view>

#include "highlight/ascii_case.h"
#include "highlight/highlighter_attributes.h"
#include "highlight/xml_highlighter.h"

namespace vor::test {

class TTagTestHighlighter : public TVorCustomXmlHighlighter {
public:
    // These values double as indexes into the fold configs, so they must stay below the 3 that
    // GetFoldConfigCount returns.
    static constexpr TVorFoldBlockType kTag = 0;
    static constexpr TVorFoldBlockType kBrace = 1;
    static constexpr TVorFoldBlockType kPre = 2;
    enum TTokenKind : int32_t { tkText = 0, tkTag = 1, tkSymbol = 2 };

    explicit TTagTestHighlighter(TVorObject* owner = nullptr)
        : TVorCustomXmlHighlighter(owner, GetCapabilityFlags()) {
        // The attributes receive the captions by address. Static storage keeps those addresses
        // valid however long a highlighter lives.
        static const std::string kTextCaption = "Text";
        static const std::string kTagCaption = "Tag";
        static const std::string kSymbolCaption = "Symbol";
        text_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(&kTextCaption, "Text"));
        tag_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(&kTagCaption, "Tag"));
        symbol_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(&kSymbolCaption, "Symbol"));
        SetAttributesOnChange(NotifyChangeMethod());
        GetFoldConfig(kTag)->SetEnabled(true);
        GetFoldConfig(kBrace)->SetEnabled(true);
    }

    static std::string GetLanguageName() { return "Tags"; }
    const TVorHighlighterClassInfo& GetClassInfo() const override {
        return HighlighterClassInfoOf<TTagTestHighlighter>();
    }

    int32_t GetFoldConfigCount() const override { return 3; }
    int32_t GetFoldConfigInstanceCount() const override { return 3; }

    TVorHighlighterAttributes* GetDefaultAttribute(TVorDefaultAttributeKind kind) const override {
        switch (kind) {
            case dakSymbol: return symbol_;
            case dakKeyword: return tag_;
            case dakIdentifier: return text_;
            default: return nullptr;
        }
    }

    void SetLine(std::string_view text, int32_t index) override {
        // The base must have the new text before Next reads LineText. The length is zeroed too,
        // because Next begins by adding it to pos_ and would otherwise skip the start of the line.
        TVorCustomXmlHighlighter::SetLine(text, index);
        pos_ = 0;
        tokenPos_ = 0;
        tokenLen_ = 0;
        eol_ = false;
        Next();
    }
    bool GetEol() override { return eol_; }
    std::string GetToken() const override {
        return LineText().substr(static_cast<size_t>(tokenPos_), static_cast<size_t>(tokenLen_));
    }
    void GetTokenRef(const char*& tokenStart, int32_t& tokenLength) override {
        // Points into the line text without copying, so it is good only until that text changes,
        // and the token has no terminator of its own.
        tokenStart = LineText().data() + tokenPos_;
        tokenLength = tokenLen_;
    }
    TVorHighlighterAttributes* GetTokenAttribute() override {
        return kind_ == tkTag ? tag_ : kind_ == tkSymbol ? symbol_ : text_;
    }
    int32_t GetTokenKind() override { return kind_; }
    int32_t GetTokenPos() override { return tokenPos_; }

    void Next() override {
        const std::string& s = LineText();
        const auto len = static_cast<int32_t>(s.size());
        // Steps over the previous token. For "a<b>" the tokens start at 0 and 1, and the third
        // position, 4, is the end. There the length stays 0, so calling Next again changes
        // nothing.
        pos_ += tokenLen_;
        tokenPos_ = pos_;
        tokenLen_ = 0;
        if (pos_ >= len) {
            eol_ = true;
            return;
        }
        const char c = s[static_cast<size_t>(pos_)];
        if (c == '{' || c == '}') {
            kind_ = tkSymbol;
            tokenLen_ = 1;
            if (c == '{')
                StartXmlCodeFoldBlock(kBrace);
            else if (TopIsBrace())
                EndXmlCodeFoldBlock();
            return;
        }
        if (c == '<') {
            kind_ = tkTag;
            int32_t end = pos_ + 1;
            while (end < len && s[static_cast<size_t>(end)] != '>') ++end;
            // For "<br/>" at column 0 this is 4 and the token is 5 long; for an unfinished "<b" it
            // is 2, the same as the length.
            const int32_t close = end;  // the '>' or the line end
            tokenLen_ = (end < len ? end + 1 : end) - pos_;
            const bool closing = pos_ + 1 < len && s[static_cast<size_t>(pos_) + 1] == '/';
            int32_t nameStart = pos_ + (closing ? 2 : 1);
            int32_t nameEnd = nameStart;
            while (nameEnd < close && IsNameChar(s[static_cast<size_t>(nameEnd)])) ++nameEnd;
            const std::string_view name(s.data() + nameStart, static_cast<size_t>(nameEnd - nameStart));
            if (closing) {
                EndXmlNodeCodeFoldBlock(pos_, name);
            } else if (!(close > pos_ + 1 && s[static_cast<size_t>(close) - 1] == '/')) {
                // Reached only without a slash before the end, so "<br/" at a line end opens
                // nothing either, while "<>" opens a block with an empty name.
                StartXmlNodeCodeFoldBlock(MatchesLowerWord(name, "pre") ? kPre : kTag, pos_, name);
            }
            return;
        }
        kind_ = tkText;
        int32_t end = pos_;
        // The first character is none of the three stops, so the token is at least one character
        // long and Next moves on. A '>' outside a tag is plain text.
        while (end < len && s[static_cast<size_t>(end)] != '<' && s[static_cast<size_t>(end)] != '{' &&
               s[static_cast<size_t>(end)] != '}')
            ++end;
        tokenLen_ = end - pos_;
    }

private:
    static bool IsNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
    }
    bool TopIsBrace() {
        const TVorCustomCodeFoldBlock* top = CurrentRange()->TopBlock();
        // A block without a parent is the bottom of the stack and not an open block, so a stray
        // '}' closes nothing.
        if (!top || !top->Parent()) return false;
        const TVorFoldBlockType t = top->BlockType();
        // A block type may also come shifted by the number of configs, here 1 + 3 = 4, and that
        // still counts as a brace.
        return t == kBrace || t == kBrace + static_cast<TVorFoldBlockType>(GetFoldConfigInstanceCount());
    }

    TVorHighlighterAttributes* text_ = nullptr;
    TVorHighlighterAttributes* tag_ = nullptr;
    TVorHighlighterAttributes* symbol_ = nullptr;
    int32_t pos_ = 0;
    int32_t tokenPos_ = 0;
    int32_t tokenLen_ = 0;
    int32_t kind_ = tkText;
    bool eol_ = false;
};

}  // namespace vor::test
