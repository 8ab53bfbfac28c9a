// Ctrl+S, and an opening through "Datei öffnen", while another program holds a lease on the file (fcntl F_SETLEASE, as
// a file server keeps them for its clients' cached copies). The holder is a child of the test (root, who may lease any
// file) that takes the lease, says so on a pipe and keeps it: an open that breaks it would sleep the kernel's break time
// (45 s by default). A save, or an opening, waits for the file 10 s in all, however many opens it makes and whatever
// the holder does meanwhile: where the holder keeps a lease, or turns its write lease into a read lease late, the save
// fails as in use after those 10 s, saying that a program holds the file, with the file unchanged and the text still in
// the window, and the lease still held; the opening says the same. The window meanwhile handles no events and tells
// what it waits for. Where the holder gives the lease up when told, as a file server does, the save goes on at once and
// writes the file, the opening reads it.
// Rows: a read lease against a save in place (the file has another link, so the save opens it for writing), a write
// lease against a save by renaming (which only reads the file) and against an opening, and a write lease turned into a
// read lease after 5 s against a save in place (its look at the file waits 5 s, then its open for writing meets the
// read lease for the rest of the 10 s). Half the bound each way, so that a holder that wakes late on a loaded machine
// still turns its lease well inside it.

#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/frame/tab_row.h"
#include "support/child_process.h"
#include "tests/app/app_test_support.h"
#include "text/saving/wait_bound.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace save_lease {

enum class TLease { Read, Write };
// What the holder does once told that someone wants the file: keeps its lease, gives it up at once, or turns its write
// lease into a read lease after kDowngradeAfter and keeps that.
enum class THolder { Keeps, GivesUp, DowngradesLate };
enum class TDoing { SaveInPlace, SaveByRenaming, Opening };

constexpr int kDowngradeAfterMilliseconds = 5000;

struct TRow {
    TLease Lease;
    THolder Holder;
    TDoing Doing;
};

std::string RowName(const ::testing::TestParamInfo<TRow>& info) {
    const TRow& row = info.param;
    const char* holder = row.Holder == THolder::Keeps     ? "Kept"
                         : row.Holder == THolder::GivesUp ? "GivenUp"
                                                          : "ReadLeaseAfter5s";
    const char* doing = row.Doing == TDoing::SaveInPlace      ? "SaveInPlace"
                        : row.Doing == TDoing::SaveByRenaming ? "SaveByRenaming"
                                                              : "Opening";
    return std::string(row.Lease == TLease::Read ? "ReadLease" : "WriteLease") + holder + doing;
}

// The holder's descriptor, for its signal handler: the child does nothing else.
int gLeased = -1;

// The child that holds a lease on `file` through a descriptor open for reading (on which either lease may be taken):
// it tells on `report` the errno of taking it (0: taken), then waits until `hold` closes (`others`: the test's ends of
// both pipes, which the child closes). The kernel tells it (SIGIO) when someone wants the file. It ends with 1 where it
// could not take its lease, 2 where it was never told, 3 where it could not turn it into a read lease.
pid_t LeaseHolder(const std::string& file, const TRow& row, int report, int hold, std::initializer_list<int> others) {
    const pid_t child = test::Fork();
    if (child != 0) return child;
    for (const int fd : others) ::close(fd);
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    if (row.Holder == THolder::DowngradesLate) {
        // Waited for, never handled.
        ::sigprocmask(SIG_BLOCK, &io, nullptr);
    } else {
        struct sigaction told {};
        told.sa_handler =
            row.Holder == THolder::Keeps ? SIG_IGN : +[](int) { ::fcntl(gLeased, F_SETLEASE, F_UNLCK); };
        ::sigaction(SIGIO, &told, nullptr);
    }
    gLeased = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int err = 0;
    if (gLeased < 0 || ::fcntl(gLeased, F_SETLEASE, row.Lease == TLease::Read ? F_RDLCK : F_WRLCK) != 0) err = errno;
    if (::write(report, &err, sizeof err) != static_cast<ssize_t>(sizeof err) || err != 0) ::_exit(1);
    if (row.Holder == THolder::DowngradesLate) {
        const timespec patience{30, 0};
        if (::sigtimedwait(&io, nullptr, &patience) != SIGIO) ::_exit(2);
        const timespec late{kDowngradeAfterMilliseconds / 1000, (kDowngradeAfterMilliseconds % 1000) * 1000000L};
        while (::nanosleep(&late, nullptr) != 0 && errno == EINTR) {
        }
        if (::fcntl(gLeased, F_SETLEASE, F_RDLCK) != 0) ::_exit(3);
    }
    char byte = 0;
    while (::read(hold, &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

// Whether an open (for writing or for reading) still finds the file leased against it (without waiting).
bool LeasedAgainst(const std::string& file, int flags) {
    const int fd = ::open(file.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd < 0 && errno == EWOULDBLOCK;
}

const QString kLeaseWait = QStringLiteral("Wartet auf ein anderes Programm, das die Datei hält");
const std::string kLeaseReason =
    "Die Datei wird gerade verwendet: Ein anderes Programm hält sie fest, etwa ein Dateiserver, über den jemand sie "
    "im Netzwerk geöffnet hat, und hat sie nicht innerhalb von 10 Sekunden freigegeben.";

class SaveLeaseTest : public AppTest, public ::testing::WithParamInterface<TRow> {};

TEST_P(SaveLeaseTest, ASaveOrAnOpeningWaitsTenSecondsInAllShowingItThenFailsAsInUse) {
    const TRow row = GetParam();
    const bool opening = row.Doing == TDoing::Opening;
    const std::string file = MakeFile("doc.txt", "alt\n");
    // A second name makes the save go in place, through an open for writing.
    if (row.Doing == TDoing::SaveInPlace) {
        ASSERT_EQ(::link(file.c_str(), Path("zweiter Name.txt").c_str()), 0);
    }
    StartToOpenOrSave(file, opening);

    int report[2], hold[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    test::TChildGuard holder(LeaseHolder(file, row, report[1], hold[0], {report[0], hold[1]}));
    ::close(report[1]);
    ::close(hold[0]);
    int err = -1;
    // The holder took the lease, or the test cannot be made here.
    ASSERT_EQ(::read(report[0], &err, sizeof err), static_cast<ssize_t>(sizeof err)) << "set-up: the holder died";
    ASSERT_EQ(err, 0) << "set-up: no lease: " << std::strerror(err);

    // What the window shows while the save or opening waits, read each time the wait asks the program's hook; and
    // that the window handles no events meanwhile (its timers run only where it does), so that nothing the person or
    // another program does can open, close or switch documents in the middle of it.
    const QString told = opening ? QStringLiteral("Das Öffnen wartet auf ein anderes Programm, das die Datei hält (") +
                                       QString::fromStdString(file) + QStringLiteral(")") + kInputNotTaken
                                 : kLeaseWait + kInputNotTaken + QStringLiteral(": ") + QString::fromStdString(file);
    int ticks = 0;
    std::optional<int> ticksAtFirstLook;
    int ticksAtLastLook = 0;
    bool waitShown = false;
    const TVorLeaseWaiting program = SetLeaseWaiting(nullptr);
    SetLeaseWaiting([&](const std::string& name, int64_t waitedMilliseconds) {
        const bool goesOn = program(name, waitedMilliseconds);
        waitShown = waitShown || W().TabControl1()->StatusLabel(6)->text().startsWith(told);
        if (!ticksAtFirstLook) ticksAtFirstLook = ticks;
        ticksAtLastLook = ticks;
        return goesOn;
    });
    QTimer pump;
    pump.setInterval(50);
    QObject::connect(&pump, &QTimer::timeout, [&] { ++ticks; });
    pump.start();
    const auto start = std::chrono::steady_clock::now();
    Trigger(opening ? "actDateiOeffnen" : "actDateiSpeichern");
    const auto waited = std::chrono::steady_clock::now() - start;
    pump.stop();
    SetLeaseWaiting(program);

    // Still alive and holding it: the save gave up, the kernel did not take the lease away.
    pollfd alive{report[0], POLLIN, 0};
    ASSERT_EQ(::poll(&alive, 1, 0), 0) << "set-up: the holder ended during the save";
    const bool leasedForWriting = LeasedAgainst(file, O_RDWR);
    const bool leasedForReading = LeasedAgainst(file, O_RDONLY);
    ::close(hold[1]);
    int status = -1;
    ASSERT_EQ(::waitpid(holder.Pid(), &status, 0), holder.Pid());
    holder.Reset(-1);
    ::close(report[0]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "set-up: the holder failed, status " << status;

    if (row.Holder == THolder::GivesUp) {
        // That moment, not the wait.
        EXPECT_LT(waited, std::chrono::seconds(5));
        EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Text.toStdString();
        if (opening) {
            ASSERT_EQ(W().DocumentCount(), 1);
            EXPECT_EQ(W().Document(0).FileName, file);
            EXPECT_EQ(Current()->Lines()->GetCount(), 1);
            EXPECT_EQ(Current()->Lines()->GetString(0), "alt");
            return;
        }
        EXPECT_EQ(ReadBytes(file), "neu alt\n");
        EXPECT_FALSE(Current()->GetModified());
        return;
    }
    // The wait itself: 10 s in all, whatever the holder did meanwhile.
    EXPECT_GE(waited, std::chrono::milliseconds(9500));
    EXPECT_LT(waited, std::chrono::seconds(12));
    EXPECT_TRUE(waitShown) << "the status bar never said: " << told.toStdString();
    ASSERT_TRUE(ticksAtFirstLook);
    EXPECT_EQ(ticksAtLastLook, *ticksAtFirstLook) << "the window handled its events while the save or opening waited";
    EXPECT_TRUE(leasedForWriting);
    // The holder kept its write lease, or (a set-up check) turned it into a read lease.
    if (row.Holder == THolder::DowngradesLate) {
        ASSERT_FALSE(leasedForReading) << "set-up: the holder still holds a write lease";
    } else {
        EXPECT_EQ(leasedForReading, row.Lease == TLease::Write);
    }
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    // Nothing was read or written: the title says what held the save or opening up, the same for both.
    EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Datei belegt"));
    const std::string text = ui_.TaskDialogs[0].Text.toStdString();
    if (opening) {
        EXPECT_EQ(text.rfind("Die Datei " + file + " kann nicht geöffnet werden.", 0), 0u) << text;
        EXPECT_NE(text.find(kLeaseReason), std::string::npos) << text;
        // The start-up document stays as it was, untitled.
        ASSERT_EQ(W().DocumentCount(), 1);
        EXPECT_NE(W().Document(0).FileName, file);
        EXPECT_EQ(ReadBytes(file), "alt\n");
        return;
    }
    // First what the person can do: save again once the other program has let the file go.
    EXPECT_EQ(text.rfind("Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. Speichern Sie "
                         "ihn erneut, sobald das andere Programm die Datei freigegeben hat, oder wählen Sie „Speichern "
                         "unter“ und einen anderen Namen.\r\n\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(kLeaseReason), std::string::npos) << text;
    EXPECT_EQ(ReadBytes(file), "alt\n");
    EXPECT_TRUE(Current()->GetModified());
    // The wait told is over.
    EXPECT_FALSE(W().TabControl1()->StatusLabel(6)->text().startsWith(kLeaseWait));
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveLeaseTest,
                         ::testing::Values(TRow{TLease::Read, THolder::Keeps, TDoing::SaveInPlace},
                                           TRow{TLease::Read, THolder::GivesUp, TDoing::SaveInPlace},
                                           TRow{TLease::Write, THolder::Keeps, TDoing::SaveByRenaming},
                                           TRow{TLease::Write, THolder::GivesUp, TDoing::SaveByRenaming},
                                           TRow{TLease::Write, THolder::DowngradesLate, TDoing::SaveInPlace},
                                           TRow{TLease::Write, THolder::Keeps, TDoing::Opening},
                                           TRow{TLease::Write, THolder::GivesUp, TDoing::Opening}),
                         RowName);

}  // namespace save_lease
}  // namespace
}  // namespace vor::app::testing
