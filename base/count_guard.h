#pragma once

#include <cstdint>

namespace vor {

// Raises a counter for a scope and lowers it again on every way out, also
// when an exception passes.
class TVorCountGuard {
public:
    explicit TVorCountGuard(int32_t& counter) : counter_(counter) { ++counter_; }
    ~TVorCountGuard() { --counter_; }
    TVorCountGuard(const TVorCountGuard&) = delete;
    TVorCountGuard& operator=(const TVorCountGuard&) = delete;

private:
    int32_t& counter_;
};

// Sets a flag for a scope and clears it again on every way out.
class TVorFlagGuard {
public:
    explicit TVorFlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~TVorFlagGuard() { flag_ = false; }
    TVorFlagGuard(const TVorFlagGuard&) = delete;
    TVorFlagGuard& operator=(const TVorFlagGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace vor
