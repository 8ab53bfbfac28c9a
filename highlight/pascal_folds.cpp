// Fold blocks of the Pascal highlighter: their configuration, opening and
// closing while a line is scanned, the per-line levels of conditional and
// region directives, the range operations, the fold queries and the divider
// lines.

#include <algorithm>
#include <typeinfo>

#include "base/range_error.h"
#include "highlight/ascii_case.h"
#include "highlight/pascal_highlighter.h"

namespace vor {

namespace {


// One row of the table below. Supported and Essential go to the fold configuration's constructor,
// Modes is what it starts with, and Compatible is copied into the nodes reported for the type.
struct BlockConfig {
    TPasBlockType Compatible;
    TVorCustomFoldConfigModes Supported;
    TVorCustomFoldConfigModes Modes;
    // OpenPasBlock puts an essential type on the stack even when its configuration is disabled, so
    // that scanning can still ask what it is inside.
    bool Essential;
};

constexpr TVorCustomFoldConfigModes kFMO{fmFold, fmMarkup, fmOutline};
constexpr TVorCustomFoldConfigModes kFH{fmFold, fmHide};
constexpr TVorCustomFoldConfigModes kFO{fmFold, fmOutline};
constexpr TVorCustomFoldConfigModes kF{fmFold};
constexpr TVorCustomFoldConfigModes kFM{fmFold, fmMarkup};
constexpr TVorCustomFoldConfigModes kMO{fmMarkup, fmOutline};
constexpr TVorCustomFoldConfigModes kO{fmOutline};
constexpr TVorCustomFoldConfigModes kNone{};

// Indexed directly by block type, so the rows must stay in the order of the enumeration; the name
// after each row tells which one it is. Supported can be wider than Modes: pbtIfThen supports
// markup and outline but starts with outline alone.
const BlockConfig kBlockConfigs[PasBlockTypeCount] = {
    {pbtBeginEnd, kFMO, kFMO, false},                            // pbtBeginEnd
    {pbtBeginEnd, kFMO, kFMO, true},                             // pbtProcBeginEnd
    {pbtNestedComment, kFH, kFH, true},                          // pbtNestedComment
    {pbtProcedure, kFMO, kFMO, true},                            // pbtProcedure
    {pbtUses, kFO, kFO, false},                                  // pbtUses
    {pbtSection, kF, kF, true},                                  // pbtSection
    {pbtSection, kFO, kFO, true},                                // pbtLocalSection
    {pbtClass, kFMO, kFMO, true},                                // pbtClass
    {pbtClassSection, kFO, kFO, true},                           // pbtClassSection
    {pbtUnitSection, kF, kF, true},                              // pbtUnitSection
    {pbtProgram, kFM, kFM, true},                                // pbtProgram
    {pbtUnit, kF, kF, false},                                    // pbtUnit
    {pbtRecord, kFMO, kFMO, true},                               // pbtRecord
    {pbtTry, kFMO, kFMO, true},                                  // pbtTry
    {pbtExcept, kFMO, kFMO, false},                              // pbtExcept
    {pbtRepeat, kFMO, kFMO, false},                              // pbtRepeat
    {pbtAsm, kFMO, kFMO, true},                                  // pbtAsm
    {pbtCase, kFMO, kFMO, false},                                // pbtCase
    {pbtIfDef, kFM, kFM, false},                                 // pbtIfDef
    {pbtRegion, {fmFold, fmHide, fmMarkup}, {fmFold, fmHide, fmMarkup}, false},  // pbtRegion
    {pbtNestedComment, kFH, kFH, true},                          // pbtAnsiComment
    {pbtNestedComment, kFH, kFH, true},                          // pbtBraceComment
    {pbtSlashComment, kFH, kFH, true},                           // pbtSlashComment
    {pbtIfThen, kMO, kO, false},                                 // pbtIfThen
    {pbtForDo, kMO, kO, false},                                  // pbtForDo
    {pbtWhileDo, kMO, kO, false},                                // pbtWhileDo
    {pbtWithDo, kMO, kO, false},                                 // pbtWithDo
    {pbtIfElse, kO, kO, true},                                   // pbtIfElse
    {pbtRecordCase, kFO, kFO, false},                            // pbtRecordCase
    {pbtRecordCaseSection, kFO, kFO, false},                     // pbtRecordCaseSection
    {pbtProcedure, kFMO, kFMO, false},                           // pbtAnonymousProcedure
    {pbtCaseElse, kNone, kNone, false},                          // pbtCaseElse
    {pbtPackage, kO, kO, true},                                  // pbtPackage
    {pbtNone, kO, kO, true},                                     // pbtNone
};

constexpr TVorCustomFoldConfigModes kFoldOrHide{fmFold, fmHide};

// Sets of block types are kept as 64-bit masks, which holds only while PasBlockTypeCount stays
// below 64; a shift by 64 or more is undefined.
constexpr uint64_t Bit(TPasBlockType t) { return uint64_t{1} << t; }
constexpr uint64_t kAllTypes = (uint64_t{1} << PasBlockTypeCount) - 1;

// The blocks that may be closed on behalf of a missing end. It is the set of IsStatementBlock plus
// pbtAsm. The range test relies on pbtIfThen to pbtIfElse lying next to each other in the
// enumeration.
bool IsClosableStatement(TPasBlockType t) {
    return t == pbtBeginEnd || t == pbtProcBeginEnd || t == pbtTry || t == pbtExcept || t == pbtRepeat ||
           t == pbtAsm || t == pbtCase || (t >= pbtIfThen && t <= pbtIfElse) || t == pbtCaseElse;
}

}  // namespace

// ---------------------------------------------------------------------------
// Block groups and configuration

bool TVorPasHighlighter::IsStatementBlock(TPasBlockType t) {
    return t == pbtBeginEnd || t == pbtProcBeginEnd || t == pbtTry || t == pbtExcept || t == pbtRepeat ||
           t == pbtCase || t == pbtCaseElse || (t >= pbtIfThen && t <= pbtIfElse);
}

bool TVorPasHighlighter::IsDeclarationBlock(TPasBlockType t) {
    // pbtNone is the type given to the root block, so the bottom of the stack counts as a place
    // for declarations.
    return t == pbtProcedure || t == pbtSection || t == pbtLocalSection || t == pbtClass || t == pbtClassSection ||
           t == pbtUnitSection || t == pbtProgram || t == pbtRecord || t == pbtNone;
}

bool TVorPasHighlighter::IsDeclarationBlockNoSection(TPasBlockType t) {
    return IsDeclarationBlock(t) && !IsSection(t);
}

std::unique_ptr<TVorCustomFoldConfig> TVorPasHighlighter::CreateFoldConfigInstance(int32_t index) {
    // Checked before the table is read, because the index comes from the caller.
    CheckIndex(index, PasBlockTypeCount);
    const BlockConfig& c = kBlockConfigs[index];
    auto cfg = std::make_unique<TVorCustomFoldConfig>(c.Supported, c.Essential);
    cfg->SetModes(c.Modes);
    return cfg;
}

std::unique_ptr<TVorCustomFoldConfig> TVorPasHighlighter::GetFoldConfigInstance(int32_t index) {
    std::unique_ptr<TVorCustomFoldConfig> cfg = CreateFoldConfigInstance(index);
    // The handler is detached while the default is set and attached afterwards, so building a
    // configuration does not announce a change.
    cfg->SetOnChange(nullptr);
    // Types from pbtCaseElse on start disabled, as do types without modes. pbtPackage is among
    // them but is essential, so its blocks are opened all the same.
    cfg->SetEnabled(index < pbtCaseElse && !cfg->Modes().Empty());
    cfg->SetOnChange(TVorNotifyEvent(static_cast<TVorCustomFoldHighlighter*>(this),
                                     &TVorCustomFoldHighlighter::FoldConfigChanged));
    return cfg;
}

std::unique_ptr<TVorCustomHighlighterRange> TVorPasHighlighter::CreateRange() const {
    // StoredRange accepts exactly this class. If another one were made here, even a derived one,
    // the fold queries would treat the line as having no state.
    return std::make_unique<TVorPasHighlighterRange>();
}

std::unique_ptr<TVorCustomCodeFoldBlock> TVorPasHighlighter::CreateRootCodeFoldBlock() {
    auto root = std::make_unique<TVorCustomCodeFoldBlock>();
    root->InitRootBlockType(pbtNone);
    return root;
}

std::unique_ptr<TVorHighlighterRangeList> TVorPasHighlighter::CreateRangeList(TVorEditStrings* /*lines*/) {
    // PasList recognises this exact class. With another list the directive levels are not kept
    // from line to line.
    return std::make_unique<TVorHighlighterPasRangeList>();
}

bool TVorPasHighlighter::BlockFolds(TPasBlockType t) const {
    // The cast lets a const query use GetFoldConfig. The condition below is the one OpenPasBlock
    // applies, so both agree on what folds.
    const TVorCustomFoldConfig* cfg = const_cast<TVorPasHighlighter*>(this)->GetFoldConfig(t);
    return cfg->Enabled() && cfg->Modes().Meets(kFoldOrHide);
}

// ---------------------------------------------------------------------------
// Opening and closing blocks

void TVorPasHighlighter::CollectNodeInfo(bool, TVorFoldBlockType, bool) {
    // This highlighter reports its nodes itself (ReportNode).
}

void TVorPasHighlighter::GetTokenBounds(int32_t& start, int32_t& end) {
    // A node start of zero or more overrides the scan position. With nodeStart_ 4 and wordLen_ 5
    // the node spans 4 to 9, the end being exclusive; with nodeStart_ -1 it begins at run_.
    start = nodeStart_ >= 0 ? nodeStart_ : run_;
    end = SaturatingAdd32(start, wordLen_);
}

void TVorPasHighlighter::InitNodeInfo(TVorFoldNode& node, bool closing, TVorFoldBlockType blockType,
                                      TVorFoldActions actions, bool folds) {
    // Strips the mark of a non-folding block, so that the type can index kBlockConfigs and be
    // compared with the plain values.
    const TPasBlockType type = PasBlockTypeOf(blockType);
    actions.Include(fnaNodeReported);
    if (!closing && type != pbtBeginEnd) {
        // Some opening nodes carry extra action bits that depend on a partner type: a class
        // section on its class, a procedure on its begin block, an except on its try. The bits are
        // added only if the partner is enabled and outlined.
        auto outlined = [this](TPasBlockType t) {
            const TVorCustomFoldConfig* c = GetFoldConfig(t);
            return c->Enabled() && c->FoldActions().Contains(fnaOutline);
        };
        if (IsIfThenGroup(type)) actions |= TVorFoldActions::FromBits(0x2020);
        if (type == pbtClassSection && outlined(pbtClass)) actions |= TVorFoldActions::FromBits(0x4000);
        if ((type == pbtProcedure || type == pbtAnonymousProcedure) && outlined(pbtProcBeginEnd))
            actions |= TVorFoldActions::FromBits(0x12000);
        if (type == pbtExcept && outlined(pbtTry)) actions |= TVorFoldActions::FromBits(0x4000);
    }
    GetTokenBounds(node.StartX, node.EndX);
    node.Line = LineIndex();
    node.BlockType = type;
    node.CompatibleType = kBlockConfigs[type].Compatible;
    node.Actions = actions;
    const TVorPasHighlighterRange& r = Range();
    int32_t minimum = 0;
    // Directive blocks do not live on the block stack. Their levels come from dirLevels_, which
    // lets them overlap code blocks freely, and a type that does not fold reports a fold level of
    // 0.
    if (type == pbtIfDef || type == pbtRegion) {
        const bool ifdef = type == pbtIfDef;
        node.Group = ifdef ? PasFoldGroupIfDef : PasFoldGroupRegion;
        const int32_t level = ifdef ? dirLevels_.IfDefEnd : dirLevels_.RegionEnd;
        node.NestLevelStart = level;
        node.FoldLevelStart = folds ? level : 0;
        minimum = ifdef ? dirLevels_.IfDefMin : dirLevels_.RegionMin;
    } else {
        node.Group = PasFoldGroupCode;
        node.NestLevelStart = r.NestLevel();
        // A block that does not fold has no fold level of its own, so the nest level stands in for
        // it.
        node.FoldLevelStart = folds ? r.FoldLevel() : r.NestLevel();
        minimum = folds ? r.MinimumFoldLevel() : r.MinimumNestLevel();
    }
    // Nodes are reported before the stack or the directive level changes, so the current level is
    // the start level. Opening at nest level 2 gives 2 to 3, closing at 3 gives 3 to 2. The order
    // in the open and close methods must stay that way.
    const int32_t step = closing ? -1 : 1;
    node.NestLevelEnd = SaturatingAdd32(node.NestLevelStart, step);
    // Without fnaFoldable the fold level stays the same across the node, whichever way the nest
    // level goes.
    node.FoldLevelEnd = actions.Contains(fnaFoldable) ? SaturatingAdd32(node.FoldLevelStart, step) : node.FoldLevelStart;
    // Directives compare nest levels because their fold level start is 0 when the type does not
    // fold, while the minimum is still the real one.
    const int32_t startLevel = (type == pbtIfDef || type == pbtRegion) ? node.NestLevelStart : node.FoldLevelStart;
    // A minimum below the start level means the block was opened on this same line. A line entered
    // at level 1 that opens and closes a block closes at level 2 with minimum 1, so the pair is
    // matched; a close of a block from an earlier line finds both equal.
    if (closing && minimum < startLevel) MatchOneLineFoldNodes(node);
}

void TVorPasHighlighter::ReportNode(bool closing, TPasBlockType type, uint32_t actions, bool folds) {
    TVorFoldNodeInfoList* list = CollectingList();
    // Outside node collection this does nothing, so the methods that open and close blocks work
    // the same in a plain scan.
    if (!IsCollectingNodes() || !list) return;
    TVorFoldNode node;
    InitNodeInfo(node, closing, type, TVorFoldActions::FromBits(actions), folds);
    list->Add(node);
}

void TVorPasHighlighter::OpenPasBlock(TPasBlockType type, bool force) {
    // While this flag is set no block opens, not even a forced one. ClosePasBlock clears it.
    if (Has(prfClassOf)) return;
    const TVorCustomFoldConfig* cfg = GetFoldConfig(type);
    // A disabled type that is neither forced nor essential leaves no trace on the stack, so
    // callers cannot count on finding the block on top after this call.
    if (!cfg->Enabled() && !force && !cfg->IsEssential()) return;
    const bool folds = cfg->Enabled() && cfg->Modes().Meets(kFoldOrHide);
    if (IsCollectingNodes()) {
        TVorFoldActions actions{fnaOpen, fnaFoldOpen};
        if (cfg->Enabled()) actions |= cfg->FoldActions();
        // Hiding is offered only for a block that begins its line; otherwise the text before it
        // would be hidden as well.
        if (!atLineStart_) actions.Exclude(fnaHide);
        ReportNode(false, type, actions.Bits(), folds);
    }
    const TVorFoldBlockType raw = static_cast<TVorFoldBlockType>(type);
    // The offset marks the block on the stack as not folding. ClosePasBlock reads the mark back,
    // and the fold level is raised only for blocks that fold, while the nest level counts the
    // others too.
    StartCodeFoldBlock(folds ? raw : raw + PasBlockDisabledOffset, folds, true);
}

void TVorPasHighlighter::ClosePasBlock(bool noMarkup, bool invalidOpen) {
    // The flags are cleared before the test for an open block, so a close with nothing on the
    // stack still resets them. The section flags depend on the top block and must be handled
    // before it is popped.
    Clr(prfClassOf);
    if (IsSection(TopPasBlockType())) {
        Clr(prfTypeDeclName);
        Clr(prfConstSection);
    }
    Clr(prfAfterEqual);
    const TVorCustomCodeFoldBlock* top = Range().TopBlock();
    if (!top || !top->Parent()) return;  // nothing open: the stack never pops below its root
    const TVorFoldBlockType raw = top->BlockType();
    // Whether the block folds is read from the stack and not from the configuration. The fold
    // level thus goes down exactly if it went up at the opening, even if the setting has changed
    // since.
    const bool folds = IsFoldingPasBlock(raw);
    const TPasBlockType type = PasBlockTypeOf(raw);
    if (IsCollectingNodes()) {
        const TVorCustomFoldConfig* cfg = GetFoldConfig(type);
        TVorFoldActions actions{fnaClose, fnaFoldClose};
        // The fold and hide actions belong to the opening node and are left out here; what else
        // the configuration asks for, such as markup and outline, stays unless removed below.
        if (cfg->Enabled()) actions |= cfg->FoldActions() - TVorFoldActions{fnaFold, fnaHide};
        if (!folds) actions.Exclude(fnaFoldable);
        if (noMarkup) actions.Exclude(fnaMarkup);
        // The closing node is still listed, but without the actions that would make it act as the
        // partner of its opening.
        if (invalidOpen) actions -= TVorFoldActions{fnaFold, fnaHide, fnaMarkup, fnaOutline};
        ReportNode(true, type, actions.Bits(), folds);
    }
    EndCodeFoldBlock(folds);
}

void TVorPasHighlighter::OpenPasBlockAt(int32_t start, int32_t len, TPasBlockType type, bool force) {
    WithNodeAt(start, len, [&] { OpenPasBlock(type, force); });
}

void TVorPasHighlighter::ClosePasBlockAt(int32_t start, int32_t len, bool noMarkup, bool invalidOpen) {
    WithNodeAt(start, len, [&] { ClosePasBlock(noMarkup, invalidOpen); });
}

void TVorPasHighlighter::ClosePasBlockAtLastLine() {
    // The count before the close tells whether a node was added. Nothing is added outside node
    // collection, and then there is no last item to delete or change.
    TVorFoldNodeInfoList* list = IsCollectingNodes() ? CollectingList() : nullptr;
    const int32_t before = list ? list->CountAll() : 0;
    ClosePasBlock();
    const bool added = list && list->CountAll() > before;
    TVorPasHighlighterRange& r = Range();
    if (atLineStart_) {
        // Only comments and white space so far: the block ends with the line
        // before, which reports the close (ScanFoldNodesToEol).
        if (r.NestLevel() < lineStartNestLevel_ && lineStartNestLevel_ > 0) {
            // The fix is kept in this line's range and read by the line before through
            // NextLineNestFix. Lowering the line's start level too lets several closes add up:
            // from start level 3, a close to 2 gives -1 and a close to 1 gives -2.
            r.LastLineNestFix = SaturatingAdd32(r.LastLineNestFix, -1);
            --lineStartNestLevel_;
            // The line before will report this close itself, so keeping the node here would list
            // it twice.
            if (added) list->Delete(-1);
        }
        // Counted apart from the nest level, since closing a block that does not fold leaves the
        // fold level as it was.
        if (r.FoldLevel() < lineStartFoldLevel_ && lineStartFoldLevel_ > 0) {
            r.LastLineFoldFix = SaturatingAdd16(r.LastLineFoldFix, -1);
            --lineStartFoldLevel_;
        }
    } else if (added) {
        // There is code before this point on the line, so the close stays here. No word stands for
        // it, hence no markup and an end column of 0.
        TVorFoldNode* node = list->LastItemPointer();
        node->Actions.Exclude(fnaMarkup);
        node->EndX = 0;
    }
}

void TVorPasHighlighter::CloseStatementBlocks() {
    // Leaves the stack alone unless a statement block is on top. With a procedure, a begin block
    // and an if block open, all three are closed; of nested procedures only the innermost goes.
    if (!IsClosableStatement(TopPasBlockType())) return;
    while (IsClosableStatement(TopPasBlockType())) ClosePasBlockAtLastLine();
    // Read again after the loop, because the procedure shows up on top only when its statements
    // are gone.
    const TPasBlockType t = TopPasBlockType();
    if (t == pbtProcedure || t == pbtAnonymousProcedure) ClosePasBlockAtLastLine();
}

void TVorPasHighlighter::CloseBlocksDownTo(TPasBlockType type) {
    // Looks at the top three blocks at most and closes nothing until the type is found. Found at
    // depth 2, the two blocks above it are closed and the block itself stays open.
    for (int32_t d = 0; d <= 2; ++d) {
        const TPasBlockType t = TopPasBlockType(d);
        if (t == type) {
            for (int32_t i = 0; i < d; ++i) ClosePasBlockAtLastLine();
            return;
        }
        // A block that is not a statement bars the way, so the search does not reach out of a
        // procedure or a declaration.
        if (!IsClosableStatement(t)) return;
    }
}

// ---------------------------------------------------------------------------
// Directive blocks

void TVorPasHighlighter::OpenDirectiveBlock(TPasBlockType type) {
    // A reference to the counter of the line's end. The minimum is not touched by an opening,
    // since the level only rises.
    int16_t& level = type == pbtIfDef ? dirLevels_.IfDefEnd : dirLevels_.RegionEnd;
    if (IsCollectingNodes()) {
        const TVorCustomFoldConfig* cfg = GetFoldConfig(type);
        TVorFoldActions actions{fnaOpen, fnaFoldOpen};
        if (cfg->Enabled()) actions |= cfg->FoldActions();
        if (!atLineStart_) actions.Exclude(fnaHide);
        // Looked up only while nodes are collected, as the search may run over many following
        // lines.
        if (type == pbtRegion && FindRegionFoldOption(nodeStart_ >= 0 ? nodeStart_ + 1 : run_))
            actions.Include(fnaCollapsedByDefault);
        // Must come before the level is raised: InitNodeInfo takes the present value as the level
        // where the node starts.
        ReportNode(false, type, actions.Bits(), BlockFolds(type));
    }
    level = SaturatingAdd16(level, 1);
}

void TVorPasHighlighter::CloseDirectiveBlock(TPasBlockType type) {
    const bool ifdef = type == pbtIfDef;
    int16_t& level = ifdef ? dirLevels_.IfDefEnd : dirLevels_.RegionEnd;
    int16_t& minimum = ifdef ? dirLevels_.IfDefMin : dirLevels_.RegionMin;
    // A close without an open block closes nothing and reports nothing: its
    // node would claim a level below the bottom.
    if (level <= 0) return;
    if (IsCollectingNodes()) {
        const TVorCustomFoldConfig* cfg = GetFoldConfig(type);
        TVorFoldActions actions{fnaClose, fnaFoldClose};
        if (cfg->Enabled())
            actions |= cfg->FoldActions();
        else
            actions -= TVorFoldActions{fnaFoldable, fnaFold, fnaHide};
        // Taken out last, because the configuration's own actions may have just brought them in.
        actions -= TVorFoldActions{fnaFold, fnaHide};
        ReportNode(true, type, actions.Bits(), BlockFolds(type));
    }
    level = SaturatingAdd16(level, -1);
    // Keeps the lowest level of the line. With both counters at 1, a close makes them 0 and a new
    // opening raises the end level to 1 but leaves the minimum at 0, so the fold queries can still
    // see that a block ended here.
    if (level < minimum) minimum = level;
}

// The position must lie behind the directive's own opening brace. Counted as a nested one, that
// brace would use up the closing brace and the search would run on into the text after it.
bool TVorPasHighlighter::FindRegionFoldOption(int32_t wordPos) const {
    // From the word "region" to the end of the directive, over line ends if
    // needed: "-fold" or "/fold" after a blank, outside quotes and nested
    // braces.
    std::string_view text(line_, static_cast<size_t>(lineLen_));
    // Owns the copy of a following line that text then points into, so it has to live as long as
    // the loop.
    std::string next;
    int32_t lineNo = LineIndex();
    int64_t p = std::max<int64_t>(wordPos, 0);
    int32_t depth = 0;
    bool quoted = false;
    TVorEditStrings* lines = CurrentLines();
    // A directive that never closes is searched no further than this.
    int32_t linesLeft = 1000;
    while (true) {
        if (p >= static_cast<int64_t>(text.size())) {
            // Gives up without a list of lines, after the last line, or when the 1000 further
            // lines are used up. Depth and quote state are carried over a line end.
            if (!lines || linesLeft-- <= 0 || lineNo + 1 >= lines->GetCount()) return false;
            ++lineNo;
            next = lines->GetString(lineNo);
            text = next;
            p = 0;
            continue;
        }
        const char c = text[static_cast<size_t>(p)];
        if (c == '\'') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                // The directive's own closing brace: the option was not found inside it.
                if (depth == 0) return false;
                --depth;
            } else if ((c == '-' || c == '/') && depth == 0) {
                // A line start counts as a blank; so does a line end after the word.
                const bool afterBlank = p == 0 || IsPasDirectiveBlank(text[static_cast<size_t>(p - 1)]);
                // One sign and four letters reach from p to p + 4, so end is the byte after them.
                // It is read only once the four letters have matched, which keeps it within the
                // text. "-fold}" is accepted, "-folder" is not.
                const auto end = static_cast<size_t>(p + 5);
                if (afterBlank && MatchesLowerWord(text.substr(static_cast<size_t>(p + 1), 4), "fold") &&
                    (end == text.size() || IsPasDirectiveBlank(text[end]) || text[end] == '}'))
                    return true;
            }
        }
        ++p;
    }
}

// ---------------------------------------------------------------------------
// Ranges

TVorRangeValue TVorPasHighlighter::GetRange() {
    // The live scanner fields are copied into the range object before the base class turns it into
    // a value; a field left out here would be lost at the line end.
    TVorPasHighlighterRange& r = Range();
    r.SetRangeType(flags_.Bits());
    r.TokenState = tokenState_;
    r.TypeHelpers = TypeHelpers();
    r.Mode = mode_;
    r.NestedComments = nestedComments_;
    return TVorCustomFoldHighlighter::GetRange();
}

void TVorPasHighlighter::SetRange(TVorRangeValue value) {
    TVorCustomFoldHighlighter::SetRange(value);
    TVorPasHighlighterRange& r = Range();
    // Both settings are read before SetModeInternal and written back after it, so what was stored
    // for the line wins over whatever the mode change leaves behind.
    const bool nested = r.NestedComments;
    const bool helpers = r.TypeHelpers;
    SetModeInternal(r.Mode);
    nestedComments_ = nested;
    typeHelpers_ = helpers ? 1 : 0;
    r.NestedComments = nested;
    r.TypeHelpers = helpers;
    tokenState_ = r.TokenState;
    flags_ = TPasRangeFlags::FromBits(static_cast<uint32_t>(r.RangeType()));
    // Directive levels are stored beside the range and not in it, so they are fetched from the
    // line before. The line index must therefore already be that of the line to be scanned.
    dirLevels_ = StoredDirectiveLevels(LineIndex() - 1);
}

void TVorPasHighlighter::ResetRange() {
    flags_ = {};
    tokenState_ = ptsNone;
    lineStartNestLevel_ = 0;
    lineStartFoldLevel_ = 0;
    dirLevels_ = {};
    TVorCustomFoldHighlighter::ResetRange();
    SetModeInternal(pcmDelphi);
}

namespace {
// The range list when it is this highlighter's own class (a foreign list
// under the key keeps no directive levels); typeid is cheaper per line than
// a dynamic_cast.
const TVorHighlighterPasRangeList* PasList(const TVorHighlighterRangeList* list) {
    // The null test has to come first, since typeid on a dereferenced null pointer throws. The
    // exact match is what makes the static_cast valid.
    return list && typeid(*list) == typeid(TVorHighlighterPasRangeList)
               ? static_cast<const TVorHighlighterPasRangeList*>(list)
               : nullptr;
}
}  // namespace

bool TVorPasHighlighter::StoreRangeAtLine(int32_t index) {
    // The own list stores the state and the levels in one step.
    if (auto* list = const_cast<TVorHighlighterPasRangeList*>(PasList(CurrentRanges())))
        return list->SetRangeAndLevels(index, GetRange(), dirLevels_);
    // A foreign list takes the range alone; StoredDirectiveLevels then answers with default levels
    // for its lines.
    return TVorCustomFoldHighlighter::StoreRangeAtLine(index);
}

TVorPasDirectiveLevels TVorPasHighlighter::StoredDirectiveLevels(int32_t line) const {
    const TVorHighlighterPasRangeList* list = PasList(CurrentRanges());
    return list ? list->DirectiveLevels(line) : TVorPasDirectiveLevels{};
}

const TVorPasHighlighterRange* TVorPasHighlighter::StoredRange(int32_t line) const {
    const TVorHighlighterRangeList* list = CurrentRanges();
    // Lines outside the list give null, so callers may ask for the line after the last one without
    // a test of their own.
    if (!list || line < 0 || line >= list->Count()) return nullptr;
    const auto* r = static_cast<const TVorCustomHighlighterRange*>(list->GetRangeAt(line));
    return r && typeid(*r) == typeid(TVorPasHighlighterRange) ? static_cast<const TVorPasHighlighterRange*>(r)
                                                             : nullptr;
}

int32_t TVorPasHighlighter::NextLineNestFix(int32_t line) const {
    // The fix lies on the following line, because only the scan of that line finds out that a
    // block had already ended here. After the last line it is 0.
    const TVorPasHighlighterRange* r = StoredRange(line + 1);
    return r ? r->LastLineNestFix : 0;
}

int32_t TVorPasHighlighter::NextLineFoldFix(int32_t line) const {
    const TVorPasHighlighterRange* r = StoredRange(line + 1);
    return r ? r->LastLineFoldFix : 0;
}

// ---------------------------------------------------------------------------
// Nodes of a line

void TVorPasHighlighter::ScanFoldNodesToEol() {
    // With no word length and no node start, nodes reported at the line end are empty ones at the
    // scan position. It is done again after the scan, which leaves its last word behind.
    wordLen_ = 0;
    nodeStart_ = -1;
    TVorCustomFoldHighlighter::ScanFoldNodesToEol();
    wordLen_ = 0;
    nodeStart_ = -1;
    TVorFoldNodeInfoList* list = CollectingList();
    // Marks the nodes added since the given count. One close may add a node or none, so the new
    // ones are found by position.
    auto markLast = [list](int32_t before, TVorFoldAction bit) {
        if (!list) return;
        for (int32_t i = before; i < list->CountAll(); ++i) list->ItemPointer(i)->Actions.Include(bit);
    };
    const int32_t line = LineIndex();
    // The fix is turned into a number of blocks: -2 means that the next line closed two of them on
    // behalf of this one.
    const int32_t closedByNext = -NextLineNestFix(line);
    for (int32_t i = 0; i < closedByNext; ++i) {
        const int32_t before = list ? list->CountAll() : 0;
        ClosePasBlock();
        markLast(before, fnaClosedByNextLine);
    }
    const TVorEditStrings* lines = CurrentLines();
    // On the last line everything still open is closed, so that each opening node gets a partner.
    // These closes carry no markup, as no word in the text stands for them, and are marked as
    // closed at the text end.
    if (lines && line == lines->GetCount() - 1) {
        const int32_t before = list ? list->CountAll() : 0;
        while (Range().TopBlock() && Range().TopBlock()->Parent()) ClosePasBlock(true);
        while (dirLevels_.IfDefEnd > 0) CloseDirectiveBlock(pbtIfDef);
        while (dirLevels_.RegionEnd > 0) CloseDirectiveBlock(pbtRegion);
        markLast(before, fnaClosedAtTextEnd);
    }
}

// ---------------------------------------------------------------------------
// Fold queries

int32_t TVorPasHighlighter::FoldBlockEndLevelByFilter(int32_t line, const TVorFoldBlockFilter& filter) {
    const TVorHighlighterRangeList* list = CurrentRanges();
    // The last line answers 0 whatever its stored state, in keeping with ScanFoldNodesToEol, which
    // closes all blocks there.
    if (!list || line < 0 || line >= list->Count() - 1) return 0;
    const TVorPasHighlighterRange* r = StoredRange(line);
    if (!r) return 0;
    const int32_t g = filter.FoldGroup;
    const bool all = (filter.Flags & fbfAllBlocks) != 0;
    // Group 0 adds up the code, region and conditional levels. The stored level is corrected by
    // what the next line closed: a nest level of 3 with a fix of -1 counts as 2.
    int32_t sum = 0;
    if (g == 0 || g == PasFoldGroupCode)
        sum += all ? r->NestLevel() + NextLineNestFix(line) : r->FoldLevel() + NextLineFoldFix(line);
    if (g == 0 || g == PasFoldGroupRegion || g == PasFoldGroupIfDef) {
        const TVorPasDirectiveLevels lv = StoredDirectiveLevels(line);
        // Directive levels are counted whether or not the type folds, so a type that does not fold
        // is left out here unless all blocks are asked for.
        if ((g == 0 || g == PasFoldGroupRegion) && (all || BlockFolds(pbtRegion))) sum += lv.RegionEnd;
        if ((g == 0 || g == PasFoldGroupIfDef) && (all || BlockFolds(pbtIfDef))) sum += lv.IfDefEnd;
    }
    return sum;
}

int32_t TVorPasHighlighter::FoldBlockMinLevelByFilter(int32_t line, const TVorFoldBlockFilter& filter) {
    const TVorHighlighterRangeList* list = CurrentRanges();
    if (!list || line < 0 || line >= list->Count() - 1) return 0;
    const TVorPasHighlighterRange* r = StoredRange(line);
    if (!r) return 0;
    const int32_t g = filter.FoldGroup;
    const bool all = (filter.Flags & fbfAllBlocks) != 0;
    int32_t sum = 0;
    if (g == 0 || g == PasFoldGroupCode) {
        // The next line's fix can take the end below the minimum recorded during the scan. With
        // level 2, minimum 2 and fix -1 the true minimum is 1.
        if (all)
            sum += std::min(r->NestLevel() + NextLineNestFix(line), r->MinimumNestLevel());
        else
            sum += std::min(r->FoldLevel() + NextLineFoldFix(line), r->MinimumFoldLevel());
    }
    if (g == 0 || g == PasFoldGroupRegion || g == PasFoldGroupIfDef) {
        const TVorPasDirectiveLevels lv = StoredDirectiveLevels(line);
        if ((g == 0 || g == PasFoldGroupRegion) && (all || BlockFolds(pbtRegion))) sum += lv.RegionMin;
        if ((g == 0 || g == PasFoldGroupIfDef) && (all || BlockFolds(pbtIfDef))) sum += lv.IfDefMin;
    }
    return sum;
}

bool TVorPasHighlighter::FoldBlockTypeAtLevelByFilter(int32_t line, int32_t level, TVorFoldBlockType& blockType,
                                                      const TVorFoldBlockFilter& filter) {
    // Levels of directives are plain counters without a block behind them, so only the code group
    // can be answered. On false blockType is left as it was.
    if (filter.FoldGroup != PasFoldGroupCode || level < 0) return false;
    const TVorPasHighlighterRange* r = StoredRange(line);
    if (!r) return false;
    // Without fbfAllBlocks only the blocks that fold count.
    const bool foldsOnly = (filter.Flags & fbfAllBlocks) == 0;
    const int32_t depth = foldsOnly ? r->FoldLevel() : r->NestLevel();
    // Tested against the corrected depth, so a block that the next line closed for this one is no
    // longer found. With depth 3 and fix -1, level 2 is refused.
    if (level >= depth + (foldsOnly ? NextLineFoldFix(line) : NextLineNestFix(line))) return false;
    // Levels count from the bottom but the walk starts at the top, hence the conversion: depth 3
    // and level 0 pass over two blocks and take the third. The depth is the uncorrected one, since
    // the stack still holds the blocks closed late.
    int32_t skip = depth - level - 1;
    for (const TVorCustomCodeFoldBlock* b = r->TopBlock(); b && b->Parent(); b = b->Parent()) {
        if (foldsOnly && !IsFoldingPasBlock(b->BlockType())) continue;
        if (skip == 0) {
            blockType = PasBlockTypeOf(b->BlockType());
            return true;
        }
        --skip;
    }
    return false;
}

TVorFoldNode TVorPasHighlighter::FoldOpenNode(int32_t line, int32_t nodeIndex) {
    TVorFoldNodeInfoList* list = FoldNodeInfo(line);
    if (!list) {
        // Without node information the caller gets a node marked invalid, which the methods below
        // test for before they use its levels.
        TVorFoldNode invalid;
        invalid.Actions = TVorFoldActions{fnaInvalid};
        invalid.Index = -1;
        invalid.Line = line;
        return invalid;
    }
    return list->NodeInfoEx(nodeIndex, TVorFoldActions{fnaFoldOpen, fnaFoldable}, 0);
}

int32_t TVorPasHighlighter::GetFoldTypeAtNodeIndex(int32_t line, int32_t nodeIndex, bool closing) {
    TVorFoldNodeInfoList* list = FoldNodeInfo(line);
    if (!list) return PasFoldGroupCode;
    const TVorFoldNode node = list->NodeInfoEx(
        nodeIndex, closing ? TVorFoldActions{fnaFoldClose, fnaFoldable} : TVorFoldActions{fnaFoldOpen, fnaFoldable}, 0);
    // An unknown node counts as code, the same answer as for a line without node information.
    if (node.Actions.Contains(fnaInvalid)) return PasFoldGroupCode;
    if (node.BlockType == pbtIfDef) return PasFoldGroupIfDef;
    if (node.BlockType == pbtRegion) return PasFoldGroupRegion;
    return PasFoldGroupCode;
}

int32_t TVorPasHighlighter::FoldEndLine(int32_t line, int32_t nodeIndex) {
    const TVorFoldNode node = FoldOpenNode(line, nodeIndex);
    if (node.Actions.Contains(fnaInvalid)) return -1;
    if (node.Actions.Contains(fnaOneLineOpen)) return line;
    const TVorHighlighterRangeList* list = CurrentRanges();
    const int32_t count = list ? list->Count() : 0;
    // Flags of 0 count folding blocks alone, which matches the fold level the node carries. The
    // node's own group keeps levels of other groups out of the comparison.
    const TVorFoldBlockFilter filter{node.Group, 0};
    // The block ends at the first later line whose minimum falls below the level inside it. For an
    // opening from 1 to 2 that is the first line with a minimum of 1 or less.
    for (int32_t l = line + 1; l < count; ++l)
        if (FoldBlockMinLevelByFilter(l, filter) < node.FoldLevelEnd) return l;
    // Reached when no line goes that low: the last line is taken, or 0 for an empty list.
    return std::max(count - 1, 0);
}

int32_t TVorPasHighlighter::FoldLineLength(int32_t line, int32_t nodeIndex) {
    const TVorFoldNode node = FoldOpenNode(line, nodeIndex);
    if (node.Actions.Contains(fnaInvalid)) return -1;
    if (node.Actions.Contains(fnaOneLineOpen)) return 0;
    int32_t end = FoldEndLine(line, nodeIndex);
    const TVorFoldBlockFilter filter{node.Group, 0};
    if (FoldBlockMinLevelByFilter(end, filter) < FoldBlockEndLevelByFilter(end, filter)) --end;
    return end - line;
}

// ---------------------------------------------------------------------------
// Dividers

TVorDividerDrawConfig* TVorPasHighlighter::GetDividerConfig(int32_t index) const {
    CheckIndex(index, PasDividerConfigCount);
    return dividers_[static_cast<size_t>(index)].get();
}

namespace {
// Walks the stack from startDepth down while below the nest level, the
// count has not passed maxCount and the type is counted or passed over.
bool CheckBlockNesting(const TVorPasHighlighterRange& range, int32_t maxCount, int32_t startDepth, uint64_t counted,
                       uint64_t passed, int32_t& count) {
    // The count is also a result: callers choose the colour by it. A negative maxCount ends the
    // loop at once and gives false, so a draw depth of 0 draws nothing.
    count = 0;
    for (int32_t d = startDepth; d < range.NestLevel() && count <= maxCount; ++d) {
        const TPasBlockType t = PasBlockTypeAtDepth(range.TopBlock(), d);
        if (counted & Bit(t))
            ++count;
        else if (!(passed & Bit(t)))
            break;
    }
    return count <= maxCount;
}
}  // namespace

bool TVorPasHighlighter::DividerForBlock(const TVorPasHighlighterRange& range, int32_t depth, TColor& color) const {
    // Depth 0 is the innermost block. The color is written only when true is returned.
    const TPasBlockType t = PasBlockTypeAtDepth(range.TopBlock(), depth);
    auto cfg = [this](int32_t i) { return dividers_[static_cast<size_t>(i)].get(); };
    int32_t count = 0;
    // Uses the count of the latest CheckBlockNesting: nothing of the counted kind outside gives
    // the top colour, otherwise the nest colour.
    auto topOrNest = [&](TVorDividerDrawConfig* c) {
        color = count == 0 ? c->GetTopColor() : c->GetNestColor();
        return true;
    };
    const uint64_t sections = Bit(pbtSection) | Bit(pbtLocalSection);
    switch (t) {
        case pbtBeginEnd:
        case pbtRepeat:
        case pbtAsm:
        case pbtCase: {
            TVorDividerDrawConfig* c = cfg(7);
            const uint64_t counted = Bit(pbtBeginEnd) | Bit(pbtRepeat) | Bit(pbtAsm) | Bit(pbtCase);
            // The procedure's own begin block takes the first level, so two are subtracted here.
            // With a draw depth of 2, a block directly in the body is drawn and one inside a case
            // is not. The walk ends at the procedure or its begin block.
            if (CheckBlockNesting(range, c->GetMaxDrawDepth() - 2, depth + 1, counted,
                                  kAllTypes & ~(Bit(pbtProcBeginEnd) | Bit(pbtProcedure)), count)) {
                color = c->GetNestColor();
                return true;
            }
            return false;
        }
        case pbtProcBeginEnd:
            if (cfg(7)->GetMaxDrawDepth() > 0) {
                color = cfg(7)->GetTopColor();
                return true;
            }
            return false;
        case pbtProcedure:
        case pbtLocalSection: {
            TVorDividerDrawConfig* c = cfg(t == pbtProcedure ? 6 : 3);
            // A local section starts one step further out, which passes over the procedure it
            // belongs to. In an outermost procedure the count is then 0, in a nested one 1.
            const int32_t start = depth + (t == pbtProcedure ? 1 : 2);
            if (CheckBlockNesting(range, c->GetMaxDrawDepth() - 1, start, Bit(pbtProcedure), kAllTypes, count))
                return topOrNest(c);
            return false;
        }
        case pbtUses:
        case pbtSection:
        case pbtUnitSection: {
            TVorDividerDrawConfig* c = cfg(t == pbtUses ? 1 : t == pbtSection ? 2 : 0);
            if (c->GetMaxDrawDepth() > 0) {
                color = c->GetTopColor();
                return true;
            }
            return false;
        }
        case pbtClass:
        case pbtRecord: {
            TVorDividerDrawConfig* c =
                CheckBlockNesting(range, 0, depth + 1, Bit(pbtProcedure), kAllTypes & ~sections, count) ? cfg(4)
                                                                                                         : cfg(5);
            // This walk replaces the count of the one above, so the colour depends on enclosing
            // classes and records and not on procedures.
            if (CheckBlockNesting(range, c->GetMaxDrawDepth() - 1, depth + 1, Bit(pbtClass) | Bit(pbtRecord),
                                  kAllTypes & ~sections, count))
                return topOrNest(c);
            return false;
        }
        case pbtTry: {
            TVorDividerDrawConfig* c = cfg(8);
            // A procedure ends the walk, so a try in a nested procedure does not count those of
            // the outer one.
            if (CheckBlockNesting(range, c->GetMaxDrawDepth() - 1, depth + 1, Bit(pbtTry),
                                  kAllTypes & ~Bit(pbtProcedure), count))
                return topOrNest(c);
            return false;
        }
        default:
            return false;
    }
}

TColor TVorPasHighlighter::GetDividerAtLine(int32_t lineIndex) {
    const TColor none = TVorCustomFoldHighlighter::GetDividerAtLine(lineIndex);
    const TVorHighlighterRangeList* list = CurrentRanges();
    if (!list || lineIndex <= 0 || lineIndex >= list->Count()) return none;
    const TVorFoldBlockFilter all{PasFoldGroupCode, 1};
    const int32_t minLevel = FoldBlockMinLevelByFilter(lineIndex, all);
    // The number of blocks that end on this line: the level left by the line before, less the
    // lowest level reached here.
    const int32_t closing = FoldBlockEndLevelByFilter(lineIndex - 1, all) - minLevel;
    // A line that opens a block after its closes gets no divider. Coming from level 2, a line with
    // minimum 1 and end level 2 is left out for that reason.
    if (closing <= 0 || minLevel != FoldBlockEndLevelByFilter(lineIndex, all)) return none;
    const TVorPasHighlighterRange* self = StoredRange(lineIndex);
    const TVorPasHighlighterRange* before = StoredRange(lineIndex - 1);
    // nf counts blocks still on this line's stack that the next line closed for it; tf counts
    // those on the previous stack that this line closed for the line before, which are not ours to
    // draw.
    const int32_t nf = -NextLineNestFix(lineIndex);
    const int32_t tf = self ? -self->LastLineNestFix : 0;
    TColor color = none;
    // From the outermost closed block inwards, so the divider of the widest block wins. Blocks
    // closed late are outside those closed in the line itself and are therefore tried first.
    if (nf > 0 && self)
        for (int32_t d = nf - 1; d >= 0; --d)
            if (DividerForBlock(*self, d, color)) return color;
    // With tf 1, nf 1 and closing 2 the loop visits depth 1 alone: depth 0 ended with the line
    // before, and the other closed block was tried above on this line's own stack.
    if (before)
        for (int32_t d = closing - nf + tf - 1; d >= tf; --d)
            if (DividerForBlock(*before, d, color)) return color;
    return none;
}

}  // namespace vor
