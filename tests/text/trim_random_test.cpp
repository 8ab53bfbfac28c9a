// The full view stack (store, trimmer, double width, right-to-left, tab
// expander) against a plain model under random edits, caret moves between
// lines, and runs of undo and redo, driven as the editor drives it. After
// every step the views show the model's lines, the store holds them without
// their trailing blanks, the trimmer keeps exactly those blanks, and the
// widths, columns and the longest line agree with a width reference written
// for the test's alphabet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "text/logical_physical_convertor.h"
#include "text/trim_test_support.h"

namespace vor {
namespace {

using test::TViewStack;
using Lines = std::vector<std::string>;

// Makes random edits both on the view stack and on model_, a plain list of strings, and compares
// the two after each step made. Edit changes the model first and wraps the matching call on the
// top view in a lambda, which EditorStep runs with the caret line chosen for afterwards. TrimModel
// then drops the trailing blanks away from the caret. UndoRedo takes its expected states from
// three stacks that have to move together with the store's undo and redo lists. Remember saves the
// state for the next step, and Check does the comparing.
const char* const kTokens[] = {
    "a", "b", "x", "/", "1", " ", "  ", "\t", " \t",
    "\xC3\xA9",          // é
    "\xCC\x81",          // combining acute
    "\xE4\xB8\xAD",      // wide CJK
    "\xF0\x9F\x98\x80",  // wide emoji
    "\xF0\x9F\x90\x80",  // narrow four-byte
    "\xD7\x90",          // hebrew alef
};

std::string Rtrim(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
    return s.substr(0, n);
}

// Width bytes of a line of the test alphabet, written out per token kind.
std::vector<uint8_t> ReferenceWidths(const std::string& s, int32_t tabWidth) {
    enum Cls { L, R, N };
    // One entry for each byte: the lead byte of a character holds its cells in the low seven bits
    // and the right-to-left flag in 0x80, and the remaining bytes keep 0. The later passes skip
    // entries that are 0.
    std::vector<uint8_t> w(s.size(), 0);
    std::vector<Cls> cls(s.size(), L);
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t len = 1;
        uint8_t cells = 1;
        Cls c = L;
        if (b < 0x80) {
            c = (b == ' ' || b == '\t' || b == '1') ? N : L;
        } else if (b == 0xC3) {
            len = 2;
        } else if (b == 0xCC) {
            len = 2;
            cells = i == 0 ? 1 : 0;  // a mark at the line start stands alone
        } else if (b == 0xD7) {
            len = 2;
            c = R;
        } else if (b == 0xE4) {
            len = 3;
            cells = 2;
        } else if (b == 0xF0) {
            len = 4;
            // The two four-byte tokens share their first two bytes and differ in the third, 0x98
            // for the wide one and 0x90 for the narrow one. Another four-byte token in the table
            // would need its own case here.
            cells = s[i + 2] == '\x98' ? 2 : 1;
        }
        w[i] = cells;
        cls[i] = c;
        i += len;
    }
    // Runs: from the first right-to-left character to the last, with the
    // neutrals between them.
    bool inRun = false;
    // Start of the neutrals not yet settled. Inside a run they are flagged at once, and the flag
    // is taken back if a left-to-right character or the line end follows. In alef, space, a, the
    // space gets 0x81 and returns to 0x01 at the a; with a second alef in place of the a it keeps
    // 0x81.
    size_t neutral = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        if (w[i] == 0) continue;
        if (cls[i] == R) {
            w[i] |= 0x80;
            neutral = std::string::npos;
            inRun = true;
        } else if (cls[i] == N) {
            if (neutral == std::string::npos) neutral = i;
            if (inRun) w[i] |= 0x80;
        } else {
            if (inRun && neutral != std::string::npos)
                for (size_t k = neutral; k < i; ++k) w[k] &= 0x7F;
            neutral = std::string::npos;
            inRun = false;
        }
    }
    if (inRun && neutral != std::string::npos)
        for (size_t k = neutral; k < s.size(); ++k) w[k] &= 0x7F;
    int64_t sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (w[i] == 0) continue;
        // Tabs are sized last because they depend on the cells before them; until here a tab
        // counts as one cell. With tabWidth 8 a tab after 2 cells takes 6, and one after 8 cells
        // takes a full 8. The direction flag is carried over.
        if (s[i] == '\t') w[i] = static_cast<uint8_t>((w[i] & 0x80) | (tabWidth - sum % tabWidth));
        sum += w[i] & 0x7F;
    }
    return w;
}

int32_t Cells(const std::vector<uint8_t>& w) {
    int32_t sum = 0;
    for (uint8_t b : w) sum += b & 0x7F;
    return sum;
}

class TRandomRun {
public:
    TRandomRun(uint32_t seed, int32_t tabWidth) : rng_(seed), tabWidth_(tabWidth), s_(true, tabWidth) {}

    void Run(int32_t steps) {
        Lines start;
        for (int i = 0; i < 6; ++i) start.push_back(Rtrim(RandomText(4)));
        test::EditorStep(s_, [&] { s_.SetLines(start); }, 1);
        model_ = start;
        caret_ = 1;
        // SetLines records nothing: the history starts here.
        undoHistory_.clear();
        Remember();
        Check("start");
        // A failed ASSERT only leaves the method it stands in, so the loop asks for failures
        // itself and stops before a broken state causes more of them.
        for (int32_t step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            // Seven in ten draws edit, two undo and one redoes. With nothing to undo, the step is
            // an edit whatever was drawn.
            const int choice = Pick(10);
            if (choice < 7 || undoHistory_.empty())
                Edit(step);
            else if (choice < 9)
                UndoRedo(false, step);
            else
                UndoRedo(true, step);
        }
    }

private:
    struct TState {
        Lines lines;
        int32_t caret;
    };

    // n must be at least 1. Line counts meet this because a join needs two lines and a line
    // deletion three, so the model does not run empty.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string RandomText(int maxTokens) {
        std::string t;
        const int n = Pick(maxTokens + 1);
        for (int i = 0; i < n; ++i) t += kTokens[Pick(static_cast<int>(std::size(kTokens)))];
        return t;
    }

    // A 1-based byte column on a character start of `line`, or a little past
    // its end.
    int32_t Column(const std::string& line) {
        std::vector<int32_t> starts;
        for (size_t i = 0; i < line.size(); i += static_cast<size_t>(Utf8CharLenAt(line, i)))
            starts.push_back(static_cast<int32_t>(i) + 1);
        const int32_t end = static_cast<int32_t>(line.size()) + 1;
        for (int k = 0; k < 3; ++k) starts.push_back(end + k);
        return starts[static_cast<size_t>(Pick(static_cast<int>(starts.size())))];
    }

    static void ModelInsert(std::string& line, int32_t x, const std::string& text) {
        // Inserting past the end fills the gap with spaces, even for an empty text: "ab" with "x"
        // at column 5 becomes "ab  x".
        if (static_cast<size_t>(x - 1) > line.size()) line.append(static_cast<size_t>(x - 1) - line.size(), ' ');
        line.insert(static_cast<size_t>(x - 1), text);
    }
    static void ModelDelete(std::string& line, int32_t x, int32_t len) {
        // erase throws for a start beyond the end, so such a delete is left out here; a length
        // that reaches past the end is cut by erase itself.
        if (static_cast<size_t>(x - 1) >= line.size()) return;
        line.erase(static_cast<size_t>(x - 1), static_cast<size_t>(len));
    }

    void Edit(int32_t step) {
        const int32_t count = static_cast<int32_t>(model_.size());
        const int32_t y = 1 + Pick(count);
        std::string& line = model_[static_cast<size_t>(y - 1)];
        const int kind = Pick(8);
        // The lambda runs only after the model has changed, so it captures its arguments and the
        // expected text by value, and that text must be cut out before the model line is altered.
        std::function<void()> edit;
        std::string what;
        if (kind <= 1) {
            const int32_t x = Column(line);
            const std::string text = RandomText(3);
            what = "insert " + std::to_string(x) + "," + std::to_string(y) + " '" + text + "'";
            edit = [=, this] { s_.Top().EditInsert(x, y, text); };
            ModelInsert(line, x, text);
        } else if (kind == 2) {
            const int32_t x = Column(line);
            const int32_t end = std::max(Column(line), x);
            what = "delete " + std::to_string(x) + "," + std::to_string(y) + " len " + std::to_string(end - x);
            if (end - x < 1) return;
            // Columns past the end add nothing to the returned text: deleting 3 bytes at column 3
            // of "abc" returns "c".
            std::string expected = line.size() >= static_cast<size_t>(x) ? line.substr(static_cast<size_t>(x - 1), static_cast<size_t>(end - x)) : "";
            edit = [=, this] { EXPECT_EQ(s_.Top().EditDelete(x, y, end - x), expected) << what; };
            ModelDelete(line, x, end - x);
        } else if (kind == 3) {
            const int32_t x = Column(line);
            const int32_t end = std::max(Column(line), x);
            const std::string text = Pick(3) == 0 ? std::string() : RandomText(2);
            what = "replace " + std::to_string(x) + "," + std::to_string(y) + " len " + std::to_string(end - x) +
                   " '" + text + "'";
            std::string expected = end > x && line.size() >= static_cast<size_t>(x) ? line.substr(static_cast<size_t>(x - 1), static_cast<size_t>(end - x)) : "";
            edit = [=, this] { EXPECT_EQ(s_.Top().EditReplace(x, y, end - x, text), expected) << what; };
            if (end > x) ModelDelete(line, x, end - x);
            // An empty replacement is a deletion: nothing fills up to x.
            if (!text.empty() || end <= x) ModelInsert(line, x, text);
        } else if (kind == 4) {
            const int32_t x = Column(line);
            what = "break " + std::to_string(x) + "," + std::to_string(y);
            edit = [=, this] { s_.Top().EditLineBreak(x, y); };
            std::string rest;
            if (static_cast<size_t>(x - 1) < line.size()) {
                rest = line.substr(static_cast<size_t>(x - 1));
                // The line is cut before the new one is inserted, since line refers into model_
                // and the insert may move its elements.
                line.resize(static_cast<size_t>(x - 1));
            }
            model_.insert(model_.begin() + y, rest);
        } else if (kind == 5) {
            if (y >= count) return;
            const std::string fill = Pick(2) == 0 ? std::string() : std::string(" ");
            what = "join " + std::to_string(y) + " '" + fill + "'";
            edit = [=, this] { s_.Top().EditLineJoin(y, fill); };
            line += fill + model_[static_cast<size_t>(y)];
            model_.erase(model_.begin() + y);
        } else if (kind == 6) {
            // The position may be count + 1, which appends. Only the first of the n lines gets the
            // text, the rest stay empty.
            const int32_t at = 1 + Pick(count + 1);
            const int32_t n = 1 + Pick(2);
            const std::string text = RandomText(3);
            what = "lines insert " + std::to_string(at) + " x" + std::to_string(n) + " '" + text + "'";
            edit = [=, this] { s_.Top().EditLinesInsert(at, n, text); };
            model_.insert(model_.begin() + (at - 1), static_cast<size_t>(n), std::string());
            model_[static_cast<size_t>(at - 1)] = text;
        } else {
            if (count < 3) return;
            what = "lines delete " + std::to_string(y);
            edit = [=, this] { s_.Top().EditLinesDelete(y, 1); };
            model_.erase(model_.begin() + (y - 1));
        }
        // Drawn from the changed model, so the caret line exists even when the step removed lines.
        // caret_ has to be set before TrimModel, which spares that line.
        const int32_t caretAfter = 1 + Pick(static_cast<int>(model_.size()));
        const int32_t groupsBefore = s_.store.GetUndoList()->GroupCount();
        test::EditorStep(s_, edit, caretAfter);
        caret_ = caretAfter;
        TrimModel();
        // A step that recorded nothing (its forget items join the newest
        // step) changes what the newest step leads to.
        if (s_.store.GetUndoList()->GroupCount() > groupsBefore) {
            // before_ still holds the state saved ahead of this edit. undoHistory_ and after_ grow
            // together, so that their last entries describe the same step.
            undoHistory_.push_back(before_);
            after_.push_back(TState{model_, caret_});
        } else if (!after_.empty()) {
            after_.back() = TState{model_, caret_};
        }
        // The expected redo states are dropped when the store's redo list is empty; a step that
        // leaves that list alone leaves them too.
        if (s_.store.GetRedoList()->GroupCount() == 0) redoHistory_.clear();
        Remember();
        Check("step " + std::to_string(step) + ": " + what + " caret " + std::to_string(caretAfter));
    }

    void UndoRedo(bool redo, int32_t step) {
        if (redo ? redoHistory_.empty() : undoHistory_.empty()) return;
        if (!redo) {
            // For one step from A to B, undoHistory_ holds A and after_ holds B. Undo returns the
            // model to A and moves B to redoHistory_; redo then puts A back as the state before
            // the step and B as the state after it.
            const TState target = undoHistory_.back();
            undoHistory_.pop_back();
            redoHistory_.push_back(after_.back());
            after_.pop_back();
            ASSERT_TRUE(test::EditorUndoRedo(s_, false, target.caret));
            model_ = target.lines;
            caret_ = target.caret;
        } else {
            const TState target = redoHistory_.back();
            redoHistory_.pop_back();
            undoHistory_.push_back(TState{model_, caret_});
            ASSERT_TRUE(test::EditorUndoRedo(s_, true, target.caret));
            model_ = target.lines;
            caret_ = target.caret;
            // Redo does not drop again what the step's forget items dropped:
            // the caret line may keep blanks that it had lost when the step
            // was made (the caret came back to it later). Its text must be
            // the same; its kept blanks are what the trimmer keeps.
            const auto c = static_cast<size_t>(caret_ - 1);
            // The bounds are tested so that a wrong line count is left for Check to report, and
            // blanks are taken over only when the rest of the line agrees.
            if (c < model_.size() && static_cast<int32_t>(c) < s_.Top().GetCount()) {
                const std::string shown = s_.Top().GetString(static_cast<int32_t>(c));
                if (Rtrim(shown) == Rtrim(model_[c])) model_[c] = shown;
            }
            after_.push_back(TState{model_, caret_});
        }
        Remember();
        Check(std::string(redo ? "redo" : "undo") + " at step " + std::to_string(step));
    }

    void TrimModel() {
        for (size_t i = 0; i < model_.size(); ++i)
            if (static_cast<int32_t>(i) != caret_ - 1) model_[i] = Rtrim(model_[i]);
    }
    void Remember() { before_ = TState{model_, caret_}; }

    void Check(const std::string& where) {
        if (std::getenv("VOR_TRACE") != nullptr) std::fprintf(stderr, "%s -> %s\n", where.c_str(), ::testing::PrintToString(model_).c_str());
        SCOPED_TRACE(where);
        TVorEditStrings& top = s_.Top();
        // This comparison comes first because the loop below asks the views for lines by the
        // model's indexes; a different line count ends the check here.
        ASSERT_EQ(s_.ViewLines(), model_);
        Lines stored;
        for (const auto& l : model_) stored.push_back(Rtrim(l));
        ASSERT_EQ(s_.StoreLines(), stored);
        int32_t longest = 0;
        std::vector<uint8_t> widths;
        for (size_t i = 0; i < model_.size(); ++i) {
            const auto index = static_cast<int32_t>(i);
            ASSERT_EQ(s_.trimmer->Spaces(index), model_[i].substr(stored[i].size())) << "line " << i;
            const std::vector<uint8_t> expected = ReferenceWidths(model_[i], tabWidth_);
            top.GetPhysicalCharWidthsOfLine(widths, index);
            ASSERT_EQ(widths, expected) << "line " << i;
            longest = std::max(longest, Cells(expected));
            // With right-to-left cells the columns do not simply add up from the left, so the line
            // is left out of the column check; its widths are already compared.
            if (std::any_of(expected.begin(), expected.end(), [](uint8_t b) { return (b & 0x80) != 0; })) continue;
            int32_t col = 1;
            for (size_t b = 0; b <= model_[i].size(); ++b) {
                // Bytes without cells are passed over, and b runs one past the end to cover the
                // column behind the text. For a, a wide character and b the widths are 1, 2, 0, 0,
                // 1, so bytes 1, 2, 5 and 6 stand at columns 1, 2, 4 and 5.
                if (b < model_[i].size() && expected[b] == 0) continue;
                ASSERT_EQ(top.LogicalToPhysicalPos(TPoint{static_cast<int32_t>(b) + 1, index + 1}).x, col)
                    << "line " << i << " byte " << b + 1;
                if (b < model_[i].size()) col += expected[b];
            }
        }
        ASSERT_EQ(top.GetLengthOfLongestLine(), longest) << ::testing::PrintToString(model_);
    }

    std::mt19937 rng_;
    int32_t tabWidth_;
    TViewStack s_;
    Lines model_;
    int32_t caret_ = 1;
    TState before_;
    std::vector<TState> undoHistory_;  // the state before each step
    std::vector<TState> after_;        // the state after each step
    std::vector<TState> redoHistory_;  // the state after each undone step
};

TEST(TrimmedViewsRandom, AgreeWithThePlainModel) {
    // VOR_SEEDS replaces the default count of 12 seeds. The random choices of a run depend on its
    // seed alone, so a reported seed can be repeated; even seeds use tab width 4, odd ones 8.
    for (uint32_t seed = 1; seed <= (std::getenv("VOR_SEEDS") ? static_cast<uint32_t>(std::atoi(std::getenv("VOR_SEEDS"))) : 12u) && !::testing::Test::HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TRandomRun run(seed, seed % 2 == 0 ? 4 : 8);
        run.Run(250);
    }
}

}  // namespace
}  // namespace vor
