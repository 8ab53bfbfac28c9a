#pragma once
// The least of the display's markups that the editing model needs while the
// display layer does not exist yet: a markup with a colour set of its own,
// and the markup that colours the range of a selection. The display's
// markup manager takes markups of this kind into its list (added first or
// last, removed without being freed) and draws them with the colours they
// hold at drawing time; its own markup classes derive from these.

#include <memory>

#include "base/object.h"
#include "highlight/selected_color.h"

namespace vor {

class TVorEditCaret;
class TVorEditSelection;

class TVorEditMarkup : public TVorObject {
public:
    TVorEditMarkup();
    ~TVorEditMarkup() override;

    // The colours this markup draws with; the owner may change them at any
    // time. Style and StyleMask start empty.
    TVorSelectedColor& MarkupInfo() { return *markupInfo_; }
    const TVorSelectedColor& MarkupInfo() const { return *markupInfo_; }

    // The caret the manager hands a markup it takes in; none once removed.
    TVorEditCaret* Caret() const { return caret_; }
    void SetCaret(TVorEditCaret* caret) { caret_ = caret; }

private:
    std::unique_ptr<TVorSelectedColor> markupInfo_;
    TVorEditCaret* caret_ = nullptr;  // not owned
};

// Colours the range of a selection (not owned; it must outlive the markup).
class TVorEditMarkupSelection : public TVorEditMarkup {
public:
    explicit TVorEditMarkupSelection(TVorEditSelection* selection) : selection_(selection) {}

    TVorEditSelection* Selection() const { return selection_; }

private:
    TVorEditSelection* selection_;
};

}  // namespace vor
