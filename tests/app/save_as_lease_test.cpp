// "Speichern unter" onto a file on which another program keeps a write lease (fcntl F_SETLEASE, as a file server keeps
// them for its clients' cached copies): the look at the chosen file only asks, so the overwrite question (naming the
// other owner where the file is another user's), or the read-only refusal, comes at once, and neither it nor the
// answer Nein breaks the lease: the holder is never told that someone wants the file, and keeps its write lease. An
// open for reading would have started the lease's break and waited for it (10 s).
// The holder (test::WriteLeaseHolder) is a child of the test, root, who may lease any file.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "app/files/file_error_text.h"
#include "support/lease_holder.h"
#include "support/test_users.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace save_as_lease {

constexpr uid_t kOwner = 4896;
constexpr gid_t kOwners = 4897;

// What lies under the chosen name: a file of the person's own or another user's that may be written, one without write
// bits, one marked immutable (chattr +i).
enum class TChosen { Own, OthersFile, NoWriteBits, Immutable };

struct TRow {
    TChosen Chosen;
    const char* Title;  // the question asked
};

std::string RowName(const ::testing::TestParamInfo<TRow>& info) {
    switch (info.param.Chosen) {
    case TChosen::Own: return "OwnFile";
    case TChosen::OthersFile: return "AnotherUsersFile";
    case TChosen::NoWriteBits: return "NoWriteBits";
    case TChosen::Immutable: return "Immutable";
    }
    return "Unknown";
}

// Sets or clears the immutable flag: false where the file system keeps no such flag.
bool SetImmutable(const std::string& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    set = set && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return set;
}

class SaveAsLeaseTest : public AppTest, public ::testing::WithParamInterface<TRow> {
protected:
    void TearDown() override {
        // An immutable file would stay in the test's folder.
        if (!immutable_.empty()) {
            EXPECT_TRUE(SetImmutable(immutable_, false));
        }
        AppTest::TearDown();
    }
    std::string immutable_;
};

TEST_P(SaveAsLeaseTest, TheQuestionComesAtOnceAndNeinLeavesTheLeaseUnbroken) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, who may lease any file and give it to another user";
    const TRow row = GetParam();
    const std::string file = MakeFile("geleast.txt", "alt\n");
    if (row.Chosen == TChosen::OthersFile) {
        ASSERT_TRUE(test::EnsureTestUser(kOwner, kOwners));
        ASSERT_EQ(::chown(file.c_str(), kOwner, kOwners), 0);
    }
    if (row.Chosen == TChosen::NoWriteBits) {
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    }
    if (row.Chosen == TChosen::Immutable) {
        if (!SetImmutable(file, true))
            GTEST_SKIP() << "the test folder's file system takes no immutable flag (chattr +i): "
                         << std::strerror(errno);
        immutable_ = file;
    }
    Start();
    Type(QStringLiteral("neu "));

    test::THoldingChild holder(test::WriteLeaseHolder(file));
    ASSERT_TRUE(holder.StillHolds()) << "set-up: no write lease taken";
    // The name chosen; Nein (or OK to the refusal) asks again, and the second dialog is cancelled.
    ui_.SaveAnswers = {QString::fromStdString(file), std::nullopt};
    ui_.TaskAnswers = {row.Chosen == TChosen::NoWriteBits || row.Chosen == TChosen::Immutable ? mrOk : mrNo};
    const auto start = std::chrono::steady_clock::now();
    Trigger("actDateiSpeichernUnter");
    const auto waited = std::chrono::steady_clock::now() - start;

    ASSERT_TRUE(holder.StillHolds()) << "set-up: the holder ended meanwhile";
    const int end = holder.LetGo();
    EXPECT_EQ(end, test::lheKeptUntold) << "the holder " << test::DescribeLeaseHolderEnd(end);
    // At once: no wait for the lease (10 s where an open breaks it).
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_TRUE(ui_.Drained());
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Title.toStdString(), row.Title);
    const std::string text = ui_.TaskDialogs[0].Text.toStdString();
    const std::string others = "Die Datei gehört einem anderen Benutzer (" + UserName(kOwner) + ").";
    EXPECT_EQ(text.find(others) != std::string::npos, row.Chosen == TChosen::OthersFile) << text;
    EXPECT_NE(text.find(file), std::string::npos) << text;
    // Nothing written; the text still to be saved.
    EXPECT_EQ(ReadBytes(file), "alt\n");
    EXPECT_TRUE(Current()->GetModified());
    EXPECT_NE(W().Document(0).FileName, file);
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveAsLeaseTest,
                         ::testing::Values(TRow{TChosen::Own, "Überschreiben"},
                                           TRow{TChosen::OthersFile, "Überschreiben"},
                                           TRow{TChosen::NoWriteBits, "Schreibgeschützt"},
                                           TRow{TChosen::Immutable, "Schreibgeschützt"}),
                         RowName);

}  // namespace save_as_lease
}  // namespace
}  // namespace vor::app::testing
