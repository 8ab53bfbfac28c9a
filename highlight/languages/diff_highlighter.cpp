/*
 * Colours the lines of a diff text and folds its files and chunks. A line's first byte picks a
 * handler, which weighs it against the previous line's kind, still in range_, and stores the new
 * kind there. The handler takes the whole line or just its marker, and ScanToken gives what is
 * left the kind RestKind derives from range_. ApplyFoldRules runs after the first token and
 * compares the old and new kinds. Lines must therefore be scanned in order or from a stored range.
 */
#include "highlight/languages/diff_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// The families are spans of line kind numbers, so a new kind has to be numbered inside its family,
// and these bounds and the literal 13 in StarProc moved along with it.
constexpr bool IsContextFamily(uint32_t lineKind) { return lineKind >= 1 && lineKind <= 12; }
constexpr bool IsUnifiedFamily(uint32_t lineKind) { return lineKind >= 13 && lineKind <= 21; }
constexpr bool IsFileHeader(uint32_t lineKind) {
    return lineKind == dflkContextOldFile || lineKind == dflkContextNewFile || lineKind == dflkUnifiedOldFile ||
           lineKind == dflkUnifiedNewFile;
}

// The kind of the rest of a line after its marker, by the line kind.
constexpr int32_t RestKind(uint32_t lineKind) {
    switch (lineKind) {
        case dflkContextOldFile:
        case dflkUnifiedOldFile: return dftkOrigFile;
        case dflkContextNewFile:
        case dflkUnifiedNewFile: return dftkNewFile;
        case dflkContextOldRange: return dftkChunkOld;
        case dflkContextNewRange: return dftkChunkNew;
        case dflkUnifiedChunk: return dftkChunkMixed;
        case dflkContextRemoved:
        case dflkUnifiedRemoved: return dftkRemoved;
        case dflkContextAdded:
        case dflkUnifiedAdded: return dftkAdded;
        case dflkContextChanged: return dftkChanged;
        case dflkContextLine:
        case dflkUnifiedLine: return dftkContext;
        // Plain, separator and other lines have no case of their own, as their handlers take the
        // whole line at once.
        default: return dftkText;
    }
}

}  // namespace

TVorDiffHighlighter::TVorDiffHighlighter(TVorObject* owner) : Scaffold(owner) {
    const TFontStyles bold{fsBold};
    unknownAttri_ = AddLanguageAttribute(&vors_attrunknownword, "Unknown word", TFontStyles{fsItalic});
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space");
    origFileAttri_ = AddLanguageAttribute(&vors_attrorigfile, "Diff Original File", bold);
    origFileAttri_->SetBackground(clRed);
    newFileAttri_ = AddLanguageAttribute(&vors_attrnewfile, "Diff New File", bold);
    newFileAttri_->SetBackground(clGreen);
    chunkMarkerAttri_ = AddLanguageAttribute(&vors_attrchunkmarker, "Diff Chunk Marker", bold);
    chunkNewAttri_ = AddLanguageAttribute(&vors_attrchunknew, "Diff Chunk New Line Count", bold, clGreen);
    chunkOldAttri_ = AddLanguageAttribute(&vors_attrchunkorig, "Diff Chunk Original Line Count", bold, clRed);
    chunkMixedAttri_ = AddLanguageAttribute(&vors_attrchunkmixed, "Diff Chunk Line Counts", bold, clPurple);
    lineAddedAttri_ = AddLanguageAttribute(&vors_attrlineadded, "Diff Added line", {}, clGreen);
    lineRemovedAttri_ = AddLanguageAttribute(&vors_attrlineremoved, "Diff Removed Line", {}, clRed);
    lineChangedAttri_ = AddLanguageAttribute(&vors_attrlinechanged, "Diff Changed Line", {}, clPurple);
    lineContextAttri_ = AddLanguageAttribute(&vors_attrlinecontext, "Diff Context Line");
    SetAttributesOnChange(NotifyChangeMethod());

    // Indexed by token kind, so the order must follow the kind numbers, and a missing entry would
    // be null. Most attributes stand here twice, because a marker and the text behind it are two
    // kinds with one look.
    TVorHighlighterAttributes* const kindAttributes[kKindCount] = {
        unknownAttri_,     unknownAttri_,     spaceAttri_,       origFileAttri_,     newFileAttri_,
        origFileAttri_,    newFileAttri_,     chunkMarkerAttri_, chunkMixedAttri_,   chunkOldAttri_,
        chunkNewAttri_,    chunkMixedAttri_,  chunkOldAttri_,    chunkNewAttri_,     lineRemovedAttri_,
        lineAddedAttri_,   lineChangedAttri_, lineContextAttri_, lineRemovedAttri_,  lineAddedAttri_,
        lineChangedAttri_, lineContextAttri_};
    for (int32_t kind = 0; kind < kKindCount; ++kind)
        SetKindAttribute(kind, kindAttributes[static_cast<size_t>(kind)]);

    // Only a line's first byte is dispatched: every byte has a line rule.
    SetHandlersWhere([](uint8_t) { return true; }, &TVorDiffHighlighter::DefaultProc);
    // The rule above covers these bytes too, so the special handlers must be set after it to take
    // its place.
    SetHandler(0, &TVorDiffHighlighter::NullProc);
    SetHandler(10, &TVorDiffHighlighter::LFProc);
    SetHandler(13, &TVorDiffHighlighter::CRProc);
    SetHandler('*', &TVorDiffHighlighter::StarProc);
    SetHandler('-', &TVorDiffHighlighter::MinusProc);
    SetHandler('+', &TVorDiffHighlighter::PlusProc);
    SetHandler('!', &TVorDiffHighlighter::BangProc);
    SetHandler('@', &TVorDiffHighlighter::AtProc);
    SetHandler(' ', &TVorDiffHighlighter::BlankProc);
    FinishHandlers();

    // Every fold type folds by default (the leaf class may set up its
    // configurations here; no editor listens yet).
    for (int32_t i = 0; i < GetFoldConfigInstanceCount(); ++i) GetFoldConfig(i)->SetEnabled(true);
}

std::unique_ptr<TVorCustomCodeFoldBlock> TVorDiffHighlighter::CreateRootCodeFoldBlock() {
    std::unique_ptr<TVorCustomCodeFoldBlock> root = Scaffold::CreateRootCodeFoldBlock();
    if (root) root->InitRootBlockType(dfbRoot);
    return root;
}

const std::string_view TVorDiffHighlighter::kSampleSource =
    "--- a/notes.txt\n"
    "+++ b/notes.txt\n"
    "@@ -1,3 +1,3 @@\n"
    " first line\n"
    "-second line\n"
    "+second line, changed\n"
    " third line\n";

// ---------------------------------------------------------------------------
// Scanning

void TVorDiffHighlighter::ScanToken() {
    // The first token is already taken and range_ holds this line's own kind: "-second line" gives
    // '-' first and "second line" here as removed text.
    if (run_ > 0) {
        if (run_ >= lineLen_) {
            NullProc();
            return;
        }
        tokenKind_ = RestKind(range_);
        run_ = lineLen_;
        return;
    }
    // Saved now because the handler overwrites range_, and the fold rules need both values.
    const uint32_t previous = range_;
    DispatchByte();
    ApplyFoldRules(previous);
}

void TVorDiffHighlighter::TakeWholeLine(int32_t kind) {
    tokenKind_ = kind;
    run_ = lineLen_;
}

void TVorDiffHighlighter::DefaultProc() {
    if (IsContextFamily(range_)) range_ = dflkContextOther;
    else if (IsUnifiedFamily(range_)) range_ = dflkUnifiedOther;
    TakeWholeLine(dftkText);
}

void TVorDiffHighlighter::StarProc() {
    // The bytes are tested left to right, so a short line fails at its end before a later byte is
    // read.
    if (range_ >= 13 || At(1) != '*' || At(2) != '*') return DefaultProc();
    switch (At(3)) {
        case '*':
            range_ = dflkContextSeparator;
            TakeWholeLine(dftkChunkSeparator);
            return;
        case ' ':
            // The line before decides what "*** " means: after a separator, "*** 1,5 ****" is the
            // old range of a chunk, while after a body line or in plain text "*** a.txt" names a
            // file.
            if (range_ == dflkContextSeparator || range_ == dflkContextOldRange || range_ == dflkContextNewRange) {
                range_ = dflkContextOldRange;
                tokenKind_ = dftkChunkOldMarker;
            } else {
                range_ = dflkContextOldFile;
                tokenKind_ = dftkOrigFileMarker;
            }
            run_ = 3;
            return;
        default: DefaultProc(); return;
    }
}

void TVorDiffHighlighter::LineMarker(uint32_t contextKind, uint32_t unifiedKind, int32_t kind) {
    // Before a header has been seen, a leading '-' or '+' is ordinary text.
    if (range_ == dflkPlain) return TakeWholeLine(dftkText);
    tokenKind_ = kind;
    if (IsContextFamily(range_)) {
        range_ = contextKind;
        // Context diffs have a two-column marker, as in "- old", and unified ones a single column,
        // as in "-old". A line of one byte takes one, so run_ does not pass the line's end.
        run_ = lineLen_ >= 2 ? 2 : 1;
    } else {
        range_ = unifiedKind;
        run_ = 1;
    }
}

void TVorDiffHighlighter::MinusProc() {
    // At least one byte must follow the "--- ", or the line is treated as a removed one.
    if (At(1) == '-' && At(2) == '-' && At(3) == ' ' && lineLen_ > 4) {
        if (range_ == dflkPlain || IsUnifiedFamily(range_)) {
            range_ = dflkUnifiedOldFile;
            tokenKind_ = dftkOrigFileMarker;
        } else if (range_ == dflkContextOldFile) {
            range_ = dflkContextNewFile;
            tokenKind_ = dftkNewFileMarker;
        } else {
            range_ = dflkContextNewRange;
            tokenKind_ = dftkChunkNewMarker;
        }
        run_ = 3;
        return;
    }
    LineMarker(dflkContextRemoved, dflkUnifiedRemoved, dftkRemovedMarker);
}

void TVorDiffHighlighter::PlusProc() {
    // A context diff names its new file with "---", so there "+++ " falls through to the added
    // marker.
    if (At(1) == '+' && At(2) == '+' && At(3) == ' ' && lineLen_ > 4 &&
        (range_ == dflkPlain || IsUnifiedFamily(range_))) {
        range_ = dflkUnifiedNewFile;
        tokenKind_ = dftkNewFileMarker;
        run_ = 3;
        return;
    }
    LineMarker(dflkContextAdded, dflkUnifiedAdded, dftkAddedMarker);
}

void TVorDiffHighlighter::BangProc() {
    // Changed lines exist in context diffs alone. The blank test also ensures that the two bytes
    // taken below are there.
    if (!IsContextFamily(range_) || At(1) != ' ') return DefaultProc();
    range_ = dflkContextChanged;
    tokenKind_ = dftkChangedMarker;
    run_ = 2;
}

void TVorDiffHighlighter::AtProc() {
    // Plain text is let through, so a chunk may open a unified diff without file lines. In "@@
    // -1,3 +1,3 @@" the marker is the first "@@", and the rest, closing "@@" included, is one
    // token.
    if (IsContextFamily(range_) || At(1) != '@' || At(2) != ' ') return DefaultProc();
    range_ = dflkUnifiedChunk;
    tokenKind_ = dftkChunkMixedMarker;
    run_ = 2;
}

void TVorDiffHighlighter::BlankProc() {
    if (range_ == dflkPlain) return DefaultProc();
    LineMarker(dflkContextLine, dflkUnifiedLine, dftkContextMarker);
}

// ---------------------------------------------------------------------------
// Folding

TVorFoldBlockType TVorDiffHighlighter::InnermostType() {
    const TVorCustomCodeFoldBlock* top = CurrentRange()->TopBlock();
    if (top == nullptr || top->Parent() == nullptr) return dfbRoot;
    const TVorFoldBlockType type = top->BlockType();
    // Takes off the offset StartBlock adds for a disabled type, so the fold rules see the same
    // nesting whether folding is on or off.
    return type >= kDiffQuietOffset ? type - kDiffQuietOffset : type;
}

// A disabled type still opens a block, under a shifted number. That number records the choice, so
// EndBlock passes the matching flag even if the setting has changed in between.
void TVorDiffHighlighter::StartBlock(TVorFoldBlockType type) {
    if (GetFoldConfig(static_cast<int32_t>(type))->Enabled()) StartCodeFoldBlock(type, true);
    else StartCodeFoldBlock(type + kDiffQuietOffset, false);
}

void TVorDiffHighlighter::EndBlock() {
    const TVorCustomCodeFoldBlock* top = CurrentRange()->TopBlock();
    EndCodeFoldBlock(top != nullptr && top->BlockType() < kDiffQuietOffset);
}

void TVorDiffHighlighter::ApplyFoldRules(uint32_t previousKind) {
    const uint32_t kind = range_;
    // The second line of a header pair, such as "+++ " after "--- ", has a header before it and
    // opens nothing. The first closes what is open down to the root, then starts the file block.
    if (IsFileHeader(kind) && !IsFileHeader(previousKind)) {
        while (InnermostType() < dfbRoot) EndBlock();
        StartBlock(dfbFile);
    } else if (kind == dflkContextSeparator || kind == dflkUnifiedChunk) {
        // Closes a half and the chunk around it, innermost first, but leaves the file block open
        // for the new chunk.
        for (TVorFoldBlockType t = InnermostType(); t == dfbChunk || t == dfbChunkHalf; t = InnermostType()) EndBlock();
        StartBlock(dfbChunk);
    } else if (kind == dflkContextOldRange || kind == dflkContextNewRange) {
        // The new range closes the old range's half and opens its own inside the same chunk.
        if (InnermostType() == dfbChunkHalf) EndBlock();
        StartBlock(dfbChunkHalf);
    }
}

const TVorLanguageDescriptor& TVorDiffHighlighter::Language() {
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorDiffHighlighter>,
        .ClassFilter = "",
        .Component = "VorDiffHighlighter",
        .Filter = "Diff-Texte (*.diff)|*.diff",
        .Command = "actHighlighterDiff",
        .Caption = "Diff-Texte",
        .CommentStart = "",
        .CommentEnd = "",
        .Ship = nullptr,
    };
    return kLanguage;
}

}  // namespace vor
