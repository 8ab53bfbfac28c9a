#pragma once
// Writes a generated text of a given size to a file, a megabyte at a time,
// for the whole-process benchmarks that load large files.

#include <cstdint>
#include <fstream>
#include <string>

namespace vor::bench {

// Appends lines made by `appendLine(chunk)` (each call appends one line with
// its break) until `megabytes` million bytes are written to `path`.
template <class AppendLine>
void WriteGeneratedLines(const std::string& path, int64_t megabytes, AppendLine appendLine) {
    const int64_t target = megabytes * 1000 * 1000;
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    int64_t written = 0;
    while (written < target) {
        chunk.clear();
        while (chunk.size() < (1u << 20) && written + static_cast<int64_t>(chunk.size()) < target) appendLine(chunk);
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        written += static_cast<int64_t>(chunk.size());
    }
}

}  // namespace vor::bench
