#pragma once
// An editor for the folding tests: the model layer's test editor with the
// folded view on top of its text views and a Pascal highlighter attached to
// its line store. And a plain picture of what the folds hide: one flag per
// line, built from the top-level folds' ranges, against which every mapping
// of the folded view is checked.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "highlight/pascal_highlighter.h"
#include "tests/model/test_edit_base.h"
#include "text/undo_redo.h"

namespace vor::test {

class TFoldTestEdit : public TTestVorEdit {
public:
    explicit TFoldTestEdit(bool withHighlighter = true) {
        view_ = TVorEditFoldedView::CreateOnTop(this, GetCaret());
        if (withHighlighter) {
            highlighter_ = std::make_unique<TVorPasHighlighter>();
            highlighter_->AttachToLines(GetTextBuffer());
            view_->SetHighlighter(highlighter_.get());
        }
    }
    ~TFoldTestEdit() override {
        // The base frees the caret before the text views.
        view_->SetCaret(nullptr);
        if (highlighter_ != nullptr) {
            // Quietly: a destructor sends no notification.
            view_->FoldProvider().SetHighlighter(nullptr);
            highlighter_->DetachFromLines(GetTextBuffer());
        }
    }

    TVorEditFoldedView& View() const { return *view_; }
    TVorPasHighlighter* Pascal() const { return highlighter_.get(); }
    TVorCustomHighlighter* GetHighlighter() override { return highlighter_.get(); }
    TVorEditFoldedView* GetFoldedTextBuffer() override { return view_; }
    TVorEditStrings* GetViewedTextBuffer() override { return view_; }

    // Replaces the text (lines split at "\n") and rescans.
    void SetSource(const std::string& text) {
        std::vector<std::string> lines;
        std::string cur;
        for (char c : text) {
            if (c == '\n') {
                lines.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        lines.push_back(cur);
        SetText(lines);
        Rescan();
    }
    void Rescan() {
        if (highlighter_ == nullptr) return;
        highlighter_->SetCurrentLines(view_->LowerLines());
        highlighter_->ScanRanges();
    }
    bool UndoStep() { return PerformUndoStep(*view_, TVorUndoRedoHooks{}); }
    bool RedoStep() { return PerformRedoStep(*view_, TVorUndoRedoHooks{}); }

private:
    TVorEditFoldedView* view_ = nullptr;  // owned by the views manager
    std::unique_ptr<TVorPasHighlighter> highlighter_;
};

// One flag per text line: hidden or not, from the top-level folds.
inline std::vector<bool> HiddenFlags(TVorTextFoldAVLTree& tree, int32_t lineCount) {
    std::vector<bool> hidden(static_cast<size_t>(lineCount), false);
    for (TVorTextFoldAVLNode f = tree.FirstFold(); f.Node != nullptr; f = f.Next())
        for (int32_t l = f.StartLine; l < f.StartLine + f.HiddenCount(); ++l)
            if (l >= 1 && l <= lineCount) hidden[static_cast<size_t>(l - 1)] = true;
    return hidden;
}

// Checks the tree's own bookkeeping at every depth: order, no overlap, sizes
// (own block or the nested folds' end) and left sums. Returns a description
// of the first fault, or "" when all holds.
inline std::string CheckFoldTree(const TVorTextFoldAVLTree& tree, int32_t lo = INT32_MIN, int32_t hi = INT32_MAX) {
    int32_t prevEnd = INT32_MIN;
    int32_t before = 0;
    for (TVorTextFoldAVLNode f = tree.FirstFold(); f.Node != nullptr; f = f.Next()) {
        std::ostringstream where;
        where << "fold at " << f.StartLine << " (" << f.HiddenCount() << " lines): ";
        if (f.StartLine <= prevEnd) return where.str() + "overlaps the fold before";
        if (f.StartLine < lo || (f.HiddenCount() > 0 && f.EndLine() > hi && lo != INT32_MIN))
            return where.str() + "leaves its enclosing fold";
        if (f.FoldedBefore != before) return where.str() + "wrong hidden lines before";
        int32_t extent = 0;
        if (TVorTextFoldAVLTree* nested = TVorTextFoldAVLTree::NestedTreeOf(f, f.StartLine); nested != nullptr) {
            if (const std::string inner = CheckFoldTree(*nested, f.StartLine, INT32_MAX); !inner.empty())
                return where.str() + "nested: " + inner;
            nested->SetRootPosition(f.StartLine);
            const TVorTextFoldAVLNode last = nested->LastFold();
            extent = last.StartLine - f.StartLine + last.HiddenCount();
        }
        const int32_t expected = std::max({f.OwnLineCount(), 0, extent});
        if (f.HiddenCount() != expected) return where.str() + "size is not its own block or nested end";
        before += f.HiddenCount();
        prevEnd = std::max(prevEnd, f.EndLine());
    }
    return "";
}

// Compares every mapping of the folded view with the flags.
inline void ExpectMappingMatches(TVorEditFoldedView& view, const std::vector<bool>& hidden) {
    const int32_t count = static_cast<int32_t>(hidden.size());
    std::vector<int32_t> viewToText;
    std::vector<int32_t> textToView(hidden.size());
    int32_t lastVisible = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (!hidden[static_cast<size_t>(i)]) {
            lastVisible = static_cast<int32_t>(viewToText.size());
            viewToText.push_back(i);
        }
        textToView[static_cast<size_t>(i)] = hidden[static_cast<size_t>(i)] ? lastVisible : lastVisible;
    }
    ASSERT_EQ(view.GetViewedCount(), static_cast<int32_t>(viewToText.size()));
    for (int32_t v = 0; v < static_cast<int32_t>(viewToText.size()); ++v)
        ASSERT_EQ(view.ViewToTextIndex(v), viewToText[static_cast<size_t>(v)]) << "view index " << v;
    for (int32_t t = 0; t < count; ++t) {
        ASSERT_EQ(view.TextToViewIndex(t), textToView[static_cast<size_t>(t)]) << "text index " << t;
        ASSERT_EQ(view.IsTextLineVisible(t), !hidden[static_cast<size_t>(t)]) << "text index " << t;
    }
    // Moving by visible lines from every visible line, one step each way.
    const int32_t firstVisible = viewToText.empty() ? count : viewToText.front();
    for (size_t v = 0; v < viewToText.size(); ++v) {
        const int32_t t = viewToText[v];
        const int32_t down = v + 1 < viewToText.size() ? viewToText[v + 1] : count;
        const int32_t up = v > 0 ? viewToText[v - 1] : std::max(0, firstVisible);
        ASSERT_EQ(view.TextIndexAddVisibleLines(t, 1), down) << "down from " << t;
        ASSERT_EQ(view.TextIndexAddVisibleLines(t, -1), up) << "up from " << t;
    }
}

}  // namespace vor::test
