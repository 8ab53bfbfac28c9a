// Runs of whole lines inserted with their texts or deleted in one step
// (EditLinesInsertTexts, EditLinesDeleteTexts) against the line-by-line way
// they stand for (the base class's versions: EditLinesInsert and one
// EditInsert per line, or EditLinesDelete): the same text, the same line
// edits reported to the handlers in the same order, the same line flags and
// the same text after every undo and redo, over random texts and runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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

TEST(LineRunEdits, BulkRunsMatchTheLineByLineWay) {
    std::mt19937 rng(77);
    for (int32_t round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Lines text;
        for (uint32_t n = 3 + rng() % 40; n > 0; --n) text.push_back(RandomLine(rng));
        TRunStore bulk(text);
        TRunStore single(text);
        // Some lines were changed and saved before: their flags come back.
        const auto mark = [&](TRunStore& s) {
            s.editor.Command([&] { s.lines.EditInsert(1, 2, "m"); });
            s.lines.MarkSaved();
            s.editor.Command([&] { s.lines.EditInsert(1, 3, "n"); });
        };
        mark(bulk);
        mark(single);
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
}

}  // namespace
}  // namespace vor
