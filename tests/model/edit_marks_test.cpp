// Marks and bookmarks on the real line store, through the test editor's
// view: following edits, the per-line tree, sorting, reports, iteration,
// and every destruction order.

#include "model/edit_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/range_error.h"
#include "model/lines_handlers.h"
#include "model/test_edit_base.h"

namespace vor {
namespace {

using test::TTestVorEdit;

// Gives each test one editor with 20 numbered lines and records what its mark list reports. The
// editor owns the list and the list owns the marks in it, so a mark that was removed from the
// list, or was refused by it, is left for the test to delete.
class MarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Some tests call SetUp again inside a loop to get fresh text. The new editor is built
        // before the assignment destroys the old one with its marks, so mark pointers from the
        // earlier round are dead after this line. Entries in reports are not cleared.
        edit = std::make_unique<TTestVorEdit>();
        std::vector<std::string> text;
        for (int i = 1; i <= 20; ++i) text.push_back("line " + std::to_string(i) + " with text");
        edit->SetText(text);
        list = edit->GetMarks();
        // The pair of this and &tag identifies the handler, so it can be unregistered later with a
        // null function. The filter has its six low bits set and lets through each of the kinds
        // the tests check.
        list->RegisterChangeHandler(TVorEditMarkChangeEvent(this, &tag, [this](TVorEditMark* m, TVorEditMarkChangeKinds k) {
            reports.push_back({m, k});
        }), TVorEditMarkChangeKinds::FromBits(0x3F));
    }
    void TearDown() override {
        // A test may have reset the editor already; resetting an empty pointer does nothing.
        edit.reset();  // frees the marks still in its list
    }
    // Line and column are set before Add, so the list files the mark under its final line and
    // reports a single mckAdded, with no mckLine or mckColumn. The returned pointer does not own
    // the mark.
    TVorEditMark* AddMark(int32_t line, int32_t column) {
        auto* m = new TVorEditMark(edit.get());
        m->SetLine(line);
        m->SetColumn(column);
        list->Add(m);
        return m;
    }
    TVorEditStrings& Lines() { return *edit->Top(); }
    // The mark may be freed after it was reported, so the pointer serves to compare identity and
    // should not be followed.
    struct Report {
        TVorEditMark* mark;
        TVorEditMarkChangeKinds kinds;
    };

    std::unique_ptr<TTestVorEdit> edit;
    // Borrowed from edit: it dies with the editor and is fetched again by each SetUp.
    TVorEditMarkList* list = nullptr;
    std::vector<Report> reports;
    // Its address is what counts, as one half of the handler's key.
    char tag = 0;
};

TEST_F(MarksTest, ALineBreakBeforeTheColumnMovesTheMarkDown) {
    struct Case {
        int32_t breakColumn;
        TPoint expected;
    };
    const Case cases[] = {{2, {3, 6}}, {4, {4, 5}}, {7, {4, 5}}};
    for (const Case& c : cases) {
        SetUp();
        TVorEditMark* m = AddMark(5, 4);
        TVorEditMark* later = AddMark(9, 1);
        Lines().EditLineBreak(c.breakColumn, 5);
        EXPECT_EQ(m->Line(), c.expected.y) << c.breakColumn;
        EXPECT_EQ(m->Column(), c.expected.x) << c.breakColumn;
        // A mark on a lower line shifts by one whatever the break column is.
        EXPECT_EQ(later->Line(), 10);
        if (c.breakColumn == 2) {
            // OldLine still gives the line the mark stood on before the edit moved it.
            EXPECT_EQ(m->OldLine(), 5);
        }
    }
}

TEST_F(MarksTest, JoiningALineAppendsItsMarksAtTheJoinColumn) {
    Lines().PutString(4, "0123456789");  // line 5, length 10
    TVorEditMark* m = AddMark(6, 3);
    Lines().EditLineJoin(5, "");
    EXPECT_EQ(m->Line(), 5);
    EXPECT_EQ(m->Column(), 13);
}

TEST_F(MarksTest, DeletedLinesGatherTheirMarksOnTheDeletionLine) {
    TVorEditMark* at5 = AddMark(5, 4);
    TVorEditMark* at6 = AddMark(6, 3);
    TVorEditMark* at7 = AddMark(7, 2);
    TVorEditMark* at8 = AddMark(8, 6);
    TVorEditMark* at9 = AddMark(9, 2);
    // The notification of deleting lines 5 to 7: line 5, column 1, -3.
    list->LinesEdited(&Lines(), 5, 1, 0, -3, "");
    const std::vector<std::pair<TVorEditMark*, TPoint>> expected = {
        {at5, {4, 5}}, {at6, {1, 5}}, {at7, {1, 5}}, {at8, {6, 5}}, {at9, {2, 6}}};
    for (const auto& [m, p] : expected) {
        EXPECT_EQ(m->Line(), p.y);
        EXPECT_EQ(m->Column(), p.x);
    }
    EXPECT_EQ(list->GetLine(5)->Count(), 4);
    EXPECT_EQ(list->Count(), 5);
}

TEST_F(MarksTest, DeletingLinesThroughTheStoreKeepsEveryMark) {
    TVorEditMark* at6 = AddMark(6, 3);
    TVorEditMark* at9 = AddMark(9, 2);
    Lines().EditLinesDelete(5, 3);
    EXPECT_EQ(at6->Line(), 5);
    EXPECT_EQ(at9->Line(), 6);
    EXPECT_EQ(list->Count(), 2);
}

TEST_F(MarksTest, BytesInsertedOrDeletedInTheLineShiftLaterColumns) {
    struct Case {
        bool insert;
        int32_t column;
        int32_t expected;
    };
    // The edit is at column 4 and covers three bytes. A mark at 4 stays in both directions.
    // Inserting moves 5 to 8; deleting moves 9 to 6, while 6 would become 3 and is held at the
    // edit column, 4.
    const Case cases[] = {{true, 4, 4}, {true, 5, 8}, {false, 6, 4}, {false, 9, 6}, {false, 4, 4}};
    for (const Case& c : cases) {
        SetUp();
        TVorEditMark* m = AddMark(5, c.column);
        if (c.insert)
            Lines().EditInsert(4, 5, "abc");
        else
            Lines().EditDelete(4, 5, 3);
        EXPECT_EQ(m->Column(), c.expected) << c.insert << " " << c.column;
        EXPECT_EQ(m->Line(), 5);
    }
}

TEST_F(MarksTest, ALineBreakBeforeAllMarksReportsEveryMarkFromTheFoundLine) {
    TVorEditMark* a = AddMark(5, 2);
    TVorEditMark* b = AddMark(5, 8);
    TVorEditMark* c = AddMark(12, 1);
    // Drops the mckAdded reports from the setup so that just the reports of the line break are
    // compared.
    reports.clear();
    Lines().EditLineBreak(5, 5);  // b moves, a stays, c shifts
    std::vector<TVorEditMark*> lineReports;
    for (const Report& r : reports) {
        EXPECT_EQ(r.kinds, TVorEditMarkChangeKinds{mckLine});
        lineReports.push_back(r.mark);
    }
    // Both lists are sorted by address, so the test accepts any report order but still catches a
    // mark that is missing or reported twice.
    std::sort(lineReports.begin(), lineReports.end());
    std::vector<TVorEditMark*> all{a, b, c};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(lineReports, all);
    // Nobody listening for mckLine: no walk, same positions.
    TVorEditMarkList& l = *list;
    // The null function is enough here because the handler is found by its owner and tag.
    l.UnregisterChangeHandler(TVorEditMarkChangeEvent(this, &tag, nullptr));
    reports.clear();
    Lines().EditLineBreak(1, 1);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(c->Line(), 14);
}

TEST_F(MarksTest, LineNodesCountTheirMarksAndGlobalIndexesCountEarlierLines) {
    AddMark(3, 1);
    AddMark(3, 2);
    AddMark(3, 5);
    TVorEditMark* a = AddMark(7, 1);
    TVorEditMark* b = AddMark(7, 9);
    TVorEditMarkLine* node = list->GetLine(7);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Count(), 2);
    EXPECT_EQ(node->Size(), 2);
    EXPECT_EQ(node->SizesBefore(), 3);
    auto* c = new TVorEditMark(edit.get());
    c->SetLine(7);
    // InsertMark works on the tree directly and returns the mark's zero-based index over the whole
    // list. The test must take the mark out again and free it itself.
    EXPECT_EQ(list->MarkLines().InsertMark(c), 5);  // three before line 7, two on it
    EXPECT_EQ(list->MarkLines().DeleteMark(c), 5);
    delete c;
    EXPECT_EQ(list->Remove(a), 3);
    // The index is 3 again because removing a moved b into its place.
    EXPECT_EQ(list->Remove(b), 3);
    EXPECT_EQ(list->GetLine(7), nullptr);  // the emptied node is gone
    EXPECT_EQ(a->MarkList(), nullptr);
    // A removed mark keeps its own line number even though no list holds it.
    EXPECT_EQ(a->Line(), 7);
    delete a;
    delete b;
    EXPECT_EQ(list->Count(), 3);
}

TEST_F(MarksTest, SortingByKeys) {
    TVorEditMark* low = AddMark(4, 9);
    TVorEditMark* high = AddMark(4, 2);
    TVorEditMark* highRight = AddMark(4, 6);
    high->SetPriority(5);
    highRight->SetPriority(5);
    auto* book = new TVorEditBookMark(edit.get());
    book->SetLine(4);
    book->SetColumn(1);
    list->Add(book);
    TVorEditMarkLine* line = list->GetLine(4);
    auto order = [line] {
        std::vector<TVorEditMark*> out;
        for (int32_t i = 0; i < line->Count(); ++i) out.push_back(line->GetItem(i));
        return out;
    };
    line->Sort(mskPriority, mskNone);
    // Higher priority comes first, and both ties come out with the greater column first: 6 before
    // 2 at priority 5, then 9 before 1 for the other two.
    EXPECT_EQ(order(), (std::vector<TVorEditMark*>{highRight, high, low, book}));
    line->Sort(mskNone, mskColumn);  // the same as (mskColumn, mskNone)
    EXPECT_EQ(line->PrimarySort(), mskColumn);
    EXPECT_EQ(order(), (std::vector<TVorEditMark*>{low, highRight, high, book}));
    line->Sort(mskBookmarksFirst, mskColumn);
    EXPECT_EQ(order(), (std::vector<TVorEditMark*>{book, low, highRight, high}));
    // Same keys, no change: no sort (a priority change alone is not seen).
    low->SetPriority(100);
    // The keys equal those of the last sort, so low keeps its place despite its new priority.
    line->Sort(mskBookmarksFirst, mskColumn);
    EXPECT_EQ(order().front(), book);
    line->Sort(mskPriority, mskNone);
    EXPECT_EQ(order().front(), low);
    low->SetPriority(0);
    line->Sort(mskPriority, mskNone);  // unchanged keys: not sorted again
    EXPECT_EQ(order().front(), low);
    // Clearing the remembered keys is what lets the next Sort with the same keys run again and see
    // that low is back at priority 0.
    AddMark(4, 3);  // adding forgets the order
    EXPECT_EQ(line->PrimarySort(), mskNone);
    line->Sort(mskPriority, mskNone);
    EXPECT_EQ(order().front(), highRight);
    line->Sort(mskBookmarksLast, mskNone);
    EXPECT_EQ(order().back(), book);
}

TEST_F(MarksTest, ReportsReachOnlyHandlersWhoseFilterMeetsTheKinds) {
    std::vector<TVorEditMarkChangeKinds> added;
    char addedTag = 0;
    list->RegisterChangeHandler(TVorEditMarkChangeEvent(this, &addedTag, [&](TVorEditMark*, TVorEditMarkChangeKinds k) {
        added.push_back(k);
    }), {mckAdded});
    int changes = 0;
    // This event tells of marks joining or leaving the list. The column, visibility and image
    // changes below leave the count at 1, and Delete raises it to 2.
    list->SetOnChange(TVorNotifyEvent(this, &addedTag, [&](TVorObject*) { ++changes; }));
    TVorEditMark* m = AddMark(2, 2);
    m->SetColumn(5);
    m->SetColumn(5);  // unchanged: nothing
    m->SetVisible(true);
    m->SetImageIndex(3);
    m->SetInternalImage(true);
    m->SetPriority(9);  // stored without a report
    EXPECT_EQ(added, (std::vector<TVorEditMarkChangeKinds>{{mckAdded}}));
    // An assert, not an expect, because the loop below indexes five entries.
    ASSERT_EQ(reports.size(), 5u);
    const TVorEditMarkChangeKinds kinds[] = {{mckAdded}, {mckColumn}, {mckVisible}, {mckImage}, {mckImage}};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(reports[i].kinds, kinds[i]);
    EXPECT_EQ(changes, 1);
    list->Delete(m);
    EXPECT_EQ(reports.back().kinds, TVorEditMarkChangeKinds{mckRemoved});
    EXPECT_EQ(changes, 2);
}

TEST_F(MarksTest, SetLineRefilesTheMarkAndReports) {
    TVorEditMark* m = AddMark(2, 2);
    reports.clear();
    m->SetLine(11);
    EXPECT_EQ(m->Line(), 11);
    EXPECT_EQ(m->OldLine(), 2);
    EXPECT_EQ(list->GetLine(2), nullptr);
    ASSERT_NE(list->GetLine(11), nullptr);
    EXPECT_EQ(list->GetLine(11)->GetItem(0), m);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kinds, TVorEditMarkChangeKinds{mckLine});
}

TEST_F(MarksTest, OwnerEditMustShareTheList) {
    TVorEditMark* m = AddMark(1, 1);
    auto other = std::make_unique<TTestVorEdit>();
    EXPECT_THROW(m->SetOwnerEdit(other.get()), std::runtime_error);
    EXPECT_THROW(m->SetOwnerEdit(nullptr), std::runtime_error);
    m->SetOwnerEdit(edit.get());  // unchanged: fine
    // Once the second editor is an owner of the same list, the call that threw above is accepted.
    list->AddOwnerEdit(other.get());
    m->SetOwnerEdit(other.get());
    EXPECT_EQ(m->OwnerEdit(), other.get());
    // May live on the stack because it is not put into a list, which would free it. Without a list
    // there is no shared owner to change to, so the call throws.
    TVorEditMark free(edit.get());
    EXPECT_THROW(free.SetOwnerEdit(other.get()), std::runtime_error);
    // The sharing editor goes first: nothing points at it any more.
    other.reset();
    EXPECT_EQ(m->OwnerEdit(), nullptr);
    EXPECT_EQ(list->OwnerEdit(1), nullptr);
    EXPECT_TRUE(list->HasOwnerEdit(edit.get()));
}

TEST_F(MarksTest, TopLeftMarkIsCreatedOnceAndFollowsTheBookmark) {
    auto* book = new TVorEditBookMark(edit.get());
    book->SetLine(8);
    book->SetBookmarkNumber(3);
    book->StoreTopLeft(0, 5);
    EXPECT_EQ(book->TopLeftMark(), nullptr);
    book->StoreTopLeft(10, 1);
    TVorEditTopLeftMark* tl = book->TopLeftMark();
    ASSERT_NE(tl, nullptr);
    book->StoreTopLeft(10, 1);
    EXPECT_EQ(book->TopLeftMark(), tl);
    EXPECT_EQ(tl->BookMark(), book);
    EXPECT_FALSE(tl->IsBookmark());
    EXPECT_EQ(tl->MarkList(), nullptr);
    list->Add(book);  // brings its top-left mark along
    EXPECT_EQ(tl->MarkList(), list);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Bookmark(3), book);
    // Stores into the existing mark, which is in the list by now, so it moves there rather than
    // being replaced.
    book->StoreTopLeft(12, 4);
    EXPECT_EQ(tl->Line(), 12);
    EXPECT_EQ(tl->Column(), 4);
    Lines().EditLinesInsert(1, 2, "");
    EXPECT_EQ(tl->Line(), 14);
    EXPECT_EQ(book->Line(), 10);
    delete book;  // in a list: its top-left mark goes with it
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->Bookmark(3), nullptr);
}

TEST_F(MarksTest, DestroyingMarksInEveryOrderLeavesNothingDangling) {
    // A top-left mark destroyed before its bookmark.
    auto* book = new TVorEditBookMark(edit.get());
    book->SetLine(3);
    book->StoreTopLeft(1, 1);
    list->Add(book);
    // The top-left mark clears the bookmark's pointer to it as it goes; the bookmark itself stays
    // in the list.
    delete book->TopLeftMark();
    EXPECT_EQ(book->TopLeftMark(), nullptr);
    // A bookmark outside any list frees its top-left mark (no one else owns it).
    {
        TVorEditBookMark loose(edit.get());
        loose.StoreTopLeft(2, 2);
    }
    // A bookmark removed from the list leaves its top-left mark to the list.
    auto* kept = new TVorEditBookMark(edit.get());
    kept->SetLine(4);
    kept->StoreTopLeft(6, 1);
    list->Add(kept);
    TVorEditTopLeftMark* tl = kept->TopLeftMark();
    list->Remove(kept);
    delete kept;
    EXPECT_EQ(tl->BookMark(), nullptr);
    EXPECT_EQ(tl->MarkList(), list);
    // A mark deleted directly leaves silently.
    TVorEditMark* m = AddMark(5, 1);
    // Compared after the plain delete, which sends no mckRemoved, unlike list->Delete.
    const size_t before = reports.size();
    delete m;
    EXPECT_EQ(reports.size(), before);
    EXPECT_EQ(list->GetLine(5), nullptr);
    // A removed mark outlives its editor and its list.
    TVorEditMark* survivor = AddMark(7, 1);
    list->Remove(survivor);
    auto iterator = std::make_unique<TVorEditMarkIterator>(list);
    iterator->GotoStart();
    // Puts the iterator on a real mark, so that the null Current after the editor is gone shows a
    // reset and not an iterator that had no position.
    EXPECT_TRUE(iterator->Next());
    // The list dies here too, so the list pointer must not be used in the rest of the test.
    edit.reset();
    EXPECT_EQ(survivor->OwnerEdit(), nullptr);
    EXPECT_EQ(survivor->MarkList(), nullptr);
    EXPECT_EQ(iterator->MarkList(), nullptr);
    EXPECT_EQ(iterator->Current(), nullptr);
    EXPECT_FALSE(iterator->Next());
    delete survivor;
}

TEST_F(MarksTest, AHandlerMayRemoveMarksWhileLineChangesAreReported) {
    std::vector<TVorEditMark*> marks;
    for (int32_t l = 3; l <= 12; ++l) marks.push_back(AddMark(l, 2));
    std::vector<TVorEditMark*> seen;
    char t = 0;
    // Deleting inside the handler does not call it again, since its filter takes mckLine and a
    // deletion reports mckRemoved. marks[i] starts on line i + 3; freed entries are afterwards
    // compared by address and not followed.
    list->RegisterChangeHandler(TVorEditMarkChangeEvent(this, &t, [&](TVorEditMark* m, TVorEditMarkChangeKinds k) {
        if (!k.Contains(mckLine)) return;
        seen.push_back(m);
        if (m == marks[2]) list->Delete(m);         // the reported mark itself
        if (m == marks[5]) list->Delete(marks[6]);  // the next one
    }), {mckLine});
    Lines().EditLinesInsert(1, 1, "");
    const std::vector<TVorEditMark*> expected = {marks[0], marks[1], marks[2], marks[3], marks[4],
                                                 marks[5], marks[7], marks[8], marks[9]};
    // Ten marks shift, but marks[6] is deleted while marks[5] is reported, so nine are seen.
    // marks[2] is seen because it goes during its own report, which leaves 8 in the list.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(list->Count(), 8);
}

TEST_F(MarksTest, IteratorWalksTheMarksInListOrder) {
    TVorEditMark* a = AddMark(9, 1);
    TVorEditMark* b = AddMark(2, 1);
    TVorEditMark* c = AddMark(9, 4);
    TVorEditMarkIterator it(list);
    EXPECT_FALSE(it.Next());  // no position yet
    it.GotoStart();
    EXPECT_TRUE(it.BeforeFirst());
    std::vector<TVorEditMark*> seen;
    while (it.Next()) seen.push_back(it.Current());
    EXPECT_EQ(seen, (std::vector<TVorEditMark*>{b, a, c}));
    EXPECT_TRUE(it.AfterLast());
    it.GotoMark(a);
    EXPECT_TRUE(it.Next());
    EXPECT_EQ(it.Current(), c);
    auto other = std::make_unique<TTestVorEdit>();
    // This mark belongs to the other editor's list, which frees it; the iterator refuses a mark
    // from a list that is not its own.
    auto* foreign = new TVorEditMark(other.get());
    other->GetMarks()->Add(foreign);
    EXPECT_THROW(it.GotoMark(foreign), std::runtime_error);
    it.Invalidate();
    EXPECT_EQ(it.Current(), nullptr);
    EXPECT_FALSE(it.BeforeFirst());
}

// More marks than a line may take: the extra mark is refused and leaves
// nothing behind; edits that gather more keep them all.
TEST_F(MarksTest, MoreThan32767MarksOnOneLine) {
    // The limit is a number of the mark lists' format, not the code's choice.
    ASSERT_EQ(kMaxMarksPerLine, 32767);
    for (int32_t i = 0; i < 32767; ++i) AddMark(3, 1 + i % 50);
    auto* extra = new TVorEditMark(edit.get());
    extra->SetLine(3);
    EXPECT_THROW(list->Add(extra), ERangeError);
    // The refused mark has no list and no line node, so it still belongs to the test, which
    // deletes it below.
    EXPECT_EQ(extra->MarkList(), nullptr);
    EXPECT_EQ(extra->MarkLine(), nullptr);
    EXPECT_EQ(list->Count(), 32767);
    EXPECT_EQ(list->GetLine(3)->Count(), 32767);
    // Moving a mark onto the full line is refused too, leaving it where it was.
    TVorEditMark* other = AddMark(4, 1);
    EXPECT_THROW(other->SetLine(3), ERangeError);
    EXPECT_EQ(other->Line(), 4);
    EXPECT_EQ(list->GetLine(4)->GetItem(0), other);
    delete extra;
    // 40,000 on one line through joins.
    for (int32_t i = 0; i < 40000 - kMaxMarksPerLine - 1; ++i) AddMark(4, 2);
    Lines().EditLineJoin(3, "");
    TVorEditMarkLine* joined = list->GetLine(3);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->Count(), 40000);
    EXPECT_EQ(joined->Size(), 40000);
    TVorEditMark* after = AddMark(9, 1);
    EXPECT_EQ(after->MarkLine()->SizesBefore(), 40000);
    EXPECT_EQ(list->Count(), 40001);
    Lines().EditLinesInsert(1, 2, "");
    EXPECT_EQ(list->GetLine(5)->Count(), 40000);
    EXPECT_EQ(after->Line(), 11);
}

// Random edits through the view; every mark is compared after each step with
// the same rules applied to a plain list of positions.
TEST(MarksRandom, FollowRandomEditsLikeAPlainModel) {
    // Fixed seeds make a failure repeatable with the same build. Another standard library or
    // compiler may produce other edits, since the distribution's algorithm and the order of
    // argument evaluation are not fixed by the language.
    for (uint32_t seed : {1u, 7u, 99u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto pick = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
        TTestVorEdit edit;
        std::vector<std::string> text;
        // Lengths run from 0 to 16, so empty lines are covered too.
        for (int i = 0; i < 60; ++i) text.push_back(std::string(static_cast<size_t>(i % 17), 'x'));
        edit.SetText(text);
        TVorEditStrings& lines = *edit.Top();
        TVorEditMarkList& list = *edit.GetMarks();
        // What the plain model expects of one mark; number is -1 for a mark that is not a
        // bookmark.
        struct Pos {
            TVorEditMark* mark;
            int32_t line;
            int32_t column;
            int32_t number;
        };
        std::vector<Pos> model;
        for (int i = 0; i < 120; ++i) {
            const bool bookmark = i < 10;
            TVorEditMark* m = bookmark ? new TVorEditBookMark(&edit) : new TVorEditMark(&edit);
            const int32_t line = pick(1, 60);
            const int32_t column = pick(1, 20);
            m->SetLine(line);
            m->SetColumn(column);
            if (bookmark) m->SetBookmarkNumber(i);
            list.Add(m);
            model.push_back({m, line, column, bookmark ? i : -1});
        }
        char tag = 0;
        // Replays each line-edit notification on the plain positions: L and C are the line and
        // column of the edit, N the bytes added or removed, and B the lines added or removed. It
        // reads nothing from the mark list, so the two results stay independent.
        const TLineEditEvent modelHandler(&model, &tag, [&model](TVorEditStrings*, int32_t L, int32_t C, int32_t N,
                                                                  int32_t B, const std::string&) {
            for (Pos& p : model) {
                if (B > 0) {
                    if (p.line > L) {
                        p.line += B;
                    } else if (p.line == L && p.column > C) {
                        p.line += B;
                        // With a break at column 4, a mark at column 10 ends at 10 - 4 + 1 = 7.
                        p.column = p.column - C + 1;
                    }
                } else if (B < 0) {
                    // B is negative here: L = 5 and B = -3 give last = 8.
                    const int32_t last = L - B;
                    if (p.line > L && p.line <= last) {
                        // The last line's remaining text is appended at C, so its marks keep their
                        // distance from its start; marks on the lines between have lost their text
                        // and gather at C.
                        p.column = p.line == last ? p.column + C - 1 : C;
                        p.line = L;
                    } else if (p.line > last) {
                        p.line += B;
                    }
                } else if (p.line == L && p.column > C) {
                    // Removing 3 bytes at column 4 takes a mark at 6 to max(3, 4) = 4, so it
                    // cannot land before the edit.
                    p.column = N > 0 ? p.column + N : std::max(p.column + N, C);
                }
            }
        });
        AddLinesHandler(&lines, nrLineEdit, modelHandler);
        for (int step = 0; step < 600; ++step) {
            const int32_t count = lines.GetCount();
            const int32_t y = pick(1, count);
            // Lines are numbered from 1 here but GetString counts from 0. Column len + 1 is the
            // place after the last byte.
            const int32_t len = static_cast<int32_t>(lines.GetString(y - 1).size());
            switch (pick(0, 6)) {
                case 0: lines.EditInsert(pick(1, len + 1), y, std::string(static_cast<size_t>(pick(1, 5)), 'a')); break;
                // The count may reach past the line end; the model follows the N that the
                // notification gives.
                case 1: lines.EditDelete(pick(1, len + 1), y, pick(1, 6)); break;
                case 2: lines.EditLineBreak(pick(1, len + 1), y); break;
                case 3:
                    // The last line has no line after it to join.
                    if (y < count) lines.EditLineJoin(y, "");
                    break;
                case 4: lines.EditLinesInsert(y, pick(1, 4), ""); break;
                case 5:
                    // At least six lines are present and at most four go, so the text cannot run
                    // empty and y always has a valid range. The min keeps the deletion within the
                    // text.
                    if (count > 5) lines.EditLinesDelete(y, std::min(pick(1, 4), count - y + 1));
                    break;
                case 6:
                    if (!model.empty()) {  // a mark moves or goes
                        const size_t k = static_cast<size_t>(pick(0, static_cast<int32_t>(model.size()) - 1));
                        // Bookmarks are moved but not deleted, so all ten remain for the lookup by
                        // number in each step. Plain marks are deleted about half the time.
                        if (model[k].number >= 0 || pick(0, 1) == 0) {
                            const int32_t to = pick(1, count);
                            model[k].mark->SetLine(to);
                            model[k].line = to;
                        } else {
                            list.Delete(model[k].mark);
                            // Delete has freed the mark, so its entry must go before the
                            // comparison below follows the pointer.
                            model.erase(model.begin() + static_cast<long>(k));
                        }
                    }
                    break;
            }
            int32_t total = 0;
            for (const Pos& p : model) {
                ASSERT_EQ(p.mark->Line(), p.line) << "step " << step;
                ASSERT_EQ(p.mark->Column(), p.column) << "step " << step;
                ASSERT_EQ(p.mark->MarkList(), &list);
                if (p.number >= 0) {
                    ASSERT_EQ(p.mark->BookmarkNumber(), p.number);
                    ASSERT_EQ(list.Bookmark(p.number), p.mark);
                }
                ++total;
            }
            ASSERT_EQ(list.Count(), total);
            // Walking the list yields every mark once, line by line.
            TVorEditMarkIterator it(&list);
            it.GotoStart();
            int32_t walked = 0;
            // Lines start at 1, so 0 lets the first mark pass.
            int32_t lastLine = 0;
            while (it.Next()) {
                ASSERT_GE(it.Current()->Line(), lastLine);
                lastLine = it.Current()->Line();
                ++walked;
            }
            ASSERT_EQ(walked, total);
        }
        // The handler refers to model, which is destroyed before edit, so it must be taken off the
        // lines first.
        RemoveLinesHandler(&lines, nrLineEdit, modelHandler);
    }
}

}  // namespace
}  // namespace vor
