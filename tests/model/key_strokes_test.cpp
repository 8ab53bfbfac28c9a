/*
 * Checks how a pressed chord of key and shift state is turned into an editor command by a
 * collection of key bindings. The default bindings are compared as display texts and then looked
 * up one by one. Two-key combinations come next: a first key is stored in the collection as
 * pending, and the following call either completes the binding, drops it or starts another. That
 * pending key is state carried between calls, so the order of the calls in those tests is part of
 * what they check. The remaining tests cover shortcut values with their refusal of duplicates,
 * copying between collections, and index checks.
 */
#include "model/key_strokes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/range_error.h"
#include "base/assign_error.h"
#include "model/virtual_keys.h"

namespace vor {
namespace {

// Named chords for the tests. In the raw numbers of the tables further down Shift is 1, Alt is 2
// and Ctrl is 4, so kShiftCtrl is 5 and kShiftAlt is 3.
constexpr TShiftState kNone{};
constexpr TShiftState kShift{ssShift};
constexpr TShiftState kCtrl{ssCtrl};
constexpr TShiftState kAlt{ssAlt};
constexpr TShiftState kShiftCtrl{ssShift, ssCtrl};
constexpr TShiftState kShiftAlt{ssShift, ssAlt};

// Looks up a chord that is expected to stand alone. The flag goes in as true so that the check
// afterwards proves the call itself reset it; starting from false would hide a call that leaves it
// untouched. A chord that begins a two-key binding fails the check here, so tests of combinations
// call FindKeyCommand directly.
TVorEditorCommand Lookup(TVorEditKeyStrokes& strokes, uint16_t key, TShiftState shift) {
    bool start = true;
    const TVorEditorCommand command = strokes.FindKeyCommand(key, shift, nullptr, start);
    EXPECT_FALSE(start);
    return command;
}

// Gives each test a fresh collection holding only the defaults, with no key pending.
class DefaultKeyMap : public ::testing::Test {
protected:
    void SetUp() override { strokes.ResetDefaults(); }
    TVorEditKeyStrokes strokes;
};

// Every default binding in order, as its display text: command, then keys.
TEST_F(DefaultKeyMap, HoldsTheBindingsInOrder) {
    // The position in this array is the position in the collection, so a binding inserted in the
    // middle shifts all later entries and the fixed index used after the loop. A key without a
    // caption leaves the text empty after the dash, shift names included.
    const char* expected[] = {
        "ecUp - Up", "ecSelUp - Shift+Up", "ecScrollUp - Ctrl+Up",
        "ecDown - Down", "ecSelDown - Shift+Down", "ecScrollDown - Ctrl+Down",
        "ecLeft - Left", "ecSelLeft - Shift+Left", "ecWordLeft - Ctrl+Left", "ecSelWordLeft - Shift+Ctrl+Left",
        "ecRight - Right", "ecSelRight - Shift+Right", "ecWordRight - Ctrl+Right",
        "ecSelWordRight - Shift+Ctrl+Right",
        "ecPageDown - PgDn", "ecSelPageDown - Shift+PgDn", "ecPageBottom - Ctrl+PgDn",
        "ecSelPageBottom - Shift+Ctrl+PgDn",
        "ecPageUp - PgUp", "ecSelPageUp - Shift+PgUp", "ecPageTop - Ctrl+PgUp", "ecSelPageTop - Shift+Ctrl+PgUp",
        "ecLineStart - Home", "ecSelLineStart - Shift+Home", "ecEditorTop - Ctrl+Home",
        "ecSelEditorTop - Shift+Ctrl+Home",
        "ecLineEnd - End", "ecSelLineEnd - Shift+End", "ecEditorBottom - Ctrl+End",
        "ecSelEditorBottom - Shift+Ctrl+End",
        "ecToggleMode - Ins", "ecCopy - Ctrl+Ins", "ecPaste - Shift+Ins",
        "ecDeleteChar - Del", "ecCut - Shift+Del",
        "ecDeleteLastChar - BkSp", "ecDeleteLastChar - Shift+BkSp", "ecDeleteLastWord - Ctrl+BkSp",
        "ecUndo - Alt+BkSp", "ecRedo - Shift+Alt+BkSp",
        "ecLineBreak - Enter",
        "ecSelectAll - Ctrl+A", "ecCopy - Ctrl+C", "ecBlockIndent - Ctrl+I", "ecLineBreak - Ctrl+M",
        "ecInsertLine - Ctrl+N", "ecDeleteWord - Ctrl+T", "ecBlockUnindent - Ctrl+U", "ecPaste - Ctrl+V",
        "ecCut - Ctrl+X", "ecDeleteLine - Ctrl+Y", "ecDeleteEOL - Shift+Ctrl+Y", "ecUndo - Ctrl+Z",
        "ecRedo - Shift+Ctrl+Z",
        "ecGotoMarker0 - Ctrl+0", "ecGotoMarker1 - Ctrl+1", "ecGotoMarker2 - Ctrl+2", "ecGotoMarker3 - Ctrl+3",
        "ecGotoMarker4 - Ctrl+4", "ecGotoMarker5 - Ctrl+5", "ecGotoMarker6 - Ctrl+6", "ecGotoMarker7 - Ctrl+7",
        "ecGotoMarker8 - Ctrl+8", "ecGotoMarker9 - Ctrl+9",
        "ecSetMarker0 - Shift+Ctrl+0", "ecSetMarker1 - Shift+Ctrl+1", "ecSetMarker2 - Shift+Ctrl+2",
        "ecSetMarker3 - Shift+Ctrl+3", "ecSetMarker4 - Shift+Ctrl+4", "ecSetMarker5 - Shift+Ctrl+5",
        "ecSetMarker6 - Shift+Ctrl+6", "ecSetMarker7 - Shift+Ctrl+7", "ecSetMarker8 - Shift+Ctrl+8",
        "ecSetMarker9 - Shift+Ctrl+9",
        "EcFoldLevel1 - Shift+Alt+1", "EcFoldLevel2 - Shift+Alt+2", "EcFoldLevel3 - Shift+Alt+3",
        "EcFoldLevel4 - Shift+Alt+4", "EcFoldLevel5 - Shift+Alt+5", "EcFoldLevel6 - Shift+Alt+6",
        "EcFoldLevel7 - Shift+Alt+7", "EcFoldLevel8 - Shift+Alt+8", "EcFoldLevel9 - Shift+Alt+9",
        "EcFoldLevel0 - Shift+Alt+0",
        "EcFoldCurrent - Shift+Alt+Ins", "EcUnFoldCurrent - ",  // key 43 has no caption
        "EcToggleMarkupWord - Alt+M",
        "ecNormalSelect - Shift+Ctrl+N", "ecColumnSelect - Shift+Ctrl+C", "ecLineSelect - Shift+Ctrl+L",
        "ecTab - Tab", "ecShiftTab - Shift+Tab",
        "ecMatchBracket - Shift+Ctrl+B",
        "ecColSelUp - Shift+Alt+Up", "ecColSelDown - Shift+Alt+Down", "ecColSelLeft - Shift+Alt+Left",
        "ecColSelRight - Shift+Alt+Right", "ecColSelPageDown - Shift+Alt+PgDn",
        "ecColSelPageBottom - Shift+Ctrl+Alt+PgDn", "ecColSelPageUp - Shift+Alt+PgUp",
        "ecColSelPageTop - Shift+Ctrl+Alt+PgUp", "ecColSelLineStart - Shift+Alt+Home",
        "ecColSelLineEnd - Shift+Alt+End", "ecColSelEditorTop - Shift+Ctrl+Alt+Home",
        "ecColSelEditorBottom - Shift+Ctrl+Alt+End",
    };
    // Both counts are asserted, not merely expected, because the loop indexes the array by the
    // collection's count. With a longer collection it would otherwise read past the end of the
    // array.
    ASSERT_EQ(strokes.Count(), 105);
    ASSERT_EQ(std::size(expected), 105u);
    for (int i = 0; i < strokes.Count(); ++i) {
        const TVorEditKeyStroke& item = strokes.Items(i);
        EXPECT_EQ(item.GetDisplayName(), expected[i]) << "binding " << i + 1;
        // A second key of zero marks a binding of one chord. With the empty masks it also means
        // that a default binding matches exactly its own chord, which the later lookups rely on.
        EXPECT_EQ(item.Key2(), 0);
        EXPECT_TRUE(item.Shift2().Empty());
        EXPECT_TRUE(item.ShiftMask().Empty());
        EXPECT_TRUE(item.ShiftMask2().Empty());
    }
    // The display text of this binding shows neither key nor shift state, so both are checked here
    // directly. Index 85 is the 86th entry of the array above.
    EXPECT_EQ(strokes.Items(85).Key(), 43);
    EXPECT_EQ(strokes.Items(85).Shift(), kShiftAlt);
}

// Two checks are needed. Bindings that share a chord but differ in command could not both pass the
// lookup, yet a chord bound twice to the same command would pass it, and only the set of key and
// shift bits reveals that one.
TEST_F(DefaultKeyMap, EveryBindingResolvesToItsOwnCommand) {
    std::set<std::pair<uint16_t, uint32_t>> seen;
    for (int i = 0; i < strokes.Count(); ++i) {
        const TVorEditKeyStroke& item = strokes.Items(i);
        EXPECT_TRUE(seen.insert({item.Key(), item.Shift().Bits()}).second) << "duplicate binding " << i + 1;
        EXPECT_EQ(Lookup(strokes, item.Key(), item.Shift()), item.Command()) << "binding " << i + 1;
    }
}

// Works by subtraction: start with the named commands from 1 to 1000, erase those that some
// default binding uses, and compare the rest with a written list. A command that gains or loses
// its default key, or a new name in the table, therefore makes the test fail until the ranges are
// adapted.
TEST_F(DefaultKeyMap, CommandsWithoutAKeyAreExactlyTheUnboundOnes) {
    std::set<int32_t> unbound;
    for (const auto& entry : EditorCommandNameTable())
        if (entry.Command >= 1 && entry.Command <= 1000) unbound.insert(entry.Command);
    // Commands bound to several keys, such as ecCopy, are erased more than once; erasing a missing
    // value from a set does nothing.
    for (int i = 0; i < strokes.Count(); ++i) unbound.erase(strokes.Items(i).Command());

    std::set<int32_t> expected;
    const std::pair<int, int> ranges[] = {
        {11, 12},   {17, 24},   {95, 99},   {111, 112}, {117, 124}, {155, 156}, {161, 162}, {168, 168},
        {213, 214}, {221, 222}, {235, 244}, {361, 370}, {505, 505}, {508, 508}, {511, 511}, {513, 513},
        {550, 550}, {605, 610}, {630, 637}, {650, 652},
    };
    std::string name;
    // The ranges may span numbers that have no name. Those are skipped here, as they cannot appear
    // in the other set either, which is built from the name table.
    for (auto [first, last] : ranges)
        for (int c = first; c <= last; ++c)
            if (EditorCommandToName(c, name)) expected.insert(c);
    EXPECT_EQ(unbound, expected);
}

// Feeds raw shift bits as they might arrive with a key press, including flags that a binding does
// not contain.
TEST_F(DefaultKeyMap, PressedStatesResolve) {
    struct Case {
        uint16_t key;
        uint32_t shiftBits;
        TVorEditorCommand command;
    };
    const uint32_t caps = TShiftState{ssCaps}.Bits(), num = TShiftState{ssNum}.Bits();
    const uint32_t left = TShiftState{ssLeft}.Bits(), meta = TShiftState{ssMeta}.Bits();
    // Shift bits add up: 5 is Shift+Ctrl, so Z gives ecRedo, and 7 is Shift+Alt+Ctrl, which gives
    // ecColSelEditorTop on Home even with both lock flags set. Meta is different from the locks:
    // Ctrl+Meta+C is another chord than Ctrl+C and finds nothing. Ctrl+Alt+Left (6) is simply
    // unbound. The digit row and the numeric pad have separate key codes, so Ctrl with the 7 of
    // the pad sets off no marker jump. Key 0 and 0xFFFF show that odd codes give ecNone.
    const Case cases[] = {
        {VK_BACK, 1, ecDeleteLastChar},
        {VK_Z, 5, ecRedo},
        {VK_INSERT, 3, EcFoldCurrent},
        {43, 3, EcUnFoldCurrent},
        {VK_OEM_PLUS, 3, ecNone},
        {VK_LEFT, 4 | left, ecWordLeft},  // a held mouse button is no part of the chord
        {VK_C, 4 | meta, ecNone},
        {VK_C, 4 | caps, ecCopy},  // lock states are no part of the chord
        {VK_LEFT, num, ecLeft},
        {VK_HOME, 7 | caps | num, ecColSelEditorTop},
        {VK_LEFT, 6, ecNone},
        {VK_A, 0, ecNone},
        {VK_A, 1, ecNone},
        {VK_F1 + 4, 0, ecNone},
        {VK_0 + 7, 4, ecGotoMarker7},
        {VK_0 + 7, 5, ecSetMarker7},
        {VK_NUMPAD0 + 7, 4, ecNone},
        {0, 0, ecNone},
        {0xFFFF, 4, ecNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lookup(strokes, c.key, TShiftState::FromBits(c.shiftBits)), c.command)
            << "key " << c.key << " shift " << c.shiftBits;
}

// Resetting acts on the bindings alone. The pending key survives even though the added binding
// that made it pending is gone, so a caller that wants a clean start also has to call
// ClearPendingKey.
TEST_F(DefaultKeyMap, ResetDefaultsReplacesBindingsAndKeepsThePendingKey) {
    TVorEditKeyStroke& combo = strokes.Add();
    combo.SetKey(VK_K);
    combo.SetShift(kCtrl);
    combo.SetKey2(VK_B);
    bool start = false;
    strokes.FindKeyCommand(VK_K, kCtrl, nullptr, start);
    // Confirms that a key really is pending; without it the comparison after the reset would say
    // nothing about what the reset keeps.
    ASSERT_TRUE(start);
    strokes.ResetDefaults();
    EXPECT_EQ(strokes.Count(), 105);
    EXPECT_EQ(strokes.PendingKey(), VK_K);
    EXPECT_EQ(strokes.PendingShift(), kCtrl);
}

// The rule is: take the pressed flags, drop mouse buttons, lock states and AltGr, drop the masked
// flags, and the rest must equal the required flags exactly.
TEST(ShiftMasks, PressedLessMaskMustEqualRequired) {
    struct Case {
        uint32_t pressed, required, mask;
        bool matches;
    };
    const uint32_t left = TShiftState{ssLeft}.Bits(), caps = TShiftState{ssCaps}.Bits();
    const uint32_t scroll = TShiftState{ssScroll}.Bits(), altGr = TShiftState{ssAltGr}.Bits();
    // Pressed 5, required 4, mask 1: 5 without 1 leaves 4, a match. Pressed 6 with the same mask
    // leaves 6, so Alt prevents it. Pressed 1, required 1, mask 1 leaves 0, which is not 1; a flag
    // that is both required and masked makes a binding unreachable. Pressed 7, required 0, mask 7
    // leaves 0, so such a binding accepts any mix of the three.
    const Case cases[] = {
        {4, 4, 0, true},
        {5, 4, 0, false},          // Shift+Ctrl is not Ctrl
        {0, 4, 0, false},
        {5, 4, 1, true},           // Shift masked
        {4, 4, 1, true},
        {6, 4, 1, false},          // Alt neither required nor masked
        {1, 1, 1, false},          // a masked flag can never be required
        {4 | left, 4, 0, true},    // mouse buttons never count
        {4 | left, 4, left, true},
        {4 | caps | scroll, 4, 0, true},
        {4 | altGr, 4, 0, true},
        {4 | TShiftState{ssMeta}.Bits(), 4, 0, false},  // Meta is part of a chord
        {7, 0, 7, true},           // any of Shift, Alt, Ctrl
        {7 | left, 0, 7, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShiftStateMatches(TShiftState::FromBits(c.pressed), TShiftState::FromBits(c.required),
                                    TShiftState::FromBits(c.mask)),
                  c.matches)
            << c.pressed << " " << c.required << " " << c.mask;
    }
}

// Each key of a binding has its own mask. The single binding masks Shift on its only key; the
// combination masks Ctrl on its second key and nothing on its first.
TEST(ShiftMasks, ApplyToBothKeysOfABinding) {
    TVorEditKeyStrokes strokes;
    TVorEditKeyStroke& single = strokes.Add();
    single.SetKey(VK_X);
    single.SetShift(kCtrl);
    single.SetShiftMask(kShift);
    single.SetCommand(ecCut);
    TVorEditKeyStroke& combo = strokes.Add();
    combo.SetKey(VK_K);
    combo.SetShift(kCtrl);
    combo.SetKey2(VK_B);
    combo.SetShiftMask2(kCtrl);
    combo.SetCommand(ecBlockSetBegin);

    EXPECT_EQ(Lookup(strokes, VK_X, kCtrl), ecCut);
    EXPECT_EQ(Lookup(strokes, VK_X, kShiftCtrl), ecCut);
    // Alt is outside the mask and not required, so it prevents the match. In the next line Ctrl is
    // missing: a mask lets extra flags pass but does not replace a required one.
    EXPECT_EQ(Lookup(strokes, VK_X, TShiftState{ssCtrl, ssAlt}), ecNone);
    EXPECT_EQ(Lookup(strokes, VK_X, kNone), ecNone);

    // The result is the index of the binding, or -1. The mask of the second key lets B match with
    // or without Ctrl, while Shift+Ctrl+K fails because the mask does not carry over to the first
    // key.
    EXPECT_EQ(strokes.FindSecondKey(VK_K, kCtrl, VK_B, kNone), 1);
    EXPECT_EQ(strokes.FindSecondKey(VK_K, kCtrl, VK_B, kCtrl), 1);
    EXPECT_EQ(strokes.FindSecondKey(VK_K, kCtrl, VK_B, kShift), -1);
    EXPECT_EQ(strokes.FindSecondKey(VK_K, kShiftCtrl, VK_B, kNone), -1);
    // The same chord gives different answers depending on the search: FindSingleKey passes over
    // bindings that have a second key, and FindFirstOfTwoKeys passes over those that have none.
    EXPECT_EQ(strokes.FindSingleKey(VK_K, kCtrl), -1);
    EXPECT_EQ(strokes.FindFirstOfTwoKeys(VK_K, kCtrl), 1);
    EXPECT_EQ(strokes.FindFirstOfTwoKeys(VK_X, kCtrl), -1);
}

// Defaults plus Ctrl+K, B; Press drives the collection as the editor control
// does and remembers which collection holds a pending first key.
class TwoKeyBindings : public ::testing::Test {
protected:
    void SetUp() override {
        strokes.ResetDefaults();
        TVorEditKeyStroke& combo = strokes.Add();
        combo.SetKey(VK_K);
        combo.SetShift(kCtrl);
        combo.SetKey2(VK_B);
        combo.SetCommand(ecBlockSetBegin);
    }

    struct Result {
        TVorEditorCommand command;
        bool start;
    };
    // Plays one key press. While a first key is pending, a finish-only search tries the key as the
    // second one. If that gives neither a command nor a new start, the pending key is dropped and
    // the same key is looked up as a fresh one. Ctrl+K then Ctrl+X thus cancels the combination
    // and still cuts.
    Result Press(uint16_t key, TShiftState shift) {
        bool start = false;
        TVorEditorCommand command = ecNone;
        if (holder) command = strokes.FindKeyCommand(key, shift, nullptr, start, true, holder);
        if (command == ecNone && !start) {
            // Drops the old first key before the fresh search, so that a press which fails to
            // complete the combination cannot leave it waiting for a later one.
            if (holder) holder->ClearPendingKey();
            command = strokes.FindKeyCommand(key, shift, nullptr, start);
        }
        // A completed or failed combination has to forget the holder, or the next key would again
        // be tried as a second key.
        holder = start ? &strokes : nullptr;
        return {command, start};
    }

    TVorEditKeyStrokes strokes;
    TVorEditKeyStrokes* holder = nullptr;
};

// The first call returns ecNone, so the start flag is the one sign that distinguishes a begun
// combination from an unbound key. Completing it clears both the pending key and its shift state.
TEST_F(TwoKeyBindings, SecondKeyCompletesTheBinding) {
    bool start = false;
    EXPECT_EQ(strokes.FindKeyCommand(VK_K, kCtrl, nullptr, start), ecNone);
    EXPECT_TRUE(start);
    EXPECT_EQ(strokes.PendingKey(), VK_K);
    EXPECT_EQ(strokes.PendingShift(), kCtrl);

    EXPECT_EQ(strokes.FindKeyCommand(VK_B, kNone, nullptr, start, true, &strokes), ecBlockSetBegin);
    EXPECT_FALSE(start);
    EXPECT_EQ(strokes.PendingKey(), 0);
    EXPECT_TRUE(strokes.PendingShift().Empty());
}

TEST_F(TwoKeyBindings, UnrelatedKeyCancelsAndIsLookedUpAlone) {
    bool start = false;
    strokes.FindKeyCommand(VK_K, kCtrl, nullptr, start);
    // X alone is unbound, and the finish-only call would not look it up alone in any case. Because
    // this call leaves K pending, cleaning up is left to the caller, as Press does.
    EXPECT_EQ(strokes.FindKeyCommand(VK_X, kNone, nullptr, start, true, &strokes), ecNone);
    EXPECT_FALSE(start);
    EXPECT_EQ(strokes.PendingKey(), VK_K);  // a finish-only call leaves it

    // The pending key left by the direct calls above does no harm here: holder is still null, so
    // Press begins with a fresh search that sets the pending key anew.
    EXPECT_EQ(Press(VK_K, kCtrl).start, true);
    EXPECT_EQ(Press(VK_X, kCtrl).command, ecCut);
    EXPECT_EQ(strokes.PendingKey(), 0);
    EXPECT_EQ(Press(VK_B, kNone).command, ecNone);  // B alone is nothing

    EXPECT_EQ(Press(VK_K, kCtrl).start, true);
    EXPECT_EQ(Press(VK_F1, kNone).command, ecNone);
    EXPECT_EQ(strokes.PendingKey(), 0);
    EXPECT_EQ(Press(VK_B, kNone).command, ecNone);
}

TEST_F(TwoKeyBindings, EditorSequence) {
    struct Step {
        uint16_t key;
        TShiftState shift;
        TVorEditorCommand command;
        bool start;
    };
    // The steps run on one collection, so each depends on the state left by the one before. A
    // second Ctrl+K fails as a second key and then starts again, which keeps start true. Ctrl+B
    // after Ctrl+K matches neither the combination nor a single binding, and the plain B after it
    // shows that the combination is over. Caps and Num lock are ignored on both keys. Up is no
    // second key either, but still moves as a single binding.
    const Step steps[] = {
        {VK_K, kCtrl, ecNone, true},
        {VK_B, kNone, ecBlockSetBegin, false},
        {VK_B, kNone, ecNone, false},
        {VK_K, kCtrl, ecNone, true},
        {VK_K, kCtrl, ecNone, true},  // pressed again: starts anew
        {VK_B, kCtrl, ecNone, false},  // Ctrl+B is not B
        {VK_B, kNone, ecNone, false},
        {VK_K, TShiftState{ssCtrl, ssCaps}, ecNone, true},
        {VK_B, TShiftState{ssNum}, ecBlockSetBegin, false},
        {VK_K, kCtrl, ecNone, true},
        {VK_UP, kNone, ecUp, false},
    };
    int i = 0;
    for (const Step& s : steps) {
        const Result r = Press(s.key, s.shift);
        EXPECT_EQ(r.command, s.command) << "step " << i;
        EXPECT_EQ(r.start, s.start) << "step " << i;
        ++i;
    }
}

// Shows what happens to the pending key when the search is not finish-only. The last argument
// decides: without a holder, both a match and a miss clear it; with the collection itself as
// holder, a miss leaves it in place.
TEST_F(TwoKeyBindings, PendingKeyIsClearedByMatchesAndMisses) {
    bool start = false;
    strokes.FindKeyCommand(VK_K, kCtrl, nullptr, start);
    EXPECT_EQ(strokes.FindKeyCommand(VK_UP, kNone, nullptr, start), ecUp);
    EXPECT_EQ(strokes.PendingKey(), 0);

    strokes.FindKeyCommand(VK_K, kCtrl, nullptr, start);
    EXPECT_EQ(strokes.FindKeyCommand(VK_F1, kNone, nullptr, start, false, &strokes), ecNone);
    EXPECT_EQ(strokes.PendingKey(), VK_K);  // its own combo start keeps it
    EXPECT_EQ(strokes.FindKeyCommand(VK_F1, kNone, nullptr, start), ecNone);
    EXPECT_EQ(strokes.PendingKey(), 0);

    strokes.FindKeyCommand(VK_K, kCtrl, nullptr, start);
    strokes.ClearPendingKey();
    // Naming a holder is not enough: once its pending key is cleared there is no first key to pair
    // B with, and nothing is found.
    EXPECT_EQ(strokes.FindKeyCommand(VK_B, kNone, nullptr, start, true, &strokes), ecNone);
}

// The collection that is searched and the one that remembers the first key may differ. Here both
// know Ctrl+K as a first key but continue it with different second keys, so the results show whose
// bindings were used.
TEST_F(TwoKeyBindings, AnotherCollectionCanHoldThePendingKey) {
    TVorEditKeyStrokes other;
    TVorEditKeyStroke& combo = other.Add();
    combo.SetKey(VK_K);
    combo.SetShift(kCtrl);
    combo.SetKey2(VK_C);
    combo.SetCommand(ecUserFirst);

    bool start = false;
    other.FindKeyCommand(VK_K, kCtrl, nullptr, start);
    ASSERT_TRUE(start);
    // The second key is looked for in the called collection with the other's pending key.
    EXPECT_EQ(strokes.FindKeyCommand(VK_B, kNone, nullptr, start, true, &other), ecBlockSetBegin);
    EXPECT_EQ(other.PendingKey(), 0);

    other.FindKeyCommand(VK_K, kCtrl, nullptr, start);
    // Ctrl+C completes nothing in the searched collection, so it is looked up alone and gives
    // ecCopy. Any such match also clears the pending key of the holder.
    EXPECT_EQ(strokes.FindKeyCommand(VK_C, kCtrl, nullptr, start, false, &other), ecCopy);
    EXPECT_EQ(other.PendingKey(), 0);

    other.FindKeyCommand(VK_K, kCtrl, nullptr, start);
    // Ctrl+K completes nothing but starts a combination in the searched collection. The pending
    // key moves there, and the old holder gives up its own, so just one of the two is waiting.
    EXPECT_EQ(strokes.FindKeyCommand(VK_K, kCtrl, nullptr, start, false, &other), ecNone);
    EXPECT_TRUE(start);
    EXPECT_EQ(other.PendingKey(), 0);
    EXPECT_EQ(strokes.PendingKey(), VK_K);

    other.FindKeyCommand(VK_K, kCtrl, nullptr, start);
    EXPECT_EQ(strokes.FindKeyCommand(VK_F1, kNone, nullptr, start, false, &other), ecNone);
    // This collection still had K pending from the step before, so zero shows a real change.
    EXPECT_EQ(strokes.PendingKey(), 0);
    EXPECT_EQ(other.PendingKey(), VK_K);  // a miss clears only the called collection
}

// Works with packed shortcut values, where the shift flags and the key share one number. The tests
// keep pointers to the bindings while adding more, so a binding has to stay at its address when
// the collection grows.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        kb = &strokes.Add();  // Ctrl+K, B
        kb->SetShortCut(scCtrl | VK_K);
        // The second key has to be set before the next binding gets the same first key. Until then
        // this binding is the pair of Ctrl+K and nothing, and the first setter call on the next
        // one would be refused as a duplicate of it.
        kb->SetShortCut2(VK_B);
        kc = &strokes.Add();  // Ctrl+K, C
        kc->SetShortCut(scCtrl | VK_K);
        kc->SetShortCut2(VK_C);
        a = &strokes.Add();  // Ctrl+A
        a->SetShortCut(scCtrl | VK_A);
    }
    TVorEditKeyStrokes strokes;
    TVorEditKeyStroke* kb = nullptr;
    TVorEditKeyStroke* kc = nullptr;
    TVorEditKeyStroke* a = nullptr;
};

TEST_F(Shortcuts, SettingSplitsTheValueAndEmptiesTheMask) {
    a->SetShiftMask(kAlt);
    a->SetShortCut(scShift | scCtrl | scMeta | (VK_F1 + 4));
    EXPECT_EQ(a->Key(), VK_F1 + 4);
    // The extra parentheses keep the preprocessor from taking the commas inside the braces as
    // separators of macro arguments.
    EXPECT_EQ(a->Shift(), (TShiftState{ssShift, ssCtrl, ssMeta}));
    EXPECT_TRUE(a->ShiftMask().Empty());
    EXPECT_EQ(a->ShortCut(), scShift | scCtrl | scMeta | (VK_F1 + 4));

    kb->SetShiftMask2(kShift);
    kb->SetShortCut2(scAlt | VK_X);
    EXPECT_EQ(kb->Key2(), VK_X);
    EXPECT_EQ(kb->Shift2(), kAlt);
    EXPECT_TRUE(kb->ShiftMask2().Empty());
}

// Uniqueness concerns the pair of first and second shortcut. A binding is not compared with
// itself, and a refused value leaves the binding as it was.
TEST_F(Shortcuts, DuplicatePairsAreRefused) {
    a->SetShiftMask(kShift);
    try {
        a->SetShortCut(scCtrl | VK_A);  // its own value: no other binding has it
        TVorEditKeyStroke& b = strokes.Add();
        b.SetKey(VK_Z);
        b.SetShiftMask(kAlt);
        b.SetShortCut(scCtrl | VK_A);
        FAIL() << "duplicate single key accepted";
    } catch (const EVorKeyError& e) {
        EXPECT_STREQ(e.what(), "Mouse-Shortcut already exists");
    }
    // The refused setter does not remove the binding, so it is found at index 3. Its key and even
    // its mask are unchanged, which means the check runs before the mask is emptied.
    TVorEditKeyStroke& b = strokes.Items(3);
    EXPECT_EQ(b.Key(), VK_Z);
    EXPECT_EQ(b.ShiftMask(), kAlt);

    // The pair of Ctrl+K and B belongs to the first binding. Once this one has moved to Ctrl+J it
    // may use B as well, and from then on it is the way back to Ctrl+K that is refused.
    EXPECT_THROW(kc->SetShortCut2(VK_B), EVorKeyError);
    EXPECT_EQ(kc->Key2(), VK_C);
    EXPECT_NO_THROW(kc->SetShortCut(scCtrl | VK_J));  // Ctrl+J, C is new
    EXPECT_NO_THROW(kc->SetShortCut2(VK_B));  // Ctrl+J, B is new too
    EXPECT_THROW(kc->SetShortCut(scCtrl | VK_K), EVorKeyError);
    EXPECT_EQ(strokes.FindShortcutPair(scCtrl | VK_J, VK_B), 1);
}

// Several bindings may be without a shortcut at the same time; otherwise a second empty binding
// could not be edited. The search reports the first match: index 3 for the pair of zeros, and
// index 0 for zero with B, since clearing the first key left the second in place.
TEST_F(Shortcuts, ZeroIsAlwaysAccepted) {
    TVorEditKeyStroke& x = strokes.Add();
    TVorEditKeyStroke& y = strokes.Add();
    EXPECT_NO_THROW(x.SetShortCut(0));
    EXPECT_NO_THROW(y.SetShortCut(0));
    EXPECT_NO_THROW(y.SetShortCut2(0));
    EXPECT_NO_THROW(kb->SetShortCut(0));
    EXPECT_EQ(kb->Key(), 0);
    EXPECT_EQ(strokes.FindShortcutPair(0, 0), 3);
    EXPECT_EQ(strokes.FindShortcutPair(0, VK_B), 0);
}

// The key field holds more than a packed shortcut can carry. 0x1FF is not cut down to 0xFF, which
// would name a different key; the whole value becomes 0 and the display text stays empty after the
// dash.
TEST_F(Shortcuts, ShortcutOfAKeyBeyondOneByteIsZero) {
    a->SetKey(0x1FF);
    EXPECT_EQ(a->ShortCut(), 0);
    EXPECT_EQ(a->GetDisplayName(), "ecNone - ");
}

// These bindings belong to no collection, and setting shortcuts works all the same. A command
// without a name is shown as its number, as 400 is here, and the second key follows the first
// after a blank.
TEST(KeyStrokeDisplayName, Texts) {
    TVorEditKeyStroke stroke;
    stroke.SetCommand(ecUp);
    stroke.SetShortCut(38);
    EXPECT_EQ(stroke.GetDisplayName(), "ecUp - Up");
    stroke.SetCommand(400);
    stroke.SetShortCut(scShift | (VK_F1 + 4));
    EXPECT_EQ(stroke.GetDisplayName(), "400 - Shift+F5");
    stroke.SetCommand(905);
    stroke.SetShortCut(scCtrl | VK_K);
    stroke.SetShortCut2(VK_B);
    EXPECT_EQ(stroke.GetDisplayName(), "ecUserDefined5 - Ctrl+K B");
    EXPECT_EQ(stroke.Collection(), nullptr);
}

// Gives each field a value other than its default, so that one left out of the copy shows up. The
// target gets an owner, a pending key and many bindings first, to tell what copying replaces from
// what it keeps.
TEST(KeyStrokeAssign, CopiesEveryField) {
    TVorEditKeyStrokes source;
    TVorEditKeyStroke& s = source.Add();
    s.SetCommand(ecBlockSetBegin);
    s.SetKey(VK_K);
    s.SetShift(kCtrl);
    s.SetKey2(VK_B);
    s.SetShift2(kShift);
    s.SetShiftMask(kAlt);
    s.SetShiftMask2(TShiftState{ssLeft});
    source.Add().SetCommand(ecUp);

    TVorObject owner;
    TVorEditKeyStrokes copy(&owner);
    copy.ResetDefaults();
    bool start = false;
    copy.FindKeyCommand(VK_K, kCtrl, nullptr, start);  // not a combination there
    // The defaults have no binding that starts with Ctrl+K, so one is added here; without it no
    // key would become pending.
    copy.Add().SetKey2(VK_B);
    copy.Items(copy.Count() - 1).SetKey(VK_K);
    copy.Items(copy.Count() - 1).SetShift(kCtrl);
    copy.FindKeyCommand(VK_K, kCtrl, nullptr, start);
    ASSERT_EQ(copy.PendingKey(), VK_K);

    copy.Assign(&source);
    EXPECT_EQ(copy.GetOwner(), &owner);
    EXPECT_EQ(copy.PendingKey(), VK_K);
    // The 106 earlier bindings are replaced, not extended. The copied ones belong to the target
    // collection, while its owner and pending key stay its own.
    ASSERT_EQ(copy.Count(), 2);
    const TVorEditKeyStroke& c = copy.Items(0);
    EXPECT_EQ(c.Collection(), &copy);
    EXPECT_EQ(c.Command(), ecBlockSetBegin);
    EXPECT_EQ(c.Key(), VK_K);
    EXPECT_EQ(c.Shift(), kCtrl);
    EXPECT_EQ(c.Key2(), VK_B);
    EXPECT_EQ(c.Shift2(), kShift);
    EXPECT_EQ(c.ShiftMask(), kAlt);
    EXPECT_EQ(c.ShiftMask2(), TShiftState{ssLeft});
    EXPECT_EQ(copy.Items(1).Command(), ecUp);

    s.SetCommand(ecUndo);  // a copy, not shared
    EXPECT_EQ(copy.Items(0).Command(), ecBlockSetBegin);

    // Copying a collection onto itself must not empty it, as clearing the target before reading
    // the source would.
    copy.Assign(&copy);
    EXPECT_EQ(copy.Count(), 2);
}

// A binding accepts only a binding and a collection only a collection; null is refused by both.
// The count afterwards shows that a refused source is detected before the existing bindings are
// cleared.
TEST(KeyStrokeAssign, OtherSourcesAreRefused) {
    TVorEditKeyStrokes strokes;
    TVorEditKeyStroke& item = strokes.Add();
    TVorObject foreign;
    EXPECT_THROW(item.Assign(&foreign), EVorAssignError);
    EXPECT_THROW(item.Assign(nullptr), EVorAssignError);
    EXPECT_THROW(item.Assign(&strokes), EVorAssignError);
    EXPECT_THROW(strokes.Assign(&item), EVorAssignError);
    EXPECT_THROW(strokes.Assign(nullptr), EVorAssignError);
    EXPECT_EQ(strokes.Count(), 1);
    try {
        item.Assign(nullptr);
    } catch (const EVorAssignError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a nil to a TVorEditKeyStroke");
    }
}

// Valid indexes run from 0 to one less than the count, so index 2 is refused with two bindings,
// for reading and for deletion alike.
TEST(KeyStrokeCollection, IndexChecksAndDeletion) {
    TVorEditKeyStrokes strokes;
    EXPECT_EQ(strokes.GetOwner(), nullptr);
    EXPECT_THROW(strokes.Items(0), ERangeError);
    TVorEditKeyStroke& first = strokes.Add();
    TVorEditKeyStroke& second = strokes.Add();
    EXPECT_EQ(first.Key(), 0);
    EXPECT_EQ(first.Command(), ecNone);
    EXPECT_TRUE(first.Shift().Empty());
    EXPECT_THROW(strokes.Items(-1), ERangeError);
    EXPECT_THROW(strokes.Items(2), ERangeError);
    EXPECT_THROW(strokes.Delete(2), ERangeError);
    EXPECT_EQ(strokes.IndexOf(&second), 1);
    strokes.Delete(0);
    // Deleting the first binding moves the second from index 1 to 0, but the object is the same
    // one and its reference stays usable. An index kept across a deletion would not be.
    EXPECT_EQ(strokes.IndexOf(&second), 0);
    TVorEditKeyStroke loose;
    EXPECT_EQ(strokes.IndexOf(&loose), -1);
    strokes.Clear();
    EXPECT_EQ(strokes.Count(), 0);
}

}  // namespace
}  // namespace vor
