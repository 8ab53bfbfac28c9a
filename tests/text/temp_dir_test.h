#pragma once
// A test fixture that owns a fresh temporary folder, with the small byte-level
// helpers the file tests share.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "support/file_bytes.h"
namespace vor::test {

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vor-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Throws where the file cannot be written whole: a test relies on what it wrote.
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path);
    }
    static std::string ReadBytes(const std::string& path) { return test::ReadFileBytes(path); }
    // Entries of the folder other than the given names.
    std::vector<std::string> Leftovers(const std::vector<std::string>& known) const {
        std::vector<std::string> rest;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) rest.push_back(name);
        }
        return rest;
    }

    std::filesystem::path dir;
};

}  // namespace vor::test
