#pragma once
// What the trailing-space trimmer needs of the editor's caret, which lives in
// the editing model above this layer: the caret's line, a way to tell it that
// the bytes of its line changed under it, and its change and free
// notifications. The model's caret implements it.

#include <cstdint>

#include "base/notify_event.h"

namespace vor {

class TVorCaretLink {
public:
    // The caret's 1-based line.
    virtual int32_t CaretLinePos() const = 0;
    // The caret's byte column may lie in bytes that are gone.
    virtual void CaretInvalidateBytePos() = 0;
    // Handlers told after the caret moved (sender: the caret).
    virtual void AddCaretChangeHandler(const TVorNotifyEvent& handler) = 0;
    virtual void RemoveCaretChangeHandler(const TVorNotifyEvent& handler) = 0;
    // Handlers told while the caret is destroyed.
    virtual void AddCaretFreeHandler(const TVorNotifyEvent& handler) = 0;
    virtual void RemoveCaretFreeHandler(const TVorNotifyEvent& handler) = 0;

protected:
    ~TVorCaretLink() = default;
};

}  // namespace vor
