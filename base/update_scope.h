#pragma once
// Running a change inside one BeginUpdate/EndUpdate bracket.

#include <utility>

namespace vor {

// Runs body between open() and close(); close() runs in both outcomes, and
// when body throws, its exception is the one that reaches the caller. A
// close that throws is not repeated: closers lower their counter before they
// notify. (A destructor cannot do this: closing notifies, and a notification
// may throw.) When open() throws, neither body nor close() runs: an opener
// that notifies leaves nothing open when it fails.
template <class Open, class Close, class F>
inline void RunBracketed(Open&& open, Close&& close, F&& body) {
    std::forward<Open>(open)();
    bool closing = false;
    try {
        std::forward<F>(body)();
        closing = true;
        close();
    } catch (...) {
        if (!closing) {
            try {
                close();
            } catch (...) {
                // the body's exception is the one to report
            }
        }
        throw;
    }
}

// Runs body between target.BeginUpdate() and target.EndUpdate().
template <class T, class F>
inline void RunInUpdate(T& target, F&& body) {
    RunBracketed([&] { target.BeginUpdate(); }, [&] { target.EndUpdate(); }, std::forward<F>(body));
}

}  // namespace vor
