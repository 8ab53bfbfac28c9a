/*
 * Checks the order and stability of two handler lists, one plain and one that selects handlers by
 * a bit filter. Both call from the last registered entry to the first, and handlers append their
 * names to a log that is compared with the expected sequence. An entry is identified by an object
 * address together with a code identity, which is a member function or, for lambdas, the address
 * of a static tag. Much of the testing concerns handlers that add or remove entries while the list
 * is being walked.
 */
#include "base/method_list.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace vor {
namespace {

using Notify = void(const void* sender);

// The log is held by pointer, so several recorders write into one sequence. The recorder's own
// address is its identity in the list, so it must not move while registered.
struct Recorder {
    std::vector<std::string>* log;
    std::string name;
    void OnNotify(const void*) { log->push_back(name); }
    void OnOther(const void*) { log->push_back(name + "'"); }
};

TEST(MethodList, CallsFromLastRegisteredToFirstAndReRegisteringMovesToTheEnd) {
    std::vector<std::string> log;
    Recorder a{&log, "A"}, b{&log, "B"}, c{&log, "C"};
    TVorMethodList<Notify> list;
    list.Add({&a, &Recorder::OnNotify});
    list.Add({&b, &Recorder::OnNotify});
    list.Add({&c, &Recorder::OnNotify});
    // The stored order becomes B, C, A, and walking it backwards gives A, C, B.
    list.Add({&a, &Recorder::OnNotify});  // moves A to the end
    EXPECT_EQ(list.Count(), 3);
    list.CallNotifyEvents(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C", "B"}));
}

TEST(MethodList, IdentityIsObjectAndCode) {
    std::vector<std::string> log;
    Recorder a{&log, "A"};
    TVorMethodList<Notify> list;
    list.Add({&a, &Recorder::OnNotify});
    list.Add({&a, &Recorder::OnOther});
    EXPECT_EQ(list.Count(), 2);
    list.Remove({&a, &Recorder::OnNotify});
    EXPECT_EQ(list.Count(), 1);
    list.Remove({&a, &Recorder::OnNotify});  // not there: nothing happens
    EXPECT_EQ(list.Count(), 1);
    // A lambda has no member function to compare, so the tag's address stands in for the code
    // part. Two different lambdas with the same object and tag count as one entry.
    static int tag;
    list.Add({&a, &tag, [&](const void*) { log.push_back("lambda"); }});
    list.Add({&a, &tag, [&](const void*) { log.push_back("lambda2"); }});  // same identity
    EXPECT_EQ(list.Count(), 2);
    list.RemoveAllMethodsOfObject(&a);
    EXPECT_EQ(list.Count(), 0);
}

TEST(MethodList, HandlerRemovingItselfOrAnEarlierCalledOneDuringTheCall) {
    std::vector<std::string> log;
    TVorMethodList<Notify> list;
    static int tagA, tagB, tagC, tagD;
    int objA, objB, objC, objD;
    list.Add({&objA, &tagA, [&](const void*) { log.push_back("A"); }});
    list.Add({&objB, &tagB, [&](const void*) {
                  log.push_back("B");
                  list.RemoveAllMethodsOfObject(&objB);  // itself
              }});
    list.Add({&objC, &tagC, [&](const void*) { log.push_back("C"); }});
    list.Add({&objD, &tagD, [&](const void*) {
                  log.push_back("D");
              }});
    // Adding the same object and tag again replaces the earlier callable as well as moving the
    // entry: the old one would not remove D, and D would then appear in the log.
    list.Add({&objC, &tagC, [&](const void*) {
                  log.push_back("C");
                  list.RemoveAllMethodsOfObject(&objD);
                  list.RemoveAllMethodsOfObject(&objC);
              }});
    // Order is now A, B, D, C: C runs first and removes D before it is
    // reached, and itself; the walk goes on with B and A.
    list.CallNotifyEvents(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(list.Count(), 1);
}

// A, B, C, D registered in that order are called D, C, B, A. While it runs,
// one of them changes the list; every handler still registered and not yet
// called (an entry put first included) must be called once, none twice.
TEST(MethodList, ChangesBelowTheRunningHandlerNeitherRepeatNorSkipCalls) {
    using Log = std::vector<std::string>;
    using Owners = std::array<int, 5>;
    static int tags[5];
    const char* const names[] = {"A", "B", "C", "D", "E"};
    // The false argument inserts at the front, which shifts every existing entry up by one. If D
    // at index 3 does this, C moves from 2 to 3, and a walk that simply went on to index 2 would
    // skip it.
    const auto putEFirst = [](TVorMethodList<Notify>& l, Owners& o, Log& log) {
        l.Add({&o[4], &tags[4], [&log](const void*) { log.push_back("E"); }}, false);
    };
    struct Case {
        const char* name;
        int by;  // the handler that makes the change
        std::function<void(TVorMethodList<Notify>&, Owners&, Log&)> change;
        Log expected;
    };
    // The number is the index of the handler making the change, so 3 is D, the first one called.
    // Removing B then moves D from index 3 to 2, where a plain countdown would call it a second
    // time.
    const Case cases[] = {
        {"removes B, not yet called", 3, [](auto& l, auto& o, auto&) { l.RemoveAllMethodsOfObject(&o[1]); },
         {"D", "C", "A"}},
        {"removes A and B", 3,
         [](auto& l, auto& o, auto&) {
             l.RemoveAllMethodsOfObject(&o[0]);
             l.RemoveAllMethodsOfObject(&o[1]);
         },
         {"D", "C"}},
        {"removes itself and C", 3,
         [](auto& l, auto& o, auto&) {
             l.RemoveAllMethodsOfObject(&o[3]);
             l.RemoveAllMethodsOfObject(&o[2]);
         },
         {"D", "B", "A"}},
        {"D puts E first", 3, putEFirst, {"D", "C", "B", "A", "E"}},
        {"A, the last, puts E first", 0, putEFirst, {"D", "C", "B", "A", "E"}},
        {"clears the list", 3, [](auto& l, auto&, auto&) { l.Clear(); }, {"D"}},
    };
    for (const Case& c : cases) {
        Log log;
        // Only the addresses of these elements matter, as object identities; their values are not
        // read.
        Owners owners{};
        TVorMethodList<Notify> list;
        for (int i = 0; i < 4; ++i)
            list.Add({&owners[static_cast<size_t>(i)], &tags[i], [&, i](const void*) {
                          log.push_back(names[i]);
                          // The name is logged before the change, so even the handler that clears
                          // the list appears in the log.
                          if (i == c.by) c.change(list, owners, log);
                      }});
        list.CallNotifyEvents(nullptr);
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

// A handler runs when its filter shares a bit with the one passed: 2 & 1 is 0 and leaves A out, 2
// & 3 is 2 and lets B in.
TEST(FilteredMethodList, FilterSelectsHandlersInReverseOrder) {
    std::vector<std::string> log;
    Recorder a{&log, "A"}, b{&log, "B"};
    TVorFilteredMethodList<Notify> list;
    list.AddWithFilter({&a, &Recorder::OnNotify}, 1);
    list.AddWithFilter({&b, &Recorder::OnNotify}, 3);
    list.CallNotifyEvents(2, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"B"}));
    log.clear();
    list.CallNotifyEvents(1, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"B", "A"}));
}

TEST(FilteredMethodList, ReAddingUnitesFiltersAndRemoveShrinks) {
    std::vector<std::string> log;
    Recorder a{&log, "A"};
    TVorFilteredMethodList<Notify> list;
    list.AddWithFilter({&a, &Recorder::OnNotify}, 1);
    list.AddWithFilter({&a, &Recorder::OnNotify}, 4);
    ASSERT_EQ(list.Count(), 1);
    // The filters are joined bitwise, 1 | 4 = 5, and the entry is not duplicated.
    EXPECT_EQ(list[0].filter, 5u);
    EXPECT_EQ(list.Capacity(), 8);
    list.Remove({&a, &Recorder::OnOther});  // not registered
    EXPECT_EQ(list.Count(), 1);

    std::vector<Recorder> many;
    for (int i = 0; i < 20; ++i) many.push_back(Recorder{&log, std::to_string(i)});
    // Registration waits until the vector is filled, because its growth would move the recorders
    // and change the addresses that identify them.
    for (auto& r : many) list.AddWithFilter({&r, &Recorder::OnNotify}, 1);
    EXPECT_EQ(list.Count(), 21);
    EXPECT_EQ(list.Capacity(), 32);  // 8 -> 16 -> 32
    // Of the 21 entries, a and the last six recorders remain. The new capacity of 14 is twice that
    // count of 7.
    for (int i = 0; i < 14; ++i) list.Remove({&many[static_cast<size_t>(i)], &Recorder::OnNotify});
    // 4 * 7 = 28 < 32: shrinks to 14.
    EXPECT_EQ(list.Count(), 7);
    EXPECT_EQ(list.Capacity(), 14);
}

TEST(FilteredMethodList, RemovalDuringNotificationSkipsNothingBelow) {
    std::vector<std::string> log;
    TVorFilteredMethodList<Notify> list;
    static int tA, tB, tC;
    int oA, oB, oC;
    list.AddWithFilter({&oA, &tA, [&](const void*) { log.push_back("A"); }}, 1);
    list.AddWithFilter({&oB, &tB, [&](const void*) { log.push_back("B"); }}, 1);
    list.AddWithFilter({&oC, &tC, [&](const void*) {
                            log.push_back("C");
                            list.RemoveAllMethodsOfObject(&oC);
                        }},
                       1);
    list.CallNotifyEvents(1, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(list.Count(), 2);
}

// The removal shifts D from index 3 to 2, next in line for a countdown. C, now at 1, must still be
// judged by its own filter: 2 & 1 is 0, so it stays silent.
TEST(FilteredMethodList, RemovingAnEntryNotYetCalledRepeatsNoHandler) {
    std::vector<std::string> log;
    TVorFilteredMethodList<Notify> list;
    static int tA, tB, tC, tD;
    int oA, oB, oC, oD;
    list.AddWithFilter({&oA, &tA, [&](const void*) { log.push_back("A"); }}, 1);
    list.AddWithFilter({&oB, &tB, [&](const void*) { log.push_back("B"); }}, 1);
    list.AddWithFilter({&oC, &tC, [&](const void*) { log.push_back("C"); }}, 2);  // filtered out
    list.AddWithFilter({&oD, &tD, [&](const void*) {
                            log.push_back("D");
                            list.RemoveAllMethodsOfObject(&oB);
                        }},
                       1);
    list.CallNotifyEvents(1, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"D", "A"}));
}

}  // namespace
}  // namespace vor
