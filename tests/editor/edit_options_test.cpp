// Options, properties and highlighter attachment.

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "editor/edit_search.h"
#include "highlight/pascal_highlighter.h"
#include "model/word_breaker.h"
#include "text/tab_expander.h"
#include "text/text_views_manager.h"
#include "text/trimming_list.h"

namespace vor::test {
namespace {

// Drives the options and properties of one editor through its setters and checks that the values
// reach the objects that act on them: trimmer, undo lists, caret, selection, tab expander, word
// breaker and search engine. The fixture gives a test a fresh editor that is never shown, and a
// log of status changes that stays empty until RecordStatus is called. The last test builds its
// own editor in a shown window, because it checks the highlighter's scan there.
class EditOptions : public ::testing::Test {
protected:
    TVorEdit edit_;
    std::vector<TVorStatusChanges> status_;
    // Call this after any setup whose reports should not count, since the tests compare the whole
    // log, order and length included.
    void RecordStatus() {
        edit_.OnStatusChange = [this](TVorObject*, TVorStatusChanges c) { status_.push_back(c); };
    }
};

TEST_F(EditOptions, AllBitsReadBackWithoutTheNeverStoredOnes) {
    edit_.SetOptions(TVorEditorOptions::FromBits(0xFFFFFFFFu));
    // Bits 20 to 26 are the ones dropped: all 32 go in, and 0xF80FFFFF comes back.
    EXPECT_EQ(edit_.Options().Bits(), 0xF80FFFFFu);
}

TEST_F(EditOptions, OptionsReachTheParts) {
    TVorEditorOptions o = edit_.Options();
    o.Exclude(eoTrimTrailingSpaces);
    o.Exclude(eoGroupUndo);
    o.Exclude(eoScrollPastEol);
    o.Include(eoKeepCaretX);
    o.Include(eoNoSelection);
    edit_.SetOptions(o);
    EXPECT_FALSE(edit_.Trimmer()->Enabled());
    EXPECT_FALSE(edit_.GetTextBuffer()->GetUndoList()->GroupUndo());
    EXPECT_FALSE(edit_.GetCaret()->AllowPastEOL());
    EXPECT_TRUE(edit_.GetCaret()->KeepCaretX());
    EXPECT_FALSE(edit_.Selection()->Enabled());
    // Either past-end option of the second set keeps the caret free.
    TVorEditorOptions2 o2 = edit_.Options2();
    // eoScrollPastEol is still off from above, so this bit alone must turn AllowPastEOL from false
    // back to true.
    o2.Include(eoScrollPastEolAutoCaret);
    o2.Include(eoPersistentBlock);
    o2.Include(eoCaretSkipTab);
    edit_.SetOptions2(o2);
    EXPECT_TRUE(edit_.GetCaret()->AllowPastEOL());
    EXPECT_TRUE(edit_.Selection()->Persistent());
    EXPECT_TRUE(edit_.GetCaret()->SkipTabs());
}

// The link is uneven: the option bit switches the mouse option on, and removing the mouse option
// clears the bit, but adding the mouse option does not set the bit. Code that reads only Options()
// can therefore miss drag editing that is enabled.
TEST_F(EditOptions, MouseOptionsMirrorTheirOptionBits) {
    // Setting eoDragDropEditing sets emDragDropEditing.
    edit_.SetOptions(edit_.Options() | TVorEditorOptions{eoDragDropEditing});
    EXPECT_TRUE(edit_.MouseOptions().Contains(emDragDropEditing));
    // Clearing the mouse option clears the option bit...
    TVorEditorMouseOptions m = edit_.MouseOptions();
    m.Exclude(emDragDropEditing);
    edit_.SetMouseOptions(m);
    EXPECT_FALSE(edit_.Options().Contains(eoDragDropEditing));
    // ...setting it again leaves the bit off.
    m.Include(emDragDropEditing);
    edit_.SetMouseOptions(m);
    EXPECT_FALSE(edit_.Options().Contains(eoDragDropEditing));
    EXPECT_TRUE(edit_.MouseOptions().Contains(emDragDropEditing));
}

TEST_F(EditOptions, ChangedOptionsReportOnce) {
    RecordStatus();
    edit_.SetOptions(edit_.Options() | TVorEditorOptions{eoTabIndent});
    edit_.SetOptions(edit_.Options() | TVorEditorOptions{eoTabIndent});  // unchanged
    // A single entry proves two things: the first call found eoTabIndent off, and the second, with
    // an equal set, was dropped without a report.
    EXPECT_EQ(status_, (std::vector<TVorStatusChanges>{{scOptions}}));
}

struct TClampCase {
    int32_t set;
    int32_t expectTab;
    int32_t expectMaxLeft;
};

TEST_F(EditOptions, TabWidthAndMaxLeftCharAreClamped) {
    // Both setters get the same number but have different upper limits: 128 becomes tab width 127
    // yet stays 128 for MaxLeftChar, which stops at 32767. Zero and negative values become 1 in
    // both.
    const TClampCase cases[] = {{0, 1, 1}, {1, 1, 1}, {4, 4, 4}, {127, 127, 127}, {128, 127, 128},
                                {1000, 127, 1000}, {100000, 127, 32767}, {-7, 1, 1}};
    for (const TClampCase& c : cases) {
        edit_.SetTabWidth(c.set);
        edit_.SetMaxLeftChar(c.set);
        EXPECT_EQ(edit_.TabWidth(), c.expectTab) << c.set;
        EXPECT_EQ(edit_.MaxLeftChar(), c.expectMaxLeft) << c.set;
        EXPECT_EQ(edit_.TabExpander()->GetTabWidth(), c.expectTab) << c.set;
    }
}

TEST_F(EditOptions, TabWidthKeepsCaretAndSelectionOnTheirText) {
    SetLinesText(edit_, {"\tab\tcd"});
    edit_.SetLogicalCaretXY({5, 1});  // before 'c'... after the second tab
    edit_.SetBlockBegin({2, 1});
    edit_.SetBlockEnd({5, 1});
    // With tab stops every 8 columns, 'a' stands at 9, 'b' at 10, and the second tab at 11 reaches
    // 17. At width 4 they stand at 5, 6 and 7, and the tab reaches 9. Logical position 5 is 'c'
    // both times.
    ASSERT_EQ(edit_.GetCaretX(), 17);
    edit_.SetTabWidth(4);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{5, 1}));
    EXPECT_EQ(edit_.GetCaretX(), 9);
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{2, 1}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{5, 1}));
    EXPECT_EQ(edit_.GetSelText(), "ab\t");
}

TEST_F(EditOptions, MaxUndoIgnoresNegativeValues) {
    edit_.SetMaxUndo(10);
    edit_.SetMaxUndo(-5);
    EXPECT_EQ(edit_.MaxUndo(), 10);
    // The limit has to arrive in the redo list too, and the rejected -5 must not have disturbed it
    // there.
    EXPECT_EQ(edit_.GetTextBuffer()->GetRedoList()->MaxUndoActions(), 10);
}

TEST_F(EditOptions, InsertModeAndCaretShapes) {
    RecordStatus();
    edit_.SetInsertMode(false);
    EXPECT_EQ(status_, (std::vector<TVorStatusChanges>{{scInsertMode}}));
    EXPECT_EQ(edit_.GetScreenCaret()->CaretType(), TVorCaretType::ctBlock);
    // Changing the insert caret while overwriting changes nothing visible.
    edit_.SetInsertCaret(TVorCaretType::ctHalfBlock);
    EXPECT_EQ(edit_.GetScreenCaret()->CaretType(), TVorCaretType::ctBlock);
    edit_.SetInsertMode(true);
    // The shape stored during overwrite mode shows up only now, when insert mode returns.
    EXPECT_EQ(edit_.GetScreenCaret()->CaretType(), TVorCaretType::ctHalfBlock);
    edit_.SetOverwriteCaret(TVorCaretType::ctHorizontalLine);
    EXPECT_EQ(edit_.GetScreenCaret()->CaretType(), TVorCaretType::ctHalfBlock);
}

TEST_F(EditOptions, VisibleSpecialCharsReportOptions) {
    RecordStatus();
    edit_.SetVisibleSpecialChars({vscSpace});
    EXPECT_EQ(edit_.VisibleSpecialChars(), TVorVisibleSpecialChars{vscSpace});
    EXPECT_EQ(status_, (std::vector<TVorStatusChanges>{{scOptions}}));
}

TEST_F(EditOptions, HighlighterSetsWordCharacters) {
    TVorPasHighlighter pas;
    TVorCharSet ident = pas.GetIdentifierChars();
    edit_.SetHighlighter(&pas);
    EXPECT_EQ(edit_.WordBreaker()->IdentChars(), ident);
    EXPECT_EQ(edit_.SearchEngine().GetIdentChars(), ident);
    int highlightAll = 0;
    int tag = 0;
    // Registered after the first SetHighlighter, so that call's notification is not counted. The
    // address of tag serves as the owner key by which RemoveHandlers finds this handler again.
    edit_.GetTextViewsManager()->AddHandler(
        nrHighlightChanged, TLineRangeEvent(&tag, &tag, [&](TVorEditStrings*, int32_t index, int32_t count) {
            // An index and count of -1 stand for the whole text; narrower ranges are ignored.
            if (index == -1 && count == -1) ++highlightAll;
        }));
    edit_.SetHighlighter(&pas);  // the same again: nothing
    EXPECT_EQ(highlightAll, 0);
    edit_.SetHighlighter(nullptr);
    EXPECT_EQ(highlightAll, 1);
    EXPECT_EQ(edit_.SearchEngine().GetIdentChars(), TVorEditSearch::DefaultIdentChars());
    // The handler refers to locals of this test, while edit_ belongs to the fixture and outlives
    // them, so it has to be removed here.
    edit_.GetTextViewsManager()->RemoveHandlers(&tag);
}

TEST_F(EditOptions, HighlighterScansTheTextOnceTheWindowIsReady) {
    QWidget window;
    auto* edit = new TVorEdit(&window);
    window.show();
    QApplication::processEvents();
    TVorPasHighlighter pas;
    SetLinesText(*edit, {"begin", "  x := 1; {", "  y", "} end."});
    edit->SetHighlighter(&pas);
    EXPECT_FALSE(pas.NeedsRangeScan());
    // Opening a comment rescans to its end.
    edit->SetTextBetweenPoints({1, 1}, {1, 1}, "{");
    EXPECT_FALSE(pas.NeedsRangeScan());
    // pas is declared after window and so is destroyed first, while the editor still lives as the
    // window's child; detach it before that.
    edit->SetHighlighter(nullptr);
}

}  // namespace
}  // namespace vor::test
