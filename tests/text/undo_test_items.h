#pragma once
// Undo item kinds for tests: a text-like item that carries a label and a
// caret item that only records a position. Both count their live instances
// so that tests can see when a list frees an item.

#include <string>
#include <vector>

#include "base/int_helpers.h"
#include "text/undo_list.h"

namespace vor::test {

// Live instances of both kinds together.
inline int gLiveUndoItems = 0;

class TTestTextItem : public TVorEditUndoItem {
public:
    explicit TTestTextItem(std::string text, std::vector<std::string>* log = nullptr)
        : text_(std::move(text)), log_(log) {
        ++gLiveUndoItems;
    }
    ~TTestTextItem() override {
        --gLiveUndoItems;
        if (log_ != nullptr) log_->push_back("free " + text_);
    }

    bool IsEqualContent(const TVorEditUndoItem& other) const override {
        return text_ == static_cast<const TTestTextItem&>(other).text_;
    }
    std::string DebugString() const override { return text_; }
    bool PerformUndo(TVorObject* /*caller*/) override {
        if (log_ != nullptr) log_->push_back("undo " + text_);
        return true;
    }

    const std::string& Text() const { return text_; }

private:
    std::string text_;
    std::vector<std::string>* log_;
};

class TTestCaretItem : public TVorEditUndoItem {
public:
    explicit TTestCaretItem(TPoint pos) : pos_(pos) { ++gLiveUndoItems; }
    ~TTestCaretItem() override { --gLiveUndoItems; }

    bool IsEqualContent(const TVorEditUndoItem& other) const override {
        return pos_ == static_cast<const TTestCaretItem&>(other).pos_;
    }
    std::string DebugString() const override {
        std::string s = "@";
        s += std::to_string(pos_.x);
        s += ",";
        s += std::to_string(pos_.y);
        return s;
    }
    bool IsCaretInfo() const override { return true; }
    bool PerformUndo(TVorObject* /*caller*/) override { return true; }

    TPoint Pos() const { return pos_; }

private:
    TPoint pos_;
};

inline std::unique_ptr<TVorEditUndoItem> Text(std::string text, std::vector<std::string>* log = nullptr) {
    return std::make_unique<TTestTextItem>(std::move(text), log);
}
inline std::unique_ptr<TVorEditUndoItem> Caret(int32_t x, int32_t y = 1) {
    return std::make_unique<TTestCaretItem>(TPoint{x, y});
}

// The items of a group as "a @2,1 b", from the first to the last.
inline std::string Describe(const TVorEditUndoGroup& group) {
    std::string s;
    for (int32_t i = 0; i < group.Count(); ++i) {
        if (i > 0) s += ' ';
        s += group.Items(i)->DebugString();
    }
    return s;
}

// Every group of a list, oldest first.
inline std::vector<std::string> Describe(const TVorEditUndoList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.GroupCount(); ++i) out.push_back(Describe(*list.Groups(i)));
    return out;
}

}  // namespace vor::test
