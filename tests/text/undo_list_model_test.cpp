// Randomized differential test: the undo list against a plain model of its
// groups. Besides the group contents, the model decides "unmodified" and
// "saved" from the recorded text state itself (the sequence of text changes
// in effect), not from depths, so a marker that drifts through a merge, trim
// or pop shows up as a disagreement.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "text/undo_list.h"
#include "text/undo_test_items.h"

namespace vor {
namespace {

using test::Describe;

// Str has to give exactly the text that Describe yields for the matching real item, such as "+7"
// for appended item 7 or "@3,1" for a caret at column 3, because the test compares these strings.
struct MItem {
    enum Kind { kText, kAppended, kCaret } kind;
    int id = 0;      // text and appended items
    int32_t x = 0;   // caret items

    bool IsCaret() const { return kind == kCaret; }
    std::string Str() const {
        switch (kind) {
            case kText: return std::to_string(id);
            case kAppended: return "+" + std::to_string(id);
            case kCaret: return "@" + std::to_string(x) + ",1";
        }
        return {};
    }
};

struct MGroup {
    std::vector<MItem> items;
    uint16_t reason = 0;

    void Add(const MItem& item) {
        if (!items.empty() && item.IsCaret() && items.back().IsCaret())
            items.back() = item;
        else
            items.push_back(item);
    }
    bool HasUndoInfo() const {
        for (const MItem& i : items)
            if (!i.IsCaret()) return true;
        return false;
    }
    // Appended items are left out because Append does not extend Model::state. End and Pop use
    // this count to cut a group's own ids off the end of that state, so counting an appended item
    // would cut one id too many.
    int TextCount() const {
        int n = 0;
        for (const MItem& i : items) n += i.kind == MItem::kText;
        return n;
    }
    std::string Str() const {
        std::string s;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) s += " ";
            s += items[i].Str();
        }
        return s;
    }
};

using State = std::vector<int>;

// The ids in state can reach further back than the groups do, since trimmed steps stay in it.
// Between blocks its tail belongs to the newest group; inside a block the open group's ids come
// last.
struct Model {
    std::deque<MGroup> groups;
    MGroup open;
    int blocks = 0;
    int locks = 0;
    int max = 1024;
    bool groupUndo = false;
    bool force = false;
    bool full = false;
    int added = 0;
    int merges = 0;
    State state;  // the text changes in effect, oldest first
    // An empty optional compares unequal to every State, even the empty one, so a marker that was
    // never set or was cleared cannot match.
    std::optional<State> unmodified, saved;

    // End does not call this, so groups may hold more than max steps until the next accepted item
    // or change of max. With max 0 even a step just added by AddText is dropped at once.
    void Trim() {
        while (static_cast<int>(groups.size()) > max) {
            // The dropped step stays in effect; it just cannot be undone.
            groups.pop_front();
            full = true;
        }
    }
    void AddText(int id, bool forced) {
        if (!forced && locks > 0) return;
        state.push_back(id);
        if (blocks == 0) {
            groups.push_back(MGroup{{MItem{MItem::kText, id}}, 0});
            ++added;
        } else {
            open.Add(MItem{MItem::kText, id});
        }
        Trim();
    }
    void AddCaret(int32_t x) {
        if (locks > 0) return;
        open.Add(MItem{MItem::kCaret, 0, x});
        Trim();
    }
    void Append(int id) {
        if (locks > 0) return;
        // The open group takes the item only once it holds a change; a block with nothing but its
        // caret passes it on to the newest finished step.
        MGroup* g = open.HasUndoInfo() ? &open : groups.empty() ? nullptr : &groups.back();
        if (g == nullptr) return;
        size_t pos = g->items.size();
        while (pos > 0 && g->items[pos - 1].IsCaret()) --pos;
        g->items.insert(g->items.begin() + static_cast<std::ptrdiff_t>(pos), MItem{MItem::kAppended, id});
        Trim();
    }
    void Begin(int32_t caretX) {
        // Only the outermost Begin starts a fresh group. Replacing open also discards a reason set
        // between blocks and a caret left by a block that recorded no change.
        if (++blocks != 1) return;
        open = MGroup{};
        open.Add(MItem{MItem::kCaret, 0, caretX});
    }
    void End(int32_t caretX) {
        if (blocks == 0) return;
        // A block without a change leaves here with force still set and nothing counted, so a
        // forced end waits for the next block that really adds a step.
        if (--blocks != 0 || !open.HasUndoInfo()) return;
        if (!open.items.back().IsCaret()) open.Add(MItem{MItem::kCaret, 0, caretX});
        // The state before this step: is it the one that a marker names?
        const State before(state.begin(), state.end() - open.TextCount());
        const bool marked = before == unmodified || before == saved;
        if (!groups.empty() && groupUndo && !force && !marked && CanMerge(groups.back())) {
            ++merges;
            MGroup& n = groups.back();
            n.items.pop_back();
            if (n.items.empty()) {
                n = open;
            } else {
                // Both copies of the shared caret go: "@1,1 5 @2,1" joined by "@2,1 6 @3,1"
                // becomes "@1,1 5 6 @3,1".
                n.items.insert(n.items.end(), open.items.begin() + 1, open.items.end());
                n.reason = open.reason;
            }
        } else {
            groups.push_back(open);
        }
        open = MGroup{};
        ++added;
        force = false;
    }
    // Both steps need the same nonzero reason, and the caret must not have moved between them: the
    // newest step's last caret and the open step's first one must share a column.
    bool CanMerge(const MGroup& n) const {
        if (n.items.empty()) return true;
        if (open.reason == 0 || n.reason != open.reason) return false;
        const MItem& first = open.items.front();
        const MItem& last = n.items.back();
        return first.IsCaret() && last.IsCaret() && first.x == last.x;
    }
    std::optional<MGroup> Pop() {
        if (groups.empty()) return std::nullopt;
        MGroup g = groups.back();
        groups.pop_back();
        // Ids are not reused, so popping 3 from 1 2 3 and then adding 4 gives 1 2 4, which a
        // marker taken at 1 2 3 cannot match by accident.
        state.resize(state.size() - static_cast<size_t>(g.TextCount()));
        return g;
    }
};

class UndoListModelTest : public ::testing::TestWithParam<unsigned> {};

// Each step draws one operation, applies it to model and list alike, and then compares their
// groups, flags, counts and markers. The checks after a step are ASSERTs, so the run stops at the
// first disagreement it finds there.
TEST_P(UndoListModelTest, AgreesWithTheModel) {
    std::mt19937 rng(GetParam());
    // The C++ standard fixes this generator's output, so a seed replays the same operations with
    // any standard library. n must be above 0; the result is 0 to n - 1.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    TVorEditUndoList list;
    Model m;
    int32_t caretX = 1;
    int nextId = 1;
    int added = 0;
    list.SetOnAddedUndo(TVorEditUndoAddedEvent(&list, &added, [&](TVorEditUndoList*) { ++added; }));
    list.SetOnNeedCaretUndo(TVorEditNeedCaretUndoEvent(&list, &caretX, [&] { return test::Caret(caretX); }));
    m.max = 2 + pick(8);
    list.SetMaxUndoActions(m.max);
    m.groupUndo = true;
    list.SetGroupUndo(true);

    int trims = 0, unmodifiedHits = 0;
    for (int step = 0; step < 4000; ++step) {
        const int roll = pick(130);
        // Rolls 0 to 29 are typing commands. The other 100 leave op at 0 to 99, so the limits
        // below read as percentages of the remaining steps.
        const int op = roll - 30;
        std::string what;
        const bool fullBefore = m.full;
        if (roll < 30) {
            // One typing command: the usual way steps are made and merged.
            what = "command";
            m.Begin(caretX);
            list.BeginBlock();
            // Reason 1 comes up three times in five, so neighbouring commands often share it and
            // can merge; 2 and 0 bring in differing and untagged steps.
            const uint16_t reasons[] = {1, 1, 1, 2, 0};
            const uint16_t r = reasons[pick(5)];
            if (m.open.reason == 0) m.open.reason = r;
            list.SetCurrentReason(r);
            for (int n = 1 + pick(2); n > 0; --n) {
                const int id = nextId++;
                m.AddText(id, false);
                list.AddChange(test::Text(std::to_string(id)));
                ++caretX;
            }
            m.End(caretX);
            list.EndBlock();
        } else if (op < 14) {
            what = "begin";
            if (m.blocks < 3) {
                m.Begin(caretX);
                list.BeginBlock();
            }
        } else if (op < 28) {
            what = "end";
            m.End(caretX);
            list.EndBlock();
        } else if (op < 50) {
            const bool forced = pick(8) == 0;
            what = "text" + std::string(forced ? " forced" : "");
            const int id = nextId++;
            m.AddText(id, forced);
            list.AddChange(test::Text(std::to_string(id)), forced);
            if (pick(2) == 0) caretX = 1 + pick(4);  // typing usually moves the caret on
        } else if (op < 54) {
            what = "caret item";
            if (m.blocks > 0) {
                const int32_t x = 1 + pick(4);
                m.AddCaret(x);
                if (m.locks == 0) list.AddChange(test::Caret(x));
            }
        } else if (op < 62) {
            what = "reason";
            const uint16_t r = static_cast<uint16_t>(pick(3));
            if (m.open.reason == 0) m.open.reason = r;
            list.SetCurrentReason(r);
        } else if (op < 66) {
            what = "move caret";
            caretX = 1 + pick(4);
        } else if (op < 70) {
            what = "append";
            const int id = nextId++;
            m.Append(id);
            list.AppendToLastChange(test::Text("+" + std::to_string(id)));
        } else if (op < 76) {
            what = "pop";
            // Inside a block the tail of state belongs to the open group, so the model's Pop would
            // cut off the wrong ids.
            if (m.blocks == 0) {
                auto expected = m.Pop();
                auto got = list.PopItem();
                ASSERT_EQ(expected.has_value(), got != nullptr) << step;
                if (got) {
                    EXPECT_EQ(Describe(*got), expected->Str()) << step;
                    EXPECT_EQ(got->Reason(), expected->reason) << step;
                }
            }
        } else if (op < 81) {
            what = "mark unmodified";
            if (m.blocks == 0) {
                m.unmodified = m.state;
                list.MarkTopAsUnmodified();
            }
        } else if (op < 85) {
            what = "mark saved";
            if (m.blocks == 0) {
                m.saved = m.state;
                list.MarkTopAsSaved();
            }
        } else if (op < 88) {
            what = "force group end";
            m.force = true;
            list.ForceGroupEnd();
        } else if (op < 91) {
            what = "lock";
            if (pick(2) == 0) {
                ++m.locks;
                list.Lock();
            } else {
                m.locks = std::max(0, m.locks - 1);
                list.Unlock();
            }
        } else if (op < 95) {
            what = "max";
            m.max = pick(10);
            m.Trim();
            list.SetMaxUndoActions(m.max);
        } else if (op < 97) {
            what = "grouping";
            m.groupUndo = !m.groupUndo;
            list.SetGroupUndo(m.groupUndo);
        } else if (op < 98) {
            what = "clear";
            if (m.blocks == 0) {
                // The model's state is kept, since clearing the undo list does not change the
                // text; a marker set later copies the full state again.
                m.groups.clear();
                m.full = false;
                m.unmodified.reset();
                m.saved.reset();
                list.Clear();
            }
        } else {
            what = "unlock all";
            // Locking and unlocking are equally likely, so the count could stay above 0 for long
            // stretches that drop unforced text. This brings recording back.
            while (m.locks > 0) {
                --m.locks;
                list.Unlock();
            }
        }
        if (m.full && !fullBefore) ++trims;

        SCOPED_TRACE("step " + std::to_string(step) + " (" + what + ")");
        ASSERT_EQ(list.GroupCount(), static_cast<int32_t>(m.groups.size()));
        for (int32_t i = 0; i < list.GroupCount(); ++i) {
            ASSERT_EQ(Describe(*list.Groups(i)), m.groups[static_cast<size_t>(i)].Str()) << "group " << i;
            ASSERT_EQ(list.Groups(i)->Reason(), m.groups[static_cast<size_t>(i)].reason) << "group " << i;
        }
        ASSERT_EQ(list.FullUndoImpossible(), m.full);
        ASSERT_EQ(list.BlockCount(), m.blocks);
        ASSERT_EQ(added, m.added);
        if (m.blocks > 0) {
            ASSERT_EQ(Describe(list.OpenGroup()), m.open.Str());
        }
        if (m.blocks == 0) {
            const bool unmodified = m.unmodified == m.state;
            ASSERT_EQ(list.IsTopMarkedAsUnmodified(), unmodified);
            ASSERT_EQ(list.IsTopMarkedAsSaved(), m.saved == m.state);
            unmodifiedHits += unmodified;
        }
    }
    // The run must have exercised what it is about.
    EXPECT_GT(m.merges, 0);
    EXPECT_GT(trims, 0);
    EXPECT_GT(unmodifiedHits, 0);
}

// Fixed seeds keep the runs repeatable, and each seed is reported as a test of its own.
INSTANTIATE_TEST_SUITE_P(Seeds, UndoListModelTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

}  // namespace
}  // namespace vor
