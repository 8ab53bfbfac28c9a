// Whoever may not write a file can neither stop nor delay its saves through its lock: in a sticky folder everyone may
// write (as /tmp), a file of its group's; anything a user who may not write the file puts under the name of its lock
// file beside it (which anyone can compute from the file's key), a hard link of a writer's own file among them, or a
// read lock such a user (who may read it) keeps on an idle lock file, is passed by: the save goes through at once,
// without a wait, and the thing stays as it was. The
// same thing of a user who may write the file blocks the save, named, as before. And two users who may both write the
// file never hold its lock at once while a stranger plants, locks and removes names under the lock's name as fast as it
// can. As root with users of the system's own (skipped otherwise).

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/files/file_error_text.h"
#include "support/child_process.h"
#include "support/holding_child.h"
#include "support/test_users.h"
#include "tests/app/save_recovery_fixture.h"
#include "text/saving/file_access.h"
#include "text/saving/file_io.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace lock_strangers {

constexpr gid_t kTeam = 4850, kOwnGroups = 4851;
constexpr uid_t kFolderOwner = 4852, kWriter = 4853, kSecondWriter = 4854, kStranger = 4855;

// Runs `body` as `user` in a child; its answer (90 and up: the child failed).
int AsUser(uid_t user, const std::function<int()>& body) {
    const pid_t child = test::Fork();
    if (child == 0) {
        test::BecomeUser(user);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 98;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 97;
}

class SaveLockStrangersTest : public SaveRecoveryTest {
protected:
    bool Users() {
        return ::geteuid() == 0 && test::EnsureTestUser(kFolderOwner, kOwnGroups) &&
               test::EnsureTestUser(kWriter, kOwnGroups, {kTeam}) &&
               test::EnsureTestUser(kSecondWriter, kOwnGroups, {kTeam}) && test::EnsureTestUser(kStranger, kOwnGroups);
    }
    // A sticky folder everyone may write, another user's, with the person's file in it that the team may write.
    std::string Prepare(mode_t mode) {
        const std::string folder = Path("shared"), file = folder + "/doc.txt";
        std::filesystem::create_directories(folder);
        EXPECT_EQ(::chmod(dir_.path().toStdString().c_str(), 0755), 0);
        EXPECT_EQ(::chown(folder.c_str(), kFolderOwner, kOwnGroups), 0);
        EXPECT_EQ(::chmod(folder.c_str(), 01777), 0);
        WriteBytes(file, "alt\n");
        EXPECT_EQ(::chown(file.c_str(), ::geteuid(), kTeam), 0);
        EXPECT_EQ(::chmod(file.c_str(), mode), 0);
        return file;
    }
    static std::string LockNameOf(const std::string& file) {
        return journal::LockFileName(fileio::FolderOf(file), fileio::TCheckedFile(file).Key);
    }
    // The names in the file's folder that are lock files' names but `except`, sorted.
    static std::vector<std::string> LockNames(const std::string& file, const std::string& except = "") {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(fileio::FolderOf(file))) {
            const std::string leaf = entry.path().filename().string();
            if (journal::IsLockFileName(leaf) && entry.path().string() != except) names.push_back(leaf);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

enum class TThing { FileWithContent, Folder, SymbolicLink, Pipe, ReadLock, WritersLink };

// A file of the second writer's own that everyone may read and write, which a stranger may therefore link.
std::string WritersOwnFile(const std::string& file) { return fileio::FolderOf(file) + "/own.txt"; }

// Puts `thing` under `planted` (as the user this runs as); a read lock is taken on the idle lock file there (made by
// the writer) and kept while `hold` (a holding child's) waits. 0 where it could.
int Plant(TThing thing, const std::string& planted, const std::string& file,
          const std::function<bool()>& hold = nullptr) {
    switch (thing) {
    case TThing::FileWithContent: {
        const int fd = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, "fremd\n", 6) == 6;
        if (fd >= 0) ::close(fd);
        return written ? 0 : 1;
    }
    case TThing::Folder: return ::mkdir(planted.c_str(), 0755) == 0 ? 0 : 1;
    case TThing::SymbolicLink: return ::symlink(file.c_str(), planted.c_str()) == 0 ? 0 : 1;
    case TThing::Pipe: return ::mkfifo(planted.c_str(), 0644) == 0 ? 0 : 1;
    case TThing::WritersLink: return ::link(WritersOwnFile(file).c_str(), planted.c_str()) == 0 ? 0 : 1;
    case TThing::ReadLock: {
        const int fd = ::open(planted.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) return 1;
        return hold && hold() ? 0 : 2;
    }
    }
    return 3;
}

// What lies under the name, to tell it unchanged: kind, owner, inode, and a file's content or a link's target.
std::string Look(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "nothing";
    std::ostringstream out;
    out << std::oct << (st.st_mode & S_IFMT) << std::dec << " " << st.st_uid << " " << st.st_ino << " " << st.st_size;
    if (S_ISREG(st.st_mode)) out << " " << ReadBytes(path);
    if (S_ISLNK(st.st_mode)) out << " " << std::filesystem::read_symlink(path).string();
    return out.str();
}

struct TRow {
    const char* Name;
    TThing Thing;
    uid_t Planter;
    mode_t Mode;        // the file's
    const char* Kind;   // as the message names it; null where the save goes through
};

TEST_F(SaveLockStrangersTest, ALockNamePlantedByAUserWhoMayNotWriteTheFileNeitherStopsNorDelaysASave) {
    if (!Users()) GTEST_SKIP() << "needs root and users of the system's own";
    const TRow rows[] = {
        {"a file with content of a user who may not write the file", TThing::FileWithContent, kStranger, 0660, nullptr},
        {"a folder of a user who may not write the file", TThing::Folder, kStranger, 0660, nullptr},
        {"a symbolic link of a user who may not write the file", TThing::SymbolicLink, kStranger, 0660, nullptr},
        {"a pipe of a user who may not write the file", TThing::Pipe, kStranger, 0660, nullptr},
        {"a read lock of a user who may read the file only, on an idle lock file", TThing::ReadLock, kStranger, 0664,
         nullptr},
        {"a hard link of a writer's own file, linked by a user who may not write the file", TThing::WritersLink,
         kStranger, 0660, nullptr},
        {"a file with content of a user who may write the file", TThing::FileWithContent, kWriter, 0660,
         "eine Datei mit Inhalt"},
        {"a folder of a user who may write the file", TThing::Folder, kWriter, 0660, "ein Ordner"},
        {"a symbolic link of a user who may write the file", TThing::SymbolicLink, kWriter, 0660,
         "eine symbolische Verknüpfung"},
        {"a pipe of a user who may write the file", TThing::Pipe, kWriter, 0660, "eine Pipe"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string file = Prepare(row.Mode), planted = LockNameOf(file);
        // The read lock: the idle lock file a killed save of the writer left, shared as a save shares it.
        std::optional<test::THoldingChild> holder;
        if (row.Thing == TThing::ReadLock) {
            ASSERT_EQ(AsUser(kWriter,
                             [&] {
                                 const int fd = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                                 return fd >= 0 && ::fchmod(fd, 0664) == 0 && ::close(fd) == 0 ? 0 : 1;
                             }),
                      0);
            holder.emplace([&](const test::THoldingChild::TPause& hold) {
                test::BecomeUser(row.Planter);
                return Plant(row.Thing, planted, file, hold);
            });
            ASSERT_TRUE(holder->Ready()) << "set-up error: the read lock is not held";
        } else {
            if (row.Thing == TThing::WritersLink) {
                ASSERT_EQ(AsUser(kSecondWriter,
                                 [&] {
                                     const int fd = ::open(WritersOwnFile(file).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                                     return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::close(fd) == 0 ? 0 : 1;
                                 }),
                          0);
            }
            ASSERT_EQ(AsUser(row.Planter, [&] { return Plant(row.Thing, planted, file); }), 0);
        }
        const std::string before = Look(planted);

        if (holder) {
            ASSERT_TRUE(holder->StillHolds()) << "the read lock, before the opening";
        }
        Start({QString::fromStdString(file)}, false);
        Type(QStringLiteral("neu "));
        const std::vector<std::string> waits = SaveGivingUpWaits();
        if (holder) {
            ASSERT_TRUE(holder->StillHolds()) << "the read lock, all through the opening and the save";
        }
        EXPECT_EQ(Look(planted), before) << "the thing stays as it was";
        if (row.Kind == nullptr) {
            EXPECT_TRUE(waits.empty()) << "the save waited";
            EXPECT_EQ(ui_.Titles(), std::vector<std::string>{});
            EXPECT_EQ(ReadBytes(file), "neu alt\n");
            EXPECT_FALSE(Current()->GetModified());
            EXPECT_EQ(LockNames(file, planted), std::vector<std::string>{}) << "the save's own lock file goes";
        } else {
            EXPECT_EQ(waits, std::vector<std::string>{file}) << "it waited as for another's save";
            ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
            EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Speichern blockiert"));
            const std::string text = ui_.TaskDialogs[0].Text.toStdString();
            EXPECT_EQ(text.rfind("Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. " +
                                     std::string(kSaveAsWay) +
                                     " Damit sich die Datei wieder unter ihrem Namen speichern lässt, muss entfernt "
                                     "werden, was unter dem Namen ihrer Sperrdatei liegt; wer es entfernen kann, steht "
                                     "unten.\r\n\r\nUnter dem Namen ihrer "
                                 "Sperrdatei liegt etwas anderes als eine Sperrdatei (" + std::string(row.Kind) +
                                     "): " + planted + ". Es gehört vortest" + std::to_string(row.Planter) + ";",
                                 0),
                      0u)
                << text;
            EXPECT_EQ(ReadBytes(file), "alt\n");
            EXPECT_TRUE(Current()->GetModified());
        }
        if (holder) {
            EXPECT_EQ(holder->LetGo(), 0);
        }
        Clean();
        std::filesystem::remove_all(Path("shared"));
    }
}

// Appends a line to the log through the descriptor all share (one write, appended whole).
void Record(int log, const std::string& line) {
    if (::write(log, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(95);
}

// The lines of the log so far, read through `fd`.
std::vector<std::string> LinesOf(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
        at += got;
    }
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The stranger, until `stop` has no writer left: puts one thing after another under the lock's name (a file with
// content, an empty file it keeps locked, a folder, a pipe, a link to the file) and names of a lock file under an
// unforeseen name of its own, kept locked, and read-locks every lock file of the key it can open; it removes its
// things once a save went by (or a while passed), and puts them anew. Tells `ready` once the first thing lies there,
// which stays until a save went by.
int Race(const std::string& fixed, const std::string& file, int logRead, int ready, int stop) {
    const std::string decoy = fixed + "-AAAAAA";
    for (int round = 0;; ++round) {
        const size_t seen = LinesOf(logRead).size();
        const int kind = round % 5;
        int held = -1;
        if (kind == 0) Plant(TThing::FileWithContent, fixed, file);
        if (kind == 1 || kind == 4) {
            held = ::open(kind == 1 ? fixed.c_str() : decoy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (held >= 0) ::fcntl(held, F_OFD_SETLK, &lock);
        }
        if (kind == 2) Plant(TThing::Folder, fixed, file);
        if (kind == 3) Plant(TThing::Pipe, fixed, file);
        if (round % 2 == 1) ::symlink(file.c_str(), (fixed + "-BBBBBB").c_str());
        if (round == 0 && ::write(ready, "r", 1) != 1) return 1;
        // The saves' own lock files, read-locked where they can be opened.
        std::vector<int> reading;
        for (const auto& entry : std::filesystem::directory_iterator(fileio::FolderOf(fixed))) {
            if (entry.path().string().rfind(fixed, 0) != 0) continue;
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct flock lock {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            if (fd >= 0) ::fcntl(fd, F_OFD_SETLK, &lock);
            if (fd >= 0) reading.push_back(fd);
        }
        for (int spin = 0; (round == 0 || spin < 200) && LinesOf(logRead).size() == seen; ++spin) {
            char byte = 0;
            if (::read(stop, &byte, 1) == 0) break;
            ::usleep(50);
        }
        for (const int fd : reading) ::close(fd);
        ::unlink(fixed.c_str());
        ::rmdir(fixed.c_str());
        ::unlink(decoy.c_str());
        ::unlink((fixed + "-BBBBBB").c_str());
        if (held >= 0) ::close(held);
        char byte = 0;
        if (::read(stop, &byte, 1) == 0) return 0;
        for (int spin = 0; spin < 20; ++spin) sched_yield();
    }
}

TEST_F(SaveLockStrangersTest, TwoWritersNeverHoldTheLockAtOnceWhileAStrangerPlantsAndRemovesNamesUnderIt) {
    if (!Users()) GTEST_SKIP() << "needs root and users of the system's own";
    const std::string file = Prepare(0664), fixed = LockNameOf(file), folder = fileio::FolderOf(file);
    const std::optional<TVorFileAccess> access = fileaccess::AccessAt(AT_FDCWD, file);
    ASSERT_TRUE(access.has_value());
    const TVorFileKey key = fileio::TCheckedFile(file).Key;
    const std::string logName = Path("log");
    const int log = ::open(logName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    const int logRead = ::open(logName.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(log, 0);
    ASSERT_GE(logRead, 0);
    int ready[2] = {-1, -1}, stop[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC | O_NONBLOCK), 0);
    const pid_t racer = test::Fork();
    ASSERT_GE(racer, 0);
    if (racer == 0) {
        test::BecomeUser(kStranger);
        ::close(stop[1]);
        ::_exit(Race(fixed, file, logRead, ready[1], stop[0]));
    }
    ::close(ready[1]);
    ::close(stop[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the stranger's first thing lies under the name";
    ::close(ready[0]);

    // Each writer holds the lock, says so, lets the other try, and says that it gives it up.
    constexpr int kRounds = 30;
    std::vector<pid_t> writers;
    for (const uid_t writer : {kWriter, kSecondWriter}) {
        const std::string cache = Path("cache-" + std::to_string(writer));
        ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
        ASSERT_EQ(::chown(cache.c_str(), writer, kOwnGroups), 0);
        const pid_t child = test::Fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(stop[1]);
            test::BecomeUser(writer);
            SetSaveLockWaiting(nullptr);
            SetFallbackBackupFolder(cache);
            const std::string me = std::to_string(writer);
            try {
                for (int round = 0; round < kRounds; ++round) {
                    // Waiting longer than a save does: the lock is no fair one, and a loaded machine slows the holder.
                    std::unique_ptr<TVorSaveLock> lock = TVorSaveLock::Take(key, *access, folder, file, 120000);
                    if (!lock) {
                        Record(log, "not taken " + me + "\n");
                        continue;
                    }
                    const bool unforeseen = lock->LockFileBesideFile() != fixed;
                    Record(log, "+" + me + (unforeseen ? " unforeseen\n" : " fixed\n"));
                    ::usleep(3000);  // a while for the other to try
                    Record(log, "-" + me + "\n");
                    lock.reset();
                    // The other's turn: it looks again every 20 ms.
                    ::usleep(25000);
                }
            } catch (...) {
                ::_exit(94);
            }
            ::_exit(0);
        }
        writers.push_back(child);
    }
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ::close(stop[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(racer, &status, 0), racer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(log);
    ::close(logRead);

    // Checked once everyone stopped, through one descriptor.
    const int fd = ::open(logName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode));
    const std::vector<std::string> lines = LinesOf(fd);
    ::close(fd);
    std::string inside;
    int taken = 0, unforeseen = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        ASSERT_TRUE(line.starts_with("+") || line.starts_with("-")) << "line " << i << ": " << line;
        const size_t space = line.find(' ');
        const std::string who = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        if (line[0] == '+') {
            ASSERT_EQ(inside, "") << "line " << i << ": " << who << " took the lock while " << inside << " held it";
            inside = who;
            ++taken;
            if (line.ends_with(" unforeseen")) ++unforeseen;
        } else {
            ASSERT_EQ(inside, who) << "line " << i;
            inside.clear();
        }
    }
    EXPECT_EQ(taken, 2 * kRounds);
    EXPECT_GE(unforeseen, 1) << "the first save found the stranger's thing under the name";
    EXPECT_EQ(LockNames(file), std::vector<std::string>{}) << "no lock file of a save stays";
}

}  // namespace lock_strangers
}  // namespace
}  // namespace vor::app::testing
