// Random edits through the top view of a line store, with random undo and
// redo, compared after every step with a plain model of the text; caret and
// selection follow the edits and must stay inside the text.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/edit_caret.h"
#include "model/edit_selection.h"
#include "text/edit_string_list.h"
#include "text/edit_strings_linked.h"
#include "text/text_views_manager.h"
#include "text/undo_redo.h"

namespace vor {
namespace {

using Model = std::vector<std::string>;

// The model's operations, on 1-based (byte column, line) points.
void ModelInsert(Model& m, TPoint p, const std::string& text) {
    // Splits the text at CR, LF or CR LF, and a CR takes a directly following LF with it. The loop
    // stores the last piece before it leaves, so the list always has at least one entry: "" gives
    // one empty piece, "\n" gives two, and "X\r\nY" gives "X" and "Y".
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (true) {
        size_t e = pos;
        while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
        pieces.push_back(text.substr(pos, e - pos));
        if (e >= text.size()) break;
        if (text[e] == '\r') ++e;
        if (e < text.size() && text[e] == '\n') ++e;
        pos = e;
    }
    std::string& line = m[static_cast<size_t>(p.y - 1)];
    // A point past the line end pads the line with spaces first. For "ab" and x = 5 the line grows
    // to four bytes, so an inserted "X" ends up as "ab  X".
    if (line.size() < static_cast<size_t>(p.x - 1)) line.resize(static_cast<size_t>(p.x - 1), ' ');
    // The rest of the line is saved before it is cut off, as it belongs behind the last piece.
    // "abcd" with "X\nY" at x = 3 becomes "abX" and "Ycd".
    const std::string tail = line.substr(static_cast<size_t>(p.x - 1));
    line.erase(static_cast<size_t>(p.x - 1));
    line += pieces[0];
    for (size_t k = 1; k < pieces.size(); ++k)
        m.insert(m.begin() + p.y - 1 + static_cast<long>(k), pieces[k]);
    // Indexes the vector again instead of using the reference above, which the inserts may have
    // invalidated. With a single piece this is the same line.
    m[static_cast<size_t>(p.y - 1) + pieces.size() - 1] += tail;
}

// Removes the text between f and l (f before l, both inside their lines).
void ModelDelete(Model& m, TPoint f, TPoint l) {
    std::string& first = m[static_cast<size_t>(f.y - 1)];
    // The tail is copied before the first line is cut, since both points may lie on one line.
    // "abcdef" from x = 2 to x = 5 saves "ef", keeps "a" and ends as "aef".
    const std::string tail = m[static_cast<size_t>(l.y - 1)].substr(static_cast<size_t>(l.x - 1));
    first.erase(static_cast<size_t>(f.x - 1));
    first += tail;
    // Drops the lines after the first one up to and including the last point's line. On a single
    // line the range is empty and nothing is erased.
    m.erase(m.begin() + f.y, m.begin() + l.y);
}

// Gives the point just behind the inserted text, which is where the caret is expected after a
// replacement. Without a break the column moves on by the byte count.
TPoint ModelEndOfInsert(TPoint p, const std::string& text) {
    // Text without CR: LF only.
    const auto breaks = static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
    if (breaks == 0) return TPoint{p.x + static_cast<int32_t>(text.size()), p.y};
    const size_t last = text.rfind('\n');
    // The bytes after the last LF plus one are the new column: "ab\ncd" has size 5 and its last LF
    // at index 2, which gives column 3, just behind "cd".
    return TPoint{static_cast<int32_t>(text.size() - last), p.y + breaks};
}

// The edits enter through the linked view on top and the result is read from the store at the
// bottom, so a comparison covers the whole way down. Caret and selection are attached to the top
// view.
class RandomEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<TVorTextViewsManager>(&store, TVorTopViewChangedEvent());
        top = manager->AddTextView(std::make_unique<TVorEditStringsLinked>());
        caret = std::make_unique<TVorEditCaret>();
        caret->SetLines(top);
        // The caret checks in the single-edit branches rely on this: they place the caret, edit
        // somewhere else and expect it to have moved along.
        caret->IncFollowEdits();
        sel = std::make_unique<TVorEditSelection>(top, true);
        sel->SetCaret(caret.get());
        hooks.Caller = &caller;
    }
    void TearDown() override {
        // The selection holds the caret, and both hold the view that was handed to the manager, so
        // they go in the reverse order of their creation. Resetting a pointer that a test has
        // already reset does nothing.
        sel.reset();
        caret.reset();
        manager.reset();
    }

    Model Text() const {
        Model out;
        for (int32_t i = 0; i < store.GetCount(); ++i) out.push_back(store.GetString(i));
        return out;
    }
    TPoint RandomPoint(const Model& m) {
        const int32_t y = Pick(1, static_cast<int32_t>(m.size()));
        // The column may be one past the last byte, so inserts at the line end are drawn too. The
        // model must have at least one line, because Pick needs lo <= hi.
        const int32_t x = Pick(1, static_cast<int32_t>(m[static_cast<size_t>(y - 1)].size()) + 1);
        return TPoint{x, y};
    }
    int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
    std::string RandomText(bool breaks) {
        static const char* pieces[] = {"a", "bc", "xyz", " ", "\n", "\r\n", "QQ"};
        std::string s;
        const int32_t n = Pick(0, 4);
        for (int32_t i = 0; i < n; ++i) {
            const char* p = pieces[Pick(0, 6)];
            // Testing the first byte catches both break pieces, "\n" and "\r\n". A skipped piece
            // is not drawn again, so the text may come out shorter or empty.
            if (!breaks && (p[0] == '\n' || p[0] == '\r')) continue;
            s += p;
        }
        return s;
    }
    // One editor command: one undo step, selection and caret locked.
    template <class F>
    void Command(F f) {
        // The undo block encloses the locks, so whatever happens while they are released still
        // falls into the same undo step. The caret is released before the selection. The redo list
        // is emptied at the end, because its entries belong to the text as it was before this
        // command.
        TVorEditUndoList* undo = top->GetUndoList();
        undo->BeginBlock();
        sel->Lock();
        caret->Lock();
        f();
        caret->Unlock();
        sel->Unlock();
        undo->EndBlock();
        top->GetRedoList()->Clear();
    }
    // Puts the caret on a random character; the edits below must keep it
    // on that character.
    TPoint PlaceCaret(const Model& m) {
        const TPoint c = RandomPoint(m);
        caret->SetLineBytePos(c);
        return c;
    }
    void CheckInside() {
        const int32_t count = store.GetCount();
        ASSERT_GE(count, 1);
        // Just the lower bound of a column is checked, since a point may lie past the end of its
        // line. A failed assertion leaves this helper and not the calling test.
        const TPoint c = caret->LineBytePos();
        EXPECT_GE(c.y, 1);
        EXPECT_LE(c.y, count);
        EXPECT_GE(c.x, 1);
        for (TPoint p : {sel->StartLineBytePos(), sel->EndLineBytePos()}) {
            EXPECT_GE(p.y, 1);
            EXPECT_LE(p.y, count);
            EXPECT_GE(p.x, 1);
        }
    }

    // The fixed seed makes each run draw the same sequence on the same standard library, so the
    // step number in a failure trace is enough to reach that state again. Every test has its own
    // fixture and starts from the seed.
    std::mt19937 rng{20261212};
    TVorEditStringList store;
    std::unique_ptr<TVorTextViewsManager> manager;
    // Borrowed pointer to the view passed to the manager; it must not be used after the manager is
    // reset.
    TVorEditStringsLinked* top = nullptr;
    std::unique_ptr<TVorEditCaret> caret;
    std::unique_ptr<TVorEditSelection> sel;
    TVorObject caller;
    TVorUndoRedoHooks hooks;
};

// Two stacks of whole texts mirror the undo and redo lists. An undo moves the current text onto
// the redo stack and expects the text on top of the undo stack; a redo does the reverse.
TEST_F(RandomEditTest, EditsUndoAndRedoAgreeWithTheModel) {
    std::string start;
    // Every fourth line is followed by an empty one, so edits also meet lines where column 1 is
    // both start and end.
    for (int32_t i = 0; i < 30; ++i) start += "line " + std::to_string(i) + (i % 4 == 0 ? "\n\n" : "\n");
    store.SetText(start);
    // Far above what the steps can produce: a group dropped from the list would break its match
    // with the undo stack.
    top->GetUndoList()->SetMaxUndoActions(1000000);
    Model model = Text();
    std::vector<Model> undoStack;
    std::vector<Model> redoStack;
    const int32_t steps = 3000;
    for (int32_t step = 0; step < steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // The order of the branches matters. A 0 with nothing to undo, or a 1 with nothing to
        // redo, falls through to the "op <= 8" branch and replaces a normal selection instead.
        const int32_t op = Pick(0, 12);
        const Model before = model;
        const int32_t groupsBefore = top->GetUndoList()->GroupCount();
        bool changed = true;
        if (op == 0 && !undoStack.empty()) {
            // A run of undos.
            for (int32_t k = Pick(1, 4); k > 0 && !undoStack.empty(); --k) {
                ASSERT_TRUE(PerformUndoStep(*top, hooks));
                redoStack.push_back(model);
                model = undoStack.back();
                undoStack.pop_back();
                ASSERT_EQ(Text(), model);
                CheckInside();
            }
            changed = false;
        } else if (op == 1 && !redoStack.empty()) {
            for (int32_t k = Pick(1, 4); k > 0 && !redoStack.empty(); --k) {
                ASSERT_TRUE(PerformRedoStep(*top, hooks));
                undoStack.push_back(model);
                model = redoStack.back();
                redoStack.pop_back();
                ASSERT_EQ(Text(), model);
                CheckInside();
            }
            changed = false;
        } else if (op == 2) {  // insert without a break
            const TPoint p = RandomPoint(model);
            const std::string text = RandomText(false);
            // Leaving the step early is fine here, as no command has run and neither the model nor
            // the stacks have changed.
            if (text.empty()) continue;
            TPoint c = PlaceCaret(model);
            Command([&] { top->EditInsert(p.x, p.y, text); });
            ModelInsert(model, p, text);
            // A caret exactly at the insertion point moves too, as it stays on its character: with
            // p.x = 3 and "bc", a caret at 3 goes to 5.
            if (c.y == p.y && p.x <= c.x) c.x += static_cast<int32_t>(text.size());
            EXPECT_EQ(caret->LineBytePos(), c);
        } else if (op == 3) {  // delete inside a line
            const TPoint p = RandomPoint(model);
            // Bytes from the point to the line end. A point behind the last byte gives 0, and
            // Pick(1, 0) would be an invalid range.
            const int32_t room = static_cast<int32_t>(model[static_cast<size_t>(p.y - 1)].size()) - p.x + 1;
            if (room < 1) continue;
            const int32_t n = Pick(1, room);
            TPoint c = PlaceCaret(model);
            Command([&] { top->EditDelete(p.x, p.y, n); });
            model[static_cast<size_t>(p.y - 1)].erase(static_cast<size_t>(p.x - 1), static_cast<size_t>(n));
            // A caret inside the deleted bytes lands on the deletion point. With p.x = 3 and n =
            // 4, a caret at 5 gives max(3, 1) = 3, and one at 9 gives 5.
            if (c.y == p.y && p.x <= c.x) c.x = std::max(p.x, c.x - n);
            EXPECT_EQ(caret->LineBytePos(), c);
        } else if (op == 4 || op == 12) {  // line break
            const TPoint p = RandomPoint(model);
            TPoint c = PlaceCaret(model);
            Command([&] { top->EditLineBreak(p.x, p.y); });
            ModelInsert(model, p, "\n");
            // From the break on, the caret goes to the new line and counts from there: a break at
            // 3 takes a caret at 5 to column 3 and one at 3 to column 1.
            if (c.y == p.y && p.x <= c.x)
                c = TPoint{c.x - p.x + 1, c.y + 1};
            else if (c.y > p.y)
                ++c.y;
            EXPECT_EQ(caret->LineBytePos(), c);
        } else if (op == 5) {  // join
            if (model.size() < 4) continue;
            const int32_t y = Pick(1, static_cast<int32_t>(model.size()) - 1);
            TPoint c = PlaceCaret(model);
            // Taken while line y still has its old length. If that is 4 bytes, joinedAt is 5, and
            // a caret at column 3 of the next line moves to 3 + 5 - 1 = 7.
            const int32_t joinedAt = static_cast<int32_t>(model[static_cast<size_t>(y - 1)].size()) + 1;
            Command([&] { top->EditLineJoin(y, ""); });
            if (c.y == y + 1)
                c = TPoint{c.x + joinedAt - 1, y};
            else if (c.y > y + 1)
                --c.y;
            EXPECT_EQ(caret->LineBytePos(), c);
            // In the model a join is the deletion of one break, from behind the last byte of line
            // y to column 1 of the next line.
            ModelDelete(model, TPoint{static_cast<int32_t>(model[static_cast<size_t>(y - 1)].size()) + 1, y},
                        TPoint{1, y + 1});
        } else if (op <= 8) {  // normal selection replaced
            const TPoint a0 = RandomPoint(model);
            const int32_t by = std::min(static_cast<int32_t>(model.size()), a0.y + Pick(0, 1));
            TPoint a = a0;
            TPoint b{Pick(1, static_cast<int32_t>(model[static_cast<size_t>(by - 1)].size()) + 1), by};
            // ModelDelete needs the earlier point first, so the pair is put into text order. Which
            // of the two becomes the selection's start is drawn separately below.
            if (ComparePoints(a, b) < 0) std::swap(a, b);
            std::string text = RandomText(true);
            Command([&] {
                sel->SetSelectionMode(smNormal);
                caret->SetLineBytePos(b);
                sel->SetStartLineBytePos(Pick(0, 1) ? a : b);
                // The end becomes whichever point the start did not take, so forward and backward
                // selections both occur. With a equal to b the selection is empty and the text is
                // just inserted.
                sel->SetEndLineBytePos(sel->StartLineBytePos() == a ? b : a);
                sel->SetSelText(text);
            });
            // RandomText has CR only in front of LF, so removing it loses no break, and
            // ModelEndOfInsert can count bytes and LFs directly.
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            ModelDelete(model, a, b);
            ModelInsert(model, a, text);
            EXPECT_EQ(caret->LineBytePos(), ModelEndOfInsert(a, text));
        } else if (op == 9) {  // line selection replaced
            const int32_t y1 = Pick(1, static_cast<int32_t>(model.size()));
            const int32_t y2 = Pick(y1, std::min(static_cast<int32_t>(model.size()), y1 + 1));
            // Whole lines, as they are copied in line mode.
            std::string text = RandomText(true) + "\r\n";
            Command([&] {
                sel->SetSelectionMode(smLine);
                sel->SetStartLineBytePos(TPoint{1, y1});
                sel->SetEndLineBytePos(TPoint{1, y2});
                // When y1 equals y2 both points are the same and the selection would count as
                // empty; the flag makes it stand for the whole line.
                sel->SetSelectLineWhenEmpty(true);
                sel->SetSelText(text);
            });
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            if (y2 < static_cast<int32_t>(model.size()))
                ModelDelete(model, TPoint{1, y1}, TPoint{1, y2 + 1});
            else
                ModelDelete(model, TPoint{1, y1},
                            TPoint{static_cast<int32_t>(model[static_cast<size_t>(y2 - 1)].size()) + 1, y2});
            ModelInsert(model, TPoint{1, y1}, text);
        } else if (op <= 11) {  // column selection replaced
            // The text in this test is made of single-byte characters without tabs, so byte
            // columns and screen columns agree and the model can cut the block by bytes.
            const int32_t y1 = Pick(1, static_cast<int32_t>(model.size()));
            const int32_t y2 = Pick(y1, std::min(static_cast<int32_t>(model.size()), y1 + 4));
            int32_t left = Pick(1, 12);
            int32_t right = Pick(1, 12);
            if (left > right) std::swap(left, right);
            std::string text = RandomText(true);
            Command([&] {
                sel->SetSelectionMode(smColumn);
                caret->SetLineBytePos(TPoint{right, y2});
                // The right edge may lie past the end of a short line; the allowance is raised
                // around the two setters so that both edges keep their drawn columns.
                caret->IncAllowPastEOL();
                sel->SetStartLineBytePos(TPoint{left, y1});
                sel->SetEndLineBytePos(TPoint{right, y2});
                caret->DecAllowPastEOL();
                sel->SetSelText(text);
            });
            const bool selected = left != right;
            if (selected) {
                for (int32_t y = y1; y <= y2; ++y) {
                    std::string& line = model[static_cast<size_t>(y - 1)];
                    // The cut is clipped to the line. With left = 3 and right = 9, "abcd" gives
                    // end = 5 and loses two bytes, while "a" gives end = 2 and is left as it is.
                    const int32_t end = std::min(right, static_cast<int32_t>(line.size()) + 1);
                    if (left < end) line.erase(static_cast<size_t>(left - 1), static_cast<size_t>(end - left));
                }
            }
            // The paste goes in column by column from (left, y1), or from the
            // caret when nothing was selected.
            const TPoint at = selected ? TPoint{left, y1} : TPoint{right, y2};
            int32_t y = at.y;
            size_t pos = 0;
            while (true) {
                size_t e = pos;
                while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
                const std::string piece = text.substr(pos, e - pos);
                // An empty piece must not pad a short line with spaces.
                if (!piece.empty()) {
                    std::string& line = model[static_cast<size_t>(y - 1)];
                    if (line.size() < static_cast<size_t>(at.x - 1)) line.resize(static_cast<size_t>(at.x - 1), ' ');
                    line.insert(static_cast<size_t>(at.x - 1), piece);
                }
                if (e >= text.size()) break;
                const char c = text[e++];
                // In a column paste two different break characters in a row are one break, so
                // "\r\n" counts once and "\n\n" twice.
                if (e < text.size() && (text[e] == '\r' || text[e] == '\n') && text[e] != c) ++e;
                // A break on the last line appends a line even when no text follows it.
                if (y == static_cast<int32_t>(model.size())) model.emplace_back();
                ++y;
                pos = e;
            }
        } else {
            continue;
        }
        if (changed) {
            // A command that changed nothing leaves no undo step.
            if (top->GetUndoList()->GroupCount() > groupsBefore) undoStack.push_back(before);
            // Done even if the command changed nothing, since Command empties the redo list in any
            // case.
            redoStack.clear();
        }
        EXPECT_EQ(top->GetUndoList()->GroupCount(), static_cast<int32_t>(undoStack.size()));
        ASSERT_EQ(Text(), model);
        CheckInside();
    }
    // Freed caret and selection take every handler they registered through
    // the view with them.
    EXPECT_EQ(caret->ViewedLinePos(), caret->LinePos());
    sel.reset();
    caret.reset();
    for (TVorEditNotifyReason r : {nrLineEdit, nrLineChange, nrViewMappingChanged})
        EXPECT_TRUE(manager->Handlers(r).empty());
    top->EditInsert(1, 1, "still fine");
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// Any selection in any mode, replaced by any text in any paste mode (with
// overwriting and keeping the paste selected), over lines of arbitrary bytes:
// nothing breaks, caret and selection stay inside the text, and one undo
// step brings back exactly the old text, one redo step the new one.
TEST_F(RandomEditTest, AnyReplacementIsUndoneExactly) {
    static const char* bytes[] = {"a", "Z", " ", "\t", "\xE4\xB8\xAD", "\xCC\x81", "\xD7\x90", "\xFF", "\xC3"};
    auto randomBytes = [&](int32_t maxPieces, bool breaks) {
        std::string s;
        for (int32_t n = Pick(0, maxPieces); n > 0; --n) {
            // Indexes 0 to 8 pick from the array and 9 is the NUL. The breaks, 10 to 12, are drawn
            // for pasted text but not for stored lines.
            const int32_t k = Pick(0, breaks ? 12 : 9);
            if (k == 9)
                s.push_back('\0');  // a NUL byte
            else if (k == 10)
                s += "\r\n";
            else if (k == 11)
                s += "\n";
            else if (k == 12)
                s += "\r";
            else
                s += bytes[k];
        }
        return s;
    };
    const TVorSelectionMode modes[] = {smNormal, smLine, smColumn};
    top->GetUndoList()->SetMaxUndoActions(1000000);
    for (int32_t step = 0; step < 1500; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        if (step % 50 == 0) {
            std::vector<std::string> text;
            for (int32_t n = Pick(1, 6); n > 0; --n) text.push_back(randomBytes(8, false));
            // The new text is written to the store directly, not as an undoable edit, so both
            // lists are emptied; their entries would apply to text that is gone.
            store.Clear();
            for (const auto& line : text) store.Add(line);
            top->GetUndoList()->Clear();
            top->GetRedoList()->Clear();
        }
        const Model before = Text();
        const int32_t count = static_cast<int32_t>(before.size());
        auto point = [&] {
            const int32_t y = Pick(1, std::max(count, 1));
            const int32_t len = count > 0 ? static_cast<int32_t>(before[static_cast<size_t>(y - 1)].size()) : 0;
            // Columns reach up to five past the position behind the last byte, so selections start
            // and end beyond short lines.
            return TPoint{Pick(1, len + 6), y};
        };
        const TVorSelectionMode mode = modes[Pick(0, 2)];
        const TVorSelectionMode pasteMode = modes[Pick(0, 2)];
        const std::string text = randomBytes(6, true);
        const bool replace = Pick(0, 1) == 1;
        const bool keep = Pick(0, 1) == 1;
        caret->SetAllowPastEOL(Pick(0, 3) != 0);
        const int32_t groups = top->GetUndoList()->GroupCount();
        ASSERT_NO_THROW(Command([&] {
            sel->SetSelectionMode(mode);
            caret->SetLineBytePos(point());
            sel->SetStartLineBytePos(point());
            sel->SetEndLineBytePos(point());
            sel->SetSelTextPrimitive(pasteMode, text, replace, keep);
        }));
        CheckInside();
        if (!keep) {
            EXPECT_FALSE(sel->SelAvail());
        }
        const Model after = Text();
        // A replacement may reproduce the old text, and then nothing is claimed about its undo
        // step. The group count is read afresh in the next step.
        if (after == before) continue;
        ASSERT_EQ(top->GetUndoList()->GroupCount(), groups + 1);
        ASSERT_TRUE(PerformUndoStep(*top, hooks));
        ASSERT_EQ(Text(), before);
        CheckInside();
        // Besides being checked, the redo puts the new text back, so the following steps build on
        // it.
        ASSERT_TRUE(PerformRedoStep(*top, hooks));
        ASSERT_EQ(Text(), after);
        CheckInside();
        ASSERT_NO_THROW(sel->SelText());
    }
}

}  // namespace
}  // namespace vor
