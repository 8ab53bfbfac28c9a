// Randomized differential test: random edit operations in random blocks,
// random undos and redos through the undo driving routine, compared after
// every step with a plain vector of strings and its own history of states.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "text/edit_string_list.h"
#include "text/store_test_support.h"

namespace vor {
namespace {

using Text = std::vector<std::string>;

// The model: the text, the states it can go back and forth to, and a version
// number per state that tells whether the text counts as modified.
struct TModel {
    struct TState {
        Text text;
        int64_t version;
    };
    Text text;
    int64_t version = 0;
    int64_t nextVersion = 1;
    int64_t cleanVersion = 0;
    std::deque<TState> undo;
    std::vector<TState> redo;
    size_t maxUndo = 0;

    bool Modified() const { return version != cleanVersion; }
    void Committed(const Text& before, int64_t beforeVersion) {
        undo.push_back({before, beforeVersion});
        if (undo.size() > maxUndo + 1) undo.pop_front();  // trimmed when the next item arrives
        redo.clear();
        version = nextVersion++;
    }
    void Undo() {
        redo.push_back({text, version});
        text = undo.back().text;
        version = undo.back().version;
        undo.pop_back();
    }
    void Redo() {
        undo.push_back({text, version});
        text = redo.back().text;
        version = redo.back().version;
        redo.pop_back();
    }
};

class TRandomEdits {
public:
    explicit TRandomEdits(uint32_t seed) : rng_(seed) {}

    int32_t Int(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
    std::string Piece() {
        static const char* const pieces[] = {"a", "bc", "xyz", " ", "\xC3\xA4", "\xE2\x82\xAC", "\xFF", "q\tq", ""};
        std::string s;
        const int32_t n = Int(1, 3);
        for (int32_t i = 0; i < n; ++i) s += pieces[Int(0, 8)];
        return s;
    }

private:
    std::mt19937 rng_;
};

// Applies one random edit to the store and the same change to the model's
// text; answers false when it picked nothing to do.
bool RandomEdit(TRandomEdits& r, TVorEditStringList& lines, Text& m) {
    const auto count = static_cast<int32_t>(m.size());
    const auto len = [&](int32_t y) { return static_cast<int32_t>(m[static_cast<size_t>(y - 1)].size()); };
    switch (r.Int(0, 7)) {
        case 0:
        case 1: {  // insert, possibly past the end
            const int32_t y = count == 0 ? 1 : r.Int(1, count);
            std::string& line = count == 0 ? m.emplace_back() : m[static_cast<size_t>(y - 1)];
            const int32_t x = r.Int(1, static_cast<int32_t>(line.size()) + 3);
            const std::string text = r.Piece();
            lines.EditInsert(x, y, text);
            if (static_cast<size_t>(x - 1) > line.size()) line.resize(static_cast<size_t>(x - 1), ' ');
            line.insert(static_cast<size_t>(x - 1), text);
            return true;
        }
        case 2: {  // delete
            if (count == 0) return false;
            const int32_t y = r.Int(1, count);
            const int32_t x = r.Int(1, len(y) + 2);
            const int32_t n = r.Int(0, 4);
            const std::string removed = lines.EditDelete(x, y, n);
            std::string& line = m[static_cast<size_t>(y - 1)];
            std::string expected;
            if (n > 0 && static_cast<size_t>(x - 1) <= line.size()) {
                expected = line.substr(static_cast<size_t>(x - 1), static_cast<size_t>(n));
                line.erase(static_cast<size_t>(x - 1), static_cast<size_t>(n));
            }
            EXPECT_EQ(removed, expected);
            return true;
        }
        case 3: {  // replace
            if (count == 0) return false;
            const int32_t y = r.Int(1, count);
            const int32_t x = r.Int(1, len(y) + 2);
            const int32_t n = r.Int(-1, 4);
            const std::string text = r.Piece();
            lines.EditReplace(x, y, n, text);
            std::string& line = m[static_cast<size_t>(y - 1)];
            if (static_cast<size_t>(x - 1) > line.size()) line.resize(static_cast<size_t>(x - 1), ' ');
            line.replace(static_cast<size_t>(x - 1), static_cast<size_t>(std::max(n, 0)), text);
            return true;
        }
        case 4: {  // line break
            const int32_t y = count == 0 ? 1 : r.Int(1, count);
            if (count == 0) m.emplace_back();
            const int32_t x = r.Int(1, len(y) + 2);
            lines.EditLineBreak(x, y);
            std::string& line = m[static_cast<size_t>(y - 1)];
            std::string rest;
            if (static_cast<size_t>(x - 1) < line.size()) {
                rest = line.substr(static_cast<size_t>(x - 1));
                line.resize(static_cast<size_t>(x - 1));
            }
            m.insert(m.begin() + y, rest);
            return true;
        }
        case 5: {  // join
            if (count < 2) return false;
            const int32_t y = r.Int(1, count - 1);
            const std::string fill = r.Int(0, 2) == 0 ? r.Piece() : std::string();
            lines.EditLineJoin(y, fill);
            m[static_cast<size_t>(y - 1)] += fill + m[static_cast<size_t>(y)];
            m.erase(m.begin() + y);
            return true;
        }
        case 6: {  // lines insert
            const int32_t y = r.Int(1, count + 1);
            const int32_t n = r.Int(1, 3);
            const std::string text = r.Int(0, 1) == 0 ? r.Piece() : std::string();
            lines.EditLinesInsert(y, n, text);
            m.insert(m.begin() + (y - 1), static_cast<size_t>(n), std::string());
            m[static_cast<size_t>(y - 1)] = text;
            return true;
        }
        default: {  // lines delete
            if (count == 0) return false;
            const int32_t y = r.Int(1, count);
            const int32_t n = r.Int(1, std::min(3, count - y + 1));
            lines.EditLinesDelete(y, n);
            m.erase(m.begin() + (y - 1), m.begin() + (y - 1 + n));
            return true;
        }
    }
}

TEST(LineStoreModel, RandomEditsUndosAndRedosNeverDiverge) {
    constexpr int kSteps = 100000;
    TVorEditStringList lines;
    test::TTestEditor editor(lines);
    TModel model;
    model.maxUndo = 64;
    lines.GetUndoList()->SetMaxUndoActions(static_cast<int32_t>(model.maxUndo));
    lines.GetRedoList()->SetMaxUndoActions(static_cast<int32_t>(model.maxUndo));
    lines.SetModified(false);
    TRandomEdits r(20261212);
    int undos = 0;
    int redos = 0;
    for (int step = 0; step < kSteps; ++step) {
        const int32_t kind = r.Int(0, 99);
        if (kind < 60) {
            // one command of 1 to 3 edits
            const Text before = model.text;
            const int64_t beforeVersion = model.version;
            TVorEditUndoGroup* top = lines.GetUndoList()->PeekItem();
            const int32_t topCount = lines.GetUndoList()->GroupCount();
            editor.Command([&] {
                const int32_t n = r.Int(1, 3);
                for (int32_t i = 0; i < n; ++i) RandomEdit(r, lines, model.text);
            });
            // the store records a step whenever the command changed a text
            // or a line flag; the model follows the steps it made
            if (lines.GetUndoList()->PeekItem() != top || lines.GetUndoList()->GroupCount() != topCount)
                model.Committed(before, beforeVersion);
            else
                ASSERT_EQ(model.text, before);
        } else if (kind < 78) {
            const bool can = !model.undo.empty();
            ASSERT_EQ(editor.Undo(), can) << "step " << step;
            if (can) {
                model.Undo();
                ++undos;
            }
        } else if (kind < 94) {
            const bool can = !model.redo.empty();
            ASSERT_EQ(editor.Redo(), can) << "step " << step;
            if (can) {
                model.Redo();
                ++redos;
            }
        } else if (kind < 97) {
            lines.SetModified(false);
            model.cleanVersion = model.version;
        } else {
            lines.MarkSaved();
            // Whatever way a line got its modified flag (an edit, an undo
            // or a redo putting flags back), marking saved reaches it.
            for (int32_t i = 0; i < lines.GetCount(); ++i)
                ASSERT_FALSE(lines.GetLineFlags(i) == TVorEditStringFlags{sfModified}) << "step " << step;
        }
        ASSERT_EQ(test::LinesOf(lines), model.text) << "step " << step;
        ASSERT_EQ(lines.Modified(), model.Modified()) << "step " << step;
        ASSERT_EQ(lines.GetUndoList()->CanUndo(), !model.undo.empty()) << "step " << step;
        ASSERT_EQ(lines.GetRedoList()->CanUndo(), !model.redo.empty()) << "step " << step;
        if (step % 5000 == 0 && model.text.size() > 60) {
            // keep the text small so that the comparison stays cheap
            editor.Command([&] { lines.EditLinesDelete(1, static_cast<int32_t>(model.text.size()) - 20); });
            const Text before = model.text;
            model.text.erase(model.text.begin(), model.text.end() - 20);
            model.Committed(before, model.version);
        }
    }
    EXPECT_GT(undos, 1000);
    EXPECT_GT(redos, 1000);
}

}  // namespace
}  // namespace vor
