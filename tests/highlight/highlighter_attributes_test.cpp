/*
 * Checks how attribute objects report changes, copy themselves, decide which properties need
 * storing, and load and save settings. Two counting helpers carry most of it: a subclass counts
 * DoChange calls, and a listener counts OnChange calls and keeps the sender. A table of setters
 * drives the tests that need every value changed. Several tests zero a counter halfway, so that
 * only the calls after that point are measured. One test replaces a global caption text and must
 * put it back, because the last test compares those texts with their defaults.
 */
#include "highlight/highlighter_attributes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/range_error.h"
#include "highlight/highlighter_strings.h"

namespace vor {
namespace {

// Counts the settled changes of a plain attribute set.
class CountingAttributes : public TVorCustomTextAttributes {
public:
    int changes = 0;

protected:
    void DoChange() override { ++changes; }
};

// Counts OnChange calls of a highlighter attribute and remembers the sender.
struct ChangeCounter {
    int changes = 0;
    TVorObject* lastSender = nullptr;
    void OnChange(TVorObject* sender) {
        ++changes;
        lastSender = sender;
    }
    // Stores this counter's address in the attribute, so the counter has to stay in place as long
    // as the attribute may still report.
    void Attach(TVorHighlighterAttributes& a) { a.SetOnChange({this, &ChangeCounter::OnChange}); }
};

struct Setter {
    const char* name;
    std::function<void(TVorCustomTextAttributes&)> set;
};

// Each entry must pass a value that differs from the cleared state, because the tests expect
// exactly one report from its first call. The four style priorities are 1 to 4 in style order,
// which the Assign test relies on.
const std::vector<Setter>& AllSetters() {
    static const std::vector<Setter> setters = {
        {"Background", [](auto& a) { a.SetBackground(clRed); }},
        {"Foreground", [](auto& a) { a.SetForeground(clBlue); }},
        {"FrameColor", [](auto& a) { a.SetFrameColor(clLime); }},
        {"FrameEdges", [](auto& a) { a.SetFrameEdges(sfeBottom); }},
        {"FrameStyle", [](auto& a) { a.SetFrameStyle(slsWaved); }},
        {"Style", [](auto& a) { a.SetStyle({fsBold}); }},
        {"StyleMask",
         [](auto& a) {
             a.SetStyleMask({fsItalic, fsStrikeOut});
         }},
        {"BackPriority", [](auto& a) { a.SetBackPriority(3); }},
        {"ForePriority", [](auto& a) { a.SetForePriority(-2); }},
        {"FramePriority", [](auto& a) { a.SetFramePriority(7); }},
        {"BoldPriority", [](auto& a) { a.SetBoldPriority(1); }},
        {"ItalicPriority", [](auto& a) { a.SetItalicPriority(2); }},
        {"UnderlinePriority", [](auto& a) { a.SetUnderlinePriority(3); }},
        {"StrikeOutPriority", [](auto& a) { a.SetStrikeOutPriority(4); }},
    };
    return setters;
}

TEST(TextAttributes, StartWithTheClearedValues) {
    CountingAttributes a;
    EXPECT_EQ(a.Background(), clNone);
    EXPECT_EQ(a.Foreground(), clNone);
    EXPECT_EQ(a.FrameColor(), clNone);
    // Edges start at sfeAround, not sfeNone, so setting a frame colour is enough to make HasValues
    // true.
    EXPECT_EQ(a.FrameEdges(), sfeAround);
    EXPECT_EQ(a.FrameStyle(), slsSolid);
    EXPECT_TRUE(a.Style().Empty());
    EXPECT_TRUE(a.StyleMask().Empty());
    for (int32_t i = 0; i < FontStyleCount; ++i) EXPECT_EQ(a.StylePriority(i), 0);
    EXPECT_EQ(a.changes, 0);
}

TEST(TextAttributes, EverySetterReportsADifferingValueOnceAndAnEqualValueNever) {
    for (const auto& s : AllSetters()) {
        SCOPED_TRACE(s.name);
        // A fresh object per setter keeps the counts apart and guarantees that the first call
        // really changes something.
        CountingAttributes a;
        s.set(a);
        EXPECT_EQ(a.changes, 1);
        s.set(a);  // the same value again
        EXPECT_EQ(a.changes, 1);
    }
}

TEST(TextAttributes, ChangesInsideNestedUpdatesSettleIntoOneReportAtTheOutermostEnd) {
    CountingAttributes a;
    a.BeginUpdate();
    a.BeginUpdate();
    for (const auto& s : AllSetters()) s.set(a);
    a.EndUpdate();
    // All fourteen setters ran at update count 2. The inner end only lowers it to 1, so the report
    // has to wait for the outer end, which brings it to 0.
    EXPECT_EQ(a.changes, 0);
    EXPECT_EQ(a.UpdateCount(), 1);
    a.EndUpdate();
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(a.UpdateCount(), 0);
    EXPECT_EQ(a.Background(), clRed);
    EXPECT_EQ(a.StrikeOutPriority(), 4);
}

TEST(TextAttributes, AnUpdateWithoutChangeOrWithAnUndoneChangeStaysQuiet) {
    CountingAttributes a;
    a.BeginUpdate();
    // The background is already clNone, so this marks no change and the closing EndUpdate has
    // nothing to report.
    a.SetBackground(clNone);
    a.EndUpdate();
    EXPECT_EQ(a.changes, 0);
    // A value changed and changed back still counts as one change: the mark
    // is set by the change, not by a comparison at the end.
    a.BeginUpdate();
    a.SetBackground(clRed);
    a.SetBackground(clNone);
    a.EndUpdate();
    EXPECT_EQ(a.changes, 1);
}

TEST(TextAttributes, AnUnbalancedEndUpdateIsIgnored) {
    CountingAttributes a;
    // The count must stay at 0 rather than drop to -1, and the setter below shows that later
    // changes still report at once.
    a.EndUpdate();
    EXPECT_EQ(a.UpdateCount(), 0);
    a.SetBackground(clRed);
    EXPECT_EQ(a.changes, 1);
}

TEST(TextAttributes, ClearResetsPrioritiesWithoutAReportOfTheirOwn) {
    CountingAttributes a;
    a.SetBoldPriority(5);
    a.SetFramePriority(2);
    a.changes = 0;
    a.Clear();
    // Only priorities differed from the cleared state, so they are reset silently, although
    // setting each of them had sent a report. In the second half colours and styles differ too,
    // and Clear sends one report for everything.
    EXPECT_EQ(a.changes, 0);
    EXPECT_EQ(a.BoldPriority(), 0);
    EXPECT_EQ(a.FramePriority(), 0);

    for (const auto& s : AllSetters()) s.set(a);
    a.changes = 0;
    a.Clear();
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(a.Background(), clNone);
    EXPECT_EQ(a.FrameEdges(), sfeAround);
    EXPECT_EQ(a.FrameStyle(), slsSolid);
    EXPECT_EQ(a.ForePriority(), 0);
}

TEST(TextAttributes, SetAllPrioritiesSetsSevenPrioritiesAsOneChange) {
    CountingAttributes a;
    a.SetAllPriorities(9);
    // Three direct and four style priorities change under a single report. Repeating the call with
    // 9 changes nothing, so the count stays at 1.
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(a.ForePriority(), 9);
    EXPECT_EQ(a.BackPriority(), 9);
    EXPECT_EQ(a.FramePriority(), 9);
    for (int32_t i = 0; i < FontStyleCount; ++i) EXPECT_EQ(a.StylePriority(i), 9);
    a.SetAllPriorities(9);
    EXPECT_EQ(a.changes, 1);
}

TEST(TextAttributes, StylePriorityIndexIsRangeChecked) {
    CountingAttributes a;
    // Valid indexes run from 0 to 3, so 4 is the first one past the end. The rejected write must
    // not report a change either.
    EXPECT_THROW(a.StylePriority(4), ERangeError);
    EXPECT_THROW(a.StylePriority(-1), ERangeError);
    EXPECT_THROW(a.SetStylePriority(4, 1), ERangeError);
    EXPECT_EQ(a.changes, 0);
}

TEST(TextAttributes, AssignCopiesEveryValueAsOneChange) {
    CountingAttributes src, dst;
    for (const auto& s : AllSetters()) s.set(src);
    dst.Assign(src);
    EXPECT_EQ(dst.changes, 1);
    EXPECT_EQ(dst.Background(), clRed);
    EXPECT_EQ(dst.Foreground(), clBlue);
    EXPECT_EQ(dst.FrameColor(), clLime);
    EXPECT_EQ(dst.FrameEdges(), sfeBottom);
    EXPECT_EQ(dst.FrameStyle(), slsWaved);
    EXPECT_EQ(dst.Style(), TFontStyles({fsBold}));
    EXPECT_EQ(dst.StyleMask(), TFontStyles({fsItalic, fsStrikeOut}));
    EXPECT_EQ(dst.BackPriority(), 3);
    EXPECT_EQ(dst.ForePriority(), -2);
    EXPECT_EQ(dst.FramePriority(), 7);
    // Bold, italic, underline and strikeout were set to 1, 2, 3 and 4, so index 2 has to read 3.
    for (int32_t i = 0; i < FontStyleCount; ++i) EXPECT_EQ(dst.StylePriority(i), i + 1);
}

TEST(TextAttributes, AssignThatDiffersOnlyInAStylePrioritySendsNoChange) {
    CountingAttributes src, dst;
    src.SetUnderlinePriority(6);
    dst.Assign(src);
    // The priority arrives but no report does, unlike a direct call of SetUnderlinePriority. Code
    // that copies attributes this way cannot wait for a report to learn of the new value.
    EXPECT_EQ(dst.changes, 0);
    EXPECT_EQ(dst.UnderlinePriority(), 6);
}

TEST(TextAttributes, AssignFromAnotherKindOfObjectFails) {
    CountingAttributes dst;
    TVorObject other;
    EXPECT_THROW(dst.Assign(other), EVorAssignError);
    EXPECT_THROW(dst.Assign(nullptr), EVorAssignError);
    // A count left at 1 by the failed Assign would hold back later reports; the setter below would
    // then leave changes at 0.
    EXPECT_EQ(dst.UpdateCount(), 0);
    dst.SetBackground(clRed);  // not left inside an update
    EXPECT_EQ(dst.changes, 1);
}

// --- TVorHighlighterAttributes ---------------------------------------------

TEST(HighlighterAttributes, OnChangeReceivesTheAttributeAsSender) {
    TVorHighlighterAttributes a;
    ChangeCounter counter;
    counter.Attach(a);
    a.SetStyle({fsItalic});
    EXPECT_EQ(counter.changes, 1);
    // The attribute passes itself, so one handler can serve several attributes and tell them
    // apart.
    EXPECT_EQ(counter.lastSender, &a);
}

TEST(HighlighterAttributes, CaptionFollowsTheTranslatableTextButTheStoredNameDoesNot) {
    std::string text = "Comment";
    // With an empty name, the stored name is copied from the caption text at construction. Caption
    // itself reads through the pointer on each call, so only the caption follows the later change
    // of text.
    TVorHighlighterAttributes a(&text, "");
    EXPECT_EQ(a.Caption(), "Comment");
    EXPECT_EQ(a.StoredName(), "Comment");
    text = "Kommentar";
    EXPECT_EQ(a.Caption(), "Kommentar");
    EXPECT_EQ(a.StoredName(), "Comment");

    // Built when the text already reads Kommentar, so this shows that an explicit name wins over
    // the caption.
    TVorHighlighterAttributes named(&text, "Comment");
    EXPECT_EQ(named.StoredName(), "Comment");
}

TEST(HighlighterAttributes, CaptionFollowsAFrameworkText) {
    // The text is a global shared with other tests. The checks use EXPECT, which does not leave
    // the function on failure, so the line that restores it is still reached.
    const std::string saved = vors_attrcomment;
    TVorHighlighterAttributes a(&vors_attrcomment, "Comment");
    EXPECT_EQ(a.Caption(), "Comment");
    vors_attrcomment = "Kommentar";
    EXPECT_EQ(a.Caption(), "Kommentar");
    vors_attrcomment = saved;
}

TEST(HighlighterAttributes, WithoutCaptionTheCaptionIsOwnAndEmpty) {
    // Without a text to point to, the attribute uses a caption of its own, which starts empty. A
    // given name does not spill over into it: Key is stored while the caption stays empty.
    TVorHighlighterAttributes none(nullptr, "");
    EXPECT_EQ(none.Caption(), "");
    EXPECT_EQ(none.StoredName(), "");
    TVorHighlighterAttributes named(nullptr, "Key");
    EXPECT_EQ(named.Caption(), "");
    EXPECT_EQ(named.StoredName(), "Key");
    TVorHighlighterAttributes plain;
    EXPECT_EQ(plain.Caption(), "");
    EXPECT_EQ(plain.StoredName(), "");
}

TEST(HighlighterAttributes, AssignCopiesStoredNameAndOwnCaptionButKeepsWhereCaptionPoints) {
    std::string srcText = "Symbol", dstText = "String";
    TVorHighlighterAttributes src(&srcText, "SymbolKey");
    TVorHighlighterAttributes followsText(&dstText, "StringKey");
    // Has no outside text to follow, so Assign writes the source's caption into its own.
    TVorHighlighterAttributes ownCaption(nullptr, "X");
    ChangeCounter counter;
    counter.Attach(followsText);

    followsText.Assign(src);
    EXPECT_EQ(followsText.StoredName(), "SymbolKey");
    EXPECT_EQ(followsText.Caption(), "String");  // still the translatable text
    // Copying between highlighter attributes is always a change, even when
    // all values are equal: the name may have changed.
    EXPECT_EQ(counter.changes, 1);
    followsText.Assign(src);
    EXPECT_EQ(counter.changes, 2);

    ownCaption.Assign(src);
    EXPECT_EQ(ownCaption.Caption(), "Symbol");  // its own text, now the copy
    EXPECT_EQ(ownCaption.StoredName(), "SymbolKey");

    // Source and target are the same object here, so the copy must not empty a text before it has
    // read it.
    src.Assign(src);  // assigning to itself keeps everything
    EXPECT_EQ(src.StoredName(), "SymbolKey");
    EXPECT_EQ(src.Caption(), "Symbol");
}

TEST(HighlighterAttributes, AssignFromPlainAttributesKeepsTheNameAndSendsNoChangeWhenEqual) {
    TVorHighlighterAttributes a(nullptr, "Name");
    ChangeCounter counter;
    counter.Attach(a);
    CountingAttributes plain;
    plain.SetItalicPriority(4);
    a.Assign(plain);
    // Only a style priority differs and the source has no stored name, so this copy is silent,
    // whereas one between two highlighter attributes reports even when nothing differs.
    EXPECT_EQ(counter.changes, 0);
    EXPECT_EQ(a.StoredName(), "Name");
    EXPECT_EQ(a.ItalicPriority(), 4);
}

TEST(HighlighterAttributes, HasValues) {
    struct Case {
        const char* name;
        std::function<void(TVorHighlighterAttributes&)> set;
        bool expected;
    };
    // A frame colour counts only with edges other than sfeNone, edges count only with a frame
    // colour, and priorities do not count at all. Black is a real value, because only clNone means
    // unset.
    const std::vector<Case> cases = {
        {"cleared", [](auto&) {}, false},
        {"background", [](auto& a) { a.SetBackground(clBlack); }, true},
        {"foreground", [](auto& a) { a.SetForeground(clBlack); }, true},
        {"frame colour around", [](auto& a) { a.SetFrameColor(clRed); }, true},
        {"frame colour without edges",
         [](auto& a) {
             a.SetFrameColor(clRed);
             a.SetFrameEdges(sfeNone);
         },
         false},
        {"frame colour bottom",
         [](auto& a) {
             a.SetFrameColor(clRed);
             a.SetFrameEdges(sfeBottom);
         },
         true},
        {"edges without colour", [](auto& a) { a.SetFrameEdges(sfeLeft); }, false},
        {"style", [](auto& a) { a.SetStyle({fsUnderline}); }, true},
        {"style mask", [](auto& a) { a.SetStyleMask({fsBold}); }, true},
        {"priorities only", [](auto& a) { a.SetAllPriorities(5); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVorHighlighterAttributes a;
        c.set(a);
        EXPECT_EQ(a.HasValues(), c.expected);
    }
}

// --- Saved defaults and streaming -------------------------------------------

std::vector<std::string> StoredProperties(const TVorHighlighterAttributes& a) {
    // Names come out in published order, not in the order of the setter calls, and the expected
    // lists are compared by position. That is why FrameEdges stands before Style below, although
    // Style was set first.
    std::vector<std::string> names;
    for (auto p : a.PublishedProperties())
        if (a.IsPropertyStored(p)) names.push_back(AttributePropertyName(p));
    return names;
}

using Names = std::vector<std::string>;

TEST(HighlighterAttributesDefaults, FreshAttributesStoreNothing) {
    TVorHighlighterAttributes a;
    TVorHighlighterAttributesModifier m;
    EXPECT_EQ(StoredProperties(a), Names{});
    EXPECT_EQ(StoredProperties(m), Names{});
}

TEST(HighlighterAttributesDefaults, ValuesAreStoredWhenTheyDifferFromTheSavedDefaults) {
    TVorHighlighterAttributes a;
    a.SetForeground(clNavy);
    a.SetStyle({fsBold});
    a.SetFrameEdges(sfeLeft);
    EXPECT_EQ(StoredProperties(a), (Names{"Foreground", "FrameEdges", "Style"}));
    a.SaveDefaultValues();
    EXPECT_EQ(StoredProperties(a), Names{});
    // Saving made bold the reference, so the empty style is now the value that differs and has to
    // be stored. Foreground and edges still equal their saved values and stay out.
    a.SetStyle({});  // back to the old value, now off the default
    EXPECT_EQ(StoredProperties(a), Names{"Style"});
}

TEST(HighlighterAttributesDefaults, PlainPrioritiesAreStoredWhenNotZeroEvenAfterSaving) {
    TVorHighlighterAttributes a;
    a.SetBackPriority(2);
    a.SetStrikeOutPriority(-1);
    a.SaveDefaultValues();
    // In this class priorities are compared with zero instead of the saved values, so 2 and -1 are
    // still listed after saving. The modifier class in the next test compares them with what was
    // saved.
    EXPECT_EQ(StoredProperties(a), (Names{"BackPriority", "StrikeOutPriority"}));
}

TEST(HighlighterAttributesDefaults, ModifierPrioritiesAndAlphasCompareWithTheirSavedDefaults) {
    TVorHighlighterAttributesModifier m;
    m.SetBackPriority(2);
    m.SetItalicPriority(3);
    m.SetForeAlpha(100);
    EXPECT_EQ(StoredProperties(m), (Names{"BackPriority", "ItalicPriority", "ForeAlpha"}));
    m.SaveDefaultValues();
    EXPECT_EQ(StoredProperties(m), Names{});
    m.SetBackPriority(0);
    m.SetForeAlpha(0);
    // Zero now differs from the saved 2 and 100, so both are stored. The italic priority still
    // equals its saved 3 and is left out.
    EXPECT_EQ(StoredProperties(m), (Names{"BackPriority", "ForeAlpha"}));
}

TEST(HighlighterAttributesDefaults, PublishedOrderAndNames) {
    TVorHighlighterAttributes a;
    TVorHighlighterAttributesModifier m;
    Names names;
    for (auto p : m.PublishedProperties()) names.push_back(AttributePropertyName(p));
    EXPECT_EQ(names, (Names{"Background", "Foreground", "FrameColor", "FrameStyle", "FrameEdges", "Style", "StyleMask",
                            "BackPriority", "ForePriority", "FramePriority", "BoldPriority", "ItalicPriority",
                            "UnderlinePriority", "StrikeOutPriority", "BackAlpha", "ForeAlpha", "FrameAlpha"}));
    // The modifier's seventeen names less its three alphas.
    EXPECT_EQ(a.PublishedProperties().size(), 14u);
}

TEST(HighlighterAttributesDefaults, StoredValuesRestoreAnEqualModifier) {
    TVorHighlighterAttributesModifier src;
    // Larger than a signed 32-bit integer can hold, so it checks that the int64_t property value
    // carries the upper half of the colour range unchanged.
    src.SetBackground(0x80000005);
    src.SetFrameColor(clRed);
    src.SetFrameStyle(slsDotted);
    src.SetStyleMask({fsBold, fsUnderline});
    src.SetFramePriority(-7);
    src.SetBoldPriority(12);
    src.SetFrameAlpha(255);

    // Only stored properties enter the map. The others match at the end because both objects start
    // from the same defaults. The map replays its entries in enum order, so restoring must not
    // depend on the published order.
    std::map<TVorAttributeProperty, int64_t> stream;
    for (auto p : src.PublishedProperties())
        if (src.IsPropertyStored(p)) stream[p] = src.PropertyValue(p);

    TVorHighlighterAttributesModifier dst;
    for (auto [p, v] : stream) dst.SetPropertyValue(p, v);
    for (auto p : src.PublishedProperties()) {
        SCOPED_TRACE(AttributePropertyName(p));
        EXPECT_EQ(dst.PropertyValue(p), src.PropertyValue(p));
    }
}

TEST(HighlighterAttributesDefaults, PropertyValuesThatDoNotFitAreRejected) {
    // Most values sit right at the edge of a range: colours end at 2^32 - 1, a set of four styles
    // is at most 15, priorities are signed 32-bit numbers, and alphas run from 0 to 255.
    const std::vector<std::tuple<TVorAttributeProperty, int64_t>> bad = {
        {apBackground, -1}, {apBackground, int64_t{1} << 32},   {apFrameStyle, 4},  {apFrameEdges, -1}, {apStyle, 16},
        {apStyleMask, -1},  {apBoldPriority, int64_t{1} << 31}, {apBackAlpha, 256}, {apFrameAlpha, -1},
    };
    for (auto [p, v] : bad) {
        SCOPED_TRACE(AttributePropertyName(p));
        TVorHighlighterAttributesModifier m;
        // Read beforehand to prove that a value out of range is refused and leaves the property as
        // it was, instead of being clipped.
        const int64_t before = m.PropertyValue(p);
        EXPECT_THROW(m.SetPropertyValue(p, v), ERangeError);
        EXPECT_EQ(m.PropertyValue(p), before);
    }
    // The plain class has no alphas, so writing one, reading one and asking whether one is stored
    // all throw.
    TVorHighlighterAttributes plain;
    EXPECT_THROW(plain.SetPropertyValue(apBackAlpha, 1), ERangeError);
    EXPECT_THROW(plain.PropertyValue(apFrameAlpha), ERangeError);
    EXPECT_THROW(plain.IsPropertyStored(apForeAlpha), ERangeError);
}

// --- Modifier ----------------------------------------------------------------

TEST(HighlighterAttributesModifier, AlphaSettersReportChanges) {
    TVorHighlighterAttributesModifier m;
    ChangeCounter counter;
    counter.Attach(m);
    m.SetBackAlpha(10);
    m.SetBackAlpha(10);
    m.SetForeAlpha(20);
    m.SetFrameAlpha(30);
    // Four calls but three reports, since the second 10 equals the current value.
    EXPECT_EQ(counter.changes, 3);
}

TEST(HighlighterAttributesModifier, AssignCopiesAlphasFromModifiersAndZeroesThemOtherwise) {
    TVorHighlighterAttributesModifier src, dst;
    src.SetBackAlpha(1);
    src.SetForeAlpha(128);
    src.SetFrameAlpha(255);
    dst.Assign(src);
    EXPECT_EQ(std::tuple(dst.BackAlpha(), dst.ForeAlpha(), dst.FrameAlpha()), std::tuple(1, 128, 255));

    TVorHighlighterAttributes plain;
    // A plain source has no alphas to offer, so the old 1, 128 and 255 must drop to zero instead
    // of surviving the copy.
    dst.Assign(plain);
    EXPECT_EQ(std::tuple(dst.BackAlpha(), dst.ForeAlpha(), dst.FrameAlpha()), std::tuple(0, 0, 0));
}

TEST(HighlighterAttributesModifier, ClearZeroesTheAlphas) {
    TVorHighlighterAttributesModifier m;
    m.SetBackAlpha(5);
    m.SetFrameAlpha(6);
    m.Clear();
    EXPECT_EQ(m.BackAlpha(), 0);
    EXPECT_EQ(m.FrameAlpha(), 0);
}

// --- Settings ----------------------------------------------------------------

class MapStore : public TVorAttributeSettingsStore {
public:
    std::map<std::pair<std::string, std::string>, int64_t> values;
    bool ReadInteger(const std::string& key, const std::string& name, int64_t& value) const override {
        auto it = values.find({key, name});
        // A miss leaves value untouched, so callers have to go by the result and not by value.
        if (it == values.end()) return false;
        value = it->second;
        return true;
    }
    void WriteInteger(const std::string& key, const std::string& name, int64_t value) override {
        values[{key, name}] = value;
    }
};

TEST(HighlighterAttributesSettings, SaveAndLoadUnderTheStoredName) {
    TVorHighlighterAttributes src(nullptr, "Comment");
    src.SetBackground(clYellow);
    src.SetForeground(clGreen);
    src.SetStyle({fsItalic});
    src.SetStyleMask({fsBold});
    src.SetFrameColor(clRed);  // not part of the settings
    MapStore store;
    src.SaveToRegistry(store, "Software/QMV/Vorlindo/Pascal");
    // Five values were set, but only the two colours, the style and the style mask are written.
    EXPECT_EQ(store.values.size(), 4u);
    EXPECT_EQ(store.values.at({"Software/QMV/Vorlindo/Pascal/Comment", "Foreground"}), int64_t{clGreen});

    TVorHighlighterAttributes dst(nullptr, "Comment");
    ChangeCounter counter;
    counter.Attach(dst);
    // This path ends in a slash and the one used for saving does not, yet both must lead to the
    // same key.
    EXPECT_TRUE(dst.LoadFromRegistry(store, "Software/QMV/Vorlindo/Pascal/"));
    // Four loaded values arrive as a single change.
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(dst.Background(), clYellow);
    EXPECT_EQ(dst.Foreground(), clGreen);
    EXPECT_EQ(dst.Style(), TFontStyles({fsItalic}));
    EXPECT_EQ(dst.StyleMask(), TFontStyles({fsBold}));
    EXPECT_EQ(dst.FrameColor(), clNone);

    TVorHighlighterAttributes other(nullptr, "String");
    // The stored name is part of the key, so this looks below String, where nothing was saved.
    EXPECT_FALSE(other.LoadFromRegistry(store, "Software/QMV/Vorlindo/Pascal"));
}

TEST(HighlighterAttributesSettings, ValuesThatDoNotFitCountAsMissing) {
    MapStore store;
    store.values[{"K", "Background"}] = -5;
    store.values[{"K", "Foreground"}] = clBlue;
    store.values[{"K", "Style"}] = 99;
    store.values[{"K", "StyleMask"}] = 1;  // foreign imports take no mask
    TVorHighlighterAttributes a;
    // Only the foreground is usable: -5 is no colour, and 99 is above 15, the largest set of four
    // styles. The load still succeeds, and the unusable values leave their properties cleared.
    EXPECT_TRUE(a.LoadForeignRegistryValues(store, "K"));
    EXPECT_EQ(a.Background(), clNone);
    EXPECT_EQ(a.Foreground(), clBlue);
    EXPECT_TRUE(a.Style().Empty());
    EXPECT_TRUE(a.StyleMask().Empty());
    TVorHighlighterAttributes b;
    EXPECT_FALSE(b.LoadForeignRegistryValues(store, "missing"));
}

// --- Translatable texts ---------------------------------------------------------

TEST(HighlighterStrings, TableHoldsEveryTextOnceWithItsDefault) {
    std::set<std::string> ids;
    for (const auto& r : HighlighterResourceStrings()) {
        // The second member of insert's result is false for an identifier already in the set, so a
        // duplicate fails here and is named in the message.
        EXPECT_TRUE(ids.insert(r.Identifier).second) << r.Identifier;
        // Compares the live text with its default, so it holds only while no earlier test leaves a
        // replaced text behind.
        EXPECT_EQ(*r.Text, r.DefaultText) << r.Identifier;
    }
    EXPECT_EQ(vors_untitled, "Untitled");
    EXPECT_EQ(vors_attrsqlplus, "SQL*Plus command");
}

}  // namespace
}  // namespace vor
