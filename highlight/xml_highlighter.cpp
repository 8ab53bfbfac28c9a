#include "highlight/xml_highlighter.h"

#include <limits>

#include "base/int_helpers.h"
#include "base/range_error.h"
#include "highlight/ascii_case.h"

namespace vor {

namespace {

std::string LowerAscii(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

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

TVorXmlTagNode* TVorCustomXmlHighlighter::TagRoot() {
    if (!tagRoot_.Get()) tagRoot_.Reset(TVorXmlTagNode::NewRoot());
    return tagRoot_.Get();
}

TVorXmlHighlighterRange* TVorCustomXmlHighlighter::XmlRange() {
    auto* range = dynamic_cast<TVorXmlHighlighterRange*>(CurrentRange());
    if (!range) throw EVorHighlighterError("The range of a tag highlighter is no tag range");
    // A range that no line start has set yet has no open blocks either.
    if (!range->TagNode() && (!range->TopBlock() || !range->TopBlock()->Parent())) range->SetTagNode(TagRoot());
    return range;
}

TVorHighlighterXmlRangeList* TVorCustomXmlHighlighter::XmlRanges() const {
    return dynamic_cast<TVorHighlighterXmlRangeList*>(CurrentRanges());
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
    if (!range->TagNode()) range->SetTagNode(TagRoot());
}

void TVorCustomXmlHighlighter::ResetRange() {
    TVorCustomFoldHighlighter::ResetRange();
    XmlRange()->SetTagNode(TagRoot());
}

void TVorCustomXmlHighlighter::SetLine(std::string_view text, int32_t index) {
    TVorCustomFoldHighlighter::SetLine(text, index);
    const TVorHighlighterXmlRangeList* ranges = XmlRanges();
    if (ranges && index >= 0 && index < ranges->Count()) {
        tagInfo_ = ranges->TagInfoAt(index);
    } else {
        tagInfo_.OpenTags.clear();
        tagInfo_.CloseCounts.clear();
    }
    storedOpenTags_ = tagInfo_.OpenTags.size();
    storedCloseCounts_ = tagInfo_.CloseCounts.size();
    tagInfoChanged_ = false;
    openTagCount_ = 0;
    closeTagCount_ = 0;
}

bool TVorCustomXmlHighlighter::StoreRangeAtLine(int32_t index) {
    bool changed = TVorCustomFoldHighlighter::StoreRangeAtLine(index);
    // Outside a rescan the names were not recorded: nothing to store.
    if (!IsScanning()) return changed;
    const auto openCount = static_cast<size_t>(openTagCount_);
    const auto closeCount = static_cast<size_t>(closeTagCount_);
    // Entries up to the stored lengths were compared as they were written;
    // what lies beyond is new.
    if (tagInfoChanged_ || openCount != storedOpenTags_ || closeCount != storedCloseCounts_) {
        changed = true;
        if (tagInfo_.OpenTags.size() > openCount) tagInfo_.OpenTags.resize(openCount);
        if (tagInfo_.CloseCounts.size() > closeCount) tagInfo_.CloseCounts.resize(closeCount);
        TVorHighlighterXmlRangeList* ranges = XmlRanges();
        if (!ranges) throw EVorHighlighterError("Highlighter has no tag range list in the current lines");
        ranges->SetTagInfo(LineIndex(), tagInfo_);
        storedOpenTags_ = openCount;
        storedCloseCounts_ = closeCount;
        tagInfoChanged_ = false;
    }
    return changed;
}

TVorCustomCodeFoldBlock* TVorCustomXmlHighlighter::StartXmlCodeFoldBlock(TVorFoldBlockType blockType) {
    const int32_t instances = GetFoldConfigInstanceCount();
    CheckIndex(blockType, instances);
    if (GetFoldConfig(static_cast<int32_t>(blockType))->Enabled()) return StartCodeFoldBlock(blockType, true);
    return StartCodeFoldBlock(blockType + static_cast<TVorFoldBlockType>(instances), false);
}

TVorCustomCodeFoldBlock* TVorCustomXmlHighlighter::StartXmlNodeCodeFoldBlock(TVorFoldBlockType blockType,
                                                                            int32_t /*position*/,
                                                                            std::string_view name) {
    const std::string lower = LowerAscii(name);
    if (IsScanning()) {
        const auto at = static_cast<size_t>(openTagCount_);
        if (at < tagInfo_.OpenTags.size()) {
            if (tagInfo_.OpenTags[at] != lower) {
                tagInfo_.OpenTags[at] = lower;
                tagInfoChanged_ = true;
            }
        } else {
            tagInfo_.OpenTags.resize(at + 10);
            tagInfo_.OpenTags[at] = lower;
        }
    }
    TVorCustomCodeFoldBlock* top = StartXmlCodeFoldBlock(blockType);
    if (top) {
        openTagCount_ = SaturatingAdd32(openTagCount_, 1);
        XmlRange()->NameTopBlock(lower);
    }
    return top;
}

void TVorCustomXmlHighlighter::EndXmlCodeFoldBlock() {
    const bool folding = TopCodeFoldBlockType(0) < static_cast<TVorFoldBlockType>(GetFoldConfigInstanceCount());
    EndCodeFoldBlock(folding);
}

void TVorCustomXmlHighlighter::EndCodeFoldBlock(bool decreaseLevel) {
    TVorXmlHighlighterRange* range = XmlRange();
    const TVorCustomCodeFoldBlock* top = range->TopBlock();
    const TVorXmlTagNode* node = range->TagNode();
    // A tag that this line opened: its name leaves the line's open names.
    const bool ownTag = top && top->Parent() && node && node->IsTag() && range->NestLevel() > range->MinimumNestLevel();
    TVorCustomFoldHighlighter::EndCodeFoldBlock(decreaseLevel);
    if (ownTag && openTagCount_ > 0) --openTagCount_;
}

int32_t TVorCustomXmlHighlighter::CountBlocksToClose(const std::string& name) {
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
    const std::string lower = LowerAscii(name);
    const auto at = static_cast<size_t>(closeTagCount_);
    int32_t count;
    if (IsScanning()) {
        count = CountBlocksToClose(lower);
        const int16_t stored = SaturateToInt16(count);
        if (at < tagInfo_.CloseCounts.size()) {
            if (tagInfo_.CloseCounts[at] != stored) {
                tagInfo_.CloseCounts[at] = stored;
                tagInfoChanged_ = true;
            }
        } else {
            tagInfo_.CloseCounts.resize(at + 10);
            tagInfo_.CloseCounts[at] = stored;
        }
    } else {
        count = at < tagInfo_.CloseCounts.size() ? tagInfo_.CloseCounts[at] : 0;
        // A saturated count tells only that the tag closed that many at
        // least: the open names in the state give the exact number.
        if (count == std::numeric_limits<int16_t>::max()) count = CountBlocksToClose(lower);
        if (count < 0) count = 0;
    }
    closeTagCount_ = SaturatingAdd32(closeTagCount_, 1);
    for (int32_t i = 0; i < count; ++i) EndXmlCodeFoldBlock();
}

}  // namespace vor
