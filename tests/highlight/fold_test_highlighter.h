/*
 * Splits a line into symbol, string and text tokens, and opens or closes fold blocks as each token
 * is taken. SetLine resets the cursor and calls Next, so the first token is ready, with its fold
 * effect already applied, before the caller asks for anything. State that outlasts a line, the
 * open blocks and the in-string mark, lives in the current range, while the cursor fields hold for
 * one line. The line list passes edits on to its attached storages. The fixture joins both parts:
 * attach, select the lines, scan, and detach at the end.
 */
#pragma once
// A small fold highlighter for tests and benchmarks, and a test line list
// that keeps attached per-line storages.
//
// Tokens are single symbol characters or runs of other characters:
//   {  }   block type 0, folds (config 0: supports fold, hide and markup)
//   [  ]   block type 1, config 1 disabled and not essential: opens only
//          when ForceBrackets is set
//   <  >   block type 2, nests without raising the fold level
//   (  )   block type 7, beyond the configs
//   |      closes a brace block and opens the next one on the same token
//   !      throws while ThrowOnBang is set (a scanner that fails)
//   "      starts or ends a string (RangeType 1); symbols inside a string
//          are plain text, and a string may run over several lines
// A closer closes the innermost block only when that block is of its type.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "highlight/fold_highlighter.h"
#include "highlight/highlighter_attributes.h"
#include "tests/text/vector_lines.h"
#include "text/edit_storage_mem.h"

namespace vor::test {

// TVectorLines that keeps attached storages sized to its lines and tells
// them about changed line texts and inserted lines.
class TFoldTestLines : public TVectorLines {
public:
    TVorManagedStorageMem* GetRange(const void* key) override { return storages_.GetStorage(key); }
    void PutRange(const void* key, TVorManagedStorageMem* storage) override {
        if (storage) {
            // Capacity is raised but not lowered here: with 5 lines, a storage of capacity 2 grows
            // to 5 and one of 8 keeps 8. A null storage skips the sizing and goes straight to
            // SetStorage.
            storage->SetCapacity(std::max(storage->Capacity(), GetCount()));
            storage->SetCount(GetCount());
        }
        storages_.SetStorage(key, storage);
    }
    void PutString(int32_t index, const std::string& text) override {
        TVectorLines::PutString(index, text);
        // Sent after the text is stored, so a storage that reads the line while handling it sees
        // the new text.
        storages_.CallLineTextChanged(index, 1);
    }
    void InsertLines(int32_t index, int32_t numLines) override {
        TVectorLines::InsertLines(index, numLines);
        if (numLines < 1) return;
        // All storages get their new rows before any of them is notified, so a handler does not
        // meet a storage that still lacks them.
        for (int32_t i = 0; i < storages_.Count(); ++i) storages_.Storages(i)->InsertRows(index, numLines);
        storages_.CallInsertedLines(index, numLines);
    }

private:
    TVorManagedStorageMemList storages_;
};

class TBraceFoldHighlighter : public TVorCustomFoldHighlighter {
public:
    // The first three types double as config indexes, so they must stay below GetFoldConfigCount.
    static constexpr TVorFoldBlockType kBrace = 0;
    static constexpr TVorFoldBlockType kBracket = 1;
    static constexpr TVorFoldBlockType kAngle = 2;
    static constexpr TVorFoldBlockType kParen = 7;
    // Kept in the range as its RangeType, with 0 for outside a string, so a scan resuming on a
    // later line knows whether it starts inside one.
    static constexpr uintptr_t kInString = 1;

    enum TTokenKind : int32_t { tkText = 0, tkSymbol = 1, tkString = 2 };

    explicit TBraceFoldHighlighter(TVorObject* owner = nullptr)
        : TVorCustomFoldHighlighter(owner, GetCapabilityFlags()) {
        // Static because the attributes keep the address of the caption text, which has to stay
        // valid as long as they do.
        static const std::string kTextCaption = "Text";
        static const std::string kSymbolCaption = "Symbol";
        static const std::string kStringCaption = "String";
        text_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(&kTextCaption, "Text"));
        symbol_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(&kSymbolCaption, "Symbol"));
        string_ = AddAttribute(std::make_unique<TVorHighlighterAttributes>(&kStringCaption, "String"));
        SetAttributesOnChange(NotifyChangeMethod());
        // Only braces and angles are switched on; config 1 stays as created, which leaves brackets
        // dependent on ForceBrackets.
        GetFoldConfig(kBrace)->SetEnabled(true);
        GetFoldConfig(kAngle)->SetEnabled(true);
    }

    static std::string GetLanguageName() { return "Braces"; }
    const TVorHighlighterClassInfo& GetClassInfo() const override {
        return HighlighterClassInfoOf<TBraceFoldHighlighter>();
    }

    bool ForceBrackets = false;
    bool ThrowOnBang = false;

    int32_t GetFoldConfigCount() const override { return 3; }
    int32_t GetFoldConfigInstanceCount() const override { return 3; }
    std::unique_ptr<TVorCustomFoldConfig> CreateFoldConfigInstance(int32_t index) override {
        if (index == static_cast<int32_t>(kBrace))
            return std::make_unique<TVorCustomFoldConfig>(TVorCustomFoldConfigModes{fmFold, fmHide, fmMarkup}, true);
        if (index == static_cast<int32_t>(kBracket))
            return std::make_unique<TVorCustomFoldConfig>(TVorCustomFoldConfigModes{fmFold}, false);
        return std::make_unique<TVorCustomFoldConfig>();
    }

    TVorHighlighterAttributes* GetDefaultAttribute(TVorDefaultAttributeKind kind) const override {
        switch (kind) {
            case dakSymbol: return symbol_;
            case dakString: return string_;
            case dakIdentifier: return text_;
            default: return nullptr;
        }
    }

    void SetLine(std::string_view text, int32_t index) override {
        // Must come first, because Next reads the new text through LineText. The cursor is then
        // zeroed, since Next begins by adding tokenLen_ to pos_: a leftover length of 3 would skip
        // three characters.
        TVorCustomFoldHighlighter::SetLine(text, index);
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
        tokenStart = LineText().data() + tokenPos_;
        tokenLength = tokenLen_;
    }
    TVorHighlighterAttributes* GetTokenAttribute() override {
        switch (kind_) {
            case tkSymbol: return symbol_;
            case tkString: return string_;
            default: return text_;
        }
    }
    int32_t GetTokenKind() override { return kind_; }
    int32_t GetTokenPos() override { return tokenPos_; }

    // For the line ab{ the first call yields the text ab (position 0, length 2), the second moves
    // to 2 and opens a brace block, and the third reaches 3 and sets eol_.
    void Next() override {
        const std::string& s = LineText();
        const auto len = static_cast<int32_t>(s.size());
        pos_ += tokenLen_;
        tokenPos_ = pos_;
        tokenLen_ = 0;
        // The length is already zero here, so further calls stay at the end and GetToken returns
        // an empty string.
        if (pos_ >= len) {
            eol_ = true;
            return;
        }
        TVorCustomHighlighterRange* range = CurrentRange();
        // Tested before any symbol, so a brace in a string opens nothing. If the string goes on
        // with a}"{ the token is a}" with length 3, and the brace after it opens a block. Without
        // a closing quote the token takes the whole rest and RangeType stays set for the next
        // line.
        if (range->RangeType() == kInString) {
            int32_t end = pos_;
            while (end < len && s[static_cast<size_t>(end)] != '"') ++end;
            if (end < len) {
                ++end;
                range->SetRangeType(0);
            }
            kind_ = tkString;
            tokenLen_ = end - pos_;
            return;
        }
        const char c = s[static_cast<size_t>(pos_)];
        kind_ = tkSymbol;
        tokenLen_ = 1;
        switch (c) {
            case '{': StartCodeFoldBlock(kBrace, true); return;
            // A closer that does not match is still a symbol token: in {<} the angle block is on
            // top, so the brace block stays open.
            case '}': if (TopIs(kBrace)) EndCodeFoldBlock(true); return;
            case '[': StartCodeFoldBlock(kBracket, true, ForceBrackets); return;
            case ']': if (TopIs(kBracket)) EndCodeFoldBlock(true); return;
            case '<': StartCodeFoldBlock(kAngle, false); return;
            // The flag has to equal the one passed at the opener, or the fold level would drift
            // away from the nesting.
            case '>': if (TopIs(kAngle)) EndCodeFoldBlock(false); return;
            case '(': StartCodeFoldBlock(kParen, true); return;
            case ')': if (TopIs(kParen)) EndCodeFoldBlock(true); return;
            case '|':
                // Closing first makes the two blocks neighbours instead of nested: after {| one
                // brace block is open, not two.
                if (TopIs(kBrace)) EndCodeFoldBlock(true);
                StartCodeFoldBlock(kBrace, true);
                return;
            case '!':
                if (ThrowOnBang) throw std::runtime_error("scanner failed");
                return;
            case '"': kind_ = tkString; range->SetRangeType(kInString); return;
            default: break;
        }
        kind_ = tkText;
        int32_t end = pos_;
        while (end < len && !IsSymbol(s[static_cast<size_t>(end)])) ++end;
        tokenLen_ = end - pos_;
    }

private:
    static bool IsSymbol(char c) { return std::string_view("{}[]<>()|!\"").find(c) != std::string_view::npos; }
    bool TopIs(TVorFoldBlockType type) {
        const TVorCustomCodeFoldBlock* top = CurrentRange()->TopBlock();
        // The root has no parent, so it does not count as an open block even if its type number
        // equals the one asked for.
        return top && top->Parent() && top->BlockType() == type;
    }

    TVorHighlighterAttributes* text_ = nullptr;
    TVorHighlighterAttributes* symbol_ = nullptr;
    TVorHighlighterAttributes* string_ = nullptr;
    int32_t pos_ = 0;
    int32_t tokenPos_ = 0;
    int32_t tokenLen_ = 0;
    int32_t kind_ = tkText;
    bool eol_ = false;
};

// A line list with a brace highlighter attached and scanned.
struct TBraceFixture {
    // Declared before Highlighter and therefore destroyed after it.
    TFoldTestLines Lines;
    TBraceFoldHighlighter Highlighter;

    explicit TBraceFixture(const std::string& text) {
        if (!text.empty()) Lines.SetText(text);
        Highlighter.AttachToLines(&Lines);
        Highlighter.SetCurrentLines(&Lines);
        Highlighter.ScanRanges();
    }
    // The destructor body runs before the members are destroyed, so both are still alive when they
    // are separated.
    ~TBraceFixture() { Highlighter.DetachFromLines(&Lines); }
    TBraceFixture(const TBraceFixture&) = delete;
    TBraceFixture& operator=(const TBraceFixture&) = delete;
};

}  // namespace vor::test
