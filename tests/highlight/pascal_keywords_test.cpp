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

// The scanner ends a word at the first byte whose keyword value is 0: that
// must be exactly the bytes that are no identifier characters.
TEST(PasKeywordTable, KeywordValueMarksTheIdentifierCharacters) {
    const auto& t = PasCharTables();
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(t.KeywordValue[static_cast<size_t>(c)] != 0, t.IsIdentifier[static_cast<size_t>(c)]);
    }
}

// Words of every length and case, keywords or not, with '_' and digits,
// beside the hash that sees them: a word is a keyword (its token kind
// differs from an identifier's) only when it matches a table word.
TEST(PasKeywordTable, WordsOfEveryShapeAreRecognisedByTheirLetters) {
    std::set<std::string> keywords;
    for (int32_t i = 0; i < TVorPasHighlighter::KeywordCount(); ++i) {
        std::string w = TVorPasHighlighter::KeywordAt(i).Word;
        for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        keywords.insert(w);
    }
    // In a statement after "begin", a plain key word stays a key word and
    // anything else not in the table is an identifier.
    const char* const words[] = {"array", "ARRAY", "aRrAy", "arrayx", "arra",  "array_", "array1", "_array",
                                 "set",   "SeT",   "sets",  "goto",   "goto_", "raise",  "rAiSe",  "zzzzzzzzzzzz",
                                 "a",     "b1",    "_",     "__x",    "in",    "inn"};
    for (const char* w : words) {
        SCOPED_TRACE(w);
        TPasFixture f(std::string("begin ") + w + "\n");
        std::string lower = w;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto tokens = f.Tokens(0);
        ASSERT_EQ(tokens.size(), 3u);
        EXPECT_EQ(tokens[2].Text, w);
        EXPECT_EQ(tokens[2].Kind, keywords.count(lower) ? ptkKey : ptkIdentifier);
    }
}

}  // namespace
}  // namespace vor
