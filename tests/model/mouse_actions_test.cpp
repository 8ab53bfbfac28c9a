// Mouse bindings: command names, the search by priority with its fallback
// rule, the refusal of competing bindings, the built-in collections with
// their user copy, the default bindings and the handler lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/assign_error.h"
#include "base/range_error.h"
#include "model/mouse_actions.h"
#include "model/mouse_default_actions.h"

namespace vor {
namespace {

constexpr TShiftState None{};
constexpr TShiftState Shift{ssShift};
constexpr TShiftState Alt{ssAlt};
constexpr TShiftState Ctrl{ssCtrl};

// Builds a click. The direction is cdDown unless given, while a new binding starts with cdUp, so a
// binding set up without a direction does not answer a default event.
TVorMouseEventInfo Event(TVorMouseButton button, TShiftState shift = {}, TVorMAClickCount clicks = ccSingle,
                         TVorMAClickDir dir = cdDown) {
    TVorMouseEventInfo info;
    info.Button = button;
    info.Shift = shift;
    info.ClickCount = clicks;
    info.ClickDir = dir;
    return info;
}

// Covers lookups in both directions. A failed lookup overwrites the output with an empty name or
// command 0, and since 0 is also the number of a real entry, the return value has to be checked.
TEST(MouseCommandNames, TableNamesAndCaptions) {
    EXPECT_EQ(MouseCommandNameTable().size(), 31u);
    std::string name = "x";
    EXPECT_TRUE(MouseCommandToName(13, name));
    EXPECT_EQ(name, "emcOnMainGutterClick");
    // Number 2 is a gap in the numbering, so valid commands cannot be told by range alone. The
    // name still holds the text of the previous lookup, so the empty result proves that it was
    // overwritten.
    EXPECT_FALSE(MouseCommandToName(2, name));
    EXPECT_EQ(name, "");
    EXPECT_FALSE(MouseCommandToName(32, name));
    int32_t command = -1;
    EXPECT_TRUE(MouseCommandFromName("EMCONMAINGUTTERCLICK", command));
    EXPECT_EQ(command, 13);
    command = 5;
    EXPECT_FALSE(MouseCommandFromName("emcNoSuchCommand", command));
    EXPECT_EQ(command, 0);
    EXPECT_EQ(MouseCommandCaption(0), "No Action");
    EXPECT_EQ(MouseCommandCaption(2), "");
    // The blank at the end belongs to the caption; the comparison is exact.
    EXPECT_EQ(MouseCommandCaption(27), "Selection (tokens) ");
    EXPECT_EQ(MouseCommandCaption(31), "Scroll (Overview Gutter)");
    EXPECT_EQ(MouseCommandCaption(32), "");
    EXPECT_EQ(MouseCommandCaption(-1), "");
    // Every name converts back to its number.
    for (const TVorEditorMouseCommandName& e : MouseCommandNameTable()) {
        ASSERT_TRUE(MouseCommandFromName(e.Name, command));
        EXPECT_EQ(command, e.Command);
        EXPECT_FALSE(MouseCommandCaption(e.Command).empty());
    }
}

// The empty mask makes a new binding a fallback, which answers whatever the shift state is. A
// binding that should fire on the press has to be given cdDown.
TEST(MouseActions, NewBindingIsAllZero) {
    TVorEditMouseActions actions;
    TVorEditMouseAction& a = actions.Add();
    EXPECT_EQ(a.Command(), emcNone);
    EXPECT_EQ(a.Button(), mbLeft);
    EXPECT_EQ(a.ClickCount(), ccSingle);
    EXPECT_EQ(a.ClickDir(), cdUp);
    EXPECT_TRUE(a.ShiftMask().Empty());
    EXPECT_TRUE(a.ButtonUpRestrictions().Empty());
    EXPECT_EQ(a.Priority(), 0);
    EXPECT_FALSE(a.MoveCaret());
    EXPECT_EQ(a.Collection(), &actions);
    EXPECT_EQ(a.GetDisplayName(), "No Action");
}

// The second argument of FindCommand is the previous result, and the search continues with
// priorities above its own. At equal priority a binding with a shift mask goes before one without.
// With Ctrl held both match and the first wins; without it only the fallback is left.
TEST(MouseActions, ShiftConditionBeatsFallbackAtEqualPriority) {
    TVorEditMouseActions actions;
    TVorEditMouseAction& a = actions.AddCommand(emcSelectWord, false, mbLeft, ccSingle, cdDown, Ctrl, Ctrl);
    TVorEditMouseAction& b = actions.AddCommand(emcStartSelections, false, mbLeft, ccSingle, cdDown, None, None);
    EXPECT_EQ(actions.FindCommand(Event(mbLeft, Ctrl), nullptr), &a);
    EXPECT_EQ(actions.FindCommand(Event(mbLeft), nullptr), &b);
    // B shares A's priority: never offered after A.
    EXPECT_EQ(actions.FindCommand(Event(mbLeft, Ctrl), &a), nullptr);
    // With priority 1 the fallback is behind the other binding instead of level with it, so it is
    // offered as the second candidate and the search ends after it.
    b.SetPriority(1);
    EXPECT_EQ(actions.FindCommand(Event(mbLeft, Ctrl), &a), &b);
    EXPECT_EQ(actions.FindCommand(Event(mbLeft, Ctrl), &b), nullptr);
}

// Smaller numbers are tried first, and the shift condition decides only between equals. The
// fallback with priority 0 is therefore found before the Alt binding with priority 1, although Alt
// is held.
TEST(MouseActions, LowerPriorityFallbackComesFirst) {
    TVorEditMouseActions actions;
    TVorEditMouseAction& fallback = actions.AddCommand(emcStartSelections, true, mbLeft, ccAny, cdDown, None, None);
    TVorEditMouseAction& conditioned =
        actions.AddCommand(emcStartColumnSelections, true, mbLeft, ccSingle, cdDown, Alt, Alt, 0, 1);
    EXPECT_EQ(actions.FindCommand(Event(mbLeft, Alt), nullptr), &fallback);
    EXPECT_EQ(actions.FindCommand(Event(mbLeft, Alt), &fallback), &conditioned);
    // The first of equal candidates stays; a click that does not match finds none.
    EXPECT_EQ(actions.FindCommand(Event(mbLeft, Alt, ccDouble), nullptr), &fallback);
    // The fallback accepts any number of clicks and any shift state, but direction and button
    // still have to agree.
    EXPECT_EQ(actions.FindCommand(Event(mbLeft, Alt, ccSingle, cdUp), nullptr), nullptr);
    EXPECT_EQ(actions.FindCommand(Event(mbRight, Alt), nullptr), nullptr);
}

// The priorities 0, 65534 and 65535 sit at both ends of the range. After 65535 the search has to
// end; if the next priority wrapped round to 0, it would offer emcSelectWord again.
TEST(MouseActions, SearchByPriorityEndsAfterTheHighestPriority) {
    TVorEditMouseActions actions;
    actions.AddCommand(emcSelectWord, false, mbLeft, ccSingle, cdDown, None, None, 0, 0);
    actions.AddCommand(emcSelectLine, false, mbLeft, ccSingle, cdDown, None, None, 0, 65534);
    actions.AddCommand(emcSelectPara, false, mbLeft, ccSingle, cdDown, None, None, 0, 65535);
    std::vector<TVorEditorMouseCommand> seen;
    const TVorEditMouseAction* previous = nullptr;
    // The limit of ten turns an endless search into a failed comparison instead of a test that
    // hangs.
    for (int step = 0; step < 10; ++step) {
        previous = actions.FindCommand(Event(mbLeft), previous);
        if (previous == nullptr) break;
        seen.push_back(previous->Command());
    }
    EXPECT_EQ(seen, (std::vector<TVorEditorMouseCommand>{emcSelectWord, emcSelectLine, emcSelectPara}));
}

// Option and priority each accept 0 to 65535. The values tried are one below, one above and the
// largest 32-bit number, each in both positions. The right button keeps these calls from competing
// with the first binding, so a range error is the only refusal to expect.
TEST(MouseActions, AddCommandRefusesValuesOutOfRange) {
    TVorEditMouseActions actions;
    actions.AddCommand(emcSelectWord, false, mbLeft, ccSingle, cdDown, None, None);
    const int32_t bad[] = {-1, 65536, 0x7FFFFFFF};
    for (const int32_t value : bad) {
        EXPECT_THROW(actions.AddCommand(emcSelectLine, false, mbRight, ccSingle, cdDown, None, None, 0, value),
                     ERangeError);
        EXPECT_THROW(actions.AddCommand(emcSelectLine, false, mbRight, ccSingle, cdDown, None, None, value, 0),
                     ERangeError);
        // A refused call must leave nothing behind: no half-made binding, and no raised check
        // lock, which would show as a number other than 0.
        EXPECT_EQ(actions.Count(), 1);
        EXPECT_EQ(actions.CheckLock(), 0);
    }
    EXPECT_EQ(actions.AddCommand(emcSelectLine, false, mbRight, ccSingle, cdDown, None, None, 65535, 65535).Priority(),
              65535);
}

// The values that vary between the cases below; direction and caret movement are fixed in the
// calls. Priority comes before option here, whereas AddCommand takes the option first, so the
// positions cannot be carried over.
struct TBinding {
    TVorEditorMouseCommand Command;
    TVorMouseButton Button;
    TVorMAClickCount Clicks;
    TShiftState Shift, Mask;
    int32_t Priority;
    int32_t Option;
};

// Two bindings compete when one click could match both, their priorities are equal, both or
// neither are fallbacks, and they would do different things.
TEST(MouseActions, CompetingBindings) {
    struct Case {
        const char* name;
        TBinding a, b;
        bool conflict;
    };
    // Ctrl in mask Ctrl and Shift in mask Shift compete because a click with both keys held
    // satisfies both. Within the one mask Ctrl, requiring Ctrl and requiring its absence exclude
    // each other. A fallback does not compete with a conditioned binding, as the search has a
    // fixed order for them. Any click count includes the double click and so competes with it.
    // Equal commands still compete if their options differ.
    const Case cases[] = {
        {"two fallbacks, different commands", {emcSelectWord, mbLeft, ccSingle, None, None, 0, 0},
         {emcSelectLine, mbLeft, ccSingle, None, None, 0, 0}, true},
        {"different priorities", {emcSelectWord, mbLeft, ccSingle, None, None, 0, 0},
         {emcSelectLine, mbLeft, ccSingle, None, None, 1, 0}, false},
        {"doing the same", {emcSelectWord, mbLeft, ccSingle, None, None, 0, 0},
         {emcSelectWord, mbLeft, ccSingle, None, None, 0, 0}, false},
        {"different option", {emcSelectWord, mbLeft, ccSingle, None, None, 0, 0},
         {emcSelectWord, mbLeft, ccSingle, None, None, 0, 1}, true},
        {"masks that do not overlap", {emcSelectWord, mbLeft, ccSingle, Ctrl, Ctrl, 0, 0},
         {emcSelectLine, mbLeft, ccSingle, Shift, Shift, 0, 0}, true},
        {"different required flags in one mask", {emcSelectWord, mbLeft, ccSingle, Ctrl, Ctrl, 0, 0},
         {emcSelectLine, mbLeft, ccSingle, None, Ctrl, 0, 0}, false},
        {"fallback against conditioned", {emcSelectWord, mbLeft, ccSingle, None, None, 0, 0},
         {emcSelectLine, mbLeft, ccSingle, Ctrl, Ctrl, 0, 0}, false},
        {"any click count against double", {emcSelectWord, mbLeft, ccAny, None, None, 0, 0},
         {emcSelectLine, mbLeft, ccDouble, None, None, 0, 0}, true},
        {"different click counts", {emcSelectWord, mbLeft, ccSingle, None, None, 0, 0},
         {emcSelectLine, mbLeft, ccDouble, None, None, 0, 0}, false},
        {"different buttons", {emcSelectWord, mbLeft, ccSingle, None, None, 0, 0},
         {emcSelectLine, mbRight, ccSingle, None, None, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVorEditMouseActions actions;
        const TBinding& a = c.a;
        const TBinding& b = c.b;
        actions.AddCommand(a.Command, false, a.Button, a.Clicks, cdDown, a.Shift, a.Mask, a.Option, a.Priority);
        // The refused binding must be gone again, so the count is back at 1. ADD_FAILURE is used
        // because it lets the function continue to that check and to the remaining cases.
        if (c.conflict) {
            try {
                actions.AddCommand(b.Command, false, b.Button, b.Clicks, cdDown, b.Shift, b.Mask, b.Option,
                                   b.Priority);
                ADD_FAILURE() << "no conflict reported";
            } catch (const EVorMouseCmdError& e) {
                EXPECT_STREQ(e.what(), "Mouse-Shortcut already exists");
            }
            EXPECT_EQ(actions.Count(), 1);
        } else {
            EXPECT_NO_THROW(actions.AddCommand(b.Command, false, b.Button, b.Clicks, cdDown, b.Shift, b.Mask,
                                               b.Option, b.Priority));
            EXPECT_EQ(actions.Count(), 2);
        }
        // Asks the pair directly as well, which is possible only where both bindings were
        // accepted; after a refusal there is no second one to compare with.
        if (actions.Count() == 2) {
            EXPECT_EQ(actions.Items(0).ConflictsWith(&actions.Items(1)), c.conflict);
        }
    }
}

// Differs from AddCommand, which takes a refused binding out again. The setter stores the value
// first and then checks, so after the exception the priority reads 0, not the earlier 1. A caller
// that wants the old value back has to set it again.
TEST(MouseActions, SetterConflictKeepsTheValue) {
    TVorEditMouseActions actions;
    actions.AddCommand(emcSelectWord, false, mbLeft, ccSingle, cdDown, None, None);
    TVorEditMouseAction& b = actions.AddCommand(emcSelectLine, false, mbLeft, ccSingle, cdDown, None, None, 0, 1);
    EXPECT_THROW(b.SetPriority(0), EVorMouseCmdError);
    EXPECT_EQ(b.Priority(), 0);
}

// Between BeginUpdate and EndUpdate bindings may compete for a while, so that several values can
// be changed one after the other. The check is made up for in EndUpdate.
TEST(MouseActions, UpdateBracketDefersTheCheck) {
    TVorEditMouseActions actions;
    actions.AddCommand(emcSelectWord, false, mbLeft, ccSingle, cdDown, None, None);
    TVorEditMouseAction& b = actions.AddCommand(emcSelectLine, false, mbLeft, ccSingle, cdDown, None, None, 0, 1);
    actions.BeginUpdate();
    EXPECT_NO_THROW(b.SetPriority(0));
    EXPECT_THROW(actions.EndUpdate(), EVorMouseCmdError);
    // Nothing is rolled back when EndUpdate throws: both bindings stay. The update count is
    // already back at 0, so the caller must not call EndUpdate a second time.
    EXPECT_EQ(actions.Count(), 2);
    EXPECT_EQ(actions.UpdateCount(), 0);
}

// A wheel button pins the direction to cdDown: choosing the button changes it, and a later cdUp is
// ignored without an error. Going back to an ordinary button makes the direction free again, so
// the order of the two setters matters.
TEST(MouseActions, WheelButtonsFireOnDown) {
    TVorEditMouseAction a;
    EXPECT_EQ(a.ClickDir(), cdUp);
    a.SetButton(mbWheelUp);
    EXPECT_EQ(a.ClickDir(), cdDown);
    a.SetClickDir(cdUp);
    EXPECT_EQ(a.ClickDir(), cdDown);
    a.SetButton(mbLeft);
    a.SetClickDir(cdUp);
    EXPECT_EQ(a.ClickDir(), cdUp);
}

// The last four arguments are option, priority, second option and the flag for ignoring the up
// click. The second option accepts -7, while a negative option or priority is refused.
TEST(MouseActions, AssignCopiesBindings) {
    TVorEditMouseActions source;
    source.AddCommand(emcSelectWord, true, mbLeft, ccDouble, cdDown, Ctrl, Ctrl, 3, 2, -7, true);
    source.Items(0).SetButtonUpRestrictions({crLastDownPos, crAllowFallback});
    TVorEditMouseActions copy;
    // Differs from the source in command, button and direction, so the single binding left
    // afterwards shows that the copy replaces the old content.
    copy.AddCommand(emcSelectLine, false, mbRight, ccSingle, cdUp, None, None);
    copy.Assign(&source);
    ASSERT_EQ(copy.Count(), 1);
    const TVorEditMouseAction& a = copy.Items(0);
    EXPECT_EQ(a.Command(), emcSelectWord);
    EXPECT_TRUE(a.MoveCaret());
    EXPECT_EQ(a.ClickCount(), ccDouble);
    EXPECT_EQ(a.Shift(), Ctrl);
    EXPECT_EQ(a.Option(), 3);
    EXPECT_EQ(a.Priority(), 2);
    EXPECT_EQ(a.Option2(), -7);
    EXPECT_TRUE(a.IgnoreUpClick());
    EXPECT_EQ(a.ButtonUpRestrictions(), (TVorMAUpRestrictions{crLastDownPos, crAllowFallback}));
    EXPECT_EQ(a.Collection(), &copy);
    EXPECT_THROW(copy.Assign(nullptr), EVorAssignError);
    // A single binding cannot be filled from a whole collection.
    EXPECT_THROW(copy.Items(0).Assign(&source), EVorAssignError);
}

// A built-in collection that counts its refills.
class TCountingActions : public TVorEditMouseInternalActions {
public:
    int Fills = 0;
    // Clearing first makes each fill independent of what the earlier options left behind. The drag
    // binding uses the double click, so it does not compete with the single click, and the count
    // tells the options apart: 1 without dragging, 2 with it.
    void FillDefaultsForOptions(TVorEditorMouseOptions options) override {
        ++Fills;
        Clear();
        AddCommand(emcSelectWord, false, mbLeft, ccSingle, cdDown, None, None);
        if (options.Contains(emDragDropEditing)) AddCommand(emcStartDragMove, false, mbLeft, ccDouble, cdDown, None, None);
    }
};

// Follows the number of fills through a series of calls. Asking twice with the same options fills
// once; a changed option fills again. The reference to the user copy is used throughout, so resets
// and assignments have to change its content and not replace the object.
TEST(MouseInternalActions, FilledLazilyWithAUserCopy) {
    TCountingActions actions;
    EXPECT_EQ(&actions.GetActiveActions({}), &actions);
    EXPECT_EQ(&actions.GetActiveActions({}), &actions);
    EXPECT_EQ(actions.Fills, 1);
    EXPECT_EQ(actions.Count(), 1);
    actions.GetActiveActions({emDragDropEditing});
    EXPECT_EQ(actions.Fills, 2);
    EXPECT_EQ(actions.Count(), 2);
    // With emUseMouseActions the user copy answers; it is empty until reset.
    TVorEditMouseActions& user = actions.GetActiveActions({emUseMouseActions, emDragDropEditing});
    EXPECT_EQ(&user, &actions.UserActions());
    EXPECT_EQ(user.Count(), 0);
    // The reset copies the built-in bindings, here two, and needs no further fill for that.
    actions.ResetUserActions();
    EXPECT_EQ(user.Count(), 2);
    EXPECT_EQ(actions.Fills, 2);
    // An emptied built-in collection is refilled.
    actions.Clear();
    // The drag option is the same as before, so it is the emptied collection that causes the third
    // fill. This call also drops emUseMouseActions, which changes what the next reset does.
    actions.SetOptions({emDragDropEditing});
    EXPECT_EQ(actions.Fills, 3);
    // Without emUseMouseActions a reset clears the user copy.
    actions.ResetUserActions();
    EXPECT_EQ(user.Count(), 0);
    TVorEditMouseActions mine;
    mine.AddCommand(emcPasteSelection, true, mbMiddle, ccSingle, cdDown, None, None);
    actions.SetUserActions(&mine);
    EXPECT_EQ(user.Count(), 1);
    // Null is a valid argument here and empties the user copy, whereas Assign refuses it.
    actions.SetUserActions(nullptr);
    EXPECT_EQ(user.Count(), 0);
}

// The command a click finds in a collection (the first candidate) and its
// option, or -1.
std::pair<int32_t, int32_t> Found(TVorEditMouseActions& actions, const TVorMouseEventInfo& info) {
    const TVorEditMouseAction* a = actions.FindCommand(info, nullptr);
    // Command 0 is emcNone and could be a real result, so a missing binding is reported as -1.
    return a == nullptr ? std::pair<int32_t, int32_t>{-1, -1} : std::pair<int32_t, int32_t>{a->Command(), a->Option()};
}

TEST(MouseDefaultActions, EventsAgainstTheDefaultBindings) {
    using O = TVorEditorMouseOptions;
    // Leaves out emUseMouseActions on purpose: with it the user copy would answer, and that is
    // empty until it is reset.
    const O all{emAltSetsColumnMode, emDragDropEditing, emRightMouseMovesCursor, emDoubleClickSelectsLine,
                emShowCtrlMouseLinks, emCtrlWheelZoom};
    struct Case {
        const char* name;
        int set;  // 0 text, 1 selection, 2 global
        O options;
        TVorMouseEventInfo event;
        int32_t command, option;
    };
    // A command of -1 means that no binding may answer. Option 1 on a selection command marks the
    // one that continues with Shift. Choosing lines for the double click moves the next step up
    // too: three clicks then select a paragraph instead of a line. A plain click ignores Ctrl but
    // not Alt, so Alt without column mode finds nothing. The link needs exactly Ctrl on the
    // release, and Shift added to it finds nothing. Ctrl with the wheel zooms if the option is set
    // and otherwise scrolls as usual.
    const Case cases[] = {
        {"click starts a selection", 0, {}, Event(mbLeft), emcStartSelections, 0},
        {"shift click continues it", 0, {}, Event(mbLeft, Shift), emcStartSelections, 1},
        {"ctrl does not count", 0, {}, Event(mbLeft, Ctrl), emcStartSelections, 0},
        {"alt click without column mode", 0, {}, Event(mbLeft, Alt), -1, -1},
        {"alt click with column mode", 0, all, Event(mbLeft, Alt), emcStartColumnSelections, 0},
        {"shift alt click with column mode", 0, all, Event(mbLeft, TShiftState{ssShift, ssAlt}),
         emcStartColumnSelections, 1},
        {"double click selects a word", 0, {}, Event(mbLeft, None, ccDouble), emcSelectWord, 0},
        {"double click selects a line", 0, {emDoubleClickSelectsLine}, Event(mbLeft, Ctrl, ccDouble), emcSelectLine,
         0},
        {"triple click", 0, {}, Event(mbLeft, None, ccTriple), emcSelectLine, 0},
        {"triple click with lines", 0, {emDoubleClickSelectsLine}, Event(mbLeft, None, ccTriple), emcSelectPara, 0},
        {"quad click", 0, {}, Event(mbLeft, None, ccQuad), emcSelectPara, 0},
        {"right button up", 0, {}, Event(mbRight, None, ccSingle, cdUp), emcContextMenu, 0},
        {"right button down", 0, {}, Event(mbRight), -1, -1},
        {"middle button pastes", 0, {}, Event(mbMiddle, Shift), emcPasteSelection, 0},
        {"ctrl up is a link", 0, {emShowCtrlMouseLinks}, Event(mbLeft, Ctrl, ccSingle, cdUp), emcMouseLink, 0},
        {"ctrl shift up is none", 0, {emShowCtrlMouseLinks}, Event(mbLeft, TShiftState{ssCtrl, ssShift}, ccSingle, cdUp),
         -1, -1},
        {"ctrl up without links", 0, {}, Event(mbLeft, Ctrl, ccSingle, cdUp), -1, -1},
        {"drag in the selection", 1, {emDragDropEditing}, Event(mbLeft, Ctrl), emcStartDragMove, 0},
        {"shift click in the selection", 1, {emDragDropEditing}, Event(mbLeft, Shift), -1, -1},
        {"no drag without the option", 1, {}, Event(mbLeft), -1, -1},
        {"wheel down", 2, {}, Event(mbWheelDown), emcWheelScrollDown, 0},
        {"wheel up", 2, all, Event(mbWheelUp, Alt), emcWheelScrollUp, 0},
        {"wheel left", 2, {}, Event(mbWheelLeft), emcWheelHorizScrollDown, 0},
        {"wheel right", 2, {}, Event(mbWheelRight, None, ccDouble), emcWheelHorizScrollUp, 0},
        {"ctrl wheel down zooms", 2, {emCtrlWheelZoom}, Event(mbWheelDown, Ctrl), emcWheelZoomOut, 0},
        {"ctrl wheel up zooms", 2, {emCtrlWheelZoom}, Event(mbWheelUp, Ctrl), emcWheelZoomIn, 0},
        {"ctrl wheel without zoom scrolls", 2, {}, Event(mbWheelUp, Ctrl), emcWheelScrollUp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New collections for every case, so that neither bindings nor options from the case
        // before take part. The order in the array has to agree with the set numbers in the table.
        TVorEditMouseTextActions text;
        TVorEditMouseSelActions sel;
        TVorEditMouseGlobalActions global;
        TVorEditMouseInternalActions* sets[] = {&text, &sel, &global};
        TVorEditMouseActions& active = sets[c.set]->GetActiveActions(c.options);
        EXPECT_EQ(Found(active, c.event), (std::pair<int32_t, int32_t>{c.command, c.option}));
    }
}

// Checks what the table above does not show: the caret flag of a binding and the search for a
// second candidate.
TEST(MouseDefaultActions, MoveCaretAndNextCandidates) {
    TVorEditMouseTextActions text;
    const TVorEditMouseAction* menu = text.GetActiveActions({}).FindCommand(Event(mbRight, None, ccSingle, cdUp), nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->MoveCaret());
    // The binding is looked up again instead of reusing the pointer, because other options can
    // refill the collection, and bindings from before must not be used after that.
    menu = text.GetActiveActions({emRightMouseMovesCursor}).FindCommand(Event(mbRight, None, ccSingle, cdUp), nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->MoveCaret());
    // Zoom and scroll share priority 0: after the zoom nothing is left.
    TVorEditMouseGlobalActions global;
    TVorEditMouseActions& g = global.GetActiveActions({emCtrlWheelZoom});
    const TVorEditMouseAction* zoom = g.FindCommand(Event(mbWheelDown, Ctrl), nullptr);
    ASSERT_NE(zoom, nullptr);
    // If the scroll binding came after the zoom, one turn of the wheel could be offered both.
    EXPECT_EQ(g.FindCommand(Event(mbWheelDown, Ctrl), zoom), nullptr);
    // Every default set, for every combination of options, is free of
    // competing bindings and copies into its user copy.
    for (uint32_t bits = 0; bits < 128; ++bits) {
        const auto options = TVorEditorMouseOptions::FromBits(bits);
        TVorEditMouseTextActions t;
        TVorEditMouseSelActions s;
        TVorEditMouseGlobalActions gl;
        // The casts give the three pointers one common type; without it the type of the braced
        // list could not be deduced.
        for (TVorEditMouseInternalActions* set : {static_cast<TVorEditMouseInternalActions*>(&t),
                                                  static_cast<TVorEditMouseInternalActions*>(&s),
                                                  static_cast<TVorEditMouseInternalActions*>(&gl)}) {
            set->SetOptions(options);
            ASSERT_NO_THROW(set->ResetUserActions());
            ASSERT_NO_THROW(set->Update(nullptr));
            // Counts can be compared only with this option, since a reset without it empties the
            // user copy.
            if (options.Contains(emUseMouseActions)) {
                EXPECT_EQ(set->UserActions().Count(), set->Count());
            }
        }
    }
}

// Handlers are called in the reverse of the order in which they were added, until one returns
// true. Handler 0 is the only one that does, and it is reached last, hence the order 2, 1, 0.
TEST(MouseActionHandlerLists, CalledFromTheLastAndStopAtTheFirstThatHandles) {
    TVorEditMouseActionSearchList search;
    std::vector<int> calls;
    int owners[3];
    static int tags[3];
    // The index and the answer are captured by value because the handler runs after this function
    // has returned; the call list is shared by reference. The addresses of owner and tag identify
    // a handler, and removal goes by the owner.
    auto add = [&](int i, bool handles) {
        search.Add(TVorMouseActionSearchProc(&owners[i], &tags[i],
                                            [&calls, i, handles](TVorMouseEventInfo&, const TVorMouseActionHandler&) {
                                                calls.push_back(i);
                                                return handles;
                                            }));
    };
    add(0, true);
    add(1, false);
    add(2, false);
    TVorMouseEventInfo info;
    EXPECT_TRUE(search.CallSearchHandlers(info, nullptr));
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 0}));
    calls.clear();
    // With the one accepting handler gone, the others are still asked and the result is false.
    search.RemoveAllMethodsOfObject(&owners[0]);
    EXPECT_FALSE(search.CallSearchHandlers(info, nullptr));
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));

    // An execute handler may remove itself while it runs.
    TVorEditMouseActionExecList exec;
    int owner = 0;
    static int tag;
    int runs = 0;
    exec.Add(TVorMouseActionExecProc(&owner, &tag, [&](TVorEditMouseAction&, TVorMouseEventInfo&) {
        ++runs;
        // Nothing captured is used after this call, since removing the handler may destroy the
        // function object that is running. Code added to this handler belongs above it.
        exec.RemoveAllMethodsOfObject(&owner);
        return false;
    }));
    TVorEditMouseAction action;
    EXPECT_FALSE(exec.CallExecHandlers(action, info));
    // The list is empty by now, so the second call returns false without running anything, and the
    // counter stays at 1.
    EXPECT_FALSE(exec.CallExecHandlers(action, info));
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace vor
