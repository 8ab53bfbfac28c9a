/*
 * Matches closing tags with open blocks and drives the base's block stack accordingly. Starting a
 * block pushes it through the base, and the working range records a name node in step; a closing
 * tag walks those nodes to learn how many blocks to pop. During a rescan, SetLine empties the
 * line's counts, each closing tag appends one, and StoreRangeAtLine hands them to the range list.
 * Outside a rescan, closing tags read these counts back by their position in the line, so both
 * passes must meet the tags in the same order.
 */
#include "highlight/xml_highlighter.h"

#include <algorithm>
#include <limits>
#include <span>

#include "base/int_helpers.h"
#include "base/range_error.h"
#include "highlight/ascii_case.h"

namespace vor {

namespace {

// Clamps instead of wrapping: 40000 becomes 32767, which EndXmlNodeCodeFoldBlock takes as a sign
// to count again, whereas a plain cast would give -25536.
int16_t SaturateToInt16(int32_t value) {
    if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(value);
}

}  // namespace

TVorCustomXmlHighlighter::~TVorCustomXmlHighlighter() = default;

const TVorHighlighterClassInfo& TVorCustomXmlHighlighter::GetClassInfo() const {
    return HighlighterClassInfoOf<TVorCustomXmlHighlighter>();
}

// Made on first use, then held by tagRoot_. States are compared by node address, so a second root
// would make lines with the same open names look different.
TVorXmlTagNode* TVorCustomXmlHighlighter::TagRoot() {
    if (!tagRoot_.Get()) tagRoot_.Reset(TVorXmlTagNode::NewRoot());
    return tagRoot_.Get();
}

TVorXmlHighlighterRange* TVorCustomXmlHighlighter::XmlRange() {
    if (!xmlRange_) {
        xmlRange_ = dynamic_cast<TVorXmlHighlighterRange*>(CurrentRange());
        if (!xmlRange_) throw EVorHighlighterError("The range of a tag highlighter is no tag range");
    }
    // A range that no line start has set yet has no open blocks either.
    if (!xmlRange_->TagNode() && (!xmlRange_->TopBlock() || !xmlRange_->TopBlock()->Parent()))
        xmlRange_->SetTagNode(TagRoot());
    return xmlRange_;
}

TVorHighlighterXmlRangeList* TVorCustomXmlHighlighter::XmlRanges() const {
    // The cast result is reused only for the list it was made from; for another current list the
    // cast is done anew.
    if (CurrentRanges() == xmlRangesOf_) return xmlRanges_;
    return dynamic_cast<TVorHighlighterXmlRangeList*>(CurrentRanges());
}

void TVorCustomXmlHighlighter::CurrentLinesChanged() {
    TVorCustomFoldHighlighter::CurrentLinesChanged();
    xmlRangesOf_ = CurrentRanges();
    xmlRanges_ = dynamic_cast<TVorHighlighterXmlRangeList*>(CurrentRanges());
}

std::unique_ptr<TVorHighlighterRangeList> TVorCustomXmlHighlighter::CreateRangeList(TVorEditStrings* /*lines*/) {
    RangeStore()->SetReleasesUnused(true);
    return std::make_unique<TVorHighlighterXmlRangeList>();
}

std::unique_ptr<TVorCustomHighlighterRange> TVorCustomXmlHighlighter::CreateRange() const {
    return std::make_unique<TVorXmlHighlighterRange>();
}

void TVorCustomXmlHighlighter::SetRange(TVorRangeValue value) {
    TVorCustomFoldHighlighter::SetRange(value);
    TVorXmlHighlighterRange* range = XmlRange();
    // XmlRange supplies the root only when no block is open; a state with open blocks but no node
    // gets it here.
    if (!range->TagNode()) range->SetTagNode(TagRoot());
}

void TVorCustomXmlHighlighter::ResetRange() {
    TVorCustomFoldHighlighter::ResetRange();
    XmlRange()->SetTagNode(TagRoot());
}

void TVorCustomXmlHighlighter::SetLine(std::string_view text, int32_t index) {
    TVorCustomFoldHighlighter::SetLine(text, index);
    // Both restart together, because the n-th count must belong to the n-th closing tag of the
    // line.
    closeCounts_.clear();
    closeTagCount_ = 0;
}

bool TVorCustomXmlHighlighter::StoreRangeAtLine(int32_t index) {
    const bool changed = TVorCustomFoldHighlighter::StoreRangeAtLine(index);
    // Outside a rescan the counts were not recorded: nothing to store.
    if (!IsScanning()) return changed;
    TVorHighlighterXmlRangeList* ranges = XmlRanges();
    if (!ranges) throw EVorHighlighterError("Highlighter has no tag range list in the current lines");
    // SetCloseCounts stands first so that || cannot skip it: the counts must be stored even when
    // the state has already changed.
    return ranges->SetCloseCounts(index, closeCounts_) || changed;
}

// With 10 configs, a disabled type 3 opens as 13; EndXmlCodeFoldBlock later sees that 13 is not
// below 10 and leaves the fold level alone.
TVorCustomCodeFoldBlock* TVorCustomXmlHighlighter::StartXmlCodeFoldBlock(TVorFoldBlockType blockType) {
    const int32_t instances = GetFoldConfigInstanceCount();
    CheckIndex(blockType, instances);
    TVorCustomCodeFoldBlock* top =
        GetFoldConfig(static_cast<int32_t>(blockType))->Enabled()
            ? StartCodeFoldBlock(blockType, true)
            : StartCodeFoldBlock(blockType + static_cast<TVorFoldBlockType>(instances), false);
    if (top) KeepRecentNode(XmlRange()->TagNode());
    return top;
}

void TVorCustomXmlHighlighter::KeepRecentNode(TVorXmlTagNode* node) {
    // The address mixed, so that the set depends on more than its low bits
    // (nodes are aligned alike).
    const uint64_t mixed = (reinterpret_cast<uintptr_t>(node) >> 4) * 0x9E3779B97F4A7C15ull;
    // The hash picks a set, and the set number times 4 gives its first slot: set 5 uses slots 20
    // to 23.
    TVorXmlTagNodeRef* const ways = &recentNodes_[static_cast<size_t>(mixed >> 32) % kRecentNodeSets * kRecentNodeWays];
    if (ways[0].Get() == node) return;
    // The slots before the node's (all but the last when it is not in the
    // set) move back one; the node comes first.
    size_t at = 1;
    while (at < kRecentNodeWays - 1 && ways[at].Get() != node) ++at;
    // Holds the node while the slots move. If it sits in slot 2, slot 1 is moved over it and drops
    // the reference kept there; slot 3 stays untouched.
    TVorXmlTagNodeRef front(node);
    for (size_t i = at; i > 0; --i) ways[i] = std::move(ways[i - 1]);
    ways[0] = std::move(front);
}

std::string_view TVorCustomXmlHighlighter::LowerName(std::string_view name) {
    if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return name;
    lowerName_.assign(name);
    for (char& c : lowerName_) c = AsciiLower(c);
    return lowerName_;
}

TVorCustomCodeFoldBlock* TVorCustomXmlHighlighter::StartXmlNodeCodeFoldBlock(TVorFoldBlockType blockType,
                                                                            int32_t /*position*/,
                                                                            std::string_view name) {
    // Makes Add push a tag node instead of a nameless one. The scope ends with this call, as the
    // name may be a view of lowerName_, which a later LowerName overwrites.
    const TVorXmlHighlighterRange::TTagScope tag(*XmlRange(), LowerName(name));
    return StartXmlCodeFoldBlock(blockType);
}

void TVorCustomXmlHighlighter::EndXmlCodeFoldBlock() {
    // Read before closing, because afterwards another block is on top.
    const bool folding = TopCodeFoldBlockType(0) < static_cast<TVorFoldBlockType>(GetFoldConfigInstanceCount());
    EndCodeFoldBlock(folding);
}

// Walks outward from the innermost block. With a, b, a nameless block and c open, closing b counts
// c as 1, the nameless block as 2 and b as 3, so it returns 3.
int32_t TVorCustomXmlHighlighter::CountBlocksToClose(std::string_view name) {
    const TVorXmlTagNode* node = XmlRange()->TagNode();
    if (!node) return 0;
    if (name.empty()) return node->Parent() ? 1 : 0;
    // Nameless blocks are passed over by name but closed with the tag.
    int32_t count = 1;
    for (; node && node->Parent(); node = node->Parent(), ++count)
        if (node->IsTag() && node->Name() == name) return count;
    return 0;
}

void TVorCustomXmlHighlighter::EndXmlNodeCodeFoldBlock(int32_t /*position*/, std::string_view name) {
    int32_t count;
    if (IsScanning()) {
        count = CountBlocksToClose(LowerName(name));
        // Recorded even when 0: a tag that matches nothing still takes its place, or later tags of
        // the line would read the wrong count.
        closeCounts_.push_back(SaturateToInt16(count));
    } else {
        const TVorHighlighterXmlRangeList* ranges = XmlRanges();
        const int32_t line = LineIndex();
        const std::span<const int16_t> stored =
            ranges && line >= 0 && line < ranges->Count() ? ranges->CloseCountsAt(line) : std::span<const int16_t>();
        const auto at = static_cast<size_t>(closeTagCount_);
        // A tag beyond the stored counts, or on a line outside the list, closes nothing.
        count = at < stored.size() ? stored[at] : 0;
        // A saturated count tells only that the tag closed that many at
        // least: the open names in the state give the exact number.
        if (count == std::numeric_limits<int16_t>::max()) count = CountBlocksToClose(LowerName(name));
        if (count < 0) count = 0;
    }
    closeTagCount_ = SaturatingAdd32(closeTagCount_, 1);
    for (int32_t i = 0; i < count; ++i) EndXmlCodeFoldBlock();
}

}  // namespace vor
