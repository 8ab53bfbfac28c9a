// The keyword table of the Pascal highlighter: every word sits in the bucket
// its hash picks, and the words react as their table rows say.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/highlight/pascal_test_util.h"

namespace vor {
namespace {

using test::TPasFixture;
using test::TPasToken;

TEST(PasKeywordTable, EveryWordHashesToItsBucket) {
    EXPECT_EQ(TVorPasHighlighter::KeywordCount(), 152);
    std::set<std::string> seen;
    int32_t previousBucket = 0;
    for (int32_t i = 0; i < TVorPasHighlighter::KeywordCount(); ++i) {
        const auto info = TVorPasHighlighter::KeywordAt(i);
        SCOPED_TRACE(info.Word);
        int32_t len = 0;
        EXPECT_EQ(PasKeywordHash(info.Word, 0, len), info.Bucket);
        EXPECT_EQ(len, static_cast<int32_t>(std::string(info.Word).size()));
        EXPECT_GE(info.Bucket, previousBucket);
        previousBucket = info.Bucket;
        std::string lower = info.Word;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(lower).second);
    }
}

TEST(PasKeywordTable, HashValues) {
    struct Row {
        const char* text;
        int32_t pos, hash, len;
    };
    const Row rows[] = {
        {"If", 0, 15, 2},      {"Do", 0, 19, 2},   {"AND", 0, 19, 3},       {"Sysv_abi_default", 0, 220, 16},
        {"_begin", 0, 0, 1},   {"9x", 0, 0, 1},    {"begin1", 0, 37 + 29, 6}, {"", 0, 0, 0},
        {"x", 5, 0, 0},        {"+a", 0, 0, 0},    {"a b", 2, 2, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        int32_t len = -1;
        EXPECT_EQ(PasKeywordHash(r.text, r.pos, len), r.hash);
        EXPECT_EQ(len, r.len);
    }
    // A word far too long for any bucket still hashes without overflow.
    int32_t len = 0;
    const std::string huge(200000, 'z');
    EXPECT_GT(PasKeywordHash(huge, 0, len), 220);
    EXPECT_EQ(len, 200000);
}

}  // namespace
}  // namespace vor
