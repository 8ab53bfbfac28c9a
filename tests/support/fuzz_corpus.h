#pragma once
// The checked-in corpus of a fuzz target: tests/fuzz_corpus/<target>/ holds
// small realistic seeds and every input that once made the target fail
// (named "regress-..."). The libFuzzer run starts from it; the plain driver
// of each target runs every file of it in the ordinary tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
namespace vor::test {

struct TFuzzInput {
    std::string Name;
    std::string Bytes;
};

// The files of the target's corpus, sorted by name (none when the folder is
// missing).
inline std::vector<TFuzzInput> ReadFuzzCorpus(const std::string& target) {
    std::vector<TFuzzInput> inputs;
    const std::filesystem::path folder = std::filesystem::path(VOR_FUZZ_CORPUS_ROOT) / target;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file()) continue;
        inputs.push_back({entry.path().filename().string(), test::ReadFileBytes(entry.path().string())});
    }
    std::sort(inputs.begin(), inputs.end(), [](const TFuzzInput& a, const TFuzzInput& b) { return a.Name < b.Name; });
    return inputs;
}

// The plain driver: every input of the target's corpus through its check
// (which answers what went wrong, or nothing). The corpus must not be empty.
template <class Check>
void RunFuzzCorpus(const std::string& target, Check&& check) {
    const std::vector<TFuzzInput> inputs = ReadFuzzCorpus(target);
    ASSERT_FALSE(inputs.empty()) << "the corpus of " << target << " is missing";
    for (const TFuzzInput& input : inputs) {
        const std::string error = check(reinterpret_cast<const uint8_t*>(input.Bytes.data()), input.Bytes.size());
        EXPECT_TRUE(error.empty()) << target << "/" << input.Name << ": " << error;
    }
}

}  // namespace vor::test
