// The line store: line access, line-count operations, storages kept in step,
// and the exact notification sequences inside and outside update brackets.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <random>
#include <string>
#include <vector>

#include "base/editor_types.h"
#include "text/edit_string_list.h"
#include "text/store_test_support.h"
#include "text/vector_lines.h"

namespace vor {
namespace {

using test::TNotificationRecorder;
using test::TTestEditor;
using Log = std::vector<std::string>;

// A storage that records the hooks it receives.
class TRecordingStorage : public TVorManagedStorageMemPod<int32_t> {
public:
    // Hook calls in the order they arrive, written like "ins(1,1)" with index and count. Tests
    // clear it between operations to look at one operation at a time.
    Log Hooks;
    // The overrides just log and do not call the base class. The rows still move with their lines,
    // as AttachedStoragesFollowEveryLineChange checks through the values it puts in the storage.
    void LineTextChanged(int32_t index, int32_t count) override {
        Hooks.push_back("text(" + std::to_string(index) + "," + std::to_string(count) + ")");
    }
    void InsertedLines(int32_t index, int32_t count) override {
        Hooks.push_back("ins(" + std::to_string(index) + "," + std::to_string(count) + ")");
    }
    void DeletedLines(int32_t index, int32_t count) override {
        Hooks.push_back("del(" + std::to_string(index) + "," + std::to_string(count) + ")");
    }
};

// Gives each test a fresh store with a recorder attached before the test body runs. Members are
// destroyed in reverse order, so the recorder goes while the store still exists; a storage or
// handler local to a test dies before both and has to be detached by the test.
class LineStoreTest : public ::testing::Test {
protected:
    // Appends to whatever the store holds, so loops over cases call Clear first; then the number
    // in "lineN" equals the 0-based index. The log is emptied even for n = 0, which also drops the
    // reports of that Clear.
    void Fill(int32_t n) {
        for (int32_t i = 0; i < n; ++i) lines.Add("line" + std::to_string(i));
        rec.Log.clear();
    }
    TVorEditStringList lines;
    TNotificationRecorder rec;
    void SetUp() override { rec.Attach(lines); }
};

// --- line access -------------------------------------------------------------------

TEST_F(LineStoreTest, ReadingOutsideTheLinesGivesNothing) {
    // Reads with an index below 0 or past the end answer an empty value and do not throw. Changing
    // calls with such an index throw, as the next test shows.
    Fill(2);
    EXPECT_EQ(lines.Strings(-1), "");
    EXPECT_EQ(lines.Strings(2), "");
    EXPECT_EQ(lines.Objects(5), nullptr);
    EXPECT_EQ(lines.GetExpandedString(9), "");
    EXPECT_TRUE(lines.GetLineFlags(-3).Empty());
    EXPECT_TRUE(rec.Log.empty());
}

TEST_F(LineStoreTest, IndexErrorsNameTheIndexAndChangeNothing) {
    Fill(3);
    // An unchanged stamp at the end shows that the refused calls did not count as changes, which
    // comparing the texts alone would not tell.
    const int64_t stamp = lines.GetTextChangeStamp();
    struct Case {
        const char* name;
        std::function<void()> op;
        const char* message;
    };
    // The bad index depends on the operation. With 3 lines, inserting at 3 would append, so 4 is
    // the first index refused there, while setting or deleting fails at 3. DeleteLines(2, 2)
    // starts on an existing line but would need index 3 as well; the message names the start of
    // the run, 2, not the first line that is absent.
    const std::vector<Case> cases = {
        {"set", [&] { lines.SetStrings(3, "x"); }, "Invalid stringlist index 3"},
        {"set negative", [&] { lines.SetStrings(-1, "x"); }, "Invalid stringlist index -1"},
        {"object", [&] { lines.SetObjects(7, nullptr); }, "Invalid stringlist index 7"},
        {"insert", [&] { lines.Insert(4, "x"); }, "Invalid stringlist index 4"},
        {"delete", [&] { lines.Delete(3); }, "Invalid stringlist index 3"},
        {"insert lines", [&] { lines.InsertLines(-1, 2); }, "Invalid stringlist index -1"},
        {"delete lines", [&] { lines.DeleteLines(2, 2); }, "Invalid stringlist index 2"},
        {"pchar", [&] { int32_t len = 0; lines.GetPChar(3, len); }, "Invalid stringlist index 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain try block is used because the message matters as well as the type. ADD_FAILURE
        // is reached when the operation returns normally.
        try {
            c.op();
            ADD_FAILURE() << "no error";
        } catch (const EVorEditStringList& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(test::LinesOf(lines), (std::vector<std::string>{"line0", "line1", "line2"}));
    EXPECT_EQ(lines.GetTextChangeStamp(), stamp);
    EXPECT_TRUE(rec.Log.empty());
}

// Edit operations do not check their lines themselves, but a line or column
// outside the text must fail before anything changes: no first line on an
// empty store, no undo item, no notification.
TEST_F(LineStoreTest, EditsAtBadPositionsFailBeforeChangingAnything) {
    struct Case {
        const char* name;
        int32_t fill;
        std::function<void()> op;
    };
    const std::vector<Case> cases = {
        {"insert at column 0 of an empty store", 0, [&] { lines.EditInsert(0, 1, "a"); }},
        {"replace at column 0 of an empty store", 0, [&] { lines.EditReplace(0, 1, 1, "a"); }},
        {"line break at column 0 of an empty store", 0, [&] { lines.EditLineBreak(0, 1); }},
        {"insert on line 2 of an empty store", 0, [&] { lines.EditInsert(1, 2, "a"); }},
        {"insert below the last line", 3, [&] { lines.EditInsert(1, 5, "a"); }},
        {"delete below the last line", 3, [&] { lines.EditDelete(1, 5, 1); }},
        {"line break below the last line", 3, [&] { lines.EditLineBreak(1, 5); }},
        {"join the last line", 3, [&] { lines.EditLineJoin(3, "--"); }},
        {"delete lines past the end", 3, [&] { lines.EditLinesDelete(3, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.Clear();
        Fill(c.fill);
        const std::vector<std::string> before = test::LinesOf(lines);
        // Emptied after the store is filled, so that CanUndo below speaks about the failing
        // operation alone.
        lines.GetUndoList()->Clear();
        EXPECT_THROW(c.op(), ERangeError);
        EXPECT_EQ(test::LinesOf(lines), before);
        EXPECT_FALSE(lines.GetUndoList()->CanUndo());
        EXPECT_TRUE(rec.Log.empty());
        // The in-edit flag must be down again after the exception, or later edits would find the
        // store still inside an edit.
        EXPECT_FALSE(lines.GetIsInEditAction());
    }
}

// Inserting or deleting no lines (or a negative number) changes, records
// and reports nothing.
TEST_F(LineStoreTest, LineRunsOfNoLinesDoNothing) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"insert none", [&] { lines.EditLinesInsert(2, 0, "t"); }},
        {"insert negative", [&] { lines.EditLinesInsert(2, -2, std::string()); }},
        {"delete none", [&] { lines.EditLinesDelete(2, 0); }},
        {"delete negative", [&] { lines.EditLinesDelete(2, -1); }},
    };
    // Filled once for all the cases: none of them may change the text, so each can start from what
    // the case before left.
    Fill(3);
    for (const auto& [name, op] : cases) {
        SCOPED_TRACE(name);
        op();
        EXPECT_EQ(test::LinesOf(lines), (std::vector<std::string>{"line0", "line1", "line2"}));
        EXPECT_FALSE(lines.GetUndoList()->CanUndo());
        EXPECT_TRUE(rec.Log.empty());
    }
}

TEST_F(LineStoreTest, PCharGivesTheStoredBytesWithoutCopying) {
    // Starts at -1 so that the 0 written for an empty store can be seen. Index 0 of an empty store
    // is answered with a null pointer and length 0, whereas index 3 of a store with 3 lines
    // throws.
    int32_t len = -1;
    EXPECT_EQ(lines.GetPChar(0, len), nullptr);
    EXPECT_EQ(len, 0);
    lines.SetText("abc\r\n\r\nxyz");
    const char* p = lines.GetPChar(0, len);
    EXPECT_EQ(std::string(p, 3), "abc");
    EXPECT_EQ(len, 3);
    // Comparing the pointers, not the characters, is what shows that no new copy is made per call.
    EXPECT_EQ(lines.GetPChar(0, len), p);  // same bytes every time
    // An empty line in a store that has lines gives a real pointer with length 0, so a null
    // pointer does not stand for an empty line.
    EXPECT_NE(lines.GetPChar(1, len), nullptr);
    EXPECT_EQ(len, 0);
    // The length is passed to the string constructor because the literal alone would end at the
    // zero byte and give "a". For the same reason callers have to use the returned length and not
    // search for a terminator.
    lines.SetStrings(0, std::string("a\0b", 3));  // any byte is kept
    p = lines.GetPChar(0, len);
    EXPECT_EQ(std::string(p, static_cast<size_t>(len)), std::string("a\0b", 3));
}

TEST_F(LineStoreTest, ObjectsAreKeptWithTheirLines) {
    TVorObject a;
    TVorObject b;
    Fill(3);
    lines.SetObjects(1, &a);
    lines.Insert(0, "new");
    EXPECT_EQ(lines.Objects(2), &a);
    lines.Delete(0);
    EXPECT_EQ(lines.Objects(1), &a);
    TVorStringList source({"s1", "s2"});
    source.SetObjects(1, &b);
    // The store holds 3 lines again here, so the two added lines get indexes 3 and 4, and the
    // object of "s2" arrives at 4. A line without an object brings a null pointer.
    lines.AddStrings(source);
    EXPECT_EQ(lines.Objects(4), &b);
    EXPECT_EQ(lines.Objects(3), nullptr);
    lines.SetCapacity(2);
    EXPECT_EQ(lines.Objects(1), &a);
    lines.Clear();
    lines.Add("again");
    EXPECT_EQ(lines.Objects(0), nullptr);
}

TEST_F(LineStoreTest, WholeTextRoundTripsAndSplitsEveryBreakKind) {
    // Two different break characters in a row form one break, two equal ones form two. In "\n\r\n"
    // the first two characters pair up and the last stands alone, which gives two empty lines. A
    // break at the very end closes its line and does not open another, so "a\r\n" is one line. The
    // bytes that are not valid UTF-8 and the zero byte must come through unchanged.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a\r\nb", {"a", "b"}},      {"a\n\rb", {"a", "b"}},   {"a\r\rb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},  {"a\r\n", {"a"}},         {"\r\n", {""}},
        {"x", {"x"}},                {"\n\r\n", {"", ""}},     {"a\rb\nc", {"a", "b", "c"}},
        {std::string("\xFF\xC3\0", 3) + "\n", {std::string("\xFF\xC3\0", 3)}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        lines.SetText(text);
        EXPECT_EQ(test::LinesOf(lines), expected);
    }
    lines.SetText("one\r\ntwo");
    // Reading the text back puts a break after the last line too, so the result can be longer than
    // what was set, but splitting it again gives the same lines.
    EXPECT_EQ(lines.Text(), "one\r\ntwo\r\n");
    lines.SetText("");
    EXPECT_EQ(lines.Count(), 0);
}

TEST_F(LineStoreTest, WholeTextSetterSplitsRandomTextsLikeTheReferenceSplitter) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 rng(42);
    const char alphabet[] = {'a', 'b', '\r', '\n', ' ', '\xC3', '\0'};
    for (size_t size : {size_t{1}, size_t{7}, size_t{100}, size_t{70000}, size_t{300000}}) {
        SCOPED_TRACE(size);
        std::string text;
        for (size_t i = 0; i < size; ++i) {
            // long runs without breaks, so that lines straddle copy chunks
            const bool breakChar = std::uniform_int_distribution<int>(0, size > 1000 ? 40 : 3)(rng) == 0;
            text += breakChar ? alphabet[2 + rng() % 2] : alphabet[rng() % 7 == 2 ? 0 : rng() % 7];
        }
        TRecordingStorage storage;
        // A storage is attached for one of the sizes, so both ways of filling the store, with and
        // without storages to keep in step, are compared with the reference splitter.
        const bool hooks = size == 70000;
        if (hooks) lines.PutRange(&storage, &storage);
        lines.SetText(text);
        const std::vector<std::string> expected = SplitLinesLfCrAsOneBreak(text);
        ASSERT_EQ(test::LinesOf(lines), expected);
        // Setting the whole text rounds the capacity up to a multiple of 16, with 16 as the least.
        // For 17 lines the integer division gives (17 + 15) / 16 = 2, so 32; for 16 lines it gives
        // 1, so 16.
        EXPECT_EQ(lines.GetCapacity(), std::max<int32_t>(16, (lines.Count() + 15) / 16 * 16));
        if (hooks) {
            EXPECT_EQ(storage.Count(), lines.Count());
            EXPECT_EQ(std::count(storage.Hooks.begin(), storage.Hooks.end(), "ins(5,1)"), 1);
            // Detached before the end of the loop body, since the store outlives this storage and
            // would keep pointing at it.
            lines.PutRange(&storage, nullptr);
        }
    }
}

// Works on the line memory directly, with a block size of 8 bytes passed as the last argument, so
// that short texts already need several blocks and the splitting points can be checked by hand.
TEST(LineMemory, LargeTextsAreSpreadOverBlocksThatEndAfterALineBreak) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::string text;
        const int n = std::uniform_int_distribution<int>(1, 120)(rng);
        // Indexes into the literal: the remainder 0 to 4 picks a, b, CR, LF or a blank, and does
        // not reach the terminator.
        for (int i = 0; i < n; ++i) text += "ab\r\n "[rng() % 5];
        TVorEditStringMemory memory;
        int32_t added = 0;
        try {
            added = memory.AppendSplitText(text, TVorLineSplitRule::LfCrAsOneBreak, 8);
        } catch (const ERangeError&) {
            // a line (with its break) longer than a block
            continue;
        }
        const std::vector<std::string> expected = SplitLinesLfCrAsOneBreak(text);
        ASSERT_EQ(added, static_cast<int32_t>(expected.size()));
        for (int32_t i = 0; i < added; ++i) EXPECT_EQ(memory.LineText(i), expected[static_cast<size_t>(i)]);
        // A loose upper limit: a block holds at least one byte of the text, so there cannot be
        // more blocks than bytes.
        EXPECT_LE(memory.BlockCount(), static_cast<int32_t>(text.size()));
    }
    TVorEditStringMemory memory;
    // The line with its break takes 11 bytes and cannot fit in a block of 8. The calls below use
    // the same memory again, so the failed append must leave no lines or blocks that would disturb
    // their counts.
    EXPECT_THROW(memory.AppendSplitText("0123456789\n", TVorLineSplitRule::LfCrAsOneBreak, 8), ERangeError);
    // "abc" and "def" take 5 bytes each with their breaks. Together they would need 10, so the
    // first block ends after "abc" and its break; "def", its break and "ghi" fill the second block
    // with 5 + 3 = 8 bytes.
    EXPECT_EQ(memory.AppendSplitText("abc\r\ndef\r\nghi", TVorLineSplitRule::LfCrAsOneBreak, 8), 3);
    EXPECT_EQ(memory.BlockCount(), 2);
}

TEST_F(LineStoreTest, WholeTextSetterReportsLikeClearAndOneAddStrings) {
    Fill(2);
    lines.SetText("a\nb\nc");
    // nrLinesModified carries the first line, the number of lines there now and the number there
    // before. Clearing reports (0,0,2) straight away, ahead of nrCleared; the range at the end
    // covers the whole call, 3 lines in place of 2. One bracket surrounds both halves.
    EXPECT_EQ(rec.Log, (Log{"nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrLineCount(0,-2)", "nrLinesModified(0,0,2)", "nrCleared", "nrLineCount(0,3)", "nrLinesModified(0,3,2)", "nrBeforeUpdateEnd",
                            "nrUpdateEnd", "nrAfterUpdateEnd"}));
}

TEST_F(LineStoreTest, SharedBlocksOutliveNoLineAndAreFreedWithTheLast) {
    lines.SetText("aaa\nbbb\nccc");
    EXPECT_EQ(lines.LineMemory().BlockCount(), 1);
    lines.SetStrings(1, lines.Strings(0) + lines.Strings(1));
    EXPECT_EQ(lines.LineMemory().BlockCount(), 2);
    EXPECT_EQ(lines.Strings(2), "ccc");
    // Removes "aaa", so "ccc" moves to index 1, which the next call deletes.
    lines.Delete(0);
    lines.Delete(1);  // the last line that pointed into the shared block
    EXPECT_EQ(lines.LineMemory().BlockCount(), 1);
    EXPECT_EQ(test::LinesOf(lines), (std::vector<std::string>{"aaabbb"}));
    // An empty text needs no block, so the store can hold a line with no block at all.
    lines.SetStrings(0, "");
    EXPECT_EQ(lines.LineMemory().BlockCount(), 0);
}

// --- storages -----------------------------------------------------------------------

TEST_F(LineStoreTest, AttachedStoragesFollowEveryLineChange) {
    Fill(3);
    TRecordingStorage storage;
    // The first argument is the key under which the storage is found again, the second the storage
    // itself. Attaching to a filled store must bring the storage to the store's count and capacity
    // at once, or the row accesses below would be out of range.
    lines.PutRange(&storage, &storage);
    EXPECT_EQ(lines.GetRange(&storage), &storage);
    EXPECT_EQ(storage.Count(), 3);
    EXPECT_EQ(storage.Capacity(), lines.GetCapacity());
    storage[1] = 11;
    storage[2] = 22;

    lines.Insert(1, "x");
    // The insertion hook comes before the text hook, so a storage already has the row when it
    // hears about the text in it.
    EXPECT_EQ(storage.Hooks, (Log{"ins(1,1)", "text(1,1)"}));
    EXPECT_EQ(storage.Count(), 4);
    EXPECT_EQ(storage[2], 11);
    storage.Hooks.clear();
    // Removes "line0" and "x". The rows holding 11 and 22 move up to 0 and 1.
    lines.DeleteLines(0, 2);
    EXPECT_EQ(storage.Hooks, (Log{"del(0,2)"}));
    EXPECT_EQ(storage[1], 22);
    storage.Hooks.clear();
    lines.SetStrings(0, "y");
    TVorStringList more({"m", "n"});
    lines.AddStrings(more);
    // AddStrings reaches storages as single lines, each with an insertion and a text hook, even
    // though handlers may get one merged count.
    EXPECT_EQ(storage.Hooks, (Log{"text(0,1)", "ins(2,1)", "text(2,1)", "ins(3,1)", "text(3,1)"}));
    storage.Hooks.clear();
    lines.SetText("p\nq");
    // Replacing the text first announces a text change for each of the 4 old lines, while their
    // rows still exist, and then one deletion for all of them. The new lines follow singly.
    EXPECT_EQ(storage.Hooks, (Log{"text(0,1)", "text(1,1)", "text(2,1)", "text(3,1)", "del(0,4)", "ins(0,1)",
                                  "text(0,1)", "ins(1,1)", "text(1,1)"}));
    EXPECT_EQ(storage.Count(), 2);
    // A null storage under the same key detaches it, which has to happen before the local storage
    // is destroyed. Looking up the key afterwards gives a null pointer.
    lines.PutRange(&storage, nullptr);
    EXPECT_EQ(lines.GetRange(&storage), nullptr);
}

// Storages must hold the right number of rows at any moment, so their hooks are called at once.
// Handlers get a held line count, which the matching deletion brings back to 0; then neither the
// count nor a modified range is sent, and the log shows the bare bracket.
TEST_F(LineStoreTest, InsertAndDeleteInOneUpdateReachStoragesButNoHandlers) {
    Fill(6);
    TRecordingStorage storage;
    lines.PutRange(&storage, &storage);
    TTestEditor editor(lines);
    rec.Log.clear();
    editor.IncreaseUpdateCount();
    lines.InsertLines(5, 2);
    lines.DeleteLines(5, 2);
    editor.DecreaseUpdateCount();
    EXPECT_EQ(rec.Log, (Log{"nrOwnerUpdateBegin", "nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd", "nrOwnerUpdateEnd"}));
    EXPECT_EQ(storage.Hooks, (Log{"ins(5,2)", "del(5,2)"}));
    lines.PutRange(&storage, nullptr);
}

// --- notification sequences ----------------------------------------------------------

TEST_F(LineStoreTest, SingleOperationsOutsideAnUpdate) {
    struct Case {
        const char* name;
        int32_t fill;
        std::function<void()> op;
        Log expected;
    };
    // Changes open a bracket of their own and send the modified range last inside it.
    // SendNotification called directly opens none and sends nrLinesModified first, with the count
    // passed on as it is, so a deletion shows as (4,-2,0). Calls with nothing to do, such as
    // clearing an empty store or inserting no lines, send nothing, not even a bracket. SetStrings
    // accepts index 0 on an empty store and adds the line.
    const std::vector<Case> cases = {
        {"set first line of empty store", 0, [&] { lines.SetStrings(0, "a"); },
         {"nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrLineCount(0,1)", "nrLinesModified(0,1,0)", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd"}},
        {"clear", 3, [&] { lines.Clear(); },
         {"nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrLineCount(0,-3)", "nrLinesModified(0,0,3)", "nrCleared", "nrLinesModified(0,0,3)", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd"}},
        {"clear empty", 0, [&] { lines.Clear(); }, {}},
        {"set line", 3, [&] { lines.SetStrings(1, "z"); },
         {"nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrLineChange(1,1)", "nrLinesModified(1,1,1)", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd"}},
        {"delete", 3, [&] { lines.Delete(2); },
         {"nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrLineCount(2,-1)", "nrLinesModified(2,0,1)", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd"}},
        {"capacity below count", 5, [&] { lines.SetCapacity(2); }, {"nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd"}},
        {"delete lines", 5, [&] { lines.DeleteLines(1, 2); },
         {"nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrLineCount(1,-2)", "nrLinesModified(1,0,2)", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd"}},
        {"insert no lines", 2, [&] { lines.InsertLines(1, 0); }, {}},
        {"view layer deletion", 6, [&] { lines.SendNotification(nrLineCount, nullptr, 4, -2); },
         {"nrLinesModified(4,-2,0)", "nrLineCount(4,-2)"}},
        {"view layer change", 6, [&] { lines.SendNotification(nrLineChange, nullptr, 4, 1); },
         {"nrLinesModified(4,1,1)", "nrLineChange(4,1)"}},
        {"mark saved", 1, [&] { lines.MarkSaved(); }, {"nrHighlightChanged(-1,-1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.Clear();
        Fill(c.fill);
        c.op();
        EXPECT_EQ(rec.Log, c.expected);
    }
}

// Within an update a line count is held back and merged with the next one while they come from the
// same sender and still describe one run. Anything that does not fit sends the held count first,
// so handlers get the changes in the order they were made. Changes inside lines whose insertion is
// still held are not reported separately, since the insertion already covers them.
TEST_F(LineStoreTest, InsideOneUpdate) {
    struct Case {
        const char* name;
        std::function<void()> op;
        Log expected;  // between the begin and the end notifications
    };
    // Used just for its address: a line count from another sender must not be merged with the
    // store's own, even when the runs touch.
    test::TVectorLines otherSender;
    const std::vector<Case> cases = {
        {"three adds merge", [&] { lines.Add("a"); lines.Add("b"); lines.Add("c"); },
         {"nrLineCount(10,3)", "nrLinesModified(10,3,0)"}},
        {"insert then delete", [&] { lines.InsertLines(5, 2); lines.DeleteLines(5, 2); }, {}},
        {"change inside inserted lines", [&] { lines.InsertLines(5, 3); lines.SetStrings(6, "x"); },
         {"nrLineCount(5,3)", "nrLinesModified(5,3,0)"}},
        {"change after inserted lines", [&] { lines.InsertLines(5, 3); lines.SetStrings(9, "x"); },
         {"nrLineCount(5,3)", "nrLineChange(9,1)", "nrLinesModified(5,5,2)"}},
        {"two senders", [&] { lines.InsertLines(5, 1); lines.SendNotification(nrLineCount, &otherSender, 6, 2); },
         {"nrLineCount(5,1)", "nrLineCount(6,2)", "nrLinesModified(5,3,0)"}},
        {"collected range", [&] { lines.SetStrings(5, "c"); lines.InsertLines(6, 2); lines.Delete(3); },
         {"nrLineChange(5,1)", "nrLineCount(6,2)", "nrLineCount(3,-1)", "nrLinesModified(3,4,3)"}},
        {"deletion inside held insertion", [&] { lines.InsertLines(2, 4); lines.DeleteLines(3, 2); },
         {"nrLineCount(2,2)", "nrLinesModified(2,2,0)"}},
        {"deletion reaching past held insertion", [&] { lines.InsertLines(2, 2); lines.DeleteLines(3, 2); },
         {"nrLineCount(2,2)", "nrLineCount(3,-2)", "nrLinesModified(2,1,1)"}},
        // one undo step for the insertion and its mark (the operation's own
        // undo block), recorded before the line edit is reported
        {"held count flushed by line edit", [&] { lines.Add("e"); lines.EditInsert(1, 1, "q"); },
         {"nrLineCount(10,1)", "nrLineChange(0,1)", "nrUndoAdded", "nrLineEdit(1,1,1,0,q)", "nrLinesModified(0,11,10)"}},
        {"clear", [&] { lines.Clear(); }, {"nrLineCount(0,-10)", "nrLinesModified(0,0,10)", "nrCleared", "nrLinesModified(0,0,10)"}},
    };
    TTestEditor editor(lines);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.Clear();
        Fill(10);
        editor.IncreaseUpdateCount();
        // The second level must not show up in the log: begin and end notifications belong to the
        // outermost update, so one pair is expected for two increases.
        editor.IncreaseUpdateCount();
        c.op();
        editor.DecreaseUpdateCount();
        editor.DecreaseUpdateCount();
        Log expected = {"nrOwnerUpdateBegin", "nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.insert(expected.end(), {"nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd", "nrOwnerUpdateEnd"});
        // the line edit records an undo item outside a block
        std::erase(rec.Log, "nrModifiedChanged");
        EXPECT_EQ(rec.Log, expected);
    }
}

// The editor sends a held line count early when it needs the handlers to be
// up to date; what follows is held or sent on its own.
TEST_F(LineStoreTest, FlushingSendsTheHeldLineCountAtOnce) {
    Fill(4);
    TTestEditor editor(lines);
    editor.IncreaseUpdateCount();
    lines.InsertLines(2, 2);
    // Drops the begin notifications. The insertion is not in the log yet, because its count is
    // still held.
    rec.Log.clear();
    lines.FlushNotificationCache();
    EXPECT_EQ(rec.Log, (Log{"nrLineCount(2,2)"}));
    lines.FlushNotificationCache();  // nothing held: nothing sent
    // Also sends nothing when no count is held, so both calls can be made without asking first.
    lines.SendCachedNotify();
    EXPECT_EQ(rec.Log, (Log{"nrLineCount(2,2)"}));
    lines.SetStrings(3, "x");  // no longer covered by a held insertion
    lines.Add("e");            // held again
    EXPECT_EQ(rec.Log, (Log{"nrLineCount(2,2)", "nrLineChange(3,1)"}));
    rec.Log.clear();
    editor.DecreaseUpdateCount();
    EXPECT_EQ(rec.Log, (Log{"nrLineCount(6,1)", "nrLinesModified(2,5,2)", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd", "nrOwnerUpdateEnd"}));
}

// The collected range is reported once, at the end of its update.
TEST_F(LineStoreTest, CollectedRangeIsNotReportedAgainAfterItsUpdate) {
    Fill(4);
    TTestEditor editor(lines);
    editor.IncreaseUpdateCount();
    lines.Delete(1);
    editor.DecreaseUpdateCount();
    // Makes sure the range was sent by the first end; otherwise its absence below would prove
    // nothing.
    ASSERT_NE(std::find(rec.Log.begin(), rec.Log.end(), "nrLinesModified(1,0,1)"), rec.Log.end());
    rec.Log.clear();
    lines.EndUpdate(&editor);  // without a begin: only the end notifications
    lines.SendSimpleNotification(nrTextBufferChanging, &lines);
    EXPECT_EQ(rec.Log, (Log{"nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd", "nrTextBufferChanging"}));
}

TEST_F(LineStoreTest, EndUpdateHandlersCannotStartNestedNotifications) {
    Fill(2);
    int calls = 0;
    // Its address tells this handler apart from others of the same owner; the value is not used.
    char tag = 0;
    lines.AddGenericHandler(nrUpdateEnd, TNotifyEvent(this, &tag, [&](TVorObject*) {
        ++calls;
        // This change ends in the same notification that is running now. Without a guard it would
        // call the handler again without end. The text is changed, but the log shows no second
        // begin and the handler runs once.
        lines.SetStrings(0, "inner");  // opens and closes a bracket of its own
    }));
    lines.SetStrings(1, "outer");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lines.Strings(0), "inner");
    EXPECT_EQ(std::count(rec.Log.begin(), rec.Log.end(), "nrBeforeUpdateBegin"), 1);
    // The handler refers to a local counter, so it has to go before the test body ends.
    lines.RemoveHandlers(this);
}

TEST_F(LineStoreTest, IgnoredReasonsAreDroppedUntilTheCounterIsBack) {
    Fill(3);
    // Ignoring is counted, not switched: after two calls with true and one with false the reason
    // is still ignored.
    lines.IgnoreSendNotification(nrLineEdit, true);
    lines.IgnoreSendNotification(nrLineEdit, true);
    lines.IgnoreSendNotification(nrLineEdit, false);
    lines.SendEditNotification(nrLineEdit, &lines, 1, 0, 1, 1, "x");
    EXPECT_TRUE(rec.Log.empty());
    lines.IgnoreSendNotification(nrLineEdit, false);
    // One call more than needed. Were the counter to go below 0, the next request to ignore would
    // just bring it back to 0 and have no effect.
    lines.IgnoreSendNotification(nrLineEdit, false);  // stops at 0
    lines.SendEditNotification(nrLineEdit, &lines, 1, 0, 1, 1, "x");
    EXPECT_EQ(rec.Log, (Log{"nrLineEdit(1,1,1,0,x)"}));
    // A line edit carries a position, counts and a text, which the simple and the range form
    // cannot pass on. They throw instead of sending something incomplete.
    EXPECT_THROW(lines.SendSimpleNotification(nrLineEdit, &lines), EVorEditError);
    EXPECT_THROW(lines.SendNotification(nrLineEdit, &lines, 0, 1), EVorEditError);
}

TEST_F(LineStoreTest, HandlersRunNewestFirstAndMayRemoveThemselves) {
    Log calls;
    char tagA = 0;
    char tagB = 0;
    TVorObject ownerA;
    TVorObject ownerB;
    const TLineRangeEvent a(&ownerA, &tagA, [&](TVorEditStrings*, int32_t, int32_t) { calls.push_back("a"); });
    // The handler takes itself off the list while the list is being walked, and the older handler
    // must still get its turn. Naming b inside its own initializer is fine, as the function runs
    // after b has been built.
    const TLineRangeEvent b(&ownerB, &tagB, [&](TVorEditStrings*, int32_t, int32_t) {
        calls.push_back("b");
        lines.RemoveGenericHandler(nrLineCount, b);
    });
    lines.AddGenericHandler(nrLineCount, a);
    lines.AddGenericHandler(nrLineCount, b);
    lines.Add("1");
    lines.Add("2");
    // The first line calls both, newest first. The second finds b gone and calls just a.
    EXPECT_EQ(calls, (Log{"b", "a", "a"}));
    lines.AddGenericHandler(nrLineCount, b);
    // Adding a handler that is already there does not make it run twice; it takes the place of the
    // newest.
    lines.AddGenericHandler(nrLineCount, a);  // moves to the end: called first
    calls.clear();
    lines.Add("3");
    EXPECT_EQ(calls, (Log{"a", "b"}));
    lines.RemoveHandlers(&ownerA);
    calls.clear();
    lines.Add("4");
    EXPECT_TRUE(calls.empty());  // b removed itself again
    // Line edits use another kind of handler with more arguments, so registering a range handler
    // for them is refused at once and not when the first edit is sent.
    EXPECT_THROW(lines.AddGenericHandler(nrLineEdit, a), EVorEditError);
}

// --- edit operations: notifications ---------------------------------------------------

TEST_F(LineStoreTest, EditOperationsInsideACommand) {
    // In the expected logs nrLineEdit gives the 1-based line and column, the bytes added or, below
    // 0, removed, the line breaks added or removed, and the text. nrLineChange and nrLineCount use
    // 0-based lines.
    struct Case {
        const char* name;
        std::vector<std::string> text;
        std::function<void()> op;
        Log expected;  // between the begin and the end notifications of the command
        std::vector<std::string> after;
    };
    // Inserting at column 10 of "abc" adds 6 blanks first, so it is reported from column 4 with 7
    // bytes. Removals report the bytes really removed: 5 asked for at column 3 gives -1. A
    // replacement counts as a removal and an insertion. Joining with a fill inserts it at column
    // 3, then removes the break at column 5. Deleting lines empties those with text before the
    // lines go. On an empty store most edits first report the created line as a break; deletion
    // creates none.
    const std::vector<Case> cases = {
        {"insert", {"abc"}, [&] { lines.EditInsert(2, 1, "xy"); }, {"nrLineChange(0,1)", "nrLineEdit(1,2,2,0,xy)"}, {"axybc"}},
        {"insert padded", {"abc"}, [&] { lines.EditInsert(10, 1, "x"); },
         {"nrLineChange(0,1)", "nrLineEdit(1,4,7,0,      x)"}, {"abc      x"}},
        {"delete", {"abcdef"}, [&] { lines.EditDelete(2, 1, 3); }, {"nrLineChange(0,1)", "nrLineEdit(1,2,-3,0,)"}, {"aef"}},
        {"delete cut at end", {"abc"}, [&] { lines.EditDelete(3, 1, 5); }, {"nrLineChange(0,1)", "nrLineEdit(1,3,-1,0,)"}, {"ab"}},
        {"delete just after end", {"abc"}, [&] { lines.EditDelete(4, 1, 2); }, {"nrLineChange(0,1)", "nrLineEdit(1,4,0,0,)"}, {"abc"}},
        {"delete past end", {"abc"}, [&] { lines.EditDelete(6, 1, 2); }, {"nrLineEdit(1,6,0,0,)"}, {"abc"}},
        {"delete nothing", {"abc"}, [&] { lines.EditDelete(1, 1, 0); }, {}, {"abc"}},
        {"replace", {"abcdef"}, [&] { lines.EditReplace(5, 1, 9, "XYZ"); },
         {"nrLineChange(0,1)", "nrLineEdit(1,5,-2,0,)", "nrLineEdit(1,5,3,0,XYZ)"}, {"abcdXYZ"}},
        {"line break", {"abcd", "z"}, [&] { lines.EditLineBreak(3, 1); },
         {"nrLineChange(0,1)", "nrLineCount(1,1)", "nrLineEdit(1,3,0,1,)"}, {"ab", "cd", "z"}},
        {"line break on empty store", {}, [&] { lines.EditLineBreak(1, 1); },
         {"nrLineCount(0,1)", "nrLineEdit(1,1,0,1,)", "nrLineCount(1,1)", "nrLineEdit(1,1,0,1,)"}, {"", ""}},
        {"insert on empty store", {}, [&] { lines.EditInsert(1, 1, "a"); },
         {"nrLineCount(0,1)", "nrLineEdit(1,1,0,1,)", "nrLineChange(0,1)", "nrLineEdit(1,1,1,0,a)"}, {"a"}},
        {"delete on empty store", {}, [&] { lines.EditDelete(1, 1, 3); }, {"nrLineEdit(1,1,0,0,)"}, {}},
        {"line join with fill", {"ab", "cd"}, [&] { lines.EditLineJoin(1, "--"); },
         {"nrLineChange(0,1)", "nrLineEdit(1,3,2,0,--)", "nrLineChange(0,1)", "nrLineCount(1,-1)", "nrLineEdit(1,5,0,-1,)"}, {"ab--cd"}},
        {"lines insert", {"a"}, [&] { lines.EditLinesInsert(1, 2, "t"); },
         {"nrLineCount(0,2)", "nrLineEdit(1,1,0,2,)", "nrLineChange(0,1)", "nrLineEdit(1,1,1,0,t)"}, {"t", "", "a"}},
        {"lines delete", {"a", "", "c", "d"}, [&] { lines.EditLinesDelete(1, 3); },
         {"nrLineChange(0,1)", "nrLineEdit(1,1,-1,0,)", "nrLineChange(2,1)", "nrLineEdit(3,1,-1,0,)", "nrLineCount(0,-3)", "nrLineEdit(1,1,0,-3,)"}, {"d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.Clear();
        for (const auto& s : c.text) lines.Add(s);
        // Built for each case after the text is in place, and before the log is cleared, so that
        // neither filling nor attaching shows up in it.
        TTestEditor editor(lines);
        rec.Log.clear();
        editor.Command(c.op);
        Log expected = {"nrOwnerUpdateBegin", "nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.insert(expected.end(), {"nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd", "nrOwnerUpdateEnd"});
        // the collected range and the undo and modified reports are checked
        // elsewhere
        Log got = rec.Log;
        // rfind with start position 0 looks for the prefix at the start of the string only, which
        // makes it a test for how the entry begins.
        std::erase_if(got, [](const std::string& s) { return s.rfind("nrLinesModified(", 0) == 0 || s == "nrUndoAdded" || s == "nrModifiedChanged"; });
        EXPECT_EQ(got, expected);
        EXPECT_EQ(test::LinesOf(lines), c.after);
    }
}

TEST_F(LineStoreTest, CommandEndsWithRangeThenUndoGroupThenEnd) {
    Fill(2);
    TTestEditor editor(lines);
    // The edit has to turn the modified flag from off to on, or nrModifiedChanged would have no
    // change to report.
    lines.SetModified(false);
    rec.Log.clear();
    editor.Command([&] { lines.EditInsert(1, 2, "q"); });
    // The modified range goes out before the update ends. The undo group is completed after the
    // outermost update has ended, so handlers of nrUndoAdded run outside the bracket and find the
    // text finished.
    EXPECT_EQ(rec.Log, (Log{"nrOwnerUpdateBegin", "nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrLineChange(1,1)", "nrLineEdit(2,1,1,0,q)", "nrLinesModified(1,1,1)", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd",
                            "nrOwnerUpdateEnd", "nrModifiedChanged", "nrUndoAdded"}));
}

// --- longest line, stamp, capacity ------------------------------------------------------

TEST_F(LineStoreTest, LongestLineFollowsChanges) {
    // Lengths are in bytes. No lines and nothing but empty lines both give 0.
    EXPECT_EQ(lines.GetLengthOfLongestLine(), 0);
    lines.SetText("\n\n");
    EXPECT_EQ(lines.GetLengthOfLongestLine(), 0);
    lines.SetText("ab\nabcd\nabc");
    EXPECT_EQ(lines.GetLengthOfLongestLine(), 4);
    // Puts 3 empty lines on top and moves "abcd" from index 1 to 4. The longest line must be
    // followed to its new place, as the next change shortens it there.
    lines.InsertLines(0, 3);
    EXPECT_EQ(lines.GetLengthOfLongestLine(), 4);
    lines.SetStrings(4, "a");
    // Shortening the longest line means looking at the others again: "abc" with 3 is now the
    // longest.
    EXPECT_EQ(lines.GetLengthOfLongestLine(), 3);
    lines.EditInsert(1, 1, "123456");
    EXPECT_EQ(lines.GetLengthOfLongestLine(), 6);
    lines.Delete(0);
    EXPECT_EQ(lines.GetLengthOfLongestLine(), 3);
}

TEST_F(LineStoreTest, TextChangeStampMovesWithEveryChangeAndWraps) {
    int64_t last = lines.GetTextChangeStamp();
    // The operations build on each other, so their order matters: the first adds the line the
    // second changes, and the insertion supplies lines for the deletions. Changing the capacity or
    // the modified flag moves the stamp too, so a new stamp does not prove that the text differs.
    const std::vector<std::function<void()>> ops = {
        [&] { lines.Add("a"); },        [&] { lines.SetStrings(0, "b"); }, [&] { lines.InsertLines(0, 2); },
        [&] { lines.DeleteLines(0, 1); }, [&] { lines.SetCapacity(40); }, [&] { lines.Delete(0); },
        [&] { lines.SetModified(true); }, [&] { lines.Clear(); },
    };
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(i);
        ops[i]();
        // Tests for a difference, not for a larger value; users of the stamp should compare it the
        // same way.
        EXPECT_NE(lines.GetTextChangeStamp(), last);
        last = lines.GetTextChangeStamp();
    }
    TVorObject obj;
    lines.Add("x");
    last = lines.GetTextChangeStamp();
    lines.SetObjects(0, &obj);
    // Objects are not part of the text, so setting one leaves the stamp alone and does not make
    // results kept for this stamp stale.
    EXPECT_EQ(lines.GetTextChangeStamp(), last);
}

TEST_F(LineStoreTest, FailingHandlersPropagateAndLeaveNoBracketOpen) {
    Fill(2);
    char tag = 0;
    // Runs in the middle of an edit, after the line has changed but before the edit and its
    // bracket are finished.
    lines.AddGenericHandler(nrLineChange, TLineRangeEvent(this, &tag, [](TVorEditStrings*, int32_t, int32_t) {
        throw std::runtime_error("handler failed");
    }));
    EXPECT_THROW(lines.EditInsert(1, 1, "x"), std::runtime_error);
    EXPECT_FALSE(lines.GetIsInEditAction());
    EXPECT_FALSE(lines.IsUpdating());
    // There is no rollback: a caller that catches the exception has to reckon with the new text.
    EXPECT_EQ(lines.Strings(0), "xline0");  // the change itself was made
    lines.RemoveHandlers(this);
    rec.Log.clear();
    lines.SetStrings(1, "y");
    // The full bracket is the real check. If the failed edit had left an update open, this change
    // would count as nested and its begin and end notifications would be missing.
    EXPECT_EQ(rec.Log, (Log{"nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrLineChange(1,1)", "nrLinesModified(1,1,1)", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd"}));
    EXPECT_THROW(lines.EditInsert(0, 1, "x"), ERangeError);  // byte columns start at 1
    EXPECT_FALSE(lines.GetIsInEditAction());
}

// Single adds grow a full store by 16 up to and including a capacity of 64, and by a quarter above
// it: 16, 32, 48, 64, 80, then 80 + 20 = 100. Room for a known number of lines follows another
// rule, seen at the end.
TEST_F(LineStoreTest, CapacityGrowsInSteps) {
    for (int i = 0; i < 16; ++i) lines.Add("x");
    EXPECT_EQ(lines.GetCapacity(), 16);
    lines.Add("x");
    EXPECT_EQ(lines.GetCapacity(), 32);
    while (lines.Count() < 80) lines.Add("x");
    EXPECT_EQ(lines.GetCapacity(), 80);
    lines.Add("x");
    EXPECT_EQ(lines.GetCapacity(), 100);
    TVorStringList more(std::vector<std::string>(5, "y"));
    lines.Clear();
    lines.AddStrings(more);
    EXPECT_EQ(lines.GetCapacity(), 16);
    lines.InsertLines(0, 20);
    // Inserting a run of lines takes exactly the room needed, 5 + 20 = 25, with no rounding to a
    // step.
    EXPECT_EQ(lines.GetCapacity(), 25);
}

TEST_F(LineStoreTest, DisplayViewAndEditorsAreAttached) {
    ASSERT_NE(lines.GetDisplayView(), nullptr);
    TVorObject e1;
    TVorObject e2;
    lines.AttachVorEdit(&e1);
    lines.AttachVorEdit(&e2);
    // Attaching the same editor twice counts once, so the single detach below removes it
    // completely and the other editor moves to index 0.
    lines.AttachVorEdit(&e1);
    EXPECT_EQ(lines.AttachedVorEditCount(), 2);
    lines.DetachVorEdit(&e1);
    EXPECT_EQ(lines.AttachedVorEdits(0), &e2);
    EXPECT_THROW(lines.AttachedVorEdits(1), ERangeError);
}

// A line number far outside the lines (down to the smallest 32-bit value)
// is refused before anything is computed from it: the index error names the
// line's 0-based index, and nothing is changed, recorded or sent.
TEST_F(LineStoreTest, EditOperationsRefuseLinesOutsideTheStore) {
    // Taking 1 from this value overflows in 32 bits. It checks that the range test comes before
    // any arithmetic on the line number.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Row {
        const char* name;
        std::function<void(int32_t)> edit;
    };
    const std::vector<Row> rows = {
        {"insert", [&](int32_t y) { lines.EditInsert(1, y, "x"); }},
        {"delete", [&](int32_t y) { lines.EditDelete(1, y, 1); }},
        {"replace", [&](int32_t y) { lines.EditReplace(1, y, 1, "x"); }},
        {"line break", [&](int32_t y) { lines.EditLineBreak(1, y); }},
        {"line join", [&](int32_t y) { lines.EditLineJoin(y, ""); }},
        {"lines insert", [&](int32_t y) { lines.EditLinesInsert(y, 1, "x"); }},
        {"lines delete", [&](int32_t y) { lines.EditLinesDelete(y, 1); }},
    };
    for (const Row& row : rows) {
        for (int32_t y : {kMin, kMin + 1, -5, 0}) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(y));
            lines.Clear();
            Fill(3);
            // Clear and Fill do not empty the undo list here, so the number of groups is compared
            // before and after.
            const int32_t undoGroups = lines.GetUndoList()->GroupCount();
            try {
                row.edit(y);
                ADD_FAILURE() << "no error";
            } catch (const EVorEditStringList& e) {
                EXPECT_EQ(std::string(e.what()), "Invalid stringlist index " + std::to_string(int64_t{y} - 1));
            }
            EXPECT_EQ(lines.Count(), 3);
            EXPECT_EQ(lines.Strings(0), "line0");
            EXPECT_EQ(lines.GetUndoList()->GroupCount(), undoGroups);
            EXPECT_TRUE(rec.Log.empty());
            EXPECT_FALSE(lines.GetIsInEditAction());
        }
    }
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// Gives every inserted row a fresh tag, so that the rows show where lines
// moved; records the hooks as well.
class TTagStorage : public TVorManagedStorageMemPod<int64_t> {
public:
    Log Hooks;
    // Must start at the same value as the counter in the test below, which predicts the tags by
    // counting along. It is not set back when the store is cleared, so no tag is given twice.
    int64_t NextTag = 1;
    void LineTextChanged(int32_t index, int32_t count) override { Note("text", index, count); }
    void InsertedLines(int32_t index, int32_t count) override {
        Note("ins", index, count);
        for (int32_t i = index; i < index + count; ++i) Item(i) = NextTag++;
    }
    void DeletedLines(int32_t index, int32_t count) override { Note("del", index, count); }

private:
    void Note(const char* what, int32_t index, int32_t count) {
        Hooks.push_back(std::string(what) + "(" + std::to_string(index) + "," + std::to_string(count) + ")");
    }
};

// Random line-count and text changes on a store with storages attached,
// mostly near the place of the change before and sometimes far from it,
// compared with plain vectors: texts, objects, the storages' rows, the hooks
// they receive, and the capacities the growth and shrink rules give.
TEST(LineStoreGap, RandomChangesKeepLinesStoragesAndCapacitiesInStep) {
    std::mt19937 rng(99);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TVorEditStringList store;
    TTagStorage tags;
    TVorManagedStorageMemT<std::string> copies;  // a typed storage alongside
    // Its address serves as the key of the second storage; the value is not used.
    int keyCopies = 0;
    store.PutRange(&tags, &tags);
    store.PutRange(&keyCopies, &copies);

    std::vector<std::string> texts;
    std::vector<int64_t> rowTags;
    std::vector<TVorObject*> objects;
    std::vector<TVorObject> owners(4);
    int32_t capacity = 0;
    int64_t nextTag = 1;
    int last = 0;
    Log expectedHooks;
    // The shrink rule after a deletion, to be called once the lines are gone from the model. Above
    // a capacity of 16 and less than half full, half the line count is given back: capacity 80
    // with 39 lines left becomes 80 - 19 = 61. With no lines left nothing is given back, so
    // deleting the last line keeps the capacity, unlike Clear.
    auto shrink = [&] {
        const auto count = static_cast<int32_t>(texts.size());
        if (capacity > 16 && 2 * count < capacity) capacity -= count / 2;
    };
    auto note = [&](const char* what, int index, int count) {
        expectedHooks.push_back(std::string(what) + "(" + std::to_string(index) + "," + std::to_string(count) + ")");
    };

    for (int step = 0; step < 3000; ++step) {
        const auto count = static_cast<int>(texts.size());
        // Staying within 2 lines of the last change mimics typing, while one step in ten jumps
        // anywhere. The clamp is needed because the last place may lie past the end after
        // deletions or a Clear. The result may equal the count, which is valid for insertions; the
        // other branches limit it to the last line.
        const int near = std::clamp(last + pick(-2, 2), 0, count);
        const int where = pick(0, 9) == 0 ? pick(0, count) : near;
        const int kind = pick(0, 99);
        // The branches that need a line test for one. On an empty store, numbers from 30 to 54
        // therefore fall through to the insertion of several lines, and those from 65 up do
        // nothing.
        if (kind < 30) {
            const std::string text = pick(0, 5) == 0 ? std::string() : "line " + std::to_string(step);
            store.Insert(where, text);
            // Uses the count from before the insertion: the store grows when it is full, not when
            // it becomes full. From 64 it still grows by 16, from 80 by a quarter.
            if (count == capacity) capacity += capacity > 64 ? capacity / 4 : 16;
            texts.insert(texts.begin() + where, text);
            rowTags.insert(rowTags.begin() + where, nextTag++);
            objects.insert(objects.begin() + where, nullptr);
            note("ins", where, 1);
            // An inserted line has a text hook even when its text is empty.
            note("text", where, 1);
            last = where;
        } else if (kind < 55 && count > 0) {
            const int index = std::min(where, count - 1);
            store.Delete(index);
            texts.erase(texts.begin() + index);
            rowTags.erase(rowTags.begin() + index);
            objects.erase(objects.begin() + index);
            shrink();
            note("del", index, 1);
            last = index;
        } else if (kind < 65) {
            const int n = pick(1, 30);
            store.InsertLines(where, n);
            capacity = std::max(capacity, count + n);
            texts.insert(texts.begin() + where, static_cast<size_t>(n), std::string());
            // Inserts from top to bottom, so that the tags rise with the rows in the same way as
            // the storage hands them out.
            for (int i = 0; i < n; ++i) rowTags.insert(rowTags.begin() + where + i, nextTag++);
            objects.insert(objects.begin() + where, static_cast<size_t>(n), nullptr);
            // No text hook is expected: these lines arrive empty, without a text being set.
            note("ins", where, n);
            last = where;
        } else if (kind < 75 && count > 0) {
            const int index = std::min(where, count - 1);
            // The run is cut to the lines that are left from this index on, as a longer one would
            // be refused.
            const int n = pick(1, std::min(30, count - index));
            store.DeleteLines(index, n);
            texts.erase(texts.begin() + index, texts.begin() + index + n);
            rowTags.erase(rowTags.begin() + index, rowTags.begin() + index + n);
            objects.erase(objects.begin() + index, objects.begin() + index + n);
            shrink();
            note("del", index, n);
            last = index;
        } else if (kind < 90 && count > 0) {
            const int index = std::min(where, count - 1);
            const std::string text = std::string(static_cast<size_t>(pick(0, 3)), 'x') + std::to_string(step);
            store.SetStrings(index, text);
            texts[static_cast<size_t>(index)] = text;
            note("text", index, 1);
            last = index;
        } else if (kind < 97 && count > 0) {
            const int index = std::min(where, count - 1);
            TVorObject* object = pick(0, 2) == 0 ? nullptr : &owners[static_cast<size_t>(pick(0, 3))];
            // Nothing is noted for the hooks. As the complete logs are compared below, a hook
            // called for an object would be found.
            store.SetObjects(index, object);
            objects[static_cast<size_t>(index)] = object;
        } else if (count > 0 && pick(0, 3) == 0) {
            store.Clear();
            // Clearing announces a text change for each old line before the single deletion, using
            // the count from before.
            for (int i = 0; i < count; ++i) note("text", i, 1);
            note("del", 0, count);
            texts.clear();
            rowTags.clear();
            objects.clear();
            // Clear gives up all the room, also where deleting the same lines would have kept
            // some.
            capacity = 0;
        }
        // Neither log is emptied, so this compares the whole history at each step, and a surplus
        // or missing hook stops the test at the step that caused it.
        ASSERT_EQ(tags.Hooks, expectedHooks) << step;
        // Has to hold before the loop below, which indexes the model with the store's line count.
        ASSERT_EQ(store.GetCount(), static_cast<int32_t>(texts.size())) << step;
        ASSERT_EQ(store.GetCapacity(), capacity) << step;
        ASSERT_EQ(tags.Capacity(), capacity) << step;
        ASSERT_EQ(copies.Capacity(), capacity) << step;
        ASSERT_EQ(tags.Count(), store.GetCount()) << step;
        for (int32_t i = 0; i < store.GetCount(); ++i) {
            const auto row = static_cast<size_t>(i);
            ASSERT_EQ(store.LineView(i), texts[row]) << step << " line " << i;
            ASSERT_EQ(store.Objects(i), objects[row]) << step << " line " << i;
            ASSERT_EQ(tags.Item(i), rowTags[row]) << step << " line " << i;
        }
        // the typed storage follows the same rows: mark them and check later
        if (store.GetCount() > 0) {
            const int32_t probe = pick(0, store.GetCount() - 1);
            // Writes the row's tag into the other storage. Tags are unique, so if the two storages
            // later move a row differently, the text and the tag beside it no longer match. Rows
            // without a mark are empty and are skipped.
            copies.Item(probe) = "tag " + std::to_string(tags.Item(probe));
            for (int32_t i = 0; i < store.GetCount(); ++i) {
                const std::string& c = copies.Item(i);
                if (!c.empty()) {
                    ASSERT_EQ(c, "tag " + std::to_string(tags.Item(i))) << step << " line " << i;
                }
            }
        }
    }
    // Both storages were declared after the store and are destroyed before it, so they are
    // detached first.
    store.PutRange(&tags, nullptr);
    store.PutRange(&keyCopies, nullptr);
}

}  // namespace
}  // namespace vor
