#pragma once
// The fuzz entry of the settings file: any bytes as the settings file are
// read into the Global values and the three preset records; every value
// read lies within what the program accepts (a value out of range clamped
// or refused), and writing what was read and reading it again gives the
// same values. Built into the libFuzzer target fuzz_settings (clang builds)
// and run by a plain driver over its corpus among the application tests.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vor::test {

// Empty when every check held, else what failed.
std::string CheckSettingsFuzzInput(const uint8_t* data, size_t size);

}  // namespace vor::test
