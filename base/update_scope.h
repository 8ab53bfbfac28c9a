#pragma once
// Running a change inside one BeginUpdate/EndUpdate bracket.

#include <utility>

namespace vor {

// Runs body between target.BeginUpdate() and target.EndUpdate(); the update
// is left even when body throws. (A destructor cannot do this: EndUpdate
// notifies, and a notification may throw.)
template <class T, class F>
inline void RunInUpdate(T& target, F&& body) {
    target.BeginUpdate();
    try {
        std::forward<F>(body)();
    } catch (...) {
        target.EndUpdate();
        throw;
    }
    target.EndUpdate();
}

}  // namespace vor
