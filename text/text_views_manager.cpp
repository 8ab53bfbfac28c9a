/*
 * Keeps a stack of view layers over a text buffer, together with lists, one per notify reason, of
 * the handlers registered through it. Adding a layer or setting a different buffer that is not
 * null relinks the whole stack and then reports its top. Handler changes go to the lists and to
 * the buffer alike, so the lists tell what has to be moved when the buffer is exchanged.
 */
#include "text/text_views_manager.h"

#include <algorithm>
#include <utility>

#include "base/range_error.h"
#include "text/display_view.h"
#include "text/edit_strings_linked.h"

namespace vor {

TVorTextViewsManager::TVorTextViewsManager(TVorEditStringListBase* textBuffer,
                                           TVorTopViewChangedEvent onTopViewChanged)
    : onTopViewChanged_(std::move(onTopViewChanged)) {
    // The lists and the stack are still empty, so this only stores the pointer; the top view event
    // is not raised during construction.
    SetTextBuffer(textBuffer);
}

TVorTextViewsManager::~TVorTextViewsManager() {
    // The handlers go first, so the buffer no longer calls them while the layers are being
    // destroyed. A buffer that is still set must therefore be alive at this point.
    SetTextBuffer(nullptr);
    // From the top down: a layer may still reach the layers below it (and
    // this manager) while it is destroyed.
    while (!textViews_.empty()) {
        std::unique_ptr<TVorEditStringsLinked> view = std::move(textViews_.back());
        // The layer leaves the stack before it is destroyed, so Count and TopView do not include
        // it if they are asked meanwhile.
        textViews_.pop_back();
        view.reset();
    }
}

TVorEditStringsLinked* TVorTextViewsManager::AddTextView(std::unique_ptr<TVorEditStringsLinked> view, bool asFirst) {
    if (view == nullptr) throw EVorTextViewError("No text view to add");
    TVorEditStringsLinked* raw = view.get();
    raw->SetManager(this);
    if (asFirst)
        textViews_.insert(textViews_.begin(), std::move(view));
    else
        textViews_.push_back(std::move(view));
    ReconnectViews();
    return raw;
}

void TVorTextViewsManager::ReconnectViews() {
    if (textViews_.empty()) return;
    TVorDisplayView* current = textBuffer_ != nullptr ? textBuffer_->GetDisplayView() : nullptr;
    TVorEditStrings* lower = textBuffer_;
    for (const auto& view : textViews_) {
        // Has to come before the display view is asked for, since a layer without its own answers
        // with the one below.
        view->SetLowerLines(lower);
        // A layer without a display view of its own hands on the one below and
        // leaves the chain as it is; one with its own is threaded in.
        TVorDisplayView* own = view->GetDisplayView();
        // Without the second test, a layer that hands on the view below would make that view its
        // own lower view, a loop. With view A on the buffer and layers giving B, B and C, the
        // chain becomes C over B over A.
        if (own != nullptr && own != current) {
            own->SetLowerView(current);
            current = own;
        }
        lower = view.get();
    }
    // Raised last, when all links are in place, and also when the top layer is the same as before.
    if (onTopViewChanged_) onTopViewChanged_(textViews_.back().get());
}

void TVorTextViewsManager::SetTextBuffer(TVorEditStringListBase* buffer) {
    if (buffer == textBuffer_) return;
    if (textBuffer_ != nullptr) {
        for (int32_t r = 0; r < kNotifyReasonCount; ++r) {
            const TVorEditNotifyReason reason = NotifyReasonFromInt(r);
            for (const TVorGenericHandler& h : List(reason)) textBuffer_->RemoveGenericHandler(reason, h);
        }
    }
    textBuffer_ = buffer;
    if (textBuffer_ == nullptr) return;
    for (int32_t r = 0; r < kNotifyReasonCount; ++r) {
        const TVorEditNotifyReason reason = NotifyReasonFromInt(r);
        for (const TVorGenericHandler& h : List(reason)) textBuffer_->AddGenericHandler(reason, h);
    }
    ReconnectViews();
}

int32_t TVorTextViewsManager::Count() const { return CheckedNarrow<int32_t>(textViews_.size()); }

TVorEditStringsLinked* TVorTextViewsManager::TextView(int32_t index) const {
    CheckIndex(index, textViews_.size());
    return textViews_[static_cast<size_t>(index)].get();
}

TVorEditStringsLinked* TVorTextViewsManager::TopView() const {
    return textViews_.empty() ? nullptr : textViews_.back().get();
}

void TVorTextViewsManager::AddHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    // The fit is checked before the list or the buffer is touched.
    CheckHandlerFitsReason(reason, handler);
    std::vector<TVorGenericHandler>& list = List(reason);
    std::erase_if(list, [&handler](const TVorGenericHandler& h) { return SameHandler(h, handler); });
    list.push_back(handler);
    if (textBuffer_ != nullptr) textBuffer_->AddGenericHandler(reason, handler);
}

void TVorTextViewsManager::RemoveHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    std::vector<TVorGenericHandler>& list = List(reason);
    std::erase_if(list, [&handler](const TVorGenericHandler& h) { return SameHandler(h, handler); });
    if (textBuffer_ != nullptr) textBuffer_->RemoveGenericHandler(reason, handler);
}

void TVorTextViewsManager::RemoveHandlers(const void* owner) {
    for (auto& list : handlers_)
        std::erase_if(list, [owner](const TVorGenericHandler& h) { return HandlerObject(h) == owner; });
    if (textBuffer_ != nullptr) textBuffer_->RemoveHandlers(owner);
}

const std::vector<TVorGenericHandler>& TVorTextViewsManager::Handlers(TVorEditNotifyReason reason) const {
    // Checked while still signed; a negative index would turn into a huge one in the cast below.
    CheckIndex(ReasonIndex(reason), kNotifyReasonCount);
    return handlers_[static_cast<size_t>(ReasonIndex(reason))];
}

std::vector<TVorGenericHandler>& TVorTextViewsManager::List(TVorEditNotifyReason reason) {
    CheckIndex(ReasonIndex(reason), kNotifyReasonCount);
    return handlers_[static_cast<size_t>(ReasonIndex(reason))];
}

}  // namespace vor
