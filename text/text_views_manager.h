#pragma once
// Owns the view layers of one editor and keeps them linked, in list order,
// over the line store (the text buffer): the first layer lies on the store,
// each further one on the layer before it. It threads the layers' display
// views into one chain alongside, and keeps every handler that a part
// registers through any layer registered with the store itself, so that
// relinking the layers never touches the store's handler lists; the handlers
// move only when the store under the views is exchanged.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/method_list.h"
#include "base/object.h"
#include "text/edit_strings.h"

namespace vor {

class TVorEditStringsLinked;

// Receives the top layer after every relinking.
using TVorTopViewChangedEvent = TVorMethod<void(TVorEditStrings* topView)>;

class TVorTextViewsManager : public TVorObject {
public:
    TVorTextViewsManager(TVorEditStringListBase* textBuffer, TVorTopViewChangedEvent onTopViewChanged);
    // Takes every handler of the lists off the text buffer, then frees the
    // layers from the top down.
    ~TVorTextViewsManager() override;

    // Takes ownership of `view`, tells it its manager, puts it first or last
    // and relinks all layers. Returns the view.
    TVorEditStringsLinked* AddTextView(std::unique_ptr<TVorEditStringsLinked> view, bool asFirst = false);
    // Relinks all layers from the bottom up, threads their display views and
    // reports the top layer. Nothing happens without layers.
    void ReconnectViews();
    // Moves every handler of the lists from the old buffer to the new one;
    // the same buffer again changes nothing.
    void SetTextBuffer(TVorEditStringListBase* buffer);
    TVorEditStringListBase* TextBuffer() const { return textBuffer_; }

    // The number of layers and the layer at a position (0 = lowest).
    int32_t Count() const;
    TVorEditStringsLinked* TextView(int32_t index) const;
    // The top layer, or nullptr without layers.
    TVorEditStringsLinked* TopView() const;

    // Keeps `handler` in the list of `reason` (one already there moves to the
    // end) and registers it with the text buffer.
    void AddHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler);
    void RemoveHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler);
    // Every handler of `owner`, from all lists and from the buffer.
    void RemoveHandlers(const void* owner);
    // The handlers kept for `reason`, in registration order.
    const std::vector<TVorGenericHandler>& Handlers(TVorEditNotifyReason reason) const;

    const TVorTopViewChangedEvent& OnTopViewChanged() const { return onTopViewChanged_; }
    void SetOnTopViewChanged(TVorTopViewChangedEvent handler) { onTopViewChanged_ = std::move(handler); }

private:
    std::vector<TVorGenericHandler>& List(TVorEditNotifyReason reason);

    std::vector<std::unique_ptr<TVorEditStringsLinked>> textViews_;
    TVorEditStringListBase* textBuffer_ = nullptr;  // not owned
    TVorTopViewChangedEvent onTopViewChanged_;
    std::array<std::vector<TVorGenericHandler>, kNotifyReasonCount> handlers_;
};

}  // namespace vor
