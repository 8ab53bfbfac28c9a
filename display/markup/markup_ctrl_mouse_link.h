#pragma once
// Marks the word under the mouse as a link while the link modifier is held
// (Ctrl, or the modifier of a mouse-link binding) and the editor confirms
// the word as a link; shows the hand cursor over it. The link leaves when
// the modifier is released, the mouse leaves the word or the text changes.

#include <cstdint>
#include <string>

#include "base/int_helpers.h"
#include "base/shift_state.h"
#include "model/edit_markup.h"

namespace vor {

class TVorEditMouseActions;

class TVorEditMarkupCtrlMouseLink : public TVorEditMarkup {
public:
    explicit TVorEditMarkupCtrlMouseLink(TVorEditBase* edit = nullptr);
    ~TVorEditMarkupCtrlMouseLink() override;

    int32_t LinkLine() const { return linkLine_; }
    int32_t LinkStart() const { return linkStart_; }
    int32_t LinkEnd() const { return linkEnd_; }
    bool IsLink() const { return isLink_; }
    int32_t LinkCursor() const { return linkCursor_; }
    bool CtrlActive() const { return ctrlActive_; }
    TPoint LastMouseCaret() const { return lastMouseCaret_; }
    TPoint LastMouseCaretLogical() const { return lastMouseCaretLogical_; }

    // The mouse moved to a (physical column, line) point; (-1, -1) none.
    void SetLastMouseCaret(TPoint value);
    // The modifier test on the current keyboard with every binding
    // counting; true when a link is shown under the mouse.
    bool IsMouseOverLink();
    // From key down and key up.
    void UpdateCtrlState(TShiftState shift);
    // The modifier test on the current keyboard state, then the link.
    void UpdateCtrlMouse();
    // Stores a changed cursor and asks the editor to refresh the mouse cursor.
    void SetLinkCursor(int32_t value);

    void SetLines(TVorEditStrings* lines) override;
    void DoEnabledChanged(TVorObject* sender) override;
    void DoMarkupChanged(TVorSelectedColor* markup) override;
    TVorSelectedColor* GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                  const TVorTokenRtlInfo& rtlInfo) override;
    void GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol, const TVorTokenRtlInfo& rtlInfo,
                                     int32_t& nextPhys, int32_t& nextLog) override;
    std::string ClassName() const override { return "TVorEditMarkupCtrlMouseLink"; }

protected:
    // The keyboard's modifiers now (the toolkit's answer); tests replace it.
    virtual TShiftState CurrentShiftState() const;

private:
    // Whether the link modifier is held in `shift`. forShow: only bindings
    // whose option value is 0 count.
    bool IsCtrlMouseShiftState(TShiftState shift, bool forShow);
    void UpdateLink();
    void RepaintLinkLine();
    void LinesModified(TVorEditStrings* sender, int32_t first, int32_t newCount, int32_t oldCount);
    void QueryMouseCursor(TVorObject* sender, TPoint location, int32_t& cursor, int32_t& priority,
                          TVorObject*& setBy);

    int32_t linkLine_ = -1;
    int32_t linkStart_ = 0;
    int32_t linkEnd_ = 0;
    bool isLink_ = false;
    int32_t linkCursor_ = 0;
    bool ctrlActive_ = false;
    TPoint lastMouseCaret_{-1, -1};
    TPoint lastMouseCaretLogical_{-1, -1};
    TVorEditStrings* registeredLines_ = nullptr;
};

}  // namespace vor
