// Ctrl+S of a file written in place (it has another link) in a folder everyone may write, without the sticky bit, while
// a user who may not write the file watches the folder (inotify): as soon as a file of the save tells a suffix, that
// user makes a folder with an entry under one of the names the save's backup, new content or record will take under
// it, which no one but that user may remove. The save is held (on a pipe) each time it has told a suffix, until the
// racer has made its folder; the racer stops after a given number of them.
// - One folder: the save goes on under another suffix: the file holds the new text, no message, and of the names
//   beside it only the racer's folder is left, untouched.
// - A save takes at most 8 suffixes: one less folder than that and it still saves under the last; 8 and it fails, the
//   file unchanged byte for byte, the text still in the window, and the message names the last folder, which is left
//   with the others, and nothing of the save beside them.
// As root with a user of the system's own (skipped otherwise).

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/files/file_error_text.h"
#include "support/child_process.h"
#include "support/test_users.h"
#include "tests/app/app_test_support.h"
#include "text/saving/save_calls.h"
#include "text/saving/save_journal.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace raced_names {

constexpr gid_t kStrangers = 4986;
constexpr uid_t kStranger = 4987;
// The most suffixes an in-place save takes, as docs/saving.md promises it ("Limits").
constexpr int kSuffixLimit = 8;
constexpr const char* kStem = "doc.txt";
// How the names of the file's saves' files begin.
std::string Ours() { return "." + std::string(kStem) + ".vor-"; }

// What the racer tells of each folder it made: 0 or the errno of what failed, and the folder's name.
struct TPlant {
    int Error = 0;
    char Leaf[256] = {};
};

// Where the save is held: at its first file, and at each rename that gives one of its files a suffix the racer has not
// made a folder under, until the racer has made all it makes (`Plants`).
struct THold {
    int Report = -1;
    int Plants = 0;
    std::vector<std::string> Planted;  // the racer's folders, in order
    std::set<std::string> Suffixes;    // theirs
    bool First = false;                // the save made its first file
    bool Broken = false;               // the racer died or said nothing while the save was held
    int Error = 0;                     // the racer's, where making a folder failed
};
THold gHold;

// Takes the racer's report of its next folder.
void AwaitPlant() {
    if (gHold.Broken || gHold.Error != 0 || static_cast<int>(gHold.Planted.size()) >= gHold.Plants) return;
    // A minute is only a guard against a racer that never saw the name.
    pollfd told{gHold.Report, POLLIN, 0};
    TPlant plant;
    if (::poll(&told, 1, 60000) != 1 || ::read(gHold.Report, &plant, sizeof plant) != static_cast<ssize_t>(sizeof plant)) {
        gHold.Broken = true;
        return;
    }
    if (plant.Error != 0) {
        gHold.Error = plant.Error;
        return;
    }
    plant.Leaf[sizeof plant.Leaf - 1] = '\0';
    gHold.Planted.emplace_back(plant.Leaf);
    gHold.Suffixes.insert(journal::SuffixOf(gHold.Planted.back()));
}

void HoldAtFirstFile(detail::TSaveStep step, int64_t) {
    if (gHold.First || step != detail::TSaveStep::stBackupCreated) return;
    gHold.First = true;
    AwaitPlant();
}

int HoldAtNewSuffix(int fromDir, const char* from, int toDir, const char* to, bool noReplace) {
    const int result = detail::SystemSaveCalls().Rename(fromDir, from, toDir, to, noReplace);
    const int err = errno;
    const std::string leaf = to;
    if (result == 0 && leaf.starts_with(Ours()) && gHold.Suffixes.count(journal::SuffixOf(leaf)) == 0) AwaitPlant();
    errno = err;
    return result;
}

// The racer, as the stranger: watches `folder`, tells on `ready` that it does, and at each suffix a save of kStem
// there tells makes a folder with an entry under the name of `kind` (backup, new, record) of that save under that
// suffix, and tells on `done` what it made (TPlant); after `plants` folders, or a failure, it ends. A suffix is told by
// the save's first file there, and by each of its files renamed to a suffix of its own; the record, made under a
// temporary name of its own suffix, tells none.
pid_t Racer(const std::string& folder, const std::string& kind, int plants, int ready, int done) {
    const pid_t child = test::Fork();
    if (child != 0) return child;
    test::BecomeUser(kStranger);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    const char watching = watch >= 0 && ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
    if (::write(ready, &watching, 1) != 1 || !watching) ::_exit(1);
    const std::string ours = Ours();
    std::set<std::string> suffixes;
    alignas(inotify_event) char events[16384];
    for (;;) {
        const ssize_t got = ::read(watch, events, sizeof events);
        if (got <= 0 && errno == EINTR) continue;
        if (got <= 0) ::_exit(2);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len > 0 ? event->name : "";
            const size_t kindEnd = name.find('-', ours.size());
            if (name.rfind(ours, 0) != 0 || kindEnd == std::string::npos) continue;
            const std::string suffix = journal::SuffixOf(name);
            const bool first = suffixes.empty() && (event->mask & IN_CREATE) != 0;
            if (suffixes.count(suffix) != 0 || (!first && (event->mask & IN_MOVED_TO) == 0)) continue;
            suffixes.insert(suffix);
            TPlant plant;
            const std::string leaf = ours + kind + name.substr(kindEnd);
            std::strncpy(plant.Leaf, leaf.c_str(), sizeof plant.Leaf - 1);
            const std::string taken = folder + "/" + leaf;
            if (::mkdir(taken.c_str(), 0755) != 0 || ::mkdir((taken + "/darin").c_str(), 0755) != 0) plant.Error = errno;
            if (::write(done, &plant, sizeof plant) != static_cast<ssize_t>(sizeof plant)) ::_exit(3);
            if (plant.Error != 0 || static_cast<int>(suffixes.size()) >= plants) ::_exit(0);
        }
    }
}

class SaveRacedNamesTest : public AppTest {
protected:
    // The shared folder, which anyone may write and which has no sticky bit, and in it the file of two names.
    void SetUp() override {
        AppTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "needs another user";
        ASSERT_TRUE(test::EnsureTestUser(kStranger, kStrangers));
        ASSERT_EQ(::chmod(Path("").c_str(), 0755), 0);
        folder_ = Path("offen");
        ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
        file_ = folder_ + "/" + kStem;
        WriteBytes(file_, "alt\n");
        ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
        // A second name makes the save go in place, with a backup, a new content and a record beside the file.
        ASSERT_EQ(::link(file_.c_str(), (folder_ + "/zweiter Name.txt").c_str()), 0);
    }

    // Ctrl+S of the file, typed into, while the racer makes `plants` folders under names of `kind`; checked once the
    // racer has stopped. gHold.Planted: the racer's folders.
    void SaveRaced(const std::string& kind, int plants) {
        Start({QString::fromStdString(file_)});
        Type(QStringLiteral("neu "));
        int ready[2], done[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
        test::TChildGuard racer(Racer(folder_, kind, plants, ready[1], done[1]));
        ::close(ready[1]);
        ::close(done[1]);
        char watching = 0;
        ASSERT_EQ(::read(ready[0], &watching, 1), 1) << "the racer died";
        ::close(ready[0]);
        ASSERT_TRUE(watching);

        gHold = THold{};
        gHold.Report = done[0];
        gHold.Plants = plants;
        detail::SaveCalls().Reached = HoldAtFirstFile;
        detail::SaveCalls().Rename = HoldAtNewSuffix;
        Trigger("actDateiSpeichern");
        detail::SaveCalls().Reached = nullptr;
        detail::SaveCalls().Rename = detail::SystemSaveCalls().Rename;
        ::close(done[0]);
        int status = -1;
        ASSERT_EQ(::waitpid(racer.Pid(), &status, 0), racer.Pid());
        racer.Reset(-1);
        ASSERT_TRUE(gHold.First) << "the save made no backup beside the file";
        ASSERT_FALSE(gHold.Broken) << "the racer died or made no folder while the save waited";
        ASSERT_EQ(gHold.Error, 0) << "the racer made no folder: " << std::strerror(gHold.Error);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(static_cast<int>(gHold.Planted.size()), plants);
    }

    // The names of saves' files beside the file: only the racer's folders, untouched, each under a suffix of its own.
    void ExpectOnlyThePlantedLeft(const std::string& kind) {
        std::set<std::string> left, suffixes;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".vor-") == std::string::npos) continue;
            left.insert(name);
            suffixes.insert(journal::SuffixOf(name));
            struct stat st {};
            ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == kStranger) << name;
            EXPECT_EQ(name.find(Ours() + kind + "-"), 0u) << name;
            EXPECT_TRUE(std::filesystem::exists(entry.path() / "darin")) << name;
        }
        EXPECT_EQ(left, std::set<std::string>(gHold.Planted.begin(), gHold.Planted.end()));
        EXPECT_EQ(suffixes.size(), gHold.Planted.size());
        // Nor does a note of the save stay in the program's own folder.
        for (const std::string& planted : gHold.Planted) {
            const std::string note =
                FallbackBackupFolder() + "/" + Ours() + "note" + planted.substr(planted.find('-', Ours().size()));
            EXPECT_FALSE(std::filesystem::exists(note)) << note;
        }
    }

    std::string folder_, file_;
};

class SaveRacedNameTest : public SaveRacedNamesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaveRacedNameTest, AStrangersFolderUnderASaveNameMakesTheSaveTakeAnotherSuffix) {
    const std::string kind = GetParam();
    SaveRaced(kind, 1);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Text.toStdString();
    EXPECT_EQ(ReadBytes(file_), "neu alt\n");
    EXPECT_EQ(ReadBytes(folder_ + "/zweiter Name.txt"), "neu alt\n");
    EXPECT_FALSE(Current()->GetModified());
    ExpectOnlyThePlantedLeft(kind);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveRacedNameTest, ::testing::Values("backup", "new", "record"));

// A kind of name, and how many folders the racer makes.
class SaveRacedSuffixesTest : public SaveRacedNamesTest,
                              public ::testing::WithParamInterface<std::tuple<const char*, int>> {};

TEST_P(SaveRacedSuffixesTest, AFolderUnderEachOfEightSuffixesStopsTheSaveNamingTheLast) {
    const auto [kind, plants] = GetParam();
    SaveRaced(kind, plants);
    if (HasFatalFailure()) return;
    const std::string second = folder_ + "/zweiter Name.txt";
    if (plants < kSuffixLimit) {
        // The last suffix was free: saved.
        EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Text.toStdString();
        EXPECT_EQ(ReadBytes(file_), "neu alt\n");
        EXPECT_EQ(ReadBytes(second), "neu alt\n");
        EXPECT_FALSE(Current()->GetModified());
    } else {
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        const std::string told = ui_.TaskDialogs[0].Text.toStdString();
        EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Schreibfehler"));
        EXPECT_NE(told.find("Die Datei „" + file_ + "“ ist unverändert; Ihr Text ist weiterhin im Fenster."),
                  std::string::npos)
            << told;
        // What lies under the last name, where, and whose.
        const std::string last = folder_ + "/" + gHold.Planted.back();
        EXPECT_NE(told.find("Bei 8 Versuchen mit jeweils neuen Namen"), std::string::npos) << told;
        EXPECT_NE(told.find("zuletzt ein Ordner von " + UserName(kStranger) + " unter dem Namen " + last + "."),
                  std::string::npos)
            << told;
        EXPECT_EQ(ReadBytes(file_), "alt\n");
        EXPECT_EQ(ReadBytes(second), "alt\n");
        EXPECT_TRUE(Current()->GetModified());
        EXPECT_TRUE(Text(S().AktTextfenster).starts_with("neu alt")) << Text(S().AktTextfenster);
    }
    ExpectOnlyThePlantedLeft(kind);
}

INSTANTIATE_TEST_SUITE_P(Limit, SaveRacedSuffixesTest,
                         ::testing::Combine(::testing::Values("backup", "new", "record"),
                                            ::testing::Values(kSuffixLimit - 1, kSuffixLimit)));

}  // namespace raced_names
}  // namespace
}  // namespace vor::app::testing
