/*
 * Checks how a line is cut into paint pieces: by token, by markup boundary, by text direction and
 * by the visible column range. Each test builds lines, usually adds a markup to the fixture's
 * manager, and runs Break, which drives the breaker through one line and flattens every piece into
 * comparable facts. Clip columns give the part of a piece to be painted, cell columns the full
 * extent of its characters. The two differ when a boundary or the first visible column falls
 * inside a tab or a wide character.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/markup/markup_manager.h"
#include "display/paint_rig.h"
#include "display/paint_token_breaker.h"
#include "display/test_markup.h"
#include "model/edit_selection.h"

namespace vor {
namespace {

using test::TPaintLines;
using test::TRangeMarkup;

// A piece reduced to values, so that whole lists compare with one EXPECT_EQ and print readably on
// failure.
struct TPieceFacts {
    std::string Text;
    int32_t ClipStart = 0;
    int32_t ClipEnd = 0;
    int32_t CellStart = 0;
    int32_t CellEnd = 0;
    TColor Back = 0;
    bool Rtl = false;
    friend bool operator==(const TPieceFacts&, const TPieceFacts&) = default;
    friend void PrintTo(const TPieceFacts& p, std::ostream* os) {
        *os << "'" << p.Text << "' clip " << p.ClipStart << ".." << p.ClipEnd << " cells " << p.CellStart << ".."
            << p.CellEnd << " back " << std::hex << p.Back << std::dec << (p.Rtl ? " rtl" : "");
    }
};

class BreakerTest : public ::testing::Test {
protected:
    // Breaks line `index` of `lines` between the columns and returns the
    // pieces (filler pieces show as "_").
    std::vector<TPieceFacts> Break(TPaintLines& lines, int32_t index, int32_t first, int32_t last,
                                   std::vector<TVorPaintPiece>* raw = nullptr) {
        // The order matters: the breaker is prepared with its colours already set, the view gets
        // its highlighter before a line is chosen, and the markup is prepared for the row before
        // the first piece is asked for. `first` is inclusive and `last` exclusive, so 1 and 11
        // cover ten columns.
        std::vector<TPieceFacts> out;
        TVorPaintTokenBreaker breaker;
        breaker.ForegroundColor = clBlack;
        breaker.BackgroundColor = clWhite;
        manager.SetLines(lines.top);
        breaker.Prepare(lines.View(), lines.top, &manager, first, last);
        lines.View()->InitHighlighterTokens(lines.highlighter.get());
        int32_t textLine = -1;
        breaker.SetHighlighterTokensLine(index, textLine);
        EXPECT_EQ(textLine, index);
        // Markup rows count from 1, line indexes from 0.
        manager.PrepareMarkupForRow(textLine + 1);
        TVorPaintPiece p;
        int guard = 0;
        // The guard ends the loop after 99 pieces, so a breaker that never reports the end fails
        // the test and does not hang it.
        while (breaker.GetNextHighlighterTokenEx(p) && ++guard < 100) {
            TPieceFacts f;
            const auto lineLen = static_cast<int32_t>(lines.store->GetString(index).size());
            // Filler is a single byte that starts beyond the line's bytes: for "abc" the length is
            // 3 and the filler starts at logical column 4.
            const bool filler = p.ByteLength == 1 && p.StartPos.LogicalColumn > lineLen;
            f.Text = filler ? "_" : std::string(p.Text, static_cast<size_t>(p.ByteLength));
            f.ClipStart = p.ClipStart;
            f.ClipEnd = p.ClipEnd;
            f.CellStart = p.CellStart;
            f.CellEnd = p.CellEnd;
            f.Back = p.Colors->Background();
            f.Rtl = p.Rtl.RightToLeft;
            out.push_back(f);
            // The raw piece keeps what the facts drop, such as the cell offsets and the logical
            // ends of a right-to-left run.
            if (raw != nullptr) raw->push_back(p);
        }
        lines.View()->FinishHighlighterTokens();
        breaker.Finish();
        return out;
    }

    TVorEditMarkupManager manager;
};

TEST_F(BreakerTest, OneTokenThenFillerToTheLastColumn) {
    TPaintLines lines({"abc"});
    EXPECT_EQ(Break(lines, 0, 1, 11),
              (std::vector<TPieceFacts>{{"abc", 1, 4, 1, 4, clWhite, false}, {"_", 4, 11, 4, 11, clWhite, false}}));
}

TEST_F(BreakerTest, MarkupBoundariesCutTokensAndOnlyTheMarkedPieceTakesItsColours) {
    TPaintLines lines({"abcd"});
    auto* m = new TRangeMarkup("m");
    m->MarkupInfo().Clear();
    m->MarkupInfo().SetBackground(clRed);
    // From column 1 the next boundary is 2, from 2 it is 3, and from 3 there is none, so "cd"
    // stays whole up to the end of the text.
    m->Ranges = {{2, 3}};
    manager.AddMarkup(m);
    EXPECT_EQ(Break(lines, 0, 1, 8), (std::vector<TPieceFacts>{{"a", 1, 2, 1, 2, clWhite, false},
                                                               {"b", 2, 3, 2, 3, clRed, false},
                                                               {"cd", 3, 5, 3, 5, clWhite, false},
                                                               {"_", 5, 8, 5, 8, clWhite, false}}));
}

TEST_F(BreakerTest, FirstVisibleColumnSkipsWholeCharactersAndStartsInsideATab) {
    TPaintLines lines({"abcdef", "\tx", "ab"});
    // Columns 3 to 5 are visible; "a" and "b" are dropped and the text ends at the exclusive
    // column 6.
    auto pieces = Break(lines, 0, 3, 6);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces[0], (TPieceFacts{"cde", 3, 6, 3, 6, clWhite, false}));
    EXPECT_EQ(pieces.size(), 1u);
    pieces = Break(lines, 1, 3, 8);
    ASSERT_GE(pieces.size(), 2u);
    // The tab fills cells 1 to 4, so column 3 lies inside it. The piece still starts at cell 1,
    // since a tab cannot be split in the text, and only its clip begins at 3.
    EXPECT_EQ(pieces[0], (TPieceFacts{"\tx", 3, 6, 1, 6, clWhite, false}));
    // A line that ends left of the first column gives only filler.
    pieces = Break(lines, 2, 5, 9);
    EXPECT_EQ(pieces, (std::vector<TPieceFacts>{{"_", 5, 9, 5, 9, clWhite, false}}));
}

TEST_F(BreakerTest, PhysicalBoundaryInsideAWideCharacterCutsItInTwo) {
    TPaintLines lines({"\xE5\xAD\x97" "b"});  // a CJK character of two cells, then "b"
    auto* m = new TRangeMarkup("m");
    m->MarkupInfo().SetBackground(clRed);
    // The markup gives a boundary in cells and none in bytes. Column 2 is the second half of the
    // wide character, a place no byte column can name.
    m->FixedNextPhys = 2;
    m->FixedNextLog = -1;
    manager.AddMarkup(m);
    std::vector<TVorPaintPiece> raw;
    auto pieces = Break(lines, 0, 1, 6, &raw);
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].ClipStart, 1);
    EXPECT_EQ(pieces[0].ClipEnd, 2);
    // Both halves carry the whole character, cells 1 to 3 exclusive, and differ in their clip. The
    // offsets tell how far the cut lies from the character's edge: -1 for the end of the first
    // half, 1 for the start of the second.
    EXPECT_EQ(pieces[0].CellEnd, 3);
    EXPECT_EQ(raw[0].EndPos.CellOffset, -1);
    EXPECT_EQ(pieces[1].CellStart, 1);
    EXPECT_EQ(pieces[1].ClipStart, 2);
    EXPECT_EQ(raw[1].StartPos.CellOffset, 1);
}

TEST_F(BreakerTest, ForegroundEqualToBackgroundIsMadeReadable) {
    TPaintLines lines({"ab", "cd"});
    auto* m = new TRangeMarkup("m");
    m->MarkupInfo().Clear();
    m->MarkupInfo().SetForeground(clWhite);
    m->MarkupInfo().SetBackground(clWhite);
    m->Ranges = {{1, 2}};
    manager.AddMarkup(m);
    std::vector<TVorPaintPiece> raw;
    Break(lines, 0, 1, 4, &raw);
    // Equal to the area background: the 24-bit inverse.
    ASSERT_FALSE(raw.empty());
    // The breaker is stepped by hand here so that the piece's colours are read while the breaker
    // lives and the pass is still open; Break has ended both by the time it returns.
    TVorPaintTokenBreaker breaker;
    breaker.ForegroundColor = clBlack;
    breaker.BackgroundColor = clWhite;
    manager.SetLines(lines.top);
    breaker.Prepare(lines.View(), lines.top, &manager, 1, 4);
    lines.View()->InitHighlighterTokens(nullptr);
    int32_t t = 0;
    breaker.SetHighlighterTokensLine(0, t);
    manager.PrepareMarkupForRow(1);
    TVorPaintPiece p;
    ASSERT_TRUE(breaker.GetNextHighlighterTokenEx(p));
    // White text on white, which is also the area background, becomes 0xFFFFFF inverted, that is
    // 0x000000.
    EXPECT_EQ(p.Colors->Foreground(), 0x000000u);
    lines.View()->FinishHighlighterTokens();
    // Equal to each other but not the area background: the area background.
    m->MarkupInfo().SetForeground(clRed);
    m->MarkupInfo().SetBackground(clRed);
    breaker.Prepare(lines.View(), lines.top, &manager, 1, 4);
    lines.View()->InitHighlighterTokens(nullptr);
    // The second line is used with the same range, so its first piece takes the changed colours:
    // red on red, where the white area background is readable.
    breaker.SetHighlighterTokensLine(1, t);
    manager.PrepareMarkupForRow(2);
    ASSERT_TRUE(breaker.GetNextHighlighterTokenEx(p));
    EXPECT_EQ(p.Colors->Background(), clRed);
    EXPECT_EQ(p.Colors->Foreground(), clWhite);
    lines.View()->FinishHighlighterTokens();
}

TEST_F(BreakerTest, RightToLeftRunIsOnePieceCountedFromItsRightEdge) {
    // "ab", three Hebrew letters (two bytes each), "cd".
    TPaintLines lines({"ab\xD7\x90\xD7\x91\xD7\x92" "cd"});
    std::vector<TVorPaintPiece> raw;
    // The letters take bytes 3 to 8 and cells 3 to 5. The run's start is therefore physical column
    // 6 and its end column 3, while CellStart and CellEnd stay in ascending order.
    auto pieces = Break(lines, 0, 1, 10, &raw);
    ASSERT_GE(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].Text, "ab");
    EXPECT_TRUE(pieces[1].Rtl);
    EXPECT_EQ(raw[1].ByteLength, 6);
    EXPECT_EQ(raw[1].StartPos.PhysicalColumn, 6);  // the run's right edge
    EXPECT_EQ(raw[1].EndPos.PhysicalColumn, 3);
    EXPECT_EQ(pieces[1].CellStart, 3);
    EXPECT_EQ(pieces[1].CellEnd, 6);
    EXPECT_EQ(raw[1].Rtl.FirstLogical, 3);
    EXPECT_EQ(raw[1].Rtl.LastLogical, 8);
    EXPECT_EQ(pieces[2].Text, "cd");
    EXPECT_EQ(pieces[2].ClipStart, 6);
    EXPECT_FALSE(pieces[2].Rtl);
}

TEST_F(BreakerTest, SelectionAcrossATabAndAWideCharacterColoursTheirCells) {
    // "a", a tab to column 5, a CJK character in columns 5-6, "b".
    TPaintLines lines({"a\t\xE5\xAD\x97" "b"});
    TVorEditSelection selection(lines.top, false);
    auto* m = new TVorEditMarkupSelection(&selection);
    m->MarkupInfo().Clear();
    m->MarkupInfo().SetBackground(clBlue);
    manager.AddMarkup(m);
    selection.SetStartLineBytePos(TPoint{2, 1});
    // The end is exclusive: "a" is byte 1, the tab byte 2, the CJK character bytes 3 to 5 and "b"
    // byte 6.
    selection.SetEndLineBytePos(TPoint{6, 1});  // the tab and the CJK character
    auto pieces = Break(lines, 0, 1, 10);
    ASSERT_GE(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], (TPieceFacts{"a", 1, 2, 1, 2, clWhite, false}));
    // Three tab cells (2 to 4) and two wide cells (5 and 6) form one blue piece that ends at
    // column 7. A selection given in bytes must come out in whole cells.
    EXPECT_EQ(pieces[1], (TPieceFacts{"\t\xE5\xAD\x97", 2, 7, 2, 7, clBlue, false}));
    EXPECT_EQ(pieces[2], (TPieceFacts{"b", 7, 8, 7, 8, clWhite, false}));
}

}  // namespace
}  // namespace vor
