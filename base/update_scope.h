#pragma once
// Running a change inside one BeginUpdate/EndUpdate bracket.

#include <utility>

namespace vor {

// Runs body between target.BeginUpdate() and target.EndUpdate(); the update
// is left in both outcomes, and when body throws, its exception is the one
// that reaches the caller. (A destructor cannot do this: EndUpdate notifies,
// and a notification may throw.) An EndUpdate that throws is not repeated:
// it lowers its counter before it notifies.
template <class T, class F>
inline void RunInUpdate(T& target, F&& body) {
    target.BeginUpdate();
    bool closing = false;
    try {
        std::forward<F>(body)();
        closing = true;
        target.EndUpdate();
    } catch (...) {
        if (!closing) {
            try {
                target.EndUpdate();
            } catch (...) {
                // the body's exception is the one to report
            }
        }
        throw;
    }
}

}  // namespace vor
