// Ctrl+S while another program holds a lease on the file (fcntl F_SETLEASE, as a file server keeps them for its
// clients' cached copies). The holder is a child of the file's owner that takes the lease, says so on a pipe and keeps
// it: an open that breaks it would sleep the kernel's break time (45 s by default). The save waits no longer than it
// waits for another's save: where the holder keeps the lease it fails as in use, saying that a program holds the
// file, with the file unchanged and the text still in the window, and the lease still held; where the holder gives it
// up when told, as a file server does, the save goes on and writes the file. Rows: a read lease against a save in
// place (the file has another link), a write lease against a save by renaming (which only reads the file).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>

#include "support/child_process.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace save_lease {

enum class TLease { Read, Write };
enum class THolder { Keeps, GivesUp };

struct TRow {
    TLease Lease;
    THolder Holder;
};

// The row's name in the test's name: which lease, and what its holder does.
std::string RowName(const ::testing::TestParamInfo<TRow>& info) {
    return std::string(info.param.Lease == TLease::Read ? "ReadLease" : "WriteLease") +
           (info.param.Holder == THolder::Keeps ? "Kept" : "GivenUp");
}

// The holder's descriptor, for its signal handler: the child does nothing else.
int gLeased = -1;

// The child that holds a lease on `file`: it tells on `report` the errno of taking it (0: taken), then waits until
// `hold` closes (`others`: the test's ends of both pipes, which the child closes). One that gives it up does so as
// soon as the kernel tells it (SIGIO) that someone wants the file.
pid_t LeaseHolder(const std::string& file, const TRow& row, int report, int hold, std::initializer_list<int> others) {
    const pid_t child = test::Fork();
    if (child != 0) return child;
    for (const int fd : others) ::close(fd);
    struct sigaction told {};
    told.sa_handler = row.Holder == THolder::Keeps ? SIG_IGN : +[](int) { ::fcntl(gLeased, F_SETLEASE, F_UNLCK); };
    ::sigaction(SIGIO, &told, nullptr);
    gLeased = ::open(file.c_str(), (row.Lease == TLease::Read ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    int err = 0;
    if (gLeased < 0 || ::fcntl(gLeased, F_SETLEASE, row.Lease == TLease::Read ? F_RDLCK : F_WRLCK) != 0) err = errno;
    if (::write(report, &err, sizeof err) != static_cast<ssize_t>(sizeof err) || err != 0) ::_exit(1);
    char byte = 0;
    while (::read(hold, &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

// Whether an open for writing still finds the file leased (without waiting).
bool StillLeased(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd < 0 && errno == EWOULDBLOCK;
}

class SaveLeaseTest : public AppTest, public ::testing::WithParamInterface<TRow> {};

TEST_P(SaveLeaseTest, ALeaseDelaysASaveNoLongerThanAnotherSaveThenTheSaveFailsAsInUse) {
    const TRow row = GetParam();
    const std::string file = MakeFile("doc.txt", "alt\n");
    // A second name makes the save go in place, through an open for writing.
    if (row.Lease == TLease::Read) {
        ASSERT_EQ(::link(file.c_str(), Path("zweiter Name.txt").c_str()), 0);
    }
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("neu "));

    int report[2], hold[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    test::TChildGuard holder(LeaseHolder(file, row, report[1], hold[0], {report[0], hold[1]}));
    ::close(report[1]);
    ::close(hold[0]);
    int err = -1;
    // The holder took the lease, or the test cannot be made here.
    ASSERT_EQ(::read(report[0], &err, sizeof err), static_cast<ssize_t>(sizeof err)) << "the holder died";
    ASSERT_EQ(err, 0) << "no lease: " << std::strerror(err);

    const auto start = std::chrono::steady_clock::now();
    Trigger("actDateiSpeichern");
    const auto waited = std::chrono::steady_clock::now() - start;

    // Still alive and holding it (for the holder that keeps it): the save gave up, the kernel did not take it away.
    pollfd alive{report[0], POLLIN, 0};
    EXPECT_EQ(::poll(&alive, 1, 0), 0) << "the holder ended during the save";
    const bool leased = StillLeased(file);
    ::close(hold[1]);
    int status = -1;
    ASSERT_EQ(::waitpid(holder.Pid(), &status, 0), holder.Pid());
    holder.Reset(-1);
    ::close(report[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Coarse: well under the kernel's break time, whatever the machine's speed.
    EXPECT_LT(waited, std::chrono::seconds(30));

    if (row.Holder == THolder::GivesUp) {
        EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Text.toStdString();
        EXPECT_EQ(ReadBytes(file), "neu alt\n");
        EXPECT_FALSE(Current()->GetModified());
        return;
    }
    EXPECT_TRUE(leased);
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    const std::string text = ui_.TaskDialogs[0].Text.toStdString();
    EXPECT_EQ(text.rfind("Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im Fenster.", 0), 0u)
        << text;
    EXPECT_NE(text.find("Die Datei wird gerade verwendet: Ein anderes Programm hält sie (wie ein Dateiserver für "
                        "die Programme seiner Nutzer) und hat sie nicht innerhalb von 10 Sekunden freigegeben."),
              std::string::npos)
        << text;
    EXPECT_EQ(ReadBytes(file), "alt\n");
    EXPECT_TRUE(Current()->GetModified());
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveLeaseTest,
                         ::testing::Values(TRow{TLease::Read, THolder::Keeps}, TRow{TLease::Read, THolder::GivesUp},
                                           TRow{TLease::Write, THolder::Keeps},
                                           TRow{TLease::Write, THolder::GivesUp}),
                         RowName);

}  // namespace save_lease
}  // namespace
}  // namespace vor::app::testing
