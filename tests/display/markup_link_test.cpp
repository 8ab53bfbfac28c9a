/*
 * Checks the markup that turns the word under the mouse into a link while the right modifier keys
 * are held. The tests place the mouse with SetLastMouseCaret and pass key changes through
 * UpdateCtrlState, then look at the link range, the cursor, the repainted lines and the text
 * colour. Which keys count depends on the mouse options: Ctrl by default, or the bindings in the
 * action list when mouse actions are in use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cursor_values.h"
#include "display/markup/markup_ctrl_mouse_link.h"
#include "display/markup_test_edit.h"
#include "model/mouse_actions.h"

namespace vor {
namespace {

using test::TMarkupTestEdit;

// The keyboard state is the test's.
class TTestLinkMarkup : public TVorEditMarkupCtrlMouseLink {
public:
    using TVorEditMarkupCtrlMouseLink::TVorEditMarkupCtrlMouseLink;
    TShiftState Keys;

protected:
    // Supplies the keys where the markup asks for them itself, as it does on a mouse move.
    // UpdateCtrlState gets them as an argument, so a test may have to set both.
    TShiftState CurrentShiftState() const override { return Keys; }
};

class LinkMarkupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ed.SetText({"see www.example.org now", "plain text"});
        ed.SetMouseOptions(TVorEditorMouseOptions{emShowCtrlMouseLinks});
        markup = new TTestLinkMarkup(&ed);
        ed.Manager().AddMarkup(markup);
    }
    std::string Blue(int32_t line, int32_t cols = 24) {
        std::string out;
        // A TColor holds blue in its high byte, so 0xFF0000 is pure blue and not red.
        for (const auto& c : ed.PaintRow(line, cols)) out += c.Fore == 0xFF0000 ? 'B' : '.';
        return out;
    }

    TMarkupTestEdit ed;
    TTestLinkMarkup* markup = nullptr;
};

TEST_F(LinkMarkupTest, CtrlOverALinkShowsTheWordAndTheHandCursor) {
    ed.LinkFilter = [](int32_t line, int32_t s, int32_t e) { return line == 1 && s == 5 && e == 8; };
    markup->SetLastMouseCaret({6, 1});  // over "www"
    EXPECT_EQ(markup->LinkLine(), -1);
    // Drops repaints from the setup, so the check below sees only those caused by the key press.
    ed.Repaints.clear();
    markup->UpdateCtrlState(TShiftState{ssCtrl});
    EXPECT_TRUE(markup->IsLink());
    EXPECT_EQ(markup->LinkLine(), 1);
    EXPECT_EQ(markup->LinkStart(), 5);
    EXPECT_EQ(markup->LinkEnd(), 8);
    EXPECT_EQ(markup->LinkCursor(), crHandPoint);
    EXPECT_EQ(ed.QueryCursor(0), crHandPoint);
    EXPECT_EQ(ed.QueryCursor(2), crDefault);  // a higher claim stands
    EXPECT_EQ(ed.RepaintedLines(), (std::vector<int32_t>{1}));
    EXPECT_EQ(Blue(1), "....BBB.................");
    EXPECT_EQ(ed.cursorUpdates, 1);

    ed.Repaints.clear();
    markup->UpdateCtrlState(TShiftState{});  // released
    EXPECT_FALSE(markup->IsLink());
    EXPECT_EQ(markup->LinkLine(), -1);
    EXPECT_EQ(markup->LinkCursor(), crDefault);
    EXPECT_EQ(ed.QueryCursor(0), crDefault);
    EXPECT_EQ(ed.RepaintedLines(), (std::vector<int32_t>{1}));
    EXPECT_EQ(Blue(1), "........................");
}

TEST_F(LinkMarkupTest, OnlyCtrlAloneCountsWithoutMouseActions) {
    struct TCase {
        TShiftState shift;
        bool link;
    };
    // Shift or Alt together with Ctrl rules the link out, while a pressed mouse button such as
    // ssLeft makes no difference.
    const TCase cases[] = {{{ssCtrl}, true},         {{ssCtrl, ssShift}, false}, {{ssCtrl, ssAlt}, false},
                           {{ssShift}, false},       {{}, false},                {{ssCtrl, ssLeft}, true}};
    for (const TCase& c : cases) {
        // Each case starts without a link: the keys are released and the mouse leaves the text
        // before it returns to "plain".
        markup->UpdateCtrlState(TShiftState{});
        markup->SetLastMouseCaret({-1, -1});
        markup->SetLastMouseCaret({2, 2});
        markup->UpdateCtrlState(c.shift);
        EXPECT_EQ(markup->IsLink(), c.link) << c.shift.Bits();
    }
    // Without emShowCtrlMouseLinks even Ctrl alone gives no link.
    ed.SetMouseOptions(TVorEditorMouseOptions{});
    markup->UpdateCtrlState(TShiftState{});
    markup->UpdateCtrlState(TShiftState{ssCtrl});
    EXPECT_FALSE(markup->IsLink());
}

TEST_F(LinkMarkupTest, MovingOffTheWordOrAnEditEndsTheLink) {
    markup->Keys = TShiftState{ssCtrl};
    markup->SetLastMouseCaret({2, 2});  // "plain"
    EXPECT_TRUE(markup->IsMouseOverLink());
    EXPECT_EQ(markup->LinkStart(), 1);
    EXPECT_EQ(markup->LinkEnd(), 6);
    markup->SetLastMouseCaret({8, 2});  // "text"
    EXPECT_EQ(markup->LinkStart(), 7);
    markup->SetLastMouseCaret({15, 2});  // past the text: no word
    EXPECT_FALSE(markup->IsLink());
    markup->SetLastMouseCaret({8, 2});
    EXPECT_TRUE(markup->IsLink());
    // The buffer change is enough to end the link, with no mouse move or key event. The remembered
    // position is dropped as well, since it may no longer point at the same word.
    ed.GetTextBuffer()->PutString(1, "other words");
    EXPECT_FALSE(markup->IsLink());
    EXPECT_EQ(markup->LastMouseCaret(), (TPoint{-1, -1}));
}

TEST_F(LinkMarkupTest, MouseLinkBindingsDecideTheModifierWithMouseActions) {
    ed.SetMouseOptions(TVorEditorMouseOptions{emUseMouseActions});
    // Here Alt is the key that counts. Ctrl, which is enough without mouse actions, matches no
    // binding and shows nothing.
    ed.Actions.AddCommand(emcMouseLink, false, mbLeft, ccSingle, cdUp, TShiftState{ssAlt}, TShiftState{ssAlt, ssCtrl},
                          0, 0, 0, false);
    ed.Actions.AddCommand(emcMouseLink, false, mbRight, ccSingle, cdUp, TShiftState{ssShift},
                          TShiftState{ssShift, ssCtrl}, 1, 0, 0, false);
    markup->SetLastMouseCaret({2, 2});
    markup->UpdateCtrlState(TShiftState{ssCtrl});
    EXPECT_FALSE(markup->IsLink());
    markup->UpdateCtrlState(TShiftState{ssAlt});
    EXPECT_TRUE(markup->IsLink());
    markup->UpdateCtrlState(TShiftState{});
    // A binding with an option counts for running the command, not for
    // showing the link.
    markup->UpdateCtrlState(TShiftState{ssShift});
    EXPECT_FALSE(markup->IsLink());
    markup->Keys = TShiftState{ssShift};
    // IsMouseOverLink reads the current keys and accepts the Shift binding with its option,
    // although IsLink stays false for the same keys.
    EXPECT_TRUE(markup->IsMouseOverLink());
}

TEST_F(LinkMarkupTest, DestroyingTheMarkupUnregistersItsCursorHandler) {
    EXPECT_EQ(ed.cursorHandlers.size(), 1u);
    // The markup is taken out of the manager before the test deletes it, so the manager is not
    // left holding a deleted object.
    ed.Manager().RemoveMarkup(markup);
    delete markup;
    EXPECT_TRUE(ed.cursorHandlers.empty());
}

}  // namespace
}  // namespace vor

