#pragma once
// Runs a closing step when a scope ends, on every way out. While an
// exception is unwinding, a failure of the closing step is dropped so that
// the first exception is the one reported.

#include <exception>
#include <utility>

namespace vor {

template <class F>
class TVorScopeExit {
public:
    explicit TVorScopeExit(F&& close) : close_(std::forward<F>(close)) {}
    ~TVorScopeExit() noexcept(false) {
        if (std::uncaught_exceptions() > uncaught_) {
            try {
                close_();
            } catch (...) {
            }
        } else {
            close_();
        }
    }
    TVorScopeExit(const TVorScopeExit&) = delete;
    TVorScopeExit& operator=(const TVorScopeExit&) = delete;

private:
    F close_;
    int uncaught_ = std::uncaught_exceptions();
};

}  // namespace vor
