#pragma once
// The printable fold-state form: per fold type, the foldable opening nodes of
// the text in order and which of them are folded or hidden, packed into
// numbers over an 86-character alphabet, closed by a check character and
// shortened by back-references.
//
// The form comes from stored settings and the clipboard, so the reader
// trusts none of it: every number and back-reference is bounded, the
// expanded text has a size limit, and anything malformed reads as "fold
// format error" or as no fold state.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/object.h"

namespace vor {

// The 86 characters of the form, at their positions.
inline constexpr std::string_view kFoldExportChars =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+;:,.@=*/\\!?$%()'^{}~_#";
// The position of a byte in the alphabet, -1 outside it.
int32_t FoldExportCharPos(char c);

// The largest text Expand produces; a longer result is a format error.
inline constexpr size_t kFoldExportMaxExpanded = 16u << 20;

class TVorEditFoldExportStream {
public:
    TVorEditFoldExportStream() = default;
    explicit TVorEditFoldExportStream(std::string text) : text_(std::move(text)) {}

    const std::string& Text() const { return text_; }
    int32_t Length() const { return static_cast<int32_t>(text_.size()); }

    void AppendText(std::string_view text) { text_.append(text); }
    void AppendBytes(const char* data, size_t count) { text_.append(data, count); }
    // Non-negative numbers (a negative one is written as 0).
    void AppendNumber(int64_t n);
    void AppendBase43(int64_t n);
    void AppendCheckChar();
    // Strips the last character and answers whether it was the check
    // character of the rest; an empty text is valid.
    bool CheckCharValid();
    // Replaces repeated runs by back-references.
    void Compress();
    // Resolves the back-references; throws EVorEditError("fold format error")
    // for a malformed one or a result beyond kFoldExportMaxExpanded.
    void Expand();

    void Rewind() { pos_ = 0; }
    void Clear() {
        text_.clear();
        pos_ = 0;
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    std::string PeekText(int32_t n) const;
    std::string ReadText(int32_t n);
    bool ReadBytes(char* buffer, int32_t n);
    // The text from the read position up to the next `marker` (or the end),
    // which becomes the read position.
    std::string ReadUpTo(std::string_view marker);
    // Characters before the next c from the read position; -1 when none.
    int32_t DistanceToChar(char c) const;
    // A number; -1 at the end of the text or for anything malformed or
    // beyond Int32.
    int32_t ReadNum();
    int32_t ReadBase43();

private:
    std::string text_;
    size_t pos_ = 0;
};

// The check character of a text.
char FoldExportCheckChar(std::string_view text);

struct TVorEditFoldExportCoderEntry {
    int32_t Column = 0;  // keyword start offset
    int32_t Line = 0;    // line index
    int32_t Length = 0;  // the fold's own lines, 0 for an open node
    int32_t Kind = 0;    // 0 open, 1 folded, 2 hidden
};

// One fold-type section, written or read.
class TVorEditFoldExportCoder {
public:
    // Answers of ReadFoldNode.
    static constexpr int32_t kOpen = 0;
    static constexpr int32_t kFolded = 1;
    static constexpr int32_t kHidden = 2;
    static constexpr int32_t kUnusable = 4;

    // For writing a section of a fold type.
    explicit TVorEditFoldExportCoder(int32_t foldType);
    // For reading the section at the read position of a description.
    explicit TVorEditFoldExportCoder(TVorEditFoldExportStream& description);

    int32_t FoldType() const { return foldType_; }

    void AddFoldNode(int32_t column, int32_t line, int32_t length, int32_t kind);
    // The section's text (empty when it holds no folded or hidden node).
    std::string CloseSection();

    int32_t ReadFoldNode(int32_t column, int32_t line, int32_t length);
    bool IsReadValid() const { return readState_ != rsError; }

private:
    enum TReadState : int32_t { rsStart, rsFirstNode, rsRuns, rsError, rsDone };
    // After a first node or a run: what follows (end, " P", " p", or a
    // run whose number goes to run).
    int32_t ReadAfterNode(int64_t& run);
    bool ReadFirstNode();
    bool ReadTrailer();

    TVorEditFoldExportStream section_;
    int32_t foldType_ = 0;
    // reading
    int64_t lastLine_ = 0;
    int32_t nodeLine_ = 0, nodeColumn_ = 0, nodeLength_ = 0, nodeKind_ = 0;
    bool nodePending_ = false;
    int64_t sum_ = 0;
    int64_t runCount_ = 0;
    int32_t currentKind_ = 0;
    int32_t sectionKind_ = 1;
    bool mixed_ = false;
    int64_t groupFirstLine_ = 0;
    int32_t lastCoveredLine_ = 0, lastCoveredColumn_ = 0;
    TReadState readState_ = rsStart;
    // writing
    std::vector<TVorEditFoldExportCoderEntry> entries_;
    bool hasFolded_ = false, hasHidden_ = false;
};

}  // namespace vor
