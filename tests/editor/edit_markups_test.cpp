// The editor's markups at work in a real editor: what each one colours when
// the editor paints (through a recording canvas), how they follow the caret,
// the keyboard, scrolling and edits, and the input method's composition.

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextCharFormat>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/virtual_keys.h"
#include "display/markup/markup_bracket.h"
#include "display/markup/markup_ctrl_mouse_link.h"
#include "display/markup/markup_highlight_all.h"
#include "display/markup/markup_manager.h"
#include "display/markup/markup_special_char.h"
#include "display/markup/markup_special_line.h"
#include "display/markup/markup_word_group.h"
#include "display/text_area.h"
#include "edit_shown_test_support.h"
#include "edit_test_support.h"
#include "highlight/pascal_highlighter.h"
#include "model/edit_markup.h"
#include "model/input_method.h"
#include "platform/recording_canvas.h"

namespace vor::test {
namespace {

// What the recording shows at one cell.
struct TCellLook {
    bool Found = false;
    TColor Background = clNone;
    TColor Foreground = clNone;
    uint8_t Style = 0;
};

// A shown editor with the Pascal highlighter, painted into a recording
// canvas on demand.
class TMarkupEdit : public TShownEditor<TPaintableEdit> {
public:
    explicit TMarkupEdit(const std::vector<std::string>& text, int w = 640, int h = 240)
        : TShownEditor(text, w, h) {
        edit->SetHighlighter(&pascal);
        QApplication::processEvents();
    }
    ~TMarkupEdit() { edit->SetHighlighter(nullptr); }

    // Paints the whole client area into a fresh recording.
    void Paint() {
        TVorRecordingCanvas canvas;
        const TRect r = edit->ClientRect();
        edit->Paint(canvas, r);
        calls = canvas.Calls;
    }
    // The top-left pixel of a cell (physical column, text line; the line
    // must be on screen).
    TPoint CellPixel(int32_t col, int32_t line) const {
        return edit->RowColumnToPixels(TPoint{col, edit->RowToScreenRow(line) + 1});
    }
    // The colours of the text output that covers the cell's middle.
    TCellLook Cell(int32_t col, int32_t line) const {
        const TPoint p = CellPixel(col, line);
        const int32_t x = p.x + edit->GetCharWidth() / 2;
        const int32_t y = p.y + edit->GetLineHeight() / 2;
        TCellLook look;
        for (const TVorCanvasCall& c : calls) {
            if (c.Op != TVorCanvasOp::ExtTextOut || !c.HasRect) continue;
            if (x < c.Rect.left || x >= c.Rect.right || y < c.Rect.top || y >= c.Rect.bottom) continue;
            look.Found = true;
            look.Background = c.Background;
            look.Foreground = c.Font.Color;
            look.Style = c.Font.Style;
        }
        return look;
    }
    // Whether a line of the colour is drawn through the cell's area.
    bool FrameIn(int32_t col, int32_t line, TColor color) const {
        const TPoint p = CellPixel(col, line);
        const TRect cell{p.x, p.y, p.x + edit->GetCharWidth(), p.y + edit->GetLineHeight()};
        for (const TVorCanvasCall& c : calls) {
            if (c.Op != TVorCanvasOp::LineTo || c.Pen.Color != color) continue;
            const int32_t left = std::min(c.From.x, c.To.x);
            const int32_t right = std::max(c.From.x, c.To.x);
            const int32_t top = std::min(c.From.y, c.To.y);
            const int32_t bottom = std::max(c.From.y, c.To.y);
            if (right >= cell.left && left < cell.right && bottom >= cell.top && top < cell.bottom) return true;
        }
        return false;
    }
    // Which of the columns first..last of a line have the background.
    std::string BackgroundRun(int32_t line, int32_t first, int32_t last, TColor bg) const {
        std::string out;
        for (int32_t c = first; c <= last; ++c) out += Cell(c, line).Background == bg ? 'x' : '.';
        return out;
    }

    TVorPasHighlighter pascal;
    std::vector<TVorCanvasCall> calls;
};

// ---------------------------------------------------------------- construction

TEST(EditMarkups, TheManagerAsksTheMarkupsInPaintingOrderThenTheInputMethods) {
    TVorEdit edit;
    TVorEditMarkupManager* m = edit.GetMarkupManager();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Count(), 11);
    EXPECT_EQ(m->Markup(0), edit.MarkupSpecialChar());
    EXPECT_EQ(m->Markup(1), edit.MarkupSpecialLine());
    EXPECT_EQ(m->Markup(2), edit.MarkupHighlightAllCaret());
    EXPECT_EQ(m->Markup(3), edit.MarkupHighlightAll());
    EXPECT_EQ(m->Markup(4), edit.MarkupCtrlMouseLink());
    EXPECT_EQ(m->Markup(5), edit.MarkupBracket());
    EXPECT_EQ(m->Markup(6), edit.MarkupWordGroup());
    EXPECT_EQ(m->Markup(7), edit.MarkupSelection());
    ASSERT_NE(edit.InputMethod(), nullptr);
    EXPECT_EQ(m->Markup(8), edit.InputMethod()->CompositionMarkup());
    EXPECT_EQ(m->Markup(9), edit.InputMethod()->ConvertedMarkup());
    EXPECT_EQ(m->Markup(10), edit.InputMethod()->UnconvertedMarkup());
    EXPECT_EQ(m->MarkupByClass<TVorEditMarkupBracket>(), edit.MarkupBracket());
    // Defaults the editor gives them.
    EXPECT_EQ(edit.MarkupSelection()->MarkupInfoSelection().BackPriority(), 50);
    EXPECT_EQ(edit.MarkupSpecialChar()->VisibleSpecialChars(), (TVorVisibleSpecialChars{vscSpace, vscTabAtLast}));
    EXPECT_FALSE(edit.MarkupSpecialChar()->GetEnabled());
    EXPECT_EQ(edit.BracketHighlightStyle(), TVorEditBracketHighlightStyle::sbhsBoth);
    EXPECT_EQ(edit.MarkupHighlightAllCaret()->Selection(), edit.Selection());
}

TEST(EditMarkups, TheHighlighterReachesTheMarkupsThatUseItAndLeavesThemWhenFreed) {
    TVorEdit edit;
    auto pas = std::make_unique<TVorPasHighlighter>();
    edit.SetHighlighter(pas.get());
    EXPECT_EQ(edit.MarkupHighlightAllCaret()->Highlighter(), pas.get());
    EXPECT_EQ(edit.MarkupWordGroup()->Highlighter(), pas.get());
    edit.SetHighlighter(nullptr);
    EXPECT_EQ(edit.MarkupHighlightAllCaret()->Highlighter(), nullptr);
    EXPECT_EQ(edit.MarkupWordGroup()->Highlighter(), nullptr);
    edit.SetHighlighter(pas.get());
    pas.reset();
    EXPECT_EQ(edit.GetHighlighter(), nullptr);
    EXPECT_EQ(edit.MarkupHighlightAllCaret()->Highlighter(), nullptr);
    EXPECT_EQ(edit.MarkupWordGroup()->Highlighter(), nullptr);
}

TEST(EditMarkups, PublishedColourSetsAreTheMarkupsOwnAndWritingCopies) {
    TVorEdit edit;
    TVorSelectedColor given;
    given.SetBackground(clTeal);
    given.SetForeground(clMaroon);
    struct TCase {
        const char* name;
        TVorSelectedColor* (TVorEdit::*get)();
        void (TVorEdit::*set)(const TVorSelectedColor*);
        TVorSelectedColor* own;
    };
    const std::vector<TCase> cases = {
        {"increment", &TVorEdit::IncrementColor, &TVorEdit::SetIncrementColor,
         &edit.MarkupSelection()->MarkupInfoIncr()},
        {"highlight all", &TVorEdit::HighlightAllColor, &TVorEdit::SetHighlightAllColor,
         &edit.MarkupHighlightAll()->MarkupInfo()},
        {"bracket", &TVorEdit::BracketMatchColor, &TVorEdit::SetBracketMatchColor,
         &edit.MarkupBracket()->MarkupInfo()},
        {"link", &TVorEdit::MouseLinkColor, &TVorEdit::SetMouseLinkColor, &edit.MarkupCtrlMouseLink()->MarkupInfo()},
        {"line", &TVorEdit::LineHighlightColor, &TVorEdit::SetLineHighlightColor,
         &edit.MarkupSpecialLine()->LineHighlightInfo()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((edit.*c.get)(), c.own);
        (edit.*c.set)(&given);
        EXPECT_EQ(c.own->Background(), clTeal);
        EXPECT_EQ(c.own->Foreground(), clMaroon);
        (edit.*c.set)(nullptr);  // nothing to copy: unchanged
        EXPECT_EQ(c.own->Background(), clTeal);
    }
    // The selected colour: the selection markup's colours follow at once.
    EXPECT_EQ(edit.GetSelectedColor(), &edit.MarkupSelection()->MarkupInfoSelection());
    edit.SetSelectedColor(&given);
    EXPECT_EQ(edit.GetSelectedColor()->Background(), clTeal);
    EXPECT_EQ(edit.MarkupSelection()->MarkupInfo().Background(), clTeal);
    EXPECT_EQ(edit.MarkupSelection()->MarkupInfo().Foreground(), clMaroon);
    edit.SetBracketHighlightStyle(TVorEditBracketHighlightStyle::sbhsLeftOfCursor);
    EXPECT_EQ(edit.MarkupBracket()->HighlightStyle(), TVorEditBracketHighlightStyle::sbhsLeftOfCursor);
}

// ---------------------------------------------------------------- selection

// Line 1: "a", a tab (columns 2 to 8), "bc"; line 2: a CJK character
// (columns 1 and 2), "xy"; line 3: "end".
const std::vector<std::string> kWideText = {"a\tbc", "\xE5\xAD\x97xy", "end"};

void BlueSelection(TCustomVorEdit& edit) {
    TVorSelectedColor blue;
    blue.SetBackground(clBlue);
    blue.SetForeground(clWhite);
    edit.SetSelectedColor(&blue);
}

TEST(EditMarkups, NormalSelectionColoursItsCellsAcrossATabAndAWideCharacter) {
    TMarkupEdit s(kWideText);
    BlueSelection(*s.edit);
    // From byte 2 of line 1 (the tab) to byte 5 of line 2 (after "x").
    s.edit->PlaceCaretAndSelection(TPoint{4, 2}, TPoint{2, 1}, TPoint{5, 2}, smNormal);
    s.Paint();
    // Line 1 from the tab on, and on past the text to the right edge.
    EXPECT_EQ(s.BackgroundRun(1, 1, 14, clBlue), ".xxxxxxxxxxxxx");
    EXPECT_EQ(s.Cell(9, 1).Foreground, clWhite);
    // Line 2: the wide character and "x", not "y".
    EXPECT_EQ(s.BackgroundRun(2, 1, 6, clBlue), "xxx...");
    EXPECT_EQ(s.BackgroundRun(3, 1, 6, clBlue), "......");
    // With colouring to the line end, line 1 stops one cell after its text.
    s.edit->SetOptions2(s.edit->Options2() | TVorEditorOptions2{eoColorSelectionTillEol});
    s.Paint();
    EXPECT_EQ(s.BackgroundRun(1, 1, 14, clBlue), ".xxxxxxxxxx...");
}

TEST(EditMarkups, LineSelectionColoursWholeRows) {
    TMarkupEdit s(kWideText);
    BlueSelection(*s.edit);
    s.edit->PlaceCaretAndSelection(TPoint{2, 2}, TPoint{3, 1}, TPoint{2, 2}, smLine);
    s.Paint();
    EXPECT_EQ(s.BackgroundRun(1, 1, 12, clBlue), "xxxxxxxxxxxx");
    EXPECT_EQ(s.BackgroundRun(2, 1, 12, clBlue), "xxxxxxxxxxxx");
    EXPECT_EQ(s.BackgroundRun(3, 1, 12, clBlue), "............");
}

TEST(EditMarkups, ColumnSelectionColoursTheBlockInEveryRow) {
    TMarkupEdit s({"abcdefgh", "a\tb", "\xE5\xAD\x97xyzuvw"});
    BlueSelection(*s.edit);
    // A block over screen columns 2 to 4: from byte 2 of line 1 to the
    // caret before "z" on line 3 (byte 6, column 5).
    s.edit->PlaceCaretAndSelection(TPoint{5, 3}, TPoint{2, 1}, TPoint{6, 3}, smColumn);
    ASSERT_TRUE(s.edit->SelAvail());
    s.Paint();
    EXPECT_EQ(s.BackgroundRun(1, 1, 10, clBlue), ".xxx......");
    // The wide character's second cell lies in the block: the character is
    // coloured whole, with "x".
    EXPECT_EQ(s.BackgroundRun(3, 1, 10, clBlue), "xxxx......");
    // The tab (columns 2 to 8) reaches past the block: the selection leaves
    // it out, and so does the colour.
    TVorEditSelection& sel = *s.edit->Selection();
    EXPECT_EQ(sel.ColumnStartBytePos(2), sel.ColumnEndBytePos(2));
    EXPECT_EQ(s.BackgroundRun(2, 1, 10, clBlue), "..........");
}

TEST(EditMarkups, HiddenSelectionWithoutTheFocusIsNotColoured) {
    TMarkupEdit s(kWideText);
    BlueSelection(*s.edit);
    // "a" and the tab (columns 1 to 8); the caret on "b" after them.
    s.edit->PlaceCaretAndSelection(TPoint{9, 1}, TPoint{1, 1}, TPoint{3, 1}, smNormal);
    s.edit->SetHideSelection(true);
    s.edit->clearFocus();
    QApplication::processEvents();
    ASSERT_FALSE(s.edit->hasFocus());
    s.Paint();
    EXPECT_EQ(s.BackgroundRun(1, 1, 10, clBlue), "..........");
    s.edit->setFocus();
    QApplication::processEvents();
    s.Paint();
    EXPECT_EQ(s.BackgroundRun(1, 1, 10, clBlue), "xxxxxxxx..");
}

// ---------------------------------------------------------------- special lines and characters

TEST(EditMarkups, CurrentLineAndSpecialLinesColourWholeRows) {
    TMarkupEdit s({"alpha", "beta", "gamma", "delta"});
    TVorSelectedColor yellow;
    yellow.SetBackground(clYellow);
    s.edit->SetLineHighlightColor(&yellow);
    s.edit->SetCaretXY(TPoint{2, 2});
    s.Paint();
    EXPECT_EQ(s.BackgroundRun(2, 1, 10, clYellow), "xxxxxxxxxx");
    EXPECT_EQ(s.BackgroundRun(1, 1, 10, clYellow), "..........");
    s.edit->SetCaretXY(TPoint{1, 4});
    s.Paint();
    EXPECT_EQ(s.BackgroundRun(2, 1, 10, clYellow), "..........");
    EXPECT_EQ(s.BackgroundRun(4, 1, 10, clYellow), "xxxxxxxxxx");
    // An event that declares lines special wins over the current line.
    s.edit->SetOnSpecialLineColors([](TVorObject*, int32_t line, bool& special, TColor& fg, TColor& bg) {
        if (line != 3 && line != 4) return;
        special = true;
        fg = clWhite;
        bg = clGreen;
    });
    s.Paint();
    EXPECT_EQ(s.BackgroundRun(3, 1, 8, clGreen), "xxxxxxxx");
    EXPECT_EQ(s.Cell(2, 3).Foreground, clWhite);
    EXPECT_EQ(s.BackgroundRun(4, 1, 8, clGreen), "xxxxxxxx");
    EXPECT_EQ(s.edit->OnSpecialLineColors != nullptr, true);
}

TEST(EditMarkups, VisibleSpecialCharactersFollowTheOptionAndTheSet) {
    TMarkupEdit s({"a b\tc"});
    s.edit->MarkupSpecialChar()->MarkupInfo().SetForeground(clRed);
    s.Paint();
    EXPECT_NE(s.Cell(2, 1).Foreground, clRed);  // option off: nothing
    s.edit->SetOptions(s.edit->Options() | TVorEditorOptions{eoShowSpecialChars});
    EXPECT_TRUE(s.edit->MarkupSpecialChar()->GetEnabled());
    s.Paint();
    EXPECT_EQ(s.Cell(2, 1).Foreground, clRed);  // the space
    EXPECT_EQ(s.Cell(5, 1).Foreground, clRed);  // the tab (columns 4 to 8)
    EXPECT_NE(s.Cell(1, 1).Foreground, clRed);
    EXPECT_NE(s.Cell(9, 1).Foreground, clRed);
    s.edit->SetVisibleSpecialChars(TVorVisibleSpecialChars{vscSpace});
    EXPECT_EQ(s.edit->MarkupSpecialChar()->VisibleSpecialChars(), TVorVisibleSpecialChars{vscSpace});
    s.Paint();
    EXPECT_EQ(s.Cell(2, 1).Foreground, clRed);
    EXPECT_NE(s.Cell(5, 1).Foreground, clRed);
    s.edit->SetOptions(s.edit->Options() - TVorEditorOptions{eoShowSpecialChars});
    EXPECT_FALSE(s.edit->MarkupSpecialChar()->GetEnabled());
    s.Paint();
    EXPECT_NE(s.Cell(2, 1).Foreground, clRed);
}

// ---------------------------------------------------------------- brackets

const std::vector<std::string> kBracketText = {
    "program P;",                 // 1
    "begin",                      // 2
    "  x := (a + (b)) * [c];",    // 3
    "  s := (')' + y);",          // 4
    "  { ( } z := (w;",           // 5
    "end.",                       // 6
};

TEST(EditMarkups, BracketPairsComeFromTheEditorsMatcherAndSkipStringsAndComments) {
    TMarkupEdit s(kBracketText);
    TVorSelectedColor aqua;
    aqua.SetBackground(clAqua);
    s.edit->SetBracketMatchColor(&aqua);
    struct TCase {
        const char* name;
        TPoint caret;     // byte column, line
        std::string row;  // the marks on the caret's line, columns 1 to 23
    };
    const std::vector<TCase> cases = {
        {"outer pair, nested inside", {9, 3}, ".......x.......x......."},
        {"inner pair", {14, 3}, "............x.x........"},
        {"square brackets", {21, 3}, "...................x.x."},
        {"closing bracket left of the caret", {17, 3}, ".......x.......x......."},
        // The ")" inside the string does not close the bracket.
        {"string bracket skipped", {9, 4}, ".......x.......x......."},
        // The quotes of a string are a pair.
        {"quotes", {10, 4}, "........x.x............"},
        // The ")" inside the string has no partner among strings.
        {"bracket inside a string", {11, 4}, "......................."},
        {"unmatched", {15, 5}, "......................."},
        // The comment's braces are a pair of their own.
        {"comment braces", {4, 5}, "..x...x................"},
        {"no bracket at the caret", {4, 3}, "......................."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        s.edit->SetLogicalCaretXY(c.caret);
        s.Paint();
        EXPECT_EQ(s.BackgroundRun(c.caret.y, 1, 23, clAqua), c.row);
    }
    // Switched off with the option: the marks go.
    s.edit->SetLogicalCaretXY(TPoint{9, 3});
    s.edit->SetOptions(s.edit->Options() - TVorEditorOptions{eoBracketHighlight});
    s.edit->MarkupBracket()->UpdateBracket();
    s.Paint();
    EXPECT_EQ(s.BackgroundRun(3, 1, 23, clAqua), ".......................");
}

TEST(EditMarkups, BracketPairOverTwoLinesMarksBoth) {
    TMarkupEdit s({"begin", "  f(a,", "    b);", "end."});
    TVorSelectedColor aqua;
    aqua.SetBackground(clAqua);
    s.edit->SetBracketMatchColor(&aqua);
    s.edit->SetLogicalCaretXY(TPoint{5, 2});
    s.Paint();
    EXPECT_EQ(s.BackgroundRun(2, 1, 6, clAqua), "...x..");
    EXPECT_EQ(s.BackgroundRun(3, 1, 7, clAqua), ".....x.");
}

// ---------------------------------------------------------------- word group

TEST(EditMarkups, WordGroupFramesTheBlockKeywordsAtTheCaret) {
    TMarkupEdit s({"program P;", "begin", "  if x then", "  begin", "    y;", "  end;", "end."});
    s.edit->SetLogicalCaretXY(TPoint{3, 4});  // inside the inner "begin"
    s.Paint();
    const TColor red = s.edit->MarkupWordGroup()->MarkupInfo().FrameColor();
    EXPECT_TRUE(s.FrameIn(3, 4, red));
    EXPECT_TRUE(s.FrameIn(3, 6, red));  // its "end"
    EXPECT_FALSE(s.FrameIn(1, 2, red));
    EXPECT_FALSE(s.FrameIn(1, 7, red));
    // The outer block.
    s.edit->SetLogicalCaretXY(TPoint{6, 2});  // just after "begin"
    s.Paint();
    EXPECT_TRUE(s.FrameIn(1, 2, red));
    EXPECT_TRUE(s.FrameIn(1, 7, red));
    EXPECT_FALSE(s.FrameIn(3, 4, red));
    // Off a keyword: nothing.
    s.edit->SetLogicalCaretXY(TPoint{6, 5});
    s.Paint();
    EXPECT_FALSE(s.FrameIn(1, 2, red));
    EXPECT_FALSE(s.FrameIn(3, 4, red));
}

// ---------------------------------------------------------------- links

TEST(EditMarkups, LinkAppearsWhileTheModifierIsHeldOverALink) {
    TMarkupEdit s({"see example here", "other"});
    s.edit->SetMouseOptions(s.edit->MouseOptions() | TVorEditorMouseOptions{emShowCtrlMouseLinks});
    std::vector<std::string> asked;
    s.edit->OnMouseLink = [&](TVorObject*, int32_t x, int32_t y, bool& isLink) {
        asked.push_back(std::to_string(y) + ":" + std::to_string(x));
        isLink = y == 1 && x == 5;  // only "example"
    };
    TVorEditMarkupCtrlMouseLink* link = s.edit->MarkupCtrlMouseLink();
    s.edit->SetLastMouseCaret(TPoint{7, 1});  // over "example", no modifier
    EXPECT_EQ(link->LastMouseCaret(), (TPoint{7, 1}));
    EXPECT_EQ(link->LinkLine(), -1);
    uint16_t key = VK_CONTROL;
    s.edit->KeyDown(key, TShiftState{ssCtrl});
    EXPECT_TRUE(link->IsLink());
    EXPECT_EQ(link->LinkLine(), 1);
    EXPECT_EQ(link->LinkStart(), 5);
    EXPECT_EQ(link->LinkEnd(), 12);
    EXPECT_EQ(link->LinkCursor(), -21);
    EXPECT_EQ(s.edit->CursorShape(), Qt::PointingHandCursor);
    s.Paint();
    EXPECT_EQ(s.Cell(5, 1).Foreground, clBlue);
    EXPECT_EQ(s.Cell(11, 1).Foreground, clBlue);
    EXPECT_NE(s.Cell(4, 1).Foreground, clBlue);
    EXPECT_NE(s.Cell(13, 1).Foreground, clBlue);
    // Released: gone.
    key = VK_CONTROL;
    s.edit->KeyUp(key, TShiftState{});
    EXPECT_EQ(link->LinkLine(), -1);
    EXPECT_EQ(link->LinkCursor(), 0);
    EXPECT_NE(s.edit->CursorShape(), Qt::PointingHandCursor);
    s.Paint();
    EXPECT_NE(s.Cell(5, 1).Foreground, clBlue);
    // Over a word that the event refuses: asked, but no link. (A mouse move
    // reads the keyboard itself, where nothing is held here; the modifier
    // comes with the key.)
    asked.clear();
    s.edit->SetLastMouseCaret(TPoint{2, 2});
    key = VK_CONTROL;
    s.edit->KeyDown(key, TShiftState{ssCtrl});
    EXPECT_FALSE(link->IsLink());
    EXPECT_EQ(link->LinkLine(), -1);
    EXPECT_EQ(asked, (std::vector<std::string>{"2:1"}));
    key = VK_CONTROL;
    s.edit->KeyUp(key, TShiftState{});
    // Ctrl+Shift is not the link modifier.
    asked.clear();
    s.edit->SetLastMouseCaret(TPoint{7, 1});
    key = VK_SHIFT;
    s.edit->KeyDown(key, TShiftState{ssCtrl, ssShift});
    EXPECT_EQ(link->LinkLine(), -1);
    EXPECT_TRUE(asked.empty());
}

// ---------------------------------------------------------------- highlight all

// Every occurrence of a term that starts in the lines first..last, by a
// plain scan; a term of two lines ("a\r\nb") matches where a line ends
// with its first part and the next begins with its second.
std::vector<std::pair<TPoint, TPoint>> ScanVisible(TCustomVorEdit& edit, const std::string& term, int32_t first,
                                                   int32_t last) {
    std::vector<std::pair<TPoint, TPoint>> out;
    TVorEditStrings* view = edit.GetViewedTextBuffer();
    const size_t br = term.find("\r\n");
    for (int32_t line = first; line <= last && line <= view->GetCount(); ++line) {
        const std::string text = view->GetString(line - 1);
        if (br != std::string::npos) {
            const std::string head = term.substr(0, br);
            const std::string tail = term.substr(br + 2);
            if (line >= view->GetCount() || text.size() < head.size()) continue;
            if (text.compare(text.size() - head.size(), head.size(), head) != 0) continue;
            if (view->GetString(line).compare(0, tail.size(), tail) != 0) continue;
            out.push_back({TPoint{static_cast<int32_t>(text.size() - head.size()) + 1, line},
                           TPoint{static_cast<int32_t>(tail.size()) + 1, line + 1}});
            continue;
        }
        for (size_t at = text.find(term); at != std::string::npos; at = text.find(term, at + term.size())) {
            const auto x = static_cast<int32_t>(at) + 1;
            out.push_back({TPoint{x, line}, TPoint{x + static_cast<int32_t>(term.size()), line}});
        }
    }
    return out;
}

std::vector<std::pair<TPoint, TPoint>> MarkedVisible(TVorEditMarkupHighlightAll& markup, int32_t first,
                                                     int32_t last) {
    std::vector<std::pair<TPoint, TPoint>> out;
    TVorMarkupHighAllMatchList& list = markup.Matches();
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TPoint a = list.StartPoint(i);
        if (a.y >= first && a.y <= last) out.push_back({a, list.EndPoint(i)});
    }
    return out;
}

// Scrolls, jumps, types, inserts and deletes lines, cuts matches and undoes,
// at random, and after every step compares the matches the markup knows in
// the visible lines with a fresh scan of those lines.
void RandomHighlightAllRun(const std::string& term, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> text;
    const char* words[] = {"ab", "x", "abab", "cd", "b a", "zz"};
    for (int i = 0; i < 600; ++i) {
        std::string line;
        const int n = static_cast<int>(rng() % 6);
        for (int k = 0; k < n; ++k) line += words[rng() % 6];
        text.push_back(line);
    }
    TMarkupEdit s(text, 500, 300);
    TVorSelectedColor c;
    c.SetBackground(clFuchsia);
    s.edit->SetHighlightAllColor(&c);
    TVorEditMarkupHighlightAll& markup = *s.edit->MarkupHighlightAll();
    markup.SetSearchString(term);
    int32_t seen = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const int32_t count = s.edit->GetViewedTextBuffer()->GetCount();
        const int kind = static_cast<int>(rng() % 6);
        const int32_t line = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(std::max(count, 1)));
        if (kind == 0) {
            s.edit->SetTopLine(line);
        } else if (kind == 1) {
            s.edit->SetTopLine(s.edit->GetTopLine() + static_cast<int32_t>(rng() % 7) - 3);
        } else if (kind == 2) {
            // Typed text somewhere on screen.
            const int32_t at = std::min(s.edit->GetTopLine() + static_cast<int32_t>(rng() % 10), count);
            s.edit->SetTextBetweenPoints(TPoint{1, at}, TPoint{1, at}, words[rng() % 6]);
        } else if (kind == 3) {
            // Lines inserted or removed above or in the view.
            const int32_t at = std::min(std::max(1, s.edit->GetTopLine() + static_cast<int32_t>(rng() % 30) - 15),
                                        count);
            if (rng() % 2 == 0)
                s.edit->SetTextBetweenPoints(TPoint{1, at}, TPoint{1, at}, "ab\r\nxab\r\n");
            else if (at + 1 <= count)
                s.edit->SetTextBetweenPoints(TPoint{1, at}, TPoint{1, at + 1}, "");
        } else if (kind == 4) {
            // A match cut in two.
            const int32_t at = std::min(s.edit->GetTopLine() + static_cast<int32_t>(rng() % 10), count);
            const std::string lt = s.edit->GetViewedTextBuffer()->GetString(at - 1);
            const size_t pos = lt.find("ab");
            if (pos != std::string::npos) {
                const TPoint p{static_cast<int32_t>(pos) + 2, at};
                s.edit->SetTextBetweenPoints(p, p, "-");
            }
        } else {
            s.edit->Undo();
        }
        QApplication::processEvents();
        const int32_t first = s.edit->GetTopLine();
        const int32_t last = s.edit->ScreenRowToRow(s.edit->GetLinesInWindow());
        const auto expected = ScanVisible(*s.edit, term, first, last);
        ASSERT_EQ(MarkedVisible(markup, first, last), expected);
        seen += static_cast<int32_t>(expected.size());
    }
    EXPECT_GT(seen, 100);
    // And the painting shows them: a match brought into view is coloured.
    const auto found = ScanVisible(*s.edit, term, 1, s.edit->GetViewedTextBuffer()->GetCount());
    ASSERT_FALSE(found.empty());
    s.edit->SetTopLine(found.front().first.y);
    QApplication::processEvents();
    s.Paint();
    const TPoint phys = s.edit->LogicalToPhysicalPos(found.front().first);
    EXPECT_EQ(s.Cell(phys.x, phys.y).Background, clFuchsia);
}

TEST(EditMarkups, HighlightAllKeepsTheVisibleMatchesRightWhileScrollingAndEditing) {
    RandomHighlightAllRun("ab", 20261213);
}

TEST(EditMarkups, HighlightAllOfATwoLineTermKeepsItsMatchesRight) {
    RandomHighlightAllRun("b\r\nx", 424242);
}

// The matches of a two-line term as the markup knows them.
std::vector<std::pair<TPoint, TPoint>> AllMarked(TVorEditMarkupHighlightAll& markup) {
    return MarkedVisible(markup, 1, INT32_MAX);
}

TEST(EditMarkups, TwoLineMatchAcrossTheOldSearchedStartIsFoundWhenScrollingUp) {
    std::vector<std::string> text(100, "zz");
    text[3] = "ab";  // line 4
    text[4] = "xq";  // line 5
    TMarkupEdit s(text, 500, 300);
    TVorSelectedColor c;
    c.SetBackground(clFuchsia);
    s.edit->SetHighlightAllColor(&c);
    TVorEditMarkupHighlightAll& markup = *s.edit->MarkupHighlightAll();
    s.edit->SetTopLine(6);
    markup.SetSearchString("b\r\nx");
    ASSERT_EQ(markup.SearchedStart(), (TPoint{1, 5}));
    s.edit->SetTopLine(3);
    const std::vector<std::pair<TPoint, TPoint>> expected = {{TPoint{2, 4}, TPoint{2, 5}}};
    EXPECT_EQ(AllMarked(markup), expected);
}

TEST(EditMarkups, TwoLineMatchMadeJustAboveTheViewIsFound) {
    std::vector<std::string> text(100, "zz");
    text[10] = "ab";  // line 11
    TMarkupEdit s(text, 500, 300);
    TVorSelectedColor c;
    c.SetBackground(clFuchsia);
    s.edit->SetHighlightAllColor(&c);
    TVorEditMarkupHighlightAll& markup = *s.edit->MarkupHighlightAll();
    s.edit->SetTopLine(12);
    markup.SetSearchString("b\r\nx");
    ASSERT_EQ(markup.SearchedStart(), (TPoint{1, 11}));
    EXPECT_TRUE(AllMarked(markup).empty());
    // The top line now begins with "x": a match from line 11 into it.
    s.edit->SetTextBetweenPoints(TPoint{1, 12}, TPoint{1, 12}, "x");
    const std::vector<std::pair<TPoint, TPoint>> expected = {{TPoint{2, 11}, TPoint{2, 12}}};
    EXPECT_EQ(AllMarked(markup), expected);
}

TEST(EditMarkups, ToggleMarkupWordFixesTheWordAtTheCaretAndReleasesIt) {
    TMarkupEdit s({"alpha beta alpha", "gamma alpha", "beta"});
    TVorEditMarkupHighlightAllCaret& caretMarkup = *s.edit->MarkupHighlightAllCaret();
    caretMarkup.MarkupInfo().SetBackground(clLime);
    s.edit->SetLogicalCaretXY(TPoint{2, 1});
    s.edit->CommandProcessor(EcToggleMarkupWord);
    EXPECT_EQ(caretMarkup.ToggledWord(), "alpha");
    EXPECT_EQ(caretMarkup.SearchString(), "alpha");
    EXPECT_EQ(caretMarkup.MatchCount(), 3);
    // The caret goes elsewhere; the fixed word stays highlighted.
    s.edit->SetLogicalCaretXY(TPoint{2, 3});
    QApplication::processEvents();
    EXPECT_EQ(caretMarkup.SearchString(), "alpha");
    s.Paint();
    EXPECT_EQ(s.BackgroundRun(2, 1, 11, clLime), "......xxxxx");
    // Toggling on another word moves the fixed word there.
    s.edit->CommandProcessor(EcToggleMarkupWord);
    EXPECT_EQ(caretMarkup.ToggledWord(), "beta");
    EXPECT_EQ(caretMarkup.MatchCount(), 2);
    // Toggling again on it releases it.
    s.edit->CommandProcessor(EcToggleMarkupWord);
    EXPECT_EQ(caretMarkup.ToggledWord(), "");
}

TEST(EditMarkups, CaretWordIsHighlightedAfterTheWait) {
    TMarkupEdit s({"alpha beta alpha", "gamma alpha", "beta"});
    TVorEditMarkupHighlightAllCaret& caretMarkup = *s.edit->MarkupHighlightAllCaret();
    caretMarkup.MarkupInfo().SetBackground(clLime);
    caretMarkup.SetWaitTime(10);
    s.edit->SetLogicalCaretXY(TPoint{8, 1});
    EXPECT_EQ(caretMarkup.SearchString(), "");
    EXPECT_TRUE(caretMarkup.Timer().Enabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !caretMarkup.SearchString().empty(); }, 5000));
    EXPECT_EQ(caretMarkup.SearchString(), "beta");
    EXPECT_EQ(caretMarkup.MatchCount(), 2);
}

TEST(EditMarkups, TypingAtTheEndOfTheHighlightedWordFollowsAtOnce) {
    TMarkupEdit s({"alpha alpha alphax"});
    TVorEditMarkupHighlightAllCaret& caretMarkup = *s.edit->MarkupHighlightAllCaret();
    caretMarkup.MarkupInfo().SetBackground(clLime);
    caretMarkup.SetWaitTime(10);
    s.edit->SetLogicalCaretXY(TPoint{3, 1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !caretMarkup.SearchString().empty(); }, 5000));
    EXPECT_EQ(caretMarkup.SearchString(), "alpha");
    EXPECT_EQ(caretMarkup.MatchCount(), 3);  // the third inside "alphax"
    // Typed at the word's end: the same start, the caret inside the new
    // word, two or more matches known: no wait.
    s.edit->SetLogicalCaretXY(TPoint{6, 1});
    s.edit->CommandProcessor(ecChar, "x");
    EXPECT_EQ(caretMarkup.SearchString(), "alphax");
    EXPECT_FALSE(caretMarkup.Timer().Enabled());
    EXPECT_EQ(caretMarkup.MatchCount(), 2);
    // Moved to another word: cleared at once, shown after the wait.
    s.edit->SetLogicalCaretXY(TPoint{9, 1});
    EXPECT_EQ(caretMarkup.SearchString(), "");
    EXPECT_TRUE(caretMarkup.Timer().Enabled());
    // A wait of 0 switches the caret highlight off.
    caretMarkup.SetWaitTime(0);
    EXPECT_FALSE(caretMarkup.Timer().Enabled());
    s.edit->SetLogicalCaretXY(TPoint{2, 1});
    QTest::qWait(30);
    EXPECT_EQ(caretMarkup.SearchString(), "");
}

// ---------------------------------------------------------------- input method

TEST(EditMarkups, CompositionIsShownOutsideTheUndoHistoryAndCommittedAsOneStep) {
    TMarkupEdit s({"ab", "cd"});
    s.edit->SetLogicalCaretXY(TPoint{2, 1});
    ASSERT_FALSE(s.edit->GetCanUndo());
    const QString preedit = QString::fromUtf8("\xE3\x81\xAB\xE3\x81\xBB");  // two kana
    {
        QInputMethodEvent e(preedit, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1, QVariant())});
        QApplication::sendEvent(s.edit, &e);
    }
    EXPECT_TRUE(s.edit->InputMethod()->Composing());
    EXPECT_EQ(LinesText(*s.edit)[0], "a\xE3\x81\xAB\xE3\x81\xBB" "b");
    EXPECT_FALSE(s.edit->GetCanUndo());
    // Qt asks where the cursor is: the caret's cell, in the control's
    // coordinates.
    const QRect r = s.edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const TPoint caretCell = s.edit->RowColumnToPixels(TPoint{s.edit->GetCaretX(), 1});
    EXPECT_EQ(r.topLeft(), s.edit->viewport()->mapTo(s.edit, QPoint(caretCell.x, caretCell.y)));
    EXPECT_EQ(r.height(), s.edit->GetLineHeight());
    // The composition is painted with its dotted line below.
    s.Paint();
    bool dotted = false;
    for (const TVorCanvasCall& c : s.calls)
        if (c.Op == TVorCanvasOp::LineTo && c.Pen.Style == TPenStyle::psDot) dotted = true;
    EXPECT_TRUE(dotted);
    // The result replaces the composition: one undo step.
    {
        QInputMethodEvent e;
        e.setCommitString(QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"));
        QApplication::sendEvent(s.edit, &e);
    }
    EXPECT_FALSE(s.edit->InputMethod()->Composing());
    EXPECT_EQ(LinesText(*s.edit)[0], "a\xE6\x97\xA5\xE6\x9C\xAC" "b");
    EXPECT_EQ(s.edit->GetLogicalCaretXY(), (TPoint{8, 1}));
    ASSERT_TRUE(s.edit->GetCanUndo());
    s.edit->Undo();
    EXPECT_EQ(LinesText(*s.edit)[0], "ab");
    EXPECT_FALSE(s.edit->GetCanUndo());
}

TEST(EditMarkups, TheClauseBeingConvertedLooksSelected) {
    TMarkupEdit s({"ab"});
    BlueSelection(*s.edit);
    s.edit->SetLogicalCaretXY(TPoint{2, 1});
    // Three characters; the input method highlights the last two.
    QTextCharFormat target;
    target.setBackground(Qt::darkBlue);
    QInputMethodEvent e(QStringLiteral("xyz"),
                        {QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 1, 2, target)});
    QApplication::sendEvent(s.edit, &e);
    ASSERT_TRUE(s.edit->InputMethod()->Composing());
    s.Paint();
    // "a", then the composition "xyz" in columns 2 to 4, then "b".
    EXPECT_EQ(s.BackgroundRun(1, 1, 5, clBlue), "..xx.");
    // Dropped without a result: the text is as before, nothing to undo.
    QInputMethodEvent end;
    QApplication::sendEvent(s.edit, &end);
    EXPECT_FALSE(s.edit->InputMethod()->Composing());
    EXPECT_EQ(LinesText(*s.edit)[0], "ab");
    EXPECT_FALSE(s.edit->GetCanUndo());
}

TEST(EditMarkups, AReadOnlyEditorTakesNoComposition) {
    TMarkupEdit s({"ab"});
    s.edit->SetReadOnly(true);
    EXPECT_FALSE(s.edit->inputMethodQuery(Qt::ImEnabled).toBool());
    QInputMethodEvent preedit(QStringLiteral("xyz"), {});
    QApplication::sendEvent(s.edit, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("xyz"));
    QApplication::sendEvent(s.edit, &commit);
    EXPECT_FALSE(s.edit->InputMethod()->Composing());
    EXPECT_EQ(LinesText(*s.edit)[0], "ab");
    s.edit->SetReadOnly(false);
    EXPECT_TRUE(s.edit->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST(EditMarkups, LosingTheFocusCommitsTheComposition) {
    TMarkupEdit s({"xy"});
    s.edit->SetLogicalCaretXY(TPoint{3, 1});
    QInputMethodEvent e(QStringLiteral("kana"), {});
    QApplication::sendEvent(s.edit, &e);
    ASSERT_TRUE(s.edit->InputMethod()->Composing());
    s.edit->clearFocus();
    QApplication::processEvents();
    EXPECT_FALSE(s.edit->InputMethod()->Composing());
    EXPECT_EQ(LinesText(*s.edit)[0], "xykana");
    EXPECT_TRUE(s.edit->GetCanUndo());
}

}  // namespace
}  // namespace vor::test
