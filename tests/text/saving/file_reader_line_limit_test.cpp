// The file reader refuses a file with a line longer than a document can
// hold, as soon as it can tell: a file of one huge line is refused without
// being read into memory; a file of long lines that all fit loads whole.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "text/line_limit.h"
#include "text/temp_dir_test.h"
#include "text/saving/text_file.h"

namespace vor {
namespace {

class ReaderLineLimitTest : public test::TempDirTest {
protected:
    // ffLineTooLong, another failure's kind, or nothing (-1) when the file
    // loads; a loaded file must come back byte for byte.
    static int ReadWithLimit(const std::string& path, int64_t limit, const std::string& expected) {
        try {
            TVorEditFileReader reader(path, limit);
            EXPECT_TRUE(reader.TakeText() == expected);
        } catch (const EVorFileError& e) {
            return static_cast<int>(e.Failure);
        }
        return -1;
    }
    // A sparse file: zero bytes (holes) with the given bytes at their offsets.
    static std::string WriteSparse(const std::string& path, int64_t size,
                                   const std::vector<std::pair<int64_t, std::string>>& pieces) {
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        for (const auto& [at, bytes] : pieces)
            EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        return path;
    }
};

constexpr int kLoads = -1;
constexpr int kRefused = static_cast<int>(ffLineTooLong);

TEST_F(ReaderLineLimitTest, ALineLongerThanTheLimitRefusesTheFile) {
    const std::string a100(100, 'a');
    const std::string a101(101, 'a');
    // Limits below a read block measure every line; from a block on only the
    // line that runs on past a block, with a look ahead once it grows long.
    constexpr int64_t kBlockish = 70000;
    const std::string l(kBlockish, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        int64_t limit;
        int result;
    };
    const Case cases[] = {
        {"a line of the limit", a100, 100, kLoads},
        {"one byte more", a101, 100, kRefused},
        {"breaks of every kind", a100 + "\r\n" + a100 + "\r" + a100 + "\n" + a100 + "\n\r" + a100, 100, kLoads},
        {"a long line between short ones", "x\n" + a101 + "\r\ny", 100, kRefused},
        {"the last line too long", a100 + "\n" + a101, 100, kRefused},
        {"the mark of UTF-8 is no part of the line", "\xEF\xBB\xBF" + a100, 100, kLoads},
        {"after the mark of UTF-8", "\xEF\xBB\xBF" + a101, 100, kRefused},
        // Their lines are measured once decoded.
        {"UTF-16 little-endian", "\xFF\xFE" + a101 + a101, 100, kLoads},
        {"UTF-16 big-endian", "\xFE\xFF" + a101 + a101, 100, kLoads},
        {"a named encoding", "{%encoding cp1252}" + a101 + a101, 100, kLoads},
        {"block-sized lines that fit", l + "\n" + l + "\r\n" + l, kBlockish, kLoads},
        {"a block-sized line one byte too long", l + "\n" + l + "x\r\n" + l, kBlockish, kRefused},
        {"the limit reached at the end", l + "x", kBlockish, kRefused},
        {"an empty file", "", 0, kLoads},
        {"only breaks under a limit of nothing", "\r\n\n\r", 0, kLoads},
        {"a byte over a limit of nothing", "\nx", 0, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("f"), c.bytes);
        EXPECT_EQ(ReadWithLimit(Path("f"), c.limit, c.bytes), c.result);
    }
}

TEST_F(ReaderLineLimitTest, LongLinesAcrossHolesAreMeasuredAhead) {
    // Long lines, zero bytes mostly (holes of a sparse file), under a limit
    // of 8 units of 128 KiB: the reader looks ahead once a line is 2 units
    // long.
    constexpr int64_t kUnit = int64_t{128} << 10;
    constexpr int64_t kLimit = 8 * kUnit;
    struct Case {
        const char* name;
        int64_t size;
        std::vector<std::pair<int64_t, std::string>> pieces;
        int result;
    };
    const Case cases[] = {
        {"breaks behind holes", 20 * kUnit, {{0, "a"}, {6 * kUnit, "\n"}, {13 * kUnit, "b\r\n"}}, kLoads},
        {"a break one byte too late", 20 * kUnit, {{6 * kUnit, "\n"}, {6 * kUnit + 1 + kLimit + 1, "\n"}}, kRefused},
        {"a break right at the limit", 12 * kUnit, {{kUnit, "\r"}, {kUnit + 1 + kLimit, "\r"}}, kLoads},
        {"the file ends within the limit", kLimit, {{0, "x"}}, kLoads},
        {"one hole past the limit", kLimit + 1, {}, kRefused},
        {"data in a too long line", 30 * kUnit, {{kUnit, "\n"}, {4 * kUnit, "text"}, {9 * kUnit, "more"}}, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteSparse(Path("sparse"), c.size, c.pieces);
        std::string expected;
        if (c.result == kLoads) expected = ReadBytes(path);
        EXPECT_EQ(ReadWithLimit(path, kLimit, expected), c.result);
    }
}

// The process's peak resident memory in KiB (VmHWM), after setting it back
// to the present size when `reset`; -1 where the system does not tell.
long PeakResidentKiB(bool reset) {
    if (reset) {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        if (!clear.flush()) return -1;
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST_F(ReaderLineLimitTest, AFileOfOneLineOfTwoGibibytesIsRefusedWithoutReadingIt) {
    // One byte more than a line can hold, as `truncate -s` makes it: a hole
    // that takes no disk space.
    const std::string path = WriteSparse(Path("huge"), kVorMaxLineBytes + 1, {});
    const long before = PeakResidentKiB(true);
    try {
        TVorEditFileReader reader(path);
        FAIL() << "the file was read";
    } catch (const EVorFileError& e) {
        EXPECT_EQ(e.Failure, ffLineTooLong);
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // The refusal came before the file's size in memory was taken: far
    // less than its 2 GiB.
    const long after = PeakResidentKiB(false);
    if (before > 0 && after > 0) {
        EXPECT_LT(after - before, 256 * 1024);
    }
}

TEST(LineLimit, TheLongestLineOfAText) {
    const std::pair<std::string, bool> cases[] = {
        {"", false},          {"abcd", false},     {"abcde", true},   {"abcd\nabcd\rabcd\r\n", false},
        {"ab\nabcde", true},  {"abcde\n", true},   {"\n\n\n\r\r\r", false},
    };
    for (const auto& [text, longer] : cases) EXPECT_EQ(HasLineLongerThan(text, 4), longer) << text;
    // A text no longer than the limit is not looked at.
    EXPECT_FALSE(HasLineLongerThan("abcdefgh", 8));
    EXPECT_TRUE(HasLineLongerThan("abcdefghi", 8));
}

}  // namespace
}  // namespace vor
