/*
 * Carries the token and line-mapping calls of a paint pass down a chain of display views. The base
 * view hands each call to the view below, the Ex view also remembers the highlighter and the line
 * of the current pass, and the buffer ends the chain by reading the store. Rows are prepared
 * lazily: choosing a line only records it, and the highlighter is positioned when the first token
 * is asked for. The buffer therefore relies on the order init, line, tokens, finish.
 */
#include "text/display_view.h"

#include "base/editor_types.h"
#include "text/edit_string_list.h"

namespace vor {

namespace {

// Being noreturn, it lets the mapping methods use lowerView_ right after their test. They throw
// because an index made up as a default would look like a real line.
[[noreturn]] void NoLowerView() { throw EVorEditError("Display view without a lower view"); }

}  // namespace

// --- TVorDisplayView -------------------------------------------------------------

void TVorDisplayView::InitHighlighterTokens(TVorHighlighterTokenSource* highlighter) {
    if (lowerView_ != nullptr) lowerView_->InitHighlighterTokens(highlighter);
}

void TVorDisplayView::SetHighlighterTokensLine(int32_t viewLine, int32_t& realLine, int32_t& startBytePos,
                                               int32_t& lineByteLen) {
    if (lowerView_ != nullptr) lowerView_->SetHighlighterTokensLine(viewLine, realLine, startBytePos, lineByteLen);
}

void TVorDisplayView::FinishHighlighterTokens() {
    if (lowerView_ != nullptr) lowerView_->FinishHighlighterTokens();
}

bool TVorDisplayView::GetNextHighlighterToken(TVorViewToken& token) {
    if (lowerView_ != nullptr) return lowerView_->GetNextHighlighterToken(token);
    // Answering false ends the reader's loop over the row.
    return false;
}

int32_t TVorDisplayView::GetLinesCount() { return lowerView_ != nullptr ? lowerView_->GetLinesCount() : 0; }

TColor TVorDisplayView::GetDrawDividerInfo() {
    return lowerView_ != nullptr ? lowerView_->GetDrawDividerInfo() : clNone;
}

TVorLineRange TVorDisplayView::TextToViewIndex(int32_t textIndex) {
    if (lowerView_ == nullptr) NoLowerView();
    return lowerView_->TextToViewIndex(textIndex);
}

int32_t TVorDisplayView::ViewToTextIndex(int32_t viewIndex) {
    if (lowerView_ == nullptr) NoLowerView();
    return lowerView_->ViewToTextIndex(viewIndex);
}

int32_t TVorDisplayView::ViewToTextIndexEx(int32_t viewIndex, TVorLineRange& viewRange) {
    if (lowerView_ == nullptr) NoLowerView();
    return lowerView_->ViewToTextIndexEx(viewIndex, viewRange);
}

// --- TVorDisplayViewEx -------------------------------------------------------------

void TVorDisplayViewEx::InitHighlighterTokens(TVorHighlighterTokenSource* highlighter) {
    highlighter_ = highlighter;
    // No line is chosen yet; -1 stands until SetInitializedLine is called.
    initializedLine_ = -1;
    // Kept apart from the pointer because a null highlighter is a valid pass: the buffer then
    // delivers plain text.
    tokensActive_ = true;
    TVorDisplayView::InitHighlighterTokens(highlighter);
}

void TVorDisplayViewEx::FinishHighlighterTokens() {
    // The highlighter is not owned, so the pointer is dropped with the pass; from here on the
    // buffer's GetNextHighlighterToken answers false.
    highlighter_ = nullptr;
    tokensActive_ = false;
    TVorDisplayView::FinishHighlighterTokens();
}

// --- TVorDisplayBuffer ---------------------------------------------------------------

void TVorDisplayBuffer::SetHighlighterTokensLine(int32_t viewLine, int32_t& realLine, int32_t& startBytePos,
                                                 int32_t& lineByteLen) {
    SetInitializedLine(viewLine);
    realLine = viewLine;
    startBytePos = 1;
    // A length in bytes, not in characters or cells.
    lineByteLen = static_cast<int32_t>(lines_->LineView(viewLine).size());
    // Makes the next token request start the line afresh, even if the same line was read before.
    atLineStart_ = true;
}

bool TVorDisplayBuffer::GetNextHighlighterToken(TVorViewToken& token) {
    if (!TokensActive()) return false;
    TVorHighlighterTokenSource* highlighter = CurrentHighlighter();
    const int32_t line = InitializedLine();
    // Without a highlighter the whole line is one token: "abc" gives one token of length 3, and
    // the next call answers false.
    if (highlighter == nullptr) {
        if (!atLineStart_) return false;
        atLineStart_ = false;
        // A line that is not in the store (any more) shows as empty.
        const std::string_view text = lines_->LineView(line);
        token.TextStart = text.data();
        token.ByteLength = static_cast<int32_t>(text.size());
        token.Attr = nullptr;
        return true;
    }
    if (atLineStart_) {
        // One highlighter serves several editors: the line comes from this
        // buffer's store whichever store it scanned last.
        highlighter->SetCurrentLines(lines_);
        // Must come after SetCurrentLines, since the index only means something in this store.
        highlighter->StartAtLine(line);
        atLineStart_ = false;
    }
    // Nothing advances here, so with an end-of-line attribute each further call returns the same
    // empty token and true. A reader has to stop at the first token without text or it would loop
    // forever.
    if (highlighter->GetEol()) {
        token.TextStart = nullptr;
        token.ByteLength = 0;
        token.Attr = highlighter->GetEndOfLineAttribute();
        return token.Attr != nullptr;
    }
    // Text and attribute are fetched before Next, which moves the highlighter on to the following
    // token.
    highlighter->GetTokenRef(token.TextStart, token.ByteLength);
    token.Attr = highlighter->GetTokenAttribute();
    highlighter->Next();
    return true;
}

int32_t TVorDisplayBuffer::GetLinesCount() { return lines_->Count(); }

TColor TVorDisplayBuffer::GetDrawDividerInfo() {
    TVorHighlighterTokenSource* highlighter = CurrentHighlighter();
    if (highlighter == nullptr) return clNone;
    // Uses the recorded line, so it has to be asked after SetHighlighterTokensLine for that row.
    return highlighter->GetDividerAtLine(InitializedLine());
}

// At the bottom view lines and text lines are the same, so the mappings return the index as given,
// without checking it against the line count.
TVorLineRange TVorDisplayBuffer::TextToViewIndex(int32_t textIndex) { return TVorLineRange{textIndex, textIndex}; }

int32_t TVorDisplayBuffer::ViewToTextIndex(int32_t viewIndex) { return viewIndex; }

int32_t TVorDisplayBuffer::ViewToTextIndexEx(int32_t viewIndex, TVorLineRange& viewRange) {
    viewRange = TVorLineRange{viewIndex, viewIndex};
    return viewIndex;
}

}  // namespace vor
