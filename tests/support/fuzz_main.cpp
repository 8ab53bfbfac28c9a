// The libFuzzer entry of every fuzz target. The target's check is a function
// of the test suites (also run by their plain drivers over the checked-in
// corpus) that answers what went wrong, or nothing; the build names it with
// VOR_FUZZ_CHECK and its header with VOR_FUZZ_HEADER. A failed check aborts,
// so that libFuzzer keeps the input that failed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include VOR_FUZZ_HEADER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string error = VOR_FUZZ_CHECK(data, size);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return 0;
}
