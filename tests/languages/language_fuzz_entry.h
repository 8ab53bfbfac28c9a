#pragma once
// The fuzz entry over every registered highlighter: the first byte chooses
// the language, the rest is the text (split into lines at LF only, so CR and
// NUL stay inside lines) and the seed of a few random edits. Built into the
// libFuzzer target (clang builds) and called by a plain driver among the
// language tests.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vor::test {

// Empty when every check held, else what failed.
std::string CheckLanguageFuzzInput(const uint8_t* data, size_t size);

}  // namespace vor::test
