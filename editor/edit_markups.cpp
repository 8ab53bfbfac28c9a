// The editor's markups: creating them with their manager in painting order,
// releasing them, the published colour sets and settings that live in them,
// and the small calls through which the rest of the control keeps them in
// step (text changes, the highlighter, the link modifier, the caret term).

#include <memory>

#include "display/markup/markup_bracket.h"
#include "display/markup/markup_ctrl_mouse_link.h"
#include "display/markup/markup_highlight_all.h"
#include "display/markup/markup_manager.h"
#include "display/markup/markup_special_char.h"
#include "display/markup/markup_special_line.h"
#include "display/markup/markup_word_group.h"
#include "editor/edit.h"
#include "editor/markup_search_engine.h"
#include "model/edit_markup.h"

namespace vor {

// ---------------------------------------------------------------- life

void TCustomVorEdit::CreateMarkups() {
    // Each markup is held here until the manager owns it, so that a failing
    // constructor leaves nothing behind.
    auto highCaret = std::make_unique<TVorEditMarkupHighlightAllCaret>(
        this, std::make_unique<TVorEditSearchMarkupProvider>());
    // `selection_` is the editor's own selection object. The local `selection` created further
    // down is the markup that paints it.
    highCaret->SetSelection(selection_.get());
    auto highAll =
        std::make_unique<TVorEditMarkupHighlightAll>(this, std::make_unique<TVorEditSearchMarkupProvider>());
    auto bracket = std::make_unique<TVorEditMarkupBracket>(this);
    auto wordGroup = std::make_unique<TVorEditMarkupWordGroup>(this);
    auto ctrlMouse = std::make_unique<TVorEditMarkupCtrlMouseLink>(this);
    auto specialLine = std::make_unique<TVorEditMarkupSpecialLine>(this);
    auto selection = std::make_unique<TVorEditMarkupSelection>(selection_.get(), this);
    // GetSelectedColor hands out this same object, so the published selection colour starts with
    // priority 50 throughout.
    selection->MarkupInfoSelection().SetAllPriorities(50);
    auto specialChar = std::make_unique<TVorEditMarkupSpecialChar>(this);

    // The manager asks them in this order; later ones merge over earlier.
    markupManager_ = std::make_unique<TVorEditMarkupManager>(this);
    // Moves one markup into the manager's ownership and returns it with its concrete type, so that
    // the typed member pointers can be set. The unique_ptr lets go only after AddMarkup has
    // returned; if AddMarkup throws, the markup is still freed here.
    auto add = [this](auto& owned) {
        auto* markup = owned.get();
        markupManager_->AddMarkup(markup);
        (void)owned.release();
        return markup;
    };
    // This sequence, not the order of construction above, decides what wins where markups overlap.
    // The selection comes last: on a selected word that is also a highlight-all match, the match
    // colours are merged first and the selection's colours over them. Moving a line here changes
    // how such text looks.
    markupSpecialChar_ = add(specialChar);
    markupSpecialLine_ = add(specialLine);
    markupHighCaret_ = add(highCaret);
    markupHighAll_ = add(highAll);
    markupCtrlMouse_ = add(ctrlMouse);
    markupBracket_ = add(bracket);
    markupWordGroup_ = add(wordGroup);
    selectionMarkup_ = add(selection);
    // The manager works on the view's lines, not on the text buffer, and sends its repaint
    // requests back through the editor's InvalidateLines.
    markupManager_->SetLines(topView_);
    markupManager_->SetCaret(caret_.get());
    markupManager_->SetInvalidateLinesMethod(TVorInvalidateLinesMethod(this, &TCustomVorEdit::InvalidateLines));
}

// The member pointers own nothing and are cleared before the manager goes. Code that runs while
// the markups are being destroyed and comes back to the methods below therefore finds null and
// does nothing, instead of reaching a half-destroyed markup.
void TCustomVorEdit::ReleaseMarkups() {
    // The manager frees the markups it owns; they leave the caret, the
    // selection and the lines' handler lists, which still exist.
    markupHighCaret_ = nullptr;
    markupHighAll_ = nullptr;
    markupBracket_ = nullptr;
    markupWordGroup_ = nullptr;
    markupCtrlMouse_ = nullptr;
    markupSpecialLine_ = nullptr;
    selectionMarkup_ = nullptr;
    markupSpecialChar_ = nullptr;
    // reset() nulls the pointer before it deletes the manager, so the test in MarkupsTextChanged
    // already fails during the destruction.
    markupManager_.reset();
}

// ---------------------------------------------------------------- keeping them in step

void TCustomVorEdit::MarkupsCaretTermCheck() {
    // Skipped while painting is locked. DecPaintLock calls this again when the lock is back at 0
    // and the window is ready, after it has moved the caret back inside the text, so a burst of
    // changes costs one update of the term.
    if (paintLock_ == 0 && markupHighCaret_ != nullptr) markupHighCaret_->UpdateCaretTerm();
}

void TCustomVorEdit::MarkupsTextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff) {
    // Without a manager, that is before CreateMarkups and after ReleaseMarkups, a text change
    // needs no forwarding.
    if (markupManager_) markupManager_->TextChanged(firstLine, lastLine, countDiff);
}

void TCustomVorEdit::MarkupsSetHighlighter(TVorCustomHighlighter* value) {
    // The highlighter goes to these two markups alone. A null value is passed on too, so it
    // replaces the one set before.
    if (markupHighCaret_ != nullptr) markupHighCaret_->SetHighlighter(value);
    if (markupWordGroup_ != nullptr) markupWordGroup_->SetHighlighter(value);
}

void TCustomVorEdit::MarkupsUpdateCtrlState(TShiftState shift) {
    if (markupCtrlMouse_ != nullptr) markupCtrlMouse_->UpdateCtrlState(shift);
}

void TCustomVorEdit::ToggleMarkupWord() {
    if (markupHighCaret_ != nullptr) markupHighCaret_->ToggleCurrentWord();
}

// ---------------------------------------------------------------- published colour sets

TVorSelectedColor* TCustomVorEdit::GetSelectedColor() {
    // The pointer leads straight into the markup: the caller does not own it, must not keep it
    // past ReleaseMarkups, and gets null while there is no markup. The other colour getters below
    // work the same way.
    return selectionMarkup_ != nullptr ? &selectionMarkup_->MarkupInfoSelection() : nullptr;
}

void TCustomVorEdit::SetSelectedColor(TVorSelectedColor* value) {
    // The values are copied into the markup's own set, so the caller keeps its object. A null
    // value changes nothing, and a colour given while no markup exists is dropped rather than kept
    // for later.
    if (value != nullptr && selectionMarkup_ != nullptr) selectionMarkup_->MarkupInfoSelection().Assign(*value);
}

TVorSelectedColor* TCustomVorEdit::IncrementColor() {
    // This set lives in the selection markup as well, beside the selected colour, so both appear
    // and vanish together.
    return selectionMarkup_ != nullptr ? &selectionMarkup_->MarkupInfoIncr() : nullptr;
}

void TCustomVorEdit::SetIncrementColor(const TVorSelectedColor* value) {
    if (value != nullptr && selectionMarkup_ != nullptr) selectionMarkup_->MarkupInfoIncr().Assign(*value);
}

TVorSelectedColor* TCustomVorEdit::HighlightAllColor() {
    return markupHighAll_ != nullptr ? &markupHighAll_->MarkupInfo() : nullptr;
}

void TCustomVorEdit::SetHighlightAllColor(const TVorSelectedColor* value) {
    if (value != nullptr && markupHighAll_ != nullptr) markupHighAll_->MarkupInfo().Assign(*value);
}

TVorSelectedColor* TCustomVorEdit::BracketMatchColor() {
    return markupBracket_ != nullptr ? &markupBracket_->MarkupInfo() : nullptr;
}

void TCustomVorEdit::SetBracketMatchColor(const TVorSelectedColor* value) {
    if (value != nullptr && markupBracket_ != nullptr) markupBracket_->MarkupInfo().Assign(*value);
}

TVorSelectedColor* TCustomVorEdit::MouseLinkColor() {
    return markupCtrlMouse_ != nullptr ? &markupCtrlMouse_->MarkupInfo() : nullptr;
}

void TCustomVorEdit::SetMouseLinkColor(const TVorSelectedColor* value) {
    if (value != nullptr && markupCtrlMouse_ != nullptr) markupCtrlMouse_->MarkupInfo().Assign(*value);
}

TVorSelectedColor* TCustomVorEdit::LineHighlightColor() {
    return markupSpecialLine_ != nullptr ? &markupSpecialLine_->LineHighlightInfo() : nullptr;
}

void TCustomVorEdit::SetLineHighlightColor(const TVorSelectedColor* value) {
    if (value != nullptr && markupSpecialLine_ != nullptr) markupSpecialLine_->LineHighlightInfo().Assign(*value);
}

TVorEditBracketHighlightStyle TCustomVorEdit::BracketHighlightStyle() const {
    // The style is stored in the markup alone; without one the answer is sbhsBoth, whatever was
    // set before.
    return markupBracket_ != nullptr ? markupBracket_->HighlightStyle() : TVorEditBracketHighlightStyle::sbhsBoth;
}

void TCustomVorEdit::SetBracketHighlightStyle(TVorEditBracketHighlightStyle value) {
    if (markupBracket_ != nullptr) markupBracket_->SetHighlightStyle(value);
}

void TCustomVorEdit::SetOnSpecialLineColors(TSpecialLineColorsEvent value) {
    OnSpecialLineColors = std::move(value);
    if (markupSpecialLine_ != nullptr) {
        // Copied from the member, because `value` has been moved from. The editor keeps its own
        // handler even when there is no markup to receive it.
        markupSpecialLine_->OnSpecialLineColors = OnSpecialLineColors;
        // A new handler may colour any line differently, so the repaint request names no
        // particular line.
        InvalidateLines(-1, -1);
    }
}

void TCustomVorEdit::SetOnSpecialLineMarkup(TSpecialLineMarkupEvent value) {
    OnSpecialLineMarkup = std::move(value);
    if (markupSpecialLine_ != nullptr) {
        // As with the colours handler, the member is the source here, since `value` is already
        // moved from.
        markupSpecialLine_->OnSpecialLineMarkup = OnSpecialLineMarkup;
        InvalidateLines(-1, -1);
    }
}

}  // namespace vor
