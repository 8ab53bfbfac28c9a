#pragma once
// A small stand-in for the editor control over a line store: it brackets its
// updates with the store, opens and closes undo blocks with a caret-item
// provider, and drives undo and redo through the text layer's routine.

#include <memory>
#include <string>
#include <vector>

#include "base/first_error.h"
#include "base/int_helpers.h"
#include "text/edit_string_list.h"
#include "text/undo_redo.h"
#include "text/undo_test_items.h"

namespace vor::test {

class TTestEditor : public TVorObject {
public:
    explicit TTestEditor(TVorEditStringList& lines) : lines_(lines) {
        lines_.AttachVorEdit(this);
        hooks_.Caller = this;
        hooks_.NeedCaretUndo = TVorEditNeedCaretUndoEvent(this, &caretTag_, [this]() -> std::unique_ptr<TVorEditUndoItem> {
            return std::make_unique<TTestCaretItem>(Caret);
        });
        hooks_.PerformOwnItem = [this](TVorEditUndoItem& item) {
            auto* caret = dynamic_cast<TTestCaretItem*>(&item);
            if (caret == nullptr) return false;
            Caret = caret->Pos();
            return true;
        };
        hooks_.IncreaseUpdateCount = [this]() { IncreaseUpdateCount(); };
        hooks_.DecreaseUpdateCount = [this]() { DecreaseUpdateCount(); };
    }
    ~TTestEditor() override { lines_.DetachVorEdit(this); }

    // As the editor control does it: the begin never fails because of a
    // handler (its failure is passed on by the matching end), and the end
    // lowers the count and clears the owner in both outcomes.
    void IncreaseUpdateCount() {
        if (lines_.UpdateOwner() == nullptr) {
            lines_.SetUpdateOwner(this);
            beginFailure_.Run([&] { lines_.SendSimpleNotification(nrOwnerUpdateBegin, this); });
        }
        if (++updateCount_ == 1) beginFailure_.Run([&] { lines_.BeginUpdate(this); });
    }
    void DecreaseUpdateCount() {
        TVorFirstError failure;
        failure.Keep(beginFailure_.Take());
        if (updateCount_ == 1) failure.Run([&] { lines_.EndUpdate(this); });
        --updateCount_;
        if (lines_.UpdateOwner() == this && updateCount_ == 0) {
            failure.Run([&] { lines_.SendSimpleNotification(nrOwnerUpdateEnd, this); });
            lines_.SetUpdateOwner(nullptr);
        }
        failure.Rethrow();
    }

    void BeginUndoBlock() { InternalBeginUndoBlock(*lines_.GetUndoList(), hooks_); }
    void EndUndoBlock() { InternalEndUndoBlock(*lines_.GetUndoList(), hooks_); }
    // Runs `edit` as one command: one undo block inside one update.
    template <class F>
    void Command(F&& edit) {
        BeginUndoBlock();
        try {
            edit();
        } catch (...) {
            EndUndoBlock();
            throw;
        }
        EndUndoBlock();
    }
    bool Undo() { return PerformUndoStep(lines_, hooks_); }
    bool Redo() { return PerformRedoStep(lines_, hooks_); }

    TPoint Caret{1, 1};
    int32_t UpdateCount() const { return updateCount_; }

private:
    TVorEditStringList& lines_;
    TVorUndoRedoHooks hooks_;
    int32_t updateCount_ = 0;
    TVorFirstError beginFailure_;
    char caretTag_ = 0;
};

inline std::vector<std::string> LinesOf(const TVorEditStringList& lines) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < lines.Count(); ++i) out.push_back(lines.Strings(i));
    return out;
}

}  // namespace vor::test
