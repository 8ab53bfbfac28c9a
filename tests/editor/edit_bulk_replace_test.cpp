// Replacing a selection that spans many lines by a text of many lines, as
// the text commands do it (select, SetSelText as one step), then undoing and
// redoing it with the keys a person presses: compared against a plain model
// of the text, with the caret, the selection, bookmarks outside the replaced
// range and the modified flag, over random documents and replacements.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "edit_command_test_support.h"
#include "model/edit_marks.h"
#include "text/undo_list.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

// The model: the lines, a range from (fx, fy) to (lx, ly) (1-based byte
// columns and lines) replaced by the lines of `text` (CR LF between them);
// returns where the inserted text ends.
TPoint ModelReplace(TLines& lines, TPoint f, TPoint l, const TLines& text) {
    const std::string& first = lines[static_cast<size_t>(f.y - 1)];
    const std::string& last = lines[static_cast<size_t>(l.y - 1)];
    const std::string head = first.substr(0, static_cast<size_t>(f.x - 1));
    const std::string tail = last.substr(static_cast<size_t>(l.x - 1));
    TLines middle = text;
    const int32_t endX = static_cast<int32_t>(middle.back().size()) + 1 +
                         (middle.size() == 1 ? static_cast<int32_t>(head.size()) : 0);
    middle.front() = head + middle.front();
    middle.back() += tail;
    lines.erase(lines.begin() + (f.y - 1), lines.begin() + l.y);
    lines.insert(lines.begin() + (f.y - 1), middle.begin(), middle.end());
    return TPoint{endX, f.y + static_cast<int32_t>(text.size()) - 1};
}

std::string Joined(const TLines& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += lines[i];
    }
    return out;
}

// Empty when equal, else the first line that differs.
std::string Difference(const TLines& actual, const TLines& expected) {
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string a = i < actual.size() ? actual[i] : "<none>";
        const std::string e = i < expected.size() ? expected[i] : "<none>";
        if (a != e) return "line " + std::to_string(i + 1) + ": \"" + a + "\" instead of \"" + e + "\"";
    }
    return std::string();
}

class EditBulkReplace : public ::testing::Test {
protected:
    void SetUp() override {
        edit_.ResetKeystrokes();
        SetOption(edit_, eoTrimTrailingSpaces, false);
    }
    // No modifier stays down for the tests that follow.
    void TearDown() override { QTest::keyRelease(&edit_, Qt::Key_Control, Qt::NoModifier); }
    // As a person types it: the modifier keys go down and up around the key.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(&edit_, key, modifiers); }
    void Undo() { Press(Qt::Key_Z, Qt::ControlModifier); }
    void Redo() { Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

    std::string Line(std::mt19937& rng, bool blanks) {
        static const char* const kWords[] = {"alpha", "Beta", "\xC3\xA4hre", "x", "{", "end;", "\tq"};
        std::string s;
        const int32_t words = static_cast<int32_t>(rng() % 6);  // empty lines too
        for (int32_t w = 0; w < words; ++w) {
            if (w > 0) s += ' ';
            s += kWords[rng() % 7];
        }
        if (blanks && rng() % 4 == 0) s += "  ";
        return s;
    }
    TLines Lines(std::mt19937& rng, int32_t count, bool blanks) {
        TLines out;
        for (int32_t i = 0; i < count; ++i) out.push_back(Line(rng, blanks));
        // A text that ends in a line break has no empty line after it.
        if (out.back().empty()) out.back() = "end";
        return out;
    }
    // A byte column on a line that is not inside a multi-byte character.
    static int32_t ColumnIn(std::mt19937& rng, const std::string& line) {
        for (;;) {
            const auto x = static_cast<int32_t>(rng() % (line.size() + 1));
            if (x == static_cast<int32_t>(line.size()) || (static_cast<unsigned char>(line[static_cast<size_t>(x)]) & 0xC0) != 0x80)
                return x + 1;
        }
    }

    TVorEdit edit_;
};

TEST_F(EditBulkReplace, ManyLinesReplacedUndoneAndRedoneMatchTheModel) {
    std::mt19937 rng(20261213);
    for (int32_t round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TLines model = Lines(rng, 5 + static_cast<int32_t>(rng() % 120), true);
        SetLinesText(edit_, model);
        edit_.SetModified(false);
        const int32_t count = static_cast<int32_t>(model.size());
        // A range over several lines (sometimes all of them).
        TPoint f{1, 1};
        TPoint l{static_cast<int32_t>(model.back().size()) + 1, count};
        if (round % 5 != 0) {
            f.y = 2 + static_cast<int32_t>(rng() % static_cast<uint32_t>(count / 2));
            l.y = std::min(count - 1, f.y + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(count)));
            if (l.y <= f.y) l.y = f.y + 1;
            f.x = ColumnIn(rng, model[static_cast<size_t>(f.y - 1)]);
            l.x = ColumnIn(rng, model[static_cast<size_t>(l.y - 1)]);
        }
        // Bookmarks before and after the range.
        struct TMarkPlace {
            int32_t number;
            TPoint at;
        };
        std::vector<TMarkPlace> marks;
        if (f.y > 1) marks.push_back({1, TPoint{1, f.y - 1}});
        if (f.x > 1) marks.push_back({2, TPoint{f.x - 1, f.y}});
        if (l.x <= static_cast<int32_t>(model[static_cast<size_t>(l.y - 1)].size()))
            marks.push_back({3, TPoint{l.x + 1, l.y}});
        if (l.y < count) marks.push_back({4, TPoint{1, l.y + 1}});
        // Placed at a screen column: kept are those whose byte column lies
        // outside the range.
        std::vector<TMarkPlace> placed;
        for (const TMarkPlace& m : marks) {
            edit_.CreateBookmarkAt(m.number, m.at.x, m.at.y, 1, 1);
            const TVorEditMark* mark = edit_.Bookmark(m.number);
            ASSERT_NE(mark, nullptr);
            const TPoint at{mark->Column(), mark->Line()};
            const bool before = at.y < f.y || (at.y == f.y && at.x < f.x);
            const bool after = at.y > l.y || (at.y == l.y && at.x > l.x);
            if (before || after)
                placed.push_back({m.number, at});
            else
                edit_.RemoveBookmark(m.number);
        }
        marks = placed;

        const TLines text = Lines(rng, 2 + static_cast<int32_t>(rng() % 150), true);
        const TLines before = model;
        edit_.SetBlockBegin(f);
        edit_.SetBlockEnd(l);
        const TPoint caretBefore = edit_.GetLogicalCaretXY();
        edit_.SetSelText(Joined(text));
        const TPoint end = ModelReplace(model, f, l, text);
        ASSERT_EQ(Difference(LinesText(edit_), model), "");
        EXPECT_EQ(edit_.GetLogicalCaretXY(), end);
        EXPECT_FALSE(edit_.SelAvail());
        EXPECT_TRUE(edit_.GetModified());
        // Where the marks went: those behind the range moved with the text.
        const auto movedMark = [&](TPoint at) {
            if (at.y < f.y || (at.y == f.y && at.x < f.x)) return at;
            if (at.y == l.y) return TPoint{end.x + at.x - l.x, end.y};
            return TPoint{at.x, at.y + end.y - l.y};
        };
        for (const TMarkPlace& m : marks) {
            const TVorEditMark* mark = edit_.Bookmark(m.number);
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ((TPoint{mark->Column(), mark->Line()}), movedMark(m.at)) << "bookmark " << m.number;
        }

        Undo();
        ASSERT_EQ(Difference(LinesText(edit_), before), "");
        EXPECT_EQ(edit_.GetLogicalCaretXY(), caretBefore);
        EXPECT_FALSE(edit_.GetModified());
        for (const TMarkPlace& m : marks) {
            const TVorEditMark* mark = edit_.Bookmark(m.number);
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ((TPoint{mark->Column(), mark->Line()}), m.at) << "bookmark " << m.number << " after undo";
        }

        Redo();
        ASSERT_EQ(Difference(LinesText(edit_), model), "");
        EXPECT_EQ(edit_.GetLogicalCaretXY(), end);
        EXPECT_TRUE(edit_.GetModified());
        Undo();
        ASSERT_EQ(Difference(LinesText(edit_), before), "");
        Redo();
        ASSERT_EQ(Difference(LinesText(edit_), model), "");
        for (const TMarkPlace& m : marks) edit_.RemoveBookmark(m.number);
    }
}

// With trailing-space trimming on, the replaced text keeps no blanks at the
// line ends it brings (the caret's line aside), and undo brings back the
// text exactly as it was.
TEST_F(EditBulkReplace, TrimmedReplaceUndoesToTheOldText) {
    SetOption(edit_, eoTrimTrailingSpaces, true);
    std::mt19937 rng(4711);
    for (int32_t round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SetLinesText(edit_, Lines(rng, 10 + static_cast<int32_t>(rng() % 60), false));
        const TLines original = LinesText(edit_);
        const TLines text = Lines(rng, 3 + static_cast<int32_t>(rng() % 60), round % 2 == 0);
        edit_.SelectAll();
        edit_.SetSelText(Joined(text));
        const TLines after = LinesText(edit_);
        ASSERT_EQ(after.size(), text.size());
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            std::string trimmed = text[i];
            while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
            EXPECT_EQ(edit_.Lines()->GetString(static_cast<int32_t>(i)), trimmed) << "line " << i + 1;
        }
        Undo();
        EXPECT_EQ(Difference(LinesText(edit_), original), "");
        Redo();
        EXPECT_EQ(Difference(LinesText(edit_), after), "");
    }
}

}  // namespace
}  // namespace vor::test
