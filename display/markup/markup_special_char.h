#pragma once
// Colours runs of spaces and tabs while visible special characters are on.
// Its colour set starts empty, so it shows nothing until the application
// gives it colours; the editor switches it with its show-special-characters
// option.

#include <cstdint>
#include <string>

#include "base/editor_types.h"
#include "model/edit_markup.h"

namespace vor {

class TVorEditMarkupSpecialChar : public TVorEditMarkup {
public:
    explicit TVorEditMarkupSpecialChar(TVorEditBase* edit = nullptr);

    TVorVisibleSpecialChars VisibleSpecialChars() const { return visibleSpecialChars_; }
    // A changed set repaints the whole editor.
    void SetVisibleSpecialChars(TVorVisibleSpecialChars value);
    // The cached RealEnabled.
    bool HasMarkup() const { return hasMarkup_; }
    // The current run of the prepared row: [RunStart, RunEnd) byte columns;
    // -1 none.
    int32_t RunStart() const { return runStart_; }
    int32_t RunEnd() const { return runEnd_; }

    void DoEnabledChanged(TVorObject* sender) override;
    void DoMarkupChanged(TVorSelectedColor* markup) override;
    void PrepareMarkupForRow(int32_t row) override;
    TVorSelectedColor* GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                  const TVorTokenRtlInfo& rtlInfo) override;
    void GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol, const TVorTokenRtlInfo& rtlInfo,
                                     int32_t& nextPhys, int32_t& nextLog) override;
    std::string ClassName() const override { return "TVorEditMarkupSpecialChar"; }

private:
    bool IsSpecial(int32_t column) const;
    bool Active() const { return !lineText_.empty() && hasMarkup_ && !visibleSpecialChars_.Empty(); }
    void RepaintAll();

    TVorVisibleSpecialChars visibleSpecialChars_;
    bool hasMarkup_ = false;
    std::string lineText_;
    int32_t runStart_ = -1;
    int32_t runEnd_ = -1;
};

}  // namespace vor
