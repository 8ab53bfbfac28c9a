/*
 * Keeps the editor's own simple settings and passes selection queries to the selection object the
 * derived control hands in. Changes that matter on screen or to listeners go out through virtual
 * calls the derived control implements. The friend getters at the end forward to their editor,
 * looking it up on each call.
 */
#include "model/edit_base.h"

#include "model/edit_friend.h"
#include "model/edit_selection.h"

namespace vor {

namespace {
// Only the address is passed on, beside the editor pointer, when the change handler is built; the
// value 0 is not read here.
const char kBookMarkOptionsTag = 0;
}  // namespace

TVorEditorRef EditorRefOf(TVorEditBase* editor) { return editor != nullptr ? editor->Ref() : TVorEditorRef(); }

TVorEditBase::TVorEditBase() : bookMarkOptions_(std::make_unique<TVorBookMarkOpt>(this)) {
    // Set once the options exist, because a change ends in InvalidateGutter, which is pure virtual
    // here and needs the derived editor to be constructed.
    bookMarkOptions_->SetOnChange(TVorNotifyEvent(this, &kBookMarkOptionsTag,
                                                  [this](TVorObject* sender) { BookMarkOptionsChanged(sender); }));
}

// Resetting in the body frees the options while every other member, including the anchor, still
// exists.
TVorEditBase::~TVorEditBase() { bookMarkOptions_.reset(); }

void TVorEditBase::BookMarkOptionsChanged(TVorObject* /*sender*/) { InvalidateGutter(); }

bool TVorEditBase::SelAvail() const { return selection_ != nullptr && selection_->SelAvail(); }

std::string TVorEditBase::GetSelText() const { return selection_ != nullptr ? selection_->SelText() : std::string(); }

void TVorEditBase::SetHideSelection(bool value) {
    if (value == hideSelection_) return;
    hideSelection_ = value;
    Invalidate();
}

void TVorEditBase::SetMouseOptions(TVorEditorMouseOptions value) {
    if (value != mouseOptions_) mouseOptions_ = value;
}

void TVorEditBase::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    // Stored before the report, so a status handler that asks GetReadOnly gets the new value.
    readOnly_ = value;
    StatusChanged({scReadOnly});
}

void TVorEditBase::SetExtraCharSpacing(int32_t value) { extraCharSpacing_ = value; }

void TVorEditBase::SetExtraLineSpacing(int32_t value) { extraLineSpacing_ = value; }

// ---------------------------------------------------------------- friend

// Without an editor each answers nullptr.
TVorEditStrings* TVorEditFriend::GetViewedTextBuffer() const {
    return friendEditor_ != nullptr ? friendEditor_->GetViewedTextBuffer() : nullptr;
}
TVorEditMarkupManager* TVorEditFriend::GetMarkupManager() const {
    return friendEditor_ != nullptr ? friendEditor_->GetMarkupManager() : nullptr;
}
TVorEditSelection* TVorEditFriend::GetSelection() const {
    return friendEditor_ != nullptr ? friendEditor_->Selection() : nullptr;
}
TVorEditStringList* TVorEditFriend::GetTextBuffer() const {
    return friendEditor_ != nullptr ? friendEditor_->GetTextBuffer() : nullptr;
}
TVorEditCaret* TVorEditFriend::GetCaret() const { return friendEditor_ != nullptr ? friendEditor_->GetCaret() : nullptr; }
TVorEditFoldedView* TVorEditFriend::GetFoldedView() const {
    return friendEditor_ != nullptr ? friendEditor_->GetFoldedTextBuffer() : nullptr;
}

}  // namespace vor
