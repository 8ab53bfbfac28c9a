/*
 * Checks the highlighter base class through two highlighters: a bare one that answers null or
 * empty, and a comment highlighter with real attributes and scan states. The early tests cover the
 * process-wide class list, defaults, attributes, change hooks, dividers, copying and settings. The
 * later ones follow a fixed order: fill a line store, AttachToLines to create its range list,
 * SetCurrentLines to select store and list, ScanRanges to store the line-end states, then
 * StartAtLine to read tokens. Range lists live in the store under the highlighter's key and are
 * reference counted, so each attach needs its own detach.
 */
#include "highlight/highlighter_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/assign_error.h"
#include "tests/highlight/comment_highlighter.h"
#include "text/display_view.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

using test::TCommentHighlighter;

// Counts change-hook calls and remembers the sender.
struct HookCounter {
    int calls = 0;
    TVorObject* lastSender = nullptr;
    void OnChange(TVorObject* sender) {
        ++calls;
        lastSender = sender;
    }
    // The event is bound to this counter's address, so a copy of the counter would not receive the
    // calls.
    TVorNotifyEvent Method() { return TVorNotifyEvent(this, &HookCounter::OnChange); }
};

// A highlighter with nothing of its own: the base's answers.
class TBareHighlighter : public TVorCustomHighlighter {
public:
    explicit TBareHighlighter(TVorObject* owner = nullptr) : TVorCustomHighlighter(owner) {}
    TVorHighlighterAttributes* GetDefaultAttribute(TVorDefaultAttributeKind) const override { return nullptr; }
    // Reporting the line end at once makes a token loop of the form while (!GetEol()) stop before
    // its first pass, so the empty token methods below are enough.
    bool GetEol() override { return true; }
    std::string GetToken() const override { return std::string(); }
    // Hands out a zero-length range inside the current line instead of a null pointer, so start
    // and len still describe a valid empty piece of text.
    void GetTokenRef(const char*& start, int32_t& len) override {
        start = LineText().data();
        len = 0;
    }
    TVorHighlighterAttributes* GetTokenAttribute() override { return nullptr; }
    int32_t GetTokenKind() override { return 0; }
    int32_t GetTokenPos() override { return 0; }
    void Next() override {}
};

// ---------------------------------------------------------------------------
// Classes and their list

TEST(HighlighterClassTest, UnsetLanguageIsUnknownAndBaseCapabilities) {
    TBareHighlighter h;
    EXPECT_EQ(h.GetInstanceLanguageName(), "<Unknown>");
    EXPECT_EQ(TVorCustomHighlighter::GetLanguageName(), "<Unknown>");
    EXPECT_EQ(h.Capabilities(), TVorHighlighterCapabilities{hcRegistrySettings});
    // The value 2 places hcRegistrySettings at bit 1. The descendant in the next test also has bit
    // 0 for hcForeignSettings, which gives 1 + 2 = 3.
    EXPECT_EQ(h.Capabilities().Bits(), 2u);
    EXPECT_FALSE(h.GetClassInfo().Create);  // the base class is abstract
}

TEST(HighlighterClassTest, DescendantReportsItsClass) {
    TCommentHighlighter h;
    EXPECT_EQ(h.GetInstanceLanguageName(), "Test comments");
    EXPECT_EQ(h.Capabilities().Bits(), 3u);  // hcForeignSettings | hcRegistrySettings
    // Class infos are compared by address: HighlighterClassInfoOf has to give the same object for
    // a class each time, because the list finds and de-duplicates its entries by pointer.
    EXPECT_EQ(&h.GetClassInfo(), &HighlighterClassInfoOf<TCommentHighlighter>());
    EXPECT_NE(&h.GetClassInfo(), &HighlighterClassInfoOf<TBareHighlighter>());
}

TEST(HighlighterClassTest, RegisterOnceAndCreateFromTheList) {
    TVorHighlighterList& list = HighlighterList();
    const TVorHighlighterClassInfo& info = HighlighterClassInfoOf<TCommentHighlighter>();
    // The list is shared by the whole process and may already hold this class. Registering once
    // before taking the count means that only the second registration is measured, whatever ran
    // earlier.
    RegisterHighlighterClass(info);
    const int32_t count = list.Count();
    RegisterHighlighterClass(info);
    EXPECT_EQ(list.Count(), count);
    int32_t occurrences = 0;
    for (int32_t i = 0; i < list.Count(); ++i) occurrences += list[i] == &info ? 1 : 0;
    EXPECT_EQ(occurrences, 1);
    const int32_t index = list.IndexOf(&info);
    ASSERT_GE(index, 0);
    EXPECT_EQ(list[index], &info);
    // The name was registered as "Test comments", so finding it in capitals shows that the lookup
    // ignores case. A name that isn't there gives null, while an index equal to Count() throws.
    EXPECT_EQ(list.FindByLanguageName("TEST COMMENTS"), &info);
    EXPECT_EQ(list.FindByLanguageName("nothing"), nullptr);
    EXPECT_THROW(list[list.Count()], ERangeError);

    TVorObject owner;
    // The new highlighter has an owner but is also held by a unique_ptr. Since made is declared
    // after owner it is destroyed first, while the owner still exists.
    std::unique_ptr<TVorCustomHighlighter> made = list[index]->Create(&owner);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Owner(), &owner);
    EXPECT_EQ(made->GetInstanceLanguageName(), "Test comments");
    EXPECT_NE(dynamic_cast<TCommentHighlighter*>(made.get()), nullptr);
}

// ---------------------------------------------------------------------------
// Construction defaults

TEST(HighlighterDefaultsTest, FieldsAfterConstruction) {
    TBareHighlighter h;
    EXPECT_FALSE(h.Enabled());
    EXPECT_EQ(h.CurrentLines(), nullptr);
    EXPECT_EQ(h.CurrentRanges(), nullptr);
    EXPECT_EQ(h.GetDefaultFilter(), "");
    EXPECT_EQ(h.DefaultFilterInitialValue(), "");
    EXPECT_TRUE(h.IsDefaultFilterStored());
    EXPECT_EQ(h.GetSampleSource(), "");
    // The key under which a store keeps the range list is the highlighter's own address, so two
    // highlighters attached to one store get separate lists.
    EXPECT_EQ(h.GetRangeKey(), &h);
    EXPECT_EQ(h.GetRange(), nullptr);
    EXPECT_EQ(h.GetEndOfLineAttribute(), nullptr);
    EXPECT_EQ(h.GetDividerAtLine(3), clNone);
    EXPECT_EQ(h.GetDividerConfig(0), nullptr);
    EXPECT_EQ(h.GetDividerConfigCount(), 0);
    EXPECT_FALSE(h.IsKeyword("begin"));
    EXPECT_FALSE(h.ImportForeignSettings());
    // The list starts with an entry so that the empty result proves ListForeignSettings clears it;
    // an empty start would pass even if the call did nothing.
    std::vector<std::string> foreign{"x"};
    h.ListForeignSettings(foreign);
    EXPECT_TRUE(foreign.empty());
}

TEST(HighlighterDefaultsTest, WordBreakAndIdentifierCharacters) {
    TBareHighlighter h;
    const TVorCharSet breaks = h.WordBreakChars();
    // The string in the next line has 29 distinct characters, so the count and the membership
    // checks together pin down the exact set: ASCII punctuation except #, $ and _.
    EXPECT_EQ(breaks.count(), 29u);
    for (unsigned char c : std::string("!\"%&'()*+,-./:;<=>?@[\\]^`{|}~")) EXPECT_TRUE(breaks.test(c)) << c;
    for (unsigned char c : std::string(" #$_aZ09")) EXPECT_FALSE(breaks.test(c)) << c;

    const TVorCharSet ident = h.GetIdentifierChars();
    // 26 capitals + 26 small letters + 10 digits + the underscore = 63. The rejected characters
    // include the direct neighbours of the letter ranges: @ and [ around A to Z, ` and { around a
    // to z.
    EXPECT_EQ(ident.count(), 63u);
    for (unsigned char c : std::string("09AZaz_")) EXPECT_TRUE(ident.test(c)) << c;
    for (unsigned char c : std::string("$ -@[`{")) EXPECT_FALSE(ident.test(c)) << c;

    // A space is not among the default breaks. Getting back a set with the space alone shows that
    // SetWordBreakChars replaces the old set and does not merge into it.
    TVorCharSet custom;
    custom.set(' ');
    h.SetWordBreakChars(custom);
    EXPECT_EQ(h.WordBreakChars(), custom);
}

// ---------------------------------------------------------------------------
// Attributes

TEST(HighlighterAttributesTest, SortedCaseInsensitivelyAndOutOfRangeIsNil) {
    TBareHighlighter h;
    for (const char* name : {"string", "Comment", "key", "Attr"})
        h.AddAttribute(std::make_unique<TVorHighlighterAttributes>(nullptr, name));
    ASSERT_EQ(h.GetAttributeCount(), 4);
    std::vector<std::string> names;
    // Indexes follow the sorted names, not the order of adding: "string" goes in first but is read
    // at index 3. An index kept across a later AddAttribute may therefore name another attribute.
    for (int32_t i = 0; i < h.GetAttributeCount(); ++i) names.push_back(h.GetAttribute(i)->StoredName());
    EXPECT_EQ(names, (std::vector<std::string>{"Attr", "Comment", "key", "string"}));
    // Both ends of the range are tried, -1 and the count itself. Unlike the class list, which
    // throws ERangeError, a bad attribute index gives null, so callers have to check the result.
    EXPECT_EQ(h.GetAttribute(-1), nullptr);
    EXPECT_EQ(h.GetAttribute(4), nullptr);
}

TEST(HighlighterAttributesTest, DuplicateStoredNameIsRejectedAndStaysWithTheCaller) {
    TBareHighlighter h;
    h.AddAttribute(std::make_unique<TVorHighlighterAttributes>(nullptr, "Comment"));
    auto second = std::make_unique<TVorHighlighterAttributes>(nullptr, "COMMENT");
    try {
        // std::move only casts; the attribute changes hands when AddAttribute takes it. The check
        // for duplicates must come before that, or second would be null after the exception and
        // the caller would have lost its object.
        h.AddAttribute(std::move(second));
        FAIL() << "no error";
    } catch (const EVorStringListError& e) {
        EXPECT_STREQ(e.what(), "String list does not allow duplicates");
    }
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(h.GetAttributeCount(), 1);
    EXPECT_THROW(h.AddAttribute(nullptr), std::invalid_argument);
}

TEST(HighlighterAttributesTest, SetAttributesOnChangeSavesDefaults) {
    TBareHighlighter h;
    auto* a = h.AddAttribute(std::make_unique<TVorHighlighterAttributes>(nullptr, "Comment"));
    a->SetForeground(0x0000FF);
    EXPECT_TRUE(a->IsForegroundStored());
    HookCounter hook;
    h.AddChangeHook(hook.Method());
    // This call does two things: it makes the present colours the defaults, so the foreground set
    // above no longer counts as changed, and it connects the attributes to the highlighter's
    // notification. Neither step may itself reach the hook.
    h.SetAttributesOnChange(h.NotifyChangeMethod());
    EXPECT_FALSE(a->IsForegroundStored());  // the language's colours became the defaults
    EXPECT_EQ(hook.calls, 0);
    a->SetForeground(0x00FF00);
    EXPECT_EQ(hook.calls, 1);
    // The attribute changed, but the hook receives the highlighter as sender, because the report
    // passes through NotifyChangeMethod. The cast compares both as the base type the counter
    // stores.
    EXPECT_EQ(hook.lastSender, static_cast<TVorObject*>(&h));
}

// ---------------------------------------------------------------------------
// Change hooks and updates

TEST(HighlighterHooksTest, TenChangesInsideAnUpdateCallTheHooksOnceAtTheEnd) {
    TCommentHighlighter h;
    HookCounter hook;
    h.AddChangeHook(hook.Method());
    h.BeginUpdate();
    h.BeginUpdate();
    // Ten different colours make ten real changes. They are merged into one pending report, which
    // waits for the outermost EndUpdate.
    for (TColor c = 1; c <= 10; ++c) h.CommentAttr()->SetBackground(c);
    EXPECT_EQ(hook.calls, 0);
    h.EndUpdate();
    EXPECT_EQ(hook.calls, 0);  // still nested
    h.EndUpdate();
    EXPECT_EQ(hook.calls, 1);
    h.EndUpdate();  // no update open: nothing
    // The surplus EndUpdate must leave the count at 0. At -1 the next BeginUpdate would bring it
    // only to 0, and changes inside that update would no longer be held back.
    EXPECT_EQ(h.UpdateCount(), 0);
    EXPECT_EQ(hook.calls, 1);

    h.BeginUpdate();  // an update without a change reports nothing
    h.EndUpdate();
    EXPECT_EQ(hook.calls, 1);
}

TEST(HighlighterHooksTest, HooksHeldOnceCalledLastAddedFirstAndRemovable) {
    TBareHighlighter h;
    std::vector<int> order;
    int tagA = 0;
    int tagB = 0;
    // Lambdas can't be compared, so an event carries an object and a tag address as its identity.
    // Both events name &h; the different tags keep them apart when hooks are added again or
    // removed.
    TVorNotifyEvent a(&h, &tagA, [&](TVorObject*) { order.push_back(1); });
    TVorNotifyEvent b(&h, &tagB, [&](TVorObject*) { order.push_back(2); });
    h.AddChangeHook(a);
    h.AddChangeHook(b);
    h.AddChangeHook(a);  // moves to the end: called first
    EXPECT_EQ(h.ChangeHookCount(), 2);
    h.NotifyChange(nullptr);
    // Adding a, b and then a again leaves the order b, a. Calls run from the end, so a logs 1
    // before b logs 2.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    h.RemoveChangeHook(a);
    order.clear();
    h.NotifyChange(nullptr);
    EXPECT_EQ(order, (std::vector<int>{2}));
}

TEST(HighlighterHooksTest, NotifyChangeClearsTheNeedScanFlagAfterTheHooks) {
    TBareHighlighter h;
    bool seen = false;
    int tag = 0;
    h.AddChangeHook(TVorNotifyEvent(&h, &tag, [&](TVorObject*) { seen = h.AttributeChangeNeedScan(); }));
    h.SetAttributeChangeNeedScan(true);
    // With an update open, NotifyChange only leaves a report pending. The flag has to last until
    // EndUpdate delivers it, and through the hooks, since the hook reads it to learn whether a
    // rescan is needed.
    h.BeginUpdate();
    h.NotifyChange(nullptr);
    EXPECT_TRUE(h.AttributeChangeNeedScan());  // held back
    h.EndUpdate();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(h.AttributeChangeNeedScan());
}

TEST(HighlighterHooksTest, FreeNotificationRunsOnDestruction) {
    // Declared outside the block so that it can be checked after the highlighter is gone. By then
    // the object it points to may be destroyed, so it is compared with null and never
    // dereferenced.
    TVorObject* sender = nullptr;
    int tag = 0;
    {
        TBareHighlighter h;
        h.AddFreeNotification(TVorNotifyEvent(&h, &tag, [&](TVorObject* s) { sender = s; }));
        EXPECT_EQ(sender, nullptr);
        h.SetName("Hl");
        EXPECT_EQ(h.Name(), "Hl");
    }
    EXPECT_NE(sender, nullptr);
}

// ---------------------------------------------------------------------------
// Divider configuration

TEST(DividerDrawConfigTest, DefaultsAndSettersReportOnlyChanges) {
    TVorDividerDrawConfig config;
    EXPECT_EQ(config.GetMaxDrawDepth(), 0);
    EXPECT_EQ(config.GetTopColor(), clDefault);
    EXPECT_EQ(config.GetNestColor(), clDefault);
    config.SetMaxDrawDepth(2);  // no callback set: no call, value stored
    EXPECT_EQ(config.GetMaxDrawDepth(), 2);

    HookCounter hook;
    config.SetOnChange(hook.Method());
    // These three calls set the values already held, so nothing is reported. The three that follow
    // each change one property and give one call each, hence 3.
    config.SetTopColor(clDefault);
    config.SetNestColor(clDefault);
    config.SetMaxDrawDepth(2);
    EXPECT_EQ(hook.calls, 0);
    config.SetTopColor(0x0000FF);
    config.SetNestColor(0x00FF00);
    config.SetMaxDrawDepth(3);
    EXPECT_EQ(hook.calls, 3);
    EXPECT_EQ(hook.lastSender, &config);

    TVorDividerDrawConfig other;
    other.Assign(config);
    EXPECT_EQ(other.GetMaxDrawDepth(), 3);
    EXPECT_EQ(other.GetTopColor(), 0x0000FFu);
    EXPECT_EQ(other.GetNestColor(), 0x00FF00u);
    hook.calls = 0;
    config.Assign(other);  // equal: no report
    EXPECT_EQ(hook.calls, 0);
}

// ---------------------------------------------------------------------------
// Assign and settings

TEST(HighlighterAssignTest, CopiesAttributesFilterWordBreaksAndEnabled) {
    TCommentHighlighter source;
    TCommentHighlighter target;
    source.CommentAttr()->SetBackground(0x123456);
    source.GetDefaultAttribute(dakSymbol)->SetForeground(0x654321);
    source.SetDefaultFilter("Other|*.x");
    TVorCharSet breaks;
    breaks.set('!');
    source.SetWordBreakChars(breaks);
    source.SetEnabled(true);
    HookCounter hook;
    target.AddChangeHook(hook.Method());
    target.Assign(&source);
    // Assign changes several properties and attributes of the target, yet the hook runs once: the
    // changes are gathered into a single report.
    EXPECT_EQ(hook.calls, 1);
    EXPECT_EQ(target.CommentAttr()->Background(), 0x123456u);
    EXPECT_EQ(target.GetDefaultFilter(), "Other|*.x");
    EXPECT_EQ(target.WordBreakChars(), breaks);
    EXPECT_TRUE(target.Enabled());

    TBareHighlighter bare;  // no attributes in common: only the rest is copied
    bare.Assign(&source);
    EXPECT_EQ(bare.GetDefaultFilter(), "Other|*.x");

    TVorObject notAHighlighter;
    // Assign accepts any TVorObject, so a wrong type is found at run time. A plain object and null
    // end in the same error.
    EXPECT_THROW(target.Assign(&notAHighlighter), EVorAssignError);
    EXPECT_THROW(target.Assign(nullptr), EVorAssignError);
}

// A settings store in memory; writing can be made to fail.
class TMemorySettings : public TVorAttributeSettingsStore {
public:
    std::vector<std::string> Written;
    // Number of writes let through before WriteInteger throws; a negative value means it does not
    // fail.
    int FailAfter = -1;
    // Reports that no value was found, which is why LoadFromRegistry returns false at the end of
    // the test even though the same store was written to before.
    bool ReadInteger(const std::string&, const std::string&, int64_t&) const override { return false; }
    void WriteInteger(const std::string& key, const std::string& name, int64_t) override {
        // The check comes before the entry is recorded. With FailAfter = 5, five writes are logged
        // and the sixth throws, so the size stays 5. SaveToRegistry has to turn this exception
        // into a false result, and what was written before it remains.
        if (FailAfter >= 0 && static_cast<int>(Written.size()) >= FailAfter) throw std::runtime_error("write");
        Written.push_back(key + ":" + name);
    }
};

TEST(HighlighterSettingsTest, SaveWritesEveryAttributeUntilOneFails) {
    TCommentHighlighter h;
    TMemorySettings settings;
    EXPECT_TRUE(h.SaveToRegistry(settings, "Hl"));
    ASSERT_EQ(settings.Written.size(), 16u);  // four values for each of four attributes
    EXPECT_EQ(settings.Written.front(), "Hl/Comment:Background");
    EXPECT_EQ(settings.Written.back(), "Hl/Symbol:StyleMask");

    TMemorySettings failing;
    failing.FailAfter = 5;
    EXPECT_FALSE(h.SaveToRegistry(failing, "Hl"));
    EXPECT_EQ(failing.Written.size(), 5u);
    EXPECT_FALSE(h.LoadFromRegistry(settings, "Hl"));
}

// ---------------------------------------------------------------------------
// Line stores and range lists

class HighlighterAttachTest : public ::testing::Test {
protected:
    void SetUp() override { lines.SetText("a\nb\nc\n"); }
    // Null has two meanings here: nothing is stored under the highlighter's key, or what is stored
    // there is not a range list.
    TVorHighlighterRangeList* ListIn(TVorEditStringList& store, const TVorCustomHighlighter& h) {
        return dynamic_cast<TVorHighlighterRangeList*>(store.GetRange(h.GetRangeKey()));
    }
    // The store is declared before the highlighter, so it is destroyed after it and still exists
    // while the highlighter is torn down.
    TVorEditStringList lines;
    TCommentHighlighter hl;
};

TEST_F(HighlighterAttachTest, NewListMarksAllLinesInvalid) {
    hl.AttachToLines(&lines);
    TVorHighlighterRangeList* list = ListIn(lines, hl);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->RefCount(), 1);
    EXPECT_EQ(list->FirstInvalidLine(), 0);
    EXPECT_EQ(list->LastInvalidLine(), 2);
    EXPECT_EQ(hl.AttachedLines().Count(), 1);
    EXPECT_EQ(hl.AttachedLines()[0], &lines);
    hl.DetachFromLines(&lines);
}

TEST_F(HighlighterAttachTest, AttachTwiceCountsAndTheSecondDetachFrees) {
    hl.AttachToLines(&lines);
    TVorHighlighterRangeList* list = ListIn(lines, hl);
    hl.AttachToLines(&lines);
    EXPECT_EQ(ListIn(lines, hl), list);
    EXPECT_EQ(list->RefCount(), 2);
    hl.DetachFromLines(&lines);
    EXPECT_EQ(ListIn(lines, hl), list);
    EXPECT_EQ(list->RefCount(), 1);
    // This brings the count from 1 to 0 and ends the list's life, so from here on the test asks
    // the store and no longer touches the list pointer.
    hl.DetachFromLines(&lines);
    EXPECT_EQ(lines.GetRange(hl.GetRangeKey()), nullptr);
    EXPECT_EQ(hl.AttachedLines().Count(), 0);
    hl.DetachFromLines(&lines);  // nothing attached: nothing happens
}

TEST_F(HighlighterAttachTest, AttachResetsCurrentLinesAndDetachOfTheCurrentListClearsBoth) {
    hl.AttachToLines(&lines);
    hl.SetCurrentLines(&lines);
    EXPECT_EQ(hl.CurrentLines(), &lines);
    EXPECT_EQ(hl.CurrentRanges(), ListIn(lines, hl));
    // A further attach takes the count to 2 and clears the current store, even though it is the
    // same one. Scanning code therefore has to call SetCurrentLines again after AttachToLines, and
    // two detaches are needed below.
    hl.AttachToLines(&lines);
    EXPECT_EQ(hl.CurrentLines(), nullptr);
    EXPECT_NE(hl.CurrentRanges(), nullptr);  // kept until the next SetCurrentLines
    hl.SetCurrentLines(&lines);
    hl.DetachFromLines(&lines);
    EXPECT_EQ(hl.CurrentLines(), &lines);  // the list lives on: nothing cleared
    hl.DetachFromLines(&lines);
    EXPECT_EQ(hl.CurrentLines(), nullptr);
    EXPECT_EQ(hl.CurrentRanges(), nullptr);
}

// A highlighter that logs its range-list hooks with the reference count it
// sees and whether the list is still in the store.
class THookedHighlighter : public TCommentHighlighter {
public:
    std::vector<std::string> Log;
    void AfterRangeListAttached(TVorEditStrings* lines, TVorHighlighterRangeList* list) override {
        Log.push_back("after " + std::to_string(list->RefCount()) + InStore(lines, list));
    }
    void BeforeRangeListDetached(TVorEditStrings* lines, TVorHighlighterRangeList* list) override {
        Log.push_back("before " + std::to_string(list->RefCount()) + InStore(lines, list));
    }

private:
    std::string InStore(TVorEditStrings* lines, TVorHighlighterRangeList* list) const {
        return lines->GetRange(GetRangeKey()) == list ? " kept" : " gone";
    }
};

TEST_F(HighlighterAttachTest, RangeListHooksRunOnEveryAttachAndDetach) {
    THookedHighlighter h;
    h.AttachToLines(&lines);  // created
    h.AttachToLines(&lines);  // re-used
    h.DetachFromLines(&lines);
    h.DetachFromLines(&lines);  // the hook still sees the list in the store
    h.DetachFromLines(&lines);  // no list: no hook
    // The log fixes the order inside a detach: the count is lowered first, then the hook runs, and
    // only then does the list leave the store. So the last hook sees a count of 0 with the list
    // still kept, and can use it one last time.
    EXPECT_EQ(h.Log, (std::vector<std::string>{"after 1 kept", "after 2 kept", "before 1 kept", "before 0 kept"}));
    EXPECT_EQ(lines.GetRange(h.GetRangeKey()), nullptr);
}

TEST_F(HighlighterAttachTest, SetCurrentLinesWithTheCurrentStoreDoesNothing) {
    hl.AttachToLines(&lines);
    hl.SetCurrentLines(&lines);
    EXPECT_EQ(hl.CurrentLinesChangedCalls, 1);
    hl.SetCurrentLines(&lines);
    EXPECT_EQ(hl.CurrentLinesChangedCalls, 1);
    // Changing to null counts as a change as well, so the counter goes to 2, and the ranges are
    // dropped together with the store.
    hl.SetCurrentLines(nullptr);
    EXPECT_EQ(hl.CurrentLinesChangedCalls, 2);
    EXPECT_EQ(hl.CurrentRanges(), nullptr);
    TVorEditStringList other;  // no range list there
    hl.SetCurrentLines(&other);
    EXPECT_EQ(hl.CurrentLines(), &other);
    EXPECT_EQ(hl.CurrentRanges(), nullptr);
    hl.DetachFromLines(&lines);
}

TEST_F(HighlighterAttachTest, ForeignStorageUnderTheKeyIsNotTakenForARangeList) {
    TVorManagedStorageMem foreign(8);
    lines.PutRange(hl.GetRangeKey(), &foreign);
    EXPECT_THROW(hl.AttachToLines(&lines), EVorHighlighterError);
    EXPECT_THROW(hl.DetachFromLines(&lines), EVorHighlighterError);
    EXPECT_EQ(lines.GetRange(hl.GetRangeKey()), &foreign);  // left alone
    // The foreign storage is a local object while the store belongs to the fixture and outlives
    // it. Taking it out here keeps the store from being left with a pointer to a dead object.
    lines.PutRange(hl.GetRangeKey(), nullptr);
}

TEST_F(HighlighterAttachTest, ScanningNeedsCurrentLinesAndRanges) {
    EXPECT_THROW(hl.StartAtLine(0), EVorHighlighterError);
    EXPECT_THROW(hl.ScanFrom(0, 0, false, TVorCustomHighlighter::kNoScanLimit), EVorHighlighterError);
    EXPECT_THROW(hl.ScanRanges(), EVorHighlighterError);
    EXPECT_THROW(hl.ScanRangesChunk(), EVorHighlighterError);
    // A current store alone is not enough: without an attach there is no range list in it, so
    // CurrentRanges() stays null and scanning still throws.
    hl.SetCurrentLines(&lines);  // a store without this highlighter's list
    EXPECT_THROW(hl.ScanRanges(), EVorHighlighterError);
    EXPECT_THROW(hl.NeedsRangeScan(), EVorHighlighterError);
}

TEST_F(HighlighterAttachTest, OneHighlighterServesTwoStores) {
    TVorEditStringList second;
    second.SetText("/* open\nstill\nclosed */ x\n");
    lines.SetText("/* one line */\nplain\n");
    hl.AttachToLines(&lines);
    hl.AttachToLines(&second);
    EXPECT_EQ(hl.AttachedLines().Count(), 2);

    hl.SetCurrentLines(&second);
    hl.ScanRanges();
    hl.SetCurrentLines(&lines);
    hl.ScanRanges();
    EXPECT_FALSE(hl.NeedsRangeScan());

    hl.SetCurrentLines(&second);
    // The states and the invalid span belong to each store's list, not to the highlighter.
    // Scanning the other store in between leaves this one's result valid, so switching back needs
    // no rescan.
    EXPECT_FALSE(hl.NeedsRangeScan());
    EXPECT_EQ(RangeToInt(hl.CurrentRanges()->GetRangeAt(0)), 1u);
    EXPECT_EQ(RangeToInt(hl.CurrentRanges()->GetRangeAt(1)), 1u);
    EXPECT_EQ(RangeToInt(hl.CurrentRanges()->GetRangeAt(2)), 0u);
    hl.StartAtLine(1);  // starts inside the comment that line 0 opened
    EXPECT_EQ(hl.GetTokenKind(), test::tkComment);
    EXPECT_EQ(hl.GetToken(), "still");

    hl.SetCurrentLines(&lines);
    EXPECT_EQ(RangeToInt(hl.CurrentRanges()->GetRangeAt(0)), 0u);
    hl.StartAtLine(1);
    EXPECT_EQ(hl.GetTokenKind(), test::tkIdentifier);

    hl.DetachFromLines(&lines);
    hl.DetachFromLines(&second);
}

// ---------------------------------------------------------------------------
// The token interface

TEST_F(HighlighterAttachTest, TokensCoverTheLineInOrder) {
    lines.SetText("ab  /*c*/+# d\n");
    hl.AttachToLines(&lines);
    hl.SetCurrentLines(&lines);
    hl.ScanRanges();
    hl.StartAtLine(0);
    EXPECT_EQ(hl.LineIndex(), 0);
    EXPECT_EQ(hl.LineText(), "ab  /*c*/+# d");
    struct Tok {
        std::string text;
        int32_t pos;
        int32_t kind;
    };
    std::vector<Tok> toks;
    while (!hl.GetEol()) {
        const char* start = nullptr;
        int32_t len = 0;
        hl.GetTokenRef(start, len);
        // A token is a piece of the line and not a zero-terminated string, so its text must be
        // built from start and len.
        EXPECT_EQ(std::string(start, static_cast<size_t>(len)), hl.GetToken());
        EXPECT_EQ(hl.GetTokenLen(), len);
        EXPECT_NE(hl.GetTokenAttribute(), nullptr);
        toks.push_back({hl.GetToken(), hl.GetTokenPos(), hl.GetTokenKind()});
        hl.Next();
    }
    ASSERT_EQ(toks.size(), 5u);
    EXPECT_EQ(toks[0].text, "ab");
    EXPECT_EQ(toks[1].text, "  ");
    EXPECT_EQ(toks[2].text, "/*c*/");
    // "ab" takes bytes 0 and 1 and the two blanks 2 and 3, so the comment starts at 4. Positions
    // count from 0.
    EXPECT_EQ(toks[2].pos, 4);
    EXPECT_EQ(toks[3].kind, test::tkSymbol);
    EXPECT_EQ(toks[4].text, "# d");
    EXPECT_EQ(hl.GetRange(), RangeFromInt(0));
    EXPECT_EQ(hl.GetEndOfLineAttribute(), nullptr);
    hl.DetachFromLines(&lines);
}

TEST_F(HighlighterAttachTest, DisplayChainPullsTheTokensThroughTheTokenSource) {
    lines.SetText("a /* b\nc */ d\n");
    hl.AttachToLines(&lines);
    hl.SetCurrentLines(&lines);
    hl.ScanRanges();
    TVorDisplayView* view = lines.GetDisplayView();
    ASSERT_NE(view, nullptr);
    // The chain needs this call before lines are set on it, and FinishHighlighterTokens after the
    // last one; the second half of the test goes through the same pair again.
    view->InitHighlighterTokens(&hl);
    struct Row {
        std::vector<std::string> texts;
        TVorHighlighterAttributes* eolAttr = nullptr;
    };
    auto pull = [&](int32_t line) {
        Row row;
        int32_t real = 0;
        int32_t start = 0;
        int32_t len = 0;
        view->SetHighlighterTokensLine(line, real, start, len);
        TVorViewToken token;
        // The guard bounds the loop in case the chain never delivers the empty end-of-line token,
        // so that a failure shows as wrong texts and not as a hang.
        for (int guard = 0; guard < 100 && view->GetNextHighlighterToken(token); ++guard) {
            if (token.ByteLength == 0) {  // the end-of-line token ends the row
                row.eolAttr = token.Attr;
                break;
            }
            row.texts.emplace_back(token.TextStart, static_cast<size_t>(token.ByteLength));
        }
        return row;
    };
    const Row first = pull(0);
    EXPECT_EQ(first.texts, (std::vector<std::string>{"a", " ", "/* b"}));
    EXPECT_EQ(first.eolAttr, hl.CommentAttr());  // the comment goes on past the line end
    const Row second = pull(1);  // starts from the state stored for line 0
    EXPECT_EQ(second.texts, (std::vector<std::string>{"c */", " ", "d"}));
    EXPECT_EQ(second.eolAttr, nullptr);
    EXPECT_EQ(view->GetDrawDividerInfo(), clNone);
    view->FinishHighlighterTokens();

    // Another editor's store scanned in between: the chain still shows its
    // own store's line and state.
    TVorEditStringList other;
    other.SetText("x\n");
    hl.AttachToLines(&other);
    hl.SetCurrentLines(&other);
    hl.ScanRanges();
    view->InitHighlighterTokens(&hl);
    const Row again = pull(1);
    EXPECT_EQ(again.texts, (std::vector<std::string>{"c */", " ", "d"}));
    // The other store was made current just before the chain was initialised, so the chain itself
    // has switched the highlighter back to its own store. It is not returned to the other one
    // afterwards; code that scans after a view has drawn must set its store again.
    EXPECT_EQ(hl.CurrentLines(), &lines);
    view->FinishHighlighterTokens();
    hl.DetachFromLines(&other);
    hl.DetachFromLines(&lines);
}

}  // namespace
}  // namespace vor
