#pragma once
// The diff highlighter ("Diff File") for context and unified diff output.
//
// A line is classified by its first bytes: a marker token (at most three
// bytes, or the whole line) and one token for the rest of the line whose
// kind follows from the classification. The classification of the last line
// (the line kind) is what goes on to the next line, beside the fold blocks:
// files, chunks and the two halves of a context chunk fold.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "highlight/languages/language_scaffold.h"

namespace vor {

// Token kinds.
enum : int32_t {
    dftkNull = 0,
    dftkText = 1,            // other text (a whole line)
    dftkLineBreak = 2,       // CR or LF
    dftkOrigFileMarker = 3,
    dftkNewFileMarker = 4,
    dftkOrigFile = 5,
    dftkNewFile = 6,
    dftkChunkSeparator = 7,  // a line of asterisks
    dftkChunkMixedMarker = 8,
    dftkChunkOldMarker = 9,
    dftkChunkNewMarker = 10,
    dftkChunkMixed = 11,
    dftkChunkOld = 12,
    dftkChunkNew = 13,
    dftkRemovedMarker = 14,
    dftkAddedMarker = 15,
    dftkChangedMarker = 16,
    dftkContextMarker = 17,
    dftkRemoved = 18,
    dftkAdded = 19,
    dftkChanged = 20,
    dftkContext = 21,
};

// Line kinds (the range): 1..12 the context family, 13..21 the unified one.
enum : uint32_t {
    dflkPlain = 0,              // outside any diff
    dflkContextOther = 2,
    dflkContextOldFile = 3,     // "*** name"
    dflkContextNewFile = 4,     // "--- name" right after an old-file header
    dflkContextSeparator = 5,   // "****..."
    dflkContextOldRange = 6,    // "*** " after a separator or range header
    dflkContextNewRange = 7,    // "--- " elsewhere inside a context diff
    dflkContextRemoved = 8,
    dflkContextAdded = 9,
    dflkContextChanged = 10,
    dflkContextLine = 11,
    dflkUnifiedOther = 14,
    dflkUnifiedOldFile = 15,    // "--- name"
    dflkUnifiedNewFile = 16,    // "+++ name"
    dflkUnifiedChunk = 17,      // "@@ ranges"
    dflkUnifiedRemoved = 18,
    dflkUnifiedAdded = 19,
    dflkUnifiedLine = 20,
};

// Fold block types; a type whose configuration is off is opened as its quiet
// copy (type + kDiffQuietOffset), which raises no fold level.
enum : TVorFoldBlockType {
    dfbFile = 0,
    dfbChunk = 1,
    dfbChunkHalf = 2,
    dfbRoot = 3,
};
inline constexpr TVorFoldBlockType kDiffQuietOffset = 4;

class TVorDiffHighlighter : public TVorLanguageHighlighter<TVorDiffHighlighter, TVorCustomFoldHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorDiffHighlighter, TVorCustomFoldHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = dftkNull;
    static constexpr int32_t kSpaceKind = dftkLineBreak;
    static constexpr int32_t kUnknownKind = dftkText;
    static constexpr int32_t kKindCount = 22;
    static constexpr uint32_t kInitialRange = dflkPlain;

    explicit TVorDiffHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "Diff File"; }
    static const TVorLanguageDescriptor& Language();

    static constexpr const TVorLanguageTables& Tables() { return kCaseSensitiveWordTables; }

    // A constant sample text (nothing in the program shows it).
    static const std::string_view kSampleSource;
    static bool IsStateValid(uintptr_t state) {
        return state == dflkPlain || (state >= dflkContextOther && state <= dflkContextLine) ||
               (state >= dflkUnifiedOther && state <= dflkUnifiedLine);
    }

    int32_t GetFoldConfigCount() const override { return 3; }
    int32_t GetFoldConfigInstanceCount() const override { return 4; }
    std::unique_ptr<TVorCustomCodeFoldBlock> CreateRootCodeFoldBlock() override;

    TVorHighlighterAttributes* UnknownAttri() const { return unknownAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* OrigFileAttri() const { return origFileAttri_; }
    TVorHighlighterAttributes* NewFileAttri() const { return newFileAttri_; }
    TVorHighlighterAttributes* ChunkMarkerAttri() const { return chunkMarkerAttri_; }
    TVorHighlighterAttributes* ChunkNewAttri() const { return chunkNewAttri_; }
    TVorHighlighterAttributes* ChunkOldAttri() const { return chunkOldAttri_; }
    TVorHighlighterAttributes* ChunkMixedAttri() const { return chunkMixedAttri_; }
    TVorHighlighterAttributes* LineAddedAttri() const { return lineAddedAttri_; }
    TVorHighlighterAttributes* LineRemovedAttri() const { return lineRemovedAttri_; }
    TVorHighlighterAttributes* LineChangedAttri() const { return lineChangedAttri_; }
    TVorHighlighterAttributes* LineContextAttri() const { return lineContextAttri_; }

private:
    // Scaffold hook: the first token by the line's first byte, then the
    // rest of the line as one token.
    void ScanToken();

    void DefaultProc();
    void StarProc();
    void MinusProc();
    void PlusProc();
    void BangProc();
    void AtProc();
    void BlankProc();
    // A removed, added or context line: its marker takes two bytes in the
    // context family (one when the line is shorter), one in the unified.
    void LineMarker(uint32_t contextKind, uint32_t unifiedKind, int32_t kind);
    void TakeWholeLine(int32_t kind);

    void ApplyFoldRules(uint32_t previousKind);
    void StartBlock(TVorFoldBlockType type);
    void EndBlock();
    // The innermost open block's type, a quiet copy counting as its type;
    // the root's type when no block is open.
    TVorFoldBlockType InnermostType();

    TVorHighlighterAttributes* unknownAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* origFileAttri_ = nullptr;
    TVorHighlighterAttributes* newFileAttri_ = nullptr;
    TVorHighlighterAttributes* chunkMarkerAttri_ = nullptr;
    TVorHighlighterAttributes* chunkNewAttri_ = nullptr;
    TVorHighlighterAttributes* chunkOldAttri_ = nullptr;
    TVorHighlighterAttributes* chunkMixedAttri_ = nullptr;
    TVorHighlighterAttributes* lineAddedAttri_ = nullptr;
    TVorHighlighterAttributes* lineRemovedAttri_ = nullptr;
    TVorHighlighterAttributes* lineChangedAttri_ = nullptr;
    TVorHighlighterAttributes* lineContextAttri_ = nullptr;
};

}  // namespace vor
