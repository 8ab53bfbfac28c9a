// Ctrl+S of a file written in place (it has another link) in a folder everyone may write, without the sticky bit, while
// a user who may not write the file watches the folder (inotify): as soon as the save's first file tells its suffix,
// that user makes a folder with an entry under one of the names the save's backup, new content or record will take,
// which no one but that user may remove. The save is held at its first file (on a pipe) until the racer has made its
// folder and stopped; then the save goes on under another suffix: the file holds the new text, no message, and of
// the names beside it only the racer's folder is left, untouched. As root with a user of the system's own (skipped
// otherwise).

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_users.h"
#include "tests/app/app_test_support.h"
#include "text/saving/save_calls.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace raced_names {

constexpr gid_t kStrangers = 4986;
constexpr uid_t kStranger = 4987;

// Where the save is held: the racer's report, read when the save's first file has been made.
struct THold {
    int Report = -1;
    bool Done = false;
    int Outcome = -1;  // the racer's: 0 made, else its errno; -1 it died or said nothing
};
THold gHold;

// The racer, as the stranger: watches `folder`, tells on `ready` that it does, and at the first file of a save of
// `stem` there makes a folder with an entry under the name of `kind` (backup, new, record) of that save, then tells
// on `done` 0 or the errno of what failed, and ends.
pid_t Racer(const std::string& folder, const std::string& stem, const std::string& kind, int ready, int done) {
    const pid_t child = test::Fork();
    if (child != 0) return child;
    test::BecomeUser(kStranger);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    const char watching = watch >= 0 && ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
    if (::write(ready, &watching, 1) != 1 || !watching) ::_exit(1);
    const std::string first = "." + stem + ".vor-save-";
    alignas(inotify_event) char events[16384];
    for (;;) {
        const ssize_t got = ::read(watch, events, sizeof events);
        if (got <= 0 && errno == EINTR) continue;
        if (got <= 0) ::_exit(2);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len > 0 ? event->name : "";
            if (name.rfind(first, 0) != 0) continue;
            const std::string taken = folder + "/." + stem + ".vor-" + kind + "-" + name.substr(first.size());
            int err = 0;
            if (::mkdir(taken.c_str(), 0755) != 0 || ::mkdir((taken + "/darin").c_str(), 0755) != 0) err = errno;
            ::_exit(::write(done, &err, sizeof err) == static_cast<ssize_t>(sizeof err) ? 0 : 3);
        }
    }
}

class SaveRacedNamesTest : public AppTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaveRacedNamesTest, AStrangersFolderUnderASaveNameMakesTheSaveTakeAnotherSuffix) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs another user";
    ASSERT_TRUE(test::EnsureTestUser(kStranger, kStrangers));
    const std::string kind = GetParam();
    // The stranger reaches the shared folder, which anyone may write and which has no sticky bit.
    ASSERT_EQ(::chmod(Path("").c_str(), 0755), 0);
    const std::string folder = Path("offen");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string file = folder + "/doc.txt";
    WriteBytes(file, "alt\n");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    // A second name makes the save go in place, with a backup, a new content and a record beside the file.
    ASSERT_EQ(::link(file.c_str(), (folder + "/zweiter Name.txt").c_str()), 0);
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("neu "));

    int ready[2], done[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
    test::TChildGuard racer(Racer(folder, "doc.txt", kind, ready[1], done[1]));
    ::close(ready[1]);
    ::close(done[1]);
    char watching = 0;
    ASSERT_EQ(::read(ready[0], &watching, 1), 1) << "the racer died";
    ::close(ready[0]);
    ASSERT_TRUE(watching);

    gHold = {done[0], false, -1};
    detail::SaveCalls().Reached = [](detail::TSaveStep step, int64_t) {
        if (gHold.Done || step != detail::TSaveStep::stBackupCreated) return;
        gHold.Done = true;
        // The racer tells once its folder is made, or ends; a minute is only a guard against a racer that never saw
        // the name.
        pollfd told{gHold.Report, POLLIN, 0};
        int err = -1;
        if (::poll(&told, 1, 60000) == 1 && ::read(gHold.Report, &err, sizeof err) == static_cast<ssize_t>(sizeof err))
            gHold.Outcome = err;
    };
    Trigger("actDateiSpeichern");
    detail::SaveCalls().Reached = nullptr;
    ::close(done[0]);
    // Checked once the racer has stopped.
    int status = -1;
    ASSERT_EQ(::waitpid(racer.Pid(), &status, 0), racer.Pid());
    racer.Reset(-1);
    ASSERT_TRUE(gHold.Done) << "the save made no backup beside the file";
    ASSERT_EQ(gHold.Outcome, 0) << "the racer made no folder: " << gHold.Outcome;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Text.toStdString();
    EXPECT_EQ(ReadBytes(file), "neu alt\n");
    EXPECT_EQ(ReadBytes(folder + "/zweiter Name.txt"), "neu alt\n");
    EXPECT_FALSE(Current()->GetModified());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".vor-") == std::string::npos) continue;
        left.push_back(name);
        struct stat st {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == kStranger) << name;
        EXPECT_EQ(name.find(".doc.txt.vor-" + kind + "-"), 0u) << name;
        EXPECT_TRUE(std::filesystem::exists(entry.path() / "darin")) << name;
    }
    EXPECT_EQ(left.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveRacedNamesTest, ::testing::Values("backup", "new", "record"));

}  // namespace raced_names
}  // namespace
}  // namespace vor::app::testing
