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

}  // namespace vor
