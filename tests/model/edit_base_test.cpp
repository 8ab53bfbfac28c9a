// What the editor base does itself, through the test editor: read-only,
// hide-selection, mouse options, spacing, bookmark options, the selection it
// holds, the friend access and the editor reference.

#include "model/edit_base.h"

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
    EXPECT_EQ(edit.ScreenCaret(), nullptr);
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

TEST(EditBase, HideSelectionRepaintsTheControlOnAChange) {
    TTestVorEdit edit;
    edit.SetHideSelection(false);
    EXPECT_EQ(edit.windowInvalidations, 0);
    edit.SetHideSelection(true);
    EXPECT_TRUE(edit.HideSelection());
    EXPECT_EQ(edit.windowInvalidations, 1);
    edit.SetHideSelection(true);
    EXPECT_EQ(edit.windowInvalidations, 1);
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
