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

TVorRangeValue TVorHighlighterXmlRangeList::GetRangeAt(int32_t index) const { return Item(index).Range.Get(); }

void TVorHighlighterXmlRangeList::SetRangeAt(int32_t index, TVorRangeValue value) {
    Item(index).Range.Reset(static_cast<const TVorCustomHighlighterRange*>(value));
}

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

namespace {
int64_t gLiveTagNodes = 0;
}  // namespace

TVorXmlTagNode::TVorXmlTagNode() { ++gLiveTagNodes; }

TVorXmlTagNode::~TVorXmlTagNode() { --gLiveTagNodes; }

int64_t TVorXmlTagNode::LiveCount() { return gLiveTagNodes; }

std::string TVorXmlTagNode::Key() const {
    std::string key;
    key.reserve(name_.size() + 1);
    key += isTag_ ? 't' : 'n';
    key += name_;
    return key;
}

void TVorXmlTagNode::AddReference() {
    if (references_ == INT32_MAX) throw ERangeError("Range check error: too many references to a tag name");
    ++references_;
}

void TVorXmlTagNode::ReleaseReference() noexcept {
    TVorXmlTagNode* node = this;
    while (node && --node->references_ == 0) {
        TVorXmlTagNode* parent = node->parent_;
        if (parent) parent->children_.erase(parent->children_.find(node->Key()));
        delete node;
        node = parent;  // the freed child's hold on its parent goes too
    }
}

TVorXmlTagNode* TVorXmlTagNode::GetChild(bool isTag, std::string_view name) {
    std::string key;
    key.reserve(name.size() + 1);
    key += isTag ? 't' : 'n';
    if (isTag) key.append(name);
    auto it = children_.find(key);
    if (it != children_.end()) return it->second;
    if (depth_ == INT32_MAX) throw ERangeError("Range check error: tags nested too deep");
    AddReference();  // the child's hold on this node
    auto* child = new TVorXmlTagNode();
    child->parent_ = this;
    child->isTag_ = isTag;
    if (isTag) child->name_.assign(name);
    child->depth_ = depth_ + 1;
    try {
        children_.emplace(std::move(key), child);
    } catch (...) {
        delete child;
        --references_;
        throw;
    }
    return child;
}

// ---------------------------------------------------------------------------
// TVorXmlHighlighterRange

std::unique_ptr<TVorCustomHighlighterRange> TVorXmlHighlighterRange::NewInstance() const {
    return std::make_unique<TVorXmlHighlighterRange>();
}

int TVorXmlHighlighterRange::Compare(const TVorCustomHighlighterRange& other) const {
    if (int c = TVorCustomHighlighterRange::Compare(other)) return c;
    const auto* xml = dynamic_cast<const TVorXmlHighlighterRange*>(&other);
    const auto mine = reinterpret_cast<uintptr_t>(tagNode_.Get());
    const auto theirs = reinterpret_cast<uintptr_t>(xml ? xml->tagNode_.Get() : nullptr);
    return mine < theirs ? -1 : (theirs < mine ? 1 : 0);
}

TVorCustomCodeFoldBlock* TVorXmlHighlighterRange::Add(TVorFoldBlockType blockType, bool increaseLevel) {
    TVorCustomCodeFoldBlock* top = TVorCustomHighlighterRange::Add(blockType, increaseLevel);
    if (top && tagNode_.Get()) tagNode_.Reset(tagNode_.Get()->GetChild(false, {}));
    return top;
}

void TVorXmlHighlighterRange::Pop(bool decreaseLevel) {
    if (!TopBlock() || !TopBlock()->Parent()) return;
    TVorCustomHighlighterRange::Pop(decreaseLevel);
    if (tagNode_.Get() && tagNode_.Get()->Parent()) tagNode_.Reset(tagNode_.Get()->Parent());
}

void TVorXmlHighlighterRange::Clear() {
    TVorCustomHighlighterRange::Clear();
    tagNode_.Reset(nullptr);
}

void TVorXmlHighlighterRange::Assign(const TVorCustomHighlighterRange* source) {
    TVorCustomHighlighterRange::Assign(source);
    const auto* xml = dynamic_cast<const TVorXmlHighlighterRange*>(source);
    tagNode_.Reset(xml ? xml->tagNode_.Get() : nullptr);
}

void TVorXmlHighlighterRange::NameTopBlock(std::string_view name) {
    TVorXmlTagNode* node = tagNode_.Get();
    if (!node || !node->Parent()) return;
    tagNode_.Reset(node->Parent()->GetChild(true, name));
}

}  // namespace vor
