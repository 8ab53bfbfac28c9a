#pragma once
// A small highlighter for the exporter tests: tokens are runs of blanks
// (spaces and tabs) and runs of anything else, and each word can be given an
// attribute of its own.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "highlight/highlighter_base.h"

namespace vor::test {

// Tokens are runs of blanks (spaces and tabs) and runs of anything else. A
// non-blank token takes the attribute registered for its text, else the
// plain attribute; blank runs take the space attribute.
class TWordHighlighter : public TVorCustomHighlighter {
public:
    TWordHighlighter() : TVorCustomHighlighter(nullptr, GetCapabilityFlags()) {
        plain_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(nullptr, "Plain"));
        space_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(nullptr, "Space"));
    }
    TVorHighlighterAttributes* Plain() const { return plain_; }
    TVorHighlighterAttributes* Space() const { return space_; }
    // The attribute for tokens equal to word (created on first use).
    TVorHighlighterAttributes* Word(const std::string& word) {
        auto& slot = words_[word];
        if (!slot) slot = std::make_unique<TVorHighlighterAttributes>(nullptr, "W" + word);
        return slot.get();
    }

    TVorHighlighterAttributes* GetDefaultAttribute(TVorDefaultAttributeKind) const override { return plain_; }
    void SetLine(std::string_view text, int32_t index) override {
        TVorCustomHighlighter::SetLine(text, index);
        run_ = 0;
        eol_ = false;
        Next();
    }
    bool GetEol() override { return eol_; }
    std::string GetToken() const override { return LineText().substr(pos_, run_ - pos_); }
    void GetTokenRef(const char*& start, int32_t& length) override {
        start = LineText().data() + pos_;
        length = static_cast<int32_t>(run_ - pos_);
    }
    TVorHighlighterAttributes* GetTokenAttribute() override {
        if (blank_) return space_;
        auto it = words_.find(GetToken());
        return it != words_.end() ? it->second.get() : plain_;
    }
    int32_t GetTokenKind() override { return blank_ ? 1 : 0; }
    int32_t GetTokenPos() override { return static_cast<int32_t>(pos_); }
    // Every character (a byte and its continuation bytes) a token of its own.
    bool SingleChars = false;
    void Next() override {
        const std::string& s = LineText();
        pos_ = run_;
        if (run_ >= s.size()) {
            eol_ = true;
            return;
        }
        auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
        blank_ = isBlank(s[run_]);
        if (SingleChars && !blank_) {
            ++run_;
            while (run_ < s.size() && (static_cast<uint8_t>(s[run_]) & 0xC0) == 0x80) ++run_;
            return;
        }
        while (run_ < s.size() && isBlank(s[run_]) == blank_) ++run_;
    }

private:
    TVorHighlighterAttributes* plain_ = nullptr;
    TVorHighlighterAttributes* space_ = nullptr;
    std::map<std::string, std::unique_ptr<TVorHighlighterAttributes>> words_;
    size_t run_ = 0;
    size_t pos_ = 0;
    bool eol_ = true;
    bool blank_ = false;
};

}  // namespace vor::test
