// Runs of whole lines inserted with their texts, deleted or given new texts
// in one step (EditLinesInsertTexts, EditLinesDeleteTexts, EditReplaceLines)
// against the line-by-line way
// they stand for (the base class's versions: EditLinesInsert and one
// EditInsert per line, or EditLinesDelete): the same text, the same line
// edits reported to the handlers in the same order, the same line flags and
// the same text after every undo and redo, over random texts and runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/range_error.h"
#include "text/edit_string_list.h"
#include "text/store_test_support.h"
#include "text/undo_list.h"

namespace vor {
namespace {

using test::LinesOf;
using test::TTestEditor;
using Lines = std::vector<std::string>;

// A store with its editor and a log of every nrLineEdit.
struct TRunStore {
    TVorEditStringList lines;
    TTestEditor editor{lines};
    std::vector<std::string> edits;
    char tag = 0;

    explicit TRunStore(const Lines& text) {
        for (const std::string& s : text) lines.Add(s);
        lines.AddGenericHandler(nrLineEdit, TLineEditEvent(this, &tag,
                                                           [this](TVorEditStrings*, int32_t line, int32_t x,
                                                                  int32_t count, int32_t breaks, const std::string& t) {
                                                               edits.push_back(std::to_string(line) + "," +
                                                                               std::to_string(x) + "," +
                                                                               std::to_string(count) + "," +
                                                                               std::to_string(breaks) + "," + t);
                                                           }));
        lines.SetModified(false);
    }
    std::vector<TVorEditStringFlags> Flags() const {
        std::vector<TVorEditStringFlags> out;
        for (int32_t i = 0; i < lines.GetCount(); ++i) out.push_back(lines.GetLineFlags(i));
        return out;
    }
};

std::string RandomLine(std::mt19937& rng) {
    static const char* const kPieces[] = {"a", "bc", "\xC3\xA4", " ", "xyz", "\t"};
    std::string s;
    for (uint32_t n = rng() % 5; n > 0; --n) s += kPieces[rng() % 6];
    return s;
}

Lines RandomText(std::mt19937& rng) {
    Lines text;
    for (uint32_t n = 3 + rng() % 40; n > 0; --n) text.push_back(RandomLine(rng));
    return text;
}

// Some lines changed and saved before an edit: their flags must come back.
void MarkTwoLines(TRunStore& s) {
    s.editor.Command([&] { s.lines.EditInsert(1, 2, "m"); });
    s.lines.MarkSaved();
    s.editor.Command([&] { s.lines.EditInsert(1, 3, "n"); });
}

// The same text in two stores, each with two lines marked: one store takes
// an edit in one step, the other the line-by-line way.
struct TTwoStores {
    explicit TTwoStores(const Lines& text) : bulk(text), single(text) {
        MarkTwoLines(bulk);
        MarkTwoLines(single);
    }
    TRunStore bulk;
    TRunStore single;
};

// Two undo and redo cycles after an edit made both ways, then everything
// undone down to `text`; `same` compares the two stores after each step.
void UndoAndRedoAlike(TRunStore& bulk, TRunStore& single, const Lines& text,
                      const std::function<void(const char*)>& same) {
    const Lines edited = LinesOf(bulk.lines);
    for (int32_t cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(bulk.editor.Undo());
        ASSERT_TRUE(single.editor.Undo());
        same("undo");
        ASSERT_TRUE(bulk.editor.Redo());
        ASSERT_TRUE(single.editor.Redo());
        same("redo");
        EXPECT_EQ(LinesOf(bulk.lines), edited);
    }
    // Down to the start: the saved and modified state as well.
    while (single.editor.Undo()) ASSERT_TRUE(bulk.editor.Undo());
    EXPECT_FALSE(bulk.editor.Undo());
    same("all undone");
    EXPECT_EQ(LinesOf(bulk.lines), text);
}

// Sixty rounds, each on a random text in two stores with two lines marked:
// `round` edits `bulk` in one step and `single` the line-by-line way.
void RunRounds(uint32_t seed, const std::function<void(int32_t round, std::mt19937& rng, const Lines& text,
                                                       TRunStore& bulk, TRunStore& single)>& round) {
    std::mt19937 rng(seed);
    for (int32_t r = 0; r < 60; ++r) {
        SCOPED_TRACE("round " + std::to_string(r));
        const Lines text = RandomText(rng);
        TTwoStores two(text);
        round(r, rng, text, two.bulk, two.single);
    }
}

TEST(LineRunEdits, BulkRunsMatchTheLineByLineWay) {
    RunRounds(77, [](int32_t round, std::mt19937& rng, const Lines& text, TRunStore& bulk, TRunStore& single) {
        bulk.edits.clear();
        single.edits.clear();

        const int32_t count = bulk.lines.GetCount();
        const bool insert = round % 2 == 0;
        const auto lineNo = static_cast<int32_t>(1 + rng() % static_cast<uint32_t>(insert ? count + 1 : count));
        const auto numLines =
            static_cast<int32_t>(1 + rng() % static_cast<uint32_t>(insert ? 30 : count - lineNo + 1));
        Lines added;
        for (int32_t k = 0; k < numLines; ++k) added.push_back(RandomLine(rng));
        const std::vector<std::string_view> views(added.begin(), added.end());
        if (insert) {
            bulk.editor.Command([&] { bulk.lines.EditLinesInsertTexts(lineNo, views); });
            single.editor.Command([&] { single.lines.TVorEditStrings::EditLinesInsertTexts(lineNo, views); });
        } else {
            bulk.editor.Command([&] { bulk.lines.EditLinesDeleteTexts(lineNo, numLines); });
            single.editor.Command([&] { single.lines.TVorEditStrings::EditLinesDeleteTexts(lineNo, numLines); });
        }
        // An undo replays the line-by-line items from the last line up, the
        // run from the first line down: each line's edit is the same.
        const auto same = [&](const char* step, bool ordered = false) {
            SCOPED_TRACE(step);
            EXPECT_EQ(LinesOf(bulk.lines), LinesOf(single.lines));
            EXPECT_EQ(bulk.Flags(), single.Flags());
            if (!ordered) {
                std::sort(bulk.edits.begin(), bulk.edits.end());
                std::sort(single.edits.begin(), single.edits.end());
            }
            EXPECT_EQ(bulk.edits, single.edits);
            EXPECT_EQ(bulk.lines.Modified(), single.lines.Modified());
            bulk.edits.clear();
            single.edits.clear();
        };
        same("edit", true);
        UndoAndRedoAlike(bulk, single, text, [&](const char* step) { same(step); });
    });
}

// New texts for a run of lines in one step (EditReplaceLines) against one
// EditReplace of the whole text per line: the same text, flags and modified
// state after the edit and after every undo and redo. The store swaps the
// texts in and keeps the old ones as they lay, without a copy; the line
// edits are not compared (the run reports one line change and no edit).
TEST(LineRunEdits, ReplacedLinesMatchTheLineByLineWay) {
    RunRounds(4242, [](int32_t round, std::mt19937& rng, const Lines& text, TRunStore& bulk, TRunStore& single) {
        const int32_t count = bulk.lines.GetCount();
        const auto lineNo = static_cast<int32_t>(1 + rng() % static_cast<uint32_t>(count));
        const auto numLines = static_cast<int32_t>(1 + rng() % static_cast<uint32_t>(count - lineNo + 1));
        const auto newTexts = [&] {
            TVorLineTexts texts;
            std::mt19937 again(static_cast<uint32_t>(round));
            for (int32_t k = 0; k < numLines; ++k) {
                // Long lines too: their lengths are kept apart in the store.
                const std::string line = k % 7 == 3 ? std::string(20000, 'L') : RandomLine(again);
                texts.AddLine([&](std::string& out) { out += line; });
            }
            return texts;
        };
        bulk.editor.Command([&] { bulk.lines.EditReplaceLines(lineNo, newTexts()); });
        single.editor.Command([&] { single.lines.TVorEditStrings::EditReplaceLines(lineNo, newTexts()); });
        const auto same = [&](const char* step) {
            SCOPED_TRACE(step);
            EXPECT_EQ(LinesOf(bulk.lines), LinesOf(single.lines));
            EXPECT_EQ(bulk.Flags(), single.Flags());
            EXPECT_EQ(bulk.lines.Modified(), single.lines.Modified());
        };
        same("edit");
        UndoAndRedoAlike(bulk, single, text, same);
        // A new edit drops the redo list with the texts it held.
        bulk.editor.Command([&] { bulk.lines.EditInsert(1, 1, "z"); });
    });
}

// What the run refuses before anything changes: lengths that do not add up
// to the bytes, a line break in a text, lines past the end.
TEST(LineRunEdits, ReplacedLinesRefuseBadTexts) {
    TRunStore s({"a", "b", "c"});
    const auto texts = [](std::string bytes, std::vector<int32_t> lengths) {
        TVorLineTexts t;
        t.bytes = std::move(bytes);
        t.lengths = std::move(lengths);
        return t;
    };
    EXPECT_THROW(s.lines.EditReplaceLines(1, texts("xy", {1})), ERangeError);
    EXPECT_THROW(s.lines.EditReplaceLines(1, texts("xy", {1, 2})), ERangeError);
    EXPECT_THROW(s.lines.EditReplaceLines(1, texts("x\ny", {1, 2})), ERangeError);
    EXPECT_THROW(s.lines.EditReplaceLines(1, texts("x\ry", {2, 1})), ERangeError);
    EXPECT_THROW(s.lines.EditReplaceLines(3, texts("xy", {1, 1})), ERangeError);
    EXPECT_THROW(s.lines.EditReplaceLines(0, texts("x", {1})), ERangeError);
    EXPECT_EQ(LinesOf(s.lines), (Lines{"a", "b", "c"}));
    EXPECT_FALSE(s.lines.GetUndoList()->CanUndo());
    // Empty texts are texts too.
    s.editor.Command([&] { s.lines.EditReplaceLines(2, texts("", {0, 0})); });
    EXPECT_EQ(LinesOf(s.lines), (Lines{"a", "", ""}));
    ASSERT_TRUE(s.editor.Undo());
    EXPECT_EQ(LinesOf(s.lines), (Lines{"a", "b", "c"}));
}

}  // namespace
}  // namespace vor
