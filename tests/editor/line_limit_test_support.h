#pragma once
// Edits refused because a line would become longer than the editor's limit:
// the editor readied with a small limit and a step to redo, and the check
// that the refusal left the text, caret, selection, both undo lists and the
// modified mark as they were; the error report recorded while a test runs
// (what reaches the user from a refusal inside Qt's event handling).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_state_test_support.h"
#include "edit_test_support.h"
#include "platform/event_guard.h"

namespace vor::test {

// Records what the error report is given while it lives.
class TRecordedReports {
public:
    TRecordedReports() {
        previous_ = SetErrorReport([this](const std::string& message) { messages.push_back(message); });
    }
    ~TRecordedReports() { SetErrorReport(previous_); }
    TRecordedReports(const TRecordedReports&) = delete;
    TRecordedReports& operator=(const TRecordedReports&) = delete;
    std::vector<std::string> messages;

private:
    TVorErrorReport previous_;
};

// The lines, with one step to redo (an insertion undone) and nothing to
// undo, unmodified, and a limit of `limit` bytes a line.
inline void PrepareLimitedText(TCustomVorEdit& e, const std::vector<std::string>& lines, int64_t limit = 10) {
    SetLinesText(e, lines);
    e.SetMaxLineBytes(limit);
    e.SetTextBetweenPoints({1, 1}, {1, 1}, "#");
    e.Undo();
    e.SetModified(false);
}

// What PrepareLimitedText and the test's caret and selection left, to be
// found unchanged after a refusal.
class TUnchangedByRefusal {
public:
    explicit TUnchangedByRefusal(TCustomVorEdit& e)
        : e_(e), state_(Capture(e)), canUndo_(e.GetCanUndo()), canRedo_(e.GetCanRedo()), modified_(e.GetModified()) {}

    void Expect() const {
        EXPECT_EQ(Capture(e_), state_) << Describe(Capture(e_)) << "\nexpected " << Describe(state_);
        EXPECT_EQ(e_.GetCanUndo(), canUndo_);
        EXPECT_EQ(e_.GetCanRedo(), canRedo_);
        EXPECT_EQ(e_.GetModified(), modified_);
        // The step to redo is still the one prepared.
        TVorEditUndoList* redo = e_.GetViewedTextBuffer()->GetRedoList();
        EXPECT_EQ(redo->GroupCount(), canRedo_ ? 1 : 0);
    }

private:
    TCustomVorEdit& e_;
    TEditState state_;
    bool canUndo_;
    bool canRedo_;
    bool modified_;
};

}  // namespace vor::test
