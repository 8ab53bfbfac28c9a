// Replace runs on the line store: made at once they must give what the same
// replacements made one by one give (the interface's own way): the text,
// the line-edit notifications in their order, the lines' change flags, and
// the same again after undo and redo, also around saves. Random cases
// against the one-by-one way, and the checks that refuse bad runs before
// anything changes.

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/range_error.h"
#include "tests/text/store_test_support.h"
#include "tests/text/trim_test_support.h"
#include "tests/text/view_stack.h"
#include "text/edit_string_list.h"
#include "text/replace_runs.h"

namespace vor::test {
namespace {

using TEdit = std::tuple<int32_t, int32_t, int32_t, int32_t, std::string>;

struct TStore {
    TVorEditStringList lines;
    TTestEditor editor{lines};
    std::vector<TEdit> edits;
    int tag = 0;

    TStore() {
        lines.AddGenericHandler(nrLineEdit, TLineEditEvent(this, &tag, [this](TVorEditStrings*, int32_t line, int32_t pos,
                                                                        int32_t count, int32_t breaks,
                                                                        const std::string& text) {
                                    edits.emplace_back(line, pos, count, breaks, text);
                                }));
    }
    ~TStore() { lines.RemoveHandlers(this); }

    std::vector<std::string> Text() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < lines.GetCount(); ++i) out.push_back(lines.GetString(i));
        return out;
    }
    std::vector<uint32_t> Flags() const {
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < lines.GetCount(); ++i) out.push_back(lines.GetLineFlags(i).Bits());
        return out;
    }
};

struct TSnapshot {
    std::vector<std::string> text;
    std::vector<uint32_t> flags;
    std::vector<TEdit> edits;
    bool modified;
    bool operator==(const TSnapshot&) const = default;
};

TSnapshot Take(TStore& s) {
    TSnapshot snap{s.Text(), s.Flags(), s.edits, s.lines.Modified()};
    s.edits.clear();
    return snap;
}

// Random lines of a, b and blanks, and runs going forwards through some of
// them, each taking 1 to 3 bytes and putting 0 to 3 back.
struct TRandomCase {
    std::vector<std::string> text;
    TVorReplaceRuns runs;
    bool saveBefore;
    bool saveAfter;
};

TRandomCase MakeCase(std::mt19937& rng) {
    TRandomCase c;
    const int lineCount = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < lineCount; ++i) {
        std::string line;
        const int len = static_cast<int>(rng() % 9);
        for (int k = 0; k < len; ++k) line += "ab "[rng() % 3];
        c.text.push_back(line);
    }
    for (int i = 0; i < lineCount; ++i) {
        if (rng() % 3 == 0) continue;
        const auto length = static_cast<int32_t>(c.text[static_cast<size_t>(i)].size());
        int32_t at = 0;  // offset in the old line
        int32_t shift = 0;
        bool begun = false;
        while (at < length) {
            at += static_cast<int32_t>(rng() % 4);
            if (at >= length) break;
            // A replacement always takes a byte, as a match does.
            const int32_t take = 1 + std::min<int32_t>(static_cast<int32_t>(rng() % 3), length - at - 1);
            std::string put;
            const int putLen = static_cast<int>(rng() % 4);
            for (int k = 0; k < putLen; ++k) put += "xy "[rng() % 3];
            if (!begun) {
                c.runs.BeginLine(i + 1);
                begun = true;
            }
            c.runs.AddRun(at + 1 + shift, take, put);
            shift += static_cast<int32_t>(put.size()) - take;
            at += take + 1;
        }
    }
    c.saveBefore = rng() % 2 == 0;
    c.saveAfter = rng() % 2 == 0;
    return c;
}

std::vector<TSnapshot> Play(const TRandomCase& c, bool atOnce) {
    TStore s;
    for (const std::string& line : c.text) s.lines.Add(line);
    s.lines.GetUndoList()->Clear();
    s.lines.SetModified(false);
    if (c.saveBefore) {
        s.editor.Command([&] { s.lines.EditInsert(1, 1, "q"); });
        s.lines.MarkSaved();
        s.lines.SetModified(false);
    }
    s.edits.clear();
    std::vector<TSnapshot> out;
    s.editor.IncreaseUpdateCount();
    s.editor.Command([&] {
        if (atOnce)
            s.lines.EditReplaceRuns(c.runs);
        else
            s.lines.TVorEditStrings::EditReplaceRuns(c.runs);
    });
    s.editor.DecreaseUpdateCount();
    out.push_back(Take(s));
    if (c.saveAfter) {
        s.lines.MarkSaved();
        s.lines.SetModified(false);
    }
    for (int i = 0; i < 2; ++i) {
        s.editor.Undo();
        out.push_back(Take(s));
        s.editor.Redo();
        out.push_back(Take(s));
    }
    while (s.editor.Undo()) out.push_back(Take(s));
    return out;
}

TEST(ReplaceRuns, AtOnceGivesWhatOneByOneGives) {
    std::mt19937 rng(20261213);
    for (int round = 0; round < 400; ++round) {
        const TRandomCase c = MakeCase(rng);
        const std::vector<TSnapshot> atOnce = Play(c, true);
        const std::vector<TSnapshot> oneByOne = Play(c, false);
        ASSERT_EQ(atOnce.size(), oneByOne.size()) << "round " << round;
        for (size_t i = 0; i < atOnce.size(); ++i) {
            EXPECT_EQ(atOnce[i].text, oneByOne[i].text) << "round " << round << " state " << i;
            EXPECT_EQ(atOnce[i].flags, oneByOne[i].flags) << "round " << round << " state " << i;
            EXPECT_EQ(atOnce[i].edits, oneByOne[i].edits) << "round " << round << " state " << i;
            EXPECT_EQ(atOnce[i].modified, oneByOne[i].modified) << "round " << round << " state " << i;
        }
        if (HasFailure()) break;
    }
}

TEST(ReplaceRuns, BadRunsChangeNothing) {
    TStore s;
    s.lines.Add("abc");
    s.lines.Add("de");
    const auto refused = [&](const TVorReplaceRuns& runs) {
        EXPECT_THROW(s.lines.EditReplaceRuns(runs), ERangeError);
        EXPECT_EQ(s.Text(), (std::vector<std::string>{"abc", "de"}));
        EXPECT_TRUE(s.edits.empty());
        EXPECT_FALSE(s.lines.GetUndoList()->CanUndo());
    };
    struct TRun {
        int32_t line;
        int32_t pos;
        int32_t length;
        const char* text;
    };
    const auto runsOf = [](std::initializer_list<TRun> list) {
        TVorReplaceRuns runs;
        for (const TRun& r : list) {
            runs.BeginLine(r.line);
            runs.AddRun(r.pos, r.length, r.text);
        }
        return runs;
    };
    refused(runsOf({{2, 2, 2, "x"}}));               // past the line's end
    refused(runsOf({{3, 1, 0, "x"}}));               // no such line
    refused(runsOf({{1, 0, 1, "x"}}));               // column 0
    refused(runsOf({{1, 1, 1, "x\ny"}}));            // a line break
    refused(runsOf({{1, 1, 1, "x"}, {1, 1, 1, "y"}}));  // a line twice
    // The second run addresses the line as the first left it.
    TVorReplaceRuns grown;
    grown.BeginLine(2);
    grown.AddRun(1, 1, "xyz");
    grown.AddRun(4, 1, "");
    s.lines.EditReplaceRuns(grown);
    EXPECT_EQ(s.Text(), (std::vector<std::string>{"abc", "xyz"}));
}

// Through the trimmer: lines whose runs stay in front of the kept spaces go
// down at once, the others run by run; either way the visible lines, the
// kept spaces and the stored text are what the runs one by one leave, with
// the trimmer locked (as in the editor's update) or not, and after undo.
TEST(ReplaceRuns, ThroughTheTrimmerAsOneByOne) {
    struct TRun {
        int32_t line;
        int32_t pos;
        int32_t length;
        std::string text;
    };
    struct TCase {
        const char* name;
        std::vector<TRun> runs;
        bool locked;
    } cases[] = {
        {"in front of kept spaces", {{1, 1, 2, "xyz"}, {1, 5, 1, "q"}, {3, 1, 1, ""}}, false},
        {"in front of kept spaces, locked", {{1, 1, 2, "xyz"}, {1, 5, 1, "q"}, {3, 1, 1, ""}}, true},
        {"reaching the kept spaces", {{1, 4, 1, "z"}, {2, 1, 2, "c"}}, false},
        {"reaching the stored end with a blank", {{2, 3, 1, "k "}, {3, 2, 1, "  "}}, true},
        {"deleting at the stored end", {{1, 4, 1, ""}, {3, 3, 2, ""}}, false},
        {"a line ending in blanks", {{4, 1, 1, "Z"}}, true},
    };
    for (const TCase& c : cases) {
        TVorReplaceRuns runs;
        int32_t line = 0;
        for (const TRun& r : c.runs) {
            if (r.line != line) runs.BeginLine(r.line);
            line = r.line;
            runs.AddRun(r.pos, r.length, r.text);
        }
        std::vector<std::vector<std::string>> seen[2];
        for (int way = 0; way < 2; ++way) {
            TViewStack s;
            s.SetLines({"", "abcd", "a bc", "x  "});
            s.caret.SetLine(1);
            // Blanks typed at the end of line 1 are kept by the trimmer.
            s.Top().EditInsert(1, 1, "abcd  ");
            s.store.GetUndoList()->Clear();
            const auto take = [&] {
                std::vector<std::string> state = s.ViewLines();
                for (int32_t i = 0; i < s.store.GetCount(); ++i) state.push_back("stored " + s.store.GetString(i));
                state.push_back("kept " + s.trimmer->Spaces(0));
                seen[way].push_back(state);
            };
            const auto replace = [&] {
                if (way == 0)
                    s.Top().EditReplaceRuns(runs);
                else
                    s.Top().TVorEditStrings::EditReplaceRuns(runs);
            };
            if (c.locked) {
                EditorStep(s, replace, 1);
            } else {
                s.store.GetUndoList()->BeginBlock();
                replace();
                s.store.GetUndoList()->EndBlock();
            }
            take();
            EditorUndoRedo(s, false, 1);
            take();
            EditorUndoRedo(s, true, 1);
            take();
        }
        EXPECT_EQ(seen[0], seen[1]) << c.name;
    }
}

}  // namespace
}  // namespace vor::test
