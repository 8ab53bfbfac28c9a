#include "text/display_view.h"

#include "base/editor_types.h"
#include "text/edit_string_list.h"

namespace vor {

namespace {

[[noreturn]] void NoLowerView() { throw EVorEditError("Display view without a lower view"); }

}  // namespace

// --- TVorDisplayView -------------------------------------------------------------

void TVorDisplayView::InitHighlighterTokens(TVorHighlighterTokenSource* highlighter) {
    if (fLowerView != nullptr) fLowerView->InitHighlighterTokens(highlighter);
}

void TVorDisplayView::SetHighlighterTokensLine(int32_t viewLine, int32_t& realLine, int32_t& startBytePos,
                                               int32_t& lineByteLen) {
    if (fLowerView != nullptr) fLowerView->SetHighlighterTokensLine(viewLine, realLine, startBytePos, lineByteLen);
}

void TVorDisplayView::FinishHighlighterTokens() {
    if (fLowerView != nullptr) fLowerView->FinishHighlighterTokens();
}

bool TVorDisplayView::GetNextHighlighterToken(TVorViewToken& token) {
    if (fLowerView != nullptr) return fLowerView->GetNextHighlighterToken(token);
    return false;
}

int32_t TVorDisplayView::GetLinesCount() { return fLowerView != nullptr ? fLowerView->GetLinesCount() : 0; }

TColor TVorDisplayView::GetDrawDividerInfo() {
    return fLowerView != nullptr ? fLowerView->GetDrawDividerInfo() : clNone;
}

TVorLineRange TVorDisplayView::TextToViewIndex(int32_t textIndex) {
    if (fLowerView == nullptr) NoLowerView();
    return fLowerView->TextToViewIndex(textIndex);
}

int32_t TVorDisplayView::ViewToTextIndex(int32_t viewIndex) {
    if (fLowerView == nullptr) NoLowerView();
    return fLowerView->ViewToTextIndex(viewIndex);
}

int32_t TVorDisplayView::ViewToTextIndexEx(int32_t viewIndex, TVorLineRange& viewRange) {
    if (fLowerView == nullptr) NoLowerView();
    return fLowerView->ViewToTextIndexEx(viewIndex, viewRange);
}

// --- TVorDisplayViewEx -------------------------------------------------------------

void TVorDisplayViewEx::InitHighlighterTokens(TVorHighlighterTokenSource* highlighter) {
    fHighlighter = highlighter;
    fInitializedLine = -1;
    fTokensActive = true;
    TVorDisplayView::InitHighlighterTokens(highlighter);
}

void TVorDisplayViewEx::FinishHighlighterTokens() {
    fHighlighter = nullptr;
    fTokensActive = false;
    TVorDisplayView::FinishHighlighterTokens();
}

// --- TVorDisplayBuffer ---------------------------------------------------------------

void TVorDisplayBuffer::SetHighlighterTokensLine(int32_t viewLine, int32_t& realLine, int32_t& startBytePos,
                                                 int32_t& lineByteLen) {
    SetInitializedLine(viewLine);
    realLine = viewLine;
    startBytePos = 1;
    lineByteLen = static_cast<int32_t>(fLines->LineView(viewLine).size());
    fAtLineStart = true;
}

bool TVorDisplayBuffer::GetNextHighlighterToken(TVorViewToken& token) {
    if (!TokensActive()) return false;
    TVorHighlighterTokenSource* highlighter = CurrentHighlighter();
    const int32_t line = InitializedLine();
    if (highlighter == nullptr) {
        if (!fAtLineStart) return false;
        fAtLineStart = false;
        // A line that is not in the store (any more) shows as empty.
        const std::string_view text = fLines->LineView(line);
        token.TextStart = text.data();
        token.ByteLength = static_cast<int32_t>(text.size());
        token.Attr = nullptr;
        return true;
    }
    if (fAtLineStart) {
        // One highlighter serves several editors: the line comes from this
        // buffer's store whichever store it scanned last.
        highlighter->SetCurrentLines(fLines);
        highlighter->StartAtLine(line);
        fAtLineStart = false;
    }
    if (highlighter->GetEol()) {
        token.TextStart = nullptr;
        token.ByteLength = 0;
        token.Attr = highlighter->GetEndOfLineAttribute();
        return token.Attr != nullptr;
    }
    highlighter->GetTokenRef(token.TextStart, token.ByteLength);
    token.Attr = highlighter->GetTokenAttribute();
    highlighter->Next();
    return true;
}

int32_t TVorDisplayBuffer::GetLinesCount() { return fLines->Count(); }

TColor TVorDisplayBuffer::GetDrawDividerInfo() {
    TVorHighlighterTokenSource* highlighter = CurrentHighlighter();
    if (highlighter == nullptr) return clNone;
    return highlighter->GetDividerAtLine(InitializedLine());
}

TVorLineRange TVorDisplayBuffer::TextToViewIndex(int32_t textIndex) { return TVorLineRange{textIndex, textIndex}; }

int32_t TVorDisplayBuffer::ViewToTextIndex(int32_t viewIndex) { return viewIndex; }

int32_t TVorDisplayBuffer::ViewToTextIndexEx(int32_t viewIndex, TVorLineRange& viewRange) {
    viewRange = TVorLineRange{viewIndex, viewIndex};
    return viewIndex;
}

}  // namespace vor
