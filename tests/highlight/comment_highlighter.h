#pragma once
// A small highlighter for tests and benchmarks: `#` starts a comment to the
// end of the line, `/*` a comment that may span lines up to `*/`. Other
// tokens: runs of identifier characters, runs of blanks, single symbols.
// Its state at a line end is 0 (normal) or 1 (inside a block comment).
//
// It can record the lines it was set to (to count rescanned lines) and fail
// at a chosen line (to check what a failing scanner leaves behind).

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/highlighter_base.h"

namespace vor::test {

enum TCommentTokenKind : int32_t { tkIdentifier = 0, tkSpace = 1, tkComment = 2, tkSymbol = 3 };

class TCommentHighlighter : public TVorCustomHighlighter {
public:
    explicit TCommentHighlighter(TVorObject* owner = nullptr)
        : TVorCustomHighlighter(owner, GetCapabilityFlags()) {
        comment_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(nullptr, "Comment"));
        identifier_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(nullptr, "Identifier"));
        space_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(nullptr, "Space"));
        symbol_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(nullptr, "Symbol"));
        comment_->SetForeground(0x00808080);
        SetDefaultFilter("Test files (*.tst)|*.tst");
        SetDefaultFilterInitialValue(GetDefaultFilter());
        SetAttributesOnChange(NotifyChangeMethod());
    }

    static std::string GetLanguageName() { return "Test comments"; }
    static TVorHighlighterCapabilities GetCapabilityFlags() {
        return TVorCustomHighlighter::GetCapabilityFlags() | TVorHighlighterCapabilities{hcForeignSettings};
    }
    const TVorHighlighterClassInfo& GetClassInfo() const override {
        return HighlighterClassInfoOf<TCommentHighlighter>();
    }

    // Scanned-line log and fault injection.
    bool RecordLines = false;
    std::vector<int32_t> LinesSet;
    int32_t FailAtLine = -1;
    int32_t CurrentLinesChangedCalls = 0;
    // Says its lines stand alone (block comments then still colour the rest
    // of their line, but the range scan takes every line as unchanged).
    bool LinesStandAlone = false;

    TVorHighlighterAttributes* CommentAttr() const { return comment_; }

    TVorHighlighterAttributes* GetDefaultAttribute(TVorDefaultAttributeKind kind) const override {
        switch (kind) {
            case dakComment: return comment_;
            case dakIdentifier: return identifier_;
            case dakWhitespace: return space_;
            case dakSymbol: return symbol_;
            default: return nullptr;
        }
    }

    void SetLine(std::string_view text, int32_t index) override {
        if (index == FailAtLine) throw std::runtime_error("scanner failure");
        if (RecordLines) LinesSet.push_back(index);
        TVorCustomHighlighter::SetLine(text, index);
        run_ = 0;
        eol_ = false;
        Next();
    }

    void CurrentLinesChanged() override { ++CurrentLinesChangedCalls; }
    bool CarriesStateOverLines() const override { return !LinesStandAlone; }

    bool GetEol() override { return eol_; }
    TVorRangeValue GetRange() override { return RangeFromInt(inComment_ ? 1 : 0); }
    void SetRange(TVorRangeValue value) override { inComment_ = RangeToInt(value) == 1; }
    void ResetRange() override { inComment_ = false; }

    std::string GetToken() const override {
        return LineText().substr(static_cast<size_t>(tokenPos_), static_cast<size_t>(run_ - tokenPos_));
    }
    void GetTokenRef(const char*& tokenStart, int32_t& tokenLength) override {
        tokenStart = LineText().data() + tokenPos_;
        tokenLength = run_ - tokenPos_;
    }
    TVorHighlighterAttributes* GetTokenAttribute() override {
        switch (kind_) {
            case tkComment: return comment_;
            case tkIdentifier: return identifier_;
            case tkSpace: return space_;
            default: return symbol_;
        }
    }
    TVorHighlighterAttributes* GetEndOfLineAttribute() override { return inComment_ ? comment_ : nullptr; }
    int32_t GetTokenKind() override { return kind_; }
    int32_t GetTokenPos() override { return tokenPos_; }

    void Next() override {
        const std::string& s = LineText();
        const auto len = static_cast<int32_t>(s.size());
        tokenPos_ = run_;
        if (run_ >= len) {
            eol_ = true;
            return;
        }
        const auto at = [&](int32_t i) { return i < len ? s[static_cast<size_t>(i)] : '\0'; };
        if (inComment_) {
            kind_ = tkComment;
            CommentBody(s, len);
            return;
        }
        const char c = at(run_);
        if (c == '#') {
            kind_ = tkComment;
            run_ = len;
        } else if (c == '/' && at(run_ + 1) == '*') {
            kind_ = tkComment;
            inComment_ = true;
            run_ += 2;
            CommentBody(s, len);
        } else if (c == ' ' || c == '\t') {
            kind_ = tkSpace;
            while (run_ < len && (at(run_) == ' ' || at(run_) == '\t')) ++run_;
        } else if (IsIdent(c)) {
            kind_ = tkIdentifier;
            while (run_ < len && IsIdent(at(run_))) ++run_;
        } else {
            kind_ = tkSymbol;
            ++run_;
        }
    }

private:
    static bool IsIdent(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    // Inside a block comment: up to and including "*/", or to the line end.
    void CommentBody(const std::string& s, int32_t len) {
        const size_t end = s.find("*/", static_cast<size_t>(run_));
        if (end == std::string::npos) {
            run_ = len;
        } else {
            run_ = static_cast<int32_t>(end) + 2;
            inComment_ = false;
        }
    }

    TVorHighlighterAttributes* comment_ = nullptr;
    TVorHighlighterAttributes* identifier_ = nullptr;
    TVorHighlighterAttributes* space_ = nullptr;
    TVorHighlighterAttributes* symbol_ = nullptr;
    int32_t run_ = 0;
    int32_t tokenPos_ = 0;
    int32_t kind_ = tkSymbol;
    bool eol_ = true;
    bool inComment_ = false;
};

}  // namespace vor::test
