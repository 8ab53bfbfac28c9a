#pragma once
// Running several steps that must all happen although one of them may throw:
// each step runs, the first exception is kept and passed on at the end.
// Closing a bracket uses it so that a failing handler of one closing
// notification neither keeps the others from being sent nor leaves a counter
// raised.

#include <exception>
#include <utility>

namespace vor {

class TVorFirstError {
public:
    // Runs step; an exception from it is kept when it is the first.
    template <class F>
    void Run(F&& step) noexcept {
        try {
            std::forward<F>(step)();
        } catch (...) {
            Keep(std::current_exception());
        }
    }
    // Keeps `error` unless an earlier one is kept already.
    void Keep(std::exception_ptr error) noexcept {
        if (!error_) error_ = std::move(error);
    }
    bool Failed() const noexcept { return static_cast<bool>(error_); }
    // Hands the kept exception over (null when none) and keeps nothing.
    std::exception_ptr Take() noexcept { return std::exchange(error_, nullptr); }
    // Throws the kept exception, if any.
    void Rethrow() {
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    std::exception_ptr error_;
};

}  // namespace vor
