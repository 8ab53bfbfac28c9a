#pragma once
// The gutter test editor with the folded view on top of its text views and
// a Pascal highlighter, for the fold column.

#include <memory>
#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "display/gutter_test_editor.h"
#include "highlight/pascal_highlighter.h"

namespace vor::test {

class TGutterFoldTestEdit : public TGutterTestEdit {
public:
    TGutterFoldTestEdit() {
        view_ = TVorEditFoldedView::CreateOnTop(this, GetCaret());
        highlighter_ = std::make_unique<TVorPasHighlighter>();
        highlighter_->AttachToLines(GetTextBuffer());
        view_->SetHighlighter(highlighter_.get());
    }
    ~TGutterFoldTestEdit() override {
        view_->SetCaret(nullptr);
        view_->FoldProvider().SetHighlighter(nullptr);
        highlighter_->DetachFromLines(GetTextBuffer());
    }

    TVorEditFoldedView& View() const { return *view_; }
    TVorCustomHighlighter* GetHighlighter() override { return highlighter_.get(); }
    TVorEditFoldedView* GetFoldedTextBuffer() override { return view_; }
    TVorEditStrings* GetViewedTextBuffer() override { return view_; }

    // Replaces the text, rescans and shows the window from the top line.
    void SetSource(const std::vector<std::string>& lines) {
        SetText(lines);
        highlighter_->SetCurrentLines(view_->LowerLines());
        highlighter_->ScanRanges();
        SyncWindow();
    }
    // The folded view's window follows the test editor's metrics.
    void SyncWindow() {
        view_->SetTopTextLine(topLine - 1);
        view_->SetLinesInWindow(linesInWindow);
        view_->RefreshWindowMaps();
    }

private:
    TVorEditFoldedView* view_ = nullptr;  // owned by the views manager
    std::unique_ptr<TVorPasHighlighter> highlighter_;
};

}  // namespace vor::test
