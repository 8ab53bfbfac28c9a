// The trimmer's lock store against an ordered map: random stores, erasures,
// inserted and deleted lines, and taking every entry in line order.

#include "text/trim_space_store.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace vor {
namespace {

using TModel = std::map<int32_t, std::string>;

// The map after lines were inserted (count > 0) or deleted (count < 0).
TModel ShiftModel(const TModel& m, int32_t index, int32_t count) {
    TModel out;
    for (const auto& [line, spaces] : m) {
        if (line < index)
            out[line] = spaces;
        else if (count > 0 || line >= index - count)
            out[line + count] = spaces;
    }
    return out;
}

void ExpectSame(const TVorEditTrimSpaceList& store, const TModel& model, int32_t maxLine, const std::string& what) {
    ASSERT_EQ(store.Count(), static_cast<int32_t>(model.size())) << what;
    for (int32_t line = -2; line <= maxLine; ++line) {
        const std::string* found = store.Find(line);
        const auto it = model.find(line);
        if (it == model.end()) {
            EXPECT_EQ(found, nullptr) << what << " line " << line;
        } else {
            ASSERT_NE(found, nullptr) << what << " line " << line;
            EXPECT_EQ(*found, it->second) << what << " line " << line;
        }
    }
}

TEST(TrimSpaceStore, RandomOperationsMatchAnOrderedMap) {
    std::mt19937 rng(4711);
    for (int run = 0; run < 40; ++run) {
        TVorEditTrimSpaceList store;
        TModel model;
        const int32_t lines = 1 + static_cast<int32_t>(rng() % 60);
        for (int step = 0; step < 200; ++step) {
            const int32_t line = static_cast<int32_t>(rng() % static_cast<uint32_t>(lines));
            const std::string what = "run " + std::to_string(run) + " step " + std::to_string(step);
            switch (rng() % 5) {
                case 0:
                case 1: {
                    const std::string spaces(rng() % 4, (rng() & 1) != 0 ? ' ' : '\t');
                    store.Store(line, spaces);
                    model[line] = spaces;
                    break;
                }
                case 2:
                    EXPECT_EQ(store.Erase(line), model.erase(line) == 1) << what;
                    break;
                case 3: {
                    const int32_t n = 1 + static_cast<int32_t>(rng() % 5);
                    store.Shift(line, n);
                    model = ShiftModel(model, line, n);
                    break;
                }
                default: {
                    const int32_t n = 1 + static_cast<int32_t>(rng() % 5);
                    store.Shift(line, -n);
                    model = ShiftModel(model, line, -n);
                    break;
                }
            }
            ExpectSame(store, model, lines + 30, what);
        }
        const std::vector<TVorEditTrimSpaceListEntry> all = store.TakeAll();
        ASSERT_EQ(all.size(), model.size());
        auto it = model.begin();
        for (const TVorEditTrimSpaceListEntry& e : all) {
            EXPECT_EQ(e.LineIndex, it->first);
            EXPECT_EQ(e.TrimmedSpaces, it->second);
            ++it;
        }
        EXPECT_EQ(store.Count(), 0);
        EXPECT_EQ(store.Find(all.empty() ? 0 : all.front().LineIndex), nullptr);
    }
}

TEST(TrimSpaceStore, ManyLinesBackToFront) {
    // The order a backwards replace-all edits lines in, with a line inserted
    // in front of each: every entry behind moves each time.
    TVorEditTrimSpaceList store;
    const int32_t n = 20000;
    for (int32_t line = n - 1; line >= 0; --line) {
        store.Store(line, " ");
        store.Shift(line, 1);
    }
    ASSERT_EQ(store.Count(), n);
    // The entry stored at L moved once for each of the L + 1 insertions at
    // or before it: to 2L + 1.
    for (int32_t line = 0; line <= 2 * n; ++line) ASSERT_EQ(store.Find(line) != nullptr, line % 2 == 1) << line;
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
}

}  // namespace
}  // namespace vor
