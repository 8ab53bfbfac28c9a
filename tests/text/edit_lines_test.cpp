// The string-list facade: whole text in and out with its own line-break
// rules, writes below the views without undo, and the file path.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/editor_types.h"
#include "base/update_scope.h"
#include "text/edit_lines.h"
#include "text/edit_string_list.h"
#include "text/line_split.h"
#include "text/saving/text_file.h"
#include "text/temp_dir_test.h"
#include "text/vector_lines.h"

namespace vor {
namespace {

namespace fs = std::filesystem;
using test::TNotificationRecorder;
using test::TVectorLines;

std::vector<std::string> LinesOf(const TVorStrings& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetString(i));
    return out;
}

struct TextCase {
    std::string text;
    std::vector<std::string> lines;
};

TEST(EditLinesText, WritingCutsLinesAtCrThenLf) {
    using namespace std::string_literals;
    const std::vector<TextCase> cases = {
        {"a\r\nb\r", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR is two breaks here
        {"\r\n", {""}},
        {"", {}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a", {"a"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\n\n", {"a", ""}},
        {"x\0y\xff\xfe\r\n\xc3"s, {"x\0y\xff\xfe"s, "\xc3"}},  // any bytes pass unchanged
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TVectorLines store;
        store.Add("old");
        TVorEditLines lines(&store);
        lines.SetText(c.text);
        EXPECT_EQ(LinesOf(store), c.lines);
        EXPECT_EQ(SplitLinesLfCrAsTwoBreaks(c.text), c.lines);
    }
}

TEST(EditLinesText, ReadingPutsCrLfAfterEveryLine) {
    const std::vector<TextCase> cases = {
        {"", {}},
        {"\r\n", {""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
    };
    for (const TextCase& c : cases) {
        TVectorLines store;
        for (const std::string& s : c.lines) store.Add(s);
        TVorEditLines lines(&store);
        EXPECT_EQ(lines.GetText(), c.text);
        EXPECT_EQ(lines.Text(), c.text);
    }
}

// --- files ---------------------------------------------------------------------------

class EditLinesFileTest : public test::TempDirTest {
protected:

};

TEST_F(EditLinesFileTest, ArbitraryBytesRoundTrip) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Any bytes, CR and LF included.
        std::string bytes(static_cast<size_t>(rng() % 3000), '\0');
        for (char& c : bytes) {
            const uint32_t r = rng() % 10;
            c = r == 0 ? '\r' : r == 1 ? '\n' : static_cast<char>(rng() % 256);
        }
        WriteBytes(Path("in"), bytes);
        TVectorLines store;
        TVorEditLines lines(&store);
        lines.LoadFromFile(Path("in"));
        const std::vector<std::string> expected = SplitLinesLfCrAsTwoBreaks(bytes);
        ASSERT_EQ(LinesOf(store), expected);

        // Saved and loaded again, the lines are the same; the file is the
        // lines each followed by CR LF.
        lines.SaveToFile(Path("out"));
        std::string joined;
        for (const std::string& s : expected) joined += s + "\r\n";
        EXPECT_EQ(ReadBytes(Path("out")), joined);
        lines.LoadFromFile(Path("out"));
        EXPECT_EQ(LinesOf(store), expected);
        EXPECT_EQ(lines.LoadedBreakKind(), expected.empty() ? lbkNone : lbkCrLf);
    }
    // Bytes whose breaks are all CR LF, ending with one, come back unchanged.
    std::string all;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') all += static_cast<char>(b);
    const std::string bytes = all + "\r\n\r\n" + std::string(40000, 'w') + "\r\n" + all + "\r\n";
    WriteBytes(Path("in"), bytes);
    TVectorLines store;
    TVorEditLines lines(&store);
    lines.LoadFromFile(Path("in"));
    EXPECT_EQ(store.GetCount(), 4);
    lines.SaveToFile(Path("in"));
    EXPECT_EQ(ReadBytes(Path("in")), bytes);
    EXPECT_TRUE(Leftovers({"in", "out"}).empty());
}

TEST_F(EditLinesFileTest, LoadedBreakKindAndWritingWithIt) {
    struct Case {
        std::string bytes;
        TVorLineBreakKind kind;
    };
    const std::vector<Case> cases = {
        {"a\nb\n", lbkLf}, {"a\rb\r", lbkCr}, {"a\r\nb\r\n", lbkCrLf}, {"ab", lbkNone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        WriteBytes(Path("f"), c.bytes);
        TVectorLines store;
        TVorEditLines lines(&store);
        lines.LoadFromFile(Path("f"));
        EXPECT_EQ(lines.LoadedBreakKind(), c.kind);
        EXPECT_EQ(lines.WriteBreakKind(), lbkNone);
        lines.SetWriteBreakKind(lbkAsLoaded);
        lines.SaveToFile(Path("g"));
        EXPECT_EQ(ReadBytes(Path("g")), c.kind == lbkNone ? c.bytes + "\r\n" : c.bytes);
    }
}

TEST_F(EditLinesFileTest, SavingKeepsPermissionsAndLinks) {
    const std::string target = Path("doc.txt");
    WriteBytes(target, "old\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink("doc.txt", Path("link.txt"));

    TVectorLines store;
    store.Add("new");
    int32_t saved = 0;
    char tag = 0;
    TVorEditLines lines(&store, TVorNotifyEvent(&store, &tag, [&](TVorObject*) { ++saved; }));
    lines.SaveToFile(Path("link.txt"));
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
    EXPECT_EQ(ReadBytes(target), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(Leftovers({"doc.txt", "link.txt"}).empty());
}

// Fails while the lines are being written.
class TFailingLines : public TVectorLines {
public:
    const char* GetPChar(int32_t index, int32_t& len) override {
        if (index == 1) throw EVorEditError("disk full");
        return TVectorLines::GetPChar(index, len);
    }
};

TEST_F(EditLinesFileTest, FailuresAreReportedAndLeaveTheOldFile) {
    const std::string target = Path("doc.txt");
    WriteBytes(target, "precious\r\n");
    TFailingLines failing;
    failing.Add("a");
    failing.Add("b");
    int32_t saved = 0;
    char tag = 0;
    TVorEditLines lines(&failing, TVorNotifyEvent(&failing, &tag, [&](TVorObject*) { ++saved; }));
    EXPECT_THROW(lines.SaveToFile(target), EVorEditError);
    EXPECT_EQ(ReadBytes(target), "precious\r\n");
    EXPECT_TRUE(Leftovers({"doc.txt"}).empty());

    EXPECT_THROW(lines.SaveToFile(Path("missing/doc.txt")), EVorFileError);
    EXPECT_THROW(lines.SaveToFile(dir.string()), EVorFileError);
    EXPECT_EQ(saved, 0);

    // A missing file or a folder cannot be loaded; the lines stay.
    EXPECT_THROW(lines.LoadFromFile(Path("nothing")), EVorFileError);
    EXPECT_THROW(lines.LoadFromFile(dir.string()), EVorFileError);
    EXPECT_EQ(failing.GetCount(), 2);
    EXPECT_FALSE(failing.IsUpdating());
}

TEST(EditFileReader, ReadsLinesAndTheLastBreakKind) {
    std::string pattern = (fs::temp_directory_path() / "vor-reader-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        std::ofstream out(pattern, std::ios::binary);
        out << "a\r\nb\rc\n\nd";
        out.close();
        ASSERT_TRUE(out) << pattern;
    }
    TVorEditFileReader reader(pattern);
    EXPECT_EQ(reader.FileSize(), 9);
    std::vector<std::string> got;
    std::vector<TVorLineBreakKind> kinds;
    while (!reader.Eof()) {
        got.push_back(reader.ReadLine());
        kinds.push_back(reader.LineBreakKind());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(kinds, (std::vector<TVorLineBreakKind>{lbkCrLf, lbkCr, lbkLf, lbkLf, lbkLf}));
    EXPECT_EQ(reader.ReadLine(), "");
    fs::remove(pattern);
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// --- whole texts into the real line store ----------------------------------------------

// A storage that records the hooks it receives.
class THookLog : public TVorManagedStorageMemPod<int32_t> {
public:
    std::vector<std::string> Hooks;
    void LineTextChanged(int32_t index, int32_t count) override { Note("text", index, count); }
    void InsertedLines(int32_t index, int32_t count) override { Note("ins", index, count); }
    void DeletedLines(int32_t index, int32_t count) override { Note("del", index, count); }

private:
    void Note(const char* what, int32_t index, int32_t count) {
        Hooks.push_back(std::string(what) + "(" + std::to_string(index) + "," + std::to_string(count) + ")");
    }
};

// A line store with two old lines, a notification recorder and an attached
// storage, behind the facade.
struct TFacadeOnStore {
    TVorEditStringList store;
    TNotificationRecorder rec;
    THookLog hooks;
    TVorEditLines lines{&store};

    explicit TFacadeOnStore(bool withStorage) {
        store.Add("old 1");
        store.Add("old 2");
        rec.Attach(store);
        if (withStorage) store.PutRange(&hooks, &hooks);
    }
    ~TFacadeOnStore() { store.PutRange(&hooks, nullptr); }
    // The text setter's effect written out the slow way (clear, then one
    // line at a time): the fast setter must leave the same lines and hooks.
    void SetTextLineByLine(const std::string& text) {
        RunInUpdate(lines, [&] {
            lines.Clear();
            for (const std::string& line : SplitLinesLfCrAsTwoBreaks(text)) lines.Add(line);
        });
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < store.GetCount(); ++i) out.emplace_back(store.LineView(i));
        return out;
    }
};

class EditLinesOnStoreTest : public EditLinesFileTest {};

// Both ways in (the text setter, with a copy or with the text handed over,
// and loading a file) give exactly the lines of the facade's splitting rule
// and the notifications and storage hooks of one Add per line inside one
// update.
// A text handed over becomes the lines' storage as it is: a large text is
// not copied (which would double the memory a large file needs).
TEST(EditLinesText, AHandedOverTextIsNotCopied) {
    std::string text;
    size_t lastLine = 0;
    for (int i = 0; i < 20000; ++i) {
        lastLine = text.size();
        text += "line " + std::to_string(i) + "\r\n";
    }
    const char* bytes = text.data();
    TVorEditStringList store;
    TVorEditLines facade(&store);
    facade.SetText(std::move(text));
    ASSERT_EQ(store.GetCount(), 20000);
    int32_t len = 0;
    EXPECT_EQ(store.GetPChar(0, len), bytes);
    EXPECT_EQ(store.GetPChar(19999, len), bytes + lastLine);
}

TEST_F(EditLinesOnStoreTest, WholeTextsGiveTheSplitLinesAndTheSameNotifications) {
    using namespace std::string_literals;
    const std::vector<std::string> texts = {
        "",
        "a",
        "a\r\nb",
        "a\r\nb\r\n",          // a final break adds no line
        "a\n\rb",              // LF CR: two breaks
        "a\r\rb\n\nc",         // CR CR and LF LF: an empty line between
        "\r\n",
        "\n\r",
        "\r",
        "x\0y\r\n\0\0\n\0"s,   // NUL bytes are line bytes
        "\xff\xfe\xc3\r\xe2\x82\n\x80"s,  // invalid UTF-8 passes unchanged
        "one\rtwo\nthree\r\nfour",
        std::string(20000, 'w') + "\r\n" + std::string(17000, 'v'),  // lines longer than a short record holds
    };
    for (const bool withStorage : {false, true}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(testing::PrintToString(text.substr(0, 40)) + (withStorage ? " with storage" : ""));
            const std::vector<std::string> expected = SplitLinesLfCrAsTwoBreaks(text);

            TFacadeOnStore reference(withStorage);
            reference.SetTextLineByLine(text);
            ASSERT_EQ(reference.Texts(), expected);

            TFacadeOnStore copied(withStorage);
            copied.lines.SetText(text);
            EXPECT_EQ(copied.Texts(), expected);
            EXPECT_EQ(copied.rec.Log, reference.rec.Log);
            EXPECT_EQ(copied.hooks.Hooks, reference.hooks.Hooks);

            TFacadeOnStore handedOver(withStorage);
            handedOver.lines.SetText(std::string(text));
            EXPECT_EQ(handedOver.Texts(), expected);
            EXPECT_EQ(handedOver.rec.Log, reference.rec.Log);
            EXPECT_EQ(handedOver.hooks.Hooks, reference.hooks.Hooks);

            WriteBytes(Path("f"), text);
            TVorEditFileReader reader(Path("f"));
            while (!reader.Eof()) reader.ReadLine();
            TFacadeOnStore loaded(withStorage);
            loaded.lines.LoadFromFile(Path("f"));
            EXPECT_EQ(loaded.Texts(), expected);
            EXPECT_EQ(loaded.rec.Log, reference.rec.Log);
            EXPECT_EQ(loaded.hooks.Hooks, reference.hooks.Hooks);
            EXPECT_EQ(loaded.lines.LoadedBreakKind(), reader.LineBreakKind());

            // The lines stay editable like any others.
            if (!expected.empty()) {
                loaded.store.SetStrings(0, "edited");
                loaded.store.Insert(1, "new");
                loaded.store.Delete(0);
                EXPECT_EQ(loaded.store.Strings(0), "new");
                EXPECT_EQ(loaded.store.GetCount(), static_cast<int32_t>(expected.size()));
            }
        }
    }
}

// A storage that notes its hooks with its row count at the time, and may
// take appended lines as one run.
class TCountedHookLog : public TVorManagedStorageMemPod<int32_t> {
public:
    explicit TCountedHookLog(bool takesRuns) : takesRuns_(takesRuns) {}
    std::vector<std::string> Hooks;
    void LineTextChanged(int32_t index, int32_t count) override { Note("text", index, count); }
    void InsertedLines(int32_t index, int32_t count) override { Note("ins", index, count); }
    void DeletedLines(int32_t index, int32_t count) override { Note("del", index, count); }
    bool TakesAppendedRuns() const override { return takesRuns_; }

private:
    void Note(const char* what, int32_t index, int32_t count) {
        Hooks.push_back(std::string(what) + "(" + std::to_string(index) + "," + std::to_string(count) + ")/" +
                        std::to_string(Count()));
    }
    bool takesRuns_;
};

// A whole text reaches storages that take runs in one step, unless a storage
// beside them needs the lines one by one: then every storage hears of each
// line, as before. Either way each ends with a row per line.
TEST_F(EditLinesOnStoreTest, StoragesThatTakeRunsHearOfAWholeTextOnce) {
    const std::string text = "a\r\nb\r\n\r\nc";
    // Clearing the two old lines comes first, the same for both.
    const std::vector<std::string> asRun = {"text(0,1)/0", "text(1,1)/0", "del(0,2)/0", "ins(0,4)/4", "text(0,4)/4"};
    const std::vector<std::string> lineByLine = {"text(0,1)/0", "text(1,1)/0", "del(0,2)/0", "ins(0,1)/1",
                                                 "text(0,1)/1", "ins(1,1)/2", "text(1,1)/2", "ins(2,1)/3",
                                                 "text(2,1)/3", "ins(3,1)/4", "text(3,1)/4"};
    WriteBytes(Path("f"), text);
    const std::vector<std::function<void(TVorEditLines&)>> ways = {
        [&](TVorEditLines& lines) { lines.SetText(text); },
        [&](TVorEditLines& lines) { lines.SetText(std::string(text)); },
        [&](TVorEditLines& lines) { lines.LoadFromFile(Path("f")); },
    };
    for (const bool besideLineByLine : {false, true}) {
        for (size_t way = 0; way < ways.size(); ++way) {
            SCOPED_TRACE(std::to_string(way) + (besideLineByLine ? " beside a storage told line by line" : ""));
            TFacadeOnStore on(false);
            TCountedHookLog runs(true);
            TCountedHookLog lines(false);
            on.store.PutRange(&runs, &runs);
            if (besideLineByLine) on.store.PutRange(&lines, &lines);
            ways[way](on.lines);
            EXPECT_EQ(on.Texts(), (std::vector<std::string>{"a", "b", "", "c"}));
            EXPECT_EQ(runs.Hooks, besideLineByLine ? lineByLine : asRun);
            if (besideLineByLine) {
                EXPECT_EQ(lines.Hooks, lineByLine);
            }
            EXPECT_EQ(on.rec.Log, [&] {
                TFacadeOnStore reference(false);
                reference.SetTextLineByLine(text);
                return reference.rec.Log;
            }());
            on.store.PutRange(&runs, nullptr);
            on.store.PutRange(&lines, nullptr);
        }
    }
}

}  // namespace
}  // namespace vor
