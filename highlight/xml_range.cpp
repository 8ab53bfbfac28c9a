#include "highlight/xml_range.h"

#include <utility>

#include "base/range_error.h"

namespace vor {

// ---------------------------------------------------------------------------
// TVorHighlighterXmlRangeList

TVorHighlighterXmlRangeList::TVorHighlighterXmlRangeList() {
    const TVorXmlRangeRecord probe;
    tagInfoOffset_ = static_cast<int32_t>(reinterpret_cast<const char*>(&probe.TagInfo) -
                                          reinterpret_cast<const char*>(&probe));
}

TVorRangeValue TVorHighlighterXmlRangeList::GetRangeAt(int32_t index) const { return Item(index).Range; }

void TVorHighlighterXmlRangeList::SetRangeAt(int32_t index, TVorRangeValue value) { Item(index).Range = value; }

void TVorHighlighterXmlRangeList::GetTagInfo(int32_t line, TVorXmlTagInfo& info) const {
    if (line < 0 || line >= Count()) {
        info.OpenTags.clear();
        info.CloseCounts.clear();
        return;
    }
    info = Item(line).TagInfo;
}

void TVorHighlighterXmlRangeList::SetTagInfo(int32_t line, const TVorXmlTagInfo& info) {
    Item(line).TagInfo = info;
}

const TVorXmlTagInfo& TVorHighlighterXmlRangeList::TagInfoAt(int32_t line) const { return Item(line).TagInfo; }

// ---------------------------------------------------------------------------
// TVorXmlTagNode

TVorXmlTagNode::~TVorXmlTagNode() {
    std::vector<std::unique_ptr<TVorXmlTagNode>> pending;
    for (auto& entry : children_) pending.push_back(std::move(entry.second));
    children_.clear();
    while (!pending.empty()) {
        std::unique_ptr<TVorXmlTagNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& entry : node->children_) pending.push_back(std::move(entry.second));
        node->children_.clear();
    }
}

TVorXmlTagNode* TVorXmlTagNode::GetChild(bool isTag, std::string_view name) {
    std::string key;
    key.reserve(name.size() + 1);
    key += isTag ? 't' : 'n';
    if (isTag) key.append(name);
    auto it = children_.find(key);
    if (it != children_.end()) return it->second.get();
    if (depth_ == INT32_MAX) throw ERangeError("Range check error: tags nested too deep");
    auto child = std::make_unique<TVorXmlTagNode>();
    child->parent_ = this;
    child->isTag_ = isTag;
    if (isTag) child->name_.assign(name);
    child->depth_ = depth_ + 1;
    TVorXmlTagNode* result = child.get();
    children_.emplace(std::move(key), std::move(child));
    return result;
}

// ---------------------------------------------------------------------------
// TVorXmlHighlighterRange

std::unique_ptr<TVorCustomHighlighterRange> TVorXmlHighlighterRange::NewInstance() const {
    return std::make_unique<TVorXmlHighlighterRange>();
}

int TVorXmlHighlighterRange::Compare(const TVorCustomHighlighterRange& other) const {
    if (int c = TVorCustomHighlighterRange::Compare(other)) return c;
    const auto* xml = dynamic_cast<const TVorXmlHighlighterRange*>(&other);
    const auto mine = reinterpret_cast<uintptr_t>(tagNode_);
    const auto theirs = reinterpret_cast<uintptr_t>(xml ? xml->tagNode_ : nullptr);
    return mine < theirs ? -1 : (theirs < mine ? 1 : 0);
}

TVorCustomCodeFoldBlock* TVorXmlHighlighterRange::Add(TVorFoldBlockType blockType, bool increaseLevel) {
    TVorCustomCodeFoldBlock* top = TVorCustomHighlighterRange::Add(blockType, increaseLevel);
    if (top && tagNode_) tagNode_ = tagNode_->GetChild(false, {});
    return top;
}

void TVorXmlHighlighterRange::Pop(bool decreaseLevel) {
    if (!TopBlock() || !TopBlock()->Parent()) return;
    TVorCustomHighlighterRange::Pop(decreaseLevel);
    if (tagNode_ && tagNode_->Parent()) tagNode_ = tagNode_->Parent();
}

void TVorXmlHighlighterRange::Clear() {
    TVorCustomHighlighterRange::Clear();
    tagNode_ = nullptr;
}

void TVorXmlHighlighterRange::Assign(const TVorCustomHighlighterRange* source) {
    TVorCustomHighlighterRange::Assign(source);
    const auto* xml = dynamic_cast<const TVorXmlHighlighterRange*>(source);
    tagNode_ = xml ? xml->tagNode_ : nullptr;
}

void TVorXmlHighlighterRange::NameTopBlock(std::string_view name) {
    if (!tagNode_ || !tagNode_->Parent()) return;
    tagNode_ = tagNode_->Parent()->GetChild(true, name);
}

}  // namespace vor
