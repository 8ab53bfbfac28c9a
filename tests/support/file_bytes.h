#pragma once
// A file's bytes, read whole in one go. Tests compare files of several
// hundred kilobytes many times over; reading them a character at a time
// through stream iterators, or into a buffer that grows as it goes, costs
// the sanitized tests minutes.

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace vor::test {

// The whole file; "" where it cannot be opened or is empty.
inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size < 0) {
        // Not a file with a size (a pipe, say): read what it gives.
        in.clear();
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return std::move(bytes).str();
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), size);
    // A file that shrank meanwhile gives what it still holds.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

}  // namespace vor::test
