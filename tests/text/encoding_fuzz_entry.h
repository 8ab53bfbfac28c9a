#pragma once
// The fuzz entry of the encoding guess and conversion. Byte 0 chooses an
// encoding name (our own tables, names that go to iconv, a name nobody
// knows) and a mode; the rest is file content or document text. Checked:
// - a file's bytes read with their guessed encoding and written back with
//   it come back unchanged wherever the project promises it (UTF-8 with and
//   without mark, Windows-1252, UCS-2 that is well-formed UTF-16);
// - document text written in an encoding either comes back unchanged when
//   read, or the write reports the character it would lose;
// - a piecewise conversion equals the whole one where it is allowed.
// Built into the libFuzzer target fuzz_encoding (clang builds) and run by a
// plain driver over its corpus among the text tests.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vor::test {

// Empty when every check held, else what failed.
std::string CheckEncodingFuzzInput(const uint8_t* data, size_t size);

}  // namespace vor::test
