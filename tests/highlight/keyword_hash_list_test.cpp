// Keyword chains: order by length, duplicates, growth of the list, lookup
// with case rules, and splitting keyword texts into words.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/range_error.h"
#include "highlight/ascii_case.h"
#include "highlight/keyword_hash_list.h"

namespace vor {
namespace {

// Follows Next() from the head that Get() returns and copies each word, so a test can compare a
// chain's exact order with a literal vector. A null head gives an empty vector.
std::vector<std::string> ChainOf(const TVorHashEntryList& list, int32_t hash) {
    std::vector<std::string> words;
    for (const TVorHashEntry* e = list.Get(hash); e != nullptr; e = e->Next()) words.push_back(e->Keyword());
    return words;
}

// Membership is by byte value. Digits, spaces and punctuation are absent, so they act as
// separators when the set is passed to EnumerateKeywords.
std::bitset<256> Letters() {
    std::bitset<256> set;
    for (int c = 'a'; c <= 'z'; ++c) set.set(static_cast<size_t>(c));
    for (int c = 'A'; c <= 'Z'; ++c) set.set(static_cast<size_t>(c));
    return set;
}

// A deliberately weak case-folding hash, so that chains hold several words.
int32_t SmallHash(std::string_view word) {
    // The remainder is taken at each step, so results stay in 0..6: "as" gives 97 % 7 = 6, then (6
    // + 115) % 7 = 2. The cast keeps bytes above 127 from making the sum negative where char is
    // signed. Letter order has no effect, so anagrams collide.
    int32_t h = 0;
    for (char c : word) h = (h + static_cast<unsigned char>(AsciiLower(c))) % 7;
    return h;
}

TEST(KeywordHashEntry, ChainsOrderByLengthThenInsertion) {
    TVorHashEntryList list;
    for (const char* w : {"select", "as", "from", "to", "by", "where"})
        list.Put(3, std::make_unique<TVorHashEntry>(w, 1));
    // "as", "to" and "by" tie at length 2 and keep their insertion order. The longer words follow
    // by length, whenever they were added.
    EXPECT_EQ(ChainOf(list, 3), (std::vector<std::string>{"as", "to", "by", "from", "where", "select"}));
    const TVorHashEntry* head = list.Get(3);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->KeyLen(), 2);
    EXPECT_EQ(head->Kind(), 1);
}

TEST(KeywordHashEntry, DuplicateIgnoringCaseIsRefused) {
    TVorHashEntryList list;
    list.Put(0, std::make_unique<TVorHashEntry>("order", 1));
    list.Put(0, std::make_unique<TVorHashEntry>("or", 2));
    // Caught by hand instead of with EXPECT_THROW so that the text can be checked too. It quotes
    // the stored spelling, not the rejected "ORDER".
    try {
        list.Put(0, std::make_unique<TVorHashEntry>("ORDER", 3));
        FAIL() << "duplicate accepted";
    } catch (const EVorKeywordListError& e) {
        EXPECT_STREQ(e.what(), "Keyword \"order\" already in list");
    }
    EXPECT_EQ(ChainOf(list, 0), (std::vector<std::string>{"or", "order"}));
    // A longer word that merely starts with a stored one is no duplicate.
    list.Put(0, std::make_unique<TVorHashEntry>("orders", 4));
    EXPECT_EQ(ChainOf(list, 0), (std::vector<std::string>{"or", "order", "orders"}));
    // A duplicate of the head, and one behind an entry of equal length.
    EXPECT_THROW(list.Put(0, std::make_unique<TVorHashEntry>("Or", 5)), EVorKeywordListError);
    // "on" lands behind "or", so refusing "ON" requires comparing past the first entry of that
    // length.
    list.Put(0, std::make_unique<TVorHashEntry>("on", 6));
    EXPECT_THROW(list.Put(0, std::make_unique<TVorHashEntry>("ON", 7)), EVorKeywordListError);
    EXPECT_EQ(ChainOf(list, 0), (std::vector<std::string>{"or", "on", "order", "orders"}));
}

TEST(KeywordHashEntry, NullEntryChangesNothing) {
    TVorHashEntryList list;
    list.Put(1, std::make_unique<TVorHashEntry>("x", 1));
    list.Put(1, nullptr);
    EXPECT_EQ(ChainOf(list, 1), std::vector<std::string>{"x"});
}

TEST(KeywordHashEntryList, GrowsToTheHashAndAnswersOutsideWithNothing) {
    TVorHashEntryList list;
    EXPECT_EQ(list.Count(), 0);
    list.Put(500, std::make_unique<TVorHashEntry>("w", 1));
    // Count is the highest hash used plus one, and the slots skipped on the way read as null.
    EXPECT_EQ(list.Count(), 501);
    EXPECT_EQ(list.Get(499), nullptr);
    ASSERT_NE(list.Get(500), nullptr);
    EXPECT_EQ(list.Get(501), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    // A negative hash is an error for Put, while Get just answers null.
    EXPECT_THROW(list.Put(-1, std::make_unique<TVorHashEntry>("v", 1)), ERangeError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Get(500), nullptr);
}

TEST(KeywordHashEntryList, LongChainsAreFreed) {
    // Entries shorter than the head go in front: a chain of thousands of
    // entries built quickly, then freed with the list.
    TVorHashEntryList list;
    // Counting down makes each new word the shortest, so it becomes the head without a walk along
    // the chain. The differing lengths also rule out duplicates.
    for (int n = 3000; n >= 1; --n) list.Put(0, std::make_unique<TVorHashEntry>(std::string(static_cast<size_t>(n), 'k'), n));
    EXPECT_EQ(list.Get(0)->KeyLen(), 1);
    int32_t count = 0;
    for (const TVorHashEntry* e = list.Get(0); e; e = e->Next()) ++count;
    EXPECT_EQ(count, 3000);
}

TEST(KeywordHashEntryList, LookupFindsEveryWordAndNoNearMiss) {
    const std::vector<std::pair<std::string, intptr_t>> words = {
        {"select", 1}, {"from", 1}, {"where", 1}, {"as", 1},   {"and", 1},     {"or", 1},    {"not", 1},
        {"int", 2},    {"int8", 2}, {"varchar", 2}, {"count", 3}, {"coalesce", 3}, {"sum", 3}, {"a", 4},
    };
    TVorHashEntryList list;
    // Fourteen words share at most seven chains, so Find has to tell colliding words apart.
    for (const auto& [w, kind] : words) list.Put(SmallHash(w), std::make_unique<TVorHashEntry>(w, kind));

    for (const auto& [w, kind] : words) {
        SCOPED_TRACE(w);
        const TVorHashEntry* e = list.Find(SmallHash(w), w);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Keyword(), w);
        EXPECT_EQ(e->Kind(), kind);
        std::string upper = w;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        const TVorHashEntry* u = list.Find(SmallHash(upper), upper);
        // Compares pointers: both spellings must reach the very same entry.
        EXPECT_EQ(u, e);  // ASCII case does not matter
    }
    // "form" has the hash and length of "from", so only comparing the characters rejects it.
    for (const char* miss : {"selec", "selects", "fro", "form", "int9", "an", "nota", "", "b", "sumx", "ints"}) {
        SCOPED_TRACE(miss);
        EXPECT_EQ(list.Find(SmallHash(miss), miss), nullptr);
    }
    // A case-sensitive comparison that the client supplies.
    auto exact = [](std::string_view a, std::string_view b) { return a == b; };
    EXPECT_NE(list.Find(SmallHash("from"), "from", exact), nullptr);
    // SmallHash folds case, so this search reaches the chain holding "from", and the supplied
    // comparison alone turns it down.
    EXPECT_EQ(list.Find(SmallHash("FROM"), "FROM", exact), nullptr);
    // Bytes outside A-Z are not folded.
    TVorHashEntryList other;
    other.Put(0, std::make_unique<TVorHashEntry>("\xc3\xa4x", 1));
    EXPECT_NE(other.Find(0, "\xc3\xa4X"), nullptr);
    // 0xa4 and 0x84 differ by 32, just as ASCII letter cases do, so folding applied to all bytes
    // would wrongly match here.
    EXPECT_EQ(other.Find(0, "\xc3\x84x"), nullptr);
    EXPECT_EQ(list.Find(9999, "from"), nullptr);
}

TEST(KeywordEnumerate, SplitsAtBytesOutsideTheSet) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    // Runs of separators yield no empty words, a word ending at the end of the text still counts,
    // and the digit in "x1y" splits it.
    const Case cases[] = {
        {"  alpha, beta;gamma", {"alpha", "beta", "gamma"}},
        {"one two thr", {"one", "two", "thr"}},
        {"word", {"word"}},
        {",;  ", {}},
        {"", {}},
        {"a,b", {"a", "b"}},
        {"x1y", {"x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        EnumerateKeywords(7, c.text, Letters(), [&](const std::string& w, intptr_t kind) {
            EXPECT_EQ(kind, 7);
            got.push_back(w);
        });
        EXPECT_EQ(got, c.words);
    }
    // Passes if the call returns without throwing, although the text does contain a word.
    EnumerateKeywords(1, "alpha", Letters(), TVorKeywordCallback());  // no callback: nothing
}

}  // namespace
}  // namespace vor
