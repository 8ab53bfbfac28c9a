#pragma once
// The fuzz entry of the line and text transforms. Byte 0 chooses the
// transform's parameters, the rest is the text (split into lines as the
// commands split them). Checked: a sort is a permutation of the lines and
// sorting its result again changes nothing (ascending and descending, in
// the German and the C locale); commenting then uncommenting restores the
// lines for every language's markers; a wrap never loses a non-blank
// character, keeps their order and breaks every line to the width; tabs to
// spaces leaves no tab and every other byte. Built into the libFuzzer target
// fuzz_transforms (clang builds) and run by a plain driver over its corpus
// among the application tests.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vor::test {

// Empty when every check held, else what failed.
std::string CheckTransformsFuzzInput(const uint8_t* data, size_t size);

}  // namespace vor::test
