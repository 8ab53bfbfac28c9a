#pragma once
// The markup manager: itself a markup, it owns the editor's ordered list of
// markups and forwards every call to them. Context (lines, caret, top line,
// lines in window, repaint method, visibility, text changes, paint lock)
// reaches every markup; the paint protocol reaches only markups that are
// really enabled at the moment of the call. The list order decides merge
// order: a later markup is merged over an earlier one.

#include <cstdint>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "model/edit_markup.h"

namespace vor {

class TVorEditMarkupManager : public TVorEditMarkup {
public:
    explicit TVorEditMarkupManager(TVorEditBase* edit = nullptr);
    // Frees the markups it owns (GetOwnedByManager), in list order.
    ~TVorEditMarkupManager() override;

    void AddMarkup(TVorEditMarkup* markup, bool asFirst = false);
    // Nothing when the markup is not listed; else its caret is cleared and
    // it leaves the list (not freed).
    void RemoveMarkup(TVorEditMarkup* markup);
    // The first markup whose class is exactly T (a subclass does not match).
    template <class T>
    T* MarkupByClass() const {
        return static_cast<T*>(MarkupByClass(std::type_index(typeid(T))));
    }
    TVorEditMarkup* MarkupByClass(std::type_index type) const;

    int32_t Count() const { return static_cast<int32_t>(markupList_.size()); }
    TVorEditMarkup* Markup(int32_t index) const;

    void SetInvalidateLinesMethod(const TVorInvalidateLinesMethod& method) override;
    void SetLines(TVorEditStrings* lines) override;
    void SetTopLine(int32_t line) override;
    void SetLinesInWindow(int32_t count) override;
    void SetCaret(TVorEditCaret* caret) override;
    void DoVisibleChanged(bool visible) override;

    void PrepareMarkupForRow(int32_t row) override;
    void FinishMarkupForRow(int32_t row) override;
    void BeginMarkup() override;
    void EndMarkup() override;
    // Clears the manager's own colour set and returns it; painting takes
    // its colours through the merge operations.
    TVorSelectedColor* GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                  const TVorTokenRtlInfo& rtlInfo) override;
    void GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol, const TVorTokenRtlInfo& rtlInfo,
                                     int32_t& nextPhys, int32_t& nextLog) override;
    void MergeMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol, const TVorTokenBound& endCol,
                                      const TVorTokenRtlInfo& rtlInfo, TVorSelectedColorMergeResult& markup) override;
    void MergeMarkupAttributeAtWrapEnd(int32_t row, const TVorTokenBound& wrapCol,
                                       TVorSelectedColorMergeResult& markup) override;
    void TextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff) override;
    void IncPaintLock() override;
    void DecPaintLock() override;

    std::string ClassName() const override { return "TVorEditMarkupManager"; }

private:
    std::vector<TVorEditMarkup*> markupList_;
    bool listAlive_ = true;
};

}  // namespace vor
