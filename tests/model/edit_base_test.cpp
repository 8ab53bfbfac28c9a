// What the editor base does itself, through the test editor: read-only,
// hide-selection, mouse options, spacing, bookmark options, the selection it
// holds, the friend access and the editor reference.

#include "model/edit_base.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/edit_friend.h"
#include "model/test_edit_base.h"

namespace vor {
namespace {

using test::TTestVorEdit;

TEST(EditBase, StartsWithTheDocumentedSettings) {
    TTestVorEdit edit;
    EXPECT_TRUE(edit.MouseOptions().Empty());
    EXPECT_FALSE(edit.GetReadOnly());
    EXPECT_FALSE(edit.HideSelection());
    EXPECT_EQ(edit.ExtraCharSpacing(), 0);
    EXPECT_EQ(edit.ExtraLineSpacing(), 0);
    EXPECT_EQ(edit.BookMarkOptions().Owner(), &edit);
    EXPECT_TRUE(edit.BookMarkOptions().DrawBookmarksFirst());
    EXPECT_TRUE(edit.BookMarkOptions().EnableKeys());
    EXPECT_TRUE(edit.BookMarkOptions().GlyphsVisible());
    EXPECT_EQ(edit.BookMarkOptions().LeftMargin(), 2);
    EXPECT_EQ(edit.BookMarkOptions().Xoffset(), 12);
    EXPECT_EQ(edit.BookMarkOptions().BookmarkImages(), nullptr);
    EXPECT_NE(edit.WordBreaker(), nullptr);  // created by the editor, held by the base
    EXPECT_NE(edit.ScreenCaret(), nullptr);  // likewise
    EXPECT_EQ(edit.GetCharsInWindow(), -1);  // no text area
}

TEST(EditBase, ReadOnlyReportsOnlyAChange) {
    TTestVorEdit edit;
    edit.SetReadOnly(false);
    EXPECT_TRUE(edit.statusReports.empty());
    edit.SetReadOnly(true);
    ASSERT_EQ(edit.statusReports.size(), 1u);
    EXPECT_EQ(edit.statusReports[0], TVorStatusChanges{scReadOnly});
    EXPECT_TRUE(edit.GetReadOnly());
    edit.SetReadOnly(true);
    EXPECT_EQ(edit.statusReports.size(), 1u);
}

TEST(EditBase, MouseOptionsAreStoredWhenTheyDiffer) {
    TTestVorEdit edit;
    edit.TVorEditBase::SetMouseOptions({emDragDropEditing, emCtrlWheelZoom});
    EXPECT_EQ(edit.MouseOptions(), (TVorEditorMouseOptions{emDragDropEditing, emCtrlWheelZoom}));
    EXPECT_EQ(edit.MouseOptions().Bits(), 0x44u);
    EXPECT_TRUE(edit.statusReports.empty());  // the base's own setter reports nothing
}

TEST(EditBase, OptionsAndMouseOptionsMirrorEachOther) {
    // The contract every editor keeps, here as the test editor keeps it.
    TTestVorEdit edit;
    edit.SetOptions(TVorEditorOptions::FromBits(0x07F00000u | (1u << 28)));
    EXPECT_EQ(edit.Options().Bits(), 1u << 28);  // bits 20 to 26 never stored
    EXPECT_TRUE(edit.MouseOptions().Contains(emDragDropEditing));
    const size_t reports = edit.statusReports.size();
    edit.SetOptions(TVorEditorOptions::FromBits((1u << 28) | (1u << 21)));  // differs only in those bits
    EXPECT_EQ(edit.statusReports.size(), reports);
    edit.SetMouseOptions({});
    EXPECT_FALSE(edit.Options().Contains(eoDragDropEditing));
}

// Shows the editor's control and lets it paint once, so that nothing is
// left invalid.
void ShowPainted(TTestVorEdit& edit) {
    edit.resize(200, 120);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.Update();
    QApplication::processEvents();
    ASSERT_TRUE(edit.InvalidRegion().isEmpty());
}

TEST(EditBase, HideSelectionRepaintsTheControlOnAChange) {
    TTestVorEdit edit;
    ShowPainted(edit);
    edit.SetHideSelection(false);
    EXPECT_TRUE(edit.InvalidRegion().isEmpty());
    edit.SetHideSelection(true);
    EXPECT_TRUE(edit.HideSelection());
    const QRegion whole(QRect(0, 0, edit.ClientWidth(), edit.ClientHeight()));
    ASSERT_FALSE(whole.isEmpty());
    EXPECT_EQ(edit.InvalidRegion(), whole);
    edit.Update();
    EXPECT_TRUE(edit.InvalidRegion().isEmpty());
    edit.SetHideSelection(true);
    EXPECT_TRUE(edit.InvalidRegion().isEmpty());
}

// The editor base is the control itself: its window is the screen caret's
// host, and the caret it holds is drawn by that control's window caret.
TEST(EditBase, HeldScreenCaretIsDrawnByTheEditorsControl) {
    TTestVorEdit edit;
    ShowPainted(edit);
    TVorEditScreenCaret* caret = edit.ScreenCaret();
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->HandleOwner(), static_cast<TVorCaretHost*>(&edit));
    EXPECT_TRUE(edit.HandleAllocated());
    EXPECT_FALSE(edit.SystemCaret().Created());

    caret->SetClipRect(TRect{0, 0, edit.ClientWidth(), edit.ClientHeight()});
    caret->SetCharWidth(8);
    caret->SetLineHeight(16);
    caret->SetDisplayPos(TPoint{16, 32});
    caret->SetVisible(true);
    EXPECT_TRUE(edit.SystemCaret().Created());
    EXPECT_TRUE(edit.SystemCaret().Showing());

    caret->SetVisible(false);
    EXPECT_FALSE(edit.SystemCaret().Showing());
}

// The editor goes with a shown caret, either on its own or with the window
// that holds it; references to it read none afterwards.
TEST(EditBase, GoesCleanlyWithAShownCaretInEitherOrder) {
    for (const bool viaParent : {false, true}) {
        SCOPED_TRACE(viaParent ? "deleted by its parent" : "deleted before its parent");
        auto parent = std::make_unique<QWidget>();
        auto* edit = new TTestVorEdit;
        edit->setParent(parent.get());
        parent->resize(240, 160);
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
        edit->SetText({"one", "two"});
        TVorEditScreenCaret* caret = edit->ScreenCaret();
        caret->SetClipRect(TRect{0, 0, edit->ClientWidth(), edit->ClientHeight()});
        caret->SetCharWidth(8);
        caret->SetLineHeight(16);
        caret->SetVisible(true);
        caret->PaintTimer();
        edit->SetHideSelection(true);
        const TVorEditorRef ref = EditorRefOf(edit);
        if (viaParent) {
            parent.reset();
        } else {
            delete edit;
            QApplication::processEvents();
            parent.reset();
        }
        QApplication::processEvents();
        EXPECT_EQ(ref.Get(), nullptr);
    }
}

TEST(EditBase, EveryReportedBookmarkOptionChangeRepaintsTheGutter) {
    TTestVorEdit edit;
    TVorBookMarkOpt& o = edit.BookMarkOptions();
    o.SetLeftMargin(2);  // unchanged
    o.SetEnableKeys(false);  // never reported
    EXPECT_EQ(edit.gutterInvalidations, 0);
    o.SetLeftMargin(5);
    o.SetDrawBookmarksFirst(false);
    o.SetGlyphsVisible(false);
    o.SetXoffset(1);
    EXPECT_EQ(edit.gutterInvalidations, 4);
}

TEST(EditBase, SpacingSettersStore) {
    TTestVorEdit edit;
    edit.SetExtraCharSpacing(3);
    edit.SetExtraLineSpacing(-1);
    EXPECT_EQ(edit.ExtraCharSpacing(), 3);
    EXPECT_EQ(edit.ExtraLineSpacing(), -1);
}

TEST(EditBase, SelectionThroughTheHeldSelection) {
    TTestVorEdit edit;
    edit.SetText({"hello world", "second"});
    EXPECT_FALSE(edit.SelAvail());
    EXPECT_EQ(edit.GetSelText(), "");
    edit.SetBlockBegin({7, 1});
    edit.SetBlockEnd({4, 2});
    EXPECT_TRUE(edit.SelAvail());
    EXPECT_EQ(edit.GetSelText(), "world\r\nsec");
}

// A component that reaches the editor's internals.
class FriendOf : public TVorEditFriend {
public:
    using TVorEditFriend::GetCaret;
    using TVorEditFriend::GetFoldedView;
    using TVorEditFriend::GetMarkupManager;
    using TVorEditFriend::GetSelection;
    using TVorEditFriend::GetTextBuffer;
    using TVorEditFriend::GetViewedTextBuffer;
};

TEST(EditBase, FriendReachesTheEditorsParts) {
    FriendOf f;
    EXPECT_EQ(f.GetCaret(), nullptr);  // no editor yet
    TTestVorEdit edit;
    f.SetFriendEditor(&edit);
    EXPECT_EQ(f.GetCaret(), edit.GetCaret());
    EXPECT_EQ(f.GetSelection(), edit.Selection());
    EXPECT_EQ(f.GetTextBuffer(), edit.GetTextBuffer());
    EXPECT_EQ(f.GetViewedTextBuffer(), edit.GetViewedTextBuffer());
    EXPECT_EQ(f.GetMarkupManager(), nullptr);
    EXPECT_EQ(f.GetFoldedView(), nullptr);
}

TEST(EditBase, ReferencesReadNoneOnceTheEditorIsGone) {
    auto edit = std::make_unique<TTestVorEdit>();
    const TVorEditorRef ref = EditorRefOf(edit.get());
    EXPECT_EQ(ref.Get(), edit.get());
    EXPECT_EQ(EditorRefOf(nullptr).Get(), nullptr);
    edit.reset();
    EXPECT_EQ(ref.Get(), nullptr);
}

}  // namespace
}  // namespace vor
