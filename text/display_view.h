#pragma once
// The display view chain: the text area pulls the tokens of each visible row
// through a chain of display views, one per text layer that changes what is
// shown. Each view maps the request or adds its layer's part and passes the
// rest down through LowerView; at the bottom TVorDisplayBuffer reads the line
// from the line store and asks the highlighter (through the token-source
// interface, so this layer never depends on the highlighter classes).
//
// Calling order per paint pass: InitHighlighterTokens once; per row
// SetHighlighterTokensLine, GetNextHighlighterToken until it answers false,
// GetDrawDividerInfo; finally FinishHighlighterTokens. After the last token
// of a line one more empty token (no text) carries the end-of-line attribute;
// readers treat the first token without text as the last one.

#include <cstdint>

#include "base/color.h"
#include "base/object.h"
#include "text/highlighter_token_source.h"

namespace vor {

class TVorEditStringList;
class TVorHighlighterAttributes;  // defined by the highlighter layer

// One run of a display line.
struct TVorViewToken {
    const char* TextStart = nullptr;  // first byte inside the line text, or nullptr
    int32_t ByteLength = 0;
    TVorHighlighterAttributes* Attr = nullptr;  // not owned; nullptr for none
};

// The view lines that one text line covers.
struct TVorLineRange {
    int32_t Top = 0;
    int32_t Bottom = 0;
    friend bool operator==(const TVorLineRange&, const TVorLineRange&) = default;
};

class TVorDisplayView : public TVorObject {
public:
    // Each operation passes the call down; without a lower view it answers
    // the stated default.
    virtual void InitHighlighterTokens(TVorHighlighterTokenSource* highlighter);  // nothing
    virtual void SetHighlighterTokensLine(int32_t viewLine, int32_t& realLine, int32_t& startBytePos,
                                          int32_t& lineByteLen);  // nothing
    virtual void FinishHighlighterTokens();                        // nothing
    virtual bool GetNextHighlighterToken(TVorViewToken& token);   // false
    virtual int32_t GetLinesCount();                               // 0
    virtual TColor GetDrawDividerInfo();                           // clNone
    // These need a lower view (EVorEditError without one).
    virtual TVorLineRange TextToViewIndex(int32_t textIndex);
    virtual int32_t ViewToTextIndex(int32_t viewIndex);
    virtual int32_t ViewToTextIndexEx(int32_t viewIndex, TVorLineRange& viewRange);

    TVorDisplayView* LowerView() const { return lowerView_; }
    void SetLowerView(TVorDisplayView* view) { lowerView_ = view; }

private:
    TVorDisplayView* lowerView_ = nullptr;  // not owned
};

class TVorDisplayViewEx : public TVorDisplayView {
public:
    void InitHighlighterTokens(TVorHighlighterTokenSource* highlighter) override;
    void FinishHighlighterTokens() override;
    // Records the line for which tokens are delivered.
    void SetInitializedLine(int32_t line) { initializedLine_ = line; }

    bool TokensActive() const { return tokensActive_; }
    TVorHighlighterTokenSource* CurrentHighlighter() const { return highlighter_; }
    int32_t InitializedLine() const { return initializedLine_; }

private:
    bool tokensActive_ = false;
    TVorHighlighterTokenSource* highlighter_ = nullptr;  // not owned
    int32_t initializedLine_ = -1;
};

// The bottom view, owned by the line store.
class TVorDisplayBuffer : public TVorDisplayViewEx {
public:
    explicit TVorDisplayBuffer(TVorEditStringList* lines) : lines_(lines) {}

    void SetHighlighterTokensLine(int32_t viewLine, int32_t& realLine, int32_t& startBytePos,
                                  int32_t& lineByteLen) override;
    bool GetNextHighlighterToken(TVorViewToken& token) override;
    int32_t GetLinesCount() override;
    TColor GetDrawDividerInfo() override;
    TVorLineRange TextToViewIndex(int32_t textIndex) override;
    int32_t ViewToTextIndex(int32_t viewIndex) override;
    int32_t ViewToTextIndexEx(int32_t viewIndex, TVorLineRange& viewRange) override;

private:
    TVorEditStringList* lines_;  // not owned; the store owns this view
    bool atLineStart_ = false;
};

}  // namespace vor
