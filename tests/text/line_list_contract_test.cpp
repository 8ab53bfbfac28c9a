// The line-list contract that the caret and selection rely on, run over both
// the real line store and the small vector list the model tests use instead
// of it, so that the two cannot drift apart: the text each edit operation
// leaves, what it returns, and the nrLineEdit notifications it sends.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "text/edit_string_list.h"
#include "text/vector_lines.h"

namespace vor {
namespace {

using Lines = std::vector<std::string>;

struct EditCase {
    const char* name;
    Lines before;
    std::function<std::string(TVorEditStringListBase&)> edit;  // answers what the operation returned
    Lines after;
    std::string returned;
    std::vector<std::string> lineEdits;  // as the recorder writes them
};

const std::vector<EditCase>& EditCases() {
    using L = TVorEditStringListBase;
    static const std::vector<EditCase> cases = {
        {"insert inside a line", {"abc"}, [](L& l) { l.EditInsert(2, 1, "XY"); return ""; }, {"aXYbc"}, "",
         {"nrLineEdit(1,2,2,0,XY)"}},
        {"insert after the end pads with spaces", {"ab"}, [](L& l) { l.EditInsert(5, 1, "Z"); return ""; },
         {"ab  Z"}, "", {"nrLineEdit(1,3,3,0,  Z)"}},
        // The first line of an empty list is an inserted line of its own (so
        // that undo gives the empty text back).
        {"insert into an empty list", {}, [](L& l) { l.EditInsert(1, 1, "a"); return ""; }, {"a"}, "",
         {"nrLineEdit(1,1,0,1,)", "nrLineEdit(1,1,1,0,a)"}},
        {"delete inside a line", {"abcdef"}, [](L& l) { return l.EditDelete(2, 1, 3); }, {"aef"}, "bcd",
         {"nrLineEdit(1,2,-3,0,)"}},
        // The count is what was removed, not what was asked for: positions
        // after the line's end must not move for bytes that were never there.
        {"delete across the end", {"abc"}, [](L& l) { return l.EditDelete(2, 1, 10); }, {"a"}, "bc",
         {"nrLineEdit(1,2,-2,0,)"}},
        {"delete just after the end", {"ab"}, [](L& l) { return l.EditDelete(3, 1, 2); }, {"ab"}, "",
         {"nrLineEdit(1,3,0,0,)"}},
        {"delete after the end", {"ab"}, [](L& l) { return l.EditDelete(5, 1, 2); }, {"ab"}, "",
         {"nrLineEdit(1,5,0,0,)"}},
        {"delete nothing", {"ab"}, [](L& l) { return l.EditDelete(1, 1, 0); }, {"ab"}, "", {}},
        {"replace", {"abcdef"}, [](L& l) { return l.EditReplace(2, 1, 2, "XYZ"); }, {"aXYZdef"}, "bc",
         {"nrLineEdit(1,2,-2,0,)", "nrLineEdit(1,2,3,0,XYZ)"}},
        {"replace cut at the end", {"abc"}, [](L& l) { return l.EditReplace(3, 1, 5, "Q"); }, {"abQ"}, "c",
         {"nrLineEdit(1,3,-1,0,)", "nrLineEdit(1,3,1,0,Q)"}},
        {"line break", {"abcd"}, [](L& l) { l.EditLineBreak(3, 1); return ""; }, {"ab", "cd"}, "",
         {"nrLineEdit(1,3,0,1,)"}},
        {"replace after the end", {"ab"}, [](L& l) { return l.EditReplace(4, 1, 3, "Q"); }, {"ab Q"}, "",
         {"nrLineEdit(1,3,0,0,)", "nrLineEdit(1,3,2,0, Q)"}},
        {"line break in an empty list", {}, [](L& l) { l.EditLineBreak(1, 1); return ""; }, {"", ""}, "",
         {"nrLineEdit(1,1,0,1,)", "nrLineEdit(1,1,0,1,)"}},
        {"join with fill text", {"ab", "cd", "e"}, [](L& l) { l.EditLineJoin(1, "  "); return ""; },
         {"ab  cd", "e"}, "", {"nrLineEdit(1,3,2,0,  )", "nrLineEdit(1,5,0,-1,)"}},
        {"lines inserted with text", {"a", "b"}, [](L& l) { l.EditLinesInsert(2, 2, "x"); return ""; },
         {"a", "x", "", "b"}, "", {"nrLineEdit(2,1,0,2,)", "nrLineEdit(2,1,1,0,x)"}},
        {"lines deleted", {"a", "bb", "c", "d"}, [](L& l) { l.EditLinesDelete(2, 2); return ""; }, {"a", "d"}, "",
         {"nrLineEdit(2,1,-2,0,)", "nrLineEdit(3,1,-1,0,)", "nrLineEdit(2,1,0,-2,)"}},
    };
    return cases;
}

template <class T>
class LineListContract : public ::testing::Test {
protected:
    static Lines LinesOf(TVorEditStringListBase& list) {
        Lines out;
        for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetString(i));
        return out;
    }
};

using LineLists = ::testing::Types<TVorEditStringList, test::TVectorLines>;
TYPED_TEST_SUITE(LineListContract, LineLists);

TYPED_TEST(LineListContract, EditOperationsLeaveTextAndNotify) {
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        TypeParam list;
        for (const std::string& s : c.before) list.Add(s);
        test::TNotificationRecorder recorder;
        recorder.Attach(list);
        const std::string returned = c.edit(list);
        list.FlushNotificationCache();
        EXPECT_EQ(this->LinesOf(list), c.after);
        EXPECT_EQ(returned, c.returned);
        std::vector<std::string> lineEdits;
        for (const std::string& e : recorder.Log)
            if (e.rfind("nrLineEdit(", 0) == 0) lineEdits.push_back(e);
        EXPECT_EQ(lineEdits, c.lineEdits);
        EXPECT_FALSE(list.GetIsInEditAction());
        list.RemoveHandlers(&recorder);
    }
}

TYPED_TEST(LineListContract, ReadingOutsideTheLines) {
    TypeParam list;
    int32_t len = -1;
    EXPECT_EQ(list.GetPChar(0, len), nullptr);
    EXPECT_EQ(len, 0);
    list.Add("ab");
    EXPECT_EQ(list.GetString(1), "");
    EXPECT_EQ(list.GetString(-1), "");
    EXPECT_EQ(list.GetObject(5), nullptr);
    const char* p = list.GetPChar(0, len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, static_cast<size_t>(len)), "ab");
}

TYPED_TEST(LineListContract, StringListOperationsNotify) {
    TypeParam list;
    test::TNotificationRecorder recorder;
    recorder.Attach(list);
    list.Clear();  // nothing to clear: no notification
    list.SetStrings(0, "first");  // index 0 of an empty list appends
    list.FlushNotificationCache();
    EXPECT_EQ(this->LinesOf(list), (Lines{"first"}));
    recorder.Log.clear();
    list.SetStrings(0, "changed");
    list.FlushNotificationCache();
    std::vector<std::string> changes;
    for (const std::string& e : recorder.Log)
        if (e.rfind("nrLineChange(", 0) == 0) changes.push_back(e);
    EXPECT_EQ(changes, (std::vector<std::string>{"nrLineChange(0,1)"}));
    recorder.Log.clear();
    list.Clear();
    list.FlushNotificationCache();
    std::vector<std::string> clearing;
    for (const std::string& e : recorder.Log)
        if (e.rfind("nrLineCount(", 0) == 0 || e == "nrCleared") clearing.push_back(e);
    EXPECT_EQ(clearing, (std::vector<std::string>{"nrLineCount(0,-1)", "nrCleared"}));
    list.RemoveHandlers(&recorder);
}

// Character stepping and column conversion, which the caret and selection
// use on every move, answer the same on both lists for every position.
TEST(LineListsAgree, CharacterSteppingAndColumns) {
    const Lines texts = {
        "plain",
        "a\xC3\xA9\xCC\x83" "b",      // e acute with a combining tilde
        "\tx\ty",                       // tabs
        "\xE6\x97\xA5\xE6\x9C\xAC",  // two CJK characters
        "\xFF\xFE\xC3",                 // invalid UTF-8
        "",
    };
    TVorEditStringList store;
    test::TVectorLines vec;
    for (const std::string& t : texts) {
        store.Add(t);
        vec.Add(t);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(texts.size()); ++i) {
        const std::string& line = texts[static_cast<size_t>(i)];
        SCOPED_TRACE(testing::PrintToString(line));
        const auto len = static_cast<int32_t>(line.size());
        for (int32_t pos = 1; pos <= len + 2; ++pos) {
            for (uint32_t flags = 0; flags < 8; ++flags) {
                ASSERT_EQ(store.DoBytePosIsAtChar(line, pos, flags), vec.DoBytePosIsAtChar(line, pos, flags))
                    << pos << " flags " << flags;
                ASSERT_EQ(store.DoBytePosAdjustToChar(line, pos, flags), vec.DoBytePosAdjustToChar(line, pos, flags))
                    << pos << " flags " << flags;
                for (int32_t chars = -3; chars <= 3; ++chars)
                    ASSERT_EQ(store.DoBytePosAddChars(line, pos, chars, flags),
                              vec.DoBytePosAddChars(line, pos, chars, flags))
                        << pos << " by " << chars << " flags " << flags;
            }
            ASSERT_EQ(store.LogicalToPhysicalPos({pos, i + 1}), vec.LogicalToPhysicalPos({pos, i + 1})) << pos;
            ASSERT_EQ(store.PhysicalToLogicalPos({pos, i + 1}), vec.PhysicalToLogicalPos({pos, i + 1})) << pos;
        }
    }
}

}  // namespace
}  // namespace vor
