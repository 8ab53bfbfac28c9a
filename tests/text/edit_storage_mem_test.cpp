#include "text/edit_storage_mem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vor {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The storage kinds share the count and capacity rules and the zeroing of
// vacated rows; each kind maps a small number to a record and back (0 is
// the zero record).
struct PodKind {
    using Storage = TVorEditStorageMemPod<int32_t>;
    static int32_t Make(int v) { return v; }
    static int Value(const int32_t& r) { return r; }
};

struct StringKind {
    using Storage = TVorEditStorageMemT<std::string>;
    // Long enough to live on the heap, so that a record moved as bytes or
    // left twice in the array shows up under ASan.
    static std::string Make(int v) { return v == 0 ? std::string() : "a line record on the heap #" + std::to_string(v); }
    static int Value(const std::string& r) {
        return r.empty() ? 0 : std::stoi(r.substr(r.find('#') + 1));
    }
};

struct ArrayKind {
    using Storage = TVorManagedStorageMemT<std::vector<int>>;
    static std::vector<int> Make(int v) { return v == 0 ? std::vector<int>() : std::vector<int>(5, v); }
    static int Value(const std::vector<int>& r) { return r.empty() ? 0 : r.back(); }
};

template <class Kind>
class StorageKinds : public ::testing::Test {
protected:
    using Storage = typename Kind::Storage;

    // Rows 0 .. n - 1 hold 1 .. n.
    static void Fill(Storage& s, int n) {
        s.InsertRows(s.Count(), n);
        for (int i = 0; i < n; ++i) s.Item(i) = Kind::Make(i + 1);
    }
    static std::vector<int> Rows(const Storage& s) {
        std::vector<int> rows;
        for (int32_t i = 0; i < s.Count(); ++i) rows.push_back(Kind::Value(s.Item(i)));
        return rows;
    }
};

using Kinds = ::testing::Types<PodKind, StringKind, ArrayKind>;
TYPED_TEST_SUITE(StorageKinds, Kinds);

struct Op {
    bool insert;
    int32_t index;
    int32_t rows;
};

TYPED_TEST(StorageKinds, CapacityGrowsByEightBeyondNeedAndShrinksByHalfTheRest) {
    struct Case {
        const char* name;
        std::vector<Op> ops;
        int32_t capacity;
        int32_t count;
    };
    const Case cases[] = {
        {"first insertion", {{true, 0, 3}}, 11, 3},
        {"fits without growing", {{true, 0, 3}, {true, 3, 8}}, 11, 11},
        {"one row past the capacity", {{true, 0, 3}, {true, 3, 8}, {true, 11, 1}}, 20, 12},
        {"insert of nothing", {{true, 0, 0}}, 0, 0},
        {"capacity 40 down to 8 rows", {{true, 0, 32}, {false, 0, 24}}, 36, 8},
        {"capacity 40 down to 19 rows", {{true, 0, 32}, {false, 5, 13}}, 31, 19},
        {"exactly half in use keeps", {{true, 0, 32}, {false, 0, 12}}, 40, 20},
        {"deleting every row keeps", {{true, 0, 32}, {false, 0, 32}}, 40, 0},
        {"capacity 16 never shrinks", {{true, 0, 8}, {false, 0, 7}}, 16, 1},
        {"capacity 17 shrinks", {{true, 0, 9}, {false, 8, 1}}, 13, 8},
        {"one shrink per deletion", {{true, 0, 32}, {false, 0, 24}, {false, 0, 4}}, 34, 4},
    };
    for (const Case& c : cases) {
        typename TypeParam::Storage s;
        for (const Op& op : c.ops) {
            if (op.insert)
                s.InsertRows(op.index, op.rows);
            else
                s.DeleteRows(op.index, op.rows);
        }
        EXPECT_EQ(s.Capacity(), c.capacity) << c.name;
        EXPECT_EQ(s.Count(), c.count) << c.name;
    }
}

TYPED_TEST(StorageKinds, InsertOpensZeroRowsAndDeleteClosesTheGap) {
    typename TypeParam::Storage s;
    s.InsertRows(0, 3);
    EXPECT_THAT(this->Rows(s), ElementsAre(0, 0, 0));

    for (int i = 0; i < 3; ++i) s.Item(i) = TypeParam::Make(i + 1);
    s.InsertRows(1, 2);
    EXPECT_THAT(this->Rows(s), ElementsAre(1, 0, 0, 2, 3));
    s.InsertRows(5, 1);  // at the count: appends
    EXPECT_THAT(this->Rows(s), ElementsAre(1, 0, 0, 2, 3, 0));
    s.Item(5) = TypeParam::Make(4);
    s.DeleteRows(0, 3);
    EXPECT_THAT(this->Rows(s), ElementsAre(2, 3, 4));
    s.DeleteRows(2, 1);
    EXPECT_THAT(this->Rows(s), ElementsAre(2, 3));
}

TYPED_TEST(StorageKinds, MoveZeroesTheSourceRowsTheDestinationDoesNotCover) {
    struct Case {
        int32_t from, to, count;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {2, 4, 5, {1, 2, 0, 0, 3, 4, 5, 6, 7, 10}},
        {4, 2, 5, {1, 2, 5, 6, 7, 8, 9, 0, 0, 10}},
        {2, 2, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0, 6, 3, {0, 0, 0, 4, 5, 6, 1, 2, 3, 10}},
        {6, 0, 3, {7, 8, 9, 4, 5, 6, 0, 0, 0, 10}},
        {3, 4, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        typename TypeParam::Storage s;
        this->Fill(s, 10);
        s.Move(c.from, c.to, c.count);
        EXPECT_THAT(this->Rows(s), ElementsAreArray(c.rows)) << c.from << " -> " << c.to << " x " << c.count;
    }
}

TYPED_TEST(StorageKinds, MoveMayUseRowsPastTheCountButNotPastTheCapacity) {
    typename TypeParam::Storage s;
    this->Fill(s, 3);  // capacity 11
    s.Move(0, 8, 3);
    s.SetCount(11);
    EXPECT_THAT(this->Rows(s), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3));
    EXPECT_THROW(s.Move(0, 9, 3), ERangeError);
    EXPECT_THROW(s.Move(9, 0, 3), ERangeError);
    EXPECT_THROW(s.Move(-1, 0, 1), ERangeError);
    EXPECT_THROW(s.Move(0, 1, -1), ERangeError);
    EXPECT_THAT(this->Rows(s), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3));
}

TYPED_TEST(StorageKinds, IndexErrorsNameTheStartIndexAndChangeNothing) {
    struct Case {
        Op op;
        const char* message;
    };
    const Case cases[] = {
        {{true, 4, 1}, "Invalid stringlist index 4"},    {{true, -1, 1}, "Invalid stringlist index -1"},
        {{true, 0, -1}, "Invalid stringlist index 0"},   {{false, 2, 2}, "Invalid stringlist index 2"},
        {{false, -1, 1}, "Invalid stringlist index -1"}, {{false, 3, -1}, "Invalid stringlist index 3"},
        {{false, 4, 0}, "Invalid stringlist index 4"},
    };
    for (const Case& c : cases) {
        typename TypeParam::Storage s;
        this->Fill(s, 3);
        try {
            if (c.op.insert)
                s.InsertRows(c.op.index, c.op.rows);
            else
                s.DeleteRows(c.op.index, c.op.rows);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EVorEditStorageMem& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_THAT(this->Rows(s), ElementsAre(1, 2, 3)) << c.message;
        EXPECT_EQ(s.Capacity(), 11) << c.message;
    }
}

TYPED_TEST(StorageKinds, CountAndCapacityStayConsistent) {
    typename TypeParam::Storage s;
    this->Fill(s, 3);
    EXPECT_THROW(s.Item(3), ERangeError);
    EXPECT_THROW(s.Item(-1), ERangeError);
    EXPECT_THROW(s.SetCount(12), ERangeError);
    EXPECT_THROW(s.SetCount(-1), ERangeError);
    EXPECT_THROW(s.SetCapacity(2), ERangeError);  // would cut rows in use
    EXPECT_THROW(s.SetCapacity(-1), ERangeError);
    EXPECT_THROW(s.InsertRows(3, INT32_MAX - 5), ERangeError);  // count would not fit
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.Capacity(), 11);

    s.SetCapacity(3);  // keeps the rows
    EXPECT_THAT(this->Rows(s), ElementsAre(1, 2, 3));
    s.SetCapacity(6);  // gained rows are zero
    s.SetCount(6);
    EXPECT_THAT(this->Rows(s), ElementsAre(1, 2, 3, 0, 0, 0));
    s.SetCount(0);
    s.SetCapacity(0);
    EXPECT_EQ(s.Memory(), nullptr);
}

TYPED_TEST(StorageKinds, ItemSizeIsTheRecordsAndFixedOnceAllocated) {
    typename TypeParam::Storage s;
    using Record = decltype(TypeParam::Make(0));
    EXPECT_EQ(s.ItemSize(), static_cast<int32_t>(sizeof(Record)));
    EXPECT_EQ(s.GetItemSize(), static_cast<int32_t>(sizeof(Record)));
    s.InsertRows(0, 1);
    try {
        s.SetItemSize(1);
        ADD_FAILURE() << "item size changed with memory allocated";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not allowe dto change ItemSize");
    }
    EXPECT_EQ(s.ItemSize(), static_cast<int32_t>(sizeof(Record)));
}

// --- the raw-bytes base -----------------------------------------------------

TEST(EditStorageMem, RawBlockIsZeroFilledAndVacatedBytesAreCleared) {
    TVorEditStorageMem s(3);
    s.InsertRows(0, 3);
    ASSERT_NE(s.Memory(), nullptr);
    const auto* bytes = static_cast<const unsigned char*>(s.Memory());
    for (int i = 0; i < 11 * 3; ++i) EXPECT_EQ(bytes[i], 0) << i;

    std::memcpy(s.ItemPointer(0), "abcdefghi", 9);
    s.DeleteRows(0, 1);  // rows 1, 2 move down; row 2 is vacated
    EXPECT_EQ(std::memcmp(s.Memory(), "defghi\0\0\0", 9), 0);
    EXPECT_EQ(s.ItemPointer(1), static_cast<std::byte*>(s.Memory()) + 3);
}

TEST(EditStorageMem, RawRowReopenedAtTheEndHoldsItsLastBytes) {
    // Rows past the count are not cleared by the raw storage: a user that
    // needs defined contents in an appended row sets them.
    TVorEditStorageMemPod<int32_t> s;
    s.InsertRows(0, 2);
    s.Item(1) = 77;
    s.DeleteRows(1, 1);
    s.InsertRows(1, 1);
    EXPECT_EQ(s.Item(1), 77);
}

TEST(EditStorageMem, ItemSizeCanChangeAgainOnceTheBlockIsFreed) {
    TVorEditStorageMem s;  // 0 bytes per record: no block at all
    EXPECT_EQ(s.ItemSize(), 0);
    s.InsertRows(0, 2);
    EXPECT_EQ(s.Memory(), nullptr);
    EXPECT_THROW(s.SetItemSize(4), std::runtime_error);
    s.DeleteRows(0, 2);
    s.SetCapacity(0);
    s.SetItemSize(4);
    EXPECT_EQ(s.ItemSize(), 4);
    s.InsertRows(0, 1);
    EXPECT_NE(s.Memory(), nullptr);
    EXPECT_THROW((void)TVorEditStorageMem(-1), ERangeError);
}

TEST(EditStorageMem, CreateTakesTheItemSizeFromTheOverride) {
    struct Wide : TVorManagedStorageMem {
        int32_t GetItemSize() const override { return 12; }
    };
    auto s = TVorEditStorageMem::Create<Wide>();
    EXPECT_EQ(s->ItemSize(), 12);
    auto preset = TVorEditStorageMem::Create<TVorEditStorageMem>(5);
    EXPECT_EQ(preset->ItemSize(), 5);
}

TEST(EditStorageMem, TypedStorageNeverTouchesItsRecordsAsBytes) {
    TVorEditStorageMemT<std::string> s;
    EXPECT_THROW(s.SetItemSize(1), std::logic_error);
    s.InsertRows(0, 4);
    TVorEditStorageMem& base = s;
    EXPECT_THROW(base.TVorEditStorageMem::Move(0, 1, 1), std::logic_error);
    EXPECT_THROW(base.TVorEditStorageMem::SetCapacity(2), std::logic_error);
    base.InsertRows(1, 1);  // the virtual path reaches the typed operations
    EXPECT_EQ(s.Count(), 5);
    EXPECT_EQ(s.Memory(), static_cast<void*>(&s.Item(0)));
}

// --- typed records that own resources ----------------------------------------

TEST(EditStorageMemTyped, MovesNeitherCopyNorLoseRecords) {
    // Every record shares one counter: moved rows keep the use count, dropped
    // and vacated rows release their share.
    auto token = std::make_shared<int>(0);
    TVorEditStorageMemT<std::shared_ptr<int>> s;
    s.InsertRows(0, 30);
    for (int i = 0; i < 30; ++i) s.Item(i) = token;
    EXPECT_EQ(token.use_count(), 31);

    s.InsertRows(10, 5);
    s.Move(0, 20, 10);  // 10 records overwritten, 10 vacated
    EXPECT_EQ(token.use_count(), 21);
    s.DeleteRows(30, 5);  // trailing rows: dropped without a move
    EXPECT_EQ(token.use_count(), 16);
    s.InsertRows(30, 1);  // the reopened row is empty, not a stale record
    EXPECT_EQ(s.Item(30), nullptr);
    s.DeleteRows(0, 25);  // five records and the empty row remain
    EXPECT_EQ(token.use_count(), 6);
    EXPECT_EQ(s.Capacity(), 38 - 6 / 2);
}

// A storage grown by megabytes of records at once (its gained pages are
// made present in one call) keeps its rows and gains empty ones.
TEST(EditStorageMemTyped, GrowingByMegabytesKeepsRowsAndGainsEmptyOnes) {
    TVorEditStorageMemT<std::string> s;
    s.InsertRows(0, 3);
    for (int i = 0; i < 3; ++i) s.Item(i) = std::string(40, static_cast<char>('a' + i));
    s.InsertRows(1, 200000);
    ASSERT_EQ(s.Count(), 200003);
    EXPECT_EQ(s.Item(0), std::string(40, 'a'));
    EXPECT_EQ(s.Item(200001), std::string(40, 'b'));
    EXPECT_EQ(s.Item(200002), std::string(40, 'c'));
    for (int i = 1; i <= 200000; i += 997) EXPECT_TRUE(s.Item(i).empty()) << i;
}

// Random insertions, deletions and moves on a storage of strings and on a
// storage of plain numbers, compared with a simple model; the capacities of
// both kinds follow the same rules.
TEST(EditStorageMemTyped, RandomEditsMatchAModel) {
    std::mt19937 rng(20261212);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TVorEditStorageMemT<std::string> strings;
    TVorEditStorageMemPod<int64_t> numbers;
    std::vector<std::string> model;
    int next = 1;

    for (int step = 0; step < 3000; ++step) {
        const int count = static_cast<int>(model.size());
        const int kind = pick(0, 9);
        if (kind < 4 || count == 0) {
            const int index = pick(0, count);
            const int rows = pick(0, 12);
            strings.InsertRows(index, rows);
            numbers.InsertRows(index, rows);
            model.insert(model.begin() + index, static_cast<size_t>(rows), std::string());
            for (int i = index; i < index + rows; ++i) {
                model[static_cast<size_t>(i)] = StringKind::Make(next);
                strings.Item(i) = model[static_cast<size_t>(i)];
                numbers.Item(i) = next++;
            }
        } else if (kind < 7) {
            const int index = pick(0, count - 1);
            const int rows = pick(0, count - index);
            strings.DeleteRows(index, rows);
            numbers.DeleteRows(index, rows);
            model.erase(model.begin() + index, model.begin() + index + rows);
        } else {
            const int rows = pick(0, count);
            const int from = pick(0, count - rows);
            const int to = pick(0, count - rows);
            strings.Move(from, to, rows);
            numbers.Move(from, to, rows);
            std::vector<std::string> moved(model.begin() + from, model.begin() + from + rows);
            for (int i = from; i < from + rows; ++i) model[static_cast<size_t>(i)].clear();
            std::copy(moved.begin(), moved.end(), model.begin() + to);
        }
        ASSERT_EQ(strings.Count(), static_cast<int32_t>(model.size())) << step;
        ASSERT_EQ(numbers.Count(), strings.Count()) << step;
        ASSERT_EQ(numbers.Capacity(), strings.Capacity()) << step;
        for (int32_t i = 0; i < strings.Count(); ++i) {
            ASSERT_EQ(strings.Item(i), model[static_cast<size_t>(i)]) << step << " row " << i;
            ASSERT_EQ(numbers.Item(i), StringKind::Value(model[static_cast<size_t>(i)])) << step << " row " << i;
        }
    }
}

// The rows sit in a block with a gap at the place of the last insertion or
// deletion. Random insertions and deletions (mostly near the last change,
// sometimes far from it), moves, direct count and capacity changes and
// reads of the whole block, on a raw and on a typed storage, compared with a
// plain vector that does exactly what the operations promise: the rows in
// use, the count and the capacity must always agree.
TEST(EditStorageMemGap, RandomEditsMatchAVectorModel) {
    std::mt19937 rng(1212);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TVorEditStorageMemPod<int64_t> raw;
    TVorEditStorageMemT<std::string> typed;
    std::vector<int64_t> model;  // Capacity() rows; rows past the count are not compared
    int32_t count = 0;
    int64_t next = 1;
    int last = 0;
    auto modelMove = [&](int from, int to, int rows) {
        std::vector<int64_t> moved(model.begin() + from, model.begin() + from + rows);
        std::copy(moved.begin(), moved.end(), model.begin() + to);
        if (to < from) {
            const int k = std::min(rows, from - to);
            std::fill(model.begin() + from + rows - k, model.begin() + from + rows, 0);
        } else {
            std::fill(model.begin() + from, model.begin() + from + std::min(rows, to - from), 0);
        }
    };
    auto modelCapacity = [&](int capacity) { model.resize(static_cast<size_t>(capacity), 0); };

    for (int step = 0; step < 6000; ++step) {
        const int kind = pick(0, 99);
        const int near = std::clamp(last + pick(-3, 3), 0, count);
        if (kind < 40) {
            const int index = kind < 35 ? near : pick(0, count);
            const int rows = pick(0, kind % 7 == 0 ? 40 : 3);
            raw.InsertRows(index, rows);
            typed.InsertRows(index, rows);
            if (static_cast<int>(model.size()) < count + rows) modelCapacity(count + rows + 8);
            if (index < count) modelMove(index, index + rows, count - index);
            count += rows;
            for (int i = index; i < index + rows; ++i) {
                // rows opened inside the old count are zero
                if (i < count - rows) {
                    ASSERT_EQ(raw.Item(i), 0) << step;
                    ASSERT_TRUE(typed.Item(i).empty()) << step;
                }
                model[static_cast<size_t>(i)] = next;
                raw.Item(i) = next;
                typed.Item(i) = StringKind::Make(static_cast<int>(next));
                ++next;
            }
            last = index;
        } else if (kind < 75 && count > 0) {
            const int index = std::min(kind < 70 ? near : pick(0, count), count - 1);
            const int rows = pick(0, std::min(count - index, kind % 5 == 0 ? 60 : 3));
            raw.DeleteRows(index, rows);
            typed.DeleteRows(index, rows);
            const int after = count - (index + rows);
            if (after > 0) modelMove(index + rows, index, after);
            count -= rows;
            if (model.size() > 16 && 2 * static_cast<size_t>(count) < model.size())
                modelCapacity(static_cast<int>(model.size()) - count / 2);
            last = index;
        } else if (kind < 85 && count > 0) {
            const int rows = pick(0, count);
            const int from = pick(0, count - rows);
            const int to = pick(0, count - rows);
            raw.Move(from, to, rows);
            typed.Move(from, to, rows);
            modelMove(from, to, rows);
            last = to;
        } else if (kind < 90) {
            // a smaller count drops rows, a larger one brings rows past the
            // count back, whose contents nobody promises
            const int newCount = pick(0, static_cast<int>(model.size()));
            raw.SetCount(newCount);
            typed.SetCount(newCount);
            for (int i = count; i < newCount; ++i) {
                model[static_cast<size_t>(i)] = next;
                raw.Item(i) = next;
                typed.Item(i) = StringKind::Make(static_cast<int>(next));
                ++next;
            }
            count = newCount;
        } else if (kind < 95) {
            const int capacity = count + pick(0, 30);
            raw.SetCapacity(capacity);
            typed.SetCapacity(capacity);
            modelCapacity(capacity);
        } else {
            // the whole block in row order, as a raw user reads it
            const auto* block = static_cast<const int64_t*>(raw.Memory());
            for (int32_t i = 0; i < count; ++i) ASSERT_EQ(block[i], model[static_cast<size_t>(i)]) << step;
            const void* records = typed.Memory();
            if (count > 0) {
                ASSERT_EQ(records, static_cast<void*>(&typed.Item(0))) << step;
            }
        }
        ASSERT_EQ(raw.Count(), count) << step;
        ASSERT_EQ(typed.Count(), count) << step;
        ASSERT_EQ(raw.Capacity(), static_cast<int32_t>(model.size())) << step;
        ASSERT_EQ(typed.Capacity(), raw.Capacity()) << step;
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(raw.Item(i), model[static_cast<size_t>(i)]) << step << " row " << i;
            ASSERT_EQ(StringKind::Value(typed.Item(i)), model[static_cast<size_t>(i)]) << step << " row " << i;
        }
    }
}

TEST(EditStorageMemGap, EditsNearTheLastChangeMoveOnlyTheGap) {
    // With the gap at row 500 of 1000, rows far from it keep their slots
    // while rows are opened and closed there.
    TVorEditStorageMemPod<int32_t> s;
    s.InsertRows(0, 1000);
    for (int32_t i = 0; i < 1000; ++i) s.Item(i) = i;
    s.InsertRows(500, 1);
    EXPECT_EQ(s.GapPosition(), 501);
    const std::byte* first = s.ItemPointer(0);
    const std::byte* lastRow = s.ItemPointer(1000);
    for (int round = 0; round < 100; ++round) {
        s.InsertRows(501, 2);
        s.DeleteRows(501, 2);
    }
    EXPECT_EQ(s.ItemPointer(0), first);
    EXPECT_EQ(s.ItemPointer(1000), lastRow);
    EXPECT_EQ(s.Item(500), 0);
    EXPECT_EQ(s.Item(501), 500);
    EXPECT_EQ(s.Item(1000), 999);
}

TEST(EditStorageMemGap, PreparingRowsForWritingKeepsEveryRow) {
    // A block large enough for pages of its own, with the gap among the
    // rows and rows not yet given slots: preparing the pages changes no row,
    // and rows written afterwards read back.
    for (const bool gapInside : {false, true}) {
        TVorEditStorageMemPod<int32_t> s;
        s.InsertRows(0, 400000);
        for (int32_t i = 0; i < 300000; ++i) s.Item(i) = i + 1;
        if (gapInside) s.InsertRows(1000, 5);
        s.PrepareRowsForWriting();
        for (int32_t i = 0; i < s.Count(); ++i) {
            const int32_t expected = !gapInside ? (i < 300000 ? i + 1 : 0)
                                     : i < 1000  ? i + 1
                                     : i < 1005  ? 0
                                     : i < 300005 ? i - 4
                                                  : 0;
            ASSERT_EQ(s.Item(i), expected) << i;
        }
        for (int32_t i = 0; i < s.Count(); ++i) s.Item(i) = -i;
        for (int32_t i = 0; i < s.Count(); ++i) ASSERT_EQ(s.Item(i), -i) << i;
    }
    // Without rows it does nothing.
    TVorEditStorageMemPod<int32_t> empty;
    empty.PrepareRowsForWriting();
    EXPECT_EQ(empty.Count(), 0);
}

// A raw storage that exposes widening, with one-byte records to begin with.
class TWidening : public TVorEditStorageMem {
public:
    TWidening() : TVorEditStorageMem(1) {}
    using TVorEditStorageMem::WidenItems;
};

TEST(EditStorageMemGap, WideningKeepsEveryRowItsGapAndZeroRows) {
    // Small (heap) and large (own pages) blocks, each with the gap among
    // the rows: every row keeps its bytes first, the added bytes are zero,
    // and the rows still open and close where they did.
    for (const int32_t rows : {50, 3000000}) {
        SCOPED_TRACE(rows);
        TWidening s;
        s.InsertRows(0, rows);
        for (int32_t i = 0; i < rows; i += 3) *s.ItemPointer(i) = static_cast<std::byte>(i % 251 + 1);
        s.InsertRows(rows / 2, 4);  // the gap moves among the rows
        s.WidenItems(4);
        EXPECT_EQ(s.ItemSize(), 4);
        EXPECT_EQ(s.GapPosition(), rows / 2 + 4);
        auto expected = [&](int32_t i) {
            const int32_t old = i < rows / 2 ? i : (i < rows / 2 + 4 ? -1 : i - 4);
            return old >= 0 && old % 3 == 0 ? old % 251 + 1 : 0;
        };
        for (int32_t i = 0; i < s.Count(); ++i) {
            const std::byte* p = s.ItemPointer(i);
            ASSERT_EQ(static_cast<int>(p[0]), expected(i)) << i;
            ASSERT_EQ(static_cast<int>(p[1]) | static_cast<int>(p[2]) | static_cast<int>(p[3]), 0) << i;
        }
        s.DeleteRows(0, 1);
        EXPECT_EQ(static_cast<int>(s.ItemPointer(2)[0]), 4);
        EXPECT_THROW(s.WidenItems(2), std::logic_error);
        s.WidenItems(4);  // the same size changes nothing
        EXPECT_EQ(static_cast<int>(s.ItemPointer(2)[0]), 4);
    }
}

// --- managed storages and the list by key -------------------------------------

class RecordingStorage : public TVorManagedStorageMemPod<int32_t> {
public:
    RecordingStorage(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void LineTextChanged(int32_t index, int32_t count) override { Note("changed", index, count); }
    void InsertedLines(int32_t index, int32_t count) override { Note("inserted", index, count); }
    void DeletedLines(int32_t index, int32_t count) override { Note("deleted", index, count); }

private:
    void Note(const char* what, int32_t index, int32_t count) {
        log_->push_back(name_ + " " + what + " " + std::to_string(index) + " " + std::to_string(count));
    }
    std::string name_;
    std::vector<std::string>* log_;
};

class ManagedStorageList : public ::testing::Test {
protected:
    std::vector<std::string> log;
    RecordingStorage a{"a", &log}, b{"b", &log}, c{"c", &log};
    int keyA = 0, keyB = 0, keyC = 0;  // owner identities
    TVorManagedStorageMemList list;

    void AttachAll() {
        list.SetStorage(&keyA, &a);
        list.SetStorage(&keyB, &b);
        list.SetStorage(&keyC, &c);
    }
    std::vector<TVorManagedStorageMem*> Storages() const {
        std::vector<TVorManagedStorageMem*> result;
        for (int32_t i = 0; i < list.Count(); ++i) result.push_back(list.Storages(i));
        return result;
    }
    std::vector<const void*> Keys() const {
        std::vector<const void*> result;
        for (int32_t i = 0; i < list.Count(); ++i) result.push_back(list.Keys(i));
        return result;
    }
};

TEST_F(ManagedStorageList, AttachesReplacesAndDetachesByKey) {
    EXPECT_EQ(list.GetStorage(&keyA), nullptr);
    AttachAll();
    EXPECT_EQ(list.GetStorage(&keyB), &b);

    RecordingStorage other{"other", &log};
    list.SetStorage(&keyB, &other);  // replaced in its place
    EXPECT_THAT(Storages(), ElementsAre(&a, &other, &c));
    EXPECT_THAT(Keys(), ElementsAre(&keyA, &keyB, &keyC));

    list.SetStorage(&keyA, nullptr);  // the others keep their order
    EXPECT_THAT(Storages(), ElementsAre(&other, &c));
    EXPECT_THAT(Keys(), ElementsAre(&keyB, &keyC));
    EXPECT_EQ(list.GetStorage(&keyA), nullptr);

    int unknown = 0;
    list.SetStorage(&unknown, nullptr);  // nothing to detach
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetStorage(&unknown), nullptr);

    list.SetStorage(&keyA, &a);  // attaching again appends
    EXPECT_THAT(Storages(), ElementsAre(&other, &c, &a));
    EXPECT_THROW(list.Storages(3), ERangeError);
    EXPECT_THROW(list.Keys(-1), ERangeError);
}

TEST_F(ManagedStorageList, HooksReachEveryStorageFromFirstToLast) {
    AttachAll();
    list.CallInsertedLines(3, 2);
    list.CallLineTextChanged(4, 1);
    list.CallDeletedLines(0, 7);
    EXPECT_THAT(log, ElementsAre("a inserted 3 2", "b inserted 3 2", "c inserted 3 2", "a changed 4 1",
                                 "b changed 4 1", "c changed 4 1", "a deleted 0 7", "b deleted 0 7",
                                 "c deleted 0 7"));

    // The base class's hooks do nothing and may be called on any storage.
    TVorManagedStorageMemPod<int32_t> plain;
    list.SetStorage(&keyB, &plain);
    log.clear();
    list.CallDeletedLines(1, 1);
    EXPECT_THAT(log, ElementsAre("a deleted 1 1", "c deleted 1 1"));
}

TEST_F(ManagedStorageList, RowChangesFollowTheLinesOnEveryStorage) {
    AttachAll();
    TVorManagedStorageMemT<std::vector<int>> arrays;
    int keyArrays = 0;
    list.SetStorage(&keyArrays, &arrays);

    list.SetCapacity(8);
    list.SetCount(4);
    for (int32_t i = 0; i < 4; ++i) {
        a.Item(i) = i + 1;
        c.Item(i) = 10 * (i + 1);
        arrays.Item(i) = std::vector<int>(3, i + 1);
    }
    list.Move(0, 2, 2);
    for (TVorManagedStorageMem* s : Storages()) {
        EXPECT_EQ(s->Capacity(), 8);
        EXPECT_EQ(s->Count(), 4);
    }
    EXPECT_THAT((std::vector<int>{a.Item(0), a.Item(1), a.Item(2), a.Item(3)}), ElementsAre(0, 0, 1, 2));
    EXPECT_THAT((std::vector<int>{c.Item(0), c.Item(1), c.Item(2), c.Item(3)}), ElementsAre(0, 0, 10, 20));
    EXPECT_TRUE(arrays.Item(0).empty());
    EXPECT_THAT(arrays.Item(3), ElementsAre(2, 2, 2));
    EXPECT_TRUE(log.empty());  // the fan-out of rows calls no hook
}

}  // namespace
}  // namespace vor
