#pragma once
// Marks the keywords that open and close the code block at the caret (and
// a keyword that closes one block and opens the next), as the fold
// highlighter reports them: only block types configured for this markup
// take part.

#include <cstdint>
#include <string>

#include "base/int_helpers.h"
#include "model/edit_markup.h"

namespace vor {

class TVorCustomHighlighter;
class TVorCustomFoldHighlighter;
class TVorFoldNodeInfoList;
struct TVorFoldNode;

// A marked word: line (1-based; -1 = none), first byte column and the byte
// column after the word.
struct TVorMarkupWordInfo {
    int32_t Y = -1;
    int32_t X1 = 0;
    int32_t X2 = 0;
    friend bool operator==(const TVorMarkupWordInfo&, const TVorMarkupWordInfo&) = default;
};

class TVorEditMarkupWordGroup : public TVorEditMarkup {
public:
    explicit TVorEditMarkupWordGroup(TVorEditBase* edit = nullptr);

    const TVorMarkupWordInfo& WordOpen() const { return wordOpen_; }
    const TVorMarkupWordInfo& WordClose() const { return wordClose_; }
    const TVorMarkupWordInfo& WordThird() const { return wordThird_; }
    TVorCustomHighlighter* Highlighter() const { return highlighter_; }
    // The editor passes every new highlighter.
    void SetHighlighter(TVorCustomHighlighter* value);
    bool NeedUpdate() const { return needUpdate_; }

    // The words of the block at the caret (byte column, line); all line -1
    // when there is none.
    void FindMatchingWords(TPoint caret, TVorMarkupWordInfo& wordOpen, TVorMarkupWordInfo& wordClose,
                           TVorMarkupWordInfo& wordThird);
    void UpdateWords();
    // Line, then first column, then end column: -1, 0, 1.
    static int32_t CompareWords(const TVorMarkupWordInfo& a, const TVorMarkupWordInfo& b);

    void DoEnabledChanged(TVorObject* sender) override;
    void DoCaretChanged(TVorObject* sender) override;
    void DoTopLineChanged(int32_t oldTopLine) override;
    void DoLinesInWindoChanged(int32_t oldLinesInWindow) override;
    void DoTextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff) override;
    void DoMarkupChanged(TVorSelectedColor* markup) override;
    void DoVisibleChanged(bool visible) override;
    void DecPaintLock() override;
    TVorSelectedColor* GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                  const TVorTokenRtlInfo& rtlInfo) override;
    void GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol, const TVorTokenRtlInfo& rtlInfo,
                                     int32_t& nextPhys, int32_t& nextLog) override;
    std::string ClassName() const override { return "TVorEditMarkupWordGroup"; }

protected:
    bool HandlesCaretChanges() const override { return true; }

private:
    TVorCustomFoldHighlighter* FoldHighlighter() const;
    // The partner of a closing node, searched backwards; of an opening one,
    // forwards. Invalid entry (fnaInvalid) when none.
    bool SearchBackwards(TVorCustomFoldHighlighter& hl, const TVorFoldNode& close, TVorFoldNode& result);
    bool SearchForwards(TVorCustomFoldHighlighter& hl, const TVorFoldNode& open, TVorFoldNode& result);

    TVorMarkupWordInfo wordOpen_;
    TVorMarkupWordInfo wordClose_;
    TVorMarkupWordInfo wordThird_;
    TVorCustomHighlighter* highlighter_ = nullptr;  // not owned
    bool needUpdate_ = false;
    bool forceInvalidate_ = false;
};

}  // namespace vor
