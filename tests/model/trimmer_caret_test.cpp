// The trailing-space trimmer follows the model's caret through the caret
// interface of the text layer.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/edit_caret.h"
#include "text/edit_string_list.h"
#include "text/tab_expander.h"
#include "text/text_views_manager.h"
#include "text/trimming_list.h"
#include "text/width_layers.h"

namespace vor {
namespace {

TEST(TrimmerWithCaret, KeptSpacesFollowTheCaret) {
    TVorEditStringList store;
    auto caret = std::make_unique<TVorEditCaret>();
    auto manager = std::make_unique<TVorTextViewsManager>(&store, nullptr);
    auto* trimmer = static_cast<TVorEditStringTrimmingList*>(
        manager->AddTextView(std::make_unique<TVorEditStringTrimmingList>(caret.get())));
    manager->AddTextView(std::make_unique<VorEditStringDoubleWidthChars>());
    manager->AddTextView(std::make_unique<TVorEditStringBidiChars>());
    TVorEditStrings* top = manager->AddTextView(std::make_unique<TVorEditStringTabExpander>());
    trimmer->SetEnabled(true);
    caret->SetLines(top);
    caret->IncFollowEdits();
    store.Add("abc");
    store.Add("def");
    caret->SetLineBytePos(TPoint{4, 1});
    top->EditInsert(4, 1, "  ");
    EXPECT_EQ(top->GetString(0), "abc  ");
    EXPECT_EQ(store.GetString(0), "abc");
    // The caret stands after the kept spaces and may stay there.
    EXPECT_EQ(caret->LineBytePos(), (TPoint{6, 1}));
    EXPECT_EQ(caret->CharPos(), 6);
    caret->SetLinePos(2);
    EXPECT_EQ(top->GetString(0), "abc");
    EXPECT_EQ(trimmer->FollowedLine(), 1);
    // A caret destroyed before the views leaves the trimmer following nothing.
    caret.reset();
    top->EditInsert(4, 2, " ");
    EXPECT_EQ(store.GetString(1), "def");
    manager.reset();
}

}  // namespace
}  // namespace vor
