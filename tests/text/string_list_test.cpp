/*
 * Checks the splitting of text into lines and the string list built on lines: nested update
 * brackets, edits that carry each string's object along, joining with a chosen line break, and
 * index bounds.
 */
#include "text/string_list.h"

#include <gtest/gtest.h>

#include "base/range_error.h"

namespace vor {
namespace {

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

TEST(SplitLinesLfCrAsOneBreak, LineBreakRules) {
    // Two bytes make one break only when they differ, paired from the left: in "a\r\n\rb" CR LF
    // goes first and the lone CR ends an empty line.
    const SplitCase cases[] = {
        {"CR LF is one break", "a\r\nb", {"a", "b"}},
        {"LF CR is one break", "a\n\rb", {"a", "b"}},
        {"CR CR is two breaks", "a\r\rb", {"a", "", "b"}},
        {"LF LF is two breaks", "a\n\nb", {"a", "", "b"}},
        {"trailing break adds no line", "a\r\n", {"a"}},
        {"only a break", "\r\n", {""}},
        {"empty text", "", {}},
        {"no break", "abc", {"abc"}},
        {"CR LF CR is a break and a break", "a\r\n\rb", {"a", "", "b"}},
        {"lone CR and LF", "a\rb\nc", {"a", "b", "c"}},
        {"zero bytes are text", std::string("a\0b", 3), {std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLinesLfCrAsOneBreak(c.text), c.lines) << c.name;
}

// Records each call of the protected hook, so a test sees both how often it ran and with which
// value.
class CountingList : public TVorStringList {
public:
    std::vector<bool> States;

protected:
    void SetUpdateState(bool updating) override { States.push_back(updating); }
};

TEST(TVorStringList, UpdateBracketNestsAndCallsHookAtOutermostOnly) {
    CountingList list;
    list.BeginUpdate();
    list.BeginUpdate();
    list.EndUpdate();
    // Two begins and one end leave the bracket open, so no false has come yet.
    EXPECT_EQ(list.States, std::vector<bool>({true}));
    list.EndUpdate();
    EXPECT_EQ(list.States, std::vector<bool>({true, false}));
    list.EndUpdate();  // unmatched: nothing
    EXPECT_EQ(list.States.size(), 2u);
    EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(TVorStringList, EditingAndText) {
    TVorStringList list({"one", "two"});
    TVorObject obj;
    EXPECT_EQ(list.Add("three"), 2);
    list.Insert(0, "zero");
    list.SetObjects(1, &obj);
    // The list is now zero, one, two, three, so index 3 is "three".
    list.Delete(3);
    EXPECT_EQ(list.Text(), "zero\r\none\r\ntwo\r\n");
    EXPECT_EQ(list.Objects(1), &obj);
    list.SetLineBreak("\n");
    EXPECT_EQ(list.Text(), "zero\none\ntwo\n");

    TVorStringList copy;
    copy.AddStrings(list);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Objects(1), &obj);

    // The list's own break is still LF, yet CR LF splits once.
    list.SetText("x\r\ny");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(1), "y");
}

TEST(TVorStringList, IndexErrorsThrow) {
    TVorStringList list({"a"});
    EXPECT_THROW(list.Strings(1), ERangeError);
    EXPECT_THROW(list.Strings(-1), ERangeError);
    EXPECT_THROW(list.Insert(2, "x"), ERangeError);
    EXPECT_THROW(list.Delete(1), ERangeError);
    // Inserting at the count appends; only past it is an error.
    EXPECT_NO_THROW(list.Insert(1, "b"));
}

}  // namespace
}  // namespace vor
